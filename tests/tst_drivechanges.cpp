// Drives that come and go while the window is open: the mount table watched,
// drive items joining and leaving both trees at their letter's place, and a
// card put in after start opening in the source tree.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/MountWatcher.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QRegularExpression>
#include <QToolTip>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList TopLevel(CTreeCtrl* tree)
{
    return TreeProbe::Texts(tree, TreeProbe::Children(tree, TVI_ROOT));
}

QList<Drive> DrivesOf(const DriveFixture& fx, const QString& letters)
{
    QList<Drive> drives;
    for (const QChar letter : letters)
        drives.append({char(letter.unicode()), QFile::encodeName(fx.native(char(letter.unicode()))), DRIVE_FIXED});
    return drives;
}

// The letter of the drive at a mount point, or 0.
char LetterOf(const QByteArray& mountPoint)
{
    for (const Drive& d : DriveTable::Drives()) {
        if (d.root == mountPoint)
            return d.letter;
    }
    return 0;
}

}  // namespace

class tst_DriveChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void driveItemsFollowTheTable();
    void cardOpensOnlyWhenNoneIsShown_data();
    void cardOpensOnlyWhenNoneIsShown();
    void notInTheMiddleOfAHandler();
    void realMountAndUnmount();
    void labelledCard();
};

void tst_DriveChanges::driveItemsFollowTheTable()
{
    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e', 'f', 'g'});
    QVERIFY(fx.makeDir('d', QStringLiteral("Pictures/2024")));
    QVERIFY(fx.makeDir('g', QStringLiteral("Other")));
    DriveTable::SetDrives(DrivesOf(fx, QStringLiteral("cdf")));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("d:")), false);
    RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("d:\\Pictures")), false);
    QVERIFY(dest->SetCheck(FindItemByPath(dest, QStringLiteral("d:\\Pictures\\2024"))));
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)), (QStringList{"c:", "d:\\Pictures\\2024"}));
    QVERIFY(dest->SelectItem(FindItemByPath(dest, QStringLiteral("d:\\Pictures"))));
    const HTREEITEM keptF = FindItemByPath(dest, QStringLiteral("f:"));

    // d: goes; e: and g: come, at their places; f: stays the very same item.
    DriveTable::SetDrives(DrivesOf(fx, QStringLiteral("cefg")));
    dlg.OnDrivesChanged();
    for (CTreeCtrl* tree : {dest, source})
        QCOMPARE(TopLevel(tree), (QStringList{"c:", "e:", "f:", "g:"}));
    QCOMPARE(FindItemByPath(dest, QStringLiteral("f:")), keptF);
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)), QStringList{"c:"});  // as the start-up checked it
    // The selection went with its drive: nothing is selected, so closing
    // now keeps the remembered destination as it was.
    QCOMPARE(dest->GetSelectedItem(), HTREEITEM());
    for (const QString& letter : {QStringLiteral("e:"), QStringLiteral("g:")}) {
        const HTREEITEM item = FindItemByPath(dest, letter);
        QCOMPARE(TreeProbe::Image(dest, item), int(IMAGE_FOLDER_CLOSED));
        QVERIFY(!dest->GetChildItem(item));
    }

    // The drive items say which volume they are.
    const Drive* g = DriveTable::Find(QLatin1Char('g'));
    QVERIFY(g);
    const QString tip = dest->GetItemTip(FindItemByPath(dest, QStringLiteral("g:")));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9.]+ [kMGT]?B, [0-9.]+ [kMGT]?B free, ")).match(tip).hasMatch()
                 && tip.endsWith(QStringLiteral(", ") + DriveTable::MountPointText(*g)),
             qPrintable(tip));
    QCOMPARE(TreeProbe::Row(dest, FindItemByPath(dest, QStringLiteral("g:")))->data(0, Qt::AccessibleDescriptionRole),
             QVariant(tip));

    // A letter that now names another volume is a drive gone and one come:
    // what was listed under it goes.
    RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("g:")), false);
    QVERIFY(FindItemByPath(dest, QStringLiteral("g:\\Other")));
    QList<Drive> moved = DrivesOf(fx, QStringLiteral("cef"));
    moved.append({'g', QFile::encodeName(fx.native('d')), DRIVE_FIXED});
    DriveTable::SetDrives(moved);
    dlg.OnDrivesChanged();
    QCOMPARE(TopLevel(dest), (QStringList{"c:", "e:", "f:", "g:"}));
    QVERIFY(!FindItemByPath(dest, QStringLiteral("g:\\Other")));
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_DriveChanges::cardOpensOnlyWhenNoneIsShown_data()
{
    QTest::addColumn<QString>("startLetters");
    QTest::addColumn<QString>("checkFirst");  // checked in the source tree before the card comes
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("no card yet") << QStringLiteral("cd") << QString()
                                 << QStringList{"f:\\DCIM\\100PHOTO", "f:\\DCIM\\101PHOTO"};
    QTest::newRow("a card already shown") << QStringLiteral("cde") << QString() << QStringList{"e:\\DCIM\\100OLD"};
    QTest::newRow("the user picked a source") << QStringLiteral("cd") << QStringLiteral("c:") << QStringList{"c:"};
}

