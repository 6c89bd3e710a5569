/*
 * Turns the counts and texts gathered during a copy into what the user reads: a summary, the
 * answer whether the card can be erased, the lines that explain it, and a desktop notification.
 * The report's methods sort its destinations into those that stopped, those that hold every file
 * and those on the card; the free functions read the report and build sentences from these. One
 * test, CanErase, stands behind the title, the answer and the urgency, so they agree. The command
 * fills the report in stages, and the texts hold only once the last of them, the record and the
 * files left out, is entered.
 */
#include "copy/CommandReport.h"

#include "copy/CardItself.h"
#include "copy/ProgressLine.h"
#include "filesystem/NativeName.h"
#include "framework/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSet>

#include <algorithm>

namespace {

// Each step rounds to the nearest unit before the next limit is tested, so "60 seconds" or "60
// minutes" never shows: 59,500 ms becomes 60 seconds and is told as "1 minute".
QString Duration(qint64 msecs)
{
    // Adding 500 rounds to the nearest second, and the lower bound of 1 keeps a very short copy
    // from being told as "0 seconds".
    const qint64 seconds = qMax<qint64>(1, (msecs + 500) / 1000);
    if (seconds < 60)
        return (seconds == 1 ? QCoreApplication::translate("CommandReport", "1 second") : QCoreApplication::translate("CommandReport", "%L1 seconds").arg(seconds));
    // Minutes are rounded from the rounded seconds: 89 gives 1 minute, 90 gives 2.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return (minutes == 1 ? QCoreApplication::translate("CommandReport", "1 minute") : QCoreApplication::translate("CommandReport", "%L1 minutes").arg(minutes));
    // From 3,570 seconds on, minutes reach 60 and are split: 60 gives "1 h 0 min", 135 gives "2 h
    // 15 min".
    return QCoreApplication::translate("CommandReport", "%L1 h %L2 min").arg(minutes / 60).arg(minutes % 60);
}

// More links or copies than this are counted, not named.
constexpr qsizetype kLinksNamed = 10;

// The first paths of a list, for people, and how many more there are.
QString Named(const QStringList& paths)
{
    QStringList named;
    // mid() stops at the end of a shorter list, so a list of any length, even an empty one, can be
    // passed.
    for (const QString& path : paths.mid(0, kLinksNamed))
        named << NativeName::Display(path);
    const QString list = named.join(QStringLiteral(", "));
    // Exactly ten paths are a whole list; the count below is then at least 1. Twelve paths give
    // ten names "and 2 more".
    if (paths.size() <= kLinksNamed)
        return list;
    return QCoreApplication::translate("CommandReport", "%1 and %L2 more").arg(list).arg(paths.size() - kLinksNamed);
}

// Where the copies of earlier commands are that count, for people.
QString ElsewhereFolders(const CommandReport& report)
{
    QStringList folders;
    for (const QString& folder : report.elsewhereFolders)
        folders << NativeName::Display(folder);
    return JoinedList(folders);
}

// "3 new files copied to c:\Pictures\Day2 and checked; the other 10 are in
// c:\Pictures\Day1 (checked again now)."
QString ElsewhereLine(const CommandReport& report, const QString& where)
{
    // Used for a complete copy with a single destination. Only then do files, which counts the
    // card's files, and foundThere, which counts copies over all destinations, measure the same
    // thing and can be subtracted below.
    const QString folders = ElsewhereFolders(report);
    // With no files left for this command, every file of the card it covers is among the earlier
    // copies, so elsewhere is the full number and there is no first half to tell.
    if (report.files == 0)
        //: %1 is the destination, %3 the folders that hold the copies of earlier commands.
        return QCoreApplication::translate("CommandReport", "Nothing new to copy to %1: all %L2 files are in %3 (checked again now).")
            .arg(where)
            .arg(report.elsewhere)
            .arg(folders);
    // Those there already (a copy that goes on) are no new files.
    const qint64 fresh = report.files - report.foundThere;
    // With 5 files, 2 of them found there and 10 elsewhere, the sentence grows to "3 new files
    // copied to ... and checked, 2 more were there already; the other 10 are in ...".
    QString copied = fresh == 1
        ? QCoreApplication::translate("CommandReport", "1 new file copied to %1 and checked").arg(where)
        : QCoreApplication::translate("CommandReport", "%L1 new files copied to %2 and checked").arg(fresh).arg(where);
    if (report.foundThere > 0)
        copied = report.foundThere == 1
            ? QCoreApplication::translate("CommandReport", "%1, 1 more was there already").arg(copied)
            : QCoreApplication::translate("CommandReport", "%1, %L2 more were there already").arg(copied).arg(report.foundThere);
    const QString others = report.elsewhere == 1
        ? QCoreApplication::translate("CommandReport", "the other one is in %1 (checked again now)").arg(folders)
        : QCoreApplication::translate("CommandReport", "the other %L1 are in %2 (checked again now)").arg(report.elsewhere).arg(folders);
    //: Two halves of one sentence: what was copied now, and where the others are.
    return QCoreApplication::translate("CommandReport", "%1; %2.").arg(copied, others);
}

// Why copies of earlier commands did not count, the first few.
QStringList CopiedAgainLines(const QStringList& lines)
{
    // The lines come in as finished sentences. Five of them give the first three and a closing
    // line that counts the other 2; three or fewer are shown as they are.
    constexpr qsizetype kNamed = 3;
    QStringList shown = lines.mid(0, kNamed);
    if (lines.size() > kNamed)
        shown << QCoreApplication::translate("CommandReport", "%L1 more files copied again, as their earlier copies no longer count.")
                     .arg(lines.size() - kNamed);
    return shown;
}

// Each desktop share that holds checked copies.
QStringList ShareLines(const CommandReport& report)
{
    QStringList lines;
    for (const Destination& dest : report.destinations) {
        // A share without a checked copy gets no line, as there is nothing on it whose storage
        // could be in doubt.
        if (dest.share && dest.checked > 0)
            lines << QCoreApplication::translate("CommandReport", "%1 is a desktop share: its copies were read back, "
                                                                  "but the share cannot confirm they are stored.")
                         .arg(NativeName::Display(dest.path));
    }
    return lines;
}

}  // namespace

