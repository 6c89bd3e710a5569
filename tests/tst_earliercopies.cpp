// Copy with the card's history, in the real main window: a copy that goes on
// reads from the card only what is left, a card copied before gets only its
// new pictures when the user says so, and the files outside the checked
// folders that were copied before are not asked about again.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes depend on size and seed alone, so a test can build a picture's content again instead
// of keeping it. Unsigned arithmetic wraps without undefined behaviour. With one seed, a shorter
// result is the start of a longer one, so pictures meant to differ need different seeds.
QByteArray Content(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of the state: with a power of two as modulus, the low bits of such a
        // generator repeat after short runs.
        c = char(state >> 24);
    }
    return bytes;
}

QString CardName(int n)
{
    // Number 7 gives IMG_0007.JPG. The zero padding makes name order equal number order, which the
    // tests rely on when they compare sorted folder listings with lists built by counting.
    return QStringLiteral("IMG_%1.JPG").arg(n, 4, 10, QLatin1Char('0'));
}

QStringList Names(const QString& folder)
{
    // Hidden files are listed too, so a dot file left behind by a copy would fail the comparisons.
    // Subfolders are left out, and a folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing it with a picture's bytes fails
    // just as a wrong copy does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The main window on drives of its own, its message boxes answered, each
// read of a card file logged.
class Window {
public:
    // Other letters than the default can be passed: the test with a mounted card asks for d alone
    // and sets up e itself.
    explicit Window(std::initializer_list<char> letters = {'d', 'e'}) : fx(letters)
    {
        dialog.Create();
        sourceTree = dialog.GetTree(IDC_SOURCE_TREE);
        destTree = dialog.GetTree(IDC_DEST_TREE);
        // Logs each card file once, however many reads it takes, so the size of the list is the
        // number of files read. Only paths on e: count, which keeps the reading back of copies on
        // d: out of it. The hook returns 0 at every step.
        SetFaultHookOnUiThread([this](CFile::Step step, const QString& path) {
            if (step == CFile::Step::read && path.startsWith(QLatin1String("e:")) && !reads.contains(path))
                reads.append(path);
            return 0;
        });
    }
    // The hook captures this window, so it must be gone before the members it writes to are
    // destroyed.
    ~Window() { CFile::SetFaultHook({}); }

    // Copies the checked card folder into the one destination folder.
    void CopyInto(const QString& source, const QString& dest)
    {
        // Checks left from an earlier call are dropped first, so exactly one source and one
        // destination are checked.
        ClearChecks(sourceTree);
        ClearChecks(destTree);
        Check(sourceTree, source);
        Check(destTree, dest);
        // Cleared just before the command, so that afterwards both lists tell of this copy alone.
        // The tests look at files, boxes and verdict as soon as this method returns, and so count
        // on the command coming back only when the copy is over.
        boxes.clear();
        reads.clear();
        dialog.SendCommand(IDC_COPY);
    }
    QString Verdict() const { return dialog.GetVerdict()->Text(); }

    // The order of these members matters: settings, drives and the message box recorder are built
    // before the dialog and destroyed after it.
    ConfigFixture config;
    DriveFixture fx;
    MessageBoxRecorder boxes;
    CMainDialog dialog;
    CTreeCtrl* sourceTree = nullptr;
    CTreeCtrl* destTree = nullptr;
    QStringList reads;  // card files read, item paths

private:
    // Checks the item at an item path such as e:\DCIM\100TEST, first bringing into the tree
    // whatever part of the path it does not show yet. The folder must exist on the drive by then.
    void Check(CTreeCtrl* tree, const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'));
        if (!FindItemByPath(tree, parts.first()))
            BuildPathTree(tree, parts.first());
        // Goes down one level at a time, since a folder can only be found under a parent already
        // listed. For e:\DCIM\100TEST the prefixes are e:\DCIM and then the whole path; the drive
        // itself was handled above. Where a prefix is missing its parent is listed again, which
        // also picks up folders made after the tree was filled.
        for (qsizetype n = 2; n <= parts.size(); ++n) {
            const QString prefix = parts.mid(0, n).join(QLatin1Char('\\'));
            if (!FindItemByPath(tree, prefix))
                RefreshFolder(tree, FindItemByPath(tree, parts.mid(0, n - 1).join(QLatin1Char('\\'))), false);
        }
        const HTREEITEM item = FindItemByPath(tree, path);
        QVERIFY2(item, qPrintable(path));
        tree->SetCheck(item, true);
    }
};

}  // namespace

