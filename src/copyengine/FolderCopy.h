#pragma once

// The copy of every file of one folder into another: the unit that the Copy
// command repeats for each pair of checked folders. It has no window; it
// tells a CopyObserver how far it has come and which file it could not copy,
// and runs on whichever thread calls it.
//
// Its steps, in order:
//   1. counting the source folder's entries;
//   2. copying one file, for each entry in name order, until one fails: a
//      file of the same name already in the destination is compared first,
//      and one that holds the same bytes counts as the copy, while any other
//      keeps its name and the copy takes the next free number. Small files
//      are made ahead on a second thread (MadeAhead) and named here, in
//      order;
//   3. flushing the destination's file system, and checking every copy by
//      reading it back from the disk. Copies are flushed and read back in
//      batches while the next ones are made; the last batch once the
//      copying is done, or once it stopped: at the user's request (asked
//      between files) or at a failure, so that every copy named before
//      counts and is recorded.

#include "copyengine/CopyObserver.h"
#include "copyengine/MadeAhead.h"
#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ReadBack.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

class FolderCopy {
public:
    // With `filesOnly`, the source's sub-folders are passed over rather than
    // ending the copy as a file that cannot be opened.
    FolderCopy(QString sourceFolder, QString destFolder, CopyObserver& observer, bool filesOnly = false);

    // False when a copy failed its check after the flush: the command ends
    // there. A failed read, write or close, or a listing that fails, throws
    // its CFileException once what was copied before it is flushed.
    bool Run();
    // The user stopped it before every file was copied.
    bool Stopped() const { return m_stopped; }

private:
    enum class Result { copied, failed, checkFailed };
    // What a file of the name that a copy is to take holds.
    enum class Existing { sameBytes, otherBytes, theSourceItself };

    // A comparison read back while the copy goes on.
    struct Waiting {
        QString sourcePath;
        QString name;
        int number;  // of the name compared with
        CFileStatus opened;
        CContentHash::Digest digest;
        QString destPath;
    };

    int CountEntries();
    Result CopyEntry(const CFileFind& found, std::optional<MadeAhead>& ahead);
    Result CopyOneFile(const CFileFind& found);
    Result NameMadeAhead(const CFileFind& found, MadeAhead::Made& made);
    Result CopyFrom(CFile& source, const QString& name, int number, bool mayWait);
    Result NameCopy(CFile& source, CFile& dest, const QString& name, int number, const CContentHash::Digest& written);
    Result TakeCompared(bool all);
    Result CopyLater();
    bool FlushAndCheck();
    void Written(const QString& destPath, qint64 size, const CContentHash::Digest& digest);
    bool TakeChecked(bool all);

    Existing CompareExisting(const QString& destPath, CFile& source, std::optional<CContentHash::Digest>& digest);
    CContentHash::Digest HashSource(CFile& source);
    Result AlreadyThere(CFile& source, const QString& destPath, const CContentHash::Digest& digest);
    QString DestPathOf(const QString& name) const;
    Result Fail(CopyError error, const QString& path);

    const QString m_sourceFolder;
    const QString m_destFolder;
    const bool m_filesOnly;
    QString m_pattern;
    CopyObserver& m_observer;
    CFolderCache m_destFolders;
    CContentHash m_hash;
    // What this copy wrote, flushed and read back in batches.
    ReadBack::Queue m_checks;
    QList<CContentHash::Digest> m_digests;
    QStringList m_writtenPaths;
    qint64 m_batchBytes = 0;
    QElapsedTimer m_batchClock;
    bool m_checkFailed = false;
    bool m_stopped = false;
    // Files there of a card file's name and size, read back to be compared
    // while the copy goes on; those that held other bytes, to copy at the end.
    ReadBack::Queue m_compares;
    QList<Waiting> m_waiting;
    QList<qsizetype> m_copyLater;
    // The names in the destination when this copy started: a file for any
    // other name is written without a look first, and a name taken since
    // shows when the copy is named.
    QSet<QString> m_destNames;
    // Listed entries walked so far, those considered for making ahead, and
    // the places in the listing of those being made ahead, counted from 1.
    qsizetype m_walked = 0;
    qsizetype m_queuedTo = 0;
    std::deque<qsizetype> m_madeAhead;
    // One buffer for the whole folder; nothing is allocated per block.
    char m_buffer[4096];
};
