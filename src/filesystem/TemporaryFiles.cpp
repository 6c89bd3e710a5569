#include "filesystem/TemporaryFiles.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "filesystem/JournalEntries.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <mutex>
#include <thread>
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
    const Reserving reserving(path);
    Note(Line::reserved, path);
    const int reserved = ::openat(dirfd, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (reserved < 0) {
        const int err = errno;
        // Taken by another entry; otherwise whether it was made is not known
        // (its disk gone mid-call), and a later copy looks.
        if (err == EEXIST)
            Note(Line::taken, path);
        else
            LeftBehind(path);
        errno = err;
        return false;
    }
    // What was made is recorded, so that only this file is ever taken for
    // the reservation, never one of the user's of the same name.
    struct stat made;
    if (::fstat(reserved, &made) == 0)
        NoteMade(path, quint64(made.st_dev), quint64(made.st_ino), qint64(made.st_mtim.tv_sec));
    ::close(reserved);
    const int fault = CFile::InjectedFault(CFile::Step::reserved, QFile::decodeName(path));
    bool renamed = fault == 0 && ::renameat(dirfd, from, dirfd, to) == 0;
    const int err = fault ? fault : errno;
    // A reservation that could not be removed (its disk gone) stays in the
    // journal, for the next copy into that folder to take back.
    if (renamed || ::unlinkat(dirfd, to, 0) == 0 || errno == ENOENT)
        Note(Line::taken, path);
    else
        LeftBehind(path);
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
    QSet<QByteArray> folders;  // those this journal names as written to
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
    journal.folders.clear();
    for (; journal.place < std::size(kJournalPlaces); ++journal.place) {
        const QByteArray dir = Fs::UserFolder(kJournalPlaces[journal.place], "temporaries");
        if (dir.isEmpty())
            continue;
        for (int attempt = 0; attempt < 100 && journal.fd < 0; ++attempt) {
            journal.path = dir + '/' + QByteArray::number(::getpid()) + '-' + NewName().mid(13, 8) + ".journal";
            journal.fd = ::open(journal.path.constData(), O_CREAT | O_EXCL | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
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

// Writes the line into the journal, after the line that names the entry's
// folder as written to, the first time this journal meets that folder.
bool WriteLine(const QByteArray& entryPath, const QByteArray& line)
{
    Journal& journal = TheJournal();
    const std::lock_guard<std::mutex> lock(journal.mutex);
    if (journal.owner != ::getpid()) {
        journal.fd = -1;
        journal.place = 0;
        journal.owner = ::getpid();
        journal.folders.clear();
    }
    // One line an entry, written at once, so a line cut short by the end of
    // the program is the last and names nothing. A journal that takes no
    // more (its disk full) makes way for one in the next place.
    const QByteArray folder = entryPath.left(entryPath.lastIndexOf('/'));
    // Where no journal could be kept before, each entry tries again.
    if (journal.fd < 0)
        journal.place = 0;
    for (;;) {
        if (journal.fd < 0 && !OpenJournal(journal))
            return false;
        const QByteArray lines = journal.folders.contains(folder) ? line : FolderLine(folder) + line;
        if (::write(journal.fd, lines.constData(), size_t(lines.size())) == lines.size()) {
            journal.folders.insert(folder);
            return true;
        }
        ++journal.place;
        OpenJournal(journal);
    }
}

}  // namespace

bool Note(Line kind, const QByteArray& path)
{
    if (kind == Line::reserved)
        return WriteLine(path, ReservedLine(path, qint64(::time(nullptr))));
    return WriteLine(path, Prefix(kind) + path.toPercentEncoding("/") + '\n');
}

void NoteMade(const QByteArray& path, quint64 device, quint64 inode, qint64 mtime)
{
    WriteLine(path, MadeLine(path, device, inode, mtime));
}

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

// A journal of another program, or of one that has ended, opened to be
// read; -1 when it is no journal to read.
// The journal this thread cleans up: locked by it, and not another's.
thread_local QByteArray t_cleaning;

int OpenOthersJournal(const QByteArray& dir, const char* name)
{
    if (name[0] == '.')
        return -1;
    const QByteArray path = dir + '/' + name;
    if (path == t_cleaning)
        return -1;
    return path == TheJournal().path ? -1 : OpenJournalToRead(path.constData());
}

// The folders that hold journals, of the user's own and written by nobody
// else: what is read there names files to remove.
QList<QByteArray> JournalFolders()
{
    QList<QByteArray> folders;
    for (Fs::UserPlace place : kJournalPlaces) {
        // Looked for, never made: most places never hold a journal.
        const QByteArray dir = Fs::UserFolderPath(place, "temporaries");
        struct stat st;
        if (!dir.isEmpty() && ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 022) == 0)
            folders.append(dir);
    }
    return folders;
}

template <typename Fn>
void ForEachJournal(Fn&& fn)
{
    for (const QByteArray& dir : JournalFolders()) {
        DIR* listing = ::opendir(dir.constData());
        if (!listing)
            continue;
        while (const dirent* e = ::readdir(listing)) {
            const int fd = OpenOthersJournal(dir, e->d_name);
            if (fd < 0)
                continue;
            fn(fd, dir + '/' + e->d_name);
            ::close(fd);
        }
        ::closedir(listing);
    }
}

// What this program's copies could not remove, by native path.
std::mutex g_leftMutex;
QSet<QByteArray> g_left;

// This program's own journal: what a copy of it could not remove (a disk
// pulled) is removed once it can be; the journal stays, as it is in use.
void CleanUpOwnJournal()
{
    QSet<QByteArray> left;
    {
        const std::lock_guard<std::mutex> lock(g_leftMutex);
        left = g_left;
    }
    if (left.isEmpty())
        return;
    int fd = -1;
    {
        // Read through its own descriptor: its folder may have been moved.
        Journal& journal = TheJournal();
        const std::lock_guard<std::mutex> lock(journal.mutex);
        if (journal.owner != ::getpid() || journal.fd < 0)
            return;
        fd = ::fcntl(journal.fd, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0)
        return;
    // Read whole once a copy of this program left something: the copy
    // that was cut may have left more than it could tell.
    const bool allGone = CleanUp(ParseJournal(ReadJournal(fd)), &IsBeingReserved);
    ::close(fd);
    if (allGone) {
        const std::lock_guard<std::mutex> lock(g_leftMutex);
        for (const QByteArray& path : std::as_const(left))
            g_left.remove(path);
    }
}

}  // namespace

void LeftBehind(const QByteArray& path) noexcept
{
    try {
        const std::lock_guard<std::mutex> lock(g_leftMutex);
        g_left.insert(path);
    } catch (...) {
        // Left to the journal alone: the next run of the program removes it.
    }
}

void RemoveLeftovers()
{
    ForEachJournal([](int fd, const QByteArray& path) {
        // Still locked: its program runs, and its temporaries are its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return;
        t_cleaning = path;
        if (CleanUp(ParseJournal(ReadJournal(fd)), nullptr))
            ::unlink(path.constData());
        t_cleaning.clear();
    });
    CleanUpOwnJournal();
}

bool IsReservedByAnother(const QByteArray& path)
{
    if (IsBeingReserved(path))
        return true;
    bool reserved = false;
    ForEachJournal([&](int fd, const QByteArray&) {
        // Only a program that runs holds a reservation; a journal that can
        // be locked is an ended program's.
        if (reserved || ::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return;
        reserved = ParseJournal(ReadJournal(fd)).IsPending(path);
    });
    return reserved;
}

bool WaitWhileReserved(const QByteArray& path)
{
    // A reservation lasts one rename; a program that holds one much longer
    // is stuck, and its file is then compared as it is.
    constexpr int kMostWaits = 3000;
    for (int waited = 0; waited < kMostWaits; ++waited) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0
            || !IsReservedByAnother(path))
            return waited > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace TemporaryFiles
