#pragma once

// The line under the progress bar for a whole Copy command: the file being
// copied, bytes done of all bytes, speed and time left.
//
// CTransferRate estimates speed and time left from samples of the bytes done,
// taken a few times a second; it reads no clock itself. Speed is measured
// over the last ten seconds. Time left is given only once it means something:
// five seconds into the copy, after a megabyte, over three seconds of steady
// transfer. Three seconds without a byte make the copy stalled: no speed and
// no time left, rather than a speed that falls towards zero; once bytes move
// again, the measure starts afresh.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

class CTransferRate {
public:
    static constexpr qint64 windowMs = 10000;
    static constexpr qint64 stallMs = 3000;
    static constexpr qint64 speedAfterMs = 1000;     // of the measure
    static constexpr qint64 timeLeftAfterMs = 5000;  // of the copy
    static constexpr qint64 steadyMs = 3000;         // of the measure, for time left
    static constexpr qint64 timeLeftAfterBytes = 1000000;

    explicit CTransferRate(qint64 totalBytes = 0) : m_total(totalBytes) {}

    void SetTotal(qint64 totalBytes) { m_total = totalBytes; }
    // The bytes done so far at a time in milliseconds, of any clock that
    // never goes back. A sample older than the last one is ignored.
    void AddSample(qint64 msecs, qint64 bytesDone);

    qint64 TotalBytes() const { return m_total; }
    qint64 BytesDone() const { return m_samples.empty() ? 0 : m_samples.back().bytes; }
    bool IsStalled() const;
    std::optional<double> BytesPerSecond() const;
    std::optional<qint64> SecondsLeft() const;

private:
    struct Sample {
        qint64 msecs;
        qint64 bytes;
    };
    // The measure: the last sample at or before the window's start, and those
    // after it.
    std::deque<Sample> m_samples;
    qint64 m_total = 0;
    qint64 m_startMsecs = 0;
    qint64 m_startBytes = 0;
    qint64 m_lastMoveMsecs = 0;  // when bytes last moved
};

namespace ProgressLine {

// "IMG_0123.JPG: 1.2 GB of 31.2 GB, 95 MB/s, about 5 minutes left", in the
// default locale's numbers, with the parts not known left out, or
// "IMG_0123.JPG: 1.2 GB of 31.2 GB, stalled".
// The same without the file: "1.2 GB of 31.2 GB, 95 MB/s, about 5 minutes
// left", the line the progress window shows under the file's.
QString Figures(qint64 bytesDone, qint64 totalBytes, std::optional<double> bytesPerSecond,
                std::optional<qint64> secondsLeft, bool stalled);
QString Figures(const CTransferRate& rate);
QString Text(const QString& fileName, qint64 bytesDone, qint64 totalBytes, std::optional<double> bytesPerSecond,
             std::optional<qint64> secondsLeft, bool stalled);
QString Text(const QString& fileName, const CTransferRate& rate);

// Sizes as desktops show them, in units of 1000 ("1.2 GB"); a speed ("95 MB/s")
// keeps a decimal only below 10 of its unit.
QString DataSize(qint64 bytes);
QString Speed(double bytesPerSecond);

}  // namespace ProgressLine