// Grows the text from the left with translatable patterns, so that a language can bring its own
// separators and word for "and".
QString JoinedList(const QStringList& items)
{
    // Joining a list of none or one gives an empty string or the item itself, and first() and
    // last() below need an item to return.
    if (items.size() < 2)
        return items.join(QString());
    QString text = items.first();
    // Takes the items between the first and the last, none when there are two. For a, b and c it
    // makes "a, b", and the last step adds "and c".
    for (qsizetype i = 1; i + 1 < items.size(); ++i)
        text = QCoreApplication::translate("CommandReport", "%1, %2").arg(text, items.at(i));
    return QCoreApplication::translate("CommandReport", "%1 and %2").arg(text, items.last());
}

// Leaves failures and complete alone: the caller reports the same stop through Fail() as well.
// OnlyDestinationsFailed compares the two counts, so a stop entered here without its Fail(), or
// the other way round, changes its answer.
void CommandReport::FailDestination(const QString& path, const QString& why, const QString& reason)
{
    ++destinationFailures;
    if (Destination* dest = DestinationAt(path)) {
        // The running count doubles as an order number, 1 for the first destination that stopped,
        // by which FailedDestinations sorts.
        dest->failedAs = destinationFailures;
        dest->why = why;
        dest->reason = reason;
    }
}

// Compares whole item paths exactly, so a path inside a destination finds nothing; callers cut the
// file name, and a day folder, off first. The pointer leads into the list itself and must not be
// kept while destinations are added or removed.
Destination* CommandReport::DestinationAt(const QString& path)
{
    for (Destination& dest : destinations) {
        if (dest.path == path)
            return &dest;
    }
    return nullptr;
}

QStringList CommandReport::OnCard() const
{
    QStringList onCard;
    for (const Destination& dest : destinations) {
        if (dest.onCard)
            onCard.append(dest.path);
    }
    return onCard;
}

