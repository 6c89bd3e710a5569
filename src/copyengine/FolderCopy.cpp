#include "copyengine/FolderCopy.h"

#include "copyengine/ReadHashWrite.h"

#include <QScopeGuard>

namespace {

// Files made ahead at most, and so held open at once.
constexpr qsizetype kAhead = 32;

// While a large file is read, the copies before it whose flush has ended are
// named this often, and so read back meanwhile.
constexpr qint64 kNameMeanwhileBytes = qint64(8) << 20;

// The user stopped the copy in the middle of a file: its new copies are
// thrown away rather than made whole, which may take minutes for a video.
struct StoppedInFile {};

}  // namespace

FolderCopy::FolderCopy(QString sourceFolder, const QStringList& destFolders, CopyObserver& observer, bool filesOnly)
    : m_sourceFolder(std::move(sourceFolder)), m_filesOnly(filesOnly), m_observer(observer)
{
    for (const QString& folder : destFolders) {
        m_rootOf.push_back(m_dests.size());
        m_dests.push_back(std::make_unique<DestinationCopy>(folder, observer));
    }
    m_roots = m_dests.size();
    // A checked file item stands for itself: it is copied as that one file,
    // and a link as the link it is, never walked.
    CFileStatus status;
    const bool oneFile = CFile::GetStatus(m_sourceFolder, status) && !status.IsFolder();
    m_pattern = oneFile ? m_sourceFolder : m_sourceFolder + QStringLiteral("\\*.*");
}

QStringList FolderCopy::StoppedDestinations() const
{
    QStringList stopped;
    for (size_t root = 0; root < m_roots; ++root) {
        if (!RootGoesOn(root))
            stopped.append(m_dests[root]->Folder());
    }
    return stopped;
}

QList<DestinationCopy*> FolderCopy::Live() const
{
    QList<DestinationCopy*> live;
    for (size_t i = 0; i < m_dests.size(); ++i) {
        if (!m_dests[i]->Stopped() && RootGoesOn(m_rootOf[i]))
            live.append(m_dests[i].get());
    }
    return live;
}

bool FolderCopy::EndsCommand() const
{
    int going = 0;
    for (size_t root = 0; root < m_roots; ++root)
        going += RootGoesOn(root) ? 1 : 0;
    return going <= 1;
}

bool FolderCopy::AnyHasName(const QString& name) const
{
    for (const auto& dest : m_dests) {
        if (!dest->Stopped() && dest->HasName(name))
            return true;
    }
    return false;
}

void FolderCopy::Settle(DestinationCopy& dest)
{
    if (dest.State() != DestinationCopy::Outcome::failed)
        return;
    if (EndsCommand())
        throw dest.TakeFailure();
    dest.StopForFailure();
}

FolderCopy::EntryUse FolderCopy::UseOf(bool dots, bool dir, bool link, const QString& name) const
{
    if (dots || (m_filesOnly && dir) || (!dir && m_passOver.contains(name)))
        return EntryUse::passBy;
    // It may lead anywhere, out of the card too.
    return link ? EntryUse::link : EntryUse::copy;
}

