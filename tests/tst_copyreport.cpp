// What the Copy command tells its user about erasing the card, on the real
// window and real files: the question before a destination without room, the
// line under the bar for the whole command, the record of checked copies that
// xxhsum reads, and the desktop notification when the command ends.

#include "NotificationServer.h"
#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "filesystem/NativeName.h"
#include "filesystem/NoLinks.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

#include <sys/mount.h>
#include <sys/stat.h>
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
    Window(std::initializer_list<char> letters = {'d', 'e'}) : fx(letters)
    {
        CFile::SetFaultHook({});
        dialog.Create();
        sourceTree = dialog.GetTree(IDC_SOURCE_TREE);
        destTree = dialog.GetTree(IDC_DEST_TREE);
        ClearChecks(sourceTree);
        ClearChecks(destTree);
    }
    ~Window() { CFile::SetFaultHook({}); }

    void Copy() { dialog.SendCommand(IDC_COPY); }

    ConfigFixture config;
    DriveFixture fx;
    MessageBoxRecorder boxes;
    CMainDialog dialog;
    CTreeCtrl* sourceTree = nullptr;
    CTreeCtrl* destTree = nullptr;
};

// A small tmpfs of its own, as a drive: a destination that fills up.
class SmallVolume {
public:
    explicit SmallVolume(qint64 bytes)
    {
        if (::geteuid() != 0) {
            m_skip = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
            m_skip = QStringLiteral("this system does not let a tmpfs be mounted");
        else
            m_mounted = true;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_dir.path()).constData());
    }
    QString skipReason() const { return m_skip; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_skip;
    bool m_mounted = false;
};

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The names of the copies a command's record lists, sorted.
QStringList RecordedNames(const QString& statePath)
{
    const QString folder = statePath + QStringLiteral("/tollivander");
    QStringList names;
    for (const QString& record : QDir(folder).entryList({QStringLiteral("*.xxh128")}, QDir::Files, QDir::Name)) {
        QFile file(folder + QLatin1Char('/') + record);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<unreadable record>")};
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                names << QFileInfo(QString::fromUtf8(line.mid(line.indexOf("  ") + 2))).fileName();
        }
    }
    names.sort();
    return names;
}

// Each file of a native folder with its inode and modification time.
QMap<QString, QPair<qint64, qint64>> Identities(const QString& folder)
{
    QMap<QString, QPair<qint64, qint64>> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        struct stat st;
        if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0)
            files.insert(info.fileName(), {qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return files;
}

}  // namespace

class tst_CopyReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roomAskedForFirst_data();
    void roomAskedForFirst();
    void lineSpeaksForTheCommand();
    void notification_data();
    void notification();
    void notificationWhenDeclined();
    void recordCheckedByXxhsum();
    void verdictCountsDisks_data();
    void verdictCountsDisks();
    void stopInTheMiddleOfAFolder_data();
    void stopInTheMiddleOfAFolder();
    void filesOutsideAskedFirst_data();
    void filesOutsideAskedFirst();
    void diskFullCountsTheCopiesOnTheDisk();
    void recordCannotBeKept_data();
    void recordCannotBeKept();
    void newlineNameNotInRecord();
    void journalCannotBeKept_data();
    void journalCannotBeKept();
    void linksOnTheCardAreNeverFollowed();
    void destinationOnTheCard_data();
    void cardFolderSwappedForALink_data();
    void plantedJournalsRemoveNothing();
    void diskPulledMidCopyIsCleanedWhenBack();
    void cardFolderSwappedForALink();
    void destinationOnTheCard();
};

void tst_CopyReport::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
    NotificationServer::Instance();  // before anything uses D-Bus
}

void tst_CopyReport::roomAskedForFirst_data()
{
    QTest::addColumn<int>("destinations");  // folders on the small volume
    QTest::addColumn<int>("fileKiB");       // each of the card's two files
    QTest::addColumn<int>("answer");        // to the question, when asked
    QTest::addColumn<bool>("asked");

    QTest::newRow("room enough") << 1 << 300 << int(IDNO) << false;
    QTest::newRow("too small, No") << 1 << 800 << int(IDNO) << true;
    QTest::newRow("too small, Yes") << 1 << 800 << int(IDYES) << true;
    QTest::newRow("two destinations on one volume add up") << 2 << 300 << int(IDNO) << true;
}

// A destination volume with less room than goes to it is asked about before
// the first file is written; No writes nothing.
void tst_CopyReport::roomAskedForFirst()
{
    QFETCH(int, destinations);
    QFETCH(int, fileKiB);
    QFETCH(int, answer);
    QFETCH(bool, asked);

    SmallVolume volume(1 << 20);
    if (!volume.skipReason().isEmpty())
        QSKIP(qPrintable(volume.skipReason()));
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(fileKiB * 1024, 1)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0002.JPG"), Pattern(fileKiB * 1024, 2)));
    QList<Drive> drives{{'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE},
                        {'f', QFile::encodeName(volume.path()), DRIVE_REMOVABLE}};
    DriveTable::SetDrives(drives);
    for (int i = 0; i < destinations; ++i)
        QVERIFY(QDir(volume.path()).mkdir(QStringLiteral("Shoot%1").arg(i + 1)));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    for (int i = 0; i < destinations; ++i)
        QVERIFY(ListAndCheck(w.destTree, QStringLiteral("f:\\Shoot%1").arg(i + 1)));
    // What was asked, and what the destination held when the question came.
    QStringList texts;
    QStringList whenAsked;
    SetMessageBoxHook([&](const MessageBoxRequest& box) {
        texts << box.text;
        if (box.text.endsWith(QLatin1String("Copy anyway?"))) {
            for (int i = 0; i < destinations; ++i)
                whenAsked += Names(volume.path() + QStringLiteral("/Shoot%1").arg(i + 1));
            return box.type == unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) ? answer : -1;
        }
        return 1;
    });

    w.Copy();

    const QStringList questions = texts.filter(QStringLiteral("Copy anyway?"));
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (!asked) {
        QCOMPARE(texts, QStringList());
        return;
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^f:\\\\Shoot1(, f:\\\\Shoot2)? needs [0-9.,]+ [kM]B, but only "
                                               "[0-9.,]+ [kM]?B is free there\\. Copy anyway\\?$"))
                 .match(questions.first())
                 .hasMatch(),
             qPrintable(questions.first()));
    QCOMPARE(questions.first().startsWith(QLatin1String("f:\\Shoot1, f:\\Shoot2 ")), destinations == 2);
    QCOMPARE(whenAsked, QStringList());  // asked before anything was written
    if (answer == IDNO) {
        QCOMPARE(texts, questions);
        for (int i = 0; i < destinations; ++i)
            QCOMPARE(Names(volume.path() + QStringLiteral("/Shoot%1").arg(i + 1)), QStringList());
    } else {
        // The copy goes on until the volume is full, and says so.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.last().startsWith(QLatin1String("The disk is full: there was no room left for f:\\Shoot1\\")),
                 qPrintable(texts.last()));
    }
}

