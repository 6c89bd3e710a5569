// The Copy command as the user waits for it, from the press of the button to
// the progress window closing (counting, copying, flushing and checking every
// copy), against cp -r + sync, and against what a careful user does by hand
// to be as sure: cp -r, sync, dropping the caches, cmp of every file.
// (a) 300 files of 4 MiB, (b) 10 000 files of 1 KiB. Rounds are interleaved
// in a rotating order and the medians of the per-round ratios are printed,
// since the machines this runs on are noisy.
//
//   bench_copy [--rounds N] [--dir PATH] [--card PATH] [--cold] [--only big|small]
//              [--files N] [--size BYTES] [--sparse] [--floor] [--rerun] [--memory] [--report]
//              [--second PATH] [--days]
//
// --second PATH also copies into a folder there (another file system), from
// the same read of the card: the default run then times that one command
// against two commands, one a destination, and --floor against a floor that
// reads and hashes once, writes both, flushes both and reads both back.
//
// --floor instead times the whole command against the floor of a verified
// copy (VerifiedCopyFloor.h) on four workloads: 10 000 x 1 KiB, 300 x 4 MiB,
// 40 x 25 MiB (raw photos) and 2 x 1 GiB (videos).
//
// --card takes the source files from another folder (a mounted card, or a
// slow device made by bench/slow_card.sh); --cold drops the page cache before
// every timed run (as root) and compares with reading the card's files once,
// the physical limit of a copy from a card slower than the disk. --files and
// --size replace the two scenarios with one of that shape. --sparse also
// copies a sparse file of just over 4 GiB and checks it byte for byte.
// --rerun times the same 300 x 4 MiB copied again into the same folder,
// which writes nothing and compares every file there with the card's;
// --days times 300 x 4 MiB raw-like files (Exif first, dated over three
// days) copied with the box "Into a folder for each day" checked, against
// the same copy with it unchecked, in the same rounds;
// --memory gives the resident memory of a 10 000 x 1 KiB copy over idle;
// --report the share of that copy's time taken by the pass over the card
// before the copy, and what the line under the bar costs.

#include "VerifiedCopyFloor.h"
#include "app/CMainDialog.h"
#include "copyengine/FolderCopy.h"
#include "copy/CommandProgress.h"
#include "copy/PreFlight.h"
#include "framework/MessageBox.h"
#include "framework/Resource.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Run(const QList<QByteArray>& args)
{
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Sync()
{
    ::sync();
}

bool WriteFile(const QByteArray& path, qint64 size, QRandomGenerator& random)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

// Byte for byte, and the same entries.
bool SameFolder(const QString& a, const QString& b)
{
    const QStringList names = QDir(a).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (names != QDir(b).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        return false;
    for (const QString& name : names) {
        QFile fa(a + QLatin1Char('/') + name);
        QFile fb(b + QLatin1Char('/') + name);
        if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
            return false;
        while (!fa.atEnd()) {
            if (fa.read(1 << 20) != fb.read(1 << 20))
                return false;
        }
    }
    return true;
}

struct Scenario {
    const char* name;
    int files;
    qint64 size;
};

// Drops the page cache, so the next reads come from the devices; false when
// not allowed (not root, or in a container that keeps it read-only).
bool DropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return ok;
}

// The time from the button to the progress window's closing: the command
// goes on to list the folders afresh, which the user sees as the copy done.
class WindowCloseClock : public QObject {
public:
    WindowCloseClock() { qApp->installEventFilter(this); }
    ~WindowCloseClock() override { qApp->removeEventFilter(this); }

    void Start()
    {
        m_closedAt = -1;
        m_timer.start();
    }
    double Seconds() const { return (m_closedAt < 0 ? m_timer.nsecsElapsed() : m_closedAt) / 1e9; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_closedAt < 0) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->windowTitle() == QLatin1String("Copying Files"))
                m_closedAt = m_timer.nsecsElapsed();
        }
        return false;
    }

