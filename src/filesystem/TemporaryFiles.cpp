#include "filesystem/TemporaryFiles.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <mutex>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary, opened only to take its lock; -1 when it is no regular file.
int OpenToLock(int dirfd, const char* name)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QByteArray NewName()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".tollivander-";
    for (int i = 0; i < 8; ++i)
        name.append(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return name + ".tmp";
}

// A name that NewName() gives. Such a file is the program's own unfinished
// copy, or one left by a crash, and never an entry of a folder to the user.
bool IsTemporaryName(const char* name)
{
    constexpr size_t kPrefix = sizeof ".tollivander-" - 1;
    constexpr size_t kLength = kPrefix + 8 + sizeof ".tmp" - 1;
    if (std::strlen(name) != kLength || std::strncmp(name, ".tollivander-", kPrefix) != 0
        || std::strcmp(name + kPrefix + 8, ".tmp") != 0)
        return false;
    for (size_t i = kPrefix; i < kPrefix + 8; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Gives the unnamed file `fd` the name in the folder. By its descriptor where
// that is allowed (root may), which spares the lookup through /proc.
bool LinkUnnamed(int fd, int dirfd, const char* name)
{
    static bool byDescriptorRefused = false;
    if (!byDescriptorRefused) {
        if (::linkat(fd, "", dirfd, name, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, dirfd, name, AT_SYMLINK_FOLLOW) != 0)
        return false;
    byDescriptorRefused = true;  // the folder is there: the refusal was for want of rights
    return true;
}

bool HoldWhileWriting(int fd, int dirfd, const char* name)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    // Between making the file and locking it, a copy may have found it
    // unlocked and removed it.
    struct stat mine;
    struct stat named;
    return ::fstat(fd, &mine) == 0 && ::fstatat(dirfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && SameFile(mine, named);
}

bool IsBeingWritten(int dirfd, const char* name)
{
    const int fd = OpenToLock(dirfd, name);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

namespace {

std::atomic<bool> g_namedOnly{false};

}  // namespace

bool CanLinkUnnamed()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable && !g_namedOnly.load();
}

void SetNamedTemporariesOnly(bool namedOnly)
{
    g_namedOnly.store(namedOnly);
}

// Where the file system cannot rename without replacing (many run by a
// program, FUSE), a hard link takes the name as surely; where it has no hard
// links either (exFAT through FUSE), an empty file made under the name
// reserves it, and the temporary is then renamed onto that file of its own.
// The journal knows the reservation from before it is made until it is
// taken, so that one a copy cut off leaves is never taken for a picture.
bool RenameNoReplace(int dirfd, const QByteArray& folder, const char* from, const char* to)
{
    if (::renameat2(dirfd, from, dirfd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::linkat(dirfd, from, dirfd, to, 0) == 0) {
        ::unlinkat(dirfd, from, 0);
        return true;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    // An entry there is never the journal's to remove: the name is asked for
    // before it is noted.
    struct stat st;
    if (::fstatat(dirfd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    const QByteArray path = folder + '/' + to;
    Note(Line::reserved, path);
    const int reserved = ::openat(dirfd, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (reserved < 0) {
        const int err = errno;
        Note(Line::taken, path);
        errno = err;
        return false;
    }
    ::close(reserved);
    const int fault = CFile::InjectedFault(CFile::Step::reserved, QFile::decodeName(path));
    bool renamed = fault == 0 && ::renameat(dirfd, from, dirfd, to) == 0;
    const int err = fault ? fault : errno;
    if (!renamed)
        ::unlinkat(dirfd, to, 0);
    Note(Line::taken, path);
    errno = err;
    return renamed;
}

namespace {

// This program's journal, made at its first temporary and locked while it
// runs: a journal that can be locked belongs to a program that has ended.
struct Journal {
    std::mutex mutex;
    int fd = -1;
    pid_t owner = 0;  // a child made by fork keeps a journal of its own
    QByteArray path;
    size_t place = 0;  // the first of JournalPlaces not yet tried
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

// Where journals are kept: the state folder, where they belong, else other
// folders of the user's own, so that a state folder that cannot be used
// still leaves no temporary unknown.
constexpr Fs::UserPlace kJournalPlaces[] = {Fs::UserPlace::state, Fs::UserPlace::cache, Fs::UserPlace::runtime};

// A new journal, locked, in the next place that takes one; false when none
// is left.
bool OpenJournal(Journal& journal)
{
    if (journal.fd >= 0)
        ::close(journal.fd);
    journal.fd = -1;
    journal.path.clear();
    for (; journal.place < std::size(kJournalPlaces); ++journal.place) {
        const QByteArray dir = Fs::UserFolder(kJournalPlaces[journal.place], "temporaries");
        if (dir.isEmpty())
            continue;
        for (int attempt = 0; attempt < 100 && journal.fd < 0; ++attempt) {
            journal.path = dir + '/' + QByteArray::number(::getpid()) + '-' + NewName().mid(13, 8) + ".journal";
            journal.fd = ::open(journal.path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
            if (journal.fd < 0 && errno != EEXIST)
                break;
        }
        if (journal.fd >= 0 && ::flock(journal.fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (journal.fd >= 0) {
            ::close(journal.fd);
            ::unlink(journal.path.constData());
        }
        journal.fd = -1;
        journal.path.clear();
    }
    return false;
}

const char* Prefix(Line kind)
{
    switch (kind) {
    case Line::reserved:
        return "reserved ";
    case Line::taken:
        return "taken ";
    default:
        return "";
    }
}

constexpr char kNamed[] = "named ";
constexpr char kChecked[] = "checked ";

bool Append(const QByteArray& lines);

}  // namespace

bool Note(Line kind, const QByteArray& path)
{
    return Append(Prefix(kind) + path.toPercentEncoding("/") + '\n');
}

namespace {

bool Append(const QByteArray& lines)
{
    Journal& journal = TheJournal();
    const std::lock_guard<std::mutex> lock(journal.mutex);
    if (journal.owner != ::getpid()) {
        journal.fd = -1;
        journal.place = 0;
        journal.owner = ::getpid();
    }
    // One line an entry, written at once, so a line cut short by the end of
    // the program is the last and names nothing. A journal that takes no
    // more (its disk full) makes way for one in the next place.
    for (;;) {
        if (journal.fd < 0 && !OpenJournal(journal))
            return false;
        if (::write(journal.fd, lines.constData(), size_t(lines.size())) == lines.size())
            return true;
        ++journal.place;
        OpenJournal(journal);
    }
}

}  // namespace

void Record(const QByteArray& folder, const QByteArray& name)
{
    Note(Line::temporary, folder + '/' + name);
}

int JournalError()
{
    const QByteArray state = Fs::StateFolder("temporaries");
    if (!state.isEmpty())
        return 0;
    const int err = errno;
    for (Fs::UserPlace place : kJournalPlaces) {
        if (!Fs::UserFolder(place, "temporaries").isEmpty())
            return 0;
    }
    return err ? err : ENOENT;
}

namespace {

// The temporary `path` (native) removed when a copy that has ended left it:
// false when it stays.
bool RemoveTemporary(const QByteArray& path, bool reservation)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return true;
    const char* leaf = path.constData() + slash + 1;
    if (!reservation && !IsTemporaryName(leaf))
        return true;
    const int dirfd = ::open(path.left(slash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return errno == ENOENT;
    struct stat st;
    bool gone = true;
    // A reservation that holds bytes is the copy that took it.
    if (::fstatat(dirfd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && (reservation ? st.st_size == 0 : !IsBeingWritten(dirfd, leaf)) && ::unlinkat(dirfd, leaf, 0) != 0
        && errno != ENOENT)
        gone = false;
    ::close(dirfd);
    return gone;
}

// The copies that programs which have ended named and never checked, still
// the files they named: kept here and noted again in this program's journal,
// since the journal that told them goes.
struct Unchecked {
    std::mutex mutex;
    QHash<QByteArray, NamedCopy> copies;
};

Unchecked& TheUnchecked()
{
    static Unchecked unchecked;
    return unchecked;
}

QByteArray NamedLines(const QList<NamedCopy>& copies)
{
    QByteArray lines;
    for (const NamedCopy& copy : copies)
        lines += kNamed + QByteArray::number(copy.device) + ' ' + QByteArray::number(copy.inode) + ' '
            + copy.path.toPercentEncoding("/") + '\n';
    return lines;
}

// False when what a journal told could not be noted again.
bool CarryUnchecked(const QByteArray& content)
{
    QHash<QByteArray, NamedCopy> named;
    for (const QByteArray& line : content.split('\n')) {
        if (line.startsWith(kChecked)) {
            named.remove(QByteArray::fromPercentEncoding(line.mid(qstrlen(kChecked))));
            continue;
        }
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4 || fields[0] + ' ' != kNamed)
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(fields[3]);
        named.insert(path, {path, fields[1].toULongLong(), fields[2].toULongLong()});
    }
    QList<NamedCopy> still;
    for (const NamedCopy& copy : std::as_const(named)) {
        struct stat st;
        if (::lstat(copy.path.constData(), &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == copy.device
            && quint64(st.st_ino) == copy.inode)
            still.append(copy);
    }
    if (still.isEmpty())
        return true;
    {
        Unchecked& unchecked = TheUnchecked();
        const std::lock_guard<std::mutex> lock(unchecked.mutex);
        for (const NamedCopy& copy : std::as_const(still))
            unchecked.copies.insert(copy.path, copy);
    }
    return Append(NamedLines(still));
}

// One journal of a program that has ended: its temporaries and the
// reservations it did not take removed. True when nothing of it is left.
bool CleanUp(const QByteArray& content)
{
    QList<QByteArray> temporaries;
    QList<QByteArray> reservations;
    for (const QByteArray& line : content.split('\n')) {
        if (line.startsWith(Prefix(Line::reserved))) {
            reservations.append(QByteArray::fromPercentEncoding(line.mid(qstrlen(Prefix(Line::reserved)))));
        } else if (line.startsWith(Prefix(Line::taken))) {
            reservations.removeOne(QByteArray::fromPercentEncoding(line.mid(qstrlen(Prefix(Line::taken)))));
        } else if (line.startsWith('/')) {
            temporaries.append(QByteArray::fromPercentEncoding(line));
        }
    }
    bool allGone = true;
    for (const QByteArray& path : std::as_const(temporaries))
        allGone = RemoveTemporary(path, false) && allGone;
    for (const QByteArray& path : std::as_const(reservations))
        allGone = RemoveTemporary(path, true) && allGone;
    return CarryUnchecked(content) && allGone;
}

}  // namespace

void NoteNamed(const QList<NamedCopy>& copies)
{
    if (!copies.isEmpty())
        Append(NamedLines(copies));
}

void NoteChecked(const QList<QByteArray>& paths)
{
    QByteArray lines;
    for (const QByteArray& path : paths)
        lines += kChecked + path.toPercentEncoding("/") + '\n';
    if (!lines.isEmpty())
        Append(lines);
}

bool IsUncheckedCopy(const QByteArray& path, quint64 device, quint64 inode)
{
    Unchecked& unchecked = TheUnchecked();
    const std::lock_guard<std::mutex> lock(unchecked.mutex);
    const auto it = unchecked.copies.constFind(path);
    return it != unchecked.copies.cend() && it->device == device && it->inode == inode;
}

void ForgetUnchecked(const QByteArray& path)
{
    Unchecked& unchecked = TheUnchecked();
    {
        const std::lock_guard<std::mutex> lock(unchecked.mutex);
        if (unchecked.copies.remove(path) == 0)
            return;
    }
    NoteChecked({path});
}

void RemoveLeftovers()
{
    const QByteArray own = TheJournal().path;
    for (Fs::UserPlace place : kJournalPlaces) {
        // Looked for, never made: most places never hold a journal. Only the
        // user may have written what is read there, as it names files to
        // remove.
        const QByteArray dir = Fs::UserFolderPath(place, "temporaries");
        struct stat st;
        if (dir.isEmpty() || ::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || (st.st_mode & 022) != 0)
            continue;
        DIR* listing = ::opendir(dir.constData());
        if (!listing)
            continue;
        while (const dirent* e = ::readdir(listing)) {
            const QByteArray path = dir + '/' + e->d_name;
            if (e->d_name[0] == '.' || path == own)
                continue;
            const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            // Still locked: its program runs, and its temporaries are its own.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            QByteArray content;
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                content.append(buffer, n);
            if (CleanUp(content))
                ::unlink(path.constData());
            ::close(fd);
        }
        ::closedir(listing);
    }
}

}  // namespace TemporaryFiles
