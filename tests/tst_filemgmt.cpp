// File management on the real main window: the item menu, Delete, the Delete
// key, New Folder, Rename and the end of label edits, on real files.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <optional>

// Drives the real main dialog through its folder trees and checks the disk and the tree after each
// file command. Each test starts from a fresh dialog over temporary drives. It makes its files
// first, lists d:\work in a tree, selects an item, and then sends a command through the item menu,
// a key or a mouse click. Menus and real message boxes are answered by helper objects that must
// exist before the input that opens them. Other boxes go to a recorder, whose texts and flags are
// compared with what the data rows expect. Label edits are finished by typing into the tree's own
// editor.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Answers the item menu once it is open: keeps where it opened and presses
// one key in it.
class MenuAnswer : public QObject {
public:
    // The zero timer fires only once an event loop runs, so the object can be created before the
    // input that opens the menu and still answer it from inside the menu's own loop. With this
    // object as the timer's context, a poll still pending when it goes out of scope is dropped.
    explicit MenuAnswer(int key) : m_key(key) { QTimer::singleShot(0, this, [this] { Poll(); }); }

    bool answered() const { return m_answered; }
    QPoint position() const { return m_position; }
    QStringList texts() const { return m_texts; }

private:
    void Poll()
    {
        // No popup, or one that is not a QMenu, means the menu is not up yet, so the poll queues
        // itself again. There is no limit here: if no menu ever opens, answered() stays false and
        // the test's own check fails.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(0, this, [this] { Poll(); });
            return;
        }
        // Position and texts are copied before the key is pressed, because the key closes the menu
        // and the pointer must not be used after that.
        m_position = menu->pos();
        for (const QAction* action : menu->actions())
            m_texts << action->text();
        m_answered = true;
        // The letters work as the entries' mnemonics: D for &Delete, N for &New Folder, R for
        // &Rename. Escape closes the menu without a command.
        QTest::keyClick(menu, Qt::Key(m_key));
    }

    int m_key;
    bool m_answered = false;
    QPoint m_position;
    QStringList m_texts;
};

// Answers the next real message box: keeps its text and which button is its
// default, then presses Return (its default button) or clicks Yes.
class BoxAnswer : public QObject {
public:
    // Works as MenuAnswer does: create it before the action that asks, because a modal box blocks
    // the caller until something answers from within the box's event loop.
    explicit BoxAnswer(bool yes) : m_yes(yes) { QTimer::singleShot(0, this, [this] { Poll(); }); }

    bool answered() const { return m_answered; }
    QString text() const { return m_text; }
    QString defaultButton() const { return m_default; }

private:
    void Poll()
    {
        // While the item menu is still open the active modal widget is not a message box, so this
        // can poll alongside a MenuAnswer and waits for its turn. The visibility check keeps it
        // from answering a box that is not shown yet.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(0, this, [this] { Poll(); });
            return;
        }
        m_text = box->text();
        // A box without a default button gives an empty string here, which a comparison with a
        // button's text then reports.
        m_default = box->defaultButton() ? box->defaultButton()->text() : QString();
        m_answered = true;
        // Yes is clicked directly, while the other way presses Return on the box itself. That goes
        // to whichever button is the default, so it tests what a hasty Return does rather than
        // choosing No by hand.
        if (m_yes)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    }

    bool m_yes;
    bool m_answered = false;
    QString m_text;
    QString m_default;
};

QString Work(const QString& name = QString())
{
    // Gives tree paths, with a drive letter and backslashes: Work() is d:\work and
    // Work("Pictures\\Wedding") is d:\work\Pictures\Wedding. The drive fixture takes the drive
    // letter apart and forward slashes, as in 'd', "work/Pictures", so the two forms are not
    // interchangeable.
    return name.isEmpty() ? QStringLiteral("d:\\work") : QStringLiteral("d:\\work\\") + name;
}

}  // namespace

class tst_FileMgmt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void deleteCommand_data();
    void deleteCommand();
    void drivesAreNeverDeletedOrRenamed();
    void deleteKey_data();
    void deleteKey();
    void newFolder_data();
    void newFolder();
    void rename_data();
    void rename();
    void insideAFolderLink_data();
    void insideAFolderLink();
    void editByClickOnSelectedLabel_data();
    void editByClickOnSelectedLabel();
    void itemMenu_data();
    void itemMenu();
    void itemMenuAtPointer();
    void rightClickDeletesWhatIsPointedAt_data();
    void rightClickDeletesWhatIsPointedAt();
    void newFolderGoesWhereRightClicked();
    void newFolderTakesTheCheck_data();
    void newFolderTakesTheCheck();

private:
    // The destination tree is the default; tests that cover both trees pass the id from their data
    // row.
    CTreeCtrl* Tree(int id = IDC_DEST_TREE) const { return m_dlg->GetTree(id); }
    // Lists d:\work in the tree and returns its item.
    HTREEITEM OpenWork(CTreeCtrl* tree) const;
    HTREEITEM Child(CTreeCtrl* tree, HTREEITEM parent, const QString& name) const;
    QStringList ChildNames(CTreeCtrl* tree, HTREEITEM parent) const;
    // Runs a menu command on the tree, as the menu does.
    void Command(CTreeCtrl* tree, int command);
    QLineEdit* WaitForEditor(CTreeCtrl* tree) const;
    // Types into the open label editor, replacing its text, and confirms; or
    // cancels with Escape (no text). Returns once the edit has ended.
    void FinishEdit(CTreeCtrl* tree, const std::optional<QString>& text);
    // Right-clicks the tree through its window, which turns the click into a
    // context-menu request as the platform's would.
    void RightClick(CTreeCtrl* tree, const QPoint& client);

    // Declared in the order init() fills them, so plain destruction would also take the dialog
    // down first and the configuration last, as cleanup() does.
    std::unique_ptr<ConfigFixture> m_config;
    std::unique_ptr<DriveFixture> m_drives;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<CMainDialog> m_dlg;
};

