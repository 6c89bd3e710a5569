// The file-system services on real files: error causes and texts, new files
// that never take an existing name, the read-only rule (also for root), the directory search's last-entry
// contract, and names that must reach exactly their entry.

#include "TestSupport.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/ReadBack.h"
#include "filesystem/TemporaryFiles.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every entry a search yields, in order; "|" marks the one FindNextFile
// reported as the last.
QStringList Search(const QString& pattern)
{
    QStringList names;
    CFileFind find;
    if (!find.FindFile(pattern))
        return {QStringLiteral("<none>")};
    bool more = true;
    while (more) {
        // FindNextFile both moves to the next entry and tells whether another follows. The name is
        // therefore taken after the call even when it returned false: a folder with one file "a"
        // gives ".", "..", "|a", and a loop that stopped on false first would lose "a".
        more = find.FindNextFile();
        names << (more ? QString() : QStringLiteral("|")) + find.GetFileName();
    }
    return names;
}

// Runs the call and returns the cause and text of the file exception it
// raised, or "none".
template <typename F>
QString Raised(F call)
{
    try {
        call();
    } catch (const CFileException& e) {
        // The cause goes in front as a number, so one comparison checks both, as in "5 Access to
        // e:\a.jpg was denied.". An exception of another type is not caught here and leaves the
        // helper.
        return QString::number(e.m_cause) + QLatin1Char(' ') + e.GetErrorMessage();
    }
    return QStringLiteral("none");
}

// Takes and returns bytes because several tests need names that are not valid UTF-8. Only the
// drive's root goes through encodeName; the relative part is appended untouched, and an empty one
// leaves a path ending in a slash.
QByteArray Native(const DriveFixture& fx, char letter, const QByteArray& relative)
{
    return QFile::encodeName(fx.native(letter)) + '/' + relative;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot with the suffix _data fills the
// table whose rows the slot of the same name then runs through. Fixtures are made anew inside the
// tests, but the fault hooks and the switch for named temporaries are set through static calls and
// outlive a test, so whoever sets one must put it back.
class tst_FileSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorTexts_data();
    void errorTexts();
    void osErrors_data();
    void osErrors();
    void status();
    void newFileNeverTakesAName_data();
    void newFileNeverTakesAName();
    void readOnlyHoldsForRoot();
    void newContentOnlyOnClose_data();
    void newContentOnlyOnClose();
    void failedWriteLeavesNoTrace();
    void searchLastEntry_data();
    void searchLastEntry();
    void searchErrors_data();
    void searchErrors();
    void numberedNames_data();
    void numberedNames();
    void leftoverTemporaries();
    void searchInNameOrder_data();
    void searchInNameOrder();
    void searchOrderMatchesPlainComparison();
    void namesRoundTrip();
    void pathsNeverClimb_data();
    void pathsNeverClimb();
    void itemPathOfNativePath_data();
    void itemPathOfNativePath();
    void renameNeverReplaces();
    void foldersAndDrives();
    void linksAreNeverFollowed();
    void folderLinksFollowedWhenAsked_data();
    void folderLinksFollowedWhenAsked();
    void readBack_data();
    void readBack();
    void goneVolumeIsNeverWrittenThrough_data();
    void goneVolumeIsNeverWrittenThrough();
};

void tst_FileSystem::errorTexts_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The causes the file layer raises, each text with the path where the
    // reader expects it.
    using E = CFileException;
    const QString p = QStringLiteral("e:\\DCIM\\P1.JPG");
    // The cause column was declared as int, so the enumerators are cast; a row's values must have
    // exactly the types of the columns.
    QTest::newRow("generic") << int(E::genericException) << p
                             << "An unknown error occurred while accessing e:\\DCIM\\P1.JPG.";
    QTest::newRow("file not found") << int(E::fileNotFound) << p << "e:\\DCIM\\P1.JPG was not found.";
    QTest::newRow("bad path") << int(E::badPath) << p << "e:\\DCIM\\P1.JPG contains an invalid path.";
    QTest::newRow("access denied") << int(E::accessDenied) << p << "Access to e:\\DCIM\\P1.JPG was denied.";
    QTest::newRow("hardware I/O") << int(E::hardIO) << p
                                  << "A hardware I/O error was reported while accessing e:\\DCIM\\P1.JPG.";
    QTest::newRow("sharing violation") << int(E::sharingViolation) << p
                                       << "A sharing violation occurred while accessing e:\\DCIM\\P1.JPG.";
    QTest::newRow("disk full") << int(E::diskFull) << p << "Disk full while accessing e:\\DCIM\\P1.JPG.";
    QTest::newRow("name not storable") << int(E::nameNotStorable) << QStringLiteral("d:\\X\\bad\\xff.JPG")
                                       << "The name of d:\\X\\bad\\xff.JPG cannot be stored on that disk.";
    // An empty name must not leave a gap in the sentence: the text then speaks of "an unnamed
    // file".
    QTest::newRow("no name") << int(E::diskFull) << QString() << "Disk full while accessing an unnamed file.";
}

void tst_FileSystem::errorTexts()
{
    QFETCH(int, cause);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(CFileException(cause, 0, name).GetErrorMessage(), text);
}

void tst_FileSystem::osErrors_data()
{
    QTest::addColumn<int>("osError");
    QTest::addColumn<int>("cause");

    QTest::newRow("not found") << ENOENT << int(CFileException::fileNotFound);
    QTest::newRow("no path") << ENOTDIR << int(CFileException::badPath);
    QTest::newRow("denied") << EACCES << int(CFileException::accessDenied);
    QTest::newRow("not permitted") << EPERM << int(CFileException::accessDenied);
    // A name that is already taken counts as access denied. newFileNeverTakesAName and
    // renameNeverReplaces rely on this when they expect cause 5 for a name in use.
    QTest::newRow("name exists") << EEXIST << int(CFileException::accessDenied);
    QTest::newRow("busy") << EBUSY << int(CFileException::sharingViolation);
    QTest::newRow("disk full") << ENOSPC << int(CFileException::diskFull);
    QTest::newRow("quota") << EDQUOT << int(CFileException::diskFull);
    // A name the disk cannot encode and a name that is too long share one cause, as in both cases
    // the name itself is what the disk will not store.
    QTest::newRow("no text in the disk's encoding") << EILSEQ << int(CFileException::nameNotStorable);
    QTest::newRow("name too long") << ENAMETOOLONG << int(CFileException::nameNotStorable);
    // An error without a cause of its own falls to the generic one; EPROTO serves as the example.
    QTest::newRow("other") << EPROTO << int(CFileException::genericException);
}

void tst_FileSystem::osErrors()
{
    QFETCH(int, osError);
    QFETCH(int, cause);
    QCOMPARE(CFileException::OsErrorToCause(osError), cause);
}

