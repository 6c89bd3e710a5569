#pragma once

// One destination folder of a folder copy: everything the copy knows of it
// alone. Each destination names its copies itself (a file of the same name
// there is compared, and the copy takes the next free number where it holds
// other bytes), flushes its own disk and reads its own copies back from it.
// A destination that fails stops; the folder copy goes on with the others.
// Its steps never throw: a file error they meet becomes its outcome, which
// the folder copy settles.

#include "copyengine/CopyObserver.h"
#include "copyengine/FilePlan.h"
#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ReadBack.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class DestinationCopy {
public:
    DestinationCopy(QString folder, CopyObserver& observer);
    DestinationCopy(const DestinationCopy&) = delete;
    DestinationCopy& operator=(const DestinationCopy&) = delete;

    const QString& Folder() const { return m_folder; }
    // Stopped by a failure: it takes no more files.
    bool Stopped() const { return m_stopped; }
    CFolderCache& Folders() { return m_folders; }
    // The names the folder held when the copy started.
    void ListNames();
    bool HasName(const QString& name) const { return m_names.contains(name); }
    QString PathOf(const QString& name) const;

    // What became of it: it goes on; a step met a file error (Failure),
    // for the folder copy to settle; or it stopped, the user told why.
    enum class Outcome { goesOn, failed, stopped };
    Outcome State() const;
    // The failure, for the command to end with: what the destination wrote
    // before it is still flushed and checked.
    CFileException TakeFailure() { return *std::exchange(m_failure, std::nullopt); }

    // What this destination does with a card file, before it is read.
    enum class Plan { write, compareLater, alreadyThere, needsDigest, stopped };
    // The next name to take, from `number` on. A name listed at the start is
    // compared first: in its turn in order, a file there of the card file's
    // size is read back while the copy goes on; otherwise it is compared
    // now, which needs the card file's fingerprint (needsDigest until given).
    Plan PlanFor(const CFile& source, const QString& name, int number, Turn turn,
                 const std::optional<CContentHash::Digest>& digest);
    // The new file of a `write` plan, or false once the destination stopped.
    bool OpenNew();
    CFile& NewFile() { return m_new; }
    // A `write` plan's file (NewFile, or one made ahead) named, once written
    // whole; a name taken since is compared as in PlanFor.
    void NameNew(const CFile& source, CFile& copy, const CContentHash::Digest& written);
    // A `compareLater` plan queued with the card file's fingerprint.
    void QueueCompare(const QString& sourcePath, const CFileStatus& opened, const CContentHash::Digest& digest);
    // The comparisons read back by now (with `all`, every one): a file that
    // holds the card's bytes is its copy; the others, by card path and the
    // number compared with, are to be copied at the end.
    struct Later {
        QString sourcePath;
        QString name;
        int number;
        CFileStatus opened;
    };
    QList<Later> TakeCompared(bool all);
    // The copies read back by now; one that failed its check stops the
    // destination.
    void TakeChecked(bool all);

    // Ends the last batch: its flush starts. Also for a destination that
    // stopped: the copies it named before count, and the next copy finds
    // them.
    void EndWriting();
    // Waits for the flush of everything written.
    void WaitFlushed();
    qsizetype Written() const { return m_written.size(); }
    // Every copy read back and compared; `done` counts from `offset`.
    void CheckAll(int offset);

    // A file error of a step, kept as its outcome; one after it stopped is
    // not told.
    void Fail(const CFileException& error);
    // Ends this destination: the user is told why, and the command learns
    // which destination it was.
    void Stop(CopyError error, const QString& path);
    // The failure settled as this destination's alone.
    void StopForFailure();

private:
    void Stopping(const CFileException* error);
    void AddWritten(const CheckedCopy& copy);
    // What a file of the name holds.
    enum class Existing { sameBytes, otherBytes, theSourceItself };
    // What a file of the name holds; none when that needs the card file's
    // fingerprint and there is none, or when it failed the destination.
    std::optional<Existing> CompareExisting(const QString& destPath, const CFile& source,
                                            const std::optional<CContentHash::Digest>& digest);
    // The name the copy is to take.
    QString Leaf() const;
    // The copy takes the next number, false when it stopped the destination.
    bool NextNumber();
    // Nothing is written: the file there is the copy, and reading it was
    // its check.
    void AlreadyThere(const CFile& source, const CContentHash::Digest& digest);

    const QString m_folder;
    CopyObserver& m_observer;
    CFolderCache m_folders;
    bool m_stopped = false;
    std::optional<CFileException> m_failure;
    bool m_checkFailed = false;
    // The names in the folder when the copy started: a file for any other
    // name is written without a look first, and a name taken since shows
    // when the copy is named.
    QSet<QString> m_names;
    // The file being made: its name and number, and its file.
    QString m_name;
    int m_number = 1;
    QString m_destPath;
    CFile m_new;
    // What this destination was given, flushed and read back in batches.
    ReadBack::Queue m_checks;
    QList<CheckedCopy> m_written;  // to be checked
    qint64 m_batchBytes = 0;
    int m_doneOffset = 0;  // of this destination's checks among all
    QElapsedTimer m_batchClock;
    // Files there of a card file's name and size, read back to be compared
    // while the copy goes on.
    struct Waiting {
        Later later;
        CContentHash::Digest digest;
        QString destPath;
    };
    ReadBack::Queue m_compares;
    QList<Waiting> m_waiting;
};
