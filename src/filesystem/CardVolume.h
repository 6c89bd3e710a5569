#pragma once

// Which volume is the card of a command: the one volume its sources lie on,
// as the system mounts it. Eject takes only this volume, so a destination,
// the system's own disk or another volume can never be unmounted.

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

struct MountEntry;

struct CardVolume {
    char letter = 0;
    QByteArray mountPoint;  // the drive's root, where the volume is mounted
    QByteArray source;      // what is mounted there: "/dev/sdb1"
    quint64 device = 0;     // major:minor of the mounted file system
    int mountId = -1;       // this mount of it
    QByteArray uuid;        // its file system's, where udev names it: another card has another
    // The number the kernel gives this mount never to give again (from 6.8);
    // 0 where it gives none. A mount id, a device number, even a UUID may
    // come again with the next card.
    quint64 uniqueMountId = 0;
    friend bool operator==(const CardVolume& a, const CardVolume& b)
    {
        return a.letter == b.letter && a.mountPoint == b.mountPoint && a.source == b.source
            && a.device == b.device && a.mountId == b.mountId && a.uuid == b.uuid
            && a.uniqueMountId == b.uniqueMountId;
    }
};

namespace CardVolumes {

// The volume of the sources (item paths) when they all lie on one drive
// other than c:, whose root is the mount point of a volume that is neither
// the root file system nor holds a destination, nor has a destination
// mounted below it; none otherwise.
std::optional<CardVolume> Find(const QStringList& sources, const QStringList& destinations);
// The same on a given mount table (tests): the volume of a path is the
// innermost mount that holds it.
std::optional<CardVolume> Find(const QStringList& sources, const QStringList& destinations,
                               const QList<MountEntry>& mounts);

// Whether the destination (an item path) lies on the file system of a
// source's card: on the source's own drive, below its root through a link,
// or on the file system mounted at that root, also where it is mounted again
// elsewhere (a bind mount, the same device twice). Never for sources on c:.
bool IsOnTheCard(const QString& destination, const QStringList& sources);

// Whether the volume is still mounted where it was, in the same mount, and
// is the same file system.
bool IsMounted(const CardVolume& card);
// Every point where the volume's file system is mounted now: its own mount,
// and any other mount of it (a bind mount, a second mount).
QList<QByteArray> MountPointsOf(const CardVolume& card);

}  // namespace CardVolumes
