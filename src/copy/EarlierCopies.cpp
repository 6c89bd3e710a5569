/*
 * Decides which card files a Copy command can leave out because a checked copy still exists. Find
 * lists the files once, gets their earlier copies from CardHistory, has them located and read
 * back, and Classify sorts each file by where its surviving copies lie. Uncovered and Question
 * read that sorting, so they need Find first. Apply then turns the user's answer into report
 * counts, record entries and the names that PassOver hands out, which stay empty until Apply has
 * run.
 */
#include "copy/EarlierCopies.h"

#include "copy/CommandReport.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/NativeName.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The drive letter names the drive in either case.
QString Normalized(QString path)
{
    // An empty path has no first character to lower, so it is returned as it came.
    if (!path.isEmpty())
        path[0] = path[0].toLower();
    return path;
}

// Gives "c:\Pictures" for "C:\Pictures\a.jpg", the form m_dests is kept in, so the two can be
// compared as plain strings. Only the drive letter is folded; the rest of the path must match in
// case.
QString FolderOf(const QString& itemPath)
{
    return Normalized(itemPath.left(itemPath.lastIndexOf(QLatin1Char('\\'))));
}

// Without a backslash lastIndexOf gives -1, so the whole text is the name.
QString NameOf(const QString& itemPath)
{
    return itemPath.mid(itemPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

// "on 2027-01-04", or "between 2027-01-02 and 2027-01-04".
QString Days(QDate first, QDate last)
{
    if (first == last)
        //: %1 is a date, 2027-01-04.
        return QCoreApplication::translate("EarlierCopies", "on %1").arg(first.toString(Qt::ISODate));
    //: %1 and %2 are dates, 2027-01-02 and 2027-01-04.
    return QCoreApplication::translate("EarlierCopies", "between %1 and %2")
        .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
}

// The copies that count, and the first folder of each file's.
void AddFolder(QStringList& folders, const QString& folder)
{
    if (!folders.contains(folder))
        folders.append(folder);
}

}  // namespace

void EarlierCopies::Find(const QStringList& sources, const QList<FolderOutside>& outside, const QStringList& dests)
{
    // Results of an earlier Find are dropped, m_passOver included. The order of dests is kept,
    // because Apply uses a position in m_dests as a position in the report's destinations.
    m_dests.clear();
    for (const QString& dest : dests)
        m_dests.append(Normalized(dest));
    m_known.clear();
    m_passOver.clear();
    QSet<QString> listed;
    auto list = [&](const QString& folder, bool isOutside) {
        for (const SourceFile& file : ListSourceFiles(folder)) {
            if (isOutside && IsKeptBySystem(NameOf(file.path), false, false))
                continue;
            // A file reached through two folders is kept under the first that lists it. The
            // checked sources go first, so a file that is also in a folder outside counts as a
            // source file.
            if (listed.contains(file.path))
                continue;
            listed.insert(file.path);
            m_known.append({file, folder, isOutside, Kind::none, {}});
        }
    };
    for (const QString& source : sources)
        list(source, false);
    for (const FolderOutside& folder : outside)
        list(folder.itemPath, true);

    // Only name, size and time go into the lookup, not the folder on the card. The list runs
    // parallel to m_known, and the answer is matched back by index.
    QList<CardFile> files;
    for (const Known& known : std::as_const(m_known))
        files.append({NameOf(known.file.path), known.file.size, known.file.mtime});
    QList<QList<EarlierCopy>> found = CardHistory::Look(files);
    // Pointers into m_known let CheckAgain take the copies of all files in one call and work on
    // the stored entries. Neither m_known nor a copies list may grow or shrink until that call is
    // done.
    QList<EarlierCopy*> there;
    for (qsizetype i = 0; i < m_known.size(); ++i) {
        m_known[i].copies = std::move(found[i]);
        CardHistory::Locate(m_known[i].copies);
        for (EarlierCopy& copy : m_known[i].copies)
            there.append(&copy);
    }
    // Read from their disks, never from the card.
    CardHistory::CheckAgain(there);
    // Classify reads the state of each copy, so it has to come after the check.
    for (Known& known : m_known)
        Classify(known);
}

// In every destination: it needs no copy. Elsewhere only: the user may
// leave it out. In some destinations only, it is copied into the others as
// any file is.
void EarlierCopies::Classify(Known& known) const
{
    // Several copies in one folder count once, and a copy in any state but `there` counts for
    // nothing.
    QSet<QString> folders;
    for (const EarlierCopy& copy : known.copies) {
        if (copy.state == EarlierCopy::State::there)
            folders.insert(FolderOf(copy.itemPath));
    }
    // Without this start value an empty destination list would leave inAll true, and each file
    // would pass as already copied.
    bool inAll = !m_dests.isEmpty();
    bool inAny = false;
    for (const QString& dest : m_dests) {
        inAll = inAll && folders.contains(dest);
        inAny = inAny || folders.contains(dest);
    }
    // With destinations A and B, copies in both give inDestinations, a copy in A alone gives none,
    // and a copy only in some folder C gives elsewhere.
    known.kind = inAll ? Kind::inDestinations : (!inAny && !folders.isEmpty()) ? Kind::elsewhere : Kind::none;
}

QList<FolderOutside> EarlierCopies::Uncovered(const QList<FolderOutside>& outside) const
{
    QHash<QString, FolderOutside> left;
    QSet<QString> known;
    for (const Known& k : m_known) {
        if (!k.outside)
            continue;
        // Noted even when no file is left to copy: that tells a folder fully covered, which is
        // dropped below, from one where nothing was listed, which is returned unchanged.
        known.insert(k.folder);
        FolderOutside& folder = left[k.folder];
        folder.itemPath = k.folder;
        // Files with copies elsewhere are not counted here either, as Apply accepts those copies
        // for folders outside without asking.
        if (k.kind == Kind::none) {
            ++folder.files;
            folder.bytes += k.file.size;
        }
    }
    QList<FolderOutside> uncovered;
    for (const FolderOutside& folder : outside) {
        if (!known.contains(folder.itemPath))
            uncovered.append(folder);
        else if (left.value(folder.itemPath).files > 0)
            uncovered.append(left.value(folder.itemPath));
    }
    return uncovered;
}

QString EarlierCopies::Question() const
{
    qint64 files = 0;
    qint64 elsewhere = 0;
    qint64 there = 0;
    QStringList folders;
    QDate first;
    QDate last;
    for (const Known& known : m_known) {
        if (known.outside)
            continue;
        ++files;
        there += known.kind == Kind::inDestinations;
        if (known.kind != Kind::elsewhere)
            continue;
        ++elsewhere;
        bool named = false;
        for (const EarlierCopy& copy : known.copies) {
            if (copy.state != EarlierCopy::State::there)
                continue;
            // One folder per file is named, that of its first surviving copy, while the dates
            // below span all its surviving copies.
            if (!named)
                AddFolder(folders, copy.FolderText());
            named = true;
            first = first.isValid() ? qMin(first, copy.date) : copy.date;
            last = last.isValid() ? qMax(last, copy.date) : copy.date;
        }
    }
    if (elsewhere == 0)
        return QString();
    QStringList dests;
    for (const QString& dest : m_dests)
        dests.append(NativeName::Display(dest));
    const QString where = JoinedList(folders);
    const QString into = JoinedList(dests);
    // Of 20 files with 12 elsewhere and 5 in all destinations, 3 are new. A file present in only
    // some destinations is among the new ones.
    const qint64 fresh = files - elsewhere - there;
    //: %1 of the %2 files; %3 is "on 2027-01-04"; %4 the folders of the copies; %5 those of this copy.
    const QString copied = elsewhere == files
        ? QCoreApplication::translate("EarlierCopies", "All %L1 files on the card were copied and checked %2 into %3 and are still there.")
              .arg(files)
              .arg(Days(first, last), where)
        : QCoreApplication::translate("EarlierCopies", "%L1 of the %L2 files on the card were copied and checked %3 into %4 and are still there.")
              .arg(elsewhere)
              .arg(files)
              .arg(Days(first, last), where);
    const QString question = fresh == 0
        ? QCoreApplication::translate("EarlierCopies", "Copy none of them into %1?").arg(into)
        : fresh == 1 ? QCoreApplication::translate("EarlierCopies", "Copy only the new file into %1?").arg(into)
                     : QCoreApplication::translate("EarlierCopies", "Copy only the %L1 new files into %2?").arg(fresh).arg(into);
    return copied + QLatin1Char(' ') + question;
}

QString EarlierCopies::CopiedAgainLine(const Known& known) const
{
    // A file without earlier copies is simply new, and one of another kind has a copy that still
    // counts.
    if (known.kind != Kind::none || known.copies.isEmpty())
        return QString();
    for (const EarlierCopy& copy : known.copies) {
        if (copy.state == EarlierCopy::State::there)
            return QString();  // it is in one of the destinations
    }
    // The newest record's copy tells; one of another size or time is no
    // copy of this file, and a new picture under a reused name gets no line.
    auto told = std::find_if(known.copies.rbegin(), known.copies.rend(),
                             [](const EarlierCopy& copy) { return copy.state != EarlierCopy::State::another; });
    if (told == known.copies.rend())
        return QString();
    const EarlierCopy& copy = *told;
    const QString name = NativeName::Display(NameOf(known.file.path));
    const QString folder = copy.FolderText();
    switch (copy.state) {
    case EarlierCopy::State::gone:
        return QCoreApplication::translate("EarlierCopies", "%1 copied again: its copy in %2 is gone.").arg(name, folder);
    case EarlierCopy::State::changed:
        return QCoreApplication::translate("EarlierCopies", "%1 copied again: its copy in %2 was changed.").arg(name, folder);
    case EarlierCopy::State::notPluggedIn:
        return QCoreApplication::translate("EarlierCopies", "%1 copied again: its copy in %2 is on a disk that is not plugged in.")
            .arg(name, folder);
    // Both states were ruled out above; they are named so that the switch covers each state it can
    // meet.
    case EarlierCopy::State::there:
    case EarlierCopy::State::another:
        break;
    }
    return QString();
}

// Adjusts counts already in the report, so it must run once per report, after the sources and the
// `copying` folders were added to it.
qint64 EarlierCopies::Apply(bool onlyNew, const QStringList& copying, CommandReport& report, CCopyRecord& record)
{
    qint64 notRead = 0;
    for (const Known& known : std::as_const(m_known)) {
        // Whether the report already includes this file: files of checked sources are in it, those
        // outside only if their folder is copied too.
        const bool counted = !known.outside || copying.contains(known.folder);
        const QString name = NameOf(known.file.path);
        if (known.kind == Kind::inDestinations) {
            // The file was not in the totals, but its copies are counted below, so it is added
            // here. A counted file keeps its place and is only passed over when reading.
            if (!counted) {
                ++report.files;
                report.bytes += known.file.size;
            } else {
                m_passOver[known.folder].insert(name);
                notRead += known.file.size;
            }
            // The destinations are the report's, in the same order.
            for (qsizetype d = 0; d < m_dests.size(); ++d) {
                for (const EarlierCopy& copy : known.copies) {
                    if (copy.state != EarlierCopy::State::there || FolderOf(copy.itemPath) != m_dests[d])
                        continue;
                    ++report.checked;
                    ++report.foundThere;
                    if (d < report.destinations.size())
                        ++report.destinations[d].checked;
                    record.Add(copy.itemPath, copy.digest);
                    // One copy per destination is enough; a second record of the same folder would
                    // count the file twice.
                    break;
                }
            }
            report.copied.append(known.file);
        } else if (known.kind == Kind::elsewhere && (known.outside || onlyNew)) {
            // Files outside take this branch whatever the answer was, as the question did not
            // cover them.
            if (counted) {
                // Taken out of the totals because no copy goes into the destinations: it is
                // reported as elsewhere instead.
                --report.files;
                report.bytes -= known.file.size;
                m_passOver[known.folder].insert(name);
                notRead += known.file.size;
            }
            ++report.elsewhere;
            for (const EarlierCopy& copy : known.copies) {
                if (copy.state == EarlierCopy::State::there) {
                    AddFolder(report.elsewhereFolders, copy.FolderText());
                    break;
                }
            }
            report.copied.append(known.file);
        } else if (counted) {
            // Files with copies elsewhere also arrive here when the user wants them copied all the
            // same; they get an empty line and so no mention.
            const QString line = CopiedAgainLine(known);
            if (!line.isEmpty())
                report.copiedAgain.append(line);
        }
    }
    // Worked out last, from the corrected count: 10 files of which 4 are left elsewhere make 6,
    // and with two destinations 12 copies. Files found in the destinations are part of the 6,
    // matching their additions to checked.
    report.copies = report.files * m_dests.size();
    return notRead;
}