void tst_FileSystem::status()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/a.jpg"), "x"));
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/locked.jpg"), "x"));
    // Mode 0444 removes the write bit for owner, group and others, and this is what must show up
    // as the read-only attribute below.
    QVERIFY(::chmod(QFile::encodeName(fx.native('e', QStringLiteral("DCIM/locked.jpg"))).constData(), 0444) == 0);

    CFileStatus st;
    QVERIFY(CFile::GetStatus(QStringLiteral("e:\\DCIM"), st));
    // Only the two bits in the mask are compared, so other attributes the status may carry do not
    // disturb the test. The folder must have the first and not the second.
    QCOMPARE(st.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), unsigned(FILE_ATTRIBUTE_DIRECTORY));
    QVERIFY(CFile::GetStatus(QStringLiteral("e:\\DCIM\\a.jpg"), st));
    QCOMPARE(st.m_attribute & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
    QCOMPARE(st.m_size, 1);
    QVERIFY(CFile::GetStatus(QStringLiteral("e:\\DCIM\\locked.jpg"), st));
    QCOMPARE(st.m_attribute & FILE_ATTRIBUTE_READONLY, unsigned(FILE_ATTRIBUTE_READONLY));
    QVERIFY(!CFile::GetStatus(QStringLiteral("e:\\DCIM\\gone.jpg"), st));
    // st still held the read-only bit of locked.jpg from the call before, so a zero here shows
    // that a failed GetStatus clears the attribute and does not leave the last file's value
    // behind.
    QCOMPARE(st.m_attribute, 0u);
    QVERIFY(!CFile::GetStatus(QStringLiteral("q:\\DCIM"), st));
}

void tst_FileSystem::newFileNeverTakesAName_data()
{
    QTest::addColumn<QString>("existing");  // what bears the name: file, readonly, folder, link, dangling

    QTest::newRow("a file") << "file";
    // A second handle has the file open for reading while the new one is written; the file itself
    // is made as in the plain case.
    QTest::newRow("a file being read") << "read";
    QTest::newRow("a read-only file") << "readonly";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link") << "link";
    QTest::newRow("a dangling link") << "dangling";
}

// A new file takes no name that any entry bears, whatever it is, whether the
// entry was there from the start or appeared while the file was written.
void tst_FileSystem::newFileNeverTakesAName()
{
    QFETCH(QString, existing);
    DriveFixture fx;
    QVERIFY(fx.makeFile('e', QStringLiteral("other.jpg"), "other"));
    const QByteArray target = Native(fx, 'e', "a.jpg");
    // The rows "file", "read" and "readonly" all end in the last branch and start from the same
    // old file. The dangling link is the hard case: a test for existence that follows links would
    // call the name free, though an entry bears it.
    if (existing == QLatin1String("folder"))
        QVERIFY(fx.makeDir('e', QStringLiteral("a.jpg")));
    else if (existing == QLatin1String("link"))
        QVERIFY(::symlink(Native(fx, 'e', "other.jpg").constData(), target.constData()) == 0);
    else if (existing == QLatin1String("dangling"))
        QVERIFY(::symlink("nowhere.jpg", target.constData()) == 0);
    else
        QVERIFY(fx.makeFile('e', QStringLiteral("a.jpg"), "old"));
    if (existing == QLatin1String("readonly"))
        QVERIFY(::chmod(target.constData(), 0444) == 0);
    // Declared at function level so that, in the "read" row, the file stays open until the test
    // ends and is still being read when the writer tries to take its name.
    CFile reader;
    if (existing == QLatin1String("read"))
        QVERIFY(reader.Open(QStringLiteral("e:\\a.jpg"), CFile::modeRead | CFile::shareDenyWrite));
    // The snapshot holds names together with contents, as the line built for c.jpg further down
    // shows, so comparing it finds a changed file as well as an added or a lost one.
    const QStringList before = DiskSnapshot(fx.native('e'));

    CFile writer;
    // Open succeeds although the name is taken. The name is claimed only when the file is closed
    // or committed, so the refusal is expected there and not here.
    QVERIFY(writer.Open(QStringLiteral("e:\\a.jpg"), CFile::modeCreate | CFile::modeWrite));
    writer.Write("new", 3);
    // Cause 5 is what EEXIST maps to. The failed Close must also leave the writer fit for another
    // Open, since the same object goes on to write b.jpg.
    QCOMPARE(Raised([&] { writer.Close(); }), QStringLiteral("5 Access to e:\\a.jpg was denied."));
    QCOMPARE(DiskSnapshot(fx.native('e')), before);

    // The same name made by someone else while the new file was written.
    QVERIFY(writer.Open(QStringLiteral("e:\\b.jpg"), CFile::modeCreate | CFile::modeWrite));
    writer.Write("new", 3);
    // Made after Open and Write, so a check for the name at opening time could not have seen it.
    // Only a commit that itself refuses an existing name passes.
    QVERIFY(fx.makeFile('e', QStringLiteral("b.jpg"), "appeared"));
    const QStringList appeared = DiskSnapshot(fx.native('e'));
    // Commit hands back the errno value where Close raises an exception. It leaves the file
    // written but without a name, which is what lets the next Commit succeed with the same
    // content.
    QCOMPARE(writer.Commit(QStringLiteral("e:\\b.jpg")), EEXIST);
    QCOMPARE(DiskSnapshot(fx.native('e')), appeared);
    // Still unnamed, the new file can take another name, and only that.
    QCOMPARE(writer.Commit(QStringLiteral("e:\\c.jpg")), 0);
    QCOMPARE(fx.read('e', QStringLiteral("c.jpg")), QByteArray("new"));
    QStringList expected = appeared;
    // A snapshot line is the name, " = " and the content in hex, so "new" appears as 6e6577. The
    // list is sorted again because the line was appended at the end.
    expected.append(QStringLiteral("c.jpg = ") + QString::fromLatin1(QByteArray("new").toHex()));
    expected.sort();
    QCOMPARE(DiskSnapshot(fx.native('e')), expected);
}

void tst_FileSystem::readOnlyHoldsForRoot()
{
    DriveFixture fx;
    QVERIFY(fx.makeFile('e', QStringLiteral("ro.jpg"), "keep"));
    // On Unix the mode of a file does not stop its removal: unlink asks for write permission on
    // the folder, and root passes even that. The refusal below therefore has to come from
    // CFile::Remove looking at the attribute itself.
    QVERIFY(::chmod(Native(fx, 'e', "ro.jpg").constData(), 0444) == 0);

    QCOMPARE(Raised([] { CFile::Remove(QStringLiteral("e:\\ro.jpg")); }),
             QStringLiteral("5 Access to e:\\ro.jpg was denied."));
    QCOMPARE(fx.read('e', QStringLiteral("ro.jpg")), QByteArray("keep"));
    QCOMPARE(fx.list('e'), QStringList{QStringLiteral("ro.jpg")});
}

void tst_FileSystem::newContentOnlyOnClose_data()
{
    QTest::addColumn<bool>("namedTemporaries");  // as on a file system without unnamed files

    QTest::newRow("unnamed while written") << false;
    QTest::newRow("under a temporary name") << true;
}

