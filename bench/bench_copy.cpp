// The folder copy against cp -r and rsync -a, each run ending on stable
// storage: (a) 300 files of 4 MiB, (b) 10 000 files of 1 KiB. Rounds are
// interleaved in a rotating order and the medians of the per-round ratios
// are printed, since the machines this runs on are noisy.
//
//   bench_copy [--rounds N] [--dir PATH] [--only big|small] [--sparse] [--replace]
//
// --sparse also copies a sparse file of just over 4 GiB and checks it byte
// for byte; --replace also times copies onto existing files of the same names.

#include "app/CMainDialog.h"
#include "app/MessageBox.h"
#include "copy/DriveTable.h"
#include "copy/FileSystem.h"

#include <QApplication>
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
    double cpGoal;     // at most this times cp -r + sync
    bool beatRsync;    // and faster than rsync -a + sync
};

class Bench {
public:
    Bench(const QString& root, int rounds) : m_root(root), m_rounds(rounds)
    {
        QDir().mkpath(Source());
        QDir().mkpath(Dest());
        DriveTable::SetDrives({{'d', QFile::encodeName(Dest()), DRIVE_FIXED},
                               {'e', QFile::encodeName(Source()), DRIVE_FIXED}});
        m_window.show();
        SetMessageBoxHook([](const MessageBoxRequest& box) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
            return 1;
        });
    }

    QString Source() const { return m_root + QStringLiteral("/src"); }
    QString Dest() const { return m_root + QStringLiteral("/dst"); }

    bool Prepare(const Scenario& s)
    {
        QRandomGenerator random(1234);
        const QString folder = Source() + QLatin1Char('/') + QLatin1String(s.name);
        QDir().mkpath(folder);
        for (int i = 0; i < s.files; ++i) {
            const QByteArray path = QFile::encodeName(folder) + "/P" + QByteArray::number(i).rightJustified(5, '0') + ".JPG";
            if (!WriteFile(path, s.size, random))
                return false;
        }
        Sync();
        return true;
    }

    // One timed run: the destination made anew and everything synced first.
    double Time(const Scenario& s, const std::function<void(const QString&, const QString&)>& copy, bool keep = false)
    {
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        if (!keep) {
            QDir(to).removeRecursively();
            QDir().mkpath(to);
        }
        Sync();
        QElapsedTimer timer;
        timer.start();
        copy(from, to);
        Sync();
        return timer.nsecsElapsed() / 1e9;
    }

    void Ours(const QString&, const QString& to)
    {
        const QString name = QDir(to).dirName();
        m_window.CopyFolderFiles(QStringLiteral("e:\\") + name, QStringLiteral("d:\\") + name);
    }

    // The same data path without the window and without the flush, to show
    // where the time goes.
    void Bare(const QString&, const QString& to)
    {
        const QString name = QDir(to).dirName();
        char buffer[4096];
        CFolderCache destFolders;
        ForEachEntry(QStringLiteral("e:\\") + name + QStringLiteral("\\*.*"), [&](const CFileFind& found) {
            if (found.IsDots())
                return true;
            CFile source;
            CFile dest;
            if (!source.Open(found.GetFilePath(), CFile::modeRead | CFile::shareDenyWrite)
                || !dest.Open(QStringLiteral("d:\\") + name + QLatin1Char('\\') + found.GetFileName(),
                              CFile::modeCreate | CFile::modeWrite, nullptr, &destFolders))
                return false;
            for (;;) {
                const unsigned n = source.Read(buffer, sizeof buffer);
                dest.Write(buffer, n);
                if (n == 0)
                    break;
            }
            source.Close();
            dest.Close();
            return true;
        });
    }

    static void Cp(const QString& from, const QString& to)
    {
        Run({"cp", "-r", QFile::encodeName(from) + "/.", QFile::encodeName(to)});
    }

    static void Rsync(const QString& from, const QString& to)
    {
        Run({"rsync", "-a", QFile::encodeName(from) + "/", QFile::encodeName(to) + "/"});
    }

    bool Measure(const Scenario& s)
    {
        std::printf("\n(%s) %d files of %lld bytes, %d rounds\n", s.name, s.files, s.size, m_rounds);
        if (!Prepare(s)) {
            std::printf("  could not make the source files\n");
            return false;
        }
        const QString from = Source() + QLatin1Char('/') + QLatin1String(s.name);
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);

        // Correct first: a copy that is fast and wrong is worth nothing.
        Time(s, [this](const QString& f, const QString& t) { Ours(f, t); });
        if (!SameFolder(from, to)) {
            std::printf("  the copy differs from its source\n");
            return false;
        }

        struct Command {
            const char* name;
            std::function<void(const QString&, const QString&)> run;
            QList<double> times;
        };
        QList<Command> commands{
            {"ours", [this](const QString& f, const QString& t) { Ours(f, t); }, {}},
            {"bare", [this](const QString& f, const QString& t) { Bare(f, t); }, {}},
            {"cp -r", Cp, {}},
            {"rsync -a", Rsync, {}},
        };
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
            std::printf("  median %-8s %.3fs\n", c.name, Median(c.times));
        const double vsCp = ratio(0, 2);
        const double vsRsync = ratio(0, 3);
        std::printf("  ours / cp -r + sync      %.2fx  (goal at most %.1fx)\n", vsCp, s.cpGoal);
        std::printf("  ours / rsync -a + sync   %.2fx%s\n", vsRsync, s.beatRsync ? "  (goal below 1x)" : "");
        std::printf("  bare / cp -r + sync      %.2fx  (data path alone; the rest is window and flush)\n",
                    ratio(1, 2));
        const bool met = vsCp <= s.cpGoal && (!s.beatRsync || vsRsync < 1.0);
        std::printf("  %s\n", met ? "goal met" : "GOAL MISSED");
        QDir(to).removeRecursively();
        return met;
    }

    // Onto existing files: each replacement is flushed before it takes the
    // name, so that a crash cannot leave neither the old nor the new content.
    void MeasureReplace(const Scenario& s)
    {
        std::printf("\n(replace) %d files of %lld bytes onto existing ones, %d rounds\n", s.files, s.size, m_rounds);
        if (!Prepare(s))
            return;
        const QString to = Dest() + QLatin1Char('/') + QLatin1String(s.name);
        QList<double> ours;
        QList<double> cp;
        Time(s, Cp);
        for (int round = 0; round < m_rounds; ++round) {
            ours.append(Time(s, [this](const QString& f, const QString& t) { Ours(f, t); }, true));
            cp.append(Time(s, Cp, true));
            std::printf("  round %d:  ours %.3fs  cp -r %.3fs\n", round + 1, ours.last(), cp.last());
            std::fflush(stdout);
        }
        QList<double> r;
        for (int i = 0; i < m_rounds; ++i)
            r.append(ours[i] / cp[i]);
        std::printf("  ours / cp -r + sync      %.2fx\n", Median(r));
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
    int m_rounds;
    CMainDialog m_window;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollivander"));

    int rounds = 5;
    QString dir;
    bool sparse = false;
    bool replace = false;
    QString only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--sparse"))
            sparse = true;
        else if (args[i] == QLatin1String("--replace"))
            replace = true;
    }

    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_copy-XXXXXX")
                                     : dir + QStringLiteral("/bench_copy-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "no working folder: %s\n", qPrintable(temp.errorString()));
        return 2;
    }
    std::printf("working in %s\n", qPrintable(temp.path()));

    Bench bench(temp.path(), rounds);
    bool met = true;
    if (only.isEmpty() || only == QLatin1String("big"))
        met = bench.Measure({"big", 300, 4 << 20, 1.6, true}) && met;
    if (only.isEmpty() || only == QLatin1String("small"))
        met = bench.Measure({"small", 10000, 1024, 1.2, false}) && met;
    if (replace)
        bench.MeasureReplace({"replace", 1000, 1024, 0, false});
    if (sparse)
        met = bench.MeasureSparse() && met;
    return met ? 0 : 1;
}
