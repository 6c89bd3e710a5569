/*
 * Turns the atomic byte count and the current file's name into one cached line of text; the mutex
 * guards only the name.
 */
#include "copy/CommandProgress.h"

#include "filesystem/NativeName.h"

CommandProgress::CommandProgress(qint64 totalBytes) : m_rate(totalBytes)
{
    m_clock.start();
}

void CommandProgress::FileStarted(const QString& name)
{
    const QMutexLocker lock(&m_nameMutex);
    m_name = name;
}

QString CommandProgress::Line(bool now)
{
    const qint64 at = m_clock.elapsed();
    // m_madeAt starts at -250, so even a first call at 0 ms builds a line.
    if (!now && at - m_madeAt < kEveryMs)
        return m_line;
    m_madeAt = at;
    m_rate.AddSample(at, m_done.load(std::memory_order_relaxed));
    QString name;
    {
        const QMutexLocker lock(&m_nameMutex);
        name = m_name;
    }
    m_line = name.isEmpty() ? QString() : ProgressLine::Text(NativeName::Display(name), m_rate);
    return m_line;
}