// A new file shows under its name only once it is complete, in whatever
// pieces it is written: small, and large enough to go straight to the disk.
void tst_FileSystem::newContentOnlyOnClose()
{
    QFETCH(bool, namedTemporaries);
    TemporaryFiles::SetNamedTemporariesOnly(namedTemporaries);
    // A failed QVERIFY or QCOMPARE leaves the function at once, so the switch is put back by a
    // guard. Without it the tests that follow would run with named temporaries.
    const auto restore = qScopeGuard([] { TemporaryFiles::SetNamedTemporariesOnly(false); });
    DriveFixture fx;
    QVERIFY(fx.makeDir('e', QStringLiteral("X")));

    // The size is no multiple of the 4096 bytes written at a time: 9438418 bytes make 2304 full
    // pieces and a last one of 1234, so the short tail is covered too.
    QByteArray large(9 * 1024 * 1024 + 1234, Qt::Uninitialized);
    // The term i / 4096 shifts the pattern by one from block to block. Byte 0 is 0 and byte 4096
    // is (28672 + 1) & 0xFF = 1, whereas i * 7 alone would repeat in each block and hide two
    // neighbouring blocks that were swapped.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7 + i / 4096) & 0xFF);
    for (const QByteArray& content : {QByteArray("short"), large}) {
        CFile writer;
        QVERIFY(writer.Open(QStringLiteral("e:\\X\\a.jpg"), CFile::modeCreate | CFile::modeWrite));
        for (qsizetype at = 0; at < content.size(); at += 4096)
            writer.Write(content.constData() + at, unsigned(qMin<qsizetype>(4096, content.size() - at)));
        // Checked after the last Write and before Close: at this point the content has been handed
        // over in full, and the name must still not exist.
        QVERIFY(!fx.exists('e', QStringLiteral("X/a.jpg")));
        writer.Close();
        QCOMPARE(fx.read('e', QStringLiteral("X/a.jpg")), content);
        // The folder must hold this one entry only, so in the row with temporary names the
        // temporary has to be gone once Close returns.
        QCOMPARE(fx.list('e', QStringLiteral("X")), QStringList{QStringLiteral("a.jpg")});
        // The next round writes to the same name, and a new file never takes an existing one, so
        // without this removal its Close would be refused.
        QVERIFY(QFile::remove(fx.native('e', QStringLiteral("X/a.jpg"))));
    }
    {
        CFile abandoned;
        QVERIFY(abandoned.Open(QStringLiteral("e:\\X\\new.jpg"), CFile::modeCreate | CFile::modeWrite));
        abandoned.Write("xx", 2);
    }  // destroyed without Close: discarded
    QCOMPARE(fx.list('e', QStringLiteral("X")), QStringList());

    // No entry can be created where no folder is.
    CFile writer;
    // Given an exception object to fill in, Open reports the failure by returning false, and the
    // cause is read from the object.
    CFileException error;
    QVERIFY(!writer.Open(QStringLiteral("e:\\nowhere\\a.jpg"), CFile::modeCreate | CFile::modeWrite, &error));
    QCOMPARE(error.m_cause, int(CFileException::fileNotFound));
}

void tst_FileSystem::failedWriteLeavesNoTrace()
{
    DriveFixture fx;
    QVERIFY(fx.makeFile('e', QStringLiteral("a.jpg"), "old content"));

    for (CFile::Step failing : {CFile::Step::write, CFile::Step::commit}) {
        // The hook is asked at each step and returns an errno value to make that step fail, or 0
        // to let it go on. It is set for the class, so it applies to any CFile until it is taken
        // away.
        CFile::SetFaultHook([failing](CFile::Step step, const QString&) { return step == failing ? ENOSPC : 0; });
        CFile writer;
        QVERIFY(writer.Open(QStringLiteral("e:\\b.jpg"), CFile::modeCreate | CFile::modeWrite));
        // Write and Close are run as one call because the test does not settle which of them
        // raises: it only asks that the failure comes out by the time Close is done.
        const QString raised = Raised([&] {
            writer.Write("new", 3);
            writer.Close();
        });
        // Taken away before the first check, as a check that fails returns from the test and would
        // leave the hook in place for the tests after it.
        CFile::SetFaultHook({});
        QVERIFY2(raised.startsWith(QStringLiteral("13 Disk full while accessing ")), qPrintable(raised));
        // After the failure the writer is given up explicitly. The two checks that follow then ask
        // that b.jpg never appeared, that no temporary stayed, and that the file next to it is
        // untouched.
        writer.Abort();
        QCOMPARE(fx.read('e', QStringLiteral("a.jpg")), QByteArray("old content"));
        QCOMPARE(fx.list('e'), QStringList{QStringLiteral("a.jpg")});
    }

    CFile::SetFaultHook([](CFile::Step step, const QString&) { return step == CFile::Step::read ? EIO : 0; });
    CFile reader;
    // The hook is already set, but it only fails the read step, so opening still succeeds and the
    // error comes from Read.
    QVERIFY(reader.Open(QStringLiteral("e:\\a.jpg"), CFile::modeRead | CFile::shareDenyWrite));
    char buffer[16];
    const QString raised = Raised([&] { reader.Read(buffer, sizeof buffer); });
    CFile::SetFaultHook({});
    QCOMPARE(raised, QStringLiteral("10 A hardware I/O error was reported while accessing e:\\a.jpg."));
}

void tst_FileSystem::searchLastEntry_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("folder: dots first, the last entry still to handle")
        << QStringList{"DCIM/a"} << "e:\\DCIM\\*.*" << QStringList{".", "..", "|a"};
    // Even an empty folder yields its two dot entries, so the search starts and ".." is the last
    // one. An empty drive root has none, and there the search does not start at all.
    QTest::newRow("empty folder") << QStringList{"DCIM/"} << "e:\\DCIM\\*" << QStringList{".", "|.."};
    QTest::newRow("drive root: no dots") << QStringList{"x"} << "e:\\*" << QStringList{"|x"};
    QTest::newRow("empty drive root") << QStringList{} << "e:\\*" << QStringList{"<none>"};
    QTest::newRow("missing folder") << QStringList{} << "e:\\DCIM\\*.*" << QStringList{"<none>"};
    QTest::newRow("a file is no folder") << QStringList{"DCIM"} << "e:\\DCIM\\*.*" << QStringList{"<none>"};
    // A pattern without a wildcard names the entry itself and does not list what is inside it.
    QTest::newRow("one entry by its path") << QStringList{"DCIM/a"} << "e:\\DCIM" << QStringList{"|DCIM"};
}

void tst_FileSystem::searchLastEntry()
{
    QFETCH(QStringList, files);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);

    DriveFixture fx;
    // A name with a slash at its end is made as a folder and any other as a file, so "DCIM/" is an
    // empty folder while "DCIM" is a file where the pattern expects a folder.
    for (const QString& f : files)
        QVERIFY(f.endsWith(QLatin1Char('/')) ? fx.makeDir('e', f) : fx.makeFile('e', f));
    QCOMPARE(Search(pattern), expected);
}

// The search tells why it found less than there is; the walk that must not
// miss an entry raises it, naming the folder.
void tst_FileSystem::searchErrors_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("failingRead");  // 0: none
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("raised");

    QTest::newRow("complete") << QStringList{"DCIM/a", "DCIM/b"} << "e:\\DCIM\\*.*" << 0 << 0 << "none";
    // FindFile finds nothing here, yet the error is 0 and nothing is raised. This is how a caller
    // tells an empty drive from one that could not be read.
    QTest::newRow("empty drive root") << QStringList{} << "e:\\*" << 0 << 0 << "none";
    QTest::newRow("missing folder") << QStringList{} << "e:\\DCIM\\*.*" << 0 << ENOENT
                                    << "2 e:\\DCIM was not found.";
    QTest::newRow("a file is no folder") << QStringList{"DCIM"} << "e:\\DCIM\\*.*" << 0 << ENOTDIR
                                         << "3 e:\\DCIM contains an invalid path.";
    QTest::newRow("breaks off at the second entry") << QStringList{"DCIM/a", "DCIM/b"} << "e:\\DCIM\\*.*" << 2
                                                    << EIO
                                                    << "10 A hardware I/O error was reported while accessing e:\\DCIM.";
    QTest::newRow("breaks off at the end") << QStringList{"DCIM/a", "DCIM/b"} << "e:\\DCIM\\*.*" << 3 << EIO
                                           << "10 A hardware I/O error was reported while accessing e:\\DCIM.";
}

