#include "copyengine/ReadHashWrite.h"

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
constexpr unsigned kSharedPiece = 1u << 20;

// One writer thread for the copies on each disk. The calling thread reads
// piece k into slot k % 2 while the writers write piece k - 1 from the other;
// it reads into a slot again only once every writer is done with it. Each
// copy gathers in a buffer of its own; its writer flushes it after the last
// piece, so that nothing gathered is left unwritten when it ends. A copy whose
// write fails is written no more by its writer and told to the calling
// thread, which hands it to `failed`.
class Writers {
public:
    Writers(const std::vector<std::vector<qsizetype>>& disks, const QList<CFile*>& copies, const QString& source)
        : m_slots(new char[2 * size_t(kSharedPiece)])
    {
        m_disks.reserve(disks.size());
        for (const std::vector<qsizetype>& indices : disks) {
            auto disk = std::make_unique<Disk>();
            for (qsizetype i : indices)
                disk->copies.push_back({i, copies[i]});
            m_disks.push_back(std::move(disk));
        }
        try {
            for (const auto& disk : m_disks)
                disk->thread = std::thread([this, d = disk.get()] { Write(*d); });
        } catch (const std::system_error& error) {
            // Those started are stopped, with the copies they took: the
            // file is copied nowhere and the command ends on it.
            Stop();
            CFileException::ThrowOsError(error.code().value(), source);
        }
    }

    // Stops the writers where they are: their unfinished copies are dropped,
    // never to be named.
    ~Writers() { Stop(); }

    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (const auto& disk : m_disks) {
            if (disk->thread.joinable())
                disk->thread.join();
        }
    }

    // The slot piece `k` is read into, once every writer is done with what
    // it held before. The failures told meanwhile go into *failures.
    char* SlotFor(qint64 k, std::vector<std::pair<qsizetype, CFileException>>* failures)
    {
        WaitDone(k - 1, failures);
        return m_slots.get() + size_t(k % 2) * kSharedPiece;
    }

    // Piece `k`, `n` bytes of its slot; none: the file's end.
    void Post(qint64 k, unsigned n)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_sizes[k % 2] = n;
            m_posted = k + 1;
        }
        m_changed.notify_all();
    }

    // Every writer has written the first `count` pieces.
    void WaitDone(qint64 count, std::vector<std::pair<qsizetype, CFileException>>* failures)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] {
            for (const auto& disk : m_disks) {
                if (disk->done < count)
                    return false;
            }
            return true;
        });
        for (auto& failure : m_failures)
            failures->push_back(std::move(failure));
        m_failures.clear();
    }

private:
    struct Copy {
        qsizetype index;
        CFile* file;  // null once it failed
    };
    struct Disk {
        std::vector<Copy> copies;
        qint64 done = 0;  // pieces written
        std::thread thread;
    };

    void Write(Disk& disk)
    {
        bool ended = false;
        for (qint64 k = 0; !ended; ++k) {
            unsigned n;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_posted > k; });
                if (m_stop)
                    break;
                n = m_sizes[k % 2];
            }
            const char* piece = m_slots.get() + size_t(k % 2) * kSharedPiece;
            for (Copy& copy : disk.copies) {
                if (copy.file)
                    Try(copy, [&] { n > 0 ? copy.file->Write(piece, n) : copy.file->Flush(); });
            }
            ended = n == 0;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                disk.done = k + 1;
            }
            m_changed.notify_all();
        }
        // Stopped before the end: what this thread's buffer holds of them
        // goes with it.
        if (!ended) {
            for (Copy& copy : disk.copies) {
                if (copy.file)
                    copy.file->Abort();
            }
        }
    }

    template <class Step>
    void Try(Copy& copy, Step&& step)
    {
        if (!copy.file)
            return;
        try {
            step();
        } catch (const CFileException& error) {
            copy.file = nullptr;
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failures.emplace_back(copy.index, error);
        }
    }

    std::unique_ptr<char[]> m_slots;
    std::vector<std::unique_ptr<Disk>> m_disks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_posted = 0;
    unsigned m_sizes[2] = {0, 0};
    bool m_stop = false;
    std::vector<std::pair<qsizetype, CFileException>> m_failures;
};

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

CContentHash::Digest AtOnce(CFile& source, QList<CFile*>& copies, const std::vector<std::vector<qsizetype>>& disks,
                            CContentHash& hash, const QByteArray& head, const std::function<void(unsigned)>& read,
                            const Failed& failed)
{
    Writers writers(disks, copies, source.GetFilePath());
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
                                   const QByteArray& head)
{
    hash.Reset();
    // A smaller file is only gathered in memory until it is named: nothing to
    // wait for that writers could share.
    if (source.OpenedStatus().m_size >= qint64(CFile::kDirectWritePiece)) {
        const std::vector<std::vector<qsizetype>> disks = ByDisk(copies);
        if (disks.size() > 1)
            return AtOnce(source, copies, disks, hash, head, read, failed);
    }
    return InTurn(source, copies, hash, buffer, size, head, read, failed);
}
