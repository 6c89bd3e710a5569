#include "filesystem/CopyRecord.h"

#include "filesystem/Fd.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file, or nothing when it cannot be read.
bool ReadWhole(int fd, QByteArray* bytes)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes->append(buffer, n);
    }
}

// The start of the command that wrote it, from its hidden name; a name of
// an earlier version, with none in it, gives the time of its last line.
QByteArray StampOf(const QString& name, const struct stat& st)
{
    static const QRegularExpression stamped(QStringLiteral("^\\.record-(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)-"));
    const QRegularExpressionMatch match = stamped.match(name);
    if (match.hasMatch())
        return match.captured(1).toLatin1();
    return CCopyRecord::Stamp(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
}

}  // namespace

// A killed command's lines went out whole as each copy passed its check;
// only a line cut off by a failing disk or power can end it, and that one
// is dropped.
QList<QByteArray> CCopyRecord::TakeUpLeftovers(const QByteArray& given)
{
    QList<QByteArray> named;
    const QByteArray folder = given.isEmpty() ? ExistingFolder() : given;
    if (folder.isEmpty())
        return named;
    const QStringList hidden = QDir(QFile::decodeName(folder))
                                   .entryList({QStringLiteral(".record-*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : hidden) {
        const QByteArray path = folder + '/' + QFile::encodeName(name);
        Fd fd(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;  // gone, or still being written
        // Another program starting at the same time may have taken it up
        // while this one waited for it.
        struct stat opened, there;
        if (::fstat(fd.get(), &opened) != 0 || ::lstat(path.constData(), &there) != 0
            || opened.st_ino != there.st_ino || opened.st_dev != there.st_dev || !S_ISREG(opened.st_mode))
            continue;
        QByteArray bytes;
        if (!ReadWhole(fd.get(), &bytes))
            continue;
        const qsizetype whole = bytes.lastIndexOf('\n') + 1;
        if (whole == 0) {
            ::unlink(path.constData());
            continue;
        }
        if ((whole < bytes.size() && ::ftruncate(fd.get(), whole) != 0) || ::fsync(fd.get()) != 0)
            continue;
        QByteArray record;
        const QByteArray stamp = StampOf(name, opened);
        if (CSafeFile::NameHidden(folder, path, [&stamp](int n) { return NameOf(stamp, n); }, &record) != 0)
            continue;
        named.append(record);
    }
    if (!named.isEmpty()) {
        Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            ::fsync(dir.get());
    }
    return named;
}
