// The Copy command and the folder copy on real files, driven through the real
// main window: the progress window's range and positions, the messages and
// their order, byte-exact copies, and the copies that must lose nothing.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/TemporaryFiles.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSourceError = QStringLiteral("Error in copying file ");
const QString kDestError = QStringLiteral("Error in copying the file to ");
const QString kNoDest = QStringLiteral("Select the destination directory where the image files will be stored");
const QString kNoSource = QStringLiteral("Select the source directory that contains the image files");

// What one progress window showed: its range when it closed and every
// position the bar took.
struct ProgressRecord {
    int minimum = -1;
    int maximum = -1;
    QList<int> positions;
    bool closed = false;
};

// Finds each progress window as it is shown and watches its bar.
class ProgressWatcher : public QObject {
public:
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    QList<ProgressRecord> records;
    QPointer<QDialog> current;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || dialog->windowTitle() != QLatin1String("Copying Files"))
            return false;
        auto* bar = dialog->findChild<QProgressBar*>();
        if (event->type() == QEvent::Show && dialog != current && bar) {
            current = dialog;
            records.append(ProgressRecord());
            const qsizetype index = records.size() - 1;
            connect(bar, &QProgressBar::valueChanged, this, [this, index](int value) {
                records[index].positions.append(value);
            });
        } else if (event->type() == QEvent::Hide && dialog == current && bar) {
            records.last().minimum = bar->minimum();
            records.last().maximum = bar->maximum();
            records.last().closed = true;
        }
        return false;
    }
};

// Entry names of a native folder as bytes, sorted; names are not always text.
QList<QByteArray> NativeNames(const QString& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray ReadNative(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    QByteArray content;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

// Each file of a native folder with its inode and modification time: equal
// identities mean the files were neither replaced nor written.
using FileIdentities = QMap<QString, QPair<quint64, qint64>>;
FileIdentities Identities(const QString& folder)
{
    FileIdentities files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        struct stat st;
        if (::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0)
            files.insert(name, {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return files;
}

// Every entry below the drives.
QStringList Snapshot(const DriveFixture& fx)
{
    return DiskSnapshot(QFileInfo(fx.native('d')).path());
}

QByteArray Pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 4096) & 0xFF);
    return data;
}

// The main window on its own drives and settings, with its message boxes
// recorded.
class Window {
public:
    Window()
    {
        CFile::SetFaultHook({});
        dialog.Create();
        sourceTree = dialog.GetTree(IDC_SOURCE_TREE);
        destTree = dialog.GetTree(IDC_DEST_TREE);
        ClearChecks(sourceTree);
        ClearChecks(destTree);
    }
    ~Window() { CFile::SetFaultHook({}); }

    HTREEITEM ItemAt(CTreeCtrl* tree, const QString& path) const { return FindItemByPath(tree, path); }

    // Lists the folders down to the path as a user would, and checks it.
    HTREEITEM Check(CTreeCtrl* tree, const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'));
        if (!ItemAt(tree, parts.first()))
            BuildPathTree(tree, parts.first());
        for (qsizetype n = 2; n <= parts.size(); ++n) {
            const QString prefix = parts.mid(0, n).join(QLatin1Char('\\'));
            if (!ItemAt(tree, prefix))
                RefreshFolder(tree, ItemAt(tree, parts.mid(0, n - 1).join(QLatin1Char('\\'))), false);
        }
        const HTREEITEM item = ItemAt(tree, path);
        if (item)
            tree->SetCheck(item, true);
        return item;
    }

    // Records each listing of a folder in either tree, and each source file
    // the copy starts to read.
    void StartLog()
    {
        log.clear();
        for (CTreeCtrl* tree : {sourceTree, destTree}) {
            QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, &dialog,
                             [this](const QModelIndex& parent) {
                                 QStringList texts;
                                 for (QModelIndex i = parent; i.isValid(); i = i.parent())
                                     texts.prepend(i.data().toString());
                                 Log(QStringLiteral("list ") + texts.join(QLatin1Char('\\')));
                             });
        }
        SetFaultHookOnUiThread([this](CFile::Step step, const QString& path) {
            if (step == CFile::Step::read)
                Log(QStringLiteral("read ") + path);
            return 0;
        });
    }

    void Copy() { dialog.SendCommand(IDC_COPY); }

    ConfigFixture config;
    DriveFixture fx{'d', 'e', 'f'};
    MessageBoxRecorder boxes;
    ProgressWatcher progress;
    CMainDialog dialog;
    CTreeCtrl* sourceTree = nullptr;
    CTreeCtrl* destTree = nullptr;
    QStringList log;

private:
    void Log(const QString& entry)
    {
        if (log.isEmpty() || log.last() != entry)
            log.append(entry);
    }
};

}  // namespace

class tst_Copy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void intoAFolderLink_data();
    void intoAFolderLink();
    void rangeAndPositions_data();
    void rangeAndPositions();
    void rangeHoldsAnyCount_data();
    void rangeHoldsAnyCount();
    void barFollowsTheBytes();
    void blocks_data();
    void blocks();
    void existingFileKeepsItsName_data();
    void existingFileKeepsItsName();
    void twoCardsIntoOneFolder();
    void messages_data();
    void messages();
    void subFolderEndsTheFolder();
    void failureLosesNothing_data();
    void failureLosesNothing();
    void hostileNamesStayInside();
    void temporariesAreNeverEntries();
    void validation_data();
    void validation();
    void sourceMajorOrder_data();
    void sourceMajorOrder();
    void nestedCheckedItems();
    void progressWindowHoldsTheWindow();
    void checkFindsBadCopies_data();
    void checkFindsBadCopies();
    void progressWindowShowsTheCheck();
    void listingFailures_data();
    void listingFailures();
    void checkedFilesAsSources();
    void changedSourceIsNotCopied_data();
    void changedSourceIsNotCopied();
    void sameNameInOneCommand_data();
    void sameNameInOneCommand();
    void sameFileByAnotherName();
    void caseInsensitiveDestination_data();
    void caseInsensitiveDestination();
    void cardAsDestination_data();
    void cardAsDestination();
    void destinationRemovedDuringCopy();
    void cardChangedDuringCopy_data();
    void cardChangedDuringCopy();
    void manyFilesMixed();
    void copiesKeepTheCardsTime_data();
    void copiesKeepTheCardsTime();
    void failureAmongManyFiles_data();
    void failureAmongManyFiles();
    void nameTheDiskCannotStore();
};

void tst_Copy::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
}

void tst_Copy::rangeAndPositions_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("copied");

    QTest::newRow("folder: dots take steps, the last entry none")
        << QStringList{"S/a", "S/b", "S/c"} << "e:\\S" << 3 << QList<int>{0, 1, 2, 3} << QStringList{"a", "b", "c"};
    QTest::newRow("drive root: no dots")
        << QStringList{"x", "y"} << "e:" << 2 << QList<int>{0} << QStringList{"x", "y"};
    QTest::newRow("empty folder") << QStringList{"S/"} << "e:\\S" << 0 << QList<int>{0} << QStringList{};
    QTest::newRow("a file item: that one file") << QStringList{"S"} << "e:\\S" << 1 << QList<int>{}
                                                << QStringList{"S"};
}

void tst_Copy::rangeAndPositions()
{
    QFETCH(QStringList, files);
    QFETCH(QString, source);
    QFETCH(int, maximum);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, copied);

    Window w;
    QVERIFY2(w.fx.isValid(), qPrintable(w.fx.errorString()));
    QVERIFY(w.fx.make('e', files));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));

    w.dialog.CopyFolderFiles(source, QStringLiteral("d:\\X"));

    QCOMPARE(w.progress.records.size(), 1);
    const ProgressRecord& r = w.progress.records.first();
    QVERIFY(r.closed);
    QCOMPARE(r.minimum, 0);
    QCOMPARE(r.maximum, maximum);
    QCOMPARE(r.positions, positions);
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), copied);
    for (const QString& name : std::as_const(copied))
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + name), name.toUtf8());
    QCOMPARE(w.boxes.texts(), QStringList());
}

void tst_Copy::rangeHoldsAnyCount_data()
{
    QTest::addColumn<int>("count");

    QTest::newRow("65 536 files") << 65536;
    QTest::newRow("70 000 files") << 70000;
}

