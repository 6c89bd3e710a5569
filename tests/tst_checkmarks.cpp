// Check marks and the trees' notifications on the shown main window: the
// walks' order, Reset, double-clicks, expansion, and real clicks in the
// destination tree.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QScopeGuard>
#include <QLabel>
#include <QtTest>

using namespace TreeProbe;

namespace {

// What a simulated input aims at. The values up to Button are places that PointOn turns into a
// point; SpaceKey is no place, so Click handles it before asking for one. Test rows carry a Part
// as an int, and destinationClicks casts it back.
enum Part { CheckBox, Label, Icon, RightOfLabel, Below, Button, SpaceKey };

// Compares whole texts, so "A" does not match "A1". The first match in AllItems order wins, which
// is unambiguous only while the texts in a tree differ, as those of kSmallTree do.
HTREEITEM Find(CTreeCtrl* tree, const QString& text)
{
    for (HTREEITEM item : AllItems(tree)) {
        if (tree->GetItemText(item) == text)
            return item;
    }
    return nullptr;
}

// The texts come in AllItems order, not in the order the marks were set, so expected lists must be
// written in tree order: marks set as "C", "A1x" are read back as "A1x", "C".
QStringList Checked(CTreeCtrl* tree)
{
    QStringList texts;
    for (HTREEITEM item : AllItems(tree)) {
        if (tree->GetCheck(item))
            texts.append(tree->GetItemText(item));
    }
    return texts;
}

// Images, expansion and selection of every item; check marks only when asked.
QString Snapshot(CTreeCtrl* tree, bool withChecks)
{
    QString dump;
    for (HTREEITEM item : AllItems(tree)) {
        dump += QStringLiteral("%1 image=%2 expanded=%3 selected=%4")
                    .arg(tree->GetItemText(item))
                    .arg(Image(tree, item))
                    .arg(tree->IsExpanded(item))
                    .arg(tree->GetSelectedItem() == item);
        if (withChecks)
            dump += QStringLiteral(" check=%1").arg(tree->GetCheck(item));
        dump += QLatin1Char('\n');
    }
    return dump;
}

// Fills a tree from lines of "depth text", each with the closed-folder image.
void Fill(CTreeCtrl* tree, const QStringList& lines)
{
    tree->DeleteItem(TVI_ROOT);
    // parents.at(d) is the item that a line of depth d goes under, with the root at 0. Cutting the
    // list to depth + 1 forgets deeper branches. After "3 A1x" it holds root, c:, A, A1, A1x; for
    // "2 A2" it shrinks to root, c:, A, so A2 lands under A and is appended at index 3. A line may
    // be at most one level deeper than the line before it, otherwise resize would fill in null
    // parents.
    QList<HTREEITEM> parents{TVI_ROOT};
    for (const QString& line : lines) {
        const int depth = line.section(QLatin1Char(' '), 0, 0).toInt();
        parents.resize(depth + 1);
        parents.append(tree->InsertItem(line.section(QLatin1Char(' '), 1), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED,
                                        parents.at(depth)));
    }
}

// A point on a part of an item, in the viewport's coordinates: the middle
// of the check box or icon that HitTest reports and of the label that
// GetItemRect reports. A click there must then do what the user expects of
// that part, which Qt's own handling of the check box decides.
QPoint PointOn(CTreeCtrl* tree, HTREEITEM item, Part part)
{
    // Outside the viewport when there is no such part.
    auto middle = [](const QRect& rect) { return rect.isEmpty() ? QPoint(-1, -1) : rect.center(); };
    // visualRect leaves out the indentation, so cell.left() is where the item's own content starts
    // and the expand button lies to the left of it.
    const QRect cell = tree->visualRect(tree->indexFromItem(TreeProbe::Row(tree, item)));
    switch (part) {
    case CheckBox:
        return middle(HitRect(tree, item, TVHT_ONITEMSTATEICON));
    case Icon:
        return middle(HitRect(tree, item, TVHT_ONITEMICON));
    case Label: {
        QRect label;
        // If there is no label rectangle, the null QRect becomes (-1, -1), which the viewport
        // check in Click rejects.
        return tree->GetItemRect(item, &label, true) ? middle(label) : middle(QRect());
    }
    case RightOfLabel:
        // Close to the right edge on the item's row; this misses the label only while the label is
        // shorter than the viewport is wide.
        return QPoint(tree->viewport()->width() - 3, cell.center().y());
    case Below:
        // Only the left edge of the item matters here, the height comes from the viewport. The
        // tree must leave room under its last item, which Click checks with HitTest.
        return QPoint(cell.left() + 4, tree->viewport()->height() - 3);
    case Button:
        // Half an indentation to the left of the content is the middle of the item's own branch
        // column, where the expand button is drawn.
        return QPoint(cell.left() - tree->indentation() / 2, cell.center().y());
    case SpaceKey:
        break;
    }
    return {};
}

void Click(CTreeCtrl* tree, HTREEITEM item, Part part, Qt::KeyboardModifiers modifiers = {})
{
    // A key goes to the focused widget and acts on its current item, so the tree gets the focus
    // and the item is selected first. The modifiers are not passed on here, which is why
    // ctrlChecksSeveral sends its own key.
    if (part == SpaceKey) {
        tree->setFocus();
        tree->SelectItem(item);
        QTest::keyClick(tree, Qt::Key_Space);
        return;
    }
    const QPoint point = PointOn(tree, item, part);
    // A failing QVERIFY returns from Click alone: the failure is recorded and no click is sent,
    // but the calling test carries on with its next statement.
    QVERIFY(tree->viewport()->rect().contains(point));
    if (part == Below)
        QVERIFY(!tree->HitTest(point));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, point);
}

