#pragma once

// New file contents are written unnamed (O_TMPFILE) or under a hidden
// temporary name, and get their real name only once complete, so a failed
// copy never leaves a partial file under a name the user knows.

#include <QByteArray>

namespace TemporaryFiles {

// A fresh ".tollivander-XXXXXXXX.tmp".
QByteArray NewName();
// A name that NewName gives.
bool IsTemporaryName(const char* name);

// Whether unnamed files can be named through /proc here.
bool CanLinkUnnamed();
// Gives the unnamed file `fd` the name in the folder; false with errno set.
bool LinkUnnamed(int fd, int dirfd, const char* name);
// Gives the unnamed file `fd` a fresh temporary name in the folder.
bool LinkAsTemporary(int fd, int dirfd, QByteArray* name);

}  // namespace TemporaryFiles
