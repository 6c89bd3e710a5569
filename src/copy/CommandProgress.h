#pragma once

// How far a whole Copy command has come, across its folder pairs and their
// progress windows: the file being copied, bytes done of all bytes, speed and
// time left. The copy adds to it on its thread; the progress window reads the
// line on the user-interface thread.

#include "copy/ProgressLine.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <atomic>

class CommandProgress {
public:
    explicit CommandProgress(qint64 totalBytes);

    void SetTotal(qint64 totalBytes)
    {
        m_rate.SetTotal(totalBytes);
        m_total.store(totalBytes, std::memory_order_relaxed);
    }

    // From the copy.
    void FileStarted(const QString& name);
    void Add(qint64 bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }

    // On the user-interface thread: the line as it stands, made anew at most a
    // few times a second unless `now` asks for it at once; then its two
    // parts, the file's name and the figures, as it was last made.
    QString Line(bool now = false);
    const QString& FileName() const { return m_file; }
    const QString& Figures() const { return m_figures; }
    // Bytes done and of all bytes, on any thread.
    qint64 Done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 Total() const { return m_total.load(std::memory_order_relaxed); }

private:
    static constexpr qint64 kEveryMs = 250;

    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    QMutex m_nameMutex;
    QString m_name;
    QElapsedTimer m_clock;
    CTransferRate m_rate;
    qint64 m_madeAt = -kEveryMs;
    QString m_line;
    QString m_file;
    QString m_figures;
};
