// The command line: the options as GNU programs take them, and the card a
// folder or file:// URI names, on which the real main window then opens.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "app/CommandLine.h"
#include "framework/Resource.h"
#include "app/Startup.h"

#include <QtTest>

// The tests go from text to window: how arguments are parsed, which camera folder one argument
// leads to, and which folders the window then opens with checked. No fixture is shared between
// them; each row that needs drives builds its own.
class tst_CommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void cardNamed_data();
    void cardNamed();
    void windowOpensOnTheNamedCard_data();
    void windowOpensOnTheNamedCard();
};

// An exit status of -1 means that the program goes on to open its window; such rows expect no text
// at all. Help and version end with 0 and write to standard output, while wrong options end with 2
// and write the usage to standard error.
void tst_CommandLine::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("output");  // the start of standard output
    QTest::addColumn<QString>("errors");  // the start of standard error
    QTest::addColumn<QStringList>("mentions");  // somewhere in either
    QTest::addColumn<QStringList>("cards");

    const QString usage = QStringLiteral("Usage: tollivander [options] [card...]\n");
    const QString version = QStringLiteral("Tollivander " TOLLIVANDER_VERSION "\n");
    const QStringList options{"-h, --help", "--version", "card"};
    const QString none;
    QTest::newRow("nothing") << QStringList{"tollivander"} << -1 << none << none << QStringList() << QStringList();
    QTest::newRow("--help") << QStringList{"/usr/bin/tollivander", "--help"} << 0 << usage << none << options
                            << QStringList();
    // Help wins over a card given beside it: the list of cards stays empty.
    QTest::newRow("-h") << QStringList{"tollivander", "-h", "/media/u/CARD"} << 0 << usage << none << options
                        << QStringList();
    QTest::newRow("--version") << QStringList{"tollivander", "--version"} << 0 << version << none
                               << QStringList{"GNU GPL version 3 or later"} << QStringList();
    QTest::newRow("--bogus") << QStringList{"tollivander", "--bogus"} << 2 << none
                             << "tollivander: Unknown option 'bogus'.\n" + usage << options << QStringList();
    QTest::newRow("unknown short option") << QStringList{"tollivander", "/media/u/CARD", "-x"} << 2 << none
                                          << "tollivander: Unknown option 'x'.\n" + usage << options << QStringList();
    // Only the start of the message is fixed here; the wording after the program's name is left
    // open.
    QTest::newRow("a value for --help") << QStringList{"tollivander", "--help=all"} << 2 << none
                                        << QStringLiteral("tollivander: ") << options << QStringList();
    QTest::newRow("cards") << QStringList{"tollivander", "/media/u/CARD", "file:///media/u/OTHER"} << -1 << none
                           << none << QStringList() << QStringList{"/media/u/CARD", "file:///media/u/OTHER"};
    // After "--" nothing is read as an option any more, so "--help" arrives as a card.
    QTest::newRow("a folder named like an option")
        << QStringList{"tollivander", "--", "--help"} << -1 << none << none << QStringList() << QStringList{"--help"};
}

void tst_CommandLine::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, cards);

    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(line.exitStatus, exitStatus);
    // Every text starts with an empty string, so startsWith alone would accept unexpected output
    // in rows that expect none. Comparing isEmpty on both sides closes that gap.
    QVERIFY2(line.output.startsWith(output) && line.output.isEmpty() == output.isEmpty(), qPrintable(line.output));
    QVERIFY2(line.errors.startsWith(errors) && line.errors.isEmpty() == errors.isEmpty(), qPrintable(line.errors));
    for (const QString& text : std::as_const(mentions))
        QVERIFY2((line.output + line.errors).contains(text), qPrintable(text));
    QCOMPARE(line.cards, cards);
}

