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
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace {

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;
using VolumeEject::MountedBy;
using VolumeEject::Outcome;
using VolumeEject::Result;

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString encryptedInterface = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Unmounting flushes what the card's file system still holds, at the card's
// speed, and may wait for the user to confirm: far longer than D-Bus's
// usual 25 seconds.
constexpr int unmountTimeoutMs = 10 * 60 * 1000;
constexpr int driveTimeoutMs = 2 * 60 * 1000;

// What UDisks2 knows of the file system mounted at one point.
struct Located {
    QString filesystem;  // the block object holding it; empty when none
    QString backing;     // the encrypted block it is unlocked from; empty when none
    QString drive;       // its drive; empty when it has none
    bool mediaRemovable = false;  // a card in a reader, a disc: ejected, not powered off
    bool ejectable = false;
    bool canPowerOff = false;
    bool driveHasOtherMounts = false;  // another volume of the same medium
    bool siblingHasMounts = false;     // a volume of a drive powered with it
    MountedBy mountedBy = MountedBy::unknown;
};

QByteArray WithoutZero(QByteArray bytes)
{
    // UDisks2 gives each path with its terminating zero byte.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

QList<QByteArray> MountPoints(const Interfaces& interfaces)
{
    const QVariant value = interfaces.value(filesystemInterface).value(QStringLiteral("MountPoints"));
    QList<QByteArray> points;
    if (value.canConvert<QDBusArgument>())
        points = qdbus_cast<QList<QByteArray>>(value.value<QDBusArgument>());
    else
        points = value.value<QList<QByteArray>>();
    for (QByteArray& point : points)
        point = WithoutZero(point);
    return points;
}

QString PathProperty(const Interfaces& interfaces, const QString& name)
{
    const QString path = interfaces.value(blockInterface).value(name).value<QDBusObjectPath>().path();
    return path == QLatin1String("/") ? QString() : path;
}

bool DriveFlag(const Interfaces& drive, const char* name)
{
    return drive.value(driveInterface).value(QLatin1String(name)).toBool();
}

// The folders the system's own table (fstab) mounts the block at.
QList<QByteArray> FstabFolders(const Interfaces& interfaces)
{
    QList<QByteArray> folders;
    const QVariant value = interfaces.value(blockInterface).value(QStringLiteral("Configuration"));
    if (!value.canConvert<QDBusArgument>())
        return folders;
    const QDBusArgument items = value.value<QDBusArgument>();
    items.beginArray();
    while (!items.atEnd()) {
        QString type;
        QVariantMap details;
        items.beginStructure();
        items >> type >> details;
        items.endStructure();
        if (type == QLatin1String("fstab"))
            folders.append(WithoutZero(details.value(QStringLiteral("dir")).toByteArray()));
    }
    items.endArray();
    return folders;
}

// Who mounted it, where that shows: the system's table names its folder, and
// the desktop mounts a user's volumes below a folder named after the user.
MountedBy WhoMounted(const Interfaces& interfaces, const QList<QByteArray>& points)
{
    const QList<QByteArray> fstab = FstabFolders(interfaces);
    const QByteArray user = qgetenv("USER");
    bool otherUser = false;
    for (const QByteArray& point : points) {
        if (fstab.contains(point))
            return MountedBy::system;
        for (const char* base : {"/media/", "/run/media/"}) {
            if (!point.startsWith(base))
                continue;
            const QByteArray rest = point.mid(int(qstrlen(base)));
            const int slash = rest.indexOf('/');
            if (slash > 0 && !user.isEmpty() && rest.left(slash) != user)
                otherUser = true;
        }
    }
    return otherUser ? MountedBy::otherUser : MountedBy::unknown;
}

void LookAtDrive(const ManagedObjects& objects, Located* found)
{
    const auto drive = objects.constFind(QDBusObjectPath(found->drive));
    if (drive == objects.cend())
        return;
    found->mediaRemovable = DriveFlag(*drive, "MediaRemovable");
    found->ejectable = DriveFlag(*drive, "Ejectable");
    found->canPowerOff = DriveFlag(*drive, "CanPowerOff");
    // Powering off the drive would take another volume of it along, or of a
    // drive powered with it: the other slots of a card reader share its
    // sibling id.
    const QString sibling = drive->value(driveInterface).value(QStringLiteral("SiblingId")).toString();
    auto isSibling = [&](const QString& other) {
        const auto it = objects.constFind(QDBusObjectPath(other));
        return !sibling.isEmpty() && it != objects.cend()
            && it->value(driveInterface).value(QStringLiteral("SiblingId")).toString() == sibling;
    };
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QString other = PathProperty(*it, QStringLiteral("Drive"));
        if (it.key().path() == found->filesystem || other.isEmpty() || MountPoints(*it).isEmpty())
            continue;
        if (other == found->drive)
            found->driveHasOtherMounts = true;
        else if (isSibling(other))
            found->siblingHasMounts = true;
    }
}

Located Locate(const ManagedObjects& objects, const QByteArray& mountPoint)
{
    Located found;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QList<QByteArray> points = MountPoints(*it);
        if (it->contains(filesystemInterface) && points.contains(mountPoint)) {
            found.filesystem = it.key().path();
            found.backing = PathProperty(*it, QStringLiteral("CryptoBackingDevice"));
            found.drive = PathProperty(*it, QStringLiteral("Drive"));
            found.mountedBy = WhoMounted(*it, points);
            break;
        }
    }
    // An unlocked volume may name no drive of its own: its locked one does.
    if (found.drive.isEmpty() && !found.backing.isEmpty())
        found.drive = PathProperty(objects.value(QDBusObjectPath(found.backing)), QStringLiteral("Drive"));
    if (!found.drive.isEmpty())
        LookAtDrive(objects, &found);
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

bool IsNotMounted(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    // The card was pulled, or unmounted by someone else, since it was looked up.
    return name == QLatin1String("org.freedesktop.UDisks2.Error.NotMounted")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

Result Failure(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return {Outcome::busy, reply.errorMessage()};
    if (name.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")))
        return {Outcome::notAllowed, reply.errorMessage()};
    if (IsNotMounted(reply))
        return {Outcome::gone, reply.errorMessage()};
    return {Outcome::failed, reply.errorMessage().isEmpty() ? name : reply.errorMessage()};
}

QString Detail(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// One eject, from the look-up to the answer: unmount until no mount is left,
// lock, then eject or power off the drive.
class Ejection : public std::enable_shared_from_this<Ejection> {
public:
    Ejection(const QDBusConnection& bus, VolumeEject::MountsLeft mountsLeft, QObject* context,
             std::function<void(const Result&)> done)
        : m_bus(bus), m_mountsLeft(std::move(mountsLeft)), m_context(context), m_done(std::move(done))
    {
    }

    void Start(const Located& found)
    {
        m_found = found;
        m_left = m_mountsLeft();
        Unmount();
    }

    void Finish(Result result)
    {
        result.locked = m_result.locked;
        result.ejected = m_result.ejected;
        result.poweredOff = m_result.poweredOff;
        // Whatever the answers said, the mount table has the last word.
        const bool unmounted = result.outcome == Outcome::removable || result.outcome == Outcome::notEjected
            || result.outcome == Outcome::driveInUse || result.outcome == Outcome::stillMounted;
        if (unmounted) {
            result.mountedAt = m_mountsLeft();
            if (!result.mountedAt.isEmpty())
                result.outcome = Outcome::stillMounted;
        }
        if (m_context)
            m_done(result);
    }

private:
    void Unmount()
    {
        auto self = shared_from_this();
        const QDBusMessage unmount = Call(m_found.filesystem, filesystemInterface, QStringLiteral("Unmount"));
        OnAnswer(m_bus.asyncCall(unmount, unmountTimeoutMs), m_context, [self](const QDBusMessage& reply) {
            self->OnUnmounted(reply);
        });
    }

    void OnUnmounted(const QDBusMessage& reply)
    {
        const QList<QByteArray> before = m_left;
        m_left = m_mountsLeft();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Someone else unmounted the last of it meanwhile: as good.
            if (IsNotMounted(reply) && m_unmounted && m_left.isEmpty())
                return AfterUnmount();
            if (IsNotMounted(reply) && !m_left.isEmpty())
                return Finish({Outcome::stillMounted});
            Result failure = Failure(reply);
            if (failure.outcome == Outcome::notAllowed)
                failure.mountedBy = m_found.mountedBy;
            return Finish(failure);
        }
        m_unmounted = true;
        if (m_left.isEmpty())
            return AfterUnmount();
        // One mount of a file system mounted at several points (a bind
        // mount, a second mount) goes with each call: never claimed
        // removable while one is left, and asked again only while each
        // call takes one away.
        if (m_left.size() < before.size())
            return Unmount();
        Finish({Outcome::stillMounted});
    }

    void AfterUnmount()
    {
        if (!m_found.backing.isEmpty() && !m_lockAsked) {
            m_lockAsked = true;
            return Ask(m_found.backing, encryptedInterface, QStringLiteral("Lock"));
        }
        if (m_found.drive.isEmpty())
            return Finish({Outcome::removable});
        if (m_found.driveHasOtherMounts)
            return Finish({Outcome::driveInUse});
        // A card reader or a disc drive keeps its power for the next medium;
        // only a drive whose medium cannot be taken out is switched off, and
        // only with no volume of a drive powered with it still mounted.
        if (m_found.mediaRemovable || m_found.ejectable)
            return Ask(m_found.drive, driveInterface, QStringLiteral("Eject"));
        if (m_found.canPowerOff && !m_found.siblingHasMounts)
            return Ask(m_found.drive, driveInterface, QStringLiteral("PowerOff"));
        Finish({Outcome::removable});
    }

    void Ask(const QString& path, const QString& interface, const QString& method)
    {
        auto self = shared_from_this();
        OnAnswer(m_bus.asyncCall(Call(path, interface, method), driveTimeoutMs), m_context,
                 [self, method](const QDBusMessage& reply) { self->OnAnswered(method, reply); });
    }

    void OnAnswered(const QString& method, const QDBusMessage& reply)
    {
        const bool done = reply.type() == QDBusMessage::ReplyMessage;
        if (method == QLatin1String("Lock")) {
            m_result.locked = done;
            if (done)
                return AfterUnmount();
        } else if (method == QLatin1String("Eject")) {
            m_result.ejected = done;
        } else {
            m_result.poweredOff = done;
        }
        // Once unmounted, all the card holds is on it: a drive that
        // refused can still have its card pulled safely.
        Finish(done ? Result{Outcome::removable} : Result{Outcome::notEjected, Detail(reply)});
    }

    QDBusConnection m_bus;
    VolumeEject::MountsLeft m_mountsLeft;
    QPointer<QObject> m_context;
    std::function<void(const Result&)> m_done;
    Located m_found;
    QList<QByteArray> m_left;
    Result m_result;
    bool m_unmounted = false;
    bool m_lockAsked = false;
};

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

void Eject(const QDBusConnection& bus, const QByteArray& mountPoint, MountsLeft mountsLeft, QObject* context,
           std::function<void(const Result&)> done)
{
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done({Outcome::failed, QStringLiteral("no system bus")}); },
            Qt::QueuedConnection);
        return;
    }
    auto ejection = std::make_shared<Ejection>(bus, std::move(mountsLeft), context, std::move(done));
    WithObjects(bus, mountPoint, context, [ejection](const Located& found, const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            ejection->Finish(Failure(reply));
        else if (found.filesystem.isEmpty())
            ejection->Finish({Outcome::gone, QString()});
        else
            ejection->Start(found);
    });
}

}  // namespace VolumeEject
