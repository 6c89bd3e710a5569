#pragma once

// What CFile and CFolderCache keep behind their headers, shared by the files
// that open, read and write: File.cpp, FileRead.cpp, FileWrite.cpp and
// FolderCache.cpp.

#include "filesystem/Fd.h"
#include "filesystem/File.h"
#include "filesystem/ItemPath.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>

// Linux reads ahead this much of a file in any case.
constexpr off_t kReadAhead = 128 * 1024;

// The card is read in pieces of this size, however small the pieces the
// caller asks for.
constexpr size_t kReadPiece = 1 << 20;

// A new file is gathered in memory and written in pieces of this size. A file
// that fills one is large: its whole pieces go straight to the disk (O_DIRECT),
// which spares copying them into the page cache and writing them back later;
// a smaller file is written through the cache in one call when it is named.
constexpr size_t kWritePiece = CFile::kDirectWritePiece;
constexpr size_t kDirectAlign = 4096;

// Written through the cache, a large file is sent on to the disk in pieces of
// this size while the card is read on, so that the final flush finds little
// left to do.
constexpr off_t kWriteBehind = 8 << 20;

// An existing regular file, opened without waiting in case the entry is a
// pipe; for a file the flag changes nothing. A link is never followed: on a
// card it may lead anywhere.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

// A buffer that one file holds while it reads, or gathers what it writes: its
// own, so no other file's bytes can mix with its, whatever thread works it.
// Taken from the few kept from one file to the next, so nothing is allocated
// per file, and given back when the file lets it go, on whatever thread.
class PieceBuffer {
public:
    PieceBuffer() = default;
    ~PieceBuffer() { Release(); }
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;

    // Aligned for direct writes; null when memory is short.
    char* Take(size_t size);
    void Release();
    char* get() const { return m_data; }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

// An open folder that files are written into, shared by those files.
struct CFolderCache::Folder {
    Fd fd;
    QByteArray path;
    QString itemPath;
    // A file system run by a program (FUSE): a flush of the file system does
    // not reach that program, so each file is flushed on its own.
    bool userSpace = false;
};

struct CFile::Impl {
    int fd = -1;
    bool writing = false;

    // Reading: pieces of the file in a buffer it holds until its end is
    // read, and the file as it was when opened.
    CFileStatus opened;
    PieceBuffer piece;
    size_t pieceSize = 0;
    size_t pieceAt = 0;
    qint64 bytesRead = 0;

    // Writing: the destination's folder and the name the new file bears
    // until it is named, if any.
    std::shared_ptr<CFolderCache::Folder> dir;
    QByteArray leaf;      // the name it was opened for
    QByteArray tempName;
    PieceBuffer gathered;  // until it is flushed or named
    size_t gatheredSize = 0;
    bool direct = false;  // whole pieces go straight to the disk
    off_t written = 0;    // bytes written to the file so far
    off_t sentOn = 0;     // of these, bytes handed on to the disk
    qint64 mtime = -1;    // nanoseconds since the epoch, given when named

    int OpenForReading(int openedFd);
    int OpenForWriting(const Location& loc, const QString& itemPath, CFolderCache* folders);
    int CreateContent();
    int WriteOut(const char* data, size_t size);
    int WriteGathered(bool all);
    int Name(const char* leaf);
};
