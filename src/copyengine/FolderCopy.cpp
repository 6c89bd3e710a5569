#include "copyengine/FolderCopy.h"

#include "filesystem/NativeName.h"

#include <cerrno>

namespace {

// More files of one name in one command than this are taken for a fault.
constexpr int kMaxNumberedName = 9999;

}  // namespace

FolderCopy::FolderCopy(QString sourceFolder, QString destFolder, CCommittedFiles& committed,
                       CopyObserver& observer)
    : m_sourceFolder(std::move(sourceFolder)),
      m_destFolder(std::move(destFolder)),
      m_committed(committed),
      m_observer(observer)
{
    // A checked file item stands for itself: it is copied as that one file.
    CFileStatus status;
    const bool oneFile =
        CFile::GetStatus(m_sourceFolder, status) && !(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    m_pattern = oneFile ? m_sourceFolder : m_sourceFolder + QStringLiteral("\\*.*");
}

bool FolderCopy::Run()
{
    m_observer.SetRange(CountEntries());
    Fs::RemoveLeftoverTemporaries(m_destFolder);

    // Every entry but the last moves the bar, the dot entries too. What was
    // put in place before a file error is flushed all the same.
    int position = 0;
    try {
        ForEachEntryOrThrow(m_pattern, [&](const CFileFind& found) {
            if (!found.IsLast())
                m_observer.SetPos(position++);
            return found.IsDots() || CopyOneFile(found) == Result::copied;
        });
    } catch (const CFileException&) {
        if (!m_written.isEmpty()) {
            try {
                Fs::SyncFolder(m_destFolder);
            } catch (const CFileException&) {
                // The first error is the one to tell.
            }
        }
        throw;
    }
    return FlushAndCheck();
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
    const QString sourcePath = found.GetFilePath();
    CFile source;
    if (!source.Open(sourcePath, CFile::modeRead | CFile::shareDenyWrite))
        return Fail(CopyError::source, sourcePath);

    // Also refused when it is the source file itself, by any path: the source
    // is open and shares no writing. A file that this command put in place is
    // never replaced: cameras count their files anew in each folder, and the
    // later file takes the next free number instead.
    const QString name = found.GetFileName();
    QString destPath = DestPathOf(name);
    CFile dest;
    CFileException error;
    for (int n = 2; !dest.Open(destPath, CFile::modeCreate | CFile::modeWrite, &error, &m_destFolders, &m_committed);
         ++n) {
        if (error.m_lOsError != EEXIST || n > kMaxNumberedName)
            return Fail(CopyError::destination, destPath);
        destPath = DestPathOf(NativeName::Numbered(name, n));
    }

    // The card is read once: the fingerprint of its bytes is taken as they
    // pass, for the check of the copy once it is on the disk.
    m_hash.Reset();
    for (;;) {
        const unsigned read = source.Read(m_buffer, sizeof m_buffer);
        m_hash.Update(m_buffer, read);
        dest.Write(m_buffer, read);
        if (read == 0)
            break;
    }
    // A file that changed while it was read is no copy of anything.
    if (source.HasChanged()) {
        dest.Abort();
        return Fail(CopyError::source, sourcePath);
    }
    source.Close();
    dest.Close();
    m_written.append({destPath, m_hash.Final()});
    return Result::copied;
}

// What was copied is on stable storage before the copy counts as done; one
// flush of the file system costs far less than one per file. Then every copy
// is read back from the disk and compared with what was read from the card: a
// failing stick, a drive that claims more room than it has or a faulty
// file-system driver all pass a flush. The copies stay where they are when
// one fails its check: they are committed and flushed by then, the card still
// holds every original, and the message names the one to distrust.
bool FolderCopy::FlushAndCheck()
{
    if (m_written.isEmpty())
        return true;
    m_observer.SetPhase(CopyPhase::flushing, 0);
    Fs::SyncFolder(m_destFolder);

    m_observer.SetPhase(CopyPhase::checking, int(m_written.size()));
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        m_observer.SetDone(int(i));
        const WrittenFile& file = m_written[i];
        if (CFile::ReadBack(file.path, m_hash) != 0 || m_hash.Final() != file.digest) {
            m_observer.ReportError(CopyError::destination, file.path);
            return false;
        }
    }
    return true;
}
