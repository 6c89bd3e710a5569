#include "trees/TreeNotifications.h"

#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include "filesystem/FileSystem.h"

void TreeNotifications::OnTreeDblClk(CTreeCtrl* tree)
{
    if (const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr)
        RefreshFolder(tree, item, false);
}

// The selected item shows the image of what happens to the expanding one.
void TreeNotifications::OnItemExpanding(CTreeCtrl* tree, unsigned action)
{
    const HTREEITEM item = tree->GetSelectedItem();
    int image = IMAGE_FOLDER_CLOSED;
    int selectedImage = IMAGE_FOLDER_CLOSED;
    // A followed link keeps its link look.
    if (!item || (tree->GetItemImage(item, image, selectedImage) && image == IMAGE_FOLDER_LINK))
        return;
    image = (action & TVE_COLLAPSE) ? IMAGE_FOLDER_CLOSED : IMAGE_FOLDER_OPEN;
    tree->SetItemImage(item, image, image);
}

void TreeNotifications::OnReset(CTreeCtrl* sourceTree, CTreeCtrl* destTree)
{
    ClearChecks(sourceTree);
    ClearChecks(destTree);
}

bool TreeNotifications::OnDestCheckChanging(CTreeCtrl* destTree, HTREEITEM item, bool checked,
                                            Qt::KeyboardModifiers modifiers)
{
    // A link that leads to no folder holds no copies: the destination stays
    // what it was.
    CFileStatus status;
    if (CFile::GetStatus(GetItemPath(destTree, item), status)
        && (status.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT) && !IsListedFolder(destTree, status))
        return true;
    // With Ctrl the item joins the checked destinations or leaves them, the
    // last one too: the user asked for exactly that.
    if (modifiers & Qt::ControlModifier) {
        destTree->SetCheck(item, checked);
        destTree->SelectItem(item);
        return true;
    }
    // Without, one destination: the toggled item becomes it, also when it
    // was one already, so that no click leaves the copy without one.
    ClearChecks(destTree);
    destTree->SetCheck(item, true);
    destTree->SelectItem(item);
    return true;
}
