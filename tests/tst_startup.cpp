// The start-up of both trees and the remembered destination on the real main
// window: what a stored value gives, where the destination opens when nothing
// usable is stored, where the camera scan stops, what a remembered path that
// is gone opens on, and what closing stores.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "app/RememberedDestination.h"
#include "framework/Resource.h"
#include "app/Startup.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "filesystem/NativeName.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the destination opens with nothing remembered, under MakeHome.
const QString kPictures = QStringLiteral("c:\\home\\u\\Pictures");

// Points HOME at a folder for as long as it lives.
class HomeFixture {
public:
    // The old value is captured in the initializer, before the body overwrites HOME, so the
    // destructor can put it back. Names go through QFile::encodeName because the environment holds
    // bytes, not a QString.
    explicit HomeFixture(const QString& home) : m_saved(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(home)); }
    ~HomeFixture() { qputenv("HOME", m_saved); }

private:
    // HOME as it was before the fixture, kept as raw bytes so that it goes back without any
    // conversion.
    QByteArray m_saved;
};

// A home with a pictures folder on c:, which is kPictures.
std::unique_ptr<HomeFixture> MakeHome(const DriveFixture& fx)
{
    // QVERIFY returns from a void function and so cannot be used here. A null result reports the
    // failure instead, which is why callers check the pointer before going on. The caller has to
    // keep the pointer as well: dropping it restores HOME at once.
    if (!fx.makeDir('c', QStringLiteral("home/u/Pictures")))
        return nullptr;
    return std::make_unique<HomeFixture>(fx.native('c', QStringLiteral("home/u")));
}

// A path of exactly `length` characters on d:, as two folder names.
QString LongPath(int length)
{
    // The 4 stands for "d:\" and the backslash between the names. For 259, 255 characters remain,
    // split into 127 and 128; for 260 it is 128 and 128. Two names are used because a single one
    // that long would pass the usual 255-byte limit on a file name.
    const int first = (length - 4) / 2;
    return QStringLiteral("d:\\") + QString(first, QLatin1Char('a')) + QLatin1Char('\\')
        + QString(length - 4 - first, QLatin1Char('b'));
}

// Turns an item path into the form that makeDir takes, relative to the drive's root.
QString NativeRelative(const QString& itemPath)  // "d:\a\b" -> "a/b"
{
    // Drops the first three characters unseen, so the argument must start with a drive letter, a
    // colon and a backslash.
    return itemPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Writes the file by hand rather than through QSettings, so a test's input does not depend on the
// code that stores it. Only backslashes are escaped: a path with a comma would be read back as a
// list, so such paths do not belong here.
QByteArray IniWithPath(const QString& path)
{
    QString escaped = path;
    // In an INI value the backslash starts an escape sequence. Left single, the one in
    // "d:\Pictures" would be taken as part of an escape and the path would come back changed.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return "[General]\nPath=" + escaped.toUtf8() + '\n';
}

// Gives an empty string when nothing is selected, which the tables use as the expected value for
// that case.
QString SelectedPath(CMainDialog& dlg, int id)
{
    CTreeCtrl* tree = dlg.GetTree(id);
    const HTREEITEM item = tree->GetSelectedItem();
    // Asked for the path only with a real item, as the selection can be null.
    return item ? GetItemPath(tree, item) : QString();
}

// The names of an item's children (TVI_ROOT: the top-level items), sorted.
QStringList Children(CTreeCtrl* tree, HTREEITEM parent)
{
    // Sees only the items the tree holds at this moment. A folder that has not been listed yet
    // gives an empty list even if it has entries on disk, and the tests use that to tell which
    // folders were walked.
    QStringList names;
    // TVI_ROOT is a marker and not an item, so it is swapped for a null item together with
    // TVGN_ROOT; for a real parent the walk starts at its first child.
    for (HTREEITEM child = tree->GetNextItem(parent == TVI_ROOT ? HTREEITEM() : parent,
                                             parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD);
         child; child = tree->GetNextSiblingItem(child))
        names << tree->GetItemText(child);
    // Sorted so that comparisons hold whatever order the tree shows its items in.
    names.sort();
    return names;
}

// Shown on screen: every ancestor expanded and the row inside the viewport.
bool IsShown(CTreeCtrl* tree, HTREEITEM item)
{
    // A handle without a row counts as not shown, so a null item fails the check instead of
    // crashing it.
    QTreeWidgetItem* row = TreeProbe::Row(tree, item);
    if (!row)
        return false;
    // One collapsed ancestor is enough to hide the row, so the whole chain is walked up to the top
    // level.
    for (QTreeWidgetItem* parent = row->parent(); parent; parent = parent->parent()) {
        if (!parent->isExpanded())
            return false;
    }
    const QRect rect = tree->visualItemRect(row);
    // A row that is partly inside the viewport counts as shown, since the rectangles only have to
    // overlap.
    return rect.isValid() && tree->viewport()->rect().intersects(rect);
}

// What stands at the settings file's path: nothing, a regular file with the given content, a
// directory, or a named pipe. The content is used for File alone.
enum class StoreKind { None, File, Folder, Pipe };

// Lays out the settings file as the row asks.
bool MakeStore(const ConfigFixture& config, StoreKind kind, const QByteArray& content)
{
    const QString file = config.settingsFile();
    // The parent folder is made for every kind, None included, so that a snapshot taken afterwards
    // holds it already and a later difference comes from the program.
    QDir().mkpath(QFileInfo(file).path());
    switch (kind) {
    case StoreKind::None:
        return true;
    case StoreKind::Folder:
        return QDir().mkpath(file);
    case StoreKind::Pipe:
        // Opening a pipe for reading blocks until something opens it for writing. Nothing does so
        // here, so a start that opened it blindly would hang instead of failing a comparison.
        return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
    case StoreKind::File: {
        QFile out(file);
        // Comparing the count catches a short write. The data may still sit in QFile's buffer at
        // this point and reaches the disk when the object is destroyed on return, before any
        // caller reads the file.
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
    }
    }
    // Every enumerator returns inside the switch, so only a value outside the enum gets here, and
    // it is reported as a failure.
    return false;
}

// Looks at the file itself and not through ReadRememberedPath, so a test can tell what was written
// from what the program makes of it. The result is an invalid QVariant when the key is missing.
// Keys of the [General] section are addressed without a group name.
QVariant StoredValue(const ConfigFixture& config)
{
    return QSettings(config.settingsFile(), QSettings::IniFormat).value(QStringLiteral("Path"));
}

// Pins the drive table without the given letters.
void DropDrives(const QString& letters)
{
    // Works on a local list and sets it back whole. With empty letters nothing matches, so the
    // table is set to the same drives and a row that drops nothing needs no special case.
    QList<Drive> drives = DriveTable::Drives();
    drives.removeIf([&](const Drive& d) { return letters.contains(QLatin1Char(d.letter)); });
    DriveTable::SetDrives(drives);
}

}  // namespace

