#include "filesystem/SafeFile.h"

#include "filesystem/Fd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

CSafeFile::~CSafeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_hidden.constData());
    }
}

bool CSafeFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error;
    return false;
}

bool CSafeFile::Open(const QByteArray& folder, const QByteArray& hiddenPrefix)
{
    m_folder = folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray hidden = m_folder + '/' + hiddenPrefix + QByteArray::number(attempt) + ".part";
        const int fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Held while this program writes it: a program that starts
            // meanwhile takes up only a file whose writer is gone.
            ::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_hidden = hidden;
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool CSafeFile::Write(const QByteArray& bytes)
{
    if (m_fd < 0 || m_error != 0)
        return false;
    if (!WriteAll(m_fd, bytes))
        return Fail(errno);
    m_written.Update(bytes.constData(), size_t(bytes.size()));
    m_size += bytes.size();
    return true;
}

bool CSafeFile::Sync()
{
    if (m_fd < 0 || m_error != 0)
        return false;
    if (::fdatasync(m_fd) != 0)
        return Fail(errno);
    return true;
}

// The file takes the first free name, never in place of another.
int CSafeFile::NameHidden(const QByteArray& folder, const QByteArray& hidden,
                          const std::function<QByteArray(int n)>& nameFor, QByteArray* named)
{
    for (int n = 1;; ++n) {
        const QByteArray path = folder + '/' + nameFor(n);
        int done = ::renameat2(AT_FDCWD, hidden.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            done = ::link(hidden.constData(), path.constData());
            if (done == 0)
                ::unlink(hidden.constData());
        }
        if (done == 0) {
            *named = path;
            return 0;
        }
        if (errno != EEXIST || n == 1000)
            return errno;
    }
}

bool CSafeFile::Name(const std::function<QByteArray(int n)>& nameFor)
{
    if (const int err = NameHidden(m_folder, m_hidden, nameFor, &m_path))
        return Fail(err);
    m_hidden.clear();
    return true;
}

// The file as the disk gives it back, its cached pages dropped first: the
// bytes written, no fewer and no others.
bool CSafeFile::ReadBack()
{
    Fd fd(::open(m_hidden.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return Fail(errno);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    CContentHash read;
    qint64 size = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            break;
        read.Update(buffer, size_t(n));
        size += n;
    }
    if (size != m_size || read.Final() != m_written.Final())
        return Fail(EIO);
    return true;
}

bool CSafeFile::Finish(const std::function<QByteArray(int n)>& nameFor)
{
    if (m_fd < 0)
        return m_error == 0;
    if (::fsync(m_fd) != 0)
        Fail(errno);
    // Closed, and its lock let go, only once it is named: a program that
    // starts meanwhile takes up no file of one still going.
    if (m_error == 0 && ReadBack() && Name(nameFor)) {
        // Its name, too, on stable storage.
        Fd folder(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || ::fsync(folder.get()) != 0)
            Fail(errno);
    }
    if (::close(m_fd) != 0)
        Fail(errno);
    m_fd = -1;
    // A file that fell short is none.
    if (m_error != 0) {
        ::unlink((m_path.isEmpty() ? m_hidden : m_path).constData());
        m_path.clear();
    }
    return m_error == 0;
}
