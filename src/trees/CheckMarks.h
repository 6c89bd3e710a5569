#pragma once

// The walks over a tree's check marks.

#include "trees/TreeCtrl.h"

#include <QList>

HTREEITEM GetFirstChild(CTreeCtrl* tree, HTREEITEM item);
// The checked items in pre-order.
QList<HTREEITEM> CollectCheckedItems(CTreeCtrl* tree);
void CollectCheckedFrom(CTreeCtrl* tree, HTREEITEM item, QList<HTREEITEM>& list);
void ClearChecks(CTreeCtrl* tree);
void ClearChecksFrom(CTreeCtrl* tree, HTREEITEM item);