// The bar's range holds any count: it fills once, at the last file.
void tst_Copy::rangeHoldsAnyCount()
{
    QFETCH(int, count);
    Window w;
    // Hard links make the entries cheaply; one file takes at most 65 000
    // names on some file systems.
    const QByteArray folder = QFile::encodeName(w.fx.native('e', QStringLiteral("S"))) + '/';
    QByteArray target;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = folder + QByteArray::number(i).rightJustified(6, '0');
        if (i % 60000 == 0) {
            target = name;
            QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + QString::fromLatin1(name.mid(folder.size())), "x"));
        } else {
            QVERIFY(::link(target.constData(), name.constData()) == 0);
        }
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));

    w.dialog.CopyFolderFiles(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"));

    QCOMPARE(w.boxes.texts(), QStringList());
    const ProgressRecord& r = w.progress.records.first();
    QCOMPARE(r.maximum, count);
    // The dot entries take a step each and the last entry none: one position
    // for every step, the last one filling the bar.
    QCOMPARE(r.positions.size(), count + 1);
    QCOMPARE(r.positions.first(), 0);
    QCOMPARE(r.positions.last(), count);
    QCOMPARE(r.positions.indexOf(count), r.positions.size() - 1);
    QCOMPARE(QDir(w.fx.native('d', QStringLiteral("X"))).count(), uint(count + 2));
}

// In a Copy command the bar follows the bytes of the whole command, as the
// line under it does: four small pictures are a tenth of a card whose video
// comes last, and the bar stands at a tenth when the video starts, half way
// when half of it is read, and full at the end, over both folders. A screen
// reader reads the same value.
void tst_Copy::barFollowsTheBytes()
{
    Window w;
    for (int i = 1; i <= 4; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_000%1.JPG").arg(i), Pattern(100000 + i)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/101CANON/MVI_0005.MP4"), Pattern(3600000)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\101CANON")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    int reads = 0;
    QList<int> values;
    QList<int> read;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::read || !path.endsWith(QLatin1String("MVI_0005.MP4")))
            return 0;
        // Before the first piece, and once half the video is read: the bar
        // as the next frames show it.
        if (++reads == 1 || reads == 1 + 1800000 / 4096) {
            QProgressBar* bar = w.progress.current ? w.progress.current->findChild<QProgressBar*>() : nullptr;
            if (!bar)
                return 0;
            QTest::qWait(100);
            values << bar->value();
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
            read << (iface && iface->valueInterface() ? iface->valueInterface()->currentValue().toInt() : -1);
        }
        return 0;
    });

    w.Copy();

    CFile::SetFaultHook({});
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.progress.records.size(), 1);
    const ProgressRecord& r = w.progress.records.first();
    QCOMPARE(r.minimum, 0);
    QCOMPARE(r.maximum, 1000);
    QCOMPARE(values.size(), 2);
    QCOMPARE(read, values);
    QCOMPARE(values.at(0), int(400010 * 1000 / 4000010));
    QVERIFY2(values.at(1) >= 540 && values.at(1) <= 560, qPrintable(QString::number(values.at(1))));
    // It never goes back, not at the second folder either, and ends full.
    QVERIFY(std::is_sorted(r.positions.begin(), r.positions.end()));
    QCOMPARE(r.positions.last(), 1000);
}

void tst_Copy::blocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("writes");

    QTest::newRow("0 bytes") << 0 << 1 << 0;
    QTest::newRow("one full block") << 4096 << 2 << 1;
    QTest::newRow("a full block and 1 byte") << 4097 << 3 << 2;
    QTest::newRow("several blocks") << 3 * 4096 + 100 << 5 << 4;
}

void tst_Copy::blocks()
{
    QFETCH(int, size);
    QFETCH(int, reads);
    QFETCH(int, writes);

    Window w;
    const QByteArray content = Pattern(size);
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), content));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    int readCount = 0;
    int writeCount = 0;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        readCount += step == CFile::Step::read;
        writeCount += step == CFile::Step::write;
        return 0;
    });

    w.dialog.CopyFolderFiles(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"));

    QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), content);
    QCOMPARE(readCount, reads);
    QCOMPARE(writeCount, writes);
}

void tst_Copy::existingFileKeepsItsName_data()
{
    QTest::addColumn<QByteArray>("there");  // what d:\\X\\a.jpg holds before the copy
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("copied");       // the card's file goes to "a (2).jpg"

    QTest::newRow("a longer file") << QByteArray(10000, 'o') << false << true;
    QTest::newRow("same size, other bytes") << QByteArray(10, 'o') << false << true;
    QTest::newRow("a read-only file") << QByteArray("old") << true << true;
    QTest::newRow("the same bytes: already there") << Pattern(10) << false << false;
}

// A file of the same name in the destination is never replaced: with the same
// bytes it is the copy, and nothing is written; any other keeps its name and
// its bytes, and the card's file takes the next number.
void tst_Copy::existingFileKeepsItsName()
{
    QFETCH(QByteArray, there);
    QFETCH(bool, readOnly);
    QFETCH(bool, copied);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(10)));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/a.jpg"), there));
    if (readOnly)
        QVERIFY(::chmod(QFile::encodeName(w.fx.native('d', QStringLiteral("X/a.jpg"))).constData(), 0444) == 0);
    const FileIdentities before = Identities(w.fx.native('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), there);
    const FileIdentities after = Identities(w.fx.native('d', QStringLiteral("X")));
    QCOMPARE(after.value(QStringLiteral("a.jpg")), before.value(QStringLiteral("a.jpg")));
    if (copied) {
        QCOMPARE(w.fx.list('d', QStringLiteral("X")), (QStringList{"a (2).jpg", "a.jpg"}));
        QCOMPARE(w.fx.read('d', QStringLiteral("X/a (2).jpg")), Pattern(10));
    } else {
        QCOMPARE(after, before);
    }
}

// Two cards of one camera make, both counting from IMG_0001, into one folder
// one after the other: both sets are kept. Copying either card again then
// writes nothing and leaves every file as it was: the run is a check. The
// other card's folder is asked about only while its files have no checked
// copies.
void tst_Copy::twoCardsIntoOneFolder()
{
    Window w;
    const QStringList names{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
    for (const QString& name : names) {
        QVERIFY(w.fx.makeFile('e', QStringLiteral("A/") + name, Pattern(5000 + int(name.at(7).unicode()))));
        QVERIFY(w.fx.makeFile('e', QStringLiteral("B/") + name, "card B: " + name.toUtf8()));
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Shoot")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\Shoot")));
    auto copyCard = [&](const QString& card, bool asked) {
        ClearChecks(w.sourceTree);
        QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\") + card));
        w.boxes.clear();
        // The other card's folder is not to be copied with this one.
        w.boxes.answer(IDNO);
        w.Copy();
        QCOMPARE(w.boxes.texts().size(), qsizetype(asked));
        if (asked)
            QVERIFY2(w.boxes.texts().first().startsWith(QLatin1String("The card also holds 3 files")),
                     qPrintable(w.boxes.texts().first()));
    };

    copyCard(QStringLiteral("A"), true);
    copyCard(QStringLiteral("B"), false);

    QStringList expected;
    for (const QString& name : names)
        expected << name << NativeName::Numbered(name, 2);
    expected.sort();
    QCOMPARE(w.fx.list('d', QStringLiteral("Shoot")), expected);
    for (const QString& name : names) {
        QCOMPARE(w.fx.read('d', QStringLiteral("Shoot/") + name), w.fx.read('e', QStringLiteral("A/") + name));
        QCOMPARE(w.fx.read('d', QStringLiteral("Shoot/") + NativeName::Numbered(name, 2)),
                 w.fx.read('e', QStringLiteral("B/") + name));
    }

    const FileIdentities before = Identities(w.fx.native('d', QStringLiteral("Shoot")));
    copyCard(QStringLiteral("A"), false);
    copyCard(QStringLiteral("B"), false);
    QCOMPARE(Identities(w.fx.native('d', QStringLiteral("Shoot"))), before);
}

void tst_Copy::messages_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("destination folder deleted after it was listed")
        << "deleteDest" << "e:\\S" << "d:\\X" << QStringList{kDestError + "d:\\X\\a.jpg"};
    QTest::newRow("destination item is a file")
        << "" << "e:\\S" << "d:\\file.txt" << QStringList{kDestError + "d:\\file.txt\\a.jpg"};
    // A folder of the card itself is asked about first; answered Yes.
    auto onCard = [](const QString& dest) {
        return dest + " is on the card itself: copies there are lost when the card is erased. Copy there anyway?";
    };
    QTest::newRow("destination is the source folder")
        << "" << "e:\\S" << "e:\\S" << QStringList{onCard("e:\\S"), kDestError + "e:\\S\\a.jpg"};
    QTest::newRow("destination file is a hard link to the source")
        << "hardLink" << "e:\\S" << "d:\\X" << QStringList{kDestError + "d:\\X\\a.jpg"};
    QTest::newRow("destination folder is a link to the source folder")
        << "folderLink" << "e:\\S" << "d:\\L" << QStringList{onCard("d:\\L"), kDestError + "d:\\L\\a.jpg"};
}

