// The copy of one folder with its progress window.

#include "app/CMainDialog.h"

void CMainDialog::CopyFolderFiles(QString sourceFolder, QString destFolder)
{
    Q_UNUSED(sourceFolder);
    Q_UNUSED(destFolder);
}
