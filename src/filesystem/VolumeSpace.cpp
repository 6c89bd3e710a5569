/*
 * Answers questions about the volume behind an item path by converting it to a native path and
 * asking the kernel: stat for the device number, statvfs for the sizes, the process's own mount
 * table for the kind of mount. Nothing is kept between calls, so each answer is taken afresh. A
 * path that cannot be converted or reached yields nullopt, or false from the share test.
 */
#include "filesystem/VolumeSpace.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace Fs {

std::optional<VolumeId> VolumeOf(const QString& itemPath)
{
    QByteArray native;
    struct stat st;
    if (!ToNativePath(itemPath, &native) || ::stat(native.constData(), &st) != 0)
        return std::nullopt;
    return VolumeId(st.st_dev);
}

bool IsDesktopShare(const QString& itemPath)
{
    QByteArray native;
    char resolved[PATH_MAX];
    if (!ToNativePath(itemPath, &native) || !::realpath(native.constData(), resolved))
        return false;
    // The table lists mount points without symbolic links, so only a resolved path can be compared
    // with them by prefix.
    const QByteArray path(resolved);
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The innermost mount that holds the path; of two on one point, the later.
    const MountEntry* holder = nullptr;
    const QList<MountEntry> mounts = DriveTable::ParseMountInfo(table.readAll());
    for (const MountEntry& m : mounts) {
        // The slash test keeps /mnt/a from claiming /mnt/ab. The equality test before it means
        // at() is reached only by a longer path, and "/" stands apart because it already ends in
        // the slash.
        const bool holds = m.mountPoint == "/" || path == m.mountPoint
            || (path.startsWith(m.mountPoint) && path.at(m.mountPoint.size()) == '/');
        if (holds && (!holder || m.mountPoint.size() >= holder->mountPoint.size()))
            holder = &m;
    }
    return holder && holder->fsType == "fuse.gvfsd-fuse";
}

namespace {

bool Statvfs(const QString& itemPath, struct statvfs* vfs)
{
    QByteArray native;
    return ToNativePath(itemPath, &native) && ::statvfs(native.constData(), vfs) == 0 && vfs->f_blocks != 0;
}

}  // namespace

std::optional<qint64> FreeSpace(const QString& itemPath)
{
    struct statvfs vfs;
    if (!Statvfs(itemPath, &vfs))
        return std::nullopt;
    // statvfs counts blocks in f_frsize units; f_bsize stands in where that is zero.
    const quint64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (unit == 0)
        return std::nullopt;
    const quint64 most = quint64(std::numeric_limits<qint64>::max());
    // Dividing first avoids a product that wraps: with a unit of 4096, counts from 2^51 blocks on
    // give the largest qint64.
    return vfs.f_bavail > most / unit ? qint64(most) : qint64(vfs.f_bavail * unit);
}

std::optional<qint64> TotalSize(const QString& itemPath)
{
    struct statvfs vfs;
    if (!Statvfs(itemPath, &vfs))
        return std::nullopt;
    const quint64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const quint64 most = quint64(std::numeric_limits<qint64>::max());
    if (unit == 0)
        return std::nullopt;
    return vfs.f_blocks > most / unit ? qint64(most) : qint64(vfs.f_blocks * unit);
}

std::optional<qint64> BlockSize(const QString& itemPath)
{
    // The file system's own block (the cluster of FAT and exFAT), which
    // f_frsize need not be.
    struct statvfs vfs;
    if (!Statvfs(itemPath, &vfs) || vfs.f_bsize == 0)
        return std::nullopt;
    return qint64(vfs.f_bsize);
}

}  // namespace Fs
