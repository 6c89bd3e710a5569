// Folder listing on a real folder tree: what a refresh lists, which check
// marks survive it, what it leaves alone, and names of every kind.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/ContentHash.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "trees/CheckMarks.h"
#include "trees/CopiedMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace TreeProbe;

namespace {

// Looks at direct children only and compares the stored item text exactly, letter case included,
// so "a.jpg" does not find an item "A.jpg". With no match it returns nullptr, which callers check
// or use to decide that an item must be inserted.
HTREEITEM Child(CTreeCtrl* tree, HTREEITEM item, const QString& text)
{
    for (HTREEITEM child : Children(tree, item)) {
        if (tree->GetItemText(child) == text)
            return child;
    }
    return nullptr;
}

// Everything a refresh could change, item by item in pre-order.
QString Snapshot(CTreeCtrl* tree, HTREEITEM from = TVI_ROOT, int depth = 0)
{
    QString dump;
    for (HTREEITEM child : Children(tree, from)) {
        // Each item becomes one line, so comparing two dumps with QCOMPARE covers texts, images,
        // marks, expansion and selection at once. For a checked a.jpg below c: and Card the line
        // starts with two spaces, its depth, and holds check=1.
        dump += QStringLiteral("%1%2 image=%3 check=%4 expanded=%5 selected=%6\n")
                    .arg(QString(depth, QLatin1Char(' ')), tree->GetItemText(child))
                    .arg(Image(tree, child))
                    .arg(tree->GetCheck(child))
                    .arg(tree->IsExpanded(child))
                    .arg(tree->GetSelectedItem() == child);
        // The subtree follows directly after its parent's line with one more space of indent, so
        // an item that moved to another level or another place among its siblings changes the dump
        // too.
        dump += Snapshot(tree, child, depth + 1);
    }
    return dump;
}

// Within the viewport from top to bottom; a wide column may reach beyond it
// sideways.
bool VerticallyVisible(CTreeCtrl* tree, HTREEITEM item)
{
    // visualItemRect gives viewport coordinates, and an invalid rectangle for a row hidden below a
    // collapsed parent. QRect::bottom() is the last pixel row inside the rectangle: in a viewport
    // 200 pixels high, a 20 pixel row at top 180 has bottom 199 and counts as visible, at top 181
    // it does not.
    const QRect rect = tree->visualItemRect(TreeProbe::Row(tree, item));
    return rect.isValid() && rect.top() >= 0 && rect.bottom() < tree->viewport()->height();
}

// Opens the path exactly as an item reports it, through CFile, so the path goes the same way as in
// the program. A failed open gives a marker text instead of content, which then shows up in the
// comparison of the reached entries. At most 256 bytes are read, enough for the short contents
// written here.
QByteArray ReadItem(const QString& itemPath)
{
    CFile file;
    if (!file.Open(itemPath, CFile::modeRead | CFile::shareDenyWrite))
        return "<cannot open>";
    QByteArray content(256, '\0');
    // Read returns the number of bytes it got; cutting the buffer to that length drops the zero
    // padding, which would otherwise make every comparison fail.
    content.resize(file.Read(content.data(), unsigned(content.size())));
    file.Close();
    return content;
}

}  // namespace

// Runs RefreshFolder and UpdateFolder against real files and compares the tree with what the drive
// fixture finds on disk. The dialog and its trees live through the whole run, while init builds
// new drives before each test or data row and cleanup empties the destination tree and drops them.
// A test that fills the source tree therefore has to empty it itself. Most tests start from
// ShowCard, list the folder, change the disk or the tree, and list again.
class tst_FolderListing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fileItemLeftAlone();
    void listing_data();
    void listing();
    void checkMarksSurvive_data();
    void checkMarksSurvive();
    void emptiedFolder();
    void failedLookup_data();
    void failedLookup();
    void awkwardNames();
    void linksInEachTree_data();
    void linksInEachTree();
    void updateKeepsWhatIsShown();
    void unreadableFolderSaysWhy_data();
    void unreadableFolderSaysWhy();
    void copiesShownOnTheCard();

private:
    HTREEITEM ShowCard();

    // Null between tests; init fills it and cleanup resets it, so no test sees files another one
    // left.
    std::unique_ptr<DriveFixture> m_drives;
    CMainDialog m_dialog;
    // Borrowed from m_dialog and set once in initTestCase, so it must not be deleted here.
    CTreeCtrl* m_tree = nullptr;
};

// The window has to be really on screen before the first test, because the checks on visible rows
// and scroll positions depend on a laid-out viewport.
void tst_FolderListing::initTestCase()
{
    m_dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_dialog));
    m_tree = m_dialog.GetTree(IDC_DEST_TREE);
}

