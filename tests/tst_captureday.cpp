// The day a card file was taken on, for a folder for each day, on real files:
// Exif as JPEG and raw files hold it, with and without its offset, and every
// file without a good one (none, cut short, hostile) by its modification
// time. The local time zone is five hours west of UTC here.

#include "TestSupport.h"
#include "copyengine/CaptureDay.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <time.h>

namespace {

// 2026-12-29 02:00 UTC: 2026-12-28 in the test's time zone.
const QDateTime kModified = QDateTime(QDate(2026, 12, 29), QTime(2, 0), Qt::UTC);

QByteArray Noise(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 2654435761u) >> 24);
    return data;
}

}  // namespace

class tst_CaptureDay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dayOfARealFile_data();
    void dayOfARealFile();
    void nameIsDigitsAndDashes();

private:
    QTemporaryDir m_dir;
};

void tst_CaptureDay::initTestCase()
{
    qputenv("TZ", "WEST+05");
    tzset();
    QVERIFY(m_dir.isValid());
}

void tst_CaptureDay::dayOfARealFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("day");

    const QByteArray taken("2026:12:31 01:30:00");
    const QString modified = QStringLiteral("2026-12-28");
    QTest::newRow("Exif of a JPEG") << ExifJpeg(taken) << "2026-12-31";
    // 2026-12-30 16:30 UTC, 11:30 here.
    QTest::newRow("Exif with an offset east") << ExifJpeg(taken, "+09:00") << "2026-12-30";
    // 2026-12-31 04:00 UTC, 23:00 the day before here.
    QTest::newRow("Exif with an offset west") << ExifJpeg("2026:12:30 20:00:00", "-08:00") << "2026-12-30";
    QTest::newRow("Exif with a broken offset") << ExifJpeg(taken, "+9") << "2026-12-31";
    QTest::newRow("a raw file") << ExifTiff(taken) + Noise(1 << 20) << "2026-12-31";
    QTest::newRow("none: a video") << Noise(100000) << modified;
    QTest::newRow("none: a JPEG without Exif") << QByteArray("\xff\xd8\xff\xd9", 4) << modified;
    QTest::newRow("none: empty") << QByteArray() << modified;
    QTest::newRow("broken: cut short") << ExifJpeg(taken).left(40) << modified;
    QTest::newRow("broken: a TIFF header alone") << QByteArray("II*\0\x08\0\0\0", 8) << modified;
    QTest::newRow("hostile: year 0") << ExifJpeg("0000:01:01 00:00:00") << modified;
    QTest::newRow("hostile: year 9999") << ExifJpeg("9999:12:31 23:59:59") << modified;
    QTest::newRow("hostile: month 13") << ExifJpeg("2026:13:01 10:00:00") << modified;
    QTest::newRow("hostile: text") << ExifJpeg("not a date, a text!") << modified;
    QTest::newRow("hostile: a path") << ExifJpeg("../../etc/passwd:00") << modified;
    QTest::newRow("hostile: short") << ExifJpeg("2026") << modified;
    QTest::newRow("hostile: a 1 MB tag") << ExifTiff(QByteArray(1 << 20, '2')) + Noise(1000) << modified;
    QTest::newRow("hostile: a date and 1 MB more") << ExifTiff(taken + QByteArray(1 << 20, ' ')) << modified;
}

// As the copy reads it: the first bytes of the file on disk, and its
// modification time.
void tst_CaptureDay::dayOfARealFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, day);
    QFile file(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(':'), QLatin1Char('_'))));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(kModified, QFileDevice::FileModificationTime));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(kCaptureDayHead);
    const qint64 modifiedNs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
    QCOMPARE(CaptureDay(head, modifiedNs), day);
}

// Whatever the bytes, the folder's name is a date spelt in digits.
void tst_CaptureDay::nameIsDigitsAndDashes()
{
    const QRegularExpression shape(QStringLiteral("^-?\\d{4}-\\d{2}-\\d{2}$"));
    for (const qint64 ns : {qint64(0), qint64(-1), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        QVERIFY2(shape.match(CaptureDay(Noise(5000), ns)).hasMatch(), qPrintable(CaptureDay(Noise(5000), ns)));
    for (int cut = 0; cut < 200; cut += 7)
        QVERIFY(shape.match(CaptureDay(ExifJpeg("2026:12:31 01:30:00", "+09:00").left(cut), 0)).hasMatch());
}

QTEST_MAIN(tst_CaptureDay)
#include "tst_captureday.moc"
