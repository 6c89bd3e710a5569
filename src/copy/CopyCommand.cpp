// The Copy command.

#include "app/CMainDialog.h"

void CMainDialog::OnCopy()
{
}
