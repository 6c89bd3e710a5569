// Which volume is the card that Eject may take: the one volume the sources
// are on, never c:, the root file system or a volume a destination is on.

#include "TestSupport.h"
#include "filesystem/CardVolume.h"
#include "filesystem/DriveTable.h"

#include <QFileInfo>
#include <QtTest>

namespace {

// How the drives of the fixture are mounted in a row: "card" (d: its own
// volume), "no mount" (d: a folder of the root file system), "root" (d: is
// the root file system mounted again), "c's" (d: is c:'s volume mounted
// again), "e on the card" (e: shows the card's
// volume too), "e inside d" (a volume mounted below the card).
QList<MountEntry> Mounts(const DriveFixture& drives, const QString& layout)
{
    auto at = [&](char letter, const QString& below = QString()) {
        return QFile::encodeName(QFileInfo(drives.native(letter, below)).canonicalFilePath());
    };
    QList<MountEntry> mounts{{"/", "/dev/sda2", "ext4", 1}};
    mounts.append({at('c'), "/dev/sda3", "ext4", 2});
    if (layout != QLatin1String("no mount"))
        mounts.append({at('d'), "/dev/sdc1", "exfat",
                       layout == QLatin1String("root") ? 1u : layout == QLatin1String("c's") ? 2u : 3u});
    mounts.append({at('e'), "/dev/sdd1", "vfat", layout == QLatin1String("e on the card") ? 3u : 4u});
    if (layout == QLatin1String("e inside d"))
        mounts.append({at('d', QStringLiteral("Backup")), "/dev/sde1", "ext4", 5});
    return mounts;
}

}  // namespace

class tst_CardVolume : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void find_data();
    void find();
};

void tst_CardVolume::find_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("destinations");
    QTest::addColumn<bool>("found");

    const QStringList pictures{QStringLiteral("c:\\Pictures")};
    QTest::newRow("the card") << "card" << QStringList{"d:\\DCIM\\100CANON", "d:\\DCIM\\101CANON"} << pictures << true;
    QTest::newRow("two destinations elsewhere")
        << "card" << QStringList{"d:\\DCIM"} << QStringList{"c:\\Pictures", "e:\\Backup"} << true;
    QTest::newRow("sources on c:") << "card" << QStringList{"c:\\Pictures"} << QStringList{"e:\\Backup"} << false;
    QTest::newRow("sources on two cards") << "card" << QStringList{"d:\\DCIM", "e:\\DCIM"} << pictures << false;
    QTest::newRow("a destination on the card") << "card" << QStringList{"d:\\DCIM"} << QStringList{"d:\\Backup"}
                                               << false;
    QTest::newRow("a destination on the card through another letter")
        << "e on the card" << QStringList{"d:\\DCIM"} << QStringList{"e:\\Backup"} << false;
    QTest::newRow("a destination mounted inside the card")
        << "e inside d" << QStringList{"d:\\DCIM"} << QStringList{"d:\\Backup"} << false;
    QTest::newRow("the card's letter is a folder, not a volume")
        << "no mount" << QStringList{"d:\\DCIM"} << pictures << false;
    QTest::newRow("the root file system") << "root" << QStringList{"d:\\DCIM"} << pictures << false;
    QTest::newRow("the volume of c:") << "c's" << QStringList{"d:\\DCIM"} << QStringList{"e:\\Backup"} << false;
    QTest::newRow("a destination that is not there") << "card" << QStringList{"d:\\DCIM"}
                                                     << QStringList{"x:\\Pictures"} << false;
}

void tst_CardVolume::find()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, destinations);
    QFETCH(bool, found);
    DriveFixture drives;
    QVERIFY2(drives.isValid(), qPrintable(drives.errorString()));
    QVERIFY(drives.make('c', {"Pictures/"}));
    QVERIFY(drives.make('d', {"DCIM/100CANON/", "DCIM/101CANON/", "Backup/"}));
    QVERIFY(drives.make('e', {"DCIM/", "Backup/"}));

    const std::optional<CardVolume> card = CardVolumes::Find(sources, destinations, Mounts(drives, layout));
    QCOMPARE(card.has_value(), found);
    if (found) {
        QCOMPARE(card->letter, 'd');
        QCOMPARE(card->mountPoint, QFile::encodeName(QFileInfo(drives.native('d')).canonicalFilePath()));
        QCOMPARE(card->source, QByteArray("/dev/sdc1"));
        QCOMPARE(card->device, quint64(3));
    }
}

QTEST_GUILESS_MAIN(tst_CardVolume)
#include "tst_cardvolume.moc"
