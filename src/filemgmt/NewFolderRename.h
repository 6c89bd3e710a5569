#pragma once

// New Folder, Rename and the end of every label edit in either tree.

#include "trees/TreeCtrl.h"

#include <QString>

namespace FileMgmt {

// With takesCheck the new folder takes the check mark of the folder it is
// made in, as the destination tree's New Folder makes the folder to copy into.
void OnItemNewFolder(CTreeCtrl* tree, bool takesCheck = false);
void OnItemRename(CTreeCtrl* tree);
// `text` is null when the edit was cancelled. The tree never applies the
// text itself; a listing shows the name as it now is on disk.
void OnEndLabelEdit(CTreeCtrl* tree, HTREEITEM item, const QString* text);

}  // namespace FileMgmt
