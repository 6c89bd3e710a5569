#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Drive types, as the path tree lists them.
enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct Drive {
    char letter = 0;     // 'a' to 'z'
    QByteArray root;     // native folder the letter stands for
    unsigned type = DRIVE_FIXED;
    // The device of the root while the letter's volume is mounted there; 0
    // where the table was pinned and the folder is all there is.
    quint64 device = 0;
    QString volumeName{};  // the label, else the device; empty when pinned
    QString label{};       // the volume's label; empty when it has none
    QByteArray fsType{};   // its file system ("exfat", "ext4"); empty when pinned
    friend bool operator==(const Drive& a, const Drive& b)
    {
        return a.letter == b.letter && a.root == b.root && a.type == b.type;
    }
};

// One line of the mount table.
struct MountEntry {
    QByteArray mountPoint;
    QByteArray device;       // the source: "/dev/sdb1", "server:/share", "tmpfs"
    QByteArray fsType;
    quint64 deviceNumber = 0;  // major:minor of the mounted file system
    QByteArray fsRoot = "/";   // the folder of the file system mounted here
    QByteArray uuid{};
    QByteArray label{};
    int mountId = 0;           // the table's number for this one mounting
    QByteArray volumeType{};   // the file system under a generic FUSE type, when known
};

// The letters given to volumes, remembered from run to run. `seen` is the
// value of `clock` when the volume was last mounted; the clock moves on
// whenever the set of mounted volumes changes.
struct VolumeLetter {
    char letter = 0;
    QByteArray volume{};  // "UUID=...", "LABEL=..." or "PATH=/mount/point"
    quint64 seen = 0;
    friend bool operator==(const VolumeLetter& a, const VolumeLetter& b)
    {
        return a.letter == b.letter && a.volume == b.volume && a.seen == b.seen;
    }
};

struct LetterMemory {
    QList<VolumeLetter> letters;
    quint64 clock = 0;
    friend bool operator==(const LetterMemory& a, const LetterMemory& b)
    {
        return a.clock == b.clock && a.letters == b.letters;
    }
};

// Linux has no drive letters: c: is the root file system and d: to z: are the
// volumes a desktop shows, or whatever TOLLIVANDER_DRIVES pins
// ("c=/home/me;d=/media/me/CARD").
namespace DriveTable {

// The lines of /proc/self/mountinfo; lines that do not parse are left out.
QList<MountEntry> ParseMountInfo(QByteArrayView text);
// The name of each device (by its device number) in a folder of links such as
// /dev/disk/by-uuid, with udev's \xNN escapes undone.
QHash<quint64, QByteArray> ReadDeviceNames(const QString& folder);

// What identifies a volume from run to run: its UUID, else its label, else
// its mount point (a part of a file system mounted on its own counts apart).
QByteArray VolumeKey(const MountEntry& mount);

// Letters for the mounts a desktop shows. A volume seen before gets its
// letter back; a new one, in mount-point order, the first letter never given;
// only when d: to z: are all given does the letter of the volume absent
// longest go to a new one. `memory` is read and brought up to date; without
// one, letters follow mount-point order.
QList<Drive> AssignDrives(const QList<MountEntry>& mounts, const QByteArray& user, const QByteArray& home,
                          LetterMemory* memory = nullptr);
unsigned TypeOfFileSystem(const QByteArray& fsType);

// Parses TOLLIVANDER_DRIVES; entries that are not "letter=/absolute/path"
// are ignored.
QList<Drive> ParseDriveSpec(const QString& spec);

// The letter memory in the user's settings.
LetterMemory ReadLetterMemory();
void StoreLetterMemory(const LetterMemory& memory);

// The table in use: pinned by the environment or by SetDrives, otherwise read
// from the mounts (again on Refresh) with the letters remembered for them.
const QList<Drive>& Drives();
void Refresh();
void SetDrives(const QList<Drive>& drives);  // pins the table (tests)
void Unpin();

// The drive that a letter names, or null.
const Drive* Find(QChar letter);

// Which volume a drive is, for people: "CARD (/media/me/CARD)".
QString Describe(const Drive& drive);
// The drive's mount point, for people.
QString MountPointText(const Drive& drive);
// A file system's name as people know it: "exFAT" for "exfat".
QString FileSystemName(const QByteArray& fsType);

}  // namespace DriveTable
