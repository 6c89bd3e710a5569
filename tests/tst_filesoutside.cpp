// The files of a card that no checked folder copies, and the lines that name
// their folders.

#include "TestSupport.h"
#include "copy/FilesOutside.h"

#include <QtTest>

namespace {

// "path files bytes" for each folder found, in the order given.
QStringList Described(const QList<FolderOutside>& folders)
{
    // Flattens the found folders into strings, so one QCOMPARE checks path, count, size and order
    // together. A folder e:\MISC with one file of 200 bytes becomes "e:\MISC 1 200".
    QStringList lines;
    for (const FolderOutside& folder : folders)
        lines << QStringLiteral("%1 %2 %3").arg(folder.itemPath).arg(folder.files).arg(folder.bytes);
    return lines;
}

}  // namespace

// Qt Test runs each test function once per row of its _data partner, so a new case is a new row
// and the function bodies stay as they are.
class tst_FilesOutside : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row. notCopiedLines() changes the process-wide default locale, and without
    // this reset the rows that follow would depend on the one before.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void found_data();
    void found();
    void notCopiedLines_data();
    void notCopiedLines();
    void keptBySystem_data();
    void keptBySystem();
};

void tst_FilesOutside::found_data()
{
    QTest::addColumn<QStringList>("files");  // "path=size", folders made on the way
    // Item paths of the checked folders. A checked folder covers the files directly in it, not
    // those in its subfolders.
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("expected");

    // Together 15000 bytes in three files, the sum expected when the folder is not checked.
    const QStringList dcim{"DCIM/100CANON/IMG_0001.JPG=3000", "DCIM/100CANON/IMG_0002.JPG=3000",
                           "DCIM/100CANON/IMG_0003.CR3=9000"};
    // Entries that must not turn up in a result. Most are system folders at the root; .DS_Store,
    // the "._" file and Thumbs.db count by name alone. DCIM/101CANON exists here only through its
    // Thumbs.db, so the folder must stay unlisted as long as nothing else is in it.
    const QStringList kept{"System Volume Information/IndexerVolumeGuid=76", ".Trashes/501/IMG_0009.JPG=5000",
                           ".Spotlight-V100/Store-V2/store.db=4000", "LOST.DIR/1234=100",
                           "$RECYCLE.BIN/desktop.ini=129",
                           ".fseventsd/fseventsd-uuid=36", "lost+found/#123=10", ".Trash-1000/files/a.JPG=10",
                           "FOUND.000/FILE0000.CHK=4096", ".DS_Store=6148", "DCIM/100CANON/._IMG_0001.JPG=4096",
                           "DCIM/101CANON/Thumbs.db=4096"};

    // Largest folder first. CLIP adds up to 30000 + 20000 + 10000 = 60000, while the 500 bytes
    // next to it count for M4ROOT alone. 101CANON shows 4000 because Thumbs.db is left out. EDITED
    // is listed although its parent is checked, .Trashes below DCIM is an ordinary folder, and
    // files at the root come under "e:".
    QTest::newRow("videos outside DCIM")
        << dcim + kept
            + QStringList{"PRIVATE/M4ROOT/CLIP/C0001.MP4=30000", "PRIVATE/M4ROOT/CLIP/C0002.MP4=20000",
                          "PRIVATE/M4ROOT/CLIP/C0003.MP4=10000", "PRIVATE/M4ROOT/MEDIAPRO.XML=500",
                          "DCIM/101CANON/IMG_0100.JPG=4000", "DCIM/100CANON/EDITED/IMG_0001.JPG=2500",
                          "MISC/AUTPRINT.MRK=200", "card.ini=10", "DCIM/.Trashes/x.JPG=20"}
        << QStringList{"e:\\DCIM\\100CANON"}
        << QStringList{"e:\\PRIVATE\\M4ROOT\\CLIP 3 60000", "e:\\DCIM\\101CANON 1 4000",
                       "e:\\DCIM\\100CANON\\EDITED 1 2500", "e:\\PRIVATE\\M4ROOT 1 500", "e:\\MISC 1 200",
                       "e:\\DCIM\\.Trashes 1 20", "e: 1 10"};
    // Only entries kept by the system lie outside the checked folder, so nothing is left to
    // report.
    QTest::newRow("everything checked") << dcim + kept << QStringList{"e:\\DCIM\\100CANON"} << QStringList{};
    // A checked path matches in either letter case and with a closing backslash.
    QTest::newRow("drive letter and trailing backslash")
        << dcim << QStringList{"E:\\DCIM\\100CANON\\"} << QStringList{};
    // The checked path is the same except for its drive, so it covers nothing on e:.
    QTest::newRow("nothing checked on this card") << dcim << QStringList{"d:\\DCIM\\100CANON"}
                                                  << QStringList{"e:\\DCIM\\100CANON 3 15000"};
    // Three folders hold 100 bytes. C leads with two files, then A comes before B although B was
    // created first. "D/" makes an empty folder, which is not listed.
    QTest::newRow("same bytes: more files first, then by path")
        << QStringList{"B/x=100", "A/x=100", "C/x=50", "C/y=50", "D/=0"} << QStringList{}
        << QStringList{"e:\\C 2 100", "e:\\A 1 100", "e:\\B 1 100"};
}

