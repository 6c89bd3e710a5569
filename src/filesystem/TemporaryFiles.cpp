#include "filesystem/TemporaryFiles.h"

#include "filesystem/FileSystem.h"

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
bool RenameNoReplace(int dirfd, const char* from, const char* to)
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
    const int reserved = ::openat(dirfd, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (reserved < 0)
        return false;
    ::close(reserved);
    if (::renameat(dirfd, from, dirfd, to) == 0)
        return true;
    const int err = errno;
    ::unlinkat(dirfd, to, 0);
    errno = err;
    return false;
}

namespace {

// This program's journal, made at its first temporary and locked while it
// runs: a journal that can be locked belongs to a program that has ended.
struct Journal {
    std::mutex mutex;
    int fd = -1;
    pid_t owner = 0;  // a child made by fork keeps a journal of its own
    QByteArray path;
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

}  // namespace

void Record(const QByteArray& folder, const QByteArray& name)
{
    Journal& journal = TheJournal();
    const std::lock_guard<std::mutex> lock(journal.mutex);
    if (journal.fd < 0 || journal.owner != ::getpid()) {
        journal.fd = -1;
        journal.owner = ::getpid();
        const QByteArray dir = Fs::StateFolder("temporaries");
        if (dir.isEmpty())
            return;
        for (int attempt = 0; attempt < 100 && journal.fd < 0; ++attempt) {
            journal.path = dir + '/' + QByteArray::number(::getpid()) + '-' + NewName().mid(13, 8) + ".journal";
            journal.fd = ::open(journal.path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
            if (journal.fd < 0 && errno != EEXIST)
                return;
        }
        if (journal.fd < 0 || ::flock(journal.fd, LOCK_EX | LOCK_NB) != 0)
            return;
    }
    // One line a temporary, written at once, so a line cut short by the end
    // of the program is the last and names nothing.
    const QByteArray line = (folder + '/' + name).toPercentEncoding("/") + '\n';
    if (::write(journal.fd, line.constData(), size_t(line.size())) != line.size())
        return;
}

void RemoveLeftovers()
{
    const QByteArray dir = Fs::StateFolder("temporaries");
    DIR* listing = dir.isEmpty() ? nullptr : ::opendir(dir.constData());
    if (!listing)
        return;
    const QByteArray own = TheJournal().path;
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
        bool allGone = true;
        for (const QByteArray& line : content.split('\n')) {
            const QByteArray temporary = QByteArray::fromPercentEncoding(line);
            const qsizetype slash = temporary.lastIndexOf('/');
            if (slash <= 0 || !IsTemporaryName(temporary.constData() + slash + 1))
                continue;
            const QByteArray folder = temporary.left(slash);
            const int dirfd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dirfd < 0) {
                allGone = allGone && errno == ENOENT;
                continue;
            }
            const char* leaf = temporary.constData() + slash + 1;
            struct stat st;
            if (::fstatat(dirfd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
                && !IsBeingWritten(dirfd, leaf) && ::unlinkat(dirfd, leaf, 0) != 0 && errno != ENOENT)
                allGone = false;
            ::close(dirfd);
        }
        if (allGone)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(listing);
}

}  // namespace TemporaryFiles
