/*
 * Opens an entry below a drive's root and fails where a component is a symbolic link. The root is
 * opened first, and the rest of the path is resolved relative to that descriptor, by openat2 in
 * one call or by Walk in steps. Two process-wide flags send calls straight to Walk.
 */
#include "filesystem/NoLinks.h"

#include "filesystem/Fd.h"

#include <atomic>
#include <string>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Fs {

namespace {

std::atomic<bool> g_walkOnly{false};
std::atomic<bool> g_noOpenat2{false};  // the kernel said ENOSYS once

// Every component but the last must be a folder, opened without following
// it; the last is opened with the caller's flags and O_NOFOLLOW.
int Walk(int rootFd, const char* rest, int flags)
{
    // A duplicate, since current is replaced at each step while rootFd stays the caller's.
    Fd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    const char* begin = rest;
    for (;;) {
        if (current.get() < 0)
            return -1;
        const char* slash = std::strchr(begin, '/');
        if (!slash)
            return ::openat(current.get(), begin, flags | O_NOFOLLOW | O_CLOEXEC);
        const std::string component(begin, size_t(slash - begin));
        begin = slash + 1;
        // Doubled slashes, as in "a//b", leave an empty component to skip.
        if (component.empty())
            continue;
        const int next = ::openat(current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // With O_DIRECTORY and O_NOFOLLOW a link fails as ENOTDIR, so it is told apart here and
        // reported as ELOOP, as openat2 does.
        if (next < 0 && errno == ENOTDIR) {
            struct stat st;
            if (::fstatat(current.get(), component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                errno = ELOOP;
        }
        current.reset(next);
    }
}

}  // namespace

int OpenWithoutLinks(const Location& loc, int flags)
{
    if (!loc.HasLeaf() || loc.rootEnd <= 0)
        return ::open(loc.native.constData(), flags | O_CLOEXEC);
    const Fd root(::open(loc.native.left(loc.rootEnd).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return -1;
    const char* rest = loc.native.constData() + loc.rootEnd;
    // An absolute path would make the kernel ignore the root descriptor: "/media/card/DCIM" with
    // rootEnd 11 leaves "/DCIM", which must become "DCIM".
    while (*rest == '/')
        ++rest;
    if (!g_walkOnly.load() && !g_noOpenat2.load()) {
        struct open_how how;
        std::memset(&how, 0, sizeof how);
        how.flags = quint64(unsigned(flags | O_CLOEXEC));
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, root.get(), rest, &how, sizeof how);
        // Any other error, such as ELOOP, is the final answer; only ENOSYS falls through to Walk.
        if (fd >= 0 || errno != ENOSYS)
            return int(fd);
        g_noOpenat2.store(true);
    }
    return Walk(root.get(), rest, flags);
}

void SetWalkWithoutOpenat2(bool walk)
{
    g_walkOnly.store(walk);
}

}  // namespace Fs
