#pragma once

// One checked destination of a Copy command: all the command knows of it,
// from its check mark to what became of it.

#include "trees/TreeHandle.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Destination {
    // The checked item, listed afresh after each folder. A refresh of a
    // checked folder above it replaces the items below, so it may be gone
    // by then: its path still names it.
    HTREEITEM item;
    QString path;  // the folder written, as an item path
    // The disk it is on; 0 when not known: it counts as a disk of its own.
    quint64 disk = 0;
    // On the card itself, which the user chose to copy to all the same: it
    // holds no copy that outlives the card.
    bool onCard = false;
    // On a desktop share, whose flush reaches no storage the program can
    // see: its copies read back may yet be lost.
    bool share = false;
    // The copies read back from it and found to hold what was read.
    qint64 checked = 0;
    // Into a folder for each day: those that hold its copies, as item paths,
    // in the order they came.
    QStringList days;
    // It stopped while the others went on, and why, as the user was told;
    // `failedAs` says in which order the destinations failed, from 1.
    int failedAs = 0;
    QString why = QString();
    QString reason = QString();  // the same in a few words: "the disk was removed"

    bool GoesOn() const { return failedAs == 0; }
};

// The item paths of the destinations, in the order they were checked.
inline QStringList PathsOf(const QList<Destination>& destinations)
{
    QStringList paths;
    for (const Destination& dest : destinations)
        paths.append(dest.path);
    return paths;
}