void tst_FileMgmt::initTestCase()
{
    // Sends QStandardPaths to Qt's test locations, so that a run does not read or write the user's
    // own settings and data. It has to come before anything asks for those paths.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_FileMgmt::init()
{
    // Configuration, drives and box recorder are in place before the dialog is built, so whatever
    // it reads or asks while being created meets the fixtures. Every test can count on an existing
    // d:\work.
    m_config = std::make_unique<ConfigFixture>();
    m_drives = std::make_unique<DriveFixture>();
    QVERIFY2(m_drives->isValid(), qPrintable(m_drives->errorString()));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work")));
    m_boxes = std::make_unique<MessageBoxRecorder>();
    m_dlg = std::make_unique<CMainDialog>();
    m_dlg->move(0, 0);
    QVERIFY(m_dlg->Create());
    // Keyboard focus needs an active window: without this wait, setFocus() and the key clicks of
    // the tests could come too early.
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void tst_FileMgmt::cleanup()
{
    // The dialog goes first, while the drives and the configuration it works on still exist.
    m_dlg.reset();
    m_boxes.reset();
    // The read-only rows of deleteCommand can leave target without write permission, so it is
    // given back before the drives are removed. In tests that have no such entry the call simply
    // fails, and its result is not looked at.
    if (m_drives)
        QFile::setPermissions(m_drives->native('d', QStringLiteral("work/target")), QFile::ReadOwner | QFile::WriteOwner);
    m_drives.reset();
    m_config.reset();
}

HTREEITEM tst_FileMgmt::OpenWork(CTreeCtrl* tree) const
{
    // BuildPathTree gives the item for d:\work and RefreshFolder fills in its children from the
    // disk. Tests make their files before calling this, so that the listing holds them; a file
    // removed afterwards still has its item, which the vanished row of deleteCommand relies on.
    const HTREEITEM work = BuildPathTree(tree, Work());
    RefreshFolder(tree, work, false);
    return work;
}

HTREEITEM tst_FileMgmt::Child(CTreeCtrl* tree, HTREEITEM parent, const QString& name) const
{
    // Looks at direct children only and compares the text exactly, letter case included, so a.jpg
    // does not find A.jpg. A missing name gives null, and selecting null leaves nothing selected,
    // so tests whose later checks would not notice that verify the item first.
    for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child)) {
        if (tree->GetItemText(child) == name)
            return child;
    }
    return nullptr;
}

QStringList tst_FileMgmt::ChildNames(CTreeCtrl* tree, HTREEITEM parent) const
{
    QStringList names;
    for (HTREEITEM child = tree->GetChildItem(parent); child; child = tree->GetNextSiblingItem(child))
        names << tree->GetItemText(child);
    // The sort goes by character code: digits, then capitals, then small letters. The expected
    // lists are written in that order, for example 2027 before old.jpg and Trip before photo.jpg.
    // The tree's own order is therefore not tested through this helper.
    names.sort();
    return names;
}

void tst_FileMgmt::Command(CTreeCtrl* tree, int command)
{
    // Delete and Rename have their own letters and any other command is taken as New Folder, so a
    // new menu command needs its own case here.
    const int key = command == ID_ITEM_DELETE ? Qt::Key_D : command == ID_ITEM_RENAME ? Qt::Key_R : Qt::Key_N;
    // Must stand before the Menu key is pressed: the key click returns only when the menu has
    // closed, and this object is what closes it.
    MenuAnswer menu(key);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Menu);
    // A failed check in a helper returns from the helper alone; the test is marked as failed but
    // runs on. Without an answered menu the posted command is not delivered here.
    QVERIFY(menu.answered());
    // The command was posted as the menu closed.
    QCoreApplication::sendPostedEvents(m_dlg.get(), QEvent::MetaCall);
}

QLineEdit* tst_FileMgmt::WaitForEditor(CTreeCtrl* tree) const
{
    QLineEdit* editor = nullptr;
    // On a timeout QTRY_VERIFY executes a bare return, which a function returning a pointer cannot
    // contain, so it sits in a lambda without a result. The function then returns whatever was
    // found last, possibly null, and the callers check it.
    [&] { QTRY_VERIFY((editor = tree->viewport()->findChild<QLineEdit*>()) && editor->isVisible()); }();
    return editor;
}

void tst_FileMgmt::FinishEdit(CTreeCtrl* tree, const std::optional<QString>& text)
{
    // The tree may delete its editor when the edit ends. QPointer turns null then, so the wait at
    // the end can look at it without touching a deleted object.
    QPointer<QLineEdit> editor = WaitForEditor(tree);
    QVERIFY(editor);
    // An empty string and no text are different cases: the empty string clears the editor and
    // confirms with Return, while no text presses Escape. Both appear as rows of rename.
    if (text) {
        // The editor opens holding the old label, so that is selected and removed first; otherwise
        // the outcome would depend on what the editor has selected at the start.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, *text);
        // Makes sure the editor took every character, slashes and dots included, so that a refused
        // name in rename was refused by the program and not changed while being typed.
        QCOMPARE(editor->text(), *text);
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    // The editor goes once the edit has ended and its notification was handled.
    QTRY_VERIFY(editor.isNull() || !editor->isVisible());
}

void tst_FileMgmt::RightClick(CTreeCtrl* tree, const QPoint& client)
{
    // The point is given in the viewport's coordinates, as item rectangles are, but the window
    // expects its own. The dialog is the top-level widget, so mapping to it gives the window
    // position.
    QTest::mouseClick(m_dlg->windowHandle(), Qt::RightButton, {}, tree->viewport()->mapTo(m_dlg.get(), client));
}

void tst_FileMgmt::deleteCommand_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    // The question and message columns together give the full list of boxes expected, in that
    // order. Both empty means that no box may appear at all.
    QTest::addColumn<QString>("question");  // none: nothing to ask
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");  // the box after the question, or instead of it
    // With false, the item stays selected and both names stay in the tree. Answering No still
    // counts as listed here: the menu's Delete ends on the parent either way, whereas the Delete
    // key leaves the item selected (deleteKey).
    QTest::addColumn<bool>("listed");     // the parent listed again and selected

    const QString file = QStringLiteral("target will be deleted for good; it does not go to the trash.");
    const QString folder = QStringLiteral("The empty folder d:\\work\\target will be deleted.");
    const QString full = QStringLiteral("d:\\work\\target is not empty: only empty folders can be deleted.");
    const QString fileLink = QStringLiteral("The link target will be deleted; the file it points to stays.");
    const QString folderLink
        = QStringLiteral("The link target will be deleted; the folder it points to and its contents stay.");
    const QString denied = QStringLiteral("Access to d:\\work\\target was denied.");
    QTest::newRow("file, Yes") << "file" << int(IDYES) << file << true << QString() << true;
    QTest::newRow("file, No") << "file" << int(IDNO) << file << false << QString() << true;
    QTest::newRow("empty folder, Yes") << "empty" << int(IDYES) << folder << true << QString() << true;
    QTest::newRow("empty folder, No") << "empty" << int(IDNO) << folder << false << QString() << true;
    // The answer is Yes, yet no question may come: the folder is refused before anything is asked,
    // and the file inside must survive.
    QTest::newRow("full folder: never recursive") << "full" << int(IDYES) << QString() << false << full << true;
    // The question comes first and the refusal after it, so two boxes are expected. Since nothing
    // was deleted, the parent is not listed again and the selection stays on target.
    QTest::newRow("read-only file, Yes") << "readonly" << int(IDYES) << file << false << denied << false;
    QTest::newRow("read-only file, No") << "readonly" << int(IDNO) << file << false << QString() << true;
    // The file is removed after the tree was listed. Delete then asks nothing and reports nothing;
    // it lists the parent again, which drops the stale item.
    QTest::newRow("vanished") << "vanished" << int(IDYES) << QString() << true << QString() << true;
    QTest::newRow("link to a file, Yes") << "filelink" << int(IDYES) << fileLink << true << QString() << true;
    QTest::newRow("link to a file, No") << "filelink" << int(IDNO) << fileLink << false << QString() << true;
    QTest::newRow("link to a full folder, Yes") << "folderlink" << int(IDYES) << folderLink << true << QString()
                                                << true;
    // A link whose target is gone gets the question for a link to a file, since there is no folder
    // at its other end. The link must still be deletable.
    QTest::newRow("dangling link, Yes") << "dangling" << int(IDYES) << fileLink << true << QString() << true;
}

