#pragma once

// Item paths ("e:\DCIM\100PHOTO") turned into native paths through the drive
// table. Only the file layer uses this; the rest of the program never sees a
// native path.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// An item path taken apart: its native path, and where in it the folder that
// holds the entry ends and the entry's own name begins (neither for a drive
// root). Made in one pass: a copy takes two paths apart for every file.
struct Location {
    QByteArray native;
    qsizetype parentEnd = -1;
    qsizetype leafStart = -1;
    qsizetype rootEnd = -1;  // the drive's root is native.left(rootEnd)

    bool HasLeaf() const { return leafStart >= 0; }
    QByteArrayView ParentView() const { return QByteArrayView(native.constData(), parentEnd); }
    QByteArray Parent() const { return native.left(parentEnd); }
    const char* Leaf() const { return native.constData() + leafStart; }
};

// False, with errno set, when the drive is unknown or a component does not
// name a single entry (EINVAL), or when the drive's volume is no longer
// mounted at its root (ENOENT: the path does not exist).
bool Locate(const QString& itemPath, Location* loc);

// The on-disk name of the entry `itemPath` names when it lies directly inside
// the folder `folderItem`; false for any other path. For callers that have
// the folder's native path already.
bool ChildName(const QString& folderItem, const QString& itemPath, QByteArray* name);
