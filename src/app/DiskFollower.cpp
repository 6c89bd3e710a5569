#include "app/DiskFollower.h"

#include "trees/FolderListing.h"
#include "trees/PathTree.h"
#include "trees/TreeCtrl.h"

namespace {

// A file manager's copy or a camera's import makes many changes in a row:
// the trees follow them in one update a little later.
constexpr int kFollowDelayMs = 250;

}  // namespace

DiskFollower::DiskFollower(QList<CTreeCtrl*> trees, std::function<void(const std::function<void()>&)> run,
                           std::function<bool()> busy, QObject* parent)
    : QObject(parent), m_trees(std::move(trees)), m_run(std::move(run)), m_busy(std::move(busy))
{
    m_rewatch.setSingleShot(true);
    m_rewatch.setInterval(0);
    connect(&m_rewatch, &QTimer::timeout, this, [this] { m_run([this] { Rewatch(); }); });
    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollowDelayMs);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        if (m_busy && m_busy())
            m_follow.start();  // a copy or a question first; the copy lists its folders itself
        else
            m_run([this] { Follow(); });
    });
    connect(&m_watcher, &FolderWatcher::folderChanged, this, [this](const QString& folder) {
        m_changed.insert(folder);
        if (!m_follow.isActive())
            m_follow.start();
    });
    for (CTreeCtrl* tree : std::as_const(m_trees))
        connect(tree, &CTreeCtrl::itemsChanged, &m_rewatch, qOverload<>(&QTimer::start));
    m_rewatch.start();
}

void DiskFollower::Rewatch()
{
    QStringList folders;
    for (CTreeCtrl* tree : std::as_const(m_trees))
        folders += ListedFolders(tree);
    m_watcher.Watch(folders);
}

void DiskFollower::Follow()
{
    const QSet<QString> changed = std::exchange(m_changed, {});
    for (const QString& folder : changed) {
        for (CTreeCtrl* tree : std::as_const(m_trees)) {
            if (const HTREEITEM item = FindItemByPath(tree, folder))
                UpdateFolder(tree, item);
        }
    }
}
