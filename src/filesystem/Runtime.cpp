// The runtime's folder calls, drive types and the flush of a file system.

#include "filesystem/FileSystem.h"

#include "filesystem/DriveTable.h"
#include "filesystem/Fd.h"
#include "filesystem/TemporaryFiles.h"

#include <QFile>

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

namespace {

// The folder an XDG variable names, else the one below the home folder; a
// relative value is invalid and ignored, as the rules say. Empty with errno
// set when neither is known.
QByteArray BaseOf(UserPlace place)
{
    const char* variable = place == UserPlace::state ? "XDG_STATE_HOME"
        : place == UserPlace::cache                  ? "XDG_CACHE_HOME"
                                                     : "XDG_RUNTIME_DIR";
    const QByteArray folder = qgetenv(variable);
    if (folder.startsWith('/'))
        return folder;
    const QByteArray home = qgetenv("HOME");
    if (place == UserPlace::runtime || !home.startsWith('/')) {
        errno = ENOENT;
        return QByteArray();
    }
    return home + (place == UserPlace::state ? "/.local/state" : "/.cache");
}

}  // namespace

QByteArray UserFolderPath(UserPlace place, const QByteArray& below)
{
    QByteArray folder = BaseOf(place);
    if (folder.isEmpty())
        return QByteArray();
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    folder += "/tollivander";
    if (!below.isEmpty())
        folder += '/' + below;
    return folder;
}

QByteArray UserFolder(UserPlace place, const QByteArray& below)
{
    const QByteArray folder = UserFolderPath(place, below);
    if (folder.isEmpty())
        return QByteArray();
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
    // What others may change cannot tell this program what is its own.
    if (st.st_uid != ::geteuid() || ::access(folder.constData(), W_OK | X_OK) != 0) {
        errno = EACCES;
        return QByteArray();
    }
    return folder;
}

QByteArray StateFolder(const QByteArray& below)
{
    return UserFolder(UserPlace::state, below);
}

int TemporariesUnknownAfterACrash(const QString& folderItemPath)
{
    QByteArray native;
    if (TemporaryFiles::CanLinkUnnamed() && ToNativePath(folderItemPath, &native)) {
        // An unnamed file made and dropped at once: where it can be made, no
        // new file is ever written under a temporary name.
        const Fd probe(::open(native.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (probe.get() >= 0)
            return 0;
    }
    return TemporaryFiles::JournalError();
}

QString JournalFolder()
{
    return QFile::decodeName(UserFolderPath(UserPlace::state, "temporaries"));
}

void RemoveLeftoverTemporaries()
{
    TemporaryFiles::RemoveLeftovers();
}

void WaitForReservation(const QString& itemPath)
{
    QByteArray native;
    if (ToNativePath(itemPath, &native))
        TemporaryFiles::WaitWhileReserved(native);
}

}  // namespace Fs
