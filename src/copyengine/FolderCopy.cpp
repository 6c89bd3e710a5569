#include "copyengine/FolderCopy.h"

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

// Files made ahead at most, and so held open at once.
constexpr qsizetype kAhead = 32;

}  // namespace

FolderCopy::FolderCopy(QString sourceFolder, QString destFolder, CopyObserver& observer, bool filesOnly)
    : m_sourceFolder(std::move(sourceFolder)),
      m_destFolder(std::move(destFolder)),
      m_filesOnly(filesOnly),
      m_observer(observer),
      m_checks(m_destFolder),
      m_compares(QString(), 4)
{
    // A checked file item stands for itself: it is copied as that one file,
    // and a link as the link it is, never walked.
    CFileStatus status;
    const bool oneFile = CFile::GetStatus(m_sourceFolder, status) && !status.IsFolder();
    m_pattern = oneFile ? m_sourceFolder : m_sourceFolder + QStringLiteral("\\*.*");
}

bool FolderCopy::Run()
{
    m_observer.SetRange(CountEntries());
    Fs::RemoveLeftoverTemporaries();
    // The destination is the user's own folder, which may be a link.
    ForEachEntry(m_destFolder + QStringLiteral("\\*"), FolderLinks::followed, [&](const CFileFind& found) {
        if (!found.IsDots())
            m_destNames.insert(found.GetFileName());
    });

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
    return FlushAndCheck();
}

// Once a file is in the destination folder, the files after it are made
// ahead on another thread, those that no name in the folder already waits
// for; the rest, and any that thread leaves, are copied here.
FolderCopy::Result FolderCopy::CopyEntry(const CFileFind& found, std::optional<MadeAhead>& ahead)
{
    ++m_walked;
    if (!ahead && !m_writtenPaths.isEmpty())
        ahead.emplace(m_destFolders);
    // Topped up by half its length at a time, so that the other thread is
    // not woken for every file.
    if (ahead && ahead->Queued() <= kAhead / 2) {
        m_queuedTo = qMax(m_queuedTo, m_walked);
        CFileFind::Upcoming next;
        for (; ahead->Queued() < kAhead && found.Ahead(m_queuedTo + 1 - m_walked, &next); ++m_queuedTo) {
            if (next.isDir || next.isLink || m_destNames.contains(next.name))
                continue;
            ahead->Add(next, DestPathOf(next.name));
            m_madeAhead.push_back(m_queuedTo + 1);
        }
    }
    if (m_madeAhead.empty() || m_madeAhead.front() != m_walked)
        return CopyOneFile(found);
    m_madeAhead.pop_front();
    return NameMadeAhead(found, *ahead->Take());
}