void tst_FileMgmt::deleteCommand()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    QFETCH(bool, listed);

    const QString target = QStringLiteral("work/target");
    // What links point to lies outside the folder, and must stay as it is.
    QVERIFY(m_drives->makeFile('d', QStringLiteral("outside/photo.jpg"), "outside"));
    const QString outside = m_drives->native('d', QStringLiteral("outside"));
    if (kind == QLatin1String("empty") || kind == QLatin1String("full"))
        QVERIFY(m_drives->makeDir('d', target));
    else if (kind == QLatin1String("filelink"))
        QVERIFY(QFile::link(outside + QStringLiteral("/photo.jpg"), m_drives->native('d', target)));
    else if (kind == QLatin1String("folderlink"))
        QVERIFY(QFile::link(outside, m_drives->native('d', target)));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside + QStringLiteral("/gone.jpg"), m_drives->native('d', target)));
    else
        QVERIFY(m_drives->makeFile('d', target, "picture"));
    if (kind == QLatin1String("full"))
        QVERIFY(m_drives->makeFile('d', target + QStringLiteral("/inside.jpg"), "inside"));
    if (kind == QLatin1String("readonly"))
        QVERIFY(QFile::setPermissions(m_drives->native('d', target), QFile::ReadOwner | QFile::ReadGroup));
    // A neighbour that no row deletes: it shows that a command takes target alone, and keeps the
    // listing from being empty afterwards.
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/other.jpg")));
    // Taken once the setup is complete. Comparing it again after the command shows whether a
    // delete followed a link into the folder behind it.
    const QStringList outsideBefore = DiskSnapshot(outside);

    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM item = Child(tree, work, QStringLiteral("target"));
    QVERIFY(item);
    tree->SelectItem(item);
    // Has to come after the listing and the selection, so that the tree still shows an item for a
    // file that is no longer there.
    if (kind == QLatin1String("vanished"))
        QVERIFY(QFile::remove(m_drives->native('d', target)));

    // The recorder needs its answer before the command, since the question comes up while
    // Command() is still running.
    m_boxes->answer(answer);
    Command(tree, ID_ITEM_DELETE);

    QStringList boxes;
    if (!question.isEmpty())
        boxes << question;
    if (!message.isEmpty())
        boxes << message;
    // Compares the whole list, so a surplus box fails as well as a missing one. For the read-only
    // file answered with Yes it holds the question and then the denied message.
    QCOMPARE(m_boxes->texts(), boxes);
    if (!question.isEmpty()) {
        // Yes destroys, so No is the default.
        QCOMPARE(m_boxes->requests().first().type, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
        QCOMPARE(m_boxes->requests().first().caption, AfxGetAppName());
    } else if (!message.isEmpty()) {
        // Only the button part of the flags is compared for a plain message; its icon is left
        // open. The question above is compared with all its flags.
        QCOMPARE(m_boxes->requests().first().type & MB_TYPEMASK, unsigned(MB_OK));
    }

    // exists() follows links and is false for a dangling one even while the link is on the disk.
    // Without isSymLink() the dangling row would pass although nothing had been deleted.
    QCOMPARE(QFileInfo(m_drives->native('d', target)).exists() || QFileInfo(m_drives->native('d', target)).isSymLink(),
             !removed);
    QCOMPARE(DiskSnapshot(outside), outsideBefore);
    if (kind == QLatin1String("full"))
        QCOMPARE(m_drives->read('d', target + QStringLiteral("/inside.jpg")), QByteArray("inside"));
    if (listed) {
        QCOMPARE(tree->GetSelectedItem(), work);
        // Compared with the disk rather than a fixed list, because listed rows cover both
        // outcomes: after Yes only other.jpg is left, after No both names are.
        QCOMPARE(ChildNames(tree, work), m_drives->list('d', QStringLiteral("work")));
    } else {
        QCOMPARE(tree->GetSelectedItem(), item);
        QCOMPARE(ChildNames(tree, work), (QStringList{QStringLiteral("other.jpg"), QStringLiteral("target")}));
    }
}

void tst_FileMgmt::drivesAreNeverDeletedOrRenamed()
{
    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    // The parent of d:\work is the drive's own item. All three ways to change it are tried: Delete
    // and Rename from the menu, and the Delete key.
    const HTREEITEM drive = tree->GetParentItem(work);
    QCOMPARE(tree->GetItemText(drive), QStringLiteral("d:"));
    tree->SelectItem(drive);

    Command(tree, ID_ITEM_DELETE);
    Command(tree, ID_ITEM_RENAME);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);

    QVERIFY(m_boxes->texts().isEmpty());
    // Looked up at once, without waiting: Command() has already delivered the posted commands, so
    // an editor would be open by now.
    QVERIFY(!tree->viewport()->findChild<QLineEdit*>());
    QCOMPARE(m_drives->list('d'), QStringList{QStringLiteral("work")});
    QVERIFY(tree->IsItem(work));
}

