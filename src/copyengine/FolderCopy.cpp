#include "copyengine/FolderCopy.h"

#include "copyengine/ReadHashWrite.h"

#include <functional>

namespace {

// Files made ahead at most, and so held open at once.
constexpr qsizetype kAhead = 32;

}  // namespace

FolderCopy::FolderCopy(QString sourceFolder, const QStringList& destFolders, CopyObserver& observer, bool filesOnly)
    : m_sourceFolder(std::move(sourceFolder)), m_filesOnly(filesOnly), m_observer(observer)
{
    for (const QString& folder : destFolders)
        m_dests.push_back(std::make_unique<DestinationCopy>(folder, observer));
    // A checked file item stands for itself: it is copied as that one file,
    // and a link as the link it is, never walked.
    CFileStatus status;
    const bool oneFile = CFile::GetStatus(m_sourceFolder, status) && !status.IsFolder();
    m_pattern = oneFile ? m_sourceFolder : m_sourceFolder + QStringLiteral("\\*.*");
}

QStringList FolderCopy::StoppedDestinations() const
{
    QStringList stopped;
    for (const auto& dest : m_dests) {
        if (dest->Stopped())
            stopped.append(dest->Folder());
    }
    return stopped;
}

QList<DestinationCopy*> FolderCopy::Live() const
{
    QList<DestinationCopy*> live;
    for (const auto& dest : m_dests) {
        if (!dest->Stopped())
            live.append(dest.get());
    }
    return live;
}

bool FolderCopy::AnyHasName(const QString& name) const
{
    for (const auto& dest : m_dests) {
        if (!dest->Stopped() && dest->HasName(name))
            return true;
    }
    return false;
}

template <typename Step>
void FolderCopy::Guarded(DestinationCopy& dest, Step&& step)
{
    try {
        step();
    } catch (const CFileException& error) {
        if (Live().size() <= 1)
            throw;
        dest.Stop(error);
    }
}

bool FolderCopy::Run()
{
    m_observer.SetRange(CountEntries());
    Fs::RemoveLeftoverTemporaries();
    for (const auto& dest : m_dests)
        dest->ListNames();

    // Every entry but the last moves the bar, the dot entries too. What was
    // put in place before a file error is flushed all the same.
    int position = 0;
    try {
        bool goOn = true;
        CFileFind finder;
        // Declared after the listing it works from, so it ends first.
        std::optional<MadeAhead> ahead;
        auto copyEntry = [&](const CFileFind& found) {
            if (!found.IsLast())
                m_observer.SetPos(position++);
            if (found.IsDots() || (m_filesOnly && found.IsDirectory()))
                return true;
            if (found.IsLink()) {
                // It may lead anywhere, out of the card too.
                m_observer.LinkNotCopied(found.GetFilePath());
                return true;
            }
            if (m_observer.StopRequested()) {
                m_stopped = true;
                goOn = false;
                return false;
            }
            goOn = CopyEntry(found, ahead) == Result::copied;
            return goOn;
        };
        if (!finder.FindFile(m_pattern) || FileFindDetail::Walk(finder, copyEntry))
            finder.ThrowIfFailed();
        ahead.reset();
        if (goOn)
            CopyLater();
        else
            TakeCompared(true);
    } catch (const CFileException&) {
        // The copies named before the failure are flushed, read back and
        // recorded all the same: they count, and the next copy finds them.
        try {
            TakeCompared(true);
            FlushAndCheck();
        } catch (const CFileException&) {
            // The first error is the one to tell.
        }
        throw;
    }
    FlushAndCheck();
    return !Live().isEmpty();
}

// Once a file is in every destination folder, the files after it are made
// ahead on another thread, those that no name in any destination already
// waits for; the rest, and any that thread leaves, are copied here.
FolderCopy::Result FolderCopy::CopyEntry(const CFileFind& found, std::optional<MadeAhead>& ahead)
{
    ++m_walked;
    const QList<DestinationCopy*> live = Live();
    if (!ahead && std::all_of(live.begin(), live.end(), [](const DestinationCopy* d) { return d->Written() > 0; })) {
        std::vector<const CFolderCache*> folders;
        for (const auto& dest : m_dests)
            folders.push_back(&dest->Folders());
        ahead.emplace(folders);
    }
    // Topped up by half its length at a time, so that the other thread is
    // not woken for every file.
    if (ahead && ahead->Queued() <= kAhead / 2) {
        m_queuedTo = qMax(m_queuedTo, m_walked);
        CFileFind::Upcoming next;
        for (; ahead->Queued() < kAhead && found.Ahead(m_queuedTo + 1 - m_walked, &next); ++m_queuedTo) {
            if (next.isDir || next.isLink || AnyHasName(next.name) || m_passOver.contains(next.name))
                continue;
            QStringList paths;
            for (const auto& dest : m_dests)
                paths.append(dest->Stopped() ? QString() : dest->PathOf(next.name));
            ahead->Add(next, paths);
            m_madeAhead.push_back(m_queuedTo + 1);
        }
    }
    if (m_passOver.contains(found.GetFileName()))
        return Result::copied;
    if (m_madeAhead.empty() || m_madeAhead.front() != m_walked)
        return CopyOneFile(found);
    m_madeAhead.pop_front();
    return NameMadeAhead(found, *ahead->Take());
}

