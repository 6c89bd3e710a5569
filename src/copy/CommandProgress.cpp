/*
 * Makes the progress line from the file name and byte count that the copy updates, feeding the
 * rate one sample each time the line is made anew.
 */
#include "copy/CommandProgress.h"

#include "filesystem/NativeName.h"

#include <QCoreApplication>

CommandProgress::CommandProgress(qint64 totalBytes) : m_total(totalBytes), m_rate(totalBytes)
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
    // m_madeAt starts at -250, so a first call at 0 ms gives 250, not below the limit, and makes
    // the line.
    if (!now && at - m_madeAt < kEveryMs)
        return m_line;
    m_madeAt = at;
    m_rate.AddSample(at, m_done.load(std::memory_order_relaxed));
    QString name;
    {
        const QMutexLocker lock(&m_nameMutex);
        name = m_name;
    }
    m_file = name.isEmpty() ? QString() : NativeName::Display(name);
    m_figures = name.isEmpty() ? QString() : ProgressLine::Figures(m_rate);
    m_line = name.isEmpty() ? QString() : QCoreApplication::translate("ProgressLine", "%1: %2").arg(m_file, m_figures);
    return m_line;
}
