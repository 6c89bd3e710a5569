/*
 * Runs a queue of small-file copies shared by two threads: a worker started in the constructor,
 * and the thread that calls Take(). Both claim jobs under one mutex and release it while they
 * copy, each with its own buffer and hash. The worker goes from the oldest job onwards; the taker
 * makes the front job if it is unclaimed, otherwise the newest unclaimed one. Results leave
 * strictly in the order they were added, with failures stored in them.
 */
#include "copyengine/MadeAhead.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

MadeAhead::MadeAhead(const CFolderCache& folders)
{
    m_worker.folders.Share(folders);
    m_taker.folders.Share(folders);
    m_worker.thread = std::thread([this] { Work(m_worker); });
}

MadeAhead::~MadeAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_jobAdded.notify_one();
    m_worker.thread.join();
}

void MadeAhead::Add(const CFileFind::Upcoming& entry, const QString& destPath)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({entry, destPath, false, nullptr});
        wake = m_workerWaiting;
    }
    ++m_queued;
    if (wake)
        m_jobAdded.notify_one();
}

// At least one job must be queued, since the front is read without a check for an empty queue.
std::unique_ptr<MadeAhead::Made> MadeAhead::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_jobs.front().made) {
        if (!m_jobs.front().claimed) {
            MakeJob(m_taker, m_firstJob, lock);
            continue;
        }
        const auto newest = std::find_if(m_jobs.rbegin(), m_jobs.rend(), [](const Job& job) { return !job.claimed; });
        // Every job is claimed, the front one by the worker, so waiting is all that is left.
        if (newest == m_jobs.rend()) {
            m_takerWaiting = true;
            m_jobMade.wait(lock, [this] { return m_jobs.front().made != nullptr; });
            m_takerWaiting = false;
            break;
        }
        // The reverse position becomes a job number: with three jobs queued from number 5 and the
        // last unclaimed, the distance is 3, giving 5 + 3 - 1 = 7.
        MakeJob(m_taker, m_firstJob + quint64(std::distance(newest, m_jobs.rend()) - 1), lock);
    }
    std::unique_ptr<Made> made = std::move(m_jobs.front().made);
    m_jobs.pop_front();
    ++m_firstJob;
    --m_queued;
    return made;
}

void MadeAhead::Work(Worker& worker)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Otherwise the unsigned difference below would wrap.
        m_nextJob = std::max(m_nextJob, m_firstJob);  // the taker may have made and taken those before
        while (m_nextJob < m_firstJob + m_jobs.size() && m_jobs[size_t(m_nextJob - m_firstJob)].claimed)
            ++m_nextJob;
        if (m_stop)
            return;
        if (m_nextJob == m_firstJob + m_jobs.size()) {
            m_workerWaiting = true;
            // A spurious wake-up does no harm, as the loop looks at everything again.
            m_jobAdded.wait(lock);
            m_workerWaiting = false;
            continue;
        }
        MakeJob(worker, m_nextJob, lock);
        if (m_takerWaiting && m_jobs.front().made)
            m_jobMade.notify_one();
    }
}

void MadeAhead::MakeJob(Worker& worker, quint64 number, std::unique_lock<std::mutex>& lock)
{
    // Jobs are added behind and taken in front once made: this one stays
    // where it is while it is made.
    Job& job = m_jobs[size_t(number - m_firstJob)];
    job.claimed = true;
    lock.unlock();
    auto made = std::make_unique<Made>();
    Make(worker, job, *made);
    lock.lock();
    // The index is worked out anew, because the taker may have removed jobs in front meanwhile.
    m_jobs[size_t(number - m_firstJob)].made = std::move(made);
}

// The steps of the folder copy's own, up to the naming; each failure kept
// for the folder copy to tell in its turn.
void MadeAhead::Make(Worker& worker, const Job& job, Made& made)
{
    using Outcome = Made::Outcome;
    try {
        if (!made.source.Open(job.entry, CFile::modeRead | CFile::shareDenyWrite)) {
            made.outcome = Outcome::sourceFailed;
            return;
        }
        if (made.source.OpenedStatus().m_size > kMaxSize)
            return;  // notMade
        if (!made.dest.OpenNewInFolder(job.destPath, worker.folders)) {
            // With EXDEV the folder copy makes the file itself instead of reporting an error.
            made.outcome = errno == EXDEV ? Outcome::notMade : Outcome::destFailed;
            return;
        }
        worker.hash.Reset();
        for (;;) {
            const unsigned read = made.source.Read(worker.buffer, sizeof worker.buffer);
            worker.hash.Update(worker.buffer, read);
            made.dest.Write(worker.buffer, read);
            if (read == 0)
                break;
            made.bytes += read;
        }
        if (made.source.HasChanged()) {
            made.dest.Abort();
            made.outcome = Outcome::changed;
            return;
        }
        made.digest = worker.hash.Final();
        made.dest.Flush();
        made.outcome = Outcome::ready;
    } catch (...) {
        // Nothing may escape here: on the worker thread it would end the program. NameMadeAhead()
        // rethrows it in the file's turn.
        made.dest.Abort();
        made.error = std::current_exception();
        made.outcome = Outcome::thrown;
    }
}
