#include "filesystem/CardHistory.h"

#include "filesystem/CopyRecord.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "filesystem/ReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// A copy beside another file of its name takes " (2)", " (3)", ...
constexpr int kNumbersLooked = 9;
// A record longer than this is no record of ours.
constexpr qint64 kMostRecordBytes = qint64(1) << 30;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseDigest(const char* hex, CContentHash::Digest* digest)
{
    quint64 halves[2] = {0, 0};
    for (int i = 0; i < 32; ++i) {
        const int v = HexValue(hex[i]);
        if (v < 0)
            return false;
        halves[i / 16] = (halves[i / 16] << 4) | quint64(v);
    }
    digest->high = halves[0];
    digest->low = halves[1];
    return true;
}

// The day a record's command started, from its name; the day it was last
// written when its name tells none.
QDate DateOf(const QString& name, const QString& path)
{
    const QDate date = QDate::fromString(name.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return date;
    return QFileInfo(path).lastModified().date();
}

// The card files' names as their copies bear them, each with the files it
// stands for.
class Wanted {
public:
    explicit Wanted(const QList<CardFile>& files)
    {
        m_names.reserve(size_t(files.size()) * (kNumbersLooked + 1));
        for (int i = 0; i < files.size(); ++i) {
            for (int n = 1; n <= kNumbersLooked; ++n) {
                QByteArray native;
                const QString name = n == 1 ? files[i].name : NativeName::Numbered(files[i].name, n);
                if (!NativeName::Encode(name, &native) || native.isEmpty())
                    break;
                m_names.push_back(native);
                m_byLeaf[std::string_view(m_names.back().constData(), size_t(m_names.back().size()))].append(i);
            }
        }
    }
    const QList<int>* Find(std::string_view leaf) const
    {
        const auto it = m_byLeaf.find(leaf);
        return it == m_byLeaf.end() ? nullptr : &it->second;
    }

private:
    std::vector<QByteArray> m_names;  // never grows past its reserve: the views stay valid
    std::unordered_map<std::string_view, QList<int>> m_byLeaf;
};

class Reader {
public:
    Reader(const QList<CardFile>& files) : m_wanted(files), m_found(files.size()) {}

    // One line of a record as xxhsum writes it: 32 hex digits, two spaces and
    // an absolute path to the end of the line.
    void Line(const char* line, qsizetype size, const QDate& date)
    {
        if (size < 36 || line[32] != ' ' || line[33] != ' ' || line[34] != '/')
            return;
        const char* path = line + 34;
        const qsizetype pathSize = size - 34;
        const char* slash = static_cast<const char*>(::memrchr(path, '/', size_t(pathSize)));
        const char* leaf = slash + 1;
        const QList<int>* files = m_wanted.Find(std::string_view(leaf, size_t(path + pathSize - leaf)));
        CContentHash::Digest digest;
        if (!files || !ParseDigest(line, &digest))
            return;
        const QByteArray native(path, pathSize);
        for (int i : *files)
            Add(i, native, digest, date);
    }

    void Record(const QString& path, const QDate& date)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kMostRecordBytes)
            return;
        const QByteArray bytes = file.readAll();
        const char* at = bytes.constData();
        const char* const end = at + bytes.size();
        while (at < end) {
            const char* eol = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            if (!eol)
                break;  // a line cut off
            Line(at, eol - at, date);
            at = eol + 1;
        }
    }

    QList<QList<EarlierCopy>> Found() { return std::move(m_found); }

private:
    // A copy named again by a later command (a copy that went on, the same
    // folder copied again) keeps the day it was first checked; one that now
    // holds another file's bytes is that file's.
    void Add(int file, const QByteArray& native, const CContentHash::Digest& digest, const QDate& date)
    {
        QList<EarlierCopy>& copies = m_found[file];
        for (EarlierCopy& copy : copies) {
            if (copy.native == native) {
                if (copy.digest != digest) {
                    copy.digest = digest;
                    copy.date = date;
                }
                return;
            }
        }
        EarlierCopy copy;
        copy.native = native;
        copy.digest = digest;
        copy.date = date;
        copies.append(copy);
    }

    Wanted m_wanted;
    QList<QList<EarlierCopy>> m_found;
};

