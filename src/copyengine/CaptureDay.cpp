#include "copyengine/CaptureDay.h"

#include <QDateTime>

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <optional>
#include <string>

namespace {

// No value of a date is longer; a longer one is no date.
constexpr long kLongestValue = 32;

QString DayName(const QDate& date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// The number the digits at `at` spell, or -1 where one is not a digit.
int Digits(const std::string& text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "2026:12:30 23:59:58", as Exif writes a moment; dashes pass too.
std::optional<QDateTime> ExifMoment(const std::string& text)
{
    if (text.size() < 19)
        return std::nullopt;
    const QDate date(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    const QTime time(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
    if (!date.isValid() || !time.isValid() || date.year() < 1900 || date.year() > 2999)
        return std::nullopt;
    return QDateTime(date, time);
}

// "+09:00" or "-05:30": seconds east of UTC.
std::optional<int> ExifOffset(const std::string& text)
{
    if (text.size() < 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return std::nullopt;
    const int hours = Digits(text, 1, 2);
    const int minutes = Digits(text, 4, 2);
    if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59)
        return std::nullopt;
    return (text[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

std::optional<std::string> ExifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->typeId() != Exiv2::asciiString || found->size() > kLongestValue)
        return std::nullopt;
    return found->toString();
}

std::optional<QDate> ExifDay(const QByteArray& head)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // What the library says of a broken file is no message to the user,
        // and its XMP parser is to be set up once before threads use it.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
    // Whatever the bytes hold, the library's failures end here: no day.
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(head.constData()), long(head.size()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const std::optional<std::string> taken = ExifText(exif, "Exif.Photo.DateTimeOriginal");
        const std::optional<QDateTime> moment = taken ? ExifMoment(*taken) : std::nullopt;
        if (!moment)
            return std::nullopt;
        const std::optional<std::string> offsetText = ExifText(exif, "Exif.Photo.OffsetTimeOriginal");
        const std::optional<int> offset = offsetText ? ExifOffset(*offsetText) : std::nullopt;
        if (!offset)
            return moment->date();
        const QDateTime there(moment->date(), moment->time(), Qt::OffsetFromUTC, *offset);
        return there.toLocalTime().date();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

QString CaptureDay(const QByteArray& head, qint64 modifiedNs)
{
    if (const std::optional<QDate> day = head.isEmpty() ? std::nullopt : ExifDay(head))
        return DayName(*day);
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000);
    return DayName(modified.date());
}
