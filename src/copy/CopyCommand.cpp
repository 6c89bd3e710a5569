#include "copy/CopyCommand.h"

#include "copy/CardEject.h"
#include "copy/CardItself.h"
#include "copy/CommandProgress.h"
#include "copy/CommandReport.h"
#include "copy/EarlierCopies.h"
#include "copy/FailureText.h"
#include "copy/FilesOutside.h"
#include "copy/PreFlight.h"
#include "copy/ProgressWindow.h"
#include "copy/VerdictPanel.h"
#include "copyengine/FolderCopy.h"
#include "filesystem/CardVolume.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/VolumeSpace.h"
#include "framework/MessageBox.h"
#include "framework/WorkerThread.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QCoreApplication>
#include <QDateTime>

#include <map>
#include <utility>

namespace {

// A checked item with the path it stood for when the command started. A
// refresh of a checked folder replaces the items below it, so an item nested
// in another checked item may be gone by its turn; its path still names it.
struct CheckedFolder {
    HTREEITEM item;
    QString path;
    // A folder of the card outside the checked ones that the user chose to
    // copy as well, with no item to list afresh.
    bool outside = false;
};

// What the whole command shares across its phases and folder pairs. The
// destinations are the report's: what became of each is told at the end.
struct Command {
    CTreeCtrl* sourceTree = nullptr;
    CTreeCtrl* destTree = nullptr;
    QWidget* owner = nullptr;
    VerdictPanel* verdict = nullptr;
    bool byDay = false;  // into a folder for each day of each destination
    QList<CheckedFolder> sources;
    CommandReport report;
    CommandProgress progress{0};
    CCopyRecord record{QDateTime::currentDateTime()};
    // The card's files that checked copies of earlier commands stand for.
    EarlierCopies history;

    // The checked folders, as item paths: to copy, to tell a failure in the
    // user's words, and to know the card by.
    QStringList SourcePaths() const
    {
        QStringList paths;
        for (const CheckedFolder& source : sources)
            paths.append(source.path);
        return paths;
    }
    QStringList DestPaths() const { return PathsOf(report.destinations); }
};

// The progress window shows a folder copy; the command keeps what it did.
// Called on the copy's thread while the user-interface thread only paints.
class CommandObserver : public CopyObserver {
public:
    CommandObserver(ProgressWindow& window, Command& command) : m_window(window), m_command(command) {}