// Two drives, in the "depth text" form that Fill reads. A has a nested branch, B has one child,
// and C and D1 have none, so the rows can pick a parent, a leaf, a sibling or another drive by
// name.
const QStringList kSmallTree = {"0 c:", "1 A", "2 A1", "3 A1x", "2 A2", "1 B", "2 B1", "1 C", "0 d:", "1 D1"};

}  // namespace

// Every test function works on the same shown dialog and its two trees, so each one refills the
// trees it uses before it checks anything. Nothing a test leaves in a tree may be relied on by the
// next one.
class tst_CheckMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void walks_data();
    void walks();
    void walksOfAnEmptyTree();
    void reset_data();
    void reset();
    void doubleClick_data();
    void doubleClick();
    void expanding_data();
    void expanding();
    void destinationClicks_data();
    void destinationClicks();
    void sourceClicksOnlyToggle();
    void ctrlChecksSeveral_data();
    void ctrlChecksSeveral();
    void copyButtonTipNamesTheDestinations();

private:
    CTreeCtrl* Tree(int id) const { return m_dialog.GetTree(id); }
    // Puts a tree into the known starting state; it has to run before a test changes expansion,
    // images or selection, because it replaces all items.
    void Prepare(CTreeCtrl* tree, const QStringList& checked);

    // Members are built in this order and destroyed in reverse. The drive fixture therefore exists
    // before the dialog is constructed, and the dialog goes away before the image list its trees
    // were given by pointer.
    DriveFixture m_drives{'c'};
    CImageList m_images;
    CMainDialog m_dialog;
};

void tst_CheckMarks::initTestCase()
{
    QVERIFY2(m_drives.isValid(), qPrintable(m_drives.errorString()));
    QVERIFY(m_images.Create(QStringLiteral(":/bitmaps/tree_images.png"), 16, Qt::white));
    for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE})
        Tree(id)->SetImageList(&m_images);
    m_dialog.show();
    // The tests click at positions taken from the laid-out items, so the window must really be on
    // screen before the first of them runs.
    QVERIFY(QTest::qWaitForWindowExposed(&m_dialog));
}