// Lets the enum travel through addColumn and QFETCH as a QVariant. The macro specializes a
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(StoreKind)

class tst_Startup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order they are declared. One whose name ends in _data is not
    // a test itself but fills the table for the slot named before the suffix.
    void notPluggedInSaidBeforeCopy();
    void storedValue_data();
    void storedValue();
    void otherFilesNotRead();
    void defaultDestination_data();
    void defaultDestination();
    void storeReadsBack_data();
    void storeReadsBack();
    void storeReplacesWholeFile();
    void storeKeepsEveryName_data();
    void storeKeepsEveryName();
    void exactFormOnlyBesideItsText();
    void closingWithEscapedNames();
    void closingWhenTheStoreIsLocked_data();
    void closingWhenTheStoreIsLocked();
    void closing_data();
    void closing();
    void lastToCloseWins();
    void checkedDestinationsRemembered_data();
    void checkedDestinationsRemembered();
    void cameraScan_data();
    void cameraScan();
    void rememberedPathGone_data();
    void rememberedPathGone();
    void startupSteps();
    void destinationThroughALink_data();
    void destinationThroughALink();
};

void tst_Startup::storedValue_data()
{
    QTest::addColumn<StoreKind>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QString c = kPictures;
    // Bytes that are the same in each run. 37 shares no factor with 256, so 512 steps go through
    // each byte value exactly twice, zero bytes and line breaks among them.
    QByteArray garbage;
    for (int i = 0; i < 512; ++i)
        garbage += char((i * 37) & 0xff);

    // Rows that expect c are those where the stored value cannot be used, and the start falls back
    // on the pictures folder of the home.
    QTest::newRow("absent") << StoreKind::None << QByteArray() << c;
    QTest::newRow("folder") << StoreKind::File << IniWithPath(QStringLiteral("d:\\Pictures"))
                            << QStringLiteral("d:\\Pictures");
    QTest::newRow("drive") << StoreKind::File << IniWithPath(QStringLiteral("e:")) << QStringLiteral("e:");
    // The longest path that is accepted; the next row is one character longer and is refused.
    QTest::newRow("259 characters") << StoreKind::File << IniWithPath(LongPath(259)) << LongPath(259);
    QTest::newRow("260 characters") << StoreKind::File << IniWithPath(LongPath(260)) << c;
    QTest::newRow("no value") << StoreKind::File << QByteArray("[General]\nOther=d:\\\\Pictures\n") << c;
    // An unquoted comma makes QSettings return a list of strings. Its first entry is a folder that
    // exists, so picking that entry out would show as a wrong result.
    QTest::newRow("list") << StoreKind::File << QByteArray("[General]\nPath=d:\\\\Pictures, e:\\\\x\n") << c;
    // INI values carry no type, so this arrives as the text "5". It is turned down for not being a
    // path, unlike the next row, where the value itself is typed.
    QTest::newRow("number") << StoreKind::File << QByteArray("[General]\nPath=5\n") << c;
    QTest::newRow("typed number") << StoreKind::File
                                  << QByteArray("[General]\nPath=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n") << c;
    // Holds the same text as the accepted "folder" row but typed as a byte array, so here the type
    // decides and not the text.
    QTest::newRow("byte array") << StoreKind::File << QByteArray("[General]\nPath=@ByteArray(d:\\\\Pictures)\n") << c;
    // The key is present, yet QSettings returns an invalid value for it, which must end like a
    // missing key.
    QTest::newRow("invalid") << StoreKind::File << QByteArray("[General]\nPath=@Invalid()\n") << c;
    QTest::newRow("no drive") << StoreKind::File << IniWithPath(QStringLiteral("Pictures")) << c;
    QTest::newRow("garbage") << StoreKind::File << garbage << c;
    // The section header lacks its closing bracket, which QSettings reports as a format error. The
    // line below it names a folder that exists, so salvaging it would show.
    QTest::newRow("broken") << StoreKind::File << QByteArray("[General\nPath=d:\\\\Pictures\n") << c;
    QTest::newRow("a folder in its place") << StoreKind::Folder << QByteArray() << c;
    QTest::newRow("a pipe in its place") << StoreKind::Pipe << QByteArray() << c;
}

void tst_Startup::storedValue()
{
    QFETCH(StoreKind, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    ConfigFixture config;
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    const auto home = MakeHome(fx);
    QVERIFY(home);
    // Made so that the rows which mention d:\Pictures and still expect the default fail because of
    // how the value is stored, not because the folder is missing.
    QVERIFY(fx.makeDir('d', QStringLiteral("Pictures")));
    QVERIFY(fx.makeDir('d', NativeRelative(LongPath(259))));
    // Both long folders exist on disk. The 260-character path therefore falls back because of its
    // length alone.
    QVERIFY(fx.makeDir('d', NativeRelative(LongPath(260))));
    QVERIFY(MakeStore(config, kind, content));
    MessageBoxRecorder boxes;
    // Taken after the store is laid out and before the window exists, so any difference later is
    // the program's doing.
    const QStringList before = DiskSnapshot(config.path());

    // Read once, as the program does: QSettings keeps a parsed file for the
    // process and reports a format error only when it parses it.
    {
        CMainDialog dlg;
        QVERIFY(dlg.Create());
        QCOMPARE(SelectedPath(dlg, IDC_DEST_TREE), expected);
        // Exactly one check, on the selected item: the start must not leave a second destination
        // checked elsewhere.
        QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)), QStringList{expected});
        QCOMPARE(DiskSnapshot(config.path()), before);  // nothing created at start
    }
    // The window was destroyed without being closed by the user, and that alone must not write the
    // store.
    QCOMPARE(DiskSnapshot(config.path()), before);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::otherFilesNotRead()
{
    ConfigFixture config;
    DriveFixture fx;
    const auto home = MakeHome(fx);
    QVERIFY(home);
    QTemporaryDir system;
    QVERIFY2(system.isValid(), qPrintable(system.errorString()));
    // System-wide settings are redirected to a temporary folder, so the test can put files there
    // without touching the machine's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
    // The path set above holds for the whole process, so it is put back even when a check returns
    // early. Declared after the temporary folder, the guard runs before that folder is deleted.
    const auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           QLibraryInfo::path(QLibraryInfo::SettingsPath));
    });
    // The places QSettings falls back on when a key is missing from the application's own user
    // file: the application and the organization file in the system scope, and the organization
    // file in the user scope.
    const QStringList others{system.path() + QStringLiteral("/kestu/Tollivander.conf"),
                             system.path() + QStringLiteral("/kestu.conf"), config.path() + QStringLiteral("/kestu.conf")};
    // A failing QVERIFY in here returns from the lambda only. The test is marked as failed, but
    // the lines after the call still run.
    const auto writeOthers = [&](const QByteArray& content) {
        for (const QString& name : others) {
            QDir().mkpath(QFileInfo(name).path());
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
    };

    // Neither their values nor their faults reach the user's own value.
    writeOthers(IniWithPath(QStringLiteral("d:\\Pictures")));
    // The user's own file does not exist yet, so a value that leaked in from the other files would
    // show up as d:\Pictures.
    QCOMPARE(ReadRememberedPath(), kPictures);
    writeOthers("[General\nPath=d:\\\\Pictures\n");
    // Now the other files are malformed and the user's own is good, which shows a format error
    // elsewhere does not discard a valid value.
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(QStringLiteral("e:\\DCIM"))));
    QCOMPARE(ReadRememberedPath(), QStringLiteral("e:\\DCIM"));
}

