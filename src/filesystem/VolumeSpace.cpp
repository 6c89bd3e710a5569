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

std::optional<qint64> FreeSpace(const QString& itemPath)
{
    QByteArray native;
    struct statvfs vfs;
    if (!ToNativePath(itemPath, &native) || ::statvfs(native.constData(), &vfs) != 0 || vfs.f_blocks == 0)
        return std::nullopt;
    const quint64 unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (unit == 0)
        return std::nullopt;
    const quint64 most = quint64(std::numeric_limits<qint64>::max());
    return vfs.f_bavail > most / unit ? qint64(most) : qint64(vfs.f_bavail * unit);
}

}  // namespace Fs