void tst_FileMgmt::deleteKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    // The complete list of boxes for the row: either the question or, for the full folder, the
    // refusal in its place.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("removed");

    // The same questions as the menu's Delete.
    const QString file = QStringLiteral("target will be deleted for good; it does not go to the trash.");
    QTest::newRow("file, Yes") << "file" << int(IDYES) << QStringList{file} << true;
    QTest::newRow("file, No") << "file" << int(IDNO) << QStringList{file} << false;
    QTest::newRow("empty folder, Yes") << "empty" << int(IDYES)
                                       << QStringList{QStringLiteral("The empty folder d:\\work\\target will be deleted.")}
                                       << true;
    QTest::newRow("full folder") << "full" << int(IDYES)
                                 << QStringList{QStringLiteral(
                                        "d:\\work\\target is not empty: only empty folders can be deleted.")}
                                 << false;
}

void tst_FileMgmt::deleteKey()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, removed);

    const QString target = QStringLiteral("work/target");
    if (kind == QLatin1String("file"))
        QVERIFY(m_drives->makeFile('d', target, "picture"));
    else
        QVERIFY(m_drives->makeDir('d', target));
    if (kind == QLatin1String("full"))
        QVERIFY(m_drives->makeFile('d', target + QStringLiteral("/inside.jpg"), "inside"));
    // The only other entry, so it is the one neighbour the selection can go to once target is
    // gone.
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/after.jpg"), "after"));
    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM item = Child(tree, work, QStringLiteral("target"));
    tree->SelectItem(item);
    tree->setFocus();

    m_boxes->answer(answer);
    QTest::keyClick(tree, Qt::Key_Delete);

    QCOMPARE(m_boxes->texts(), boxes);
    // The full folder is refused with a message and not asked about, so the flags of a question do
    // not apply to it.
    if (kind != QLatin1String("full"))
        QCOMPARE(m_boxes->requests().first().type, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    // The disk is checked against the row, and the tree against the same value below, so an item
    // that goes while its file stays would be caught, and so would the reverse.
    QCOMPARE(m_drives->exists('d', target), !removed);
    QCOMPARE(m_drives->read('d', QStringLiteral("work/after.jpg")), QByteArray("after"));
    // The item leaves the tree exactly when its entry left the disk, and
    // the selection goes to its neighbour.
    QCOMPARE(tree->IsItem(item), !removed);
    if (removed)
        QCOMPARE(tree->GetItemText(tree->GetSelectedItem()), QStringLiteral("after.jpg"));
    else
        QCOMPARE(tree->GetSelectedItem(), item);
}

void tst_FileMgmt::newFolder_data()
{
    // Empty stands for d:\work itself; otherwise it names the child to select. With photo.jpg
    // selected the new folder still goes into d:\work, beside the file.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("existing");  // entries there before, a folder with a file in it
    // The name the folder gets before anything is typed: the first free one of New Folder, New
    // Folder (2), New Folder (3). A file holding the name counts as taken too.
    QTest::addColumn<QString>("made");
    // An optional can be a test column only because it is declared as a metatype at the top. It
    // keeps a cancelled edit apart from an empty text.
    QTest::addColumn<std::optional<QString>>("typed");  // none: cancelled
    QTest::addColumn<QStringList>("disk");

    const std::optional<QString> trip = QStringLiteral("Trip");
    QTest::newRow("on a folder, named") << "" << QStringList() << "New Folder" << trip
                                        << QStringList{"Trip", "photo.jpg"};
    QTest::newRow("on a file, named") << "photo.jpg" << QStringList() << "New Folder" << trip
                                      << QStringList{"Trip", "photo.jpg"};
    QTest::newRow("on a folder, unchanged")
        << "" << QStringList() << "New Folder" << std::optional<QString>(QStringLiteral("New Folder"))
        << QStringList{"New Folder", "photo.jpg"};
    QTest::newRow("New Folder exists, cancelled")
        << "" << QStringList{"New Folder/"} << "New Folder (2)" << std::optional<QString>()
        << QStringList{"New Folder", "New Folder (2)", "photo.jpg"};
    // Both names are taken, so New Folder (3) is made and then renamed to Trip. The disk ends with
    // four entries, and no (3) among them.
    QTest::newRow("New Folder and (2) exist, named")
        << "" << QStringList{"New Folder/", "New Folder (2)/"} << "New Folder (3)" << trip
        << QStringList{"New Folder", "New Folder (2)", "Trip", "photo.jpg"};
    QTest::newRow("a file named New Folder") << "" << QStringList{"New Folder"} << "New Folder (2)" << trip
                                             << QStringList{"New Folder", "Trip", "photo.jpg"};
}

void tst_FileMgmt::newFolder()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, existing);
    QFETCH(QString, made);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, disk);

    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/photo.jpg"), "photo"));
    for (const QString& entry : std::as_const(existing)) {
        // A trailing slash marks a folder. New Folder/ becomes work/New Folder/kept.jpg, so the
        // folder has contents that a wrongly reused name would put at risk.
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(m_drives->makeFile('d', QStringLiteral("work/") + entry + QStringLiteral("kept.jpg"), "kept"));
        else
            QVERIFY(m_drives->makeFile('d', QStringLiteral("work/") + entry, "a file"));
    }
    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    tree->SelectItem(selected.isEmpty() ? work : Child(tree, work, selected));

    Command(tree, ID_ITEM_NEWFOLDER);

    // Checked while the editor is still open: the folder is on the disk under its provisional name
    // before the user has typed anything, and cancelling the edit leaves it there.
    QVERIFY(QFileInfo(m_drives->native('d', QStringLiteral("work/") + made)).isDir());
    QCOMPARE(m_drives->list('d', QStringLiteral("work/") + made), QStringList());
    // The new item is appended behind the others and not sorted in, so it is found by walking to
    // the last sibling.
    HTREEITEM last = tree->GetChildItem(work);
    while (tree->GetNextSiblingItem(last))
        last = tree->GetNextSiblingItem(last);
    QCOMPARE(tree->GetItemText(last), made);
    QVERIFY(tree->IsExpanded(work));
    QLineEdit* editor = WaitForEditor(tree);
    QVERIFY(editor);
    QCOMPARE(editor->text(), made);

    FinishEdit(tree, typed);

    QCOMPARE(m_drives->list('d', QStringLiteral("work")), disk);
    // What the user had keeps its name and its contents.
    for (const QString& entry : std::as_const(existing)) {
        if (entry.endsWith(QLatin1Char('/')))
            QCOMPARE(m_drives->read('d', QStringLiteral("work/") + entry + QStringLiteral("kept.jpg")),
                     QByteArray("kept"));
        else
            QCOMPARE(m_drives->read('d', QStringLiteral("work/") + entry), QByteArray("a file"));
    }
    // A name that differs leads to a rename, which lists the parent again. The handle in last may
    // be stale after that, so this branch finds the folder by its name.
    if (typed && *typed != made) {
        QCOMPARE(ChildNames(tree, work), disk);
        // The folder under its new name is the one selected.
        QCOMPARE(tree->GetSelectedItem(), Child(tree, work, *typed));
    } else {
        // Nothing was listed: the new item stands last.
        QVERIFY(tree->IsItem(last));
        // Exactly one item for the new folder: neither lost when the edit ended nor added a second
        // time.
        QCOMPARE(ChildNames(tree, work).count(made), 1);
    }
}