void tst_Startup::defaultDestination_data()
{
    // Entries to make on c: and d:, "c/home/u/Pictures/" a folder, "c/x" a
    // file; the home as a native path below the drives ("" for one on no
    // drive); the user's folder names as the desktop keeps them.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QByteArray>("userDirs");
    QTest::addColumn<QString>("expected");

    const QStringList usual{"c/home/u/Pictures/", "c/home/u/Documents/"};
    QTest::newRow("pictures folder") << usual << "c/home/u" << QByteArray() << kPictures;
    // Both folders exist, so it is the desktop's setting that decides between them and not which
    // one is found.
    QTest::newRow("pictures folder of another name")
        << QStringList{"c/home/u/Pictures/", "c/home/u/Fotos/"} << "c/home/u"
        << QByteArray("XDG_PICTURES_DIR=\"$HOME/Fotos\"\n") << "c:\\home\\u\\Fotos";
    QTest::newRow("no pictures folder") << QStringList{"c/home/u/Documents/"} << "c/home/u" << QByteArray()
                                        << "c:\\home\\u";
    // The entry has the right name but is not a folder, and the result is the same as if it were
    // missing.
    QTest::newRow("a file in its place") << QStringList{"c/home/u/Pictures"} << "c/home/u" << QByteArray()
                                         << "c:\\home\\u";
    QTest::newRow("home on a drive of its own") << QStringList{"d/u/Pictures/"} << "d/u" << QByteArray()
                                                << "d:\\u\\Pictures";
    // The pictures folder is there on c:, but HOME points outside the drives, so no path with a
    // drive letter leads to the home and the first drive is what remains.
    QTest::newRow("home on no drive") << usual << "" << QByteArray() << "c:";
}

void tst_Startup::defaultDestination()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, home);
    QFETCH(QByteArray, userDirs);
    QFETCH(QString, expected);

    ConfigFixture config;
    DriveFixture fx;
    for (const QString& entry : std::as_const(layout)) {
        // An entry such as "c/home/u/Pictures/" splits into the letter 'c' and, from the third
        // character on, "home/u/Pictures/".
        const char letter = entry.at(0).toLatin1();
        QVERIFY(entry.endsWith(QLatin1Char('/')) ? fx.makeDir(letter, entry.mid(2))
                                                 : fx.makeFile(letter, entry.mid(2), "data"));
    }
    // A real folder that belongs to no drive. It is made for every row but becomes the home only
    // where the column is empty.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    HomeFixture homeFixture(home.isEmpty() ? elsewhere.path()
                                           : fx.native(home.at(0).toLatin1(), home.mid(2)));
    // QStandardPaths looks the pictures folder up in this file, so it has to be complete before
    // the first read below. Rows without a setting get an empty file.
    QFile dirs(config.path() + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly) && dirs.write(userDirs) == userDirs.size());
    // Closed by hand because the object lives to the end of the test. Until then the lines could
    // stay in its buffer, where the code under test cannot see them.
    dirs.close();
    MessageBoxRecorder boxes;

    // The same expectation is checked twice, on the reading function alone and then on the window,
    // so a failure tells which of the two went wrong.
    QCOMPARE(ReadRememberedPath(), expected);
    CMainDialog dlg;
    QVERIFY(dlg.Create());
    QCOMPARE(SelectedPath(dlg, IDC_DEST_TREE), expected);
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)), QStringList{expected});
    QVERIFY(IsShown(dlg.GetTree(IDC_DEST_TREE), dlg.GetTree(IDC_DEST_TREE)->GetSelectedItem()));
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::storeReadsBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Gathers the characters that mean something in an INI file, such as comma, semicolon, quotes,
    // equals sign and brackets, with non-ASCII text put in for %1.
    const QString awkward = QStringLiteral("d:\\a, b;c=\"d\" #e [f]\\%1 \\@g").arg(QStringLiteral("ä€😀"));
    QTest::newRow("drive") << QStringLiteral("c:") << QStringLiteral("c:");
    // No row's path is created on disk by this test, so storing and reading must both work without
    // the path being there.
    QTest::newRow("file") << QStringLiteral("d:\\Pictures\\photo.jpg") << QStringLiteral("d:\\Pictures\\photo.jpg");
    QTest::newRow("awkward characters") << awkward << awkward;
    QTest::newRow("259 characters") << LongPath(259) << LongPath(259);
    // Written in full all the same, as the length limit applies when reading. The test finds the
    // whole path in the file while the reader returns the default.
    QTest::newRow("260 characters") << LongPath(260) << kPictures;
}

void tst_Startup::storeReadsBack()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    ConfigFixture config;
    DriveFixture fx;
    const auto home = MakeHome(fx);
    QVERIFY(home);
    StoreRememberedPath(path);
    // Checked before the read-back, so a path damaged on writing is not confused with one refused
    // on reading.
    QCOMPARE(StoredValue(config), QVariant(path));
    QCOMPARE(ReadRememberedPath(), expected);
}

void tst_Startup::storeReplacesWholeFile()
{
    ConfigFixture config;
    // Much longer than the new content, so a store that wrote over the old file in place would be
    // noticed by its changed bytes or its remains.
    const QByteArray old = IniWithPath(QStringLiteral("d:\\old")) + QByteArray(4096, '#') + '\n';
    QVERIFY(MakeStore(config, StoreKind::File, old));
    const QByteArray file = QFile::encodeName(config.settingsFile());
    // Placed in the same folder as the settings file, since a hard link cannot cross file systems.
    const QByteArray keep = QFile::encodeName(config.path()) + "/kestu/keep";
    // The second link also keeps the old inode in use. Without it the file system could free the
    // number and give it to the new file, and the comparison of inode numbers below would fail by
    // chance.
    QVERIFY(::link(file.constData(), keep.constData()) == 0);
    struct stat before;
    QVERIFY(::stat(file.constData(), &before) == 0);

    StoreRememberedPath(QStringLiteral("d:\\new"));

    // The new content went to a new file put in place whole: the old one, seen
    // through the second link, was never touched, and nothing is left aside.
    struct stat after;
    QVERIFY(::stat(file.constData(), &after) == 0);
    // A different inode means the name now points to another file; rewriting the old one would
    // have kept the number.
    QVERIFY(after.st_ino != before.st_ino);
    QFile kept(QString::fromLocal8Bit(keep));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    // The snapshot lists folders with a trailing slash and files with their content in hex.
    // Comparing it whole pins the new file byte for byte and shows that no lock or temporary file
    // stays behind.
    QCOMPARE(DiskSnapshot(config.path()),
             (QStringList{"kestu/", "kestu/Tollivander.conf = " + QString::fromLatin1(IniWithPath("d:\\new").toHex()),
                          "kestu/keep = " + QString::fromLatin1(old.toHex())}));
    QCOMPARE(ReadRememberedPath(), QStringLiteral("d:\\new"));
}

