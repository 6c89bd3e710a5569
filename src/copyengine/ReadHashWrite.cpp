#include "copyengine/ReadHashWrite.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Failed = std::function<bool(qsizetype, const CFileException&)>;

// The copies in turn on this thread, each given the same pieces; the first,
// when the head was read already, is the head.
CContentHash::Digest InTurn(CFile& source, QList<CFile*>& copies, CContentHash& hash, char* buffer, unsigned size,
                            const QByteArray& head, const std::function<void(unsigned)>& read, const Failed& failed)
{
    for (bool first = true;; first = false) {
        const bool fromHead = first && !head.isEmpty();
        const char* piece = fromHead ? head.constData() : buffer;
        const unsigned n = fromHead ? unsigned(head.size()) : source.Read(buffer, size);
        hash.Update(piece, n);
        bool readOn = true;
        for (qsizetype i = 0; i < copies.size(); ++i) {
            if (!copies[i])
                continue;
            try {
                copies[i]->Write(piece, n);
            } catch (const CFileException& error) {
                CFile* copy = copies[i];
                copies[i] = nullptr;
                copy->Abort();
                readOn = failed(i, error) && readOn;
            }
        }
        if (n == 0 || !readOn)
            break;
        if (read)
            read(n);
    }
    return hash.Final();
}

// Pieces this large are handed to the writers: each costs them a wake-up.
// Enough of them that a writer's direct write of a whole piece of its file
// (CFile::kDirectWritePiece) never keeps the reader waiting for a slot.
constexpr unsigned kSharedPiece = 1u << 20;
constexpr int kSlots = 2 * int(CFile::kDirectWritePiece / kSharedPiece);

}  // namespace

// One writer thread for the copies on each disk, kept from one file to the
// next. The calling thread reads piece k into slot k % kSlots while the
// writers write the pieces before it from the others; it reads into a slot
// again only once every writer is done with it. Each copy gathers in a
// buffer of its own; its writer flushes it after the last piece, so that
// nothing gathered is left unwritten when the file ends. A copy whose write
// fails is written no more by its writer and told to the calling thread,
// which hands it to `failed`.
struct DiskWriters::Impl {
    struct Copy {
        qsizetype index;
        CFile* file;  // null once it failed
    };
    struct Disk {
        quint64 device;
        std::vector<Copy> copies;
        qint64 done = 0;       // pieces of the file at hand written
        quint64 finished = 0;  // the last file it is done with
        std::thread thread;
    };

    Impl() : slots(new char[size_t(kSlots) * kSharedPiece]) {}
    ~Impl() { Stop(); }

    // The writers for these disks, started when they differ from those at
    // hand, and given the file's copies.
    void Begin(const std::vector<std::vector<qsizetype>>& groups, const QList<CFile*>& copies, const QString& source);
    void Stop();
    // The file at hand given up: its writers drop their unfinished copies,
    // never to be named, and wait for the next.
    void Abandon();
    char* SlotFor(qint64 k, std::vector<std::pair<qsizetype, CFileException>>* failures)
    {
        WaitDone(k - kSlots + 1, failures);
        return slots.get() + size_t(k % kSlots) * kSharedPiece;
    }
    // Piece `k`, `n` bytes of its slot; none: the file's end.
    void Post(qint64 k, unsigned n)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            sizes[k % kSlots] = n;
            posted = k + 1;
        }
        changed.notify_all();
    }
    // Every writer has written the first `count` pieces.
    void WaitDone(qint64 count, std::vector<std::pair<qsizetype, CFileException>>* failures);

    void Run(Disk& disk);
    bool WriteFile(Disk& disk, quint64 file);
    template <class Step>
    void Try(Copy& copy, Step&& step);

    std::unique_ptr<char[]> slots;
    std::vector<std::unique_ptr<Disk>> disks;
    std::mutex mutex;
    std::condition_variable changed;
    quint64 file = 0;       // the file at hand, counted from 1
    quint64 abandoned = 0;  // the last file given up
    qint64 posted = 0;
    unsigned sizes[kSlots] = {};
    bool stop = false;
    std::vector<std::pair<qsizetype, CFileException>> failures;
};

DiskWriters::DiskWriters() = default;
DiskWriters::~DiskWriters() = default;

void DiskWriters::Impl::Begin(const std::vector<std::vector<qsizetype>>& groups, const QList<CFile*>& copies,
                              const QString& source)
{
    std::vector<quint64> devices;
    for (const std::vector<qsizetype>& group : groups)
        devices.push_back(copies[group.front()]->Device());
    const bool same = disks.size() == devices.size()
        && std::equal(devices.begin(), devices.end(), disks.begin(),
                      [](quint64 device, const auto& disk) { return device != 0 && device == disk->device; });
    if (!same) {
        Stop();
        stop = false;
        for (quint64 device : devices) {
            disks.push_back(std::make_unique<Disk>());
            disks.back()->device = device;
            disks.back()->finished = file;
        }
        try {
            for (const auto& disk : disks)
                disk->thread = std::thread([this, d = disk.get()] { Run(*d); });
        } catch (const std::system_error& error) {
            // The file is copied nowhere and the command ends on it.
            Stop();
            CFileException::ThrowOsError(error.code().value(), source);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t d = 0; d < disks.size(); ++d) {
            disks[d]->copies.clear();
            for (qsizetype i : groups[d])
                disks[d]->copies.push_back({i, copies[i]});
            disks[d]->done = 0;
        }
        posted = 0;
        ++file;
    }
    changed.notify_all();
}

