#include "filesystem/MountWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher(QObject* parent, const QString& mountTable) : QObject(parent)
{
    m_fd = ::open(QFile::encodeName(mountTable).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;  // no mount table: drives then change only at the next start
    // The exception condition is POLLPRI, which is what the kernel raises.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::OnActivated);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountWatcher::OnActivated()
{
    // The kernel clears the mark when poll reports it; the table itself is
    // read afresh by whoever listens.
    Q_EMIT mountsChanged();
}
