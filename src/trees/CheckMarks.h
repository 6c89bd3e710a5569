#pragma once

// The walks over a tree's check marks, in pre-order: an item before its
// children, collapsed parts included.

#include "trees/TreeCtrl.h"

#include <QList>

HTREEITEM GetFirstChild(CTreeCtrl* tree, HTREEITEM item);
// The checked items in pre-order.
QList<HTREEITEM> CollectCheckedItems(CTreeCtrl* tree);
void ClearChecks(CTreeCtrl* tree);
