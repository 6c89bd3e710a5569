#include "filesystem/JournalEntries.h"

#include "filesystem/Fd.h"
#include "filesystem/TemporaryFiles.h"

#include <cerrno>
#include <mutex>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

constexpr qsizetype kMostJournal = 64 << 20;

// A native path as the program writes one: absolute, each component a name.
bool IsPlainPath(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0') || path.size() < 2)
        return false;
    for (const QByteArray& component : path.mid(1).split('/')) {
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    return true;
}

QByteArray FolderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

const char* Leaf(const QByteArray& path)
{
    return path.constData() + path.lastIndexOf('/') + 1;
}

bool Decoded(const QByteArray& encoded, QByteArray* path)
{
    *path = QByteArray::fromPercentEncoding(encoded);
    return IsPlainPath(*path);
}

// "made DEV INO MTIME PATH"
bool ParseMade(const QByteArray& rest, JournalEntries::Reservation* made)
{
    const QList<QByteArray> fields = rest.split(' ');
    bool ok[3] = {false, false, false};
    if (fields.size() != 4)
        return false;
    made->device = fields[0].toULongLong(&ok[0]);
    made->inode = fields[1].toULongLong(&ok[1]);
    made->mtime = fields[2].toLongLong(&ok[2]);
    made->made = true;
    return ok[0] && ok[1] && ok[2] && Decoded(fields[3], &made->path);
}

JournalEntries::Reservation* Find(JournalEntries& journal, const QByteArray& path)
{
    for (auto it = journal.reservations.rbegin(); it != journal.reservations.rend(); ++it) {
        if (it->path == path && !it->taken)
            return &*it;
    }
    return nullptr;
}

bool ParseLine(const QByteArray& line, JournalEntries& journal)
{
    QByteArray path;
    if (line.startsWith('/'))
        return Decoded(line, &path) && (journal.temporaries.append(path), true);
    if (line.startsWith("folder "))
        return Decoded(line.mid(7), &path) && (journal.folders.insert(path), true);
    if (line.startsWith("reserved ")) {
        // "reserved SECONDS PATH"; an older journal's has no time.
        const QByteArray rest = line.mid(9);
        const qsizetype space = rest.startsWith('/') ? -1 : rest.indexOf(' ');
        bool timed = space < 0;
        const qint64 noted = space < 0 ? 0 : rest.left(space).toLongLong(&timed);
        if (!timed || !Decoded(rest.mid(space + 1), &path))
            return false;
        journal.reservations.append({path, noted});
        return true;
    }
    if (line.startsWith("made ")) {
        JournalEntries::Reservation made;
        JournalEntries::Reservation* noted = ParseMade(line.mid(5), &made) ? Find(journal, made.path) : nullptr;
        if (!noted || noted->made)
            return false;
        *noted = made;
        return true;
    }
    if (line.startsWith("taken ")) {
        // One with no reservation before it went on into the next journal
        // (the last one full): nothing to act on.
        if (!Decoded(line.mid(6), &path))
            return false;
        if (JournalEntries::Reservation* noted = Find(journal, path))
            noted->taken = true;
        return true;
    }
    return false;
}

// The folder of an entry, opened without following a link at its end; -1
// with errno set.
int OpenEntryFolder(const QByteArray& path)
{
    return ::open(FolderOf(path).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

namespace {

std::mutex g_reservingMutex;
QSet<QByteArray> g_reserving;

}  // namespace

Reserving::Reserving(const QByteArray& path) : m_path(path)
{
    const std::lock_guard<std::mutex> lock(g_reservingMutex);
    g_reserving.insert(m_path);
}

Reserving::~Reserving()
{
    const std::lock_guard<std::mutex> lock(g_reservingMutex);
    g_reserving.remove(m_path);
}

bool IsBeingReserved(const QByteArray& path)
{
    const std::lock_guard<std::mutex> lock(g_reservingMutex);
    return g_reserving.contains(path);
}

bool JournalEntries::InWrittenFolder(const QByteArray& path) const
{
    return folders.contains(FolderOf(path));
}

bool JournalEntries::IsPending(const QByteArray& path) const
{
    for (const Reservation& reservation : reservations) {
        if (reservation.path == path && !reservation.taken)
            return true;
    }
    return false;
}

JournalEntries ParseJournal(const QByteArray& content)
{
    JournalEntries journal;
    QList<QByteArray> lines = content.split('\n');
    // The last line ends with the journal: anything after the last line
    // break is a line cut short.
    if (!lines.isEmpty() && !lines.last().isEmpty())
        journal.cutShort = true;
    lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        if (!ParseLine(line, journal))
            journal.wellFormed = false;
    }
    return journal;
}

QByteArray FolderLine(const QByteArray& folder)
{
    return "folder " + folder.toPercentEncoding("/") + '\n';
}

QByteArray ReservedLine(const QByteArray& path, qint64 now)
{
    return "reserved " + QByteArray::number(now) + ' ' + path.toPercentEncoding("/") + '\n';
}

QByteArray MadeLine(const QByteArray& path, quint64 device, quint64 inode, qint64 mtime)
{
    return "made " + QByteArray::number(device) + ' ' + QByteArray::number(inode) + ' ' + QByteArray::number(mtime)
        + ' ' + path.toPercentEncoding("/") + '\n';
}

int OpenJournalToRead(const char* path)
{
    Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return -1;
    return fd.release();
}

QByteArray ReadJournal(int fd)
{
    QByteArray content;
    char buffer[16384];
    for (off_t at = 0; content.size() < kMostJournal;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(buffer, n);
        at += n;
    }
    return content;
}

Outcome CleanUpTemporary(const JournalEntries& journal, const QByteArray& path)
{
    if (!journal.InWrittenFolder(path) || !IsTemporaryName(Leaf(path)))
        return Outcome::stays;
    // A folder that cannot be reached (its disk away) keeps its line until
    // the disk is back.
    const Fd dir(OpenEntryFolder(path));
    if (dir.get() < 0)
        return Outcome::stays;
    struct stat st;
    if (::fstatat(dir.get(), Leaf(path), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::gone : Outcome::stays;
    if (!S_ISREG(st.st_mode) || IsBeingWritten(dir.get(), Leaf(path)))
        return Outcome::stays;
    if (::unlinkat(dir.get(), Leaf(path), 0) == 0)
        return Outcome::removed;
    return errno == ENOENT ? Outcome::gone : Outcome::stays;
}

Outcome CleanUpReservation(const JournalEntries& journal, const JournalEntries::Reservation& reservation)
{
    if (reservation.taken)
        return Outcome::gone;
    if (!journal.InWrittenFolder(reservation.path))
        return Outcome::stays;
    const Fd dir(OpenEntryFolder(reservation.path));
    if (dir.get() < 0)
        return Outcome::stays;
    const char* leaf = Leaf(reservation.path);
    struct stat st;
    if (::fstatat(dir.get(), leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::gone : Outcome::stays;
    // Bytes there are the copy that took the name.
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        return Outcome::gone;
    // Cut off before it told what it made: an empty file made as it was
    // noted, which no copy running now reserves, is the one.
    const qint64 mtime = qint64(st.st_mtim.tv_sec);
    if (!reservation.made
        && (reservation.noted == 0 || mtime < reservation.noted - 2 || mtime > reservation.noted + 5
            || !S_ISREG(st.st_mode) || IsReservedByAnother(reservation.path)))
        return Outcome::stays;
    // Still the file that was made: the same one, or, on a disk mounted
    // again, which may number its files anew (and whose mount may get the
    // same number as before), one made at that time that no copy running
    // now reserves. FAT keeps times to two seconds.
    const bool same = !reservation.made
        || (quint64(st.st_dev) == reservation.device && quint64(st.st_ino) == reservation.inode)
        || (std::llabs(mtime - reservation.mtime) <= 2 && !IsReservedByAnother(reservation.path));
    if (!S_ISREG(st.st_mode) || !same)
        return Outcome::stays;
    if (::unlinkat(dir.get(), leaf, 0) == 0)
        return Outcome::removed;
    return errno == ENOENT ? Outcome::gone : Outcome::stays;
}

bool CleanUp(const JournalEntries& journal, bool (*busy)(const QByteArray& path))
{
    if (!journal.wellFormed)
        return false;
    bool allGone = !journal.cutShort;
    for (const QByteArray& path : journal.temporaries)
        allGone = CleanUpTemporary(journal, path) != Outcome::stays && allGone;
    for (const JournalEntries::Reservation& reservation : journal.reservations) {
        if (busy && busy(reservation.path)) {
            allGone = false;
            continue;
        }
        allGone = CleanUpReservation(journal, reservation) != Outcome::stays && allGone;
    }
    return allGone;
}

}  // namespace TemporaryFiles
