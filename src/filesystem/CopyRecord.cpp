/*
 * Writes each checked copy as a hash line into a hidden file, which gets its lasting name when the
 * record is finished. Add finds the path on disk, formats the line, opens the file at the first
 * line and writes at once; Finish writes what is pending and has the file named. One mutex guards
 * the folder found last, the other the file, the counters and the errors. The first failure is
 * kept, and later lines are then refused.
 */
#include "filesystem/CopyRecord.h"

#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

CCopyRecord::CCopyRecord(const QDateTime& start)
    : m_start(start)
{
}

CCopyRecord::~CCopyRecord()
{
    // Does nothing after an explicit Finish. The result is dropped here, so a caller who must know
    // whether the record was kept calls Finish itself.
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
    // Looked up before StateFolder is asked, since that would make the folder: reading records
    // must not leave an empty one behind.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return QByteArray();
    return Fs::StateFolder();
}

QByteArray CCopyRecord::Hex(const CContentHash::Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray text(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        // The shift runs 60, 56, ... 0, so the highest four bits come first and leading zeros
        // stay: a high half of 0x1f gives fourteen zeros, then "1f".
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

bool CCopyRecord::Open()
{
    m_folder = Folder();
    if (m_folder.isEmpty()) {
        // Taken before the next call, which may change errno. The path is then asked for without
        // making it, so that ErrorFolder can still name the folder that failed.
        m_error = errno;
        m_folder = Fs::UserFolderPath(Fs::UserPlace::state);
        return false;
    }
    // The start in the hidden name too: a record taken up after a kill is
    // named as its command would have named it.
    m_synced.start();
    return m_file.Open(m_folder, ".record-" + Stamp(m_start) + '-' + QByteArray::number(::getpid()) + '-');
}

QByteArray CCopyRecord::Stamp(const QDateTime& start)
{
    const QDateTime local = start.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    char stamp[32];
    // Zero-padded fields, largest unit first, make text order the order of time.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return stamp;
}

// Names sort in the order the commands started.
QByteArray CCopyRecord::NameOf(const QByteArray& stamp, int n)
{
    QByteArray name(stamp);
    if (n > 1)
        name += '_' + QByteArray::number(n);
    return name + ".xxh128";
}

// A folder's copies come one after another: its path on disk is found once.
bool CCopyRecord::NativePathOf(const QString& itemPath, QByteArray* native)
{
    QByteArray leaf;
    if (!m_lastFolder.isEmpty() && ChildName(m_lastFolder, itemPath, &leaf)) {
        native->reserve(m_lastNative.size() + 1 + leaf.size());
        native->append(m_lastNative);
        // A drive's root may be "/" itself, which would otherwise give "//name".
        if (!m_lastNative.endsWith('/'))
            native->append('/');
        native->append(leaf);
        return true;
    }
    if (!Fs::ToNativePath(itemPath, native))
        return false;
    // "d:\DCIM\a.jpg" leaves "d:\DCIM" for the next copy. If that folder has no native form, the
    // cleared name keeps m_lastNative from being used.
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
        // Released before m_mutex is taken, so finding a path does not wait for another thread's
        // write or flush.
        const std::lock_guard<std::mutex> lock(m_pathMutex);
        if (!NativePathOf(itemPath, &native))
            return false;
    }
    const QByteArray line = Line(native, digest);
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Asked before the state of the record, so such a copy is listed even when the record has
    // failed or is finished.
    if (line.isEmpty()) {
        m_notInRecord.append(itemPath);
        return false;
    }
    if (m_finished || m_error != 0 || m_file.Error() != 0)
        return false;
    if (!m_file.IsOpen() && !Open())
        return false;
    // Each line goes out as its copy is checked, so a kill loses none; the
    // disk is flushed now and then, not for each of the thousands a second
    // that a copy of many small files checks.
    m_pending += line;
    ++m_count;
    if (!WritePending())
        return false;
    // With the file opened at 0 ms and lines at 0, 400 and 1100 ms, the third flushes all three.
    if (m_synced.hasExpired(kSyncEveryMs)) {
        if (!m_file.Sync())
            return false;
        m_synced.start();
    }
    return true;
}

bool CCopyRecord::WritePending()
{
    if (m_pending.isEmpty())
        return true;
    const bool written = m_file.Write(m_pending);
    // Cleared after a failure too, so that a line partly written is not sent again.
    m_pending.clear();
    return written;
}

bool CCopyRecord::Finish()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_finished)
        return m_error == 0 && m_file.Error() == 0;
    m_finished = true;
    if (m_file.IsOpen()) {
        WritePending();
        const QByteArray stamp = Stamp(m_start);
        m_file.Finish([&stamp](int n) { return NameOf(stamp, n); });
    }
    return m_error == 0 && m_file.Error() == 0;
}

QString CCopyRecord::Path() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return QFile::decodeName(m_file.Path());
}

int CCopyRecord::Count() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

int CCopyRecord::Error() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_error != 0 ? m_error : m_file.Error();
}

std::optional<CFileException> CCopyRecord::Failure() const
{
    // No lock is taken here: Error and ErrorFolder each take m_mutex, which is not recursive, and
    // holding it would deadlock.
    const int error = Error();
    if (error == 0)
        return std::nullopt;
    return CFileException::FromOsError(error, ErrorFolder());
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
