#include "filemgmt/ItemMenu.h"

#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/Resources.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <cerrno>
#include <memory>

int FileMgmt::ShowItemMenu(CTreeCtrl* tree, QWidget* owner)
{
    tree->setFocus(Qt::PopupFocusReason);

    // Beside the selected item's label; where there is no label to show it
    // by, at the pointer.
    QPoint point = CTreeCtrl::GetMessagePos();
    QRect label;
    const HTREEITEM item = tree->GetSelectedItem();
    const QRect client = tree->viewport()->rect();
    if (item && tree->GetItemRect(item, &label, true) && client.intersects(label)) {
        const QPoint corner(qMin(label.right(), client.right()), qMin(label.bottom(), client.bottom()));
        point = tree->ClientToScreen(corner);
    }

    const std::unique_ptr<QMenu> menu(LoadItemMenu(owner));
    if (!menu)
        return 0;
    const QAction* chosen = menu->exec(point);
    return chosen ? chosen->data().toInt() : 0;
}

namespace {

int AskYesNo(QWidget* owner, const QString& question)
{
    return ShowMessageBox(owner, question, QString(), MB_YESNO | MB_ICONEXCLAMATION);
}

}  // namespace

void FileMgmt::OnItemDelete(CTreeCtrl* tree, QWidget* owner)
{
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    const HTREEITEM parent = item ? tree->GetParentItem(item) : nullptr;
    if (!parent)
        return;  // nothing selected, or a drive, which is never deleted
    const QString path = GetItemPath(tree, item);

    //: %1 is the path of the file or folder.
    const QString question = QCoreApplication::translate("FileMgmt", "The following file will be deleted: %1")
                                 .arg(NativeName::Display(path));
    if (AskYesNo(owner, question) == IDYES) {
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

void FileMgmt::OnDeleteKey(CTreeCtrl* tree, QWidget* owner)
{
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    if (!item || !tree->GetParentItem(item))
        return;  // nothing selected, or a drive
    if (AskYesNo(owner, QCoreApplication::translate("FileMgmt", "Confirm File Delete")) != IDYES || !tree->IsItem(item))
        return;
    const QString path = GetItemPath(tree, item);
    CFileStatus status;
    if (CFile::GetStatus(path, status) && (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY))
        throw CFileException(CFileException::accessDenied, EACCES, path);
    // The item leaves only once the entry has, so the tree never hides
    // something that is still on disk.
    CFile::Remove(path);
    tree->DeleteItem(item);
}