void tst_FileSystem::searchErrors()
{
    QFETCH(QStringList, files);
    QFETCH(QString, pattern);
    QFETCH(int, failingRead);
    QFETCH(int, error);
    QFETCH(QString, raised);

    DriveFixture fx;
    for (const QString& f : files)
        QVERIFY(fx.makeFile('e', f));
    // The hook holds a reference to this counter. The guard that removes the hook is declared
    // later and so runs first, before the counter goes out of scope.
    int reads = 0;
    // The count is raised before it is compared, so the first call is number 1 and a failingRead
    // of 0 never matches.
    CFileFind::SetFaultHook([&](const QString&) { return ++reads == failingRead ? EIO : 0; });
    const auto unhook = qScopeGuard([] { CFileFind::SetFaultHook({}); });

    CFileFind find;
    int seen = 0;
    if (find.FindFile(pattern)) {
        // The increment runs after each pass, also after the one in which FindNextFile returned
        // false, so the last entry is counted as well.
        for (bool more = true; more; ++seen)
            more = find.FindNextFile();
    }
    QCOMPARE(find.GetError(), error);
    // The walk below starts a search of its own. With the count back at zero it breaks off at the
    // same call as the first search did, which makes the two numbers of entries comparable.
    reads = 0;
    int walked = 0;
    // The exception may come only after the entries found so far have been handed to the callback;
    // raising it at the start would leave walked at 0 while seen is larger.
    QCOMPARE(Raised([&] { ForEachEntryOrThrow(pattern, [&](const CFileFind&) { ++walked; }); }), raised);
    // Every entry found before the failure is handled all the same.
    QCOMPARE(walked, seen);
}

void tst_FileSystem::numberedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("numbered");

    QTest::newRow("before the extension") << "IMG_0001.JPG" << 2 << "IMG_0001 (2).JPG";
    QTest::newRow("before the last extension only") << "clip.tar.gz" << 3 << "clip.tar (3).gz";
    QTest::newRow("no extension") << "README" << 2 << "README (2)";
    // A dot at the very start belongs to the stem, so the number goes to the end. Treated as an
    // extension, the name would become " (2).hidden".
    QTest::newRow("a leading dot is no extension") << ".hidden" << 2 << ".hidden (2)";
    // 251 letters and ".JPG" fill the 255 bytes exactly. " (12)" needs 5 more, so the stem is cut
    // to 246: 246 + 5 + 4 = 255.
    QTest::newRow("longest name: the stem gives way")
        << QString(251, QLatin1Char('x')) + ".JPG" << 12 << QString(246, QLatin1Char('x')) + " (12).JPG";
    // Two bytes each: the stem loses whole characters until the name fits.
    QTest::newRow("longest name in two-byte letters")
        << QString(125, QChar(0xE9)) + ".JPG" << 2 << QString(123, QChar(0xE9)) + " (2).JPG";
}

void tst_FileSystem::numberedNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, numbered);

    const QString made = NativeName::Numbered(name, number);
    QCOMPARE(made, numbered);
    QByteArray bytes;
    // The limit applies to the encoded bytes, not to the characters of the string, so the name is
    // encoded before its length is checked.
    QVERIFY(NativeName::Encode(made, &bytes));
    QVERIFY(bytes.size() <= 255);
}

// A temporary is a leftover only when this program made it and ended without
// naming it: a file that merely bears such a name (a card's file, copied) and
// one that a running copy still writes both stay.
void tst_FileSystem::leftoverTemporaries()
{
    ConfigFixture config;  // the journal of temporaries lives in the state folder
    DriveFixture fx;
    for (const char* name : {".tollivander-Card0001.tmp", ".tollivander-Held0001.tmp", "IMG_0001.JPG"})
        QVERIFY(fx.makeFile('e', QStringLiteral("X/") + QLatin1String(name), "x"));
    // A folder that bears such a name must stay too, and it must not be reported as an unfinished
    // copy.
    QVERIFY(fx.makeDir('e', QStringLiteral("X/.tollivander-Dir00001.tmp")));
    const QByteArray held = Native(fx, 'e', "X/.tollivander-Held0001.tmp");
    const int holder = ::open(held.constData(), O_WRONLY | O_CLOEXEC);
    // This lock plays the part of another running copy. flock belongs to the open file and not to
    // the process, so a second open of the same file meets the lock even from within this process.
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
    const auto release = qScopeGuard([&] { ::close(holder); });
    // The four entries made so far. They have to survive the clean-up, and they are what remains
    // at the very end.
    const QStringList theirs = fx.list('e', QStringLiteral("X"));

    // A copy cut off: a process that wrote a file under a temporary name and
    // ended before naming it.
    TemporaryFiles::SetNamedTemporariesOnly(true);
    const auto restore = qScopeGuard([] { TemporaryFiles::SetNamedTemporariesOnly(false); });
    // A real second process is needed: its descriptors, and any locks on them, vanish when it
    // ends, as they do when a copy is cut off. It also inherits the locked descriptor above, but
    // the lock stays because the parent still has its own.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must not get past this block, or the rest of the test would run in two processes.
    // It uses no test macros either: if it fails to write, the parent notices because the folder
    // has not grown by one entry.
    if (child == 0) {
        CFile cut;
        if (cut.Open(QStringLiteral("e:\\X\\P0001.JPG"), CFile::modeCreate | CFile::modeWrite))
            cut.Write("half", 4);
        ::_exit(0);  // no destructor runs: the file stays as the power cut left it
    }
    int status = 0;
    // From here on the child is gone, so nothing holds its temporary any more and it counts as a
    // leftover.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(fx.list('e', QStringLiteral("X")).size(), theirs.size() + 1);
    // A file this process is writing right now, under a temporary name.
    CFile running;
    QVERIFY(running.Open(QStringLiteral("e:\\X\\P0002.JPG"), CFile::modeCreate | CFile::modeWrite));
    // Six entries by now: the four made first, the child's leftover and the temporary of the
    // running copy.
    const QStringList beforeCleanUp = fx.list('e', QStringLiteral("X"));

    QStringList unfinished;
    ForEachEntry(QStringLiteral("e:\\X\\*"), [&](const CFileFind& found) {
        if (found.IsUnfinishedCopy())
            unfinished << found.GetFileName();
    });
    // The card's file, the folder and the child's leftover do not count, although the names alone
    // could suggest it.
    QCOMPARE(unfinished.size(), 2);  // the one held above and the running one
    QVERIFY(unfinished.contains(QStringLiteral(".tollivander-Held0001.tmp")));

    Fs::RemoveLeftoverTemporaries();

    // Expected are the first four entries and the unfinished ones. The held file is in both lists,
    // hence removeDuplicates: 4 + 2 - 1 = 5 of the six entries stay, and the child's leftover is
    // the one that goes.
    QStringList expected = theirs;
    for (const QString& name : beforeCleanUp) {
        if (unfinished.contains(name))
            expected.append(name);
    }
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(fx.list('e', QStringLiteral("X")), expected);
    // Giving up the running copy removes its temporary, which leaves just the entries made at the
    // start.
    running.Abort();
    QCOMPARE(fx.list('e', QStringLiteral("X")), theirs);
}