// The line under the bar counts the bytes of the whole command, not of the
// folder: after the first of two folders it stands at that folder's share,
// and at the end at all bytes.
void tst_CopyReport::lineSpeaksForTheCommand()
{
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("A/a.jpg"), Pattern(3000, 1)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("B/b.jpg"), Pattern(5000, 2)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\A")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\B")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));
    QStringList lines;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::commit)
            return 0;
        // The file is read whole by now: the line catches up within a few
        // frames.
        // The file on its line, the figures on the next.
        const QString expected = path.endsWith(QLatin1String("a.jpg"))
            ? QStringLiteral("a.jpg: 3.0 kB of 8.0 kB")
            : QStringLiteral("b.jpg: 8.0 kB of 8.0 kB");
        QLabel* file = nullptr;
        QLabel* label = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == QLatin1String("Copying Files")) {
                file = top->findChild<QLabel*>(QStringLiteral("file"));
                label = top->findChild<QLabel*>(QStringLiteral("phase"));
            }
        }
        auto shown = [&] { return file->text() + QStringLiteral(": ") + label->text(); };
        if (file && label && QTest::qWaitFor([&] { return shown().startsWith(expected); }))
            lines << expected;
        else
            lines << (label ? shown() : QStringLiteral("<no progress window>"));
        return 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(lines, (QStringList{"a.jpg: 3.0 kB of 8.0 kB", "b.jpg: 8.0 kB of 8.0 kB"}));
}

void tst_CopyReport::notification_data()
{
    QTest::addColumn<QString>("card");  // what is special about the card
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<QStringList>("lines");  // the body's lines that are known in advance

    QTest::newRow("clean copy") << "" << "The card can be erased" << 1 << QStringList{"The card can be erased."};
    // The card failing ends the command before the first copy was checked.
    QTest::newRow("the card fails") << "readError" << "Do not erase the card" << 2
                                     << QStringList{"1 of 2 files copied and checked.",
                                                    "The card could not be read at "
                                                    "e:\\DCIM\\100CANON\\IMG_0002.JPG: it may be damaged, or "
                                                    "not firmly in its reader.",
                                                    "Do not erase the card."};
    QTest::newRow("a copy fails its check") << "badCopy" << "Do not erase the card" << 2
                                            << QStringList{"1 of 2 files copied and checked.",
                                                           "Error in copying the file to d:\\X\\IMG_0002.JPG",
                                                           "Do not erase the card."};
    // Asked whether to copy them as well, the user said No.
    QTest::newRow("videos outside DCIM")
        << "videos" << "Do not erase the card" << 2
        << QStringList{"Not copied: 2 files (3.0 MB) in e:\\PRIVATE\\M4ROOT\\CLIP",
                       "Do not erase the card: 2 files (3.0 MB) in e:\\PRIVATE\\M4ROOT\\CLIP were not copied."};
}

// When the command ends, whichever way, one notification says whether the
// card can be erased, in its title too.
void tst_CopyReport::notification()
{
    QFETCH(QString, card);
    QFETCH(QString, summary);
    QFETCH(int, urgency);
    QFETCH(QStringList, lines);
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.clear();

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(1000, 1)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0002.JPG"), Pattern(1000, 2)));
    if (card == QLatin1String("videos")) {
        QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), Pattern(1000000, 3)));
        QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0002.MP4"), Pattern(2000000, 4)));
        w.boxes.answer(IDNO);
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (!path.endsWith(QLatin1String("IMG_0002.JPG")))
            return 0;
        if (card == QLatin1String("readError") && step == CFile::Step::read)
            return EIO;
        if (card == QLatin1String("badCopy") && step == CFile::Step::readBack)
            return CFile::otherBytes;
        return 0;
    });

    w.Copy();

    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().first();
    QCOMPARE(n.appName, QStringLiteral("Tollivander"));
    QCOMPARE(n.summary, summary);
    QCOMPARE(n.urgency, urgency);
    const QStringList body = n.body.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(body.contains(line), qPrintable(n.body));
    if (card.isEmpty()) {
        QVERIFY2(QRegularExpression(QStringLiteral("^2 files \\(2\\.0 kB\\) copied to d:\\\\X and checked in \\d+ "
                                                   "seconds?: every file is on 1 disk\\.$"))
                     .match(body.first())
                     .hasMatch(),
                 qPrintable(n.body));
        QVERIFY2(n.body.contains(QStringLiteral("Record of the checked copies: ") + w.config.statePath()),
                 qPrintable(n.body));
    }
    QCOMPARE(n.body.contains(QLatin1String("Not copied:")), card == QLatin1String("videos"));
}

// "Copy anyway?" answered No: nothing was copied, and the card must stay.
void tst_CopyReport::notificationWhenDeclined()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    SmallVolume volume(64 << 10);
    if (!volume.skipReason().isEmpty())
        QSKIP(qPrintable(volume.skipReason()));
    server.clear();
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(100000, 1)));
    DriveTable::SetDrives({{'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE},
                           {'f', QFile::encodeName(volume.path()), DRIVE_REMOVABLE}});
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("f:")));
    w.boxes.answer(IDNO);

    w.Copy();

    QCOMPARE(w.boxes.texts().size(), 1);
    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().first();
    QCOMPARE(n.summary, QStringLiteral("Do not erase the card"));
    QCOMPARE(n.urgency, 2);
    const QStringList body = n.body.split(QLatin1Char('\n'));
    QCOMPARE(body.first(), QStringLiteral("0 of 1 files copied and checked."));
    QVERIFY2(body.at(1).startsWith(QLatin1String("f: needs ")) && body.at(1).endsWith(QLatin1String("is free there.")),
             qPrintable(n.body));
    QCOMPARE(body.last(), QStringLiteral("Do not erase the card."));
    QCOMPARE(Names(volume.path()), QStringList());
}

