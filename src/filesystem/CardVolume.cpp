#include "filesystem/CardVolume.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/VolumeProbe.h"

#include <QFile>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

QList<MountEntry> ReadMountTable()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DriveTable::ParseMountInfo(file.readAll());
}

bool IsAtOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

// The mount that holds a path: the one with the longest mount point above
// it, of those the later one, which hides an earlier mount on the same point.
const MountEntry* MountHolding(const QByteArray& path, const QList<MountEntry>& mounts)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        if (IsAtOrBelow(path, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

// The path with its links resolved where it exists: a destination reached
// through a link into the card is on the card.
QByteArray Resolved(const QByteArray& native)
{
    char buffer[PATH_MAX];
    return ::realpath(native.constData(), buffer) ? QByteArray(buffer) : native;
}

// The UUID udev gives the file system on a device; empty where there is no
// udev (a container) or the file system has none.
QByteArray UuidOf(quint64 device)
{
    return DriveTable::ReadDeviceNames(QStringLiteral("/dev/disk/by-uuid")).value(device);
}

}  // namespace

namespace CardVolumes {

std::optional<CardVolume> Find(const QStringList& sources, const QStringList& destinations)
{
    return Find(sources, destinations, ReadMountTable());
}

std::optional<CardVolume> Find(const QStringList& sources, const QStringList& destinations,
                               const QList<MountEntry>& mounts)
{
    QSet<QChar> letters;
    for (const QString& source : sources) {
        if (!source.isEmpty())
            letters.insert(source.at(0).toLower());
    }
    if (letters.size() != 1 || *letters.cbegin() == QLatin1Char('c'))
        return std::nullopt;
    const Drive* drive = DriveTable::Find(*letters.cbegin());
    if (!drive)
        return std::nullopt;
    const QByteArray root = Resolved(drive->root);
    const MountEntry* card = MountHolding(root, mounts);
    if (!card || card->mountPoint != root || card->mountPoint == "/")
        return std::nullopt;
    // Neither the root file system nor c:'s volume, wherever c: is.
    QList<QByteArray> systemFolders{"/"};
    if (const Drive* c = DriveTable::Find(QLatin1Char('c')))
        systemFolders.append(Resolved(c->root));
    for (const QByteArray& folder : std::as_const(systemFolders)) {
        const MountEntry* system = MountHolding(folder, mounts);
        if (system && system->deviceNumber == card->deviceNumber)
            return std::nullopt;
    }
    // A destination that cannot be found cannot be told apart from the card.
    for (const QString& destination : destinations) {
        QByteArray native;
        if (!Fs::ToNativePath(destination, &native))
            return std::nullopt;
        native = Resolved(native);
        const MountEntry* holder = MountHolding(native, mounts);
        if (!holder || holder->deviceNumber == card->deviceNumber || IsAtOrBelow(native, card->mountPoint))
            return std::nullopt;
    }
    return CardVolume{char(drive->letter),      card->mountPoint,         card->device,
                      card->deviceNumber,        card->mountId,            UuidOf(card->deviceNumber),
                      UniqueMountId(card->mountPoint, card->mountId)};
}

bool IsOnTheCard(const QString& destination, const QStringList& sources)
{
    QByteArray dest;
    struct stat destStatus;
    if (destination.size() < 2 || !Fs::ToNativePath(destination, &dest) || ::stat(dest.constData(), &destStatus) != 0)
        return false;
    dest = Resolved(dest);
    const QList<MountEntry> mounts = ReadMountTable();
    const MountEntry* destMount = MountHolding(dest, mounts);
    for (const QString& source : sources) {
        const QChar letter = source.isEmpty() ? QChar() : source.at(0).toLower();
        if (letter.isNull() || letter == QLatin1Char('c'))
            continue;
        if (destination.at(0).toLower() == letter)
            return true;
        const Drive* drive = DriveTable::Find(letter);
        struct stat rootStatus;
        if (!drive || ::stat(drive->root.constData(), &rootStatus) != 0)
            continue;
        const QByteArray root = Resolved(drive->root);
        if (IsAtOrBelow(dest, root))
            return true;
        // A drive that is a folder of a larger file system shares its device
        // with every other folder there: only a volume mounted at the root
        // is the card's own.
        const MountEntry* card = MountHolding(root, mounts);
        if (!card || card->mountPoint != root || card->mountPoint == "/")
            continue;
        if (destStatus.st_dev == rootStatus.st_dev)
            return true;
        if (destMount && destMount->device == card->device && card->device.startsWith("/dev/"))
            return true;
    }
    return false;
}

bool IsMounted(const CardVolume& card)
{
    const QList<MountEntry> mounts = ReadMountTable();
    const MountEntry* now = MountHolding(card.mountPoint, mounts);
    return now && now->mountPoint == card.mountPoint && now->deviceNumber == card.device
        && now->mountId == card.mountId && UuidOf(card.device) == card.uuid
        && (card.uniqueMountId == 0 || UniqueMountId(now->mountPoint, now->mountId) == card.uniqueMountId);
}

QList<QByteArray> MountPointsOf(const CardVolume& card)
{
    QList<QByteArray> points;
    for (const MountEntry& m : ReadMountTable()) {
        if (m.deviceNumber == card.device)
            points.append(m.mountPoint);
    }
    return points;
}

}  // namespace CardVolumes
