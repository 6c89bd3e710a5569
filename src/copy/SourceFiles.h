#pragma once

// The files of a checked source as the copy takes them: each file of a
// folder, one level deep, or the one file that a checked file item names.

#include "filesystem/FileFind.h"

#include <QList>
#include <QString>

struct SourceFile {
    QString path;  // item path
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds since the epoch
};

// The files the source holds now, in name order; sub-folders and the dot
// entries are left out, and links, which are never followed. Quiet: what
// cannot be listed or looked at is missing.
QList<SourceFile> ListSourceFiles(const QString& source);

// The name and size of each of those files, for a pass that needs no paths.
// A destination folder, the user's own, is listed also where it is a link;
// a link among its entries is left out all the same.
struct SourceSize {
    QString name;
    qint64 size = 0;
};
QList<SourceSize> ListSourceSizes(const QString& source, FolderLinks links = FolderLinks::notFollowed);

// What changed on the card while it was copied: the files the sources hold
// now that are not among those copied as they are now (new, or of another
// size or time), in the order of the sources.
QStringList ChangedSince(const QList<SourceFile>& copied, const QStringList& sources);
