#pragma once

// What the mount table does not say of a volume on a block device: its label
// and, where a FUSE driver mounted it ("fuseblk"), its file system. udev's
// database has both for every user; where there is none (no udev, a
// container), the device itself is probed, which needs read access to it.

#include <QByteArray>
#include <QtGlobal>

struct VolumeFacts {
    QByteArray label;   // empty when the volume has none
    QByteArray fsType;  // "exfat", "ntfs", ...; empty when not known
};

// `device` is the block device's path, `number` its device number. Quiet:
// what cannot be read stays empty.
VolumeFacts ProbeVolume(const QByteArray& device, quint64 number);

// The number the kernel (from 6.8) gives a mount never to give again, where
// `mountPoint` still shows the mount `mountId` of the table; 0 otherwise.
quint64 UniqueMountId(const QByteArray& mountPoint, int mountId);
