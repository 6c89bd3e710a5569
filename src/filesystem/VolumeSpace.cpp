#include "filesystem/VolumeSpace.h"

#include "filesystem/FileSystem.h"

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
    const quint64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (unit == 0)
        return std::nullopt;
    const quint64 most = quint64(std::numeric_limits<qint64>::max());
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
