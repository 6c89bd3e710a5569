#include "filemgmt/NewFolderRename.h"

#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QCoreApplication>

#include <cerrno>

void FileMgmt::OnItemNewFolder(CTreeCtrl* tree, bool takesCheck)
{
    HTREEITEM folder = tree ? tree->GetSelectedItem() : nullptr;
    if (!folder)
        return;

    CFileStatus status;
    if (CFile::GetStatus(GetItemPath(tree, folder), status)) {
        // Beside a file or a link not followed, in the folder that holds it.
        if (!IsListedFolder(tree, status))
            folder = tree->GetParentItem(folder);
    } else if (tree->GetParentItem(folder)) {
        return;  // gone from disk; a drive counts as the folder it is
    }
    if (!folder)
        return;

    // A new, empty folder under the first name that no entry bears yet: the
    // edit that follows renames it, and must never rename a folder the user
    // already had. Made before its item, whose text is the name it got.
    const QString parentPath = GetItemPath(tree, folder) + QLatin1Char('\\');
    //: The name a new folder gets on disk, until the user types one.
    const QString newFolder = QCoreApplication::translate("FileMgmt", "New Folder");
    QString name = newFolder;
    for (int n = 2; crt::_wmkdir(parentPath + name) != 0 && errno == EEXIST; ++n)
        name = QStringLiteral("%1 (%2)").arg(newFolder).arg(n);

    const HTREEITEM item = tree->InsertItem(name, folder);
    // A folder made in the destination is made to copy into.
    if (takesCheck && tree->GetCheck(folder)) {
        tree->SetCheck(folder, false);
        tree->SetCheck(item, true);
    }
    tree->Expand(folder, TVE_EXPAND);
    tree->SelectItem(item);
    tree->EnsureVisible(item);
    tree->EditLabel(item);
}

void FileMgmt::OnItemRename(CTreeCtrl* tree)
{
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    // A drive keeps its name.
    if (item && tree->GetParentItem(item))
        tree->EditLabel(item);
}

void FileMgmt::OnEndLabelEdit(CTreeCtrl* tree, HTREEITEM item, const QString* typed)
{
    if (!tree || !tree->IsItem(item) || !typed)
        return;  // cancelled
    const QString text = *typed;
    const HTREEITEM parent = tree->GetParentItem(item);
    if (!parent || text.isEmpty())
        return;  // a drive, or no name at all

    const QString oldPath = GetItemPath(tree, item);
    const QString newPath = GetItemPath(tree, parent) + QLatin1Char('\\') + text;
    if (oldPath == newPath)
        return;
    // The text names one entry of the same folder, never a way elsewhere.
    if (!NativeName::IsSingleName(text))
        throw CFileException(CFileException::badPath, EINVAL, oldPath);
    CFileStatus status;
    if (!CFile::GetStatus(oldPath, status))
        return;

    // Files and folders alike move as a whole, contents and all, and never
    // onto an existing entry.
    const bool checked = tree->GetCheck(item);
    CFile::Rename(oldPath, newPath);
    RefreshFolder(tree, parent, false);
    // The entry under its new name keeps its mark and the selection.
    if (const HTREEITEM renamed = FindItemByPath(tree, newPath)) {
        tree->SetCheck(renamed, checked);
        tree->SelectItem(renamed);
        tree->EnsureVisible(renamed);
    }
}
