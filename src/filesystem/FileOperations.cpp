// The file operations that take a path: status, removal and renaming.

#include "filesystem/File.h"

#include "filesystem/Fd.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"
#include "filesystem/StatusOf.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path that Locate refused: malformed, or on a volume that is gone.
[[noreturn]] void ThrowUnlocated(const QString& path)
{
    if (errno == ENOENT)
        CFileException::ThrowOsError(ENOENT, path);
    throw CFileException(CFileException::badPath, EINVAL, path);
}

}  // namespace

bool CFile::RemoveBrokenCopy(const QString& path)
{
    Location loc;
    if (!Locate(path, &loc) || !loc.HasLeaf())
        return false;
    Fd dir(OpenFolder(loc.Parent()));
    struct stat st;
    if (dir.get() < 0 || ::fstatat(dir.get(), loc.Leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
        || !TemporaryFiles::IsUncheckedCopy(loc.native, quint64(st.st_dev), quint64(st.st_ino))
        || ::unlinkat(dir.get(), loc.Leaf(), 0) != 0)
        return false;
    TemporaryFiles::ForgetUnchecked(loc.native);
    return true;
}

void CFile::FoundWhole(const QString& path)
{
    QByteArray native;
    if (Fs::ToNativePath(path, &native))
        TemporaryFiles::ForgetUnchecked(native);
}

void CFile::NoteChecked(const QStringList& paths)
{
    QList<QByteArray> natives;
    natives.reserve(paths.size());
    for (const QString& path : paths) {
        QByteArray native;
        if (Fs::ToNativePath(path, &native))
            natives.append(native);
    }
    TemporaryFiles::NoteChecked(natives);
}

bool CFile::GetStatus(const QString& path, CFileStatus& status)
{
    status = CFileStatus();  // a failed lookup leaves no stale attribute behind
    Location loc;
    if (!Locate(path, &loc))
        return false;
    struct stat st;
    // A drive's root is whatever folder the drive stands for.
    if ((loc.HasLeaf() ? ::lstat(loc.native.constData(), &st) : ::stat(loc.native.constData(), &st)) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        status = StatusOf(st);
        return true;
    }
    struct stat target;
    status = StatusOf(::stat(loc.native.constData(), &target) == 0 ? target : st);
    status.m_attribute |= FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
}

void CFile::Remove(const QString& path)
{
    Location loc;
    if (!Locate(path, &loc))
        ThrowUnlocated(path);
    if (!loc.HasLeaf())
        CFileException::ThrowOsError(EACCES, path);
    Fd dir(OpenFolder(loc.Parent()));
    if (dir.get() < 0)
        CFileException::ThrowOsError(errno, path);
    struct stat st;
    if (::fstatat(dir.get(), loc.Leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        CFileException::ThrowOsError(errno, path);
    // Only files are removed here, and a read-only one is refused as it was
    // where the attribute protected it from everyone.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        CFileException::ThrowOsError(EACCES, path);
    if (::unlinkat(dir.get(), loc.Leaf(), 0) != 0)
        CFileException::ThrowOsError(errno, path);
}

void CFile::Rename(const QString& oldPath, const QString& newPath)
{
    Location from;
    Location to;
    if (!Locate(oldPath, &from) || !Locate(newPath, &to))
        ThrowUnlocated(oldPath);
    if (!from.HasLeaf() || !to.HasLeaf())
        CFileException::ThrowOsError(EACCES, oldPath);
    Fd fromDir(OpenFolder(from.Parent()));
    Fd toDir(OpenFolder(to.Parent()));
    if (fromDir.get() < 0 || toDir.get() < 0)
        CFileException::ThrowOsError(errno, oldPath);

    auto renameNoReplace = [](int fd1, const char* n1, int fd2, const char* n2) {
        if (::renameat2(fd1, n1, fd2, n2, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // The file system cannot refuse by itself; check first.
        struct stat st;
        if (::fstatat(fd2, n2, &st, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        return ::renameat(fd1, n1, fd2, n2) == 0 ? 0 : errno;
    };

    int err = renameNoReplace(fromDir.get(), from.Leaf(), toDir.get(), to.Leaf());
    if (err == EEXIST) {
        // Where letter case is ignored the new name finds the entry itself; a
        // detour through a temporary name still changes its case.
        struct stat a;
        struct stat b;
        if (::fstatat(fromDir.get(), from.Leaf(), &a, AT_SYMLINK_NOFOLLOW) == 0
            && ::fstatat(toDir.get(), to.Leaf(), &b, AT_SYMLINK_NOFOLLOW) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino && std::strcmp(from.Leaf(), to.Leaf()) != 0) {
            const QByteArray temp = TemporaryFiles::NewName();
            err = renameNoReplace(fromDir.get(), from.Leaf(), fromDir.get(), temp.constData());
            if (err == 0) {
                err = renameNoReplace(fromDir.get(), temp.constData(), toDir.get(), to.Leaf());
                if (err != 0)
                    ::renameat(fromDir.get(), temp.constData(), fromDir.get(), from.Leaf());
            }
        }
    }
    if (err != 0)
        CFileException::ThrowOsError(err, oldPath);
}