void tst_FileSystem::searchInNameOrder_data()
{
    QTest::addColumn<QList<QByteArray>>("names");  // as created, in no particular order
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("expected");

    // Digits are compared as characters and not as numbers, so IMG_12785 comes before IMG_2
    // because "1" is less than "2".
    QTest::newRow("camera names, numbers as text")
        << QList<QByteArray>{"IMG_12785.JPG", "IMG_10993.JPG", "IMG_16917.JPG", "IMG_2.JPG", "IMG_0001.JPG"}
        << "e:\\DCIM" << QStringList{".", "..", "IMG_0001.JPG", "IMG_10993.JPG", "IMG_12785.JPG", "IMG_16917.JPG",
                                     "IMG_2.JPG"};
    // Upper-cased, "_" and "[" come after every letter and "~" after them.
    QTest::newRow("letter case and punctuation")
        << QList<QByteArray>{"b", "A", "_", "a_", "Z", "[", "~", "0"}
        << "e:\\DCIM" << QStringList{".", "..", "0", "A", "a_", "b", "Z", "[", "_", "~"};
    // Upper-casing goes unit by unit: ä sorts as U+00C4, é as U+00C9 and σ as U+03A3, just before
    // Τ at U+03A4. ß has no single-unit capital and stays U+00DF, so it does not sort as "SS". The
    // literal for É1 is in two parts because a hex escape would take the 1 as a further digit.
    QTest::newRow("beyond ASCII, each code unit upper-cased")
        << QList<QByteArray>{"\xc3\xa9" /* é */, "\xc3\x89" "1" /* É1 */, "\xc3\xa4" /* ä */, "z", "\xc3\x9f" /* ß */,
                             "SS", "\xcf\x83" /* σ */, "\xce\xa4" /* Τ */}
        << "e:\\DCIM"
        << QStringList{".", "..", "SS", "z", "\u00e4", "\u00e9", "\u00c91", "\u00df", "\u03c3", "\u03a4"};
    // A character beyond the basic plane is two surrogates, which come before
    // U+E000 by code unit though after it by code point.
    QTest::newRow("code units, not code points")
        << QList<QByteArray>{"\xee\x80\x80" /* U+E000 */, "\xf0\x9f\x93\xb7" /* U+1F4F7 */, "\xef\xbf\xbd"}
        << "e:\\DCIM" << QStringList{".", "..", "\U0001F4F7", "\uE000", "\uFFFD"};
    // Upper-cased, the three names are equal, so the names themselves decide: "X" comes before
    // "x", and then "J" before "j". Without this second comparison their order would depend on how
    // the disk returns them.
    QTest::newRow("names apart only in case: one order")
        << QList<QByteArray>{"x.jpg", "X.JPG", "X.jpg"}
        << "e:\\DCIM" << QStringList{".", "..", "X.JPG", "X.jpg", "x.jpg"};
    // Past the first eight code units too, and apart only in case there.
    QTest::newRow("long names apart late")
        << QList<QByteArray>{"IMG_20240101_120000.JPG", "img_20240101_115959.jpg", "IMG_20240101_12000.JPG",
                             "IMG_20240101_120000.jpg"}
        << "e:\\DCIM"
        << QStringList{".", "..", "img_20240101_115959.jpg", "IMG_20240101_12000.JPG", "IMG_20240101_120000.JPG",
                       "IMG_20240101_120000.jpg"};
    // Fewer code units than bytes, and a byte that is no UTF-8.
    QTest::newRow("long names of several bytes per character")
        << QList<QByteArray>{"\xc3\xa9t\xc3\xa9_2024_photo_b.jpg" /* été */, "\xc3\x89T\xc3\x89_2024_PHOTO_A.JPG",
                             "\xc3\xa9t\xc3\xa9_2024_photo_a.jpg", "bad\xff_name_long_enough"}
        << "e:\\DCIM"
        << QStringList{".", "..", QStringLiteral("bad") + QChar(0xDCFF) + QStringLiteral("_name_long_enough"),
                       "\u00c9T\u00c9_2024_PHOTO_A.JPG", "\u00e9t\u00e9_2024_photo_a.jpg",
                       "\u00e9t\u00e9_2024_photo_b.jpg"};
    QTest::newRow("drive root: no dots") << QList<QByteArray>{"b", "DCIM", "a"} << "e:" << QStringList{"a", "b", "DCIM"};
}

void tst_FileSystem::searchInNameOrder()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, folder);
    QFETCH(QStringList, expected);

    DriveFixture fx;
    // For "e:" the relative part is empty and the path is the drive's root, which exists already.
    // The mkdir below then fails, and its result is deliberately not looked at.
    const QByteArray native = Native(fx, 'e', folder == QLatin1String("e:") ? "" : "DCIM");
    ::mkdir(native.constData(), 0755);
    for (const QByteArray& name : names) {
        // Every other one a folder: folders and files sort alike.
        const QByteArray path = native + '/' + name;
        // The position in the list decides: names at odd positions become folders and the others
        // files.
        if (names.indexOf(name) % 2) {
            QVERIFY(::mkdir(path.constData(), 0755) == 0);
        } else {
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
    }
    QStringList listed;
    // Starts at a value no completed search reports, so the comparison with 0 also fails if the
    // callback never ran.
    int error = -1;
    const bool found = ForEachEntry(folder + QStringLiteral("\\*"), [&](const CFileFind& entry) {
        listed << entry.GetFileName();
        error = entry.GetError();
    });
    // QTemporaryDir cannot remove names that are not UTF-8.
    for (const QByteArray& name : names)
        ::remove((native + '/' + name).constData());
    // The checks come after the clean-up, because a failing one returns from the function and
    // would leave names behind that the temporary folder cannot remove.
    QVERIFY(found);
    QCOMPARE(listed, expected);
    QCOMPARE(error, 0);
}

// Many names alike for their first eight units or more, against the order
// spelled out plainly: upper-cased names, then the names themselves.
void tst_FileSystem::searchOrderMatchesPlainComparison()
{
    DriveFixture fx;
    const QByteArray native = Native(fx, 'e', "DCIM");
    QVERIFY(::mkdir(native.constData(), 0755) == 0);
    const QStringList pieces{"a", "A", "b", "B", "0", "_", ".", "\u00e9", "\u00c9", "IMG_", "img_"};
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    QRandomGenerator random(1234);
    QSet<QString> names;
    // The loop counts distinct names, as the set drops one that was drawn before. Each starts with
    // eight units that differ at most in case, followed by none to seven pieces, so the order is
    // mostly decided beyond the eighth unit.
    while (names.size() < 400) {
        QString name = random.bounded(2) ? QStringLiteral("IMG_2024") : QStringLiteral("img_2024");
        for (int n = random.bounded(8); n > 0; --n)
            name += pieces.at(random.bounded(pieces.size()));
        names.insert(name);
    }
    for (const QString& name : std::as_const(names)) {
        const int fd = ::open((native + '/' + name.toUtf8()).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    // Each unit is upper-cased on its own. QString::toUpper works on the whole string and may
    // change its length, ß becoming SS, which would be another order than the one tested.
    auto upper = [](const QString& name) {
        std::u16string key;
        for (const QChar c : name)
            key += c.toUpper().unicode();
        return key;
    };
    QStringList expected(names.cbegin(), names.cend());
    std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        const std::u16string ka = upper(a), kb = upper(b);
        // Equal keys mean names that differ only in case, and then the original code units decide.
        // std::u16string compares by unit, so the result does not depend on a locale.
        return ka != kb ? ka < kb : a.toStdU16String() < b.toStdU16String();
    });
    QStringList listed;
    ForEachEntry(QStringLiteral("e:\\DCIM\\*"), [&](const CFileFind& entry) {
        if (!entry.IsDots())
            listed << entry.GetFileName();
    });
    QCOMPARE(listed, expected);
}

