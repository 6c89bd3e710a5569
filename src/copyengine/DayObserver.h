/*
 * Stands between the copy into a day folder and the observer of the whole copy, handing each call
 * on at once, on the thread it came on. Only the folder named in DestinationStopped is exchanged.
 */
#pragma once

#include "copyengine/CopyObserver.h"

#include <QString>

// Tells what a day folder's copy reports as it comes, but a stop as its
// checked destination's: that is the one that stopped.
class DayObserver final : public CopyObserver {
public:
    DayObserver(CopyObserver& observer, QString destination)
        : m_observer(observer), m_destination(std::move(destination))
    {
    }

    void SetRange(int count) override { m_observer.SetRange(count); }
    void SetPos(int position) override { m_observer.SetPos(position); }
    void SetPhase(CopyPhase phase, int total) override { m_observer.SetPhase(phase, total); }
    void SetDone(int done) override { m_observer.SetDone(done); }
    void ReportError(CopyError error, const QString& path) override { m_observer.ReportError(error, path); }
    // CopyObserver gives this method and others an empty body, so one added there and not handed
    // on here would be lost without a compile error.
    void LinkNotCopied(const QString& path) override { m_observer.LinkNotCopied(path); }
    void FileStarted(const QString& name, qint64 size) override { m_observer.FileStarted(name, size); }
    void BytesDone(qint64 bytes) override { m_observer.BytesDone(bytes); }
    void DestinationStopped(const QString&, const CFileException* error) override
    {
        // With "d:\Photos" as m_destination, a stop in "d:\Photos\2026-12-30" is told as one of
        // "d:\Photos". The error goes on as it is, null included.
        m_observer.DestinationStopped(m_destination, error);
    }
    void SourceCopied(const QString& path, const CFileStatus& status) override
    {
        m_observer.SourceCopied(path, status);
    }
    void CopyChecked(const CheckedCopy& copy) override { m_observer.CopyChecked(copy); }
    void FoundThere(const QString& path) override { m_observer.FoundThere(path); }
    bool StopRequested() override { return m_observer.StopRequested(); }

private:
    // Not owned: it must outlive this object.
    CopyObserver& m_observer;
    const QString m_destination;
};
