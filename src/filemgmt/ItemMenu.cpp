// The item popup menu, Delete and the Delete key.

#include "app/CMainDialog.h"
#include "app/MessageBox.h"
#include "app/Resource.h"
#include "app/Resources.h"
#include "copy/FileSystem.h"
#include "copy/NativeName.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QAction>
#include <QMenu>

#include <cerrno>
#include <memory>

void CMainDialog::ShowItemMenu(int treeId)
{
    m_pMenuTree = GetTree(treeId);
    if (!m_pMenuTree)
        return;
    m_pMenuTree->setFocus(Qt::PopupFocusReason);

    // Beside the selected item's label; where there is no label to show it
    // by, at the pointer.
    QPoint point = CTreeCtrl::GetMessagePos();
    QRect label;
    const HTREEITEM item = m_pMenuTree->GetSelectedItem();
    const QRect client = m_pMenuTree->viewport()->rect();
    if (item && m_pMenuTree->GetItemRect(item, &label, true) && client.intersects(label)) {
        const QPoint corner(qMin(label.right(), client.right()), qMin(label.bottom(), client.bottom()));
        point = m_pMenuTree->ClientToScreen(corner);
    }

    const std::unique_ptr<QMenu> menu(LoadItemMenu(this));
    if (!menu)
        return;
    const QAction* chosen = menu->exec(point);
    if (!chosen)
        return;
    // The command reaches the window once the menu is gone, as a posted
    // message would.
    const int command = chosen->data().toInt();
    QMetaObject::invokeMethod(this, [this, command] { SendCommand(command); }, Qt::QueuedConnection);
}

void CMainDialog::OnRClickSourceTree(NMHDR*, LRESULT* pResult)
{
    ShowItemMenu(IDC_SOURCE_TREE);
    *pResult = 0;
}

void CMainDialog::OnRClickDestTree(NMHDR*, LRESULT* pResult)
{
    ShowItemMenu(IDC_DEST_TREE);
    *pResult = 0;
}

void CMainDialog::OnItemDelete()
{
    CTreeCtrl* tree = m_pMenuTree;
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    const HTREEITEM parent = item ? tree->GetParentItem(item) : nullptr;
    if (!parent)
        return;  // nothing selected, or a drive, which is never deleted
    const QString path = GetItemPath(tree, item);

    const QString question = QStringLiteral("The following file will be deleted: %1").arg(NativeName::Display(path));
    if (AfxMessageBox(question, MB_YESNO) == IDYES) {
        CFileStatus status;
        if (CFile::GetStatus(path, status)) {
            // Only an empty folder goes; one with entries stays, without a word.
            if (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY)
                crt::_wrmdir(path);
            else
                CFile::Remove(path);
        }
    }
    RefreshFolder(tree, parent, false);
}

void CMainDialog::OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags)
{
    Q_UNUSED(nRepCnt);
    Q_UNUSED(nFlags);
    if (nChar == VK_DELETE) {
        auto* tree = qobject_cast<CTreeCtrl*>(focusWidget());
        const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
        if (item && tree->GetParentItem(item)
            && AfxMessageBox(QStringLiteral("Confirm File Delete"), MB_YESNO) == IDYES && tree->IsItem(item)) {
            const QString path = GetItemPath(tree, item);
            CFileStatus status;
            if (CFile::GetStatus(path, status) && (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY))
                throw CFileException(CFileException::accessDenied, EACCES, path);
            // The item leaves only once the entry has, so the tree never hides
            // something that is still on disk.
            CFile::Remove(path);
            tree->DeleteItem(item);
        }
    }
    DefaultKeyDown();
}
