// Eject the card from the verdict and from the notification, on the real
// main window and a card image mounted from a loop device, against a UDisks2
// stand-in on a private system bus that really unmounts it: which calls are
// made, what the verdict then says, and the card leaving both trees.

#include "NotificationServer.h"
#include "TestSupport.h"
#include "UDisksStandIn.h"
#include "app/CMainDialog.h"
#include "copy/CardEject.h"
#include "copy/VerdictPanel.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "framework/Resource.h"
#include "trees/PathTree.h"

#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

namespace {

const QString blockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdc1");
const QString drivePath = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");
const QString actionKey = QStringLiteral("tollivander-action");
// A card in a reader, ejected: unmounted, then the card ejected; the
// reader stays on for the next card.
const QStringList ejectCalls{QStringLiteral("GetManagedObjects"), QStringLiteral("Unmount"),
                             QStringLiteral("Eject")};

QStringList Methods(const QList<UDisksCall>& calls)
{
    QStringList methods;
    for (const UDisksCall& call : calls)
        methods << call.method;
    return methods;
}

// The calls after the look-up that made the offer.
QList<UDisksCall> EjectCalls()
{
    QList<UDisksCall> calls = UDisksStandIn::Instance().Calls();
    if (!calls.isEmpty() && calls.first().method == QLatin1String("GetManagedObjects"))
        calls.removeFirst();
    return calls;
}

}  // namespace

class tst_CardEject : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fromTheVerdict_data();
    void fromTheVerdict();
    void fromTheNotification();
    void cardGoneFirst();
    void answerStaysWithItsCard();
    void notWhenTheCardMustStay();
    void withoutUDisks();
    void realUDisks_data();
    void realUDisks();

private:
    // Copies the card into the home's Pictures with the real window; the
    // window's verdict.
    VerdictPanel* CopyTheCard();
    bool InTrees(const QString& drive) const;
    // False, with the stand-in's skipReason(), when it cannot start.
    bool StartUDisks(const QJsonObject& card = QJsonObject());

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedHome;
    std::unique_ptr<ConfigFixture> m_config;
    std::unique_ptr<CardImage> m_card;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<CMainDialog> m_dlg;
    QString m_drive;  // the card's drive: "d:"
};

void tst_CardEject::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
    // Before anything here touches D-Bus.
    UDisksStandIn::Instance();
    NotificationServer::Instance();
    m_savedHome = qgetenv("HOME");
}

