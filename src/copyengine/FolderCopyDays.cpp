// A folder for each day: each card file goes into the sub-folder of each
// destination that the day it was taken on names. Each day folder is a
// destination of the copy like any other (names, comparisons, batches, the
// check), made once the first file of its day comes; its failure stops the
// checked destination it is in, and is told as that one's.

#include "copyengine/CaptureDay.h"
#include "copyengine/FolderCopy.h"

#include <cerrno>

FolderCopy::FolderCopy(QString sourceFolder, const QString& destFolder, CopyObserver& observer, bool filesOnly)
    : FolderCopy(std::move(sourceFolder), QStringList{destFolder}, observer, filesOnly)
{
}

FolderCopy::~FolderCopy() = default;

bool FolderCopy::RootGoesOn(size_t root) const
{
    if (m_dests[root]->Stopped())
        return false;
    for (size_t i = m_roots; i < m_dests.size(); ++i) {
        if (m_rootOf[i] == root && m_dests[i]->Stopped())
            return false;
    }
    return true;
}

// The day comes from the bytes the copy reads first, never from a read of its
// own: the card is read once.
bool FolderCopy::ReadDay(FilePlan& file)
{
    CFile& source = *file.opened;
    const qint64 size = source.OpenedStatus().m_size;
    file.head.resize(qsizetype(qBound<qint64>(0, size, kCaptureDayHead)));
    qsizetype got = 0;
    while (got < file.head.size()) {
        const unsigned n = source.Read(file.head.data() + got, unsigned(file.head.size() - got));
        if (n == 0)
            break;
        got += n;
    }
    // Shorter than it was when opened: it changed, and is no copy of anything.
    if (got < file.head.size())
        return false;
    file.dests = DaysFor(CaptureDay(file.head, source.OpenedStatus().m_mtime));
    return true;
}

QList<DestinationCopy*> FolderCopy::DaysFor(const QString& day)
{
    QList<DestinationCopy*> dests;
    for (size_t root = 0; root < m_roots; ++root) {
        if (!RootGoesOn(root))
            continue;
        DestinationCopy* dest = nullptr;
        const QString folder = m_dests[root]->Folder() + QLatin1Char('\\') + day;
        for (size_t i = m_roots; i < m_dests.size() && !dest; ++i) {
            if (m_rootOf[i] == root && m_dests[i]->Folder() == folder)
                dest = m_dests[i].get();
        }
        if (!dest)
            dest = MakeDay(root, folder);
        if (!dest->Stopped() && RootGoesOn(root))
            dests.append(dest);
    }
    return dests;
}

// A day folder there already is taken as it is, with what it holds.
DestinationCopy* FolderCopy::MakeDay(size_t root, const QString& folder)
{
    m_dayObservers.push_back(std::make_unique<DayObserver>(m_observer, m_dests[root]->Folder()));
    m_dests.push_back(std::make_unique<DestinationCopy>(folder, *m_dayObservers.back()));
    m_rootOf.push_back(root);
    DestinationCopy* dest = m_dests.back().get();
    if (crt::_wmkdir(folder) != 0 && errno != EEXIST)
        dest->Fail(CFileException::FromOsError(errno, folder));
    else
        dest->ListNames();
    Settle(*dest);
    return dest;
}