// The small tree with c: and A expanded, B collapsed, nothing selected and
// the given items checked.
void tst_CheckMarks::Prepare(CTreeCtrl* tree, const QStringList& checked)
{
    // Refilling deletes the old items together with their marks. Expansion has to come after it,
    // since it needs the new items and their children. A1 and B are not expanded, so A1x and B1
    // start out hidden.
    Fill(tree, kSmallTree);
    tree->Expand(Find(tree, QStringLiteral("c:")), TVE_EXPAND);
    tree->Expand(Find(tree, QStringLiteral("A")), TVE_EXPAND);
    for (const QString& text : checked)
        QVERIFY(tree->SetCheck(Find(tree, text), true));
    // Comes last, so that no selection is left over from the steps above.
    tree->SelectItem(nullptr);
}

void tst_CheckMarks::walks_data()
{
    // "checked" is the order in which the marks are set, "preOrder" the order in which they must
    // be collected: a parent before its children, and a whole subtree before the next sibling.
    // Marks set on B, A1x, A are collected as A, A1x, B.
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("preOrder");

    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("drive before the folder below it") << QStringList{"A", "c:"} << QStringList{"c:", "A"};
    QTest::newRow("subtree before the next sibling") << QStringList{"B", "A1x", "A"} << QStringList{"A", "A1x", "B"};
    QTest::newRow("under collapsed folders") << QStringList{"D1", "B1", "C"} << QStringList{"B1", "C", "D1"};
    QTest::newRow("across drives") << QStringList{"D1", "A2", "d:"} << QStringList{"A2", "d:", "D1"};
    QTest::newRow("everything") << QStringList{"D1", "d:", "C", "B1", "B", "A2", "A1x", "A1", "A", "c:"}
                                << QStringList{"c:", "A", "A1", "A1x", "A2", "B", "B1", "C", "d:", "D1"};
}

void tst_CheckMarks::walks()
{
    QFETCH(QStringList, checked);
    QFETCH(QStringList, preOrder);
    CTreeCtrl* tree = Tree(IDC_SOURCE_TREE);
    Prepare(tree, checked);
    // Items under a collapsed folder must be collected too, and the selection on A2 gives the
    // later snapshots something to lose.
    tree->Expand(Find(tree, QStringLiteral("A1")), TVE_COLLAPSE);
    tree->SelectItem(Find(tree, QStringLiteral("A2")));

    QCOMPARE(GetFirstChild(tree, TVI_ROOT), Find(tree, QStringLiteral("c:")));
    QCOMPARE(GetFirstChild(tree, Find(tree, QStringLiteral("A"))), Find(tree, QStringLiteral("A1")));
    // An item without children yields a null handle, not the next sibling.
    QCOMPARE(GetFirstChild(tree, Find(tree, QStringLiteral("C"))), HTREEITEM());
    QCOMPARE(Texts(tree, CollectCheckedItems(tree)), preOrder);

    // Taken without the check marks, because those are the one thing ClearChecks is expected to
    // change.
    const QString before = Snapshot(tree, false);
    ClearChecks(tree);
    QVERIFY(Checked(tree).isEmpty());
    QCOMPARE(Snapshot(tree, false), before);
}

void tst_CheckMarks::walksOfAnEmptyTree()
{
    CTreeCtrl* tree = Tree(IDC_SOURCE_TREE);
    CTreeCtrl* other = Tree(IDC_DEST_TREE);
    // The other tree is given marks so that a clear reaching beyond its own tree would show.
    Prepare(other, {"A", "B1"});
    tree->DeleteItem(TVI_ROOT);
    QVERIFY(CollectCheckedItems(tree).isEmpty());
    QCOMPARE(GetFirstChild(tree, TVI_ROOT), HTREEITEM());

    // Clearing it touches nothing, not even the other tree.
    ClearChecks(tree);
    QCOMPARE(GetFirstChild(tree, TVI_ROOT), HTREEITEM());
    QCOMPARE(Texts(other, CollectCheckedItems(other)), (QStringList{"A", "B1"}));
}