void tst_CardEject::init()
{
    // The real drive table, with a home of the test's own: a volume mounted
    // below it is a drive, as the desktop shows it, and leaves when unmounted.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY2(m_home->isValid(), qPrintable(m_home->errorString()));
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qunsetenv("TOLLIVANDER_DRIVES");
    m_config = std::make_unique<ConfigFixture>();
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Pictures")));
    NotificationServer::Instance().SetCapabilities({QStringLiteral("body")});
    NotificationServer::Instance().clear();
    m_boxes = std::make_unique<MessageBoxRecorder>();
    // Against the real udisksd the card is mounted by it, in the test.
    if (qEnvironmentVariableIsSet("TOLLIVANDER_TEST_REAL_UDISKS"))
        return;
    m_card = std::make_unique<CardImage>(CardImage::exfat, m_home->path(), 16);
    if (!m_card->isMounted())
        QSKIP(qPrintable(m_card->skipReason()));
    QVERIFY(QDir(m_card->mountPoint()).mkpath(QStringLiteral("DCIM/100CANON")));
    for (const QString& name : {QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG")}) {
        QFile file(m_card->mountPoint() + QStringLiteral("/DCIM/100CANON/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(40000, name.at(7).toLatin1())) == 40000);
    }
    DriveTable::Unpin();
    m_drive = Fs::ToItemPath(QFile::encodeName(m_card->mountPoint()));
    QVERIFY2(m_drive.size() == 2 && m_drive != QLatin1String("c:"), qPrintable(m_drive));
}

void tst_CardEject::cleanup()
{
    m_dlg.reset();
    m_boxes.reset();
    UDisksStandIn::Instance().Stop();
    m_card.reset();
    m_config.reset();
    m_home.reset();
    qputenv("HOME", m_savedHome);
    DriveTable::Unpin();
}

bool tst_CardEject::StartUDisks(const QJsonObject& overrides)
{
    if (!UDisksStandIn::Instance().isValid())
        return false;
    QJsonObject card{{QStringLiteral("block"), QStringLiteral("sdc1")},
                     {QStringLiteral("device"), QString::fromLocal8Bit(MountSourceAt(m_card->mountPoint()))},
                     {QStringLiteral("mount_point"), m_card->mountPoint()},
                     {QStringLiteral("drive"), QStringLiteral("Card_Reader")},
                     {QStringLiteral("can_power_off"), true},
                     {QStringLiteral("umount"), true}};
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        card[it.key()] = it.value();
    // The system's disk, which holds the destination: never to be touched.
    const QJsonObject system{{QStringLiteral("block"), QStringLiteral("sda2")},
                             {QStringLiteral("device"), QStringLiteral("/dev/sda2")},
                             {QStringLiteral("mount_point"), QStringLiteral("/")},
                             {QStringLiteral("drive"), QStringLiteral("Internal_Disk")},
                             {QStringLiteral("can_power_off"), true}};
    return UDisksStandIn::Instance().Start({system, card});
}

VerdictPanel* tst_CardEject::CopyTheCard()
{
    m_dlg = std::make_unique<CMainDialog>();
    if (!m_dlg->Create())
        return nullptr;
    // The window opens on the card, all of it checked, and on the Pictures
    // folder as the destination.
    m_dlg->SendCommand(IDC_COPY);
    return m_boxes->requests().isEmpty() ? m_dlg->GetVerdict() : nullptr;
}

bool tst_CardEject::InTrees(const QString& drive) const
{
    for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
        if (FindItemByPath(m_dlg->GetTree(id), drive))
            return true;
    }
    return false;
}

void tst_CardEject::fromTheVerdict_data()
{
    QTest::addColumn<QJsonObject>("card");  // the stand-in's card, past a plain card reader's
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("unmounted");
    QTest::addColumn<QString>("note");

    const QStringList unmount{QStringLiteral("GetManagedObjects"), QStringLiteral("Unmount")};
    QTest::newRow("ejected") << QJsonObject() << ejectCalls << true << "You can remove the card now.";
    QTest::newRow("the reader refuses to eject")
        << QJsonObject{{"eject_error", "org.freedesktop.UDisks2.Error.Failed"}} << ejectCalls << true
        << "The card's file system is unmounted, but the reader did not eject it: you can still remove the card "
           "safely.";
    QTest::newRow("busy") << QJsonObject{{"unmount_error", "org.freedesktop.UDisks2.Error.DeviceBusy"}} << unmount
                          << false
                          << "The card cannot be ejected: a program is still using it. Close that program, then "
                             "eject the card again.";
    QTest::newRow("not allowed, mounted by the system's table")
        << QJsonObject{{"unmount_error", "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"}, {"fstab", true}}
        << unmount << false
        << "The card cannot be ejected: you are not allowed to eject it; it was mounted by the system (fstab).";
}

void tst_CardEject::fromTheVerdict()
{
    QFETCH(QJsonObject, card);
    QFETCH(QStringList, calls);
    QFETCH(bool, unmounted);
    QFETCH(QString, note);
    if (!StartUDisks(card))
        QSKIP(qPrintable(UDisksStandIn::Instance().skipReason()));
    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
    QTRY_VERIFY(CardEject::On(verdict) && CardEject::On(verdict)->button());
    QPushButton* button = CardEject::On(verdict)->button();
    QCOMPARE(button->text(), QStringLiteral("&Eject the card"));
    QVERIFY(button->isVisible());
    QVERIFY(InTrees(m_drive));

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(verdict->Note(), note, 60000);
    const QList<UDisksCall> made = EjectCalls();
    QCOMPARE(Methods(made), calls);
    QCOMPARE(made.at(1).object, blockPath);
    QVERIFY(made.at(1).options.isEmpty());
    if (calls.size() > 2)
        QCOMPARE(made.at(2).object, drivePath);
    // The verdict tells screen readers too.
    QVERIFY2(verdict->accessibleDescription().endsWith(note), qPrintable(verdict->accessibleDescription()));

    if (unmounted) {
        // The card goes as any volume that is unmounted; the button with it.
        QTRY_VERIFY(!InTrees(m_drive));
        QVERIFY(!button->isVisible());
        QVERIFY(MountSourceAt(m_card->mountPoint()).isEmpty());
    } else {
        // Still mounted, still there, and it can be tried again.
        QVERIFY(!MountSourceAt(m_card->mountPoint()).isEmpty());
        QVERIFY(InTrees(m_drive));
        QVERIFY(button->isVisible() && button->isEnabled());
    }
    QCOMPARE(m_boxes->requests().size(), 0);
}

void tst_CardEject::fromTheNotification()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.SetCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
    if (!StartUDisks())
        QSKIP(qPrintable(UDisksStandIn::Instance().skipReason()));
    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification done = server.received().constFirst();
    QVERIFY(done.body.endsWith(QStringLiteral("The card can be erased.")));
    QCOMPARE(done.actions, (QStringList{actionKey, QStringLiteral("Eject the card")}));
    QVERIFY(CardEject::On(verdict) && CardEject::On(verdict)->button());

    server.InvokeAction(server.LastId(), actionKey);
    QTRY_COMPARE_WITH_TIMEOUT(verdict->Note(), QStringLiteral("You can remove the card now."), 60000);
    const QList<UDisksCall> made = EjectCalls();
    QCOMPARE(Methods(made), ejectCalls);
    QCOMPARE(made.at(1).object, blockPath);
    QCOMPARE(made.at(2).object, drivePath);
    QTRY_VERIFY(!InTrees(m_drive));
    // Told where it was asked for.
    QTRY_COMPARE(server.received().size(), 2);
    QCOMPARE(server.received().at(1).summary, QStringLiteral("Card ejected"));
    QCOMPARE(server.received().at(1).body, QStringLiteral("You can remove the card now."));
    QVERIFY(server.received().at(1).actions.isEmpty());

    // Chosen twice, it ejects once.
    server.InvokeAction(server.LastId() - 1, actionKey);
    QTRY_COMPARE(EjectCalls().size(), 3);
}

// The card unmounted elsewhere (the file manager, pulled) and put back: the
// offer went with the first mount, and what is mounted there now is never
// ejected by it.
void tst_CardEject::cardGoneFirst()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    server.SetCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
    if (!StartUDisks())
        QSKIP(qPrintable(UDisksStandIn::Instance().skipReason()));
    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QTRY_VERIFY(CardEject::On(verdict) && CardEject::On(verdict)->button());
    QPushButton* button = CardEject::On(verdict)->button();
    QTRY_COMPARE(server.received().size(), 1);
    QVERIFY(!server.received().constFirst().actions.isEmpty());

    QCOMPARE(RunProgram(QStringLiteral("umount"), {m_card->mountPoint()}), 0);
    QTRY_VERIFY(!button->isVisible());
    QTRY_VERIFY(!InTrees(m_drive));
    QVERIFY(m_card->Remount());
    // The drive comes back once the mount is noticed, later on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(InTrees(m_drive), 30000);

    server.InvokeAction(server.LastId(), actionKey);
    QTRY_COMPARE(verdict->Note(), QStringLiteral("The card is no longer mounted: it was already ejected or removed."));
    QVERIFY(EjectCalls().isEmpty());
    QVERIFY(!MountSourceAt(m_card->mountPoint()).isEmpty());
    QVERIFY(!button->isVisible());
}

