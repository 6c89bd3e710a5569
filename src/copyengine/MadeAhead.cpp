/*
 * Two threads work through one queue of file jobs under one mutex: the worker from the front, and
 * the thread calling Take on the front job or, while that is being made, from the back. A job is
 * claimed under the lock, made with the lock released, and its result stored under the lock again,
 * so no job is made twice and Take still returns results in the order of Add. Jobs go by a running
 * number, because their index shifts as earlier ones are taken.
 */
#include "copyengine/MadeAhead.h"

#include "copyengine/ReadHashWrite.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

MadeAhead::MadeAhead(const std::vector<const CFolderCache*>& folders)
{
    for (Worker* worker : {&m_worker, &m_taker}) {
        for (const CFolderCache* cache : folders) {
            worker->folders.push_back(std::make_unique<CFolderCache>());
            worker->folders.back()->Share(*cache);
        }
    }
    // Started last, once both folder lists are filled: the thread uses its own list without the
    // lock.
    m_worker.thread = std::thread([this] { Work(m_worker); });
}

MadeAhead::~MadeAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so that the worker cannot find it false and begin its wait after the
        // notification, which would leave the join hanging.
        m_stop = true;
    }
    m_jobAdded.notify_one();
    m_worker.thread.join();
}

void MadeAhead::Add(const CFileFind::Upcoming& entry, const QStringList& destPaths)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({entry, destPaths, false, nullptr});
        wake = m_workerWaiting;
    }
    ++m_queued;
    if (wake)
        m_jobAdded.notify_one();
}

// Needs at least one job queued, as the front is read without asking whether there is one.
std::unique_ptr<MadeAhead::Made> MadeAhead::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_jobs.front().made) {
        if (!m_jobs.front().claimed) {
            MakeJob(m_taker, m_firstJob, lock);
            continue;
        }
        const auto newest = std::find_if(m_jobs.rbegin(), m_jobs.rend(), [](const Job& job) { return !job.claimed; });
        if (newest == m_jobs.rend()) {
            m_takerWaiting = true;
            m_jobMade.wait(lock, [this] { return m_jobs.front().made != nullptr; });
            m_takerWaiting = false;
            break;
        }
        // The distance from a reverse iterator to the end is the index plus one: with five jobs,
        // m_firstJob 10 and the last one unclaimed, it is 5, giving job 14.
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
        // Left behind m_firstJob, the unsigned subtraction below would wrap to a huge index.
        m_nextJob = std::max(m_nextJob, m_firstJob);  // the taker may have made and taken those before
        while (m_nextJob < m_firstJob + m_jobs.size() && m_jobs[size_t(m_nextJob - m_firstJob)].claimed)
            ++m_nextJob;
        if (m_stop)
            return;
        if (m_nextJob == m_firstJob + m_jobs.size()) {
            m_workerWaiting = true;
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
    // Indexed afresh, since the front may have moved meanwhile: job 7 is at index 2 while
    // m_firstJob is 5, and at index 0 once two are taken.
    m_jobs[size_t(number - m_firstJob)].made = std::move(made);
}

// The steps of the folder copy's own, up to the naming. Whatever goes wrong
// leaves the file to the folder copy, which then meets it in its turn.
void MadeAhead::Make(Worker& worker, const Job& job, Made& made)
{
    auto discard = [&made] {
        for (auto& copy : made.copies) {
            if (copy)
                copy->Abort();
        }
        made.outcome = Made::Outcome::notMade;
    };
    try {
        if (!made.source.Open(job.entry, CFile::modeRead | CFile::shareDenyWrite)
            || made.source.OpenedStatus().m_size > kMaxSize)
            return;
        QList<CFile*> copies;
        made.copies.resize(size_t(job.destPaths.size()));
        for (qsizetype i = 0; i < job.destPaths.size(); ++i) {
            if (job.destPaths[i].isEmpty()) {
                // The null holds the place, so that index i means the same destination in the
                // paths, the copies and the worker's folders.
                copies.append(nullptr);
                continue;
            }
            made.copies[size_t(i)] = std::make_unique<CFile>();
            if (!made.copies[size_t(i)]->OpenNewInFolder(job.destPaths[i], *worker.folders[size_t(i)]))
                return discard();
            copies.append(made.copies[size_t(i)].get());
        }
        bool failed = false;
        made.digest = ReadHashWrite(
            made.source, copies, worker.hash, worker.buffer, sizeof worker.buffer,
            [&made](unsigned n) { made.bytes += n; }, [&failed](qsizetype, const CFileException&) {
                failed = true;
                return false;  // discarded whole
            });
        if (failed)
            return discard();
        if (made.source.HasChanged()) {
            discard();
            // Set after discard, which resets the outcome to notMade.
            made.outcome = Made::Outcome::changed;
            return;
        }
        for (auto& copy : made.copies) {
            if (copy)
                copy->Flush();
        }
        made.outcome = Made::Outcome::ready;
    } catch (...) {
        // A failed flush ends here too; an exception leaving the worker's thread function would
        // terminate the program.
        discard();
    }
}