void tst_FolderListing::init()
{
    m_drives = std::make_unique<DriveFixture>(std::initializer_list<char>{'c', 'd'});
    QVERIFY2(m_drives->isValid(), qPrintable(m_drives->errorString()));
    // Card gets six direct entries, five files and the folder Sub; deep.jpg lies one level further
    // down and top.txt beside Card, so a listing that goes too deep or starts too high is noticed.
    // Each file holds its own path as content, which makes a.jpg and b.jpg differ in their bytes.
    for (const char* file : {"Card/a.jpg", "Card/b.jpg", "Card/.hidden", "Card/with space.jpg", "Card/Été.jpg",
                             "Card/Sub/deep.jpg", "top.txt"}) {
        QVERIFY(m_drives->makeFile('c', QString::fromUtf8(file), file));
    }
}

void tst_FolderListing::cleanup()
{
    // The items go before the folders they stand for. Qt Test calls cleanup after a failed test as
    // well, so the next one starts with an empty tree either way.
    m_tree->DeleteItem(TVI_ROOT);
    m_drives.reset();
}

// The destination tree opened on c:\Card, with the drive item selected.
HTREEITEM tst_FolderListing::ShowCard()
{
    const HTREEITEM card = BuildPathTree(m_tree, QStringLiteral("c:\\Card"));
    // Parking the selection on the drive lets a test tell a refresh that selects the folder from
    // one that leaves the selection alone.
    m_tree->SelectItem(m_tree->GetParentItem(card));
    return card;
}

// A refresh of an item that stands for a file must change nothing, with or without autoCheck. The
// check mark on a.jpg gives the refresh something it could lose.
void tst_FolderListing::fileItemLeftAlone()
{
    const HTREEITEM card = ShowCard();
    RefreshFolder(m_tree, card, false);
    const HTREEITEM file = Child(m_tree, card, QStringLiteral("a.jpg"));
    QVERIFY(file);
    m_tree->SetCheck(file, true);
    // The listing above has moved the selection to the card folder. With it back on the drive, a
    // refresh that selected its own item or the folder would show in the snapshot.
    m_tree->SelectItem(m_tree->GetParentItem(card));
    const QString before = Snapshot(m_tree);

    RefreshFolder(m_tree, file, false);
    QCOMPARE(Snapshot(m_tree), before);
    RefreshFolder(m_tree, file, true);
    QCOMPARE(Snapshot(m_tree), before);
}

void tst_FolderListing::listing_data()
{
    QTest::addColumn<bool>("autoCheck");
    QTest::newRow("autoCheck") << true;
    QTest::newRow("plain") << false;
}

// Lists a folder of 66 entries, the six from init and 60 more, in both modes. autoCheck checks
// every child, expands the folder and leaves the selection; without it the children stay unchecked
// and the folder itself is selected.
void tst_FolderListing::listing()
{
    QFETCH(bool, autoCheck);
    const HTREEITEM card = ShowCard();
    const HTREEITEM drive = m_tree->GetParentItem(card);
    // An item with no file behind it, checked on top of that: the refresh has to drop it, and its
    // mark must not turn up on any entry that is listed.
    const HTREEITEM stale = m_tree->InsertItem(QStringLiteral("stale"), IMAGE_FILE, IMAGE_FILE, card);
    m_tree->SetCheck(stale, true);
    for (int i = 0; i < 60; ++i)  // enough entries to scroll
        QVERIFY(m_drives->makeFile('c', QStringLiteral("Card/IMG_%1.JPG").arg(i)));

    RefreshFolder(m_tree, card, autoCheck);

    // Every entry, hidden ones included, in the order of the directory
    // search, one level deep.
    const QList<DriveFixture::Entry> expected = m_drives->entries(QStringLiteral("c:\\Card"));
    const QList<HTREEITEM> children = Children(m_tree, card);
    QCOMPARE(children.size(), expected.size());
    // Asks by handle, so the old item must really be gone and not merely carry another text.
    QVERIFY(!m_tree->IsItem(stale));
    for (qsizetype i = 0; i < children.size(); ++i) {
        QCOMPARE(m_tree->GetItemText(children[i]), expected[i].name);
        QCOMPARE(Image(m_tree, children[i]), expected[i].folder ? int(IMAGE_FOLDER_CLOSED) : int(IMAGE_FILE));
        QCOMPARE(m_tree->GetCheck(children[i]), autoCheck);
        // Sub holds deep.jpg on disk, yet gets no child item here: deeper levels are listed when
        // their own folder is refreshed.
        QVERIFY(!m_tree->GetChildItem(children[i]));
    }
    QCOMPARE(Image(m_tree, card), int(IMAGE_FOLDER_OPEN));
    QVERIFY(m_tree->IsExpanded(drive));

    if (autoCheck) {
        // Every child made visible, the last one scrolled into view; the
        // selection stays where it was.
        QVERIFY(m_tree->IsExpanded(card));
        QCOMPARE(m_tree->GetSelectedItem(), drive);
        // Scrolling may take effect only once events have run, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(VerticallyVisible(m_tree, children.last()));
    } else {
        QCOMPARE(m_tree->GetSelectedItem(), card);
        QTRY_VERIFY(VerticallyVisible(m_tree, card));
    }
}