// Returns copies, so sorting them leaves the report's own list in the order the destinations were
// checked.
QList<Destination> CommandReport::FailedDestinations() const
{
    QList<Destination> failed;
    for (const Destination& dest : destinations) {
        if (!dest.GoesOn())
            failed.append(dest);
    }
    std::sort(failed.begin(), failed.end(),
              [](const Destination& a, const Destination& b) { return a.failedAs < b.failedAs; });
    return failed;
}

// If one of two disks is removed and the other gets every file, both counts are 1 and this is
// true. If the user then also stops the copy, failures is 2 against 1 and it is false. Without the
// test for more than 0, a command with no failure would pass as 0 equals 0.
bool CommandReport::OnlyDestinationsFailed() const
{
    return failures > 0 && failures == destinationFailures && !WholeDestinations().isEmpty();
}

QStringList CommandReport::WholeDestinations() const
{
    QStringList whole;
    for (const Destination& dest : destinations) {
        // Checked copies are counted per destination, so this compares card files with card files.
        // When files is 0, a destination off the card that still goes on counts as whole.
        if (dest.GoesOn() && !dest.onCard && dest.checked == files)
            whole.append(dest.path);
    }
    return whole;
}

// Applies the same three conditions as WholeDestinations. CopiedLine puts that list and this
// number into one sentence, so a change to one belongs in the other too.
int CommandReport::WholeDisks() const
{
    QSet<quint64> disks;
    int unknown = 0;
    for (const Destination& dest : destinations) {
        if (!dest.GoesOn() || dest.onCard || dest.checked != files)
            continue;
        // 0 stands for a volume that could not be told. Such destinations cannot be compared, so
        // each counts as a disk of its own: two folders on one known volume and one unknown give
        // 2.
        if (dest.disk == 0)
            ++unknown;
        else
            disks.insert(dest.disk);
    }
    return int(disks.size()) + unknown;
}

QString LinksText(const QStringList& links)
{
    if (links.isEmpty())
        return QString();
    // The list is cut after ten names, while the number in the sentence is that of all links.
    const QString list = Named(links);
    //: A link on the card points elsewhere (a file or a folder); it is never followed.
    return links.size() == 1 ? QCoreApplication::translate("CommandReport", "1 link on the card was not copied: %1").arg(list)
                             : QCoreApplication::translate("CommandReport", "%L1 links on the card were not copied: %2")
                                   .arg(links.size())
                                   .arg(list);
}

QStringList LeftIncompleteLines(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        //: A file of the program's own, named but never checked by a copy that a power cut or a crash ended.
        lines << QCoreApplication::translate("CommandReport",
                                             "%1 had been left incomplete by a copy that was cut off; it was copied again")
                     .arg(NativeName::Display(path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1)));
    // One line for each path, with no limit. Only the name after the last backslash is shown; a
    // path without one is shown whole, as lastIndexOf gives -1 and the cut then starts at 0.
    return lines;
}

QStringList RecordLines(const CommandReport& report)
{
    // The three parts are tested on their own: a record that was kept can still leave out some
    // copies, and then both lines appear.
    QStringList lines;
    if (!report.recordPath.isEmpty())
        lines << QCoreApplication::translate("CommandReport", "Record of the checked copies: %1").arg(report.recordPath);
    //: %1 says why, as a whole sentence.
    if (!report.recordError.isEmpty())
        lines << QCoreApplication::translate("CommandReport", "No record of the checked copies could be kept: %1")
                     .arg(report.recordError);
    //: %1 is a list of copies whose names hold a line break.
    if (!report.notInRecord.isEmpty())
        lines << QCoreApplication::translate("CommandReport", "Not in the record, as xxhsum cannot check a name with a line break: %1")
                     .arg(Named(report.notInRecord));
    return lines;
}

// Looks at the copying alone, so it can say "Copy complete" while the answer is not to erase the
// card, for instance when files outside the checked folders were left out.
QString SummaryText(const CommandReport& report)
{
    return report.complete ? QCoreApplication::translate("CommandReport", "Copy complete") : QCoreApplication::translate("CommandReport", "Copy not complete");
}

