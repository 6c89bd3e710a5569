#pragma once

// One card file's copy, planned once before a byte of it is read: which
// destinations get a new copy, which compare a file there of its name while
// the copy goes on, which hold it already, and how its bytes reach the new
// copies. Every card file goes through one, whichever way it came.

#include "copyengine/MadeAhead.h"
#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DestinationCopy;

// The turn a card file is copied in.
enum class Turn {
    // In the listing's order: a file there of its name and size is read back
    // while the copy goes on, and the card's bytes count in the progress.
    inOrder,
    // At the end, once more, under the next number, into the one destination
    // whose file of its name held other bytes: whatever is there is compared
    // at once, and the bytes were counted in its first turn.
    again,
};

struct FilePlan {
    // How the card's bytes reach the new copies: read here, once for all
    // destinations, or read and written unnamed on the other thread already.
    enum class Read { here, madeAhead };
    struct Writer {
        DestinationCopy* dest;
        CFile* copy;  // written unnamed, for the destination to name
    };

    QString name;
    int number = 1;  // the first number its name may take
    Turn turn = Turn::inOrder;
    Read read = Read::here;
    std::unique_ptr<CFile> opened;          // read here: the card file, open
    std::unique_ptr<MadeAhead::Made> made;  // made ahead: its card file and copies

    // The destinations it is for, and what each does with it: a new copy,
    // a comparison with the file there of its name, or nothing, since the
    // file there holds its bytes.
    QList<DestinationCopy*> dests;
    QList<Writer> writers;
    QList<DestinationCopy*> comparers;
    QList<DestinationCopy*> holders;
    // The card file's fingerprint, once it was read.
    std::optional<CContentHash::Digest> digest;
    // Its first bytes, read already to find the day it was taken on: the
    // pass over it goes on after them.
    QByteArray head;

    CFile& Source() { return made ? made->source : *opened; }
};
