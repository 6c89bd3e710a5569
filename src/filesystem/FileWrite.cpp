#include "filesystem/FileImpl.h"

#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    if (!gathered.Take(kWritePiece))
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
        // Noted before it exists: a program cut off right after making it
        // leaves nothing its journal does not know.
        TemporaryFiles::Record(dir->path, tempName);
        fd = ::openat(dirfd, tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            // Whether it was made is not known (its disk gone mid-call): a
            // later copy looks once the disk is back.
            const int err = errno;
            TemporaryFiles::LeftBehind(dir->path + '/' + tempName);
            errno = err;
            break;
        }
        if (const int err = fd >= 0 ? CFile::InjectedFault(CFile::Step::created, dir->itemPath) : 0) {
            ::close(fd);
            fd = -1;
            ::unlinkat(dirfd, tempName.constData(), 0);
            tempName.clear();
            return err;
        }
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
    char* const bytes = gathered.get();
    int err = WriteOut(bytes, whole);
    if (err == EINVAL && direct && written % off_t(kDirectAlign) == 0) {
        // Taken but not carried out by the file system: through the cache.
        direct = false;
        ::fcntl(fd, F_SETFL, O_WRONLY);
        whole = gatheredSize;
        err = WriteOut(bytes, whole);
    }
    if (err)
        return err;
    if (all && whole < gatheredSize) {
        ::fcntl(fd, F_SETFL, O_WRONLY);
        if ((err = WriteOut(bytes + whole, gatheredSize - whole)))
            return err;
        whole = gatheredSize;
    }
    std::memmove(bytes, bytes + whole, gatheredSize - whole);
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
        if (!TemporaryFiles::RenameNoReplace(dirfd, dir->path, tempName.constData(), leaf))
            return errno;
        tempName.clear();
    }
    return 0;
}

void CFile::Write(const void* buffer, unsigned count)
{
    Expect(Use::gathering);
    if (count == 0)
        return;
    if (const int err = InjectedFault(Step::write, m_path))
        CFileException::ThrowOsError(err, m_path);
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const size_t n = qMin(size_t(count), kWritePiece - d->gatheredSize);
        std::memcpy(d->gathered.get() + d->gatheredSize, p, n);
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

quint64 CFile::Device() const
{
    struct stat st;
    if (!d || d->fd < 0 || ::fstat(d->fd, &st) != 0)
        return 0;
    return quint64(st.st_dev);
}

void CFile::Flush()
{
    Expect(Use::writing);
    if (const int err = d->WriteGathered(true))
        CFileException::ThrowOsError(err, m_path);
    d->gathered.Release();
}

void CFile::SetModificationTime(qint64 nsecs)
{
    if (IsOpenFor(Use::writing))
        d->mtime = nsecs;
}

int CFile::Commit(const QString& path)
{
    if (!IsOpenFor(Use::writing))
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
    // After the flush, since a program that runs a file system may take the
    // bytes cached for it only then. The access time too, as cp -p gives it:
    // exFAT's program (exfat-fuse) keeps no modification time given without
    // one. A time that cannot be given leaves the copy whole: no error.
    if (d->mtime >= 0) {
        const timespec time{time_t(d->mtime / 1000000000), long(d->mtime % 1000000000)};
        const timespec times[2] = {time, time};
        ::futimens(d->fd, times);
    }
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