QString NotificationTitle(const CommandReport& report)
{
    return CanErase(report) ? QCoreApplication::translate("CommandReport", "The card can be erased")
                            : QCoreApplication::translate("CommandReport", "Do not erase the card");
}

// One destination that stopped, or one on the card itself, is enough for a no, even when another
// disk holds every file. Links that were not copied do not count against it. leftOut and notCopied
// get their last values after the copy, so an earlier call may give another result.
bool CanErase(const CommandReport& report)
{
    return report.complete && report.leftOut.isEmpty() && report.notCopied.isEmpty() && report.OnCard().isEmpty();
}

QString AnswerText(const CommandReport& report)
{
    if (CanErase(report))
        return QCoreApplication::translate("CommandReport", "The card can be erased.");
    // The files left out are named only when they are what stands in the way of a complete copy. A
    // copy cut short, or a destination on the card, gets the bare sentence, and the detail lines
    // give the cause.
    if (!report.complete || report.notCopied.isEmpty())
        return QCoreApplication::translate("CommandReport", "Do not erase the card.");
    //: %1 is the files and their size, "2 files (419.4 MB) in e:\PRIVATE\M4ROOT\CLIP".
    return report.notCopiedFiles == 1
        ? QCoreApplication::translate("CommandReport", "Do not erase the card: %1 was not copied.").arg(report.notCopied)
        : QCoreApplication::translate("CommandReport", "Do not erase the card: %1 were not copied.").arg(report.notCopied);
}

QString BodyText(const CommandReport& report)
{
    return (DetailLines(report) << AnswerText(report)).join(QLatin1Char('\n'));
}

