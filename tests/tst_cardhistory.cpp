// The card's history as the records of earlier commands give it: which copies
// of a card's files are still there, what a killed command left, and records
// that are cut off, edited, of another version or of another machine.

#include "TestSupport.h"
#include "filesystem/CardHistory.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/DriveTable.h"

#include <QtTest>

#include <array>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The card file as the copy takes it, from a file on disk.
CardFile CardFileOf(const QString& path, const QString& name = QString())
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {name.isEmpty() ? QFileInfo(path).fileName() : name, qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A copy as the program makes it: the card's bytes and time.
bool CopyOf(const QString& card, const QString& copy)
{
    if (!WriteFile(copy, ReadFile(card)))
        return false;
    struct stat st;
    if (::stat(QFile::encodeName(card).constData(), &st) != 0)
        return false;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0;
}

QByteArray LineFor(const QString& copy)
{
    const QByteArray bytes = ReadFile(copy);
    return CCopyRecord::Line(QFile::encodeName(copy), CContentHash::Of(bytes.constData(), size_t(bytes.size())));
}

QList<EarlierCopy::State> States(const QList<EarlierCopy>& copies)
{
    QList<EarlierCopy::State> states;
    for (const EarlierCopy& copy : copies)
        states.append(copy.state);
    return states;
}

}  // namespace

class tst_CardHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void copiesAsTheDiskShowsThem();
    void numberedCopyCounts();
    void badRecords_data();
    void badRecords();
    void killedRecordTakenUp();
    void recordStillWrittenLeftAlone();
    void twoCommandsAtOnce();

private:
    std::unique_ptr<DriveFixture> m_fx;
    std::unique_ptr<ConfigFixture> m_config;
    QString m_records;
};

void tst_CardHistory::init()
{
    // The fixtures of the test before go first: they put back what they
    // changed.
    m_fx.reset();
    m_config.reset();
    m_config = std::make_unique<ConfigFixture>();
    m_fx = std::make_unique<DriveFixture>();
    QVERIFY(m_fx->isValid());
    m_records = m_config->statePath() + QStringLiteral("/tollivander");
    QVERIFY(QDir().mkpath(m_records));
}

// One copy still there, one changed since, one of another size, one gone,
// one on a folder that is no longer there: only the first counts, once it
// reads back with the recorded digest.
void tst_CardHistory::copiesAsTheDiskShowsThem()
{
    QStringList names;
    QList<CardFile> files;
    QByteArray record;
    for (int i = 0; i < 5; ++i) {
        names << QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString card = m_fx->native('e', QStringLiteral("DCIM/100TEST/") + names[i]);
        QVERIFY(WriteFile(card, Content(5000 + i, i)));
        const QString copy = m_fx->native('c', (i == 4 ? QStringLiteral("Gone/") : QStringLiteral("Day1/")) + names[i]);
        QVERIFY(CopyOf(card, copy));
        record += LineFor(copy);
        files << CardFileOf(card);
    }
    QVERIFY(WriteFile(m_records + QStringLiteral("/2027-01-04_19-30-00.xxh128"), record));
    // Same size and time, other bytes: only reading it back tells.
    QByteArray changed = ReadFile(m_fx->native('c', QStringLiteral("Day1/") + names[1]));
    changed[10] = char(changed[10] ^ 1);
    QFile day1(m_fx->native('c', QStringLiteral("Day1/") + names[1]));
    QVERIFY(day1.open(QIODevice::ReadWrite) && day1.write(changed) == changed.size());
    day1.close();
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(day1.fileName()).constData(),
                        std::array<timespec, 2>{timespec{0, UTIME_OMIT},
                                                timespec{files[1].mtime / 1000000000, files[1].mtime % 1000000000}}
                            .data(),
                        0)
            == 0);
    // Of another size: another picture of the name, as far as the record tells.
    QVERIFY(WriteFile(m_fx->native('c', QStringLiteral("Day1/") + names[2]), Content(10, 2)));
    QVERIFY(QFile::remove(m_fx->native('c', QStringLiteral("Day1/") + names[3])));
    QVERIFY(QDir(m_fx->native('c', QStringLiteral("Gone"))).removeRecursively());

    QList<QList<EarlierCopy>> found = CardHistory::Look(files);
    QCOMPARE(found.size(), 5);
    for (QList<EarlierCopy>& copies : found)
        CardHistory::Locate(copies);
    using S = EarlierCopy::State;
    QCOMPARE(States(found[0]), QList<S>{S::there});
    QCOMPARE(States(found[1]), QList<S>{S::there});
    QCOMPARE(States(found[2]), QList<S>{S::another});
    QCOMPARE(States(found[3]), QList<S>{S::gone});
    QCOMPARE(States(found[4]), QList<S>{S::notPluggedIn});
    QCOMPARE(found[0][0].itemPath, QStringLiteral("c:\\Day1\\") + names[0]);
    QCOMPARE(found[0][0].FolderText(), QStringLiteral("c:\\Day1"));
    QCOMPARE(found[0][0].date, QDate(2027, 1, 4));
    CardHistory::CheckAgain({&found[0][0], &found[1][0]});
    QCOMPARE(found[0][0].state, S::there);
    QCOMPARE(found[1][0].state, S::changed);
}

