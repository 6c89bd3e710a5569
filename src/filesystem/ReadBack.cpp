#include "filesystem/ReadBack.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One read: large enough for the disk to stream, small enough that several
// are in flight within a raw photo.
constexpr qint64 kChunk = 1 << 20;
constexpr qint64 kAlign = 4096;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

qint64 RoundUp(qint64 n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

Buffer NewBuffer()
{
    return Buffer(static_cast<char*>(std::aligned_alloc(kAlign, kChunk + kAlign)));
}

// The last chunk asks for a byte more than is left, so that a file grown
// longer shows, in whole blocks and no more: the kernel fills a direct read
// past the end of a file with zeros.
qint64 ChunkLength(const ReadBackItem& item, qint64 offset)
{
    const qint64 left = item.size - offset;
    return left >= kChunk ? kChunk : RoundUp(left + 1);
}

bool IsLastChunk(const ReadBackItem& item, qint64 offset)
{
    return item.size - offset < kChunk;
}

// Direct reads pass the cache by; where the file system has none, the range's
// clean pages are dropped and read anew. 0, or the errno of the failure.
int ReadChunk(const QByteArray& native, char* buffer, qint64 length, qint64 offset, ssize_t* n)
{
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == EINVAL) {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0)
            ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
    }
    if (fd < 0)
        return errno;
    int error = 0;
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, buffer + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EINVAL && done == 0 && (::fcntl(fd, F_GETFL) & O_DIRECT)) {
            // Opened for direct reads, but not carried out by them: a file
            // system run by a program may have opened its own file with the
            // flag, and keeps it whatever this descriptor is told later. It
            // is opened anew, through the cache, once the cache has let go.
            ::close(fd);
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return errno;
            ::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
            continue;
        }
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        done += got;
        // A read that ends short of a block ends at the end of the file.
        if (done < length && got % kAlign != 0)
            break;
    }
    ::close(fd);
    *n = ssize_t(done);
    return error;
}

// The files of one folder found without the drive table: the folder's native
// path, taken once.
struct FolderPath {
    QString item;
    QByteArray native;

    bool NativeOf(const QString& path, QByteArray* out) const
    {
        QByteArray name;
        if (native.isEmpty() || !ChildName(item, path, &name))
            return false;
        *out = native + '/' + name;
        return true;
    }
};

// One chunk of a file read into the buffer, as the tests' fault hook lets it.
int ReadItemChunk(const ReadBackItem& item, const FolderPath& folder, qint64 offset, char* buffer, ssize_t* n)
{
    *n = -1;
    const int fault = CFile::InjectedFault(CFile::Step::readBack, item.path);
    if (fault > 0)
        return fault;
    QByteArray native;
    if (!folder.NativeOf(item.path, &native) && !Fs::ToNativePath(item.path, &native))
        return errno;
    const int error = ReadChunk(native, buffer, ChunkLength(item, offset), offset, n);
    if (error == 0 && fault == CFile::otherBytes && *n > 0)
        buffer[0] = char(~buffer[0]);
    return error;
}

// A file being read back: its chunks are read by whichever reader takes
// them, and hashed in order.
struct FileState {
    qint64 next = 0;  // the offset whose bytes are hashed next
    std::unique_ptr<CContentHash> hash;
    ReadBackResult result;
    bool finished = false;
};

}  // namespace

namespace ReadBack {

struct Queue::Shared {
    QString folder;
    FolderPath folderPath;
    int depth;
    std::mutex mutex;
    std::condition_variable work;      // readers and the flusher wait for theirs
    std::condition_variable turn;      // a reader waits for a file's earlier chunks
    std::condition_variable finished;  // the caller waits for the next file
    std::condition_variable flushed;   // the caller waits for the last flush
    // Deques: readers hold on to an entry while others are added.
    std::deque<ReadBackItem> items;
    std::deque<FileState> files;
    size_t batchEnd = 0;     // the files before it are in an ended batch
    size_t flushedUpTo = 0;  // the files before it are flushed and may be read
    size_t nextFile = 0;     // the next chunk to read
    qint64 nextOffset = 0;
    size_t nextDeliver = 0;
    size_t waitingFor = kNone;  // the file the caller waits for
    int waitingReaders = 0;
    int flushError = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    bool TakeChunk(size_t* file, qint64* offset)
    {
        while (nextFile < flushedUpTo && (files[nextFile].finished || nextOffset > items[nextFile].size)) {
            ++nextFile;
            nextOffset = 0;
        }
        if (nextFile == flushedUpTo)
            return false;
        *file = nextFile;
        *offset = nextOffset;
        nextOffset += kChunk;
        return true;
    }

    void Reader()
    {
        Buffer buffer = NewBuffer();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            size_t index;
            qint64 offset;
            work.wait(lock, [&] { return stopping || TakeChunk(&index, &offset); });
            if (stopping)
                return;
            // Found while the lock is held: others may add entries meanwhile.
            const ReadBackItem& item = items[index];
            lock.unlock();
            ssize_t n;
            const int error = ReadItemChunk(item, folderPath, offset, buffer.get(), &n);
            lock.lock();
            Hash(lock, index, offset, buffer.get(), n, error);
        }
    }