// The record lists every checked copy as xxhsum -c reads it: it passes on the
// copies as they are, and fails once one byte of a copy is changed.
void tst_CopyReport::recordCheckedByXxhsum()
{
    const QString xxhsum = QStandardPaths::findExecutable(QStringLiteral("xxhsum"));
    if (xxhsum.isEmpty())
        QSKIP("xxhsum (Debian package xxhash) is not installed");
    Window w;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_000%1.JPG").arg(i), Pattern(5000 * i, i)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("Shoot")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\Shoot")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    const QString folder = w.config.statePath() + QStringLiteral("/tollivander");
    const QStringList records = QDir(folder).entryList({QStringLiteral("*.xxh128")}, QDir::Files);
    QCOMPARE(records.size(), 1);
    const QString record = folder + QLatin1Char('/') + records.first();
    auto check = [&] {
        QProcess process;
        process.start(xxhsum, {QStringLiteral("-c"), record});
        return process.waitForFinished() ? process.exitCode() : -1;
    };
    QCOMPARE(check(), 0);

    QFile copy(w.fx.native('d', QStringLiteral("Shoot/IMG_0002.JPG")));
    QVERIFY(copy.open(QIODevice::ReadWrite));
    QVERIFY(copy.seek(4321));
    const char changed = char(~copy.peek(1).at(0));
    QVERIFY(copy.write(&changed, 1) == 1);
    copy.close();
    QCOMPARE(check(), 1);
}

void tst_CopyReport::stopInTheMiddleOfAFolder_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Stop button") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

// The Stop button, Esc or the close box while a folder is copied: the copy
// ends where it is, the file it was writing thrown away, every copy named by then is whole,
// checked and recorded, and the command says it was stopped. Copying again
// goes on where it stopped and writes nothing twice; once more, it finds
// every file there.
void tst_CopyReport::stopInTheMiddleOfAFolder()
{
    QFETCH(QString, how);
    Window w;
    const int count = 10;
    for (int i = 1; i <= count; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                              Pattern(200000 + i, i)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));
    bool clicked = false;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::read || clicked || !path.endsWith(QLatin1String("IMG_0003.JPG")))
            return 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowTitle() != QLatin1String("Copying Files"))
                continue;
            if (how == QLatin1String("escape")) {
                // To the focused control, the Stop button, as a key press goes.
                QTest::keyClick(top->focusWidget() ? top->focusWidget() : top, Qt::Key_Escape);
                clicked = true;
            } else if (how == QLatin1String("close")) {
                // Refused: the window stays until the copy has ended.
                top->close();
                clicked = top->isVisible();
            }
            for (QPushButton* button : top->findChildren<QPushButton*>()) {
                if (how == QLatin1String("button") && button->text() == QLatin1String("&Stop")) {
                    button->click();
                    clicked = true;
                }
            }
        }
        return 0;
    });

    w.Copy();

    QVERIFY(clicked);
    QCOMPARE(w.boxes.texts(), QStringList());
    // A part of the folder, the first files in name order, each whole.
    const QString dest = w.fx.native('d', QStringLiteral("X"));
    const QStringList copied = Names(dest);
    QVERIFY2(!copied.isEmpty() && copied.size() <= 3, qPrintable(copied.join(QLatin1Char(' '))));
    for (int i = 0; i < copied.size(); ++i) {
        QCOMPARE(copied.at(i), QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + copied.at(i)), Pattern(200000 + i + 1, i + 1));
    }
    QCOMPARE(RecordedNames(w.config.statePath()), copied);
    VerdictPanel* verdict = w.dialog.GetVerdict();
    QCOMPARE(verdict->Answer(), QStringLiteral("Do not erase the card."));
    QVERIFY(!verdict->CanErase());
    const QStringList lines = verdict->Text().split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("%1 of %2 files copied and checked.").arg(copied.size()).arg(count)),
             qPrintable(verdict->Text()));
    QVERIFY2(lines.contains(QStringLiteral("You stopped the copy.")), qPrintable(verdict->Text()));
    QVERIFY(verdict->accessibleName().startsWith(QLatin1String("Copy not complete.")));

    // Copying again completes the card; the copies made before stay as they
    // are.
    CFile::SetFaultHook({});
    const auto before = Identities(dest);
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(Names(dest).size(), count);
    const auto after = Identities(dest);
    for (const QString& name : copied)
        QCOMPARE(after.value(name), before.value(name));
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
    QVERIFY(verdict->Text().contains(QStringLiteral("%1 files (").arg(count)));

    // Once more: all there, nothing written.
    w.Copy();
    QCOMPARE(Identities(dest), after);
    QCOMPARE(verdict->Text().split(QLatin1Char('\n')).at(1),
             QStringLiteral("All 10 files (2.0 MB) were already in d:\\X and match the card."));
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
}

void tst_CopyReport::filesOutsideAskedFirst_data()
{
    QTest::addColumn<bool>("subFolder");  // the checked folder has one, with a file
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QString>("verdict");

    const QString clip = QStringLiteral("The card also holds 2 files (3.0 MB) outside the checked folders, in "
                                        "e:\\PRIVATE\\M4ROOT\\CLIP. Copy them as well?");
    QTest::newRow("Yes") << false << int(IDYES) << clip << QStringList{"C0001.MP4", "C0002.MP4", "IMG_0001.JPG"}
                         << "The card can be erased.";
    QTest::newRow("No") << false << int(IDNO) << clip << QStringList{"IMG_0001.JPG"}
                        << "Do not erase the card: 2 files (3.0 MB) in e:\\PRIVATE\\M4ROOT\\CLIP were not copied.";
    const QString both = QStringLiteral("The card also holds 3 files (3.0 MB) outside the checked folders, in "
                                        "e:\\PRIVATE\\M4ROOT\\CLIP and e:\\DCIM\\100CANON\\EDITED. "
                                        "Copy them as well?");
    QTest::newRow("a sub-folder too, Yes")
        << true << int(IDYES) << both << QStringList{"C0001.MP4", "C0002.MP4", "IMG_0001.JPG", "IMG_0001E.JPG"}
        << "The card can be erased.";
    QTest::newRow("a sub-folder too, No")
        << true << int(IDNO) << both << QStringList{"IMG_0001.JPG"}
        << "Do not erase the card: 3 files (3.0 MB) in e:\\PRIVATE\\M4ROOT\\CLIP and "
           "e:\\DCIM\\100CANON\\EDITED were not copied.";
}

