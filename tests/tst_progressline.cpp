// The progress line of a Copy command: the estimate of speed and time left
// from samples with no clock, and the text in the user's locale.

#include "copy/ProgressLine.h"

#include <QtTest>

namespace {

// Samples written as "from-to:rate" runs, each a sample every 250 ms from
// `from` to `to` seconds with the bytes growing at `rate` bytes a second,
// and "t:bytes" single samples.
void Feed(CTransferRate& rate, const QString& script)
{
    // bytes and lastMs carry over from step to step, so a run goes on from the total and the time
    // at which the step before it ended. lastMs stays -1 until the first sample.
    qint64 bytes = 0;
    qint64 lastMs = -1;
    // Skipping empty parts lets the "nothing yet" row feed no sample at all; an empty step would
    // have no second part to read.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts.at(0).contains(QLatin1Char('-'))) {
            const QStringList span = parts.at(0).split(QLatin1Char('-'));
            const qint64 from = qint64(span.at(0).toDouble() * 1000), to = qint64(span.at(1).toDouble() * 1000);
            const double perMs = parts.at(1).toDouble() / 1000;
            // Both ends are sampled: "0-0.5:10e6" gives 0, 250 and 500 ms with 0, 2.5 and 5
            // million bytes. A run that starts where the last one ended repeats that instant and
            // adds no bytes for it.
            for (qint64 t = from; t <= to; t += 250) {
                if (lastMs >= 0)
                    bytes += qint64(perMs * double(t - lastMs));
                rate.AddSample(t, bytes);
                lastMs = t;
            }
        } else {
            // A single sample sets the running total outright instead of adding to it. Its bytes
            // are written in plain digits because toLongLong does not accept "80e6".
            lastMs = qint64(parts.at(0).toDouble() * 1000);
            bytes = parts.at(1).toLongLong();
            rate.AddSample(lastMs, bytes);
        }
    }
}

}  // namespace

class tst_ProgressLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTestLib calls this after each data row, even one that failed half way. The default locale
    // is shared by the whole process, so a row's locale would otherwise leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void estimate_data();
    void estimate();
    void text_data();
    void text();
    void fromSamples();
};

void tst_ProgressLine::estimate_data()
{
    QTest::addColumn<QString>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("speed");     // -1: none
    QTest::addColumn<qint64>("secondsLeft");  // -1: none
    QTest::addColumn<bool>("stalled");

    const qint64 gb = 1000000000;
    QTest::newRow("nothing yet") << "" << gb << -1.0 << qint64(-1) << false;
    QTest::newRow("half a second") << "0-0.5:10e6" << gb << -1.0 << qint64(-1) << false;
    QTest::newRow("two seconds: speed only") << "0-2:10e6" << gb << 10e6 << qint64(-1) << false;
    QTest::newRow("steady") << "0-8:10e6" << gb << 10e6 << qint64(92) << false;
    // The total at 30 s is 10 + 200 million bytes. The slow first run lies outside the ten
    // seconds, so 9,790 million bytes left at 10 million a second give 979 s.
    QTest::newRow("speed of the last ten seconds") << "0-10:1e6 10-30:10e6" << 10 * gb << 10e6 << qint64(979) << false;
    // Eight seconds are enough for a time in the row "steady", but here only 800,000 bytes have
    // arrived, so the estimate is withheld.
    QTest::newRow("too little data for time left") << "0-8:100e3" << gb << 100e3 << qint64(-1) << false;
    // The ten seconds before 10.5 s begin at 0.5 s with 5 million bytes: 75 million in 10 s is 7.5
    // million a second. The 920 million left then take 122.7 s, given as 123.
    QTest::newRow("paused, not yet stalled") << "0-8:10e6 10.5:80000000" << gb << 7.5e6 << qint64(123) << false;
    // Three seconds without a new byte count as stalled, where the 2.5 seconds of the row above do
    // not. A stall takes away both speed and time left.
    QTest::newRow("stalled") << "0-8:10e6 11:80000000" << gb << -1.0 << qint64(-1) << true;
    QTest::newRow("stalled before the first byte") << "0:0 3:0" << gb << -1.0 << qint64(-1) << true;
    // The pause must not count: 2 million bytes over the last ten seconds would be 200,000 a
    // second, but measured from the restart at 20 s it is 1 million.
    QTest::newRow("moving again: speed afresh") << "0-8:10e6 20:80000000 20-22:1e6" << gb << 1e6 << qint64(-1) << false;
    QTest::newRow("moving again: time left") << "0-8:10e6 20:80000000 20-24:1e6" << gb << 1e6 << qint64(916) << false;
    QTest::newRow("all done") << "0-8:10e6" << qint64(80000000) << 10e6 << qint64(-1) << false;
    // A finished copy is not stalled, however long it stays quiet. The speed is present but 0, as
    // no byte came between 10 s and 20 s.
    QTest::newRow("all done, then quiet") << "0-8:10e6 20:80000000" << qint64(80000000) << 0.0 << qint64(-1) << false;
    // The sample at 4 s comes after one at 8 s and is dropped with its bytes: the result equals
    // "steady", while 90 million bytes done would give 91 s.
    QTest::newRow("clock going back") << "0-8:10e6 4:90000000" << gb << 10e6 << qint64(92) << false;
}