    // The chunk's bytes go into its file's hash once every chunk before it
    // has; called and returning with the lock held.
    void Hash(std::unique_lock<std::mutex>& lock, size_t index, qint64 offset, const char* data, ssize_t n,
              int error)
    {
        FileState& file = files[index];
        const ReadBackItem& item = items[index];
        if (file.next != offset && !file.finished) {
            ++waitingReaders;
            turn.wait(lock, [&] { return file.next == offset || file.finished; });
            --waitingReaders;
        }
        if (file.finished)
            return;  // failed before, or stopped
        if (!file.hash)
            file.hash = std::make_unique<CContentHash>();
        lock.unlock();
        if (error == 0)
            file.hash->Update(data, size_t(n));
        const bool last = error != 0 || n < ChunkLength(item, offset) || IsLastChunk(item, offset);
        lock.lock();
        file.next = offset + kChunk;
        if (last) {
            file.result.error = error;
            if (error == 0)
                file.result.digest = file.hash->Final();
            file.hash.reset();
            file.finished = true;
            if (index == waitingFor)
                finished.notify_one();
        }
        if (waitingReaders > 0)
            turn.notify_all();
    }

    // Each ended batch goes to its disk before a reader may read it.
    void Flusher()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stopping || batchEnd > flushedUpTo; });
            if (stopping)
                return;
            const size_t end = batchEnd;
            lock.unlock();
            int error = 0;
            try {
                Fs::SyncFolder(folder);
            } catch (const CFileException& e) {
                error = e.m_lOsError ? e.m_lOsError : EIO;
            }
            lock.lock();
            if (error) {
                flushError = error;
                stopping = true;
                finished.notify_all();
                flushed.notify_all();
                turn.notify_all();
                work.notify_all();
                return;
            }
            flushedUpTo = end;
            work.notify_all();
            flushed.notify_all();
        }
    }

    // A queue stopped starts nothing again: its threads would end at once,
    // and whoever waits for them would wait for ever.
    void Start()
    {
        if (!threads.empty() || stopping)
            return;
        if (!folder.isEmpty())
            threads.emplace_back([this] { Flusher(); });
        for (int i = 0; i < depth; ++i)
            threads.emplace_back([this] { Reader(); });
    }

    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            for (FileState& file : files)
                file.finished = true;
        }
        work.notify_all();
        turn.notify_all();
        finished.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
};

Queue::Queue(const QString& folder, int depth) : d(std::make_unique<Shared>())
{
    d->folder = folder;
    d->depth = qMax(1, depth);
    QByteArray native;
    if (!folder.isEmpty() && Fs::ToNativePath(folder, &native))
        d->folderPath = {folder, native};
}

Queue::~Queue()
{
    d->Stop();
}

void Queue::Add(const ReadBackItem& item)
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    d->items.push_back(item);
    d->files.emplace_back();
}

void Queue::EndBatch()
{
    {
        const std::lock_guard<std::mutex> lock(d->mutex);
        if (d->batchEnd == d->files.size() || d->stopping)
            return;
        d->batchEnd = d->files.size();
        if (d->folder.isEmpty())
            d->flushedUpTo = d->batchEnd;
        d->Start();
    }
    d->work.notify_all();
}

bool Queue::WaitFlushed()
{
    EndBatch();
    std::unique_lock<std::mutex> lock(d->mutex);
    // Once stopped, nothing more is flushed here.
    d->flushed.wait(lock, [&] { return d->flushedUpTo == d->files.size() || d->stopping; });
    return d->flushError == 0;
}

qsizetype Queue::Size() const
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    return qsizetype(d->files.size());
}

bool Queue::Deliver(const Done& done, bool all)
{
    if (all)
        EndBatch();
    std::vector<std::pair<size_t, ReadBackResult>> ready;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(d->mutex);
            // Stopped, the files left hold no result.
            if (d->stopping)
                return false;
            if (d->nextDeliver == d->files.size())
                return true;
            if (!d->files[d->nextDeliver].finished) {
                if (!all)
                    return true;
                d->waitingFor = d->nextDeliver;
                d->finished.wait(lock, [&] { return d->files[d->nextDeliver].finished || d->stopping; });
                d->waitingFor = kNone;
                if (d->stopping)
                    return false;
            }
            ready.clear();
            while (d->nextDeliver < d->files.size() && d->files[d->nextDeliver].finished) {
                ready.emplace_back(d->nextDeliver, d->files[d->nextDeliver].result);
                ++d->nextDeliver;
            }
        }
        for (const auto& [index, result] : ready) {
            if (!done(qsizetype(index), result)) {
                d->Stop();
                return false;
            }
        }
    }
}

int Queue::FlushError() const
{
    const std::lock_guard<std::mutex> lock(d->mutex);
    return d->flushError;
}

void Run(const QList<ReadBackItem>& items, const Done& done, int depth)
{
    qint64 chunks = 0;
    for (const ReadBackItem& item : items)
        chunks += item.size / kChunk + 1;
    Queue queue(QString(), int(qMin<qint64>(depth, chunks)));
    for (const ReadBackItem& item : items)
        queue.Add(item);
    queue.Deliver(done, true);
}

ReadBackResult One(const ReadBackItem& item)
{
    if (item.size >= kChunk) {
        ReadBackResult result;
        Run({item}, [&](qsizetype, const ReadBackResult& r) {
            result = r;
            return true;
        });
        return result;
    }
    // One chunk: no thread is worth starting.
    static thread_local Buffer buffer = NewBuffer();
    ReadBackResult result;
    ssize_t n;
    result.error = ReadItemChunk(item, FolderPath(), 0, buffer.get(), &n);
    if (result.error == 0)
        result.digest = CContentHash::Of(buffer.get(), size_t(n));
    return result;
}

}  // namespace ReadBack