void tst_FileMgmt::rename_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("disk");
    QTest::addColumn<QString>("error");

    // The folder holds: a.jpg ("a"), b.jpg ("b"), full/ (with inner.jpg),
    // empty/.
    const QStringList before{"a.jpg", "b.jpg", "empty", "full"};
    // Rows must stream the column's exact type, so the text is wrapped in an optional here. The
    // empty text row thus holds a present but empty string, unlike the cancelled row.
    auto typed = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    auto invalid = [](const char* name) { return QStringLiteral("d:\\work\\%1 contains an invalid path.").arg(name); };
    // The refusal names the entry being renamed under its old path, not the name that was taken:
    // a.jpg onto b.jpg reports d:\work\a.jpg.
    auto denied = [](const char* name) { return QStringLiteral("Access to d:\\work\\%1 was denied.").arg(name); };

    QTest::newRow("file to a free name") << "a.jpg" << typed("c.jpg") << QStringList{"b.jpg", "c.jpg", "empty", "full"}
                                         << QString();
    // A change of letter case alone is a real rename, and the entry's own old name must not count
    // as taken.
    QTest::newRow("file, letter case only") << "a.jpg" << typed("A.jpg")
                                            << QStringList{"A.jpg", "b.jpg", "empty", "full"} << QString();
    QTest::newRow("full folder, contents kept") << "full" << typed("Trip")
                                                << QStringList{"Trip", "a.jpg", "b.jpg", "empty"} << QString();
    QTest::newRow("empty folder") << "empty" << typed("Void") << QStringList{"Void", "a.jpg", "b.jpg", "full"}
                                  << QString();
    // A plain POSIX rename would replace b.jpg without a word, and replaces an empty folder in the
    // same way when a folder is moved onto it. These rows require both entries to stay.
    QTest::newRow("file onto a taken file") << "a.jpg" << typed("b.jpg") << before << denied("a.jpg");
    QTest::newRow("file onto a taken folder") << "a.jpg" << typed("full") << before << denied("a.jpg");
    QTest::newRow("full folder onto a taken folder") << "full" << typed("empty") << before << denied("full");
    QTest::newRow("empty folder onto a taken file") << "empty" << typed("b.jpg") << before << denied("empty");
    // From here to the dot dot row the text would name another place than an entry of d:\work. It
    // is refused as a whole and never cut down to its last part.
    QTest::newRow("slash") << "a.jpg" << typed("full/a.jpg") << before << invalid("a.jpg");
    QTest::newRow("backslash") << "a.jpg" << typed("full\\a.jpg") << before << invalid("a.jpg");
    QTest::newRow("up and out") << "a.jpg" << typed("../a.jpg") << before << invalid("a.jpg");
    QTest::newRow("absolute") << "full" << typed("/tmp/full") << before << invalid("full");
    QTest::newRow("dot") << "a.jpg" << typed(".") << before << invalid("a.jpg");
    QTest::newRow("dot dot") << "full" << typed("..") << before << invalid("full");
    // The last three rows end the edit without a rename and also without a message; only a text
    // that was really tried may bring up a box.
    QTest::newRow("empty text") << "a.jpg" << typed("") << before << QString();
    QTest::newRow("unchanged") << "a.jpg" << typed("a.jpg") << before << QString();
    QTest::newRow("cancelled") << "a.jpg" << std::optional<QString>() << before << QString();
}

void tst_FileMgmt::rename()
{
    QFETCH(QString, item);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, disk);
    QFETCH(QString, error);

    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/a.jpg"), "a"));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/b.jpg"), "b"));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/full/inner.jpg"), "inner"));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/empty")));
    // The top of drive d: before the rename. The up and out row would put a.jpg there, which the
    // listing of d:\work alone would show only as a missing file.
    const QStringList outside = m_drives->list('d');

    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM edited = Child(tree, work, item);
    tree->SelectItem(edited);

    Command(tree, ID_ITEM_RENAME);
    FinishEdit(tree, typed);

    QCOMPARE(m_boxes->texts(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(m_drives->list('d', QStringLiteral("work")), disk);
    QCOMPARE(m_drives->list('d'), outside);
    // Contents travel with their folder, and a taken name keeps its own.
    const bool renamed = error.isEmpty() && typed && !typed->isEmpty() && *typed != item;
    // The name under which the entry is expected afterwards. The contents check needs it, since
    // inner.jpg is at work/Trip/inner.jpg after a rename and at work/full/inner.jpg otherwise.
    const QString newName = renamed ? *typed : item;
    if (item == QLatin1String("full"))
        QCOMPARE(m_drives->read('d', QStringLiteral("work/%1/inner.jpg").arg(newName)), QByteArray("inner"));
    // Names alone would not show that b.jpg was overwritten by another file, so its contents are
    // read as well.
    QCOMPARE(m_drives->read('d', QStringLiteral("work/b.jpg")), QByteArray("b"));
    QCOMPARE(m_drives->list('d', QStringLiteral("work/empty")), QStringList());
    QCOMPARE(ChildNames(tree, work), disk);
    // A rename lists the parent and selects the entry under its new name;
    // anything else leaves the item.
    QCOMPARE(tree->IsItem(edited), !renamed);
    QCOMPARE(tree->GetSelectedItem(), renamed ? Child(tree, work, newName) : edited);
}

void tst_FileMgmt::editByClickOnSelectedLabel_data()
{
    QTest::addColumn<int>("treeId");
    QTest::newRow("destination") << int(IDC_DEST_TREE);
    QTest::newRow("source") << int(IDC_SOURCE_TREE);
}

void tst_FileMgmt::editByClickOnSelectedLabel()
{
    QFETCH(int, treeId);

    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/a.jpg"), "a"));
    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM item = Child(tree, work, QStringLiteral("a.jpg"));
    // Selected before the click, because it is the click on an already selected label that should
    // open the editor.
    tree->SelectItem(item);
    QRect label;
    // The last argument asks for the label's rectangle only, so the click lands on the text and
    // not on the row beside it.
    QVERIFY(tree->GetItemRect(item, &label, true));

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, label.center());
    // The editor may open some time after the click; FinishEdit() waits for it.
    FinishEdit(tree, QStringLiteral("clicked.jpg"));

    QCOMPARE(m_drives->list('d', QStringLiteral("work")), QStringList{QStringLiteral("clicked.jpg")});
    QCOMPARE(m_drives->read('d', QStringLiteral("work/clicked.jpg")), QByteArray("a"));
    QCOMPARE(ChildNames(tree, work), QStringList{QStringLiteral("clicked.jpg")});
    QCOMPARE(tree->GetSelectedItem(), Child(tree, work, QStringLiteral("clicked.jpg")));
}

