/*
 * Walks a volume depth-first, tallies for each folder the files that no checked path covers, and
 * words the result for display. FindFilesOutside builds a Walk from the checked paths, starts it
 * at the drive and sorts what it gathered; IsKeptBySystem prunes the walk by name. The text
 * functions work on the finished list, and those that take `most` show its head, so they rely on
 * the largest-first order.
 */
#include "copy/FilesOutside.h"

#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Deeper than any card's folders go; it ends the walk where a folder links
// to one above it.
constexpr int mostDepth = 64;

bool Matches(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* kept) { return name.compare(QLatin1String(kept), Qt::CaseInsensitive) == 0; });
}

// The drive letter in lower case: the letter names the drive either way.
QString Normalized(QString path)
{
    if (!path.isEmpty())
        path[0] = path[0].toLower();
    // Two characters are the least that stays: "E:\" becomes "e:" and "e:\DCIM\" becomes
    // "e:\DCIM". The rest of the path keeps its case.
    while (path.size() > 2 && path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

class Walk {
public:
    explicit Walk(const QStringList& checked)
    {
        // A checked folder of another drive may be a folder of this volume,
        // reached through a link or a mount of its own: known by its identity.
        for (const QString& path : checked) {
            m_checked.insert(Normalized(path));
            CFileStatus status;
            if (CFile::GetStatus(path, status) && (status.IsFolder() || status.IsFolderLink()))
                m_checkedFolders.insert({status.m_device, status.m_inode});
        }
    }

    bool IsChecked(const QString& path) const
    {
        // The set lookup comes first as it needs no file-system call; the status is asked for only
        // when some checked folder left an identity to compare with.
        if (m_checked.contains(path))
            return true;
        CFileStatus status;
        return !m_checkedFolders.isEmpty() && CFile::GetStatus(path, status)
            && m_checkedFolders.contains({status.m_device, status.m_inode});
    }

    // Each folder is judged by itself: with e:\DCIM checked, its own files are passed over, but
    // the walk still enters e:\DCIM\100PHOTO and counts the files there unless that folder is
    // checked too.
    void Folder(const QString& path, int depth)
    {
        const bool root = depth == 0;
        const bool checked = IsChecked(path);
        FolderOutside here{path};
        QStringList subfolders;
        ForEachEntry(path + QStringLiteral("\\*"), [&](const CFileFind& find) {
            // A link is no file of the card's, and leads out of it.
            if (find.IsDots() || find.IsUnfinishedCopy() || find.IsLink())
                return;
            const QString name = find.GetFileName();
            const bool folder = find.IsDirectory();
            if (IsKeptBySystem(name, folder, root))
                return;
            if (folder) {
                // Only noted here and entered after the listing has returned, so the listings of
                // nested folders do not overlap.
                subfolders << find.GetFilePath();
            } else if (!checked && !m_checked.contains(Normalized(find.GetFilePath()))) {
                CFileStatus status;
                // The status supplies the size; a file whose status cannot be had adds to neither
                // total, which keeps files and bytes in step.
                if (CFile::GetStatus(find.GetFilePath(), status) && !(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY)) {
                    ++here.files;
                    here.bytes += status.m_size;
                }
            }
        });
        if (here.files > 0)
            m_found << here;
        if (depth < mostDepth) {
            for (const QString& subfolder : std::as_const(subfolders))
                Folder(subfolder, depth + 1);
        }
    }

    QList<FolderOutside> m_found;

private:
    QSet<QString> m_checked;
    // Device and inode together, since an inode number is unique only within its device.
    QSet<std::pair<quint64, quint64>> m_checkedFolders;
};

}  // namespace

// File names are tested at any depth, folder names only at the root: LOST.DIR directly under the
// drive is skipped, one inside DCIM is walked.
bool IsKeptBySystem(const QString& name, bool folder, bool atRoot)
{
    if (!folder)
        return Matches(name, {".DS_Store", "Thumbs.db", "desktop.ini"})
            || name.startsWith(QLatin1String("._"));  // the Mac's second half of a file on FAT
    if (!atRoot)
        return false;
    if (Matches(name, {"System Volume Information", "$RECYCLE.BIN", "RECYCLER", "RECYCLED", ".Trashes", ".Trash",
                       ".Spotlight-V100", ".fseventsd", ".TemporaryItems", ".DocumentRevisions-V100", "LOST.DIR",
                       "lost+found"}))
        return true;
    // The desktop's trash of a user (.Trash-1000), and chkdsk's recovered
    // pieces (FOUND.000).
    auto digitsAfter = [&](QLatin1String prefix) {
        // The size test matters because all_of holds for an empty range: a bare ".Trash-" would
        // otherwise pass.
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size())
            return false;
        return std::all_of(name.begin() + prefix.size(), name.end(), [](QChar c) { return c.isDigit(); });
    };
    // Nine characters are the six of "FOUND." and three digits: FOUND.000 matches, FOUND.0000 does
    // not.
    return digitsAfter(QLatin1String(".Trash-")) || (digitsAfter(QLatin1String("FOUND.")) && name.size() == 9);
}

