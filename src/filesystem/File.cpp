#include "filesystem/File.h"

#include "filesystem/Fd.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/ItemPath.h"
#include "filesystem/StatusOf.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

CFile::FaultHook& TheFaultHook()
{
    static CFile::FaultHook hook;
    return hook;
}

// Linux reads ahead this much of a file in any case.
constexpr off_t kReadAhead = 128 * 1024;

// The card is read in pieces of this size, however small the pieces the
// caller asks for.
constexpr size_t kReadPiece = 1 << 20;

// A new file is gathered in memory and written in pieces of this size. A file
// that fills one is large: its whole pieces go straight to the disk (O_DIRECT),
// which spares copying them into the page cache and writing them back later;
// a smaller file is written through the cache in one call when it is named.
constexpr size_t kWritePiece = 4 << 20;
constexpr size_t kDirectAlign = 4096;

// Written through the cache, a large file is sent on to the disk in pieces of
// this size while the card is read on, so that the final flush finds little
// left to do.
constexpr off_t kWriteBehind = 8 << 20;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

// One buffer of each kind a thread, kept from one file to the next.
char* ThreadBuffer(Buffer& buffer, size_t size)
{
    if (!buffer)
        buffer.reset(static_cast<char*>(std::aligned_alloc(kDirectAlign, size)));
    return buffer.get();
}


}  // namespace

// An open folder that files are written into, shared by those files.
struct CFolderCache::Folder {
    Fd fd;
    QByteArray path;
    QString itemPath;
    // A file system run by a program (FUSE): a flush of the file system does
    // not reach that program, so each file is flushed on its own.
    bool userSpace = false;
};

CFolderCache::CFolderCache() = default;
CFolderCache::~CFolderCache() = default;

std::shared_ptr<CFolderCache::Folder> CFolderCache::OpenFolderOf(const Location& loc, const QString& itemPath)
{
    if (m_last && m_last->path == loc.ParentView())
        return m_last;
    auto folder = std::make_shared<Folder>();
    folder->path = loc.Parent();
    folder->itemPath = itemPath.left(itemPath.lastIndexOf(QLatin1Char('\\')));
    folder->fd.reset(::open(folder->path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->fd.get() < 0)
        return nullptr;
    struct statfs fs;
    folder->userSpace = ::fstatfs(folder->fd.get(), &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC;
    m_last = folder;
    return folder;
}

bool CFolderCache::LocateInLast(const QString& itemPath, Location* loc) const
{
    if (!m_last)
        return false;
    QByteArray name;
    if (!ChildName(m_last->itemPath, itemPath, &name))
        return false;
    loc->native = m_last->path + '/' + name;
    loc->parentEnd = m_last->path.size();
    loc->leafStart = m_last->path.size() + 1;
    return true;
}

struct CFile::Impl {
    int fd = -1;
    bool writing = false;

    // Reading: pieces of the file in a buffer of the thread's, and the file
    // as it was when opened.
    CFileStatus opened;
    char* piece = nullptr;
    size_t pieceSize = 0;
    size_t pieceAt = 0;
    qint64 bytesRead = 0;

    // Writing: the destination's folder and the name the new file bears
    // until it is named, if any.
    std::shared_ptr<CFolderCache::Folder> dir;
    QByteArray leaf;      // the name it was opened for
    QByteArray tempName;
    char* gathered = nullptr;
    size_t gatheredSize = 0;
    bool direct = false;  // whole pieces go straight to the disk
    off_t written = 0;    // bytes written to the file so far
    off_t sentOn = 0;     // of these, bytes handed on to the disk

    int OpenForReading(int openedFd);
    int OpenForWriting(const Location& loc, const QString& itemPath, CFolderCache* folders);
    int CreateContent();
    int WriteOut(const char* data, size_t size);
    int WriteGathered(bool all);
    int Name(const char* leaf);
};

int CFile::InjectedFault(Step step, const QString& path)
{
    const FaultHook& hook = TheFaultHook();
    if (!hook)
        return 0;
    // A copy works files on several threads: a hook that counts steps
    // counts them one at a time.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    return hook(step, path);
}

void CFile::SetFaultHook(FaultHook hook)
{
    TheFaultHook() = std::move(hook);
}

// An existing regular file, opened without waiting in case the entry is a
// pipe; for a file the flag changes nothing.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int CFile::Impl::OpenForReading(int openedFd)
{
    Fd file(openedFd);
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))  // a folder, a pipe or a device is no file to copy
        return EACCES;
    opened = StatusOf(st);
    // A small file is read whole by the first read-ahead anyway.
    if (st.st_size > kReadAhead)
        ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    static thread_local Buffer buffer;
    piece = ThreadBuffer(buffer, kReadPiece);
    if (!piece)
        return ENOMEM;
    fd = file.release();
    return 0;
}

