#include "FileSystem.h"

#include "DriveTable.h"
#include "NativeName.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

CFile::FaultHook& TheFaultHook()
{
    static CFile::FaultHook hook;
    return hook;
}

int InjectedFault(CFile::Step step, const QString& path)
{
    const CFile::FaultHook& hook = TheFaultHook();
    return hook ? hook(step, path) : 0;
}

// Files the program holds open, by device and inode, so that the share modes
// hold on Linux too: above all, a file open for reading with share-deny-write
// cannot be opened for writing, so a folder copied onto itself fails at its
// first file instead of truncating it. Only the few files of the operation at
// hand are ever open, so a short list searched in order serves best.
using ShareKey = QPair<quint64, quint64>;

struct OpenFile {
    ShareKey key;
    int readers = 0;
    int writers = 0;
};

std::vector<OpenFile>& OpenFiles()
{
    static std::vector<OpenFile> files;
    return files;
}

const OpenFile* FindOpen(const ShareKey& key)
{
    for (const OpenFile& file : OpenFiles()) {
        if (file.key == key)
            return &file;
    }
    return nullptr;
}

void Register(const ShareKey& key, bool writer)
{
    std::vector<OpenFile>& files = OpenFiles();
    auto it = std::find_if(files.begin(), files.end(), [&](const OpenFile& f) { return f.key == key; });
    if (it == files.end())
        it = files.insert(files.end(), OpenFile{key});
    (writer ? it->writers : it->readers)++;
}

void Unregister(const ShareKey& key, bool writer)
{
    std::vector<OpenFile>& files = OpenFiles();
    auto it = std::find_if(files.begin(), files.end(), [&](const OpenFile& f) { return f.key == key; });
    if (it == files.end())
        return;
    (writer ? it->writers : it->readers)--;
    if (it->readers <= 0 && it->writers <= 0)
        files.erase(it);
}

ShareKey KeyOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// An item path taken apart: its native path, and where in it the folder that
// holds the entry ends and the entry's own name begins (neither for a drive
// root). Made in one pass: a copy takes two paths apart for every file.
struct Location {
    QByteArray native;
    qsizetype parentEnd = -1;
    qsizetype leafStart = -1;

    bool HasLeaf() const { return leafStart >= 0; }
    QByteArrayView ParentView() const { return QByteArrayView(native.constData(), parentEnd); }
    QByteArray Parent() const { return native.left(parentEnd); }
    const char* Leaf() const { return native.constData() + leafStart; }
};

