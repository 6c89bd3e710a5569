#pragma once

// New files are written unnamed (O_TMPFILE) or under a hidden temporary name,
// and get their real name only once complete, so a failed copy never leaves a
// partial file under a name the user knows.
//
// A temporary name alone proves nothing: a card may hold a file of that name
// too, and that file is copied like any other. A temporary is a leftover only
// when this program made it and never named it, which the program's journal
// of the temporaries it makes tells (see Record).

#include <QByteArray>

namespace TemporaryFiles {

// A fresh ".tollivander-XXXXXXXX.tmp".
QByteArray NewName();
// A name that NewName gives.
bool IsTemporaryName(const char* name);

// Whether unnamed files can be named through /proc here.
bool CanLinkUnnamed();
// Tests: temporaries always get a name, as on a file system that has no
// unnamed files.
void SetNamedTemporariesOnly(bool namedOnly);
// Gives the unnamed file `fd` the name in the folder, never in place of an
// existing entry; false with errno set (EEXIST when the name is taken).
bool LinkUnnamed(int fd, int dirfd, const char* name);
// Renames a temporary in its folder (native path `folder`), never in place of
// an existing entry; false with errno set (EEXIST when the name is taken).
bool RenameNoReplace(int dirfd, const QByteArray& folder, const char* from, const char* to);

// A temporary that a copy writes is locked for as long as its file is open,
// so that listings do not show it and no other copy takes it for a leftover.
// False when the lock shows that another copy is removing the file as a
// leftover, or did so first. Where the file system keeps no locks, no copy
// can take one either, and the file is held as well as it can be.
bool HoldWhileWriting(int fd, int dirfd, const char* name);
// Whether the temporary `name` is held by a copy that is writing it.
bool IsBeingWritten(int dirfd, const char* name);

// What a line of the journal says of a native path: a temporary made there,
// an empty file made there to reserve a card file's name, or that
// reservation taken by its copy (or given up).
enum class Line { temporary, reserved, taken };
// Notes it in this program's journal, before the entry is made: a program
// cut off at any moment leaves nothing that its journal does not tell. The
// journal lives in the user's state folder, else in another folder of the
// user's own, and is locked for as long as the program runs. False when no
// journal can be kept.
bool Note(Line kind, const QByteArray& path);
// Notes the reservation at `path` as made, with the identity it has: only
// that file is ever taken for the reservation.
void NoteMade(const QByteArray& path, quint64 device, quint64 inode, qint64 mtime);
// Notes the temporary `name` in the folder (native path), before it is made.
void Record(const QByteArray& folder, const QByteArray& name);
// 0 when a journal can be kept, else why not where it belongs (errno).
int JournalError();
// Removes the temporaries that programs which have ended made and never
// named, and the reservations they made and never took (still empty): what
// a copy cut off (killed, the power gone) left behind. Quiet: what cannot be
// removed stays.
// A temporary or a reservation (native path) that this program made and
// could not remove, for RemoveLeftovers to remove once it can.
void LeftBehind(const QByteArray& path) noexcept;
// What this program's own copies could not remove (a disk pulled out) is
// removed too, once its folder can be reached again.
void RemoveLeftovers();

// Whether the empty file at `path` (native) is a name reserved by a copy
// that runs now: another program's, as its journal tells, or this one's.
bool IsReservedByAnother(const QByteArray& path);
// Waits while the empty file at `path` is such a reservation, until it is
// taken (the copy named there) or given up; true when it waited.
bool WaitWhileReserved(const QByteArray& path);

}  // namespace TemporaryFiles
