#pragma once

// Files read back from their medium rather than from memory, to check a copy
// against what was read for it: their cached pages are passed by (direct
// reads) or dropped first, so a file is read only after the flush that made
// them clean. Several reads are in flight at once, across files and within a
// large one, so the disk is never left waiting.

#include "filesystem/ContentHash.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct ReadBackItem {
    QString path;  // item path
    qint64 size;   // as written: a file found longer or shorter reads as other bytes
};

struct ReadBackResult {
    int error = 0;  // errno of a file that could not be read back
    CContentHash::Digest digest;
};

namespace ReadBack {

constexpr int kDefaultDepth = 16;

using Done = std::function<bool(qsizetype index, const ReadBackResult& result)>;

// Copies checked while the copy goes on. Files are added as they are named,
// in batches; a batch is flushed to its disk (Fs::SyncFolder of the folder)
// on a thread of its own and then read back, while the caller copies the
// next. Results come back on the calling thread, in the order the files were
// added.
class Queue {
public:
    // `folder` is the item path flushed before a batch is read; with none,
    // the files are on their disk already.
    explicit Queue(const QString& folder = QString(), int depth = kDefaultDepth);
    ~Queue();  // stops reading, and waits for its threads
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void Add(const ReadBackItem& item);
    // The files added since the last batch are flushed, then read.
    void EndBatch();
    // Ends the batch and waits until every file added is flushed; false when
    // a flush failed. Once the reading was stopped (a `done` that returned
    // false, a failed flush) nothing more is flushed, and it returns at once.
    bool WaitFlushed();
    qsizetype Size() const;

    // Calls `done` for the results ready now, in order, and with `all` first
    // ends the batch and waits for every file added. False when `done`
    // returned false, which stops the reading, or a flush failed.
    bool Deliver(const Done& done, bool all);
    // The errno of a flush that failed, 0 when none did.
    int FlushError() const;

private:
    struct Shared;
    std::unique_ptr<Shared> d;
};

// Reads the files with up to `depth` reads in flight and calls `done` for each
// on the calling thread, in list order, as soon as it and every file before
// it are read. Reading ends early when `done` returns false.
void Run(const QList<ReadBackItem>& items, const Done& done, int depth = kDefaultDepth);

// One file, read the same way.
ReadBackResult One(const ReadBackItem& item);

}  // namespace ReadBack
