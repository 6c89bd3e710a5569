#include "FileFind.h"

#include "File.h"
#include "FileException.h"
#include "FileSystem.h"
#include "NativeName.h"
#include "TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

CFileFind::FaultHook& TheFaultHook()
{
    static CFileFind::FaultHook hook;
    return hook;
}

}  // namespace

struct CFileFind::Impl {
    struct Entry {
        QString name;
        bool isDir = false;
        bool valid = false;
        bool temporary = false;  // named as the program names its temporaries
    };

    DIR* dir = nullptr;
    QString folder;      // item path of the listed folder
    int dotsPending = 0;
    Entry current;
    Entry next;
    int error = 0;  // what ended the listing early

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
            const int readError = errno;
            if (e && (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0))
                continue;
            // Asked once for every entry and once for the end.
            const FaultHook& hook = TheFaultHook();
            if (const int injected = hook ? hook(folder) : 0) {
                error = injected;
                return {};
            }
            if (!e) {
                error = readError;
                return {};
            }
            bool isDir = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            return {NativeName::Decode(e->d_name, qsizetype(std::strlen(e->d_name))), isDir, true,
                    TemporaryFiles::IsTemporaryName(e->d_name)};
        }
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