// The verdict names its card. Once that card leaves, it says the answer was
// for that card and no longer that the card can be erased; another card put
// in at the same place under the same label (every camera of a brand names
// its cards alike) is never shown beside it as if it were the one.
void tst_CardEject::answerStaysWithItsCard()
{
    const QString label = QStringLiteral("EOS_DIGITAL");
    auto labelledCard = [&] {
        m_card.reset();
        m_card = std::make_unique<CardImage>(CardImage::exfat, m_home->path(), 16, label);
        if (!m_card->isMounted())
            return false;
        QFile file(m_card->mountPoint() + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG"));
        return QDir(m_card->mountPoint()).mkpath(QStringLiteral("DCIM/100CANON")) && file.open(QIODevice::WriteOnly)
            && file.write(QByteArray(40000, 'x')) == 40000;
    };
    QVERIFY(labelledCard());
    DriveTable::Refresh();
    m_drive = Fs::ToItemPath(QFile::encodeName(m_card->mountPoint()));
    const QString name = QStringLiteral("%1 (%2)").arg(label, m_drive);
    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
    QVERIFY2(verdict->Text().contains(QStringLiteral("This answer is for the card %1.").arg(name)),
             qPrintable(verdict->Text()));

    QCOMPARE(RunProgram(QStringLiteral("umount"), {m_card->mountPoint()}), 0);
    const QString removed = QStringLiteral("%1 was removed; this answer was for that card").arg(name);
    QTRY_COMPARE_WITH_TIMEOUT(verdict->Answer(), removed, 30000);
    QVERIFY(!verdict->CanErase());
    QVERIFY(!verdict->Text().contains(QLatin1String("can be erased")));
    QVERIFY(verdict->accessibleName().contains(removed));

    QVERIFY(labelledCard());
    // The new card's drive, whichever letter it is given, once the window
    // shows it.
    const auto shown = [&] {
        const QString drive = Fs::ToItemPath(QFile::encodeName(m_card->mountPoint()));
        return !drive.isEmpty() && InTrees(drive);
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 30000);
    QCOMPARE(verdict->Answer(), removed);
    QVERIFY(!verdict->CanErase());
}

// A copy that failed: the card must not be erased, and so is not offered
// for eject either.
void tst_CardEject::notWhenTheCardMustStay()
{
    NotificationServer& server = NotificationServer::Instance();
    server.SetCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
    if (!StartUDisks())
        QSKIP(qPrintable(UDisksStandIn::Instance().skipReason()));
    CFile::SetFaultHook([](CFile::Step step, const QString& path) {
        return step == CFile::Step::read && path.endsWith(QLatin1String("IMG_0002.JPG")) ? EIO : 0;
    });
    m_dlg = std::make_unique<CMainDialog>();
    QVERIFY(m_dlg->Create());
    m_dlg->SendCommand(IDC_COPY);
    CFile::SetFaultHook({});
    VerdictPanel* verdict = m_dlg->GetVerdict();
    QVERIFY2(verdict->Answer().startsWith(QStringLiteral("Do not erase the card")), qPrintable(verdict->Answer()));
    if (server.isValid()) {
        QTRY_COMPARE(server.received().size(), 1);
        QVERIFY(server.received().constFirst().actions.isEmpty());
    }
    QVERIFY(!CardEject::On(verdict));
    QVERIFY(verdict->findChildren<QPushButton*>().isEmpty());
    QVERIFY(UDisksStandIn::Instance().Calls().isEmpty());
}

// Without UDisks2 there is no button and no action, and the verdict and the
// notification are what they are without eject. Run again with no system
// bus at all (tst_cardeject_no_system_bus).
void tst_CardEject::withoutUDisks()
{
    NotificationServer& server = NotificationServer::Instance();
    server.SetCapabilities({QStringLiteral("body"), QStringLiteral("actions")});
    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
    if (server.isValid()) {
        // Sent once UDisks2 was found missing.
        QTRY_COMPARE(server.received().size(), 1);
        QVERIFY(server.received().constFirst().actions.isEmpty());
    }
    QTRY_VERIFY(!CardEject::On(verdict));
    QVERIFY(verdict->findChildren<QPushButton*>().isEmpty());
    QCOMPARE(verdict->Note(), QString());
    QVERIFY(InTrees(m_drive));
}

void tst_CardEject::realUDisks_data()
{
    QTest::addColumn<QString>("format");  // the mkfs program
    QTest::addColumn<QByteArray>("fsType");  // as the mount table has it
    QTest::addColumn<bool>("secondMount");

    QTest::newRow("ext4") << "mkfs.ext4" << QByteArray("ext4") << false;
    QTest::newRow("exFAT through FUSE") << "mkfs.exfat" << QByteArray("fuseblk") << false;
    QTest::newRow("ext4 mounted at a second point too") << "mkfs.ext4" << QByteArray("ext4") << true;
}

// The real udisksd, in a mount namespace with a system bus of its own
// (tests/real_udisks.sh): a card image on a loop device mounted with
// udisksctl as the desktop mounts a card, copied and ejected on the window.
void tst_CardEject::realUDisks()
{
    const QString work = qEnvironmentVariable("TOLLIVANDER_TEST_REAL_UDISKS");
    if (work.isEmpty())
        QSKIP("run by tests/real_udisks.sh, with the real udisksd (tst_cardeject_real_udisks)");
    QFETCH(QString, format);
    QFETCH(QByteArray, fsType);
    QFETCH(bool, secondMount);

    QTemporaryDir dir(work + QStringLiteral("/card-XXXXXX"));
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString image = work + QStringLiteral("/") + QFileInfo(dir.path()).fileName() + QStringLiteral(".img");
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(32) << 20));
    }
    QString output;
    const QStringList label = format == QLatin1String("mkfs.ext4") ? QStringList{"-q", "-L", "CARD"}
                                                                    : QStringList{"-L", "CARD"};
    QVERIFY2(RunProgram(format, label + QStringList{image}, &output) == 0, qPrintable(output));
    QVERIFY2(RunProgram(QStringLiteral("losetup"), {"-f", "--show", image}, &output) == 0, qPrintable(output));
    const QString loop = output.trimmed();
    const QString second = dir.path() + QStringLiteral("/second");
    auto detach = qScopeGuard([&] {
        m_dlg.reset();
        if (!MountSourceAt(second).isEmpty())
            RunProgram(QStringLiteral("umount"), {second});
        RunProgram(QStringLiteral("udisksctl"), {"unmount", "--no-user-interaction", "-b", loop});
        RunProgram(QStringLiteral("losetup"), {"-d", loop});
    });
    // Mounted as the desktop mounts a card, once udisksd has seen it.
    RunProgram(QStringLiteral("udevadm"), {"settle", "--timeout=30"});
    const QDeadlineTimer seen(30000);
    while (RunProgram(QStringLiteral("udisksctl"), {"mount", "--no-user-interaction", "-b", loop}, &output) != 0) {
        QVERIFY2(!seen.hasExpired(), qPrintable(output));
        QTest::qWait(100);
    }
    const QString mountPoint = output.section(QStringLiteral(" at "), 1).trimmed().remove(QRegularExpression("\\.$"));
    QVERIFY2(MountSourceAt(mountPoint) == QFile::encodeName(loop), qPrintable(output));
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    for (const MountEntry& m : DriveTable::ParseMountInfo(table.readAll())) {
        if (m.mountPoint == QFile::encodeName(mountPoint))
            QCOMPARE(m.fsType, fsType);
    }
    QVERIFY(QDir(mountPoint).mkpath(QStringLiteral("DCIM/100CANON")));
    QFile picture(mountPoint + QStringLiteral("/DCIM/100CANON/IMG_0001.JPG"));
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(QByteArray(40000, 'x')) == 40000);
    picture.close();
    if (secondMount) {
        QVERIFY(QDir().mkpath(second));
        QCOMPARE(RunProgram(QStringLiteral("mount"), {"--bind", mountPoint, second}), 0);
    }
    DriveTable::Unpin();
    m_drive = Fs::ToItemPath(QFile::encodeName(mountPoint));
    QVERIFY2(m_drive.size() == 2 && m_drive != QLatin1String("c:"), qPrintable(m_drive));

    VerdictPanel* verdict = CopyTheCard();
    QVERIFY(verdict);
    QCOMPARE(verdict->Answer(), QStringLiteral("The card can be erased."));
    QTRY_VERIFY_WITH_TIMEOUT(CardEject::On(verdict) && CardEject::On(verdict)->button(), 30000);
    QTest::mouseClick(CardEject::On(verdict)->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!verdict->Note().isEmpty() && verdict->Note() != QStringLiteral("Ejecting the card…"),
                             120000);
    qInfo("udisksd: %s", qPrintable(verdict->Note()));
    // Never "remove now" while a mount of it is left.
    const bool left = !MountSourceAt(mountPoint).isEmpty() || !MountSourceAt(second).isEmpty();
    if (left)
        QVERIFY2(verdict->Note().startsWith(QStringLiteral("The card is still mounted at")),
                 qPrintable(verdict->Note()));
    QVERIFY2(!left, "the card is still mounted");
    QCOMPARE(verdict->Note(), QStringLiteral("You can remove the card now."));
    QTRY_VERIFY(!InTrees(m_drive));
    QCOMPARE(m_boxes->requests().size(), 0);
}

QTEST_MAIN(tst_CardEject)
#include "tst_cardeject.moc"