    void SetRange(int count) override { m_window.SetRange(count); }
    void SetPos(int position) override { m_window.SetPos(position); }
    void SetPhase(CopyPhase phase, int total) override { m_window.SetPhase(phase, total); }
    void SetDone(int done) override { m_window.SetDone(done); }
    void ReportError(CopyError error, const QString& path) override
    {
        m_lastError = CopyErrorText(error, path);
        m_command.report.Fail(m_lastError);
        // A destination that stops while others go on holds up nothing: the
        // window tells it as it happens, and the verdict.
        if (error == CopyError::source || OthersGoOn(path.left(path.lastIndexOf(QLatin1Char('\\')))).isEmpty())
            m_window.ReportError(error, path);
    }
    void DestinationStopped(const QString& folder, const CFileException* error) override
    {
        const QStringList others = OthersGoOn(folder);
        QString why = m_lastError;
        if (error) {
            why = FailureText(*error, m_command.SourcePaths(), m_command.DestPaths());
            m_command.report.Fail(why);
        }
        const QString reason = DestinationReason(error, folder);
        if (!others.isEmpty())
            //: %1 is the destination that stopped, %2 why ("the disk was removed"), %3 those that go on.
            m_window.ShowNotice(QCoreApplication::translate("CopyCommand", "%1: %2; the copy goes on to %3")
                                    .arg(NativeName::Display(folder), reason, JoinedList(others)));
        else if (error)
            m_window.ShowError(why);
        m_command.report.FailDestination(folder, why, reason);
    }
    void LinkNotCopied(const QString& path) override { m_command.report.links.append(path); }
    void FileStarted(const QString& name, qint64) override { m_command.progress.FileStarted(name); }
    void BytesDone(qint64 bytes) override { m_command.progress.Add(bytes); }
    void SourceCopied(const QString& path, const CFileStatus& status) override
    {
        m_command.report.copied.append({path, status.m_size, status.m_mtime});
    }
    void CopyChecked(const CheckedCopy& copy) override
    {
        ++m_command.report.checked;
        if (Destination* dest = DestinationOf(copy.path))
            ++dest->checked;
        m_command.record.Add(copy.path, copy.digest);
    }
    void FoundThere(const QString& path) override
    {
        ++m_command.report.foundThere;
        DestinationOf(path);
    }
    void CopiedAgain(const QString& path) override { m_command.report.leftIncomplete.append(path); }
    bool StopRequested() override { return m_window.StopRequested(); }

private:
    // The checked destination a copy is in, directly or in a day folder of
    // it, which it then counts among its days.
    Destination* DestinationOf(const QString& path)
    {
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('\\')));
        if (!m_command.byDay)
            return m_command.report.DestinationAt(folder);
        Destination* dest = m_command.report.DestinationAt(folder.left(folder.lastIndexOf(QLatin1Char('\\'))));
        if (dest && !dest->days.contains(folder))
            dest->days.append(folder);
        return dest;
    }

    // The destinations other than `folder` still going on, for people.
    QStringList OthersGoOn(const QString& folder) const
    {
        QStringList others;
        for (const Destination& dest : m_command.report.destinations) {
            if (dest.GoesOn() && dest.path != folder)
                others.append(NativeName::Display(dest.path));
        }
        return others;
    }

    ProgressWindow& m_window;
    Command& m_command;
    QString m_lastError;
};

// "EOS_DIGITAL (f:)", or "f:" for a card without a label.
QString CardName(const CardVolume& card)
{
    const QString letter = QStringLiteral("%1:").arg(QLatin1Char(card.letter));
    const Drive* drive = DriveTable::Find(QLatin1Char(card.letter));
    if (!drive || drive->label.isEmpty())
        return letter;
    return QCoreApplication::translate("CopyCommand", "%1 (%2)").arg(drive->label, letter);
}

QString CardChangedText(const QStringList& changed)
{
    const QString first = NativeName::Display(changed.first());
    if (changed.size() == 1)
        return QCoreApplication::translate("CopyCommand", "The card changed during the copy: %1 is new or was changed after it was copied. "
                  "Copy again before you erase the card.")
            .arg(first);
    if (changed.size() == 2)
        return QCoreApplication::translate("CopyCommand", "The card changed during the copy: %1 and 1 more file are new or were changed after "
                  "they were copied. Copy again before you erase the card.")
            .arg(first);
    return QCoreApplication::translate("CopyCommand", "The card changed during the copy: %1 and %L2 more files are new or were changed after "
              "they were copied. Copy again before you erase the card.")
        .arg(first)
        .arg(changed.size() - 1);
}

// One source into every destination still going on; those that fail stop
// in the report. False when the command ends here: no destination goes on,
// or the user stopped it.
bool RunFolderCopy(ProgressWindow& progress, const QString& sourceFolder, Command& command, bool filesOnly = false)
{
    QStringList live;
    for (const Destination& dest : std::as_const(command.report.destinations)) {
        if (dest.GoesOn())
            live.append(dest.path);
    }
    CommandObserver observer(progress, command);
    FolderCopy copy(sourceFolder, live, observer, filesOnly);
    copy.SetDayFolders(command.byDay);
    copy.PassOver(command.history.PassOver(sourceFolder));
    bool goOn = true;
    // Only the file layer works off the user-interface thread; the window and
    // the message boxes are asked for there.
    // The progress window is modal: the user's Stop, Esc and close box reach
    // it while the copy runs, and nothing else does.
    WorkerThread::Run([&] { goOn = copy.Run(); }, [&] { progress.Frame(); }, WorkerThread::Input::taken);
    if (copy.Stopped()) {
        command.report.Fail(QCoreApplication::translate("CopyCommand", "You stopped the copy."));
        return false;
    }
    return goOn;
}

