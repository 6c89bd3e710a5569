#pragma once

// Ejects a mounted volume the way the desktop's file manager does, through
// UDisks2 on the system bus: its file system is unmounted, then its drive is
// powered off where the drive can be and neither it nor a drive powered with
// it (another slot of a card reader) holds another mounted file system.
// Every call is asynchronous: the answer comes through the event loop, so a
// slow flush or a password prompt never holds up the window.

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <functional>

class QObject;

namespace VolumeEject {

enum class Outcome {
    removable,   // unmounted; its drive powered off where it can be
    driveInUse,  // unmounted, but its medium holds another mounted volume
    busy,        // a program still uses the file system
    notAllowed,  // the system's policy refused, or the user did not confirm
    gone,        // nothing is mounted there any more
    failed,      // anything else; `detail` says what
};

struct Result {
    Outcome outcome = Outcome::failed;
    QString detail;  // the service's own message, for `failed`
    bool poweredOff = false;
};

// Whether UDisks2 manages the file system mounted at `mountPoint`. `answer`
// is called once, from the event loop, unless `context` is gone by then;
// false when there is no bus, no service or no such file system.
void Find(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
          std::function<void(bool)> answer);
// Ejects the file system mounted at `mountPoint`; `done` is called once, as
// for Find.
void Eject(const QDBusConnection& bus, const QByteArray& mountPoint, QObject* context,
           std::function<void(const Result&)> done);

}  // namespace VolumeEject