void tst_FileMgmt::itemMenu_data()
{
    QTest::addColumn<int>("treeId");
    // Only a right-click on another item changes what the command acts on. The other three ways
    // leave a.jpg, the selected item, as its target.
    QTest::addColumn<QString>("how");  // on another item, below the items, Shift+F10, Menu key
    QTest::addColumn<int>("key");      // pressed in the menu

    QTest::newRow("right-click on another item, Delete") << int(IDC_DEST_TREE) << "other" << int(Qt::Key_D);
    QTest::newRow("right-click below the items, Delete") << int(IDC_SOURCE_TREE) << "below" << int(Qt::Key_D);
    QTest::newRow("right-click, Escape") << int(IDC_SOURCE_TREE) << "other" << int(Qt::Key_Escape);
    QTest::newRow("Shift+F10, Delete") << int(IDC_DEST_TREE) << "shift+f10" << int(Qt::Key_D);
    QTest::newRow("Menu key, Rename") << int(IDC_SOURCE_TREE) << "menu" << int(Qt::Key_R);
    QTest::newRow("right-click, New Folder") << int(IDC_DEST_TREE) << "other" << int(Qt::Key_N);
}

void tst_FileMgmt::itemMenu()
{
    QFETCH(int, treeId);
    QFETCH(QString, how);
    QFETCH(int, key);

    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/a.jpg"), "a"));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/b.jpg"), "b"));
    // The other tree was right-clicked before: the commands go to the last.
    const int otherId = treeId == IDC_DEST_TREE ? IDC_SOURCE_TREE : IDC_DEST_TREE;
    {
        // Opens and dismisses a menu on the other tree first, so that this tree is the last one
        // used. The block ends the helper before the menu under test is opened.
        MenuAnswer dismiss(Qt::Key_Escape);
        Tree(otherId)->setFocus();
        QTest::keyClick(Tree(otherId), Qt::Key_Menu);
        QVERIFY(dismiss.answered());
    }
    const HTREEITEM otherWork = OpenWork(Tree(otherId));
    // b.jpg is selected here and a.jpg in the tree under test, so where the command should act on
    // a.jpg, one sent to the wrong tree would hit the wrong file. This tree is not listed again,
    // so at the end it must still show both names.
    Tree(otherId)->SelectItem(Child(Tree(otherId), otherWork, QStringLiteral("b.jpg")));

    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM a = Child(tree, work, QStringLiteral("a.jpg"));
    const HTREEITEM b = Child(tree, work, QStringLiteral("b.jpg"));
    tree->SelectItem(a);
    // Focus starts on the wrong tree, so the focus check after the menu shows that a right-click
    // brings it to the tree that was clicked.
    Tree(otherId)->setFocus();
    // Beside the label of the item it acts on.
    QRect label;
    QVERIFY(tree->GetItemRect(how == QLatin1String("other") ? b : a, &label, true));
    // Worked out before the menu opens, because the command may remove or rename the item and
    // change the layout. The menu's top left corner is expected at the label's bottom right.
    const QPoint expected = tree->ClientToScreen(label.bottomRight());

    MenuAnswer menu(key);
    if (how == QLatin1String("other")) {
        QRect rect;
        QVERIFY(tree->GetItemRect(b, &rect, true));
        RightClick(tree, rect.center());
    } else if (how == QLatin1String("below")) {
        const QRect client = tree->viewport()->rect();
        // Two pixels above the lower edge of the viewport, which lies below the few items listed.
        RightClick(tree, QPoint(client.center().x(), client.bottom() - 2));
    } else {
        tree->setFocus();
        if (how == QLatin1String("menu"))
            QTest::keyClick(tree, Qt::Key_Menu);
        else
            QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    }

    QVERIFY(menu.answered());
    QCOMPARE(menu.texts(), (QStringList{"&Delete", "&New Folder", "&Rename"}));
    QCOMPARE(menu.position(), expected);
    QWidget* focus = m_dlg->focusWidget();
    QVERIFY(focus == tree || tree->isAncestorOf(focus));  // an editor the command opened

    // Every command acts on the item right-clicked, else on the selected
    // one, once the menu has gone.
    const bool onB = how == QLatin1String("other");
    const QString acted = onB ? QStringLiteral("b.jpg") : QStringLiteral("a.jpg");
    const QString kept = onB ? QStringLiteral("a.jpg") : QStringLiteral("b.jpg");
    switch (key) {
    case Qt::Key_D:
        // Waits for the question, since the command is posted as the menu closes and may not have
        // run yet. Once the box has been recorded, the disk and the tree are compared directly.
        QTRY_COMPARE(m_boxes->texts(),
                     QStringList{acted + QStringLiteral(" will be deleted for good; it does not go to the trash.")});
        QCOMPARE(m_drives->list('d', QStringLiteral("work")), QStringList{kept});
        QCOMPARE(ChildNames(tree, work), QStringList{kept});
        break;
    case Qt::Key_R:
        FinishEdit(tree, QStringLiteral("renamed.jpg"));
        QCOMPARE(m_drives->list('d', QStringLiteral("work")), (QStringList{kept, "renamed.jpg"}));
        break;
    case Qt::Key_N:
        FinishEdit(tree, QStringLiteral("made"));
        // Here b.jpg was right-clicked; a file cannot hold a folder, so the new one is made beside
        // it in d:\work.
        QCOMPARE(m_drives->list('d', QStringLiteral("work")), (QStringList{"a.jpg", "b.jpg", "made"}));
        break;
    default:
        // Dismissed: no command comes, though one would have come by now.
        QCoreApplication::processEvents();
        QVERIFY(m_boxes->texts().isEmpty());
        QVERIFY(!tree->viewport()->findChild<QLineEdit*>());
        QCOMPARE(tree->GetSelectedItem(), onB ? b : a);  // what was right-clicked stays selected
        QCOMPARE(m_drives->list('d', QStringLiteral("work")), (QStringList{"a.jpg", "b.jpg"}));
        // Still, the menu's commands now go to this tree.
        QVERIFY(m_dlg->SendCommand(ID_ITEM_RENAME));
        FinishEdit(tree, std::nullopt);
        break;
    }
    // The other tree was left alone.
    QCOMPARE(ChildNames(Tree(otherId), otherWork), (QStringList{"a.jpg", "b.jpg"}));
}