// Videos outside DCIM: asked about once, before the first file is written,
// with No as the default; the card can be erased only once they are copied.
void tst_CopyReport::filesOutsideAskedFirst()
{
    QFETCH(bool, subFolder);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, copied);
    QFETCH(QString, verdict);

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(1000, 1)));
    if (subFolder)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/EDITED/IMG_0001E.JPG"), Pattern(1000, 2)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), Pattern(1000000, 3)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("PRIVATE/M4ROOT/CLIP/C0002.MP4"), Pattern(2000000, 4)));
    QVERIFY(w.fx.makeDir('e', QStringLiteral("System Volume Information")));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("System Volume Information/IndexerVolumeGuid"), "system"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));
    QList<MessageBoxRequest> asked;
    QStringList whenAsked;
    SetMessageBoxHook([&](const MessageBoxRequest& box) {
        asked << box;
        whenAsked = Names(w.fx.native('d', QStringLiteral("X")));
        return answer;
    });

    w.Copy();

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, question);
    QCOMPARE(asked.first().type, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    QCOMPARE(whenAsked, QStringList());
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("X"))), copied);
    for (const QString& name : copied)
        QCOMPARE(w.fx.read('d', QStringLiteral("X/") + name).size(), name.startsWith(QLatin1String("C0001"))
                     ? 1000000 : name.startsWith(QLatin1String("C0002")) ? 2000000 : 1000);
    QCOMPARE(RecordedNames(w.config.statePath()), copied);
    QCOMPARE(w.dialog.GetVerdict()->Answer(), verdict);
    QCOMPARE(w.dialog.GetVerdict()->CanErase(), answer == IDYES);
}

// The destination fills up: the verdict counts exactly the whole copies on
// the disk, and the record lists exactly them.
void tst_CopyReport::diskFullCountsTheCopiesOnTheDisk()
{
    SmallVolume volume(1 << 20);
    if (!volume.skipReason().isEmpty())
        QSKIP(qPrintable(volume.skipReason()));
    Window w;
    const int count = 12;
    for (int i = 1; i <= count; ++i)
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')),
                              Pattern(150000, i)));
    DriveTable::SetDrives({{'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE},
                           {'f', QFile::encodeName(volume.path()), DRIVE_REMOVABLE}});
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("f:")));
    w.boxes.answer(IDYES);  // copy anyway

    w.Copy();

    QCOMPARE(w.boxes.texts().size(), 2);
    QVERIFY2(w.boxes.texts().last().startsWith(QLatin1String("The disk is full: there was no room left for f:\\IMG_")),
             qPrintable(w.boxes.texts().last()));
    QStringList whole;
    for (const QString& name : Names(volume.path())) {
        QFile copy(volume.path() + QLatin1Char('/') + name);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const int i = name.mid(4, 4).toInt();
        QVERIFY2(copy.readAll() == Pattern(150000, i), qPrintable(name));  // no partial file either
        whole << name;
    }
    QVERIFY(whole.size() > 1 && whole.size() < count);
    QCOMPARE(RecordedNames(w.config.statePath()), whole);
    const QString text = w.dialog.GetVerdict()->Text();
    QVERIFY2(text.split(QLatin1Char('\n')).contains(
                 QStringLiteral("%1 of %2 files copied and checked.").arg(whole.size()).arg(count)),
             qPrintable(text));
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("Do not erase the card."));
}

void tst_CopyReport::recordCannotBeKept_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("cause");  // how the line ends, after the state folder's path

    QTest::newRow("state folder is a file") << "file" << " contains an invalid path.";
    QTest::newRow("state disk full") << "full" << ".";
}

