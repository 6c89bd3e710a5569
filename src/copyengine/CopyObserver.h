#pragma once

// What the copy of one folder tells whoever shows it: the progress window, or
// a test or benchmark that records it. Called on the thread the copy runs on.

#include <QString>

enum class CopyPhase { copying, flushing, checking };

// Which side of a file could not be copied: its source cannot be read, or its
// copy cannot be made (or did not come back from the disk as it was read).
enum class CopyError { source, destination };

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

protected:
    ~CopyObserver() = default;
};
