// Desktop notifications as a notification service receives them, and the
// sender's calm when no service is there to receive them.

#include "NotificationServer.h"
#include "framework/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>
#include <QtTest>

using DesktopNotification::Urgency;

namespace {

// A notification service that takes every call and never answers one.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    // Returning true tells Qt that the message was dealt with, so it sends no error reply of its
    // own. The caller is left without any answer, which is the case this class exists to produce.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QMutexLocker lock(&m_mutex);
        m_calls << message;
        return true;
    }
    // Hands out a copy taken under the lock, so a test can poll it and read it while further calls
    // are still being appended.
    QList<QDBusMessage> calls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    // Guards m_calls, since a call may be delivered on a thread other than the one reading the
    // list. It is mutable so that the const calls() can lock it.
    mutable QMutex m_mutex;
    QList<QDBusMessage> m_calls;
};

}  // namespace

class tst_DesktopNotification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void arrives_data();
    void arrives();
    void asksForNoAnswer();
    void action_data();
    void action();
    void nobodyListening();
};

void tst_DesktopNotification::initTestCase()
{
    // Before anything else here touches D-Bus.
    NotificationServer::Instance();
}

void tst_DesktopNotification::arrives_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<Urgency>("urgency");
    QTest::addColumn<bool>("fromWorker");
    // The number sent over D-Bus, where 1 is normal and 2 is critical; it is written out so that
    // the enum's mapping is tested too.
    QTest::addColumn<int>("expectedUrgency");

    QTest::newRow("normal") << "Copied and checked" << "The card can be erased." << Urgency::normal << false << 1;
    // The line breaks, backslash, ampersand and angle brackets must reach the service unchanged,
    // as the body is compared character for character.
    QTest::newRow("critical, from a worker thread")
        << "Copy stopped" << "3 of 7 files copied and checked.\nDo not erase the card.\nd:\\Tom & Jerry <1>"
        << Urgency::critical << true << 2;
}

void tst_DesktopNotification::arrives()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    // The server outlives each data row, and a notification left from an earlier row would spoil
    // the count of one below.
    server.clear();
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(Urgency, urgency);
    QFETCH(bool, fromWorker);
    QFETCH(int, expectedUrgency);

    bool queued = false;
    if (fromWorker) {
        std::unique_ptr<QThread> worker(
            QThread::create([&] { queued = DesktopNotification::Send(summary, body, urgency); }));
        worker->start();
        // Waiting for the thread to finish makes it sound to read queued afterwards, and keeps the
        // captured locals alive while the worker uses them.
        QVERIFY(worker->wait());
    } else {
        queued = DesktopNotification::Send(summary, body, urgency);
    }
    QVERIFY(queued);

    // Send only reports that the message was queued. Arrival comes later, so this keeps the event
    // loop running until it does or the time runs out.
    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().constFirst();
    QCOMPARE(n.appName, QStringLiteral("Tollivander"));
    QCOMPARE(n.icon, QStringLiteral("org.kestu.Tollivander"));
    QCOMPARE(n.summary, summary);
    QCOMPARE(n.body, body);
    QCOMPARE(n.urgency, expectedUrgency);
    QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.kestu.Tollivander"));
    // A timeout of -1 leaves it to the service how long the notification stays up.
    QCOMPARE(n.expireTimeout, -1);
}

