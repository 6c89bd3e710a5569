#pragma once

#include "filesystem/FileException.h"

class CContentHash;

#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

struct Location;

// Attribute bits of a status lookup.
enum : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
};

struct CFileStatus {
    unsigned m_attribute = 0;
    qint64 m_size = 0;
};

// The destination folders of one copy, kept open from one file to the next: a
// copy puts every file of a folder into the same one. A folder serves only
// while its path still leads to it. The copy that owns this closes them when
// it ends, so that no disk is held busy once it is over.
class CFolderCache {
public:
    CFolderCache();
    ~CFolderCache();
    CFolderCache(const CFolderCache&) = delete;
    CFolderCache& operator=(const CFolderCache&) = delete;

    struct Folder;

private:
    friend class CFile;
    // The folder that holds the entry; null with errno set when it cannot be
    // opened.
    std::shared_ptr<Folder> OpenFolderOf(const Location& loc);

    std::shared_ptr<Folder> m_last;
};

// The files that one Copy command has put in place, by identity (device and
// inode) rather than by name, so that the command never replaces its own
// work, also where the file system takes two names for one file.
class CCommittedFiles {
public:

private:
    friend class CFile;
    QSet<QPair<quint64, quint64>> m_files;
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
    ~CFile();  // closes quietly; a created file that was not closed is discarded
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeRead | shareDenyWrite: an existing regular file, for reading; the
    // program cannot open it for writing meanwhile.
    // modeCreate | modeWrite: a new content for the path, written aside and
    // put in place by Close, so a failed copy never leaves a partial file or
    // destroys the one it was to replace. Fails when the entry is a folder,
    // read-only, or open in this program.
    // False on failure, with the cause in *error when given. A writer opens
    // its folder through `folders` when given. With `committed`, a writer
    // never replaces a file that it holds (EEXIST), and Close adds the file
    // put in place to it.
    bool Open(const QString& path, unsigned flags, CFileException* error = nullptr,
              CFolderCache* folders = nullptr, CCommittedFiles* committed = nullptr);

    unsigned Read(void* buffer, unsigned count);
    void Write(const void* buffer, unsigned count);
    void Close();
    void Abort() noexcept;

    // A file open for reading was changed since it was opened: its size or
    // modification time differ, or the reads did not yield its size.
    bool HasChanged() const;

    QString GetFilePath() const { return m_path; }

    // Reads a written file back from its medium, not from memory, into the
    // hash: its cached pages are dropped first, so call it after the flush
    // that made them clean. 0, or the errno of the failure.
    static int ReadBack(const QString& path, CContentHash& hash);

    static bool GetStatus(const QString& path, CFileStatus& status);
    static void Remove(const QString& path);
    // Never replaces an existing entry; a change of letter case alone renames
    // also where the file system ignores case.
    static void Rename(const QString& oldPath, const QString& newPath);

    // Fault injection for tests: asked before every read, write, commit and
    // read of a read-back, on the thread that works the file; a non-zero
    // answer fails that step with this errno, and
    // otherBytes makes a read-back return other bytes than the file holds.
    enum class Step { read, write, commit, readBack };
    static constexpr int otherBytes = -1;
    using FaultHook = std::function<int(Step step, const QString& path)>;
    static void SetFaultHook(FaultHook hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};
