#pragma once

// The tree-control services: the operations and notifications that the folder
// trees are built on, over a QTreeWidget. The rest of the program names items
// by handles and never touches Qt's items itself.

#include "filesystem/FileFind.h"
#include "trees/LabelWidths.h"
#include "trees/TreeHandle.h"
#include "trees/TreeItemTable.h"

#include <QColor>
#include <QFontMetricsF>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTreeWidget>

#include <array>
#include <optional>

class QStyledItemDelegate;

enum TreeImage : int {
    IMAGE_FOLDER_CLOSED = 0,
    IMAGE_FOLDER_OPEN = 1,
    IMAGE_FILE = 2,
    IMAGE_LINK = 3,  // a link that is not followed: on the card, or to no folder
    IMAGE_FOLDER_LINK = 4,  // a link followed to its folder: the destination's
};

enum : unsigned {
    TVGN_ROOT = 0x0,
    TVGN_NEXT = 0x1,
    TVGN_PARENT = 0x3,
    TVGN_CHILD = 0x4,
    TVGN_CARET = 0x9,
};

enum : unsigned {
    TVE_COLLAPSE = 0x1,
    TVE_EXPAND = 0x2,
};

enum : unsigned {
    TVHT_NOWHERE = 0x1,
    TVHT_ONITEMICON = 0x2,
    TVHT_ONITEMLABEL = 0x4,
    TVHT_ONITEMINDENT = 0x8,
    TVHT_ONITEMBUTTON = 0x10,
    TVHT_ONITEMRIGHT = 0x20,
    TVHT_ONITEMSTATEICON = 0x40,
};

enum : unsigned { VK_DELETE = 0x2E };

// Notifications, as the main window's message table receives them.
using LRESULT = qintptr;

enum : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    TVN_ITEMCHANGINGW = -417,
    TVN_ITEMEXPANDINGW = -454,
    TVN_ENDLABELEDITW = -460,
};

struct NMHDR {
    int idFrom = 0;
    int code = 0;
};

struct NMTREEVIEW {
    NMHDR hdr;
    unsigned action = 0;
    HTREEITEM itemNew;
};

// A check box that the user is about to toggle, by a click on it or by Space.
// A handler that sets the result to nonzero has decided the marks itself, and
// the box is left as the handler made it.
struct NMTVITEMCHANGE {
    NMHDR hdr;
    HTREEITEM hItem;
    bool checked = false;  // what the box would become
    Qt::KeyboardModifiers modifiers;  // held with the click or the key
};

struct TVITEM {
    HTREEITEM hItem;
    const QString* pszText = nullptr;  // null when the edit was cancelled
};

struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};

// The tree images, one icon an index.
class CImageList {
public:
    // Cuts a horizontal strip into images cx pixels wide; maskColor is
    // transparent. A folder link's image is made of the closed folder with
    // the link's arrow in its corner, as file managers mark a link.
    bool Create(const QString& bitmap, int cx, const QColor& maskColor);
    void DeleteImageList() { m_icons.clear(); }
    QIcon Icon(int index) const { return m_icons.value(index); }

private:
    QList<QIcon> m_icons;
};

// One child of a bulk insertion.
struct TreeNewItem {
    QString text;
    int image = 0;  // also the selected image
    bool checked = false;
};

class TreeItemDelegate;
class TreeItem;

class CTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    CTreeCtrl(int controlId, QWidget* parent = nullptr);
    ~CTreeCtrl() override;

    // `after`: TVI_LAST, TVI_FIRST or a child of `parent`.
    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    // Text only: the item shows image 0.
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT);
    // Appends the items as the last children of parent, the same tree as
    // inserting and checking them one by one, but joined in one step: no
    // change notification and no layout per item. The last new item, or null.
    HTREEITEM InsertItems(HTREEITEM parent, const QList<TreeNewItem>& items);
    // The item and its descendants; TVI_ROOT for all.
    bool DeleteItem(HTREEITEM item);
    // Every child of the item at once, in linear time.
    void DeleteChildren(HTREEITEM item);

    HTREEITEM GetNextItem(HTREEITEM item, unsigned code) const;
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    bool IsItem(HTREEITEM item) const;

    bool SelectItem(HTREEITEM item);
    bool Expand(HTREEITEM item, unsigned code);
    bool IsExpanded(HTREEITEM item) const;
    bool EnsureVisible(HTREEITEM item);

    bool SetItemImage(HTREEITEM item, int image, int selectedImage);
    bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    QString GetItemText(HTREEITEM item) const;
    // What the tree shows, and assistive tools read, in place of the item's
    // text, which stays as it is for the item's path; empty shows the text.
    bool SetItemDisplayText(HTREEITEM item, const QString& text);
    QString GetItemDisplayText(HTREEITEM item) const;
    // A value the program keeps with the item, never shown.
    bool SetItemData(HTREEITEM item, const QVariant& data);
    QVariant GetItemData(HTREEITEM item) const;
    // The item's tooltip, which is also its accessible description.
    bool SetItemTip(HTREEITEM item, const QString& tip);
    QString GetItemTip(HTREEITEM item) const;
    bool GetCheck(HTREEITEM item) const;
    bool SetCheck(HTREEITEM item, bool check = true);

    // Client coordinates are the viewport's.
    HTREEITEM HitTest(const QPoint& point, unsigned* flags = nullptr) const;
    bool GetItemRect(HTREEITEM item, QRect* rect, bool textOnly) const;
    QPoint ClientToScreen(const QPoint& point) const;
    QPoint ScreenToClient(const QPoint& point) const;

    // Starts an in-place edit of the label; false when none could start.
    bool EditLabel(HTREEITEM item);

    void SetImageList(CImageList* imageList);
    // Whether the tree lists the folders its links lead to, as a file
    // manager does with the user's own folders: the destination tree does,
    // the card's never.
    void SetFolderLinks(FolderLinks links) { m_folderLinks = links; }
    FolderLinks GetFolderLinks() const { return m_folderLinks; }
    // Whether the tree tells which of its files have checked copies from
    // earlier Copy commands: the card's does.
    void SetShowsCopies(bool shows) { m_showsCopies = shows; }
    bool ShowsCopies() const { return m_showsCopies; }
    // The tree's name for assistive tools, which also name its one column by
    // it: they list the column's header even while it is hidden.
    void SetAccessibleTitle(const QString& title);

    // The item data role that answers an item's handle, for those that read
    // the tree through Qt's model.
    static constexpr int HandleRole = Qt::UserRole;
    static constexpr int ItemDataRole = Qt::UserRole + 1;
    static constexpr int DisplayTextRole = Qt::UserRole + 2;  // SetItemDisplayText's

    // Screen position of the mouse event being handled, as the notification
    // handlers read "the current message's position".
    static QPoint GetMessagePos();