void tst_Copy::messages()
{
    QFETCH(QString, setup);
    QFETCH(QString, source);
    QFETCH(QString, dest);
    QFETCH(QStringList, messages);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), "source bytes"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("file.txt"), "a file"));
    const QByteArray sourceFile = QFile::encodeName(w.fx.native('e', QStringLiteral("S/a.jpg")));
    const QByteArray destFile = QFile::encodeName(w.fx.native('d', QStringLiteral("X/a.jpg")));
    if (setup == QLatin1String("hardLink"))
        QVERIFY(::link(sourceFile.constData(), destFile.constData()) == 0);
    if (setup == QLatin1String("folderLink"))
        QVERIFY(QFile::link(w.fx.native('e', QStringLiteral("S")), w.fx.native('d', QStringLiteral("L"))));
    QVERIFY(w.Check(w.sourceTree, source));
    QVERIFY(w.Check(w.destTree, dest));
    if (setup == QLatin1String("deleteDest"))
        QVERIFY(QDir(w.fx.native('d', QStringLiteral("X"))).removeRecursively());
    const QStringList before = Snapshot(w.fx);

    w.Copy();

    QCOMPARE(w.boxes.texts(), messages);
    for (const MessageBoxRequest& box : w.boxes.requests()) {
        QCOMPARE(box.caption, QStringLiteral("Tollivander"));
        QCOMPARE(box.type, unsigned(box.text.endsWith(QLatin1String("Copy there anyway?"))
                                        ? MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2
                                        : MB_OK));
    }
    QCOMPARE(w.progress.records.size(), 1);
    QVERIFY(w.progress.records.first().closed);
    QCOMPARE(Snapshot(w.fx), before);
}

void tst_Copy::subFolderEndsTheFolder()
{
    Window w;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + QLatin1String(name), name));
    // In name order the folder comes between b.jpg and c.jpg ('.' sorts
    // before '_'), so files after it are there to be left alone.
    QVERIFY(w.fx.makeDir('e', QStringLiteral("S/b_raw")));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));

    w.dialog.CopyFolderFiles(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"));

    QCOMPARE(w.boxes.texts(), QStringList{kSourceError + "e:\\S\\b_raw"});
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(w.progress.records.first().maximum, 5);
    QVERIFY(w.progress.records.first().closed);
}

void tst_Copy::failureLosesNothing_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("osError");
    QTest::addColumn<QString>("error");

    QTest::newRow("read error: the card pulled out")
        << int(CFile::Step::read) << EIO
        << "The card could not be read at d:\\S\\a.jpg: it may be damaged, or not firmly in its reader.";
    QTest::newRow("write error: destination disk full")
        << int(CFile::Step::write) << ENOSPC << "The disk is full: there was no room left for f:\\X\\a (2).jpg.";
    QTest::newRow("commit error") << int(CFile::Step::commit) << EIO
                                  << "The disk could not be written at f:\\X\\a (2).jpg: it may be failing.";
    QTest::newRow("a name that disk cannot store") << int(CFile::Step::commit) << EINVAL
                                                   << "The name of f:\\X\\a (2).jpg cannot be stored on that disk.";
}

void tst_Copy::failureLosesNothing()
{
    QFETCH(int, step);
    QFETCH(int, osError);
    QFETCH(QString, error);

    Window w;
    // S on the first drive, so that it comes first whatever order a file
    // system lists its entries in.
    QVERIFY(w.fx.makeFile('d', QStringLiteral("S/a.jpg"), Pattern(3 * 4096)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("T/t.jpg"), "second source"));
    QVERIFY(w.fx.makeFile('f', QStringLiteral("X/a.jpg"), "old content"));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("d:\\S")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("f:\\X")));
    // Fails halfway through the file, after some blocks went through.
    int calls = 0;
    SetFaultHookOnUiThread([&](CFile::Step s, const QString&) {
        return int(s) == step && ++calls == (s == CFile::Step::commit ? 1 : 2) ? osError : 0;
    });

    w.Copy();

    // The error box ends the command: no second pair, no refresh.
    QCOMPARE(w.boxes.texts(), QStringList{error});
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK | MB_ICONSTOP));
    QCOMPARE(w.fx.list('f', QStringLiteral("X")), QStringList{"a.jpg"});
    QCOMPARE(w.fx.read('f', QStringLiteral("X/a.jpg")), QByteArray("old content"));
    QCOMPARE(w.destTree->GetChildItem(w.ItemAt(w.destTree, QStringLiteral("f:\\X"))), HTREEITEM());
    QCOMPARE(w.progress.records.size(), 1);
    QVERIFY(w.progress.records.first().closed);
    QVERIFY(!w.dialog.findChild<QProgressBar*>());

    // Nothing is left behind to trip the next copy either, and the file that
    // was there keeps its name and its bytes.
    CFile::SetFaultHook({});
    w.boxes.clear();
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.read('f', QStringLiteral("X/a (2).jpg")), Pattern(3 * 4096));
    QCOMPARE(w.fx.read('f', QStringLiteral("X/a.jpg")), QByteArray("old content"));
    QCOMPARE(w.fx.list('f', QStringLiteral("X")), QStringList({"a (2).jpg", "a.jpg", "t.jpg"}));
}

void tst_Copy::hostileNamesStayInside()
{
    Window w;
    QVERIFY(w.fx.makeDir('e', QStringLiteral("S")));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    const QByteArray source = QFile::encodeName(w.fx.native('e', QStringLiteral("S"))) + '/';
    const QList<QByteArray> names{"a\\b.jpg", "..\\..\\up.jpg", "..\\X", "\\", "..\\", "\xff\xfe.jpg", "%s\\%s"};
    const QByteArray destNative = QFile::encodeName(w.fx.native('d', QStringLiteral("X"))) + '/';
    // Names that are no text cannot be removed by name-decoding clean-ups.
    const auto removeNames = qScopeGuard([&] {
        for (const QByteArray& name : names) {
            ::unlink((source + name).constData());
            ::unlink((destNative + name).constData());
        }
    });
    for (const QByteArray& name : names)
        QVERIFY2(WriteRaw(source + name, "content of " + name), name.constData());

    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    const HTREEITEM dest = w.Check(w.destTree, QStringLiteral("d:\\X"));
    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(NativeNames(w.fx.native('d', QStringLiteral("X"))), expected);
    for (const QByteArray& name : names)
        QCOMPARE(ReadNative(destNative + name), "content of " + name);
    QCOMPARE(w.fx.list('d'), QStringList{"X"});
    QCOMPARE(NativeNames(w.fx.native('e')), QList<QByteArray>{"S"});
    QCOMPARE(NativeNames(QFileInfo(w.fx.native('d')).path()), (QList<QByteArray>{"d", "e", "f"}));
    int children = 0;
    for (HTREEITEM child = w.destTree->GetChildItem(dest); child; child = w.destTree->GetNextSiblingItem(child))
        ++children;
    QCOMPARE(children, names.size());
}

