// One folder copied by the copy engine in a process of its own, as one Copy
// command copies it, for tests that run two copies into one folder at once,
// or that kill a copy. The drives are those that TOLLIVANDER_DRIVES pins.
//
// Usage: copy_folder SOURCE DEST [--lockstep] [--die-after-us N]
//        (item paths, e.g. e:\A d:\Shoot)
//
// With --die-after-us the process kills itself (SIGKILL) N microseconds after
// it was let go, wherever the copy is then, as a crash or a kill would.
//
// It says "ready" and waits for a line on its standard input before it
// starts. With --lockstep it says "commit PATH" before it first tries to name
// each file, and waits for a line again: a test that answers two copies only
// once both have said so makes them take each name at the same moment. Then,
// one a line:
//   started NS, named NS   the monotonic clock when the copy began and when
//                          its last file was named (the flush begins)
//   attempts N             how often a name was tried: once a file, and once
//                          more for each name found taken at the naming
//   checked PATH           a copy read back and found to hold the card's bytes
//   error source|destination PATH
//   end ok|failed|MESSAGE

#include "copyengine/FolderCopy.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

qint64 Now()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void AwaitGo()
{
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(3);
}

class Reporter : public CopyObserver {
public:
    bool errors = false;
    bool fileStarted = false;

    void SetRange(int) override {}
    void SetPos(int) override {}
    void SetPhase(CopyPhase phase, int) override
    {
        if (phase == CopyPhase::flushing)
            Say(QStringLiteral("named %1").arg(Now()));
    }
    void SetDone(int) override {}
    void ReportError(CopyError error, const QString& path) override
    {
        errors = true;
        Say((error == CopyError::source ? QStringLiteral("error source ") : QStringLiteral("error destination "))
            + path);
    }
    void FileStarted(const QString&, qint64) override { fileStarted = true; }
    void CopyChecked(const QString& path, const CContentHash::Digest&) override
    {
        Say(QStringLiteral("checked ") + path);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: copy_folder SOURCE DEST [--lockstep] [--die-after-us N]\n", stderr);
        return 2;
    }
    const bool lockstep = args.contains(QStringLiteral("--lockstep"));
    const qsizetype die = args.indexOf(QStringLiteral("--die-after-us"));
    const qint64 dieAfterUs = die > 0 && die + 1 < args.size() ? args.at(die + 1).toLongLong() : -1;

    Reporter reporter;
    int attempts = 0;
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        if (step != CFile::Step::commit)
            return 0;
        ++attempts;
        if (lockstep && reporter.fileStarted) {
            reporter.fileStarted = false;
            Say(QStringLiteral("commit ") + path);
            AwaitGo();
        }
        return 0;
    });

    Say(QStringLiteral("ready"));
    AwaitGo();
    if (dieAfterUs >= 0) {
        std::thread([dieAfterUs] {
            const timespec pause{time_t(dieAfterUs / 1000000), long(dieAfterUs % 1000000) * 1000};
            ::nanosleep(&pause, nullptr);
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    Say(QStringLiteral("started %1").arg(Now()));
    QString end;
    try {
        FolderCopy copy(args.at(1), args.at(2), reporter);
        end = copy.Run() && !reporter.errors ? QStringLiteral("ok") : QStringLiteral("failed");
    } catch (const CFileException& error) {
        end = error.GetErrorMessage();
    }
    Say(QStringLiteral("attempts %1").arg(attempts));
    Say(QStringLiteral("end ") + end);
    return end == QLatin1String("ok") ? 0 : 1;
}