// What the other thread made, named here in its turn: each destination that
// still goes on names its copy as if it had been made here.
FolderCopy::Result FolderCopy::NameMadeAhead(const CFileFind& found, MadeAhead::Made& made)
{
    if (made.outcome == MadeAhead::Made::Outcome::notMade)
        return CopyOneFile(found);
    if (made.outcome == MadeAhead::Made::Outcome::changed)
        return FailSource(found.GetFilePath());
    const QString name = found.GetFileName();
    const CFileStatus opened = made.source.OpenedStatus();
    m_observer.FileStarted(name, opened.m_size);
    if (made.bytes > 0)
        m_observer.BytesDone(made.bytes);
    std::optional<CContentHash::Digest> digest = made.digest;
    for (size_t i = 0; i < m_dests.size(); ++i) {
        DestinationCopy& dest = *m_dests[i];
        if (!made.copies[i] || dest.Stopped())
            continue;
        Guarded(dest, [&] {
            if (dest.PlanFor(made.source, name, 1, true, digest, nullptr) == DestinationCopy::Plan::write)
                dest.NameNew(made.source, *made.copies[i], made.digest);
        });
    }
    if (!Live().isEmpty())
        m_observer.SourceCopied(made.source.GetFilePath(), opened);
    TakeCompared(false);
    return Live().isEmpty() ? Result::failed : Result::copied;
}

// An entry that the listing misses would be missed silently by the copy, and
// the card then erased: a listing that fails ends the command.
int FolderCopy::CountEntries()
{
    int count = 0;
    ForEachEntryOrThrow(m_pattern, [&](const CFileFind& found) {
        if (!found.IsDots())
            ++count;
    });
    return count;
}

FolderCopy::Result FolderCopy::FailSource(const QString& path)
{
    m_observer.ReportError(CopyError::source, path);
    return Result::failed;
}

FolderCopy::Result FolderCopy::CopyOneFile(const CFileFind& found)
{
    CFile source;
    if (!source.Open(found, CFile::modeRead | CFile::shareDenyWrite))
        return FailSource(found.GetFilePath());
    return CopyFrom(source, found.GetFileName(), Live(), 1, true);
}

// The card's file is read once for all destinations: each first says what it
// does with it (writes a new copy, compares the file there of its name while
// the copy goes on, or has it already), then one pass over the card writes
// every new copy, and each destination names its own. With `mayWait` a
// comparison is read back while the copy goes on; a file found to hold other
// bytes is copied at the end, under the next number. The card is read once
// more only when a comparison read it first, which only that end does.
FolderCopy::Result FolderCopy::CopyFrom(CFile& source, const QString& name, const QList<DestinationCopy*>& dests,
                                        int number, bool mayWait)
{
    const QString sourcePath = source.GetFilePath();
    const CFileStatus opened = source.OpenedStatus();
    if (mayWait)
        m_observer.FileStarted(name, opened.m_size);
    std::optional<CContentHash::Digest> digest;
    const auto hash = [&] { return HashSource(source); };
    QList<DestinationCopy*> writers;
    QList<DestinationCopy*> comparers;
    for (DestinationCopy* dest : dests) {
        Guarded(*dest, [&] {
            switch (dest->PlanFor(source, name, number, mayWait, digest, hash)) {
            case DestinationCopy::Plan::write:
                if (dest->OpenNew())
                    writers.append(dest);
                break;
            case DestinationCopy::Plan::compareLater:
                comparers.append(dest);
                break;
            default:
                break;
            }
        });
    }

    if (Live().isEmpty())
        return Result::failed;
    const bool read = !writers.isEmpty() || !comparers.isEmpty() || digest;
    if (!writers.isEmpty() || (comparers.size() > 0 && !digest)) {
        if (digest)
            source.SeekToBegin();
        QList<CFile*> copies;
        for (DestinationCopy* writer : std::as_const(writers))
            copies.append(&writer->NewFile());
        const auto failed = [&](qsizetype i, const CFileException& error) {
            if (Live().size() <= 1)
                throw error;
            writers[i]->Stop(error);
        };
        const auto read = [&](unsigned n) {
            if (mayWait)
                m_observer.BytesDone(n);
        };
        digest = ReadHashWrite(source, copies, m_hash, m_buffer, sizeof m_buffer, read, failed);
    } else if (mayWait) {
        m_observer.BytesDone(opened.m_size);
    }
    // A file that changed while it was read is no copy of anything.
    if (read && source.HasChanged()) {
        for (DestinationCopy* writer : std::as_const(writers))
            writer->NewFile().Abort();
        return FailSource(sourcePath);
    }
    for (DestinationCopy* comparer : std::as_const(comparers))
        comparer->QueueCompare(sourcePath, opened, *digest);
    for (DestinationCopy* writer : std::as_const(writers)) {
        if (!writer->Stopped())
            Guarded(*writer, [&] { writer->NameNew(source, writer->NewFile(), *digest); });
    }
    if (mayWait && !Live().isEmpty())
        m_observer.SourceCopied(sourcePath, opened);
    source.Close();
    TakeCompared(false);
    return Live().isEmpty() ? Result::failed : Result::copied;
}