void tst_CheckMarks::reset_data()
{
    QTest::addColumn<QStringList>("sourceChecked");
    QTest::addColumn<QStringList>("destChecked");
    QTest::newRow("marks in both trees") << QStringList{"A", "A1x", "D1"} << QStringList{"B1"};
    QTest::newRow("no marks") << QStringList() << QStringList();
}

void tst_CheckMarks::reset()
{
    QFETCH(QStringList, sourceChecked);
    QFETCH(QStringList, destChecked);
    Prepare(Tree(IDC_SOURCE_TREE), sourceChecked);
    Prepare(Tree(IDC_DEST_TREE), destChecked);
    // An open-folder image in one tree and a selection in the other differ from what Prepare
    // leaves, so a Reset that rebuilt the trees or restored defaults would change the snapshots.
    Tree(IDC_SOURCE_TREE)->SetItemImage(Find(Tree(IDC_SOURCE_TREE), QStringLiteral("A")), IMAGE_FOLDER_OPEN,
                                        IMAGE_FOLDER_OPEN);
    Tree(IDC_DEST_TREE)->SelectItem(Find(Tree(IDC_DEST_TREE), QStringLiteral("C")));
    const QString source = Snapshot(Tree(IDC_SOURCE_TREE), false);
    const QString dest = Snapshot(Tree(IDC_DEST_TREE), false);

    auto* button = qobject_cast<QPushButton*>(m_dialog.GetDlgItem(IDC_RESET));
    QVERIFY(button);
    // The click goes through the real button, so the dialog's wiring is tested along with the
    // clearing.
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(Checked(Tree(IDC_SOURCE_TREE)).isEmpty());
    QVERIFY(Checked(Tree(IDC_DEST_TREE)).isEmpty());
    QCOMPARE(Snapshot(Tree(IDC_SOURCE_TREE), false), source);
    QCOMPARE(Snapshot(Tree(IDC_DEST_TREE), false), dest);
}

void tst_CheckMarks::doubleClick_data()
{
    QTest::addColumn<int>("treeId");
    QTest::addColumn<QString>("target");  // empty: below the items, nothing selected
    for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
        const char* tree = id == IDC_SOURCE_TREE ? "source" : "destination";
        QTest::addRow("%s: folder", tree) << id << "Card";
        QTest::addRow("%s: file", tree) << id << "a.jpg";
        QTest::addRow("%s: nothing selected", tree) << id << "";
    }
}

void tst_CheckMarks::doubleClick()
{
    QFETCH(int, treeId);
    QFETCH(QString, target);
    QVERIFY(m_drives.makeFile('c', QStringLiteral("Card/a.jpg")));
    QVERIFY(m_drives.makeDir('c', QStringLiteral("Card/Sub")));
    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM card = BuildPathTree(tree, QStringLiteral("c:\\Card"));
    // The folder is listed before new.jpg exists. The tree can then show that file only if the
    // double-click lists the folder again.
    RefreshFolder(tree, card, false);
    QVERIFY(m_drives.makeFile('c', QStringLiteral("Card/new.jpg")));
    // The drive is shared by all rows. The guard removes the file on every way out, including the
    // early return and a failed check; otherwise the next row would already list it before its
    // double-click.
    const auto cleanup = qScopeGuard([&] { QFile::remove(m_drives.native('c', QStringLiteral("Card/new.jpg"))); });

    const HTREEITEM item = target.isEmpty() ? nullptr : Find(tree, target);
    tree->SelectItem(item);
    const QString before = Snapshot(tree, true);
    // Without an item the double-click goes below the last one; card then only supplies the
    // horizontal position.
    const QPoint point = item ? PointOn(tree, item, Label) : PointOn(tree, card, Below);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, point);

    if (item != card) {
        // A file is no folder to list, and without a selection there is
        // nothing to refresh.
        QCOMPARE(Snapshot(tree, true), before);
        return;
    }
    QStringList children = Texts(tree, AllItems(tree, card));
    // The order of the listing is not under test. QString sorts by character code, so "Sub" with
    // its capital comes before "a.jpg".
    children.sort();
    QCOMPARE(children, QStringList({"Sub", "a.jpg", "new.jpg"}));
    QCOMPARE(tree->GetSelectedItem(), card);
    QCOMPARE(Image(tree, card), int(IMAGE_FOLDER_OPEN));
}

