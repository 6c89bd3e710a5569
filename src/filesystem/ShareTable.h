#pragma once

// Files the program holds open, by device and inode, so that the share modes
// hold on Linux too: above all, a file open for reading with share-deny-write
// cannot be opened for writing, so a folder copied onto itself fails at its
// first file instead of truncating it.

#include <QPair>
#include <QtGlobal>

#include <sys/stat.h>

namespace ShareTable {

using Key = QPair<quint64, quint64>;

inline Key KeyOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

struct OpenFile {
    Key key;
    int readers = 0;
    int writers = 0;
};

// The entry of a file the program holds open, or null.
const OpenFile* Find(const Key& key);
void Register(const Key& key, bool writer);
void Unregister(const Key& key, bool writer);

}  // namespace ShareTable
