/*
 * Turns the system's mounts into drives with letters. ReadMounts parses the mount table and adds
 * UUIDs, labels and what a probe of the device tells; AssignDrives picks the volumes to show and
 * gives each its remembered letter or a new one, with c: for the root. One state in the process
 * holds the drives, the letter memory and the probes. Drives loads it at first use and Refresh
 * builds it anew, unless the list is pinned by the environment or by SetDrives.
 */
#include "filesystem/DriveTable.h"

#include "filesystem/NativeName.h"
#include "filesystem/VolumeProbe.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cctype>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace DriveTable {
namespace {

// Strictly below, by whole names: "/media/a" is below "/media", but "/media" itself and "/mediaX"
// are not. An empty folder holds nothing; without that test its prefix would be "/" and match
// every absolute path.
bool IsBelow(const QByteArray& path, const QByteArray& folder)
{
    if (folder.isEmpty())
        return false;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

bool IsAtOrBelow(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || IsBelow(path, folder);
}

bool IsPseudoFileSystem(const QByteArray& fsType)
{
    static const char* const kPseudo[] = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs",
        "devpts", "devtmpfs", "efivarfs", "fusectl", "fuse.gvfsd-fuse", "fuse.portal",
        "fuse.snapfuse", "hugetlbfs", "mqueue", "nsfs", "overlay", "proc", "pstore",
        "rpc_pipefs", "securityfs", "squashfs", "sysfs", "tracefs",
    };
    return std::any_of(std::begin(kPseudo), std::end(kPseudo),
                       [&](const char* t) { return fsType == t; });
}

bool IsShownVolume(const MountEntry& m, const QByteArray& user, const QByteArray& home)
{
    // Comes first, so that an automounter's own mount on /mnt, for one, does not become a drive
    // beside the volume it mounts.
    if (IsPseudoFileSystem(m.fsType) || IsAtOrBelow(m.mountPoint, "/snap"))
        return false;
    // Without a user name, volumes under /run/media are not shown. The home folder counts strictly
    // below: a partition mounted as the home itself gets no letter, as it is reached through c:.
    return (!user.isEmpty() && IsBelow(m.mountPoint, "/media/" + user))
        || (!user.isEmpty() && IsBelow(m.mountPoint, "/run/media/" + user))
        || IsAtOrBelow(m.mountPoint, "/media") || IsAtOrBelow(m.mountPoint, "/mnt")
        || IsBelow(m.mountPoint, home);
}

// Pinned means that the drives were given, not read from the mounts, and Refresh leaves them. The
// memory has a flag of its own because Unpin clears only the drives: the letters in use carry on
// without being read again.
struct State {
    QList<Drive> drives;
    LetterMemory memory;
    bool loaded = false;
    bool pinned = false;
    bool memoryLoaded = false;
    // By mount, so that a device is read once while mounted. A freed mount id
    // goes to the next mount, of any volume: only the number the kernel never
    // gives again tells it is the same mount (without one, it is read anew).
    struct Probed { quint64 unique = 0; VolumeFacts facts; };
    QHash<int, Probed> probed;
};

State& TheState()
{
    static State state;
    return state;
}

// Undoes the octal escapes (\040 for a space) of a mountinfo field.
QByteArray UnescapeOctal(QByteArrayView field)
{
    const auto octal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // Three digits of three bits each: "\040" gives 0, 4 and 0, which is 32, a space. A
            // backslash without three octal digits after it stays as it is.
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Undoes udev's \xNN escapes of a /dev/disk link name.
QByteArray UnescapeUdev(QByteArrayView name)
{
    const auto hex = [&](qsizetype at) { return at < name.size() && std::isxdigit(uchar(name[at])); };
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == 'x' && hex(i + 2) && hex(i + 3)) {
            out += char(name.sliced(i + 2, 2).toByteArray().toInt(nullptr, 16));
            // Skips "xNN"; the loop's own step passes the backslash. "\x20" has then become one
            // space.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

QList<MountEntry> ReadMounts()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<MountEntry> mounts = ParseMountInfo(file.readAll());
    const QHash<quint64, QByteArray> uuids = ReadDeviceNames(QStringLiteral("/dev/disk/by-uuid"));
    const QHash<quint64, QByteArray> labels = ReadDeviceNames(QStringLiteral("/dev/disk/by-label"));
    for (MountEntry& m : mounts) {
        // On btrfs the number in the table is not the block device's; its
        // source names the device.
        quint64 number = m.deviceNumber;
        struct stat st;
        // Tried only when neither table knows the number, and only for a source below /dev: a
        // network source is no path to look up here.
        if (!uuids.contains(number) && !labels.contains(number) && m.device.startsWith("/dev/")
            && ::stat(m.device.constData(), &st) == 0 && S_ISBLK(st.st_mode))
            number = st.st_rdev;
        m.uuid = uuids.value(number);
        m.label = labels.value(number);
        // A FUSE driver's mount names no file system, and without udev no
        // label is known: the device says.
        const bool generic = m.fsType == "fuseblk" || m.fsType == "fuse";
        if ((m.label.isEmpty() || generic) && m.device.startsWith("/dev/") && ::stat(m.device.constData(), &st) == 0
            && S_ISBLK(st.st_mode)) {
            State::Probed& probed = TheState().probed[m.mountId];
            // A new entry starts with the number 0, so the first look at a mount differs from any
            // real number and reads the device.
            if (const quint64 unique = UniqueMountId(m.mountPoint, m.mountId); unique == 0 || probed.unique != unique)
                probed = {unique, ProbeVolume(m.device, st.st_rdev)};
            const VolumeFacts& facts = probed.facts;
            // A label from udev is kept; the probe fills only a gap. The type is set for the FUSE
            // mounts alone, and MakeDrive falls back to the table's type for the others.
            if (m.label.isEmpty())
                m.label = facts.label;
            if (generic)
                m.volumeType = facts.fsType;
        }
    }
    return mounts;
}

// The device a mounted root reports for its entries, which is what a path
// below it is checked against; the table's number where it cannot be read.
void RecordRootDevices(QList<Drive>& drives)
{
    for (Drive& drive : drives) {
        struct stat st;
        if (drive.letter != 'c' && ::stat(drive.root.constData(), &st) == 0)
            drive.device = st.st_dev;
    }
}

void Load()
{
    State& state = TheState();
    const QByteArray spec = qgetenv("TOLLIVANDER_DRIVES");
    if (!spec.isNull()) {
        // A list from the environment stands in for the mounts altogether: neither the mount table
        // nor the letter memory is read or written.
        state.drives = ParseDriveSpec(QString::fromLocal8Bit(spec));
        state.pinned = true;
    } else {
        if (!state.memoryLoaded) {
            state.memory = ReadLetterMemory();
            state.memoryLoaded = true;
        }
        // AssignDrives changes the memory in place. The copy shows whether it did, so that a
        // refresh with the same volumes and letters writes nothing to disk.
        const LetterMemory before = state.memory;
        state.drives = AssignDrives(ReadMounts(), qgetenv("USER"), QFile::encodeName(QDir::homePath()), &state.memory);
        RecordRootDevices(state.drives);
        if (!(state.memory == before))
            StoreLetterMemory(state.memory);
    }
    state.loaded = true;
}

Drive MakeDrive(char letter, const MountEntry& m)
{
    // A volume without a label goes by its device, such as "/dev/sdb1"; the label itself is passed
    // on beside it, empty or not.
    const QByteArray& name = !m.label.isEmpty() ? m.label : m.device;
    return {letter, m.mountPoint, TypeOfFileSystem(m.fsType), m.deviceNumber,
            NativeName::Display(NativeName::Decode(name)), NativeName::Display(NativeName::Decode(m.label)),
            m.volumeType.isEmpty() ? m.fsType : m.volumeType};
}

}  // namespace

// Judges by the file system's name alone, not by the hardware: an exFAT partition of an inner disk
// counts as removable, an ext4 stick as fixed. Whatever is in none of the lists is fixed,
// "fuseblk" included.
unsigned TypeOfFileSystem(const QByteArray& fsType)
{
    static const char* const kRemovable[] = {"vfat", "msdos", "exfat", "fat", "umsdos"};
    static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
                                          "sshfs", "9p", "afs", "ceph", "glusterfs", "davfs",
                                          "fuse.rclone"};
    static const char* const kCdrom[] = {"iso9660", "udf"};
    static const char* const kRam[] = {"tmpfs", "ramfs"};
    auto in = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char* t) { return fsType == t; });
    };
    if (in(kRemovable))
        return DRIVE_REMOVABLE;
    if (in(kRemote))
        return DRIVE_REMOTE;
    if (in(kCdrom))
        return DRIVE_CDROM;
    if (in(kRam))
        return DRIVE_RAMDISK;
    return DRIVE_FIXED;
}