// A copy that took the next number beside another file of its name is the
// card file's copy all the same.
void tst_CardHistory::numberedCopyCounts()
{
    const QString card = m_fx->native('e', QStringLiteral("DCIM/IMG_0001.JPG"));
    QVERIFY(WriteFile(card, Content(3000, 7)));
    QVERIFY(WriteFile(m_fx->native('c', QStringLiteral("Day1/IMG_0001.JPG")), Content(3000, 8)));
    const QString copy = m_fx->native('c', QStringLiteral("Day1/IMG_0001 (2).JPG"));
    QVERIFY(CopyOf(card, copy));
    QVERIFY(WriteFile(m_records + QStringLiteral("/2027-01-04_19-30-00.xxh128"), LineFor(copy)));
    QList<QList<EarlierCopy>> found = CardHistory::Look({CardFileOf(card)});
    QCOMPARE(found.value(0).size(), 1);
    CardHistory::Locate(found[0]);
    CardHistory::CheckAgain({&found[0][0]});
    QCOMPARE(found[0][0].state, EarlierCopy::State::there);
    QCOMPARE(found[0][0].itemPath, QStringLiteral("c:\\Day1\\IMG_0001 (2).JPG"));
}

void tst_CardHistory::badRecords_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("name");
    QTest::newRow("cut off in a line") << QByteArray() << QByteArray("0123456789abcdef0123") << "2027-01-04_19-30-00.xxh128";
    QTest::newRow("cut off in a path") << QByteArray()
                                       << QByteArray("0123456789abcdef0123456789abcdef  /tmp/IMG_0002.J")
                                       << "2027-01-04_19-30-00.xxh128";
    QTest::newRow("edited by hand")
        << QByteArray("# my pictures\n\nnot a line at all\n"
                      "zz23456789abcdef0123456789abcdef  /x/IMG_0002.JPG\n"
                      "0123456789abcdef0123456789abcdef IMG_0002.JPG\n"
                      "0123456789abcdef0123456789abcdef  IMG_0002.JPG\n"
                      "0123456789abcdef  /x/IMG_0002.JPG\n")
        << QByteArray("\r\n\x00\xff\xfe garbage\n", 14) << "pictures.xxh128";
    QTest::newRow("another version")
        << QByteArray("XXH128 (/x/IMG_0002.JPG) = 0123456789abcdef0123456789abcdef\n"
                      "tollivander-record 9\tIMG_0002.JPG\t4000\t1\n")
        << QByteArray("0123456789abcdef0123456789abcdef  /x/IMG_0002.JPG\twith more\n") << "2027-01-04_19-30-00.xxh128";
    QTest::newRow("another machine")
        << QByteArray("0123456789abcdef0123456789abcdef  /media/someone/OTHER/DCIM/IMG_0002.JPG\n"
                      "0123456789abcdef0123456789abcdef  /home/someone/Pictures/IMG_0002.JPG\n")
        << QByteArray() << "2025-06-01_08-00-00.xxh128";
    QTest::newRow("not a record") << QByteArray(4096, 'x').append('\n') << QByteArray() << "2027-01-04_19-30-00.xxh128";
}

// Whatever a record holds around them, its lines that name a copy still
// there count, the others never: no card file is passed over for them, and
// none is kept from counting.
void tst_CardHistory::badRecords()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, name);
    const QString card1 = m_fx->native('e', QStringLiteral("DCIM/IMG_0001.JPG"));
    const QString card2 = m_fx->native('e', QStringLiteral("DCIM/IMG_0002.JPG"));
    QVERIFY(WriteFile(card1, Content(4000, 1)));
    QVERIFY(WriteFile(card2, Content(4000, 2)));
    const QString copy1 = m_fx->native('c', QStringLiteral("Day1/IMG_0001.JPG"));
    QVERIFY(CopyOf(card1, copy1));
    QVERIFY(WriteFile(m_records + QLatin1Char('/') + name, before + LineFor(copy1) + after));

    QList<QList<EarlierCopy>> found = CardHistory::Look({CardFileOf(card1), CardFileOf(card2)});
    QCOMPARE(found.size(), 2);
    QCOMPARE(States(found[0]), QList<EarlierCopy::State>{EarlierCopy::State::there});
    CardHistory::Locate(found[1]);
    QList<EarlierCopy*> second;
    for (EarlierCopy& copy : found[1])
        second.append(&copy);
    CardHistory::CheckAgain(second);
    for (const EarlierCopy& copy : found[1])
        QVERIFY2(copy.state != EarlierCopy::State::there, copy.native.constData());
}