// What happens between setting the marks and the refresh. All but NoChange and CheckGrandchild
// alter the disk; CheckGrandchild alters only the tree. The values travel through the data table
// as int.
enum Change { NoChange, DeleteB, FolderNamedB, RenameAUpper, AddNew, CheckGrandchild };

// The rows spell out one rule: a mark belongs to the exact name of a direct child. It goes when
// that name is gone and stays when the name is still there, whatever kind of entry now bears it.
void tst_FolderListing::checkMarksSurvive_data()
{
    QTest::addColumn<QStringList>("checkedBefore");
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("checkedAfter");

    const QStringList all = {"a.jpg", "b.jpg", ".hidden", "with space.jpg", "Été.jpg", "Sub"};
    QTest::newRow("none") << QStringList() << int(NoChange) << QStringList();
    QTest::newRow("one still on disk") << QStringList{"a.jpg"} << int(NoChange) << QStringList{"a.jpg"};
    QTest::newRow("all") << all << int(NoChange) << all;
    QTest::newRow("deleted from disk") << QStringList{"a.jpg", "b.jpg"} << int(DeleteB) << QStringList{"a.jpg"};
    // b.jpg is a file when marked and a folder when refreshed; the name alone decides, so the
    // folder inherits the mark.
    QTest::newRow("another entry of that name") << QStringList{"b.jpg"} << int(FolderNamedB) << QStringList{"b.jpg"};
    // On a file system that tells letter case apart A.jpg is another entry than a.jpg, so that
    // mark is lost while the one on Sub stays.
    QTest::newRow("letter case changed") << QStringList{"a.jpg", "Sub"} << int(RenameAUpper) << QStringList{"Sub"};
    QTest::newRow("new entry") << QStringList{"Été.jpg"} << int(AddNew) << QStringList{"Été.jpg"};
    // Refreshing Card builds its children anew and Sub comes back unlisted, so the mark on
    // deep.jpg has no item left to sit on. UpdateFolder behaves differently, see
    // updateKeepsWhatIsShown.
    QTest::newRow("grandchildren lost") << QStringList{"b.jpg"} << int(CheckGrandchild) << QStringList{"b.jpg"};
}

void tst_FolderListing::checkMarksSurvive()
{
    QFETCH(QStringList, checkedBefore);
    QFETCH(int, change);
    QFETCH(QStringList, checkedAfter);
    const HTREEITEM card = ShowCard();
    RefreshFolder(m_tree, card, false);
    for (const QString& name : std::as_const(checkedBefore))
        QVERIFY(m_tree->SetCheck(Child(m_tree, card, name), true));

    switch (change) {
    case DeleteB:
        QVERIFY(QFile::remove(m_drives->native('c', QStringLiteral("Card/b.jpg"))));
        break;
    case FolderNamedB:
        QVERIFY(QFile::remove(m_drives->native('c', QStringLiteral("Card/b.jpg"))));
        QVERIFY(m_drives->makeDir('c', QStringLiteral("Card/b.jpg")));
        break;
    case RenameAUpper:
        QVERIFY(QFile::rename(m_drives->native('c', QStringLiteral("Card/a.jpg")),
                              m_drives->native('c', QStringLiteral("Card/A.jpg"))));
        break;
    case AddNew:
        QVERIFY(m_drives->makeFile('c', QStringLiteral("Card/new.jpg")));
        break;
    case CheckGrandchild: {
        const HTREEITEM sub = Child(m_tree, card, QStringLiteral("Sub"));
        // Sub has no child items until it is refreshed itself, so deep.jpg could not be found and
        // checked without this step.
        RefreshFolder(m_tree, sub, false);
        QVERIFY(m_tree->SetCheck(Child(m_tree, sub, QStringLiteral("deep.jpg")), true));
        break;
    }
    }

    // Twice in a row: the second refresh keeps what the first gave.
    for (int pass = 0; pass < 2; ++pass) {
        RefreshFolder(m_tree, card, false);
        QStringList expectedNames;
        for (const DriveFixture::Entry& entry : m_drives->entries(QStringLiteral("c:\\Card")))
            expectedNames.append(entry.name);
        QCOMPARE(Texts(m_tree, Children(m_tree, card)), expectedNames);
        // Collects from the whole tree and not just from Card's children, so a mark left on a
        // deeper item or on the folder itself would make the lists differ.
        QStringList checked = Texts(m_tree, CollectCheckedItems(m_tree));
        // Marks are collected in tree order, which follows the directory search, while the table
        // names them in the order they were typed. Sorting both sides leaves only the set of names
        // to compare.
        checked.sort();
        QStringList expected = checkedAfter;
        expected.sort();
        QCOMPARE(checked, expected);
    }
    // Names alone cannot show that b.jpg changed its kind; the closed folder image proves the item
    // was made from the new entry.
    if (change == FolderNamedB)
        QCOMPARE(Image(m_tree, Child(m_tree, card, QStringLiteral("b.jpg"))), int(IMAGE_FOLDER_CLOSED));
    if (change == RenameAUpper)
        QVERIFY(Child(m_tree, card, QStringLiteral("A.jpg")));
}

