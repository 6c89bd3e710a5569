// The copies named and not yet checked, as the journal tells them: what a
// copy cut off by a power cut may have left under a card file's name with
// other bytes, and so the program's own to mend, never the user's.

#include "filesystem/JournalEntries.h"
#include "filesystem/TemporaryFiles.h"

#include <QHash>

#include <mutex>
#include <sys/stat.h>

namespace TemporaryFiles {

namespace {

// Those of programs that have ended, still the files they named.
struct Unchecked {
    std::mutex mutex;
    QHash<QByteArray, JournalEntries::Named> copies;
};

Unchecked& TheUnchecked()
{
    static Unchecked unchecked;
    return unchecked;
}

QByteArray FolderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

}  // namespace

// A batch is one folder's; each folder's lines go in one write after its
// folder line.
void NoteNamed(const QList<NamedCopy>& copies)
{
    for (qsizetype i = 0; i < copies.size();) {
        const QByteArray folder = FolderOf(copies[i].path);
        QByteArray lines;
        const QByteArray first = copies[i].path;
        for (; i < copies.size() && FolderOf(copies[i].path) == folder; ++i)
            lines += NamedLine(copies[i].path, copies[i].device, copies[i].inode);
        NoteLines(first, lines);
    }
}

void NoteChecked(const QList<QByteArray>& paths)
{
    for (qsizetype i = 0; i < paths.size();) {
        const QByteArray folder = FolderOf(paths[i]);
        QByteArray lines;
        const QByteArray first = paths[i];
        for (; i < paths.size() && FolderOf(paths[i]) == folder; ++i)
            lines += CheckedLine(paths[i]);
        NoteLines(first, lines);
    }
}

bool IsUncheckedCopy(const QByteArray& path, quint64 device, quint64 inode)
{
    Unchecked& unchecked = TheUnchecked();
    const std::lock_guard<std::mutex> lock(unchecked.mutex);
    const auto it = unchecked.copies.constFind(path);
    return it != unchecked.copies.cend() && it->device == device && it->inode == inode;
}

void ForgetUnchecked(const QByteArray& path)
{
    Unchecked& unchecked = TheUnchecked();
    {
        const std::lock_guard<std::mutex> lock(unchecked.mutex);
        if (unchecked.copies.remove(path) == 0)
            return;
    }
    NoteChecked({path});
}

bool CarryUnchecked(const JournalEntries& journal, bool noteAgain)
{
    if (!journal.wellFormed)
        return true;
    QList<NamedCopy> still;
    for (auto it = journal.unchecked.cbegin(); it != journal.unchecked.cend(); ++it) {
        struct stat st;
        if (journal.InWrittenFolder(it.key()) && ::lstat(it.key().constData(), &st) == 0 && S_ISREG(st.st_mode)
            && quint64(st.st_dev) == it->device && quint64(st.st_ino) == it->inode)
            still.append({it.key(), it->device, it->inode});
    }
    if (still.isEmpty())
        return true;
    {
        Unchecked& unchecked = TheUnchecked();
        const std::lock_guard<std::mutex> lock(unchecked.mutex);
        for (const NamedCopy& copy : std::as_const(still))
            unchecked.copies.insert(copy.path, {copy.device, copy.inode});
    }
    if (!noteAgain)
        return true;
    bool noted = true;
    for (const NamedCopy& copy : std::as_const(still))
        noted = NoteLines(copy.path, NamedLine(copy.path, copy.device, copy.inode)) && noted;
    return noted;
}

}  // namespace TemporaryFiles
