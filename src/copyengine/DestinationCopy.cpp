#include "copyengine/DestinationCopy.h"

#include "filesystem/NativeName.h"

#include <cerrno>

namespace {

// More files of one name in one folder than this are taken for a fault.
constexpr int kMaxNumberedName = 9999;

// A batch of copies goes to the disk and is read back, while the next are
// made, once it holds this many bytes. Small files are better flushed all at
// once: a flush while files are being made slows their making more than
// reading the earlier ones back meanwhile saves.
constexpr qint64 kBatchBytes = qint64(256) << 20;
// A card slower than the disk leaves the disk idle meanwhile: a batch that
// takes this long to make goes to the disk whatever it holds.
constexpr qint64 kBatchMs = 500;

}  // namespace

DestinationCopy::DestinationCopy(QString folder, CopyObserver& observer)
    : m_folder(std::move(folder)), m_observer(observer), m_checks(m_folder), m_compares(QString(), 4)
{
}

void DestinationCopy::ListNames()
{
    // The destination is the user's own folder, which may be a link.
    ForEachEntry(m_folder + QStringLiteral("\\*"), FolderLinks::followed, [&](const CFileFind& found) {
        if (!found.IsDots())
            m_names.insert(found.GetFileName());
    });
}

// The entry's name is one component whatever bytes it holds (a backslash in
// it travels escaped), so this names a file directly inside the destination.
QString DestinationCopy::PathOf(const QString& name) const
{
    QString path;
    path.reserve(m_folder.size() + 1 + name.size());
    return path.append(m_folder).append(QLatin1Char('\\')).append(name);
}

void DestinationCopy::Stopping(const CFileException* error)
{
    if (m_stopped)
        return;  // told once; a copy of it that fails its check is told all the same
    m_stopped = true;
    m_new.Abort();
    m_observer.DestinationStopped(m_folder, error);
}

void DestinationCopy::Stop(CopyError error, const QString& path)
{
    m_observer.ReportError(error, path);
    Stopping(nullptr);
}

void DestinationCopy::Stop(const CFileException& error)
{
    Stopping(&error);
}

