#pragma once

// A status lookup as the program reads it. Only the file layer sees struct
// stat.

#include "filesystem/File.h"

#include <sys/stat.h>

inline CFileStatus StatusOf(const struct stat& st)
{
    CFileStatus status;
    if (S_ISDIR(st.st_mode))
        status.m_attribute |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(st.st_mode))
        status.m_attribute |= FILE_ATTRIBUTE_REPARSE_POINT;
    if ((st.st_mode & 0222) == 0)
        status.m_attribute |= FILE_ATTRIBUTE_READONLY;
    status.m_size = st.st_size;
    status.m_mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.m_device = quint64(st.st_dev);
    status.m_inode = quint64(st.st_ino);
    return status;
}
