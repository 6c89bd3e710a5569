// Eject through UDisks2, against a stand-in on a private system bus: which
// calls are made, in which order and with which arguments, for a card image
// mounted from a loop device, and what the program learns when UDisks2
// refuses or is not there.

#include "TestSupport.h"
#include "UDisksStandIn.h"
#include "framework/VolumeEject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using VolumeEject::Outcome;

namespace {

const QString blockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop7");
const QString drivePath = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");
const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");

QJsonObject Volume(const QString& block, const QString& device, const QString& mountPoint, const QString& drive)
{
    return {{QStringLiteral("block"), block},
            {QStringLiteral("device"), device},
            {QStringLiteral("mount_point"), mountPoint},
            {QStringLiteral("drive"), drive}};
}

struct Answer {
    bool arrived = false;
    VolumeEject::Result result;
};

}  // namespace

class tst_VolumeEject : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void ejects_data();
    void ejects();
    void finds_data();
    void finds();
    void noBus();
};

void tst_VolumeEject::initTestCase()
{
    // Before anything here touches the system bus.
    UDisksStandIn::Instance();
}

void tst_VolumeEject::cleanup()
{
    UDisksStandIn::Instance().Stop();
}

void tst_VolumeEject::ejects_data()
{
    QTest::addColumn<bool>("canPowerOff");
    QTest::addColumn<QString>("unmountError");
    QTest::addColumn<QString>("otherVolume");  // mounted on the card's drive, on another slot, or none
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("calls");

    const QStringList unmounted{QStringLiteral("GetManagedObjects"), QStringLiteral("Unmount")};
    const QStringList powerOff = unmounted + QStringList{QStringLiteral("PowerOff")};
    QTest::newRow("powered off") << true << QString() << "" << Outcome::removable << powerOff;
    QTest::newRow("a drive that cannot be powered off: only unmounted")
        << false << QString() << "" << Outcome::removable << unmounted;
    QTest::newRow("another volume of the card mounted: not powered off")
        << true << QString() << "drive" << Outcome::driveInUse << unmounted;
    QTest::newRow("a card in another slot of the reader: not powered off")
        << true << QString() << "slot" << Outcome::removable << unmounted;
    QTest::newRow("another reader mounted: powered off") << true << QString() << "reader" << Outcome::removable
                                                         << powerOff;
    QTest::newRow("busy") << true << QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy") << ""
                          << Outcome::busy << unmounted;
    QTest::newRow("not allowed") << true << QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain")
                                 << "" << Outcome::notAllowed << unmounted;
    QTest::newRow("unmounted meanwhile") << true << QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted")
                                         << "" << Outcome::gone << unmounted;
}

