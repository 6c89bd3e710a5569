#pragma once

// The pass over the checked sources before the first file is written: the
// command's files and bytes, and whether each destination volume has room
// for what goes to it.

#include <QString>
#include <QStringList>

struct PreFlight {
    qint64 files = 0;  // of the checked sources, each counted once
    qint64 bytes = 0;
    // The first destination volume without room enough: the question to ask
    // ("... Copy anyway?") and, for telling later, the same without the
    // question. Empty when every volume has room or its room is not known.
    QString question;
    QString shortOfRoom;
    // A destination where a copy cut off would leave temporaries that no
    // journal tells: the question, and the same without it.
    QString journalQuestion;
    QString noJournal;
};

// Destinations on one volume add up. A file of the same name and size there
// already is taken for the copy itself, which then needs no room; every
// other copy takes whole blocks of its volume.
// A destination that takes no unnamed files (a card, most FUSE file systems)
// needs the journal of temporaries, which the user hears of when it cannot be
// kept anywhere.
PreFlight CheckBeforeCopy(const QStringList& sources, const QStringList& dests);
