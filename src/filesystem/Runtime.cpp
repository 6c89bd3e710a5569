// The runtime's folder calls, drive types and the flush of a file system.

#include "filesystem/FileSystem.h"

#include "filesystem/DriveTable.h"
#include "filesystem/Fd.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace crt {

int _wmkdir(const QString& path)
{
    QByteArray native;
    if (!Fs::ToNativePath(path, &native))
        return -1;
    return ::mkdir(native.constData(), 0777);
}

int _wrmdir(const QString& path)
{
    QByteArray native;
    if (!Fs::ToNativePath(path, &native))
        return -1;
    if (path.size() <= 3) {  // a drive root stays
        errno = EBUSY;
        return -1;
    }
    return ::rmdir(native.constData());
}

}  // namespace crt

unsigned GetDriveTypeW(const QString& root)
{
    if (root.size() < 2 || root.at(1) != QLatin1Char(':'))
        return DRIVE_NO_ROOT_DIR;
    const Drive* drive = DriveTable::Find(root.at(0));
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

namespace Fs {

void SyncFolder(const QString& itemPath)
{
    QByteArray native;
    if (!ToNativePath(itemPath, &native))
        return;
    Fd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return;
    // A flush of the file system does not reach one run by a program (FUSE),
    // whose files were flushed one by one as they were named: the folder
    // that names them goes after them.
    struct statfs fs;
    if (::fstatfs(fd.get(), &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC && ::fsync(fd.get()) != 0 && errno != EINVAL)
        CFileException::ThrowOsError(errno, itemPath);
    if (::syncfs(fd.get()) != 0)
        CFileException::ThrowOsError(errno, itemPath);
}

QByteArray StateFolder(const QByteArray& below)
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the rules say.
    QByteArray folder = qgetenv("XDG_STATE_HOME");
    if (!folder.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            errno = ENOENT;
            return QByteArray();
        }
        folder = home + "/.local/state";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    folder += "/tollivander";
    if (!below.isEmpty())
        folder += '/' + below;
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return QByteArray();
        if (slash < 0)
            break;
    }
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        return QByteArray();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return QByteArray();
    }
    return folder;
}

void RemoveLeftoverTemporaries()
{
    TemporaryFiles::RemoveLeftovers();
}

}  // namespace Fs