void tst_DriveChanges::cardOpensOnlyWhenNoneIsShown()
{
    QFETCH(QString, startLetters);
    QFETCH(QString, checkFirst);
    QFETCH(QStringList, checked);

    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e', 'f'});
    QVERIFY(fx.makeDir('e', QStringLiteral("DCIM/100OLD")));
    QVERIFY(fx.makeDir('f', QStringLiteral("DCIM/100PHOTO")));
    QVERIFY(fx.makeDir('f', QStringLiteral("DCIM/101PHOTO")));
    DriveTable::SetDrives(DrivesOf(fx, startLetters));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    if (!checkFirst.isEmpty())
        QVERIFY(source->SetCheck(FindItemByPath(source, checkFirst)));

    DriveTable::SetDrives(DrivesOf(fx, startLetters + QLatin1Char('f')));
    dlg.OnDrivesChanged();
    QVERIFY(FindItemByPath(source, QStringLiteral("f:")));
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)), checked);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_DriveChanges::notInTheMiddleOfAHandler()
{
    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e'});
    DriveTable::SetDrives(DrivesOf(fx, QStringLiteral("cd")));
    MessageBoxRecorder boxes;
    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);

    // A change seen while a handler runs (in a nested loop, say) waits for
    // it to end.
    DriveTable::SetDrives(DrivesOf(fx, QStringLiteral("ce")));
    MountWatcher* watcher = dlg.findChild<MountWatcher*>();
    QVERIFY(watcher);
    dlg.RunHandler([&] {
        Q_EMIT watcher->mountsChanged();
        QCOMPARE(TopLevel(dest), (QStringList{"c:", "d:"}));
    });
    QTRY_COMPARE(TopLevel(dest), (QStringList{"c:", "e:"}));
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_DriveChanges::realMountAndUnmount()
{
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs needs root");

    ConfigFixture config;
    // Only volumes in the places a desktop shows count, the home among them.
    QTemporaryDir home;
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    // Undone in the reverse order: the card unmounted, HOME put back, the table.
    const auto restore = qScopeGuard([] { DriveTable::SetDrives({}); });
    const EnvGuard homeEnv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("card")));
    const QByteArray card = QFile::encodeName(home.path()) + "/card";
    const auto unmount = qScopeGuard([&] { ::umount2(card.constData(), MNT_DETACH); });
    DriveTable::Unpin();
    QVERIFY(!LetterOf(card));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    if (!TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)).isEmpty())
        QSKIP("this machine has a camera card mounted");

    if (::mount("tollivander-test", card.constData(), "tmpfs", 0, "size=1m") != 0) {
        if (errno == EPERM)
            QSKIP("mounting is not allowed here");
        QFAIL(std::strerror(errno));
    }
    // Filled before the event loop runs again, so the window sees a card.
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(card) + QStringLiteral("/DCIM/100PHOTO")));

    QTRY_VERIFY(LetterOf(card) != 0);
    const QString drive = QStringLiteral("%1:").arg(QLatin1Char(LetterOf(card)));
    QTRY_VERIFY(FindItemByPath(dest, drive));
    QTRY_COMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)),
                 QStringList{drive + QStringLiteral("\\DCIM\\100PHOTO")});
    QVERIFY(FindItemByPath(source, drive));
    const QString tip = dest->GetItemTip(FindItemByPath(dest, drive));
    QVERIFY2(tip.contains(QStringLiteral(" tmpfs, ")) && tip.endsWith(QStringLiteral(", ") + QString::fromLocal8Bit(card)),
             qPrintable(tip));

    // The letter is remembered for the next start.
    const QSettings settings(config.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(drive.left(1).prepend(QStringLiteral("Drives/")) + QStringLiteral("/Volume")).toString(),
             QString::fromLatin1("PATH=" + card.toPercentEncoding("/=:@")));

    // Unmounted: the drive leaves both trees, its checked items with it.
    QVERIFY(dest->SetCheck(FindItemByPath(dest, drive)));
    QVERIFY(::umount(card.constData()) == 0);
    // Before the window hears of it, the letter already reaches nothing: the
    // folder left behind belongs to another file system.
    QCOMPARE(crt::_wmkdir(drive + QStringLiteral("\\New Folder")), -1);
    QVERIFY(QDir(QString::fromLocal8Bit(card)).isEmpty());
    QTRY_VERIFY(!FindItemByPath(dest, drive));
    QVERIFY(!FindItemByPath(source, drive));
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)), QStringList());
    QVERIFY(!TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)).contains(drive));

    // Mounted again, it comes back under its letter.
    QVERIFY(::mount("tollivander-test", card.constData(), "tmpfs", 0, "size=1m") == 0);
    QTRY_VERIFY(FindItemByPath(dest, drive));
    QCOMPARE(boxes.texts(), QStringList());
}

