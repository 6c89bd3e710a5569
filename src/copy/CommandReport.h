#pragma once

// What one Copy command did, gathered as its folder copies report it: what the
// user is told when it ends, and what the card is compared with afterwards.

#include "copy/SourceFiles.h"

#include <QList>
#include <QString>

struct CommandReport {
    // The card's files that were copied, as they were when read.
    QList<SourceFile> copied;
    // Copies read back from the disk and found to hold what was read.
    int checked = 0;
    // Every file of every checked folder was copied and checked.
    bool complete = true;
};