// Many copies share a folder, and a folder that is not there (a disk not
// plugged in) is asked about once.
class Looker {
public:
    void LookAt(EarlierCopy& copy, const CardFile& file)
    {
        const QByteArray parent = copy.native.left(qMax<qsizetype>(copy.native.lastIndexOf('/'), 1));
        auto folder = m_folders.find(parent);
        if (folder == m_folders.end()) {
            struct stat st;
            folder = m_folders.insert(parent, ::stat(parent.constData(), &st) == 0 && S_ISDIR(st.st_mode));
        }
        if (!*folder) {
            copy.state = EarlierCopy::State::notPluggedIn;
            return;
        }
        struct stat st;
        if (::lstat(copy.native.constData(), &st) != 0) {
            copy.state = EarlierCopy::State::gone;
            return;
        }
        const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // To the nanosecond: a camera's card keeps two seconds (FAT) or ten
        // milliseconds (exFAT), which the copy's disk keeps as they are; a
        // time its disk cut is no proof, as two cards' files of one name and
        // size may lie closer in time than that. Such a copy is compared
        // with the card as any file of its name.
        const bool same = S_ISREG(st.st_mode) && qint64(st.st_size) == file.size && mtime == file.mtime;
        copy.state = same ? EarlierCopy::State::there : EarlierCopy::State::another;
    }

private:
    QHash<QByteArray, bool> m_folders;
};

}  // namespace

QString EarlierCopy::FolderText() const
{
    if (!itemPath.isEmpty())
        return NativeName::Display(itemPath.left(itemPath.lastIndexOf(QLatin1Char('\\'))));
    return QFile::decodeName(native.left(native.lastIndexOf('/')));
}

QList<QList<EarlierCopy>> CardHistory::Look(const QList<CardFile>& files, const QByteArray& given)
{
    const QByteArray folder = given.isEmpty() ? CCopyRecord::ExistingFolder() : given;
    Reader reader(files);
    if (!folder.isEmpty() && !files.isEmpty()) {
        CCopyRecord::TakeUpLeftovers(folder);
        const QDir dir(QFile::decodeName(folder));
        // By name: the order the commands started.
        for (const QString& name : dir.entryList({QStringLiteral("*.xxh128")}, QDir::Files, QDir::Name))
            reader.Record(dir.filePath(name), DateOf(name, dir.filePath(name)));
    }
    QList<QList<EarlierCopy>> found = reader.Found();
    Looker looker;
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (EarlierCopy& copy : found[i])
            looker.LookAt(copy, files[i]);
    }
    return found;
}

// By its folder: a copy that is gone has a folder still.
void CardHistory::Locate(QList<EarlierCopy>& copies)
{
    for (EarlierCopy& copy : copies) {
        if (copy.state == EarlierCopy::State::notPluggedIn)
            continue;
        const qsizetype slash = copy.native.lastIndexOf('/');
        const QString folder = Fs::ToItemPath(slash > 0 ? copy.native.left(slash) : QByteArray("/"));
        if (!folder.isEmpty())
            copy.itemPath = folder + QLatin1Char('\\') + NativeName::Decode(copy.native.mid(slash + 1));
        else if (copy.state == EarlierCopy::State::there)
            copy.state = EarlierCopy::State::notPluggedIn;
    }
}

CardFile CardHistory::CardFileAt(const QByteArray& native)
{
    CardFile file{NativeName::Decode(native.mid(native.lastIndexOf('/') + 1))};
    struct stat st;
    if (::lstat(native.constData(), &st) == 0) {
        file.size = qint64(st.st_size);
        file.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return file;
}

void CardHistory::CheckAgain(const QList<EarlierCopy*>& copies)
{
    QList<ReadBackItem> items;
    QList<EarlierCopy*> read;
    for (EarlierCopy* copy : copies) {
        if (copy->state != EarlierCopy::State::there)
            continue;
        struct stat st;
        if (::stat(copy->native.constData(), &st) != 0) {
            copy->state = EarlierCopy::State::gone;
            continue;
        }
        items.append({copy->itemPath, qint64(st.st_size)});
        read.append(copy);
    }
    ReadBack::Run(items, [&](qsizetype i, const ReadBackResult& result) {
        if (result.error != 0 || result.digest != read[i]->digest)
            read[i]->state = EarlierCopy::State::changed;
        return true;
    });
}
