#include "copy/FailureText.h"

#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <QCoreApplication>

#include <cerrno>

namespace {

// The checked folder that holds `path`, or an empty string.
QString FolderOf(const QString& path, const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (path.compare(folder, Qt::CaseInsensitive) == 0
            || path.startsWith(folder + QLatin1Char('\\'), Qt::CaseInsensitive))
            return folder;
    }
    return QString();
}

// The drive of a checked folder is still mounted: its root can be looked up.
bool DriveThere(const QString& folder)
{
    CFileStatus status;
    return CFile::GetStatus(folder.left(2), status);
}

}  // namespace

QString DestinationReason(const CFileException* error, const QString& dest)
{
    if (!error)
        return QCoreApplication::translate("CopyCommand", "a copy did not come back from the disk as it was written");
    if (!DriveThere(dest))
        return QCoreApplication::translate("CopyCommand", "the disk was removed");
    switch (error->m_lOsError) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("CopyCommand", "the disk is full");
    case ETIMEDOUT:
        return QCoreApplication::translate("CopyCommand", "the disk does not answer");
    case EROFS:
        return QCoreApplication::translate("CopyCommand", "the disk can only be read");
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOTCONN:
        return QCoreApplication::translate("CopyCommand", "the disk could not be written");
    default:
        //: %1 is the file layer's message, a whole sentence.
        return QCoreApplication::translate("CopyCommand", "it could not be written: %1").arg(error->GetErrorMessage());
    }
}

QString FailureText(const CFileException& error, const QStringList& sources, const QStringList& dests)
{
    const QString path = error.m_strFileName;
    const QString name = NativeName::Display(path);
    const int osError = error.m_lOsError;
    // A card copied into a folder of its own is a destination there.
    const QString dest = FolderOf(path, dests);
    const QString source = dest.isEmpty() ? FolderOf(path, sources) : QString();
    if (!source.isEmpty()) {
        if (!DriveThere(source))
            //: %1 is the file of the card that was being read.
            return QCoreApplication::translate("CopyCommand", "The card was removed while %1 was being copied.").arg(name);
        if (osError == EIO || osError == ENXIO || osError == ENODEV)
            //: %1 is the file of the card that could not be read.
            return QCoreApplication::translate("CopyCommand", "The card could not be read at %1: it may be damaged, or not firmly in its reader.").arg(name);
        return error.GetErrorMessage();
    }
    if (!dest.isEmpty() && !DriveThere(dest))
        //: %1 is the folder the copies were going to.
        return QCoreApplication::translate("CopyCommand", "The disk of %1 was removed during the copy.").arg(NativeName::Display(dest));
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        //: %1 is the copy that did not fit.
        return QCoreApplication::translate("CopyCommand", "The disk is full: there was no room left for %1.").arg(name);
    case EFBIG:
        return QCoreApplication::translate("CopyCommand", "%1 is too large for the file system of that disk.").arg(name);
    case EINVAL:
    case EILSEQ:
    case ENAMETOOLONG:
        return QCoreApplication::translate("CopyCommand", "The name of %1 cannot be stored on that disk.").arg(name);
    case EROFS:
        return QCoreApplication::translate("CopyCommand", "That disk can only be read: %1 could not be written.").arg(name);
    case EIO:
        return QCoreApplication::translate("CopyCommand", "The disk could not be written at %1: it may be failing.").arg(name);
    default:
        return error.GetErrorMessage();
    }
}
