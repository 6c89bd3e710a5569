#include "FileFind.h"

#include "File.h"
#include "FileSystem.h"
#include "NativeName.h"
#include "TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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
                || TemporaryFiles::IsTemporaryName(e->d_name))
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

bool CFileFind::IsLast() const
{
    return d && d->current.valid && !d->next.valid;
}
