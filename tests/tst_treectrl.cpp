// The tree-control services on a shown tree: handles, check boxes, hit tests,
// and the notifications in the order the handlers rely on.

#include "trees/TreeCtrl.h"

#include "TestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

namespace {

// A shown tree with a recorder on its notifications.
struct ShownTree {
    CTreeCtrl tree{1000};
    CImageList images;
    QStringList log;
    // Optional hook of a test, left empty by those that only read the log. It runs while the
    // control is still delivering the notification, so it can look at the tree as a handler finds
    // it or change the tree in the middle of the call.
    std::function<void(NMHDR*)> onNotify;

    ShownTree()
    {
        images.Create(QStringLiteral(":/bitmaps/tree_images.png"), 16, Qt::white);
        tree.SetImageList(&images);
        tree.resize(300, 300);
        // The lambda keeps the address of this struct. That holds because the tree is a QObject,
        // so the struct can be neither copied nor moved.
        QObject::connect(&tree, &CTreeCtrl::notification, &tree, [this](NMHDR* header, LRESULT* result) {
            // Stays null for a code that has no case below and is logged all the same. A test that
            // compares the whole log therefore fails on an unexpected notification instead of
            // overlooking it.
            QString entry;
            switch (header->code) {
            case NM_CLICK: entry = QStringLiteral("click"); break;
            case NM_DBLCLK: entry = QStringLiteral("dblclk"); break;
            case NM_RCLICK: entry = QStringLiteral("rclick"); break;
            case TVN_ITEMEXPANDINGW: {
                // The code in the header decides which larger struct it is the start of, so this
                // cast holds only inside this case.
                const auto* info = reinterpret_cast<NMTREEVIEW*>(header);
                entry = QStringLiteral("expanding %1 %2")
                            .arg(info->action == TVE_EXPAND ? "expand" : "collapse", tree.GetItemText(info->itemNew));
                break;
            }
            case TVN_ENDLABELEDITW: {
                const auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
                // A cancelled edit arrives with a null pszText and is logged as "<null>", which
                // keeps it apart from a confirmed empty name. The first part is the item's text at
                // this moment, still the old one: typing Holiday over a gives "endedit a Holiday".
                entry = QStringLiteral("endedit %1 %2")
                            .arg(tree.GetItemText(info->item.hItem),
                                 info->item.pszText ? *info->item.pszText : QStringLiteral("<null>"));
                break;
            }
            }
            // Logged before the hook runs, with the item's text already read. A hook may therefore
            // delete the very item that the notification is about and the entry still names it.
            log << entry;
            if (onNotify)
                onNotify(header);
            *result = 0;
        });
    }

    // Where the item's row shows a change: the box around the pixels of the
    // row that differ once `change` is made, as a user would see it.
    QRect Drawn(HTREEITEM item, const std::function<void()>& change)
    {
        // visualRect starts after the indentation, so the scanned row takes only its top and
        // height from the cell and spans the whole viewport. That is what lets a change of the
        // expand button, left of the cell, be found.
        const QRect cell = tree.visualRect(tree.indexFromItem(TreeProbe::Row(&tree, item)));
        const QRect row(0, cell.top(), tree.viewport()->width(), cell.height());
        // Layout and painting still pending are finished first. Otherwise they would show up in
        // the second picture and be taken for part of the change.
        QCoreApplication::processEvents();
        const QImage before = tree.viewport()->grab().toImage();
        change();
        QCoreApplication::processEvents();
        const QImage after = tree.viewport()->grab().toImage();
        // The loops below use widget coordinates as pixel coordinates. That fails when the picture
        // is scaled for the screen or when the change resizes the viewport, so the result is then
        // an empty rectangle, which the callers reject.
        if (before.size() != tree.viewport()->size() || after.size() != before.size())
            return {};
        // Starts null, and uniting a null rectangle with another gives the other, so the box grows
        // from the first differing pixel. Pixels (20,5) and (28,12) alone give a box 9 wide and 8
        // high.
        QRect changed;
        // bottom() and right() of a QRect are the last row and column inside it, hence <= in both
        // loops.
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    }
};

// Hands every event of one object to a function, for as long as it lives.
class EventRecorder : public QObject {
public:
    // The target must exist when the recorder is made. Qt drops an event filter when the filter
    // object is destroyed, so the recording ends with the scope and the target may live on.
    EventRecorder(QObject* target, std::function<void(QEvent*)> record) : m_record(std::move(record))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_record(event);
        // Returning false passes the event on to the target. With true the viewport would never
        // get its paint events and the recorder would alter what it watches.
        return false;
    }

private:
    std::function<void(QEvent*)> m_record;
};

}  // namespace