void tst_Startup::storeKeepsEveryName_data()
{
    QTest::addColumn<QByteArray>("name");     // the last folder's name on disk
    QTest::addColumn<QString>("storedText");  // "Path" as the file holds it
    QTest::addColumn<bool>("exactForm");      // whether "NativePath" is written too

    // U+FFFD, which stands in the stored text for each byte that cannot be shown as it is.
    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("plain") << QByteArray("Fotos 2024") << QStringLiteral("d:\\Fotos\\Fotos 2024") << false;
    QTest::newRow("unicode") << QStringLiteral("ä€😀").toUtf8() << QStringLiteral("d:\\Fotos\\ä€😀") << false;
    // These three bytes are valid UTF-8 for U+FFFD itself. The stored text equals that of the next
    // row, yet no exact form is needed, because here the text already says the name in full.
    QTest::newRow("real replacement character")
        << QByteArray("\xEF\xBF\xBD") << QStringLiteral("d:\\Fotos\\") + replacement << false;
    // A lone byte E4 is not valid UTF-8. The text keeps only the replacement character, so the
    // exact form is what tells this folder from the one in the row above.
    QTest::newRow("latin-1") << QByteArray("\xE4") << QStringLiteral("d:\\Fotos\\") + replacement << true;
    QTest::newRow("latin-1 among unicode")
        << QByteArray("M\xFCnchen-ä") << QStringLiteral("d:\\Fotos\\M%1nchen-ä").arg(replacement) << true;
    // A backslash is allowed in a name on disk but separates folders in an item path. Kept as it
    // is, "a\b" would read as folder b inside a.
    QTest::newRow("backslash") << QByteArray("a\\b") << QStringLiteral("d:\\Fotos\\a%1b").arg(replacement) << true;
    // C3 opens a two-byte sequence that "(" cannot continue, so just that byte is replaced and the
    // percent signs stay literal. In the expected text, arg fills the lowest-numbered marker,
    // which is %1, and so leaves "%25" alone.
    QTest::newRow("percent signs and a broken sequence")
        << QByteArray("100%25\xC3(") << QStringLiteral("d:\\Fotos\\100%25%1(").arg(replacement) << true;
}

void tst_Startup::storeKeepsEveryName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, storedText);
    QFETCH(bool, exactForm);

    ConfigFixture config;
    // The decoded name has to carry the original bytes in some form, since the read-back below is
    // compared with this very path and not with the stored text.
    const QString path = QStringLiteral("d:\\Fotos\\") + NativeName::Decode(name);
    StoreRememberedPath(path);
    QCOMPARE(StoredValue(config), QVariant(storedText));
    const QSettings stored(config.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.contains(QStringLiteral("NativePath")), exactForm);
    QCOMPARE(ReadRememberedPath(), path);

    // Storing a plain path afterwards leaves no exact form of the old one.
    StoreRememberedPath(QStringLiteral("d:\\Fotos"));
    // Checks the whole list of keys, so a leftover "NativePath" fails here even if the reader
    // would have ignored it.
    QCOMPARE(QSettings(config.settingsFile(), QSettings::IniFormat).allKeys(), QStringList{"Path"});
    QCOMPARE(ReadRememberedPath(), QStringLiteral("d:\\Fotos"));
}

void tst_Startup::exactFormOnlyBesideItsText()
{
    // "Path" written by a program that knows no exact form, over one that did:
    // the text stored last is the one that counts.
    ConfigFixture config;
    // Leaves both keys in the file: the text with a replacement character and the exact form
    // beside it.
    StoreRememberedPath(QStringLiteral("d:\\Fotos\\") + NativeName::Decode(QByteArray("\xE4")));
    // The temporary QSettings writes its change out when it is destroyed at the end of this
    // statement, so the read below sees it. "NativePath" stays behind and no longer matches
    // "Path", which is how the reader can tell that it is out of date.
    QSettings(config.settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Path"), QStringLiteral("e:\\DCIM"));
    QCOMPARE(ReadRememberedPath(), QStringLiteral("e:\\DCIM"));
}

void tst_Startup::closingWithEscapedNames()
{
    ConfigFixture config;
    DriveFixture fx;
    QVERIFY(fx.makeDir('c', QStringLiteral("Fotos")));
    // Built as bytes and passed to mkdir directly, as the name is not valid UTF-8 and would not
    // survive the way through a plain QString.
    const QByteArray latin1 = QFile::encodeName(fx.native('c', QStringLiteral("Fotos"))) + "/\xE4";
    QVERIFY(::mkdir(latin1.constData(), 0777) == 0);
    // Declared after the drive fixture and therefore run before the fixture is destroyed, so the
    // folder is gone by the time the fixture goes.
    const auto removeIt = qScopeGuard([&] { ::rmdir(latin1.constData()); });  // QDir cannot name it
    const QString path = QStringLiteral("c:\\Fotos\\") + NativeName::Decode(QByteArray("\xE4"));
    MessageBoxRecorder boxes;

    {
        CMainDialog dlg;
        QVERIFY(dlg.Create());
        CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
        // An item can be found only once its parent has been listed, so the levels are refreshed
        // from the top down: c: first, then the folder in it.
        RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("c:")), false);
        RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("c:\\Fotos")), false);
        const HTREEITEM item = FindItemByPath(dest, path);
        QVERIFY(item);
        QVERIFY(dest->SelectItem(item));
        // The start has already checked the default destination. Clearing first leaves the
        // odd-named folder as the one checked item, which the next start is compared against.
        ClearChecks(dest);
        QVERIFY(dest->SetCheck(item, true));
        // Escape closes the window the way a user would, and this close is what writes the store.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    // The next start opens on that very folder, not on its parent, and checks
    // that very folder again.
    CMainDialog next;
    // The first window is destroyed by now, so what this one shows can come only from the store.
    QVERIFY(next.Create());
    QCOMPARE(SelectedPath(next, IDC_DEST_TREE), path);
    QCOMPARE(TreeProbe::CheckedPaths(next.GetTree(IDC_DEST_TREE)), QStringList{path});
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::closingWhenTheStoreIsLocked_data()
{
    QTest::addColumn<bool>("lockIsFolder");  // else a lock held by a live program

    QTest::newRow("a folder named like the lock") << true;
    QTest::newRow("a lock that is never let go") << false;
}

