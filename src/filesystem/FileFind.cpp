#include "filesystem/FileFind.h"

#include "filesystem/File.h"
#include "filesystem/FileException.h"
#include "filesystem/FileSystem.h"
#include "filesystem/ItemPath.h"
#include "filesystem/NativeName.h"
#include "filesystem/NoLinks.h"
#include "filesystem/StatusOf.h"
#include "filesystem/TemporaryFiles.h"

#include <algorithm>
#include <thread>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

CFileFind::FaultHook& TheFaultHook()
{
    static CFileFind::FaultHook hook;
    return hook;
}

// A name as NTFS compares it: every UTF-16 code unit on its own mapped to its
// simple upper case. A surrogate stays itself, so characters beyond the
// basic plane keep their case, as on those disks.
char16_t UpperUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - (u'a' - u'A')) : unit;
    if (QChar::isSurrogate(unit))
        return unit;
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return upper <= 0xFFFF ? char16_t(upper) : unit;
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
        const char* native = nullptr;  // the name's own bytes, while the listing lasts
        qsizetype listed = -1;         // its place in `listed`
        bool link = false;             // never followed: neither folder nor file
    };

    // An entry's sort key is its name upper-cased, a zero unit, then the name
    // itself: names that differ only in case, which NTFS would not hold side
    // by side, so keep one order by their own code units. A name holds no
    // zero unit, so one comparison of the keys decides, and no key is the
    // start of another.
    struct Listed {
        quint64 head[2];  // the key's first eight code units, in order as numbers
        quint32 at;       // where the key starts in `units`
        quint32 size;     // the name's length in code units
        bool isDir;
        bool temporary;
        bool link;
        quint32 nativeAt;  // where the name's own bytes start in `natives`
    };

    const char16_t* Key(const Listed& entry) const { return units.data() + entry.at; }
    static qsizetype KeySize(const Listed& entry) { return 2 * qsizetype(entry.size) + 1; }

    // Most comparisons end within the first eight code units; with them packed
    // into two numbers they end without reading the keys. Past them the keys
    // are compared four units at a time.
    bool Less(const Listed& a, const Listed& b) const
    {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        const char16_t* p = Key(a);
        const char16_t* q = Key(b);
        const qsizetype n = std::min(KeySize(a), KeySize(b));
        qsizetype i = 8;
        for (; i + 4 <= n; i += 4) {
            if (std::memcmp(p + i, q + i, 4 * sizeof(char16_t)) != 0)
                break;
        }
        for (; i < n; ++i) {
            if (p[i] != q[i])
                return p[i] < q[i];
        }
        return KeySize(a) < KeySize(b);
    }

    void PackHead(Listed& entry) const
    {
        const char16_t* key = Key(entry);
        const qsizetype size = KeySize(entry);
        for (int word = 0; word < 2; ++word) {
            quint64 packed = 0;
            for (int i = 0; i < 4; ++i) {
                const qsizetype at = word * 4 + i;
                packed = (packed << 16) | (at < size ? key[at] : 0);
            }
            entry.head[word] = packed;
        }
    }

    DIR* dir = nullptr;  // kept open to ask about a temporary's writer
    FolderLinks links = FolderLinks::notFollowed;
    QString folder;      // item path of the listed folder
    int dotsPending = 0;
    std::vector<Listed> listed;
    std::vector<char16_t> units;  // every entry's sort key, one after another
    std::vector<char> natives;    // every entry's name as bytes, each ended by a zero
    size_t nextListed = 0;
    // Every listed entry's status, when asked for all at once; statusFound
    // false where the entry was gone.
    std::vector<CFileStatus> statuses;
    std::vector<char> statusFound;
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
            bool link = e->d_type == DT_LNK;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                const bool found = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
                isDir = found && S_ISDIR(st.st_mode);
                link = found && S_ISLNK(st.st_mode);
            }
            // Decoded straight into place behind room for its upper-cased
            // copy: one allocation for the whole folder, not two per name.
            const size_t length = std::strlen(e->d_name);
            const size_t at = units.size();
            units.resize(at + 2 * length + 1);
            char16_t* key = units.data() + at;
            char16_t* name = key + length + 1;
            const qsizetype size = NativeName::DecodeInto(e->d_name, qsizetype(length), name);
            if (size_t(size) < length) {
                std::memmove(key + size + 1, name, size * sizeof(char16_t));
                name = key + size + 1;
            }
            for (qsizetype i = 0; i < size; ++i)
                key[i] = UpperUnit(name[i]);
            key[size] = 0;
            units.resize(at + 2 * size + 1);
            const size_t nativeAt = natives.size();
            natives.insert(natives.end(), e->d_name, e->d_name + length + 1);
            Listed entry{{0, 0}, quint32(at), quint32(size), isDir, TemporaryFiles::IsTemporaryName(e->d_name), link,
                         quint32(nativeAt)};
            PackHead(entry);
            listed.push_back(entry);
        }
        std::sort(listed.begin(), listed.end(), [this](const Listed& a, const Listed& b) { return Less(a, b); });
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
        const qsizetype index = qsizetype(nextListed++);
        const Listed& entry = listed[size_t(index)];
        const char16_t* name = Key(entry) + entry.size + 1;
        return {QString(reinterpret_cast<const QChar*>(name), entry.size), entry.isDir, true, entry.temporary,
                natives.data() + entry.nativeAt, index, entry.link};
    }
};