int CFile::Impl::OpenForWriting(const Location& loc, const QString& itemPath, CFolderCache* folders)
{
    if (!loc.HasLeaf())
        return EACCES;
    writing = true;
    CFolderCache once;
    dir = (folders ? folders : &once)->OpenFolderOf(loc, itemPath);
    if (!dir)
        return errno;
    // Whether the name is free is asked when the file is named, which never
    // replaces anything: asking here too would only ask twice.
    leaf = QByteArray(loc.Leaf());
    static thread_local Buffer buffer;
    gathered = ThreadBuffer(buffer, kWritePiece);
    if (!gathered)
        return ENOMEM;
    return CreateContent();
}

// The new file, unnamed where the file system allows: nothing can open it
// before it is named.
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
    TemporaryFiles::Record(dir->path, tempName);
    return 0;
}

int CFile::Impl::WriteOut(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= size_t(n);
        written += n;
    }
    return 0;
}

// Writes what was gathered: the whole pieces, or with `all` everything, the
// tail that is no whole block through the cache.
int CFile::Impl::WriteGathered(bool all)
{
    if (gatheredSize == 0)
        return 0;
    size_t whole = gatheredSize;
    if (direct)
        whole -= gatheredSize % kDirectAlign;
    int err = WriteOut(gathered, whole);
    if (err == EINVAL && direct && written % off_t(kDirectAlign) == 0) {
        // Taken but not carried out by the file system: through the cache.
        direct = false;
        ::fcntl(fd, F_SETFL, O_WRONLY);
        whole = gatheredSize;
        err = WriteOut(gathered, whole);
    }
    if (err)
        return err;
    if (all && whole < gatheredSize) {
        ::fcntl(fd, F_SETFL, O_WRONLY);
        if ((err = WriteOut(gathered + whole, gatheredSize - whole)))
            return err;
        whole = gatheredSize;
    }
    std::memmove(gathered, gathered + whole, gatheredSize - whole);
    gatheredSize -= whole;
    if (!direct && written - sentOn >= kWriteBehind) {
        // Only a hint: the flush reports what fails.
        ::sync_file_range(fd, sentOn, written - sentOn, SYNC_FILE_RANGE_WRITE);
        sentOn = written;
    }
    return 0;
}

// Gives the new file its name in its folder, never in place of another entry:
// EEXIST leaves it unnamed.
int CFile::Impl::Name(const char* leaf)
{
    const int dirfd = dir->fd.get();
    if (tempName.isEmpty()) {
        if (!TemporaryFiles::LinkUnnamed(fd, dirfd, leaf))
            return errno;
    } else {
        if (!TemporaryFiles::RenameNoReplace(dirfd, tempName.constData(), leaf))
            return errno;
        tempName.clear();
    }
    return 0;
}