void tst_CommandLine::cardNamed_data()
{
    // In the argument, "%e" stands for the native root of drive e:; an empty
    // working folder is left as it is.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("camera");

    const QString none;
    QTest::newRow("mount point") << "%e" << none << "e:\\DCIM";
    QTest::newRow("mount point, slash at the end") << "%f/" << none << "f:\\DCIM";
    QTest::newRow("folder on the card") << "%f/DCIM/100PHOTO" << none << "f:\\DCIM";
    QTest::newRow("file on the card") << "%f/DCIM/100PHOTO/P1.JPG" << none << "f:\\DCIM";
    QTest::newRow("folder outside DCIM") << "%f/MISC" << none << "f:\\DCIM";
    // The only row with a working folder: the argument has no root of its own and resolves against
    // drive f:.
    QTest::newRow("relative path") << "DCIM/100PHOTO" << "%f" << "f:\\DCIM";
    QTest::newRow("URI") << "file://%f" << none << "f:\\DCIM";
    // "%20" passes through the drive substitution untouched, because only %c, %d, %e and %f are
    // replaced. An escape such as "%c3" would be taken for drive c: and cannot be used in these
    // rows.
    QTest::newRow("URI with escapes") << "file://%f/DCIM/Day%201" << none << "f:\\DCIM";
    QTest::newRow("URI of localhost") << "file://localhost%f/DCIM" << none << "f:\\DCIM";
    QTest::newRow("URI of another host") << "file://server%f" << none << none;
    QTest::newRow("URI of another kind") << "mtp://Camera/DCIM" << none << none;
    QTest::newRow("drive without DCIM") << "%d/Pictures" << none << none;
    QTest::newRow("c: is no card") << "%c" << none << none;
    QTest::newRow("missing folder") << "%f/gone" << none << none;
    QTest::newRow("below no drive") << "/" << none << none;
    QTest::newRow("empty") << "" << none << none;
}

void tst_CommandLine::cardNamed()
{
    QFETCH(QString, argument);
    QFETCH(QString, workingFolder);
    QFETCH(QString, camera);

    // Both e: and f: hold a DCIM folder, so an answer on f: shows that the argument decided and
    // not the first card found. Drive c: has one too, which makes its row fail to name a card for
    // the drive's sake and not for want of the folder.
    DriveFixture fx({'c', 'd', 'e', 'f'});
    QVERIFY(fx.make('c', {"DCIM/100PHOTO/"}));
    QVERIFY(fx.make('d', {"Pictures/"}));
    QVERIFY(fx.make('e', {"DCIM/100PHOTO/P1.JPG"}));
    QVERIFY(fx.make('f', {"DCIM/100PHOTO/P1.JPG", "DCIM/Day 1/", "MISC/"}));
    const auto native = [&](QString text) {
        for (char letter : {'c', 'd', 'e', 'f'})
            text.replace(QStringLiteral("%") + QLatin1Char(letter), fx.native(letter));
        return text;
    };
    const QString before = QDir::currentPath();
    // Declared after the drives, so it runs before they are removed and the process is not left in
    // a deleted working folder.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    if (!workingFolder.isEmpty())
        QVERIFY(QDir::setCurrent(native(workingFolder)));

    QCOMPARE(CameraFolderNamedBy(native(argument)), camera);
}

// The expected marks are the folders inside DCIM, not DCIM itself, and 101PHOTO is among them
// although it is empty. Drive d: has no DCIM, so naming it gives an empty camera folder and the
// window falls back to e:, just as when no card is named.
void tst_CommandLine::windowOpensOnTheNamedCard_data()
{
    QTest::addColumn<char>("named");  // 0: none
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("the second card") << 'f' << QStringList{"f:\\DCIM\\200CANON"};
    QTest::newRow("the first card") << 'e' << QStringList{"e:\\DCIM\\100PHOTO", "e:\\DCIM\\101PHOTO"};
    QTest::newRow("no card: the first one found") << 'd' << QStringList{"e:\\DCIM\\100PHOTO", "e:\\DCIM\\101PHOTO"};
    // The cast is needed because the column holds char, and a plain 0 would be an int.
    QTest::newRow("none named") << char(0) << QStringList{"e:\\DCIM\\100PHOTO", "e:\\DCIM\\101PHOTO"};
}

void tst_CommandLine::windowOpensOnTheNamedCard()
{
    QFETCH(char, named);
    QFETCH(QStringList, checked);

    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e', 'f'});
    QVERIFY(fx.make('e', {"DCIM/100PHOTO/P1.JPG", "DCIM/101PHOTO/"}));
    QVERIFY(fx.make('f', {"DCIM/200CANON/IMG_0001.JPG"}));
    MessageBoxRecorder boxes;
    // Has to be set before the dialog is created, since Create is where the window opens on its
    // card.
    SetStartCameraFolder(named ? CameraFolderNamedBy(fx.native(named)) : QString());
    // The start folder outlives the dialog, so it is emptied again; otherwise the next test would
    // begin with this row's card.
    const auto forget = qScopeGuard([] { SetStartCameraFolder(QString()); });

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    QCOMPARE(TreeProbe::CheckedPaths(source), checked);
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
