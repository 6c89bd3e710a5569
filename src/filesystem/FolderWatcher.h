#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Tells when an entry comes into one of the watched folders, goes or is
// renamed there, whoever made the change: the file manager, another program
// or this one. Folders are named by their item paths.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // The folders watched from now on, in place of those before. A folder
    // that cannot be watched (gone, or the system's watches used up) is left
    // out.
    void Watch(const QStringList& folders);
    QStringList Watched() const { return m_items.values(); }

Q_SIGNALS:
    void folderChanged(const QString& folder);

private:
    QFileSystemWatcher m_watcher;
    QHash<QString, QString> m_items;  // native path to item path
};
