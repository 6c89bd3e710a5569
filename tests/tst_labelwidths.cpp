// The count of label widths on its own: the widest at hand as widths come
// and go, and when it changes.

#include "trees/LabelWidths.h"

#include <QtTest>

// Runs LabelWidths through scripted sequences of adds and removes, and checks what it reports
// after each step. The rows of widest_data() pair a script with the expected widest values and
// change flags, which widest() replays on a fresh object and compares as joined strings, so a
// failure shows the whole run. clear() covers the reset separately, because the script has no step
// for it.
class tst_LabelWidths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widest_data();
    void widest();
    void clear();
};

void tst_LabelWidths::widest_data()
{
    // Steps "+w" add a width, "-w" remove one; after each step the widest and
    // whether the step changed it ("y"/"n"); at the end, whether none is left.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("widest");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("emptyAtEnd");

    QTest::newRow("empty") << "" << "" << "" << true;
    QTest::newRow("first width") << "+10" << "10" << "y" << false;
    // Widest() is 0 before and after this step, yet Add reports a change, so the flag can't come
    // from comparing the two values alone.
    QTest::newRow("a width of zero counts") << "+0" << "0" << "y" << false;
    QTest::newRow("narrower ones leave it") << "+20 +10 +5 +19" << "20 20 20 20" << "y n n n" << false;
    QTest::newRow("a wider one takes over") << "+10 +11 +30" << "10 11 30" << "y y y" << false;
    QTest::newRow("ties: the widest stays while one is left")
        << "+20 +20 +20 -20 -20 -20" << "20 20 20 20 20 0" << "y n n n n y" << true;
    QTest::newRow("removing the widest falls back to the next")
        << "+10 +30 +20 -30" << "10 30 30 20" << "y y n y" << false;
    QTest::newRow("removing a narrower one") << "+10 +30 +10 -10 -10" << "10 30 30 30 30" << "y y n n n" << false;
    QTest::newRow("removing one of the narrower tie") << "+30 +10 +10 -10" << "30 30 30 30" << "y n n n" << false;
    QTest::newRow("a width never added") << "+10 -7 -11" << "10 10 10" << "y n n" << false;
    QTest::newRow("removing from empty") << "-5" << "0" << "n" << true;
    // The first -20 uses up the only 20 and falls back to 10; the second finds none left, reports
    // no change and leaves the 10 counted.
    QTest::newRow("the widest removed more often than added")
        << "+10 +20 -20 -20" << "10 20 10 10" << "y y y n" << false;
    QTest::newRow("back to empty and up again") << "+3 -3 +2" << "3 0 2" << "y y y" << false;
}

void tst_LabelWidths::widest()
{
    QFETCH(QString, steps);
    QFETCH(QString, widest);
    QFETCH(QString, changed);
    QFETCH(bool, emptyAtEnd);

    LabelWidths widths;
    QVERIFY(widths.IsEmpty());
    QCOMPARE(widths.Widest(), 0);
    QStringList seenWidest;
    QStringList seenChanged;
    // Skipping empty parts lets the "empty" row run no steps; otherwise its one empty part would
    // be taken as Remove(0).
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int width = step.mid(1).toInt();
        const bool change = step.startsWith(QLatin1Char('+')) ? widths.Add(width) : widths.Remove(width);
        seenWidest << QString::number(widths.Widest());
        seenChanged << QString::fromLatin1(change ? "y" : "n");
    }
    QCOMPARE(seenWidest.join(QLatin1Char(' ')), widest);
    QCOMPARE(seenChanged.join(QLatin1Char(' ')), changed);
    QCOMPARE(widths.IsEmpty(), emptyAtEnd);
}

void tst_LabelWidths::clear()
{
    LabelWidths widths;
    widths.Add(40);
    // The second 40 makes Clear() drop a count of two, not just one entry.
    widths.Add(40);
    widths.Add(12);
    widths.Clear();
    QVERIFY(widths.IsEmpty());
    QCOMPARE(widths.Widest(), 0);
    QVERIFY(!widths.Remove(40));  // nothing of before is counted
    QVERIFY(widths.Add(12));
    QCOMPARE(widths.Widest(), 12);
}

QTEST_APPLESS_MAIN(tst_LabelWidths)
#include "tst_labelwidths.moc"
