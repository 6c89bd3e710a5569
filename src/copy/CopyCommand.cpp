#include "copy/CopyCommand.h"

#include "copy/ProgressWindow.h"
#include "copyengine/FolderCopy.h"
#include "filesystem/FileSystem.h"
#include "framework/MessageBox.h"
#include "framework/WorkerThread.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QCoreApplication>

namespace {

// A checked item with the path it stood for when the command started. A
// refresh of a checked folder replaces the items below it, so an item nested
// in another checked item may be gone by its turn; its path still names it.
struct CheckedFolder {
    HTREEITEM item;
    QString path;
};

}  // namespace

void CopyCommand::OnCopy(CTreeCtrl* sourceTree, CTreeCtrl* destTree, QWidget* owner)
{
    const QList<HTREEITEM> destItems = CollectCheckedItems(destTree);
    const QList<HTREEITEM> sourceItems = CollectCheckedItems(sourceTree);
    if (destItems.isEmpty()) {
        ShowMessageBox(owner,
                       QCoreApplication::translate(
                           "CopyCommand", "Select the destination directory where the image files will be stored"),
                       QString(), MB_OK);
        return;
    }
    if (sourceItems.isEmpty()) {
        ShowMessageBox(owner,
                       QCoreApplication::translate("CopyCommand",
                                                   "Select the source directory that contains the image files"),
                       QString(), MB_OK);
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
    for (const CheckedFolder& source : sources) {
        for (const CheckedFolder& dest : dests) {
            if (!CopyFolderFiles(owner, source.path, dest.path))
                return;
            refresh(destTree, dest);
        }
        refresh(sourceTree, source);
    }
}

bool CopyFolderFiles(QWidget* owner, const QString& sourceFolder, const QString& destFolder)
{
    ProgressWindow progress(owner);
    FolderCopy copy(sourceFolder, destFolder, progress);
    bool goOn = true;
    // Only the file layer works off the user-interface thread; the window and
    // the message boxes are asked for there.
    WorkerThread::Run([&] { goOn = copy.Run(); }, [&] { progress.Frame(); });
    return goOn;
}
