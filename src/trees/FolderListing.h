#pragma once

// Folder listing: one folder item shows what is on disk now, one level deep.

#include "trees/TreeCtrl.h"

#include <QStringList>

// Lists the item's folder afresh below it. Children checked before stay
// checked by name; with autoCheck every entry is checked and scrolled into
// view instead, and the item is not selected.
void RefreshFolder(CTreeCtrl* tree, HTREEITEM item, bool autoCheck);

// Brings the item's folder in line with the disk, for a change made outside
// the program: entries gone leave, new ones join at their place, and what
// stays keeps its items, check marks and listing below; the selection and the
// scroll stay too. A folder that cannot be read keeps its items and says why.
void UpdateFolder(CTreeCtrl* tree, HTREEITEM item);

// The item paths of the folders the tree lists, whose changes it is to
// follow: those with items below, and the selected folder.
QStringList ListedFolders(CTreeCtrl* tree);

// What the tree lists as a folder: a folder, and in a tree that follows
// folder links a link that leads to one too.
bool IsListedFolder(const CTreeCtrl* tree, const CFileStatus& status);