// The folders of the sources' cards that the command leaves out, largest
// first. Never on c:, the system's own disk; the destinations are no part of
// a card's pictures either, even on the card itself.
QList<FolderOutside> Outside(const QStringList& sources, const QStringList& dests)
{
    std::map<QChar, QStringList> byDrive;
    for (const QString& source : sources) {
        if (source.at(0) != QLatin1Char('c'))
            byDrive[source.at(0)].append(source);
    }
    QList<FolderOutside> outside;
    for (auto& [drive, checked] : byDrive) {
        checked += dests;
        outside += FindFilesOutside(QString(drive) + QLatin1Char(':'), checked);
    }
    std::stable_sort(outside.begin(), outside.end(),
                     [](const FolderOutside& a, const FolderOutside& b) { return a.bytes > b.bytes; });
    return outside;
}

QString CopyOutsideQuestion(const QList<FolderOutside>& outside)
{
    //: %1 is the files and their size, "2 files (419.4 MB)"; %2 the folders that hold them.
    return (FileCount(outside) == 1
                ? QCoreApplication::translate("CopyCommand", "The card also holds %1 outside the checked folders, in %2. "
                                                             "Copy it as well?")
                : QCoreApplication::translate("CopyCommand", "The card also holds %1 outside the checked folders, in %2. "
                                                             "Copy them as well?"))
        .arg(FilesAndSize(outside), FolderNames(outside));
}

// The folder item of a checked item or path, listed afresh and expanded.
void Refresh(CTreeCtrl* tree, HTREEITEM checked, const QString& path)
{
    const HTREEITEM item = tree->IsItem(checked) ? checked : FindItemByPath(tree, path);
    if (item) {
        RefreshFolder(tree, item, false);
        tree->Expand(item, TVE_EXPAND);
    }
}

// The checked items of both trees, each with its path; false, once the user
// was told, when either side has none.
bool TakeChecked(Command& command)
{
    const QList<HTREEITEM> destItems = CollectCheckedItems(command.destTree);
    const QList<HTREEITEM> sourceItems = CollectCheckedItems(command.sourceTree);
    if (destItems.isEmpty()) {
        ShowMessageBox(command.owner, QCoreApplication::translate("CopyCommand", "Select the destination directory where the image files will be stored"), QString(),
                       MB_OK);
        return false;
    }
    if (sourceItems.isEmpty()) {
        ShowMessageBox(command.owner, QCoreApplication::translate("CopyCommand", "Select the source directory that contains the image files"), QString(), MB_OK);
        return false;
    }
    for (HTREEITEM item : sourceItems)
        command.sources.append({item, GetItemPath(command.sourceTree, item)});
    for (HTREEITEM item : destItems)
        command.report.destinations.append({item, GetItemPath(command.destTree, item)});
    return true;
}

