#pragma once

// A journal of temporaries read as input: it names files to remove, and
// anyone may have put a file where journals are kept. Only what this program
// writes into a journal is acted on, and only on files of its own making:
// a temporary's name, or a reservation the journal recorded as made, still
// empty and still that file, each inside a folder the journal's own command
// wrote to. Anything else is left alone, and the journal kept.

#include <QByteArray>
#include <QList>
#include <QSet>

namespace TemporaryFiles {

struct JournalEntries {
    // The folders the journal's command wrote into (native paths).
    QSet<QByteArray> folders;
    QList<QByteArray> temporaries;
    struct Reservation {
        QByteArray path;
        qint64 noted = 0;   // seconds, when it was noted, before it was made
        bool made = false;  // recorded with the identity it was made with
        quint64 device = 0;
        quint64 inode = 0;
        qint64 mtime = 0;  // seconds: a disk mounted again gives its files new numbers
        bool taken = false;
    };
    QList<Reservation> reservations;
    // Every line one this program writes: a journal with any other is none
    // of its own, and nothing it names is acted on.
    bool wellFormed = true;
    // The last line has no end: the program was cut off while writing it,
    // and it names nothing; the journal is kept.
    bool cutShort = false;

    bool InWrittenFolder(const QByteArray& path) const;
    // The reservation of `path` that was made and not yet taken or given up.
    bool IsPending(const QByteArray& path) const;
};

// The reservations this program is making now, each from before it is noted
// until it is taken or given up: no clean-up of its own journal takes one
// for a leftover.
class Reserving {
public:
    explicit Reserving(const QByteArray& path);
    ~Reserving();
    Reserving(const Reserving&) = delete;
    Reserving& operator=(const Reserving&) = delete;

private:
    QByteArray m_path;
};
bool IsBeingReserved(const QByteArray& path);

// The lines of a journal.
JournalEntries ParseJournal(const QByteArray& content);

// The lines a journal is written in.
QByteArray FolderLine(const QByteArray& folder);
QByteArray ReservedLine(const QByteArray& path, qint64 now);
QByteArray MadeLine(const QByteArray& path, quint64 device, quint64 inode, qint64 mtime);

// A journal opened for reading: without waiting (a pipe there never hangs),
// without following a link, and only when it is a regular file of the
// user's. -1 otherwise.
int OpenJournalToRead(const char* path);
// Its content, from the start; at most a size no journal reaches.
QByteArray ReadJournal(int fd);

// What became of one entry when its journal was cleaned up.
enum class Outcome {
    removed,  // it was a leftover, and is gone now
    gone,     // nothing of it is left there: named, taken or removed before
    stays,    // left alone: not the program's, not reachable (a disk away), or in use
};
// `busy` tells a reservation that a copy of this program is making now.
Outcome CleanUpTemporary(const JournalEntries& journal, const QByteArray& path);
Outcome CleanUpReservation(const JournalEntries& journal, const JournalEntries::Reservation& reservation);
// Every entry of the journal cleaned up; true when nothing of it is left and
// the journal may go.
bool CleanUp(const JournalEntries& journal, bool (*busy)(const QByteArray& path));

}  // namespace TemporaryFiles
