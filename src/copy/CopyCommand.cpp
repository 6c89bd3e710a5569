// The Copy command: every checked source folder into every checked
// destination folder, and the folders listed afresh.

#include "app/CMainDialog.h"
#include "app/MessageBox.h"
#include "app/Resource.h"
#include "copy/FileSystem.h"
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

}  // namespace

void CMainDialog::OnCopy()
{
    CTreeCtrl* sourceTree = GetTree(IDC_SOURCE_TREE);
    CTreeCtrl* destTree = GetTree(IDC_DEST_TREE);

    const QList<HTREEITEM> destItems = CollectCheckedItems(destTree);
    const QList<HTREEITEM> sourceItems = CollectCheckedItems(sourceTree);
    if (destItems.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Select the destination directory where the image files will be stored"),
                       QString(), MB_OK);
        return;
    }
    if (sourceItems.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Select the source directory that contains the image files"), QString(),
                       MB_OK);
        return;
    }

    auto withPaths = [this](CTreeCtrl* tree, const QList<HTREEITEM>& items) {
        QList<CheckedFolder> folders;
        folders.reserve(items.size());
        for (HTREEITEM item : items)
            folders.append({item, GetItemPath(tree, item)});
        return folders;
    };
    const QList<CheckedFolder> sources = withPaths(sourceTree, sourceItems);
    const QList<CheckedFolder> dests = withPaths(destTree, destItems);

    auto refresh = [this](CTreeCtrl* tree, const CheckedFolder& folder) {
        const HTREEITEM item = tree->IsItem(folder.item) ? folder.item : FindItemByPath(tree, folder.path);
        if (item) {
            RefreshFolder(tree, item, false);
            tree->Expand(item, TVE_EXPAND);
        }
    };
    // Source-major: the first source into every destination, then the next.
    // A failed read, write or close ends the whole command here, and so does
    // a copy that the disk does not give back as it was read. Across all
    // pairs, no file replaces one that an earlier file of the command wrote.
    CCommittedFiles committed;
    for (const CheckedFolder& source : sources) {
        for (const CheckedFolder& dest : dests) {
            if (!CopyFolderFiles(source.path, dest.path, &committed))
                return;
            refresh(destTree, dest);
        }
        refresh(sourceTree, source);
    }
}
