#pragma once

#include <QString>

// The camera card: the DCIM entry at the root of the first drive from d: to
// z: that has one; empty when there is none.
QString FindCameraFolder();