void tst_FileSystem::namesRoundTrip()
{
    DriveFixture fx;
    // The names that are easily mistaken for something else: one holds the separator of item
    // paths, one has bytes that are no UTF-8, one starts like the ".." entry and one looks like a
    // search pattern.
    const QList<QByteArray> names = {"with space.jpg", "\xc3\xbc\xc3\xa9.jpg", ".hidden", "back\\slash.jpg",
                                     "bad\xff\xfe.jpg", "..dots", "*.*"};
    for (const QByteArray& name : names) {
        const QByteArray path = Native(fx, 'e', "DCIM/");
        ::mkdir(path.constData(), 0755);
        // Each file contains its own name, so reading it back later tells which entry an item path
        // really opened.
        FILE* out = ::fopen((path + name).constData(), "wb");
        QVERIFY(out);
        ::fwrite(name.constData(), 1, size_t(name.size()), out);
        ::fclose(out);
    }

    CFileFind find;
    QVERIFY(find.FindFile(QStringLiteral("e:\\DCIM\\*")));
    QSet<QByteArray> seen;
    bool more = true;
    while (more) {
        more = find.FindNextFile();
        // Only "." and ".." may be skipped here. If "..dots" were taken for one of them, it would
        // be missing from the count at the end.
        if (find.IsDots())
            continue;
        const QString name = find.GetFileName();
        QVERIFY2(!NativeName::Display(name).isEmpty(), qPrintable(name));
        QCOMPARE(find.GetFilePath(), QStringLiteral("e:\\DCIM\\") + name);
        // Every later operation on the item reaches exactly this entry.
        CFile file;
        QVERIFY2(file.Open(find.GetFilePath(), CFile::modeRead | CFile::shareDenyWrite), qPrintable(name));
        char buffer[64];
        const unsigned n = file.Read(buffer, sizeof buffer);
        file.Close();
        QByteArray bytes;
        // Encoding the name the search returned must give the original bytes again. They are
        // compared with the file's content, so a name that led to a neighbouring entry would not
        // pass.
        QVERIFY(NativeName::Encode(name, &bytes));
        QCOMPARE(QByteArray(buffer, int(n)), bytes);
        seen.insert(bytes);
    }
    QCOMPARE(seen.size(), names.size());  // nothing dropped
    // QTemporaryDir cannot remove names that are not UTF-8.
    for (const QByteArray& name : names)
        ::unlink((Native(fx, 'e', "DCIM/") + name).constData());
    // The decoded form is for paths and the displayed form for people. Display restores a plain
    // backslash and shows a byte that is no UTF-8 as U+FFFD, so the original byte can no longer be
    // told from the displayed text.
    QCOMPARE(NativeName::Display(NativeName::Decode(QByteArrayLiteral("back\\slash"))), QStringLiteral("back\\slash"));
    QCOMPARE(NativeName::Display(NativeName::Decode(QByteArrayLiteral("bad\xff"))), QStringLiteral("bad\uFFFD"));
}

void tst_FileSystem::pathsNeverClimb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");

    QTest::newRow("drive") << "e:" << true;
    QTest::newRow("folder") << "e:\\DCIM\\100PHOTO" << true;
    // Dot entries in a path are refused outright and not resolved, even where the result would
    // still lie on the drive, as in the row after this one.
    QTest::newRow("dot dot") << "e:\\DCIM\\..\\..\\etc" << false;
    QTest::newRow("dot") << "e:\\." << false;
    // A slash is an ordinary character in an item path but a separator in a native one. Passed on
    // as it stands, this single name would turn into three steps, one of them upwards.
    QTest::newRow("slash inside a name") << "e:\\DCIM/../x" << false;
    QTest::newRow("unknown drive") << "q:\\DCIM" << false;
    QTest::newRow("no drive") << "DCIM" << false;
}

void tst_FileSystem::pathsNeverClimb()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);

    DriveFixture fx;
    QByteArray native;
    QCOMPARE(Fs::ToNativePath(path, &native), valid);
    if (valid)
        QVERIFY(native.startsWith(QFile::encodeName(fx.native('e'))));
}

void tst_FileSystem::itemPathOfNativePath_data()
{
    // Native paths below the folder that holds the drives' roots.
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("item");

    QTest::newRow("drive root") << QByteArray("e") << "e:";
    QTest::newRow("folder") << QByteArray("e/DCIM/100PHOTO") << "e:\\DCIM\\100PHOTO";
    QTest::newRow("slashes and dots") << QByteArray("e//DCIM/./100PHOTO/../100PHOTO/") << "e:\\DCIM\\100PHOTO";
    QTest::newRow("file") << QByteArray("e/DCIM/100PHOTO/P1.JPG") << "e:\\DCIM\\100PHOTO\\P1.JPG";
    // The link lies on c: but leads into e:, and the item path names the place it leads to.
    QTest::newRow("through a link") << QByteArray("c/to-card/100PHOTO") << "e:\\DCIM\\100PHOTO";
    QTest::newRow("name that is no UTF-8") << QByteArray("e/bad\xff") << "e:\\bad" + NativeName::Decode("\xff");
    // Both c: and f: contain this path. The root that lies deeper wins, so the result is f:\DCIM
    // and not c:\media\CARD\DCIM.
    QTest::newRow("a root inside another") << QByteArray("c/media/CARD/DCIM") << "f:\\DCIM";
    // "CARD2" begins with the letters of the root "CARD", so comparing text alone would place it
    // on f:. A root has to match up to the end of a name.
    QTest::newRow("a name that only starts like a root") << QByteArray("c/media/CARD2") << "c:\\media\\CARD2";
    // g: is recorded for this folder but with another device, so it does not count and the path
    // belongs to the drive around it, c:.
    QTest::newRow("mount point of a gone volume") << QByteArray("c/media/GONE/DCIM") << "c:\\media\\GONE\\DCIM";
    QTest::newRow("missing") << QByteArray("e/DCIM/gone") << QString();
    QTest::newRow("on no drive") << QByteArray() << QString();
}

void tst_FileSystem::itemPathOfNativePath()
{
    QFETCH(QByteArray, native);
    QFETCH(QString, item);

    DriveFixture fx({'c', 'e'});
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/100PHOTO/P1.JPG"), "jpeg"));
    QVERIFY(fx.make('c', {"media/CARD/DCIM/", "media/CARD2/", "media/GONE/DCIM/"}));
    // The folder above c:'s root, which also holds e:'s root. Written with "..", it puts a step
    // upwards into each native path of the table, so resolving that is part of every row.
    const QByteArray top = QFile::encodeName(fx.native('c')) + "/..";
    QVERIFY(::symlink((top + "/e/DCIM").constData(), (top + "/c/to-card").constData()) == 0);
    QVERIFY(WriteRaw(top + "/e/bad\xff", "x"));
    const auto removeIt = qScopeGuard([&] { ::unlink((top + "/e/bad\xff").constData()); });
    struct stat root;
    QVERIFY(::stat(top.constData(), &root) == 0);
    QList<Drive> drives = DriveTable::Drives();
    drives.append({'f', top + "/c/media/CARD", DRIVE_REMOVABLE, quint64(root.st_dev)});
    // The folders of this test share one file system, so a recorded device that is off by one is
    // what makes the volume look gone. f: above gets the true device and counts as mounted.
    drives.append({'g', top + "/c/media/GONE", DRIVE_REMOVABLE, quint64(root.st_dev) + 1});
    DriveTable::SetDrives(drives);

    // An empty entry stands for the common folder itself, which belongs to no drive.
    QCOMPARE(Fs::ToItemPath(native.isEmpty() ? top : top + '/' + native), item);
    // What it names is reached again through the drive table.
    QByteArray back;
    if (!item.isEmpty())
        QVERIFY(Fs::ToNativePath(item, &back) && ::access(back.constData(), F_OK) == 0);
}