// A card file is copied whatever its name, and stays copied: a file named
// like the program's temporaries is a leftover only when the program made it
// and never named it. Such a leftover goes with the next copy; one that
// another copy is writing right now stays and is no entry of the tree.
void tst_Copy::temporariesAreNeverEntries()
{
    Window w;
    const QByteArray cardFile = Pattern(123456);
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/.tollivander-abcdefgh.tmp"), cardFile));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), "picture"));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("T/b.jpg"), "second folder"));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/.tollivander-Busy1234.tmp"), "being written"));
    const QByteArray busy = QFile::encodeName(w.fx.native('d', QStringLiteral("X/.tollivander-Busy1234.tmp")));
    const int writer = ::open(busy.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0 && ::flock(writer, LOCK_EX) == 0);
    const auto release = qScopeGuard([&] { ::close(writer); });
    // What a copy cut off left behind: a process that wrote a file under a
    // temporary name and ended before naming it.
    TemporaryFiles::SetNamedTemporariesOnly(true);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        CFile cut;
        if (cut.Open(QStringLiteral("d:\\X\\P0001.JPG"), CFile::modeCreate | CFile::modeWrite))
            cut.Write("half", 4);
        ::_exit(0);  // no destructor runs: the file stays as the power cut left it
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    TemporaryFiles::SetNamedTemporariesOnly(false);
    QCOMPARE(w.fx.list('d', QStringLiteral("X")).size(), 2);

    // Two card folders into one destination: the second folder's copy finds
    // the first one's files there.
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    const HTREEITEM dest = w.Check(w.destTree, QStringLiteral("d:\\X"));
    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    const QStringList copied{".tollivander-Busy1234.tmp", ".tollivander-abcdefgh.tmp", "a.jpg", "b.jpg"};
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), copied);
    QCOMPARE(w.fx.read('d', QStringLiteral("X/.tollivander-abcdefgh.tmp")), cardFile);
    QCOMPARE(w.fx.read('d', QStringLiteral("X/.tollivander-Busy1234.tmp")), QByteArray("being written"));
    auto shown = [&](CTreeCtrl* tree, HTREEITEM item) {
        QStringList texts = TreeProbe::Texts(tree, TreeProbe::Children(tree, item));
        texts.sort();
        return texts;
    };
    QCOMPARE(shown(w.destTree, dest), QStringList({".tollivander-abcdefgh.tmp", "a.jpg", "b.jpg"}));
    QCOMPARE(shown(w.sourceTree, w.ItemAt(w.sourceTree, QStringLiteral("e:\\S"))),
             QStringList({".tollivander-abcdefgh.tmp", "a.jpg"}));

    // The next copy into that destination keeps it too; S, whose files have
    // checked copies there, is not asked about again.
    ClearChecks(w.sourceTree);
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), copied);
    QCOMPARE(w.fx.read('d', QStringLiteral("X/.tollivander-abcdefgh.tmp")), cardFile);
}

// The folder a file is being written into is removed: the error names the
// file it was to become.
void tst_Copy::destinationRemovedDuringCopy()
{
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(3 * 4096)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    int reads = 0;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        if (step == CFile::Step::read && ++reads == 2)
            QDir(w.fx.native('d', QStringLiteral("X"))).removeRecursively();
        return 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList{QStringLiteral("d:\\X\\a.jpg was not found.")});
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK | MB_ICONSTOP));
    QVERIFY(!w.fx.exists('d', QStringLiteral("X")));
}

void tst_Copy::validation_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("dests");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("nothing checked") << QStringList() << QStringList() << QStringList{kNoDest};
    QTest::newRow("source only") << QStringList{"e:\\S"} << QStringList() << QStringList{kNoDest};
    QTest::newRow("destination only") << QStringList() << QStringList{"d:\\X"} << QStringList{kNoSource};
}

void tst_Copy::validation()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, dests);
    QFETCH(QStringList, messages);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), "a"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    for (const QString& path : sources)
        QVERIFY(w.Check(w.sourceTree, path));
    for (const QString& path : dests)
        QVERIFY(w.Check(w.destTree, path));
    w.StartLog();

    w.Copy();

    QCOMPARE(w.boxes.texts(), messages);
    QCOMPARE(w.boxes.requests().first().caption, QStringLiteral("Tollivander"));
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK));
    QCOMPARE(w.log, QStringList());
    QVERIFY(w.progress.records.isEmpty());
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), QStringList());
}

void tst_Copy::sourceMajorOrder_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("dests");
    QTest::addColumn<QStringList>("log");

    // Drive items come in letter order, so these lists are in tree order.
    QTest::newRow("two sources, one destination")
        << QStringList{"d:\\A", "e:\\B"} << QStringList{"f:\\X"}
        << QStringList{"read d:\\A\\a.jpg", "list f:\\X", "list d:\\A",
                       "read e:\\B\\b.jpg", "list f:\\X", "list e:\\B"};
    QTest::newRow("one source, two destinations")
        << QStringList{"d:\\A"} << QStringList{"e:\\Y", "f:\\X"}
        << QStringList{"read d:\\A\\a.jpg", "list e:\\Y", "list f:\\X", "list d:\\A"};
}

void tst_Copy::sourceMajorOrder()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, dests);
    QFETCH(QStringList, log);

    Window w;
    QVERIFY(w.fx.makeFile('d', QStringLiteral("A/a.jpg"), "a"));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("B/b.jpg"), "b"));
    QVERIFY(w.fx.makeDir('f', QStringLiteral("X")));
    QVERIFY(w.fx.makeDir('e', QStringLiteral("Y")));
    for (const QString& path : sources)
        QVERIFY(w.Check(w.sourceTree, path));
    for (const QString& path : dests)
        QVERIFY(w.Check(w.destTree, path));
    w.StartLog();

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.log, log);
    QCOMPARE(w.progress.records.size(), 1);  // one window for the whole command
    for (const QString& path : dests) {
        const HTREEITEM item = w.ItemAt(w.destTree, path);
        QVERIFY(w.destTree->IsExpanded(item));
        QVERIFY(w.destTree->GetCheck(item));
    }
    // The last of each side is left selected.
    QCOMPARE(w.destTree->GetSelectedItem(), w.ItemAt(w.destTree, dests.last()));
    QCOMPARE(w.sourceTree->GetSelectedItem(), w.ItemAt(w.sourceTree, sources.last()));
    QVERIFY(w.sourceTree->IsExpanded(w.ItemAt(w.sourceTree, sources.last())));
}

// A checked folder below another checked folder loses its item when the upper
// one is listed again; it is still copied by the path it had, and its refresh
// goes to the item that stands for that path now.
void tst_Copy::nestedCheckedItems()
{
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/A/a.jpg"), "a"));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/Y/y.jpg"), "y"));
    const HTREEITEM upperSource = w.Check(w.sourceTree, QStringLiteral("e:\\S"));
    const HTREEITEM lowerSource = w.Check(w.sourceTree, QStringLiteral("e:\\S\\A"));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    const HTREEITEM lowerDest = w.Check(w.destTree, QStringLiteral("d:\\X\\Y"));
    QVERIFY(upperSource && lowerSource && lowerDest);
    w.StartLog();

    w.Copy();

    // S holds only the folder A, which its copy passes over: A is copied in
    // its own turn.
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.log, (QStringList{"list d:\\X", "list d:\\X\\Y", "list e:\\S",
                                 "read e:\\S\\A\\a.jpg", "list d:\\X",
                                 "list d:\\X\\Y", "list e:\\S\\A"}));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), QByteArray("a"));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/Y/a.jpg")), QByteArray("a"));
    QVERIFY(!w.sourceTree->IsItem(lowerSource));
    QVERIFY(!w.destTree->IsItem(lowerDest));
    const HTREEITEM a = w.ItemAt(w.sourceTree, QStringLiteral("e:\\S\\A"));
    QVERIFY(w.sourceTree->GetCheck(a));
    QVERIFY(w.sourceTree->IsExpanded(a));
    QCOMPARE(w.sourceTree->GetItemText(w.sourceTree->GetChildItem(a)), QStringLiteral("a.jpg"));
    QVERIFY(w.ItemAt(w.destTree, QStringLiteral("d:\\X\\Y\\a.jpg")));
}

// While a copy runs the progress window is up, owned by the main window and
// modal to it, and neither the main window nor Esc nor a close ends it.
void tst_Copy::progressWindowHoldsTheWindow()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(8192)));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:")));
    auto* reset = qobject_cast<QPushButton*>(w.dialog.GetDlgItem(IDC_RESET));
    QVERIFY(reset);

    QPointer<QDialog> seen;
    bool ran = false;
    QStringList problems;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        if (step != CFile::Step::read || ran)
            return 0;
        ran = true;
        seen = w.progress.current;
        auto expect = [&](bool ok, const char* what) {
            if (!ok)
                problems << QString::fromLatin1(what);
        };
        expect(seen && seen->isVisible(), "progress window shown");
        if (!seen)
            return 0;
        expect(seen->parentWidget() == &w.dialog, "owned by the main window");
        expect(seen->windowModality() != Qt::NonModal && QApplication::activeModalWidget() == seen,
               "modal to the main window");
        const auto* label = seen->findChild<QLabel*>();
        expect(label && label->text() == QLatin1String("Copying files ..."), "its text");
        // Input meant for the main window does not reach it, and nothing
        // closes either window (Esc and the close box stop the copy:
        // stopInTheMiddleOfAFolder).
        QTest::mouseClick(w.dialog.windowHandle(), Qt::LeftButton, {},
                          reset->mapTo(&w.dialog, reset->rect().center()));
        w.dialog.close();
        expect(seen && seen->isVisible(), "progress window stays");
        expect(w.dialog.isVisible(), "main window stays");
        return 0;
    });

    w.Copy();

    QVERIFY(ran);
    QCOMPARE(problems, QStringList());
    QVERIFY(!seen);
    QVERIFY(w.dialog.isVisible());
    QVERIFY(w.sourceTree->GetCheck(w.ItemAt(w.sourceTree, QStringLiteral("e:\\S"))));
    QCOMPARE(w.fx.read('d', QStringLiteral("a.jpg")), Pattern(8192));
    QCOMPARE(w.boxes.texts(), QStringList());
}

