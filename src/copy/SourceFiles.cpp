/*
 * Finds the files of a source through one walk, ForEachSourceFile, which picks the entries; the
 * callers take from each what they need. ChangedSince runs that walk again after a copy and holds
 * the result against the copied list. Nothing is kept between calls.
 */
#include "copy/SourceFiles.h"

#include "filesystem/FileSystem.h"

#include <QHash>

namespace {

template <typename Fn>
void ForEachSourceFile(const QString& source, FolderLinks links, Fn&& fn)
{
    CFileStatus status;
    // A source whose status cannot be had is searched as a folder; with links followed, so is a
    // link to a folder.
    const bool oneFile = CFile::GetStatus(source, status) && !status.IsFolder()
                      && !(links == FolderLinks::followed && status.IsFolderLink());
    CFileFind finder;
    if (!finder.FindFile(oneFile ? source : source + QStringLiteral("\\*.*"), links))
        return;
    finder.LookUpStatuses();
    for (bool more = true; more;) {
        // False already comes with the last entry, which is still to be handled: leaving the loop
        // here would lose it.
        more = finder.FindNextFile();
        if (!finder.IsDirectory() && !finder.IsLink() && finder.GetStatus(status))
            fn(finder, status);
    }
}

}  // namespace

QList<SourceFile> ListSourceFiles(const QString& source)
{
    QList<SourceFile> files;
    ForEachSourceFile(source, FolderLinks::notFollowed, [&](const CFileFind& found, const CFileStatus& status) {
        files.append({found.GetFilePath(), status.m_size, status.m_mtime});
    });
    return files;
}

QList<SourceSize> ListSourceSizes(const QString& source, FolderLinks links)
{
    QList<SourceSize> files;
    ForEachSourceFile(source, links, [&](const CFileFind& found, const CFileStatus& status) {
        files.append({found.GetFileName(), status.m_size});
    });
    return files;
}

QStringList ChangedSince(const QList<SourceFile>& copied, const QStringList& sources)
{
    QHash<QString, const SourceFile*> byPath;
    byPath.reserve(copied.size());
    for (const SourceFile& file : copied)
        byPath.insert(file.path, &file);
    QStringList changed;
    for (const QString& source : sources) {
        for (const SourceFile& now : ListSourceFiles(source)) {
            const SourceFile* then = byPath.value(now.path);
            // No `then` means a new file. A copied file that has since gone is not told, as only
            // files there now are looked at.
            if (!then || then->size != now.size || then->mtime != now.mtime)
                changed.append(now.path);
        }
    }
    return changed;
}
