// Eject through UDisks2, against a stand-in on a private system bus: which
// calls are made, in which order and with which arguments, for a card image
// mounted from a loop device on drives no loop device shows (a card reader,
// a USB disk, an encrypted card), and what the program learns when UDisks2
// refuses, says it unmounted what is still mounted, or is not there.

#include "TestSupport.h"
#include "UDisksStandIn.h"
#include "filesystem/DriveTable.h"
#include "framework/VolumeEject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using VolumeEject::MountedBy;
using VolumeEject::Outcome;

namespace {

const QString blockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop7");
const QString drivePath = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");
// The look-up has to be addressed to this object: ejects() compares it with the object of the
// first recorded call.
const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");

// Describes one volume for UDisksStandIn::Start(). Callers add further keys to the returned object
// or replace these four, as ejects() does with a row's "card". An empty drive stands for a volume
// without one.
QJsonObject Volume(const QString& block, const QString& device, const QString& mountPoint, const QString& drive)
{
    return {{QStringLiteral("block"), block},
            {QStringLiteral("device"), device},
            {QStringLiteral("mount_point"), mountPoint},
            {QStringLiteral("drive"), drive}};
}

// Where the device is mounted now.
QList<QByteArray> MountsOf(const QByteArray& source)
{
    // This is the mount table as the test process sees it, read afresh on each call, so a caller
    // gets the state after an unmount. If it can't be opened the list is empty, the same as for a
    // device mounted nowhere.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    QList<QByteArray> points;
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // A device mounted at two points has two entries here, so a bind mount of the card yields both
    // its points.
    for (const MountEntry& m : DriveTable::ParseMountInfo(file.readAll())) {
        if (m.device == source)
            points.append(m.mountPoint);
    }
    return points;
}

// What the callback handed to Eject() leaves behind. The separate flag tells an answer from a
// result that is still default-constructed, and is what the tests wait on.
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
    void whoMounted_data();
    void whoMounted();
    void finds_data();
    void finds();
    void noBus();
};

// QDBusConnection::systemBus() connects at its first use and then keeps that connection for the
// whole process, so the private bus has to be in place by then.
void tst_VolumeEject::initTestCase()
{
    // Before anything here touches the system bus.
    UDisksStandIn::Instance();
}

// Runs after each row, also after a skipped or failed one, so Stop() has to cope with a service
// that was never started. The "no service on the bus" row relies on it: the rows before it did
// start one.
void tst_VolumeEject::cleanup()
{
    UDisksStandIn::Instance().Stop();
}