void tst_ProgressLine::estimate()
{
    QFETCH(QString, samples);
    QFETCH(qint64, total);
    QFETCH(double, speed);
    QFETCH(qint64, secondsLeft);
    QFETCH(bool, stalled);

    CTransferRate rate(total);
    Feed(rate, samples);
    QCOMPARE(rate.IsStalled(), stalled);
    QCOMPARE(rate.BytesPerSecond().has_value(), speed >= 0);
    if (speed >= 0) {
        const double measured = *rate.BytesPerSecond();
        // The tolerance is relative to the expected speed, so an expected 0 has to be met exactly.
        QVERIFY2(qAbs(measured - speed) <= speed * 1e-9, qPrintable(QString::number(measured)));
    }
    QCOMPARE(rate.SecondsLeft().value_or(-1), secondsLeft);
}

void tst_ProgressLine::text_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("speed");        // -1: none
    QTest::addColumn<qint64>("secondsLeft");  // -1: none
    QTest::addColumn<bool>("stalled");
    QTest::addColumn<QString>("expected");

    const qint64 done = 1200000000, total = 31200000000;
    QTest::newRow("as in the issue") << "en_US" << "IMG_0123.JPG" << done << total << 95e6 << qint64(315) << false
                                     << "IMG_0123.JPG: 1.2 GB of 31.2 GB, 95 MB/s, about 5 minutes left";
    // The locale changes the decimal sign; the words and units stay as they are.
    QTest::newRow("German numbers") << "de_DE" << "IMG_0123.JPG" << done << total << 95e6 << qint64(315) << false
                                    << "IMG_0123.JPG: 1,2 GB of 31,2 GB, 95 MB/s, about 5 minutes left";
    // Each size picks its own unit and keeps one decimal, even for 999.0 kB. 89 s is 1.48 minutes
    // and rounds to 1.
    QTest::newRow("slow card") << "en_US" << "MVI_0001.MP4" << qint64(2500000) << qint64(999000)
                               << 1.54e6 << qint64(89) << false
                               << "MVI_0001.MP4: 2.5 MB of 999.0 kB, 1.5 MB/s, about 1 minute left";
    // 9.96 MB/s rounds up to 10 and must then lose its decimal, unlike the 1.5 MB/s above.
    QTest::newRow("under a minute") << "en_US" << "A.JPG" << qint64(512) << qint64(2048) << 9.96e6 << qint64(59)
                                    << false << "A.JPG: 512 bytes of 2.0 kB, 10 MB/s, less than a minute left";
    QTest::newRow("99 minutes") << "en_US" << "A.JPG" << done << total << 95e6 << qint64(99 * 60 + 29) << false
                                << "A.JPG: 1.2 GB of 31.2 GB, 95 MB/s, about 99 minutes left";
    // Hours take over at 100 minutes; 6000 s is 1.67 hours, rounded to 2. One row up, 5969 s is
    // 99.48 minutes and still shown as 99.
    QTest::newRow("hours") << "en_US" << "A.JPG" << done << total << 95e6 << qint64(100 * 60) << false
                           << "A.JPG: 1.2 GB of 31.2 GB, 95 MB/s, about 2 hours left";
    QTest::newRow("many hours, grouped") << "en_US" << "A.JPG" << done << total << 50.0 << qint64(3600 * 1234) << false
                                         << "A.JPG: 1.2 GB of 31.2 GB, 50 bytes/s, about 1,234 hours left";
    QTest::newRow("no time left yet") << "en_US" << "IMG_0123.JPG" << done << total << 95e6 << qint64(-1) << false
                                      << "IMG_0123.JPG: 1.2 GB of 31.2 GB, 95 MB/s";
    QTest::newRow("no speed yet") << "en_US" << "IMG_0123.JPG" << qint64(0) << total << -1.0 << qint64(-1) << false
                                  << "IMG_0123.JPG: 0 bytes of 31.2 GB";
    QTest::newRow("stalled") << "en_US" << "IMG_0123.JPG" << done << total << -1.0 << qint64(-1) << true
                             << "IMG_0123.JPG: 1.2 GB of 31.2 GB, stalled";
    // The name must go in as plain text: filling placeholders one after another would replace the
    // %1 and %2 inside it.
    QTest::newRow("placeholders in the name") << "en_US" << "%2 %1.JPG" << done << total << 95e6 << qint64(-1)
                                              << false << "%2 %1.JPG: 1.2 GB of 31.2 GB, 95 MB/s";
}

void tst_ProgressLine::text()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(double, speed);
    QFETCH(qint64, secondsLeft);
    QFETCH(bool, stalled);
    QFETCH(QString, expected);

    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ProgressLine::Text(file, done, total, speed >= 0 ? std::optional<double>(speed) : std::nullopt,
                                secondsLeft >= 0 ? std::optional<qint64>(secondsLeft) : std::nullopt, stalled),
             expected);
}

void tst_ProgressLine::fromSamples()
{
    // 95 MB a second for 1.2 GB of 31.2 GB.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    CTransferRate rate(31200000000);
    // 95,000 bytes a millisecond is 95 MB/s. The 30 billion bytes left after the last sample take
    // about 316 s, or 5.3 minutes.
    for (qint64 t = 0; t <= 12600; t += 200)
        rate.AddSample(t, t * 95000);
    rate.AddSample(12632, 1200000000);
    QCOMPARE(ProgressLine::Text(QStringLiteral("IMG_0123.JPG"), rate),
             QStringLiteral("IMG_0123.JPG: 1.2 GB of 31.2 GB, 95 MB/s, about 5 minutes left"));
}

QTEST_GUILESS_MAIN(tst_ProgressLine)
#include "tst_progressline.moc"
