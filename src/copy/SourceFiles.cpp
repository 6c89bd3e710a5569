#include "copy/SourceFiles.h"

#include "filesystem/FileSystem.h"

#include <QHash>

QList<SourceFile> ListSourceFiles(const QString& source)
{
    CFileStatus status;
    const bool oneFile = CFile::GetStatus(source, status) && !(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    QList<SourceFile> files;
    CFileFind finder;
    if (!finder.FindFile(oneFile ? source : source + QStringLiteral("\\*.*")))
        return files;
    finder.LookUpStatuses();
    for (bool more = true; more;) {
        more = finder.FindNextFile();
        if (!finder.IsDirectory() && finder.GetStatus(status))
            files.append({finder.GetFilePath(), status.m_size, status.m_mtime});
    }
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
            if (!then || then->size != now.size || then->mtime != now.mtime)
                changed.append(now.path);
        }
    }
    return changed;
}