void tst_VolumeEject::ejects_data()
{
    // ejects() copies these keys over its own defaults, so a key given here wins.
    QTest::addColumn<QJsonObject>("card");     // the card's volume and drive, past a plain card reader's
    QTest::addColumn<QString>("otherVolume");  // mounted on the card's drive, on another slot, or none
    QTest::addColumn<bool>("bindMount");       // the card mounted at a second point too
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("calls");    // after the look-up: method and object
    QTest::addColumn<MountedBy>("mountedBy");

    // Expected calls are written as the method and the last part of the object path, the form
    // ejects() reduces the recorded calls to.
    const QString unmount = QStringLiteral("Unmount loop7");
    const QString eject = QStringLiteral("Eject Card_Reader");
    const QString powerOff = QStringLiteral("PowerOff Card_Reader");
    // The drive could be powered off, yet the reader rows expect Eject: being able to is not
    // reason enough.
    const QJsonObject reader{{"can_power_off", true}};
    const QJsonObject usbDisk{{"can_power_off", true}, {"media_removable", false}, {"ejectable", false}};
    // The card is taken by value, so reader and usbDisk stay as they are for the rows that follow.
    auto with = [](QJsonObject card, const char* key, const QJsonValue& value) {
        card[QLatin1String(key)] = value;
        return card;
    };
    const MountedBy unknown = MountedBy::unknown;

    // A card reader keeps its power for the next card; a disk that holds its
    // medium for good is switched off.
    QTest::newRow("card reader: ejected, never powered off")
        << reader << "" << false << Outcome::removable << QStringList{unmount, eject} << unknown;
    QTest::newRow("USB disk without removable media: powered off")
        << usbDisk << "" << false << Outcome::removable << QStringList{unmount, powerOff} << unknown;
    // With neither Eject nor PowerOff on offer, the unmount alone is enough for the card to count
    // as removable.
    QTest::newRow("a drive that can neither: only unmounted")
        << with(usbDisk, "can_power_off", false) << "" << false << Outcome::removable << QStringList{unmount}
        << unknown;
    QTest::newRow("no drive (a loop device): only unmounted")
        << with(reader, "drive", "") << "" << false << Outcome::removable << QStringList{unmount} << unknown;
    // The refused call is still made and listed; the outcome differs because the card is unmounted
    // but its drive did not let go of it.
    QTest::newRow("Eject refused")
        << with(reader, "eject_error", "org.freedesktop.UDisks2.Error.Failed") << "" << false
        << Outcome::notEjected << QStringList{unmount, eject} << unknown;
    QTest::newRow("PowerOff refused")
        << with(usbDisk, "power_off_error", "org.freedesktop.UDisks2.Error.Failed") << "" << false
        << Outcome::notEjected << QStringList{unmount, powerOff} << unknown;
    // The order matters: an unlocked LUKS device can't be closed while its file system is mounted,
    // and Lock goes to another object than Unmount.
    QTest::newRow("LUKS card: locked, then ejected")
        << with(reader, "encrypted", true) << "" << false << Outcome::removable
        << QStringList{unmount, QStringLiteral("Lock loop7_locked"), eject} << unknown;
    // One Unmount detaches one mount point, hence the same call twice before the drive is touched.
    QTest::newRow("mounted twice: both unmounted, then ejected")
        << reader << "" << true << Outcome::removable << QStringList{unmount, unmount, eject} << unknown;
    // "pretend" replaces the true that ejects() sets for "umount". Success is judged by the mount
    // table and not by the reply, so no Eject may follow.
    QTest::newRow("unmount answers success, the card stays mounted")
        << with(reader, "umount", "pretend") << "" << false << Outcome::stillMounted << QStringList{unmount}
        << unknown;
    // Eject acts on the whole drive and would hit the other volume as well. The card itself is
    // unmounted all the same.
    QTest::newRow("another volume of the card mounted: not ejected")
        << reader << "drive" << false << Outcome::driveInUse << QStringList{unmount} << unknown;
    QTest::newRow("a card in another slot of the reader: this one ejected")
        << reader << "slot" << false << Outcome::removable << QStringList{unmount, eject} << unknown;
    // Cutting the power would reach the neighbouring drive with the same sibling_id too. For a
    // reader the same neighbour is no obstacle, since Eject concerns one drive.
    QTest::newRow("a disk on a drive powered with another, mounted: not powered off")
        << usbDisk << "slot" << false << Outcome::removable << QStringList{unmount} << unknown;
    // The other disk has a different drive and a different sibling_id, so switching this one off
    // doesn't reach it.
    QTest::newRow("another disk mounted: powered off")
        << usbDisk << "reader" << false << Outcome::removable << QStringList{unmount, powerOff} << unknown;
    QTest::newRow("busy") << with(reader, "unmount_error", "org.freedesktop.UDisks2.Error.DeviceBusy") << ""
                          << false << Outcome::busy << QStringList{unmount} << unknown;
    const QJsonObject refused = with(reader, "unmount_error", "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain");
    QTest::newRow("not allowed") << refused << "" << false << Outcome::notAllowed << QStringList{unmount}
                                 << unknown;
    // Same refusal as in the row before; the fstab flag alone turns unknown into system.
    QTest::newRow("not allowed, mounted by the system's table")
        << with(refused, "fstab", true) << "" << false << Outcome::notAllowed << QStringList{unmount}
        << MountedBy::system;
    // The mount table wins over the error name: NotMounted is not taken as a card that is already
    // gone.
    QTest::newRow("the service says not mounted, the mount table says it is")
        << with(reader, "unmount_error", "org.freedesktop.UDisks2.Error.NotMounted") << "" << false
        << Outcome::stillMounted << QStringList{unmount} << unknown;
}

