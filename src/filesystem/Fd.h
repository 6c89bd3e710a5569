#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

// Owns one file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A folder opened only to name entries relative to it; -1 with errno set.
inline int OpenFolder(const QByteArray& native)
{
    return ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}
