#include "filesystem/TemporaryFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Gives the unnamed file `fd` a fresh temporary name in the folder.
bool LinkAsTemporary(int fd, int dirfd, QByteArray* name)
{
    // Locked before it has a name that another copy could find.
    ::flock(fd, LOCK_EX | LOCK_NB);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = NewName();
        if (LinkUnnamed(fd, dirfd, name->constData()))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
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

void RemoveLeftovers(int dirfd)
{
    const int listing = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTemporaryName(e->d_name))
            continue;
        const int fd = OpenToLock(dirfd, e->d_name);
        if (fd < 0)
            continue;
        // Removed only while locked here and still the file of that name, so
        // that a copy that makes or locks it meanwhile sees it gone.
        struct stat locked;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0
            && ::fstatat(dirfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(locked, named))
            ::unlinkat(dirfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool CanLinkUnnamed()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace TemporaryFiles