// Qt Test runs the private slots in the order declared. Each test builds its own Window, so no
// card, copy or history passes from one to the next.
class tst_EarlierCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameFolderAgainReadsNothing();
    void dayOneThenDayTwo();
    void reusedNamesAreNewPictures();
    void videosCopiedOnceNotAskedAgain();
    void killedCopyGoesOnFromAFuseCard();
};

// A card copied into a folder and copied there again: every copy is read
// back from the disk, none of the card's files is read.
void tst_EarlierCopies::sameFolderAgainReadsNothing()
{
    Window w;
    for (int i = 1; i <= 5; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + CardName(i), Content(3000 + i, i)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day1")));
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    QCOMPARE(w.boxes.texts(), QStringList());
    // Shows that the log works, so that the empty list after the second copy means something.
    QCOMPARE(w.reads.size(), 5);

    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.reads, QStringList());
    QVERIFY2(w.Verdict().contains(QStringLiteral("All 5 files")), qPrintable(w.Verdict()));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
}

// Ten pictures copied into Day1, three more taken, then Day2: asked once,
// Day2 gets only the new ones, and the verdict names Day1. Then one copy in
// Day1 changed and one deleted: the next Copy writes both into Day2 and says
// why.
void tst_EarlierCopies::dayOneThenDayTwo()
{
    Window w;
    // What the card should hold, by name. QMap keeps its keys sorted.
    QMap<QString, QByteArray> card;
    for (int i = 1; i <= 10; ++i)
        card.insert(CardName(i), Content(2000 + 37 * i, i));
    for (auto it = card.cbegin(); it != card.cend(); ++it)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + it.key(), it.value()));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day1")));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day2")));
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));

    for (int i = 11; i <= 13; ++i) {
        card.insert(CardName(i), Content(2000 + 37 * i, i));
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + CardName(i), card[CardName(i)]));
    }
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day2"));
    // Compares the whole list of boxes, so a second question would fail here as surely as another
    // wording.
    QCOMPARE(w.boxes.texts(),
             QStringList{QStringLiteral("10 of the 13 files on the card were copied and checked on %1 into "
                                        "d:\\Pictures\\Day1 and are still there. Copy only the 3 new files into "
                                        "d:\\Pictures\\Day2?")
                             .arg(Today())});
    QVERIFY(!(w.boxes.requests().first().type & MB_DEFBUTTON2));  // Yes is the default
    const QStringList fresh{CardName(11), CardName(12), CardName(13)};
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("Pictures/Day2"))), fresh);
    for (const QString& name : fresh)
        QCOMPARE(w.fx.read('d', QStringLiteral("Pictures/Day2/") + name), card[name]);
    // Sorted before comparing, because the order in which files are read is not what is tested.
    QStringList read = w.reads;
    read.sort();
    QCOMPARE(read, QStringList({QStringLiteral("e:\\DCIM\\100TEST\\") + fresh[0],
                                QStringLiteral("e:\\DCIM\\100TEST\\") + fresh[1],
                                QStringLiteral("e:\\DCIM\\100TEST\\") + fresh[2]}));
    QVERIFY2(w.Verdict().contains(QStringLiteral("3 new files copied to d:\\Pictures\\Day2 and checked; the other 10 "
                                                 "are in d:\\Pictures\\Day1 (checked again now).")),
             qPrintable(w.Verdict()));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));

    // Same size and time, other bytes: only reading it back tells.
    const QString changed = w.fx.native('d', QStringLiteral("Pictures/Day1/") + CardName(2));
    // Size and times are taken before the rewrite, which would otherwise leave a new modification
    // time.
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(changed).constData(), &st) == 0);
    QByteArray bytes = ReadFile(changed);
    // Flipping one bit makes the byte differ whatever it was, and the length stays. Picture 2 has
    // 2000 + 37 * 2 = 2074 bytes, so index 100 exists.
    bytes[100] = char(bytes[100] ^ 0x20);
    QVERIFY(w.fx.makeFile('d', QStringLiteral("Pictures/Day1/") + CardName(2), bytes));
    // utimensat takes the access time first, then the modification time, both with nanoseconds.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), times, 0) == 0);
    QVERIFY(QFile::remove(w.fx.native('d', QStringLiteral("Pictures/Day1/") + CardName(5))));

    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day2"));
    // Ten copies in Day1 less the changed and the deleted one leave 8; pictures 11 to 13 are in
    // Day2 already and count in neither number: 8 + 2 + 3 = 13. As picture 2 is left out of the 8,
    // the copies in Day1 have to be read before the question is put.
    QCOMPARE(w.boxes.texts(),
             QStringList{QStringLiteral("8 of the 13 files on the card were copied and checked on %1 into "
                                        "d:\\Pictures\\Day1 and are still there. Copy only the 2 new files into "
                                        "d:\\Pictures\\Day2?")
                             .arg(Today())});
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("Pictures/Day2"))),
             QStringList({CardName(2), CardName(5), CardName(11), CardName(12), CardName(13)}));
    QCOMPARE(w.fx.read('d', QStringLiteral("Pictures/Day2/") + CardName(2)), card[CardName(2)]);
    QCOMPARE(w.fx.read('d', QStringLiteral("Pictures/Day2/") + CardName(5)), card[CardName(5)]);
    read = w.reads;
    read.sort();
    // Pictures 11 to 13 must not be read from the card again, though they are on it and belong to
    // this destination.
    QCOMPARE(read, QStringList({QStringLiteral("e:\\DCIM\\100TEST\\") + CardName(2),
                                QStringLiteral("e:\\DCIM\\100TEST\\") + CardName(5)}));
    const QString verdict = w.Verdict();
    QVERIFY2(verdict.contains(CardName(2) + QStringLiteral(" copied again: its copy in d:\\Pictures\\Day1 was changed.")),
             qPrintable(verdict));
    QVERIFY2(verdict.contains(CardName(5) + QStringLiteral(" copied again: its copy in d:\\Pictures\\Day1 is gone.")),
             qPrintable(verdict));
    QVERIFY2(verdict.contains(QStringLiteral("2 new files copied to d:\\Pictures\\Day2 and checked, 3 more were there "
                                             "already; the other 8 are in d:\\Pictures\\Day1 (checked again now).")),
             qPrintable(verdict));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
}