Q_SIGNALS:
    // Delivered synchronously; the handler sets *result (0 lets the control
    // carry on with its own handling).
    void notification(NMHDR* header, LRESULT* result);
    // Keys that the main window handles while a tree has the focus.
    void keyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags);
    // A check mark came or went, by a toggle or with its item: as often as
    // marks change, so whoever reads all of them waits for the event loop.
    void checksChanged();
    // Items came or went, or the selection moved.
    void itemsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void changeEvent(QEvent* event) override;

private:
    friend class TreeItemDelegate;
    friend class TreeItem;

    // The item API and its geometry (TreeCtrl.cpp, TreeCtrlGeometry.cpp).
    HTREEITEM HandleFromItem(const QTreeWidgetItem* item) const;
    TreeItem* Lookup(HTREEITEM item) const { return m_items.Find(item); }
    QTreeWidgetItem* ParentFor(HTREEITEM parent) const;
    TreeItem* NewItem(const QString& text, int image, int selectedImage, bool checked, int depth);
    static int ChildDepth(const QTreeWidgetItem* parent);
    void Forget(TreeItem* item);
    void ItemChanged(TreeItem* item, int role);
    QModelIndex IndexOf(const TreeItem* item) const;
    void SetExpansion(TreeItem* item, bool expand);
    QRect LabelRect(const QModelIndex& index, QRect* checkRect, QRect* iconRect) const;

    // Input turned into notifications (TreeCtrlInput.cpp).
    LRESULT Send(NMHDR* header);
    void SendSimple(int code);
    void OnExpansion(QTreeWidgetItem* item, bool expanded);
    void MoveCaretOutOf(QTreeWidgetItem* item);
    bool HitsNoItem(const QMouseEvent* event) const;

    // Label editing (TreeCtrlEdit.cpp).
    void SetPendingEditText(const QString& text) { m_pendingEditText = text; }

    // The user's toggle of a check box, told to the handlers before it is
    // made: whether it is still to be made (TreeCtrlInput.cpp).
    bool UserToggles(TreeItem* item, bool checked);

    // The column is as wide as the widest label of the whole tree: each
    // item's width is measured once, when it is made or its text changes,
    // and counted in m_widths (TreeCtrlColumn.cpp).
    int MeasureLabel(const QString& text) const;
    void TrackWidth(TreeItem* item, const QString& text);
    void UntrackWidth(TreeItem* item);
    void RemeasureAll();
    void ScheduleColumnFit();
    void FitColumn() const;

    int m_controlId;
    TreeItemTable<TreeItem> m_items;
    CImageList* m_imageList = nullptr;
    FolderLinks m_folderLinks = FolderLinks::notFollowed;
    bool m_showsCopies = false;
    TreeItemDelegate* m_delegate;
    bool m_userExpansion = false;   // expansions now come from the user's input
    bool m_clickHitsNoItem = false; // the left button went down away from every item
    bool m_programCheck = false;    // SetCheck is at work: the mark is the program's
    // The position of the mouse event being handled, for as long as its
    // notification runs.
    static std::optional<QPoint> s_messagePos;
    HTREEITEM m_editItem;           // the item whose label is being edited
    std::optional<QString> m_pendingEditText;
    LabelWidths m_widths;
    mutable bool m_fitPending = false;
    mutable std::optional<QFontMetricsF> m_metrics;
    mutable std::array<qreal, 0x300> m_advances;  // below the combining marks; -1 until measured
};
