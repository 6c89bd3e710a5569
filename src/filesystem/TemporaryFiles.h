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
// Gives the unnamed file `fd` a fresh temporary name in the folder, held as
// HoldWhileWriting holds it.
bool LinkAsTemporary(int fd, int dirfd, QByteArray* name);

// A temporary that a copy writes is locked for as long as its file is open,
// so that no other copy takes it for a leftover. False when the lock shows
// that another copy is removing the file as a leftover, or did so first.
// Where the file system keeps no locks, no copy can take one either, and the
// file is held as well as it can be.
bool HoldWhileWriting(int fd, int dirfd, const char* name);
// Whether the temporary `name` is held by a copy that is writing it.
bool IsBeingWritten(int dirfd, const char* name);
// Removes the temporaries in the folder that no copy holds: what a copy that
// was cut off (killed, the power gone) left behind.
void RemoveLeftovers(int dirfd);

}  // namespace TemporaryFiles
