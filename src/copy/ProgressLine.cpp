/*
 * Keeps a sliding window of samples and composes the localized progress text from it. AddSample
 * alone changes the window; the other methods work out their answer from it on each call.
 * SecondsLeft relies on BytesPerSecond, which relies on IsStalled, so a stall takes away both
 * speed and time left.
 */
#include "copy/ProgressLine.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

void CTransferRate::AddSample(qint64 msecs, qint64 bytesDone)
{
    // The first sample is a baseline: bytes done by then count neither for the speed nor for the
    // megabyte needed before a time left is given.
    if (m_samples.empty()) {
        m_samples.push_back({msecs, bytesDone});
        m_startMsecs = m_lastMoveMsecs = msecs;
        m_startBytes = bytesDone;
        return;
    }
    const Sample last = m_samples.back();
    if (msecs < last.msecs)
        return;
    if (bytesDone != last.bytes) {
        // After a stall the measure starts again where the bytes moved on,
        // so that the stall does not linger in the speed.
        if (last.msecs - m_lastMoveMsecs >= stallMs) {
            // The last sample before the move becomes the new start. If bytes stood still from
            // 2000 to 6000 ms and move at 6200, the measure spans 200 ms, too short for a speed
            // yet.
            m_samples.clear();
            m_samples.push_back(last);
        }
        m_lastMoveMsecs = msecs;
    }
    // Overwriting within the same millisecond keeps the sample times strictly rising.
    if (msecs == last.msecs)
        m_samples.back().bytes = bytesDone;
    else
        m_samples.push_back({msecs, bytesDone});
    // Looks at the second sample, so that one at or before the window's start stays. At 12000 ms,
    // with samples at 1500, 1900 and 2100, only the first goes.
    while (m_samples.size() > 1 && m_samples[1].msecs <= msecs - windowMs)
        m_samples.pop_front();
}

bool CTransferRate::IsStalled() const
{
    // Measured up to the last sample, not to the present, so samples must keep coming while no
    // bytes move. A total of 0 counts as unknown; a finished copy is not stalled.
    return !m_samples.empty() && m_samples.back().msecs - m_lastMoveMsecs >= stallMs
        && (m_total <= 0 || BytesDone() < m_total);
}

std::optional<double> CTransferRate::BytesPerSecond() const
{
    if (m_samples.empty() || IsStalled())
        return std::nullopt;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 span = last.msecs - first.msecs;
    if (span < speedAfterMs)
        return std::nullopt;
    return std::max(0.0, double(last.bytes - first.bytes) * 1000.0 / double(span));
}

std::optional<qint64> CTransferRate::SecondsLeft() const
{
    const std::optional<double> speed = BytesPerSecond();
    if (!speed || *speed <= 0 || m_total <= 0 || BytesDone() >= m_total)
        return std::nullopt;
    const Sample& last = m_samples.back();
    // A stall resets the window but not the start values, so afterwards only the steady stretch
    // has to be met again.
    if (last.msecs - m_startMsecs < timeLeftAfterMs || last.msecs - m_samples.front().msecs < steadyMs
        || last.bytes - m_startBytes < timeLeftAfterBytes)
        return std::nullopt;
    return qint64(std::ceil(double(m_total - last.bytes) / *speed));
}

namespace ProgressLine {

QString DataSize(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString Speed(double bytesPerSecond)
{
    const qint64 bytes = qint64(std::llround(bytesPerSecond));
    int precision = 1;
    if (bytes > 0) {
        // From 9.95 on, one decimal would round to 10.0, so it is dropped: 9,960,000 gives power 2
        // and 9.96, shown as 10 MB/s. Zero is kept away from the logarithm.
        const int power = int(std::log10(double(bytes)) / 3);
        if (bytes / std::pow(1000.0, power) >= 9.95)
            precision = 0;
    }
    return QCoreApplication::translate("ProgressLine", "%1/s")
        .arg(QLocale().formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat));
}

QString Figures(qint64 bytesDone, qint64 totalBytes, std::optional<double> bytesPerSecond,
                std::optional<qint64> secondsLeft, bool stalled)
{
    const QString done = DataSize(bytesDone);
    const QString total = DataSize(totalBytes);
    if (stalled)
        return QCoreApplication::translate("ProgressLine", "%1 of %2, stalled").arg(done, total);
    if (!bytesPerSecond)
        return QCoreApplication::translate("ProgressLine", "%1 of %2").arg(done, total);
    const QString speed = Speed(*bytesPerSecond);
    if (!secondsLeft)
        return QCoreApplication::translate("ProgressLine", "%1 of %2, %3").arg(done, total, speed);
    const qint64 seconds = *secondsLeft;
    QString sentence;
    if (seconds < 60) {
        sentence = QCoreApplication::translate("ProgressLine", "%1 of %2, %3, less than a minute left");
    } else if (seconds < 100 * 60) {
        const int minutes = int(std::lround(double(seconds) / 60));
        sentence = minutes == 1
            ? QCoreApplication::translate("ProgressLine", "%1 of %2, %3, about %Ln minute left", nullptr, minutes)
            : QCoreApplication::translate("ProgressLine", "%1 of %2, %3, about %Ln minutes left", nullptr, minutes);
    } else {
        // Begins at 6000 seconds, 1.67 hours, which rounds to 2, so no singular is needed.
        const int hours = int(std::lround(double(seconds) / 3600));
        sentence =
            QCoreApplication::translate("ProgressLine", "%1 of %2, %3, about %Ln hours left", nullptr, hours);
    }
    return sentence.arg(done, total, speed);
}

QString Figures(const CTransferRate& rate)
{
    return Figures(rate.BytesDone(), rate.TotalBytes(), rate.BytesPerSecond(), rate.SecondsLeft(),
                   rate.IsStalled());
}

// Both values go in through one arg call, so a "%2" within a file name stays as it is.
QString Text(const QString& fileName, qint64 bytesDone, qint64 totalBytes, std::optional<double> bytesPerSecond,
             std::optional<qint64> secondsLeft, bool stalled)
{
    //: %1 is the name of the file being copied, %2 how far the copy has come.
    return QCoreApplication::translate("ProgressLine", "%1: %2")
        .arg(fileName, Figures(bytesDone, totalBytes, bytesPerSecond, secondsLeft, stalled));
}

QString Text(const QString& fileName, const CTransferRate& rate)
{
    return Text(fileName, rate.BytesDone(), rate.TotalBytes(), rate.BytesPerSecond(), rate.SecondsLeft(),
                rate.IsStalled());
}

}  // namespace ProgressLine