// Below the items of a tree with nothing selected, the menu opens at the
// pointer, and its commands find nothing to act on.
void tst_FileMgmt::itemMenuAtPointer()
{
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/a.jpg")));
    CTreeCtrl* tree = Tree();
    OpenWork(tree);
    // With an item selected, the menu would open beside that item's label, as the below row of
    // itemMenu expects.
    tree->SelectItem(nullptr);

    const QRect client = tree->viewport()->rect();
    const QPoint pointer(client.center().x(), client.bottom() - 2);
    // Makes sure the point really is below the items; over an item the test would be checking a
    // different case.
    QVERIFY(!tree->HitTest(pointer));
    MenuAnswer menu(Qt::Key_D);
    RightClick(tree, pointer);

    QVERIFY(menu.answered());
    QCOMPARE(menu.position(), tree->ClientToScreen(pointer));
    // Gives the posted Delete its chance to run; without this the checks for no box and no change
    // could pass only because the command was still waiting.
    QCoreApplication::processEvents();
    QVERIFY(m_boxes->texts().isEmpty());
    QCOMPARE(m_drives->list('d', QStringLiteral("work")), QStringList{QStringLiteral("a.jpg")});
}

void tst_FileMgmt::rightClickDeletesWhatIsPointedAt_data()
{
    QTest::addColumn<int>("treeId");
    QTest::newRow("destination") << int(IDC_DEST_TREE);
    QTest::newRow("source") << int(IDC_SOURCE_TREE);
}

// With the real question box: x1.JPG selected, x2.JPG right-clicked, Delete.
// The question names x2.JPG, Return (its default button) deletes nothing, and
// Yes deletes x2.JPG alone.
void tst_FileMgmt::rightClickDeletesWhatIsPointedAt()
{
    QFETCH(int, treeId);
    // Without the recorder the program shows real message boxes, which block until BoxAnswer
    // responds.
    m_boxes.reset();  // the real boxes

    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/x1.JPG"), "one"));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/x2.JPG"), "two"));
    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM work = OpenWork(tree);
    tree->SelectItem(Child(tree, work, QStringLiteral("x1.JPG")));

    // Return comes first, since it must leave x2.JPG in place for the second round, where Yes
    // deletes it.
    for (const bool yes : {false, true}) {
        // Looked up in each round: the menu's Delete lists the parent again even after No, so a
        // handle from the first round may be stale.
        const HTREEITEM x2 = Child(tree, work, QStringLiteral("x2.JPG"));
        QRect label;
        QVERIFY(tree->GetItemRect(x2, &label, true));
        MenuAnswer menu(Qt::Key_D);
        // Both helpers are set up before the click. The menu's comes to an end inside
        // RightClick(), while the box opens when the posted command is delivered below, and this
        // one keeps polling until then.
        BoxAnswer box(yes);
        RightClick(tree, label.center());
        QVERIFY(menu.answered());
        QCoreApplication::sendPostedEvents(m_dlg.get(), QEvent::MetaCall);
        QVERIFY(box.answered());
        QCOMPARE(box.text(), QStringLiteral("x2.JPG will be deleted for good; it does not go to the trash."));
        QCOMPARE(box.defaultButton(), QStringLiteral("&No"));
        QCOMPARE(m_drives->list('d', QStringLiteral("work")),
                 yes ? QStringList{QStringLiteral("x1.JPG")} : (QStringList{"x1.JPG", "x2.JPG"}));
    }
    QCOMPARE(m_drives->read('d', QStringLiteral("work/x1.JPG")), QByteArray("one"));
}

// Pictures selected, Trip right-clicked: New Folder goes into Trip.
void tst_FileMgmt::newFolderGoesWhereRightClicked()
{
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/Pictures")));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/Trip")));
    CTreeCtrl* tree = Tree();
    const HTREEITEM work = OpenWork(tree);
    // Pictures is selected to differ from the folder right-clicked, so a command that used the old
    // selection would put the folder into the wrong place.
    tree->SelectItem(Child(tree, work, QStringLiteral("Pictures")));
    QRect label;
    QVERIFY(tree->GetItemRect(Child(tree, work, QStringLiteral("Trip")), &label, true));

    MenuAnswer menu(Qt::Key_N);
    RightClick(tree, label.center());
    QVERIFY(menu.answered());
    QCoreApplication::sendPostedEvents(m_dlg.get(), QEvent::MetaCall);
    FinishEdit(tree, QStringLiteral("Day 1"));

    QCOMPARE(m_drives->list('d', QStringLiteral("work/Trip")), QStringList{QStringLiteral("Day 1")});
    // Pictures must stay empty, which rules out a second folder made there as well.
    QCOMPARE(m_drives->list('d', QStringLiteral("work/Pictures")), QStringList());
}

