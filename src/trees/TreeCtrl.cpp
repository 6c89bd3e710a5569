// The item API: handles in, Qt's items out of sight. Items know their row,
// so that a call on one item need not search its siblings, and changes that
// move no row leave the layout alone.

#include "trees/TreeItem.h"

#include <algorithm>

#include <QAccessible>
#include <QHeaderView>
#include <QScopedValueRollback>

CTreeCtrl::CTreeCtrl(int controlId, QWidget* parent)
    : QTreeWidget(parent), m_controlId(controlId), m_delegate(new TreeItemDelegate(this))
{
    setItemDelegate(m_delegate);
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    // Sized by FitColumn: Qt's fitting to contents measures rows again at
    // every change of an item and still misses the ones out of its sample.
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setIconSize(QSize(16, 16));

    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpansion(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnExpansion(item, false); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CTreeCtrl::itemsChanged);
}

CTreeCtrl::~CTreeCtrl() = default;

HTREEITEM CTreeCtrl::HandleFromItem(const QTreeWidgetItem* item) const
{
    if (!item || item->type() != QTreeWidgetItem::UserType)
        return nullptr;
    return HTREEITEM(static_cast<const TreeItem*>(item)->m_id);
}

bool CTreeCtrl::IsItem(HTREEITEM item) const
{
    return Lookup(item) != nullptr;
}

QTreeWidgetItem* CTreeCtrl::ParentFor(HTREEITEM parent) const
{
    return parent == TVI_ROOT || !parent ? invisibleRootItem() : Lookup(parent);
}

int CTreeCtrl::ChildDepth(const QTreeWidgetItem* parent)
{
    return parent && parent->type() == QTreeWidgetItem::UserType ? static_cast<const TreeItem*>(parent)->m_depth + 1
                                                                 : 0;
}

// A new item, complete before it joins the tree, so that setting it up costs
// no change notifications.
TreeItem* CTreeCtrl::NewItem(const QString& text, int image, int selectedImage, bool checked, int depth)
{
    auto* item = new TreeItem(image, depth, checked, m_imageList ? m_imageList->Icon(image) : QIcon());
    item->m_id = m_items.Add(item).id();
    item->m_selectedImage = selectedImage;
    item->setText(0, text);
    TrackWidth(item, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    return item;
}

HTREEITEM CTreeCtrl::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    QTreeWidgetItem* parentItem = ParentFor(parent);
    if (!parentItem)
        return nullptr;
    int index = parentItem->childCount();
    if (after == TVI_FIRST) {
        index = 0;
    } else if (const TreeItem* sibling = Lookup(after)) {
        const int at = parentItem->indexOfChild(const_cast<TreeItem*>(sibling));
        if (at >= 0)
            index = at + 1;
    }
    TreeItem* item = NewItem(text, image, selectedImage, false, ChildDepth(parentItem));
    parentItem->insertChild(index, item);
    for (int i = index, n = parentItem->childCount(); i < n; ++i)
        static_cast<TreeItem*>(parentItem->child(i))->m_row = i;
    Q_EMIT itemsChanged();
    return HTREEITEM(item->m_id);
}

HTREEITEM CTreeCtrl::InsertItems(HTREEITEM parent, const QList<TreeNewItem>& items)
{
    QTreeWidgetItem* parentItem = ParentFor(parent);
    if (!parentItem || items.isEmpty())
        return nullptr;
    QList<QTreeWidgetItem*> created;
    created.reserve(items.size());
    const int depth = ChildDepth(parentItem);
    int row = parentItem->childCount();
    for (const TreeNewItem& entry : items) {
        TreeItem* item = NewItem(entry.text, entry.image, entry.image, entry.checked, depth);
        item->m_row = row++;
        created.append(item);
    }
    parentItem->addChildren(created);
    Q_EMIT itemsChanged();
    if (std::any_of(items.cbegin(), items.cend(), [](const TreeNewItem& entry) { return entry.checked; }))
        Q_EMIT checksChanged();
    return HandleFromItem(created.last());
}