void tst_DesktopNotification::asksForNoAnswer()
{
    // The call tells the bus that no answer is awaited: the window never
    // waits on the service, however slow it is.
    PrivateBus bus;
    if (bus.address().isEmpty())
        QSKIP(qPrintable(bus.skipReason()));
    SilentService service;
    {
        QDBusConnection serving = QDBusConnection::connectToBus(bus.address(), QStringLiteral("serving"));
        // The object is registered before the name, so whoever finds the service by name also
        // finds the object.
        QVERIFY(serving.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
        QVERIFY(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // A second connection name gives a separate connection, so the call really crosses the
        // bus.
        const QDBusConnection sending = QDBusConnection::connectToBus(bus.address(), QStringLiteral("sending"));
        QVERIFY(DesktopNotification::Send(sending, QStringLiteral("Copied"), QStringLiteral("body")));
        QTRY_COMPARE(service.calls().size(), 1);
        const QDBusMessage call = service.calls().constFirst();
        QCOMPARE(call.member(), QStringLiteral("Notify"));
        // The flag travels with the message, so it is checked on the call as received.
        QVERIFY(!call.isReplyRequired());
    }
    // The connection objects went out of scope with the block above, because a connection closes
    // only once its last reference is gone. The service object is still alive here.
    QDBusConnection::disconnectFromBus(QStringLiteral("sending"));
    QDBusConnection::disconnectFromBus(QStringLiteral("serving"));
}

void tst_DesktopNotification::action_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("offered");

    QTest::newRow("a service with actions") << QStringList{"body", "actions"} << true;
    QTest::newRow("a service without") << QStringList{"body", "body-markup"} << false;
}

// The action goes with the notification only where the service shows
// actions, and what it does runs when the user picks it, once, and only for
// that notification.
void tst_DesktopNotification::action()
{
    NotificationServer& server = NotificationServer::Instance();
    if (!server.isValid())
        QSKIP(qPrintable(server.skipReason()));
    QFETCH(QStringList, capabilities);
    QFETCH(bool, offered);
    server.SetCapabilities(capabilities);
    server.clear();

    int chosen = 0;
    auto context = std::make_unique<QObject>();
    DesktopNotification::SendWithAction(QDBusConnection::sessionBus(), QStringLiteral("Copy complete"),
                                        QStringLiteral("The card can be erased."), Urgency::normal,
                                        QStringLiteral("Eject the card"), context.get(), [&] { ++chosen; });
    QTRY_COMPARE(server.received().size(), 1);
    const ReceivedNotification n = server.received().constFirst();
    QCOMPARE(n.body, QStringLiteral("The card can be erased."));
    QCOMPARE(n.urgency, 1);
    if (!offered) {
        QVERIFY(n.actions.isEmpty());
        return;
    }
    QCOMPARE(n.actions.size(), 2);
    QCOMPARE(n.actions.at(1), QStringLiteral("Eject the card"));
    const QString key = n.actions.at(0);
    const uint id = server.LastId();

    // Another notification's action, and another action of this one, are
    // not this one's.
    server.InvokeAction(id + 1, key);
    server.InvokeAction(id, QStringLiteral("default"));
    server.InvokeAction(id, key);
    QTRY_COMPARE(chosen, 1);
    // Once chosen, the notification is gone; nor does a gone context hear.
    server.InvokeAction(id, key);
    DesktopNotification::SendWithAction(QDBusConnection::sessionBus(), QStringLiteral("again"), QString(),
                                        Urgency::normal, QStringLiteral("Eject the card"), context.get(),
                                        [&] { chosen += 10; });
    QTRY_COMPARE(server.received().size(), 2);
    context.reset();
    server.InvokeAction(server.LastId(), key);
    // The signals were handled in order: a notification sent after them comes
    // back after them.
    QVERIFY(DesktopNotification::Send(QStringLiteral("last"), QString()));
    QTRY_COMPARE(server.received().size(), 3);
    QCOMPARE(chosen, 1);
}

void tst_DesktopNotification::nobodyListening()
{
    // A bus on which no notification service runs or can be started: the
    // call is queued and its error answer dropped.
    PrivateBus empty;
    if (empty.address().isEmpty())
        QSKIP(qPrintable(empty.skipReason()));
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(empty.address(), QStringLiteral("empty"));
        QVERIFY(bus.isConnected());
        QVERIFY(DesktopNotification::Send(bus, QStringLiteral("Copied"), QStringLiteral("body")));
        QVERIFY(DesktopNotification::Send(bus, QStringLiteral("Copy stopped"), QStringLiteral("body"),
                                          Urgency::critical));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));

    // No bus at all.
    {
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/tollivander-bus"), QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        // Without a connection nothing can be queued, so the result is false, unlike on the empty
        // bus above.
        QVERIFY(!DesktopNotification::Send(none, QStringLiteral("Copied"), QStringLiteral("body")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));

    // The program's own bus still carries notifications afterwards.
    NotificationServer& server = NotificationServer::Instance();
    // A plain return rather than a skip, since the checks above have already run and their result
    // should count.
    if (!server.isValid())
        return;
    server.clear();
    QVERIFY(DesktopNotification::Send(QStringLiteral("still there"), QString()));
    QTRY_COMPARE(server.received().size(), 1);
}

// Runs without a GUI application, so sending a notification must not depend on a window or
// display.
QTEST_GUILESS_MAIN(tst_DesktopNotification)
#include "tst_desktopnotification.moc"