// An existing but empty folder is a successful listing with no result: the old children go, and
// the folder is still shown open and selected.
void tst_FolderListing::emptiedFolder()
{
    const HTREEITEM card = ShowCard();
    RefreshFolder(m_tree, card, true);
    QVERIFY(m_tree->GetChildItem(card));
    QVERIFY(QDir(m_drives->native('c', QStringLiteral("Card"))).removeRecursively());
    // The folder is made again so that its lookup succeeds. Without this line the refresh would
    // meet a missing folder and leave the tree as it was, which failedLookup covers.
    QVERIFY(m_drives->makeDir('c', QStringLiteral("Card")));

    RefreshFolder(m_tree, card, false);
    QVERIFY(!m_tree->GetChildItem(card));
    QCOMPARE(Image(m_tree, card), int(IMAGE_FOLDER_OPEN));
    QCOMPARE(m_tree->GetSelectedItem(), card);
}

void tst_FolderListing::failedLookup_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("remove");   // native folder removed before the refresh
    QTest::addColumn<bool>("listed");

    // A drive is listed as the folder it is even when its root cannot be
    // looked up; anything else is left as it was.
    QTest::newRow("drive") << "d:" << "" << true;
    // "." stands for the root of the drive, because an empty text already means that nothing is
    // removed.
    QTest::newRow("drive whose root is gone") << "d:" << "." << true;
    QTest::newRow("folder deleted meanwhile") << "c:\\Card" << "Card" << false;
    QTest::newRow("name of nothing") << "c:\\Nothing" << "" << false;
}

void tst_FolderListing::failedLookup()
{
    QFETCH(QString, path);
    QFETCH(QString, remove);
    QFETCH(bool, listed);
    QVERIFY(m_drives->makeFile('d', QStringLiteral("Backup/old.jpg")));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("readme.txt")));

    // Splits the path into parent and last part: "c:\Card" gives leaf "Card" below "c:". "d:" has
    // no backslash, so the leaf is the whole text, parent stays null and BuildPathTree makes the
    // drive item directly.
    const QString leaf = path.section(QLatin1Char('\\'), -1);
    const HTREEITEM parent = path.contains(QLatin1Char('\\'))
        ? BuildPathTree(m_tree, path.section(QLatin1Char('\\'), 0, -2))
        : nullptr;
    HTREEITEM item = parent ? Child(m_tree, parent, leaf) : BuildPathTree(m_tree, path);
    // Inserted by hand where the tree offers no such item, which is how a name with nothing behind
    // it on disk gets an item to refresh.
    if (!item)
        item = m_tree->InsertItem(leaf, IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED, parent);
    // A checked child that matches nothing on disk. It must vanish when the item is listed and
    // survive, mark included, when the lookup fails.
    const HTREEITEM old = m_tree->InsertItem(QStringLiteral("old child"), IMAGE_FILE, IMAGE_FILE, item);
    m_tree->SetCheck(old, true);
    m_tree->SelectItem(m_tree->GetNextItem(TVI_ROOT, TVGN_CHILD));
    const QString before = Snapshot(m_tree);
    // Removed only after the snapshot was taken, so the item is already in the tree when its
    // folder disappears.
    if (!remove.isEmpty()) {
        const char letter = char(path.at(0).unicode());
        QVERIFY(QDir(m_drives->native(letter, remove == QLatin1String(".") ? QString() : remove)).removeRecursively());
    }

    RefreshFolder(m_tree, item, false);

    if (!listed) {
        QCOMPARE(Snapshot(m_tree), before);
        return;
    }
    QStringList expected;
    for (const DriveFixture::Entry& entry : m_drives->entries(path))
        expected.append(entry.name);
    QCOMPARE(Texts(m_tree, Children(m_tree, item)), expected);
    // Keeps the comparison above from passing on two empty lists by accident: the untouched drive
    // must list something, the one without a root nothing.
    QCOMPARE(expected.isEmpty(), !remove.isEmpty());
    QCOMPARE(Image(m_tree, item), int(IMAGE_FOLDER_OPEN));
    QCOMPARE(m_tree->GetSelectedItem(), item);
}