// The camera's videos outside DCIM, copied once with Yes: the next Copy
// asks nothing about them and says the card can be erased.
// A card erased and filled again: cameras start their names anew, so the
// earlier copies of these names are of other pictures. Nothing is asked,
// every picture is copied, and no earlier copy is said to have changed.
void tst_EarlierCopies::reusedNamesAreNewPictures()
{
    Window w;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + CardName(i), Content(2000 + 37 * i, i)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day1")));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day2")));
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));

    QMap<QString, QByteArray> card;
    for (int i = 1; i <= 3; ++i) {
        // Same names, but other seeds and other sizes: picture 1 had 2037 bytes and now has 3041.
        card.insert(CardName(i), Content(3000 + 41 * i, 10 + i));
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + CardName(i), card[CardName(i)]));
    }
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day2"));
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("Pictures/Day2"))), card.keys());
    for (auto it = card.cbegin(); it != card.cend(); ++it)
        QCOMPARE(w.fx.read('d', QStringLiteral("Pictures/Day2/") + it.key()), it.value());
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
    // These are the words the verdict uses for an earlier copy that was changed or is gone.
    QVERIFY2(!w.Verdict().contains(QStringLiteral("copied again")), qPrintable(w.Verdict()));
}

void tst_EarlierCopies::videosCopiedOnceNotAskedAgain()
{
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + CardName(1), Content(5000, 1)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), Content(70000, 2)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0002.MP4"), Content(90000, 3)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Pictures/Day1")));
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    // Only DCIM\100TEST is checked, so the one box is about the two videos outside it.
    QCOMPARE(w.boxes.requests().size(), 1);
    QVERIFY(w.boxes.texts().first().contains(QStringLiteral("PRIVATE\\M4ROOT\\CLIP")));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
    // The videos land directly in Day1 beside the picture, without their card folders. C sorts
    // before I, so they come first.
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("Pictures/Day1"))),
             QStringList({QStringLiteral("C0001.MP4"), QStringLiteral("C0002.MP4"), CardName(1)}));

    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Pictures\\Day1"));
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.reads, QStringList());
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
    QVERIFY2(!w.Verdict().contains(QStringLiteral("Not copied")), qPrintable(w.Verdict()));
}