void tst_FileSystem::renameNeverReplaces()
{
    DriveFixture fx;
    QVERIFY(fx.makeFile('e', QStringLiteral("a.jpg"), "a"));
    QVERIFY(fx.makeFile('e', QStringLiteral("b.jpg"), "b"));
    QVERIFY(fx.makeFile('e', QStringLiteral("full/inside.jpg"), "i"));

    // The message names the file to be renamed, not the one in the way. A plain rename on Unix
    // would have replaced b.jpg without an error, so its content is checked as well.
    QCOMPARE(Raised([] { CFile::Rename(QStringLiteral("e:\\a.jpg"), QStringLiteral("e:\\b.jpg")); }),
             QStringLiteral("5 Access to e:\\a.jpg was denied."));
    QCOMPARE(fx.read('e', QStringLiteral("b.jpg")), QByteArray("b"));
    QCOMPARE(Raised([] { CFile::Rename(QStringLiteral("e:\\gone.jpg"), QStringLiteral("e:\\c.jpg")); }),
             QStringLiteral("2 e:\\gone.jpg was not found."));

    CFile::Rename(QStringLiteral("e:\\a.jpg"), QStringLiteral("e:\\A.JPG"));  // letter case alone
    CFile::Rename(QStringLiteral("e:\\full"), QStringLiteral("e:\\moved"));   // a folder as a whole
    QCOMPARE(fx.list('e'), (QStringList{"A.JPG", "b.jpg", "moved"}));
    QCOMPARE(fx.read('e', QStringLiteral("moved/inside.jpg")), QByteArray("i"));
}

void tst_FileSystem::foldersAndDrives()
{
    DriveFixture fx;
    QCOMPARE(crt::_wmkdir(QStringLiteral("e:\\New Folder")), 0);
    QCOMPARE(crt::_wmkdir(QStringLiteral("e:\\New Folder")), -1);
    // errno is read straight after the call that failed, before another call could change it.
    QCOMPARE(errno, EEXIST);
    QVERIFY(fx.makeFile('e', QStringLiteral("New Folder/x"), "x"));
    QCOMPARE(crt::_wrmdir(QStringLiteral("e:\\New Folder")), -1);  // never recursive
    QVERIFY(fx.exists('e', QStringLiteral("New Folder/x")));
    // Refused because of the dot entry in the path. The check that follows looks in the folder
    // above the drive's root, where the new folder would have ended up.
    QCOMPARE(crt::_wmkdir(QStringLiteral("e:\\..\\escape")), -1);
    QVERIFY(!QFileInfo::exists(QFileInfo(fx.native('e')).path() + QStringLiteral("/escape")));

    QCOMPARE(GetDriveTypeW(QStringLiteral("e:\\")), unsigned(DRIVE_FIXED));
    QCOMPARE(GetDriveTypeW(QStringLiteral("q:\\")), unsigned(DRIVE_NO_ROOT_DIR));
}

// A link is an entry of its own: the search tells it, its status is its own,
// and neither a reader nor a listing goes through it.
void tst_FileSystem::linksAreNeverFollowed()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeFile('d', QStringLiteral("secret/id_rsa"), "key"));
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/a.jpg"), "x"));
    QVERIFY(QFile::link(fx.native('d', QStringLiteral("secret/id_rsa")), fx.native('e', QStringLiteral("DCIM/file"))));
    QVERIFY(QFile::link(fx.native('d', QStringLiteral("secret")), fx.native('e', QStringLiteral("DCIM/folder"))));
    QVERIFY(QFile::link(fx.native('d', QStringLiteral("gone")), fx.native('e', QStringLiteral("DCIM/dangling"))));

    QStringList seen;
    // A check that fails inside the callback returns from the lambda only: the walk goes on with
    // the next entry, and the test is still recorded as failed.
    ForEachEntry(QStringLiteral("e:\\DCIM\\*"), [&](const CFileFind& found) {
        if (found.IsDots())
            return;
        CFileStatus st;
        QVERIFY(found.GetStatus(st));
        QCOMPARE(bool(st.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT), found.IsLink());
        QVERIFY(!found.IsDirectory() || !found.IsLink());
        seen << found.GetFileName() + (found.IsLink() ? QStringLiteral(" link") : QString());
    });
    seen.sort();
    QCOMPARE(seen, QStringList({"a.jpg", "dangling link", "file link", "folder link"}));

    for (const char* name : {"file", "folder", "dangling"}) {
        const QString path = QStringLiteral("e:\\DCIM\\") + QLatin1String(name);
        CFileStatus st;
        QVERIFY(CFile::GetStatus(path, st));
        QVERIFY(st.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT);
        QVERIFY(!st.IsFolder());
        CFile file;
        QVERIFY2(!file.Open(path, CFile::modeRead | CFile::shareDenyWrite), name);
        QCOMPARE(Search(path + QStringLiteral("\\*")), QStringList({QStringLiteral("<none>")}));
        // The size 3 is that of the content "key" behind the first link, so a wrong size cannot be
        // the reason for failure there. ELOOP is what Unix reports when a link is met where links
        // may not be followed.
        QCOMPARE(ReadBack::One({path, 3}).error, ELOOP);
    }
}

void tst_FileSystem::folderLinksFollowedWhenAsked_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<QStringList>("seen");    // the entries of d:\\home, as told
    QTest::addColumn<QStringList>("inside");  // a search of the link d:\\home\\Pictures

    // The link to the note and the one that leads nowhere are told as plain links in both rows;
    // asking to follow changes only the link whose target is a folder.
    QTest::newRow("followed") << int(FolderLinks::followed)
                              << QStringList{"Gone link", "Pictures folder link", "note link"}
                              << QStringList{"2026"};
    QTest::newRow("not followed") << int(FolderLinks::notFollowed)
                                  << QStringList{"Gone link", "Pictures link", "note link"} << QStringList();
}

