#pragma once

// What one Copy command did, gathered as its folder copies report it: what the
// user is told when it ends, and what the card is compared with afterwards.

#include "copy/Destination.h"
#include "copy/SourceFiles.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

struct CommandReport {
    QElapsedTimer clock;  // started with the command
    // What the checked sources held before the first file was written, each
    // file counted once, and the copies the command is to make of them.
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 copies = 0;
    // The checked destinations, in the order they were checked.
    QList<Destination> destinations;
    // The card's files that were copied, as they were when read.
    QList<SourceFile> copied;
    // Copies read back from the disk and found to hold what was read, and
    // of them those found there already, for which nothing was written.
    qint64 checked = 0;
    qint64 foundThere = 0;
    // The card's files whose checked copies from earlier commands count, in
    // other folders than the destinations (read back now), and those
    // folders; why earlier copies of others did not count.
    qint64 elsewhere = 0;
    QStringList elsewhereFolders;
    QStringList copiedAgain;
    // Every file of every checked folder was copied and checked.
    bool complete = true;
    // What ended the command short, as the user was told, or what kept a
    // copy from counting.
    QString stoppedBy;
    // Where the checked copies are listed for xxhsum -c; empty when none,
    // or when the record could not be written, read back and named: then
    // why, as the user is told it.
    QString recordPath;
    QString recordError;
    // Checked copies that the record leaves out: xxhsum cannot check their
    // names (item paths).
    QStringList notInRecord;
    // "Not copied: ..." for folders of the card left out of the command, and
    // the same in one phrase: "2 files (419.4 MB) in e:\PRIVATE\M4ROOT\CLIP".
    QStringList leftOut;
    QString notCopied;
    qint64 notCopiedFiles = 0;
    // The links met in the checked sources (item paths), never followed and
    // not copied; no failure, but the user is told of each.
    QStringList links;

    void Fail(const QString& why)
    {
        if (complete)
            stoppedBy = why;
        complete = false;
        ++failures;
    }
    // A destination stopped: the command went on with the others.
    void FailDestination(const QString& path, const QString& why, const QString& reason = QString());
    // The destination of an item path, or null.
    Destination* DestinationAt(const QString& path);
    // The destinations on the card itself (item paths), which the user chose
    // to copy to all the same: they hold no copy that outlives the card.
    QStringList OnCard() const;
    // The destinations that stopped, in the order they did.
    QList<Destination> FailedDestinations() const;
    // Every failure was a destination's, and at least one destination holds
    // every file.
    bool OnlyDestinationsFailed() const;
    // The destinations that hold every file, checked.
    QStringList WholeDestinations() const;
    // The disks that hold them, two destinations on one disk counted once.
    int WholeDisks() const;

    int failures = 0;
    int destinationFailures = 0;
};

// "a", "a and b", "a, b and c".
QString JoinedList(const QStringList& items);

// Whether the copy is complete: what the panel under the trees is called.
QString SummaryText(const CommandReport& report);
// The desktop notification's title when the command ends: the verdict itself,
// "The card can be erased" or "Do not erase the card", and why in its body.
QString NotificationTitle(const CommandReport& report);
// Every file of the card has a checked copy: the command copied all it was to
// copy, and no file of the card was left out.
bool CanErase(const CommandReport& report);
// Whether the card can be erased, and the lines that say why.
QString AnswerText(const CommandReport& report);
QStringList DetailLines(const CommandReport& report);
// The lines, then the answer.
QString BodyText(const CommandReport& report);
// Where the record is, or why there is none, and the copies it leaves out.
QStringList RecordLines(const CommandReport& report);
// "1 link on the card was not copied: e:\DCIM\100TEST\evil.JPG", or empty.
QString LinksText(const QStringList& links);
void NotifyCommandEnd(const CommandReport& report);
// The same with an action the user may choose on it, where the desktop shows
// actions; `chosen` runs then, unless `context` is gone.
void NotifyCommandEnd(const CommandReport& report, const QString& actionLabel, QObject* context,
                      std::function<void()> chosen);
