#include "framework/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

namespace UserSettings {
namespace {

// Long enough for another instance to write its few lines, short enough
// that closing the window never feels stuck.
constexpr int kLockWaitMs = 500;

}  // namespace

// Opened by name: made from the organisation and application, QSettings would
// also parse the system-wide files, and a fault in one of those would show in
// status() and hide the user's own values.
// Null when the store is no regular file: opening a folder fails, but opening
// a pipe or a device would wait for a writer and hang the start-up.
std::unique_ptr<QSettings> Open()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return nullptr;
    const QString location = base + QStringLiteral("/kestu/Tollivander.conf");
    const QFileInfo info(location);
    if (info.exists() && !info.isFile())
        return nullptr;
    return std::make_unique<QSettings>(location, QSettings::NativeFormat);
}

bool Update(const std::function<void(QSettings&)>& change)
{
    const auto settings = Open();
    if (!settings)
        return false;
    // QSettings writes through a temporary file under the lock "<file>.lock",
    // so the file is never left half written and the last instance to save
    // wins; but it waits for that lock without end, and a folder or an
    // undeletable file of that name would freeze the program. So the lock is
    // tried here first, for a bounded time, before anything is changed, and
    // let go at once: QSettings takes it again itself, and a lock file of
    // this very process would never count as stale to it.
    QDir().mkpath(QFileInfo(settings->fileName()).absolutePath());
    {
        QLockFile lock(settings->fileName() + QStringLiteral(".lock"));
        if (!lock.tryLock(kLockWaitMs))
            return false;
    }
    change(*settings);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace UserSettings