// Every copy is read back after the flush and compared with what was read
// from the card. A copy that comes back otherwise gives the destination
// message and ends the command: the next source is not copied and nothing is
// refreshed. The copies stay on disk as they are.
void tst_Copy::checkFindsBadCopies_data()
{
    QTest::addColumn<QString>("fault");

    QTest::newRow("correct copy") << "";
    QTest::newRow("the disk gives back other bytes") << "otherBytes";
    QTest::newRow("read error during the check") << "readError";
    QTest::newRow("copy changed behind the program's back") << "changed";
}

void tst_Copy::checkFindsBadCopies()
{
    QFETCH(QString, fault);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(3 * 4096 + 5)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/b.jpg"), Pattern(100)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("T/t.jpg"), "second source"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    QStringList committed;
    QStringList readBack;
    QString bad;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step == CFile::Step::commit) {
            committed << path;
            // The first copy is altered on disk once the next one is done.
            if (fault == QLatin1String("changed") && committed.size() == 2) {
                bad = committed.first();
                const QString relative = bad.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
                QFile file(w.fx.native('d', relative));
                if (file.open(QIODevice::ReadWrite)) {
                    file.seek(7);
                    file.write("X");
                }
            }
        }
        if (step != CFile::Step::readBack)
            return 0;
        if (!readBack.contains(path))
            readBack << path;
        if (bad.isEmpty() && !fault.isEmpty())
            bad = path;
        if (path != bad)
            return 0;
        if (fault == QLatin1String("otherBytes"))
            return CFile::otherBytes;
        return fault == QLatin1String("readError") ? EIO : 0;
    });

    w.Copy();

    if (fault.isEmpty()) {
        QCOMPARE(w.boxes.texts(), QStringList());
        std::sort(readBack.begin(), readBack.end());
        QCOMPARE(readBack, (QStringList{"d:\\X\\a.jpg", "d:\\X\\b.jpg", "d:\\X\\t.jpg"}));
        QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), Pattern(3 * 4096 + 5));
        QCOMPARE(w.fx.read('d', QStringLiteral("X/b.jpg")), Pattern(100));
        QCOMPARE(w.progress.records.size(), 1);
        return;
    }
    QCOMPARE(w.boxes.texts(), QStringList{kDestError + bad});
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK));
    QCOMPARE(w.progress.records.size(), 1);
    QVERIFY(w.progress.records.first().closed);
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(w.destTree->GetChildItem(w.ItemAt(w.destTree, QStringLiteral("d:\\X"))), HTREEITEM());
}

// The window paints on while the copies are read back, and says so under the
// bar; the window's own text stays.
void tst_Copy::progressWindowShowsTheCheck()
{
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(5000)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/b.jpg"), Pattern(10)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QStringList shown;
    bool looked = false;  // several reads are in flight: the first one looks
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        if (step != CFile::Step::readBack || looked || !w.progress.current)
            return 0;
        looked = true;
        const auto* phase = w.progress.current->findChild<QLabel*>(QStringLiteral("phase"));
        if (phase && QTest::qWaitFor([&] { return phase->text() == QLatin1String("Checking copy 1 of 2 ..."); }))
            shown << phase->text();
        const auto* label = w.progress.current->findChild<QLabel*>();
        shown << (label ? label->text() : QString());
        return 0;
    });

    w.dialog.CopyFolderFiles(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"));

    QCOMPARE(shown, (QStringList{"Checking copy 1 of 2 ...", "Copying files ..."}));
    QCOMPARE(w.boxes.texts(), QStringList());
}

// A source folder that cannot be listed, or whose listing breaks off, ends the
// command with the file-error box naming the folder: a copy that silently
// misses pictures would have the card erased with them.
void tst_Copy::listingFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("failingRead");  // of the folder's entries, counted over both passes; 0: none
    QTest::addColumn<int>("copied");       // files of S in d:\X afterwards
    QTest::addColumn<QString>("error");

    const QString gone = QStringLiteral("e:\\S was not found.");
    const QString broken =
        QStringLiteral("The card could not be read at e:\\S: it may be damaged, or not firmly in its reader.");
    QTest::newRow("source folder deleted after it was listed") << "deleteSource" << 0 << 0 << gone;
    QTest::newRow("card pulled out") << "pullCard" << 0 << 0 << gone;
    // S holds three files: four reads list it, the last finding the end. The
    // entry before a failing read is still copied.
    // The first twelve reads are the passes before anything is written, the
    // look for files outside the checked folders, the look-up of the card's
    // history and the one that sizes up the command; they report nothing, as
    // the copy's own passes do.
    QTest::newRow("listing breaks off while counting") << "" << 12 + 3 << 0 << broken;
    QTest::newRow("listing breaks off while copying") << "" << 12 + 4 + 2 << 1 << broken;
}

void tst_Copy::listingFailures()
{
    QFETCH(QString, setup);
    QFETCH(int, failingRead);
    QFETCH(int, copied);
    QFETCH(QString, error);

    Window w;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + QLatin1String(name), name));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("T/t.jpg"), "t"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    // T too stands in both orders a file system may list S and T in.
    QStringList order;
    for (HTREEITEM item : CollectCheckedItems(w.sourceTree))
        order << w.sourceTree->GetItemText(item);
    const bool pullCard = setup == QLatin1String("pullCard");
    const bool tFirst = order.first() == QLatin1String("T") && !pullCard;
    if (pullCard)  // whichever folder comes first is the one found gone
        error = QStringLiteral("The card was removed while e:\\%1 was being copied.").arg(order.first());
    if (setup == QLatin1String("deleteSource"))
        QVERIFY(QDir(w.fx.native('e', QStringLiteral("S"))).removeRecursively());
    if (setup == QLatin1String("pullCard"))
        QVERIFY(QDir(w.fx.native('e')).removeRecursively());
    int reads = 0;
    CFileFind::SetFaultHook([&](const QString& folder) {
        return folder == QLatin1String("e:\\S") && ++reads == failingRead ? EIO : 0;
    });
    const auto unhook = qScopeGuard([] { CFileFind::SetFaultHook({}); });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList{error});
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK | MB_ICONSTOP));
    QStringList inX = w.fx.list('d', QStringLiteral("X"));
    QCOMPARE(inX.removeAll(QStringLiteral("t.jpg")), qsizetype(tFirst));
    QCOMPARE(inX.size(), copied);
    QCOMPARE(w.progress.records.size(), 1);
    QVERIFY(w.progress.records.last().closed);
}

// Pictures kept directly in DCIM open checked as file items; each is copied
// as that one file.
void tst_Copy::checkedFilesAsSources()
{
    Window w;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/") + QLatin1String(name), name));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/b.jpg"), "from before"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\") + QLatin1String(name)));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), (QStringList{"a.jpg", "b (2).jpg", "b.jpg", "c.jpg"}));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/b.jpg")), QByteArray("from before"));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/b (2).jpg")), QByteArray("b.jpg"));
    for (const char* name : {"a.jpg", "c.jpg"})
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + QLatin1String(name)), QByteArray(name));
    // One window, its bar over the bytes of the three files.
    QCOMPARE(w.progress.records.size(), 1);
    QCOMPARE(w.progress.records.first().maximum, 1000);
}

// A source that changes while it is read (the camera still writing, a tool
// rewriting it) is no copy of anything: the destination keeps what it had.
void tst_Copy::changedSourceIsNotCopied_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("rewritten in place, same size") << "rewrite";
    QTest::newRow("grown") << "append";
}

