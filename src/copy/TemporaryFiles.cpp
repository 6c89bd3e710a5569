#include "TemporaryFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TemporaryFiles {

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
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = NewName();
        if (LinkUnnamed(fd, dirfd, name->constData()))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CanLinkUnnamed()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace TemporaryFiles