QList<FolderOutside> FindFilesOutside(const QString& drive, const QStringList& checkedFolders)
{
    Walk walk(checkedFolders);
    walk.Folder(Normalized(drive), 0);
    QList<FolderOutside> found = std::move(walk.m_found);
    // File count and path break ties, so folders of equal size come out in the same order however
    // the walk met them.
    std::sort(found.begin(), found.end(), [](const FolderOutside& a, const FolderOutside& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        if (a.files != b.files)
            return a.files > b.files;
        return a.itemPath < b.itemPath;
    });
    return found;
}

QStringList NotCopiedLines(const QList<FolderOutside>& folders, int most)
{
    QStringList lines;
    for (const FolderOutside& folder : folders.mid(0, most)) {
        QString where = NativeName::Display(folder.itemPath);
        if (where.size() == 2)
            where += QLatin1Char('\\');
        const QString size = QLocale().formattedDataSize(folder.bytes, 1, QLocale::DataSizeSIFormat);
        // The plural count of translate is an int, so a larger number is held at the int maximum
        // rather than wrapping.
        const int files = int(std::min<qint64>(folder.files, std::numeric_limits<int>::max()));
        // Without a loaded translation %Ln picks no plural form, hence a string for one file. Both
        // values go into a single arg call, so a "%1" in a folder's name stays as it is.
        lines << (files == 1
                      ? QCoreApplication::translate("FilesOutside", "Not copied: %Ln file (%1) in %2", nullptr, files)
                      : QCoreApplication::translate("FilesOutside", "Not copied: %Ln files (%1) in %2", nullptr, files))
                     .arg(size, where);
    }
    return lines;
}

qint64 FileCount(const QList<FolderOutside>& folders)
{
    qint64 files = 0;
    for (const FolderOutside& folder : folders)
        files += folder.files;
    return files;
}

QString FilesAndSize(const QList<FolderOutside>& folders)
{
    qint64 bytes = 0;
    for (const FolderOutside& folder : folders)
        bytes += folder.bytes;
    const qint64 files = FileCount(folders);
    const QString size = QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    return files == 1 ? QCoreApplication::translate("FilesOutside", "1 file (%1)").arg(size)
                      : QCoreApplication::translate("FilesOutside", "%L1 files (%2)").arg(files).arg(size);
}

QString FolderNames(const QList<FolderOutside>& folders, int most)
{
    QStringList names;
    for (const FolderOutside& folder : folders.mid(0, most)) {
        QString where = NativeName::Display(folder.itemPath);
        if (where.size() == 2)
            where += QLatin1Char('\\');
        names << where;
    }
    // Reached with an empty list and also with most = 0; takeLast below needs an element.
    if (names.isEmpty())
        return QString();
    // Five folders with most = 3 give "a, b, c and 2 more"; three give "a, b and c" further down,
    // and one gives its name alone.
    if (folders.size() > most)
        //: %1 is a list of folders, %2 how many more there are.
        return QCoreApplication::translate("FilesOutside", "%1 and %L2 more")
            .arg(names.join(QStringLiteral(", ")))
            .arg(folders.size() - most);
    const QString last = names.takeLast();
    if (names.isEmpty())
        return last;
    //: %1 is a list of folders, %2 the last folder.
    return QCoreApplication::translate("FilesOutside", "%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}
