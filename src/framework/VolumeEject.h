#pragma once

// Ejects a mounted volume the way the desktop's file manager does, through
// UDisks2 on the system bus: its file system is unmounted wherever it is
// mounted, an encrypted volume is locked, and then its drive ejects the
// medium where the medium can be taken out (a card reader), or is powered
// off where it cannot and the drive can be (a USB disk), unless another
// volume of it, or of a drive powered with it, is still mounted.
// Every call is asynchronous: the answer comes through the event loop, so a
// slow flush or a password prompt never holds up the window.

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace VolumeEject {

enum class Outcome {
    removable,     // unmounted everywhere; its drive ejected or powered off where it can be
    notEjected,    // unmounted everywhere, but the drive refused to eject or power off
    stillMounted,  // mounted still at `mountedAt`
    driveInUse,    // unmounted, but its medium holds another mounted volume
    busy,          // a program still uses the file system
    notAllowed,    // the system's policy refused, or the user did not confirm
    gone,          // nothing is mounted there any more
    failed,        // anything else; `detail` says what
};

enum class MountedBy { unknown, system, otherUser };

struct Result {
    Result() = default;
    Result(Outcome outcome, QString detail = QString()) : outcome(outcome), detail(std::move(detail)) {}

    Outcome outcome = Outcome::failed;
    QString detail;  // the service's own message, for `failed` and `notEjected`
    QList<QByteArray> mountedAt;             // for `stillMounted`
    MountedBy mountedBy = MountedBy::unknown;  // for `notAllowed`, where known
    bool locked = false;
    bool ejected = false;
    bool poweredOff = false;
};

// Where the volume's file system is mounted now, as the mount table says.
using MountsLeft = std::function<QList<QByteArray>()>;

// Whether UDisks2 manages the file system mounted at `mountPoint`. `answer`
// is called once, from the event loop, unless `context` is gone by then;
// false when there is no bus, no service or no such file system.
void Find(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
          std::function<void(bool)> answer);
// Ejects the file system mounted at `mountPoint`; `done` is called once, as
// for Find. It is unmounted until `mountsLeft` names no mount of it, or
// UDisks2 unmounts nothing more.
void Eject(const QDBusConnection& bus, const QByteArray& mountPoint, MountsLeft mountsLeft, QObject* context,
           std::function<void(const Result&)> done);

}  // namespace VolumeEject
