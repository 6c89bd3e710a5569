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

DestinationCopy::Outcome DestinationCopy::State() const
{
    if (m_stopped)
        return Outcome::stopped;
    return m_failure ? Outcome::failed : Outcome::goesOn;
}

void DestinationCopy::Fail(const CFileException& error)
{
    if (!m_stopped && !m_failure)
        m_failure = error;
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

void DestinationCopy::StopForFailure()
{
    if (m_failure)
        Stopping(&*m_failure);
}

QString DestinationCopy::Leaf() const
{
    return m_number == 1 ? m_name : NativeName::Numbered(m_name, m_number);
}

bool DestinationCopy::NextNumber()
{
    ++m_number;
    m_destPath = PathOf(Leaf());
    if (m_number <= kMaxNumberedName)
        return true;
    Stop(CopyError::destination, m_destPath);
    return false;
}

// A file of the name that is there already is never replaced: it is this
// copy when it holds the same bytes, and otherwise keeps its name while the
// copy takes the next free number. The card is read for the comparison only
// when the sizes agree.
DestinationCopy::Plan DestinationCopy::PlanFor(const CFile& source, const QString& name, int number, Turn turn,
                                               const std::optional<CContentHash::Digest>& digest)
{
    const CFileStatus& opened = source.OpenedStatus();
    m_name = name;
    m_number = number;
    m_destPath = PathOf(Leaf());
    while (m_names.contains(Leaf())) {
        if (turn == Turn::inOrder) {
            CFileStatus existing;
            if (CFile::GetStatus(m_destPath, existing)
                && !(existing.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                && !existing.IsSameFile(opened) && existing.m_size == opened.m_size)
                return Plan::compareLater;
        }
        const std::optional<Existing> there = CompareExisting(m_destPath, source, digest);
        if (!there)
            return State() == Outcome::goesOn ? Plan::needsDigest : Plan::stopped;
        switch (*there) {
        case Existing::sameBytes:
            AlreadyThere(source, *digest);
            return Plan::alreadyThere;
        case Existing::theSourceItself:
            Stop(CopyError::destination, m_destPath);
            return Plan::stopped;
        case Existing::otherBytes:
            if (!NextNumber())
                return Plan::stopped;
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
void DestinationCopy::NameNew(const CFile& source, CFile& copy, const CContentHash::Digest& written)
{
    copy.SetModificationTime(source.OpenedStatus().m_mtime);
    for (;;) {
        const int err = copy.Commit(m_destPath);
        if (err == 0)
            break;
        if (err != EEXIST) {
            copy.Abort();
            return Fail(CFileException::FromOsError(err, m_destPath));
        }
        const std::optional<Existing> there = CompareExisting(m_destPath, source, written);
        if (there != Existing::otherBytes)
            copy.Abort();
        if (!there)
            return;
        if (*there == Existing::sameBytes)
            return AlreadyThere(source, written);
        if (*there == Existing::theSourceItself)
            return Stop(CopyError::destination, m_destPath);
        if (!NextNumber())
            return;
    }
    AddWritten({m_destPath, source.GetFilePath(), source.OpenedStatus(), written});
    TakeChecked(false);
}

void DestinationCopy::QueueCompare(const QString& sourcePath, const CFileStatus& opened,
                                   const CContentHash::Digest& digest)
{
    m_compares.Add({m_destPath, opened.m_size});
    m_compares.EndBatch();
    m_waiting.append({{sourcePath, m_name, m_number, opened}, digest, m_destPath});
}

// A file there that cannot be read is not known to hold other bytes: it
// fails the destination, as in CompareExisting.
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
                m_observer.CopyChecked({w.destPath, w.later.sourcePath, w.later.opened, w.digest});
            }
            else
                later.append(w.later);
            return true;
        },
        all);
    if (unreadable != 0)
        Fail(CFileException::FromOsError(unreadable, unreadablePath));
    return later;
}

// Into the batch being made; a full batch goes to the disk and is read back
// while the copy goes on.
void DestinationCopy::AddWritten(const CheckedCopy& copy)
{
    m_checks.Add({copy.path, copy.sourceStatus.m_size});
    m_written.append(copy);
    if (m_batchBytes == 0)
        m_batchClock.start();
    m_batchBytes += copy.sourceStatus.m_size;
    if (m_batchBytes >= kBatchBytes || m_batchClock.hasExpired(kBatchMs)) {
        m_checks.EndBatch();
        m_batchBytes = 0;
    }
}

// In the order the copies were made.
void DestinationCopy::TakeChecked(bool all)
{
    if (m_checkFailed)
        return;
    m_checks.Deliver(
        [&](qsizetype i, const ReadBackResult& result) {
            m_observer.SetDone(m_doneOffset + int(i));
            if (result.error != 0 || result.digest != m_written[i].digest) {
                m_checkFailed = true;
                Stop(CopyError::destination, m_written[i].path);
                return false;
            }
            m_observer.CopyChecked(m_written[i]);
            return true;
        },
        all);
    if (m_checkFailed)
        return;
    if (const int error = m_checks.FlushError())
        Fail(CFileException::FromOsError(error, m_folder));
}

void DestinationCopy::EndWriting()
{
    if (!m_written.isEmpty())
        m_checks.EndBatch();
}

void DestinationCopy::WaitFlushed()
{
    if (!m_written.isEmpty() && !m_checks.WaitFlushed())
        Fail(CFileException::FromOsError(m_checks.FlushError(), m_folder));
}

void DestinationCopy::CheckAll(int offset)
{
    m_doneOffset = offset;
    TakeChecked(true);
}

// The destination's file is read from the disk, never from memory, since
// reading it is its check.
std::optional<DestinationCopy::Existing> DestinationCopy::CompareExisting(
    const QString& destPath, const CFile& source, const std::optional<CContentHash::Digest>& digest)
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
        return std::nullopt;
    // A file that cannot be read is not known to hold other bytes: taking
    // it for so would put a copy beside every file of a disk that cannot
    // be read back.
    const ReadBackResult there = ReadBack::One({destPath, existing.m_size});
    if (there.error != 0) {
        Fail(CFileException::FromOsError(there.error, destPath));
        return std::nullopt;
    }
    return there.digest == *digest ? Existing::sameBytes : Existing::otherBytes;
}

void DestinationCopy::AlreadyThere(const CFile& source, const CContentHash::Digest& digest)
{
    m_observer.FoundThere(m_destPath);
    m_observer.CopyChecked({m_destPath, source.GetFilePath(), source.OpenedStatus(), digest});
}
