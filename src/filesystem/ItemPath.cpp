#include "filesystem/ItemPath.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path with its links and dots resolved; empty when it does not exist.
QByteArray RealPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return QByteArray();
    QByteArray result(real);
    std::free(real);
    return result;
}

// How many times this thread has seen the mount table change. One poll of
// /proc/self/mountinfo tells whether it changed since the thread last
// looked: the kernel marks the file when a volume is mounted or unmounted,
// until it is read again.
quint64 MountGeneration()
{
    struct Watch {
        int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        quint64 generation = 1;
        ~Watch()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    static thread_local Watch watch;
    if (watch.fd < 0)
        return ++watch.generation;  // nothing to tell by: every look counts as a change
    struct pollfd event = {watch.fd, POLLPRI, 0};
    if (::poll(&event, 1, 0) != 0) {
        ++watch.generation;
        char buffer[4096];
        ::lseek(watch.fd, 0, SEEK_SET);
        while (::read(watch.fd, buffer, sizeof buffer) > 0) {
        }
    }
    return watch.generation;
}

// A volume unmounted leaves its mount point behind, a folder of another file
// system: a letter reaches no further than its own volume. One status lookup
// of the root, made again for a drive only when the mount table changed: a
// copy asks for two paths of one drive for every file.
bool IsMountedAtRoot(const Drive& drive)
{
    if (drive.letter == 'c' || drive.device == 0)
        return true;
    struct Verified {
        QByteArray root;
        quint64 device = 0;
        quint64 generation = 0;
    };
    static thread_local Verified verified[26];
    Verified& last = verified[(drive.letter - 'a') % 26];
    const quint64 generation = MountGeneration();
    if (last.generation == generation && last.device == drive.device && last.root == drive.root)
        return true;
    struct stat st;
    if (::stat(drive.root.constData(), &st) != 0 || quint64(st.st_dev) != drive.device)
        return false;
    last = {drive.root, drive.device, generation};
    return true;
}

}  // namespace

bool ChildName(const QString& folderItem, const QString& itemPath, QByteArray* name)
{
    if (itemPath.size() <= folderItem.size() + 1 || !itemPath.startsWith(folderItem)
        || itemPath.at(folderItem.size()) != QLatin1Char('\\'))
        return false;
    const QString leaf = itemPath.mid(folderItem.size() + 1);
    return NativeName::IsSingleName(leaf) && NativeName::Encode(leaf, name);
}

bool Locate(const QString& itemPath, Location* loc)
{
    loc->parentEnd = -1;
    loc->leafStart = -1;
    loc->rootEnd = -1;
    const qsizetype size = itemPath.size();
    if (size < 2 || itemPath.at(1) != QLatin1Char(':')) {
        errno = EINVAL;
        return false;
    }
    const Drive* drive = DriveTable::Find(itemPath.at(0));
    if (!drive || drive->root.isEmpty()) {
        errno = EINVAL;
        return false;
    }
    if (!IsMountedAtRoot(*drive)) {
        errno = ENOENT;
        return false;
    }
    const QByteArray& root = drive->root;
    loc->rootEnd = root.size();
    if (size == 2 || (size == 3 && itemPath.at(2) == QLatin1Char('\\'))) {
        loc->native = root;
        return true;
    }
    if (itemPath.at(2) != QLatin1Char('\\')) {
        errno = EINVAL;
        return false;
    }

    // Written in place into room for the longest encoding, then cut to size.
    QByteArray native(root.size() + 3 * size, Qt::Uninitialized);
    char* out = native.data();
    std::memcpy(out, root.constData(), size_t(root.size()));
    qsizetype written = root.size();
    const QChar* text = itemPath.constData();
    static thread_local QByteArray name;  // keeps its room from one path to the next
    for (qsizetype begin = 3; begin <= size;) {
        qsizetype end = itemPath.indexOf(QLatin1Char('\\'), begin);
        if (end < 0)
            end = size;
        // Each component names exactly one entry of its folder; encoded where
        // it stands, without a copy.
        const QString component = QString::fromRawData(text + begin, end - begin);
        if (!NativeName::IsSingleName(component) || !NativeName::Encode(component, &name)) {
            errno = EINVAL;
            return false;
        }
        loc->parentEnd = written;
        if (out[written - 1] != '/')
            out[written++] = '/';
        loc->leafStart = written;
        std::memcpy(out + written, name.constData(), size_t(name.size()));
        written += name.size();
        begin = end + 1;
    }
    native.truncate(written);
    loc->native = std::move(native);
    return true;
}

namespace Fs {

bool ToNativePath(const QString& itemPath, QByteArray* native)
{
    Location loc;
    if (!Locate(itemPath, &loc))
        return false;
    *native = std::move(loc.native);
    return true;
}

QString ToItemPath(const QByteArray& native)
{
    const QByteArray path = RealPath(native);
    if (path.isEmpty())
        return QString();
    const Drive* best = nullptr;
    qsizetype rest = 0;
    for (const Drive& drive : DriveTable::Drives()) {
        if (drive.type == DRIVE_NO_ROOT_DIR || !IsMountedAtRoot(drive))
            continue;
        const QByteArray root = RealPath(drive.root);
        if (root.isEmpty() || !path.startsWith(root))
            continue;
        const qsizetype end = root.size();
        if (root != "/" && path.size() > end && path.at(end) != '/')
            continue;  // "/media/CARD2" is not below "/media/CARD"
        if (best && end <= rest)
            continue;
        best = &drive;
        rest = end;
    }
    if (!best)
        return QString();
    QString item = QString(QLatin1Char(best->letter)) + QLatin1Char(':');
    for (const QByteArray& name : path.mid(rest).split('/')) {
        if (!name.isEmpty())
            item += QLatin1Char('\\') + NativeName::Decode(name);
    }
    return item;
}

}  // namespace Fs
