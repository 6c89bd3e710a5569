#include "TreeCtrl.h"

#include "copy/NativeName.h"

#include <QAccessible>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <QtMath>

#include <functional>
#include <utility>

namespace {

// The position of the mouse event being handled, for as long as its
// notification runs.
std::optional<QPoint> g_messagePos;


}  // namespace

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

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::CheckStateRole)
            return QVariant::fromValue(m_checked ? Qt::Checked : Qt::Unchecked);
        if (column == 0 && role == Qt::DecorationRole)
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        if (role == CTreeCtrl::HandleRole)
            return QVariant::fromValue(m_id);
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && role == Qt::CheckStateRole) {
            const bool checked = value.toInt() == Qt::Checked;
            if (checked != m_checked) {
                m_checked = checked;
                Changed(role);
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

    quint64 m_id = 0;     // the handle's, set once the item is in the tree's table
    int m_image;
    int m_selectedImage = 0;
    int m_row = 0;        // among its parent's children, kept by the tree
    int m_depth;          // 0 for a top-level item
    int m_width = -1;     // as counted by the tree; -1 while not counted

private:
    // QTreeWidgetItem's own notice finds the item's row by a search from the
    // last sibling, for every item once: quadratic over a big folder. The
    // tree knows the row.
    void Changed(int role)
    {
        auto* tree = static_cast<CTreeCtrl*>(treeWidget());
        if (!tree)
            return;
        const QTreeWidgetItem* parentItem = parent() ? parent() : tree->invisibleRootItem();
        if (parentItem->child(m_row) == this)
            tree->ItemChanged(this, role);
        else
            emitDataChanged();
    }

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

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.userType() == QMetaType::QString)
            return NativeName::Display(value.toString());
        return QStyledItemDelegate::displayText(value, locale);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_tree->SetPendingEditText(line->text());
    }

private:
    CTreeCtrl* m_tree;
};

// ---------------------------------------------------------------------------

bool CImageList::Create(const QString& bitmap, int cx, const QColor& maskColor)
{
    m_icons.clear();
    QPixmap strip(bitmap);
    if (strip.isNull() || cx <= 0)
        return false;
    strip.setMask(strip.createMaskFromColor(maskColor, Qt::MaskInColor));
    for (int x = 0; x + cx <= strip.width(); x += cx)
        m_icons.append(QIcon(strip.copy(x, 0, cx, strip.height())));
    return true;
}

// ---------------------------------------------------------------------------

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
    return treeItem ? treeItem->text(0) : QString();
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
    if (treeItem->IsChecked() != check)
        treeItem->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return true;
}

QRect CTreeCtrl::LabelRect(const QModelIndex& index, QRect* checkRect, QRect* iconRect) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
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
    text.setWidth(qMin(text.width(), width));
    return text;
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

// --- column width ----------------------------------------------------------

// Shaping a name costs microseconds, too much for a hundred thousand of them.
// A name of characters that render one glyph each, without joining or
// combining, is as wide as the advances of its characters, kept per
// character; kerning and ligatures only narrow it. Any other name is shaped.
int CTreeCtrl::MeasureLabel(const QString& text) const
{
    if (!m_metrics) {
        m_metrics.emplace(font());
        m_advances.fill(-1);
    }
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit >= char16_t(m_advances.size()))
            return qCeil(m_metrics->horizontalAdvance(NativeName::Display(text)));
        qreal& advance = m_advances[unit];
        if (advance < 0)
            advance = m_metrics->horizontalAdvance(c);
        width += advance;
    }
    return qCeil(width);
}

void CTreeCtrl::TrackWidth(TreeItem* item, const QString& text)
{
    item->m_width = item->m_depth * indentation() + MeasureLabel(text);
    if (m_widths.Add(item->m_width))
        ScheduleColumnFit();
}

void CTreeCtrl::UntrackWidth(TreeItem* item)
{
    if (item->m_width < 0)
        return;
    // Only the loss of the widest can narrow the column.
    if (m_widths.Remove(std::exchange(item->m_width, -1)))
        ScheduleColumnFit();
}

void CTreeCtrl::RemeasureAll()
{
    m_metrics.reset();
    m_widths.Clear();
    m_items.ForEach([this](TreeItem* item) {
        item->m_width = -1;
        TrackWidth(item, item->text(0));
    });
    ScheduleColumnFit();
}

// Once for all the changes of one handler or one batch, from the event loop.
void CTreeCtrl::ScheduleColumnFit()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] { FitColumn(); }, Qt::QueuedConnection);
}

void CTreeCtrl::FitColumn() const
{
    if (!m_fitPending)
        return;
    m_fitPending = false;
    int width = 0;
    if (!m_widths.IsEmpty()) {
        // What a row needs beside its text: check box, icon and margins,
        // read off the style for a sample label.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                        | QStyleOptionViewItem::HasDisplay;
        option.decorationSize = iconSize();
        option.text = QStringLiteral("M");
        const int frame = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width()
                        - MeasureLabel(option.text);
        const int rootIndent = rootIsDecorated() ? indentation() : 0;
        width = rootIndent + m_widths.Widest() + frame;
    }
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
}

void CTreeCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        RemeasureAll();
}

HTREEITEM CTreeCtrl::HitTest(const QPoint& point, unsigned* flags) const
{
    FitColumn();
    unsigned hit = TVHT_NOWHERE;
    HTREEITEM result;
    // A row reaches across the whole viewport, beyond the column's width.
    const int lastX = columnViewportPosition(0) + columnWidth(0) - 1;
    const QModelIndex index = viewport()->rect().contains(point)
        ? indexAt(QPoint(qMin(point.x(), lastX), point.y())) : QModelIndex();
    if (index.isValid()) {
        QTreeWidgetItem* item = itemFromIndex(index);
        result = HandleFromItem(item);
        const QRect cell = visualRect(index);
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

void CTreeCtrl::SetImageList(CImageList* imageList)
{
    m_imageList = imageList;
    m_items.ForEach([this](TreeItem* item) {
        item->setIcon(0, m_imageList ? m_imageList->Icon(item->m_image) : QIcon());
    });
}

QPoint CTreeCtrl::GetMessagePos()
{
    return g_messagePos.value_or(QCursor::pos());
}

// --- notifications ---------------------------------------------------------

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
        // A right-click leaves the selection alone: the item menu acts on the
        // selected item, not on the one under the pointer.
        setFocus(Qt::MouseFocusReason);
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
        const QScopedValueRollback<std::optional<QPoint>> pos(g_messagePos, event->globalPosition().toPoint());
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
        const QScopedValueRollback<std::optional<QPoint>> pos(g_messagePos, event->globalPosition().toPoint());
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
    const QScopedValueRollback<std::optional<QPoint>> pos(g_messagePos, event->globalPos());
    SendSimple(NM_RCLICK);
    event->accept();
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