// Each private slot is a test, and a slot ending in _data fills the rows for the test of the same
// name, which then runs once for each row. Every test builds its own tree, so none depends on the
// order or outcome of another.
class tst_TreeCtrl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handles();
    void checkBoxesStandAlone();
    void changesShowAtOnce_data();
    void changesShowAtOnce();
    void hitTest_data();
    void hitTest();
    void clickOnReportedPart_data();
    void clickOnReportedPart();
    void clickComesBeforeToggle();
    void doubleAndRightClick();
    void expandingOnlyFromTheUser();
    void editEnds_data();
    void editEnds();
    void handlerDeletesEditedItem();
    void clickOnSelectedLabelEdits();
    void collapseMovesCaret_data();
    void collapseMovesCaret();
    void clickOnNoItemKeepsSelection_data();
    void clickOnNoItemKeepsSelection();
    void columnFitsWidestLabel();
};

// Follows the links between two roots and two children in every direction, null at the ends
// included. It then deletes one branch and checks that calls with the stale handles fail cleanly
// by returning false, a null handle or an empty string.
void tst_TreeCtrl::handles()
{
    CTreeCtrl tree(1000);
    const HTREEITEM a = tree.InsertItem(QStringLiteral("a"), 0, 0);
    const HTREEITEM b = tree.InsertItem(QStringLiteral("b"), IMAGE_FILE, IMAGE_FILE);
    const HTREEITEM a1 = tree.InsertItem(QStringLiteral("a1"), a);
    const HTREEITEM a2 = tree.InsertItem(QStringLiteral("a2"), 1, 1, a);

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
    // The selected item a2 is a child of the deleted one, so the deletion also has to cope with
    // losing the selection along with the branch.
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
    // TVI_ROOT stands for the whole tree here: every remaining root goes, so b is no longer an
    // item afterwards.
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
    QCOMPARE(TreeProbe::Row(&tree, parent)->checkState(0), Qt::Checked);
    // With this flag Qt itself would derive a parent's check state from its children and pass a
    // parent's state down to them, which would break the independence checked above.
    QVERIFY(!(TreeProbe::Row(&tree, parent)->flags() & Qt::ItemIsAutoTristate));
}

void tst_TreeCtrl::changesShowAtOnce_data()
{
    // The value picks the branch in the test. Anything other than "check" or "image" is handled as
    // an expansion there.
    QTest::addColumn<QString>("change");
    QTest::newRow("check mark") << "check";
    QTest::newRow("icon") << "image";
    QTest::newRow("expansion") << "expand";
}

