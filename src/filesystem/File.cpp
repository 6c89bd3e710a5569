#include "filesystem/File.h"

#include "filesystem/ContentHash.h"
#include "filesystem/Fd.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"
#include "filesystem/ShareTable.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ShareTable::KeyOf;

namespace {

CFile::FaultHook& TheFaultHook()
{
    static CFile::FaultHook hook;
    return hook;
}

int InjectedFault(CFile::Step step, const QString& path)
{
    const CFile::FaultHook& hook = TheFaultHook();
    if (!hook)
        return 0;
    return hook(step, path);
}

// Linux reads ahead this much of a file in any case.
constexpr off_t kReadAhead = 128 * 1024;

// A read-back reads in pieces of this size, aligned for direct reads.
constexpr size_t kReadBackBlock = 4 << 20;
constexpr size_t kDirectAlign = 4096;

// A file being written is sent on to the disk in pieces of this size while
// the card is read on, so that the final flush finds little left to do.
constexpr off_t kWriteBehind = 8 << 20;

// The disk starts writing what is cached of the file from `from` on (to its
// end for 0 bytes), without waiting for it. Only a hint: the flush reports
// what fails.
void StartWriteBack(int fd, off_t from, off_t bytes)
{
    ::sync_file_range(fd, from, bytes, SYNC_FILE_RANGE_WRITE);
}

}  // namespace

// An open folder that files are written into, shared by those files.
struct CFolderCache::Folder {
    Fd fd;
    QByteArray path;
    ShareTable::Key key;
};

CFolderCache::CFolderCache() = default;
CFolderCache::~CFolderCache() = default;

std::shared_ptr<CFolderCache::Folder> CFolderCache::OpenFolderOf(const Location& loc)
{
    struct stat st;
    if (m_last && m_last->path == loc.ParentView()) {
        if (::stat(m_last->path.constData(), &st) == 0 && KeyOf(st) == m_last->key)
            return m_last;
        m_last.reset();
    }
    auto folder = std::make_shared<Folder>();
    folder->path = loc.Parent();
    folder->fd.reset(OpenFolder(folder->path));
    if (folder->fd.get() < 0 || ::fstat(folder->fd.get(), &st) != 0)
        return nullptr;
    folder->key = KeyOf(st);
    m_last = folder;
    return folder;
}

struct CFile::Impl {
    int fd = -1;
    bool writing = false;
    std::shared_ptr<CFolderCache::Folder> dir;  // the destination's folder, while writing
    Location dest;                              // the destination, while writing
    QByteArray tempName;  // the name the new content bears until Close, if any
    bool replacing = false;
    off_t written = 0;    // bytes of the new content
    off_t sentOn = 0;     // of these, bytes handed on to the disk
    CCommittedFiles* committed = nullptr;
    // A file being read, as it was when opened.
    qint64 openSize = 0;
    struct timespec openModified = {};
    qint64 bytesRead = 0;
    ShareTable::Key keys[2];      // registered in the share table
    int keyCount = 0;

    ~Impl() { Release(); }

    void Keep(const ShareTable::Key& key)
    {
        ShareTable::Register(key, writing);
        keys[keyCount++] = key;
    }

    void Release() noexcept
    {
        for (int i = 0; i < keyCount; ++i)
            ShareTable::Unregister(keys[i], writing);
        keyCount = 0;
        dir.reset();
    }

    // Each step answers 0 or the errno of its failure.
    int OpenForReading(const Location& loc);
    int OpenForWriting(Location loc, CFolderCache* folders);
    int CheckReplaceable(mode_t* keepMode);
    int CreateContent();
    int Commit();
};

