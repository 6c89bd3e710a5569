#pragma once

// Folder listing: one folder item shows what is on disk now, one level deep.

#include "trees/TreeCtrl.h"

// Lists the item's folder afresh below it. Children checked before stay
// checked by name; with autoCheck every entry is checked and scrolled into
// view instead, and the item is not selected.
void RefreshFolder(CTreeCtrl* tree, HTREEITEM item, bool autoCheck);

// What the tree lists as a folder: a folder, and in a tree that follows
// folder links a link that leads to one too.
bool IsListedFolder(const CTreeCtrl* tree, const CFileStatus& status);
