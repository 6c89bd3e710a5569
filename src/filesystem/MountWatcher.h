#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when a volume is mounted or unmounted: the kernel marks the mount
// table as changed through poll (POLLPRI | POLLERR), so no timer is needed.
class MountWatcher : public QObject {
    Q_OBJECT

public:
    explicit MountWatcher(QObject* parent = nullptr,
                          const QString& mountTable = QStringLiteral("/proc/self/mountinfo"));
    ~MountWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void mountsChanged();

private:
    void OnActivated();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
