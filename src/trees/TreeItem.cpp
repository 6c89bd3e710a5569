#include "trees/TreeItem.h"

#include "filesystem/NativeName.h"

#include <QBitmap>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

QVariant TreeItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::CheckStateRole)
        return QVariant::fromValue(m_checked ? Qt::Checked : Qt::Unchecked);
    if (column == 0 && role == Qt::DecorationRole)
        return m_icon.isNull() ? QVariant() : QVariant(m_icon);
    if (column == 0 && role == Qt::DisplayRole) {
        // Kept among Qt's values, which only the few items that have one
        // (the drives) pay for.
        const QString shown = QTreeWidgetItem::data(0, CTreeCtrl::DisplayTextRole).toString();
        if (!shown.isEmpty())
            return shown;
    }
    if (role == CTreeCtrl::HandleRole)
        return QVariant::fromValue(m_id);
    return QTreeWidgetItem::data(column, role);
}

void TreeItem::setData(int column, int role, const QVariant& value)
{
    if (column == 0 && role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        // Any change but the program's own (SetCheck) is the user's: Qt's
        // own toggle, for a click on the box or Space.
        if (auto* tree = static_cast<CTreeCtrl*>(treeWidget()); tree && !tree->m_programCheck
            && !tree->UserToggles(this, checked))
            return;
        if (checked != m_checked) {
            m_checked = checked;
            Changed(role);
            if (auto* tree = static_cast<CTreeCtrl*>(treeWidget()))
                Q_EMIT tree->checksChanged();
        }
    } else if (column == 0 && role == Qt::DecorationRole) {
        m_icon = qvariant_cast<QIcon>(value);
        Changed(role);
    } else {
        QTreeWidgetItem::setData(column, role, value);
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            if (auto* tree = static_cast<CTreeCtrl*>(treeWidget()); tree && m_width >= 0) {
                tree->UntrackWidth(this);
                tree->TrackWidth(this, text(0));
            }
        }
    }
}

// QTreeWidgetItem's own notice finds the item's row by a search from the
// last sibling, for every item once: quadratic over a big folder. The tree
// knows the row.
void TreeItem::Changed(int role)
{
    auto* tree = static_cast<CTreeCtrl*>(treeWidget());
    if (!tree)
        return;
    const QTreeWidgetItem* parentItem = parent() ? parent() : tree->invisibleRootItem();
    // The kept row is trusted only if this item is really there; otherwise Qt's slower search
    // finds it.
    if (parentItem->child(m_row) == this)
        tree->ItemChanged(this, role);
    else
        emitDataChanged();
}

QString TreeItemDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.userType() == QMetaType::QString)
        return NativeName::Display(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}

void TreeItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        m_tree->SetPendingEditText(line->text());
}

bool CImageList::Create(const QString& bitmap, int cx, const QColor& maskColor)
{
    m_icons.clear();
    QPixmap strip(bitmap);
    if (strip.isNull() || cx <= 0)
        return false;
    strip.setMask(strip.createMaskFromColor(maskColor, Qt::MaskInColor));
    for (int x = 0; x + cx <= strip.width(); x += cx)
        m_icons.append(QIcon(strip.copy(x, 0, cx, strip.height())));
    if (m_icons.size() == IMAGE_FOLDER_LINK) {
        QPixmap folderLink = strip.copy(IMAGE_FOLDER_CLOSED * cx, 0, cx, strip.height());
        const QPixmap link = strip.copy(IMAGE_LINK * cx, 0, cx, strip.height());
        // The link's arrow box sits in its lower left corner, and goes to the
        // same place unscaled, so it stays as sharp as on a file's link.
        const int side = cx * 7 / 16;
        const QRect emblem(0, folderLink.height() - side, side, side);
        QPainter painter(&folderLink);
        painter.drawPixmap(emblem, link, emblem);
        painter.end();
        m_icons.append(QIcon(folderLink));
    }
    return true;
}
