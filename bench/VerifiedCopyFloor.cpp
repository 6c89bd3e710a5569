/*
 * Times how fast a folder can be copied, flushed and read back with its hashes checked, using
 * plain system calls and threads. The copy hashes the source as it writes and leaves a list of
 * names, sizes and digests; the read-back splits the listed files into chunks that a set of
 * threads read and hash. The list must be complete before reading starts, and the readers share it
 * without a lock because nothing changes it then. Timing a plain read uses the same read-back,
 * with a list made from the file sizes alone.
 */
#include "VerifiedCopyFloor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBlock = 4 << 20;  // copy
constexpr size_t kChunk = 1 << 20;  // one read of the read-back
// Direct I/O wants buffer address, file offset and length aligned; kBlock and kChunk must stay
// multiples of this.
constexpr size_t kAlign = 4096;

struct Copied {
    QByteArray name;
    qint64 size = 0;
    XXH128_hash_t digest{};
};

struct AlignedBuffer {
    explicit AlignedBuffer(size_t size) : data(static_cast<char*>(std::aligned_alloc(kAlign, size))) {}
    ~AlignedBuffer() { std::free(data); }
    char* data;
};

// With `direct`, whole blocks go straight to the disk and the tail through
// the cache, which is faster for large files on some disks.
// Each block read is written into every folder of `tos`; the folders'
// file systems are flushed at the same time.
bool CopyAll(const QByteArray& from, const QList<QByteArray>& tos, bool direct, bool nameOrder,
             std::vector<Copied>* copied)
{
    DIR* dir = ::opendir(from.constData());
    if (!dir)
        return false;
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_type == DT_REG)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    if (nameOrder)
        std::sort(names.begin(), names.end());

    AlignedBuffer buffer(kBlock);
    XXH3_state_t* state = XXH3_createState();
    bool ok = true;
    for (const QByteArray& name : names) {
        const int in = ::open((from + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
        std::vector<int> outs;
        std::vector<bool> directNow;
        for (const QByteArray& to : tos) {
            outs.push_back(::open((to + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            ok = outs.back() >= 0 && ok;
            // Where O_DIRECT is refused the entry stays false and that file goes through the
            // cache; a refusal is not a failure.
            directNow.push_back(direct && outs.back() >= 0 && ::fcntl(outs.back(), F_SETFL, O_DIRECT) == 0);
        }
        Copied c{name, 0, {}};
        XXH3_128bits_reset(state);
        ssize_t n = 0;
        while (in >= 0 && ok && (n = ::read(in, buffer.data, kBlock)) > 0) {
            XXH3_128bits_update(state, buffer.data, size_t(n));
            for (size_t i = 0; i < outs.size(); ++i) {
                // An unaligned length cannot be written direct, so the flag comes off first and
                // stays off for the rest of the file. Read in full blocks, a 25 MiB file goes
                // direct to its end (six of 4 MiB, one of 1 MiB); a 1 KiB file switches before its
                // first write.
                if (directNow[i] && n % kAlign != 0) {
                    ::fcntl(outs[i], F_SETFL, 0);
                    directNow[i] = false;
                }
                // The write stands before `&& ok`, so after one folder fails the others still get
                // this block. A short write counts as a failure.
                ok = ::write(outs[i], buffer.data, size_t(n)) == n && ok;
            }
            c.size += n;
        }
        // Zero is the end of the file, -1 a failed read. Once false, `ok` stays false and later
        // files are not read.
        ok = in >= 0 && n == 0 && ok;
        c.digest = XXH3_128bits_digest(state);
        copied->push_back(c);
        ::close(in);
        for (int out : outs)
            ::close(out);
    }
    XXH3_freeState(state);
    std::vector<std::thread> flushes;
    std::atomic<bool> flushed{true};
    for (const QByteArray& to : tos) {
        flushes.emplace_back([&flushed, to] {
            const int fd = ::open(to.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::syncfs(fd) != 0)
                flushed = false;
            ::close(fd);
        });
    }
    for (std::thread& t : flushes)
        t.join();
    return ok && flushed;
}

// Every copy read back in chunks, `depth` reads in flight; each file's
// chunks are hashed in order by whichever thread read them.
bool ReadBackAll(const QByteArray& to, const std::vector<Copied>& copied, int depth)
{
    struct Chunk {
        size_t file;
        qint64 offset;
    };
    std::vector<Chunk> chunks;
    for (size_t f = 0; f < copied.size(); ++f) {
        // `at == 0` gives an empty file one chunk, so it is still opened and checked. 2.5 MiB
        // gives chunks at 0, 1 and 2 MiB.
        for (qint64 at = 0; at < copied[f].size || at == 0; at += kChunk)
            chunks.push_back({f, at});
    }
    struct FileState {
        qint64 next = 0;  // the offset whose bytes are hashed next
        XXH3_state_t* hash = nullptr;
    };
    std::vector<FileState> files(copied.size());
    std::mutex mutex;
    std::condition_variable turn;
    std::atomic<size_t> nextChunk{0};
    std::atomic<bool> same{true};

    auto work = [&] {
        AlignedBuffer buffer(kChunk);
        // Chunks are handed out in list order, so the earlier chunks of a file are already with
        // other threads when one waits for its turn below. Any other order could leave every
        // thread waiting.
        for (size_t i; (i = nextChunk.fetch_add(1)) < chunks.size();) {
            const Chunk& c = chunks[i];
            const Copied& file = copied[c.file];
            const int fd = ::open((to + '/' + file.name).constData(), O_RDONLY | O_DIRECT | O_CLOEXEC);
            // Only what is left, in whole blocks: the kernel fills a direct
            // read past the end with zeros.
            const qint64 left = file.size - c.offset + 1;
            // The one added to `left` keeps the length above zero for an empty file: 1 rounds up
            // to 4096. A 1024-byte file also asks for 4096 and gets 1024 back.
            const size_t length = std::min<size_t>(kChunk, size_t((left + kAlign - 1) / kAlign * kAlign));
            const ssize_t n = fd >= 0 ? ::pread(fd, buffer.data, length, c.offset) : -1;
            ::close(fd);
            std::unique_lock<std::mutex> lock(mutex);
            // The read is already done here, so reads overlap while the hashing of one file keeps
            // to offset order.
            turn.wait(lock, [&] { return files[c.file].next == c.offset; });
            FileState& state = files[c.file];
            if (!state.hash) {
                state.hash = XXH3_createState();
                XXH3_128bits_reset(state.hash);
            }
            // Hashing needs no lock: only the thread whose offset equals `next` touches this
            // state, and `next` moves on after it is done. Other files can be hashed meanwhile.
            lock.unlock();
            if (n > 0)
                XXH3_128bits_update(state.hash, buffer.data, size_t(n));
            const bool last = c.offset + qint64(kChunk) >= file.size;
            if (n < 0 || (last && (c.offset + n != file.size
                                   || !XXH128_isEqual(XXH3_128bits_digest(state.hash), file.digest))))
                same = false;
            lock.lock();
            if (last) {
                XXH3_freeState(state.hash);
                state.hash = nullptr;
            }
            // Moved on even after a failed read, or the threads holding later chunks of this file
            // would wait forever.
            state.next = c.offset + qint64(kChunk);
            lock.unlock();
            turn.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < depth; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return same;
}

// The regular files of a folder with their sizes; no digest to compare with.
std::vector<Copied> FilesOf(const QByteArray& folder)
{
    std::vector<Copied> files;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return files;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st;
        if (e->d_type == DT_REG && ::stat((folder + '/' + e->d_name).constData(), &st) == 0)
            files.push_back({QByteArray(e->d_name), qint64(st.st_size), {}});
    }
    ::closedir(dir);
    return files;
}

}  // namespace

double ReadFromDisk(const QByteArray& folder, const QList<int>& depths)
{
    const std::vector<Copied> files = FilesOf(folder);
    double best = 1e300;
    for (int depth : depths) {
        QElapsedTimer timer;
        timer.start();
        // The digests in this list are blank, so the result is ignored and only the time counts.
        ReadBackAll(folder, files, depth);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

FloorTimes VerifiedCopyFloor(const QByteArray& from, const QByteArray& to, const QList<int>& depths, bool nameOrder)
{
    return VerifiedCopyFloor(from, QList<QByteArray>{to}, depths, nameOrder);
}

FloorTimes VerifiedCopyFloor(const QByteArray& from, const QList<QByteArray>& tos, const QList<int>& depths,
                             bool nameOrder)
{
    FloorTimes times;
    std::vector<Copied> copied;
    QElapsedTimer timer;
    // The copy through the cache and straight to the disk, the faster kept.
    times.copyAndFlush = 1e300;
    bool copiedAll = true;
    for (bool direct : {false, true}) {
        copied.clear();
        // Each destination is deleted with everything in it before both passes, so the read-back
        // below sees the files of the second, direct pass. The sync before the timer keeps the
        // cost of deleting out of the figure.
        for (const QByteArray& to : tos) {
            QDir(QFile::decodeName(to)).removeRecursively();
            QDir().mkpath(QFile::decodeName(to));
        }
        ::sync();
        timer.restart();
        copiedAll = CopyAll(from, tos, direct, nameOrder, &copied) && copiedAll;
        times.copyAndFlush = std::min(times.copyAndFlush, timer.nsecsElapsed() / 1e9);
    }
    times.same = copiedAll;
    times.readBack = 1e300;
    for (int depth : depths) {
        // Every folder read back at the same time, each from its own disk.
        timer.restart();
        std::atomic<bool> same{true};
        std::vector<std::thread> readers;
        for (const QByteArray& to : tos)
            readers.emplace_back([&, to] { same = ReadBackAll(to, copied, depth) && same; });
        for (std::thread& t : readers)
            t.join();
        const double seconds = timer.nsecsElapsed() / 1e9;
        times.same = times.same && same;
        if (seconds < times.readBack) {
            times.readBack = seconds;
            times.bestDepth = depth;
        }
    }
    return times;
}
