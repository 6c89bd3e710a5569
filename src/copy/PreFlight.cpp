/*
 * Lists each source once, adds up per destination volume the room the copies need, and turns what
 * it finds into ready-made messages. The listing is kept in memory and compared with what each
 * destination already holds. The journal check and the room check run separately, so both
 * questions may be set at once; nothing is asked here.
 */
#include "copy/PreFlight.h"

#include "copy/ProgressLine.h"
#include "copy/SourceFiles.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/VolumeSpace.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>

#include <map>

namespace {

struct Volume {
    QStringList dests;
    qint64 needed = 0;
    qint64 free = 0;
};

}  // namespace

PreFlight CheckBeforeCopy(const QStringList& sources, const QStringList& dests)
{
    PreFlight result;
    QList<QList<SourceSize>> listed;
    for (const QString& source : sources) {
        listed.append(ListSourceSizes(source));
        for (const SourceSize& file : listed.last()) {
            ++result.files;
            result.bytes += file.size;
        }
    }

    // Volumes in the order their first destination is checked.
    std::map<Fs::VolumeId, Volume> volumes;
    QList<Fs::VolumeId> order;
    for (const QString& dest : dests) {
        const std::optional<Fs::VolumeId> id = Fs::VolumeOf(dest);
        const std::optional<qint64> free = Fs::FreeSpace(dest);
        if (!id || !free)
            continue;  // room not known: nothing to ask
        // An unknown block size counts as 1, which leaves sizes unrounded; the lower bound also
        // keeps the rounding below from dividing by zero.
        const qint64 block = qMax<qint64>(1, Fs::BlockSize(dest).value_or(1));
        QHash<QString, qint64> there;
        for (const SourceSize& file : ListSourceSizes(dest, FolderLinks::followed))
            there.insert(file.name, file.size);
        // A second destination on the same volume finds the entry already there: its needs are
        // added to the same sum, while the free room is taken only once.
        auto [it, added] = volumes.try_emplace(*id);
        if (added) {
            it->second.free = *free;
            order.append(*id);
        }
        Volume& volume = it->second;
        volume.dests.append(NativeName::Display(dest));
        for (const QList<SourceSize>& files : listed) {
            for (const SourceSize& file : files) {
                if (!there.isEmpty()) {
                    // A file of the same name but another size counts in full; the room the old
                    // one takes is not deducted.
                    const auto same = there.constFind(file.name);
                    if (same != there.cend() && *same == file.size)
                        continue;
                }
                // Rounds up to whole blocks: with blocks of 4096, 5000 bytes give 9095 / 4096 = 2
                // blocks, so 8192. An empty file adds nothing.
                volume.needed += (file.size + block - 1) / block * block;
            }
        }
    }
    for (const QString& dest : dests) {
        // Destinations skipped above for want of a known room are still checked here. The first
        // error ends the loop, so one destination is named at most.
        if (const int err = Fs::TemporariesUnknownAfterACrash(dest)) {
            const QString cause = CFileException(CFileException::OsErrorToCause(err), err, Fs::JournalFolder())
                                      .GetErrorMessage();
            //: %1 says why, as a whole sentence; %2 is the destination folder.
            result.noJournal = QCoreApplication::translate("CopyCommand", "The list of unfinished copies cannot be kept: %1 "
                                                           "A copy cut off may leave hidden files in %2.")
                                   .arg(cause, NativeName::Display(dest));
            result.journalQuestion = result.noJournal + QLatin1Char(' ')
                + QCoreApplication::translate("CopyCommand", "Copy anyway?");
            break;
        }
    }
    for (Fs::VolumeId id : order) {
        const Volume& volume = volumes.at(id);
        if (volume.needed <= volume.free)
            continue;
        const QString where = volume.dests.join(QStringLiteral(", "));
        result.shortOfRoom = QCoreApplication::translate("CopyCommand", "%1 needs %2, but only %3 is free there.")
                                 .arg(where, ProgressLine::DataSize(volume.needed), ProgressLine::DataSize(volume.free));
        result.question = QCoreApplication::translate("CopyCommand", "%1 needs %2, but only %3 is free there. Copy anyway?")
                              .arg(where, ProgressLine::DataSize(volume.needed), ProgressLine::DataSize(volume.free));
        break;
    }
    return result;
}
