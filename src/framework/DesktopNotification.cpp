#include "framework/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

// The application id: the desktop file's name and the icon's.
const QString appId = QStringLiteral("org.kestu.Tollivander");

}  // namespace

namespace DesktopNotification {

bool Send(const QString& summary, const QString& body, Urgency urgency)
{
    return Send(QDBusConnection::sessionBus(), summary, body, urgency);
}

bool Send(const QDBusConnection& bus, const QString& summary, const QString& body, Urgency urgency)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency == Urgency::critical ? 2 : 1))},
        {QStringLiteral("desktop-entry"), appId},
    };
    call << QStringLiteral("Tollivander") << quint32(0) << appId << summary << body << QStringList() << hints
         << qint32(-1);
    // send() asks for no reply: a service that is missing, slow or hung
    // never holds up the caller.
    return bus.send(call);
}

}  // namespace DesktopNotification