void tst_FilesOutside::found()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, expected);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    for (const QString& file : std::as_const(files)) {
        // Splits "path=size" at the first equals sign, so a path in a row must not contain one. A
        // path ending in a slash makes a folder and its size is ignored; otherwise the file is
        // filled with that many "x".
        const QString path = file.section(QLatin1Char('='), 0, 0);
        if (path.endsWith(QLatin1Char('/')))
            QVERIFY(fx.makeDir('e', path));
        else
            QVERIFY(fx.makeFile('e', path, QByteArray(file.section(QLatin1Char('='), 1).toInt(), 'x')));
    }

    QCOMPARE(Described(FindFilesOutside(QStringLiteral("e:"), checked)), expected);
}

void tst_FilesOutside::notCopiedLines_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QList<FolderOutside>>("folders");
    QTest::addColumn<QStringList>("expected");

    // Sizes use decimal units: 8100000000 / 1000^3 = 8.1 GB. The count does not fit in 32 bits.
    QTest::newRow("as in the issue")
        << "en_US" << QList<FolderOutside>{{"e:\\PRIVATE\\M4ROOT\\CLIP", 12, 8100000000}}
        << QStringList{"Not copied: 12 files (8.1 GB) in e:\\PRIVATE\\M4ROOT\\CLIP"};
    // One file takes the singular, and the root gets the backslash that its item path "e:" lacks.
    // 2048 / 1000 rounds to 2.0 kB.
    QTest::newRow("one file, at the root")
        << "en_US" << QList<FolderOutside>{{"e:", 1, 2048}} << QStringList{"Not copied: 1 file (2.0 kB) in e:\\"};
    // The first three folders get a line in the order given; the fourth is dropped without a hint.
    // Below 1000 the size is in plain bytes.
    QTest::newRow("three of four")
        << "en_US"
        << QList<FolderOutside>{{"e:\\A", 4, 4000000}, {"e:\\B", 3, 3000000}, {"e:\\C", 2, 200}, {"e:\\D", 1, 100}}
        << QStringList{"Not copied: 4 files (4.0 MB) in e:\\A", "Not copied: 3 files (3.0 MB) in e:\\B",
                       "Not copied: 2 files (200 bytes) in e:\\C"};
    // Digit grouping and the decimal comma follow the locale, the words stay English.
    QTest::newRow("German numbers")
        << "de_DE" << QList<FolderOutside>{{"e:\\DCIM\\101CANON", 1234, 8100000000}}
        << QStringList{"Not copied: 1.234 files (8,1 GB) in e:\\DCIM\\101CANON"};
    // The lone surrogate U+DCE9 carries a byte that is not UTF-8 inside an item path. It must not
    // reach the text, where the replacement character takes its place.
    QTest::newRow("a name that is not UTF-8")
        << "en_US" << QList<FolderOutside>{{QStringLiteral("e:\\caf") + QChar(0xDCE9), 2, 10}}
        << QStringList{QStringLiteral("Not copied: 2 files (10 bytes) in e:\\caf") + QChar(0xFFFD)};
    QTest::newRow("none") << "en_US" << QList<FolderOutside>{} << QStringList{};
}

void tst_FilesOutside::notCopiedLines()
{
    QFETCH(QString, locale);
    QFETCH(QList<FolderOutside>, folders);
    QFETCH(QStringList, expected);
    // NotCopiedLines() takes no locale argument, so the default has to be set before the call.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(NotCopiedLines(folders), expected);
}

void tst_FilesOutside::keptBySystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("atRoot");
    QTest::addColumn<bool>("kept");

    QTest::newRow("System Volume Information") << "System Volume Information" << true << true << true;
    QTest::newRow("letter case of FAT") << "system volume information" << true << true << true;
    // The same folder name deeper down belongs to the user and counts as not copied.
    QTest::newRow("not at the root") << "System Volume Information" << true << false << false;
    QTest::newRow("a file of that name") << "System Volume Information" << false << true << false;
    QTest::newRow("$RECYCLE.BIN") << "$RECYCLE.BIN" << true << true << true;
    QTest::newRow(".Trashes") << ".Trashes" << true << true << true;
    // The part after ".Trash-" must be a number: 1000 is accepted, "me" in the next row is not.
    QTest::newRow(".Trash-1000") << ".Trash-1000" << true << true << true;
    QTest::newRow(".Trash-me") << ".Trash-me" << true << true << false;
    // Exactly three digits after "FOUND.": 000 is accepted, 0001 is not.
    QTest::newRow("FOUND.000") << "FOUND.000" << true << true << true;
    QTest::newRow("FOUND.0001") << "FOUND.0001" << true << true << false;
    QTest::newRow("LOST.DIR") << "LOST.DIR" << true << true << true;
    // A file recognised by its name at any depth, unlike the system folders above, which need the
    // root.
    QTest::newRow(".DS_Store anywhere") << ".DS_Store" << false << false << true;
    // The prefix "._" is enough, whatever name follows it.
    QTest::newRow("AppleDouble") << "._MVI_0001.MOV" << false << false << true;
    QTest::newRow("DCIM") << "DCIM" << true << true << false;
    QTest::newRow("PRIVATE") << "PRIVATE" << true << true << false;
    QTest::newRow("a picture") << "IMG_0001.JPG" << false << false << false;
}

void tst_FilesOutside::keptBySystem()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, atRoot);
    QFETCH(bool, kept);
    QCOMPARE(IsKeptBySystem(name, folder, atRoot), kept);
}

// Runs without a display, since nothing here needs a window. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FilesOutside)
#include "tst_filesoutside.moc"