// Names with spaces, backslashes, and bytes that are no UTF-8 must be shown readably and still
// lead back to their own entry. The folder and files are made with raw byte paths, since a plain
// QString cannot carry every one of these names.
void tst_FolderListing::awkwardNames()
{
    // Contents name the entry they were written to, so a read shows which
    // entry an item reached.
    const QByteArray odd = QFile::encodeName(m_drives->native('c', QStringLiteral("Odd")));
    QVERIFY(::mkdir(odd.constData(), 0777) == 0);
    // The two names ending in \xe9 and \xe8 look the same once shown, so only their bytes tell
    // them apart. In a\b the backslash is part of a file name, although item paths use it as
    // separator.
    const QList<QByteArray> files = {"with space.jpg", "\xc3\xa9t\xc3\xa9.jpg", ".dot", "a\\b", "caf\xe9", "caf\xe8",
                                     "\xe6\x97\xa5\xe6\x9c\xac"};
    // Names that are no UTF-8 are beyond QTemporaryDir's clean-up.
    const auto removeRaw = qScopeGuard([&] {
        // Set up before the first file is written, so it also runs when a check below ends the
        // test early; unlink on a name not yet made just fails.
        for (const QByteArray& name : files)
            ::unlink((odd + '/' + name).constData());
    });
    for (const QByteArray& name : files)
        QVERIFY(WriteRaw(odd + '/' + name, name));
    // A folder a holding b must not be taken for the file a\b.
    QVERIFY(::mkdir((odd + "/a").constData(), 0777) == 0);
    QVERIFY(WriteRaw(odd + "/a/b", "a/b"));
    QVERIFY(::mkdir((odd + "/x\\y").constData(), 0777) == 0);
    QVERIFY(WriteRaw(odd + "/x\\y/inner", "x\\y/inner"));

    const HTREEITEM item = BuildPathTree(m_tree, QStringLiteral("c:\\Odd"));
    RefreshFolder(m_tree, item, false);

    // Shown readably: an escaped backslash as itself, other bytes that are no
    // UTF-8 as the replacement character.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(m_tree->itemDelegate());
    QVERIFY(delegate);
    QStringList shown;
    // The stored item text can differ from what the user sees, so the text is passed through the
    // delegate that draws it.
    for (HTREEITEM child : Children(m_tree, item))
        shown.append(delegate->displayText(TreeProbe::Row(m_tree, child)->data(0, Qt::DisplayRole), QLocale()));
    shown.sort();
    QStringList expectedShown = {"with space.jpg", "été.jpg", ".dot", "a\\b", "caf\uFFFD", "caf\uFFFD", "日本", "a",
                                 "x\\y"};
    expectedShown.sort();
    QCOMPARE(shown, expectedShown);

    // Every item reaches exactly its own entry.
    QList<QByteArray> reached;
    for (HTREEITEM child : Children(m_tree, item)) {
        const QString path = GetItemPath(m_tree, child);
        CFileStatus status;
        QVERIFY(CFile::GetStatus(path, status));
        // A folder has no content to read, so it is listed and the one file inside is read in its
        // place. This also shows that a path through x\y resolves below that folder.
        if (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) {
            RefreshFolder(m_tree, child, false);
            const HTREEITEM inner = m_tree->GetChildItem(child);
            QVERIFY(inner);
            reached.append(ReadItem(GetItemPath(m_tree, inner)));
        } else {
            reached.append(ReadItem(path));
        }
    }
    // Seven files hold their own names, and the two folders add the contents of their inner files,
    // nine in all. A path that led to the wrong entry would give one content twice and leave
    // another out.
    QList<QByteArray> expectedReached = files;
    expectedReached << "a/b" << "x\\y/inner";
    std::sort(reached.begin(), reached.end());
    std::sort(expectedReached.begin(), expectedReached.end());
    QCOMPARE(reached, expectedReached);

    // A check mark stays with its own entry, not with one shown alike.
    QByteArray latin;
    for (HTREEITEM child : Children(m_tree, item)) {
        // The item is picked by its encoded bytes; going by the shown text would match both names
        // that end in the replacement character.
        if (NativeName::Encode(m_tree->GetItemText(child), &latin) && latin == "caf\xe9")
            m_tree->SetCheck(child, true);
    }
    RefreshFolder(m_tree, item, false);
    const QList<HTREEITEM> checked = CollectCheckedItems(m_tree);
    QCOMPARE(checked.size(), 1);
    QVERIFY(NativeName::Encode(m_tree->GetItemText(checked.first()), &latin));
    QCOMPARE(latin, QByteArray("caf\xe9"));
}

