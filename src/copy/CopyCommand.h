#pragma once

// The Copy command: every checked source folder into every checked
// destination folder, each pair with its progress window, and the folders
// listed afresh.

#include <QString>

class CTreeCtrl;
class QWidget;
class VerdictPanel;

namespace CopyCommand {

// The command on the two trees; messages and the progress window go to owner,
// and how it ended to the verdict (when given) as well as to the desktop.
// With byDay each file goes into a folder for the day it was taken on, in
// each destination.
void OnCopy(CTreeCtrl* sourceTree, CTreeCtrl* destTree, QWidget* owner, VerdictPanel* verdict = nullptr,
            bool byDay = false);
// The line under the destination tree, also the Copy button's tooltip: where a
// Copy goes, "Copy into c:\Pictures and d:\Backup", and how to add a backup.
QString DestinationHint(CTreeCtrl* destTree);
// Checked destinations of the last run whose disk is not plugged in, each
// named with its label ("d:\Backup (BACKUP)"): "d:\Backup (BACKUP) is not
// plugged in: Copy will write to c:\Pictures only"; empty when there are none.
QString NotPluggedInText(const QStringList& missing, CTreeCtrl* destTree);

}  // namespace CopyCommand

// The copy of one folder pair with its progress window over owner, the file
// work running on a thread of its own. False when a copy failed its check
// after the flush: the command ends there.
bool CopyFolderFiles(QWidget* owner, const QString& sourceFolder, const QString& destFolder);
