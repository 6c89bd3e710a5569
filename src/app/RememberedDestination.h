#pragma once

#include <QString>

// The destination selected when the window last closed: one string per user,
// "Path" of kestu/Tollivander. When it is absent or not usable, the user's
// pictures folder, else the home folder, else "c:".
QString ReadRememberedPath();
void StoreRememberedPath(const QString& path);