void tst_FileMgmt::newFolderTakesTheCheck_data()
{
    QTest::addColumn<int>("treeId");
    QTest::addColumn<bool>("pictures");    // d:\work\Pictures checked before
    QTest::addColumn<QStringList>("after");  // the checked items' texts after the rename
    // In the destination the check moves and is not copied: Pictures loses it and Wedding has it.
    // In the source row below, Pictures keeps its check and the new folder gets none.
    QTest::newRow("in the checked destination") << int(IDC_DEST_TREE) << true << QStringList{"Backup", "Wedding"};
    QTest::newRow("in an unchecked destination") << int(IDC_DEST_TREE) << false << QStringList{"Backup"};
    QTest::newRow("in a checked source folder") << int(IDC_SOURCE_TREE) << true << QStringList{"Backup", "Pictures"};
}

// New Folder in a checked destination makes the folder to copy into: it takes
// the check of the folder it was made in, keeps it under the name typed and
// stays selected; another checked destination keeps its own. The card's tree
// keeps its marks where they were.
void tst_FileMgmt::newFolderTakesTheCheck()
{
    QFETCH(int, treeId);
    QFETCH(bool, pictures);
    QFETCH(QStringList, after);
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/Pictures")));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/Backup")));
    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM work = OpenWork(tree);
    const HTREEITEM picturesItem = Child(tree, work, QStringLiteral("Pictures"));
    // Backup is checked in every row, to show that a check elsewhere in the tree is neither moved
    // nor cleared.
    tree->SetCheck(Child(tree, work, QStringLiteral("Backup")));
    tree->SetCheck(picturesItem, pictures);
    tree->SelectItem(picturesItem);

    Command(tree, ID_ITEM_NEWFOLDER);
    QLineEdit* editor = WaitForEditor(tree);
    QVERIFY(editor);
    const HTREEITEM made = Child(tree, picturesItem, QStringLiteral("New Folder"));
    QVERIFY(made);
    QCOMPARE(tree->GetSelectedItem(), made);
    // Checked before the name is typed: the new folder has the check as soon as it is made, and
    // only in the destination tree.
    QCOMPARE(tree->GetCheck(made), pictures && treeId == IDC_DEST_TREE);
    FinishEdit(tree, QStringLiteral("Wedding"));

    QCOMPARE(m_drives->list('d', QStringLiteral("work/Pictures")), QStringList{QStringLiteral("Wedding")});
    // Found by its path, because the rename may have replaced the item held in made.
    const HTREEITEM wedding = FindItemByPath(tree, QStringLiteral("d:\\work\\Pictures\\Wedding"));
    QVERIFY(wedding);
    QCOMPARE(tree->GetSelectedItem(), wedding);
    QStringList checked;
    // The fixed order of these paths gives the order of the result, so it can be compared with the
    // row without sorting.
    for (const QString& path : {QStringLiteral("Backup"), QStringLiteral("Pictures"), QStringLiteral("Pictures\\Wedding")}) {
        // Keeps the last part of the path only: Pictures\Wedding is entered as Wedding.
        if (tree->GetCheck(FindItemByPath(tree, Work(path))))
            checked << path.section(QLatin1Char('\\'), -1);
    }
    QCOMPARE(checked, after);
}

void tst_FileMgmt::insideAFolderLink_data()
{
    QTest::addColumn<int>("treeId");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("selected");  // below the link d:\\work\\Pictures; empty: the link itself
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("elsewhere");  // what the folder the link leads to holds then
    QTest::addColumn<QStringList>("work");       // and d:\\work

    // The link is the one entry of d:\work, and it stays the only one wherever the command works
    // inside the folder behind it.
    const QStringList work{"Pictures"};
    QTest::newRow("New Folder in the destination's link")
        << int(IDC_DEST_TREE) << int(ID_ITEM_NEWFOLDER) << "" << "2027" << QStringList{"2027", "old.jpg"} << work;
    QTest::newRow("Rename in the destination's link")
        << int(IDC_DEST_TREE) << int(ID_ITEM_RENAME) << "old.jpg" << "new.jpg" << QStringList{"new.jpg"} << work;
    // The card's tree never follows it: the new folder goes beside the link.
    QTest::newRow("New Folder on the card's link")
        << int(IDC_SOURCE_TREE) << int(ID_ITEM_NEWFOLDER) << "" << "2027" << QStringList{"old.jpg"}
        << QStringList{"2027", "Pictures"};
}

// A folder the user reached through a link to it is one of the user's own:
// New Folder and Rename work in it as in any other. Delete of the link
// itself removes the link alone (deleteCommand).
void tst_FileMgmt::insideAFolderLink()
{
    QFETCH(int, treeId);
    QFETCH(int, command);
    QFETCH(QString, selected);
    QFETCH(QString, typed);
    QFETCH(QStringList, elsewhere);
    QFETCH(QStringList, work);

    // The real folder is on another drive, so a change made through the link shows up on c: and
    // cannot be mistaken for one in d:\work.
    QVERIFY(m_drives->makeFile('c', QStringLiteral("elsewhere/old.jpg"), "old"));
    QVERIFY(QFile::link(m_drives->native('c', QStringLiteral("elsewhere")),
                        m_drives->native('d', QStringLiteral("work/Pictures"))));
    CTreeCtrl* tree = Tree(treeId);
    const HTREEITEM link = Child(tree, OpenWork(tree), QStringLiteral("Pictures"));
    QVERIFY(link);
    // Lists the link's own item, which OpenWork() does not do; the Rename row needs old.jpg to be
    // in the tree before it can be selected.
    RefreshFolder(tree, link, false);
    tree->SelectItem(selected.isEmpty() ? link : Child(tree, link, selected));
    QVERIFY(tree->GetSelectedItem());

    Command(tree, command);
    FinishEdit(tree, typed);

    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_drives->list('c', QStringLiteral("elsewhere")), elsewhere);
    QCOMPARE(m_drives->list('d', QStringLiteral("work")), work);
    // The link must still be a link, and not have been replaced by a real folder of the same name.
    QVERIFY(QFileInfo(m_drives->native('d', QStringLiteral("work/Pictures"))).isSymLink());
    // The tree shows what the disk holds, through the link where it is followed.
    const HTREEITEM shown = FindItemByPath(tree, Work(QStringLiteral("Pictures")));
    QVERIFY(shown);
    // The destination shows the linked folder's new contents below the link, while the card's tree
    // shows nothing there.
    QCOMPARE(ChildNames(tree, shown), treeId == IDC_DEST_TREE ? elsewhere : QStringList());
    QCOMPARE(ChildNames(tree, FindItemByPath(tree, Work())), work);
}

// Supplies main() with a QApplication, which the dialog needs. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_FileMgmt)
#include "tst_filemgmt.moc"