// A record that cannot be written, flushed and read back is never named:
// the notification says there is none, and why, and the copies still count.
void tst_CopyReport::recordCannotBeKept()
{
    QFETCH(QString, state);
    QFETCH(QString, cause);
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.clear();
    Window w;
    std::unique_ptr<SmallVolume> volume;
    QString stateHome = w.config.path() + QStringLiteral("/state-is-a-file");
    QString folder = stateHome + QStringLiteral("/tollivander");
    if (state == QLatin1String("file")) {
        QVERIFY(WriteRaw(QFile::encodeName(stateHome), "not a folder"));
    } else {
        volume = std::make_unique<SmallVolume>(256 << 10);
        if (!volume->skipReason().isEmpty())
            QSKIP(qPrintable(volume->skipReason()));
        stateHome = volume->path();
        folder = stateHome + QStringLiteral("/tollivander");
        QVERIFY(QDir().mkpath(folder));
        QFile filler(stateHome + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(3000, 1)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().first();
    const QStringList body = n.body.split(QLatin1Char('\n'));
    const QString expected = QStringLiteral("No record of the checked copies could be kept: ")
        + (state == QLatin1String("full") ? QStringLiteral("Disk full while accessing ") + folder + cause
                                          : stateHome + QStringLiteral("/tollivander") + cause);
    QVERIFY2(body.contains(expected), qPrintable(n.body + QStringLiteral("\nexpected: ") + expected));
    QVERIFY2(!n.body.contains(QLatin1String("Record of the checked copies:")), qPrintable(n.body));
    QCOMPARE(body.last(), QStringLiteral("The card can be erased."));
    // Nothing half-written stays behind in the state folder.
    if (volume)
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// xxhsum 0.8.1 cannot check a name with a line break and would pass over its
// line in silence: that copy is left out of the record and named.
void tst_CopyReport::newlineNameNotInRecord()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.clear();
    Window w;
    const QByteArray name("IMG\n0002.JPG");
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(3000, 1)));
    QVERIFY(WriteRaw(QFile::encodeName(w.fx.native('e', QStringLiteral("DCIM/100CANON"))) + '/' + name, Pattern(4000, 2)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().first();
    const QString copy = NativeName::Display(QStringLiteral("d:\\X\\") + NativeName::Decode(name));
    QVERIFY2(n.body.contains(QStringLiteral("Not in the record, as xxhsum cannot check a name with a line break: ") + copy),
             qPrintable(n.body));
    const QString folder = w.config.statePath() + QStringLiteral("/tollivander");
    const QStringList records = QDir(folder).entryList({QStringLiteral("*.xxh128")}, QDir::Files);
    QCOMPARE(records.size(), 1);
    QVERIFY2(n.body.contains(QStringLiteral("Record of the checked copies: ") + folder + QLatin1Char('/') + records.first()),
             qPrintable(n.body));
    QFile record(folder + QLatin1Char('/') + records.first());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray lines = record.readAll();
    QCOMPARE(lines.count('\n'), 1);
    QVERIFY(lines.endsWith("/X/IMG_0001.JPG\n"));
}

void tst_CopyReport::journalCannotBeKept_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("copied anyway") << int(IDYES);
    QTest::newRow("not copied") << int(IDNO);
}

// A destination without unnamed files writes under temporary names, which
// only the journal tells apart after a crash: with no folder of the user's
// own to keep it in, the user hears so before the first file is written.
void tst_CopyReport::journalCannotBeKept()
{
    QFETCH(int, answer);
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    QTemporaryDir work;
    LoggingFuse fuse(work.path(), LoggingFuse::withoutLinks);
    if (!fuse.isMounted())
        QSKIP(qPrintable(fuse.skipReason()));
    server.clear();
    Window w;
    const QString file = w.config.path() + QStringLiteral("/a-file");
    QVERIFY(WriteRaw(QFile::encodeName(file), "not a folder"));
    for (const char* name : {"XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(file));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), Pattern(3000, 1)));
    DriveTable::SetDrives({{'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE},
                           {'f', QFile::encodeName(fuse.mountPoint()), DRIVE_REMOVABLE}});
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("f:")));
    w.boxes.answer(answer);

    w.Copy();

    const QString said = QStringLiteral("The list of unfinished copies cannot be kept: ") + file
        + QStringLiteral("/tollivander/temporaries contains an invalid path. A copy cut off may leave hidden files in f:.");
    QCOMPARE(w.boxes.texts(), QStringList({said + QStringLiteral(" Copy anyway?")}));
    QCOMPARE(Names(fuse.mountPoint()), answer == IDYES ? QStringList({QStringLiteral("IMG_0001.JPG")}) : QStringList());
    QTRY_COMPARE(server.received().size(), 1);
    const QStringList body = server.received().first().body.split(QLatin1Char('\n'));
    QCOMPARE(body.contains(said), answer != IDYES);
}

// A link on the card may lead anywhere: to a file of the system, up out of
// the card, to a folder of keys, or nowhere. None is followed at any step,
// none ends the copy, and the notification names each.
void tst_CopyReport::linksOnTheCardAreNeverFollowed()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.clear();
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("keys"))));
    for (const char* name : {"passwd", "keys/id_rsa"}) {
        QFile file(outside.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("secret");
    }

    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/IMG_0001.JPG"), Pattern(3000, 1)));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/IMG_0002.JPG"), Pattern(5000, 2)));
    const QString folder = w.fx.native('e', QStringLiteral("DCIM/100TEST"));
    // The relative link climbs from the card's root into the fixture's other
    // drives, the way ../ leaves a card mounted beside other volumes.
    QVERIFY(w.fx.makeFile('d', QStringLiteral("elsewhere.JPG"), "not the card's"));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("passwd")), folder + QStringLiteral("/evil.JPG")));
    QVERIFY(::symlink("../../../d/elsewhere.JPG", QFile::encodeName(folder + QStringLiteral("/up.JPG")).constData()) == 0);
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/gone.JPG"), folder + QStringLiteral("/dangling.JPG")));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("keys")), w.fx.native('e', QStringLiteral("DCIM/101LINK"))));
    QCOMPARE(w.fx.read('e', QStringLiteral("DCIM/100TEST/up.JPG")), QByteArray("not the card's"));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));

    // The card as the start shows it: every folder checked, the folder link
    // shown as a link and left unchecked, and not walked when refreshed.
    const HTREEITEM dcim = ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM"));
    QVERIFY(dcim);
    w.sourceTree->SetCheck(dcim, false);
    RefreshFolder(w.sourceTree, dcim, true);
    const HTREEITEM linkItem = FindItemByPath(w.sourceTree, QStringLiteral("e:\\DCIM\\101LINK"));
    QVERIFY(linkItem);
    QCOMPARE(TreeProbe::Image(w.sourceTree, linkItem), int(IMAGE_LINK));
    QVERIFY(!w.sourceTree->GetCheck(linkItem));
    QCOMPARE(TreeProbe::Image(w.sourceTree, FindItemByPath(w.sourceTree, QStringLiteral("e:\\DCIM\\100TEST"))),
             int(IMAGE_FOLDER_CLOSED));
    RefreshFolder(w.sourceTree, linkItem, false);
    QCOMPARE(TreeProbe::Children(w.sourceTree, linkItem).size(), 0);
    QCOMPARE(TreeProbe::CheckedPaths(w.sourceTree), QStringList({QStringLiteral("e:\\DCIM\\100TEST")}));
    // Checked by hand, the folder link still is not walked.
    w.sourceTree->SetCheck(linkItem, true);
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));

    // Nothing outside the card is read: every file the copy opens is one of
    // the card's two pictures, or their copies.
    QStringList touched;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::created && step != CFile::Step::reserved)
            touched << path.section(QLatin1Char('\\'), -1);
        return 0;
    });

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.fx.list('d', QStringLiteral("X")), QStringList({QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG")}));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/IMG_0002.JPG")), Pattern(5000, 2));
    touched.removeDuplicates();
    touched.sort();
    QCOMPARE(touched, QStringList({QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG")}));

    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().first();
    QCOMPARE(n.summary, QStringLiteral("The card can be erased"));
    const QStringList body = n.body.split(QLatin1Char('\n'));
    QVERIFY2(body.contains(QStringLiteral("4 links on the card were not copied: e:\\DCIM\\100TEST\\dangling.JPG, "
                                          "e:\\DCIM\\100TEST\\evil.JPG, e:\\DCIM\\100TEST\\up.JPG, "
                                          "e:\\DCIM\\101LINK")),
             qPrintable(n.body));
    QVERIFY2(body.first().startsWith(QLatin1String("2 files (8.0 kB) copied to d:\\X")), qPrintable(n.body));
    QVERIFY2(!n.body.contains(QLatin1String("Not copied:")), qPrintable(n.body));
}

void tst_CopyReport::destinationOnTheCard_data()
{
    QTest::addColumn<QString>("way");  // how the folder of the card is reached: "drive", "link", "bind"
    QTest::addColumn<bool>("besideADisk");
    QTest::addColumn<int>("answer");
    QTest::newRow("alone, Yes") << "drive" << false << int(IDYES);
    QTest::newRow("alone, No") << "drive" << false << int(IDNO);
    QTest::newRow("beside a disk, Yes") << "drive" << true << int(IDYES);
    QTest::newRow("beside a disk, No") << "drive" << true << int(IDNO);
    QTest::newRow("through a link, beside a disk") << "link" << true << int(IDYES);
    QTest::newRow("through a bind mount") << "bind" << false << int(IDYES);
}

// A destination on the card's own file system: asked about before anything
// is written, No the default; copied to all the same, it holds no copy that
// counts, and the card is never said to be erasable.
void tst_CopyReport::destinationOnTheCard()
{
    QFETCH(QString, way);
    QFETCH(bool, besideADisk);
    QFETCH(int, answer);
    std::optional<SmallVolume> cardVolume;
    if (way == QLatin1String("bind")) {
        cardVolume.emplace(16 << 20);
        if (!cardVolume->skipReason().isEmpty())
            QSKIP(qPrintable(cardVolume->skipReason()));
    }
    Window w;
    if (cardVolume) {
        DriveTable::SetDrives({{'d', QFile::encodeName(w.fx.native('d')), DRIVE_FIXED},
                               {'e', QFile::encodeName(cardVolume->path()), DRIVE_REMOVABLE}});
        UpdateDriveItems(w.sourceTree);
        UpdateDriveItems(w.destTree);
    }
    const QString cardRoot = cardVolume ? cardVolume->path() : w.fx.native('e');
    QVERIFY(QDir().mkpath(cardRoot + QStringLiteral("/DCIM/100CANON")));
    QVERIFY(QDir().mkpath(cardRoot + QStringLiteral("/BACKUP")));
    for (int i = 1; i <= 2; ++i) {
        QFile file(cardRoot + QStringLiteral("/DCIM/100CANON/IMG_000%1.JPG").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Pattern(3000 * i, i));
    }
    QString onCard = QStringLiteral("e:\\BACKUP");
    bool bound = false;
    const auto unbind = qScopeGuard([&] {
        if (bound)
            ::umount(QFile::encodeName(w.fx.native('d', QStringLiteral("B"))).constData());
    });
    if (way == QLatin1String("link")) {
        QVERIFY(QFile::link(cardRoot + QStringLiteral("/BACKUP"), w.fx.native('d', QStringLiteral("L"))));
        onCard = QStringLiteral("d:\\L");
    } else if (way == QLatin1String("bind")) {
        QVERIFY(w.fx.makeDir('d', QStringLiteral("B")));
        QVERIFY(::mount(QFile::encodeName(cardRoot + QStringLiteral("/BACKUP")).constData(),
                        QFile::encodeName(w.fx.native('d', QStringLiteral("B"))).constData(), nullptr, MS_BIND,
                        nullptr) == 0);
        bound = true;
        onCard = QStringLiteral("d:\\B");
    }
    QVERIFY(w.fx.makeDir('d', QStringLiteral("S")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, onCard));
    if (besideADisk)
        QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\S")));
    QList<MessageBoxRequest> asked;
    QStringList whenAsked;
    SetMessageBoxHook([&](const MessageBoxRequest& box) {
        asked << box;
        whenAsked = Names(cardRoot + QStringLiteral("/BACKUP")) + Names(w.fx.native('d', QStringLiteral("S")));
        return answer;
    });

    w.Copy();

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, onCard + QStringLiteral(" is on the card itself: copies there are lost when the "
                                                         "card is erased. Copy there anyway?"));
    QCOMPARE(asked.first().type, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    QCOMPARE(whenAsked, QStringList());
    const QStringList copied = answer == IDYES ? QStringList{"IMG_0001.JPG", "IMG_0002.JPG"} : QStringList();
    QCOMPARE(Names(cardRoot + QStringLiteral("/BACKUP")), copied);
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("S"))), besideADisk ? copied : QStringList());
    VerdictPanel* verdict = w.dialog.GetVerdict();
    QVERIFY(!verdict->CanErase());
    QCOMPARE(verdict->Answer(), QStringLiteral("Do not erase the card."));
    const QStringList lines = verdict->Text().split(QLatin1Char('\n'));
    QVERIFY2(!verdict->Text().contains(QLatin1String("can be erased")), qPrintable(verdict->Text()));
    if (answer == IDNO) {
        // Nothing was counted yet: no figures.
        QCOMPARE(lines, QStringList({QStringLiteral("Do not erase the card."),
                                     QStringLiteral("Not copied: %1 is on the card itself.").arg(onCard)}));
        return;
    }
    QVERIFY2(lines.contains(onCard + QStringLiteral(" is on the card itself: its copies are lost when the card is "
                                                    "erased.")),
             qPrintable(verdict->Text()));
    if (besideADisk)
        QVERIFY2(lines.contains(QStringLiteral("2 files (9.0 kB) copied to d:\\S and checked: every file is on 1 disk.")),
                 qPrintable(verdict->Text()));
}

