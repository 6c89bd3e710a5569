#include "filesystem/VolumeProbe.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#if TOLLIVANDER_HAVE_BLKID
#include <blkid.h>
#endif

namespace {

// udev's record of the device: lines "E:KEY=value", values as they are.
VolumeFacts FromUdev(quint64 number)
{
    VolumeFacts facts;
    QFile file(QStringLiteral("/run/udev/data/b%1:%2").arg(major(number)).arg(minor(number)));
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("E:ID_FS_LABEL="))
            facts.label = line.mid(14);
        else if (line.startsWith("E:ID_FS_TYPE="))
            facts.fsType = line.mid(13);
    }
    return facts;
}

VolumeFacts FromDevice(const QByteArray& device)
{
    VolumeFacts facts;
#if TOLLIVANDER_HAVE_BLKID
    blkid_probe probe = blkid_new_probe_from_filename(device.constData());
    if (!probe)
        return facts;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            facts.label = value;
        if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value)
            facts.fsType = value;
    }
    blkid_free_probe(probe);
#else
    Q_UNUSED(device);
#endif
    return facts;
}

}  // namespace

VolumeFacts ProbeVolume(const QByteArray& device, quint64 number)
{
    VolumeFacts facts = FromUdev(number);
    if (facts.fsType.isEmpty())
        facts = FromDevice(device);
    return facts;
}

// The number the kernel (from 6.8) gives a mount never to give again, when
// the mount point still shows that mount; 0 otherwise. The cached attributes
// do: a file system whose program hangs is not asked.
quint64 UniqueMountId(const QByteArray& mountPoint, int mountId)
{
    constexpr unsigned kUniqueMountId = 0x4000;  // STATX_MNT_ID_UNIQUE
    constexpr int flags = AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW;
    struct statx sx;
    if (::statx(AT_FDCWD, mountPoint.constData(), flags, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)
        || sx.stx_mnt_id != quint64(mountId))
        return 0;
    if (::statx(AT_FDCWD, mountPoint.constData(), flags, kUniqueMountId, &sx) != 0 || !(sx.stx_mask & kUniqueMountId))
        return 0;
    return sx.stx_mnt_id;
}