// A copy killed half-way (SIGKILL, 50 of 100 files checked), then Copy
// again from a card that logs every read: only the files not checked before
// are read, every copy is exact, and the card can be erased.
void tst_EarlierCopies::killedCopyGoesOnFromAFuseCard()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // Declared before the Window, so the card stays mounted until the window is destroyed.
    LoggingFuse card(work.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, true);
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    Window w({'d'});
    const QString dest = w.fx.native('d');
    // d keeps the fixture's folder and e becomes the mounted card. This has to come before
    // CopyInto, which looks up both drives.
    DriveTable::SetDrives({{'d', QFile::encodeName(dest), DRIVE_FIXED},
                           {'e', QFile::encodeName(card.mountPoint()), DRIVE_REMOVABLE}});
    QMap<QString, QByteArray> files;
    QVERIFY(QDir().mkpath(card.mountPoint() + QStringLiteral("/DCIM/100TEST")));
    for (int i = 1; i <= 100; ++i) {
        // Sizes run from 60997 to 159700 bytes, so the bytes left to read depend on which files
        // were checked, not just on how many.
        files.insert(CardName(i), Content(60000 + 997 * i, i));
        QFile out(card.mountPoint() + QStringLiteral("/DCIM/100TEST/") + CardName(i));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(files[CardName(i)]) == files[CardName(i)].size());
    }
    QVERIFY(QDir().mkpath(dest + QStringLiteral("/Day1")));

    // The first copy runs in a process of its own, so that the kill ends it and not the test.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must see the same folders under the same letters and keep its state where this
    // window's settings point; otherwise its record would not be there for the second copy to go
    // on from.
    env.insert(QStringLiteral("TOLLIVANDER_DRIVES"), QStringLiteral("d=%1;e=%2").arg(dest, card.mountPoint()));
    env.insert(QStringLiteral("XDG_STATE_HOME"), w.config.statePath());
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TOLLIVANDER_COPY_FOLDER),
                {QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Day1"), QStringLiteral("--record"),
                 QStringLiteral("--die-after-checked"), QStringLiteral("50")});
    QVERIFY(first.waitForStarted());
    first.write("go\n");
    QVERIFY(first.waitForFinished(120000));
    // On Unix, Qt reports CrashExit for a process ended by a signal. A child that stopped by
    // itself, even with an error code, would give NormalExit and fail here.
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const QStringList checked = QString::fromUtf8(first.readAllStandardOutput())
                                    .split(QLatin1Char('\n'))
                                    .filter(QRegularExpression(QStringLiteral("^checked ")));
    QCOMPARE(checked.size(), 50);
    QSet<QString> checkedNames;
    // Keeps what follows the last backslash, the bare file name, to match the keys of files.
    for (const QString& line : checked)
        checkedNames.insert(line.mid(line.lastIndexOf(QLatin1Char('\\')) + 1));
    qint64 unchecked = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!checkedNames.contains(it.key()))
            unchecked += it.value().size();
    }

    // The log already holds the calls made while the card was filled and first copied. Only those
    // from this position on belong to the second copy.
    const qsizetype before = card.Calls().size();
    w.CopyInto(QStringLiteral("e:\\DCIM\\100TEST"), QStringLiteral("d:\\Day1"));
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(Names(dest + QStringLiteral("/Day1")), QStringList(files.keys()));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(ReadFile(dest + QStringLiteral("/Day1/") + it.key()) == it.value(), qPrintable(it.key()));
    qint64 read = 0;
    QSet<quint64> readInodes;
    const QList<LoggingFuse::Call> calls = card.Calls();
    for (qsizetype i = before; i < calls.size(); ++i) {
        if (calls[i].call == QLatin1String("read")) {
            // For a read, the second entry of paths holds the number of bytes as text. A missing
            // entry would count as 0.
            read += calls[i].paths.value(1).toLongLong();
            readInodes.insert(calls[i].inode);
        }
    }
    // Reads are matched to files by inode, since that is what was collected from the log. One read
    // of a file checked before the kill is enough to fail.
    for (const QString& name : std::as_const(checkedNames))
        QVERIFY2(!readInodes.contains(card.InodeOf(QStringLiteral("DCIM/100TEST/") + name)), qPrintable(name));
    qInfo("read from the card: %lld bytes for %lld bytes not checked before", read, unchecked);
    // Allows 15 percent above the bytes not checked before: for 5,000,000 of them the limit is
    // 5,750,000. Multiplying before dividing keeps the integer result exact to the byte.
    QVERIFY2(read <= unchecked + unchecked * 15 / 100, qPrintable(QString::number(read)));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below.
QTEST_MAIN(tst_EarlierCopies)
#include "tst_earliercopies.moc"
