#pragma once

// The item menu of either tree, Delete and the Delete key. A right-click
// selects the item under the pointer, so the menu's commands act on the item
// the user pointed at; below the last item they act on the selected one.

class CTreeCtrl;
class QWidget;

namespace FileMgmt {

// Gives the tree the focus and opens the item menu beside its selected
// item's label; the command chosen (ID_ITEM_...), or 0 when none was.
int ShowItemMenu(CTreeCtrl* tree, QWidget* owner);

// Deletes the selected item's file, link or empty folder after a question
// that names it, and lists its folder again.
void OnItemDelete(CTreeCtrl* tree, QWidget* owner);

// The Delete key while `tree` has the focus (null when no tree has it): the
// same question and deletion as the menu's Delete; the item leaves the tree
// and its neighbour is selected.
void OnDeleteKey(CTreeCtrl* tree, QWidget* owner);

}  // namespace FileMgmt
