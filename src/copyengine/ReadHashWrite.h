#pragma once

// The one pass over a card file: read to its end once, fingerprinted as its
// bytes pass, each piece written into every copy being made of it.

#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QList>

#include <functional>

// `copies` may hold nulls, which are skipped. A copy whose write fails is
// handed to `failed` (which may rethrow) and written no more: null from then
// on. A failed read of the card throws. `read` is told the bytes of each
// piece read. The copies are written in turn on the calling thread, each
// given the same pieces in the same order: the file layer gathers a
// thread's writes in one buffer, which they then share.
CContentHash::Digest ReadHashWrite(CFile& source, QList<CFile*>& copies, CContentHash& hash, char* buffer,
                                   unsigned size, const std::function<void(unsigned)>& read,
                                   const std::function<void(qsizetype, const CFileException&)>& failed);