void tst_Startup::closingWhenTheStoreIsLocked()
{
    QFETCH(bool, lockIsFolder);

    ConfigFixture config;
    DriveFixture fx;
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(QStringLiteral("d:"))));
    // The store's lock is a file beside the settings file with ".lock" added to its name.
    // Occupying that name keeps the store from being written.
    const QString lockPath = config.settingsFile() + QStringLiteral(".lock");
    // Creating the object does not touch the disk; only tryLock does. In the folder case it stays
    // unused.
    QLockFile holder(lockPath);
    if (lockIsFolder) {
        QVERIFY(QDir().mkpath(lockPath));
    } else {
        // Takes the lock without waiting. The owner is this running process, so the lock cannot be
        // dismissed as left over from a program that has ended.
        QVERIFY(holder.tryLock(0));
    }
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    // Differs from the stored "d:", so a write that got past the lock would change the value
    // checked below.
    QVERIFY(dest->SelectItem(FindItemByPath(dest, QStringLiteral("e:"))));
    QTest::keyClick(&dlg, Qt::Key_Escape);

    // Closed all the same, the store as it was and the lock left alone.
    QVERIFY(!dlg.isVisible());
    // The failed store shows neither as a changed value nor, further down, as a message box.
    QCOMPARE(StoredValue(config), QVariant(QStringLiteral("d:")));
    QVERIFY(QFileInfo::exists(lockPath));
    QCOMPARE(boxes.texts(), QStringList());

    // Once the lock is gone, closing stores again.
    if (lockIsFolder)
        QVERIFY(QDir(lockPath).removeRecursively());
    else
        holder.unlock();
    // A second window on the same settings file. The first is closed but still exists, which does
    // not matter, as a window writes when it is closed.
    CMainDialog next;
    QVERIFY(next.Create());
    dest = next.GetTree(IDC_DEST_TREE);
    QVERIFY(dest->SelectItem(FindItemByPath(dest, QStringLiteral("e:"))));
    QTest::keyClick(&next, Qt::Key_Escape);
    QCOMPARE(StoredValue(config), QVariant(QStringLiteral("e:")));
}

void tst_Startup::closing_data()
{
    QTest::addColumn<QString>("dropDrives");
    QTest::addColumn<StoreKind>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("listFolder");  // listed before selecting, so its files show
    QTest::addColumn<QString>("select");      // empty: the selection the start-up made
    QTest::addColumn<QVariant>("stored");     // invalid: the store is left as it was
    QTest::addColumn<QString>("reopened");

    const QString pictures = QStringLiteral("d:\\Pictures");
    // A default-constructed QVariant is invalid. In the "stored" column that marks the rows where
    // closing must leave the store alone.
    const QVariant same;
    // The default destination lies on c:, which this row removes, so the start selects nothing and
    // closing has nothing to store.
    QTest::newRow("nothing selected, no store") << QStringLiteral("c") << StoreKind::None << QByteArray() << QString()
                                                << QString() << same << QString();
    // The drive is not in the table, so nothing is selected. The old value survives the close and
    // can be used again when the drive is back.
    QTest::newRow("nothing selected, value kept")
        << QString() << StoreKind::File << IniWithPath(QStringLiteral("q:\\gone")) << QString() << QString() << same
        << QString();
    QTest::newRow("first start") << QString() << StoreKind::None << QByteArray() << QString() << QString()
                                 << QVariant(kPictures) << kPictures;
    QTest::newRow("unchanged selection") << QString() << StoreKind::File << IniWithPath(pictures) << QString()
                                         << QString() << QVariant(pictures) << pictures;
    QTest::newRow("another drive") << QString() << StoreKind::File << IniWithPath(pictures) << QString()
                                   << QStringLiteral("e:") << QVariant(QStringLiteral("e:")) << QStringLiteral("e:");
    // Closing stores the file's own path, while the next start selects the folder that holds it,
    // because the destination tree is built from folders at start.
    QTest::newRow("a file item") << QString() << StoreKind::File << IniWithPath(pictures) << pictures
                                 << QStringLiteral("d:\\Pictures\\photo.jpg")
                                 << QVariant(QStringLiteral("d:\\Pictures\\photo.jpg")) << pictures;
    // A malformed file does not stop the store: the new value takes its place and can be read
    // back.
    QTest::newRow("broken store replaced") << QString() << StoreKind::File << QByteArray("[General\nPath=x\n")
                                           << QString() << QString() << QVariant(kPictures) << kPictures;
    // A directory cannot be replaced by a file, so closing changes nothing and the next start
    // opens on the default again.
    QTest::newRow("a folder in its place") << QString() << StoreKind::Folder << QByteArray() << QString()
                                           << QString() << same << kPictures;
}