// A file of the name that is there already is never replaced: it is this
// copy when it holds the same bytes, and otherwise keeps its name while the
// copy takes the next free number. The card is read for the comparison only
// when the sizes agree.
DestinationCopy::Plan DestinationCopy::PlanFor(CFile& source, const QString& name, int number, bool mayWait,
                                               std::optional<CContentHash::Digest>& digest,
                                               const std::function<CContentHash::Digest()>& hash)
{
    const CFileStatus& opened = source.OpenedStatus();
    m_name = name;
    m_number = number;
    QString leaf = number == 1 ? name : NativeName::Numbered(name, number);
    m_destPath = PathOf(leaf);
    while (m_names.contains(leaf)) {
        if (mayWait) {
            CFileStatus existing;
            if (CFile::GetStatus(m_destPath, existing)
                && !(existing.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                && !existing.IsSameFile(opened) && existing.m_size == opened.m_size)
                return Plan::compareLater;
        }
        switch (CompareExisting(m_destPath, source, digest, hash)) {
        case Existing::sameBytes:
            AlreadyThere(m_destPath, *digest);
            return Plan::alreadyThere;
        case Existing::theSourceItself:
            Stop(CopyError::destination, m_destPath);
            return Plan::failed;
        case Existing::otherBytes:
            leaf = NativeName::Numbered(name, ++m_number);
            m_destPath = PathOf(leaf);
            if (m_number > kMaxNumberedName) {
                Stop(CopyError::destination, m_destPath);
                return Plan::failed;
            }
        }
    }
    return Plan::write;
}

bool DestinationCopy::OpenNew()
{
    if (m_new.Open(m_destPath, CFile::modeCreate | CFile::modeWrite, nullptr, &m_folders))
        return true;
    Stop(CopyError::destination, m_destPath);
    return false;
}

// The name is taken only where no entry has it: one that appeared since
// (another copy into this folder, a number this copy gave, or a name that
// differs only in case on a disk that ignores case) is compared as in
// PlanFor.
bool DestinationCopy::NameNew(CFile& source, CFile& copy, const CContentHash::Digest& written)
{
    std::optional<CContentHash::Digest> digest = written;
    const std::function<CContentHash::Digest()> noHash;  // the digest is known
    copy.SetModificationTime(source.OpenedStatus().m_mtime);
    for (;;) {
        const int err = copy.Commit(m_destPath);
        if (err == 0)
            break;
        if (err != EEXIST) {
            copy.Abort();
            CFileException::ThrowOsError(err, m_destPath);
        }
        switch (CompareExisting(m_destPath, source, digest, noHash)) {
        case Existing::sameBytes:
            copy.Abort();
            AlreadyThere(m_destPath, *digest);
            return true;
        case Existing::theSourceItself:
            copy.Abort();
            Stop(CopyError::destination, m_destPath);
            return false;
        case Existing::otherBytes:
            m_destPath = PathOf(NativeName::Numbered(m_name, ++m_number));
            if (m_number > kMaxNumberedName) {
                Stop(CopyError::destination, m_destPath);
                return false;
            }
        }
    }
    AddWritten(m_destPath, source.OpenedStatus().m_size, written);
    return TakeChecked(false);
}

void DestinationCopy::QueueCompare(const QString& sourcePath, const CFileStatus& opened,
                                   const CContentHash::Digest& digest)
{
    m_compares.Add({m_destPath, opened.m_size});
    m_compares.EndBatch();
    m_waiting.append({{sourcePath, m_name, m_number, opened}, digest, m_destPath});
}

// A file there that cannot be read is not known to hold other bytes: it
// throws, as in CompareExisting.
QList<DestinationCopy::Later> DestinationCopy::TakeCompared(bool all)
{
    QList<Later> later;
    int unreadable = 0;
    QString unreadablePath;
    m_compares.Deliver(
        [&](qsizetype i, const ReadBackResult& result) {
            const Waiting& w = m_waiting[i];
            if (result.error != 0) {
                unreadable = result.error;
                unreadablePath = w.destPath;
                return false;
            }
            if (result.digest == w.digest) {
                m_observer.FoundThere(w.destPath);
                m_observer.CopyChecked(w.destPath, w.digest);
            }
            else
                later.append(w.later);
            return true;
        },
        all);
    if (unreadable != 0)
        CFileException::ThrowOsError(unreadable, unreadablePath);
    return later;
}

// Into the batch being made; a full batch goes to the disk and is read back
// while the copy goes on.
void DestinationCopy::AddWritten(const QString& destPath, qint64 size, const CContentHash::Digest& digest)
{
    m_checks.Add({destPath, size});
    m_writtenPaths.append(destPath);
    m_digests.append(digest);
    if (m_batchBytes == 0)
        m_batchClock.start();
    m_batchBytes += size;
    if (m_batchBytes >= kBatchBytes || m_batchClock.hasExpired(kBatchMs)) {
        m_checks.EndBatch();
        m_batchBytes = 0;
    }
}

// In the order the copies were made; a failed flush throws.
bool DestinationCopy::TakeChecked(bool all)
{
    if (m_checkFailed)
        return false;
    const bool delivered = m_checks.Deliver(
        [&](qsizetype i, const ReadBackResult& result) {
            m_observer.SetDone(m_doneOffset + int(i));
            if (result.error != 0 || result.digest != m_digests[i]) {
                m_checkFailed = true;
                Stop(CopyError::destination, m_writtenPaths[i]);
                return false;
            }
            m_observer.CopyChecked(m_writtenPaths[i], result.digest);
            return true;
        },
        all);
    if (m_checkFailed)
        return false;
    if (const int error = m_checks.FlushError())
        CFileException::ThrowOsError(error, m_folder);
    return delivered;
}

void DestinationCopy::EndWriting()
{
    if (!m_writtenPaths.isEmpty())
        m_checks.EndBatch();
}

bool DestinationCopy::WaitFlushed()
{
    if (!m_writtenPaths.isEmpty() && !m_checks.WaitFlushed())
        CFileException::ThrowOsError(m_checks.FlushError(), m_folder);
    return true;
}

bool DestinationCopy::CheckAll(int offset)
{
    m_doneOffset = offset;
    return TakeChecked(true);
}

// The destination's file is read from the disk, never from memory, since
// reading it is its check.
DestinationCopy::Existing DestinationCopy::CompareExisting(const QString& destPath, CFile& source,
                                                           std::optional<CContentHash::Digest>& digest,
                                                           const std::function<CContentHash::Digest()>& hash)
{
    // Another program's empty reservation is no file of other bytes: what
    // it names there is compared.
    Fs::WaitForReservation(destPath);
    CFileStatus existing;
    // A link there is no copy, wherever it leads.
    if (!CFile::GetStatus(destPath, existing)
        || (existing.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return Existing::otherBytes;
    // The card's own file, by another way (a folder copied onto itself, a
    // link): it is no copy, and the card must not be erased for it.
    if (existing.IsSameFile(source.OpenedStatus()))
        return Existing::theSourceItself;
    if (existing.m_size != source.OpenedStatus().m_size)
        return Existing::otherBytes;
    if (!digest)
        digest = hash();
    // A file that cannot be read is not known to hold other bytes: taking
    // it for so would put a copy beside every file of a disk that cannot
    // be read back.
    const ReadBackResult there = ReadBack::One({destPath, existing.m_size});
    if (there.error != 0)
        CFileException::ThrowOsError(there.error, destPath);
    return there.digest == *digest ? Existing::sameBytes : Existing::otherBytes;
}

// Nothing is written: the file there is the copy, and reading it was its
// check.
void DestinationCopy::AlreadyThere(const QString& destPath, const CContentHash::Digest& digest)
{
    m_observer.FoundThere(destPath);
    m_observer.CopyChecked(destPath, digest);
}
