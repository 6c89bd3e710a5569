/*
 * Gathers or clears the check marks of a whole tree by recursing through first child and next
 * sibling. Both walks start at TVI_ROOT, which stands for the top level and is no item, so its own
 * check is passed over. One list is handed down the recursion, which keeps the order of the
 * visits.
 */
#include "trees/CheckMarks.h"

namespace {

void CollectCheckedFrom(CTreeCtrl* tree, HTREEITEM item, QList<HTREEITEM>& list)
{
    if (!item)
        return;
    if (item != TVI_ROOT && tree->GetCheck(item))
        list.append(item);
    for (HTREEITEM child = GetFirstChild(tree, item); child; child = tree->GetNextSiblingItem(child))
        CollectCheckedFrom(tree, child, list);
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

}  // namespace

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

void ClearChecks(CTreeCtrl* tree)
{
    ClearChecksFrom(tree, TVI_ROOT);
}
