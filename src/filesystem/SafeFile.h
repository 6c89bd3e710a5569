#pragma once

// A file that appears under its name only once it is whole on stable
// storage: written under a hidden name in its folder, flushed, read back from
// the disk as it was written (its cached pages dropped first), then named,
// never in place of another file, and its name flushed too. One that falls
// short on the way is removed: nobody finds half of one under its name.
//
// The record of the checked copies is one; another kind of report is written
// the same way, in the format of its own.

#include "filesystem/ContentHash.h"

#include <QByteArray>

#include <functional>

class CSafeFile {
public:
    CSafeFile() = default;
    ~CSafeFile();  // an unnamed file is removed
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // Makes the hidden file in the native folder, "<folder>/<prefix><n>.part"
    // with the first n free, locked (flock) for as long as it is being
    // written. False when it cannot (Error() says why).
    bool Open(const QByteArray& folder, const QByteArray& hiddenPrefix);
    bool IsOpen() const { return m_fd >= 0; }
    // Appends the bytes whole; false, and no more written, once a write
    // failed.
    bool Write(const QByteArray& bytes);
    // What was written so far on stable storage; false once that failed.
    bool Sync();
    // Puts it on stable storage, reads it back and names it: the first of
    // nameFor(1), nameFor(2), ... (names in its folder) that is free, up to
    // 1000. False when any step failed: the file is then gone.
    bool Finish(const std::function<QByteArray(int n)>& nameFor);

    // Names a hidden file in the native folder as Finish does: 0, or the
    // errno; for one a program that was cut off left behind.
    static int NameHidden(const QByteArray& folder, const QByteArray& hidden,
                          const std::function<QByteArray(int n)>& nameFor, QByteArray* named);

    // Its native path once named, else empty.
    const QByteArray& Path() const { return m_path; }
    // The errno of the first failure, 0 when none.
    int Error() const { return m_error; }

private:
    bool Fail(int error);
    bool ReadBack();
    bool Name(const std::function<QByteArray(int n)>& nameFor);

    QByteArray m_folder;
    QByteArray m_hidden;  // the name it is written under
    QByteArray m_path;    // its name, once named
    CContentHash m_written;
    qint64 m_size = 0;
    int m_fd = -1;
    int m_error = 0;
};
