#include "filesystem/CopyRecord.h"

#include "filesystem/Fd.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"

#include <QDir>
#include <QFile>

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

CCopyRecord::CCopyRecord(const QDateTime& start)
    : m_start(start)
{
}

CCopyRecord::~CCopyRecord()
{
    Finish();
}

QByteArray CCopyRecord::Folder()
{
    return Fs::StateFolder();
}

QByteArray CCopyRecord::ExistingFolder()
{
    const QByteArray path = Fs::UserFolderPath(Fs::UserPlace::state);
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return QByteArray();
    return Fs::StateFolder();
}

QByteArray CCopyRecord::Hex(const CContentHash::Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        text[i] = digits[(digest.high >> (60 - 4 * i)) & 0xf];
        text[16 + i] = digits[(digest.low >> (60 - 4 * i)) & 0xf];
    }
    return text;
}

QByteArray CCopyRecord::Line(const QByteArray& nativePath, const CContentHash::Digest& digest)
{
    if (nativePath.contains('\n'))
        return QByteArray();
    QByteArray line;
    line.reserve(32 + 2 + nativePath.size() + 1);
    return line.append(Hex(digest)).append("  ").append(nativePath).append('\n');
}

bool CCopyRecord::Fail(int error)
{
    if (m_error == 0)
        m_error = error;
    return false;
}

bool CCopyRecord::Open()
{
    m_folder = Folder();
    if (m_folder.isEmpty()) {
        const int err = errno;
        m_folder = Fs::UserFolderPath(Fs::UserPlace::state);
        return Fail(err);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray hidden = m_folder + "/.record-" + Stamp(m_start) + '-' + QByteArray::number(::getpid())
            + '-' + QByteArray::number(attempt) + ".part";
        const int fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Held while this program writes it: the next start takes up only
            // a record whose program is gone.
            ::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_hidden = hidden;
            m_synced.start();
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

// The record takes the first free name of its command's start time, never in
// place of another record.
bool CCopyRecord::Name()
{
    const int err = NameAs(m_folder, m_hidden, Stamp(m_start), &m_path);
    if (err != 0)
        return Fail(err);
    m_hidden.clear();
    return true;
}

QByteArray CCopyRecord::Stamp(const QDateTime& start)
{
    const QDateTime local = start.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return stamp;
}

int CCopyRecord::NameAs(const QByteArray& folder, const QByteArray& hidden, const QByteArray& stamp, QByteArray* named)
{
    for (int n = 1;; ++n) {
        QByteArray path = folder + '/' + stamp;
        if (n > 1)
            path += '_' + QByteArray::number(n);
        path += ".xxh128";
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

// The record as the disk gives it back, its cached pages dropped first: the
// bytes written, no fewer and no others.
bool CCopyRecord::ReadBack()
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

// A folder's copies come one after another: its path on disk is found once.
bool CCopyRecord::NativePathOf(const QString& itemPath, QByteArray* native)
{
    QByteArray leaf;
    if (!m_lastFolder.isEmpty() && ChildName(m_lastFolder, itemPath, &leaf)) {
        native->reserve(m_lastNative.size() + 1 + leaf.size());
        native->append(m_lastNative);
        if (!m_lastNative.endsWith('/'))
            native->append('/');
        native->append(leaf);
        return true;
    }
    if (!Fs::ToNativePath(itemPath, native))
        return false;
    const QString folder = itemPath.left(itemPath.lastIndexOf(QLatin1Char('\\')));
    if (!folder.isEmpty() && Fs::ToNativePath(folder, &m_lastNative))
        m_lastFolder = folder;
    else
        m_lastFolder.clear();
    return true;
}

bool CCopyRecord::Add(const QString& itemPath, const CContentHash::Digest& digest)
{
    QByteArray native;
    {
        const std::lock_guard<std::mutex> lock(m_pathMutex);
        if (!NativePathOf(itemPath, &native))
            return false;
    }
    const QByteArray line = Line(native, digest);
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (line.isEmpty()) {
        m_notInRecord.append(itemPath);
        return false;
    }
    if (m_finished || m_error != 0)
        return false;
    if (m_fd < 0 && !Open())
        return false;
    // Each line goes out as its copy is checked, so a kill loses none; the
    // disk is flushed now and then, not for each of the thousands a second
    // that a copy of many small files checks.
    m_pending += line;
    ++m_count;
    if (!WritePending())
        return false;
    if (m_synced.hasExpired(kSyncEveryMs)) {
        if (::fdatasync(m_fd) != 0)
            return Fail(errno);
        m_synced.start();
    }
    return true;
}

bool CCopyRecord::WritePending()
{
    if (m_pending.isEmpty())
        return true;
    if (!WriteAll(m_fd, m_pending))
        return Fail(errno);
    m_written.Update(m_pending.constData(), size_t(m_pending.size()));
    m_size += m_pending.size();
    m_pending.clear();
    return true;
}

bool CCopyRecord::Finish()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finished)
        return m_error == 0;
    m_finished = true;
    if (m_fd >= 0) {
        if (m_error == 0)
            WritePending();
        if (::fsync(m_fd) != 0)
            Fail(errno);
        // Closed, and its lock let go, only once it is named: a program that
        // starts meanwhile takes up no record of one still going.
        if (m_error == 0 && ReadBack() && Name()) {
            // The record's name, too, on stable storage.
            Fd folder(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() < 0 || ::fsync(folder.get()) != 0)
                Fail(errno);
        }
        if (::close(m_fd) != 0)
            Fail(errno);
        m_fd = -1;
        // A record that fell short is no record.
        if (m_error != 0) {
            ::unlink((m_path.isEmpty() ? m_hidden : m_path).constData());
            m_path.clear();
        }
    }
    return m_error == 0;
}

QString CCopyRecord::Path() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return QFile::decodeName(m_path);
}

int CCopyRecord::Count() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

int CCopyRecord::Error() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

QString CCopyRecord::ErrorFolder() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return QFile::decodeName(m_folder);
}

QStringList CCopyRecord::NotInRecord() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_notInRecord;
}