// What the other thread did, told and carried on as if done here.
FolderCopy::Result FolderCopy::NameMadeAhead(const CFileFind& found, MadeAhead::Made& made)
{
    using Outcome = MadeAhead::Made::Outcome;
    if (made.outcome == Outcome::notMade)
        return CopyOneFile(found);
    if (made.outcome == Outcome::sourceFailed)
        return Fail(CopyError::source, found.GetFilePath());
    const QString name = found.GetFileName();
    m_observer.FileStarted(name, made.source.OpenedStatus().m_size);
    if (made.bytes > 0)
        m_observer.BytesDone(made.bytes);
    switch (made.outcome) {
    case Outcome::destFailed:
        return Fail(CopyError::destination, DestPathOf(name));
    case Outcome::changed:
        return Fail(CopyError::source, found.GetFilePath());
    case Outcome::thrown:
        std::rethrow_exception(made.error);
    default:
        return NameCopy(made.source, made.dest, name, 1, made.digest);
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

// The entry's name is one component whatever bytes it holds (a backslash in
// it travels escaped), so this names a file directly inside the destination.
QString FolderCopy::DestPathOf(const QString& name) const
{
    QString path;
    path.reserve(m_destFolder.size() + 1 + name.size());
    return path.append(m_destFolder).append(QLatin1Char('\\')).append(name);
}

FolderCopy::Result FolderCopy::Fail(CopyError error, const QString& path)
{
    m_observer.ReportError(error, path);
    return Result::failed;
}

FolderCopy::Result FolderCopy::CopyOneFile(const CFileFind& found)
{
    CFile source;
    if (!source.Open(found, CFile::modeRead | CFile::shareDenyWrite))
        return Fail(CopyError::source, found.GetFilePath());
    return CopyFrom(source, found.GetFileName(), 1, true);
}

// A file of the name that is there already is never replaced: it is this
// copy when it holds the same bytes, and otherwise keeps its name while the
// copy takes the next free number. The card is read for the comparison only
// when the sizes agree. With `mayWait`, the first comparison is read back
// while the copy goes on with the next files; a file found to hold other
// bytes is copied at the end, under the next number.
FolderCopy::Result FolderCopy::CopyFrom(CFile& source, const QString& name, int number, bool mayWait)
{
    const QString sourcePath = source.GetFilePath();
    const CFileStatus opened = source.OpenedStatus();
    m_observer.FileStarted(name, opened.m_size);
    std::optional<CContentHash::Digest> digest;
    QString leaf = number == 1 ? name : NativeName::Numbered(name, number);
    QString destPath = DestPathOf(leaf);
    auto takeNextName = [&] {
        leaf = NativeName::Numbered(name, ++number);
        destPath = DestPathOf(leaf);
        return number <= kMaxNumberedName;
    };
    while (m_destNames.contains(leaf)) {
        if (mayWait) {
            CFileStatus existing;
            if (CFile::GetStatus(destPath, existing)
                && !(existing.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                && !existing.IsSameFile(opened) && existing.m_size == opened.m_size) {
                digest = HashSource(source);
                if (source.HasChanged())
                    return Fail(CopyError::source, sourcePath);
                m_compares.Add({destPath, opened.m_size});
                m_compares.EndBatch();
                m_waiting.append({sourcePath, name, number, opened, *digest, destPath});
                source.Close();
                return TakeCompared(false);
            }
        }
        switch (CompareExisting(destPath, source, digest)) {
        case Existing::sameBytes:
            return AlreadyThere(source, destPath, *digest);
        case Existing::theSourceItself:
            return Fail(CopyError::destination, destPath);
        case Existing::otherBytes:
            if (!takeNextName())
                return Fail(CopyError::destination, destPath);
        }
    }
    CFile dest;
    if (!dest.Open(destPath, CFile::modeCreate | CFile::modeWrite, nullptr, &m_destFolders))
        return Fail(CopyError::destination, destPath);

    // The card is read once more only when a comparison read it. The
    // fingerprint of its bytes is taken as they pass, for the check of the
    // copy once it is on the disk.
    if (digest)
        source.SeekToBegin();
    m_hash.Reset();
    for (;;) {
        const unsigned read = source.Read(m_buffer, sizeof m_buffer);
        m_hash.Update(m_buffer, read);
        dest.Write(m_buffer, read);
        if (read == 0)
            break;
        m_observer.BytesDone(read);
    }
    // A file that changed while it was read is no copy of anything.
    if (source.HasChanged()) {
        dest.Abort();
        return Fail(CopyError::source, sourcePath);
    }
    return NameCopy(source, dest, name, number, m_hash.Final());
}

// The name is taken only where no entry has it: one that appeared since
// (another copy into this folder, a number this copy gave, or a name that
// differs only in case on a disk that ignores case) is compared as in
// CopyFrom.
FolderCopy::Result FolderCopy::NameCopy(CFile& source, CFile& dest, const QString& name, int number,
                                        const CContentHash::Digest& written)
{
    std::optional<CContentHash::Digest> digest = written;
    QString destPath = DestPathOf(number == 1 ? name : NativeName::Numbered(name, number));
    auto takeNextName = [&] {
        destPath = DestPathOf(NativeName::Numbered(name, ++number));
        return number <= kMaxNumberedName;
    };
    dest.SetModificationTime(source.OpenedStatus().m_mtime);
    for (;;) {
        const int err = dest.Commit(destPath);
        if (err == 0)
            break;
        if (err != EEXIST) {
            dest.Abort();
            CFileException::ThrowOsError(err, destPath);
        }
        switch (CompareExisting(destPath, source, digest)) {
        case Existing::sameBytes:
            dest.Abort();
            return AlreadyThere(source, destPath, *digest);
        case Existing::theSourceItself:
            dest.Abort();
            return Fail(CopyError::destination, destPath);
        case Existing::otherBytes:
            if (!takeNextName()) {
                dest.Abort();
                return Fail(CopyError::destination, destPath);
            }
        }
    }
    m_observer.SourceCopied(source.GetFilePath(), source.OpenedStatus());
    Written(destPath, source.OpenedStatus().m_size, written);
    source.Close();
    return TakeChecked(false) ? Result::copied : Result::checkFailed;
}

// The comparisons read back by now, or with `all` every one: a file there
// that holds the card's bytes is its copy; any other sends the card's file
// to be copied at the end.
FolderCopy::Result FolderCopy::TakeCompared(bool all)
{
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
                m_observer.BytesDone(w.opened.m_size);
                m_observer.SourceCopied(w.sourcePath, w.opened);
                m_observer.FoundThere(w.destPath);
                m_observer.CopyChecked(w.destPath, w.digest);
            } else {
                m_copyLater.append(i);
            }
            return true;
        },
        all);
    if (unreadable != 0)
        CFileException::ThrowOsError(unreadable, unreadablePath);
    return Result::copied;
}

