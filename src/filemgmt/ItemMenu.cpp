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

bool IsEmptyFolder(const QString& path)
{
    bool empty = true;
    ForEachEntry(path + QStringLiteral("\\*"), [&](const CFileFind& found) {
        if (found.IsDots())
            return true;
        empty = false;
        return false;
    });
    return empty;
}

void SayNotEmpty(QWidget* owner, const QString& path)
{
    //: %1 is the path of the folder.
    const QString text = QCoreApplication::translate("FileMgmt", "%1 is not empty: only empty folders can be deleted.")
                             .arg(NativeName::Display(path));
    ShowMessageBox(owner, text, QString(), MB_OK | MB_ICONEXCLAMATION);
}

// What Delete would do to the entry, in the words of its question; empty when
// there is nothing to ask (the entry is gone, or a folder that is not empty,
// which is then said).
QString DeleteQuestion(const QString& path, const QString& name, const CFileStatus& status, QWidget* owner)
{
    const QString shownName = NativeName::Display(name);
    if (status.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Removing a link never touches what it points to, so the question
        // says which of the two goes.
        if (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY)
            //: %1 is the name of a symbolic link to a folder.
            return QCoreApplication::translate(
                       "FileMgmt", "The link %1 will be deleted; the folder it points to and its contents stay.")
                .arg(shownName);
        //: %1 is the name of a symbolic link to a file, or to nothing.
        return QCoreApplication::translate("FileMgmt", "The link %1 will be deleted; the file it points to stays.")
            .arg(shownName);
    }
    if (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) {
        if (!IsEmptyFolder(path)) {
            SayNotEmpty(owner, path);
            return QString();
        }
        //: %1 is the path of the folder.
        return QCoreApplication::translate("FileMgmt", "The empty folder %1 will be deleted.")
            .arg(NativeName::Display(path));
    }
    //: %1 is the name of the file.
    return QCoreApplication::translate("FileMgmt", "%1 will be deleted for good; it does not go to the trash.")
        .arg(shownName);
}

// The one deletion behind the menu's Delete and the Delete key: a question
// that names what goes and how, No as its default, then the removal. Whether
// the entry left the disk.
bool DeleteEntry(CTreeCtrl* tree, HTREEITEM item, QWidget* owner)
{
    const QString path = GetItemPath(tree, item);
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return false;  // gone already: the next listing drops its item
    const QString question = DeleteQuestion(path, tree->GetItemText(item), status, owner);
    if (question.isEmpty()
        || ShowMessageBox(owner, question, QString(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return false;
    const bool folder = (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY)
                     && !(status.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!folder) {
        CFile::Remove(path);  // a link goes itself, whatever it points to
        return true;
    }
    if (crt::_wrmdir(path) == 0)
        return true;
    // Filled since the question was asked.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        SayNotEmpty(owner, path);
        return false;
    }
    CFileException::ThrowOsError(errno, path);
}

}  // namespace

void FileMgmt::OnItemDelete(CTreeCtrl* tree, QWidget* owner)
{
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    const HTREEITEM parent = item ? tree->GetParentItem(item) : nullptr;
    if (!parent)
        return;  // nothing selected, or a drive, which is never deleted
    DeleteEntry(tree, item, owner);
    RefreshFolder(tree, parent, false);
}

void FileMgmt::OnDeleteKey(CTreeCtrl* tree, QWidget* owner)
{
    const HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    const HTREEITEM parent = item ? tree->GetParentItem(item) : nullptr;
    if (!parent)
        return;  // nothing selected, or a drive
    if (!DeleteEntry(tree, item, owner) || !tree->IsItem(item))
        return;
    // The item leaves only once the entry has, so the tree never hides
    // something that is still on disk; the selection goes to its neighbour,
    // as in a file manager.
    HTREEITEM next = tree->GetNextSiblingItem(item);
    if (!next) {
        for (HTREEITEM child = tree->GetChildItem(parent); child && child != item;
             child = tree->GetNextSiblingItem(child))
            next = child;
    }
    tree->DeleteItem(item);
    tree->SelectItem(next ? next : parent);
}