void tst_CheckMarks::expanding_data()
{
    QTest::addColumn<int>("treeId");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("images");  // of A, B and C afterwards

    for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
        const char* tree = id == IDC_SOURCE_TREE ? "source" : "destination";
        QTest::addRow("%s: collapse the selected folder", tree) << id << "A" << "A" << "0 2 2";
        QTest::addRow("%s: expand the selected folder", tree) << id << "B" << "B" << "2 1 2";
        // The image follows the selected folder, not the one whose button is clicked: with C
        // selected, expanding B turns C's image from 2 to 1 and leaves B's at 2. Collapsing gives
        // 0 in the same way.
        QTest::addRow("%s: expand another folder", tree) << id << "C" << "B" << "2 2 1";
        QTest::addRow("%s: collapse another folder", tree) << id << "C" << "A" << "2 2 0";
        QTest::addRow("%s: nothing selected", tree) << id << "" << "B" << "2 2 2";
    }
}

void tst_CheckMarks::expanding()
{
    QFETCH(int, treeId);
    QFETCH(QString, selected);
    QFETCH(QString, button);
    QFETCH(QString, images);
    CTreeCtrl* tree = Tree(treeId);
    Prepare(tree, {});
    // One image that is neither the open nor the closed folder on every item makes any change
    // stand out; a 2 in the expected text means the item was left alone.
    for (HTREEITEM item : AllItems(tree))
        tree->SetItemImage(item, IMAGE_FILE, IMAGE_FILE);
    tree->SelectItem(selected.isEmpty() ? nullptr : Find(tree, selected));
    const HTREEITEM expanding = Find(tree, button);
    // The click toggles, so the expected state depends on the start: Prepare leaves A expanded and
    // B collapsed.
    const bool wasExpanded = tree->IsExpanded(expanding);

    Click(tree, expanding, Button);

    QCOMPARE(tree->IsExpanded(expanding), !wasExpanded);
    QStringList shown;
    for (const char* text : {"A", "B", "C"})
        shown.append(QString::number(Image(tree, Find(tree, QString::fromLatin1(text)))));
    QCOMPARE(shown.join(QLatin1Char(' ')), images);
}

void tst_CheckMarks::destinationClicks_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("part");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("selected");  // "*": whatever the control selects

    // A click on a box or Space makes the item the one destination; a click
    // anywhere else never changes a mark.
    QTest::newRow("box of an unchecked item") << QStringList{"A"} << "B" << int(CheckBox) << QStringList{"B"} << "B";
    QTest::newRow("box of the checked item") << QStringList{"A"} << "A" << int(CheckBox) << QStringList{"A"} << "A";
    QTest::newRow("box of a drive") << QStringList{"A2"} << "d:" << int(CheckBox) << QStringList{"d:"} << "d:";
    QTest::newRow("Space on an unchecked item") << QStringList{"A"} << "B" << int(SpaceKey) << QStringList{"B"} << "B";
    QTest::newRow("Space on the checked item") << QStringList{"A"} << "A" << int(SpaceKey) << QStringList{"A"} << "A";
    QTest::newRow("label of another item") << QStringList{"A"} << "B" << int(Label) << QStringList{"A"} << "B";
    QTest::newRow("label of the checked item") << QStringList{"A"} << "A" << int(Label) << QStringList{"A"} << "A";
    QTest::newRow("icon") << QStringList{"A"} << "C" << int(Icon) << QStringList{"A"} << "C";
    QTest::newRow("right of a label") << QStringList{"A"} << "B" << int(RightOfLabel) << QStringList{"A"} << "*";
    // The item named here is not clicked, it only gives PointOn a left edge.
    QTest::newRow("below the last item") << QStringList{"A"} << "d:" << int(Below) << QStringList{"A"} << "*";
    // Prepare clears the selection, and an empty "selected" demands that the button does not set
    // one.
    QTest::newRow("expand button") << QStringList{"C"} << "B" << int(Button) << QStringList{"C"} << "";
    QTest::newRow("no mark: box") << QStringList() << "B" << int(CheckBox) << QStringList{"B"} << "B";
    QTest::newRow("no mark: label") << QStringList() << "B" << int(Label) << QStringList() << "B";
    // Several marks survive a click on a label; the result is the same set, written in tree order.
    QTest::newRow("several marks: label") << QStringList{"C", "A1x"} << "B" << int(Label) << QStringList{"A1x", "C"}
                                          << "B";
    QTest::newRow("several marks: box of another") << QStringList{"B1", "C"} << "d:" << int(CheckBox)
                                                   << QStringList{"d:"} << "d:";
    // C is already checked and stays so, while the mark on B1 goes.
    QTest::newRow("several marks: box of the second") << QStringList{"B1", "C"} << "C" << int(CheckBox)
                                                      << QStringList{"C"} << "C";
}