namespace {

// Into a folder for each day, the day folders a destination's copies are in,
// in the order of their days.
QStringList SortedDays(const Destination& dest)
{
    // Days are noted as their first copies arrive, in no set order. The folders share the
    // destination's path and are named year first, so sorting them as text puts them in date
    // order.
    QStringList days = dest.days;
    std::sort(days.begin(), days.end());
    return days;
}

// One destination as the verdict names it: its day folders, each whole,
// "c:\Pictures\2026-12-30 and c:\Pictures\2026-12-31", or the folder.
QString DayFolders(const Destination& dest)
{
    QStringList days = SortedDays(dest);
    for (QString& day : days)
        day = NativeName::Display(day);
    // There are no days when the copy does not go into day folders, or when no copy reached this
    // destination; the folder itself is named then.
    return days.isEmpty() ? NativeName::Display(dest.path) : JoinedList(days);
}

// Among several: the folder, its days beside it, "f:\Backup (2026-12-30
// and 2026-12-31)".
QString WithDays(const Destination& dest)
{
    QStringList days = SortedDays(dest);
    for (QString& day : days)
        day = day.mid(day.lastIndexOf(QLatin1Char('\\')) + 1);
    const QString folder = NativeName::Display(dest.path);
    return days.isEmpty() ? folder : QStringLiteral("%1 (%2)").arg(folder, JoinedList(days));
}

// Each destination on a line of its own, in card files: "c:\Pictures: all
// 226 files, checked." or "d:\Backup: 125 of 226, the disk was removed."
QStringList PerDiskLines(const CommandReport& report)
{
    QStringList lines;
    for (const Destination& dest : report.destinations) {
        const QString name = NativeName::Display(dest.path);
        // Tells what each folder holds, so a destination on the card is listed like the others
        // here, though WholeDestinations passes it over. One that stopped after 125 of 226 files
        // takes the other form, with its reason, or "checked" when it has none.
        if (dest.GoesOn() && dest.checked == report.files)
            lines << (report.files == 1 ? QCoreApplication::translate("CommandReport", "%1: the file, checked.").arg(name)
                                        : QCoreApplication::translate("CommandReport", "%1: all %L2 files, checked.")
                                              .arg(name)
                                              .arg(report.files));
        else
            //: %1 is a destination, %2 of %3 its checked copies of the card's files, %4 what stopped it.
            lines << QCoreApplication::translate("CommandReport", "%1: %L2 of %L3, %4.")
                         .arg(name)
                         .arg(dest.checked)
                         .arg(report.files)
                         .arg(dest.GoesOn() || dest.reason.isEmpty()
                                  ? QCoreApplication::translate("CommandReport", "checked")
                                  : dest.reason);
    }
    return lines;
}

// Every file was copied into every destination, or into those that did not
// stop: where they are, and on how many disks.
QString CopiedLine(const CommandReport& report, const QString& where)
{
    const QString size = ProgressLine::DataSize(report.bytes);
    const int disks = report.WholeDisks();
    // A single destination gives at most 1 disk, so the number can stand in the text. It is 0 when
    // the destination is on the card, and then no disk is mentioned.
    if (report.destinations.size() == 1 && report.failures == 0) {
        // The clock starts before the questions to the user and is read as the line is made, so
        // the time covers more than the copying.
        const QString took = Duration(report.clock.elapsed());
        if (disks == 0)
            return report.files == 1
                ? QCoreApplication::translate("CommandReport", "1 file (%1) copied to %2 and checked in %3.").arg(size, where, took)
                : QCoreApplication::translate("CommandReport", "%L1 files (%2) copied to %3 and checked in %4.")
                      .arg(report.files)
                      .arg(size, where, took);
        return report.files == 1
            ? QCoreApplication::translate("CommandReport", "1 file (%1) copied to %2 and checked in %3: it is on 1 disk.")
                  .arg(size, where, took)
            : QCoreApplication::translate("CommandReport", "%L1 files (%2) copied to %3 and checked in %4: every file is on 1 disk.")
                  .arg(report.files)
                  .arg(size, where, took);
    }
    // The text passed in names every destination, also one that stopped; this sentence may name
    // only those that hold every file, so the list is built anew.
    QStringList whole;
    const QStringList wholePaths = report.WholeDestinations();
    for (const Destination& dest : report.destinations) {
        if (wholePaths.contains(dest.path))
            whole.append(WithDays(dest));
    }
    const QString wholeList = JoinedList(whole);
    // Without a loaded translation Qt puts the number in for %n but does not choose a plural, so
    // the English singular and plural are picked by hand.
    if (report.files == 1)
        return (disks == 1 ? QCoreApplication::translate("CommandReport", "1 file (%1) copied to %2 and checked: it is on %n disk.", nullptr, disks)
                           : QCoreApplication::translate("CommandReport", "1 file (%1) copied to %2 and checked: it is on %n disks.", nullptr, disks))
            .arg(size, wholeList);
    // The number goes in first, and the two strings then together in one call, so that a percent
    // sign with a digit in a folder's name is not taken for a place to fill.
    return (disks == 1 ? QCoreApplication::translate("CommandReport", "%L1 files (%2) copied to %3 and checked: every file is on %n disk.", nullptr, disks)
                       : QCoreApplication::translate("CommandReport", "%L1 files (%2) copied to %3 and checked: every file is on %n disks.", nullptr, disks))
        .arg(report.files)
        .arg(size, wholeList);
}

}  // namespace

