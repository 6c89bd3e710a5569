// The user's input turned into notifications: clicks, double-clicks, the
// context menu, keys and expansions, each sent to the main window's handlers
// in the order they rely on.

#include "trees/TreeItem.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <utility>

std::optional<QPoint> CTreeCtrl::s_messagePos;

QPoint CTreeCtrl::GetMessagePos()
{
    return s_messagePos.value_or(QCursor::pos());
}

LRESULT CTreeCtrl::Send(NMHDR* header)
{
    header->idFrom = m_controlId;
    LRESULT result = 0;
    // Expansions made by a handler are the program's, not the user's.
    const QScopedValueRollback<bool> programScope(m_userExpansion, false);
    Q_EMIT notification(header, &result);
    return result;
}

void CTreeCtrl::SendSimple(int code)
{
    NMHDR header;
    header.code = code;
    Send(&header);
}

bool CTreeCtrl::UserToggles(TreeItem* item, bool checked)
{
    NMTVITEMCHANGE info;
    info.hdr.code = TVN_ITEMCHANGINGW;
    info.hItem = HandleFromItem(item);
    info.checked = checked;
    info.modifiers = QGuiApplication::keyboardModifiers();
    return Send(&info.hdr) == 0;
}

void CTreeCtrl::OnExpansion(QTreeWidgetItem* item, bool expanded)
{
    const HTREEITEM handle = HandleFromItem(item);
    if (m_userExpansion) {
        NMTREEVIEW info;
        info.hdr.code = TVN_ITEMEXPANDINGW;
        info.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
        info.itemNew = handle;
        Send(&info.hdr);
    }
    if (!expanded) {
        if (TreeItem* collapsed = Lookup(handle); collapsed && !collapsed->isExpanded())
            MoveCaretOutOf(collapsed);
    }
}

// The caret never hides: a collapse that hides the selected item selects the
// collapsing one, through the same selection change that a click makes.
void CTreeCtrl::MoveCaretOutOf(QTreeWidgetItem* item)
{
    auto inside = [item](const QTreeWidgetItem* candidate) {
        for (const QTreeWidgetItem* p = candidate ? candidate->parent() : nullptr; p; p = p->parent()) {
            if (p == item)
                return true;
        }
        return false;
    };
    const QList<QTreeWidgetItem*> selection = selectedItems();
    if (!selection.isEmpty() && inside(selection.first()))
        setCurrentItem(item);
    else if (inside(currentItem()))
        selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
}

// As in the native tree, only a click on an item's check box, icon or label
// or on its expand button acts on the item; the rest of a row and the space
// below the last one take clicks without touching the selection.
bool CTreeCtrl::HitsNoItem(const QMouseEvent* event) const
{
    unsigned flags = 0;
    HitTest(event->position().toPoint(), &flags);
    return !(flags & (TVHT_ONITEMSTATEICON | TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON));
}

QItemSelectionModel::SelectionFlags CTreeCtrl::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Ctrl+click and Ctrl+Space would deselect the selected item; only the
    // program's own calls leave a tree without a selection.
    const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
    if (!index.isValid() || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void CTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // A right-click on an item's row selects it, so that the item menu
        // acts on what the user pointed at; elsewhere the selection stays.
        setFocus(Qt::MouseFocusReason);
        if (const HTREEITEM item = HitTest(event->position().toPoint()))
            SelectItem(item);
        event->accept();
        return;
    }
    m_clickHitsNoItem = event->button() == Qt::LeftButton && HitsNoItem(event);
    if (m_clickHitsNoItem) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    const QScopedValueRollback<bool> userScope(m_userExpansion, true);
    QTreeWidget::mousePressEvent(event);
}

void CTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Sent before the control toggles a clicked check box.
        const QScopedValueRollback<std::optional<QPoint>> pos(s_messagePos, event->globalPosition().toPoint());
        SendSimple(NM_CLICK);
        if (std::exchange(m_clickHitsNoItem, false)) {
            event->accept();
            return;
        }
    }
    const QScopedValueRollback<bool> userScope(m_userExpansion, true);
    QTreeWidget::mouseReleaseEvent(event);
}

void CTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QScopedValueRollback<std::optional<QPoint>> pos(s_messagePos, event->globalPosition().toPoint());
        m_clickHitsNoItem = HitsNoItem(event);
        SendSimple(NM_DBLCLK);
        if (m_clickHitsNoItem) {
            event->accept();
            return;
        }
    }
    const QScopedValueRollback<bool> userScope(m_userExpansion, true);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        Q_EMIT keyDown(VK_DELETE, 1, 0);
        event->accept();
        return;
    }
    // Shift+F10 reaches no widget as a context-menu request here, and the
    // Menu key only on some platforms; where it does, the menu is open by now
    // and takes this key press itself.
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && state() != QAbstractItemView::EditingState) {
        SendSimple(NM_RCLICK);
        event->accept();
        return;
    }
    const QScopedValueRollback<bool> userScope(m_userExpansion, true);
    QTreeWidget::keyPressEvent(event);
}

void CTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const QScopedValueRollback<std::optional<QPoint>> pos(s_messagePos, event->globalPos());
    SendSimple(NM_RCLICK);
    event->accept();
}
