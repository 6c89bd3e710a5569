/*
 * Keeps the folder opened last, so that consecutive files of one folder share its descriptor.
 * OpenFolderOf fills m_last; LocateInLast then builds paths from it without a drive lookup.
 */
#include "filesystem/FileImpl.h"

#include <linux/magic.h>
#include <sys/vfs.h>

CFolderCache::CFolderCache() = default;
CFolderCache::~CFolderCache() = default;

std::shared_ptr<CFolderCache::Folder> CFolderCache::OpenFolderOf(const Location& loc, const QString& itemPath)
{
    if (m_last && m_last->path == loc.ParentView())
        return m_last;
    auto folder = std::make_shared<Folder>();
    folder->path = loc.Parent();
    folder->itemPath = itemPath.left(itemPath.lastIndexOf(QLatin1Char('\\')));
    folder->fd.reset(::open(folder->path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed open leaves the earlier folder in m_last.
    if (folder->fd.get() < 0)
        return nullptr;
    struct statfs fs;
    folder->userSpace = ::fstatfs(folder->fd.get(), &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC;
    m_last = folder;
    return folder;
}

bool CFolderCache::LocateInLast(const QString& itemPath, Location* loc) const
{
    if (!m_last)
        return false;
    QByteArray name;
    if (!ChildName(m_last->itemPath, itemPath, &name))
        return false;
    // "/media/CARD" with "a.jpg" gives parentEnd 11 and leafStart 12; rootEnd stays as the caller
    // had it.
    loc->native = m_last->path + '/' + name;
    loc->parentEnd = m_last->path.size();
    loc->leafStart = m_last->path.size() + 1;
    return true;
}
