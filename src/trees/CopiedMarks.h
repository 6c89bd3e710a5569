#pragma once

// The card tree tells which of its files the records of earlier Copy
// commands know checked copies of, still there with the card file's size and
// time, so the photographer sees it before Copy: a file's tooltip says
// "copied on 2027-01-04 to c:\Pictures\Day1", its folder's how many of its
// files are. Looked up off the user-interface thread; the tips follow once
// the history is read, and only for items that still stand for the same
// paths. Copy reads the copies back before it counts them.

#include "trees/TreeCtrl.h"

// Looks up the history of the files listed below `folder` and sets the tips.
void ShowCopies(CTreeCtrl* tree, HTREEITEM folder);

// The history looked up so far has been shown: for tests.
bool CopiesShown();
