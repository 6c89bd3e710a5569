// The tree-control services on a shown tree: handles, check boxes, hit tests,
// and the notifications in the order the handlers rely on.

#include "trees/TreeCtrl.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// A shown tree with a recorder on its notifications.
struct ShownTree {
    CTreeCtrl tree{1000};
    CImageList images;
    QStringList log;
    std::function<void(NMHDR*)> onNotify;

    ShownTree()
    {
        images.Create(QStringLiteral(":/bitmaps/tree_images.png"), 16, 0, Qt::white);
        tree.SetImageList(&images, TVSIL_NORMAL);
        tree.resize(300, 300);
        QObject::connect(&tree, &CTreeCtrl::notification, &tree, [this](NMHDR* header, LRESULT* result) {
            QString entry;
            switch (header->code) {
            case NM_CLICK: entry = QStringLiteral("click"); break;
            case NM_DBLCLK: entry = QStringLiteral("dblclk"); break;
            case NM_RCLICK: entry = QStringLiteral("rclick"); break;
            case TVN_ITEMEXPANDINGW: {
                const auto* info = reinterpret_cast<NMTREEVIEW*>(header);
                entry = QStringLiteral("expanding %1 %2")
                            .arg(info->action == TVE_EXPAND ? "expand" : "collapse", tree.GetItemText(info->itemNew));
                break;
            }
            case TVN_ENDLABELEDITW: {
                const auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
                entry = QStringLiteral("endedit %1 %2")
                            .arg(tree.GetItemText(info->item.hItem),
                                 info->item.pszText ? *info->item.pszText : QStringLiteral("<null>"));
                break;
            }
            }
            log << entry;
            if (onNotify)
                onNotify(header);
            *result = 0;
        });
    }

    QRect Rect(HTREEITEM item, QStyle::SubElement element)
    {
        QStyleOptionViewItem option;
        option.initFrom(&tree);
        const QModelIndex index = tree.indexFromItem(tree.ItemFromHandle(item));
        option.rect = tree.visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                        | QStyleOptionViewItem::HasDisplay;
        option.icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        const int size = tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree);
        option.decorationSize = tree.iconSize().isValid() ? tree.iconSize() : QSize(size, size);
        option.text = index.data().toString();
        option.font = tree.font();
        option.fontMetrics = tree.fontMetrics();
        return tree.style()->subElementRect(element, &option, &tree);
    }
};

}  // namespace

class tst_TreeCtrl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handles();
    void checkBoxesStandAlone();
    void hitTest_data();
    void hitTest();
    void clickComesBeforeToggle();
    void doubleAndRightClick();
    void expandingOnlyFromTheUser();
    void editEnds_data();
    void editEnds();
    void handlerDeletesEditedItem();
    void clickOnSelectedLabelEdits();
};

void tst_TreeCtrl::handles()
{
    CTreeCtrl tree(1000);
    const HTREEITEM a = tree.InsertItem(QStringLiteral("a"), 0, 0);
    const HTREEITEM b = tree.InsertItem(QStringLiteral("b"), IMAGE_FILE, IMAGE_FILE);
    const HTREEITEM a1 = tree.InsertItem(QStringLiteral("a1"), a);
    const HTREEITEM a2 = tree.InsertItem(QStringLiteral("a2"), 1, 1, a, TVI_LAST);

    QCOMPARE(tree.GetNextItem(nullptr, TVGN_ROOT), a);
    QCOMPARE(tree.GetNextItem(a, TVGN_NEXT), b);
    QCOMPARE(tree.GetNextItem(b, TVGN_NEXT), HTREEITEM());
    QCOMPARE(tree.GetNextItem(a, TVGN_CHILD), a1);
    QCOMPARE(tree.GetNextItem(a1, TVGN_NEXT), a2);
    QCOMPARE(tree.GetNextItem(a2, TVGN_PARENT), a);
    QCOMPARE(tree.GetNextItem(a, TVGN_PARENT), HTREEITEM());
    int image = -1, selected = -1;
    QVERIFY(tree.GetItemImage(a1, image, selected));  // text only: image 0
    QCOMPARE(image, int(IMAGE_FOLDER_CLOSED));
    QVERIFY(tree.SetItemImage(b, IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN));
    QVERIFY(tree.GetItemImage(b, image, selected));
    QCOMPARE(image, int(IMAGE_FOLDER_OPEN));

    // A deleted item's handle, and its children's, are detected, never used.
    QVERIFY(tree.SelectItem(a2));
    QVERIFY(tree.DeleteItem(a));
    for (HTREEITEM gone : {a, a1, a2}) {
        QVERIFY(!tree.IsItem(gone));
        QVERIFY(!tree.SetCheck(gone));
        QVERIFY(!tree.Expand(gone, TVE_EXPAND));
        QVERIFY(!tree.GetItemImage(gone, image, selected));
        QCOMPARE(tree.GetNextItem(gone, TVGN_NEXT), HTREEITEM());
        QCOMPARE(tree.GetItemText(gone), QString());
    }
    QCOMPARE(tree.GetNextItem(nullptr, TVGN_ROOT), b);
    QVERIFY(tree.DeleteItem(TVI_ROOT));
    QCOMPARE(tree.GetNextItem(nullptr, TVGN_ROOT), HTREEITEM());
    QVERIFY(!tree.IsItem(b));
}

