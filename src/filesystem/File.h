#pragma once

#include "filesystem/FileException.h"
#include "filesystem/FileFind.h"

#include <QString>

#include <functional>
#include <memory>

struct Location;

// Attribute bits of a status lookup.
enum : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    // The name is a symbolic link, never followed to read or list what it
    // points to; the other bits are those of what it points to, or of the
    // link itself when that is gone. A listing's own status has no other
    // bits: it never looks through the link.
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
};

struct CFileStatus {
    unsigned m_attribute = 0;
    qint64 m_size = 0;
    qint64 m_mtime = 0;  // nanoseconds since the epoch
    // The file itself, whatever name leads to it.
    quint64 m_device = 0;
    quint64 m_inode = 0;

    // A folder, and not a link to one: the only kind that is ever listed.
    bool IsFolder() const
    {
        return (m_attribute & FILE_ATTRIBUTE_DIRECTORY) && !(m_attribute & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    // A link that leads to a folder: followed only on the destination side.
    bool IsFolderLink() const
    {
        return (m_attribute & FILE_ATTRIBUTE_DIRECTORY) && (m_attribute & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    bool IsSameFile(const CFileStatus& other) const
    {
        return m_device == other.m_device && m_inode == other.m_inode;
    }
};

// The destination folders of one copy, kept open from one file to the next: a
// copy puts every file of a folder into the same one. The copy that owns this
// closes them when it ends, so that no disk is held busy once it is over.
class CFolderCache {
public:
    CFolderCache();
    ~CFolderCache();
    CFolderCache(const CFolderCache&) = delete;
    CFolderCache& operator=(const CFolderCache&) = delete;

    struct Folder;

    // The folder `other` opened last, kept open here too: another thread
    // writes into it through this cache without looking its path up again.
    void Share(const CFolderCache& other) { m_last = other.m_last; }

private:
    friend class CFile;
    // The folder that holds the entry; null with errno set when it cannot be
    // opened.
    std::shared_ptr<Folder> OpenFolderOf(const Location& loc, const QString& itemPath);
    // The entry's place in the folder last opened, found without going
    // through the drive table again: false when it is in another folder.
    bool LocateInLast(const QString& itemPath, Location* loc) const;

    std::shared_ptr<Folder> m_last;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
    };

    CFile();
    ~CFile();  // closes quietly; a created file that was not named is discarded
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeRead | shareDenyWrite: an existing regular file, for reading; the
    // program cannot open it for writing meanwhile.
    // modeCreate | modeWrite: a new file for the path, written aside and
    // named by Close, so a failed copy never leaves a partial file. It never
    // takes the place of anything: Close fails with EEXIST (access denied)
    // when an entry of that name exists by then.
    // False on failure, with the cause in *error when given. A writer opens
    // its folder through `folders` when given.
    bool Open(const QString& path, unsigned flags, CFileException* error = nullptr,
              CFolderCache* folders = nullptr);
    // The current entry of a directory search, for reading: opened in the
    // folder the search has open.
    bool Open(const CFileFind& found, unsigned flags, CFileException* error = nullptr);
    // An entry further on in a search, for reading, on any thread.
    bool Open(const CFileFind::Upcoming& entry, unsigned flags);
    // As Open with modeCreate | modeWrite, for a thread other than the one
    // that looks paths up: only in the folder `folders` has open, never
    // through the drive table. False (EXDEV) for a path in any other folder.
    bool OpenNewInFolder(const QString& path, CFolderCache& folders);

    // Whatever the size of the pieces asked for, the disk is read and written
    // in large ones underneath.
    unsigned Read(void* buffer, unsigned count);
    void Write(const void* buffer, unsigned count);
    // A file this large (or larger) is written in pieces straight to its
    // disk, each Write that fills one waiting for it. A smaller one is
    // gathered whole in memory and written through the cache in one call
    // when it is flushed or named (files made ahead rely on it:
    // MadeAhead::kMaxSize). A file gathers in a buffer of its own, so it
    // may be written on any thread, one at a time.
    static constexpr unsigned kDirectWritePiece = 4u << 20;
    // The device a file open for writing is on (st_dev); 0 if unknown.
    quint64 Device() const;
    // Reading starts again from the beginning.
    void SeekToBegin();
    // A new file's bytes written out of its buffer, which it gives back;
    // nothing more is written to it then, and it is only to be named.
    void Flush();
    // Names a new file (and throws when that fails, the file then discarded)
    // or closes a file being read.
    void Close();
    // Names a new file `path`, in the folder it was opened in: 0, or the
    // errno of the failure. On EEXIST the name is taken and the file stays
    // unnamed, for another name or Abort.
    int Commit(const QString& path);
    void Abort() noexcept;
    // A new file takes this modification time, in nanoseconds since the
    // epoch, once its last byte is written (to the precision of its file
    // system): a copy of a picture keeps the time it was taken, which people
    // sort by.
    void SetModificationTime(qint64 nsecs);

    // A file open for reading was changed since it was opened: its size or
    // modification time differ, or the reads did not yield its size.
    bool HasChanged() const;
    // A file open for reading as it was when it was opened.
    const CFileStatus& OpenedStatus() const;

    QString GetFilePath() const { return m_path; }

    // The entry itself: a link is told as a link, never followed, but for
    // the drive's root, which is whatever folder the drive stands for.
    static bool GetStatus(const QString& path, CFileStatus& status);
    static void Remove(const QString& path);
    // Never replaces an existing entry; a change of letter case alone renames
    // also where the file system ignores case.
    static void Rename(const QString& oldPath, const QString& newPath);

    // Fault injection for tests: asked before every read, write, commit and
    // read of a read-back, on the thread that works the file, never on two
    // threads at once; a non-zero answer fails that step with this errno,
    // and otherBytes makes a read-back return other bytes than the file
    // holds. Asked too, for a test that kills the program there, once a new
    // file's temporary name was made (created, with the folder's path) and
    // once an empty file reserves a copy's name where the file system has no
    // hard links (reserved, with the reserved name's native path).
    enum class Step { read, write, commit, readBack, created, reserved };
    static constexpr int otherBytes = -1;
    using FaultHook = std::function<int(Step step, const QString& path)>;
    static void SetFaultHook(FaultHook hook);
    static int InjectedFault(Step step, const QString& path);

private:
    struct Impl;
    // What a call needs the file open for; a file being written takes bytes
    // (gathering) until it is flushed.
    enum class Use { reading, writing, gathering };
    bool IsOpenFor(Use use) const;
    void Expect(Use use) const;  // throws EBADF unless open for `use`
    template <class OpenFn>
    bool Start(const QString& path, CFileException* error, OpenFn&& open);

    std::unique_ptr<Impl> d;
    QString m_path;
};
