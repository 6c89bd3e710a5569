// File work off the user-interface thread: the event loop runs on while the
// work blocks, message boxes and fault hooks are asked on the user-interface
// thread, and whatever the work throws comes back to the caller unchanged.

#include "TestSupport.h"
#include "filesystem/FileSystem.h"
#include "framework/WorkerThread.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <stdexcept>

// Run returns after the work has ended, so the tests let the work write to locals captured by
// reference and read them afterwards without a lock.
class tst_WorkerThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eventLoopRunsWhileWorkBlocks();
    void exceptionsComeBack_data();
    void exceptionsComeBack();
    void messageBoxOnUiThread();
    void faultHookOnWorkThread();
    void callFailureComesBackToWork();
};

// Qt Test calls this once before the first test function, so the name is set for all of them.
void tst_WorkerThread::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
}

// The work waits until the user-interface thread has seen frames and a timer
// go by: it could not, were that thread held.
void tst_WorkerThread::eventLoopRunsWhileWorkBlocks()
{
    QSemaphore go;
    int frames = 0;
    bool timerFired = false;
    QThread* workThread = nullptr;
    // Queued before Run starts, this can fire only when the user-interface thread gets back to
    // processing events.
    QTimer::singleShot(0, [&] { timerFired = true; });

    WorkerThread::Run(
        [&] {
            workThread = QThread::currentThread();
            QVERIFY(!WorkerThread::IsUiThread());
            // Blocks the work until the third frame releases the semaphore. If Run held the
            // user-interface thread without calling the frame callback, the test would hang here.
            go.acquire();
        },
        [&] {
            QVERIFY(WorkerThread::IsUiThread());
            // Testing for exactly 3 releases once, however many frames follow before the work
            // ends.
            if (++frames == 3)
                go.release();
        });

    QVERIFY(workThread && workThread != QThread::currentThread());
    QVERIFY(frames >= 3);
    QVERIFY(timerFired);
    QVERIFY(WorkerThread::IsUiThread());
}

void tst_WorkerThread::exceptionsComeBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file exception") << "file" << "13 Disk full while accessing d:\\X\\a.jpg.";
    QTest::newRow("other exception") << "other" << "std: no memory left";
}

// Each row makes the work throw one kind of exception. The handler that catches it shapes the
// text, so a file exception that came back as a general one would start with "std: " and fail the
// comparison.
void tst_WorkerThread::exceptionsComeBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    QString caught;
    try {
        WorkerThread::Run([&] {
            if (kind == QLatin1String("file"))
                CFileException::ThrowOsError(ENOSPC, QStringLiteral("d:\\X\\a.jpg"));
            throw std::runtime_error("no memory left");
        });
    } catch (const CFileException& error) {
        // m_cause is put before the message so that the row checks both the code and the path
        // carried across the threads.
        caught = QString::number(error.m_cause) + QLatin1Char(' ') + error.GetErrorMessage();
    } catch (const std::exception& error) {
        caught = QStringLiteral("std: ") + QString::fromLatin1(error.what());
    }
    QCOMPARE(caught, expected);
}

void tst_WorkerThread::messageBoxOnUiThread()
{
    bool askedOnUiThread = false;
    // The hook answers in place of a real box, and its IDNO has to travel back to the work as the
    // result of ShowMessageBox.
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        askedOnUiThread = WorkerThread::IsUiThread();
        return int(IDNO);
    });
    int answer = 0;

    WorkerThread::Run([&] { answer = ShowMessageBox(nullptr, QStringLiteral("Go on?"), QString(), MB_YESNO); });
    // The hook refers to a local of this function, so it is cleared before that local goes out of
    // scope.
    SetMessageBoxHook({});

    QVERIFY(askedOnUiThread);
    QCOMPARE(answer, int(IDNO));
}

void tst_WorkerThread::faultHookOnWorkThread()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeFile('e', QStringLiteral("a.jpg"), "content"));
    QList<bool> onUiThread;
    CFile::SetFaultHook([&](CFile::Step step, const QString&) {
        onUiThread << WorkerThread::IsUiThread();
        // The call has already been added to the list, so a size of 2 means this is the second
        // call; if it is a read, it fails with EIO, and 0 lets a step go ahead.
        return step == CFile::Step::read && onUiThread.size() == 2 ? EIO : 0;
    });

    QString raised;
    try {
        WorkerThread::Run([&] {
            CFile reader;
            QVERIFY(reader.Open(QStringLiteral("e:\\a.jpg"), CFile::modeRead | CFile::shareDenyWrite));
            char buffer[4];
            // Seven bytes through a four-byte buffer need more than one read, so without the fault
            // the loop would go 4, 3, 0 and end quietly.
            while (reader.Read(buffer, sizeof buffer) > 0) {
            }
        });
    } catch (const CFileException& error) {
        raised = error.GetErrorMessage();
    }
    // Placed after the handler, so the hook is cleared whether or not the work threw.
    CFile::SetFaultHook({});

    // The hook sees the file work where it runs, off the user-interface thread.
    QCOMPARE(onUiThread, (QList<bool>{false, false}));
    QCOMPARE(raised, QStringLiteral("A hardware I/O error was reported while accessing e:\\a.jpg."));
}

// The opposite direction to exceptionsComeBack: the throw happens on the user-interface thread and
// must surface inside the work that asked for the call. As the work catches it there, Run itself
// returns normally.
void tst_WorkerThread::callFailureComesBackToWork()
{
    QString caughtInWork;
    WorkerThread::Run([&] {
        try {
            WorkerThread::OnUiThread([] { throw std::runtime_error("refused"); });
        } catch (const std::exception& error) {
            caughtInWork = QString::fromLatin1(error.what());
        }
    });
    QCOMPARE(caughtInWork, QStringLiteral("refused"));
}

QTEST_MAIN(tst_WorkerThread)
#include "tst_workerthread.moc"
