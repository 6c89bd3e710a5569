#pragma once

// A card's entry opened without following a link anywhere below the drive's
// root: a folder of the card swapped for a link after it was listed leads
// nowhere, never off the card. The root itself is whatever folder the drive
// stands for.

#include "filesystem/ItemPath.h"

namespace Fs {

// The entry the located path names, opened with `flags`; -1 with errno set
// (ELOOP or ENOTDIR where a component is a link). By openat2 where the
// kernel has it, else one component at a time from the drive's root.
int OpenWithoutLinks(const Location& loc, int flags);

// Tests: the walk one component at a time, as on a kernel without openat2.
void SetWalkWithoutOpenat2(bool walk);

}  // namespace Fs