// Only the destination tree treats a link to a folder as a folder, with its own image, a listing
// and the right to be a destination. Links to files, dangling links and every link in the card
// tree get the plain link image and list nothing.
void tst_FolderListing::linksInEachTree_data()
{
    QTest::addColumn<int>("treeId");
    QTest::addColumn<QString>("target");  // what the link d:\\Card\\Pictures leads to
    QTest::addColumn<int>("image");
    QTest::addColumn<QStringList>("listed");  // what a refresh of the link lists
    QTest::addColumn<bool>("destination");   // Space makes it the checked destination

    const QStringList inside{QStringLiteral("2026"), QStringLiteral("old.jpg")};
    QTest::newRow("destination, to a folder") << int(IDC_DEST_TREE) << "folder" << int(IMAGE_FOLDER_LINK) << inside
                                              << true;
    QTest::newRow("destination, to a file") << int(IDC_DEST_TREE) << "file" << int(IMAGE_LINK) << QStringList()
                                            << false;
    QTest::newRow("destination, dangling") << int(IDC_DEST_TREE) << "dangling" << int(IMAGE_LINK) << QStringList()
                                           << false;
    QTest::newRow("card, to a folder") << int(IDC_SOURCE_TREE) << "folder" << int(IMAGE_LINK) << QStringList()
                                       << false;
    QTest::newRow("card, dangling") << int(IDC_SOURCE_TREE) << "dangling" << int(IMAGE_LINK) << QStringList()
                                    << false;
}

// The user's own folders are often links to another disk, and the destination
// tree follows them as a file manager does; the card's tree never does, and a
// link that leads to no folder is a destination in neither.
void tst_FolderListing::linksInEachTree()
{
    QFETCH(int, treeId);
    QFETCH(QString, target);
    QFETCH(int, image);
    QFETCH(QStringList, listed);
    QFETCH(bool, destination);

    QVERIFY(m_drives->makeFile('d', QStringLiteral("data/Pictures/old.jpg"), "old"));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("data/Pictures/2026")));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("Card")));
    // "dangling" points to a name that is not created, so the link exists while its target does
    // not.
    const QString leadsTo = m_drives->native('d', target == QLatin1String("folder") ? QStringLiteral("data/Pictures")
                                                : target == QLatin1String("file")   ? QStringLiteral("data/Pictures/old.jpg")
                                                                                    : QStringLiteral("gone"));
    QVERIFY(QFile::link(leadsTo, m_drives->native('d', QStringLiteral("Card/Pictures"))));
    // Compared again at the end: listing through a link and marking it must leave the disk
    // untouched.
    const QStringList before = DiskSnapshot(m_drives->native('d'));

    CTreeCtrl* tree = m_dialog.GetTree(treeId);
    // cleanup empties only the destination tree, so the source tree has to be cleared here, also
    // when a check fails halfway.
    const auto clear = qScopeGuard([tree] { tree->DeleteItem(TVI_ROOT); });
    const HTREEITEM card = BuildPathTree(tree, QStringLiteral("d:\\Card"));
    QVERIFY(card);
    RefreshFolder(tree, card, false);
    const HTREEITEM link = Child(tree, card, QStringLiteral("Pictures"));
    QVERIFY(link);
    QCOMPARE(Image(tree, link), image);

    RefreshFolder(tree, link, false);
    QStringList names = Texts(tree, Children(tree, link));
    names.sort();
    QCOMPARE(names, listed);
    QCOMPARE(Image(tree, link), image);  // a link keeps its look, listed or not
    // The child must be reachable by its path through the link, d:\Card\Pictures, and not under
    // the folder the link leads to.
    QCOMPARE(FindItemByPath(tree, QStringLiteral("d:\\Card\\Pictures\\2026")) != nullptr, !listed.isEmpty());

    if (treeId == IDC_DEST_TREE) {
        ClearChecks(tree);
        // With Card as the one mark to begin with, the keys show their effect: for a link to a
        // folder Ctrl+Space gives Card and the link, then plain Space the link alone. For any
        // other link both keys leave Card as it is.
        tree->SetCheck(card, true);
        tree->setFocus();
        tree->SelectItem(link);
        const QString cardPath = QStringLiteral("d:\\Card");
        const QString linkPath = QStringLiteral("d:\\Card\\Pictures");
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);  // one more destination
        QCOMPARE(CheckedPaths(tree), destination ? (QStringList{cardPath, linkPath}) : QStringList{cardPath});
        // Takes the mark from the previous key off again, so plain Space starts from Card alone.
        tree->SetCheck(link, false);
        tree->SelectItem(link);
        QTest::keyClick(tree, Qt::Key_Space);  // the one destination
        QCOMPARE(CheckedPaths(tree), QStringList{destination ? linkPath : cardPath});
    }
    QCOMPARE(DiskSnapshot(m_drives->native('d')), before);
}

