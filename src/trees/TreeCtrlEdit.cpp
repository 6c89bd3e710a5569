// In-place editing of a label. The control never applies the edited text:
// the end-of-edit handler decides what becomes of it.

#include "trees/TreeItem.h"

#include <QMouseEvent>

bool CTreeCtrl::EditLabel(HTREEITEM item)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    if (state() == QAbstractItemView::EditingState)
        return false;  // one edit at a time
    EnsureVisible(item);
    editItem(treeItem, 0);
    return state() == QAbstractItemView::EditingState;
}

bool CTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the selected item edits only when it falls on the label, not
    // on its icon or check box.
    if (trigger == SelectedClicked && event && event->type() == QEvent::MouseButtonRelease) {
        unsigned flags = 0;
        HitTest(static_cast<QMouseEvent*>(event)->position().toPoint(), &flags);
        if (!(flags & TVHT_ONITEMLABEL))
            trigger = NoEditTriggers;
    }
    const bool wasEditing = state() == QAbstractItemView::EditingState;
    const bool result = QTreeWidget::edit(index, trigger, event);
    if (!wasEditing && state() == QAbstractItemView::EditingState) {
        m_editItem = HandleFromItem(itemFromIndex(index));
        m_pendingEditText.reset();
    }
    return result;
}

void CTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const HTREEITEM item = m_editItem;
    std::optional<QString> text;
    if (hint != QAbstractItemDelegate::RevertModelCache)
        text = m_pendingEditText;
    m_editItem = nullptr;
    m_pendingEditText.reset();
    // Tab would open the next item's editor; an edit here is one label only.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTreeWidget::closeEditor(editor, hint);

    // Sent once the editor is gone, so the handler may delete the item, its
    // siblings or the whole tree.
    if (!IsItem(item))
        return;
    NMTVDISPINFO info;
    info.hdr.code = TVN_ENDLABELEDITW;
    info.item.hItem = item;
    info.item.pszText = text ? &*text : nullptr;
    Send(&info.hdr);
}
