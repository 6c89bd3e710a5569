/*
 * Builds Notify calls for the desktop's notification service and sends them, with or without an
 * action to choose. The plain way queues one message and is done. The way with an action is a
 * chain of asynchronous replies: the capabilities decide whether a listener is created, the
 * listener subscribes to the service's signals, Notify goes out, and its reply gives the listener
 * the id by which it knows its own signals. Watchers and listener hang below the caller's context
 * object, so destroying that ends the chain at whatever step it has reached.
 */
#include "framework/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace {

// The application id: the desktop file's name and the icon's.
const QString appId = QStringLiteral("org.kestu.Tollivander");

}  // namespace

namespace DesktopNotification {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString actionKey = QStringLiteral("tollivander-action");

QDBusMessage NotifyCall(const QString& summary, const QString& body, Urgency urgency, const QStringList& actions)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The service expects the urgency as a byte; a plain int would travel as another D-Bus type.
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency == Urgency::critical ? 2 : 1))},
        {QStringLiteral("desktop-entry"), appId},
    };
    // Order and integer widths must match the signature of Notify, hence the explicit casts. The 0
    // replaces no earlier notification, and the -1 leaves the time on screen to the service.
    call << QStringLiteral("Tollivander") << quint32(0) << appId << summary << body << actions << hints
         << qint32(-1);
    return call;
}

}  // namespace

// Waits for the user to pick the action of one notification, until the
// service closes it.
class ActionListener : public QObject {
    Q_OBJECT

public:
    ActionListener(const QDBusConnection& bus, std::function<void()> chosen, QObject* parent)
        : QObject(parent), m_bus(bus), m_chosen(std::move(chosen))
    {
        // These connections find the slots by the text of their signatures, so renaming a slot or
        // changing its parameter types breaks them at run time, not at compile time.
        m_bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                      SLOT(OnClosed(uint, uint)));
    }
    ~ActionListener() override
    {
        m_bus.disconnect(service, path, service, QStringLiteral("ActionInvoked"), this,
                         SLOT(OnActionInvoked(uint, QString)));
        m_bus.disconnect(service, path, service, QStringLiteral("NotificationClosed"), this,
                         SLOT(OnClosed(uint, uint)));
    }
    // The id the service gave the notification; 0 until it answered.
    void SetId(uint id) { m_id = id; }

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& key)
    {
        // Signals may concern other notifications, so the id must match; while it is still 0, none
        // is accepted.
        if (m_id == 0 || id != m_id || key != actionKey)
            return;
        // Clearing the id makes the choice count once: a repeated signal, or the close that
        // follows, no longer matches while deletion is pending.
        m_id = 0;
        // Deletion waits for the event loop, so it does not destroy m_chosen ahead of the call
        // below.
        deleteLater();
        m_chosen();
    }
    void OnClosed(uint id, uint)
    {
        // The action comes before the close that follows it.
        if (m_id != 0 && id == m_id)
            deleteLater();
    }

private:
    QDBusConnection m_bus;
    std::function<void()> m_chosen;
    uint m_id = 0;
};

bool Send(const QString& summary, const QString& body, Urgency urgency)
{
    return Send(QDBusConnection::sessionBus(), summary, body, urgency);
}

bool Send(const QDBusConnection& bus, const QString& summary, const QString& body, Urgency urgency)
{
    if (!bus.isConnected())
        return false;
    // send() asks for no reply: a service that is missing, slow or hung
    // never holds up the caller.
    return bus.send(NotifyCall(summary, body, urgency, QStringList()));
}

void SendWithAction(const QDBusConnection& bus, const QString& summary, const QString& body, Urgency urgency,
                    const QString& actionLabel, QObject* context, std::function<void()> chosen)
{
    if (!bus.isConnected())
        return;
    const QDBusMessage ask = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities"));
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(ask), context);
    // The lambda holds copies of the bus and the texts, since the caller's references may be gone
    // when the reply arrives.
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, context, [=, chosen = std::move(chosen)] {
        asked->deleteLater();
        const QDBusMessage capabilities = asked->reply();
        // An error or an empty reply counts as no actions, so the plain notification is still
        // tried.
        const bool actions = capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty()
            && capabilities.arguments().constFirst().toStringList().contains(QLatin1String("actions"));
        if (!actions) {
            Send(bus, summary, body, urgency);
            return;
        }
        // Listening before the notification goes out: no signal after it is
        // missed.
        auto* listener = new ActionListener(bus, chosen, context);
        // The action list is made of pairs, key then label; the key comes back in ActionInvoked,
        // where the listener compares it with actionKey.
        auto* sent = new QDBusPendingCallWatcher(
            bus.asyncCall(NotifyCall(summary, body, urgency, {actionKey, actionLabel})), listener);
        QObject::connect(sent, &QDBusPendingCallWatcher::finished, listener, [sent, listener] {
            sent->deleteLater();
            const QDBusMessage reply = sent->reply();
            // Without an id the listener could never match a signal, not even the close that ends
            // it, so a failed call removes it here.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                listener->SetId(reply.arguments().constFirst().toUInt());
            else
                listener->deleteLater();
        });
    });
}

}  // namespace DesktopNotification

#include "DesktopNotification.moc"