void tst_VolumeEject::ejects()
{
    UDisksStandIn& udisks = UDisksStandIn::Instance();
    if (!udisks.isValid())
        QSKIP(qPrintable(udisks.skipReason()));
    QFETCH(bool, canPowerOff);
    QFETCH(QString, unmountError);
    QFETCH(QString, otherVolume);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, calls);

    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    CardImage card(CardImage::exfat, dir.path(), 8);
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    const QByteArray source = MountSourceAt(card.mountPoint());
    QVERIFY(source.startsWith("/dev/loop"));

    QJsonObject volume = Volume(QStringLiteral("loop7"), QString::fromLocal8Bit(source), card.mountPoint(),
                                QStringLiteral("Card_Reader"));
    volume[QStringLiteral("can_power_off")] = canPowerOff;
    volume[QStringLiteral("unmount_error")] = unmountError;
    volume[QStringLiteral("umount")] = true;
    volume[QStringLiteral("sibling_id")] = QStringLiteral("/sys/devices/usb1/1-2");
    // Volumes that are not the card: the system's disk, and maybe another
    // one on the card's drive, in another slot of its reader, or in another
    // reader.
    QJsonArray volumes{Volume(QStringLiteral("sda2"), QStringLiteral("/dev/sda2"), QStringLiteral("/"),
                              QStringLiteral("Internal_Disk")),
                       volume};
    QJsonObject other = Volume(QStringLiteral("sdd1"), QStringLiteral("/dev/sdd1"), QStringLiteral("/media/CARD2"),
                               otherVolume == QLatin1String("drive") ? QStringLiteral("Card_Reader")
                                                                     : QStringLiteral("Other_Slot"));
    other[QStringLiteral("sibling_id")] = otherVolume == QLatin1String("slot")
        ? QStringLiteral("/sys/devices/usb1/1-2")
        : QStringLiteral("/sys/devices/usb1/1-3");
    if (!otherVolume.isEmpty())
        volumes.append(other);
    QVERIFY2(udisks.Start(volumes), qPrintable(udisks.skipReason()));

    QObject context;
    Answer answer;
    VolumeEject::Eject(QDBusConnection::systemBus(), QFile::encodeName(card.mountPoint()), &context,
                       [&](const VolumeEject::Result& result) {
                           QVERIFY(!answer.arrived);
                           answer = {true, result};
                       });
    QTRY_VERIFY_WITH_TIMEOUT(answer.arrived, 60000);
    QCOMPARE(answer.result.outcome, outcome);
    QCOMPARE(answer.result.poweredOff, calls.contains(QStringLiteral("PowerOff")));

    const QList<UDisksCall> made = udisks.Calls();
    QStringList methods;
    for (const UDisksCall& call : made)
        methods << call.method;
    QCOMPARE(methods, calls);
    QCOMPARE(made.at(0).object, managerPath);
    QCOMPARE(made.at(1).object, blockPath);
    QVERIFY(made.at(1).options.isEmpty());  // no force: a busy card stays mounted
    if (calls.size() > 2) {
        QCOMPARE(made.at(2).object, drivePath);
        QVERIFY(made.at(2).options.isEmpty());
    }
    // Only a successful unmount takes the card away.
    const bool unmounted = outcome == Outcome::removable || outcome == Outcome::driveInUse;
    QCOMPARE(MountSourceAt(card.mountPoint()).isEmpty(), unmounted);
}

void tst_VolumeEject::finds_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<bool>("found");

    QTest::newRow("the card") << true << QStringLiteral("/media/me/CARD") << true;
    QTest::newRow("a point where it is not mounted") << true << QStringLiteral("/media/me/CAR") << false;
    QTest::newRow("below its mount point") << true << QStringLiteral("/media/me/CARD/DCIM") << false;
    QTest::newRow("no service on the bus") << false << QStringLiteral("/media/me/CARD") << false;
}

void tst_VolumeEject::finds()
{
    UDisksStandIn& udisks = UDisksStandIn::Instance();
    if (!udisks.isValid())
        QSKIP(qPrintable(udisks.skipReason()));
    QFETCH(bool, service);
    QFETCH(QString, mountPoint);
    QFETCH(bool, found);
    if (service)
        QVERIFY2(udisks.Start({Volume(QStringLiteral("sdb1"), QStringLiteral("/dev/sdb1"),
                                      QStringLiteral("/media/me/CARD"), QStringLiteral("Card_Reader"))}),
                 qPrintable(udisks.skipReason()));

    QObject context;
    int answers = 0;
    bool answer = !found;
    VolumeEject::Find(QDBusConnection::systemBus(), mountPoint.toUtf8(), &context, [&](bool there) {
        ++answers;
        answer = there;
    });
    QTRY_COMPARE(answers, 1);
    QCOMPARE(answer, found);
    // Looking never changes anything.
    for (const UDisksCall& call : udisks.Calls())
        QCOMPARE(call.method, QStringLiteral("GetManagedObjects"));
}

void tst_VolumeEject::noBus()
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tollivander-bus"),
                                                               QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    QObject context;
    int found = 0;
    Answer answer;
    VolumeEject::Find(none, "/media/me/CARD", &context, [&](bool there) { found += there ? 2 : 1; });
    VolumeEject::Eject(none, "/media/me/CARD", &context, [&](const VolumeEject::Result& result) {
        answer = {true, result};
    });
    QTRY_VERIFY(answer.arrived);
    QCOMPARE(found, 1);
    QCOMPARE(answer.result.outcome, Outcome::failed);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(tst_VolumeEject)
#include "tst_volumeeject.moc"
