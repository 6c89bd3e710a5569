#pragma once

// The card's history: what the records of earlier Copy commands tell of a
// card's files. A record lists every copy that passed its check, with its
// XXH128 and its path (CCopyRecord); a card file is known by its name, size
// and modification time, and its copy bears the same name (or a numbered
// one beside another file of that name), size and time. So a copy the
// records name counts for a card file only while it is there with the card
// file's size and time and reads back with the recorded digest: the copies
// are read, never the card, which is the slow part.
//
// Records are the user's files: one that is cut off, edited by hand, written
// by another version or for the paths of another machine gives what of it
// still names such a copy, and nothing else; a line it cannot read is passed
// over, never a reason to doubt a card file.

#include "filesystem/ContentHash.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// A file of the card, as the copy would take it.
struct CardFile {
    QString name;  // its name in its folder
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds since the epoch
};

// A copy of a card file that a record tells of, and what is there now.
struct EarlierCopy {
    enum class State {
        there,         // with the card file's size and time (checked: with the recorded digest)
        changed,       // with the card file's size and time, but other bytes when read back
        another,       // of another size or time: as far as the record tells, the copy of
                       // another card file of that name (cameras reuse their names)
        gone,          // its folder is there, the copy is not
        notPluggedIn,  // its folder is not there: the disk is not plugged in, or the folder went
    };
    QByteArray native;  // the copy's path, as the record names it
    QString itemPath;   // where a drive holds it now; empty when none does
    CContentHash::Digest digest;
    QDate date;  // the day the command that checked it started
    State state = State::there;

    // The folder of the copy for people: its item path, or the native one
    // when no drive holds it now.
    QString FolderText() const;
};

namespace CardHistory {

// For each card file, in the order given, the copies the records in `folder`
// (the records' own when empty) tell of, as the disk shows them now without
// reading them: the oldest record first, a copy named in several once, with
// the day it was first checked. Records that killed commands left are taken
// up first. Any thread: it uses nothing of the drive table.
QList<QList<EarlierCopy>> Look(const QList<CardFile>& files, const QByteArray& folder = QByteArray());

// The copies with the item paths of where they are now, where a drive holds
// their folder; one that is `there` on no drive is taken for not plugged in. Uses the drive table:
// on the user-interface thread, or while it waits for the work.
void Locate(QList<EarlierCopy>& copies);

// The card file at the native path, as it is now (size 0 when it is not).
CardFile CardFileAt(const QByteArray& native);

// Reads back the copies that are `there`, several at once: one that does not
// give the recorded digest, or cannot be read, is `changed`.
void CheckAgain(const QList<EarlierCopy*>& copies);

}  // namespace CardHistory
