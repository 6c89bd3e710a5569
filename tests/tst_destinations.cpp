// What becomes of each destination of a Copy command, on the real window and
// real files, and how the verdict tells it disk by disk: a desktop share,
// a disk pulled half-way, a disk that stops answering.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "app/Translations.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/PathTree.h"

#include <QLabel>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray Pattern(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + seed + i / 4096) & 0xFF);
    return data;
}

// The main window on its own drives, settings and state folder, with its
// message boxes recorded.
class Window {
public:
    Window() : fx({'c', 'e'})
    {
        CFile::SetFaultHook({});
        dialog.Create();
        sourceTree = dialog.GetTree(IDC_SOURCE_TREE);
        destTree = dialog.GetTree(IDC_DEST_TREE);
        ClearChecks(sourceTree);
        ClearChecks(destTree);
    }

    void Copy() { dialog.SendCommand(IDC_COPY); }
    // The drives c: and e: of the fixture, and d: at `folder`.
    void WithD(const QString& folder)
    {
        DriveTable::SetDrives({{'c', QFile::encodeName(fx.native('c')), DRIVE_FIXED},
                               {'d', QFile::encodeName(folder), DRIVE_FIXED},
                               {'e', QFile::encodeName(fx.native('e')), DRIVE_REMOVABLE}});
        UpdateDriveItems(destTree);
        UpdateDriveItems(sourceTree);
    }
    QStringList Lines() const { return dialog.GetVerdict()->Text().split(QLatin1Char('\n')); }

    ConfigFixture config;
    DriveFixture fx;
    MessageBoxRecorder boxes;
    CMainDialog dialog;
    CTreeCtrl* sourceTree = nullptr;
    CTreeCtrl* destTree = nullptr;
};

}  // namespace

class tst_Destinations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
        m_language = InstallTranslations();
    }
    void desktopShareNamed();
    void pulledDiskHoldsUpNothing();

private:
    QString m_language;  // of the texts: empty for English
};

// A destination mounted by the desktop's own FUSE driver: its copies are read
// back like any other's, and the verdict says the share cannot confirm them.
void tst_Destinations::desktopShareNamed()
{
    QTemporaryDir folder;
    LoggingFuse share(folder.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, false, 0,
                      {QStringLiteral("--subtype=gvfsd-fuse")});
    if (!share.isMounted())
        QSKIP(qPrintable(share.skipReason()));
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(20000, 1)));
    QVERIFY(w.fx.makeDir('c', QStringLiteral("Pictures")));
    QVERIFY(QDir().mkpath(share.mountPoint() + QStringLiteral("/Share")));
    w.WithD(share.mountPoint());
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("c:\\Pictures")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\Share")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QFile copy(share.mountPoint() + QStringLiteral("/Share/IMG_0001.JPG"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), Pattern(20000, 1));
    const QStringList lines = w.Lines();
    const QString shareText = QCoreApplication::translate("CommandReport", "%1 is a desktop share: its copies were read "
                                                                       "back, but the share cannot confirm they are "
                                                                       "stored.");
    QVERIFY2(lines.contains(shareText.arg(QStringLiteral("d:\\Share"))), qPrintable(lines.join(QLatin1Char('\n'))));
    // Only the share is named so.
    QVERIFY(!lines.contains(shareText.arg(QStringLiteral("c:\\Pictures"))));
}

// A backup disk that starts failing half-way (every write then ends in EIO,
// as from a disk pulled out): no box holds up the copy, the progress window
// says at once that the copy goes on to the other, which gets every file
// byte for byte, and the verdict tells each disk in card files. The main
// window with it is saved to the screenshots folder, to be looked at.
void tst_Destinations::pulledDiskHoldsUpNothing()
{
    QTemporaryDir folder;
    LoggingFuse backup(folder.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, false, 0,
                       {QStringLiteral("--fail-writes-after=450000")});
    if (!backup.isMounted())
        QSKIP(qPrintable(backup.skipReason()));
    Window w;
    const int count = 10;
    for (int i = 1; i <= count; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                              Pattern(100000 + i, i)));
    QVERIFY(w.fx.makeDir('c', QStringLiteral("Pictures")));
    QVERIFY(QDir().mkpath(backup.mountPoint() + QStringLiteral("/Backup")));
    w.WithD(backup.mountPoint());
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("c:\\Pictures")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\Backup")));
    // What the progress window says while the last file goes to c:.
    QString notice;
    QPixmap progressShot;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::commit || !path.endsWith(QLatin1String("IMG_0010.JPG")))
            return 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The progress window's own label, not one found below the main
            // window that owns it.
            auto* label = top->isVisible()
                ? top->findChild<QLabel*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly)
                : nullptr;
            if (label) {
                notice = label->accessibleName();
                progressShot = top->grab();
            }
        }
        return 0;
    });

    w.Copy();

    CFile::SetFaultHook({});
    QCOMPARE(w.boxes.texts(), QStringList());
    const QString reason = QCoreApplication::translate("CopyCommand", "the disk could not be written");
    QCOMPARE(notice, QCoreApplication::translate("CopyCommand", "%1: %2; the copy goes on to %3")
                         .arg(QStringLiteral("d:\\Backup"), reason, QStringLiteral("c:\\Pictures")));
    for (int i = 1; i <= count; ++i)
        QCOMPARE(w.fx.read('c', QStringLiteral("Pictures/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))),
                 Pattern(100000 + i, i));
    const QStringList lines = w.Lines();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QCoreApplication::translate("CommandReport", "%1: all %L2 files, checked.")
                                .arg(QStringLiteral("c:\\Pictures"))
                                .arg(count)),
             qPrintable(all));
    // The backup holds the files it named before, whole and checked.
    const QStringList held = QDir(backup.mountPoint() + QStringLiteral("/Backup")).entryList(QDir::Files);
    QVERIFY2(held.size() >= 1 && held.size() < count, qPrintable(held.join(QLatin1Char(' '))));
    QVERIFY2(lines.contains(QCoreApplication::translate("CommandReport", "%1: %L2 of %L3, %4.")
                                .arg(QStringLiteral("d:\\Backup"))
                                .arg(held.size())
                                .arg(count)
                                .arg(reason)),
             qPrintable(all));
    QVERIFY(!w.dialog.GetVerdict()->CanErase() || lines.first().contains(QLatin1String("1")));
    w.dialog.resize(w.dialog.width(), qMax(w.dialog.height(), 600));
    const QString shot = QStringLiteral(TOLLIVANDER_SCREENSHOTS "/verdict-per-disk-%1%2.png")
                             .arg(m_language.isEmpty() ? QStringLiteral("en") : m_language,
                                  qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                                                ? QStringLiteral("-scaled")
                                                                : QString());
    QDir().mkpath(QStringLiteral(TOLLIVANDER_SCREENSHOTS));
    QVERIFY(w.dialog.grab().save(shot));
    QVERIFY(progressShot.save(QString(shot).replace(QLatin1String("verdict-per-disk"), QLatin1String("progress-notice"))));
    qInfo() << "saved" << shot;
}

QTEST_MAIN(tst_Destinations)
#include "tst_destinations.moc"
