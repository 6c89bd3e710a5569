// The runtime's folder calls, drive types and the flush of a file system.

#include "filesystem/FileSystem.h"

#include "filesystem/DriveTable.h"
#include "filesystem/Fd.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <sys/stat.h>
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
    if (::syncfs(fd.get()) != 0)
        CFileException::ThrowOsError(errno, itemPath);
}

void RemoveLeftoverTemporaries(const QString& itemPath)
{
    QByteArray native;
    if (!ToNativePath(itemPath, &native))
        return;
    Fd fd(OpenFolder(native));
    if (fd.get() >= 0)
        TemporaryFiles::RemoveLeftovers(fd.get());
}

}  // namespace Fs
