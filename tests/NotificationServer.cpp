/*
 * Runs a mock notification service on a private session bus and reads back the calls it received.
 * Instance() builds the single server, whose constructor goes step by step: private bus,
 * interpreter, environment, mock process, connection, wait for the service name. A step that fails
 * stores a skip reason and ends the start, and the public methods then return empty values or do
 * nothing. Otherwise they steer the mock through CallMock, over a connection separate from the
 * program's own session bus connection.
 */
#include "NotificationServer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString connectionName = QStringLiteral("tollivander-test-notifications");
// Starting a bus or a Python interpreter takes well under this on any
// machine the tests run on; it only bounds a start that went wrong.
constexpr int startLimitMs = 20000;

// Opens one level of D-Bus variant and passes a plain value through, so a caller can convert the
// result the same way in both cases.
QVariant Unwrapped(const QVariant& value)
{
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

}  // namespace

QString BusId(const QDBusConnection& bus)
{
    // The daemon itself answers this call, so it works before any service has registered. An error
    // reply gives an empty string.
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().constFirst().toString()
        : QString();
}

QString PythonWithDbusmock()
{
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    // Trying the import is the test: the exit code is 0 only when the interpreter finds the
    // module. The fixed path comes first, so it wins over another python3 on the search path.
    for (const QString& python : std::as_const(candidates)) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(startLimitMs) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

PrivateBus::PrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_skipReason = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
        return;
    }
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the bus: ") + m_dir.errorString();
        return;
    }
    // No service directories: nothing installed on this machine can be
    // started on the bus by a call to its name.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    const QByteArray text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig>\n"
                            "  <type>session</type>\n"
                            "  <listen>unix:dir="
        + QFile::encodeName(m_dir.path())
        + "</listen>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
    // A short write counts as a failure too, so the daemon is not started on half a configuration.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        m_skipReason = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // Closing flushes the buffered text, which must be on disk before the daemon reads it.
    file.close();
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the direct child of m_daemon, so the destructor can stop it.
    // The socket's name under the listen folder is the daemon's choice, hence the printed address.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    // Output may arrive in pieces, so this waits for a whole line. The loop also ends when the
    // daemon exits or stays silent for the limit, and the address is then normally empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(startLimitMs)) {
    }
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_skipReason = QStringLiteral("dbus-daemon did not start: ")
            + QString::fromLocal8Bit(m_daemon.readAllStandardError()).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // This runs before the members are destroyed, so the daemon is gone before m_dir removes the
    // folder with its socket.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(startLimitMs))
        m_daemon.kill();
}

NotificationServer& NotificationServer::Instance()
{
    static NotificationServer* server = nullptr;
    if (!server) {
        server = new NotificationServer;
        // Post routines run while the application object is being destroyed. A plain static object
        // would go only after main, too late for its processes and D-Bus connection.
        qAddPostRoutine([] {
            delete server;
            server = nullptr;
        });
    }
    return *server;
}

NotificationServer::NotificationServer()
{
    if (m_bus.address().isEmpty()) {
        m_skipReason = m_bus.skipReason();
        return;
    }
    const QString python = PythonWithDbusmock();
    if (python.isEmpty()) {
        m_skipReason = QStringLiteral("python3-dbusmock is not installed (Debian package python3-dbusmock)");
        return;
    }
    // Must come before the mock starts, which inherits the environment, and before the program
    // first asks for its session bus, which Qt connects only once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                          QStringLiteral("notification_daemon")});
    m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), connectionName));
    if (!m_connection->isConnected()) {
        m_skipReason = QStringLiteral("cannot connect to the private bus: ") + m_connection->lastError().message();
        return;
    }
    const QDeadlineTimer deadline(startLimitMs);
    // The process runs well before it owns its name, and a notification sent in between would find
    // no service. So the name is polled every 10 ms until the deadline.
    while (!m_connection->interface()->isServiceRegistered(notifications)) {
        if (m_mock.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_skipReason = QStringLiteral("the dbusmock notification service did not start");
            return;
        }
        QThread::msleep(10);
    }
    // If this is the first use of sessionBus(), it connects to the address set above and the ids
    // match. If the program connected earlier, it still has the older bus, and the mock would
    // never see its notifications.
    if (BusId(QDBusConnection::sessionBus()) != BusId(*m_connection))
        m_skipReason = QStringLiteral("the program's session bus is another one: "
                                      "it used D-Bus before the notification server started");
}

