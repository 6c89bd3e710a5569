#pragma once

// The file-system services. Everything above this layer names entries by item
// paths ("e:\DCIM\100PHOTO"); only this layer turns them into native paths,
// through the drive table, and only this layer talks to the OS.

#include "filesystem/File.h"
#include "filesystem/FileException.h"
#include "filesystem/FileFind.h"

#include <QByteArray>
#include <QString>

// The runtime's folder calls: 0 on success, -1 with errno set.
namespace crt {
int _wmkdir(const QString& path);
int _wrmdir(const QString& path);
}  // namespace crt

// The type of the drive whose root is given as "x:\".
unsigned GetDriveTypeW(const QString& root);

namespace Fs {

// The native path of an item path; false, with errno set, when Locate
// refuses it.
bool ToNativePath(const QString& itemPath, QByteArray* native);

// The item path of an existing native path, links resolved: the drive with
// the deepest root that holds it and whose volume is mounted there, then its
// names. Empty when it does not exist or no drive holds it.
QString ToItemPath(const QByteArray& native);

// Puts everything written below the folder's file system on stable storage.
void SyncFolder(const QString& itemPath);

// Removes the temporaries that copies cut off (killed, the power gone) left
// behind, wherever they are: those this program made and never named, and
// no other file. Quiet: what cannot be removed stays.
void RemoveLeftoverTemporaries();

// Waits while the entry is an empty file that a copy running now (another
// program's, its journal tells) reserves for its name, until that copy names
// it or gives it up: what is there is compared only then.
void WaitForReservation(const QString& itemPath);

// The user's own folders: the state folder ($XDG_STATE_HOME, else
// ~/.local/state), the cache folder ($XDG_CACHE_HOME, else ~/.cache) and the
// runtime folder ($XDG_RUNTIME_DIR).
enum class UserPlace { state, cache, runtime };
// The program's folder in one of them, or a folder below it, made private to
// the user where missing; its native path, or empty with errno set when it
// cannot be made or is not the user's own.
QByteArray UserFolder(UserPlace place, const QByteArray& below = QByteArray());
QByteArray StateFolder(const QByteArray& below = QByteArray());
// The path UserFolder makes, made or not; empty when its place is not known.
QByteArray UserFolderPath(UserPlace place, const QByteArray& below = QByteArray());

// Where the folder's file system takes no unnamed files, new files are written
// under temporary names, which a copy cut off leaves behind unless its
// journal of temporaries tells them: 0 when new files there leave nothing
// behind, or when the journal can be kept; else the errno of why it cannot
// be kept where it belongs.
int TemporariesUnknownAfterACrash(const QString& folderItemPath);
// The folder where the journal of temporaries belongs, for people.
QString JournalFolder();

}  // namespace Fs
