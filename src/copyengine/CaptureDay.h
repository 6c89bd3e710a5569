#pragma once

// The day a card file was taken on, for a folder for each day: "2026-12-30".

#include <QByteArray>
#include <QString>

// How many of a file's first bytes the day is read from: where cameras put
// the Exif of a JPEG or of a raw file.
constexpr qsizetype kCaptureDayHead = 256 * 1024;

// The day in `head`, the first bytes of the file, by its Exif
// DateTimeOriginal: the day on the camera's clock, or, where the file gives
// that clock's offset from UTC, the day of that moment in local time. A file
// without one, or whose Exif is broken, cut short or not a date of the years
// 1900 to 2999, takes the local day of `modifiedNs`, its modification time
// (nanoseconds since the epoch). Never throws; the name holds digits and
// dashes only.
QString CaptureDay(const QByteArray& head, qint64 modifiedNs);
