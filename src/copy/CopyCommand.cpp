#include "copy/CopyCommand.h"

#include "copy/CommandReport.h"
#include "copy/ProgressWindow.h"
#include "copyengine/FolderCopy.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/WorkerThread.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

namespace {

// A checked item with the path it stood for when the command started. A
// refresh of a checked folder replaces the items below it, so an item nested
// in another checked item may be gone by its turn; its path still names it.
struct CheckedFolder {
    HTREEITEM item;
    QString path;
};

// The progress window shows a folder copy; the command's report keeps what it
// did. Called on the copy's thread while the user-interface thread only paints.
class ReportingObserver : public CopyObserver {
public:
    ReportingObserver(ProgressWindow& window, CommandReport& report) : m_window(window), m_report(report) {}

    void SetRange(int count) override { m_window.SetRange(count); }
    void SetPos(int position) override { m_window.SetPos(position); }
    void SetPhase(CopyPhase phase, int total) override { m_window.SetPhase(phase, total); }
    void SetDone(int done) override { m_window.SetDone(done); }
    void ReportError(CopyError error, const QString& path) override
    {
        m_report.complete = false;
        m_window.ReportError(error, path);
    }
    void FileStarted(const QString& name, qint64 size) override { m_window.FileStarted(name, size); }
    void BytesDone(qint64 bytes) override { m_window.BytesDone(bytes); }
    void SourceCopied(const QString& path, const CFileStatus& status) override
    {
        m_report.copied.append({path, status.m_size, status.m_mtime});
    }
    void CopyChecked(const QString& path, const CContentHash::Digest& digest) override
    {
        ++m_report.checked;
        m_window.CopyChecked(path, digest);
    }

private:
    ProgressWindow& m_window;
    CommandReport& m_report;
};

QString CardChangedText(const QStringList& changed)
{
    const QString first = NativeName::Display(changed.first());
    if (changed.size() == 1)
        return QStringLiteral("The card changed during the copy: %1 is new or was changed after it was copied. "
                              "Copy again before you erase the card.")
            .arg(first);
    if (changed.size() == 2)
        return QStringLiteral("The card changed during the copy: %1 and 1 more file are new or were changed after "
                              "they were copied. Copy again before you erase the card.")
            .arg(first);
    return QStringLiteral("The card changed during the copy: %1 and %L2 more files are new or were changed after "
                          "they were copied. Copy again before you erase the card.")
        .arg(first)
        .arg(changed.size() - 1);
}

}  // namespace

void CopyCommand::OnCopy(CTreeCtrl* sourceTree, CTreeCtrl* destTree, QWidget* owner)
{
    const QList<HTREEITEM> destItems = CollectCheckedItems(destTree);
    const QList<HTREEITEM> sourceItems = CollectCheckedItems(sourceTree);
    if (destItems.isEmpty()) {
        ShowMessageBox(owner, QStringLiteral("Select the destination directory where the image files will be stored"),
                       QString(), MB_OK);
        return;
    }
    if (sourceItems.isEmpty()) {
        ShowMessageBox(owner, QStringLiteral("Select the source directory that contains the image files"), QString(),
                       MB_OK);
        return;
    }

    auto withPaths = [](CTreeCtrl* tree, const QList<HTREEITEM>& items) {
        QList<CheckedFolder> folders;
        folders.reserve(items.size());
        for (HTREEITEM item : items)
            folders.append({item, GetItemPath(tree, item)});
        return folders;
    };
    const QList<CheckedFolder> sources = withPaths(sourceTree, sourceItems);
    const QList<CheckedFolder> dests = withPaths(destTree, destItems);

    auto refresh = [](CTreeCtrl* tree, const CheckedFolder& folder) {
        const HTREEITEM item = tree->IsItem(folder.item) ? folder.item : FindItemByPath(tree, folder.path);
        if (item) {
            RefreshFolder(tree, item, false);
            tree->Expand(item, TVE_EXPAND);
        }
    };
    // Source-major: the first source into every destination, then the next.
    // A failed read, write or close ends the whole command here, and so does
    // a copy that the disk does not give back as it was read.
    CommandReport report;
    for (const CheckedFolder& source : sources) {
        for (const CheckedFolder& dest : dests) {
            if (!CopyFolderFiles(owner, source.path, dest.path, &report))
                return;
            refresh(destTree, dest);
        }
        refresh(sourceTree, source);
    }

    // A card still being written (a camera on its cable, a sync tool) may
    // hold files now that were not there, or not whole, when they were
    // copied: the card must not be erased for a copy of what it held then.
    if (report.complete) {
        QStringList sourcePaths;
        for (const CheckedFolder& source : sources)
            sourcePaths.append(source.path);
        QStringList changed;
        WorkerThread::Run([&] { changed = ChangedSince(report.copied, sourcePaths); });
        if (!changed.isEmpty()) {
            report.complete = false;
            ShowMessageBox(owner, CardChangedText(changed), QString(), MB_OK | MB_ICONSTOP);
        }
    }
}

bool CopyFolderFiles(QWidget* owner, const QString& sourceFolder, const QString& destFolder, CommandReport* report)
{
    ProgressWindow progress(owner);
    CommandReport ownReport;
    ReportingObserver observer(progress, report ? *report : ownReport);
    FolderCopy copy(sourceFolder, destFolder, observer);
    bool goOn = true;
    // Only the file layer works off the user-interface thread; the window and
    // the message boxes are asked for there.
    WorkerThread::Run([&] { goOn = copy.Run(); }, [&] { progress.Frame(); });
    return goOn;
}
