#include "framework/VolumeEject.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#include <QObject>
#include <QVariantMap>

namespace {

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Unmounting flushes what the card's file system still holds, at the card's
// speed, and may wait for the user to confirm: far longer than D-Bus's
// usual 25 seconds.
constexpr int unmountTimeoutMs = 10 * 60 * 1000;
constexpr int powerOffTimeoutMs = 2 * 60 * 1000;

// What UDisks2 knows of the file system mounted at one point.
struct Located {
    QString filesystem;  // the block object holding it; empty when none
    QString drive;       // its drive; empty when it has none
    bool canPowerOff = false;
    bool driveHasOtherMounts = false;    // another volume of the same medium
    bool siblingHasMounts = false;       // a volume of a drive powered with it
};

QList<QByteArray> MountPoints(const Interfaces& interfaces)
{
    const QVariant value = interfaces.value(filesystemInterface).value(QStringLiteral("MountPoints"));
    QList<QByteArray> points;
    if (value.canConvert<QDBusArgument>())
        points = qdbus_cast<QList<QByteArray>>(value.value<QDBusArgument>());
    else
        points = value.value<QList<QByteArray>>();
    // UDisks2 gives each point with its terminating zero byte.
    for (QByteArray& point : points) {
        if (point.endsWith('\0'))
            point.chop(1);
    }
    return points;
}

QString DriveOf(const Interfaces& interfaces)
{
    const QString drive =
        interfaces.value(blockInterface).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    return drive == QLatin1String("/") ? QString() : drive;
}

Located Locate(const ManagedObjects& objects, const QByteArray& mountPoint)
{
    Located found;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it->contains(filesystemInterface) && MountPoints(*it).contains(mountPoint)) {
            found.filesystem = it.key().path();
            found.drive = DriveOf(*it);
            break;
        }
    }
    if (found.drive.isEmpty())
        return found;
    const auto drive = objects.constFind(QDBusObjectPath(found.drive));
    found.canPowerOff = drive != objects.cend()
        && drive->value(driveInterface).value(QStringLiteral("CanPowerOff")).toBool();
    // Powering off the drive would take another volume of it along, or of a
    // drive powered with it: the other slots of a card reader share its
    // sibling id.
    const QString sibling = drive == objects.cend()
        ? QString()
        : drive->value(driveInterface).value(QStringLiteral("SiblingId")).toString();
    auto isSibling = [&](const QString& other) {
        const auto it = objects.constFind(QDBusObjectPath(other));
        return !sibling.isEmpty() && it != objects.cend()
            && it->value(driveInterface).value(QStringLiteral("SiblingId")).toString() == sibling;
    };
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QString other = DriveOf(*it);
        if (it.key().path() == found.filesystem || other.isEmpty() || MountPoints(*it).isEmpty())
            continue;
        if (other == found.drive)
            found.driveHasOtherMounts = true;
        else if (isSibling(other))
            found.siblingHasMounts = true;
    }
    return found;
}

void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QList<QByteArray>>();
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Runs `then` with the answer to `call` from the event loop, unless `context`
// has gone by then.
void OnAnswer(const QDBusPendingCall& call, QObject* context, std::function<void(const QDBusMessage&)> then)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

void WithObjects(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
                 std::function<void(const Located&, const QDBusMessage&)> then)
{
    RegisterTypes();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service, root, QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    OnAnswer(bus.asyncCall(call), context, [mountPoint, then = std::move(then)](const QDBusMessage& reply) {
        Located found;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            found = Locate(qdbus_cast<ManagedObjects>(reply.arguments().constFirst()), mountPoint);
        then(found, reply);
    });
}

QDBusMessage Call(const QString& path, const QString& interface, const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << QVariantMap();
    // A desktop's policy may ask the user for a password first, as it does
    // for the file manager.
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

VolumeEject::Result Failure(const QDBusMessage& reply)
{
    using VolumeEject::Outcome;
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return {Outcome::busy, reply.errorMessage()};
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")))
        return {Outcome::notAllowed, reply.errorMessage()};
    // The card was pulled, or unmounted by someone else, since it was looked up.
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.NotMounted")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return {Outcome::gone, reply.errorMessage()};
    return {Outcome::failed, reply.errorMessage().isEmpty() ? name : reply.errorMessage()};
}

}  // namespace

namespace VolumeEject {

void Find(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
          std::function<void(bool)> answer)
{
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(context, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    WithObjects(bus, mountPoint, context, [answer = std::move(answer)](const Located& found, const QDBusMessage&) {
        answer(!found.filesystem.isEmpty());
    });
}

void Eject(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
           std::function<void(const Result&)> done)
{
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done({Outcome::failed, QStringLiteral("no system bus")}); },
            Qt::QueuedConnection);
        return;
    }
    WithObjects(bus, mountPoint, context,
                [bus, context, done = std::move(done)](const Located& found, const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done(Failure(reply));
            return;
        }
        if (found.filesystem.isEmpty()) {
            done({Outcome::gone, QString()});
            return;
        }
        const QDBusMessage unmount = Call(found.filesystem, filesystemInterface, QStringLiteral("Unmount"));
        OnAnswer(bus.asyncCall(unmount, unmountTimeoutMs), context,
                 [bus, context, found, done](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
                done(Failure(reply));
                return;
            }
            if (found.driveHasOtherMounts) {
                done({Outcome::driveInUse, QString()});
                return;
            }
            // The card is safe to take out once unmounted; the reader
            // stays on for the card in its other slot.
            if (!found.canPowerOff || found.siblingHasMounts) {
                done({Outcome::removable, QString()});
                return;
            }
            const QDBusMessage powerOff = Call(found.drive, driveInterface, QStringLiteral("PowerOff"));
            OnAnswer(bus.asyncCall(powerOff, powerOffTimeoutMs), context, [done](const QDBusMessage& reply) {
                // Once unmounted, all the card holds is on it: a drive that
                // stays powered can still be pulled safely.
                done({Outcome::removable, QString(), reply.type() == QDBusMessage::ReplyMessage});
            });
        });
    });
}

}  // namespace VolumeEject