void tst_CopyReport::cardFolderSwappedForALink_data()
{
    QTest::addColumn<bool>("walk");  // one component at a time, as without openat2
    QTest::newRow("openat2") << false;
    QTest::newRow("without openat2") << true;
}

// The card's DCIM swapped for a link to a folder off the card after the card
// was listed and checked: nothing from off the card is copied, and the card
// is not said to be erasable.
void tst_CopyReport::cardFolderSwappedForALink()
{
    QFETCH(bool, walk);
    Fs::SetWalkWithoutOpenat2(walk);
    const auto restore = qScopeGuard([] { Fs::SetWalkWithoutOpenat2(false); });
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    Window w;
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/IMG_0001.JPG"), Pattern(3000, 1)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100TEST")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("DCIM/100TEST"))));
    {
        QFile off(outside.filePath(QStringLiteral("DCIM/100TEST/IMG_0001.JPG")));
        QVERIFY(off.open(QIODevice::WriteOnly));
        off.write("not the card's");
    }
    QVERIFY(QDir().rename(w.fx.native('e', QStringLiteral("DCIM")), outside.filePath(QStringLiteral("card DCIM"))));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("DCIM")), w.fx.native('e', QStringLiteral("DCIM"))));
    QStringList read;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString& path) {
        if (step == CFile::Step::read)
            read << path;
        return 0;
    });

    w.Copy();

    QCOMPARE(read, QStringList());
    QCOMPARE(Names(w.fx.native('d', QStringLiteral("X"))), QStringList());
    QCOMPARE(w.boxes.requests().size(), 1);
    QCOMPARE(w.boxes.requests().first().type, unsigned(MB_OK | MB_ICONSTOP));
    QVERIFY(!w.dialog.GetVerdict()->CanErase());
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("Do not erase the card."));
}

