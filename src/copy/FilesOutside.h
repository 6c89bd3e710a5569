#pragma once

// The files of a card that a Copy command leaves behind: those outside every
// checked folder. Many cameras keep their videos outside DCIM
// (PRIVATE\M4ROOT\CLIP, PRIVATE\AVCHD\BDMV\STREAM, MP_ROOT); whoever erases
// the card after the copy must learn of them first.

#include <QList>
#include <QString>
#include <QStringList>

struct FolderOutside {
    QString itemPath;  // "e:\PRIVATE\M4ROOT\CLIP", or the drive ("e:") for files at its root
    qint64 files = 0;
    qint64 bytes = 0;
};

// The folders of the volume whose drive item path is given ("e:") that hold
// files outside every checked folder, largest first. A checked folder copies
// only its own files: the files of its sub-folders count as outside. What a
// file system or an operating system keeps for itself (System Volume
// Information, $RECYCLE.BIN, .Trashes, .Spotlight-V100, .fseventsd,
// LOST.DIR, lost+found, .DS_Store and the like) is left out, and so are
// folders that cannot be read. It reads every folder of the volume: call it
// on a card, not on a system disk. A checked folder of another drive that is
// a folder of this volume (a destination reached through a link) counts too.
QList<FolderOutside> FindFilesOutside(const QString& drive, const QStringList& checkedFolders);

// "Not copied: 12 files (8.1 GB) in e:\PRIVATE\M4ROOT\CLIP", one line for
// each of the first `most` folders.
QStringList NotCopiedLines(const QList<FolderOutside>& folders, int most = 3);

// The files of the folders and their size, "2 files (419.4 MB)", and where
// they are: "e:\PRIVATE\M4ROOT\CLIP", "e:\A, e:\B and e:\C", or the
// first three and "and 2 more".
QString FilesAndSize(const QList<FolderOutside>& folders);
QString FolderNames(const QList<FolderOutside>& folders, int most = 3);
qint64 FileCount(const QList<FolderOutside>& folders);

// The name is one that a file system or an operating system keeps for
// itself, at the root of a volume or anywhere.
bool IsKeptBySystem(const QString& name, bool folder, bool atRoot);
