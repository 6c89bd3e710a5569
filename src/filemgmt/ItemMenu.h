#pragma once

// The item menu of either tree, Delete and the Delete key. Every command acts
// on the tree's selected item, wherever the pointer was.

class CTreeCtrl;
class QWidget;

namespace FileMgmt {

// Gives the tree the focus and opens the item menu beside its selected
// item's label; the command chosen (ID_ITEM_...), or 0 when none was.
int ShowItemMenu(CTreeCtrl* tree, QWidget* owner);

// Deletes the selected item's file or empty folder after a question, and
// lists its folder again.
void OnItemDelete(CTreeCtrl* tree, QWidget* owner);

// The Delete key while `tree` has the focus (null when no tree has it): the
// selected file goes, after a question, and so does its item.
void OnDeleteKey(CTreeCtrl* tree, QWidget* owner);

}  // namespace FileMgmt
