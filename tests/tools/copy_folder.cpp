// One folder copied by the copy engine in a process of its own, as one Copy
// command copies it, for tests that run two copies into one folder at once,
// or that kill a copy. The drives are those that TOLLIVANDER_DRIVES pins.
//
// Usage: copy_folder SOURCE DEST [--lockstep] [--die-at-step N] [--die-after-us U]
//                    [--record] [--die-after-checked K]
//        (item paths, e.g. e:\A d:\Shoot)
//
// With --record it keeps the record of the checked copies as the Copy
// command does; with --die-after-checked it kills itself (SIGKILL) once K
// copies are checked (and recorded), half-way through a copy as a user's kill
// or a crash would cut it.
//
// With --die-at-step the process kills itself (SIGKILL) at the Nth step of
// the file layer (a read, a write, a naming or a read-back), U microseconds
// after it (0 when not given), wherever the copy is then, as a crash or a
// kill would; with --die-after-us alone, U microseconds after it was let go.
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
//   steps N                the steps of the file layer the copy took
//   commits N,N,...        the steps that were namings, the temporaries made
//   created N,N,...        and the names reserved
//   reserved N,N,...
//   checked PATH           a copy read back and found to hold the card's bytes
//   error source|destination PATH
//   end ok|failed|MESSAGE

#include "copyengine/FolderCopy.h"
#include "filesystem/CopyRecord.h"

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

// Kills the process `us` microseconds from now.
void DieAfter(qint64 us)
{
    std::thread([us] {
        const timespec pause{time_t(us / 1000000), long(us % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(::getpid(), SIGKILL);
    }).detach();
}

qint64 Option(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : -1;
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
    CCopyRecord* record = nullptr;
    qint64 dieAfterChecked = -1;
    qint64 checked = 0;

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
    void CopyChecked(const CheckedCopy& copy) override
    {
        Say(QStringLiteral("checked ") + copy.path);
        if (record)
            record->Add(copy.path, copy.digest);
        if (++checked == dieAfterChecked)
            ::kill(::getpid(), SIGKILL);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: copy_folder SOURCE DEST [--lockstep] [--die-at-step N] [--die-after-us U]\n", stderr);
        return 2;
    }
    const bool lockstep = args.contains(QStringLiteral("--lockstep"));
    const qint64 dieAtStep = Option(args, QStringLiteral("--die-at-step"));
    const qint64 dieAfterUs = Option(args, QStringLiteral("--die-after-us"));

    Reporter reporter;
    CCopyRecord record{QDateTime::currentDateTime()};
    if (args.contains(QStringLiteral("--record")))
        reporter.record = &record;
    reporter.dieAfterChecked = Option(args, QStringLiteral("--die-after-checked"));
    int attempts = 0;
    qint64 steps = 0;
    QStringList commits, created, reserved;
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        // At once: right at the step, whatever the copy's other thread does.
        if (++steps == dieAtStep && dieAfterUs <= 0)
            ::kill(::getpid(), SIGKILL);
        if (steps == dieAtStep)
            DieAfter(dieAfterUs);
        if (step == CFile::Step::created)
            created << QString::number(steps);
        if (step == CFile::Step::reserved)
            reserved << QString::number(steps);
        if (step != CFile::Step::commit)
            return 0;
        commits << QString::number(steps);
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
    if (dieAfterUs >= 0 && dieAtStep < 0)
        DieAfter(dieAfterUs);
    Say(QStringLiteral("started %1").arg(Now()));
    QString end;
    try {
        FolderCopy copy(args.at(1), args.at(2), reporter);
        end = copy.Run() && !reporter.errors ? QStringLiteral("ok") : QStringLiteral("failed");
    } catch (const CFileException& error) {
        end = error.GetErrorMessage();
    }
    Say(QStringLiteral("attempts %1").arg(attempts));
    Say(QStringLiteral("steps %1").arg(steps));
    Say(QStringLiteral("commits ") + commits.join(QLatin1Char(',')));
    Say(QStringLiteral("created ") + created.join(QLatin1Char(',')));
    Say(QStringLiteral("reserved ") + reserved.join(QLatin1Char(',')));
    record.Finish();
    Say(QStringLiteral("end ") + end);
    return end == QLatin1String("ok") ? 0 : 1;
}
