#pragma once

// What the copy of one folder (into one or more destinations) tells whoever shows it: the progress window, or
// a test or benchmark that records it. Called on the thread the copy runs on.

#include "filesystem/ContentHash.h"
#include "filesystem/File.h"

#include <QString>

enum class CopyPhase { copying, flushing, checking };

// Which side of a file could not be copied: its source cannot be read, or its
// copy cannot be made (or did not come back from the disk as it was read).
enum class CopyError { source, destination };

// A copy read back from its disk and found to hold what was read for it from
// its card file: the same bytes, whose fingerprint is `digest`.
struct CheckedCopy {
    QString path;    // the copy, an item path
    QString source;  // the card file it is a copy of, an item path
    // That card file as it was opened: its size and modification time.
    CFileStatus sourceStatus;
    CContentHash::Digest digest;
};

class CopyObserver {
public:
    // The entries to copy, then the entry index before each of them but the
    // last (the dot entries too).
    virtual void SetRange(int count) = 0;
    virtual void SetPos(int position) = 0;
    // What follows the copying: the flush, then the check of `total` copies,
    // of which `done` are checked so far.
    virtual void SetPhase(CopyPhase phase, int total) = 0;
    virtual void SetDone(int done) = 0;
    // The file the copy of this folder ends at. The copy goes on once this
    // returns, so the user can read about it while the copy waits.
    virtual void ReportError(CopyError error, const QString& path) = 0;

    // An entry of the source that is a link: it is never followed, so
    // nothing is copied for it, and the copy goes on.
    virtual void LinkNotCopied(const QString& path) { Q_UNUSED(path) }
    // A source file is being copied: its name and size as it was opened.
    virtual void FileStarted(const QString& name, qint64 size) { Q_UNUSED(name) Q_UNUSED(size) }
    // Bytes of the source files read since the last call.
    virtual void BytesDone(qint64 bytes) { Q_UNUSED(bytes) }
    // A destination stopped and takes no more files: `error` is the file
    // error the user was not told yet, null when ReportError told it.
    virtual void DestinationStopped(const QString& folder, const CFileException* error)
    {
        Q_UNUSED(folder) Q_UNUSED(error)
    }
    // A source file was copied whole, as it was when it was opened.
    virtual void SourceCopied(const QString& path, const CFileStatus& status) { Q_UNUSED(path) Q_UNUSED(status) }
    // A copy was read back from the disk and holds the bytes read for it: it
    // may be trusted.
    virtual void CopyChecked(const CheckedCopy& copy) { Q_UNUSED(copy) }

    // A file of the card was found already in the destination with its
    // bytes: nothing was written for it.
    virtual void FoundThere(const QString& path) { Q_UNUSED(path) }
    // Asked before each file and between the pieces of one: true once the
    // user stopped the copy, which then ends where it is, the file it was
    // writing thrown away.
    virtual bool StopRequested() { return false; }

protected:
    ~CopyObserver() = default;
};
