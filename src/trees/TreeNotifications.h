#pragma once

// What the trees do on their own notifications and on Reset: a double-click
// lists a folder afresh, expanding or collapsing switches the selected item's
// image, Reset clears every check mark, and a click in the destination tree
// keeps it to one check mark.

#include "trees/TreeCtrl.h"

namespace TreeNotifications {

void OnTreeDblClk(CTreeCtrl* tree);
// `action` as the expanding notification carries it (TVE_EXPAND or
// TVE_COLLAPSE).
void OnItemExpanding(CTreeCtrl* tree, unsigned action);
void OnReset(CTreeCtrl* sourceTree, CTreeCtrl* destTree);
// Before the tree applies the click itself, so a clicked check box is the
// one mark left once the tree has toggled it.
void OnDestTreeClick(CTreeCtrl* destTree);

}  // namespace TreeNotifications
