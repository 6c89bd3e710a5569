/*
 * Collects one text line per checked copy in memory and appends the lines in batches to a file
 * that is created at the first Add. Add turns an item path into a native one under its own lock,
 * then formats the line, and queues it under the lock that guards the file, the count and the
 * error. The first errno is kept and stops further writing. Finish writes the remainder, flushes
 * file and folder, and closes the record to later lines; the destructor calls it too.
 */
#include "filesystem/CopyRecord.h"

#include "filesystem/Fd.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On false, errno is that of the failed write, and part of
// the bytes may already be in the file.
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

QByteArray CCopyRecord::Hex(const CContentHash::Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        // The shift takes the digits from the top down: 60 for i = 0, 56 for i = 1, 0 for i = 15.
        // A high half of 0x1f00000000000000 thus begins "1f", and leading zeros are kept, so the
        // text has its full 32 digits.
        text[i] = digits[(digest.high >> (60 - 4 * i)) & 0xf];
        text[16 + i] = digits[(digest.low >> (60 - 4 * i)) & 0xf];
    }
    return text;
}

QByteArray CCopyRecord::Line(const QByteArray& nativePath, const CContentHash::Digest& digest)
{
    if (!nativePath.contains('\n')) {
        QByteArray line;
        line.reserve(32 + 2 + nativePath.size() + 1);
        return line.append(Hex(digest)).append("  ").append(nativePath).append('\n');
    }
    // The leading backslash tells a reader that the path is escaped, so backslashes must be
    // doubled as well: a name of a, newline, b, backslash is written as a\nb\\.
    QByteArray escaped;
    escaped.reserve(nativePath.size() + 8);
    for (const char c : nativePath) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return '\\' + Hex(digest) + "  " + escaped + '\n';
}

// Only the first error is kept, since later ones tend to follow from it. The result is false in
// either case, so a caller can return it directly.
bool CCopyRecord::Fail(int error)
{
    if (m_error == 0)
        m_error = error;
    return false;
}

bool CCopyRecord::Open()
{
    const QByteArray folder = Folder();
    if (folder.isEmpty())
        return Fail(errno);
    const QDateTime local = m_start.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    // O_EXCL makes the test for a free name and its creation one step, so two commands of the same
    // second cannot share a file. The first try has no suffix, the next ones have _2, _3 and so
    // on; after the name with _1000 is found taken, the EEXIST is recorded as the error.
    for (int n = 1;; ++n) {
        QByteArray path = folder + '/' + stamp;
        if (n > 1)
            path += '_' + QByteArray::number(n);
        path += ".xxh128";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        if (errno != EEXIST || n == 1000)
            return Fail(errno);
    }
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
    // The folder is remembered only when its own native path was found. Otherwise the name is
    // cleared, so that the next call does not join a leaf to a stale m_lastNative.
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
        // The path is found under a lock of its own, released before m_mutex is taken, so a slow
        // lookup does not hold up a thread that is queuing or writing lines. A path without a
        // native form leaves m_error alone, and later copies can still be added.
        const std::lock_guard<std::mutex> lock(m_pathMutex);
        if (!NativePathOf(itemPath, &native))
            return false;
    }
    const QByteArray line = Line(native, digest);
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finished || m_error != 0)
        return false;
    if (m_fd < 0 && !Open())
        return false;
    // Lines go out whole, a few thousand at a time: a copy of many small
    // files checks thousands a second.
    m_pending += line;
    // The count covers accepted lines, those still waiting in m_pending included.
    ++m_count;
    if (m_pending.size() >= kWriteEvery && !WritePending())
        return false;
    return true;
}

// The caller holds m_mutex and has m_fd open. After a failure the lines stay in m_pending, but
// m_error then keeps Add and Finish from writing them a second time.
bool CCopyRecord::WritePending()
{
    if (m_pending.isEmpty())
        return true;
    if (!WriteAll(m_fd, m_pending))
        return Fail(errno);
    m_pending.clear();
    return true;
}

bool CCopyRecord::Finish()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finished)
        return m_error == 0;
    // Set before the file is closed, so an Add that waited for the lock is refused instead of
    // opening a second record. A repeated Finish, such as the destructor's, just returns the
    // earlier result.
    m_finished = true;
    if (m_fd >= 0) {
        if (m_error == 0)
            WritePending();
        if (::fsync(m_fd) != 0)
            Fail(errno);
        if (::close(m_fd) != 0)
            Fail(errno);
        m_fd = -1;
        // The record's name, too, on stable storage.
        Fd folder(::open(m_path.left(m_path.lastIndexOf('/')).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0 || ::fsync(folder.get()) != 0)
            Fail(errno);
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