void tst_TreeCtrl::checkBoxesStandAlone()
{
    CTreeCtrl tree(1000);
    const HTREEITEM parent = tree.InsertItem(QStringLiteral("p"));
    const HTREEITEM child = tree.InsertItem(QStringLiteral("c"), parent);
    const HTREEITEM other = tree.InsertItem(QStringLiteral("o"), parent);
    QVERIFY(tree.SetCheck(child, true));
    QVERIFY(tree.GetCheck(child));
    QVERIFY(!tree.GetCheck(parent));  // no propagation up
    QVERIFY(tree.SetCheck(parent, true));
    QVERIFY(!tree.GetCheck(other));   // nor down
    QCOMPARE(tree.ItemFromHandle(parent)->checkState(0), Qt::Checked);
    QVERIFY(!(tree.ItemFromHandle(parent)->flags() & Qt::ItemIsAutoTristate));
}

void tst_TreeCtrl::hitTest_data()
{
    QTest::addColumn<int>("where");
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("check box") << 0 << unsigned(TVHT_ONITEMSTATEICON);
    QTest::newRow("icon") << 1 << unsigned(TVHT_ONITEMICON);
    QTest::newRow("label") << 2 << unsigned(TVHT_ONITEMLABEL);
    QTest::newRow("right of the label") << 3 << unsigned(TVHT_ONITEMRIGHT);
    QTest::newRow("expand button") << 4 << unsigned(TVHT_ONITEMBUTTON);
    QTest::newRow("below the items") << 5 << unsigned(TVHT_NOWHERE);
}

void tst_TreeCtrl::hitTest()
{
    QFETCH(int, where);
    QFETCH(unsigned, flags);

    ShownTree t;
    const HTREEITEM item = t.tree.InsertItem(QStringLiteral("DCIM"), 0, 0);
    t.tree.InsertItem(QStringLiteral("100PHOTO"), 0, 0, item);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QRect label;
    QVERIFY(t.tree.GetItemRect(item, &label, true));
    const QRect cell = t.tree.visualRect(t.tree.indexFromItem(t.tree.ItemFromHandle(item)));
    const QPoint points[] = {
        t.Rect(item, QStyle::SE_ItemViewItemCheckIndicator).center(),
        t.Rect(item, QStyle::SE_ItemViewItemDecoration).center(),
        label.center(),
        QPoint(label.right() + 20, label.center().y()),
        QPoint(cell.left() - t.tree.indentation() / 2, cell.center().y()),
        QPoint(label.center().x(), t.tree.viewport()->height() - 2),
    };
    unsigned hit = 0;
    const HTREEITEM found = t.tree.HitTest(points[where], &hit);
    QCOMPARE(hit, flags);
    QCOMPARE(found, flags == TVHT_NOWHERE ? HTREEITEM() : item);
}

