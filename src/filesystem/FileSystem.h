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

// The program's folder in the user's state folder ($XDG_STATE_HOME, else
// ~/.local/state), or a folder below it, made private to the user where
// missing; its native path, or empty with errno set when it cannot be made.
QByteArray StateFolder(const QByteArray& below = QByteArray());

}  // namespace Fs