void tst_Copy::changedSourceIsNotCopied()
{
    QFETCH(QString, change);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), Pattern(3 * 4096)));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/a.jpg"), "old content"));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    const QByteArray source = QFile::encodeName(w.fx.native('e', QStringLiteral("S/a.jpg")));
    int reads = 0;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        if (step != CFile::Step::read || ++reads != 2)
            return 0;
        if (change == QLatin1String("truncate")) {
            if (::truncate(source.constData(), 100) != 0)
                qFatal("cannot truncate the source: %s", std::strerror(errno));
        } else {
            const int fd = ::open(source.constData(), O_WRONLY | (change == QLatin1String("append") ? O_APPEND : 0));
            const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
            if (::write(fd, "x", 1) == 1 && change == QLatin1String("rewrite"))
                ::futimens(fd, later);  // a different time, however fine the clock
            ::close(fd);
        }
        return 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList{kSourceError + "e:\\S\\a.jpg"});
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK));
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), QStringList{"a.jpg"});
    QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), QByteArray("old content"));
    QVERIFY(w.progress.records.first().closed);
}

// Cameras count their files anew in each folder: a name that the command has
// already written is never written over by a later file of the command, which
// takes the next free number. What was there before the command is replaced,
// so the same command run again makes the same files.
void tst_Copy::sameNameInOneCommand_data()
{
    QTest::addColumn<int>("folders");          // 100CANON, 101CANON, ... each with IMG_0001.JPG
    QTest::addColumn<QStringList>("before");   // in d:\X
    QTest::addColumn<QStringList>("names");    // given in the order the sources are copied

    const QStringList two{"IMG_0001.JPG", "IMG_0001 (2).JPG"};
    QTest::newRow("two folders") << 2 << QStringList() << two;
    QTest::newRow("three folders") << 3 << QStringList() << QStringList{"IMG_0001.JPG", "IMG_0001 (2).JPG",
                                                                          "IMG_0001 (3).JPG"};
    QTest::newRow("beside files from before")
        << 2 << two << QStringList{"IMG_0001 (3).JPG", "IMG_0001 (4).JPG"};
    QTest::newRow("a numbered name from before")
        << 2 << QStringList{"IMG_0001 (2).JPG"} << QStringList{"IMG_0001.JPG", "IMG_0001 (3).JPG"};
}

void tst_Copy::sameNameInOneCommand()
{
    QFETCH(int, folders);
    QFETCH(QStringList, before);
    QFETCH(QStringList, names);

    Window w;
    for (int i = 0; i < folders; ++i) {
        const QString folder = QStringLiteral("DCIM/%1CANON").arg(100 + i);
        QVERIFY(w.fx.makeFile('e', folder + QStringLiteral("/IMG_0001.JPG"), folder.toUtf8()));
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    for (const QString& name : before)
        QVERIFY(w.fx.makeFile('d', QStringLiteral("X/") + name, "from before"));
    for (int i = 0; i < folders; ++i)
        QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\%1CANON").arg(100 + i)));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    // The sources are copied in the order of the tree, which is the order
    // the card lists them in.
    QStringList order;
    for (HTREEITEM item : CollectCheckedItems(w.sourceTree))
        order << QStringLiteral("DCIM/") + w.sourceTree->GetItemText(item);

    for (int run = 0; run < 2; ++run) {
        w.boxes.clear();
        w.Copy();

        QCOMPARE(w.boxes.texts(), QStringList());
        QStringList sorted = names + before;
        sorted.sort();
        QCOMPARE(w.fx.list('d', QStringLiteral("X")), sorted);
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(w.fx.read('d', QStringLiteral("X/") + names[i]), order[i].toUtf8());
        for (const QString& name : before)
            QCOMPARE(w.fx.read('d', QStringLiteral("X/") + name), QByteArray("from before"));
    }
}

// "Already written by this command" goes by the file, not by its name: where
// two names lead to one file, as "img_0001.jpg" and "IMG_0001.JPG" do on a
// card's file system, a hard link stands in for the second name here.
void tst_Copy::sameFileByAnotherName()
{
    Window w;
    QVERIFY(w.fx.makeFile('d', QStringLiteral("S/IMG_0001.JPG"), "first"));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("T/img_0001.jpg"), "second"));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("d:\\S")));
    QVERIFY(w.fx.makeDir('f', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\T")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("f:\\X")));
    const QByteArray committed = QFile::encodeName(w.fx.native('f', QStringLiteral("X/IMG_0001.JPG")));
    const QByteArray otherName = QFile::encodeName(w.fx.native('f', QStringLiteral("X/img_0001.jpg")));
    // Once the first file is in place and before the second is copied.
    bool linked = false;
    CFileFind::SetFaultHook([&](const QString& folder) {
        if (!linked && folder == QLatin1String("e:\\T"))
            linked = ::link(committed.constData(), otherName.constData()) == 0;
        return 0;
    });
    const auto unhook = qScopeGuard([] { CFileFind::SetFaultHook({}); });

    w.Copy();

    QVERIFY(linked);
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.list('f', QStringLiteral("X")), (QStringList{"IMG_0001.JPG", "img_0001 (2).jpg", "img_0001.jpg"}));
    QCOMPARE(w.fx.read('f', QStringLiteral("X/IMG_0001.JPG")), QByteArray("first"));
    QCOMPARE(w.fx.read('f', QStringLiteral("X/img_0001 (2).jpg")), QByteArray("second"));
}

void tst_Copy::caseInsensitiveDestination_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("FAT, by the kernel") << int(CardImage::vfat);
    QTest::newRow("exFAT, through FUSE") << int(CardImage::exfat);
}

// On a real file system that ignores letter case (a card image, as root).
void tst_Copy::caseInsensitiveDestination()
{
    QFETCH(int, kind);
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    CardImage card(CardImage::Kind(kind), work.path(), 8);
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    const QString mountPoint = card.mountPoint();

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), "first"));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/101CANON/img_0001.jpg"), "second"));
    DriveTable::SetDrives({{'d', QFile::encodeName(mountPoint), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(w.fx.native('e')), DRIVE_FIXED}});
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\101CANON")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:")));
    QStringList order;
    for (HTREEITEM item : CollectCheckedItems(w.sourceTree))
        order << w.sourceTree->GetItemText(item);
    const bool firstFirst = order.first() == QLatin1String("100CANON");

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    // Each name in the case of the file that took it first.
    QMap<QString, QByteArray> copied;
    for (const QString& name : QDir(mountPoint).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(mountPoint + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        copied.insert(name, file.readAll());
    }
    const QString first = firstFirst ? QStringLiteral("IMG_0001.JPG") : QStringLiteral("img_0001.jpg");
    const QString second = firstFirst ? QStringLiteral("img_0001 (2).jpg") : QStringLiteral("IMG_0001 (2).JPG");
    QStringList names{first, second};
    names.sort();
    QCOMPARE(copied.keys(), names);
    QCOMPARE(copied.value(first), QByteArray(firstFirst ? "first" : "second"));
    QCOMPARE(copied.value(second), QByteArray(firstFirst ? "second" : "first"));
}

void tst_Copy::cardAsDestination_data()
{
    caseInsensitiveDestination_data();
}