// A card as a camera formats it, exFAT through its FUSE driver, with its
// label: beside its letter, and in its tooltip with its size, file system,
// free room and mount point; its paths and the remembered destination keep
// the letter alone.
void tst_DriveChanges::labelledCard()
{
    ConfigFixture config;
    QTemporaryDir home;
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    const auto restore = qScopeGuard([] { DriveTable::SetDrives({}); });
    const EnvGuard homeEnv("HOME", QFile::encodeName(home.path()));  // put back before the table is
    CardImage card(CardImage::exfat, home.path(), 64, QStringLiteral("EOS_DIGITAL"));
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    QVERIFY(QDir().mkpath(card.mountPoint() + QStringLiteral("/DCIM/100CANON")));
    QFile picture(card.mountPoint() + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG"));
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("jpeg") == 4);
    picture.close();
    DriveTable::Unpin();
    const char letter = LetterOf(QFile::encodeName(card.mountPoint()));
    QVERIFY(letter);
    const QString drive = QStringLiteral("%1:").arg(QLatin1Char(letter));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    // The card opens in the source tree, by item paths of the letter alone.
    QCOMPARE(TreeProbe::CheckedPaths(source), QStringList{drive + QStringLiteral("\\DCIM\\100CANON")});
    const QRegularExpression tip(QStringLiteral("^EOS_DIGITAL: [0-9.]+ MB exFAT, [0-9.]+ MB free, %1$")
                                     .arg(QRegularExpression::escape(card.mountPoint())));
    for (CTreeCtrl* tree : {source, dest}) {
        const HTREEITEM item = FindItemByPath(tree, drive);
        QVERIFY(item);
        QCOMPARE(tree->GetItemText(item), drive);
        QCOMPARE(GetItemPath(tree, item), drive);
        QCOMPARE(tree->GetItemDisplayText(item), drive + QStringLiteral(" EOS_DIGITAL"));
        QVERIFY2(tip.match(tree->GetItemTip(item)).hasMatch(), qPrintable(tree->GetItemTip(item)));
        // What the tree shows and a screen reader reads.
        QCOMPARE(TreeProbe::Row(tree, item)->data(0, Qt::DisplayRole).toString(), drive + QStringLiteral(" EOS_DIGITAL"));
    }

    // Shown as a user sees it: the trees, and the card's tooltip.
    const HTREEITEM sourceDrive = FindItemByPath(source, drive);
    QRect label;
    QVERIFY(source->GetItemRect(sourceDrive, &label, true));
    QToolTip::showText(source->ClientToScreen(label.center()), source->GetItemTip(sourceDrive), source->viewport());
    auto shownTip = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(shownTip());
    QWidget* tipLabel = shownTip();
    QVERIFY(QDir().mkpath(QStringLiteral(TOLLIVANDER_SCREENSHOTS)));
    QVERIFY(dlg.grab().save(QStringLiteral(TOLLIVANDER_SCREENSHOTS "/labelled-card-window.png")));
    QVERIFY(tipLabel->grab().save(QStringLiteral(TOLLIVANDER_SCREENSHOTS "/labelled-card-tooltip.png")));
    QToolTip::hideText();

    // A path on the drive is found, built and remembered by its letter.
    const HTREEITEM folder = BuildPathTree(dest, drive + QStringLiteral("\\DCIM\\100CANON"));
    QVERIFY(folder);
    QCOMPARE(GetItemPath(dest, folder), drive + QStringLiteral("\\DCIM\\100CANON"));
    QCOMPARE(FindItemByPath(dest, drive + QStringLiteral("\\DCIM\\100CANON")), folder);
    QCOMPARE(dest->GetItemDisplayText(FindItemByPath(dest, drive)), drive + QStringLiteral(" EOS_DIGITAL"));
    QVERIFY(dest->SelectItem(folder));
    dlg.close();
    QTRY_VERIFY(!dlg.isVisible());
    const QSettings settings(config.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Path")).toString(), drive + QStringLiteral("\\DCIM\\100CANON"));
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(tst_DriveChanges)
#include "tst_drivechanges.moc"
