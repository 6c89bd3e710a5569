#pragma once

#include <QByteArray>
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
    friend bool operator==(const Drive& a, const Drive& b)
    {
        return a.letter == b.letter && a.root == b.root && a.type == b.type;
    }
};

struct MountEntry {
    QByteArray mountPoint;
    QByteArray device;
    QByteArray fsType;
};

// Linux has no drive letters: c: is the root file system and d: to z: are the
// volumes a desktop shows, or whatever TOLLIVANDER_DRIVES pins
// ("c=/home/me;d=/media/me/CARD").
namespace DriveTable {

// Letters for the mounts a desktop shows, in mount-point order. A letter once
// given keeps its volume for as long as the program runs (`previous`), so an
// item path never starts naming another disk; a new volume takes the first
// free letter.
QList<Drive> AssignDrives(const QList<MountEntry>& mounts, const QByteArray& user,
                          const QByteArray& home, const QList<Drive>& previous = {});
unsigned TypeOfFileSystem(const QByteArray& fsType);

// Parses TOLLIVANDER_DRIVES; entries that are not "letter=/absolute/path"
// are ignored.
QList<Drive> ParseDriveSpec(const QString& spec);

// The table in use: pinned by the environment or by SetDrives, otherwise read
// from the mounts (again on Refresh, keeping the letters already given).
const QList<Drive>& Drives();
void Refresh();
void SetDrives(const QList<Drive>& drives);  // pins the table (tests)
void Unpin();

// The drive that a letter names, or null.
const Drive* Find(QChar letter);

}  // namespace DriveTable
