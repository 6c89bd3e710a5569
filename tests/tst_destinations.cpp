// What becomes of each destination of a Copy command, on the real window and
// real files, and how the verdict tells it disk by disk: a desktop share,
// a disk pulled half-way, a disk that stops answering.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/PathTree.h"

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
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tollivander")); }
    void desktopShareNamed();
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
    QVERIFY2(lines.contains(QStringLiteral("d:\\Share is a desktop share: its copies were read back, but the share "
                                           "cannot confirm they are stored.")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // Only the share is named so.
    QCOMPARE(lines.filter(QStringLiteral("desktop share")).size(), 1);
}

QTEST_MAIN(tst_Destinations)
#include "tst_destinations.moc"
