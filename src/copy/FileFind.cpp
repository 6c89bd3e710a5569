#include "FileFind.h"

#include "File.h"
#include "FileException.h"
#include "FileSystem.h"
#include "NativeName.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

CFileFind::FaultHook& TheFaultHook()
{
    static CFileFind::FaultHook hook;
    return hook;
}

// A name as NTFS compares it: every UTF-16 code unit on its own mapped to its
// simple upper case. A surrogate stays itself, so characters beyond the
// basic plane keep their case, as on those disks. The usual camera name
// needs no copy.
QString UpperKey(const QString& name)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype size = name.size();
    qsizetype i = 0;
    while (i < size && units[i] < 0x80 && !(units[i] >= u'a' && units[i] <= u'z'))
        ++i;
    if (i == size)
        return name;
    QString key = name;
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (; i < size; ++i) {
        const char16_t unit = out[i];
        if (unit < 0x80) {
            if (unit >= u'a' && unit <= u'z')
                out[i] = char16_t(unit - (u'a' - u'A'));
        } else if (!QChar::isSurrogate(unit)) {
            const char32_t upper = QChar::toUpper(char32_t(unit));
            if (upper <= 0xFFFF)
                out[i] = char16_t(upper);
        }
    }
    return key;
}

// Code unit by code unit; inline, as the sort of a big folder is made of
// little else.
int CompareUnits(const QString& a, const QString& b)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* q = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// A folder is read whole and sorted before its first entry is yielded: on
// the disks this program was made for a folder lists in name order, and
// every tree and every copy here follows the enumeration.
struct CFileFind::Impl {
    struct Entry {
        QString name;
        bool isDir = false;
        bool valid = false;
        bool temporary = false;  // named as the program names its temporaries
    };

    struct Listed {
        quint64 head[2];  // the key's first eight code units, in order as numbers
        QString name;
        QString key;
        bool isDir;
        bool temporary;
    };

    // Most comparisons end within the first eight code units; with them packed
    // into two numbers they end without reading either string.
    static void PackHead(const QString& key, quint64 head[2])
    {
        const char16_t* units = reinterpret_cast<const char16_t*>(key.constData());
        const qsizetype size = key.size();
        for (int word = 0; word < 2; ++word) {
            quint64 packed = 0;
            for (int i = 0; i < 4; ++i) {
                const qsizetype at = word * 4 + i;
                packed = (packed << 16) | (at < size ? units[at] : 0);
            }
            head[word] = packed;
        }
    }

    DIR* dir = nullptr;  // kept open to ask about a temporary's writer
    QString folder;      // item path of the listed folder
    int dotsPending = 0;
    std::vector<Listed> listed;
    size_t nextListed = 0;
    Entry current;
    Entry next;
    int error = 0;  // what ended the listing early

    ~Impl()
    {
        if (dir)
            ::closedir(dir);
    }

    // Every entry of the folder into `listed`, in name order. A read that
    // fails ends the listing with what came before it, and is kept.
    void ReadAll()
    {
        const FaultHook& hook = TheFaultHook();
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            const int readError = errno;
            if (e && (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0))
                continue;
            // Asked once for every entry and once for the end.
            if (const int injected = hook ? hook(folder) : 0) {
                error = injected;
                break;
            }
            if (!e) {
                error = readError;
                break;
            }
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            QString name = NativeName::Decode(e->d_name, qsizetype(std::strlen(e->d_name)));
            QString key = UpperKey(name);
            Listed entry{{0, 0}, std::move(name), std::move(key), isDir, TemporaryFiles::IsTemporaryName(e->d_name)};
            PackHead(entry.key, entry.head);
            listed.push_back(std::move(entry));
        }
        // Names that differ only in case, which NTFS would not hold side by
        // side, keep one order by their own code units.
        // A name holds no zero code unit, so a key that ends within the head
        // comes first, as a shorter key does.
        std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1];
            const int byKey = CompareUnits(a.key, b.key);
            return byKey != 0 ? byKey < 0 : CompareUnits(a.name, b.name) < 0;
        });
    }

    Entry Fetch()
    {
        if (dotsPending > 0) {
            const QString name = dotsPending == 2 ? QStringLiteral(".") : QStringLiteral("..");
            --dotsPending;
            return {name, true, true};
        }
        if (nextListed == listed.size())
            return {};
        Listed& entry = listed[nextListed++];
        return {std::move(entry.name), entry.isDir, true, entry.temporary};
    }
};

CFileFind::CFileFind() = default;
CFileFind::~CFileFind() = default;

bool CFileFind::FindFile(const QString& pattern)
{
    Close();
    m_error = 0;
    const qsizetype cut = pattern.lastIndexOf(QLatin1Char('\\'));
    m_folder = cut < 0 ? pattern : pattern.left(cut);
    if (cut < 0) {
        m_error = EINVAL;
        return false;
    }
    const QString folder = m_folder;
    const QString last = pattern.mid(cut + 1);
    auto impl = std::make_unique<Impl>();
    impl->folder = folder;

    if (last == QLatin1String("*") || last == QLatin1String("*.*")) {
        QByteArray native;
        if (!Fs::ToNativePath(folder, &native)) {
            m_error = EINVAL;
            return false;
        }
        impl->dir = ::opendir(native.constData());
        if (!impl->dir) {
            m_error = errno;
            return false;
        }
        impl->ReadAll();
        // Drive roots have no dot entries; every other folder lists them first.
        const bool root = folder.size() == 2;
        impl->dotsPending = root ? 0 : 2;
    } else {
        m_folder = pattern;
        CFileStatus status;
        if (!CFile::GetStatus(pattern, status)) {
            m_error = ENOENT;
            return false;
        }
        impl->next = {last, (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) != 0, true};
        d = std::move(impl);
        return true;
    }
    impl->next = impl->Fetch();
    if (!impl->next.valid) {
        m_error = impl->error;
        return false;
    }
    d = std::move(impl);
    return true;
}

bool CFileFind::FindNextFile()
{
    if (!d)
        return false;
    d->current = std::move(d->next);
    d->next = d->current.valid ? d->Fetch() : Impl::Entry();
    m_error = d->error;
    return d->next.valid;
}

void CFileFind::Close()
{
    d.reset();
}

bool CFileFind::IsDots() const
{
    return d && d->current.valid && d->current.isDir
        && (d->current.name == QLatin1String(".") || d->current.name == QLatin1String(".."));
}

bool CFileFind::IsDirectory() const
{
    return d && d->current.valid && d->current.isDir;
}

QString CFileFind::GetFileName() const
{
    return d && d->current.valid ? d->current.name : QString();
}

QString CFileFind::GetFilePath() const
{
    if (!d || !d->current.valid)
        return QString();
    QString path;
    path.reserve(d->folder.size() + 1 + d->current.name.size());
    path.append(d->folder).append(QLatin1Char('\\')).append(d->current.name);
    return path;
}

bool CFileFind::IsLast() const
{
    return d && d->current.valid && !d->next.valid;
}

bool CFileFind::IsUnfinishedCopy() const
{
    // A temporary's name is plain ASCII.
    return d && d->current.valid && d->current.temporary && d->dir
        && TemporaryFiles::IsBeingWritten(::dirfd(d->dir), d->current.name.toLatin1().constData());
}

void CFileFind::ThrowIfFailed() const
{
    if (m_error != 0)
        CFileException::ThrowOsError(m_error, m_folder);
}

void CFileFind::SetFaultHook(FaultHook hook)
{
    TheFaultHook() = std::move(hook);
}
