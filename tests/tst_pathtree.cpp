// Item paths and path trees: how a path is split and matched, what the tree
// shows along it, and that an item's path leads back to the same item.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "trees/PathTree.h"

#include <QScopeGuard>
#include <QtTest>

using namespace TreeProbe;

namespace {

// The sub-folders of a folder in the order the file system gives them.
QStringList Folders(const DriveFixture& drives, const QString& itemPath)
{
    // Files are left out but the order of entries() is kept, so comparing this list with a tree
    // level checks the order as well as the names.
    QStringList names;
    for (const DriveFixture::Entry& entry : drives.entries(itemPath)) {
        if (entry.folder)
            names.append(entry.name);
    }
    return names;
}

QStringList ChildTexts(CTreeCtrl* tree, HTREEITEM item)
{
    return Texts(tree, Children(tree, item));
}

}  // namespace

// The folders are made once in initTestCase() and only read afterwards, while the dialog's two
// trees carry over from one test to the next. A test therefore can't assume an empty tree: it
// relies on BuildPathTree to replace the contents or clears them itself.
class tst_PathTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void buildPathTree_data();
    void buildPathTree();
    void drivesByType();
    void itemPaths();

private:
    // Members are constructed in this order and destroyed in reverse, so the drives are there
    // before the dialog is built and until it is gone.
    DriveFixture m_drives{'c', 'd', 'e'};
    CMainDialog m_dialog;
};

void tst_PathTree::initTestCase()
{
    QVERIFY2(m_drives.isValid(), qPrintable(m_drives.errorString()));
    // "photos" and "Photos" side by side need a file system that tells letter case apart; the
    // "exact case among look-alikes" row depends on the pair.
    for (const char* folder : {"DCIM/100PHOTO", "DCIM/101PHOTO", "DCIM/.thumbs", "Pictures/2024/May",
                               "Pictures/2025", "My Pictures/Été 2024/day one", "photos", "Photos", "empty"}) {
        QVERIFY(m_drives.makeDir('c', QString::fromUtf8(folder)));
    }
    // Files lie next to folders at the drive's root, in DCIM and in Pictures, so a listing that
    // let files through would differ from Folders().
    for (const char* file : {"DCIM/IMG_0001.JPG", "DCIM/100PHOTO/IMG_0002.JPG", "notes.txt", "Pictures/a.png"})
        QVERIFY(m_drives.makeFile('c', QString::fromUtf8(file), "x"));
    QVERIFY(m_drives.makeDir('d', QStringLiteral("Backup")));
}

