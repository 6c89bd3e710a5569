#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The destination selected when the window last closed: one string per user,
// "Path" of kestu/Tollivander. When it is absent or not usable, the user's
// pictures folder, else the home folder, else "c:".
QString ReadRememberedPath();
void StoreRememberedPath(const QString& path);

// The destinations checked when the window last closed, beside it under
// "Checked", each in the exact form of its names' bytes. None when nothing
// was stored (an older program's file): the selected one is checked then.
std::optional<QStringList> ReadRememberedChecked();
// The label of each checked destination's disk when the window last closed,
// by path: a disk not plugged in is named by it.
QHash<QString, QString> ReadRememberedLabels();
// The selected destination and the checked ones, in one write, with the
// label of each one's disk where it has one.
void StoreRememberedDestinations(const QString& selected, const QStringList& checked,
                                 const QHash<QString, QString>& labels = {});

// Whether the copies go into a folder for each day, "DayFolders" beside them;
// not, when nothing was stored.
bool ReadDayFolders();
void StoreDayFolders(bool byDay);
