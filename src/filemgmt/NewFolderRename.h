#pragma once

// New Folder, Rename and the end of every label edit in either tree.

#include "trees/TreeCtrl.h"

#include <QString>

namespace FileMgmt {

void OnItemNewFolder(CTreeCtrl* tree);
void OnItemRename(CTreeCtrl* tree);
// `text` is null when the edit was cancelled. The tree never applies the
// text itself; a listing shows the name as it now is on disk.
void OnEndLabelEdit(CTreeCtrl* tree, HTREEITEM item, const QString* text);

}  // namespace FileMgmt
