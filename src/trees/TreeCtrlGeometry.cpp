// Where an item's parts are in the viewport, and which part a point is on.

#include "trees/TreeItem.h"

// Takes its parts from the style, using the option the delegate fills in, so hit areas follow what
// is drawn. Pass null for a rectangle that isn't wanted; all results are in viewport coordinates.
QRect CTreeCtrl::LabelRect(const QModelIndex& index, QRect* checkRect, QRect* iconRect) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Must run before the rectangles are asked for: it puts the displayed text, icon and check
    // state into the option.
    m_delegate->initStyleOption(&option, index);
    const QWidget* widget = this;
    if (checkRect)
        *checkRect = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    if (iconRect)
        *iconRect = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // The label is as wide as its text, not the whole row.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    // With a margin of 3, a 40-pixel text gives a label 46 wide; in a cell with room for only 30
    // it stays 30.
    text.setWidth(qMin(text.width(), width));
    return text;
}

HTREEITEM CTreeCtrl::HitTest(const QPoint& point, unsigned* flags) const
{
    // A queued column fit may still be waiting, and the positions below depend on the column's
    // width.
    FitColumn();
    unsigned hit = TVHT_NOWHERE;
    HTREEITEM result;
    // A row reaches across the whole viewport, beyond the column's width.
    const int lastX = columnViewportPosition(0) + columnWidth(0) - 1;
    // In a column ending at x 149, a point at 400 looks up the row at 149 but is still tested as
    // 400 below, giving TVHT_ONITEMRIGHT.
    const QModelIndex index = viewport()->rect().contains(point)
        ? indexAt(QPoint(qMin(point.x(), lastX), point.y())) : QModelIndex();
    if (index.isValid()) {
        QTreeWidgetItem* item = itemFromIndex(index);
        result = HandleFromItem(item);
        const QRect cell = visualRect(index);
        // The cell starts after the indentation, and the button takes the last step of it: with a
        // cell at 60 and an indentation of 20, 40 to 59 is the button if the item has children.
        if (point.x() < cell.left()) {
            const bool onButton = point.x() >= cell.left() - indentation() && item->childCount() > 0;
            hit = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
        } else {
            QRect check;
            QRect icon;
            const QRect label = LabelRect(index, &check, &icon);
            if (check.contains(point))
                hit = TVHT_ONITEMSTATEICON;
            else if (icon.contains(point))
                hit = TVHT_ONITEMICON;
            else if (label.contains(point))
                hit = TVHT_ONITEMLABEL;
            else
                hit = TVHT_ONITEMRIGHT;
        }
    }
    if (flags)
        *flags = hit;
    return result;
}

bool CTreeCtrl::GetItemRect(HTREEITEM item, QRect* rect, bool textOnly) const
{
    FitColumn();
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    // An item under a collapsed ancestor has no rectangle, and *rect is left as it was.
    for (QTreeWidgetItem* p = treeItem->parent(); p; p = p->parent()) {
        if (!p->isExpanded())
            return false;
    }
    const QModelIndex index = indexFromItem(treeItem);
    const QRect cell = visualRect(index);
    if (!cell.isValid())
        return false;
    *rect = textOnly ? LabelRect(index, nullptr, nullptr) : QRect(0, cell.top(), viewport()->width(), cell.height());
    return true;
}

QPoint CTreeCtrl::ClientToScreen(const QPoint& point) const
{
    return viewport()->mapToGlobal(point);
}

QPoint CTreeCtrl::ScreenToClient(const QPoint& point) const
{
    return viewport()->mapFromGlobal(point);
}
