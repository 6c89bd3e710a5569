#include "filesystem/FileImpl.h"

#include "filesystem/StatusOf.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    fd = file.release();
    return 0;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    Expect(Use::reading);
    if (const int err = InjectedFault(Step::read, m_path))
        CFileException::ThrowOsError(err, m_path);
    if (d->pieceAt == d->pieceSize) {
        // The size the file had when opened, once read, ends the reading
        // without asking the disk once more: a file that grew or changed
        // meanwhile shows in HasChanged.
        d->pieceAt = d->pieceSize = 0;
        // Its end read, the file needs its buffer no more.
        if (d->bytesRead == d->opened.m_size && d->bytesRead > 0) {
            d->piece.Release();
            return 0;
        }
        if (!d->piece.get() && !d->piece.Take(kReadPiece))
            CFileException::ThrowOsError(ENOMEM, m_path);
        for (;;) {
            const ssize_t n = ::read(d->fd, d->piece.get(), kReadPiece);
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
    if (n == 0)
        d->piece.Release();
    else
        std::memcpy(buffer, d->piece.get() + d->pieceAt, n);
    d->pieceAt += n;
    return unsigned(n);
}

void CFile::SeekToBegin()
{
    Expect(Use::reading);
    if (::lseek(d->fd, 0, SEEK_SET) != 0)
        CFileException::ThrowOsError(errno, m_path);
    d->pieceAt = d->pieceSize = 0;
    d->bytesRead = 0;
}

bool CFile::HasChanged() const
{
    struct stat st;
    if (!IsOpenFor(Use::reading) || ::fstat(d->fd, &st) != 0)
        return true;
    const CFileStatus now = StatusOf(st);
    return now.m_size != d->opened.m_size || now.m_mtime != d->opened.m_mtime || d->bytesRead != d->opened.m_size;
}

const CFileStatus& CFile::OpenedStatus() const
{
    static const CFileStatus none;
    return d ? d->opened : none;
}
