#pragma once

// What the card's history (CardHistory) gives a Copy command before it writes
// anything. A card file whose checked copy from an earlier command is still
// there and reads back with its recorded digest:
//   - in every destination of this command (a copy that goes on after a
//     Stop, a kill or a full disk): it is not read from the card again and
//     counts as copied there;
//   - elsewhere (yesterday's folder): the user is asked once whether to copy
//     only the new files; the copies elsewhere then count, and the verdict
//     names where they are;
//   - outside the checked folders: it is not asked about, and counts.
// A copy that is gone, changed or on a disk that is not plugged in does not
// count: the file is copied again and the verdict says why.

#include "copy/FilesOutside.h"
#include "copy/SourceFiles.h"
#include "filesystem/CardHistory.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CCopyRecord;
struct CommandReport;

class EarlierCopies {
public:
    // Looks up every file of the checked sources and of the folders outside
    // them, and reads their copies back. File work, for a worker thread.
    void Find(const QStringList& sources, const QList<FolderOutside>& outside, const QStringList& dests);

    // The folders outside with only their files that have no checked copy:
    // those the user is still to be asked about, or told of.
    QList<FolderOutside> Uncovered(const QList<FolderOutside>& outside) const;

    // "10 of the 13 files on the card were copied and checked on 2027-01-04
    // into c:\Pictures\Day1 and are still there. Copy only the 3 new files
    // into c:\Pictures\Day2?", or empty when no checked file has copies
    // elsewhere only.
    QString Question() const;

    // What the command leaves to the history, once the user answered (with
    // `onlyNew` the files with copies elsewhere are not copied) and the
    // sources are counted in the report: the report counts the copies that
    // are there, the record lists those in the destinations, and the
    // sources' files that are not read again are passed over. `copying`: the
    // folders outside the checked ones that are copied as well. The bytes of
    // the sources that are not read.
    qint64 Apply(bool onlyNew, const QStringList& copying, CommandReport& report, CCopyRecord& record);
    // The names to pass over in a source folder.
    QSet<QString> PassOver(const QString& source) const { return m_passOver.value(source); }

private:
    enum class Kind { none, inDestinations, elsewhere };
    struct Known {
        SourceFile file;
        QString folder;  // the source, or the folder outside, it was listed in
        bool outside = false;
        Kind kind = Kind::none;
        QList<EarlierCopy> copies;
    };
    void Classify(Known& known) const;
    QString CopiedAgainLine(const Known& known) const;

    QStringList m_dests;
    QList<Known> m_known;
    QHash<QString, QSet<QString>> m_passOver;
};
