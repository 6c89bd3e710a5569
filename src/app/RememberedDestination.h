#pragma once

#include <QString>

// The destination selected when the window last closed: one string per user,
// "Path" of kestu/Tollivander. "c:" when absent or not usable.
QString ReadRememberedPath();
void StoreRememberedPath(const QString& path);