void tst_VolumeEject::ejects()
{
    UDisksStandIn& udisks = UDisksStandIn::Instance();
    if (!udisks.isValid())
        QSKIP(qPrintable(udisks.skipReason()));
    QFETCH(QJsonObject, card);
    QFETCH(QString, otherVolume);
    QFETCH(bool, bindMount);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, calls);
    QFETCH(MountedBy, mountedBy);

    // Declared before the image and the guard below, so it is destroyed after both, when the
    // directory is deleted with its contents.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    CardImage image(CardImage::exfat, dir.path(), 8);
    if (!image.isMounted())
        QSKIP(qPrintable(image.skipReason()));
    // The device name as the mount table gives it, which MountsOf() compares with. The check keeps
    // the test from going on with anything but a loop device.
    const QByteArray source = MountSourceAt(image.mountPoint());
    QVERIFY(source.startsWith("/dev/loop"));
    const QString second = dir.path() + QStringLiteral("/bound");
    // Being declared last, this runs before image and dir are destroyed, also when a check returns
    // early. It asks the mount table first, because in most rows nothing is bound there or the
    // eject has already detached it.
    auto unbind = qScopeGuard([&] {
        if (MountSourceAt(second) == source)
            RunProgram(QStringLiteral("umount"), {second});
    });
    if (bindMount) {
        QVERIFY(QDir().mkpath(second));
        QCOMPARE(RunProgram(QStringLiteral("mount"), {QStringLiteral("--bind"), image.mountPoint(), second}), 0);
    }

    // The object is called loop7 whichever loop device the system handed out; only "device"
    // carries the real path. That keeps the expected calls the same on every machine.
    QJsonObject volume = Volume(QStringLiteral("loop7"), QString::fromLocal8Bit(source), image.mountPoint(),
                                QStringLiteral("Card_Reader"));
    volume[QStringLiteral("umount")] = true;
    volume[QStringLiteral("sibling_id")] = QStringLiteral("/sys/devices/usb1/1-2");
    if (bindMount)
        volume[QStringLiteral("mount_points")] = QJsonArray{second};
    // Comes after the defaults, so that a row can replace them: "drive" set to "" takes the drive
    // away, "umount" set to "pretend" replaces true.
    for (auto it = card.constBegin(); it != card.constEnd(); ++it)
        volume[it.key()] = it.value();
    // Volumes that are not the card: the system's disk, and maybe another
    // one on the card's drive, in another slot of its reader, or in another
    // reader.
    QJsonArray volumes{Volume(QStringLiteral("sda2"), QStringLiteral("/dev/sda2"), QStringLiteral("/"),
                              QStringLiteral("Internal_Disk")),
                       volume};
    // otherVolume picks drive and sibling_id: "drive" gives Card_Reader and 1-3, "slot" gives
    // Other_Slot and 1-2 (the card's own), "reader" gives Other_Slot and 1-3. An empty string
    // leaves this volume out of the list.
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
    // The third argument lets Eject() read the real mount table when it needs to, so it can notice
    // a card that is still mounted. It holds its own copy of source.
    VolumeEject::Eject(QDBusConnection::systemBus(), QFile::encodeName(image.mountPoint()),
                       [source] { return MountsOf(source); }, &context, [&](const VolumeEject::Result& result) {
                           // A second answer fails the test here; the return this macro makes
                           // leaves just the lambda.
                           QVERIFY(!answer.arrived);
                           answer = {true, result};
                       });
    // Waiting runs the event loop, which the D-Bus replies need, and ends as soon as the answer is
    // there.
    QTRY_VERIFY_WITH_TIMEOUT(answer.arrived, 60000);
    QCOMPARE(answer.result.outcome, outcome);
    QCOMPARE(answer.result.mountedBy, mountedBy);
    // Asking isn't enough: in the "Eject refused" row the call is in the list, but the outcome is
    // notEjected and the flag has to stay false.
    QCOMPARE(answer.result.ejected,
             outcome == Outcome::removable && calls.contains(QStringLiteral("Eject Card_Reader")));
    QCOMPARE(answer.result.poweredOff,
             outcome == Outcome::removable && calls.contains(QStringLiteral("PowerOff Card_Reader")));
    QCOMPARE(answer.result.locked, calls.contains(QStringLiteral("Lock loop7_locked")));

    const QList<UDisksCall> made = udisks.Calls();
    QVERIFY(!made.isEmpty());
    QCOMPARE(made.at(0).method, QStringLiteral("GetManagedObjects"));
    QCOMPARE(made.at(0).object, managerPath);
    QStringList methods;
    // Skips the look-up checked above. A second look-up would show up in methods and fail the
    // comparison.
    for (const UDisksCall& call : made.mid(1)) {
        // For example, Unmount on a path ending in /block_devices/loop7 becomes "Unmount loop7".
        methods << call.method + QLatin1Char(' ') + call.object.section(QLatin1Char('/'), -1);
        QVERIFY(call.options.isEmpty());  // no force: a busy card stays mounted
    }
    QCOMPARE(methods, calls);
    // Only a successful unmount takes the card away, from every point.
    const bool unmounted = outcome == Outcome::removable || outcome == Outcome::notEjected
        || outcome == Outcome::driveInUse;
    QCOMPARE(MountsOf(source).isEmpty(), unmounted);
    // The stillMounted rows make no bind mount, so exactly one point is left to report.
    if (outcome == Outcome::stillMounted)
        QCOMPARE(answer.result.mountedAt, QList<QByteArray>{QFile::encodeName(image.mountPoint())});
}

