#include "filesystem/ReadBack.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One read: large enough for the disk to stream, small enough that several
// are in flight within a raw photo.
constexpr qint64 kChunk = 1 << 20;
constexpr qint64 kAlign = 4096;

qint64 RoundUp(qint64 n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// A file being read back: its chunks are read by whichever reader takes
// them, and hashed in order.
struct FileState {
    qint64 next = 0;  // the offset whose bytes are hashed next
    std::unique_ptr<CContentHash> hash;
    ReadBackResult result;
    bool finished = false;
};

class Reading {
public:
    Reading(const QList<ReadBackItem>& items) : m_items(items), m_files(size_t(items.size())) {}

    qint64 Chunks() const
    {
        qint64 chunks = 0;
        for (const ReadBackItem& item : m_items)
            chunks += item.size / kChunk + 1;
        return chunks;
    }

    // A reader: takes the next chunk to read until there is none.
    void Work()
    {
        std::unique_ptr<char, FreeDeleter> buffer(static_cast<char*>(std::aligned_alloc(kAlign, kChunk + kAlign)));
        for (;;) {
            size_t file;
            qint64 offset;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopped || !TakeChunk(&file, &offset))
                    return;
            }
            Read(buffer.get(), file, offset);
        }
    }

    // In list order on the calling thread; false stops the readers. The
    // caller is woken only for the file it waits for, and then takes every
    // file read by then.
    void Deliver(const std::function<bool(qsizetype, const ReadBackResult&)>& done)
    {
        std::vector<ReadBackResult> ready;
        for (size_t i = 0; i < m_files.size();) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_waitingFor = i;
                m_finished.wait(lock, [&] { return m_files[i].finished; });
                ready.clear();
                for (size_t j = i; j < m_files.size() && m_files[j].finished; ++j) {
                    ready.push_back(m_files[j].result);
                }
            }
            for (const ReadBackResult& result : ready) {
                if (!done(qsizetype(i++), result)) {
                    Stop();
                    return;
                }
            }
        }
    }

    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        for (FileState& file : m_files)
            file.finished = true;
        m_turn.notify_all();
        m_finished.notify_all();
    }

private:
    bool TakeChunk(size_t* file, qint64* offset)
    {
        while (m_nextFile < m_files.size()
               && (m_files[m_nextFile].finished || m_nextOffset > m_items[qsizetype(m_nextFile)].size)) {
            ++m_nextFile;
            m_nextOffset = 0;
        }
        if (m_nextFile == m_files.size())
            return false;
        *file = m_nextFile;
        *offset = m_nextOffset;
        m_nextOffset += kChunk;
        return true;
    }

    void Read(char* buffer, size_t index, qint64 offset)
    {
        const ReadBackItem& item = m_items[qsizetype(index)];
        FileState& file = m_files[index];
        // The last chunk asks for a byte more than is left, so that a file
        // grown longer shows, in whole blocks and no more: the kernel fills a
        // direct read past the end of a file with zeros.
        const qint64 left = item.size - offset;
        const qint64 length = left >= kChunk ? kChunk : RoundUp(left + 1);
        ssize_t n = -1;
        int error = CFile::InjectedFault(CFile::Step::readBack, item.path);
        QByteArray native;  // made by each reader for itself, side by side
        if (error <= 0 && !Fs::ToNativePath(item.path, &native))
            error = errno;
        if (error <= 0) {
            const int fault = error;
            error = ReadChunk(native, buffer, length, offset, &n);
            if (error == 0 && fault == CFile::otherBytes && n > 0)
                buffer[0] = char(~buffer[0]);
        }

        std::unique_lock<std::mutex> lock(m_mutex);
        if (file.next != offset && !file.finished) {
            ++m_waitingReaders;
            m_turn.wait(lock, [&] { return file.next == offset || file.finished; });
            --m_waitingReaders;
        }
        if (file.finished)
            return;  // failed before, or stopped
        if (!file.hash)
            file.hash = std::make_unique<CContentHash>();
        lock.unlock();
        if (error == 0)
            file.hash->Update(buffer, size_t(n));
        const bool last = error != 0 || n < length || left < kChunk;
        lock.lock();
        file.next = offset + kChunk;
        if (last) {
            file.result.error = error;
            if (error == 0)
                file.result.digest = file.hash->Final();
            file.hash.reset();
            file.finished = true;
            if (index == m_waitingFor)
                m_finished.notify_one();
        }
        if (m_waitingReaders > 0)
            m_turn.notify_all();
    }

    // Direct reads pass the cache by; where the file system has none, the
    // range's clean pages are dropped and read anew.
    static int ReadChunk(const QByteArray& native, char* buffer, qint64 length, qint64 offset, ssize_t* n)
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
                // Opened for direct reads, but not carried out by them.
                ::fcntl(fd, F_SETFL, 0);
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

    const QList<ReadBackItem>& m_items;
    std::vector<FileState> m_files;
    std::mutex m_mutex;
    std::condition_variable m_turn;      // a reader waits for a file's earlier chunks
    std::condition_variable m_finished;  // the caller waits for the next file
    int m_waitingReaders = 0;
    size_t m_waitingFor = 0;  // the file the caller waits for
    size_t m_nextFile = 0;
    qint64 m_nextOffset = 0;
    bool m_stopped = false;
};

}  // namespace

namespace ReadBack {

void Run(const QList<ReadBackItem>& items, const std::function<bool(qsizetype, const ReadBackResult&)>& done,
         int depth)
{
    Reading reading(items);
    const qint64 readers = qMin<qint64>(depth, reading.Chunks());
    if (readers <= 1) {
        // One chunk, or one at a time: no thread is worth starting.
        reading.Work();
        reading.Deliver(done);
        return;
    }
    std::vector<std::thread> threads;
    for (qint64 i = 0; i < readers; ++i)
        threads.emplace_back([&reading] { reading.Work(); });
    reading.Deliver(done);
    reading.Stop();
    for (std::thread& thread : threads)
        thread.join();
}

ReadBackResult One(const ReadBackItem& item)
{
    ReadBackResult result;
    Run({item}, [&](qsizetype, const ReadBackResult& r) {
        result = r;
        return true;
    });
    return result;
}

}  // namespace ReadBack
