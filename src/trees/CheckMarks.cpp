// Check marks and the trees' notifications: the walks over a tree's check
// marks, and the handlers for double-clicks, expansion, Reset and clicks in
// the destination tree.

#include "trees/CheckMarks.h"

#include "app/CMainDialog.h"
#include "app/Resource.h"
#include "trees/FolderListing.h"

HTREEITEM GetFirstChild(CTreeCtrl* tree, HTREEITEM item)
{
    return tree->GetNextItem(item, TVGN_CHILD);
}

QList<HTREEITEM> CollectCheckedItems(CTreeCtrl* tree)
{
    QList<HTREEITEM> list;
    CollectCheckedFrom(tree, TVI_ROOT, list);
    return list;
}

void CollectCheckedFrom(CTreeCtrl* tree, HTREEITEM item, QList<HTREEITEM>& list)
{
    if (!item)
        return;
    if (item != TVI_ROOT && tree->GetCheck(item))
        list.append(item);
    for (HTREEITEM child = GetFirstChild(tree, item); child; child = tree->GetNextSiblingItem(child))
        CollectCheckedFrom(tree, child, list);
}

void ClearChecks(CTreeCtrl* tree)
{
    ClearChecksFrom(tree, TVI_ROOT);
}

void ClearChecksFrom(CTreeCtrl* tree, HTREEITEM item)
{
    if (!item)
        return;
    if (item != TVI_ROOT && tree->GetCheck(item))
        tree->SetCheck(item, false);
    for (HTREEITEM child = GetFirstChild(tree, item); child; child = tree->GetNextSiblingItem(child))
        ClearChecksFrom(tree, child);
}

void CMainDialog::OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult)
{
    CTreeCtrl* tree = GetTree(pNMHDR->idFrom);
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    if (item)
        RefreshFolder(tree, item, false);
    *pResult = 0;
}

namespace {

// The selected item shows the image of what happens to the expanding one.
void SwitchSelectedImage(CTreeCtrl* tree, NMHDR* pNMHDR)
{
    const HTREEITEM item = tree->GetSelectedItem();
    if (!item)
        return;
    const auto* info = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    const int image = (info->action & TVE_COLLAPSE) ? IMAGE_FOLDER_CLOSED : IMAGE_FOLDER_OPEN;
    tree->SetItemImage(item, image, image);
}

}  // namespace

void CMainDialog::OnSourceItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    SwitchSelectedImage(GetTree(IDC_SOURCE_TREE), pNMHDR);
    *pResult = 0;
}

void CMainDialog::OnDestItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    SwitchSelectedImage(GetTree(IDC_DEST_TREE), pNMHDR);
    *pResult = 0;
}

void CMainDialog::OnReset()
{
    ClearChecks(GetTree(IDC_SOURCE_TREE));
    ClearChecks(GetTree(IDC_DEST_TREE));
}

void CMainDialog::OnDestTreeClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CTreeCtrl* tree = GetTree(IDC_DEST_TREE);
    const QPoint point = tree->ScreenToClient(CTreeCtrl::GetMessagePos());
    unsigned flags = 0;
    const HTREEITEM item = tree->HitTest(point, &flags);
    if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return;
    tree->SelectItem(item);
    // The control toggles a clicked box after this, so one mark remains.
    const QList<HTREEITEM> checked = CollectCheckedItems(tree);
    if (!checked.isEmpty())
        tree->SetCheck(checked.first(), false);
}
