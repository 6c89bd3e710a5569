#pragma once

// The one pass over a card file: read to its end once, fingerprinted as its
// bytes pass, each piece written into every copy being made of it.

#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

// The threads that write a large file to several disks at once, one a disk,
// kept from one file to the next by whoever copies a folder: no thread and
// no buffer is made per file, and the writing never drains between files.
class DiskWriters {
public:
    DiskWriters();
    ~DiskWriters();  // stops the threads
    DiskWriters(const DiskWriters&) = delete;
    DiskWriters& operator=(const DiskWriters&) = delete;

    struct Impl;
    std::unique_ptr<Impl> d;  // started with the first such file
};

// `copies` may hold nulls, which are skipped. A copy whose write fails is
// handed to `failed` and written no more: null from then on; the card is
// read on while `failed` answers true. A failed read of the card throws. `read` is told the bytes of each
// piece read. Each copy is given the same pieces in the same order. A file
// that is written straight to its disk in pieces, going to more than one
// disk, is written to each disk by a thread of its own while the next piece
// is read, so the slowest disk sets the pace rather than their sum, by the
// threads of `writers` (or, without, threads made for this file); those
// copies are flushed before this returns. Otherwise the copies are written
// in turn on the calling thread. `head`, at most 1 MiB, is what was read of
// the card file before, its first bytes: it is the first piece, and the card
// is read on after it.
CContentHash::Digest ReadHashWrite(CFile& source, QList<CFile*>& copies, CContentHash& hash, char* buffer,
                                   unsigned size, const std::function<void(unsigned)>& read,
                                   const std::function<bool(qsizetype, const CFileException&)>& failed,
                                   DiskWriters* writers = nullptr, const QByteArray& head = QByteArray());
