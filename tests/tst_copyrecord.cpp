// The record of a Copy command, read back by xxhsum as a user would: its
// hashes, its paths with unusual characters, its place and name.

#include "TestSupport.h"
#include "filesystem/ContentHash.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/NativeName.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills the bytes from a 32-bit generator that wraps on overflow, so the same size and seed give
// the same content on each run. The top byte of the state is taken: seed 0 starts at state 1, the
// first step gives 1015568748, and shifting that right by 24 gives 60. Size 0 gives an empty
// array.
QByteArray Content(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

// The exit code stays -1 unless a process ended normally, so a failed run can't pass for the 0 or
// 1 the tests compare with.
struct Run {
    int exitCode = -1;
    QString output;
};

// Waits up to a minute. A program that doesn't start, runs too long or crashes gives the default
// Run. Only standard output is returned, so a test that needs the error stream must run its own
// process.
Run Xxhsum(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xxhsum"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

// A file that can't be opened reads as empty, so callers must compare with content that isn't.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixed, because placeAndName() expects file names spelled from this date and time.
const QDateTime start(QDate(2026, 12, 16), QTime(14, 3, 27));

}  // namespace

// Each test that makes a record first points XDG_STATE_HOME or HOME at a temporary folder, and the
// guard must be in place before the first Add(), when the record's folder is made.
class tst_CopyRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void hexAsXxhsumPrintsIt_data();
    void hexAsXxhsumPrintsIt();
    void checkedAgainByXxhsum_data();
    void checkedAgainByXxhsum();
    void newlineNameLeftOut();
    void placeAndName_data();
    void placeAndName();
    void linesFromManyThreads();
    void failures();

private:
    QTemporaryDir m_state;
    // Without the program the tests that depend on it are skipped, and newlineNameLeftOut() stops
    // after its own comparisons.
    bool m_xxhsum = false;
};

void tst_CopyRecord::initTestCase()
{
    QVERIFY(m_state.isValid());
    m_xxhsum = !QStandardPaths::findExecutable(QStringLiteral("xxhsum")).isEmpty();
}

void tst_CopyRecord::hexAsXxhsumPrintsIt_data()
{
    QTest::addColumn<int>("size");
    // XXH3 takes another path at each of these sizes.
    for (int size : {0, 1, 3, 4, 8, 9, 16, 17, 128, 129, 240, 241, 1024, 1 << 20})
        QTest::addRow("%d bytes", size) << size;
}

