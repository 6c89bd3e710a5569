/*
 * Loads and saves a table pairing drive letters with volumes, each entry with its Seen number,
 * beside one Clock value. Under the Drives group, each letter is a subgroup, and the volume's
 * bytes are percent-encoded so that they survive as text. Reading checks every entry again and
 * drops those that don't fit, while storing replaces the whole group.
 */
#include "filesystem/DriveTable.h"

#include "framework/UserSettings.h"

#include <QSet>
#include <QSettings>

#include <algorithm>

// The letters given to volumes, kept in the user's settings from one start
// to the next.

namespace DriveTable {
namespace {

const QString kDrivesGroup = QStringLiteral("Drives");
const QString kClockValue = QStringLiteral("Clock");
const QString kVolumeValue = QStringLiteral("Volume");
const QString kSeenValue = QStringLiteral("Seen");

}  // namespace

LetterMemory ReadLetterMemory()
{
    LetterMemory memory;
    const auto settings = UserSettings::Open();
    if (!settings || settings->status() != QSettings::NoError)
        return memory;
    settings->beginGroup(kDrivesGroup);
    memory.clock = settings->value(kClockValue).toULongLong();
    QSet<QByteArray> volumes;
    for (const QString& group : settings->childGroups()) {
        const QVariant volume = settings->value(group + QLatin1Char('/') + kVolumeValue);
        // A group name that isn't one character long becomes 0, which the range check below
        // rejects.
        const char letter = group.size() == 1 ? char(group.at(0).unicode()) : 0;
        // A missing volume value is an invalid QVariant, not a string, so its entry is skipped
        // too.
        if (letter < 'd' || letter > 'z' || volume.userType() != QMetaType::QString)
            continue;
        VolumeLetter entry{letter, QByteArray::fromPercentEncoding(volume.toString().toLatin1()),
                           settings->value(group + QLatin1Char('/') + kSeenValue).toULongLong()};
        // A volume keeps one letter: of two groups naming the same volume, the first in
        // childGroups order wins.
        if (entry.volume.isEmpty() || volumes.contains(entry.volume))
            continue;
        volumes.insert(entry.volume);
        memory.letters.append(entry);
    }
    std::sort(memory.letters.begin(), memory.letters.end(),
              [](const VolumeLetter& a, const VolumeLetter& b) { return a.letter < b.letter; });
    return memory;
}

void StoreLetterMemory(const LetterMemory& memory)
{
    // Not being able to store only means that the letters may differ next time.
    UserSettings::Update([&](QSettings& settings) {
        // Cleared first, or letters no longer in the memory would come back at the next read.
        settings.remove(kDrivesGroup);
        settings.beginGroup(kDrivesGroup);
        settings.setValue(kClockValue, memory.clock);
        for (const VolumeLetter& v : memory.letters) {
            const QString group(QLatin1Char(v.letter));
            settings.setValue(group + QLatin1Char('/') + kVolumeValue,
                              QString::fromLatin1(v.volume.toPercentEncoding("/=:@")));
            settings.setValue(group + QLatin1Char('/') + kSeenValue, v.seen);
        }
        settings.endGroup();
    });
}

}  // namespace DriveTable