void tst_CheckMarks::destinationClicks()
{
    QFETCH(QStringList, before);
    QFETCH(QString, target);
    QFETCH(int, part);
    QFETCH(QStringList, after);
    QFETCH(QString, selected);
    CTreeCtrl* tree = Tree(IDC_DEST_TREE);
    Prepare(tree, before);
    tree->Expand(Find(tree, QStringLiteral("A1")), TVE_COLLAPSE);

    Click(tree, Find(tree, target), Part(part));

    // The handler decided before the control toggled the box: a click on
    // the only checked box leaves it checked.
    QCOMPARE(Checked(tree), after);
    // With "*" the selection is left unchecked; an empty text stands for no selection at all.
    if (selected != QLatin1String("*"))
        QCOMPARE(tree->GetSelectedItem(), selected.isEmpty() ? HTREEITEM() : Find(tree, selected));
}

void tst_CheckMarks::sourceClicksOnlyToggle()
{
    CTreeCtrl* tree = Tree(IDC_SOURCE_TREE);
    // The steps build on one another: from A, the box of B gives A and B, the label of C changes
    // nothing, the box of A leaves B, and Space on C gives B and C. Several marks may stand side
    // by side here without Ctrl.
    Prepare(tree, {"A"});
    Click(tree, Find(tree, QStringLiteral("B")), CheckBox);
    QCOMPARE(Checked(tree), QStringList({"A", "B"}));
    Click(tree, Find(tree, QStringLiteral("C")), Label);
    QCOMPARE(Checked(tree), QStringList({"A", "B"}));
    Click(tree, Find(tree, QStringLiteral("A")), CheckBox);
    QCOMPARE(Checked(tree), QStringList({"B"}));
    Click(tree, Find(tree, QStringLiteral("C")), SpaceKey);
    QCOMPARE(Checked(tree), QStringList({"B", "C"}));
}

// Ctrl on the box, or Ctrl+Space on the focused item, adds the item to the
// checked destinations or takes it from them; without Ctrl one mark remains.
void tst_CheckMarks::ctrlChecksSeveral_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("bySpace");
    QTest::addColumn<QStringList>("after");

    // Mouse and keyboard must lead to the same marks, so both get the same rows.
    for (bool bySpace : {false, true}) {
        const char* how = bySpace ? "Space" : "click";
        QTest::addRow("ctrl %s adds", how) << QStringList{"A"} << "d:" << true << bySpace << QStringList{"A", "d:"};
        QTest::addRow("ctrl %s adds a third", how)
            << QStringList{"A", "C"} << "B1" << true << bySpace << QStringList{"A", "B1", "C"};
        QTest::addRow("ctrl %s takes away", how)
            << QStringList{"A", "C"} << "A" << true << bySpace << QStringList{"C"};
        // Ctrl may leave no destination at all, whereas a plain click on the only checked box
        // keeps it checked.
        QTest::addRow("ctrl %s takes the last away", how) << QStringList{"C"} << "C" << true << bySpace << QStringList();
        QTest::addRow("plain %s keeps one", how)
            << QStringList{"A", "C"} << "B1" << false << bySpace << QStringList{"B1"};
        QTest::addRow("plain %s on a checked one keeps it alone", how)
            << QStringList{"A", "C"} << "C" << false << bySpace << QStringList{"C"};
    }
}

