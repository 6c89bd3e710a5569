#pragma once

// Small files copied ahead on a second thread while the folder copy names
// the ones before them: the card's file opened, read and fingerprinted, its
// copy written unnamed. For a folder of thousands of small files the kernel's
// work on each file is most of the time, and two cores share it: the folder
// copy's thread makes files too while it would wait. Nothing is decided
// here: the folder copy takes each file in name order and names it, or tells
// what went wrong with it, as if it had made it itself.

#include "filesystem/ContentHash.h"
#include "filesystem/FileSystem.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MadeAhead {
public:
    // Larger files are left to the folder copy: their bytes, not the work
    // per file, take the time. A file made here is gathered whole in memory
    // and written in one call when it is flushed: it is never one written
    // straight to the disk in pieces, nor one that writer threads share
    // (ReadHashWrite), which the thread that makes it could not wait for.
    static constexpr qint64 kMaxSize = 1 << 20;
    static_assert(kMaxSize < qint64(CFile::kDirectWritePiece), "a file made ahead is gathered whole");

    struct Made {
        enum class Outcome {
            ready,    // written, for the folder copy to name
            notMade,  // to be copied by the folder copy, as any file: it
                      // meets whatever went wrong here itself and tells it
            changed,  // the card's file changed while it was read
        };
        Outcome outcome = Outcome::notMade;
        CFile source;  // open still: a name found taken is compared with it
        // One a destination, written and unnamed when ready; null for a
        // destination not written to.
        std::vector<std::unique_ptr<CFile>> copies;
        qint64 bytes = 0;  // read from the card
        CContentHash::Digest digest;
    };

    // Writes into the destination folders that `folders` have open, one
    // each.
    explicit MadeAhead(const std::vector<const CFolderCache*>& folders);
    ~MadeAhead();  // waits for the files at hand; what was not taken is discarded
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;

    // The entry must stay valid until its file is taken or this ends. One
    // path a destination, in the order of the folders; empty for one not to
    // be written to.
    void Add(const CFileFind::Upcoming& entry, const QStringList& destPaths);
    qsizetype Queued() const { return m_queued; }
    // The oldest file added, once made. While it is being made, this thread
    // makes the newest one nobody has taken up, rather than wait.
    std::unique_ptr<Made> Take();

private:
    struct Job {
        CFileFind::Upcoming entry;
        QStringList destPaths;
        bool claimed = false;
        std::unique_ptr<Made> made;
    };
    // Each thread's own: it shares only the open folder.
    struct Worker {
        std::vector<std::unique_ptr<CFolderCache>> folders;
        CContentHash hash;
        char buffer[4096];
        std::thread thread;
    };

    void Work(Worker& worker);
    // The job `number`, made by `worker` with the lock let go meanwhile.
    void MakeJob(Worker& worker, quint64 number, std::unique_lock<std::mutex>& lock);
    static void Make(Worker& worker, const Job& job, Made& made);

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::condition_variable m_jobMade;
    std::deque<Job> m_jobs;
    quint64 m_firstJob = 0;  // the number of the job in front
    quint64 m_nextJob = 0;   // no job before it is left to make
    bool m_workerWaiting = false;
    bool m_takerWaiting = false;
    bool m_stop = false;
    qsizetype m_queued = 0;  // added and not taken, as the taking thread counts
    Worker m_worker;
    Worker m_taker;  // its thread is the one that takes
};
