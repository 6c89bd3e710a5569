#include "trees/TreeNotifications.h"

#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"

void TreeNotifications::OnTreeDblClk(CTreeCtrl* tree)
{
    if (const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr)
        RefreshFolder(tree, item, false);
}

// The selected item shows the image of what happens to the expanding one.
void TreeNotifications::OnItemExpanding(CTreeCtrl* tree, unsigned action)
{
    const HTREEITEM item = tree->GetSelectedItem();
    if (!item)
        return;
    const int image = (action & TVE_COLLAPSE) ? IMAGE_FOLDER_CLOSED : IMAGE_FOLDER_OPEN;
    tree->SetItemImage(item, image, image);
}

void TreeNotifications::OnReset(CTreeCtrl* sourceTree, CTreeCtrl* destTree)
{
    ClearChecks(sourceTree);
    ClearChecks(destTree);
}

void TreeNotifications::OnDestTreeKeyDown(CTreeCtrl* destTree, unsigned virtualKey)
{
    if (virtualKey != VK_SPACE || CTreeCtrl::IsCtrlDown())
        return;
    if (destTree->GetSelectedItem())
        ClearChecks(destTree);  // the tree's toggle then leaves this one mark
}

void TreeNotifications::OnDestTreeClick(CTreeCtrl* destTree)
{
    const QPoint point = destTree->ScreenToClient(CTreeCtrl::GetMessagePos());
    unsigned flags = 0;
    const HTREEITEM item = destTree->HitTest(point, &flags);
    if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return;
    destTree->SelectItem(item);
    if (flags & TVHT_ONITEMSTATEICON) {
        if (!CTreeCtrl::IsCtrlDown())
            ClearChecks(destTree);  // the tree's toggle then leaves this one mark
        return;
    }
    // A click on the name or the icon takes the first mark away.
    const QList<HTREEITEM> checked = CollectCheckedItems(destTree);
    if (!checked.isEmpty())
        destTree->SetCheck(checked.first(), false);
}
