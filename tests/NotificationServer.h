#pragma once

// A desktop notification service for tests: python3-dbusmock's
// notification_daemon template on a session bus of its own, so that tests
// can read what the program sent.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// The identity a bus daemon gives itself, to tell two buses apart.
QString BusId(const QDBusConnection& bus);
// A Python interpreter that has python3-dbusmock: Debian installs it for the
// system's python3, which need not be the first on the search path. Empty
// when there is none.
QString PythonWithDbusmock();

// A private bus daemon with no services to start on demand: a name is there
// only while a test's process owns it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the bus could not be started; then skipReason() says why.
    QString address() const { return m_address; }
    QString skipReason() const { return m_skipReason; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_skipReason;
};

struct ReceivedNotification {
    QString appName;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int expireTimeout = 0;
    int urgency = -1;  // the hint's byte; -1 when none was sent
    QStringList actions;  // key, label, key, label...
};

// One for the whole test program, made on first use and left running until
// the application object goes: the program's session bus connection is made
// once, at its first use of D-Bus, so the first use must come after this and
// every later one reaches the same bus.
class NotificationServer {
public:
    static NotificationServer& Instance();
    ~NotificationServer();

    // False, with the reason, when the bus or the service could not be started
    // (dbus-daemon or python3-dbusmock missing) or when the program had used
    // another session bus before.
    bool isValid() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

    // The notifications received so far, in order of arrival.
    QList<ReceivedNotification> received() const;
    void clear();

    // What GetCapabilities answers from now on; the template's own list
    // until this is called (without "actions").
    void SetCapabilities(const QStringList& capabilities);
    // The id the service gave the last notification; 0 before the first.
    uint LastId() const;
    // As when the user picks an action of a notification: ActionInvoked,
    // then NotificationClosed as services do.
    void InvokeAction(uint id, const QString& key);

private:
    NotificationServer();
    QDBusMessage CallMock(const QString& method, const QVariantList& args = {}) const;

    PrivateBus m_bus;
    QProcess m_mock;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_skipReason;
};