// Journals put where the program keeps its own, naming the user's files:
// empty files, a file named like a temporary, in folders no copy wrote to, a
// reservation of another file than the one named, a pipe among them, garbage
// and a line cut short. Nothing of the user's is removed, every such journal
// stays, and the Copy ends as it would without them.
void tst_CopyReport::plantedJournalsRemoveNothing()
{
    Window w;
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray keys = QFile::encodeName(home.filePath(QStringLiteral("authorized_keys")));
    const QByteArray flag = QFile::encodeName(home.filePath(QStringLiteral("empty-flag")));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("Mine/IMG_9999.JPG")));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("Mine/.tollivander-ZzZzZzZz.tmp"), "mine!"));
    QVERIFY(w.fx.makeFile('d', QStringLiteral("Mine/.tollivander-YyYyYyYy.tmp"), "mine too"));
    QVERIFY(WriteRaw(keys, QByteArray()) && WriteRaw(flag, QByteArray()));
    const QByteArray mine = QFile::encodeName(w.fx.native('d', QStringLiteral("Mine")));
    const QByteArray picture = mine + "/IMG_9999.JPG";
    const QString journals = w.config.statePath() + QStringLiteral("/tollivander/temporaries");
    QVERIFY(QDir().mkpath(journals));
    QVERIFY(QFile::setPermissions(journals, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    struct stat pictureStatus;
    QVERIFY(::stat(picture.constData(), &pictureStatus) == 0);
    const QMap<QString, QByteArray> planted{
        // As an older journal reads: no folder it names was written to.
        {"1-aaaaaaaa.journal", "reserved " + keys + "\nreserved " + flag + "\nreserved " + picture + "\n" + mine
                                   + "/.tollivander-ZzZzZzZz.tmp\n"},
        // Well formed, but the file there is not the one it made.
        {"2-bbbbbbbb.journal", "folder " + mine + "\nreserved " + picture + "\nmade "
                                   + QByteArray::number(quint64(pictureStatus.st_dev)) + ' '
                                   + QByteArray::number(quint64(pictureStatus.st_ino) + 1) + " 1000 " + picture + "\n"},
        {"3-cccccccc.journal", "folder " + mine + "\n\xff\xfe garbage \x01\n" + mine + "/.tollivander-ZzZzZzZz.tmp\n"},
        // The last line cut short names the whole path of a temporary.
        {"4-dddddddd.journal", "folder " + mine + "\n" + mine + "/.tollivander-YyYyYyYy.tmp"},
        {"5-eeeeeeee.journal", "folder " + mine + "/../Mine\n" + mine + "/../Mine/.tollivander-ZzZzZzZz.tmp\n"},
    };
    for (auto it = planted.cbegin(); it != planted.cend(); ++it)
        QVERIFY(WriteRaw(QFile::encodeName(journals + QLatin1Char('/') + it.key()), it.value()));
    QVERIFY(::mkfifo(QFile::encodeName(journals + QStringLiteral("/6-ffffffff.journal")).constData(), 0600) == 0);
    // A link to a journal that would act: never read.
    QVERIFY(WriteRaw(QFile::encodeName(home.filePath(QStringLiteral("7.journal"))),
                     "folder " + mine + "\n" + mine + "/.tollivander-ZzZzZzZz.tmp\n"));
    QVERIFY(QFile::link(home.filePath(QStringLiteral("7.journal")), journals + QStringLiteral("/7-gggggggg.journal")));
    QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/IMG_0001.JPG"), Pattern(3000, 1)));
    QVERIFY(w.fx.makeDir('d', QStringLiteral("X")));
    const QStringList before = DiskSnapshot(w.fx.native('d')) + DiskSnapshot(home.path());
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100TEST")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\X")));

    w.Copy();

    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
    QCOMPARE(w.fx.read('d', QStringLiteral("X/IMG_0001.JPG")), Pattern(3000, 1));
    QVERIFY(QFile::remove(w.fx.native('d', QStringLiteral("X/IMG_0001.JPG"))));
    QCOMPARE(DiskSnapshot(w.fx.native('d')) + DiskSnapshot(home.path()), before);
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        QFile journal(journals + QLatin1Char('/') + it.key());
        QVERIFY2(journal.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QCOMPARE(journal.readAll(), it.value());
    }
    QVERIFY(QFileInfo(journals + QStringLiteral("/6-ffffffff.journal")).exists());
    QVERIFY(QFileInfo(journals + QStringLiteral("/7-gggggggg.journal")).isSymLink());
}

