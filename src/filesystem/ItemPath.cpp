#include "filesystem/ItemPath.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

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
    // A volume unmounted leaves its mount point behind, a folder of another
    // file system: a letter reaches no further than its own volume. One
    // status lookup of the root, cheap beside the open that follows.
    struct stat st;
    if (drive->letter != 'c' && drive->device != 0
        && (::stat(drive->root.constData(), &st) != 0 || quint64(st.st_dev) != drive->device)) {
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

}  // namespace Fs
