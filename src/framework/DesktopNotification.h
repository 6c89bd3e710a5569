#pragma once

// A message to the desktop's notification service (org.freedesktop.
// Notifications on the session bus), for what the user should learn even
// when the window is not in view. Sending never waits: the call is queued on
// the bus and its answer dropped, so a missing or hung service costs the
// window nothing, and nothing appears when no service answers.

#include <QString>

#include <functional>

class QDBusConnection;
class QObject;

namespace DesktopNotification {

enum class Urgency {
    normal,
    critical,  // stays until the user dismisses it, on most desktops
};

// On the session bus. False when there is no bus to queue it on; true says
// only that it was queued, not that a service showed it. The body is plain
// text. Callable from any thread.
bool Send(const QString& summary, const QString& body, Urgency urgency = Urgency::normal);
// On the given bus (tests).
bool Send(const QDBusConnection& bus, const QString& summary, const QString& body,
          Urgency urgency = Urgency::normal);

// The same with one action the user may choose on it, where the service
// offers actions (its capabilities name "actions"); where it does not, the
// notification comes without. The service is asked first, without waiting:
// the notification goes out when it answers. `chosen` runs once the user
// picks the action, unless `context` is gone by then. On the user-interface
// thread only.
void SendWithAction(const QDBusConnection& bus, const QString& summary, const QString& body, Urgency urgency,
                    const QString& actionLabel, QObject* context, std::function<void()> chosen);

}  // namespace DesktopNotification
