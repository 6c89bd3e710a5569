/*
 * Turns Qt's notices about native directories into signals that carry item paths. Watch applies
 * only the difference between the new folders and m_items, which the notice handler searches.
 */
#include "filesystem/FolderWatcher.h"

#include "filesystem/FileSystem.h"

#include <QFile>

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& native) {
        const auto found = m_items.constFind(native);
        if (found != m_items.cend())
            Q_EMIT folderChanged(*found);
    });
}

void FolderWatcher::Watch(const QStringList& folders)
{
    QHash<QString, QString> wanted;
    for (const QString& folder : folders) {
        QByteArray native;
        if (Fs::ToNativePath(folder, &native))
            wanted.insert(QFile::decodeName(native), folder);
    }
    // From A and B to B and C, only A is removed and C added: B's watch is never interrupted.
    QStringList gone;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!wanted.contains(it.key()))
            gone.append(it.key());
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!m_items.contains(it.key()))
            added.append(it.key());
    }
    // Paths the watcher refuses leave the map, so the next Watch call tries them again.
    const QStringList refused = added.isEmpty() ? QStringList() : m_watcher.addPaths(added);
    for (const QString& native : refused)
        wanted.remove(native);
    m_items = std::move(wanted);
}
