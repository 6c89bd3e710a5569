#pragma once

// Item paths and path trees: an item's path is read off the tree, and a tree
// is filled with the drives and the folders along one path.

#include "trees/TreeCtrl.h"

#include <QString>

// The texts from the drive item down to the item, joined by backslashes.
QString GetItemPath(CTreeCtrl* tree, HTREEITEM item);
// The item whose path is given, among the items listed so far; null when
// there is none.
HTREEITEM FindItemByPath(CTreeCtrl* tree, const QString& path);
// Replaces the tree's items with the drives and, along the path, each
// folder's sub-folders; the deepest item reached, or null.
HTREEITEM BuildPathTree(CTreeCtrl* tree, QString path);