bool Locate(const QString& itemPath, Location* loc)
{
    loc->parentEnd = -1;
    loc->leafStart = -1;
    const qsizetype size = itemPath.size();
    if (size < 2 || itemPath.at(1) != QLatin1Char(':'))
        return false;
    const Drive* drive = DriveTable::Find(itemPath.at(0));
    if (!drive || drive->root.isEmpty())
        return false;
    const QByteArray& root = drive->root;
    if (size == 2 || (size == 3 && itemPath.at(2) == QLatin1Char('\\'))) {
        loc->native = root;
        return true;
    }
    if (itemPath.at(2) != QLatin1Char('\\'))
        return false;

    // Written in place into room for the longest encoding, then cut to size.
    QByteArray native(root.size() + 3 * size, Qt::Uninitialized);
    char* out = native.data();
    std::memcpy(out, root.constData(), size_t(root.size()));
    qsizetype written = root.size();
    const QChar* text = itemPath.constData();
    static thread_local QByteArray name;  // keeps its room from one path to the next
    for (qsizetype begin = 3; begin <= size;) {
        qsizetype end = itemPath.indexOf(QLatin1Char('\\'), begin);
        if (end < 0)
            end = size;
        // Each component names exactly one entry of its folder; encoded where
        // it stands, without a copy.
        const QString component = QString::fromRawData(text + begin, end - begin);
        if (!NativeName::IsSingleName(component) || !NativeName::Encode(component, &name))
            return false;
        loc->parentEnd = written;
        if (out[written - 1] != '/')
            out[written++] = '/';
        loc->leafStart = written;
        std::memcpy(out + written, name.constData(), size_t(name.size()));
        written += name.size();
        begin = end + 1;
    }
    native.truncate(written);
    loc->native = std::move(native);
    return true;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int OpenFolder(const QByteArray& native)
{
    return ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// An open folder that files are written into, shared by those files.
struct Folder {
    Fd fd;
    QByteArray path;
    ShareKey key;
};

// The folder written into last is kept open for the next file: a copy puts
// every file of a folder into the same one. It serves only while its path
// still leads to it, and it is let go as soon as the event loop runs again,
// so that no disk is held busy once a copy is over.
std::shared_ptr<Folder>& LastFolder()
{
    static std::shared_ptr<Folder> folder;
    return folder;
}

void KeepAsLastFolder(const std::shared_ptr<Folder>& folder)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    static bool releasePending = false;
    if (!releasePending) {
        releasePending = true;
        QMetaObject::invokeMethod(
            app,
            [] {
                releasePending = false;
                LastFolder().reset();
            },
            Qt::QueuedConnection);
    }
    LastFolder() = folder;
}

// Null with errno set when the folder cannot be opened.
std::shared_ptr<Folder> OpenDestinationFolder(const Location& loc)
{
    struct stat st;
    std::shared_ptr<Folder>& last = LastFolder();
    if (last && last->path == loc.ParentView()) {
        if (::stat(last->path.constData(), &st) == 0 && KeyOf(st) == last->key)
            return last;
        last.reset();
    }
    auto folder = std::make_shared<Folder>();
    folder->path = loc.Parent();
    folder->fd.reset(OpenFolder(folder->path));
    if (folder->fd.get() < 0 || ::fstat(folder->fd.get(), &st) != 0)
        return nullptr;
    folder->key = KeyOf(st);
    KeepAsLastFolder(folder);
    return folder;
}

QByteArray TemporaryName()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".tollivander-";
    for (int i = 0; i < 8; ++i)
        name.append(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return name + ".tmp";
}

// A name that TemporaryName() gives. Such a file is the program's own unfinished
// copy, or one left by a crash, and never an entry of a folder to the user.
bool IsTemporaryName(const char* name)
{
    constexpr size_t kPrefix = sizeof ".tollivander-" - 1;
    constexpr size_t kLength = kPrefix + 8 + sizeof ".tmp" - 1;
    if (std::strlen(name) != kLength || std::strncmp(name, ".tollivander-", kPrefix) != 0
        || std::strcmp(name + kPrefix + 8, ".tmp") != 0)
        return false;
    for (size_t i = kPrefix; i < kPrefix + 8; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Gives the unnamed file `fd` the name in the folder. By its descriptor where
// that is allowed (root may), which spares the lookup through /proc.
bool LinkUnnamed(int fd, int dirfd, const char* name)
{
    static bool byDescriptorRefused = false;
    if (!byDescriptorRefused) {
        if (::linkat(fd, "", dirfd, name, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, dirfd, name, AT_SYMLINK_FOLLOW) != 0)
        return false;
    byDescriptorRefused = true;  // the folder is there: the refusal was for want of rights
    return true;
}

// Gives the unnamed file `fd` a fresh temporary name in the folder.
bool LinkAsTemporary(int fd, int dirfd, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = TemporaryName();
        if (LinkUnnamed(fd, dirfd, name->constData()))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Linux reads ahead this much of a file in any case.
constexpr off_t kReadAhead = 128 * 1024;

bool ProcFdUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace

// ---------------------------------------------------------------------------

QString CFileException::GetErrorMessage() const
{
    static const char* const kTexts[] = {
        "",
        "An unknown error occurred while accessing %1.",
        "%1 was not found.",
        "%1 contains an invalid path.",
        "%1 could not be opened because there are too many open files.",
        "Access to %1 was denied.",
        "An invalid file handle was associated with %1.",
        "%1 could not be removed because it is the current directory.",
        "%1 could not be created because the directory is full.",
        "Seek failed on %1",
        "A hardware I/O error was reported while accessing %1.",
        "A sharing violation occurred while accessing %1.",
        "A locking violation occurred while accessing %1.",
        "Disk full while accessing %1.",
        "An attempt was made to access %1 past its end.",
    };
    const int cause = (m_cause >= 1 && m_cause <= endOfFile) ? m_cause : genericException;
    const QString name = m_strFileName.isEmpty() ? QStringLiteral("an unnamed file")
                                                 : NativeName::Display(m_strFileName);
    return QString::fromLatin1(kTexts[cause]).arg(name);
}

int CFileException::OsErrorToCause(int osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOLCK:
    case EDEADLK:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case EIO:
        return hardIO;
    case ESPIPE:
        return badSeek;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(int osError, const QString& fileName)
{
    throw CFileException(OsErrorToCause(osError), osError, fileName);
}

// ---------------------------------------------------------------------------

struct CFile::Impl {
    int fd = -1;
    bool writing = false;
    std::shared_ptr<Folder> dir;  // the destination's folder, while writing
    Location dest;                // the destination, while writing
    QByteArray tempName;          // the name the new content bears until Close, if any
    bool replacing = false;
    ShareKey keys[2];             // registered in OpenFiles()
    int keyCount = 0;

    ~Impl() { Release(); }

    void Keep(const ShareKey& key)
    {
        Register(key, writing);
        keys[keyCount++] = key;
    }

    void Release() noexcept
    {
        for (int i = 0; i < keyCount; ++i)
            Unregister(keys[i], writing);
        keyCount = 0;
        dir.reset();
    }
};

CFile::CFile() = default;

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const QString& path, unsigned flags, CFileException* error)
{
    Abort();
    auto fail = [&](int err, int cause = -1) {
        if (error)
            *error = CFileException(cause >= 0 ? cause : CFileException::OsErrorToCause(err), err, path);
        d.reset();
        return false;
    };

    Location loc;
    if (!Locate(path, &loc))
        return fail(EINVAL, CFileException::badPath);
    d = std::make_unique<Impl>();
    m_path = path;

    if (!(flags & modeWrite)) {
        Fd fd(::open(loc.native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.get() < 0)
            return fail(errno);
        struct stat st;
        if (::fstat(fd.get(), &st) != 0)
            return fail(errno);
        if (!S_ISREG(st.st_mode))  // a folder, a pipe or a device is no file to copy
            return fail(EACCES);
        const OpenFile* open = FindOpen(KeyOf(st));
        if (open && open->writers > 0)
            return fail(EBUSY);
        // Opened without waiting in case the entry was a pipe; a file reads
        // the ordinary way.
        ::fcntl(fd.get(), F_SETFL, 0);
        // A small file is read whole by the first read-ahead anyway.
        if (st.st_size > kReadAhead)
            ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        d->Keep(KeyOf(st));
        d->fd = fd.release();
        return true;
    }

    if (!loc.HasLeaf())
        return fail(EACCES);
    d->writing = true;
    d->dir = OpenDestinationFolder(loc);
    if (!d->dir)
        return fail(errno);
    d->dest = std::move(loc);
    const int dirfd = d->dir->fd.get();
    const char* leaf = d->dest.Leaf();

    mode_t keepMode = 0;
    struct stat st;
    if (::fstatat(dirfd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        struct stat target = st;
        if (S_ISLNK(st.st_mode) && ::fstatat(dirfd, leaf, &target, 0) != 0)
            target = st;  // a dangling link is simply replaced
        if (S_ISDIR(target.st_mode))
            return fail(EISDIR);
        if (S_ISREG(target.st_mode)) {
            // Read-only means no write bit at all, for root too, as it did
            // where a read-only attribute stopped every writer.
            if ((target.st_mode & 0222) == 0 || ::faccessat(dirfd, leaf, W_OK, AT_EACCESS) != 0)
                return fail(EACCES);
            if (FindOpen(KeyOf(target)))
                return fail(EBUSY);
            d->Keep(KeyOf(target));
        } else if (!S_ISLNK(st.st_mode)) {
            return fail(EACCES);
        }
        d->replacing = true;
        if (S_ISREG(st.st_mode))
            keepMode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // An unnamed file needs no share entry: nothing can open it before Close
    // names it.
    int fd = -1;
    if (ProcFdUsable())
        fd = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // No unnamed files here (FAT cards, some network shares): write under a
        // hidden temporary name instead.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            d->tempName = TemporaryName();
            fd = ::openat(dirfd, d->tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int err = errno;
            d->tempName.clear();
            d->Release();
            return fail(err);
        }
        if (::fstat(fd, &st) == 0)
            d->Keep(KeyOf(st));
    }
    d->fd = fd;
    if (keepMode)
        ::fchmod(fd, keepMode);
    return true;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (!d || d->fd < 0)
        CFileException::ThrowOsError(EBADF, m_path);
    if (const int err = InjectedFault(Step::read, m_path))
        CFileException::ThrowOsError(err, m_path);
    for (;;) {
        const ssize_t n = ::read(d->fd, buffer, count);
        if (n >= 0)
            return unsigned(n);
        if (errno != EINTR)
            CFileException::ThrowOsError(errno, m_path);
    }
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (!d || d->fd < 0)
        CFileException::ThrowOsError(EBADF, m_path);
    if (count == 0)
        return;
    if (const int err = InjectedFault(Step::write, m_path))
        CFileException::ThrowOsError(err, m_path);
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(d->fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_path);
        p += n;
        count -= unsigned(n);
    }
}

void CFile::Close()
{
    if (!d)
        return;
    // Reported as the framework does: the file's name is gone by then.
    const QString unnamed;
    if (!d->writing) {
        const int fd = d->fd;
        d->fd = -1;
        d->Release();
        d.reset();
        if (fd >= 0 && ::close(fd) != 0)
            CFileException::ThrowOsError(errno, unnamed);
        return;
    }

    auto failCommit = [&](int err) {
        Abort();
        CFileException::ThrowOsError(err, unnamed);
    };
    if (const int err = InjectedFault(Step::commit, m_path))
        failCommit(err);
    // The old content stays until the new one is on disk, so a crash during a
    // replacement cannot leave neither.
    if (d->replacing && ::fdatasync(d->fd) != 0)
        failCommit(errno);

    const int dirfd = d->dir->fd.get();
    const char* leaf = d->dest.Leaf();
    if (d->tempName.isEmpty()) {
        bool linked = false;
        if (!d->replacing) {
            linked = LinkUnnamed(d->fd, dirfd, leaf);
            if (!linked && errno != EEXIST)
                failCommit(errno);
        }
        if (!linked && !LinkAsTemporary(d->fd, dirfd, &d->tempName))
            failCommit(errno);
    }
    if (!d->tempName.isEmpty()) {
        if (::renameat(dirfd, d->tempName.constData(), dirfd, leaf) != 0)
            failCommit(errno);
        d->tempName.clear();
    }
    const int fd = d->fd;
    d->fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        if (!d->replacing)
            ::unlinkat(dirfd, leaf, 0);
        d->Release();
        d.reset();
        CFileException::ThrowOsError(err, unnamed);
    }
    d->Release();
    d.reset();
}

void CFile::Abort() noexcept
{
    if (!d)
        return;
    if (d->fd >= 0)
        ::close(d->fd);
    d->fd = -1;
    if (!d->tempName.isEmpty() && d->dir)
        ::unlinkat(d->dir->fd.get(), d->tempName.constData(), 0);
    d->Release();
    d.reset();
}

bool CFile::GetStatus(const QString& path, CFileStatus& status)
{
    status = CFileStatus();  // a failed lookup leaves no stale attribute behind
    QByteArray native;
    if (!Fs::ToNativePath(path, &native))
        return false;
    struct stat st;
    if (::stat(native.constData(), &st) != 0 && ::lstat(native.constData(), &st) != 0)
        return false;
    status.m_attribute = 0;
    if (S_ISDIR(st.st_mode))
        status.m_attribute |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & 0222) == 0)
        status.m_attribute |= FILE_ATTRIBUTE_READONLY;
    status.m_size = st.st_size;
    return true;
}

void CFile::Remove(const QString& path)
{
    Location loc;
    if (!Locate(path, &loc))
        throw CFileException(CFileException::badPath, EINVAL, path);
    if (!loc.HasLeaf())
        CFileException::ThrowOsError(EACCES, path);
    Fd dir(OpenFolder(loc.Parent()));
    if (dir.get() < 0)
        CFileException::ThrowOsError(errno, path);
    struct stat st;
    if (::fstatat(dir.get(), loc.Leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        CFileException::ThrowOsError(errno, path);
    // Only files are removed here, and a read-only one is refused as it was
    // where the attribute protected it from everyone.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        CFileException::ThrowOsError(EACCES, path);
    if (::unlinkat(dir.get(), loc.Leaf(), 0) != 0)
        CFileException::ThrowOsError(errno, path);
}

void CFile::Rename(const QString& oldPath, const QString& newPath)
{
    Location from;
    Location to;
    if (!Locate(oldPath, &from) || !Locate(newPath, &to))
        throw CFileException(CFileException::badPath, EINVAL, oldPath);
    if (!from.HasLeaf() || !to.HasLeaf())
        CFileException::ThrowOsError(EACCES, oldPath);
    Fd fromDir(OpenFolder(from.Parent()));
    Fd toDir(OpenFolder(to.Parent()));
    if (fromDir.get() < 0 || toDir.get() < 0)
        CFileException::ThrowOsError(errno, oldPath);

    auto renameNoReplace = [](int fd1, const char* n1, int fd2, const char* n2) {
        if (::renameat2(fd1, n1, fd2, n2, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // The file system cannot refuse by itself; check first.
        struct stat st;
        if (::fstatat(fd2, n2, &st, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        return ::renameat(fd1, n1, fd2, n2) == 0 ? 0 : errno;
    };

    int err = renameNoReplace(fromDir.get(), from.Leaf(), toDir.get(), to.Leaf());
    if (err == EEXIST) {
        // Where letter case is ignored the new name finds the entry itself; a
        // detour through a temporary name still changes its case.
        struct stat a;
        struct stat b;
        if (::fstatat(fromDir.get(), from.Leaf(), &a, AT_SYMLINK_NOFOLLOW) == 0
            && ::fstatat(toDir.get(), to.Leaf(), &b, AT_SYMLINK_NOFOLLOW) == 0
            && KeyOf(a) == KeyOf(b) && std::strcmp(from.Leaf(), to.Leaf()) != 0) {
            const QByteArray temp = TemporaryName();
            err = renameNoReplace(fromDir.get(), from.Leaf(), fromDir.get(), temp.constData());
            if (err == 0) {
                err = renameNoReplace(fromDir.get(), temp.constData(), toDir.get(), to.Leaf());
                if (err != 0)
                    ::renameat(fromDir.get(), temp.constData(), fromDir.get(), from.Leaf());
            }
        }
    }
    if (err != 0)
        CFileException::ThrowOsError(err, oldPath);
}

void CFile::SetFaultHook(FaultHook hook)
{
    TheFaultHook() = std::move(hook);
}

// ---------------------------------------------------------------------------

struct CFileFind::Impl {
    struct Entry {
        QString name;
        bool isDir = false;
        bool valid = false;
    };

    DIR* dir = nullptr;
    QString folder;      // item path of the listed folder
    int dotsPending = 0;
    Entry current;
    Entry next;

    ~Impl()
    {
        if (dir)
            ::closedir(dir);
    }

    Entry Fetch()
    {
        if (dotsPending > 0) {
            const QString name = dotsPending == 2 ? QStringLiteral(".") : QStringLiteral("..");
            --dotsPending;
            return {name, true, true};
        }
        if (!dir)
            return {};
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e)
                return {};
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0
                || IsTemporaryName(e->d_name))
                continue;
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            return {NativeName::Decode(e->d_name, qsizetype(std::strlen(e->d_name))), isDir, true};
        }
    }
};

CFileFind::CFileFind() = default;
CFileFind::~CFileFind() = default;

bool CFileFind::FindFile(const QString& pattern)
{
    Close();
    const qsizetype cut = pattern.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        return false;
    const QString folder = pattern.left(cut);
    const QString last = pattern.mid(cut + 1);
    auto impl = std::make_unique<Impl>();
    impl->folder = folder;

    if (last == QLatin1String("*") || last == QLatin1String("*.*")) {
        QByteArray native;
        if (!Fs::ToNativePath(folder, &native))
            return false;
        impl->dir = ::opendir(native.constData());
        if (!impl->dir)
            return false;
        // Drive roots have no dot entries; every other folder lists them first.
        const bool root = folder.size() == 2;
        impl->dotsPending = root ? 0 : 2;
    } else {
        CFileStatus status;
        if (!CFile::GetStatus(pattern, status))
            return false;
        impl->next = {last, (status.m_attribute & FILE_ATTRIBUTE_DIRECTORY) != 0, true};
        d = std::move(impl);
        return true;
    }
    impl->next = impl->Fetch();
    if (!impl->next.valid)
        return false;
    d = std::move(impl);
    return true;
}

bool CFileFind::FindNextFile()
{
    if (!d)
        return false;
    d->current = std::move(d->next);
    d->next = d->current.valid ? d->Fetch() : Impl::Entry();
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

// ---------------------------------------------------------------------------

namespace crt {

int _wmkdir(const QString& path)
{
    QByteArray native;
    if (!Fs::ToNativePath(path, &native)) {
        errno = EINVAL;
        return -1;
    }
    return ::mkdir(native.constData(), 0777);
}

int _wrmdir(const QString& path)
{
    QByteArray native;
    if (!Fs::ToNativePath(path, &native)) {
        errno = EINVAL;
        return -1;
    }
    if (path.size() <= 3) {  // a drive root stays
        errno = EBUSY;
        return -1;
    }
    return ::rmdir(native.constData());
}

}  // namespace crt

unsigned GetDriveTypeW(const QString& root)
{
    if (root.size() < 2 || root.at(1) != QLatin1Char(':'))
        return DRIVE_NO_ROOT_DIR;
    const Drive* drive = DriveTable::Find(root.at(0));
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

namespace Fs {

void RefreshDrives()
{
    DriveTable::Refresh();
}

bool ToNativePath(const QString& itemPath, QByteArray* native)
{
    Location loc;
    if (!Locate(itemPath, &loc))
        return false;
    *native = std::move(loc.native);
    return true;
}

void SyncFolder(const QString& itemPath)
{
    QByteArray native;
    if (!ToNativePath(itemPath, &native))
        return;
    Fd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return;
    if (::syncfs(fd.get()) != 0)
        CFileException::ThrowOsError(errno, itemPath);
}

}  // namespace Fs