// The card's files that met other bytes under their name, each opened again
// and copied under the next free number; one that changed since it was read
// for the comparison is no copy of what was compared.
FolderCopy::Result FolderCopy::CopyLater()
{
    TakeCompared(true);
    for (qsizetype i : std::as_const(m_copyLater)) {
        const Waiting& w = m_waiting[i];
        CFile source;
        if (!source.Open(w.sourcePath, CFile::modeRead | CFile::shareDenyWrite))
            return Fail(CopyError::source, w.sourcePath);
        if (source.OpenedStatus().m_size != w.opened.m_size || source.OpenedStatus().m_mtime != w.opened.m_mtime)
            return Fail(CopyError::source, w.sourcePath);
        const Result result = CopyFrom(source, w.name, w.number + 1, false);
        if (result != Result::copied)
            return result;
    }
    m_copyLater.clear();
    return Result::copied;
}

// Into the batch being made; a full batch goes to the disk and is read back
// while the copy goes on.
void FolderCopy::Written(const QString& destPath, qint64 size, const CContentHash::Digest& digest)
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

// The copies read back by now, or with `all` every one, in the order they
// were made. False once one failed its check; a failed flush throws.
bool FolderCopy::TakeChecked(bool all)
{
    const bool delivered = m_checks.Deliver(
        [&](qsizetype i, const ReadBackResult& result) {
            m_observer.SetDone(int(i));
            if (result.error != 0 || result.digest != m_digests[i]) {
                m_observer.ReportError(CopyError::destination, m_writtenPaths[i]);
                m_checkFailed = true;
                return false;
            }
            m_observer.CopyChecked(m_writtenPaths[i], result.digest);
            return true;
        },
        all);
    if (const int error = m_checks.FlushError())
        CFileException::ThrowOsError(error, m_destFolder);
    return delivered && !m_checkFailed;
}

// The destination's file is read from the disk, never from memory, since
// reading it is its check.
FolderCopy::Existing FolderCopy::CompareExisting(const QString& destPath, CFile& source,
                                                 std::optional<CContentHash::Digest>& digest)
{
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
        digest = HashSource(source);
    // A file that cannot be read is not known to hold other bytes: taking
    // it for so would put a copy beside every file of a disk that cannot
    // be read back.
    const ReadBackResult there = ReadBack::One({destPath, existing.m_size});
    if (there.error != 0)
        CFileException::ThrowOsError(there.error, destPath);
    return there.digest == *digest ? Existing::sameBytes : Existing::otherBytes;
}

CContentHash::Digest FolderCopy::HashSource(CFile& source)
{
    m_hash.Reset();
    while (const unsigned read = source.Read(m_buffer, sizeof m_buffer))
        m_hash.Update(m_buffer, read);
    return m_hash.Final();
}

// Nothing is written: the file there is the copy, and reading it was its
// check.
FolderCopy::Result FolderCopy::AlreadyThere(CFile& source, const QString& destPath, const CContentHash::Digest& digest)
{
    if (source.HasChanged())
        return Fail(CopyError::source, source.GetFilePath());
    m_observer.BytesDone(source.OpenedStatus().m_size);
    m_observer.SourceCopied(source.GetFilePath(), source.OpenedStatus());
    m_observer.FoundThere(destPath);
    m_observer.CopyChecked(destPath, digest);
    source.Close();
    return Result::copied;
}

// What was copied is on stable storage before the copy counts as done; one
// flush of the file system costs far less than one per file. Then every copy
// is read back from the disk and compared with what was read from the card: a
// failing stick, a drive that claims more room than it has or a faulty
// file-system driver all pass a flush. The copies stay where they are when
// one fails its check: they are named and flushed by then, the card still
// holds every original, and the message names the one to distrust.
bool FolderCopy::FlushAndCheck()
{
    if (m_checkFailed)
        return false;
    if (m_writtenPaths.isEmpty())
        return true;
    m_observer.SetPhase(CopyPhase::flushing, 0);
    if (!m_checks.WaitFlushed())
        CFileException::ThrowOsError(m_checks.FlushError(), m_destFolder);
    m_observer.SetPhase(CopyPhase::checking, int(m_writtenPaths.size()));
    return TakeChecked(true);
}
