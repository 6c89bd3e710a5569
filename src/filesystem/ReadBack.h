#pragma once

// Files read back from their medium rather than from memory, to check a copy
// against what was read for it: their cached pages are passed by (direct
// reads) or dropped first, so call this after the flush that made them
// clean. Several reads are in flight at once, across files and within a
// large one, so the disk is never left waiting.

#include "filesystem/ContentHash.h"

#include <QList>
#include <QString>

#include <functional>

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

// Reads the files with up to `depth` reads in flight and calls `done` for each
// on the calling thread, in list order, as soon as it and every file before
// it are read. Reading ends early when `done` returns false.
void Run(const QList<ReadBackItem>& items, const std::function<bool(qsizetype, const ReadBackResult&)>& done,
         int depth = kDefaultDepth);

// One file, read the same way.
ReadBackResult One(const ReadBackItem& item);

}  // namespace ReadBack