void FolderCopy::TakeCompared(bool all)
{
    for (DestinationCopy* dest : Live()) {
        Guarded(*dest, [&] {
            for (const DestinationCopy::Later& later : dest->TakeCompared(all))
                m_copyLater.append({dest, later});
        });
    }
}

// The card's files that met other bytes under their name, each opened again
// and copied under the next free number into the destination that holds
// them; one that changed since it was read for the comparison is no copy of
// what was compared.
FolderCopy::Result FolderCopy::CopyLater()
{
    TakeCompared(true);
    for (const auto& [dest, w] : std::as_const(m_copyLater)) {
        if (dest->Stopped())
            continue;
        CFile source;
        if (!source.Open(w.sourcePath, CFile::modeRead | CFile::shareDenyWrite))
            return FailSource(w.sourcePath);
        if (source.OpenedStatus().m_size != w.opened.m_size || source.OpenedStatus().m_mtime != w.opened.m_mtime)
            return FailSource(w.sourcePath);
        if (CopyFrom(source, w.name, {dest}, w.number + 1, false) != Result::copied)
            return Result::failed;
    }
    m_copyLater.clear();
    return Result::copied;
}

CContentHash::Digest FolderCopy::HashSource(CFile& source)
{
    m_hash.Reset();
    while (const unsigned read = source.Read(m_buffer, sizeof m_buffer))
        m_hash.Update(m_buffer, read);
    return m_hash.Final();
}

// What was copied is on stable storage before the copy counts as done; one
// flush of each file system costs far less than one per file, and the
// destinations' disks are flushed at the same time. Then every copy is read
// back from its disk and compared with what was read from the card: a
// failing stick, a drive that claims more room than it has or a faulty
// file-system driver all pass a flush. The copies stay where they are when
// one fails its check: they are named and flushed by then, the card still
// holds every original, and the message names the one to distrust.
// A destination that stopped is flushed and checked too, for what it named
// before: its failure was told, and a later one of it is not.
void FolderCopy::FlushAndCheck()
{
    QList<DestinationCopy*> written;
    for (const auto& dest : m_dests) {
        if (dest->Written() > 0)
            written.append(dest.get());
    }
    if (written.isEmpty())
        return;
    const auto step = [this](DestinationCopy& dest, const std::function<void()>& work) {
        if (!dest.Stopped()) {
            Guarded(dest, work);
            return;
        }
        try {
            work();
        } catch (const CFileException&) {
            // It stopped for its first error, which was told.
        }
    };
    m_observer.SetPhase(CopyPhase::flushing, 0);
    for (DestinationCopy* dest : std::as_const(written))
        dest->EndWriting();
    int total = 0;
    for (DestinationCopy* dest : std::as_const(written)) {
        step(*dest, [dest] { dest->WaitFlushed(); });
        total += int(dest->Written());
    }
    m_observer.SetPhase(CopyPhase::checking, total);
    int offset = 0;
    for (DestinationCopy* dest : std::as_const(written)) {
        step(*dest, [dest, offset] { dest->CheckAll(offset); });
        offset += int(dest->Written());
    }
}
