#pragma once

// What the trees do on their own notifications and on Reset: a double-click
// lists a folder afresh, expanding or collapsing switches the selected item's
// image, Reset clears every check mark, and the destination tree keeps one
// check mark.

#include "trees/TreeCtrl.h"

namespace TreeNotifications {

void OnTreeDblClk(CTreeCtrl* tree);
// `action` as the expanding notification carries it (TVE_EXPAND or
// TVE_COLLAPSE).
void OnItemExpanding(CTreeCtrl* tree, unsigned action);
void OnReset(CTreeCtrl* sourceTree, CTreeCtrl* destTree);
// The user toggles a check box of the destination tree (a click on the box,
// or Space): the rule of the destination's marks, in this one place. With
// Ctrl the item is added to the checked destinations or taken from them;
// without, it becomes the one destination. Whether
// the marks were set here, so the tree leaves the box as it is now. A click
// on a name or an icon only selects, and never reaches this.
bool OnDestCheckChanging(CTreeCtrl* destTree, HTREEITEM item, bool checked, Qt::KeyboardModifiers modifiers);

}  // namespace TreeNotifications