NotificationServer::~NotificationServer()
{
    // Qt closes a named connection only when the last object that refers to it is gone, so the
    // member goes before the disconnect. The bus outlives both steps and the mock, being a member.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(connectionName);
    if (m_mock.state() != QProcess::NotRunning) {
        m_mock.terminate();
        if (!m_mock.waitForFinished(startLimitMs))
            m_mock.kill();
    }
}

// Blocks until the mock replies. m_connection is null when the constructor gave up early, so
// callers check isValid() first.
QDBusMessage NotificationServer::CallMock(const QString& method, const QVariantList& args) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        notifications, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.DBus.Mock"),
        method);
    call.setArguments(args);
    return m_connection->call(call);
}

void NotificationServer::SetCapabilities(const QStringList& capabilities)
{
    if (!isValid())
        return;
    QStringList quoted;
    // The names become a Python list literal: body and actions give ret = ["body","actions"], and
    // an empty list gives ret = [].
    for (const QString& capability : capabilities)
        quoted << QLatin1Char('"') + capability + QLatin1Char('"');
    CallMock(QStringLiteral("AddMethod"),
             {notifications, QStringLiteral("GetCapabilities"), QString(), QStringLiteral("as"),
              QStringLiteral("ret = [%1]").arg(quoted.join(QLatin1Char(',')))});
}

// The counter lives inside the mock, so a one-line method that reads it is added to the mock
// object and then called. Doing both here leaves no set-up step for the caller.
uint NotificationServer::LastId() const
{
    if (!isValid())
        return 0;
    // The template counts its notifications in next_id.
    CallMock(QStringLiteral("AddMethod"), {QStringLiteral("org.kestu.Test"), QStringLiteral("LastId"), QString(),
                                           QStringLiteral("u"), QStringLiteral("ret = self.next_id - 1")});
    const QDBusMessage reply = m_connection->call(QDBusMessage::createMethodCall(
        notifications, QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.kestu.Test"),
        QStringLiteral("LastId")));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().constFirst().toUInt()
        : 0;
}

void NotificationServer::InvokeAction(uint id, const QString& key)
{
    if (!isValid())
        return;
    // The two values travel as one argument, a list that must match the signature "us" item by
    // item: an unsigned id, then the key.
    CallMock(QStringLiteral("EmitSignal"),
             {notifications, QStringLiteral("ActionInvoked"), QStringLiteral("us"),
              QVariant(QVariantList{QVariant(id), QVariant(key)})});
    CallMock(QStringLiteral("EmitSignal"),
             {notifications, QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
              QVariant(QVariantList{QVariant(id), QVariant(2u)})});
}

QList<ReceivedNotification> NotificationServer::received() const
{
    QList<ReceivedNotification> found;
    if (!isValid())
        return found;
    const QDBusMessage reply = CallMock(QStringLiteral("GetCalls"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // a(tsav): when, method, arguments.
    const QDBusArgument calls = reply.arguments().constFirst().value<QDBusArgument>();
    // The begin and end calls must mirror the nesting of the reply exactly, since the reader has
    // only a position in the data.
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 when = 0;
        QString method;
        QVariantList args;
        calls.beginStructure();
        calls >> when >> method;
        calls.beginArray();
        while (!calls.atEnd()) {
            QDBusVariant arg;
            calls >> arg;
            args << arg.variant();
        }
        calls.endArray();
        calls.endStructure();
        // The log holds calls of other methods as well. The size check also guards the fixed
        // indexes below, up to 7.
        if (method != QLatin1String("Notify") || args.size() != 8)
            continue;
        ReceivedNotification n;
        n.appName = args.at(0).toString();
        n.icon = args.at(2).toString();
        n.summary = args.at(3).toString();
        n.body = args.at(4).toString();
        n.actions = args.at(5).toStringList();
        // The hints are a map inside a variant, which Qt leaves undecoded as a QDBusArgument, so
        // they need a cast of their own.
        n.hints = qdbus_cast<QVariantMap>(args.at(6).value<QDBusArgument>());
        n.expireTimeout = args.at(7).toInt();
        if (n.hints.contains(QStringLiteral("urgency")))
            n.urgency = Unwrapped(n.hints.value(QStringLiteral("urgency"))).toInt();
        found << n;
    }
    calls.endArray();
    return found;
}

void NotificationServer::clear()
{
    if (isValid())
        CallMock(QStringLiteral("ClearCalls"));
}