void tst_Startup::closing()
{
    QFETCH(QString, dropDrives);
    QFETCH(StoreKind, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, listFolder);
    QFETCH(QString, select);
    QFETCH(QVariant, stored);
    QFETCH(QString, reopened);

    ConfigFixture config;
    DriveFixture fx;
    const auto home = MakeHome(fx);
    QVERIFY(home);
    QVERIFY(fx.makeFile('d', QStringLiteral("Pictures/photo.jpg"), "jpeg"));
    // Has to come before the window is created, as the trees are filled from the drive table at
    // that point.
    DropDrives(dropDrives);
    QVERIFY(MakeStore(config, kind, content));
    MessageBoxRecorder boxes;
    const QStringList before = DiskSnapshot(config.path());

    {
        CMainDialog dlg;
        QVERIFY(dlg.Create());
        CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
        // The start lists folders only, so a file has no item to select until its folder is listed
        // here.
        if (!listFolder.isEmpty())
            RefreshFolder(dest, FindItemByPath(dest, listFolder), false);
        if (!select.isEmpty()) {
            const HTREEITEM item = FindItemByPath(dest, select);
            QVERIFY(item);
            QVERIFY(dest->SelectItem(item));
        }
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    // Where the store must stay as it was, the entire settings folder is compared and not just the
    // value, so a stray lock or temporary file fails the row too.
    if (stored.isValid())
        QCOMPARE(StoredValue(config), stored);
    else
        QCOMPARE(DiskSnapshot(config.path()), before);

    CMainDialog next;
    QVERIFY(next.Create());
    QCOMPARE(SelectedPath(next, IDC_DEST_TREE), reopened);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::lastToCloseWins()
{
    ConfigFixture config;
    DriveFixture fx;
    MessageBoxRecorder boxes;

    CMainDialog first;
    // Both windows are open before either one writes, so both begin from the same store.
    CMainDialog second;
    QVERIFY(first.Create());
    QVERIFY(second.Create());
    CTreeCtrl* tree = first.GetTree(IDC_DEST_TREE);
    QVERIFY(tree->SelectItem(FindItemByPath(tree, QStringLiteral("d:"))));
    tree = second.GetTree(IDC_DEST_TREE);
    QVERIFY(tree->SelectItem(FindItemByPath(tree, QStringLiteral("e:"))));

    QTest::keyClick(&second, Qt::Key_Escape);
    QCOMPARE(StoredValue(config), QVariant(QStringLiteral("e:")));
    // The first window writes its own selection although the store has changed since it started:
    // "e:" from the second gives way to "d:".
    QTest::keyClick(&first, Qt::Key_Escape);
    QCOMPARE(StoredValue(config), QVariant(QStringLiteral("d:")));
}

// Checked by Ctrl+click on the real window, remembered at close, and checked
// again at the next start where their volume is mounted and they are there.
void tst_Startup::checkedDestinationsRemembered_data()
{
    QTest::addColumn<QString>("dropAtRestart");
    QTest::addColumn<QString>("removeAtRestart");  // a folder gone meanwhile
    QTest::addColumn<QStringList>("checkedAfter");

    const QString shoot = QStringLiteral("d:\\Pictures\\Shoot");
    const QString backup = QStringLiteral("e:\\Backup\\Shoot");
    QTest::newRow("both there") << QString() << QString() << QStringList{shoot, backup};
    // The folder still exists on disk; only its drive is missing from the table.
    QTest::newRow("backup disk not mounted") << QStringLiteral("e") << QString() << QStringList{shoot};
    QTest::newRow("backup folder gone") << QString() << QStringLiteral("Backup/Shoot") << QStringList{shoot};
}

void tst_Startup::checkedDestinationsRemembered()
{
    QFETCH(QString, dropAtRestart);
    QFETCH(QString, removeAtRestart);
    QFETCH(QStringList, checkedAfter);

    ConfigFixture config;
    DriveFixture fx;
    QVERIFY(fx.makeDir('d', QStringLiteral("Pictures/Shoot")));
    QVERIFY(fx.makeDir('e', QStringLiteral("Backup/Shoot")));
    // Holds nothing but "Path", as a store without a list of checked destinations does.
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(QStringLiteral("d:\\Pictures\\Shoot"))));
    MessageBoxRecorder boxes;
    // Gives the checked paths in the order CollectCheckedItems returns them, so the comparisons
    // below depend on that order.
    auto checked = [](CMainDialog& dlg) {
        CTreeCtrl* tree = dlg.GetTree(IDC_DEST_TREE);
        QStringList paths;
        for (HTREEITEM item : CollectCheckedItems(tree))
            paths.append(GetItemPath(tree, item));
        return paths;
    };

    {
        CMainDialog dlg;
        QVERIFY(dlg.Create());
        // An older store names only the selected destination, which is checked.
        QCOMPARE(checked(dlg), QStringList{QStringLiteral("d:\\Pictures\\Shoot")});
        CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
        const HTREEITEM e = FindItemByPath(dest, QStringLiteral("e:"));
        // The drive and then its folder are listed, since the start has built the tree only along
        // the path to d:\Pictures\Shoot.
        RefreshFolder(dest, e, false);
        RefreshFolder(dest, FindItemByPath(dest, QStringLiteral("e:\\Backup")), false);
        const HTREEITEM backup = FindItemByPath(dest, QStringLiteral("e:\\Backup\\Shoot"));
        QVERIFY(backup);
        QVERIFY(dest->SelectItem(FindItemByPath(dest, QStringLiteral("d:\\Pictures\\Shoot"))));
        // The click below needs a place on screen, and a row that is scrolled away or under a
        // collapsed parent has none.
        dest->EnsureVisible(backup);
        // Positions are reliable only once the window has been shown and laid out, so the box is
        // looked up after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect box = TreeProbe::HitRect(dest, backup, TVHT_ONITEMSTATEICON);
        QVERIFY(!box.isEmpty());
        // With Ctrl held, the click adds the second destination and leaves the first one checked,
        // as the comparison after it shows.
        QTest::mouseClick(dest->viewport(), Qt::LeftButton, Qt::ControlModifier, box.center());
        QCOMPARE(checked(dlg), QStringList({QStringLiteral("d:\\Pictures\\Shoot"), QStringLiteral("e:\\Backup\\Shoot")}));
        // The click may have moved the selection. It is set back because the selected item is what
        // closing stores as the path, and the next start is expected to open there.
        QVERIFY(dest->SelectItem(FindItemByPath(dest, QStringLiteral("d:\\Pictures\\Shoot"))));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }

    DropDrives(dropAtRestart);
    // Done after the first window has closed, so the folder was still there when it was
    // remembered. The path is taken on e:, which is where the table's one entry lies.
    if (!removeAtRestart.isEmpty())
        QVERIFY(QDir(fx.native('e', removeAtRestart)).removeRecursively());
    CMainDialog next;
    QVERIFY(next.Create());
    QCOMPARE(SelectedPath(next, IDC_DEST_TREE), QStringLiteral("d:\\Pictures\\Shoot"));
    QCOMPARE(checked(next), checkedAfter);
    // None checked out of sight.
    for (HTREEITEM item : CollectCheckedItems(next.GetTree(IDC_DEST_TREE)))
        QVERIFY(IsShown(next.GetTree(IDC_DEST_TREE), item));
    QCOMPARE(boxes.texts(), QStringList());
}