bool FolderCopy::Run()
{
    const auto ended = qScopeGuard([this] {
        for (const auto& dest : m_dests)
            dest->EndThreads();
    });
    m_observer.SetRange(CountEntries());
    Fs::RemoveLeftoverTemporaries();
    for (const auto& dest : m_dests)
        dest->ListNames();
    try {
        CopyAll();
    } catch (const CFileException&) {
        // The copies named before the failure are flushed, read back and
        // recorded all the same: they count, and the next copy finds them.
        m_ahead.reset();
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

// Every card file goes the same way: found, planned, read and named.
void FolderCopy::CopyAll()
{
    m_more = m_finder.FindFile(m_pattern);
    if (!m_more)
        m_finder.ThrowIfFailed();
    while (std::optional<FilePlan> file = Next()) {
        Plan(*file);
        if (Carry(*file) == Result::failed) {
            m_endedShort = true;
            break;
        }
    }
    m_ahead.reset();
    if (m_endedShort)
        TakeCompared(true);
}

std::optional<FilePlan> FolderCopy::Next()
{
    if (m_stage == Stage::listing) {
        std::optional<FilePlan> file = NextInOrder();
        if (file || m_endedShort)
            return file;
        // What is left of the comparisons decides what is copied again.
        m_ahead.reset();
        TakeCompared(true);
        m_stage = Stage::again;
    }
    return m_stage == Stage::again ? NextAgain() : std::nullopt;
}

// Every entry but the last moves the bar, the dot entries too. The user's
// Stop is asked between files, and between the pieces of one.
std::optional<FilePlan> FolderCopy::NextInOrder()
{
    while (m_more) {
        m_more = m_finder.FindNextFile();
        const CFileFind& found = m_finder;
        ++m_walked;
        if (!found.IsLast())
            m_observer.SetPos(int(m_walked - 1));
        const EntryUse use = UseOf(found.IsDots(), found.IsDirectory(), found.IsLink(), found.GetFileName());
        if (use == EntryUse::passBy)
            continue;
        if (use == EntryUse::link) {
            m_observer.LinkNotCopied(found.GetFilePath());
            continue;
        }
        if (m_observer.StopRequested()) {
            m_stopped = m_endedShort = true;
            return std::nullopt;
        }
        MakeAhead(found);
        if (m_madeAhead.empty() || m_madeAhead.front() != m_walked)
            return ReadHere(found);
        m_madeAhead.pop_front();
        return Made(found, m_ahead->Take());
    }
    // An entry that the listing missed would be missed silently by the copy.
    m_finder.ThrowIfFailed();
    return std::nullopt;
}

// Once a file is in every destination folder, the files after it are made
// ahead on another thread, those that no name in any destination already
// waits for; the rest, and any that thread leaves, are copied here.
void FolderCopy::MakeAhead(const CFileFind& found)
{
    // The other thread makes a file's copies before its day is known.
    if (m_byDay)
        return;
    const QList<DestinationCopy*> live = Live();
    if (!m_ahead && std::all_of(live.begin(), live.end(), [](const DestinationCopy* d) { return d->Written() > 0; })) {
        std::vector<const CFolderCache*> folders;
        for (const auto& dest : m_dests)
            folders.push_back(&dest->Folders());
        m_ahead.emplace(folders);
    }
    // Topped up by half its length at a time, so that the other thread is
    // not woken for every file.
    if (!m_ahead || m_ahead->Queued() > kAhead / 2)
        return;
    m_queuedTo = qMax(m_queuedTo, m_walked);
    CFileFind::Upcoming next;
    for (; m_ahead->Queued() < kAhead && found.Ahead(m_queuedTo + 1 - m_walked, &next); ++m_queuedTo) {
        const bool dots = next.name == QLatin1String(".") || next.name == QLatin1String("..");
        if (UseOf(dots, next.isDir, next.isLink, next.name) != EntryUse::copy || AnyHasName(next.name))
            continue;
        QStringList paths;
        for (const auto& dest : m_dests)
            paths.append(dest->Stopped() ? QString() : dest->PathOf(next.name));
        m_ahead->Add(next, paths);
        m_madeAhead.push_back(m_queuedTo + 1);
    }
}

std::optional<FilePlan> FolderCopy::ReadHere(const CFileFind& found)
{
    FilePlan file;
    file.opened = std::make_unique<CFile>();
    if (!file.opened->Open(found, CFile::modeRead | CFile::shareDenyWrite))
        return FailSource(found.GetFilePath());
    file.name = found.GetFileName();
    if (m_byDay && !ReadDay(file))
        return FailSource(found.GetFilePath());
    if (!m_byDay)
        file.dests = Live();
    return file;
}

// What the other thread made, named here in its turn: each destination that
// still goes on names its copy as if it had been made here.
std::optional<FilePlan> FolderCopy::Made(const CFileFind& found, std::unique_ptr<MadeAhead::Made> made)
{
    if (made->outcome == MadeAhead::Made::Outcome::notMade)
        return ReadHere(found);
    if (made->outcome == MadeAhead::Made::Outcome::changed)
        return FailSource(found.GetFilePath());
    FilePlan file;
    file.name = found.GetFileName();
    file.read = FilePlan::Read::madeAhead;
    file.digest = made->digest;
    for (size_t i = 0; i < m_dests.size(); ++i) {
        if (made->copies[i] && !m_dests[i]->Stopped())
            file.dests.append(m_dests[i].get());
    }
    file.made = std::move(made);
    return file;
}

// The card's files that met other bytes under their name, each opened again
// and copied under the next free number into the destination that holds
// them; one that changed since it was read for the comparison is no copy of
// what was compared.
std::optional<FilePlan> FolderCopy::NextAgain()
{
    while (m_nextLater < m_copyLater.size()) {
        const auto& [dest, w] = m_copyLater.at(m_nextLater++);
        if (dest->Stopped())
            continue;
        FilePlan file;
        file.opened = std::make_unique<CFile>();
        if (!file.opened->Open(w.sourcePath, CFile::modeRead | CFile::shareDenyWrite))
            return FailSource(w.sourcePath);
        const CFileStatus& opened = file.opened->OpenedStatus();
        if (opened.m_size != w.opened.m_size || opened.m_mtime != w.opened.m_mtime)
            return FailSource(w.sourcePath);
        file.name = w.name;
        file.number = w.replaced ? w.number : w.number + 1;
        file.turn = Turn::again;
        file.dests = {dest};
        return file;
    }
    m_copyLater.clear();
    m_stage = Stage::over;
    return std::nullopt;
}

CFile* FolderCopy::MadeCopyFor(FilePlan& file, const DestinationCopy* dest) const
{
    for (size_t i = 0; i < m_dests.size(); ++i) {
        if (m_dests[i].get() == dest)
            return file.made->copies[i].get();
    }
    return nullptr;
}

// Each destination first says what it does with the card file: writes a new
// copy, compares the file there of its name while the copy goes on, or has
// it already. Only a comparison at once needs the card file read before.
void FolderCopy::Plan(FilePlan& file)
{
    CFile& source = file.Source();
    if (file.turn == Turn::inOrder)
        m_observer.FileStarted(file.name, source.OpenedStatus().m_size);
    if (file.made && file.made->bytes > 0)
        m_observer.BytesDone(file.made->bytes);
    for (DestinationCopy* dest : std::as_const(file.dests)) {
        DestinationCopy::Plan plan;
        while ((plan = dest->PlanFor(source, file.name, file.number, file.turn, file.digest))
               == DestinationCopy::Plan::needsDigest)
            file.digest = HashSource(source, file.head);
        Settle(*dest);
        switch (plan) {
        case DestinationCopy::Plan::write:
            if (file.made)
                file.writers.append({dest, MadeCopyFor(file, dest)});
            else if (dest->OpenNew())
                file.writers.append({dest, &dest->NewFile()});
            break;
        case DestinationCopy::Plan::compareLater:
            file.comparers.append(dest);
            break;
        case DestinationCopy::Plan::alreadyThere:
            file.holders.append(dest);
            break;
        default:
            break;
        }
    }
}

// One pass over the card writes every new copy, and each destination names
// its own. A comparison queued is read back while the copy goes on; a file
// found to hold other bytes is copied at the end, under the next number.
FolderCopy::Result FolderCopy::Carry(FilePlan& file)
{
    if (Live().isEmpty())
        return Result::failed;
    CFile& source = file.Source();
    const QString sourcePath = source.GetFilePath();
    const CFileStatus opened = source.OpenedStatus();
    if (file.read == FilePlan::Read::here && !ReadAndWrite(file)) {
        if (!m_stopped)
            FailSource(sourcePath);
        return Result::failed;
    }
    for (DestinationCopy* comparer : std::as_const(file.comparers))
        comparer->QueueCompare(sourcePath, opened, *file.digest);
    for (const FilePlan::Writer& writer : std::as_const(file.writers)) {
        if (writer.dest->State() != DestinationCopy::Outcome::goesOn)
            continue;
        writer.dest->NameNew(source, *writer.copy, *file.digest);
        Settle(*writer.dest);
    }
    if (file.turn == Turn::inOrder && !Live().isEmpty())
        m_observer.SourceCopied(sourcePath, opened);
    if (file.opened)
        file.opened->Close();
    TakeCompared(false);
    return Live().isEmpty() ? Result::failed : Result::copied;
}

// The card is read once more only when a comparison read it first, which
// only a file copied again does.
bool FolderCopy::ReadAndWrite(FilePlan& file)
{
    CFile& source = *file.opened;
    const bool read = !file.writers.isEmpty() || !file.comparers.isEmpty() || file.digest;
    if (!file.writers.isEmpty() || (!file.comparers.isEmpty() && !file.digest)) {
        if (file.digest)
            source.SeekToBegin();
        QList<CFile*> copies;
        for (const FilePlan::Writer& writer : std::as_const(file.writers))
            copies.append(writer.copy);
        // The card is read on for the others, and not for the last one.
        const auto failed = [&](qsizetype i, const CFileException& error) {
            DestinationCopy& dest = *file.writers[i].dest;
            dest.Fail(error);
            if (EndsCommand())
                return false;
            dest.StopForFailure();
            return true;
        };
        qint64 sinceNamed = 0;
        const auto counted = [&](unsigned n) {
            if (file.turn == Turn::inOrder)
                m_observer.BytesDone(n);
            if (m_observer.StopRequested())
                throw StoppedInFile();
            if ((sinceNamed += n) < kNameMeanwhileBytes)
                return;
            sinceNamed = 0;
            for (const auto& dest : m_dests)
                dest->NameMeanwhile();
        };
        // Read again from its start, the head is read again too.
        const QByteArray head = file.digest ? QByteArray() : file.head;
        try {
            file.digest =
                ReadHashWrite(source, copies, m_hash, m_buffer, sizeof m_buffer, counted, failed, &m_writers, head);
        } catch (const StoppedInFile&) {
            for (const FilePlan::Writer& writer : std::as_const(file.writers))
                writer.copy->Abort();
            m_stopped = m_endedShort = true;
            return false;
        }
        for (const FilePlan::Writer& writer : std::as_const(file.writers))
            Settle(*writer.dest);
    } else if (file.turn == Turn::inOrder) {
        m_observer.BytesDone(source.OpenedStatus().m_size);
    }
    // A file that changed while it was read is no copy of anything.
    if (read && source.HasChanged()) {
        for (const FilePlan::Writer& writer : std::as_const(file.writers))
            writer.copy->Abort();
        return false;
    }
    return true;
}

void FolderCopy::TakeCompared(bool all)
{
    for (DestinationCopy* dest : Live()) {
        const QList<DestinationCopy::Later> later = dest->TakeCompared(all);
        if (dest->State() == DestinationCopy::Outcome::goesOn) {
            for (const DestinationCopy::Later& one : later)
                m_copyLater.append({dest, one});
        }
        Settle(*dest);
    }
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

std::nullopt_t FolderCopy::FailSource(const QString& path)
{
    m_observer.ReportError(CopyError::source, path);
    m_endedShort = true;
    return std::nullopt;
}

CContentHash::Digest FolderCopy::HashSource(CFile& source, const QByteArray& head)
{
    m_hash.Reset();
    m_hash.Update(head.constData(), unsigned(head.size()));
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
    m_observer.SetPhase(CopyPhase::flushing, 0);
    for (DestinationCopy* dest : std::as_const(written))
        dest->EndWriting();
    for (DestinationCopy* dest : std::as_const(written))
        dest->NameWritten();
    int total = 0;
    for (DestinationCopy* dest : std::as_const(written)) {
        dest->WaitFlushed();
        Settle(*dest);
        total += int(dest->Written());
    }
    m_observer.SetPhase(CopyPhase::checking, total);
    int offset = 0;
    for (DestinationCopy* dest : std::as_const(written)) {
        dest->CheckAll(offset);
        Settle(*dest);
        offset += int(dest->Written());
    }
}
