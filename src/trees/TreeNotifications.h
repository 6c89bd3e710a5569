#pragma once

// What the trees do on their own notifications and on Reset: a double-click
// lists a folder afresh, expanding or collapsing switches the selected item's
// image, Reset clears every check mark, and a click or Space in the
// destination tree keeps it to one check mark unless Ctrl is held.

#include "trees/TreeCtrl.h"

namespace TreeNotifications {

void OnTreeDblClk(CTreeCtrl* tree);
// `action` as the expanding notification carries it (TVE_EXPAND or
// TVE_COLLAPSE).
void OnItemExpanding(CTreeCtrl* tree, unsigned action);
void OnReset(CTreeCtrl* sourceTree, CTreeCtrl* destTree);
// Before the tree applies the click or Space itself: a plain click on a check
// box, or Space, leaves that item the one mark once the tree has toggled it;
// with Ctrl the tree toggles it alone, adding it to the checked destinations
// or taking it from them.
void OnDestTreeClick(CTreeCtrl* destTree);
void OnDestTreeKeyDown(CTreeCtrl* destTree, unsigned virtualKey);

}  // namespace TreeNotifications
