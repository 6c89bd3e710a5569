/*
 * Runs a mock UDisks2 service as a Python process on a private bus and reads back the calls it
 * received. The constructor either points DBUS_SYSTEM_BUS_ADDRESS at that bus and connects to it,
 * or stores a skip reason; a non-empty reason is what makes the object invalid. Start launches the
 * process and waits for its bus name, and Calls then queries it over the same connection. The list
 * of calls lives in that process, so read it before Stop or the next Start, which begins with
 * Stop.
 */
#include "UDisksStandIn.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

const QString udisks = QStringLiteral("org.freedesktop.UDisks2");
const QString connectionName = QStringLiteral("tollivander-test-udisks");
// Bounds three separate waits: for the name to appear, for the process to exit, and for the name
// to vanish.
constexpr int startLimitMs = 20000;

}  // namespace

UDisksStandIn& UDisksStandIn::Instance()
{
    static UDisksStandIn* standIn = nullptr;
    if (!standIn) {
        standIn = new UDisksStandIn;
        // Runs while QCoreApplication is torn down, so the process and the connection end before
        // static destruction.
        qAddPostRoutine([] {
            delete standIn;
            standIn = nullptr;
        });
    }
    return *standIn;
}

UDisksStandIn::UDisksStandIn()
{
    if (qEnvironmentVariableIsSet("TOLLIVANDER_TEST_NO_SYSTEM_BUS")) {
        // With the variable merely unset, D-Bus would fall back to its default system bus address.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tollivander-system-bus");
        m_skipReason = QStringLiteral("this run has no system bus");
        return;
    }
    if (qEnvironmentVariableIsSet("TOLLIVANDER_TEST_REAL_UDISKS")) {
        m_skipReason = QStringLiteral("the real udisksd is on this run's system bus");
        return;
    }
    if (m_bus.address().isEmpty()) {
        m_skipReason = m_bus.skipReason();
        return;
    }
    m_python = PythonWithDbusmock();
    if (m_python.isEmpty()) {
        m_skipReason = QStringLiteral("python3-dbusmock is not installed (Debian package python3-dbusmock)");
        return;
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toLocal8Bit());
    m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), connectionName));
    if (!m_connection->isConnected()) {
        m_skipReason = QStringLiteral("cannot connect to the private bus: ") + m_connection->lastError().message();
        return;
    }
}

UDisksStandIn::~UDisksStandIn()
{
    // Stop polls through m_connection, so it has to come before the reset.
    Stop();
    m_connection.reset();
    QDBusConnection::disconnectFromBus(connectionName);
}

bool UDisksStandIn::Start(const QJsonArray& volumes)
{
    Stop();
    if (!isValid())
        return false;
    // Asked only now: the program's first use of D-Bus settles both its buses.
    if (BusId(QDBusConnection::systemBus()) != BusId(*m_connection)) {
        m_skipReason = QStringLiteral("the program's system bus is another one: "
                                      "it used D-Bus before the UDisks2 stand-in was made");
        return false;
    }
    // An empty array gives {"volumes":[]}, so the parameter is present even without volumes.
    const QByteArray parameters =
        QJsonDocument(QJsonObject{{QStringLiteral("volumes"), volumes}}).toJson(QJsonDocument::Compact);
    m_mock = std::make_unique<QProcess>();
    m_mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock->start(m_python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                             QStringLiteral(TOLLIVANDER_UDISKS_MOCK), QStringLiteral("--parameters"),
                             QString::fromUtf8(parameters)});
    const QDeadlineTimer deadline(startLimitMs);
    while (!m_connection->interface()->isServiceRegistered(udisks)) {
        // A process that failed to launch or exited early ends the wait at once instead of using
        // up the limit. The reason set here is not cleared again, so later calls of Start return
        // false too.
        if (m_mock->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_skipReason = QStringLiteral("the UDisks2 stand-in did not start");
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

void UDisksStandIn::Stop()
{
    if (!m_mock)
        return;
    if (m_mock->state() != QProcess::NotRunning) {
        m_mock->terminate();
        if (!m_mock->waitForFinished(startLimitMs))
            m_mock->kill();
    }
    m_mock.reset();
    // Gone from the bus before the next test asks for it.
    const QDeadlineTimer deadline(startLimitMs);
    while (m_connection && m_connection->interface()->isServiceRegistered(udisks) && !deadline.hasExpired())
        QThread::msleep(10);
}

QList<UDisksCall> UDisksStandIn::Calls() const
{
    QList<UDisksCall> calls;
    if (!m_mock)
        return calls;
    const QDBusMessage reply = m_connection->call(QDBusMessage::createMethodCall(
        udisks, QStringLiteral("/org/freedesktop/UDisks2"), QStringLiteral("org.kestu.Test"), QStringLiteral("Calls")));
    // An empty list can therefore mean a failed call as well as no calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        UDisksCall call;
        QDBusObjectPath object;
        list.beginStructure();
        // Extraction follows the marshalled order: object path, string, map of variants. An object
        // path is a D-Bus type distinct from a string, hence the QDBusObjectPath in between.
        list >> object >> call.method >> call.options;
        list.endStructure();
        call.object = object.path();
        calls.append(call);
    }
    list.endArray();
    return calls;
}
