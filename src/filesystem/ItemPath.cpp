#include "filesystem/ItemPath.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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

// A volume unmounted leaves its mount point behind, a folder of another file
// system: a letter reaches no further than its own volume. One status lookup
// of the root, cheap beside the open that follows it.
bool IsMountedAtRoot(const Drive& drive)
{
    struct stat st;
    return drive.letter == 'c' || drive.device == 0
        || (::stat(drive.root.constData(), &st) == 0 && quint64(st.st_dev) == drive.device);
}

}  // namespace

bool Locate(const QString& itemPath, Location* loc)
{
    loc->parentEnd = -1;
    loc->leafStart = -1;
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