// Which files of the card outside the checked folders are to be copied as
// well (`copying`: their folders), those that have checked copies left out
// of the question, and whether the checked files with checked copies
// elsewhere are left out. True: only the new files are copied.
bool AskWhatIsNew(Command& command, QStringList* copying)
{
    QList<FolderOutside> outside;
    WorkerThread::Run([&] {
        outside = Outside(command.SourcePaths(), command.DestPaths());
        command.history.Find(command.SourcePaths(), outside, command.DestPaths());
    });
    outside = command.history.Uncovered(outside);
    if (!outside.isEmpty()
        && ShowMessageBox(command.owner, CopyOutsideQuestion(outside), QString(),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            == IDYES) {
        for (const FolderOutside& folder : std::as_const(outside)) {
            command.sources.append({nullptr, folder.itemPath, true});
            copying->append(folder.itemPath);
        }
    }
    const QString question = command.history.Question();
    return question.isEmpty() || ShowMessageBox(command.owner, question, QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Before the first file is written: what of the card is to be copied, and
// whether each destination has room for it. False when the user said no.
bool Ask(Command& command)
{
    CommandReport& report = command.report;
    if (!AskAboutTheCard(command.owner, command.SourcePaths(), command.DestPaths(), report))
        return false;
    QStringList copying;
    const bool onlyNew = AskWhatIsNew(command, &copying);
    PreFlight before;
    WorkerThread::Run([&] {
        before = CheckBeforeCopy(command.SourcePaths(), command.DestPaths());
        for (Destination& dest : report.destinations) {
            dest.disk = Fs::VolumeOf(dest.path).value_or(0);
            dest.share = Fs::IsDesktopShare(dest.path);
        }
    });
    report.files = before.files;
    report.bytes = before.bytes;
    report.copies = before.files * report.destinations.size();
    // The card is read once for every destination, but for the files that
    // earlier copies stand for.
    command.progress.SetTotal(before.bytes - command.history.Apply(onlyNew, copying, report, command.record));
    if (!before.journalQuestion.isEmpty()
        && ShowMessageBox(command.owner, before.journalQuestion, QString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        report.Fail(before.noJournal);
        return false;
    }
    if (!before.question.isEmpty()
        && ShowMessageBox(command.owner, before.question, QString(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES) {
        report.Fail(before.shortOfRoom);
        return false;
    }
    return true;
}

// Sources-major: each source read once into every destination, then the
// next. A destination that stopped takes no more. False when the command
// ended early: no destination goes on.
bool Copy(Command& command)
{
    ProgressWindow progress(command.owner, &command.progress);
    progress.FollowBytes();
    bool first = true;
    for (const CheckedFolder& source : std::as_const(command.sources)) {
        if (!std::exchange(first, false))
            progress.NextFolder();
        // A folder's own files only: the files of its sub-folders are
        // among those outside the checked folders, asked about first.
        if (!RunFolderCopy(progress, source.path, command, true))
            return false;
        for (const Destination& dest : std::as_const(command.report.destinations))
            Refresh(command.destTree, dest.item, dest.path);
        if (!source.outside)
            Refresh(command.sourceTree, source.item, source.path);
    }
    return true;
}

// A card still being written (a camera on its cable, a sync tool) may hold
// files now that were not there, or not whole, when they were copied: the
// card must not be erased for a copy of what it held then.
void CheckCardAgain(Command& command)
{
    CommandReport& report = command.report;
    if (!report.complete && !report.OnlyDestinationsFailed())
        return;
    QStringList changed;
    WorkerThread::Run([&] { changed = ChangedSince(report.copied, command.SourcePaths()); });
    if (!changed.isEmpty()) {
        const QString text = CardChangedText(changed);
        report.Fail(text);
        ShowMessageBox(command.owner, text, QString(), MB_OK | MB_ICONSTOP);
    }
}

// The phases up to the answer. A failed read, write or close ends the whole
// command, and so does a copy that the disk does not give back as it was
// read: it is told in the user's words, here rather than by the dispatcher,
// which knows neither the card nor the destination.
void AskCopyCheck(Command& command)
{
    try {
        if (!Ask(command) || !Copy(command))
            return;
    } catch (const CFileException& error) {
        const QString text = FailureText(error, command.SourcePaths(), command.DestPaths());
        command.report.Fail(text);
        ShowMessageBox(command.owner, text, QString(), MB_OK | MB_ICONSTOP);
        return;
    } catch (...) {
        command.report.Fail(QCoreApplication::translate("CopyCommand", "An unknown error occurred."));
        throw;
    }
    CheckCardAgain(command);
}

// However the command ended, the window and the desktop are told whether the
// card can be erased, once the record of what was checked is on the disk.
void Answer(Command& command)
{
    CommandReport& report = command.report;
    command.record.Finish();
    report.recordPath = command.record.Path();
    if (const std::optional<CFileException> failure = command.record.Failure())
        report.recordError = failure->GetErrorMessage();
    report.notInRecord = command.record.NotInRecord();
    try {
        QList<FolderOutside> outside;
        WorkerThread::Run(
            [&] { outside = command.history.Uncovered(Outside(command.SourcePaths(), command.DestPaths())); });
        report.leftOut = NotCopiedLines(outside);
        if (!outside.isEmpty()) {
            report.notCopied =
                QCoreApplication::translate("CopyCommand", "%1 in %2").arg(FilesAndSize(outside), FolderNames(outside));
            report.notCopiedFiles = FileCount(outside);
        }
    } catch (...) {
        // What was left out is told when it can be found.
    }
    VerdictPanel* verdict = command.verdict;
    // The card the answer is for: the one volume the sources are on, never
    // c:'s or a destination's.
    const std::optional<CardVolume> card =
        verdict ? CardVolumes::Find(command.SourcePaths(), command.DestPaths()) : std::nullopt;
    if (verdict) {
        verdict->SetVerdict(SummaryText(report), AnswerText(report), DetailLines(report), CanErase(report));
        if (card)
            verdict->ForCard(*card, CardName(*card));
    }
    // A card that may be erased may be ejected, and only the card.
    if (card && CanErase(report))
        CardEject::Offer(*card, verdict, report);
    else
        NotifyCommandEnd(report);
}

}  // namespace

// The command in its phases: what is checked, the questions before the
// first file, the copy, the card looked at again, and the answer, which
// comes however the others ended.
void CopyCommand::OnCopy(CTreeCtrl* sourceTree, CTreeCtrl* destTree, QWidget* owner, VerdictPanel* verdict,
                         bool byDay)
{
    if (verdict)
        verdict->Clear();
    Command command;
    command.byDay = byDay;
    command.sourceTree = sourceTree;
    command.destTree = destTree;
    command.owner = owner;
    command.verdict = verdict;
    if (!TakeChecked(command))
        return;
    command.report.clock.start();
    try {
        AskCopyCheck(command);
    } catch (...) {
        Answer(command);
        throw;
    }
    Answer(command);
}

QString CopyCommand::NotPluggedInText(const QStringList& missing, CTreeCtrl* destTree)
{
    if (missing.isEmpty())
        return QString();
    QStringList dests;
    for (HTREEITEM item : CollectCheckedItems(destTree))
        dests.append(NativeName::Display(GetItemPath(destTree, item)));
    const QString names = JoinedList(missing);
    if (dests.isEmpty())
        return missing.size() == 1 ? QCoreApplication::translate("CopyCommand", "%1 is not plugged in.").arg(names)
                                   : QCoreApplication::translate("CopyCommand", "%1 are not plugged in.").arg(names);
    //: %1 is a destination of the last copy, with its disk's label; %2 where Copy will write now.
    return (missing.size() == 1
                ? QCoreApplication::translate("CopyCommand", "%1 is not plugged in: Copy will write to %2 only")
                : QCoreApplication::translate("CopyCommand", "%1 are not plugged in: Copy will write to %2 only"))
        .arg(names, JoinedList(dests));
}

bool CopyFolderFiles(QWidget* owner, const QString& sourceFolder, const QString& destFolder)
{
    Command command;
    qint64 bytes = 0;
    for (const SourceFile& file : ListSourceFiles(sourceFolder))
        bytes += file.size;
    command.progress.SetTotal(bytes);
    command.report.destinations.append({nullptr, destFolder});
    ProgressWindow progress(owner, &command.progress);
    return RunFolderCopy(progress, sourceFolder, command);
}