void tst_VolumeEject::whoMounted_data()
{
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<bool>("fstab");
    QTest::addColumn<MountedBy>("mountedBy");

    // Has to be the name whoMounted() puts into USER.
    const QString user = QStringLiteral("tollivander-test");
    QTest::newRow("the system's table") << QStringLiteral("/mnt/card") << true << MountedBy::system;
    // The foreign name ends in this user's name, so a check for a mere substring would take it for
    // this user's own directory.
    QTest::newRow("another user's desktop")
        << QStringLiteral("/media/someone-else-%1/CARD").arg(user) << false << MountedBy::otherUser;
    QTest::newRow("another user's desktop, below /run/media")
        << QStringLiteral("/run/media/someone-else-%1/CARD").arg(user) << false << MountedBy::otherUser;
    QTest::newRow("this user's desktop") << QStringLiteral("/media/%1/CARD").arg(user) << false << MountedBy::unknown;
    // Same path as in the first row without the fstab flag: the path alone says nothing about who
    // mounted it.
    QTest::newRow("elsewhere") << QStringLiteral("/mnt/card") << false << MountedBy::unknown;
}

// Refused: who mounted it, where UDisks2 and the mount point tell.
void tst_VolumeEject::whoMounted()
{
    UDisksStandIn& udisks = UDisksStandIn::Instance();
    if (!udisks.isValid())
        QSKIP(qPrintable(udisks.skipReason()));
    QFETCH(QString, mountPoint);
    QFETCH(bool, fstab);
    QFETCH(MountedBy, mountedBy);
    // An unset variable also reads as empty, so whether it was set is kept separately. The
    // environment belongs to the whole process and must be put back for later rows and tests.
    const QByteArray savedUser = qgetenv("USER");
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    qputenv("USER", "tollivander-test");
    auto restore = qScopeGuard([&] {
        if (hadUser)
            qputenv("USER", savedUser);
        else
            qunsetenv("USER");
    });
    QJsonObject card = Volume(QStringLiteral("sdc1"), QStringLiteral("/dev/sdc1"), mountPoint,
                              QStringLiteral("Card_Reader"));
    card[QStringLiteral("unmount_error")] = QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain");
    card[QStringLiteral("fstab")] = fstab;
    QVERIFY2(udisks.Start({card}), qPrintable(udisks.skipReason()));

    QObject context;
    Answer answer;
    const QByteArray point = mountPoint.toUtf8();
    // Nothing is mounted for real here. The mount list keeps naming the point, as it would after a
    // refused unmount.
    VolumeEject::Eject(QDBusConnection::systemBus(), point, [point] { return QList<QByteArray>{point}; }, &context,
                       [&](const VolumeEject::Result& result) { answer = {true, result}; });
    QTRY_VERIFY(answer.arrived);
    QCOMPARE(answer.result.outcome, Outcome::notAllowed);
    QCOMPARE(answer.result.mountedBy, mountedBy);
}

void tst_VolumeEject::finds_data()
{
    QTest::addColumn<bool>("service");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<bool>("found");

    QTest::newRow("the card") << true << QStringLiteral("/media/me/CARD") << true;
    // A prefix of the real mount point; together with the next row it demands an exact match,
    // neither shorter nor longer.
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
    // Without a service nothing is started, and Find() still has to answer, with no.
    if (service)
        QVERIFY2(udisks.Start({Volume(QStringLiteral("sdb1"), QStringLiteral("/dev/sdb1"),
                                      QStringLiteral("/media/me/CARD"), QStringLiteral("Card_Reader"))}),
                 qPrintable(udisks.skipReason()));

    QObject context;
    int answers = 0;
    // Starts as the opposite of what is expected, so the comparison below can't pass unless the
    // callback has set it.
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
    // The socket doesn't exist, so this yields an unconnected connection, still registered under
    // its name until the end of the test.
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tollivander-bus"),
                                                               QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    QObject context;
    // Adds 1 for an answer of no and 2 for yes, so 0 means no answer. The final 1 stands for
    // exactly one no: two of them would make 2.
    int found = 0;
    Answer answer;
    VolumeEject::Find(none, "/media/me/CARD", &context, [&](bool there) { found += there ? 2 : 1; });
    VolumeEject::Eject(none, "/media/me/CARD", [] { return QList<QByteArray>(); }, &context,
                       [&](const VolumeEject::Result& result) {
        answer = {true, result};
    });
    // Waits for Eject() alone; Find() was called first and has to have answered by then as well.
    QTRY_VERIFY(answer.arrived);
    QCOMPARE(found, 1);
    QCOMPARE(answer.result.outcome, Outcome::failed);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// Sets up a QCoreApplication without a GUI, whose event loop the waits and the D-Bus replies
// depend on.
QTEST_GUILESS_MAIN(tst_VolumeEject)
#include "tst_volumeeject.moc"
