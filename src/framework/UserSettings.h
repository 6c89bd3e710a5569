#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSettings;

// The user's own store, kestu/Tollivander.conf under XDG_CONFIG_HOME: the
// remembered destination and the letters given to volumes.
namespace UserSettings {

// Null when there is no usable store.
std::unique_ptr<QSettings> Open();

// Makes the changes in the store and writes it, after waiting a short,
// bounded time for another writer; false when nothing could be written.
bool Update(const std::function<void(QSettings&)>& change);

}  // namespace UserSettings