// A command killed while it copied left its record under the hidden name,
// each line whole as its copy passed; the next start names it by the
// command's start, without the line a failing disk cut off.
void tst_CardHistory::killedRecordTakenUp()
{
    const QString copy1 = m_fx->native('c', QStringLiteral("Day1/IMG_0001.JPG"));
    const QString copy2 = m_fx->native('c', QStringLiteral("Day1/IMG_0002.JPG"));
    QVERIFY(WriteFile(copy1, Content(100, 1)) && WriteFile(copy2, Content(100, 2)));
    const QByteArray lines = LineFor(copy1) + LineFor(copy2);
    const QString part = m_records + QStringLiteral("/.record-2027-01-04_19-30-00-4242-0.part");
    QVERIFY(WriteFile(part, lines + LineFor(copy1).left(20)));
    QVERIFY(WriteFile(m_records + QStringLiteral("/.record-2027-01-04_19-31-00-4243-0.part"), QByteArray("01234")));
    QVERIFY(WriteFile(m_records + QStringLiteral("/2027-01-04_19-30-00.xxh128"), QByteArray("other\n")));

    const QList<QByteArray> named = CCopyRecord::TakeUpLeftovers(QFile::encodeName(m_records));
    QCOMPARE(named.size(), 1);
    QCOMPARE(QFileInfo(QFile::decodeName(named[0])).fileName(), QStringLiteral("2027-01-04_19-30-00_2.xxh128"));
    QCOMPARE(ReadFile(QFile::decodeName(named[0])), lines);
    QCOMPARE(ReadFile(m_records + QStringLiteral("/2027-01-04_19-30-00.xxh128")), QByteArray("other\n"));
    QCOMPARE(QDir(m_records).entryList({QStringLiteral(".record-*")}, QDir::Files | QDir::Hidden), QStringList());
}

// The hidden record of a command that still goes on, in this program or
// another, is its own.
void tst_CardHistory::recordStillWrittenLeftAlone()
{
    QVERIFY(m_fx->makeFile('c', QStringLiteral("Day1/IMG_0001.JPG"), Content(100, 1)));
    CCopyRecord record(QDateTime(QDate(2027, 1, 4), QTime(19, 30, 0)));
    QVERIFY(record.Add(QStringLiteral("c:\\Day1\\IMG_0001.JPG"), CContentHash::Digest{1, 2}));
    const QStringList hidden = QDir(m_records).entryList({QStringLiteral(".record-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(hidden.size(), 1);
    QVERIFY(hidden[0].startsWith(QStringLiteral(".record-2027-01-04_19-30-00-")));
    QCOMPARE(CCopyRecord::TakeUpLeftovers(QFile::encodeName(m_records)), QList<QByteArray>());
    // Written as it was checked, before the command ends.
    QVERIFY(ReadFile(m_records + QLatin1Char('/') + hidden[0]).endsWith("/Day1/IMG_0001.JPG\n"));
    QVERIFY(record.Finish());
    QCOMPARE(QFileInfo(record.Path()).fileName(), QStringLiteral("2027-01-04_19-30-00.xxh128"));
}

// Two programs copying at once each keep their own record, and the history
// reads both.
void tst_CardHistory::twoCommandsAtOnce()
{
    QList<CardFile> files;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("IMG_000%1.JPG").arg(i + 1);
        QVERIFY(WriteFile(m_fx->native('e', QStringLiteral("DCIM/") + name), Content(2000, i)));
        QVERIFY(CopyOf(m_fx->native('e', QStringLiteral("DCIM/") + name), m_fx->native('c', QStringLiteral("Day1/") + name)));
        files << CardFileOf(m_fx->native('e', QStringLiteral("DCIM/") + name));
    }
    const QDateTime start(QDate(2027, 1, 4), QTime(19, 30, 0));
    auto digestOf = [&](const QString& name) {
        const QByteArray bytes = ReadFile(m_fx->native('c', QStringLiteral("Day1/") + name));
        return CContentHash::Of(bytes.constData(), size_t(bytes.size()));
    };
    {
        CCopyRecord one(start);
        CCopyRecord two(start);
        QVERIFY(one.Add(QStringLiteral("c:\\Day1\\IMG_0001.JPG"), digestOf(QStringLiteral("IMG_0001.JPG"))));
        QVERIFY(two.Add(QStringLiteral("c:\\Day1\\IMG_0002.JPG"), digestOf(QStringLiteral("IMG_0002.JPG"))));
        QVERIFY(one.Finish() && two.Finish());
        QVERIFY(one.Path() != two.Path());
    }
    QList<QList<EarlierCopy>> found = CardHistory::Look(files);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(found[i].size(), 1);
        CardHistory::Locate(found[i]);
        CardHistory::CheckAgain({&found[i][0]});
        QCOMPARE(found[i][0].state, EarlierCopy::State::there);
    }
}

QTEST_GUILESS_MAIN(tst_CardHistory)
#include "tst_cardhistory.moc"