void tst_CopyRecord::hexAsXxhsumPrintsIt()
{
    if (!m_xxhsum)
        QSKIP("xxhsum is not installed (Debian package xxhash)");
    QFETCH(int, size);
    const QByteArray content = Content(size, size);
    const QString path = m_state.filePath(QStringLiteral("hashed"));
    QVERIFY(WriteRaw(QFile::encodeName(path), content));

    // As the check computes it: block by block.
    CContentHash hash;
    // Size 0 makes no Update() call at all, so Final() is also tested on a fresh hash. Of the
    // sizes listed only 1 << 20 needs more than one block: 256 calls of 4096 bytes.
    for (int at = 0; at < size; at += 4096)
        hash.Update(content.constData() + at, size_t(std::min(4096, size - at)));
    // -H2 selects the 128-bit XXH3 hash. Its 32 hex digits open the line, and left(32) below cuts
    // off the file name after them.
    const Run run = Xxhsum({QStringLiteral("-H2"), path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(CCopyRecord::Hex(hash.Final()), run.output.left(32).toLatin1());
}

void tst_CopyRecord::checkedAgainByXxhsum_data()
{
    // Names are bytes rather than QString, since a row such as "not UTF-8" has no exact text form.
    // A newline is missing here because Add() refuses it, see newlineNameLeftOut().
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("IMG_0001.JPG");
    QTest::newRow("spaces") << QByteArray(" leading, two  inside and trailing ");
    QTest::newRow("backslashes") << QByteArray("\\IMG\\0001\\");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xff.JPG");
    QTest::newRow("carriage return and tab") << QByteArray("cr\r tab\t.JPG\r");
    QTest::newRow("looks like a check line") << QByteArray("XXH128 (a) = 0123");
    QTest::newRow("non-Latin") << QByteArray("写真 \xf0\x9f\x93\xb7.JPG");
}

void tst_CopyRecord::checkedAgainByXxhsum()
{
    if (!m_xxhsum)
        QSKIP("xxhsum is not installed (Debian package xxhash)");
    QFETCH(QByteArray, name);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    const QByteArray folder = QFile::encodeName(fx.native('d', QStringLiteral("X"))) + '/';
    const QByteArray content = Content(5000, 1);
    const QByteArray other = Content(3000, 2);
    QVERIFY(WriteRaw(folder + name, content));
    // Qt cannot remove a name that is not UTF-8 with the temporary folder.
    const auto removeCopy = qScopeGuard([&] { ::unlink((folder + name).constData()); });
    QVERIFY(WriteRaw(folder + "IMG_0002.JPG", other));

    QTemporaryDir state;
    const EnvGuard env("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QString recordPath;
    {
        CCopyRecord record(start);
        // The second of a folder is placed by the folder found for the first.
        QVERIFY(record.Add(QStringLiteral("d:\\X\\IMG_0002.JPG"), CContentHash::Of(other.constData(), 3000)));
        QVERIFY(record.Add(QStringLiteral("d:\\X\\") + NativeName::Decode(name),
                           CContentHash::Of(content.constData(), size_t(content.size()))));
        QVERIFY(record.Finish());
        QCOMPARE(record.Count(), 2);
        // The path is kept because the record is destroyed at the end of this block, before xxhsum
        // reads the file it leaves behind.
        recordPath = record.Path();
    }

    // With --strict a badly formed line also makes the exit code non-zero. The count of two shows
    // that neither line was passed over.
    Run run = Xxhsum({QStringLiteral("-c"), QStringLiteral("--strict"), recordPath});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output.count(QStringLiteral(": OK\n")), 2);

    // One byte of the copy changed.
    QByteArray changed = content;
    // Flips one bit and keeps the length, so only the hash can tell. The record isn't written
    // again: its line for this copy must now fail while the one for IMG_0002.JPG still holds.
    changed[2500] = char(changed[2500] ^ 0x01);
    QVERIFY(WriteRaw(folder + name, changed));
    run = Xxhsum({QStringLiteral("-c"), recordPath});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.output.count(QStringLiteral(": FAILED\n")), 1);
    QCOMPARE(run.output.count(QStringLiteral(": OK\n")), 1);
}

void tst_CopyRecord::newlineNameLeftOut()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    const QByteArray folder = QFile::encodeName(fx.native('d', QStringLiteral("X"))) + '/';
    // Backslash and carriage return alone are accepted in checkedAgainByXxhsum(), so it is the
    // newline that has this name refused.
    const QByteArray name("two\nlines\\ and\r");
    const QByteArray content("newline"), other("other");
    QVERIFY(WriteRaw(folder + name, content));
    QVERIFY(WriteRaw(folder + "plain", other));
    const CContentHash::Digest digest = CContentHash::Of(content.constData(), size_t(content.size()));
    const CContentHash::Digest otherDigest = CContentHash::Of(other.constData(), size_t(other.size()));

    QTemporaryDir state;
    const EnvGuard env("XDG_STATE_HOME", QFile::encodeName(state.path()));
    CCopyRecord record(start);
    QVERIFY(!record.Add(QStringLiteral("d:\\X\\") + NativeName::Decode(name), digest));
    QVERIFY(record.Add(QStringLiteral("d:\\X\\plain"), otherDigest));
    // A name left out is no failure of the record: Finish() succeeds, and the name is reported by
    // NotInRecord() in the form given to Add().
    QVERIFY(record.Finish());
    // The whole file is compared: 32 hex digits, two spaces, the native path and a newline, with
    // no trace of the refused name.
    QCOMPARE(ReadFile(record.Path()), CCopyRecord::Hex(otherDigest) + "  " + folder + "plain\n");
    QCOMPARE(record.NotInRecord(), QStringList({QStringLiteral("d:\\X\\") + NativeName::Decode(name)}));
    QCOMPARE(record.Count(), 1);

    // xxhsum 0.8.1 would take an escaped line for an improperly formatted
    // one and still exit 0: every line there is one it checks.
    if (!m_xxhsum)
        return;
    QProcess xxhsum;
    xxhsum.start(QStringLiteral("xxhsum"), {QStringLiteral("-c"), record.Path()});
    QVERIFY(xxhsum.waitForFinished(60000));
    QCOMPARE(xxhsum.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(xxhsum.readAllStandardError()), QString());
    QVERIFY(QString::fromLocal8Bit(xxhsum.readAllStandardOutput()).contains(QStringLiteral("plain: OK")));
}