// A card as the destination, one with no unnamed files, no hard links and
// no rename that refuses to replace: every file byte-exact and none of the
// copy's temporaries left; a card file named like one of them copied and
// kept by the next copy into that folder; a second card with the same names
// kept beside the first. All of it still there once the image is checked and
// mounted again, and copying the first card again there writes nothing.
void tst_Copy::cardAsDestination()
{
    QFETCH(int, kind);
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    CardImage card(CardImage::Kind(kind), work.path(), 64);
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    const QString shoot = card.mountPoint() + QStringLiteral("/Shoot");
    QVERIFY(QDir().mkpath(shoot));

    Window w;
    // More than one write's worth, some blocks, and one block.
    const QList<int> sizes{(5 << 20) + 7, 200000, 4096};
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("IMG_000%1.JPG").arg(i + 1);
        const QByteArray a = Pattern(sizes[i]);
        QByteArray b = a;
        b[b.size() / 2] = char(~b[b.size() / 2]);  // same size, other bytes
        QVERIFY(w.fx.makeFile('e', QStringLiteral("A/") + name, a));
        QVERIFY(w.fx.makeFile('e', QStringLiteral("B/") + name, b));
        expected.insert(name, a);
        expected.insert(NativeName::Numbered(name, 2), b);
    }
    const QString cardTemporary = QStringLiteral(".tollivander-abcdefgh.tmp");
    expected.insert(cardTemporary, Pattern(123456));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("A/") + cardTemporary, expected[cardTemporary]));
    // Times as a camera's card keeps them, in whole even seconds, which every
    // one of these disks keeps as they are; the second card's a day later.
    for (const QString& folder : {QStringLiteral("A"), QStringLiteral("B")}) {
        for (const QString& name : QDir(w.fx.native('e', folder)).entryList(QDir::Files | QDir::Hidden)) {
            const time_t at = 1830000000 + (folder == QLatin1String("B") ? 86400 : 0);
            const timespec times[2] = {{at, 0}, {at, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(w.fx.native('e', folder + QLatin1Char('/') + name)).constData(),
                                times, 0)
                    == 0);
        }
    }
    DriveTable::SetDrives({{'d', QFile::encodeName(card.mountPoint()), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(w.fx.native('e')), DRIVE_FIXED}});
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\Shoot")));
    for (const QString& source : {QStringLiteral("e:\\A"), QStringLiteral("e:\\B")}) {
        ClearChecks(w.sourceTree);
        QVERIFY(w.Check(w.sourceTree, source));
        w.boxes.clear();
        w.boxes.answer(IDNO);  // the other card's folder stays where it is
        w.Copy();
        // A's files, copied by then, are not asked about with B.
        QCOMPARE(w.boxes.texts().size(), qsizetype(source.endsWith(QLatin1Char('A'))));
        if (!w.boxes.texts().isEmpty())
            QVERIFY(w.boxes.texts().first().startsWith(QLatin1String("The card also holds")));
    }

    auto compare = [&] {
        QStringList names = QDir(shoot).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        QCOMPARE(names, QStringList(expected.keys()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QFile file(shoot + QLatin1Char('/') + it.key());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.key()));
            QVERIFY2(file.readAll() == it.value(), qPrintable(it.key()));
        }
    };
    compare();
    if (QTest::currentTestFailed())
        return;
    QString fsck;
    QVERIFY2(card.Remount(&fsck), qPrintable(fsck));
    compare();
    if (QTest::currentTestFailed())
        return;

    // The first card once more, from a freshly mounted disk: every copy is
    // read from the image, found to be there, and nothing is written; B,
    // copied by now, is not asked about.
    ClearChecks(w.sourceTree);
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\A")));
    w.boxes.clear();
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    compare();
}

void tst_Copy::cardChangedDuringCopy_data()
{
    QTest::addColumn<bool>("completed");  // a.jpg is finished after it was copied
    QTest::addColumn<bool>("appeared");   // c.jpg is made during the copy
    QTest::addColumn<QString>("message");

    const QString advice = QStringLiteral(" Copy again before you erase the card.");
    QTest::newRow("nothing changed") << false << false << QString();
    QTest::newRow("a file finished after it was copied")
        << true << false
        << "The card changed during the copy: e:\\S\\a.jpg is new or was changed after it was copied." + advice;
    QTest::newRow("a file made during the copy")
        << false << true
        << "The card changed during the copy: e:\\S\\c.jpg is new or was changed after it was copied." + advice;
    QTest::newRow("both")
        << true << true
        << "The card changed during the copy: e:\\S\\a.jpg and 1 more file are new or were changed after they "
           "were copied." + advice;
}

// A card still being written when Copy is pressed (a camera on its cable):
// what it holds once the copy is done is compared with what was copied.
void tst_Copy::cardChangedDuringCopy()
{
    QFETCH(bool, completed);
    QFETCH(bool, appeared);
    QFETCH(QString, message);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/a.jpg"), "the first half"));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("S/b.jpg"), "another picture"));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    // Once a.jpg is copied, while b.jpg is being read.
    bool changed = false;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::read || changed || !path.endsWith(QLatin1String("b.jpg")))
            return 0;
        changed = true;
        if (completed) {
            QFile file(w.fx.native('e', QStringLiteral("S/a.jpg")));
            if (!file.open(QIODevice::Append) || file.write(" and the second") < 0)
                return EIO;
        }
        if (appeared && !w.fx.makeFile('e', QStringLiteral("S/c.jpg"), "new"))
            return EIO;
        return 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK | MB_ICONSTOP));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/a.jpg")), QByteArray("the first half"));
}

void tst_Copy::copiesKeepTheCardsTime_data()
{
    QTest::addColumn<int>("card");  // the destination: -1 the test's disk, else a CardImage::Kind
    QTest::addColumn<qint64>("precisionNs");

    QTest::newRow("disk") << -1 << qint64(1);
    QTest::newRow("FAT") << int(CardImage::vfat) << qint64(2000000000);
    QTest::newRow("exFAT, through FUSE") << int(CardImage::exfat) << qint64(2000000000);
}

// Each copy bears the card file's modification time, to what its file system
// keeps of it, whichever way it was written: small files made ahead, a large
// one straight to the disk. A file found there already is not touched.
void tst_Copy::copiesKeepTheCardsTime()
{
    QFETCH(int, card);
    QFETCH(qint64, precisionNs);

    QTemporaryDir work;
    std::unique_ptr<CardImage> image;
    if (card >= 0) {
        image = std::make_unique<CardImage>(CardImage::Kind(card), work.path(), 64);
        if (!image->isMounted())
            QSKIP(qPrintable(image->skipReason()));
    }
    Window w;
    const QMap<QString, int> sizes{{"IMG_0001.JPG", 1000}, {"IMG_0002.JPG", 2000}, {"IMG_0003.JPG", 3000},
                                   {"MVI_0004.MOV", (5 << 20) + 7}, {"IMG_0005.JPG", 5000}};
    // 2025-06-14 10:21:33.123456789 and a second later for each file.
    const qint64 taken = qint64(1749896493) * 1000000000 + 123456789;
    qint64 n = 0;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it, ++n) {
        QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + it.key(), Pattern(it.value())));
        const qint64 t = taken + n * 1000000000;
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(t / 1000000000), long(t % 1000000000)}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(w.fx.native('e', QStringLiteral("S/") + it.key())).constData(),
                            times, 0) == 0);
    }
    if (image)
        DriveTable::SetDrives({{'d', QFile::encodeName(image->mountPoint()), DRIVE_REMOVABLE},
                               {'e', QFile::encodeName(w.fx.native('e')), DRIVE_FIXED}});
    const QString dest = image ? image->mountPoint() + QStringLiteral("/X") : w.fx.native('d', QStringLiteral("X"));
    QVERIFY(QDir().mkpath(dest));
    // One copy there from before, of its own time, far from the card's and
    // from now: a copy written over it or into it would change that.
    QFile there(dest + QStringLiteral("/IMG_0005.JPG"));
    QVERIFY(there.open(QIODevice::WriteOnly) && there.write(Pattern(5000)) == 5000);
    there.close();
    const QByteArray thereName = QFile::encodeName(there.fileName());
    const timespec thereTimes[2] = {{0, UTIME_OMIT}, {time_t(1262304000), 0}};  // 2010-01-01
    QVERIFY(::utimensat(AT_FDCWD, thereName.constData(), thereTimes, 0) == 0);
    // Held open, so that a FUSE driver without inode numbers of its own
    // (exfat-fuse) cannot forget the file and number it anew: the number
    // under the name then changes only when another file took the name.
    const int held = ::open(thereName.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    struct stat thereBefore;
    QVERIFY(::fstat(held, &thereBefore) == 0);
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    n = 0;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it, ++n) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(dest + QLatin1Char('/') + it.key()).constData(), &st) == 0);
        const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (it.key() == QLatin1String("IMG_0005.JPG")) {
            QCOMPARE(mtime, qint64(thereBefore.st_mtim.tv_sec) * 1000000000 + thereBefore.st_mtim.tv_nsec);
            QCOMPARE(st.st_ino, thereBefore.st_ino);
            struct stat heldAfter;
            QVERIFY(::fstat(held, &heldAfter) == 0);
            QCOMPARE(heldAfter.st_ino, st.st_ino);
            QVERIFY(heldAfter.st_nlink > 0);
            QVERIFY(there.open(QIODevice::ReadOnly));
            QCOMPARE(there.readAll(), Pattern(5000));
            there.close();
            continue;
        }
        const qint64 expected = taken + n * 1000000000;
        QVERIFY2(qAbs(mtime - expected) < precisionNs,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(it.key()).arg(mtime).arg(expected)));
    }
}

