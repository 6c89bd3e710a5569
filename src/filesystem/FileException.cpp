#include "filesystem/FileException.h"

#include "filesystem/NativeName.h"

#include <cerrno>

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
