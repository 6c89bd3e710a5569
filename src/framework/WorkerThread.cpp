/*
 * Lets a caller wait for work on a second thread without freezing its own: Run starts the thread
 * and spins a nested event loop until it ends. That same loop serves the blocking calls which the
 * work sends back through OnUiThread. In both directions an exception is caught where it is
 * thrown, kept in a local, and rethrown by the waiting side.
 */
#include "framework/WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace WorkerThread {

namespace {

constexpr int kFrameMs = 30;

}  // namespace

void Run(const std::function<void()>& work, const std::function<void()>& everyFrame, Input input)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setObjectName(QStringLiteral("file work"));

    QEventLoop loop;
    // Queued, so that work ending before exec() still ends the loop: the quit waits as an event
    // until the loop runs.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer frames;
    if (everyFrame) {
        QObject::connect(&frames, &QTimer::timeout, &loop, everyFrame);
        frames.start(kFrameMs);
    }
    thread->start();
    // Socket notifiers stay quiet as well: whatever they would set off (a
    // mount watcher, say) may use the file layer, which the work holds.
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeSocketNotifiers;
    if (input == Input::heldBack)
        flags |= QEventLoop::ExcludeUserInputEvents;
    loop.exec(flags);
    // The finished signal comes slightly before the thread's real end; failure is read and the
    // QThread destroyed only after that.
    thread->wait();
    frames.stop();
    if (failure)
        std::rethrow_exception(failure);
}

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

void OnUiThread(const std::function<void()>& call)
{
    // A blocking queued call to the current thread would deadlock.
    if (IsUiThread()) {
        call();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace WorkerThread
