#pragma once

// The Qt side of a tree item: the QTreeWidgetItem behind a handle, and the
// delegate that draws and edits it. Only the tree control's own files see
// these.

#include "trees/TreeCtrl.h"

#include <QStyledItemDelegate>

// Keeps its check state and icon in members rather than in QTreeWidgetItem's
// per-role lists: one allocation less per item, which counts when a folder
// of a hundred thousand entries is listed or thrown away.
class TreeItem : public QTreeWidgetItem {
public:
    TreeItem(int image, int depth, bool checked, const QIcon& icon)
        : QTreeWidgetItem(UserType), m_image(image), m_depth(depth), m_icon(icon), m_checked(checked)
    {
    }

    bool IsChecked() const { return m_checked; }
    // The item's own text, whatever it shows in its place.
    QString Text() const { return QTreeWidgetItem::data(0, Qt::EditRole).toString(); }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    quint64 m_id = 0;     // the handle's, set once the item is in the tree's table
    int m_image;
    int m_selectedImage = 0;
    int m_row = 0;        // among its parent's children, kept by the tree
    int m_depth;          // 0 for a top-level item
    int m_width = -1;     // as counted by the tree; -1 while not counted

private:
    void Changed(int role);

    QIcon m_icon;
    bool m_checked = false;
};

// Draws names readably and hands an edited text to the tree instead of the
// model: the control never applies a label itself, the end-of-edit handler
// decides.
class TreeItemDelegate : public QStyledItemDelegate {
public:
    explicit TreeItemDelegate(CTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    using QStyledItemDelegate::initStyleOption;

    QString displayText(const QVariant& value, const QLocale& locale) const override;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    CTreeCtrl* m_tree;
};
