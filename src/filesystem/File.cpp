#include "filesystem/FileImpl.h"
#include "filesystem/NoLinks.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <mutex>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

// The buffers kept for the next files, of each size: a buffer let go on one
// thread (a writer's) is taken again on another (the one that opens files).
class KeptBuffers {
public:
    ~KeptBuffers()
    {
        for (const Kept& kept : m_kept)
            std::free(kept.data);
    }
    char* Take(size_t size)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
                if (it->size == size) {
                    char* const data = it->data;
                    m_kept.erase(it);
                    return data;
                }
            }
        }
        return static_cast<char*>(std::aligned_alloc(kDirectAlign, size));
    }
    void Give(char* data, size_t size)
    {
        // As many as a copy into a few destinations holds at once.
        constexpr size_t kKept = 8;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.size() < kKept) {
                m_kept.push_back({data, size});
                return;
            }
        }
        std::free(data);
    }

private:
    struct Kept {
        char* data;
        size_t size;
    };
    std::mutex m_mutex;
    std::vector<Kept> m_kept;
};

KeptBuffers& TheKeptBuffers()
{
    static KeptBuffers kept;
    return kept;
}

CFile::FaultHook& TheFaultHook()
{
    static CFile::FaultHook hook;
    return hook;
}

}  // namespace

char* PieceBuffer::Take(size_t size)
{
    Release();
    m_data = TheKeptBuffers().Take(size);
    m_size = m_data ? size : 0;
    return m_data;
}

void PieceBuffer::Release()
{
    if (m_data)
        TheKeptBuffers().Give(std::exchange(m_data, nullptr), m_size);
}

int CFile::InjectedFault(Step step, const QString& path)
{
    const FaultHook& hook = TheFaultHook();
    if (!hook)
        return 0;
    // A copy works files on several threads: a hook that counts steps
    // counts them one at a time.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    return hook(step, path);
}

void CFile::SetFaultHook(FaultHook hook)
{
    TheFaultHook() = std::move(hook);
}

CFile::CFile() = default;

CFile::~CFile()
{
    Abort();
}

bool CFile::IsOpenFor(Use use) const
{
    if (!d || d->fd < 0 || d->writing != (use != Use::reading))
        return false;
    // A new file takes no more bytes once flushed.
    return use != Use::gathering || d->gathered.get();
}

void CFile::Expect(Use use) const
{
    if (!IsOpenFor(use))
        CFileException::ThrowOsError(EBADF, m_path);
}

// Every Open ends here: `open` opens the new state for `path` and answers 0
// or the errno of its failure, which goes into *error and errno.
template <class OpenFn>
bool CFile::Start(const QString& path, CFileException* error, OpenFn&& open)
{
    Abort();
    d = std::make_unique<Impl>();
    m_path = path;
    const int err = open(*d);
    if (err == 0)
        return true;
    Abort();
    if (error)
        *error = CFileException(CFileException::OsErrorToCause(err), err, path);
    errno = err;
    return false;
}

bool CFile::Open(const QString& path, unsigned flags, CFileException* error, CFolderCache* folders)
{
    return Start(path, error, [&](Impl& file) {
        Location loc;
        // A file of the folder a copy writes into is placed in that folder,
        // which the drive table led to when it was opened.
        const bool inOpenFolder = (flags & modeWrite) && folders && folders->LocateInLast(path, &loc);
        if (!inOpenFolder && !Locate(path, &loc))
            return errno == ENOENT ? ENOENT : EINVAL;
        // A card's file: no link is followed on the way to it either.
        return (flags & modeWrite) ? file.OpenForWriting(loc, path, folders)
                                   : file.OpenForReading(Fs::OpenWithoutLinks(loc, kReadFlags));
    });
}

bool CFile::Open(const CFileFind& found, unsigned flags, CFileException* error)
{
    if (!(flags & modeWrite)) {
        const int fd = found.OpenEntry(kReadFlags);
        // EBADF: the search has no folder open; the path leads there too.
        if (fd >= 0 || errno != EBADF)
            return Start(found.GetFilePath(), error, [fd](Impl& file) { return file.OpenForReading(fd); });
    }
    return Open(found.GetFilePath(), flags, error);
}

bool CFile::Open(const CFileFind::Upcoming& entry, unsigned flags)
{
    return Start(entry.path, nullptr, [&](Impl& file) {
        if ((flags & modeWrite) || entry.dirfd < 0)
            return EINVAL;
        return file.OpenForReading(::openat(entry.dirfd, entry.native, kReadFlags));
    });
}

bool CFile::OpenNewInFolder(const QString& path, CFolderCache& folders)
{
    return Start(path, nullptr, [&](Impl& file) {
        Location loc;
        if (!folders.LocateInLast(path, &loc))
            return EXDEV;
        return file.OpenForWriting(loc, path, &folders);
    });
}

void CFile::Close()
{
    if (!d)
        return;
    if (!d->writing) {
        const int fd = d->fd;
        d.reset();
        // Reported without a name: the file's name is gone by then.
        if (fd >= 0 && ::close(fd) != 0)
            CFileException::ThrowOsError(errno, QString());
        return;
    }
    // Naming the file gives it its name, so the name is told.
    const QString path = m_path;
    if (const int err = Commit(path)) {
        Abort();
        CFileException::ThrowOsError(err, path);
    }
}

void CFile::Abort() noexcept
{
    if (!d)
        return;
    if (d->fd >= 0)
        ::close(d->fd);
    // One that cannot be removed now (its disk pulled out) is removed by
    // a later copy, once the disk is back.
    if (!d->tempName.isEmpty() && d->dir && ::unlinkat(d->dir->fd.get(), d->tempName.constData(), 0) != 0
        && errno != ENOENT)
        TemporaryFiles::LeftBehind(d->dir->path + '/' + d->tempName);
    d.reset();
}
