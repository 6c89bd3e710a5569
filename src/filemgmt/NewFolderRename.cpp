// New Folder, Rename and the end of label edits.

#include "app/CMainDialog.h"

void CMainDialog::OnItemNewFolder()
{
}

void CMainDialog::OnItemRename()
{
}

void CMainDialog::OnEndLabelEdit(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}
