#pragma once

// The record of one Copy command: every copy that passed its check, with the
// XXH128 of its content and its path on disk, one line each, as `xxhsum -c`
// reads it. The user can check the copies again with it at any later time,
// after the card has been erased too.
//
// One file a command, in $XDG_STATE_HOME/tollivander/ (~/.local/state when
// that is not set), named by the command's start time in local time:
// "2026-12-16_14-03-27.xxh128", with "_2", "_3", ... added when a command of
// the same second has one already. Names sort in the order the commands
// started and need no quoting in a shell.
//
// Paths are written as they are on disk, byte for byte: xxhsum (0.8.1, as
// on Debian 12) takes everything after the hash and two spaces up to the end
// of the line as the path, spaces, backslashes, carriage returns and bytes
// that are not UTF-8 included. Only a newline cannot be written that way:
// later xxhsum versions read such a path escaped, but 0.8.1 reports that
// line as improperly formatted and still exits 0, so the copy would never be
// checked. A copy whose path holds one is left out and told (NotInRecord).
//
// The record is a CSafeFile: written under a hidden name as the copies are
// checked, each line as its copy passes, and named only once it is on stable
// storage and read back from the disk as written, so a record that the user
// is told of holds every line it claims. What a killed command leaves under
// its hidden name is taken up at the next start (TakeUpLeftovers). This
// class is the format alone.

#include "filesystem/ContentHash.h"
#include "filesystem/FileException.h"
#include "filesystem/SafeFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class CCopyRecord {
public:
    // Nothing is written before the first Add: a command that copied nothing
    // leaves no record.
    explicit CCopyRecord(const QDateTime& start);
    ~CCopyRecord();  // finishes the record
    CCopyRecord(const CCopyRecord&) = delete;
    CCopyRecord& operator=(const CCopyRecord&) = delete;

    // Adds the copy at the item path, which passed its check with this
    // digest. Callable from any thread that may use the file layer, from
    // several at once too; each line is written whole at once, and put on
    // stable storage within a second. False, with nothing written, when the
    // path has no native form; false too when the record cannot be made or
    // written, after which it takes no further lines (Error() says why).
    bool Add(const QString& itemPath, const CContentHash::Digest& digest);

    // Puts the record on stable storage, reads it back and names it; call it
    // once the command has ended. False when a line, the flush, the reading
    // back or the naming failed: the record is then gone.
    bool Finish();

    // The record's native path, for people; empty until Finish named it.
    QString Path() const;
    int Count() const;
    // The errno of the first failure, 0 when none, and the record's folder
    // (native, for people) that it concerns.
    int Error() const;
    QString ErrorFolder() const;
    // The same as the user is told it: none when the record was kept.
    std::optional<CFileException> Failure() const;
    // The copies (item paths) that checked and are not in the record, since
    // xxhsum cannot check their names.
    QStringList NotInRecord() const;

    // The folder of the records, native, made where missing; the folder
    // only where it is there already, for those that read it.
    static QByteArray Folder();
    static QByteArray ExistingFolder();
    // The records that killed commands left under their hidden names, in the
    // folder (the records' own when empty): each named as its command would
    // have named it, with its whole lines, or removed when it holds none. A
    // record that a program still writes is left to it. The records named.
    static QList<QByteArray> TakeUpLeftovers(const QByteArray& folder = QByteArray());
    // A command's start as a record's name gives it: "2026-12-16_14-03-27".
    static QByteArray Stamp(const QDateTime& start);
    // The n-th record's name of a start: the stamp, "_n" from the second on.
    static QByteArray NameOf(const QByteArray& stamp, int n);
    // The digest as xxhsum prints an XXH128: 32 lowercase hex digits, the
    // high half first.
    static QByteArray Hex(const CContentHash::Digest& digest);
    // One line of a record, its newline included.
    // Empty for a path that xxhsum cannot check.
    static QByteArray Line(const QByteArray& nativePath, const CContentHash::Digest& digest);

private:
    bool Open();
    bool NativePathOf(const QString& itemPath, QByteArray* native);
    bool WritePending();

    static constexpr qint64 kSyncEveryMs = 1000;
    QElapsedTimer m_synced;
    mutable std::mutex m_mutex;
    std::mutex m_pathMutex;  // for the folder found last
    QString m_lastFolder;
    QByteArray m_lastNative;
    QByteArray m_pending;  // whole lines not yet written
    QDateTime m_start;
    QByteArray m_folder;
    CSafeFile m_file;
    QStringList m_notInRecord;
    int m_count = 0;
    int m_error = 0;  // before the file was made
    bool m_finished = false;
};