QList<MountEntry> ParseMountInfo(QByteArrayView text)
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw"
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields before the dash vary in number, so what follows is counted from it.
        // In the line above it is field 7, the type field 8 and the device field 9. Lines too
        // short for that are skipped.
        const qsizetype dash = fields.indexOf("-");
        if (dash < 6 || fields.size() < dash + 3)
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        bool majorOk = false;
        bool minorOk = false;
        const uint major = numbers.size() == 2 ? numbers.at(0).toUInt(&majorOk) : 0;
        const uint minor = numbers.size() == 2 ? numbers.at(1).toUInt(&minorOk) : 0;
        if (!majorOk || !minorOk)
            continue;
        MountEntry m;
        m.mountId = fields.at(0).toInt();
        m.fsRoot = UnescapeOctal(fields.at(3));
        m.mountPoint = UnescapeOctal(fields.at(4));
        m.fsType = fields.at(dash + 1);
        m.device = UnescapeOctal(fields.at(dash + 2));
        // Put together as stat gives st_dev and st_rdev, so that the numbers can be compared and
        // looked up in the tables of device names.
        m.deviceNumber = makedev(major, minor);
        mounts.append(std::move(m));
    }
    return mounts;
}

// Maps each device number to its link's name. A folder that cannot be opened, as without udev,
// gives an empty map, and the volumes then go without those names.
QHash<quint64, QByteArray> ReadDeviceNames(const QString& folder)
{
    QHash<quint64, QByteArray> names;
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray link = native + '/' + entry->d_name;
        struct stat st;
        // stat follows the link to the device node, whose st_rdev is the number wanted; st_dev
        // would be that of the file system holding the node. The name test skips "." and "..".
        if (entry->d_name[0] != '.' && ::stat(link.constData(), &st) == 0
            && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)))
            names.insert(st.st_rdev, UnescapeUdev(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// The letter memory finds a volume by this text, so another format would make every remembered
// volume look new. The UUID goes before the label, which two cards may share. A btrfs subvolume
// gives "UUID=...:/@home"; a key by path needs no such ending, since the place already tells
// mounts apart.
QByteArray VolumeKey(const MountEntry& m)
{
    QByteArray key;
    if (!m.uuid.isEmpty())
        key = "UUID=" + m.uuid;
    else if (!m.label.isEmpty())
        key = "LABEL=" + m.label;
    else
        return "PATH=" + m.mountPoint;
    // A bind mount or a btrfs subvolume shows another folder of the same file
    // system: a volume of its own for the user.
    if (m.fsRoot != "/")
        key += ':' + m.fsRoot;
    return key;
}

namespace {

// The volumes a desktop shows, in mount-point order, each with its key (the
// same volume mounted twice is told apart by where), and the mount of /.
struct Shown {
    QList<MountEntry> mounts;
    QList<QByteArray> keys;
    // Points into the caller's list of mounts, which must outlive this.
    const MountEntry* root = nullptr;
};

Shown ShownVolumes(const QList<MountEntry>& mounts, const QByteArray& user, const QByteArray& home)
{
    Shown shown;
    for (const MountEntry& m : mounts) {
        // A later mount on the same point hides the earlier one.
        shown.mounts.erase(std::remove_if(shown.mounts.begin(), shown.mounts.end(),
                                          [&](const MountEntry& s) { return s.mountPoint == m.mountPoint; }),
                           shown.mounts.end());
        // Asked after the earlier mount is taken out: even a kind that is not shown hides the
        // volume beneath it.
        if (IsShownVolume(m, user, home))
            shown.mounts.append(m);
        if (m.mountPoint == "/")
            shown.root = &m;
    }
    // Sorted before the keys are made, so that the path and not the order of mounting decides
    // which of two mounts keeps the plain key. With one volume at /media/a and /mnt/b, the second
    // key ends in "@/mnt/b". Keys and mounts share their index from here on.
    std::sort(shown.mounts.begin(), shown.mounts.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    for (const MountEntry& m : std::as_const(shown.mounts)) {
        QByteArray key = VolumeKey(m);
        if (shown.keys.contains(key))
            key += '@' + m.mountPoint;
        shown.keys.append(key);
    }
    return shown;
}

// The letter of a volume never seen: the first never given. The letters of
// absent volumes stay reserved, so that an old item path fails instead of
// reaching another disk, until no letter is left; then the one of the volume
// absent longest. 0 when d: to z: are all mounted.
char NewLetter(LetterMemory& mem)
{
    const auto given = [&](char letter) {
        return std::any_of(mem.letters.cbegin(), mem.letters.cend(),
                           [&](const VolumeLetter& v) { return v.letter == letter; });
    };
    char letter = 'd';
    while (letter <= 'z' && given(letter))
        ++letter;
    if (letter <= 'z')
        return letter;
    // Absent volumes sort first, then the one seen at the lowest clock, then the lower letter. At
    // clock 9, with d: seen at 9, e: at 4 and f: at 7, the choice is e:.
    const auto oldest =
        std::min_element(mem.letters.begin(), mem.letters.end(), [&](const VolumeLetter& a, const VolumeLetter& b) {
            const bool aAbsent = a.seen != mem.clock;
            const bool bAbsent = b.seen != mem.clock;
            if (aAbsent != bAbsent)
                return aAbsent;
            return a.seen != b.seen ? a.seen < b.seen : a.letter < b.letter;
        });
    // A mounted volume in first place means that none is absent.
    if (oldest == mem.letters.end() || oldest->seen == mem.clock)
        return 0;
    letter = oldest->letter;
    // The letter is copied out first, since erasing ends the iterator. The volume that had it is
    // forgotten and gets a new letter when it comes back.
    mem.letters.erase(oldest);
    return letter;
}

}  // namespace

QList<Drive> AssignDrives(const QList<MountEntry>& mounts, const QByteArray& user, const QByteArray& home,
                          LetterMemory* memory)
{
    // Without a memory the letters start at d: in mount-point order, and nothing is remembered.
    LetterMemory scratch;
    LetterMemory& mem = memory ? *memory : scratch;
    const Shown shown = ShownVolumes(mounts, user, home);

    // The clock moves on whenever the set of mounted volumes changes, so the
    // volume absent longest is the one seen at the oldest clock.
    QSet<QByteArray> before;
    // The volumes mounted at the last change are those whose mark equals the clock. Clock 0 means
    // that no change was counted yet.
    for (const VolumeLetter& v : std::as_const(mem.letters)) {
        if (mem.clock != 0 && v.seen == mem.clock)
            before.insert(v.volume);
    }
    // With d: and e: both seen at clock 5, taking out e: makes the sets differ and the clock 6. d:
    // is then marked 6 below, while e: stays at 5 and so counts as absent.
    if (QSet<QByteArray>(shown.keys.begin(), shown.keys.end()) != before)
        ++mem.clock;

    QList<Drive> drives;
    // c: is there even when the table has no mount of "/".
    Drive root{'c', "/", DRIVE_FIXED};
    if (shown.root)
        root = MakeDrive('c', *shown.root);
    // Set again over what MakeDrive found: a live system's root may be a tmpfs, which would make
    // c: a RAM disk.
    root.root = "/";
    root.type = DRIVE_FIXED;
    drives.append(root);

    // New volumes wait until all known ones are marked with the present clock. Given a letter at
    // once, a new one could take that of a mounted volume not yet reached, which would still look
    // absent.
    QList<qsizetype> fresh;
    for (qsizetype i = 0; i < shown.mounts.size(); ++i) {
        const auto known = std::find_if(mem.letters.begin(), mem.letters.end(),
                                        [&](const VolumeLetter& v) { return v.volume == shown.keys.at(i); });
        if (known != mem.letters.end()) {
            known->seen = mem.clock;
            drives.append(MakeDrive(known->letter, shown.mounts.at(i)));
        } else {
            fresh.append(i);
        }
    }
    for (const qsizetype i : std::as_const(fresh)) {
        const char letter = NewLetter(mem);
        // All letters belong to mounted volumes, so the remaining new ones get no drive.
        if (letter == 0)
            break;
        // Marked as seen now, so that the next new volume can neither share this letter nor take
        // it over.
        mem.letters.append({letter, shown.keys.at(i), mem.clock});
        drives.append(MakeDrive(letter, shown.mounts.at(i)));
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    // A new entry was added at the end even when it took over a low letter; sorting keeps the
    // memory in one order, whatever the order of arrival.
    std::sort(mem.letters.begin(), mem.letters.end(),
              [](const VolumeLetter& a, const VolumeLetter& b) { return a.letter < b.letter; });
    return drives;
}

// Reads "d=/media/a;E=/mnt/b/" as d: on /media/a and e: on /mnt/b. A part that does not fit is
// skipped and the rest still count. Unlike AssignDrives this adds no c: of its own, and a: and b:
// are allowed.
QList<Drive> ParseDriveSpec(const QString& spec)
{
    QList<Drive> drives;
    for (const QString& part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // The sign in second place leaves exactly one character for the letter.
        if (eq != 1)
            continue;
        const QChar letter = part.at(0).toLower();
        const QString root = part.mid(2);
        if (letter < QLatin1Char('a') || letter > QLatin1Char('z') || !root.startsWith(QLatin1Char('/')))
            continue;
        const char l = char(letter.unicode());
        // The last entry for a letter wins.
        drives.erase(std::remove_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == l; }),
                     drives.end());
        QByteArray native = QFile::encodeName(root);
        // Trailing slashes go, but a root of "/" keeps its one.
        while (native.size() > 1 && native.endsWith('/'))
            native.chop(1);
        drives.append({l, native, DRIVE_FIXED});
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

// The reference is to the state's own list, whose entries are replaced by the next Refresh that
// loads, by SetDrives or by Unpin: copy what must last longer.
const QList<Drive>& Drives()
{
    if (!TheState().loaded)
        Load();
    return TheState().drives;
}

void Refresh()
{
    if (!TheState().pinned)
        Load();
}

// Takes the list as it is, unsorted and unchecked, and leaves the letter memory alone.
void SetDrives(const QList<Drive>& drives)
{
    State& state = TheState();
    state.drives = drives;
    state.loaded = true;
    state.pinned = true;
}

// Reads nothing itself: the next call of Drives loads, and a list in the environment pins the
// table again.
void Unpin()
{
    State& state = TheState();
    state.pinned = false;
    state.loaded = false;
    state.drives.clear();
}

// The letter may be of either case. A drive listed without a root counts as not found. The pointer
// is into the state's list and lasts no longer than its entries.
const Drive* Find(QChar letter)
{
    const char l = char(letter.toLower().unicode());
    for (const Drive& d : Drives()) {
        if (d.letter == l)
            return d.type == DRIVE_NO_ROOT_DIR ? nullptr : &d;
    }
    return nullptr;
}

QString MountPointText(const Drive& drive)
{
    return NativeName::Display(NativeName::Decode(drive.root));
}

QString FileSystemName(const QByteArray& fsType)
{
    static const QHash<QByteArray, QString> kNames{
        {"exfat", "exFAT"}, {"vfat", "FAT"}, {"msdos", "FAT"}, {"ntfs", "NTFS"}, {"ntfs3", "NTFS"},
        {"btrfs", "Btrfs"}, {"xfs", "XFS"}, {"iso9660", "ISO 9660"}, {"udf", "UDF"}, {"hfsplus", "HFS+"},
    };
    // A type without an entry is shown by its own name, such as "ext4".
    return kNames.value(fsType, QString::fromUtf8(fsType));
}

QString Describe(const Drive& drive)
{
    const QString root = MountPointText(drive);
    if (drive.volumeName.isEmpty())
        return root;
    // Both texts go in with one call, so a "%2" inside a volume's name is not taken for a place to
    // fill. A card named CARD reads "CARD (/media/CARD)".
    return QStringLiteral("%1 (%2)").arg(drive.volumeName, root);
}

}  // namespace DriveTable