namespace {

// An existing regular file, opened for reading without waiting in case the
// entry is a pipe; 0 or the errno of the failure.
int OpenRegularFile(const Location& loc, Fd* file, struct stat* st)
{
    file->reset(::open(loc.native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file->get() < 0)
        return errno;
    if (::fstat(file->get(), st) != 0)
        return errno;
    if (!S_ISREG(st->st_mode))  // a folder, a pipe or a device is no file to copy
        return EACCES;
    return 0;
}

}  // namespace

int CFile::Impl::OpenForReading(const Location& loc)
{
    Fd file;
    struct stat st;
    if (const int err = OpenRegularFile(loc, &file, &st))
        return err;
    const ShareTable::OpenFile* open = ShareTable::Find(KeyOf(st));
    if (open && open->writers > 0)
        return EBUSY;
    // Opened without waiting in case the entry was a pipe; a file reads the
    // ordinary way.
    ::fcntl(file.get(), F_SETFL, 0);
    openSize = st.st_size;
    openModified = st.st_mtim;
    // A small file is read whole by the first read-ahead anyway.
    if (st.st_size > kReadAhead)
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Keep(KeyOf(st));
    fd = file.release();
    return 0;
}

int CFile::Impl::OpenForWriting(Location loc, CFolderCache* folders)
{
    if (!loc.HasLeaf())
        return EACCES;
    writing = true;
    CFolderCache once;
    dir = (folders ? folders : &once)->OpenFolderOf(loc);
    if (!dir)
        return errno;
    dest = std::move(loc);
    mode_t keepMode = 0;
    if (const int err = CheckReplaceable(&keepMode))
        return err;
    if (const int err = CreateContent())
        return err;
    if (keepMode)
        ::fchmod(fd, keepMode);
    return 0;
}

// An existing entry of the name may be replaced only when it is a writable
// file (or a link) that the program does not hold open; a replaced file's
// permissions carry over to the new content.
int CFile::Impl::CheckReplaceable(mode_t* keepMode)
{
    const int dirfd = dir->fd.get();
    const char* leaf = dest.Leaf();
    struct stat st;
    if (::fstatat(dirfd, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    struct stat target = st;
    if (S_ISLNK(st.st_mode) && ::fstatat(dirfd, leaf, &target, 0) != 0)
        target = st;  // a dangling link is simply replaced
    // What this command wrote stays; the caller finds another name.
    if (committed && (committed->m_files.contains(KeyOf(st)) || committed->m_files.contains(KeyOf(target))))
        return EEXIST;
    if (S_ISDIR(target.st_mode))
        return EISDIR;
    if (S_ISREG(target.st_mode)) {
        // Read-only means no write bit at all, for root too, as it did where
        // a read-only attribute stopped every writer.
        if ((target.st_mode & 0222) == 0 || ::faccessat(dirfd, leaf, W_OK, AT_EACCESS) != 0)
            return EACCES;
        if (ShareTable::Find(KeyOf(target)))
            return EBUSY;
        Keep(KeyOf(target));
    } else if (!S_ISLNK(st.st_mode)) {
        return EACCES;
    }
    replacing = true;
    if (S_ISREG(st.st_mode))
        *keepMode = st.st_mode & 07777;
    return 0;
}

// The new content, unnamed where the file system allows. An unnamed file
// needs no share entry: nothing can open it before Commit names it.
int CFile::Impl::CreateContent()
{
    const int dirfd = dir->fd.get();
    if (TemporaryFiles::CanLinkUnnamed())
        fd = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0)
        return 0;
    // No unnamed files here (FAT cards, some network shares): write under a
    // hidden temporary name instead.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = TemporaryFiles::NewName();
        fd = ::openat(dirfd, tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        // Held while writing, so that no other copy takes it for a leftover;
        // one that did so first has removed it, and a new name is taken.
        if (fd >= 0 && !TemporaryFiles::HoldWhileWriting(fd, dirfd, tempName.constData())) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        const int err = errno;
        tempName.clear();
        return err;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0)
        Keep(KeyOf(st));
    return 0;
}

// Puts the new content in place under its name and closes it.
int CFile::Impl::Commit()
{
    StartWriteBack(fd, sentOn, 0);

    // The old content stays until the new one is on disk, so a crash during a
    // replacement cannot leave neither.
    if (replacing && ::fdatasync(fd) != 0)
        return errno;

    const int dirfd = dir->fd.get();
    const char* leaf = dest.Leaf();
    if (tempName.isEmpty()) {
        bool linked = false;
        if (!replacing) {
            linked = TemporaryFiles::LinkUnnamed(fd, dirfd, leaf);
            if (!linked && errno != EEXIST)
                return errno;
        }
        if (!linked && !TemporaryFiles::LinkAsTemporary(fd, dirfd, &tempName))
            return errno;
    }
    if (!tempName.isEmpty()) {
        if (::renameat(dirfd, tempName.constData(), dirfd, leaf) != 0)
            return errno;
        tempName.clear();
    }
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        const int err = errno;
        if (!replacing)
            ::unlinkat(dirfd, leaf, 0);
        return err;
    }
    // The file as it now stands under its name: where a file system makes up
    // inode numbers, renaming may have given it another.
    struct stat st;
    if (committed && ::fstatat(dirfd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0)
        committed->m_files.insert(KeyOf(st));
    return 0;
}

CFile::CFile() = default;

CFile::~CFile()
{
    Abort();
}

namespace {

// A path that Locate refused: malformed, or on a volume that is gone.
[[noreturn]] void ThrowUnlocated(const QString& path)
{
    if (errno == ENOENT)
        CFileException::ThrowOsError(ENOENT, path);
    throw CFileException(CFileException::badPath, EINVAL, path);
}

}  // namespace

bool CFile::Open(const QString& path, unsigned flags, CFileException* error, CFolderCache* folders,
                 CCommittedFiles* committed)
{
    Abort();
    Location loc;
    int err = EINVAL;
    int cause = CFileException::badPath;
    if (Locate(path, &loc)) {
        d = std::make_unique<Impl>();
        d->committed = committed;
        m_path = path;
        err = (flags & modeWrite) ? d->OpenForWriting(std::move(loc), folders) : d->OpenForReading(loc);
        cause = CFileException::OsErrorToCause(err);
    } else if (errno == ENOENT) {
        err = ENOENT;
        cause = CFileException::fileNotFound;
    }
    if (err == 0)
        return true;
    if (error)
        *error = CFileException(cause, err, path);
    Abort();
    return false;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (!d || d->fd < 0)
        CFileException::ThrowOsError(EBADF, m_path);
    if (const int err = InjectedFault(Step::read, m_path))
        CFileException::ThrowOsError(err, m_path);
    for (;;) {
        const ssize_t n = ::read(d->fd, buffer, count);
        if (n >= 0) {
            d->bytesRead += n;
            return unsigned(n);
        }
        if (errno != EINTR)
            CFileException::ThrowOsError(errno, m_path);
    }
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (!d || d->fd < 0)
        CFileException::ThrowOsError(EBADF, m_path);
    if (count == 0)
        return;
    if (const int err = InjectedFault(Step::write, m_path))
        CFileException::ThrowOsError(err, m_path);
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(d->fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_path);
        p += n;
        count -= unsigned(n);
        d->written += n;
    }
    if (d->written - d->sentOn >= kWriteBehind) {
        StartWriteBack(d->fd, d->sentOn, d->written - d->sentOn);
        d->sentOn = d->written;
    }
}

void CFile::Close()
{
    if (!d)
        return;
    // Reported without a name: the file's name is gone by then.
    const QString unnamed;
    if (!d->writing) {
        const int fd = d->fd;
        d->fd = -1;
        d.reset();
        if (fd >= 0 && ::close(fd) != 0)
            CFileException::ThrowOsError(errno, unnamed);
        return;
    }
    // Putting the content in place gives it its name, so the name is told.
    int err = InjectedFault(Step::commit, m_path);
    if (err == 0)
        err = d->Commit();
    if (err != 0) {
        Abort();
        CFileException::ThrowOsError(err, m_path);
    }
    d.reset();
}

bool CFile::HasChanged() const
{
    struct stat st;
    if (!d || d->writing || d->fd < 0 || ::fstat(d->fd, &st) != 0)
        return true;
    return st.st_size != d->openSize || st.st_mtim.tv_sec != d->openModified.tv_sec
        || st.st_mtim.tv_nsec != d->openModified.tv_nsec || d->bytesRead != d->openSize;
}

void CFile::Abort() noexcept
{
    if (!d)
        return;
    if (d->fd >= 0)
        ::close(d->fd);
    d->fd = -1;
    if (!d->tempName.isEmpty() && d->dir)
        ::unlinkat(d->dir->fd.get(), d->tempName.constData(), 0);
    d->Release();
    d.reset();
}

int CFile::ReadBack(const QString& path, CContentHash& hash)
{
    Location loc;
    if (!Locate(path, &loc))
        return ENOENT;
    Fd file;
    struct stat st;
    if (const int err = OpenRegularFile(loc, &file, &st))
        return err;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
    // Direct reads bypass the cache altogether, and in large pieces they are
    // several times faster than reads through it; where the file system
    // cannot read directly, the dropped cache serves as well.
    static thread_local std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(kDirectAlign, kReadBackBlock)), &std::free);
    if (!buffer)
        return ENOMEM;
    bool direct = ::fcntl(file.get(), F_SETFL, O_DIRECT) == 0;
    if (!direct)
        ::fcntl(file.get(), F_SETFL, 0);
    hash.Reset();
    for (;;) {
        const int fault = InjectedFault(Step::readBack, path);
        if (fault > 0)
            return fault;
        const ssize_t n = ::read(file.get(), buffer.get(), kReadBackBlock);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EINVAL && direct) {
                direct = false;
                ::fcntl(file.get(), F_SETFL, 0);
                continue;
            }
            return errno;
        }
        if (n == 0)
            return 0;
        if (fault == otherBytes)
            buffer.get()[0] = char(~buffer.get()[0]);
        hash.Update(buffer.get(), size_t(n));
    }
}

bool CFile::GetStatus(const QString& path, CFileStatus& status)
{
    status = CFileStatus();  // a failed lookup leaves no stale attribute behind
    QByteArray native;
    if (!Fs::ToNativePath(path, &native))
        return false;
    struct stat st;
    if (::stat(native.constData(), &st) != 0 && ::lstat(native.constData(), &st) != 0)
        return false;
    status.m_attribute = 0;
    if (S_ISDIR(st.st_mode))
        status.m_attribute |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & 0222) == 0)
        status.m_attribute |= FILE_ATTRIBUTE_READONLY;
    status.m_size = st.st_size;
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
            && KeyOf(a) == KeyOf(b) && std::strcmp(from.Leaf(), to.Leaf()) != 0) {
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

void CFile::SetFaultHook(FaultHook hook)
{
    TheFaultHook() = std::move(hook);
}
