// The item popup menu, Delete and the Delete key.

#include "app/CMainDialog.h"

void CMainDialog::ShowItemMenu(int treeId)
{
    Q_UNUSED(treeId);
}

void CMainDialog::OnRClickSourceTree(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}

void CMainDialog::OnRClickDestTree(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}

void CMainDialog::OnItemDelete()
{
}

void CMainDialog::OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags)
{
    Q_UNUSED(nChar);
    Q_UNUSED(nRepCnt);
    Q_UNUSED(nFlags);
    DefaultKeyDown();
}
