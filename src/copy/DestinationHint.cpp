#include "copy/CommandReport.h"
#include "copy/CopyCommand.h"

#include "filesystem/NativeName.h"
#include "trees/CheckMarks.h"
#include "trees/PathTree.h"

#include <QCoreApplication>

QString CopyCommand::DestinationHint(CTreeCtrl* destTree)
{
    QStringList dests;
    for (HTREEITEM item : CollectCheckedItems(destTree))
        dests.append(NativeName::Display(GetItemPath(destTree, item)));
    //: Under the destination folders: how a second disk gets the same copies.
    const QString backup = QCoreApplication::translate("CopyCommand", "Ctrl+click another folder to add a backup disk");
    if (dests.isEmpty())
        //: %1 says how to add a backup disk.
        return QCoreApplication::translate("CopyCommand", "Check the folder to copy into — %1").arg(backup);
    //: %1 names the checked destination folders, %2 says how to add a backup disk.
    return QCoreApplication::translate("CopyCommand", "Copy into %1 — %2").arg(JoinedList(dests), backup);
}