// The first branch that fits gives the main statement, so their order matters; the lines after the
// branches are added whichever was taken.
QStringList DetailLines(const CommandReport& report)
{
    QStringList lines;
    const bool several = report.destinations.size() > 1;
    QStringList names;
    for (const Destination& dest : report.destinations)
        names.append(several ? WithDays(dest) : DayFolders(dest));
    const QString where = names.join(QStringLiteral(", "));
    // Comes before the test for copies that were all there already: that sentence does not mention
    // files held elsewhere, and the later line for them is left out for a complete copy to one
    // destination.
    if (report.elsewhere > 0 && report.complete && !several) {
        lines << ElsewhereLine(report, where);
    } else if (report.complete && report.copies > 0 && report.foundThere == report.copies) {
        // Nothing was written: the copies were there already.
        lines << (report.files == 1
                      ? QCoreApplication::translate("CommandReport", "The file (%1) was already in %2 and matches the card.")
                            .arg(ProgressLine::DataSize(report.bytes), where)
                      : QCoreApplication::translate("CommandReport", "All %L1 files (%2) were already in %3 and match the card.")
                            .arg(report.files)
                            .arg(ProgressLine::DataSize(report.bytes), where));
    } else if ((report.complete && several && !report.WholeDestinations().isEmpty())
               || report.OnlyDestinationsFailed()) {
        // The disks that hold every file, then each destination on its own
        // when one of them stopped.
        lines << CopiedLine(report, where);
        // With one disk removed after 125 of 226 files, the sentence above names the disk that has
        // all of them, and these lines show how far each one got.
        if (report.destinationFailures > 0)
            lines << PerDiskLines(report);
    } else if (report.complete) {
        lines << CopiedLine(report, where);
    } else {
        // What each destination holds, in card files, when there are several;
        // a command ended before it counted what it was to copy has no
        // figures to tell.
        const bool counted = report.copies > 0 || report.checked > 0;
        // checked and copies count copies, not card files: 226 files for two destinations make 452
        // copies. Several destinations are therefore told one by one, and the single sentence is
        // kept for one destination, where both numbers are the same.
        if (counted && several)
            lines << PerDiskLines(report);
        else if (counted)
            lines << QCoreApplication::translate("CommandReport", "%L1 of %L2 files copied and checked.").arg(report.checked).arg(report.copies);
        // Fail() keeps the first reason only, so this is what broke the copy first, not what came
        // after it.
        if (!report.stoppedBy.isEmpty())
            lines << report.stoppedBy;
        // When the single destination's failure is also what ended the command, both texts are the
        // same, and the comparison keeps it from being told twice.
        for (const Destination& failed : report.FailedDestinations()) {
            if (!several && failed.why != report.stoppedBy)
                lines << QCoreApplication::translate("CommandReport", "Not copied to %1: %2")
                             .arg(NativeName::Display(failed.path), failed.why);
        }
    }
    // The exact opposite of the first branch's condition, so files held elsewhere are told once,
    // either in the main sentence or here.
    if (report.elsewhere > 0 && (!report.complete || several))
        lines << (report.elsewhere == 1
                      ? QCoreApplication::translate("CommandReport", "1 more file of the card is in %1 (checked again now).")
                            .arg(ElsewhereFolders(report))
                      : QCoreApplication::translate("CommandReport", "%L1 more files of the card are in %2 (checked again now).")
                            .arg(report.elsewhere)
                            .arg(ElsewhereFolders(report)));
    // Appending a list adds its items one by one and an empty list adds nothing, so the parts that
    // come as lists need no test of their own.
    lines << CopiedAgainLines(report.copiedAgain);
    if (const QStringList onCard = report.OnCard(); !onCard.isEmpty())
        lines << OnTheCardText(onCard);
    lines << ShareLines(report);
    lines << report.leftOut;
    // LinksText gives one string, and an empty one would show as a blank line, hence the test.
    if (!report.links.isEmpty())
        lines << LinksText(report.links);
    lines << LeftIncompleteLines(report.leftIncomplete);
    lines << RecordLines(report);
    return lines;
}

// Title, body and urgency are each worked out from the report as it is now, so this belongs at the
// very end, when nothing in the report changes any more.
void NotifyCommandEnd(const CommandReport& report)
{
    DesktopNotification::Send(NotificationTitle(report), BodyText(report),
                              CanErase(report) ? DesktopNotification::Urgency::normal
                                              : DesktopNotification::Urgency::critical);
}

// Builds the same title, body and urgency as the plain form; a change to the wording reaches both
// through the shared functions, but a change to the urgency has to be made in each.
void NotifyCommandEnd(const CommandReport& report, const QString& actionLabel, QObject* context,
                      std::function<void()> chosen)
{
    DesktopNotification::SendWithAction(QDBusConnection::sessionBus(), NotificationTitle(report), BodyText(report),
                                        CanErase(report) ? DesktopNotification::Urgency::normal
                                                         : DesktopNotification::Urgency::critical,
                                        actionLabel, context, std::move(chosen));
}
