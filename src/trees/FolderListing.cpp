// Folder listing: one folder item shows what is on disk now, one level deep.

#include "app/CMainDialog.h"
#include "copy/FileSystem.h"

#include <QSet>

void CMainDialog::RefreshFolder(CTreeCtrl* tree, HTREEITEM item, bool autoCheck)
{
    if (!tree || !tree->IsItem(item))
        return;
    const QString path = GetItemPath(tree, item);

    CFileStatus status;
    if (CFile::GetStatus(path, status)) {
        if (!(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY))
            return;  // a file item stays exactly as it was
    } else if (tree->GetParentItem(item)) {
        return;  // gone or out of reach: nothing is known to act on
    }
    // A drive item is listed as the folder it is, even when its root cannot
    // be looked up.

    tree->SetItemImage(item, IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);

    // Check marks survive by exact name; a set keeps a refresh of a folder whose
    // every child was checked linear.
    QSet<QString> remembered;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
        if (tree->GetCheck(child))
            remembered.insert(tree->GetItemText(child));
    }
    tree->DeleteChildren(item);

    HTREEITEM last = nullptr;
    CFileFind finder;
    if (finder.FindFile(path + QStringLiteral("\\*"))) {
        bool more = true;
        while (more) {
            more = finder.FindNextFile();
            if (finder.IsDots())
                continue;
            const QString name = finder.GetFileName();
            const int image = finder.IsDirectory() ? IMAGE_FOLDER_CLOSED : IMAGE_FILE;
            const HTREEITEM child = tree->InsertItem(name, image, image, item, TVI_LAST);
            if (autoCheck || remembered.contains(name))
                tree->SetCheck(child, true);
            last = child;
        }
    }

    if (autoCheck) {
        // Every child visible: the item expanded and the last child scrolled
        // into view, as a scroll after each insertion would leave it, without
        // its quadratic cost.
        if (last)
            tree->EnsureVisible(last);
    } else {
        tree->SelectItem(item);
        tree->EnsureVisible(item);
    }
}