HTREEITEM CTreeCtrl::InsertItem(const QString& text, HTREEITEM parent)
{
    return InsertItem(text, 0, 0, parent);
}

// Every item of the tree is a TreeItem; only the invisible root is not, and
// it is never handed here.
void CTreeCtrl::Forget(TreeItem* item)
{
    // Iterative, so a deep tree cannot exhaust the stack. An item without
    // children, the usual case, leaves the list empty, which allocates nothing.
    QList<TreeItem*> pending;
    for (TreeItem* current = item; current; current = pending.isEmpty() ? nullptr : pending.takeLast()) {
        UntrackWidth(current);
        m_items.Remove(HTREEITEM(current->m_id));
        for (int i = 0, n = current->childCount(); i < n; ++i)
            pending.append(static_cast<TreeItem*>(current->child(i)));
    }
}

bool CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT) {
        clear();
        m_items.RemoveAll();
        m_widths.Clear();
        ScheduleColumnFit();
        Q_EMIT itemsChanged();
        Q_EMIT checksChanged();
        return true;
    }
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    if (m_editItem == item)
        m_editItem = nullptr;
    Forget(treeItem);
    QTreeWidgetItem* parentItem = treeItem->parent() ? treeItem->parent() : invisibleRootItem();
    const int row = treeItem->m_row;
    // Taken out at its known row: deleted in place, Qt would search the
    // siblings for it.
    delete (parentItem->child(row) == treeItem ? parentItem->takeChild(row) : treeItem);
    for (int i = row, n = parentItem->childCount(); i < n; ++i)
        static_cast<TreeItem*>(parentItem->child(i))->m_row = i;
    Q_EMIT itemsChanged();
    Q_EMIT checksChanged();
    return true;
}

void CTreeCtrl::DeleteChildren(HTREEITEM item)
{
    QTreeWidgetItem* parentItem = item == TVI_ROOT ? invisibleRootItem() : Lookup(item);
    if (!parentItem || parentItem->childCount() == 0)
        return;
    const QList<QTreeWidgetItem*> children = parentItem->takeChildren();
    for (QTreeWidgetItem* child : children) {
        if (m_editItem && HandleFromItem(child) == m_editItem)
            m_editItem = nullptr;
        Forget(static_cast<TreeItem*>(child));
    }
    qDeleteAll(children);
    Q_EMIT itemsChanged();
    Q_EMIT checksChanged();
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, unsigned code) const
{
    switch (code) {
    case TVGN_ROOT:
        return HandleFromItem(topLevelItem(0));
    case TVGN_CARET: {
        const QList<QTreeWidgetItem*> selection = selectedItems();
        return selection.isEmpty() ? nullptr : HandleFromItem(selection.first());
    }
    case TVGN_CHILD:
        if (item == TVI_ROOT)
            return HandleFromItem(topLevelItem(0));
        if (const TreeItem* treeItem = Lookup(item))
            return HandleFromItem(treeItem->child(0));
        return nullptr;
    case TVGN_PARENT:
        if (const TreeItem* treeItem = Lookup(item))
            return HandleFromItem(treeItem->parent());
        return nullptr;
    case TVGN_NEXT: {
        TreeItem* treeItem = Lookup(item);
        if (!treeItem)
            return nullptr;
        const QTreeWidgetItem* parentItem = treeItem->parent() ? treeItem->parent() : invisibleRootItem();
        // The item knows its row; indexOfChild would search for it.
        const int row = parentItem->child(treeItem->m_row) == treeItem ? treeItem->m_row
                                                                       : parentItem->indexOfChild(treeItem);
        return HandleFromItem(parentItem->child(row + 1));
    }
    default:
        return nullptr;
    }
}

bool CTreeCtrl::SelectItem(HTREEITEM item)
{
    if (!item) {
        clearSelection();
        return true;
    }
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    setCurrentItem(treeItem);
    return true;
}

bool CTreeCtrl::Expand(HTREEITEM item, unsigned code)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    // An item without children has nothing to expand and does not remember
    // an expansion either.
    if (!(code & TVE_COLLAPSE) && treeItem->childCount() == 0)
        return false;
    SetExpansion(treeItem, !(code & TVE_COLLAPSE));
    return true;
}