void DiskWriters::Impl::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (const auto& disk : disks) {
        if (disk->thread.joinable())
            disk->thread.join();
    }
    disks.clear();
    failures.clear();
}

void DiskWriters::Impl::Abandon()
{
    std::unique_lock<std::mutex> lock(mutex);
    abandoned = file;
    changed.notify_all();
    changed.wait(lock, [&] {
        return std::all_of(disks.begin(), disks.end(), [&](const auto& disk) { return disk->finished == file; });
    });
    failures.clear();
}

void DiskWriters::Impl::WaitDone(qint64 count, std::vector<std::pair<qsizetype, CFileException>>* told)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] {
        return std::all_of(disks.begin(), disks.end(), [&](const auto& disk) { return disk->done >= count; });
    });
    for (auto& failure : failures)
        told->push_back(std::move(failure));
    failures.clear();
}

void DiskWriters::Impl::Run(Disk& disk)
{
    for (;;) {
        quint64 next;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stop || file != disk.finished; });
            if (stop)
                return;
            next = file;
        }
        const bool whole = WriteFile(disk, next);
        // Given up or stopped before the end: what its copies gathered goes.
        if (!whole) {
            for (Copy& copy : disk.copies) {
                if (copy.file)
                    copy.file->Abort();
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            disk.finished = next;
        }
        changed.notify_all();
    }
}

// False when the file was given up or the writers stopped before its end.
bool DiskWriters::Impl::WriteFile(Disk& disk, quint64 current)
{
    for (qint64 k = 0;; ++k) {
        unsigned n;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stop || abandoned == current || posted > k; });
            if (stop || abandoned == current)
                return false;
            n = sizes[k % kSlots];
        }
        const char* piece = slots.get() + size_t(k % kSlots) * kSharedPiece;
        for (Copy& copy : disk.copies) {
            if (copy.file)
                Try(copy, [&] { n > 0 ? copy.file->Write(piece, n) : copy.file->Flush(); });
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            disk.done = k + 1;
        }
        changed.notify_all();
        if (n == 0)
            return true;
    }
}

template <class Step>
void DiskWriters::Impl::Try(Copy& copy, Step&& step)
{
    try {
        step();
    } catch (const CFileException& error) {
        copy.file = nullptr;
        const std::lock_guard<std::mutex> lock(mutex);
        failures.emplace_back(copy.index, error);
    }
}

namespace {

// The live copies by disk; one group when they are all on one.
std::vector<std::vector<qsizetype>> ByDisk(const QList<CFile*>& copies)
{
    std::vector<std::pair<quint64, std::vector<qsizetype>>> disks;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        if (!copies[i])
            continue;
        const quint64 device = copies[i]->Device();
        auto it = std::find_if(disks.begin(), disks.end(), [&](const auto& d) { return d.first == device; });
        if (it == disks.end() || device == 0)
            disks.push_back({device, {i}});
        else
            it->second.push_back(i);
    }
    std::vector<std::vector<qsizetype>> groups;
    for (auto& disk : disks)
        groups.push_back(std::move(disk.second));
    return groups;
}

CContentHash::Digest AtOnce(DiskWriters::Impl& writers, CFile& source, QList<CFile*>& copies, CContentHash& hash,
                            const QByteArray& head, const std::function<void(unsigned)>& read, const Failed& failed)
{
    std::vector<std::pair<qsizetype, CFileException>> failures;
    // True while the card is to be read on.
    const auto tell = [&] {
        bool readOn = true;
        for (const auto& [i, error] : failures) {
            CFile* copy = copies[i];
            copies[i] = nullptr;
            copy->Abort();
            readOn = failed(i, error) && readOn;
        }
        failures.clear();
        return readOn;
    };
    // Unless the file ends whole, the writers let go of its copies before
    // this returns or throws: their owners may be gone next.
    bool whole = false;
    const auto letGo = qScopeGuard([&] {
        if (!whole)
            writers.Abandon();
    });
    for (qint64 k = 0;; ++k) {
        char* const slot = writers.SlotFor(k, &failures);
        if (!tell())
            break;
        unsigned n = 0;
        if (k == 0 && !head.isEmpty()) {
            n = unsigned(qMin(head.size(), qsizetype(kSharedPiece)));
            std::memcpy(slot, head.constData(), n);
        } else {
            n = source.Read(slot, kSharedPiece);
        }
        hash.Update(slot, n);
        writers.Post(k, n);
        if (n == 0) {
            writers.WaitDone(k + 1, &failures);
            whole = true;
            tell();
            break;
        }
        if (read)
            read(n);
    }
    return hash.Final();
}

}  // namespace

CContentHash::Digest ReadHashWrite(CFile& source, QList<CFile*>& copies, CContentHash& hash, char* buffer,
                                   unsigned size, const std::function<void(unsigned)>& read, const Failed& failed,
                                   DiskWriters* writers, const QByteArray& head)
{
    hash.Reset();
    // A smaller file is only gathered in memory until it is named: nothing to
    // wait for that writers could share.
    if (source.OpenedStatus().m_size >= qint64(CFile::kDirectWritePiece)) {
        const std::vector<std::vector<qsizetype>> disks = ByDisk(copies);
        if (disks.size() > 1) {
            DiskWriters once;
            DiskWriters& kept = writers ? *writers : once;
            if (!kept.d)
                kept.d = std::make_unique<DiskWriters::Impl>();
            kept.d->Begin(disks, copies, source.GetFilePath());
            return AtOnce(*kept.d, source, copies, hash, head, read, failed);
        }
    }
    return InTurn(source, copies, hash, buffer, size, head, read, failed);
}