CFile::CFile() = default;

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const QString& path, unsigned flags, CFileException* error, CFolderCache* folders)
{
    Abort();
    Location loc;
    int err = EINVAL;
    int cause = CFileException::badPath;
    // A file of the folder a copy writes into is placed in that folder, which
    // the drive table led to when it was opened.
    const bool inOpenFolder = (flags & modeWrite) && folders && folders->LocateInLast(path, &loc);
    if (inOpenFolder || Locate(path, &loc)) {
        d = std::make_unique<Impl>();
        m_path = path;
        err = (flags & modeWrite) ? d->OpenForWriting(loc, path, folders)
                                  : d->OpenForReading(::open(loc.native.constData(), kReadFlags));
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

bool CFile::Open(const CFileFind& found, unsigned flags, CFileException* error)
{
    if (flags & modeWrite)
        return Open(found.GetFilePath(), flags, error);
    const int fd = found.OpenEntry(kReadFlags);
    if (fd < 0 && errno == EBADF)
        return Open(found.GetFilePath(), flags, error);
    Abort();
    d = std::make_unique<Impl>();
    m_path = found.GetFilePath();
    const int err = d->OpenForReading(fd);
    if (err == 0)
        return true;
    if (error)
        *error = CFileException(CFileException::OsErrorToCause(err), err, m_path);
    Abort();
    return false;
}

bool CFile::Open(const CFileFind::Upcoming& entry, unsigned flags)
{
    Abort();
    if ((flags & modeWrite) || entry.dirfd < 0) {
        errno = EINVAL;
        return false;
    }
    d = std::make_unique<Impl>();
    m_path = entry.path;
    if (d->OpenForReading(::openat(entry.dirfd, entry.native, kReadFlags)) == 0)
        return true;
    Abort();
    return false;
}

bool CFile::OpenNewInFolder(const QString& path, CFolderCache& folders)
{
    Abort();
    Location loc;
    if (!folders.LocateInLast(path, &loc)) {
        errno = EXDEV;
        return false;
    }
    d = std::make_unique<Impl>();
    m_path = path;
    if (const int err = d->OpenForWriting(loc, path, &folders)) {
        Abort();
        errno = err;
        return false;
    }
    return true;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (!d || d->fd < 0 || d->writing)
        CFileException::ThrowOsError(EBADF, m_path);
    if (const int err = InjectedFault(Step::read, m_path))
        CFileException::ThrowOsError(err, m_path);
    if (d->pieceAt == d->pieceSize) {
        // The size the file had when opened, once read, ends the reading
        // without asking the disk once more: a file that grew or changed
        // meanwhile shows in HasChanged.
        d->pieceAt = d->pieceSize = 0;
        if (d->bytesRead == d->opened.m_size && d->bytesRead > 0)
            return 0;
        for (;;) {
            const ssize_t n = ::read(d->fd, d->piece, kReadPiece);
            if (n >= 0) {
                d->pieceSize = size_t(n);
                d->bytesRead += n;
                break;
            }
            if (errno != EINTR)
                CFileException::ThrowOsError(errno, m_path);
        }
    }
    const size_t n = qMin(size_t(count), d->pieceSize - d->pieceAt);
    std::memcpy(buffer, d->piece + d->pieceAt, n);
    d->pieceAt += n;
    return unsigned(n);
}

void CFile::SeekToBegin()
{
    if (!d || d->fd < 0 || d->writing)
        CFileException::ThrowOsError(EBADF, m_path);
    if (::lseek(d->fd, 0, SEEK_SET) != 0)
        CFileException::ThrowOsError(errno, m_path);
    d->pieceAt = d->pieceSize = 0;
    d->bytesRead = 0;
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (!d || d->fd < 0 || !d->writing || !d->gathered)
        CFileException::ThrowOsError(EBADF, m_path);
    if (count == 0)
        return;
    if (const int err = InjectedFault(Step::write, m_path))
        CFileException::ThrowOsError(err, m_path);
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const size_t n = qMin(size_t(count), kWritePiece - d->gatheredSize);
        std::memcpy(d->gathered + d->gatheredSize, p, n);
        d->gatheredSize += n;
        p += n;
        count -= unsigned(n);
        if (d->gatheredSize == kWritePiece) {
            // A file this large goes straight to the disk where it can.
            if (!d->direct && d->written == 0)
                d->direct = ::fcntl(d->fd, F_SETFL, O_WRONLY | O_DIRECT) == 0;
            if (const int err = d->WriteGathered(false))
                CFileException::ThrowOsError(err, m_path);
        }
    }
}

void CFile::Flush()
{
    if (!d || d->fd < 0 || !d->writing)
        CFileException::ThrowOsError(EBADF, m_path);
    if (const int err = d->WriteGathered(true))
        CFileException::ThrowOsError(err, m_path);
    d->gathered = nullptr;
}

int CFile::Commit(const QString& path)
{
    if (!d || d->fd < 0 || !d->writing)
        return EBADF;
    if (const int err = InjectedFault(Step::commit, path))
        return err;
    if (path != m_path) {
        Location loc;
        if (!Locate(path, &loc))
            return errno;
        if (!loc.HasLeaf() || loc.ParentView() != QByteArrayView(d->dir->path))
            return EINVAL;
        d->leaf = QByteArray(loc.Leaf());
        m_path = path;
    }
    if (const int err = d->WriteGathered(true))
        return err;
    // A flush of the file system does not reach a file system run by a
    // program: this file goes to its disk before it counts as written.
    if (d->dir->userSpace && ::fsync(d->fd) != 0)
        return errno;
    if (const int err = d->Name(d->leaf.constData()))
        return err;
    const int closing = d->fd;
    d->fd = -1;
    if (::close(closing) != 0) {
        const int err = errno;
        ::unlinkat(d->dir->fd.get(), d->leaf.constData(), 0);
        return err;
    }
    d.reset();
    return 0;
}

void CFile::Close()
{
    if (!d)
        return;
    if (!d->writing) {
        const int fd = d->fd;
        d.reset();
        // Reported without a name: the file's name is gone by then.
        if (fd >= 0 && ::close(fd) != 0)
            CFileException::ThrowOsError(errno, QString());
        return;
    }
    // Naming the file gives it its name, so the name is told.
    const QString path = m_path;
    if (const int err = Commit(path)) {
        Abort();
        CFileException::ThrowOsError(err, path);
    }
}

bool CFile::HasChanged() const
{
    struct stat st;
    if (!d || d->writing || d->fd < 0 || ::fstat(d->fd, &st) != 0)
        return true;
    const CFileStatus now = StatusOf(st);
    return now.m_size != d->opened.m_size || now.m_mtime != d->opened.m_mtime || d->bytesRead != d->opened.m_size;
}

const CFileStatus& CFile::OpenedStatus() const
{
    static const CFileStatus none;
    return d ? d->opened : none;
}

void CFile::Abort() noexcept
{
    if (!d)
        return;
    if (d->fd >= 0)
        ::close(d->fd);
    if (!d->tempName.isEmpty() && d->dir)
        ::unlinkat(d->dir->fd.get(), d->tempName.constData(), 0);
    d.reset();
}