// A checked destination of the last run whose disk is not plugged in is said
// before Copy, with its disk's label, and stays one of the set at close; the
// copy's verdict says on how many disks the files are. Plugged in, it is
// checked again and nothing more is said.
void tst_Startup::notPluggedInSaidBeforeCopy()
{
    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e', 'f'});
    QVERIFY(fx.makeDir('d', QStringLiteral("Pictures/Shoot")));
    QVERIFY(fx.makeDir('e', QStringLiteral("Backup/Shoot")));
    QVERIFY(fx.makeFile('f', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), "picture"));
    const QString shoot = QStringLiteral("d:\\Pictures\\Shoot");
    const QString backup = QStringLiteral("e:\\Backup\\Shoot");
    // Written straight to the store, label included, because a drive that is missing from the
    // table cannot supply its label at start.
    StoreRememberedDestinations(shoot, {shoot, backup}, {{backup, QStringLiteral("BACKUP")}});
    // The full table is saved before e: is taken out, so the disk can be plugged in again later in
    // the test.
    const QList<Drive> all = DriveTable::Drives();
    DropDrives(QStringLiteral("e"));
    MessageBoxRecorder boxes;
    const QString notice =
        QStringLiteral("e:\\Backup\\Shoot (BACKUP) is not plugged in: Copy will write to d:\\Pictures\\Shoot only");
    {
        CMainDialog dlg;
        QVERIFY(dlg.Create());
        VerdictPanel* verdict = dlg.GetVerdict();
        // Polled instead of compared once, so that a notice which appears only after events have
        // been processed is still accepted.
        QTRY_COMPARE(verdict->Answer(), notice);
        QVERIFY(verdict->isVisible());
        CTreeCtrl* sources = dlg.GetTree(IDC_SOURCE_TREE);
        // The start finds the card on f: and checks its entries by itself. They are cleared so
        // that the copy works on exactly the folder checked next.
        ClearChecks(sources);
        QVERIFY(ListAndCheck(sources, QStringLiteral("f:\\DCIM\\100CANON")));
        dlg.SendCommand(IDC_COPY);
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY2(verdict->Text().contains(QLatin1String("copied to d:\\Pictures\\Shoot and checked in")), qPrintable(verdict->Text()));
        // Two destinations are remembered but just one was written to, and the verdict must count
        // the copies that were made.
        QVERIFY2(verdict->Text().contains(QLatin1String(": it is on 1 disk.")), qPrintable(verdict->Text()));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    // The missing destination was not checked in the window, yet closing must keep it in the set.
    // Otherwise one start without the disk would be enough to forget it.
    QCOMPARE(ReadRememberedChecked(), std::optional<QStringList>(QStringList{shoot, backup}));
    QCOMPARE(ReadRememberedLabels().value(backup), QStringLiteral("BACKUP"));

    CMainDialog next;
    QVERIFY(next.Create());
    // The second start says the same again, which shows that the path and the label both survived
    // the close.
    QTRY_COMPARE(next.GetVerdict()->Answer(), notice);
    // The table is restored before the window is told. The other way round, the window would look
    // at a table that still lacks e:.
    DriveTable::SetDrives(all);
    next.OnDrivesChanged();
    CTreeCtrl* dests = next.GetTree(IDC_DEST_TREE);
    QStringList checked;
    for (HTREEITEM item : CollectCheckedItems(dests))
        checked.append(GetItemPath(dests, item));
    QCOMPARE(checked, (QStringList{shoot, backup}));
    // Hidden once e: is back and checked, since the notice no longer holds.
    QTRY_VERIFY(!next.GetVerdict()->isVisible());
}

void tst_Startup::cameraScan_data()
{
    // Entries to make: "e/DCIM/100PHOTO/" a folder, "e/DCIM/a.jpg" a file,
    // "f=missing" a drive whose root is gone, "g=file" a root that is a file.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("sourceSelected");  // empty: not looked at

    const QString c = QStringLiteral("c:");
    // Both drives have a card, but the search ends at the first one in letter order, so nothing on
    // g: is checked.
    QTest::newRow("cards in e: and g:")
        << QStringList{"e/DCIM/100PHOTO/", "e/DCIM/101PHOTO/", "g/DCIM/100PHOTO/"} << QStringLiteral("e:\\DCIM")
        << QStringList{"e:\\DCIM\\100PHOTO", "e:\\DCIM\\101PHOTO"} << QString();
    // The name is compared with its case, so e: is passed over. On g: the loose file is checked
    // along with the folder.
    QTest::newRow("lower-case dcim is no card")
        << QStringList{"e/dcim/100PHOTO/", "g/DCIM/100PHOTO/", "g/DCIM/a.jpg"} << QStringLiteral("g:\\DCIM")
        << QStringList{"g:\\DCIM\\100PHOTO", "g:\\DCIM\\a.jpg"} << QString();
    // Names that contain or resemble DCIM, and one that sits a level too deep, are no match. With
    // no card found nothing is checked and the source opens on c:.
    QTest::newRow("near names only") << QStringList{"e/dcim/x/", "e/DCIM2/x/", "e/DCI/", "e/xDCIM", "e/Pictures/DCIM/"}
                                     << QString() << QStringList() << c;
    // The search looks at the name and not at the kind of entry. As a file cannot be listed, the
    // entries of the drive's root are checked instead, the file itself among them.
    QTest::newRow("a file named DCIM") << QStringList{"e/other.txt", "e/DCIM", "e/folder/"} << QStringLiteral("e:\\DCIM")
                                       << QStringList{"e:\\DCIM", "e:\\folder", "e:\\other.txt"} << QString();
    QTest::newRow("c: is never probed") << QStringList{"c/DCIM/100PHOTO/"} << QString() << QStringList() << c;
    QTest::newRow("no card") << QStringList{"d/Pictures/"} << QString() << QStringList() << c;
    // d: and e: are empty, f: has no root and g: has a file for a root. The search must pass all
    // four and still reach h:, without a message box.
    QTest::newRow("empty, missing and unreadable drives first")
        << QStringList{"f=missing", "g=file", "h/DCIM/100PHOTO/"} << QStringLiteral("h:\\DCIM")
        << QStringList{"h:\\DCIM\\100PHOTO"} << QString();
}

void tst_Startup::cameraScan()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, camera);
    QFETCH(QStringList, checked);
    QFETCH(QString, sourceSelected);

    ConfigFixture config;
    DriveFixture fx({'c', 'd', 'e', 'f', 'g', 'h'});
    for (const QString& entry : std::as_const(layout)) {
        const char letter = entry.at(0).toLatin1();
        // The two special forms are tested before the trailing slash, as otherwise "f=missing"
        // would be made as an ordinary file.
        if (entry.endsWith(QLatin1String("=missing"))) {
            QVERIFY(QDir(fx.native(letter)).removeRecursively());
        } else if (entry.endsWith(QLatin1String("=file"))) {
            QVERIFY(QDir(fx.native(letter)).removeRecursively());
            QFile root(fx.native(letter));
            // Opening for writing creates an empty file where the drive's folder was, so the root
            // exists but cannot be listed.
            QVERIFY(root.open(QIODevice::WriteOnly));
        } else if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(fx.makeDir(letter, entry.mid(2)));
        } else {
            QVERIFY(fx.makeFile(letter, entry.mid(2), "data"));
        }
    }
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    // Asked directly before Create, so a wrong camera folder is told apart from a right one that
    // the tree handles wrongly.
    QCOMPARE(FindCameraFolder(), camera);
    QVERIFY(dlg.Create());
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)), checked);
    if (!sourceSelected.isEmpty())
        QCOMPARE(SelectedPath(dlg, IDC_SOURCE_TREE), sourceSelected);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::rememberedPathGone_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("selected");  // empty: nothing selected

    QTest::newRow("no such drive") << QStringLiteral("q:\\Pictures") << QString();
    // Neither 2019 nor Trip exists, so the path is cut back to the nearest folder that does,
    // d:\Pictures.
    QTest::newRow("folders gone") << QStringLiteral("d:\\Pictures\\2019\\Trip") << QStringLiteral("d:\\Pictures");
    QTest::newRow("empty drive") << QStringLiteral("e:\\DCIM") << QStringLiteral("e:");
    // The file does exist, but a destination has to be a folder, so its parent is selected.
    QTest::newRow("a file's path") << QStringLiteral("d:\\Pictures\\2020\\a.jpg") << QStringLiteral("d:\\Pictures\\2020");
}