void tst_PathTree::buildPathTree_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");       // path of the returned item, empty for none
    // True where the path goes on after the matched item, be it with a trailing backslash or a
    // name that isn't found: "c:\Pictures\" lists 2024 and 2025 under Pictures, "c:\DCIM" leaves
    // DCIM without children.
    QTest::addColumn<bool>("listedBelow");     // the result's sub-folders listed under it

    QTest::newRow("empty path") << "" << "" << false;
    QTest::newRow("bare drive") << "c:" << "c:" << false;
    QTest::newRow("upper-case drive") << "C:" << "c:" << false;
    QTest::newRow("first character only") << "cx" << "c:" << false;
    QTest::newRow("drive with trailing backslash") << "c:\\" << "c:" << true;
    QTest::newRow("folder") << "c:\\DCIM" << "c:\\DCIM" << false;
    QTest::newRow("upper-case drive and folder") << "C:\\DCIM\\100PHOTO" << "c:\\DCIM\\100PHOTO" << false;
    QTest::newRow("hidden folder") << "c:\\DCIM\\.thumbs" << "c:\\DCIM\\.thumbs" << false;
    QTest::newRow("spaces and accents") << "c:\\My Pictures\\Été 2024\\day one"
                                        << "c:\\My Pictures\\Été 2024\\day one" << false;
    QTest::newRow("folder with trailing backslash") << "c:\\Pictures\\" << "c:\\Pictures" << true;
    // The empty name between the two backslashes matches no folder, so the walk stops at c: and
    // DCIM after it is not entered.
    QTest::newRow("doubled backslash") << "c:\\\\DCIM" << "c:" << true;
    QTest::newRow("doubled backslash deeper") << "c:\\Pictures\\\\2024" << "c:\\Pictures" << true;
    // One leading backslash is skipped; with two, as in the next row, no drive matches and there
    // is no item.
    QTest::newRow("front backslash") << "\\c:\\DCIM" << "c:\\DCIM" << false;
    QTest::newRow("two front backslashes") << "\\\\c:\\DCIM" << "" << false;
    // Drive letters match in either case but folder names only exactly, so "dcim" ends the walk at
    // c: even though DCIM exists.
    QTest::newRow("letter case of a folder") << "c:\\dcim\\100PHOTO" << "c:" << true;
    QTest::newRow("exact case among look-alikes") << "c:\\Photos" << "c:\\Photos" << false;
    QTest::newRow("a file is no folder") << "c:\\DCIM\\IMG_0001.JPG" << "c:\\DCIM" << true;
    QTest::newRow("deleted folder with more after it") << "c:\\Gone\\2024\\May" << "c:" << true;
    QTest::newRow("deleted last folder") << "c:\\Pictures\\2023" << "c:\\Pictures" << true;
    QTest::newRow("empty folder") << "c:\\empty" << "c:\\empty" << false;
    QTest::newRow("other drive") << "d:\\Backup" << "d:\\Backup" << false;
    QTest::newRow("drive that is not listed") << "q:\\DCIM" << "" << false;
}

void tst_PathTree::buildPathTree()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QFETCH(bool, listedBelow);
    CTreeCtrl* tree = m_dialog.GetTree(IDC_DEST_TREE);
    // A stale item that has to be gone after the build, or the checks of the root level below
    // fail.
    tree->InsertItem(QStringLiteral("left over"), 0, 0);

    const HTREEITEM item = BuildPathTree(tree, path);
    // No item is turned into an empty string here, which equals the empty result of the rows that
    // expect none.
    QCOMPARE(item ? GetItemPath(tree, item) : QString(), result);

    // An empty path leaves the tree without even the drives, unlike a drive that is not listed,
    // where the drives are still shown.
    if (path.isEmpty()) {
        QVERIFY(AllItems(tree).isEmpty());
        return;
    }
    QCOMPARE(ChildTexts(tree, TVI_ROOT), QStringList({"c:", "d:", "e:"}));

    // Along the matched part every level lists its folder's sub-folders, in
    // the order of the directory search, each once; the way down shows open
    // folders, the item itself a closed one.
    QList<HTREEITEM> chain;
    // Climbing from the item and prepending puts the drive first. Without an item the chain stays
    // empty, and the drives are then checked as items off the path.
    for (HTREEITEM up = item; up; up = tree->GetNextItem(up, TVGN_PARENT))
        chain.prepend(up);
    for (HTREEITEM link : std::as_const(chain)) {
        const bool last = link == item;
        QCOMPARE(Image(tree, link), last ? int(IMAGE_FOLDER_CLOSED) : int(IMAGE_FOLDER_OPEN));
        // For "c:\DCIM\100PHOTO" the levels c: and DCIM must list their folders and 100PHOTO
        // nothing; for "c:\Gone\2024\May" the chain is c: alone, which must list its folders
        // because listedBelow is true.
        const QStringList expected = !last || listedBelow ? Folders(m_drives, GetItemPath(tree, link)) : QStringList();
        QCOMPARE(ChildTexts(tree, link), expected);
    }
    for (HTREEITEM other : AllItems(tree)) {
        if (chain.contains(other))
            continue;
        QCOMPARE(Image(tree, other), int(IMAGE_FOLDER_CLOSED));
        QVERIFY(ChildTexts(tree, other).isEmpty());
    }

    // The caller selects, expands and checks.
    QCOMPARE(tree->GetSelectedItem(), HTREEITEM());
    for (HTREEITEM any : AllItems(tree)) {
        QVERIFY(!tree->IsExpanded(any));
        QVERIFY(!tree->GetCheck(any));
    }

    // The item's path leads back to the same item.
    if (item) {
        // The second build replaces the tree's items, so the two results are compared by path and
        // not by handle.
        const HTREEITEM again = BuildPathTree(tree, result);
        QVERIFY(again);
        QCOMPARE(GetItemPath(tree, again), result);
    }
}