// A disk pulled out while a copy names its files on it, one Copy while it is
// away, and the disk plugged back: the next Copy removes what the cut copy
// left (its temporaries, and the empty file that reserved a name) and the
// picture gets its own name; no temporary, no empty file, no second name.
void tst_CopyReport::diskPulledMidCopyIsCleanedWhenBack()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    LoggingFuse disk(work.path(), LoggingFuse::withoutLinks);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    Window w;
    QStringList names;
    for (int i = 1; i <= 8; ++i) {
        names << QStringLiteral("IMG_000%1.JPG").arg(i);
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100TEST/") + names.last(), Pattern(200000 + i, i)));
    }
    QVERIFY(QDir().mkpath(disk.mountPoint() + QStringLiteral("/Shoot")));
    DriveTable::SetDrives({{'d', QFile::encodeName(disk.mountPoint()), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE}});
    UpdateDriveItems(w.sourceTree);
    UpdateDriveItems(w.destTree);
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100TEST")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\Shoot")));
    int reserved = 0;
    SetFaultHookOnUiThread([&](CFile::Step step, const QString&) {
        if (step != CFile::Step::reserved || ++reserved != 3)
            return 0;
        disk.Pull();
        return EIO;
    });
    w.Copy();
    CFile::SetFaultHook({});
    QCOMPARE(reserved, 3);
    QVERIFY(!w.dialog.GetVerdict()->CanErase());
    const QString shoot = disk.backing() + QStringLiteral("/Shoot");
    const QStringList left = Names(shoot);
    QVERIFY2(left.filter(QStringLiteral(".tollivander-")).size() > 0, qPrintable(left.join(QLatin1Char(' '))));
    QVERIFY2(left.contains(QStringLiteral("IMG_0003.JPG")), qPrintable(left.join(QLatin1Char(' '))));

    // Away: the Copy fails, and what the cut copy left is still known.
    w.boxes.clear();
    w.Copy();
    QVERIFY(!w.boxes.texts().isEmpty());
    QCOMPARE(Names(shoot), left);

    QVERIFY(disk.PlugBack());
    w.boxes.clear();
    w.Copy();
    QCOMPARE(w.boxes.texts(), QStringList());
    QCOMPARE(w.dialog.GetVerdict()->Answer(), QStringLiteral("The card can be erased."));
    QCOMPARE(Names(shoot).join(QLatin1Char(' ')), names.join(QLatin1Char(' ')));
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(w.fx.read('e', QStringLiteral("DCIM/100TEST/") + names[i - 1]).size(), QFileInfo(shoot + QLatin1Char('/') + names[i - 1]).size());
}

QTEST_MAIN(tst_CopyReport)
// Into two destinations: the verdict counts the disks that hold every file,
// two folders on one disk as one, and names a destination that filled up
// half-way while the other got every file.
void tst_CopyReport::verdictCountsDisks_data()
{
    QTest::addColumn<QString>("backup");     // the second destination
    QTest::addColumn<qint64>("backupRoom");  // of the tmpfs f:, 0 for none
    QTest::addColumn<QStringList>("lines");

    const QString card = QStringLiteral("3 files (1.2 MB) copied to ");
    QTest::newRow("the disk and a tmpfs")
        << "f:\\Backup" << qint64(8 << 20)
        << QStringList{card + "d:\\Shoot and f:\\Backup and checked: every file is on 2 disks.",
                       "The card can be erased."};
    QTest::newRow("two folders on one disk")
        << "d:\\Backup" << qint64(0)
        << QStringList{card + "d:\\Backup and d:\\Shoot and checked: every file is on 1 disk.",
                       "The card can be erased."};
    QTest::newRow("the backup fills up half-way")
        << "f:\\Backup" << qint64(600 << 10)
        << QStringList{card + "d:\\Shoot and checked: every file is on 1 disk.",
                       "d:\\Shoot: all 3 files, checked.", "f:\\Backup: 1 of 3, the disk is full.",
                       "Do not erase the card."};
}

void tst_CopyReport::verdictCountsDisks()
{
    QFETCH(QString, backup);
    QFETCH(qint64, backupRoom);
    QFETCH(QStringList, lines);
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    std::optional<SmallVolume> volume;
    if (backupRoom > 0) {
        volume.emplace(backupRoom);
        if (!volume->skipReason().isEmpty())
            QSKIP(qPrintable(volume->skipReason()));
    }
    server.clear();
    Window w;
    QList<QByteArray> card;
    for (int i = 1; i <= 3; ++i) {
        card << Pattern(400 * 1000, i);
        QVERIFY(w.fx.makeFile('e', QStringLiteral("DCIM/100CANON/IMG_000%1.JPG").arg(i), card.last()));
    }
    QList<Drive> drives{{'d', QFile::encodeName(w.fx.native('d')), DRIVE_FIXED},
                        {'e', QFile::encodeName(w.fx.native('e')), DRIVE_REMOVABLE}};
    if (volume)
        drives.append({'f', QFile::encodeName(volume->path()), DRIVE_REMOVABLE});
    DriveTable::SetDrives(drives);
    UpdateDriveItems(w.destTree);
    auto native = [&](const QString& item) {
        const QString relative = item.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return item.startsWith(QLatin1Char('f')) ? volume->path() + QLatin1Char('/') + relative
                                                 : w.fx.native('d', relative);
    };
    QVERIFY(QDir().mkpath(native(QStringLiteral("d:\\Shoot"))));
    QVERIFY(QDir().mkpath(native(backup)));
    QVERIFY(ListAndCheck(w.sourceTree, QStringLiteral("e:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(w.destTree, QStringLiteral("d:\\Shoot")));
    QVERIFY(ListAndCheck(w.destTree, backup));
    QStringList texts;
    SetMessageBoxHook([&](const MessageBoxRequest& box) {
        texts << box.text;
        return box.text.endsWith(QLatin1String("Copy anyway?")) ? int(IDYES) : 1;
    });

    w.Copy();

    QTRY_COMPARE(server.received().size(), 1);
    const QStringList body = server.received().first().body.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(body.contains(line), qPrintable(body.join(QLatin1Char('\n'))));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(w.fx.read('d', QStringLiteral("Shoot/IMG_000%1.JPG").arg(i)), card[i - 1]);
    // The record lists every checked copy, of each destination.
    const QString recordLine = body.filter(QStringLiteral("Record of the checked copies: ")).value(0);
    QFile record(recordLine.mid(recordLine.indexOf(QLatin1String(": ")) + 2));
    QVERIFY2(record.open(QIODevice::ReadOnly), qPrintable(recordLine));
    const int recorded = int(record.readAll().count('\n'));
    if (lines.last() == QLatin1String("The card can be erased.")) {
        QCOMPARE(recorded, 6);
        QCOMPARE(texts, QStringList());
        for (int i = 1; i <= 3; ++i) {
            QFile copy(native(backup) + QStringLiteral("/IMG_000%1.JPG").arg(i));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), card[i - 1]);
        }
        return;
    }
    // Asked first; the backup full, the copy went on with no box, and the
    // verdict tells it.
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().endsWith(QLatin1String("Copy anyway?")));
    QCOMPARE(Names(native(backup)), QStringList{"IMG_0001.JPG"});
    QCOMPARE(recorded, 3 + 1);
}

#include "tst_copyreport.moc"
