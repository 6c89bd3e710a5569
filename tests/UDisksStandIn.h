#pragma once

// A UDisks2 stand-in for tests: tests/udisks2_mock.py (python3-dbusmock) on
// a private bus that the program takes for its system bus.

#include "NotificationServer.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QVariantMap>

#include <memory>

struct UDisksCall {
    QString object;  // the object path it was made on
    QString method;  // GetManagedObjects, Unmount, PowerOff
    QVariantMap options;
};

// One for the whole test program, made on first use, which must come before
// the program first uses D-Bus, either bus (before NotificationServer). The bus stays; the service runs
// between Start and Stop. With TOLLIVANDER_TEST_NO_SYSTEM_BUS set, the
// program has no system bus at all, and the stand-in is never valid; with
// TOLLIVANDER_TEST_REAL_UDISKS set (tests/real_udisks.sh), the system bus is
// the one the real udisksd is on, and the stand-in is not valid either.
class UDisksStandIn {
public:
    static UDisksStandIn& Instance();
    ~UDisksStandIn();

    bool isValid() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

    // The service with these volumes (see udisks2_mock.py); false, with
    // skipReason(), when it did not start.
    bool Start(const QJsonArray& volumes);
    void Stop();
    // The calls of GetManagedObjects, Unmount and PowerOff, in order.
    QList<UDisksCall> Calls() const;

private:
    UDisksStandIn();

    PrivateBus m_bus;
    QString m_python;
    std::unique_ptr<QProcess> m_mock;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_skipReason;
};
