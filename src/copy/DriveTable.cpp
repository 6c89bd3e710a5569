/*
 * Keeps one process-wide table that maps drive letters to native folders and answers lookups in
 * it. The table fills on first use: Drives() calls Load(), which takes either the environment's
 * list or the current mounts. Mounts pass through a filter, then through AssignDrives(), which is
 * handed the previous table so that letters stay put. Find() goes through Drives(), so a lookup
 * may itself trigger the first load.
 */
#include "DriveTable.h"

#include <QDir>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>

namespace DriveTable {
namespace {

bool IsBelow(const QByteArray& path, const QByteArray& folder)
{
    // With an empty folder the prefix would become "/" and match every absolute path.
    if (folder.isEmpty())
        return false;
    // The closing slash makes the match end at a component: "/media/me2" is not below "/media/me".
    // A folder of "/" already has it.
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
    // Tested before the places below, so a squashfs mounted under /mnt stays hidden.
    if (IsPseudoFileSystem(m.fsType) || IsAtOrBelow(m.mountPoint, "/snap"))
        return false;
    // The home folder itself does not count, only mounts below it; a separately mounted home is
    // still reached through c:.
    return (!user.isEmpty() && IsBelow(m.mountPoint, "/media/" + user))
        || (!user.isEmpty() && IsBelow(m.mountPoint, "/run/media/" + user))
        || IsAtOrBelow(m.mountPoint, "/media") || IsAtOrBelow(m.mountPoint, "/mnt")
        || IsBelow(m.mountPoint, home);
}

struct State {
    QList<Drive> drives;
    bool loaded = false;
    // While set, Refresh() leaves the table alone.
    bool pinned = false;
};

State& TheState()
{
    static State state;
    return state;
}

QList<MountEntry> ReadMounts()
{
    QList<MountEntry> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        mounts.append({QFile::encodeName(volume.rootPath()), volume.device(), volume.fileSystemType()});
    return mounts;
}

void Load()
{
    State& state = TheState();
    const QByteArray spec = qgetenv("TOLLIVANDER_DRIVES");
    if (!spec.isNull()) {
        state.drives = ParseDriveSpec(QString::fromLocal8Bit(spec));
        state.pinned = true;
    } else {
        // The current table goes in as the previous one; after Unpin() it is empty and letters are
        // dealt anew.
        state.drives = AssignDrives(ReadMounts(), qgetenv("USER"), QFile::encodeName(QDir::homePath()),
                                    state.drives);
    }
    state.loaded = true;
}

}  // namespace

// Names are compared whole and case-sensitively; a type in none of the lists, such as ext4, counts
// as fixed.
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

QList<Drive> AssignDrives(const QList<MountEntry>& mounts, const QByteArray& user,
                          const QByteArray& home, const QList<Drive>& previous)
{
    QList<MountEntry> shown;
    for (const MountEntry& m : mounts) {
        // A later mount on the same point hides the earlier one.
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                                   [&](const MountEntry& s) { return s.mountPoint == m.mountPoint; }),
                    shown.end());
        // Tested after the removal above, so a hidden mount on top of a shown one takes it off the
        // list too.
        if (IsShownVolume(m, user, home))
            shown.append(m);
    }
    std::sort(shown.begin(), shown.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });

    QList<Drive> drives;
    drives.append({'c', "/", DRIVE_FIXED});
    auto taken = [&](char letter) {
        return std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == letter; });
    };
    // Letters given before keep their volume; a volume that went away keeps
    // its letter unused, so that an old item path fails instead of reaching
    // another disk.
    QList<MountEntry> fresh;
    for (const Drive& old : previous) {
        // c: was already added above and must not appear twice.
        if (old.letter == 'c')
            continue;
        const auto it = std::find_if(shown.begin(), shown.end(),
                                     [&](const MountEntry& m) { return m.mountPoint == old.root; });
        // The type is read again, as another file system may now sit on the same mount point. A
        // volume that comes back gets its old letter.
        if (it != shown.end())
            drives.append({old.letter, old.root, TypeOfFileSystem(it->fsType)});
        else
            drives.append({old.letter, old.root, DRIVE_NO_ROOT_DIR});
    }
    for (const MountEntry& m : shown) {
        const bool known = std::any_of(drives.begin(), drives.end(),
                                       [&](const Drive& d) { return d.root == m.mountPoint; });
        if (!known)
            fresh.append(m);
    }
    // Letters of vanished volumes count as taken: with d: gone and e: in use, the first new volume
    // gets f: and the next g:. Past z: the remaining volumes get no letter.
    char letter = 'd';
    for (const MountEntry& m : fresh) {
        while (letter <= 'z' && taken(letter))
            ++letter;
        if (letter > 'z')
            break;
        drives.append({letter, m.mountPoint, TypeOfFileSystem(m.fsType)});
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

QList<Drive> ParseDriveSpec(const QString& spec)
{
    QList<Drive> drives;
    for (const QString& part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // The equals sign must follow exactly one character, so "cd=/x" (index 2), "=/x" (0) and
        // "abc" (-1) are skipped.
        if (eq != 1)
            continue;
        const QChar letter = part.at(0).toLower();
        const QString root = part.mid(2);
        if (letter < QLatin1Char('a') || letter > QLatin1Char('z') || !root.startsWith(QLatin1Char('/')))
            continue;
        const char l = char(letter.unicode());
        // The last entry for a letter wins: "D=/mnt/x;d=/mnt/y" leaves only d: on /mnt/y.
        drives.erase(std::remove_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == l; }),
                     drives.end());
        QByteArray native = QFile::encodeName(root);
        // Locate() adds its own slash between root and name; a root of "/" alone is kept.
        while (native.size() > 1 && native.endsWith('/'))
            native.chop(1);
        drives.append({l, native, DRIVE_FIXED});
    }
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

const QList<Drive>& Drives()
{
    if (!TheState().loaded)
        Load();
    return TheState().drives;
}

void Refresh()
{
    // Also does the first load if nothing has been read yet.
    if (!TheState().pinned)
        Load();
}

void SetDrives(const QList<Drive>& drives)
{
    State& state = TheState();
    state.drives = drives;
    // Without this the next Drives() call would load over the given table.
    state.loaded = true;
    state.pinned = true;
}

void Unpin()
{
    State& state = TheState();
    state.pinned = false;
    // Makes the next Drives() call load again, which pins the table once more if the environment
    // variable is set.
    state.loaded = false;
    state.drives.clear();
}

const Drive* Find(QChar letter)
{
    const char l = char(letter.toLower().unicode());
    for (const Drive& d : Drives()) {
        // A vanished volume is treated like an unknown letter. The pointer goes into the shared
        // table, so it must not be kept across Refresh(), SetDrives() or Unpin().
        if (d.letter == l)
            return d.type == DRIVE_NO_ROOT_DIR ? nullptr : &d;
    }
    return nullptr;
}

}  // namespace DriveTable