// A change made outside the program: the folder brought in line with the
// disk, and what it showed before kept as it was, marks, listing below,
// selection and scroll.
void tst_FolderListing::updateKeepsWhatIsShown()
{
    // The numbers are padded to two digits, IMG_00 to IMG_59.
    for (int i = 0; i < 60; ++i)  // enough entries to scroll
        QVERIFY(m_drives->makeFile('c', QStringLiteral("Card/IMG_%1.JPG").arg(i, 2, 10, QLatin1Char('0'))));
    const HTREEITEM card = ShowCard();
    RefreshFolder(m_tree, card, false);
    const HTREEITEM sub = Child(m_tree, card, QStringLiteral("Sub"));
    RefreshFolder(m_tree, sub, false);
    m_tree->SetCheck(Child(m_tree, sub, QStringLiteral("deep.jpg")));
    m_tree->SetCheck(Child(m_tree, card, QStringLiteral("a.jpg")));
    m_tree->SetCheck(Child(m_tree, card, QStringLiteral("b.jpg")));
    const HTREEITEM picked = Child(m_tree, card, QStringLiteral("IMG_30.JPG"));
    m_tree->SelectItem(picked);
    QScrollBar* scroll = m_tree->verticalScrollBar();
    // The scroll range grows once the rows are laid out, hence the wait. A maximum above 10 puts
    // the middle at 5 or more, away from the top, where a jump back to 0 would go unnoticed.
    QTRY_VERIFY(scroll->maximum() > 10);
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    // Three changes at once: a checked entry gone, an unchecked one next to the selection gone,
    // and a new folder.
    QVERIFY(QFile::remove(m_drives->native('c', QStringLiteral("Card/b.jpg"))));
    QVERIFY(QFile::remove(m_drives->native('c', QStringLiteral("Card/IMG_31.JPG"))));
    QVERIFY(m_drives->makeDir('c', QStringLiteral("Card/Day 2")));
    UpdateFolder(m_tree, card);

    QStringList onDisk;
    for (const DriveFixture::Entry& entry : m_drives->entries(QStringLiteral("c:\\Card")))
        onDisk << entry.name;
    QCOMPARE(Texts(m_tree, Children(m_tree, card)), onDisk);
    QCOMPARE(Image(m_tree, Child(m_tree, card, QStringLiteral("Day 2"))), int(IMAGE_FOLDER_CLOSED));
    QCOMPARE(CheckedPaths(m_tree), (QStringList{"c:\\Card\\Sub\\deep.jpg", "c:\\Card\\a.jpg"}));
    // The same handle must still be valid. That is what keeps the listing and the mark below Sub,
    // which a RefreshFolder of Card would lose.
    QVERIFY(m_tree->IsItem(sub));
    QCOMPARE(m_tree->GetSelectedItem(), picked);
    QCOMPARE(scroll->value(), scrolled);
    // A scroll that was merely queued by the update takes effect only when events run, so the
    // position is checked once more afterwards.
    QCoreApplication::processEvents();
    QCOMPARE(scroll->value(), scrolled);

    // The selected entry gone: its folder is selected.
    QVERIFY(QFile::remove(m_drives->native('c', QStringLiteral("Card/IMG_30.JPG"))));
    UpdateFolder(m_tree, card);
    QVERIFY(!m_tree->IsItem(picked));
    QCOMPARE(m_tree->GetSelectedItem(), card);
}

void tst_FolderListing::unreadableFolderSaysWhy_data()
{
    // Each row pairs an errno value with the words the user gets for it, once on a folder and once
    // on a drive item.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder, input/output") << "c:\\Card" << EIO << "cannot be read: input/output error";
    QTest::newRow("a drive, its driver ended") << "c:" << ENOTCONN << "cannot be read: its disk no longer answers";
}

