#pragma once

// The room left on the volumes that item paths lead to, for the question a
// copy asks before it writes anything.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Fs {

// Which volume holds an entry: equal for entries of one file system, so that
// destinations on one volume can be added up. None when the entry cannot be
// reached.
using VolumeId = quint64;
std::optional<VolumeId> VolumeOf(const QString& itemPath);

// The bytes that the program may still write on the volume holding the entry
// (the room kept for the superuser left out). None when that cannot be known:
// the entry cannot be reached, or its file system reports no size.
std::optional<qint64> FreeSpace(const QString& itemPath);

// The entry lies on a desktop share mounted by the desktop's own FUSE driver
// (gvfsd-fuse: smb, sftp, a phone), which answers a flush without passing it
// on: a copy read back from it may yet be lost. Told by the mount table.
bool IsDesktopShare(const QString& itemPath);

// The size of the volume holding the entry, in bytes. None when it cannot be
// known.
std::optional<qint64> TotalSize(const QString& itemPath);

// The unit in which the volume gives room to files: every file takes a whole
// number of them, so many small files need more room than their bytes. None
// when it cannot be known.
std::optional<qint64> BlockSize(const QString& itemPath);

}  // namespace Fs
