#pragma once

// Item paths and path trees: an item's path is read off the tree, and a tree
// is filled with the drives and the folders along one path.

#include "trees/TreeCtrl.h"

#include <QList>
#include <QString>

// The texts from the drive item down to the item, joined by backslashes.
QString GetItemPath(CTreeCtrl* tree, HTREEITEM item);
// The item whose path is given, among the items listed so far; null when
// there is none.
HTREEITEM FindItemByPath(CTreeCtrl* tree, const QString& path);
// Replaces the tree's items with the drives and, along the path, each
// folder's sub-folders; the deepest item reached, or null.
HTREEITEM BuildPathTree(CTreeCtrl* tree, QString path);
// The item of the path, its folders listed on the way down where the tree
// has not listed them yet; null when its drive or a folder on the way is not
// there. The rest of the tree stays as it is.
HTREEITEM RevealPath(CTreeCtrl* tree, const QString& path);
// Brings the tree's drive items in line with the drive table: a drive that
// went leaves with everything under it, one that came joins at its letter's
// place. The new drive items.
QList<HTREEITEM> UpdateDriveItems(CTreeCtrl* tree);
// The tooltip of the drive that holds the item made anew: its free room
// changes with each copy and deletion.
void UpdateDriveTip(CTreeCtrl* tree, HTREEITEM item);
// Whether the item's folder could be listed: an OS error other than ENOENT
// shows beside its name and in its tooltip as "cannot be read: ...", and 0
// takes that away again.
void ShowReadError(CTreeCtrl* tree, HTREEITEM item, int osError);
