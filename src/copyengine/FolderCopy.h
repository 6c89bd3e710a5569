#pragma once

// The copy of every file of one folder into another: the unit that the Copy
// command repeats for each pair of checked folders. It has no window; it
// tells a CopyObserver how far it has come and which file it could not copy,
// and runs on whichever thread calls it.
//
// Its steps, in order:
//   1. counting the source folder's entries;
//   2. copying one file, for each entry in name order, until one fails;
//   3. flushing the destination's file system, and checking every copy by
//      reading it back from the disk.

#include "copyengine/CopyObserver.h"
#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QList>
#include <QString>

class FolderCopy {
public:
    // `committed` holds what the command has put in place so far, across its
    // folder pairs; this copy adds its own files.
    FolderCopy(QString sourceFolder, QString destFolder, CCommittedFiles& committed, CopyObserver& observer);

    // False when a copy failed its check after the flush: the command ends
    // there. A failed read, write or close, or a listing that fails, throws
    // its CFileException once what was copied before it is flushed.
    bool Run();

private:
    enum class Result { copied, failed };

    // A file this copy wrote, with the fingerprint of the bytes read for it.
    struct WrittenFile {
        QString path;
        CContentHash::Digest digest;
    };

    int CountEntries();
    Result CopyOneFile(const CFileFind& found);
    bool FlushAndCheck();
    QString DestPathOf(const QString& name) const;
    Result Fail(CopyError error, const QString& path);

    const QString m_sourceFolder;
    const QString m_destFolder;
    QString m_pattern;
    CCommittedFiles& m_committed;
    CopyObserver& m_observer;
    CFolderCache m_destFolders;
    CContentHash m_hash;
    QList<WrittenFile> m_written;
    // One buffer for the whole folder; nothing is allocated per block.
    char m_buffer[4096];
};
