#pragma once

// The copy of every file of one folder into one or more destination
// folders: the unit that the Copy command repeats for each checked source. It
// has no window; it tells a CopyObserver how far it has come and which file
// it could not copy, and runs on whichever thread calls it.
//
// Its steps, in order:
//   1. counting the source folder's entries;
//   2. copying one file into every destination, for each entry in name
//      order, then for those met under their name with other bytes: one
//      plan a file (FilePlan) says what each destination does with it; the
//      card's file is read once, and each piece read is
//      fingerprinted and written into each destination that is to hold a
//      new copy. Each destination (DestinationCopy) names its copy itself: a
//      file of the same name already there is compared first, and one that
//      holds the same bytes counts as the copy, while any other keeps its
//      name and the copy takes the next free number. Small files are made
//      ahead on a second thread (MadeAhead) and named here, in order. A
//      failing card file ends the folder; a failing destination stops, is
//      named, and the others go on;
//   3. flushing every destination's file system, and checking every copy by
//      reading it back from its own disk. Copies are flushed and read back in
//      batches while the next ones are made; the last batch once the
//      copying is done, or once it stopped: at the user's request (asked
//      between files and between the pieces of a file) or at a failure, so that every copy named before
//      counts and is recorded.

#include "copyengine/CopyObserver.h"
#include "copyengine/DayObserver.h"
#include "copyengine/DestinationCopy.h"
#include "copyengine/FilePlan.h"
#include "copyengine/MadeAhead.h"
#include "copyengine/ReadHashWrite.h"
#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class FolderCopy {
public:
    // With `filesOnly`, the source's sub-folders are passed over rather than
    // ending the copy as a file that cannot be opened.
    FolderCopy(QString sourceFolder, const QStringList& destFolders, CopyObserver& observer, bool filesOnly = false);
    FolderCopy(QString sourceFolder, const QString& destFolder, CopyObserver& observer, bool filesOnly = false);
    ~FolderCopy();

    // Each card file into a sub-folder of each destination named by the day
    // it was taken on, "2026-12-30" (CaptureDay), made as needed; the day is
    // read from the first bytes the copy reads. A day folder that fails
    // stops its destination.
    void SetDayFolders(bool byDay) { m_byDay = byDay; }

    // False once every destination has stopped (a copy failed its check, or
    // a destination failed): the command ends there. A failed read of the
    // card, or a failed write, naming or flush of the last destination going
    // on, throws its CFileException once what was copied before it is
    // flushed.
    bool Run();
    // The card files of these names are passed over: each has a checked copy
    // in every destination already, or one elsewhere the user would not
    // copy again.
    void PassOver(QSet<QString> names) { m_passOver = std::move(names); }
    // The user stopped it before every file was copied.
    bool Stopped() const { return m_stopped; }
    // The destinations that failed and stopped, in the order they were given.
    QStringList StoppedDestinations() const;

private:
    enum class Result { copied, failed };
    // What the copy does with an entry of the listing: the same for the
    // entry in its turn and for one looked at ahead of it.
    enum class EntryUse { passBy, link, copy };
    EntryUse UseOf(bool dots, bool dir, bool link, const QString& name) const;

    int CountEntries();
    void CopyAll();
    // The next card file to copy, with the destinations it is for: from the
    // listing in its order, then those to copy again under the next number.
    // None at the end, or where the copy ends (m_endedShort says so).
    std::optional<FilePlan> Next();
    std::optional<FilePlan> NextInOrder();
    std::optional<FilePlan> NextAgain();
    std::optional<FilePlan> ReadHere(const CFileFind& found);
    std::optional<FilePlan> Made(const CFileFind& found, std::unique_ptr<MadeAhead::Made> made);
    void MakeAhead(const CFileFind& found);
    // What each destination does with the file.
    void Plan(FilePlan& file);
    Result Carry(FilePlan& file);
    // False when the card file changed while it was read.
    bool ReadAndWrite(FilePlan& file);
    void TakeCompared(bool all);
    void FlushAndCheck();

    CContentHash::Digest HashSource(CFile& source, const QByteArray& head);
    std::nullopt_t FailSource(const QString& path);
    QList<DestinationCopy*> Live() const;
    bool AnyHasName(const QString& name) const;
    CFile* MadeCopyFor(FilePlan& file, const DestinationCopy* dest) const;
    // A destination's failure stops it alone, or, when it is the last one
    // going on, ends the command: it is thrown then.
    void Settle(DestinationCopy& dest);
    bool EndsCommand() const;

    // A folder for each day (FolderCopyDays.cpp): the file's first bytes
    // read, and the day folder of each checked destination still going on
    // for the day they tell.
    bool ReadDay(FilePlan& file);
    QList<DestinationCopy*> DaysFor(const QString& day);
    DestinationCopy* MakeDay(size_t root, const QString& folder);
    // A checked destination goes on while none of its day folders stopped.
    bool RootGoesOn(size_t root) const;

    const QString m_sourceFolder;
    const bool m_filesOnly;
    bool m_byDay = false;
    // The checked destinations come first in m_dests, their day folders
    // after them; for each, the checked one it is in (itself for those).
    size_t m_roots = 0;
    std::vector<size_t> m_rootOf;
    std::vector<std::unique_ptr<DayObserver>> m_dayObservers;
    QSet<QString> m_passOver;
    bool m_stopped = false;
    QString m_pattern;
    CopyObserver& m_observer;
    std::vector<std::unique_ptr<DestinationCopy>> m_dests;
    CContentHash m_hash;
    DiskWriters m_writers;
    // The listing walked, and where: every entry counts, those passed by
    // too, so that a place ahead is the place it will be walked at.
    enum class Stage { listing, again, over };
    Stage m_stage = Stage::listing;
    bool m_endedShort = false;
    CFileFind m_finder;
    bool m_more = false;
    qsizetype m_walked = 0;
    // Declared after the listing it works from, so it ends first. The places
    // in the listing of the files it makes, and the last place looked at.
    std::optional<MadeAhead> m_ahead;
    std::deque<qsizetype> m_madeAhead;
    qsizetype m_queuedTo = 0;
    // The card's files that met other bytes under their name in one
    // destination, to be copied into it at the end.
    QList<std::pair<DestinationCopy*, DestinationCopy::Later>> m_copyLater;
    qsizetype m_nextLater = 0;
    // One buffer for the whole folder; nothing is allocated per block.
    char m_buffer[4096];
};