// NTFS takes names only as UTF-16 text: a card's name of bytes that are no
// UTF-8 cannot be stored there (EILSEQ), and the user reads exactly that,
// with the copies before it kept and nothing half-made left.
void tst_Copy::nameTheDiskCannotStore()
{
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    CardImage disk(CardImage::ntfs, work.path(), 32);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    QVERIFY(QDir().mkpath(disk.mountPoint() + QStringLiteral("/X")));
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("A/A_0001.JPG"), Pattern(5000)));
    const QByteArray bad("bad\xff.JPG");
    const QByteArray badPath = QFile::encodeName(w.fx.native('e', QStringLiteral("A"))) + '/' + bad;
    QVERIFY(WriteRaw(badPath, Pattern(6000)));
    // A name that is no text is more than the fixture's clean-up can remove.
    const auto removeBad = qScopeGuard([&] { ::unlink(badPath.constData()); });
    DriveTable::SetDrives({{'d', QFile::encodeName(disk.mountPoint()), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(w.fx.native('e')), DRIVE_FIXED}});
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\A")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    const QString path = NativeName::Display(QStringLiteral("d:\\X\\") + NativeName::Decode(bad));
    QCOMPARE(w.boxes.texts(), QStringList({QStringLiteral("The name of ") + path + QStringLiteral(" cannot be stored on that disk.")}));
    QCOMPARE(QDir(disk.mountPoint() + QStringLiteral("/X")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("A_0001.JPG")}));
}

QTEST_MAIN(tst_Copy)
namespace {

QString ManyName(int i)
{
    return QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
}

// Every entry of a native folder, hidden ones too.
QStringList AllEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// In a folder of many files the small ones are made ahead on a second thread
// while the earlier ones are named. Among them: a large file, which is copied
// as any, a name taken by other bytes and a name taken by the same bytes.
void tst_Copy::manyFilesMixed()
{
    Window w;
    QStringList expected;
    for (int i = 0; i < 80; ++i) {
        const QByteArray bytes = i == 20 ? Pattern(3 << 20) : Pattern(500 + 7 * i);
        QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + ManyName(i), bytes));
        expected.append(ManyName(i));
    }
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/f40.jpg"), "old"));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("X/f50.jpg"), Pattern(500 + 7 * 50)));
    expected.append(QStringLiteral("f40 (2).jpg"));
    std::sort(expected.begin(), expected.end());
    const FileIdentities before = Identities(w.fx.native('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(AllEntries(w.fx.native('d', QStringLiteral("X"))), expected);
    for (int i = 0; i < 80; ++i) {
        const QString copy = i == 40 ? QStringLiteral("f40 (2).jpg") : ManyName(i);
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + copy), w.fx.read('e', QStringLiteral("S/") + ManyName(i)));
    }
    const FileIdentities after = Identities(w.fx.native('d', QStringLiteral("X")));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/f40.jpg")), QByteArray("old"));
    QCOMPARE(after.value(QStringLiteral("f40.jpg")), before.value(QStringLiteral("f40.jpg")));
    QCOMPARE(after.value(QStringLiteral("f50.jpg")), before.value(QStringLiteral("f50.jpg")));
}

void tst_Copy::failureAmongManyFiles_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");

    QTest::newRow("read error") << "read"
                                << "The card could not be read at e:\\S\\f30.jpg: it may be damaged, or not firmly "
                                   "in its reader.";
    QTest::newRow("disk full") << "write" << "The disk is full: there was no room left for d:\\X\\f30.jpg.";
    QTest::newRow("naming fails") << "commit" << "The disk could not be written at d:\\X\\f30.jpg: it may be failing.";
    QTest::newRow("changed while read") << "changed" << kSourceError + "e:\\S\\f30.jpg";
    QTest::newRow("a pipe, no file") << "pipe" << kSourceError + "e:\\S\\f30.jpg";
}

// A file that fails ends the folder there, as it would were the files copied
// one at a time: the files after it, made ahead by then, leave nothing.
void tst_Copy::failureAmongManyFiles()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);

    Window w;
    QStringList before;
    for (int i = 0; i < 60; ++i) {
        if (i == 30 && fault == QLatin1String("pipe"))
            QVERIFY(::mkfifo(QFile::encodeName(w.fx.native('e', QStringLiteral("S/f30.jpg"))).constData(), 0600) == 0);
        else
            QVERIFY(w.fx.makeFile('e', QStringLiteral("S/") + ManyName(i), Pattern(1000 + i)));
        if (i < 30)
            before.append(ManyName(i));
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\S")));
    QVERIFY(w.Check(w.destTree, QStringLiteral("d:\\X")));
    const QByteArray source = QFile::encodeName(w.fx.native('e', QStringLiteral("S/f30.jpg")));
    // On whichever thread reads or writes the file.
    std::atomic<bool> changed{false};
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        if (!path.endsWith(QLatin1String("\\f30.jpg")))
            return 0;
        if (fault == QLatin1String("changed") && step == CFile::Step::read && !changed.exchange(true)) {
            const int fd = ::open(source.constData(), O_WRONLY | O_APPEND);
            if (fd < 0 || ::write(fd, "x", 1) != 1)
                qFatal("cannot change the source: %s", std::strerror(errno));
            ::close(fd);
        }
        const bool failing = (fault == QLatin1String("read") && step == CFile::Step::read)
            || (fault == QLatin1String("write") && step == CFile::Step::write)
            || (fault == QLatin1String("commit") && step == CFile::Step::commit);
        return failing ? (step == CFile::Step::write ? ENOSPC : EIO) : 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList{error});
    QCOMPARE(AllEntries(w.fx.native('d', QStringLiteral("X"))), before);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + ManyName(i)), Pattern(1000 + i));
    QVERIFY(w.progress.records.first().closed);
}

// ~/Pictures as a link to a folder on another disk: the destination tree
// follows it and the copy lands there, byte-exact, and a second Copy writes
// nothing; the same link on the card is never walked.
void tst_Copy::intoAFolderLink_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("copiesIn");  // below the folder the link leads to

    QTest::newRow("a folder through the link") << "d:\\home\\Pictures\\2026" << "Pictures/2026";
    QTest::newRow("the link itself") << "d:\\home\\Pictures" << "Pictures";
}

void tst_Copy::intoAFolderLink()
{
    QFETCH(QString, dest);
    QFETCH(QString, copiesIn);

    QTemporaryDir otherDisk;
    QVERIFY2(otherDisk.isValid(), qPrintable(otherDisk.errorString()));
    QVERIFY(QDir(otherDisk.path()).mkpath(QStringLiteral("Pictures/2026")));
    const QString pictures = otherDisk.filePath(QStringLiteral("Pictures"));

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/a.JPG"), Pattern(300000)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/b.JPG"), Pattern(7)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("home")));
    QVERIFY(QFile::link(pictures, w.fx.native('d', QStringLiteral("home/Pictures"))));
    QVERIFY(QFile::link(pictures, w.fx.native('e', QStringLiteral("DCIM/Pictures"))));

    const HTREEITEM destItem = w.Check(w.destTree, dest);
    QVERIFY(destItem);
    QCOMPARE(TreeProbe::Image(w.destTree, w.ItemAt(w.destTree, QStringLiteral("d:\\home\\Pictures"))),
             int(IMAGE_FOLDER_LINK));
    QVERIFY(w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\100TEST")));
    // On the card the link is shown as a link and never listed.
    const HTREEITEM cardLink = w.ItemAt(w.sourceTree, QStringLiteral("e:\\DCIM\\Pictures"));
    QVERIFY(cardLink);
    QCOMPARE(TreeProbe::Image(w.sourceTree, cardLink), int(IMAGE_LINK));
    RefreshFolder(w.sourceTree, cardLink, false);
    QCOMPARE(TreeProbe::Children(w.sourceTree, cardLink).size(), 0);
    QVERIFY(!w.Check(w.sourceTree, QStringLiteral("e:\\DCIM\\Pictures\\2026")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    const QString copies = otherDisk.filePath(copiesIn);
    QCOMPARE(QDir(copies).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"a.JPG", "b.JPG"}));
    for (const QString& name : {QStringLiteral("a.JPG"), QStringLiteral("b.JPG")}) {
        QFile copy(copies + QLatin1Char('/') + name);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), w.fx.read('e', QStringLiteral("DCIM/100TEST/") + name));
    }
    QVERIFY(w.ItemAt(w.destTree, dest + QStringLiteral("\\a.JPG")));

    const FileIdentities first = Identities(copies);
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(Identities(copies), first);
    QVERIFY(QFileInfo(w.fx.native('d', QStringLiteral("home/Pictures"))).isSymLink());
}

#include "tst_copy.moc"
