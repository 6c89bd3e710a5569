#include "copyengine/DestinationCopy.h"

#include "filesystem/NativeName.h"

#include <cerrno>
#include <chrono>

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
// Each copy waiting for its name holds its file open: a batch ends at this
// many, and the copy waits for the flush before it once twice as many wait.
constexpr size_t kBatchFiles = 256;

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
    if (!m_writing)
        m_new.Abort();
    // A disk that gave back other bytes is given no more names; one that
    // stopped for another cause still names what it was given whole.
    if (m_checkFailed) {
        if (m_dataFlush.valid())
            m_dataFlush.wait();
        m_dataFlush = {};
        m_flushing.clear();
        m_unnamed.clear();
    }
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
        const std::optional<Existing> there = CompareExisting(m_destPath, opened, digest);
        if (!there)
            return State() == Outcome::goesOn ? Plan::needsDigest : Plan::stopped;
        switch (*there) {
        case Existing::sameBytes:
            AlreadyThere({m_destPath, source.GetFilePath(), opened, *digest});
            return Plan::alreadyThere;
        case Existing::theSourceItself:
            Stop(CopyError::destination, m_destPath);
            return Plan::stopped;
        case Existing::otherBytes:
            if (ReplaceBroken(m_destPath, Leaf()))
                return Plan::write;
            if (!NextNumber())
                return Plan::stopped;
        }
    }
    return Plan::write;
}

bool DestinationCopy::ReplaceBroken(const QString& destPath, const QString& leaf)
{
    if (!CFile::RemoveBrokenCopy(destPath))
        return false;
    m_names.remove(leaf);
    m_observer.CopiedAgain(destPath);
    return true;
}

bool DestinationCopy::OpenNew()
{
    if (m_new.Open(m_destPath, CFile::modeCreate | CFile::modeWrite, nullptr, &m_folders))
        return true;
    Stop(CopyError::destination, m_destPath);
    return false;
}

// A copy takes its name only once its bytes are on stable storage: a power
// cut at any moment leaves under a card file's name its bytes or nothing.
// Its batch is flushed on a thread of its own while the next copies are
// made, then named, and the names flushed before the copies are read back.
void DestinationCopy::NameNew(const CFile& source, CFile& copy, const CContentHash::Digest& written)
{
    copy.SetModificationTime(source.OpenedStatus().m_mtime);
    if (const int err = copy.Complete()) {
        copy.Abort();
        return Fail(CFileException::FromOsError(err, m_destPath));
    }
    if (m_unnamed.empty())
        m_batchClock.start();
    m_batchBytes += source.OpenedStatus().m_size;
    m_unnamed.push_back({std::make_unique<CFile>(std::move(copy)), m_name, m_number,
                         {m_destPath, source.GetFilePath(), source.OpenedStatus(), written}});
    if (m_dataFlush.valid() && m_unnamed.size() >= 2 * kBatchFiles)
        NameFlushed(true);
    if (BatchDue())
        FlushUnnamed();
    NameFlushed(false);
    TakeChecked(false);
}

bool DestinationCopy::BatchDue() const
{
    return !m_unnamed.empty()
        && (m_batchBytes >= kBatchBytes || m_unnamed.size() >= kBatchFiles || m_batchClock.hasExpired(kBatchMs));
}

// One flush of the file system for the whole batch, unless the one before is
// still going.
void DestinationCopy::FlushUnnamed()
{
    if (m_unnamed.empty() || m_dataFlush.valid())
        return;
    m_flushing = std::move(m_unnamed);
    m_unnamed.clear();
    m_batchBytes = 0;
    // Noted before the names are taken, and flushed with the batch where the
    // journal is on the same disk.
    QList<std::pair<const CFile*, QString>> naming;
    naming.reserve(qsizetype(m_flushing.size()));
    for (const Unnamed& copy : m_flushing)
        naming.append({copy.file.get(), copy.copy.path});
    CFile::NoteNaming(naming);
    const CFile* any = m_flushing.front().file.get();
    m_dataFlush = std::async(std::launch::async, [any] { return any->SyncFileSystem(); });
}