CFileFind::CFileFind() = default;
CFileFind::~CFileFind() = default;

bool CFileFind::FindFile(const QString& pattern, FolderLinks links)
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
    impl->links = links;

    if (last == QLatin1String("*") || last == QLatin1String("*.*")) {
        Location loc;
        if (!Locate(folder, &loc)) {
            m_error = EINVAL;
            return false;
        }
        // A folder that is a link is listed only where links are followed,
        // and where they are not, no folder on the way to it is a link
        // either; a drive's root is whatever folder the drive stands for.
        const bool root = folder.size() == 2;
        const bool follow = root || links == FolderLinks::followed;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        const int fd = follow ? ::open(loc.native.constData(), flags) : Fs::OpenWithoutLinks(loc, flags);
        impl->dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!impl->dir) {
            m_error = errno;
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        impl->ReadAll();
        // Drive roots have no dot entries; every other folder lists them first.
        impl->dotsPending = root ? 0 : 2;
    } else {
        m_folder = pattern;
        CFileStatus status;
        if (!CFile::GetStatus(pattern, status)) {
            m_error = ENOENT;
            return false;
        }
        impl->next = {last, status.IsFolder(), true};
        impl->next.link = (status.m_attribute & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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

bool CFileFind::IsLink() const
{
    return d && d->current.valid && d->current.link;
}

bool CFileFind::IsFolderLink() const
{
    if (!IsLink() || d->links != FolderLinks::followed || !d->dir || !d->current.native)
        return false;
    struct stat st;
    return ::fstatat(::dirfd(d->dir), d->current.native, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool CFileFind::IsLast() const
{
    return d && d->current.valid && !d->next.valid;
}

int CFileFind::OpenEntry(int flags) const
{
    if (!d || !d->current.valid || !d->dir || !d->current.native) {
        errno = EBADF;
        return -1;
    }
    return ::openat(::dirfd(d->dir), d->current.native, flags | O_NOFOLLOW);
}

bool CFileFind::Ahead(qsizetype distance, Upcoming* entry) const
{
    if (!d || !d->current.valid || d->current.listed < 0 || !d->dir || distance < 1)
        return false;
    const size_t index = size_t(d->current.listed + distance);
    if (index >= d->listed.size())
        return false;
    const Impl::Listed& listed = d->listed[index];
    entry->name = QString(reinterpret_cast<const QChar*>(d->Key(listed) + listed.size + 1), listed.size);
    entry->path.clear();
    entry->path.reserve(d->folder.size() + 1 + entry->name.size());
    entry->path.append(d->folder).append(QLatin1Char('\\')).append(entry->name);
    entry->isDir = listed.isDir;
    entry->isLink = listed.link;
    entry->dirfd = ::dirfd(d->dir);
    entry->native = d->natives.data() + listed.nativeAt;
    return true;
}

void CFileFind::LookUpStatuses()
{
    if (!d || !d->dir || !d->statuses.empty())
        return;
    const size_t count = d->listed.size();
    d->statuses.resize(count);
    d->statusFound.assign(count, 0);
    const int dirfd = ::dirfd(d->dir);
    auto lookUp = [this, dirfd](size_t from, size_t to) {
        struct stat st;
        for (size_t i = from; i < to; ++i) {
            if (::fstatat(dirfd, d->natives.data() + d->listed[i].nativeAt, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                d->statuses[i] = StatusOf(st);
                d->statusFound[i] = 1;
            }
        }
    };
    // Each lookup waits on the kernel more than on anything here: a big
    // folder is looked up by two threads at once.
    constexpr size_t kWorthAThread = 2000;
    if (count < kWorthAThread) {
        lookUp(0, count);
        return;
    }
    std::thread other(lookUp, count / 2, count);
    lookUp(0, count / 2);
    other.join();
}

bool CFileFind::GetStatus(CFileStatus& status) const
{
    status = CFileStatus();
    if (!d || !d->current.valid)
        return false;
    if (d->current.listed >= 0 && !d->statuses.empty()) {
        if (!d->statusFound[size_t(d->current.listed)])
            return false;
        status = d->statuses[size_t(d->current.listed)];
        return true;
    }
    struct stat st;
    if (d->dir && d->current.native) {
        if (::fstatat(::dirfd(d->dir), d->current.native, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        status = StatusOf(st);
        return true;
    }
    return CFile::GetStatus(GetFilePath(), status);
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