void tst_Startup::rememberedPathGone()
{
    QFETCH(QString, remembered);
    QFETCH(QString, selected);

    ConfigFixture config;
    DriveFixture fx;
    QVERIFY(fx.makeFile('d', QStringLiteral("Pictures/2020/a.jpg"), "jpeg"));
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(remembered)));
    // Starts one level above the root of c:, so that the other drives' folders beside it are
    // covered as well.
    const QStringList drives = DiskSnapshot(fx.native('c') + QStringLiteral("/.."));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    QCOMPARE(Children(dest, TVI_ROOT), (QStringList{"c:", "d:", "e:"}));
    QCOMPARE(SelectedPath(dlg, IDC_DEST_TREE), selected);
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)),
             selected.isEmpty() ? QStringList() : QStringList{selected});
    if (selected.isEmpty()) {
        // With nothing to open, no drive may have been walked, so none of them has children.
        for (HTREEITEM drive = dest->GetNextItem(nullptr, TVGN_ROOT); drive; drive = dest->GetNextSiblingItem(drive))
            QVERIFY(!dest->GetChildItem(drive));
    } else {
        QVERIFY(IsShown(dest, dest->GetSelectedItem()));
    }
    // A missing destination must not be created just by opening the window on it.
    QCOMPARE(DiskSnapshot(fx.native('c') + QStringLiteral("/..")), drives);
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::startupSteps()
{
    ConfigFixture config;
    DriveFixture fx;
    QVERIFY(fx.makeFile('d', QStringLiteral("Pictures/2024/a.jpg"), "jpeg"));
    QVERIFY(fx.makeDir('d', QStringLiteral("Pictures/2023")));
    QVERIFY(fx.makeDir('d', QStringLiteral("Other")));
    // Lies beside Other and Pictures on d: and must not appear in the destination tree, which
    // shows that only folders are listed there.
    QVERIFY(fx.makeFile('d', QStringLiteral("notes.txt"), "text"));
    QVERIFY(fx.makeFile('e', QStringLiteral("DCIM/100PHOTO/P1.JPG"), "jpeg"));
    QVERIFY(fx.makeDir('e', QStringLiteral("DCIM/101PHOTO")));
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(QStringLiteral("d:\\Pictures\\2024"))));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());

    // The destination: built along the path (folders only), the remembered
    // item shown, selected and the one checked item.
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    const HTREEITEM target = FindItemByPath(dest, QStringLiteral("d:\\Pictures\\2024"));
    QVERIFY(target);
    QCOMPARE(Children(dest, TVI_ROOT), (QStringList{"c:", "d:", "e:"}));
    QCOMPARE(Children(dest, FindItemByPath(dest, QStringLiteral("d:"))), (QStringList{"Other", "Pictures"}));
    QCOMPARE(Children(dest, FindItemByPath(dest, QStringLiteral("d:\\Pictures"))), (QStringList{"2023", "2024"}));
    // The folder holds a.jpg and is still without children: the path is listed down to the
    // destination's parent, not the destination itself.
    QCOMPARE(Children(dest, target), QStringList());
    QVERIFY(IsShown(dest, target));
    QCOMPARE(dest->GetSelectedItem(), target);
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_DEST_TREE)), QStringList{"d:\\Pictures\\2024"});

    // The source: the card's folder listed with every entry checked and shown.
    CTreeCtrl* source = dlg.GetTree(IDC_SOURCE_TREE);
    const HTREEITEM dcim = FindItemByPath(source, QStringLiteral("e:\\DCIM"));
    QVERIFY(dcim);
    QCOMPARE(Children(source, dcim), (QStringList{"100PHOTO", "101PHOTO"}));
    QCOMPARE(TreeProbe::CheckedPaths(dlg.GetTree(IDC_SOURCE_TREE)),
             (QStringList{"e:\\DCIM\\100PHOTO", "e:\\DCIM\\101PHOTO"}));
    // Every entry is inspected because all of them are checked, and a checked entry out of view
    // could be copied unnoticed.
    for (HTREEITEM child = source->GetChildItem(dcim); child; child = source->GetNextSiblingItem(child))
        QVERIFY(IsShown(source, child));
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_Startup::destinationThroughALink_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("selected");

    const QString year = kPictures + QStringLiteral("\\2026");
    QTest::newRow("a folder through the link") << year << year;
    QTest::newRow("the link itself") << kPictures << kPictures;
    // The link's target is missing, so the path ends at the folder that holds the link, the
    // nearest one that can be opened.
    QTest::newRow("through a dangling link") << QStringLiteral("c:\\home\\u\\Gone\\2026")
                                             << QStringLiteral("c:\\home\\u");
}

// ~/Pictures often is a link to a folder on a second disk: the remembered
// destination is opened through it, as the user left it.
void tst_Startup::destinationThroughALink()
{
    QFETCH(QString, remembered);
    QFETCH(QString, selected);

    ConfigFixture config;
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeDir('d', QStringLiteral("data/Pictures/2026")));
    QVERIFY(fx.makeDir('d', QStringLiteral("data/Pictures/2025")));
    // Made without a Pictures folder, unlike MakeHome, because that name must stay free for the
    // link.
    QVERIFY(fx.makeDir('c', QStringLiteral("home/u")));
    const HomeFixture home(fx.native('c', QStringLiteral("home/u")));
    QVERIFY(QFile::link(fx.native('d', QStringLiteral("data/Pictures")),
                        fx.native('c', QStringLiteral("home/u/Pictures"))));
    // The target is left out on purpose, which makes this link a dangling one.
    QVERIFY(QFile::link(fx.native('d', QStringLiteral("gone")), fx.native('c', QStringLiteral("home/u/Gone"))));
    QVERIFY(MakeStore(config, StoreKind::File, IniWithPath(remembered)));
    MessageBoxRecorder boxes;

    CMainDialog dlg;
    QVERIFY(dlg.Create());
    CTreeCtrl* dest = dlg.GetTree(IDC_DEST_TREE);
    // The path stays as the user knows it, on c: through the link, and is not turned into the
    // target's path on d:.
    QCOMPARE(SelectedPath(dlg, IDC_DEST_TREE), selected);
    QCOMPARE(TreeProbe::CheckedPaths(dest), QStringList{selected});
    QVERIFY(IsShown(dest, dest->GetSelectedItem()));
    // The home lists the link to a folder, shown as a link; the dangling one
    // is not walked.
    const HTREEITEM pictures = FindItemByPath(dest, kPictures);
    QVERIFY(pictures);
    QCOMPARE(TreeProbe::Image(dest, pictures), int(IMAGE_FOLDER_LINK));
    QVERIFY(!FindItemByPath(dest, QStringLiteral("c:\\home\\u\\Gone")));
    // Listed along the path only, as any folder the path goes through.
    if (selected.startsWith(kPictures + QLatin1Char('\\')))
        QCOMPARE(Children(dest, pictures), (QStringList{"2025", "2026"}));
    QCOMPARE(boxes.texts(), QStringList());
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
