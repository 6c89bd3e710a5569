#include "filesystem/FileException.h"

#include "filesystem/NativeName.h"

#include <QCoreApplication>

#include <cerrno>

/* TRANSLATOR FileException

   The error boxes of file operations. In every text, %1 is the path of the
   file or folder, with its drive letter first, or the words for an unnamed
   file.
*/

QString CFileException::GetErrorMessage() const
{
    static const char* const kTexts[] = {
        "",
        QT_TRANSLATE_NOOP("FileException", "An unknown error occurred while accessing %1."),
        QT_TRANSLATE_NOOP("FileException", "%1 was not found."),
        QT_TRANSLATE_NOOP("FileException", "%1 contains an invalid path."),
        QT_TRANSLATE_NOOP("FileException", "%1 could not be opened because there are too many open files."),
        QT_TRANSLATE_NOOP("FileException", "Access to %1 was denied."),
        QT_TRANSLATE_NOOP("FileException", "An invalid file handle was associated with %1."),
        QT_TRANSLATE_NOOP("FileException", "%1 could not be removed because it is the current directory."),
        QT_TRANSLATE_NOOP("FileException", "%1 could not be created because the directory is full."),
        QT_TRANSLATE_NOOP("FileException", "Seek failed on %1"),
        QT_TRANSLATE_NOOP("FileException", "A hardware I/O error was reported while accessing %1."),
        QT_TRANSLATE_NOOP("FileException", "A sharing violation occurred while accessing %1."),
        QT_TRANSLATE_NOOP("FileException", "A locking violation occurred while accessing %1."),
        QT_TRANSLATE_NOOP("FileException", "Disk full while accessing %1."),
        QT_TRANSLATE_NOOP("FileException", "An attempt was made to access %1 past its end."),
        QT_TRANSLATE_NOOP("FileException", "The name of %1 cannot be stored on that disk."),
    };
    const int cause = (m_cause >= 1 && m_cause <= nameNotStorable) ? m_cause : genericException;
    //: Stands for %1 in the other texts when a file has no name.
    const QString name = m_strFileName.isEmpty() ? QCoreApplication::translate("FileException", "an unnamed file")
                                                 : NativeName::Display(m_strFileName);
    return QCoreApplication::translate("FileException", kTexts[cause]).arg(name);
}

int CFileException::OsErrorToCause(int osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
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
    case EILSEQ:
    case ENAMETOOLONG:
        return nameNotStorable;
    default:
        return genericException;
    }
}

// Throws even for 0, with cause none, which GetErrorMessage words as an unknown error.
void CFileException::ThrowOsError(int osError, const QString& fileName)
{
    throw CFileException(OsErrorToCause(osError), osError, fileName);
}

QString CFileException::ReasonText(int osError)
{
    switch (osError) {
    case EIO:
        //: Why a disk or folder cannot be read.
        return QCoreApplication::translate("FileException", "input/output error");
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
        //: Why a disk or folder cannot be read: the program that drives the disk has ended.
        return QCoreApplication::translate("FileException", "its disk no longer answers");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("FileException", "access denied");
    case ENOMEDIUM:
        return QCoreApplication::translate("FileException", "no disk in the drive");
    default:
        //: %1 is the system's number for an error.
        return QCoreApplication::translate("FileException", "error %1").arg(osError);
    }
}