// Laid out at once, an expansion would find its row among all shown rows and
// move every row below it; one layout for the whole batch does both.
void CTreeCtrl::SetExpansion(TreeItem* item, bool expand)
{
    const QModelIndex index = IndexOf(item);
    if (isExpanded(index) == expand)
        return;
    scheduleDelayedItemsLayout();
    setExpanded(index, expand);
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem && isExpanded(IndexOf(treeItem));
}

bool CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    for (QTreeWidgetItem* p = treeItem->parent(); p; p = p->parent())
        SetExpansion(static_cast<TreeItem*>(p), true);
    FitColumn();
    scrollToItem(treeItem, QAbstractItemView::EnsureVisible);
    return true;
}

bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    treeItem->m_selectedImage = selectedImage;
    if (treeItem->m_image != image) {
        treeItem->m_image = image;
        treeItem->setIcon(0, m_imageList ? m_imageList->Icon(image) : QIcon());
    }
    return true;
}

bool CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    const TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    image = treeItem->m_image;
    selectedImage = treeItem->m_selectedImage;
    return true;
}

QString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem ? treeItem->Text() : QString();
}

bool CTreeCtrl::SetItemDisplayText(HTREEITEM item, const QString& text)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    if (treeItem->data(0, DisplayTextRole).toString() == text)
        return true;
    UntrackWidth(treeItem);
    treeItem->setData(0, DisplayTextRole, text);
    TrackWidth(treeItem, text.isEmpty() ? treeItem->Text() : text);
    return true;
}

QString CTreeCtrl::GetItemDisplayText(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem ? treeItem->text(0) : QString();
}

bool CTreeCtrl::SetItemData(HTREEITEM item, const QVariant& data)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    treeItem->setData(0, ItemDataRole, data);
    return true;
}

QVariant CTreeCtrl::GetItemData(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem ? treeItem->data(0, ItemDataRole) : QVariant();
}

bool CTreeCtrl::SetItemTip(HTREEITEM item, const QString& tip)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    treeItem->setToolTip(0, tip);
    treeItem->setData(0, Qt::AccessibleDescriptionRole, tip);
    return true;
}

QString CTreeCtrl::GetItemTip(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem ? treeItem->toolTip(0) : QString();
}

bool CTreeCtrl::GetCheck(HTREEITEM item) const
{
    const TreeItem* treeItem = Lookup(item);
    return treeItem && treeItem->IsChecked();
}

bool CTreeCtrl::SetCheck(HTREEITEM item, bool check)
{
    TreeItem* treeItem = Lookup(item);
    if (!treeItem)
        return false;
    if (treeItem->IsChecked() == check)
        return true;
    const QScopedValueRollback<bool> program(m_programCheck, true);
    treeItem->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return true;
}

QModelIndex CTreeCtrl::IndexOf(const TreeItem* item) const
{
    return model()->index(item->m_row, 0, indexFromItem(item->parent()));
}

// A check mark or an icon changes no row's size, only what the row shows.
// Told of it, Qt's view would search all shown rows for it, whether it is
// on screen or not; painting the view again is bounded by its height, and
// Qt paints once for all the changes of one batch. Assistive technology is
// told of each change, which takes that search.
void CTreeCtrl::ItemChanged(TreeItem* item, int role)
{
    if (QAccessible::isActive()) {
        const QModelIndex index = IndexOf(item);
        Q_EMIT model()->dataChanged(index, index, {role});
    } else {
        viewport()->update();
    }
}

void CTreeCtrl::SetImageList(CImageList* imageList)
{
    m_imageList = imageList;
    m_items.ForEach([this](TreeItem* item) {
        item->setIcon(0, m_imageList ? m_imageList->Icon(item->m_image) : QIcon());
    });
}

void CTreeCtrl::SetAccessibleTitle(const QString& title)
{
    setAccessibleName(title);
    setHeaderLabels({title});
}