void tst_PathTree::drivesByType()
{
    const QList<Drive> saved = DriveTable::Drives();
    // The drive table is shared by the whole process. The guard puts it back even when a failed
    // QCOMPARE returns early, so later tests see the fixture's drives again.
    const auto restore = qScopeGuard([&] { DriveTable::SetDrives(saved); });
    const QByteArray root = saved.first().root;
    QList<Drive> table;
    // One entry for each named drive type, a second removable one at the end, and the value 7,
    // which is none of the named types.
    const QList<QPair<char, unsigned>> types = {
        {'a', DRIVE_UNKNOWN}, {'b', DRIVE_NO_ROOT_DIR}, {'c', DRIVE_FIXED}, {'f', DRIVE_REMOVABLE},
        {'g', DRIVE_REMOTE}, {'h', DRIVE_CDROM}, {'k', DRIVE_RAMDISK}, {'m', 7}, {'z', DRIVE_REMOVABLE},
    };
    for (const auto& [letter, type] : types)
        table.append({letter, root, type});
    DriveTable::SetDrives(table);

    CTreeCtrl* tree = m_dialog.GetTree(IDC_SOURCE_TREE);
    // The upper-case letter has to find the last of nine entries although b: and m: get no item,
    // so a mix-up of table positions and tree positions would show here.
    const HTREEITEM item = BuildPathTree(tree, QStringLiteral("Z:"));
    QCOMPARE(ChildTexts(tree, TVI_ROOT), QStringList({"a:", "c:", "f:", "g:", "h:", "k:", "z:"}));
    QCOMPARE(tree->GetItemText(item), QStringLiteral("z:"));
    // An entry in the table is not enough: a drive left out of the tree gives no item either.
    QCOMPARE(BuildPathTree(tree, QStringLiteral("b:")), HTREEITEM());
    QCOMPARE(BuildPathTree(tree, QStringLiteral("m:")), HTREEITEM());
    for (HTREEITEM drive : AllItems(tree))
        QCOMPARE(Image(tree, drive), int(IMAGE_FOLDER_CLOSED));
}

void tst_PathTree::itemPaths()
{
    CTreeCtrl* tree = m_dialog.GetTree(IDC_SOURCE_TREE);
    // This tree may still hold the drives of an earlier test.
    tree->DeleteItem(TVI_ROOT);
    // These folders don't exist on the drive, so the expected paths can only come from the item
    // texts, joined by backslashes from the drive down.
    const HTREEITEM drive = tree->InsertItem(QStringLiteral("e:"), 0, 0);
    const HTREEITEM folder = tree->InsertItem(QStringLiteral("DCIM"), 0, 0, drive);
    const HTREEITEM deeper = tree->InsertItem(QStringLiteral("100 PHOTO"), 0, 0, folder);
    const HTREEITEM file = tree->InsertItem(QStringLiteral(".IMG 1.JPG"), IMAGE_FILE, IMAGE_FILE, deeper);
    QCOMPARE(GetItemPath(tree, drive), QStringLiteral("e:"));
    QCOMPARE(GetItemPath(tree, folder), QStringLiteral("e:\\DCIM"));
    QCOMPARE(GetItemPath(tree, file), QStringLiteral("e:\\DCIM\\100 PHOTO\\.IMG 1.JPG"));
}

QTEST_MAIN(tst_PathTree)
#include "tst_pathtree.moc"