// A folder whose listing fails says why, beside its name and in its tooltip,
// and keeps what it showed; read again, it is as before.
void tst_FolderListing::unreadableFolderSaysWhy()
{
    QFETCH(QString, folder);
    QFETCH(int, error);
    QFETCH(QString, why);
    ShowCard();
    const HTREEITEM item = FindItemByPath(m_tree, folder);
    // A first listing that works supplies the children, text and tooltip that the later checks
    // compare with.
    RefreshFolder(m_tree, item, false);
    const QStringList listed = Texts(m_tree, Children(m_tree, item));
    const QString shown = m_tree->GetItemDisplayText(item);
    const QString tip = m_tree->GetItemTip(item);

    // The hook ignores the path it is given and answers with the same error each time, so the
    // listing fails although the folder on disk is intact.
    CFileFind::SetFaultHook([error](const QString&) { return error; });
    // The hook belongs to the class and not to one search, so left in place it would make the
    // listings of later tests fail.
    const auto unhook = qScopeGuard([] { CFileFind::SetFaultHook({}); });
    UpdateFolder(m_tree, item);
    QCOMPARE(m_tree->GetItemDisplayText(item), shown + QStringLiteral(" \u2014 ") + why);
    QCOMPARE(m_tree->GetItemTip(item), why);
    QCOMPARE(Texts(m_tree, Children(m_tree, item)), listed);
    // RefreshFolder replaces children where UpdateFolder adjusts them, so the reason must appear
    // after a failure in either.
    RefreshFolder(m_tree, item, false);
    QCOMPARE(m_tree->GetItemTip(item), why);

    // Cleared before the guard does it, because the last update has to read the disk without the
    // error and take the reason away again.
    CFileFind::SetFaultHook({});
    UpdateFolder(m_tree, item);
    QCOMPARE(m_tree->GetItemDisplayText(item), shown);
    QCOMPARE(m_tree->GetItemTip(item), tip);
    QCOMPARE(Texts(m_tree, Children(m_tree, item)), listed);
}

QTEST_MAIN(tst_FolderListing)
// The card tree tells which files the records know checked copies of, still
// there as they were: a copy changed since does not count.
void tst_FolderListing::copiesShownOnTheCard()
{
    ConfigFixture config;
    QVERIFY(QDir().mkpath(config.statePath() + QStringLiteral("/tollivander")));
    QByteArray record;
    // Both files are copied and recorded in the same way, so what sets them apart later is only
    // the change made to b.jpg.
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const QString card = m_drives->native('c', QStringLiteral("Card/") + QLatin1String(name));
        const QString copy = m_drives->native('d', QStringLiteral("Day1/") + QLatin1String(name));
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()) && QFile::copy(card, copy));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(card).constData(), &st) == 0);
        // utimensat expects the access time first and the modification time second. The copy takes
        // over both from the card file to the nanosecond, as a fresh copy would otherwise carry
        // the time it was written.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
        const QByteArray bytes = m_drives->read('d', QStringLiteral("Day1/") + QLatin1String(name));
        record += CCopyRecord::Line(QFile::encodeName(copy), CContentHash::Of(bytes.constData(), size_t(bytes.size())));
    }
    // Must follow the loop: the record already holds the hash of the first content, so the b.jpg
    // now on disk no longer agrees with it.
    QVERIFY(m_drives->makeFile('d', QStringLiteral("Day1/b.jpg"), "other bytes of another size"));
    // The day in the tooltips checked below is the one in this file name.
    QFile file(config.statePath() + QStringLiteral("/tollivander/2027-01-04_19-30-00.xxh128"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(record) == record.size());
    file.close();

    CTreeCtrl* source = m_dialog.GetTree(IDC_SOURCE_TREE);
    const auto clear = qScopeGuard([&] { source->DeleteItem(TVI_ROOT); });
    const HTREEITEM card = BuildPathTree(source, QStringLiteral("c:\\Card"));
    RefreshFolder(source, card, false);
    // The marks are filled in after the refresh returns, so the test waits until they are there
    // before it reads tooltips.
    QTRY_VERIFY(CopiesShown());
    QTRY_COMPARE(source->GetItemTip(Child(source, card, QStringLiteral("a.jpg"))),
                 QStringLiteral("copied on 2027-01-04 to d:\\Day1"));
    // A copy that has changed since leaves no trace in the tooltip, not even a note that there
    // once was one.
    QCOMPARE(source->GetItemTip(Child(source, card, QStringLiteral("b.jpg"))), QString());
    // Six entries less Sub make five files, so the folder's tooltip reads "1 of 5 files", with
    // a.jpg as the one that counts.
    const int files = int(m_drives->entries(QStringLiteral("c:\\Card")).size()) - 1;  // Sub is a folder
    QCOMPARE(source->GetItemTip(card), QStringLiteral("1 of %1 files copied on 2027-01-04 to d:\\Day1").arg(files));
}

#include "tst_folderlisting.moc"
