#pragma once

#include "filesystem/FolderWatcher.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class CTreeCtrl;

// Keeps the open trees in line with the disk: a folder made, a file deleted or
// renamed outside the program (in the file manager, say) shows in every tree
// that lists the folder, which keeps its check marks, selection and scroll.
// Changes that come in a burst are taken together, and none while a copy
// holds the window.
class DiskFollower : public QObject {
    Q_OBJECT

public:
    // `run` runs the update as the window runs its handlers; `busy` tells
    // whether it is to wait.
    DiskFollower(QList<CTreeCtrl*> trees, std::function<void(const std::function<void()>&)> run,
                 std::function<bool()> busy, QObject* parent = nullptr);

    // The item paths watched now, for tests.
    QStringList Watched() const { return m_watcher.Watched(); }

private:
    void Rewatch();
    void Follow();

    QList<CTreeCtrl*> m_trees;
    std::function<void(const std::function<void()>&)> m_run;
    std::function<bool()> m_busy;
    FolderWatcher m_watcher;
    QTimer m_rewatch;
    QTimer m_follow;
    QSet<QString> m_changed;
};
