#pragma once

// The file-system services. Everything above this layer names entries by item
// paths ("e:\DCIM\100PHOTO"); only this layer turns them into native paths,
// through the drive table, and only this layer talks to the OS.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <exception>
#include <functional>
#include <memory>

// Attribute bits of a status lookup.
enum : unsigned {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
};

// A failed file operation, as the framework reports it.
class CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException() = default;
    CFileException(int cause, int osError, const QString& fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }

    // The cause's text with the file name put in for %1.
    QString GetErrorMessage() const;
    const char* what() const noexcept override { return "file exception"; }

    static int OsErrorToCause(int osError);
    [[noreturn]] static void ThrowOsError(int osError, const QString& fileName);

    int m_cause = none;
    int m_lOsError = 0;
    QString m_strFileName;
};

struct CFileStatus {
    unsigned m_attribute = 0;
    qint64 m_size = 0;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        shareExclusive = 0x0010,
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
    // False on failure, with the cause in *error when given.
    bool Open(const QString& path, unsigned flags, CFileException* error = nullptr);

    unsigned Read(void* buffer, unsigned count);
    void Write(const void* buffer, unsigned count);
    void Close();
    void Abort() noexcept;

    QString GetFilePath() const { return m_path; }

    static bool GetStatus(const QString& path, CFileStatus& status);
    static void Remove(const QString& path);
    // Never replaces an existing entry; a change of letter case alone renames
    // also where the file system ignores case.
    static void Rename(const QString& oldPath, const QString& newPath);

    // Fault injection for tests: asked before every read, write and commit;
    // a non-zero answer fails that step with this errno.
    enum class Step { read, write, commit };
    using FaultHook = std::function<int(Step step, const QString& path)>;
    static void SetFaultHook(FaultHook hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};

// The directory search. FindFile takes "folder\*" or "folder\*.*" (every entry
// of the folder, "." and ".." first unless the folder is a drive root) or the
// path of one entry. After FindFile no entry is current; each FindNextFile
// makes the next one current and returns false when that one is the last,
// which is still to be handled.
class CFileFind {
public:
    CFileFind();
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    bool FindFile(const QString& pattern);
    bool FindNextFile();
    void Close();

    bool IsDots() const;
    bool IsDirectory() const;
    QString GetFileName() const;
    QString GetFilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The runtime's folder calls: 0 on success, -1 with errno set.
namespace crt {
int _wmkdir(const QString& path);
int _wrmdir(const QString& path);
}  // namespace crt

// The type of the drive whose root is given as "x:\".
unsigned GetDriveTypeW(const QString& root);

namespace Fs {

// Reads the drive table again (new volumes take free letters; a letter keeps
// its volume for the whole run).
void RefreshDrives();

// The native path of an item path; false when the drive is unknown or a
// component does not name a single entry.
bool ToNativePath(const QString& itemPath, QByteArray* native);

// Puts everything written below the folder's file system on stable storage.
void SyncFolder(const QString& itemPath);

}  // namespace Fs