void tst_TreeCtrl::clickComesBeforeToggle()
{
    ShownTree t;
    const HTREEITEM item = t.tree.InsertItem(QStringLiteral("DCIM"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QList<bool> seen;
    t.onNotify = [&](NMHDR* header) {
        if (header->code == NM_CLICK)
            seen << t.tree.GetCheck(item);
    };
    const QPoint box = t.Rect(item, QStyle::SE_ItemViewItemCheckIndicator).center();
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(seen, QList<bool>{false});  // the handler saw the box before the toggle
    QVERIFY(t.tree.GetCheck(item));
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, box, 0);
    QCOMPARE(seen, (QList<bool>{false, true}));
    QTRY_VERIFY(!t.tree.GetCheck(item));
}

void tst_TreeCtrl::doubleAndRightClick()
{
    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0);
    const HTREEITEM b = t.tree.InsertItem(QStringLiteral("b"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QVERIFY(t.tree.SelectItem(a));

    QRect label;
    QVERIFY(t.tree.GetItemRect(b, &label, true));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, label.center(), t.tree.viewport()->mapToGlobal(label.center()));
    QTest::mousePress(t.tree.viewport(), Qt::RightButton, {}, label.center());
    QApplication::sendEvent(t.tree.viewport(), &menu);
    QTest::mouseRelease(t.tree.viewport(), Qt::RightButton, {}, label.center());
    QCOMPARE(t.log, QStringList{QStringLiteral("rclick")});
    QCOMPARE(t.tree.GetSelectedItem(), a);  // a right-click selects nothing
    QCOMPARE(CTreeCtrl::GetMessagePos(), QCursor::pos());  // only while handled

    t.log.clear();
    QTest::mouseDClick(t.tree.viewport(), Qt::LeftButton, {}, label.center());
    QVERIFY2(t.log.contains(QStringLiteral("dblclk")), qPrintable(t.log.join(QLatin1Char(','))));
}

void tst_TreeCtrl::expandingOnlyFromTheUser()
{
    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0);
    t.tree.InsertItem(QStringLiteral("a1"), 0, 0, a);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QVERIFY(t.tree.Expand(a, TVE_EXPAND));
    QVERIFY(t.tree.IsExpanded(a));
    QVERIFY(t.tree.Expand(a, TVE_COLLAPSE));
    QCOMPARE(t.log, QStringList());  // the program's own expansions say nothing

    const QRect cell = t.tree.visualRect(t.tree.indexFromItem(t.tree.ItemFromHandle(a)));
    const QPoint button(cell.left() - t.tree.indentation() / 2, cell.center().y());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, button);
    QVERIFY(t.tree.IsExpanded(a));
    t.tree.setFocus();
    t.tree.SelectItem(a);
    QTest::keyClick(&t.tree, Qt::Key_Left);
    QVERIFY(!t.tree.IsExpanded(a));
    QCOMPARE(t.log.filter(QStringLiteral("expanding")),
             (QStringList{QStringLiteral("expanding expand a"), QStringLiteral("expanding collapse a")}));
}

void tst_TreeCtrl::editEnds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("confirmed") << "Holiday" << int(Qt::Key_Return) << "endedit a Holiday";
    QTest::newRow("unchanged") << "" << int(Qt::Key_Return) << "endedit a a";
    QTest::newRow("cancelled") << "Holiday" << int(Qt::Key_Escape) << "endedit a <null>";
}

void tst_TreeCtrl::editEnds()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);

    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QVERIFY(t.tree.EditLabel(a));
    QVERIFY(!t.tree.EditLabel(a));  // one edit at a time
    auto* editor = t.tree.findChild<QLineEdit*>();
    QVERIFY(editor);
    if (!typed.isEmpty()) {
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    }
    QTest::keyClick(editor, Qt::Key(key));
    QTRY_COMPARE(t.log, QStringList{expected});
    QCOMPARE(t.tree.GetItemText(a), QStringLiteral("a"));  // the control never applies the text itself
}

void tst_TreeCtrl::handlerDeletesEditedItem()
{
    ShownTree t;
    const HTREEITEM parent = t.tree.InsertItem(QStringLiteral("p"), 0, 0);
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0, parent);
    t.tree.InsertItem(QStringLiteral("b"), 0, 0, parent);
    t.tree.Expand(parent, TVE_EXPAND);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    // As a listing of the parent does: every child goes, new ones come.
    t.onNotify = [&](NMHDR* header) {
        if (header->code == TVN_ENDLABELEDITW) {
            t.tree.DeleteChildren(parent);
            t.tree.InsertItem(QStringLiteral("renamed"), 0, 0, parent);
        }
    };
    QVERIFY(t.tree.EditLabel(a));
    auto* editor = t.tree.findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(t.log, QStringList{QStringLiteral("endedit a renamed")});
    QVERIFY(!t.tree.IsItem(a));
    QCOMPARE(t.tree.GetItemText(t.tree.GetChildItem(parent)), QStringLiteral("renamed"));
    QTRY_VERIFY(!t.tree.findChild<QLineEdit*>());
}

void tst_TreeCtrl::clickOnSelectedLabelEdits()
{
    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QVERIFY(t.tree.SelectItem(a));

    // The check box and the icon of the selected item do not start an edit.
    for (QStyle::SubElement element : {QStyle::SE_ItemViewItemCheckIndicator, QStyle::SE_ItemViewItemDecoration}) {
        QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.Rect(a, element).center(),
                          QApplication::doubleClickInterval() + 50);
        QTest::qWait(QApplication::doubleClickInterval() + 100);  // the edit would start only after this interval
        QVERIFY(!t.tree.findChild<QLineEdit*>());
    }
    QRect label;
    QVERIFY(t.tree.GetItemRect(a, &label, true));
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, label.center(),
                      QApplication::doubleClickInterval() + 50);
    QTRY_VERIFY(t.tree.findChild<QLineEdit*>());
    QTest::keyClick(t.tree.findChild<QLineEdit*>(), Qt::Key_Escape);
    QTRY_VERIFY(t.log.contains(QStringLiteral("endedit a <null>")));
}

QTEST_MAIN(tst_TreeCtrl)
#include "tst_treectrl.moc"