// The batch whose bytes are flushed by now (with `wait`, once they are) is
// named, in the order it was made, and its names go to the disk before it is
// read back. After a failed flush nothing of the batch is named.
void DestinationCopy::NameFlushed(bool wait)
{
    if (!m_dataFlush.valid()
        || (!wait && m_dataFlush.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return;
    const int error = m_dataFlush.get();
    std::vector<Unnamed> batch = std::move(m_flushing);
    m_flushing.clear();
    if (error != 0)
        return Fail(CFileException::FromOsError(error, m_folder));
    const qsizetype before = m_written.size();
    for (Unnamed& copy : batch) {
        if (!NameOne(copy))
            break;
    }
    if (m_written.size() > before)
        m_checks.EndBatch();
    if (BatchDue())
        FlushUnnamed();
}

void DestinationCopy::NameMeanwhile()
{
    if (m_stopped)
        return;
    m_writing = true;
    NameFlushed(false);
    m_writing = false;
}

void DestinationCopy::NameWritten()
{
    while (m_dataFlush.valid() || !m_unnamed.empty()) {
        FlushUnnamed();
        NameFlushed(true);
    }
}

// The name is taken only where no entry has it: one that appeared since
// (another copy into this folder, a number this copy gave, or a name that
// differs only in case on a disk that ignores case) is compared as in
// PlanFor. False when the destination failed or stopped.
bool DestinationCopy::NameOne(Unnamed& copy)
{
    CheckedCopy& checked = copy.copy;
    for (;;) {
        const int err = copy.file->Commit(checked.path);
        if (err == 0)
            break;
        if (err != EEXIST) {
            copy.file->Abort();
            Fail(CFileException::FromOsError(err, checked.path));
            return false;
        }
        const std::optional<Existing> there = CompareExisting(checked.path, checked.sourceStatus, checked.digest);
        if (there != Existing::otherBytes)
            copy.file->Abort();
        if (!there)
            return false;
        if (*there == Existing::sameBytes) {
            AlreadyThere(checked);
            return true;
        }
        if (*there == Existing::theSourceItself) {
            Stop(CopyError::destination, checked.path);
            return false;
        }
        checked.path = PathOf(NativeName::Numbered(copy.name, ++copy.number));
        if (copy.number > kMaxNumberedName) {
            Stop(CopyError::destination, checked.path);
            return false;
        }
        CFile::NoteNaming({{copy.file.get(), checked.path}});
    }
    AddWritten(checked);
    return true;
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
                AlreadyThere({w.destPath, w.later.sourcePath, w.later.opened, w.digest});
            } else {
                later.append(w.later);
                const int n = w.later.number;
                const QString leaf = n == 1 ? w.later.name : NativeName::Numbered(w.later.name, n);
                later.last().replaced = ReplaceBroken(w.destPath, leaf);
            }
            return true;
        },
        all);
    if (unreadable != 0)
        Fail(CFileException::FromOsError(unreadable, unreadablePath));
    return later;
}

// Named: its batch is read back once its names are flushed.
void DestinationCopy::AddWritten(const CheckedCopy& copy)
{
    m_checks.Add({copy.path, copy.sourceStatus.m_size});
    m_written.append(copy);
}

// In the order the copies were made.
void DestinationCopy::TakeChecked(bool all)
{
    if (m_checkFailed)
        return;
    QStringList checked;
    m_checks.Deliver(
        [&](qsizetype i, const ReadBackResult& result) {
            m_observer.SetDone(m_doneOffset + int(i));
            if (result.error != 0 || result.digest != m_written[i].digest) {
                m_checkFailed = true;
                Stop(CopyError::destination, m_written[i].path);
                return false;
            }
            m_observer.CopyChecked(m_written[i]);
            checked.append(m_written[i].path);
            return true;
        },
        all);
    // Whole, they are no copies to mend after a crash.
    if (!checked.isEmpty())
        CFile::NoteChecked(checked);
    if (m_checkFailed)
        return;
    if (const int error = m_checks.FlushError())
        Fail(CFileException::FromOsError(error, m_folder));
}

void DestinationCopy::EndWriting()
{
    FlushUnnamed();
}

void DestinationCopy::WaitFlushed()
{
    NameWritten();
    if (!m_written.isEmpty() && !m_checks.WaitFlushed())
        Fail(CFileException::FromOsError(m_checks.FlushError(), m_folder));
}

void DestinationCopy::EndThreads()
{
    if (m_dataFlush.valid())
        m_dataFlush.wait();
    m_checks.Stop();
    m_compares.Stop();
}

void DestinationCopy::CheckAll(int offset)
{
    m_doneOffset = offset;
    TakeChecked(true);
}

// The destination's file is read from the disk, never from memory, since
// reading it is its check.
std::optional<DestinationCopy::Existing> DestinationCopy::CompareExisting(
    const QString& destPath, const CFileStatus& opened, const std::optional<CContentHash::Digest>& digest)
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
    if (existing.IsSameFile(opened))
        return Existing::theSourceItself;
    if (existing.m_size != opened.m_size)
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

void DestinationCopy::AlreadyThere(const CheckedCopy& copy)
{
    CFile::FoundWhole(copy.path);
    m_observer.FoundThere(copy.path);
    m_observer.CopyChecked(copy);
}