// The destination side asks a search to follow folder links; a link then
// still is a link, never a folder, and only the one to a folder is told so.
void tst_FileSystem::folderLinksFollowedWhenAsked()
{
    QFETCH(int, links);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, inside);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeDir('c', QStringLiteral("data/Pictures/2026")));
    QVERIFY(fx.makeFile('c', QStringLiteral("data/note.txt"), "n"));
    QVERIFY(fx.makeDir('d', QStringLiteral("home")));
    QVERIFY(QFile::link(fx.native('c', QStringLiteral("data/Pictures")),
                        fx.native('d', QStringLiteral("home/Pictures"))));
    QVERIFY(QFile::link(fx.native('c', QStringLiteral("data/note.txt")), fx.native('d', QStringLiteral("home/note"))));
    QVERIFY(QFile::link(fx.native('c', QStringLiteral("gone")), fx.native('d', QStringLiteral("home/Gone"))));

    QStringList told;
    // The table stores the mode as an int, so it is turned back into the enumeration here.
    ForEachEntry(QStringLiteral("d:\\home\\*"), FolderLinks(links), [&](const CFileFind& found) {
        if (found.IsDots())
            return;
        QVERIFY(found.IsLink() && !found.IsDirectory());
        told << found.GetFileName() + (found.IsFolderLink() ? QStringLiteral(" folder link") : QStringLiteral(" link"));
    });
    told.sort();
    QCOMPARE(told, seen);

    QStringList names;
    ForEachEntry(QStringLiteral("d:\\home\\Pictures\\*"), FolderLinks(links), [&](const CFileFind& found) {
        if (!found.IsDots())
            names << found.GetFileName();
    });
    QCOMPARE(names, inside);
    CFileStatus status;
    QVERIFY(CFile::GetStatus(QStringLiteral("d:\\home\\Pictures"), status));
    // The status of a single path tells a folder link apart without being asked to follow links,
    // and it still does not call the link a folder.
    QVERIFY(status.IsFolderLink() && !status.IsFolder());
    QVERIFY(CFile::GetStatus(QStringLiteral("d:\\home\\Gone"), status));
    QVERIFY(!status.IsFolderLink());
}

void tst_FileSystem::readBack_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");  // the size the reader is told; another reads as other bytes

    // The sizes lie on, just below and just above 4096 bytes and one mebibyte, with the empty file
    // and two files beyond two mebibytes, so reads that end exactly on a boundary and short last
    // reads both occur.
    for (int size : {0, 1, 4095, 4096, 4097, (1 << 20) - 1, 1 << 20, (1 << 20) + 1, 2 << 20, (2 << 20) + 5000})
        QTest::addRow("%d bytes", size) << size << size;
    QTest::newRow("grown by a byte") << 4096 << 4095;
    QTest::newRow("grown past a chunk") << ((1 << 20) + 1) << (1 << 20);
    QTest::newRow("shorter by a byte") << 4095 << 4096;
    QTest::newRow("shorter by a chunk") << (1 << 20) << (2 << 20);
}

// Files are read back whole, however their sizes fall on blocks and chunks,
// with several reads in flight; a file of another size than expected never
// reads as the bytes expected.
void tst_FileSystem::readBack()
{
    QFETCH(int, size);
    QFETCH(int, expected);
    DriveFixture fx;
    QList<ReadBackItem> items;
    QList<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        QByteArray content(size, Qt::Uninitialized);
        // Adding i makes the three files differ from each other, so results handed out for the
        // wrong item show up, except at size 0, where the contents are all alike.
        for (int at = 0; at < size; ++at)
            content[at] = char((at * 7 + i + at / 4096) & 0xFF);
        const QString name = QStringLiteral("f%1").arg(i);
        QVERIFY(fx.makeFile('e', name, content));
        items.append({QStringLiteral("e:\\") + name, expected});
        contents.append(content);
    }

    QList<qsizetype> order;
    QList<ReadBackResult> results;
    ReadBack::Run(items, [&](qsizetype i, const ReadBackResult& result) {
        order.append(i);
        results.append(result);
        return true;
    });
    // Several files may be read at once, but the results must come in the order of the items.
    QCOMPARE(order, (QList<qsizetype>{0, 1, 2}));
    for (qsizetype i = 0; i < results.size(); ++i) {
        // A size other than the one told is no error. It shows only in the digest, so a caller has
        // to compare digests and cannot rely on the error alone.
        QCOMPARE(results[i].error, 0);
        // What the file holds, all of it, whatever the reader was told: a
        // file grown longer never reads as the bytes expected of it.
        QVERIFY(results[i].digest == CContentHash::Of(contents[i].constData(), size_t(size)));
        // Rules out a reader that stops at the size it was told: for 4096 bytes announced as 4095,
        // the digest of the first 4095 must not come out.
        if (size > expected)
            QVERIFY(results[i].digest != CContentHash::Of(contents[i].constData(), size_t(expected)));
    }
    QVERIFY(ReadBack::One(items.first()).digest == results.first().digest);
}

void tst_FileSystem::goneVolumeIsNeverWrittenThrough_data()
{
    QTest::addColumn<bool>("sameDevice");  // the root still has the device recorded for it

    QTest::newRow("volume in place") << true;
    QTest::newRow("volume gone") << false;
}

void tst_FileSystem::goneVolumeIsNeverWrittenThrough()
{
    QFETCH(bool, sameDevice);

    // e: recorded with its root's device, as the drive table records a mount;
    // "gone" records another device, as when the volume was unmounted and the
    // bare mount-point folder is left on the root file system.
    DriveFixture fx({'c', 'e'});
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/P1.JPG"), "jpeg"));
    QVERIFY(fx.makeFile('c', QStringLiteral("kept.txt"), "c"));
    struct stat root;
    QVERIFY(::stat(QFile::encodeName(fx.native('e')).constData(), &root) == 0);
    const quint64 device = sameDevice ? quint64(root.st_dev) : quint64(root.st_dev) + 1;
    // c: gets the same recorded device as e:, so in the second row both differ from the real one.
    // That lets the last check show that c: is reached regardless.
    DriveTable::SetDrives({{'c', QFile::encodeName(fx.native('c')), DRIVE_FIXED, device},
                           {'e', QFile::encodeName(fx.native('e')), DRIVE_REMOVABLE, device}});
    const QStringList before = fx.list('e', QStringLiteral("DCIM"));

    QCOMPARE(crt::_wmkdir(QStringLiteral("e:\\New Folder")), sameDevice ? 0 : -1);
    QCOMPARE(fx.exists('e', QStringLiteral("New Folder")), sameDevice);
    CFile out;
    CFileException error;
    // Open must succeed exactly when the volume is in place. With the volume gone it already fails
    // here and not at Close, so nothing is written to the bare folder.
    QCOMPARE(out.Open(QStringLiteral("e:\\DCIM\\P2.JPG"), CFile::modeCreate | CFile::modeWrite, &error), sameDevice);
    if (sameDevice) {
        out.Write("x", 1);
        out.Close();
    } else {
        QCOMPARE(error.GetErrorMessage(), QStringLiteral("e:\\DCIM\\P2.JPG was not found."));
        QCOMPARE(fx.list('e', QStringLiteral("DCIM")), before);
        QCOMPARE(Raised([] { CFile::Remove(QStringLiteral("e:\\DCIM\\P1.JPG")); }),
                 QStringLiteral("2 e:\\DCIM\\P1.JPG was not found."));
        QCOMPARE(Raised([] { CFile::Rename(QStringLiteral("e:\\DCIM\\P1.JPG"), QStringLiteral("e:\\DCIM\\P3.JPG")); }),
                 QStringLiteral("2 e:\\DCIM\\P1.JPG was not found."));
        // The file is still there on the disk, so the "not found" above came from the recorded
        // device and not from a file that was missing.
        QVERIFY(fx.exists('e', QStringLiteral("DCIM/P1.JPG")));
        CFileFind find;
        QVERIFY(!find.FindFile(QStringLiteral("e:\\DCIM\\*")));
        CFileStatus status;
        QVERIFY(!CFile::GetStatus(QStringLiteral("e:\\DCIM"), status));
    }
    // c: is the root file system's own: never checked.
    CFileStatus status;
    QVERIFY(CFile::GetStatus(QStringLiteral("c:\\kept.txt"), status));
}

// Runs the slots with a QCoreApplication, so no display is needed. The generated .moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FileSystem)
#include "tst_filesystem.moc"