void tst_CheckMarks::ctrlChecksSeveral()
{
    QFETCH(QStringList, before);
    QFETCH(QString, target);
    QFETCH(bool, ctrl);
    QFETCH(bool, bySpace);
    QFETCH(QStringList, after);
    CTreeCtrl* tree = Tree(IDC_DEST_TREE);
    Prepare(tree, before);
    // B1 is the target of some rows, and its box has no place to click while B is collapsed.
    tree->Expand(Find(tree, QStringLiteral("B")), TVE_EXPAND);
    const HTREEITEM item = Find(tree, target);
    const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;

    if (bySpace) {
        tree->SelectItem(item);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Space, modifiers);
    } else {
        Click(tree, item, CheckBox, modifiers);
    }

    QCOMPARE(Checked(tree), after);
    // Space had its item selected beforehand; for the mouse this checks that a Ctrl+click on the
    // box selects the item as well.
    QCOMPARE(tree->GetSelectedItem(), item);
}

// The line under the destination tree names where a Copy goes and how to add
// a backup, as the marks change; the Copy button's tooltip says the same.
void tst_CheckMarks::copyButtonTipNamesTheDestinations()
{
    CTreeCtrl* tree = Tree(IDC_DEST_TREE);
    Prepare(tree, {});
    QWidget* copy = m_dialog.GetDlgItem(IDC_COPY);
    auto* hint = qobject_cast<QLabel*>(m_dialog.GetDlgItem(IDC_DEST_HINT));
    QVERIFY(hint);
    auto tip = [copy] {
        // Sending the event directly runs its handlers before sendEvent returns, so a tooltip text
        // that is only set on demand is up to date when it is read. The popup is closed again so
        // that it does not cover the trees during later clicks.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), copy->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(copy, &event);
        QToolTip::hideText();
        return copy->toolTip();
    };
    const QString backup = QStringLiteral(" \u2014 Ctrl+click another folder to add a backup disk");
    QCOMPARE(tip(), QStringLiteral("Check the folder to copy into") + backup);
    // The label may be updated a little after the click, so the comparison is repeated until it
    // holds or times out.
    QTRY_COMPARE(hint->text(), tip());
    Click(tree, Find(tree, QStringLiteral("A2")), CheckBox);
    QCOMPARE(tip(), QStringLiteral("Copy into c:\\A\\A2") + backup);
    QTRY_COMPARE(hint->text(), tip());
    Click(tree, Find(tree, QStringLiteral("d:")), CheckBox, Qt::ControlModifier);
    QCOMPARE(tip(), QStringLiteral("Copy into c:\\A\\A2 and d:") + backup);
    QTRY_COMPARE(hint->text(), tip());
    Click(tree, Find(tree, QStringLiteral("C")), CheckBox, Qt::ControlModifier);
    // The names follow the tree, not the order of the clicks: C is checked last but comes before
    // d:. Two names are joined by "and", three by a comma and then "and".
    QCOMPARE(tip(), QStringLiteral("Copy into c:\\A\\A2, c:\\C and d:") + backup);
    QTRY_COMPARE(hint->text(), tip());
    QVERIFY(hint->isVisible());
}

// The tests need widgets, so this main creates a QApplication. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_CheckMarks)
#include "tst_checkmarks.moc"