void tst_CopyRecord::placeAndName_data()
{
    QTest::addColumn<QByteArray>("stateHome");  // null: not set
    QTest::addColumn<QString>("folder");        // below the temporary home

    // The temporary home isn't known yet when the rows are made, so "<home>" is replaced in the
    // test. The slash at the end must not change the place.
    QTest::newRow("XDG_STATE_HOME") << QByteArray("<home>/my state/") << "my state/tollivander";
    QTest::newRow("not set") << QByteArray() << ".local/state/tollivander";
    QTest::newRow("relative, so ignored") << QByteArray("state") << ".local/state/tollivander";
}

void tst_CopyRecord::placeAndName()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, folder);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QTemporaryDir home;
    const QByteArray homeBytes = QFile::encodeName(home.path());
    const EnvGuard homeEnv("HOME", homeBytes);
    // A null value is passed on as null to leave the variable unset; replace() is only for a value
    // that is there.
    const EnvGuard stateEnv("XDG_STATE_HOME", stateHome.isNull() ? stateHome : stateHome.replace("<home>", homeBytes));
    const QString expected = home.filePath(folder);
    const CContentHash::Digest digest = CContentHash::Of("x", 1);

    // A record without copies finishes well yet has no path and leaves no folder.
    CCopyRecord first(start);
    QCOMPARE(first.Path(), QString());
    QVERIFY(first.Finish());
    QVERIFY2(!QFileInfo::exists(expected), "nothing is made before the first copy");

    QStringList made;
    // The files stay when their records are gone, so a start time used again gets the next free
    // number: the second gives _2 and the fourth _3, while one second later needs no number.
    for (const QDateTime& when : {start, start, start.addSecs(1), start}) {
        CCopyRecord record(when);
        QVERIFY(record.Add(QStringLiteral("d:\\IMG_0001.JPG"), digest));
        QVERIFY(record.Finish());
        made << QFileInfo(record.Path()).fileName();
        QCOMPARE(QFileInfo(record.Path()).path(), expected);
    }
    QCOMPARE(made, (QStringList{"2026-12-16_14-03-27.xxh128", "2026-12-16_14-03-27_2.xxh128",
                                "2026-12-16_14-03-28.xxh128", "2026-12-16_14-03-27_3.xxh128"}));
    QStringList sorted = made;
    sorted.sort();
    // Sorting by name keeps the order of the start times, because '.' sorts before '_' and "27_3"
    // before "28".
    QCOMPARE(sorted, (QStringList{made[0], made[1], made[3], made[2]}));

    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(expected).constData(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void tst_CopyRecord::linesFromManyThreads()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QTemporaryDir state;
    const EnvGuard env("XDG_STATE_HOME", QFile::encodeName(state.path()));
    constexpr int threads = 4, each = 250;
    CCopyRecord record(start);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the threads run. Numbers don't
        // overlap: thread 3 ends at 3 * 250 + 249 = 999. Each digest is that of the number in the
        // name, so a line can be checked on its own.
        workers.emplace_back(QThread::create([&record, t] {
            for (int i = 0; i < each; ++i) {
                const QByteArray name = QByteArray::number(t * each + i);
                record.Add(QStringLiteral("d:\\X\\f") + QString::fromLatin1(name),
                           CContentHash::Of(name.constData(), size_t(name.size())));
            }
        }));
        workers.back()->start();
    }
    // All threads must have ended before Finish(), since a record takes nothing after it.
    for (auto& worker : workers)
        QVERIFY(worker->wait());
    QVERIFY(record.Finish());
    QCOMPARE(record.Count(), threads * each);

    const QList<QByteArray> lines = ReadFile(record.Path()).split('\n');
    // 1000 lines that each end in a newline split into 1001 pieces, the last one empty.
    QCOMPARE(lines.size(), threads * each + 1);
    QVERIFY(lines.last().isEmpty());
    const QByteArray folder = QFile::encodeName(fx.native('d', QStringLiteral("X"))) + "/f";
    QSet<int> seen;
    for (const QByteArray& line : lines.mid(0, threads * each)) {
        // The path starts at 34, after 32 hex digits and two spaces. Lines may come in any order,
        // but one mixed with another would fail here or at the hash.
        QVERIFY2(line.size() > 34 && line.mid(34).startsWith(folder), line.constData());
        const QByteArray name = line.mid(34 + folder.size());
        QCOMPARE(line.left(32), CCopyRecord::Hex(CContentHash::Of(name.constData(), size_t(name.size()))));
        seen.insert(name.toInt());
    }
    // With 1000 lines, 1000 different numbers mean that none was lost or written twice.
    QCOMPARE(seen.size(), threads * each);
}