// A change made by the program is painted with no other event to prompt it.
void tst_TreeCtrl::changesShowAtOnce()
{
    QFETCH(QString, change);

    ShownTree t;
    const HTREEITEM folder = t.tree.InsertItem(QStringLiteral("DCIM"), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    const HTREEITEM file = t.tree.InsertItem(QStringLiteral("IMG_0001.JPG"), IMAGE_FILE, IMAGE_FILE, folder);
    // For a check mark or an icon the file's row has to be on screen beforehand. For the expansion
    // the folder stays closed, because opening it is the change under test.
    if (change != QLatin1String("expand"))
        t.tree.Expand(folder, TVE_EXPAND);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    // Uses up the paint events caused by showing the tree. One left over would be recorded below
    // and could pass for a repaint caused by the change.
    QCoreApplication::processEvents();

    QRegion painted;
    // The filter sits on the viewport because an item view paints its rows there and not on the
    // widget around it.
    EventRecorder recorder(t.tree.viewport(), [&](QEvent* event) {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
    });
    if (change == QLatin1String("check"))
        t.tree.SetCheck(file, true);
    else if (change == QLatin1String("image"))
        t.tree.SetItemImage(file, IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    else
        t.tree.Expand(folder, TVE_EXPAND);
    // Runs the event loop until a recorded paint touches the file's row, or fails at the timeout.
    // The rectangle is worked out anew on each try, as the row has none until its folder is open.
    QTRY_VERIFY(painted.intersects(t.tree.visualRect(t.tree.indexFromItem(TreeProbe::Row(&t.tree, file)))));
}

void tst_TreeCtrl::hitTest_data()
{
    QTest::addColumn<QString>("part");
    // The flags are converted to unsigned because QFETCH needs the exact type of the column and
    // HitTest reports its result as unsigned.
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("check box") << "check box" << unsigned(TVHT_ONITEMSTATEICON);
    QTest::newRow("icon") << "icon" << unsigned(TVHT_ONITEMICON);
    QTest::newRow("label") << "label" << unsigned(TVHT_ONITEMLABEL);
    QTest::newRow("right of the label") << "right" << unsigned(TVHT_ONITEMRIGHT);
    QTest::newRow("expand button") << "button" << unsigned(TVHT_ONITEMBUTTON);
    QTest::newRow("below the items") << "below" << unsigned(TVHT_NOWHERE);
}

// Each part is found where the tree paints it: the pixels that change when
// only that part changes.
void tst_TreeCtrl::hitTest()
{
    QFETCH(QString, part);
    QFETCH(unsigned, flags);

    ShownTree t;
    const HTREEITEM item = t.tree.InsertItem(QStringLiteral("DCIM"), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    // Qt draws an expand button only for an item that has children, so without this one the button
    // row would have nothing to find.
    t.tree.InsertItem(QStringLiteral("100PHOTO"), 0, 0, item);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QTreeWidgetItem* row = TreeProbe::Row(&t.tree, item);
    QPoint point;
    if (part == QLatin1String("below")) {
        // The only visible row is at the top, so a point 2 pixels above the lower edge of the
        // viewport lies under it. Taking x from the middle of the row makes the point miss
        // vertically only.
        point = QPoint(t.tree.visualRect(t.tree.indexFromItem(row)).center().x(), t.tree.viewport()->height() - 2);
    } else {
        QRect drawn;
        if (part == QLatin1String("check box")) {
            drawn = t.Drawn(item, [&] { t.tree.SetCheck(item, true); });
        } else if (part == QLatin1String("icon")) {
            drawn = t.Drawn(item, [&] { t.tree.SetItemImage(item, IMAGE_FILE, IMAGE_FILE); });
        } else if (part == QLatin1String("button")) {
            // The child's row appears below, outside the scan lines that Drawn compares, so the
            // only difference it can see comes from the item's own row.
            drawn = t.Drawn(item, [&] { t.tree.Expand(item, TVE_EXPAND); });
        } else {
            // Serves both "label" and "right": emptying the text leaves its painted pixels as the
            // difference. The text is put back at once, since the hit test below needs the label
            // in place.
            drawn = t.Drawn(item, [&] { row->setText(0, QString()); });
            row->setText(0, QStringLiteral("DCIM"));
            // The label reported is where the text is painted.
            QRect label;
            QVERIFY(t.tree.GetItemRect(item, &label, true));
            // united() gives the smallest rectangle around both, so it equals the label exactly
            // when the painted text lies inside it. An empty drawn would pass here too and is
            // caught by the check that follows.
            QCOMPARE(label.united(drawn), label);
        }
        QVERIFY(!drawn.isEmpty());
        point = part == QLatin1String("right") ? QPoint(drawn.right() + 20, drawn.center().y()) : drawn.center();
    }

    unsigned hit = 0;
    const HTREEITEM found = t.tree.HitTest(point, &hit);
    QCOMPARE(hit, flags);
    QCOMPARE(found, flags == TVHT_NOWHERE ? HTREEITEM() : item);
}

void tst_TreeCtrl::clickOnReportedPart_data()
{
    QTest::addColumn<unsigned>("part");
    QTest::addColumn<QString>("after");  // what the click leaves: check marks, selection, expansion
    // The test selects b before it clicks on a. "selected=b" therefore means that the click left
    // the selection alone, and "selected=a" that it moved it.
    QTest::newRow("check box") << unsigned(TVHT_ONITEMSTATEICON) << "checked=a selected=b expanded=0";
    QTest::newRow("icon") << unsigned(TVHT_ONITEMICON) << "checked= selected=a expanded=0";
    QTest::newRow("label") << unsigned(TVHT_ONITEMLABEL) << "checked= selected=a expanded=0";
    QTest::newRow("right of the label") << unsigned(TVHT_ONITEMRIGHT) << "checked= selected=b expanded=0";
    QTest::newRow("expand button") << unsigned(TVHT_ONITEMBUTTON) << "checked= selected=b expanded=1";
}

// A real click in the middle of the part that HitTest reports does what the
// user sees there.
void tst_TreeCtrl::clickOnReportedPart()
{
    QFETCH(unsigned, part);
    QFETCH(QString, after);

    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    t.tree.InsertItem(QStringLiteral("a1"), IMAGE_FILE, IMAGE_FILE, a);
    const HTREEITEM b = t.tree.InsertItem(QStringLiteral("b"), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QVERIFY(t.tree.SelectItem(b));

    QRect target = TreeProbe::HitRect(&t.tree, a, part);
    if (part == TVHT_ONITEMLABEL)
        QVERIFY(t.tree.GetItemRect(a, &target, true));
    // An empty rectangle still has a centre, so without this check the click would land on some
    // unrelated spot and the failure would be misleading.
    QVERIFY(!target.isEmpty());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, target.center());

    QStringList checked;
    // All items are looked at, not just a, so that a mark set on the wrong row shows up in the
    // comparison, as in "checked=a,b".
    for (HTREEITEM item : TreeProbe::AllItems(&t.tree)) {
        if (t.tree.GetCheck(item))
            checked << t.tree.GetItemText(item);
    }
    // The first arg() fills %1 and %2 in one go, so a percent sign in a label is not taken for a
    // placeholder. The bool goes through the integer overload and comes out as 0 or 1.
    QCOMPARE(QStringLiteral("checked=%1 selected=%2 expanded=%3")
                 .arg(checked.join(QLatin1Char(',')), t.tree.GetItemText(t.tree.GetSelectedItem()))
                 .arg(t.tree.IsExpanded(a)),
             after);
}

void tst_TreeCtrl::clickComesBeforeToggle()
{
    ShownTree t;
    const HTREEITEM item = t.tree.InsertItem(QStringLiteral("DCIM"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    QList<bool> seen;
    // Reads the box during each click notification. Starting unchecked, two clicks must give false
    // and then true: each time the state before that click's own toggle.
    t.onNotify = [&](NMHDR* header) {
        if (header->code == NM_CLICK)
            seen << t.tree.GetCheck(item);
    };
    const QPoint box = TreeProbe::HitRect(&t.tree, item, TVHT_ONITEMSTATEICON).center();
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
    QCOMPARE(t.tree.GetSelectedItem(), b);  // the item pointed at, before its menu
    QCOMPARE(CTreeCtrl::GetMessagePos(), QCursor::pos());  // only while handled

    // Below the last item the selection stays.
    const QPoint below(label.center().x(), t.tree.viewport()->height() - 2);
    QVERIFY(!t.tree.HitTest(below));
    QVERIFY(t.tree.SelectItem(a));
    QTest::mousePress(t.tree.viewport(), Qt::RightButton, {}, below);
    QTest::mouseRelease(t.tree.viewport(), Qt::RightButton, {}, below);
    QCOMPARE(t.tree.GetSelectedItem(), a);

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

    const QRect cell = t.tree.visualRect(t.tree.indexFromItem(TreeProbe::Row(&t.tree, a)));
    // The button is in the indentation just left of the cell, so its middle is half an indentation
    // back. With an indentation of 20 a root's cell starts at 20 and x becomes 10.
    const QPoint button(cell.left() - t.tree.indentation() / 2, cell.center().y());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, button);
    QVERIFY(t.tree.IsExpanded(a));
    t.tree.setFocus();
    t.tree.SelectItem(a);
    // Left closes the current item if it is open, so the item has to be current and the tree
    // focused first.
    QTest::keyClick(&t.tree, Qt::Key_Left);
    QVERIFY(!t.tree.IsExpanded(a));
    // The filter drops whatever other entry the mouse click on the button added and keeps the
    // order of the two expansions.
    QCOMPARE(t.log.filter(QStringLiteral("expanding")),
             (QStringList{QStringLiteral("expanding expand a"), QStringLiteral("expanding collapse a")}));
}

void tst_TreeCtrl::editEnds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("confirmed") << "Holiday" << int(Qt::Key_Return) << "endedit a Holiday";
    // An empty "typed" means that the editor is left as it opened, so Return confirms the old name
    // and the notification carries a, not null.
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
        // Makes the typed text replace the old name wherever the editor put its cursor. Typed at
        // the end instead, it would give aHoliday.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    }
    QTest::keyClick(editor, Qt::Key(key));
    // Compares the complete log, so an edit must end with exactly one notification and no other
    // code may be reported along with it.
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
        // Only the end of the edit triggers the new listing. When this hook returns, the edited
        // item no longer exists, so the control must not use its handle or its row after sending
        // the notification.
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
    // Qt's views delete a closed editor later, from the event loop, so its disappearance is waited
    // for.
    QTRY_VERIFY(!t.tree.findChild<QLineEdit*>());
}

void tst_TreeCtrl::clickOnSelectedLabelEdits()
{
    ShownTree t;
    const HTREEITEM a = t.tree.InsertItem(QStringLiteral("a"), 0, 0);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    // The item has to be selected beforehand, as this is about a click on a label that is already
    // selected.
    QVERIFY(t.tree.SelectItem(a));

    // The check box and the icon of the selected item, where they are drawn,
    // do not start an edit.
    const QRect box = t.Drawn(a, [&] { t.tree.SetCheck(a, true); });
    // Measuring changes the item for good: it ends up checked and with the file icon. Neither
    // moves the parts, so both rectangles stay valid for the clicks.
    const QRect icon = t.Drawn(a, [&] { t.tree.SetItemImage(a, IMAGE_FILE, IMAGE_FILE); });
    for (const QRect& part : {box, icon}) {
        QVERIFY(!part.isEmpty());
        // The delay keeps successive clicks further apart than the double-click interval, so that
        // Qt does not pair them. With an interval of 400 ms it is 450 ms.
        QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, part.center(),
                          QApplication::doubleClickInterval() + 50);
        QTest::qWait(QApplication::doubleClickInterval() + 100);  // the edit would start only after this interval
        QVERIFY(!t.tree.findChild<QLineEdit*>());
    }
    QRect label;
    QVERIFY(t.tree.GetItemRect(a, &label, true));
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, label.center(),
                      QApplication::doubleClickInterval() + 50);
    // The edit starts only once the double-click interval has passed without a second click, so
    // the editor cannot be expected right away.
    QTRY_VERIFY(t.tree.findChild<QLineEdit*>());
    QTest::keyClick(t.tree.findChild<QLineEdit*>(), Qt::Key_Escape);
    QTRY_VERIFY(t.log.contains(QStringLiteral("endedit a <null>")));
}

// c:\Pictures\2024\old.jpg, every level expanded, old.jpg selected.
struct PicturesTree : ShownTree {
    // The handles of the path, filled by the constructor. The tree is not shown yet at that point,
    // so each test shows it and waits for the window before it asks for positions.
    HTREEITEM drive;
    HTREEITEM pictures;
    HTREEITEM year;
    HTREEITEM old;

    PicturesTree()
    {
        drive = tree.InsertItem(QStringLiteral("c:"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);
        pictures = tree.InsertItem(QStringLiteral("Pictures"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN, drive);
        year = tree.InsertItem(QStringLiteral("2024"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN, pictures);
        old = tree.InsertItem(QStringLiteral("old.jpg"), IMAGE_FILE, IMAGE_FILE, year);
        // Its handle is not kept. A test that needs this row reaches it as the next sibling of
        // Pictures.
        tree.InsertItem(QStringLiteral("Music"), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED, drive);
        // This call opens the three levels above the file. Inserting the items expands nothing and
        // no other line here does.
        tree.EnsureVisible(old);
        tree.SelectItem(old);
    }

    // Holds only for an item whose ancestors are all open: a row hidden in a collapsed folder has
    // an empty rectangle, and the point worked out from it would mean nothing.
    QPoint Button(HTREEITEM item)
    {
        const QRect cell = tree.visualRect(tree.indexFromItem(TreeProbe::Row(&tree, item)));
        return QPoint(cell.left() - tree.indentation() / 2, cell.center().y());
    }
};

void tst_TreeCtrl::collapseMovesCaret_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("collapsed");
    // What the handler of the expansion must find selected. With the keys the first Left has
    // already moved the selection to 2024. Empty means that no notification may come at all, as
    // for the program's own collapse.
    QTest::addColumn<QString>("selectedAtNotification");
    QTest::newRow("expand button of the grandparent") << "button" << "Pictures" << "old.jpg";
    QTest::newRow("Left arrow, up to the parent and on") << "keys" << "2024" << "2024";
    QTest::newRow("program's own collapse") << "program" << "Pictures" << "";
}

void tst_TreeCtrl::collapseMovesCaret()
{
    QFETCH(QString, how);
    QFETCH(QString, collapsed);
    QFETCH(QString, selectedAtNotification);

    PicturesTree t;
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QCOMPARE(t.tree.GetSelectedItem(), t.old);

    QStringList seenAtNotification;
    t.onNotify = [&](NMHDR* header) {
        if (header->code == TVN_ITEMEXPANDINGW)
            seenAtNotification << t.tree.GetItemText(t.tree.GetSelectedItem());
    };
    // Created after the constructor has selected old.jpg, so the spies hold only the changes made
    // from here on. They show that Qt's own signals are sent too and that the caret is not moved
    // silently.
    QSignalSpy selectionChanges(&t.tree, &QTreeWidget::itemSelectionChanged);
    QSignalSpy currentChanges(&t.tree, &QTreeWidget::currentItemChanged);

    if (how == QLatin1String("button")) {
        QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.Button(t.pictures));
    } else if (how == QLatin1String("keys")) {
        t.tree.setFocus();
        QTest::keyClick(&t.tree, Qt::Key_Left);  // from the file to its folder
        QCOMPARE(t.tree.GetSelectedItem(), t.year);
        QTest::keyClick(&t.tree, Qt::Key_Left);  // the folder closes
    } else {
        QVERIFY(t.tree.Expand(t.pictures, TVE_COLLAPSE));
    }

    const HTREEITEM expected = collapsed == QLatin1String("Pictures") ? t.pictures : t.year;
    QVERIFY(!t.tree.IsExpanded(expected));
    // The caret stays on a visible item: the collapsed one, as a user's
    // selection change would leave it.
    QCOMPARE(t.tree.GetSelectedItem(), expected);
    // Selection and current item must agree. If the current item stayed on the hidden file, the
    // next arrow key would start from a row the user cannot see.
    QCOMPARE(t.tree.currentItem(), TreeProbe::Row(&t.tree, expected));
    QVERIFY(!selectionChanges.isEmpty());
    QVERIFY(!currentChanges.isEmpty());
    // Argument 0 of currentItemChanged is the new current item. The last signal counts, since the
    // keyboard case also reports the step from the file to its folder.
    QCOMPARE(currentChanges.last().at(0).value<QTreeWidgetItem*>(), TreeProbe::Row(&t.tree, expected));
    // The expansion handler still sees the selection the collapse found.
    QCOMPARE(seenAtNotification, selectedAtNotification.isEmpty() ? QStringList() : QStringList{selectedAtNotification});
    QRect label;
    QVERIFY(t.tree.GetItemRect(expected, &label, true));
    QVERIFY(!TreeProbe::Row(&t.tree, t.old)->isSelected());
}

void tst_TreeCtrl::clickOnNoItemKeepsSelection_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("below the last item") << "below" << false;
    QTest::newRow("double-click below the last item") << "below" << true;
    QTest::newRow("right of a label") << "right" << false;
    QTest::newRow("right of the selected label") << "right of selected" << false;
    QTest::newRow("indent of an item without children") << "indent" << false;
    QTest::newRow("Ctrl+click on the selected label") << "ctrl selected" << false;
}

void tst_TreeCtrl::clickOnNoItemKeepsSelection()
{
    QFETCH(QString, where);
    QFETCH(bool, doubleClick);

    PicturesTree t;
    // A long name widens the column past the short labels.
    t.tree.InsertItem(QStringLiteral("a name long enough to reach past the others.jpg"), IMAGE_FILE, IMAGE_FILE,
                      t.year);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QVERIFY(t.tree.SelectItem(t.pictures));

    QRect pictures;
    QRect music;
    QVERIFY(t.tree.GetItemRect(t.pictures, &pictures, true));
    // Music is the next sibling of Pictures and comes after its whole open subtree, which makes it
    // the last visible row.
    QVERIFY(t.tree.GetItemRect(t.tree.GetNextSiblingItem(t.pictures), &music, true));
    const QRect oldCell = t.tree.visualRect(t.tree.indexFromItem(TreeProbe::Row(&t.tree, t.old)));
    QPoint point;
    Qt::KeyboardModifiers modifiers;
    if (where == QLatin1String("below")) {
        point = QPoint(music.center().x(), t.tree.viewport()->height() - 2);
    } else if (where == QLatin1String("right")) {
        point = QPoint(music.right() + 30, music.center().y());
    } else if (where == QLatin1String("right of selected")) {
        point = QPoint(pictures.right() + 30, pictures.center().y());
    } else if (where == QLatin1String("indent")) {
        // The same offset as for an expand button, but old.jpg has no children, so this spot in
        // its row is blank.
        point = QPoint(oldCell.left() - t.tree.indentation() / 2, oldCell.center().y());
    } else {
        // In Qt a Ctrl+click toggles the item under it, which would deselect Pictures. The control
        // has to hold on to the selection instead.
        point = pictures.center();
        modifiers = Qt::ControlModifier;
    }
    // Right of the column Qt finds no row at all and the selection would stay for a different
    // reason, so the point must not lie there.
    QVERIFY(point.x() < t.tree.columnWidth(0));  // inside the column, where Qt finds a row

    if (doubleClick)
        QTest::mouseDClick(t.tree.viewport(), Qt::LeftButton, modifiers, point);
    else
        QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, modifiers, point);
    // Proves that the click reached the control. A click that went nowhere would also leave the
    // selection unchanged and pass the checks below.
    QVERIFY(t.log.contains(QStringLiteral("click")) || t.log.contains(QStringLiteral("dblclk")));
    QCOMPARE(t.tree.GetSelectedItem(), t.pictures);
    QCOMPARE(t.tree.currentItem(), TreeProbe::Row(&t.tree, t.pictures));
    QVERIFY(t.tree.IsExpanded(t.pictures));

    // Ctrl+Space, the keyboard's way to deselect, keeps it too.
    t.tree.setFocus();
    QTest::keyClick(&t.tree, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(t.tree.GetSelectedItem(), t.pictures);
    // Only the program empties the selection.
    QVERIFY(t.tree.SelectItem(nullptr));
    QCOMPARE(t.tree.GetSelectedItem(), HTREEITEM());
}

void tst_TreeCtrl::columnFitsWidestLabel()
{
    ShownTree t;
    const HTREEITEM folder = t.tree.InsertItem(QStringLiteral("DCIM"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);
    QList<TreeNewItem> files;
    for (int i = 0; i < 3000; ++i)
        files.append({QStringLiteral("IMG_%1.JPG").arg(10000 + i), IMAGE_FILE, false});
    // Replaces IMG_12100.JPG, far down the list, so that a width taken from only the first rows or
    // the visible ones would come out too small.
    files[2100].text = QStringLiteral("A very long name that the column must show whole, not cut off after "
                                      "a couple of hundred pixels (AVAWAY To Ty).jpg");
    t.tree.InsertItems(folder, files);
    t.tree.Expand(folder, TVE_EXPAND);
    // Names the fast measure leaves to the shaper.
    const HTREEITEM other = t.tree.InsertItem(QStringLiteral("Fotos"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);
    t.tree.InsertItem(QStringLiteral("Ca\u0301mara \u0645\u0631\u062D\u0628\u0627 \u5199\u771F \U0001F4F7.jpg"),
                      IMAGE_FILE, IMAGE_FILE, other);
    t.tree.InsertItem(QStringLiteral("bad byte ") + QChar(0xDCFF) + QStringLiteral(" and a backslash ") + QChar(0xDC5C)
                          + QStringLiteral(".jpg"),
                      IMAGE_FILE, IMAGE_FILE, other);
    t.tree.Expand(other, TVE_EXPAND);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));

    // Qt's own measure of every row is the reference.
    auto needed = [&] {
        // With -1 Qt measures every row for the hint. Its default precision of 1000 rows could
        // stop short of the long name at row 2100.
        t.tree.header()->setResizeContentsPrecision(-1);
        // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the
        // cast to the base class. The call is virtual, so the tree's own version still runs.
        return static_cast<QAbstractItemView&>(t.tree).sizeHintForColumn(0);
    };
    // Kerned pairs may leave a few pixels to spare, never fewer.
    auto tight = [&] { return needed() + needed() / 50 + 4; };
    QTRY_VERIFY(t.tree.columnWidth(0) >= needed());
    // For a needed width of 500 the limit is 500 + 10 + 4 = 514, so a column that is merely
    // generous fails as well.
    QVERIFY2(t.tree.columnWidth(0) <= tight(),
             qPrintable(QStringLiteral("%1 for %2").arg(t.tree.columnWidth(0)).arg(needed())));
    // The scroll bar checked next appears only if the column is wider than the viewport, so this
    // is its precondition.
    QVERIFY(t.tree.columnWidth(0) > t.tree.viewport()->width());
    QTRY_VERIFY(t.tree.horizontalScrollBar()->isVisible());

    // The widest goes: the column narrows to the next widest, which still fits.
    const int wide = t.tree.columnWidth(0);
    // Children are counted from 0 in the order of insertion, so index 2100 is the long name set
    // above.
    QVERIFY(t.tree.DeleteItem(TreeProbe::Children(&t.tree, folder).at(2100)));
    QTRY_VERIFY(t.tree.columnWidth(0) < wide);
    QCOMPARE_GE(t.tree.columnWidth(0), needed());
    QVERIFY(t.tree.columnWidth(0) <= tight());

    // A label hidden in a collapsed folder counts as well.
    t.tree.Expand(other, TVE_COLLAPSE);
    const HTREEITEM deep = t.tree.InsertItem(QString(200, QLatin1Char('W')), IMAGE_FILE, IMAGE_FILE, other);
    // needed() sees no rows in a collapsed folder, so the width of the text itself is the
    // yardstick. The column must exceed it, since indentation, check box and icon come on top.
    QTRY_VERIFY(t.tree.columnWidth(0) > t.tree.fontMetrics().horizontalAdvance(QString(200, QLatin1Char('W'))));
    const int withDeep = t.tree.columnWidth(0);
    QVERIFY(t.tree.DeleteItem(deep));
    QTRY_VERIFY(t.tree.columnWidth(0) < withDeep);
    // Opened again before comparing with needed(), because the column counts these labels even
    // when hidden while Qt's measure takes only the open rows.
    t.tree.Expand(other, TVE_EXPAND);
    QCOMPARE_GE(t.tree.columnWidth(0), needed());
    QVERIFY(t.tree.columnWidth(0) <= tight());
    QVERIFY(t.tree.DeleteItem(TVI_ROOT));
    // With no items left the column shrinks to nothing rather than keeping its last width.
    QTRY_COMPARE(t.tree.columnWidth(0), 0);
}

// The test class is defined in this source file and uses Q_OBJECT, so its moc output has to be
// included here, after the class.
QTEST_MAIN(tst_TreeCtrl)
#include "tst_treectrl.moc"