private:
    QElapsedTimer m_timer;
    qint64 m_closedAt = -1;
};

class Bench {
public:
    Bench(const QString& root, const QString& card, int rounds, bool cold, const QString& second = QString())
        : m_root(root), m_card(card), m_second(second), m_rounds(rounds), m_cold(cold)
    {
        QDir().mkpath(Source());
        QDir().mkpath(Dest());
        if (!m_second.isEmpty())
            QDir().mkpath(m_second);
        // With the devices of their roots, as the drive table records mounted
        // volumes: a path on either is checked to lead to its own volume.
        auto deviceOf = [](const QString& path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_dev) : quint64(0);
        };
        QList<Drive> drives{{'d', QFile::encodeName(Dest()), DRIVE_FIXED, deviceOf(Dest())},
                            {'e', QFile::encodeName(Source()), DRIVE_REMOVABLE, deviceOf(Source())}};
        if (!m_second.isEmpty())
            drives.append({'f', QFile::encodeName(m_second), DRIVE_FIXED, deviceOf(m_second)});
        DriveTable::SetDrives(drives);
        m_window.Create();
        SetMessageBoxHook([](const MessageBoxRequest& box) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
            return 1;
        });
    }

    QString Source() const { return m_card.isEmpty() ? m_root + QStringLiteral("/src") : m_card; }
    QString Dest() const { return m_root + QStringLiteral("/dst"); }

    bool Prepare(const Scenario& s)
    {
        QRandomGenerator random(1234);
        const QString folder = Source() + QLatin1Char('/') + QLatin1String(s.name);
        if (QDir(folder).entryList(QDir::Files).size() == s.files)
            return true;  // made by an earlier run, on the card perhaps
        QDir().mkpath(folder);
        for (int i = 0; i < s.files; ++i) {
            const QByteArray path = QFile::encodeName(folder) + "/P" + QByteArray::number(i).rightJustified(5, '0') + ".JPG";
            if (!WriteFile(path, s.size, random))
                return false;
        }
        Sync();
        return true;
    }

    // One timed run: the destination made anew and everything synced (the
    // page cache dropped when cold) first. Each command times itself.
    double Time(const Scenario& s, const std::function<double(const QString&, const QString&)>& copy, bool keep = false)
    {
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        if (!keep) {
            QDir(to).removeRecursively();
            QDir().mkpath(to);
            if (!m_second.isEmpty()) {
                QDir(SecondOf(to)).removeRecursively();
                QDir().mkpath(SecondOf(to));
            }
        }
        Sync();
        if (m_cold && !DropCaches()) {
            std::printf("  cannot drop the page cache (root needed); --cold is meaningless\n");
            std::exit(2);
        }
        // Warm means the card's files in the cache, whatever ran before.
        if (!m_cold)
            ReadOnce(from, to);
        return copy(from, to);
    }

    static double Timed(const std::function<void()>& work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e9;
    }

    // The whole command, through the Copy button with the folder checked in
    // both trees, until its progress window closes.
    // The second destination's folder for a folder of the first.
    QString SecondOf(const QString& to) const { return m_second + QLatin1Char('/') + QDir(to).dirName(); }

    // With a second destination, into both from one read of the card.
    double Ours(const QString& from, const QString& to) { return CommandInto(from, to, m_second.isEmpty() ? "d" : "df"); }

    // The command into the destinations on the drives `letters`.
    double CommandInto(const QString&, const QString& to, const char* letters)
    {
        const QString name = QDir(to).dirName();
        CTreeCtrl* sourceTree = m_window.GetTree(IDC_SOURCE_TREE);
        CTreeCtrl* destTree = m_window.GetTree(IDC_DEST_TREE);
        ClearChecks(sourceTree);
        ClearChecks(destTree);
        sourceTree->SetCheck(BuildPathTree(sourceTree, QStringLiteral("e:\\") + name), true);
        BuildPathTree(destTree, QStringLiteral("d:"));
        for (const char* letter = letters; *letter; ++letter) {
            const QString path = QStringLiteral("%1:\\").arg(QLatin1Char(*letter)) + name;
            HTREEITEM item = FindItemByPath(destTree, path);
            if (!item) {
                RefreshFolder(destTree, FindItemByPath(destTree, path.left(2)), false);
                item = FindItemByPath(destTree, path);
            }
            destTree->SetCheck(item, true);
        }
        WindowCloseClock clock;
        clock.Start();
        m_window.SendCommand(IDC_COPY);
        return clock.Seconds();
    }

    // The copy engine alone, with no window: a folder copy reporting to an
    // observer that only counts.
    static double Engine(const QString& from, const QString& to)
    {
        class Counting : public CopyObserver {
        public:
            void SetRange(int) override {}
            void SetPos(int) override {}
            void SetPhase(CopyPhase, int) override {}
            void SetDone(int) override {}
            void ReportError(CopyError, const QString& path) override
            {
                std::fprintf(stderr, "error: %s\n", qPrintable(path));
            }
        } observer;
        const QString name = QDir(to).dirName();
        return Timed([&] {
            ::FolderCopy copy(QStringLiteral("e:\\") + QDir(from).dirName(), QStringLiteral("d:\\") + name, observer);
            copy.Run();
        });
    }

    // What this benchmark timed before: the folder copy called directly, on a
    // main window that was never set up, with a sync after it.
    double FolderCopy(const QString&, const QString& to)
    {
        const QString name = QDir(to).dirName();
        return Timed([&] {
            m_window.CopyFolderFiles(QStringLiteral("e:\\") + name, QStringLiteral("d:\\") + name);
            Sync();
        });
    }

    static double Cp(const QString& from, const QString& to)
    {
        return Timed([&] {
            Run({"cp", "-r", QFile::encodeName(from) + "/.", QFile::encodeName(to)});
            Sync();
        });
    }

    // As sure as the program by hand: the copies read back from the disk and
    // compared with the card, file by file.
    static double CpCmp(const QString& from, const QString& to)
    {
        return Timed([&] {
            Run({"cp", "-r", QFile::encodeName(from) + "/.", QFile::encodeName(to)});
            DropCaches();
            Run({"sh", "-c", "cd \"$1\" && for f in *; do cmp -s \"$f\" \"$2/$f\" || exit 1; done", "sh",
                 QFile::encodeName(from), QFile::encodeName(to)});
        });
    }

    // The card's files read once, as fast as they come: the least any copy
    // from it takes.
    static double ReadOnce(const QString& from, const QString&)
    {
        return Timed([&] {
            static char buffer[1 << 20];
            const QStringList names = QDir(from).entryList(QDir::Files | QDir::Hidden);
            for (const QString& name : names) {
                const int fd = ::open(QFile::encodeName(from + QLatin1Char('/') + name).constData(), O_RDONLY);
                if (fd < 0)
                    continue;
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                ::close(fd);
            }
        });
    }

    void Measure(const Scenario& s)
    {
        std::printf("\n(%s) %d files of %lld bytes, %d rounds, %s cache\n", s.name, s.files, s.size, m_rounds,
                    m_cold ? "cold" : "warm");
        if (!Prepare(s)) {
            std::printf("  could not make the source files\n");
            return;
        }
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);

        // Correct first: a copy that is fast and wrong is worth nothing.
        Time(s, [this](const QString& f, const QString& t) { return Ours(f, t); });
        if (!SameFolder(from, to)) {
            std::printf("  the copy differs from its source\n");
            return;
        }

        struct Command {
            const char* name;
            std::function<double(const QString&, const QString&)> run;
            QList<double> times;
        };
        QList<Command> commands{
            {"ours", [this](const QString& f, const QString& t) { return Ours(f, t); }, {}},
            {"cp+sync", Cp, {}},
            {"folder copy", [this](const QString& f, const QString& t) { return FolderCopy(f, t); }, {}},
        };
        if (!m_second.isEmpty()) {
            // Into both destinations: one command against one for each,
            // which reads the card twice.
            commands = {{"ours", [this](const QString& f, const QString& t) { return Ours(f, t); }, {}},
                        {"2 commands",
                         [this](const QString& f, const QString& t) {
                             return CommandInto(f, t, "d") + CommandInto(f, t, "f");
                         },
                         {}}};
        }
        const bool canDrop = m_second.isEmpty() && ::access("/proc/sys/vm/drop_caches", W_OK) == 0;
        if (canDrop)
            commands.append({"cp+cmp", CpCmp, {}});
        else if (m_second.isEmpty())
            std::printf("  cp -r, sync, drop caches, cmp: left out, the page cache cannot be dropped here\n");
        if (m_cold)
            commands.append({"read once", ReadOnce, {}});
        for (int round = 0; round < m_rounds; ++round) {
            for (qsizetype i = 0; i < commands.size(); ++i) {
                Command& c = commands[(i + round) % commands.size()];
                c.times.append(Time(s, c.run));
            }
            std::printf("  round %d:", round + 1);
            for (const Command& c : commands)
                std::printf("  %s %.3fs", c.name, c.times.last());
            std::printf("\n");
            std::fflush(stdout);
        }

        auto ratio = [&](int a, int b) {
            QList<double> r;
            for (int i = 0; i < m_rounds; ++i)
                r.append(commands[a].times[i] / commands[b].times[i]);
            return Median(r);
        };
        for (const Command& c : commands)
            std::printf("  median %-10s %.3fs\n", c.name, Median(c.times));
        if (!m_second.isEmpty()) {
            std::printf("  ours into two / two commands               %.2fx\n", ratio(0, 1));
        } else {
            std::printf("  ours / cp -r + sync                        %.2fx\n", ratio(0, 1));
            std::printf("  folder copy alone / cp -r + sync           %.2fx\n", ratio(2, 1));
        }
        if (canDrop)
            std::printf("  ours / cp -r, sync, drop caches, cmp       %.2fx  (goal below 1x)\n", ratio(0, 3));
        if (m_cold)
            std::printf("  ours / reading the card's files once       %.2fx  (goal at most 1.1x)\n",
                        ratio(0, int(commands.size()) - 1));
        QDir(to).removeRecursively();
    }

    // Raw-like files: a TIFF structure whose Exif IFD holds the moment it was
    // taken, one of three days, then noise, as a raw file begins.
    bool PrepareRawLike(const Scenario& s)
    {
        const QString folder = Source() + QLatin1Char('/') + QLatin1String(s.name);
        if (QDir(folder).entryList(QDir::Files).size() == s.files)
            return true;
        QDir().mkpath(folder);
        QRandomGenerator random(99);
        for (int i = 0; i < s.files; ++i) {
            const QString path = folder + QStringLiteral("/IMG_%1.CR2").arg(i, 5, 10, QLatin1Char('0'));
            QByteArray content = RawHeader(QByteArray("2026:12:3") + char('0' + i % 3) + " 10:00:00");
            content.resize(s.size);
            random.fillRange(reinterpret_cast<quint32*>(content.data() + 64), (s.size - 64) / 4);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return false;
        }
        Sync();
        return true;
    }

    static QByteArray RawHeader(const QByteArray& taken)
    {
        QByteArray tiff("II*\0\x08\0\0\0"  // the header, IFD0 at 8
                        "\x01\0" "\x69\x87\x04\0\x01\0\0\0\x1a\0\0\0" "\0\0\0\0"  // the Exif IFD at 26
                        "\x01\0" "\x03\x90\x02\0\x14\0\0\0\x2c\0\0\0" "\0\0\0\0",  // DateTimeOriginal at 44
                        44);
        return tiff + taken + '\0';
    }

    void MeasureDays(const Scenario& s)
    {
        std::printf("\n(days) %d raw-like files of %lld bytes, into a folder for each day and not, %d rounds\n",
                    s.files, s.size, m_rounds);
        if (!PrepareRawLike(s))
            return;
        auto* days = qobject_cast<QCheckBox*>(m_window.GetDlgItem(IDC_DAY_FOLDERS));
        auto copy = [&](bool byDay) {
            days->setChecked(byDay);
            return Time(s, [this](const QString& f, const QString& t) { return Ours(f, t); });
        };
        copy(true);
        QList<double> ratios;
        for (int round = 0; round < m_rounds; ++round) {
            // In turn first, so that neither always runs on a warmer machine.
            const bool dayFirst = round % 2 == 0;
            const double a = copy(dayFirst);
            const double b = copy(!dayFirst);
            const double on = dayFirst ? a : b;
            const double off = dayFirst ? b : a;
            ratios.append(on / off);
            std::printf("  round %d:  a folder for each day %.3fs  one folder %.3fs\n", round + 1, on, off);
            std::fflush(stdout);
        }
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        const int made = QDir(to).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        std::printf("  day folders made in the last round: %d (3 with the box, 0 without)\n", made);
        std::printf("  a folder for each day / one folder   %.3fx  (goal at most 1.05x)\n", Median(ratios));
        days->setChecked(false);
    }

    // The same card into the same folder again: nothing is written, every
    // file there is compared with the card's, read from the disk. Against
    // reading the card's files (from the cache, as warm as for the command)
    // and the copies (from the disk) once.
    void MeasureRerun(const Scenario& s)
    {
        std::printf("\n(re-run) %d files of %lld bytes copied again into the same folder, %d rounds\n", s.files,
                    s.size, m_rounds);
        if (!Prepare(s))
            return;
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        Time(s, [this](const QString& f, const QString& t) { return Ours(f, t); });
        QList<double> ours;
        QList<double> reads;
        QList<double> ratios;
        for (int round = 0; round < m_rounds; ++round) {
            ours.append(Time(s, [this](const QString& f, const QString& t) { return Ours(f, t); }, true));
            reads.append(Time(
                s,
                [](const QString& f, const QString& t) {
                    return ReadOnce(f, t) + ReadFromDisk(QFile::encodeName(t), {1, 4, 8});
                },
                true));
            ratios.append(ours.last() / reads.last());
            std::printf("  round %d:  ours %.3fs  reading both once %.3fs\n", round + 1, ours.last(), reads.last());
            std::fflush(stdout);
        }
        if (!SameFolder(from, to))
            std::printf("  the copy differs from its source, or something was added\n");
        std::printf("  ours / reading the card's files and the copies once   %.2fx  (goal at most 1.2x)\n",
                    Median(ratios));
        QDir(to).removeRecursively();
    }

    // The pass over the checked sources before the first file is written, and
    // the line under the bar, against the whole command they are part of.
    void MeasureReportCost(const Scenario& s)
    {
        std::printf("\n(report) %d files of %lld bytes: the pass before the copy and the progress line, %d rounds\n",
                    s.files, s.size, m_rounds);
        if (!Prepare(s))
            return;
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        const QString source = QStringLiteral("e:\\") + QLatin1String(s.name);
        const QString dest = QStringLiteral("d:\\") + QLatin1String(s.name);
        QList<double> ours;
        QList<double> before;
        QList<double> ratios;
        for (int round = 0; round < m_rounds; ++round) {
            ours.append(Time(s, [this](const QString& f, const QString& t) { return Ours(f, t); }));
            QDir(to).removeRecursively();
            QDir().mkpath(to);
            before.append(Timed([&] { CheckBeforeCopy({source}, {dest}); }));
            ratios.append(before.last() / ours.last());
            std::printf("  round %d:  whole command %.3fs  pass before the copy %.4fs\n", round + 1, ours.last(),
                        before.last());
            std::fflush(stdout);
        }
        std::printf("  pass before the copy / whole command   %.1f%%  (goal at most 5%%)\n", 100 * Median(ratios));

        // The line is made at most four times a second; what one costs.
        CommandProgress progress(s.files * s.size);
        progress.FileStarted(QStringLiteral("P01234.JPG"));
        constexpr int kLines = 10000;
        const double seconds = Timed([&] {
            for (int i = 0; i < kLines; ++i) {
                progress.Add(s.size);
                progress.Line(true);
            }
        });
        std::printf("  one progress line %.1f us; four a second cost %.3f%% of the time\n", seconds / kLines * 1e6,
                    100 * 4 * seconds / kLines);
        QDir(to).removeRecursively();
    }

    // The program's resident memory before the command and at its peak, in a
    // process that has done nothing else.
    void MeasureMemory(const Scenario& s)
    {
        std::printf("\n(memory) %d files of %lld bytes\n", s.files, s.size);
        if (!Prepare(s))
            return;
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        QDir(to).removeRecursively();
        QDir().mkpath(to);
        if (!m_second.isEmpty()) {
            QDir(SecondOf(to)).removeRecursively();
            QDir().mkpath(SecondOf(to));
        }
        ReadOnce(from, to);
        QCoreApplication::processEvents();
        const qint64 idle = StatusKiB("VmRSS:");
        // Writing 5 sets the peak back to the present size.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        // The copy ends when its progress window closes; the trees then list
        // the 10 000 new files, which they hold as long as they show them.
        class PeakAtClose : public QObject {
        public:
            qint64 peak = -1;

        protected:
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* dialog = qobject_cast<QDialog*>(watched);
                if (event->type() == QEvent::Hide && peak < 0 && dialog
                    && dialog->windowTitle() == QLatin1String("Copying Files"))
                    peak = StatusKiB("VmHWM:");
                return false;
            }
        } atClose;
        qApp->installEventFilter(&atClose);
        const double seconds = Ours(from, to);
        qApp->removeEventFilter(&atClose);
        const qint64 peak = StatusKiB("VmHWM:");
        std::printf("  resident when idle %.1f MB; at the peak of the copy %.1f MB (+%.1f MB)%s, copied in %.3fs\n",
                    idle / 1024.0, atClose.peak / 1024.0, (atClose.peak - idle) / 1024.0,
                    reset ? "" : " (peak since start)", seconds);
        std::printf(m_second.isEmpty() ? "  goal: at most 10 MB above idle\n" : "  goal into two destinations: at most 12 MB above idle\n");
        std::printf("  with the trees listing the new files afterwards: %.1f MB (+%.1f MB)\n", peak / 1024.0,
                    (peak - idle) / 1024.0);
        QDir(to).removeRecursively();
    }

    static qint64 StatusKiB(const char* field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    // The whole command against the least a verified copy takes here, in
    // interleaved rounds; the floor's read-back at its best depth.
    void MeasureAgainstFloor(const Scenario& s)
    {
        std::printf("\n(%s) %d files of %lld bytes against the floor of a verified copy, %d rounds\n", s.name, s.files,
                    s.size, m_rounds);
        if (!Prepare(s)) {
            std::printf("  could not make the source files\n");
            return;
        }
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        QList<double> ours;
        QList<double> floor;
        QList<double> byName;
        QList<double> ratios;
        QList<double> byNameRatios;
        for (int round = 0; round < m_rounds; ++round) {
            FloorTimes f;
            FloorTimes n;
            auto targets = [this](const QString& b) {
                QList<QByteArray> tos{QFile::encodeName(b)};
                if (!m_second.isEmpty())
                    tos.append(QFile::encodeName(SecondOf(b)));
                return tos;
            };
            auto runFloor = [&](const QString& a, const QString& b) {
                f = VerifiedCopyFloor(QFile::encodeName(a), targets(b), {2, 4, 8, 16});
                return f.Total();
            };
            auto runByName = [&](const QString& a, const QString& b) {
                n = VerifiedCopyFloor(QFile::encodeName(a), targets(b), {2, 4, 8, 16}, true);
                return n.Total();
            };
            auto runOurs = [this](const QString& a, const QString& b) { return Ours(a, b); };
            // Alternating which goes first, so neither always meets the
            // other's dirty pages.
            if (round % 2 == 0) {
                ours.append(Time(s, runOurs));
                floor.append(Time(s, runFloor));
                byName.append(Time(s, runByName));
            } else {
                byName.append(Time(s, runByName));
                floor.append(Time(s, runFloor));
                ours.append(Time(s, runOurs));
            }
            if (!f.same || !n.same)
                std::printf("  the floor's copy differs from its source\n");
            const double engine = Time(s, Engine);
            ratios.append(ours.last() / floor.last());
            byNameRatios.append(ours.last() / byName.last());
            std::printf("  round %d:  ours %.3fs (engine alone %.3fs)  floor %.3fs (copy and flush %.3fs, read-back "
                        "%.3fs at depth %d)  floor in name order %.3fs\n",
                        round + 1, ours.last(), engine, floor.last(), f.copyAndFlush, f.readBack, f.bestDepth,
                        byName.last());
            std::fflush(stdout);
        }
        if (!SameFolder(from, to))
            std::printf("  the copy differs from its source\n");
        std::printf("  median ours %.3fs  floor %.3fs  ours / floor %.2fx  (goal at most 1.2x)\n", Median(ours),
                    Median(floor), Median(ratios));
        std::printf("  floor copying in name order, as the program must: %.3fs  ours / it %.2fx\n", Median(byName),
                    Median(byNameRatios));
        QDir(to).removeRecursively();
    }

    bool MeasureSparse()
    {
        const qint64 size = (qint64(1) << 32) + 4096 + 123;
        std::printf("\n(sparse) one sparse file of %lld bytes\n", size);
        const QString folder = Source() + QStringLiteral("/sparse");
        const QString to = Dest() + QStringLiteral("/sparse");
        QDir().mkpath(folder);
        QDir(to).removeRecursively();
        QDir().mkpath(to);
        const QByteArray path = QFile::encodeName(folder) + "/BIG.MOV";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, size) != 0)
            return false;
        // Marks on both sides of the 32-bit boundaries, and at the very end.
        for (qint64 at : {qint64(0), (qint64(1) << 31) - 3, (qint64(1) << 32) - 5, (qint64(1) << 32) + 7, size - 9}) {
            const QByteArray mark = "mark@" + QByteArray::number(at);
            if (::pwrite(fd, mark.constData(), size_t(qMin<qint64>(mark.size(), size - at)), at) < 0)
                return false;
        }
        ::close(fd);
        QElapsedTimer timer;
        timer.start();
        m_window.CopyFolderFiles(QStringLiteral("e:\\sparse"), QStringLiteral("d:\\sparse"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool same = SameFolder(folder, to);
        std::printf("  copied in %.1fs; %s\n", seconds, same ? "identical to its source" : "DIFFERS from its source");
        QFile::remove(QFile::decodeName(path));
        QDir(to).removeRecursively();
        return same;
    }

private:
    QString m_root;
    QString m_card;
    QString m_second;  // a second destination's root, or empty
    int m_rounds;
    bool m_cold;
    CMainDialog m_window;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollivander"));

    // --help and any unknown option print the options and end: the default
    // run, which drops the page cache as root, is never started by mistake.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The Copy command timed against cp -r + sync and a verified copy by hand; "
        "rounds interleaved, medians of the per-round ratios."));
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("These options.")));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each figure (5)."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Working folder (the temporary folder)."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption cardOption(QStringLiteral("card"),
                                        QStringLiteral("Take the source files from this folder (a mounted card)."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption coldOption(QStringLiteral("cold"),
                                        QStringLiteral("Drop the page cache before every timed run (root)."));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Only this scenario."),
                                        QStringLiteral("big|small|raw|video"));
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("One scenario of N files..."),
                                         QStringLiteral("N"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("... of BYTES each."),
                                        QStringLiteral("BYTES"));
    const QCommandLineOption sparseOption(QStringLiteral("sparse"),
                                          QStringLiteral("Also copy a sparse file of just over 4 GiB and compare it."));
    const QCommandLineOption floorOption(QStringLiteral("floor"),
                                         QStringLiteral("The whole command against the floor of a verified copy, "
                                                        "on four workloads."));
    const QCommandLineOption rerunOption(QStringLiteral("rerun"),
                                         QStringLiteral("The same 300 x 4 MiB copied again into the same folder."));
    const QCommandLineOption memoryOption(QStringLiteral("memory"),
                                          QStringLiteral("Resident memory of a 10 000 x 1 KiB copy over idle."));
    const QCommandLineOption secondOption(QStringLiteral("second"),
                                          QStringLiteral("Also copy into this folder, from the same read of the "
                                                         "card (another file system), in the default run and --floor."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption daysOption(QStringLiteral("days"),
                                        QStringLiteral("300 x 4 MiB raw-like files into a folder for each day, "
                                                       "against one folder."));
    const QCommandLineOption reportOption(QStringLiteral("report"),
                                          QStringLiteral("Share of the time taken by the pass before the copy, and "
                                                         "the cost of the line under the bar."));
    parser.addOptions({roundsOption, dirOption, cardOption, coldOption, onlyOption, filesOption, sizeOption,
                       sparseOption, floorOption, rerunOption, memoryOption, reportOption, secondOption, daysOption});
    if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString why = parser.errorText().isEmpty()
                                ? QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first())
                                : parser.errorText();
        std::fprintf(stderr, "%s\n\n%s", qPrintable(why), qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }

    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const QString dir = parser.value(dirOption);
    const QString card = parser.value(cardOption);
    const bool cold = parser.isSet(coldOption);
    const int files = parser.value(filesOption).toInt();
    const qint64 size = parser.value(sizeOption).toLongLong();
    const bool sparse = parser.isSet(sparseOption);
    const bool rerun = parser.isSet(rerunOption);
    const bool memory = parser.isSet(memoryOption);
    const bool report = parser.isSet(reportOption);
    const bool floor = parser.isSet(floorOption);
    const QString only = parser.value(onlyOption);

    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_copy-XXXXXX")
                                     : dir + QStringLiteral("/bench_copy-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "no working folder: %s\n", qPrintable(temp.errorString()));
        return 2;
    }
    std::printf("working in %s\n", qPrintable(temp.path()));

    Bench bench(temp.path(), card, rounds, cold, parser.value(secondOption));
    bool met = true;
    if (parser.isSet(daysOption)) {
        bench.MeasureDays({"rawlike", 300, 4 << 20});
    } else if (report) {
        bench.MeasureReportCost({"small", 10000, 1024});
    } else if (memory) {
        bench.MeasureMemory({"small", 10000, 1024});
    } else if (rerun) {
        bench.MeasureRerun({"big", 300, 4 << 20});
    } else if (floor) {
        const QList<Scenario> workloads{
            {"small", 10000, 1024}, {"big", 300, 4 << 20}, {"raw", 40, 25 << 20}, {"video", 2, qint64(1) << 30}};
        for (const Scenario& s : workloads) {
            if (only.isEmpty() || only == QLatin1String(s.name))
                bench.MeasureAgainstFloor(s);
        }
    } else if (files > 0 && size > 0) {
        static const QByteArray name = "f" + QByteArray::number(files) + "x" + QByteArray::number(size);
        bench.Measure({name.constData(), files, size});
    } else {
        if (only.isEmpty() || only == QLatin1String("big"))
            bench.Measure({"big", 300, 4 << 20});
        if (only.isEmpty() || only == QLatin1String("small"))
            bench.Measure({"small", 10000, 1024});
    }
    if (sparse)
        met = bench.MeasureSparse() && met;
    return met ? 0 : 1;
}