void tst_CopyRecord::failures()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    const CContentHash::Digest digest = CContentHash::Of("x", 1);

    // A path with no native form is refused alone.
    {
        QTemporaryDir state;
        const EnvGuard env("XDG_STATE_HOME", QFile::encodeName(state.path()));
        CCopyRecord record(start);
        QVERIFY(!record.Add(QStringLiteral("q:\\IMG_0001.JPG"), digest));
        QVERIFY(record.Add(QStringLiteral("d:\\IMG_0001.JPG"), digest));
        QVERIFY(record.Finish());
        QCOMPARE(record.Count(), 1);
        // The refusal shows only in the result of Add(); Error() stays 0 and later copies are
        // still taken.
        QCOMPARE(record.Error(), 0);
        // Finish() closes the record for good: even a path that could be placed is refused.
        QVERIFY(!record.Add(QStringLiteral("d:\\IMG_0002.JPG"), digest));
    }
    // A record that cannot be made takes nothing.
    {
        QTemporaryDir state;
        QVERIFY(WriteRaw(QFile::encodeName(state.filePath(QStringLiteral("file"))), "not a folder"));
        // The state folder is a plain file here, so making a folder below it fails with ENOTDIR.
        const EnvGuard env("XDG_STATE_HOME", QFile::encodeName(state.filePath(QStringLiteral("file"))));
        CCopyRecord record(start);
        QVERIFY(!record.Add(QStringLiteral("d:\\IMG_0001.JPG"), digest));
        QCOMPARE(record.Error(), ENOTDIR);
        // The first failure lasts: later copies are refused too, and Finish() reports it.
        QVERIFY(!record.Add(QStringLiteral("d:\\IMG_0002.JPG"), digest));
        QVERIFY(!record.Finish());
        QCOMPARE(record.Path(), QString());
        QCOMPARE(record.Count(), 0);
    }
}

QTEST_GUILESS_MAIN(tst_CopyRecord)
#include "tst_copyrecord.moc"
