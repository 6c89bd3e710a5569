// The card's history with many records against none, in the same run: the
// start of the main window on a card of 1,000 pictures, then the look-up
// of the card's files in the history that shows them in the card tree, and
// the look-up with the copies read back that Copy makes.
//
// The records are those of a photographer who copied a camera of the same
// names 100 times, 20,000 pictures each: its counter goes round, so every
// name of the card is in every record twice, and only the last record's
// copies are still on the disk.
//
//   bench_history [records] [files per record]     (default 100 20000)

#include "app/CMainDialog.h"
#include "app/Startup.h"
#include "framework/Resource.h"
#include "filesystem/CardHistory.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/DriveTable.h"
#include "trees/CopiedMarks.h"
#include "trees/PathTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCardFiles = 1000;

QByteArray Name(int i)
{
    return "IMG_" + QByteArray::number(i % 9999 + 1).rightJustified(4, '0') + ".JPG";
}

bool WriteFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// The card, and its copies of the last command with the card's times.
bool MakeCard(const QByteArray& card, const QByteArray& copies, QByteArray* lastRecord)
{
    if (!QDir().mkpath(QFile::decodeName(card)) || !QDir().mkpath(QFile::decodeName(copies)))
        return false;
    for (int i = 0; i < kCardFiles; ++i) {
        const QByteArray bytes = QByteArray(1024, char(i)) + QByteArray::number(i);
        const QByteArray from = card + '/' + Name(i);
        const QByteArray to = copies + '/' + Name(i);
        if (!WriteFile(from, bytes) || !WriteFile(to, bytes))
            return false;
        struct stat st;
        ::stat(from.constData(), &st);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, 0);
        *lastRecord += CCopyRecord::Line(to, CContentHash::Of(bytes.constData(), size_t(bytes.size())));
    }
    return true;
}

bool MakeRecords(const QByteArray& folder, const QByteArray& disk, int records, int files, const QByteArray& last)
{
    for (int r = 0; r < records; ++r) {
        QByteArray text;
        text.reserve(qsizetype(files) * 90);
        const QByteArray day = disk + "/Pictures/Day" + QByteArray::number(r + 1) + '/';
        for (int i = 0; i < files; ++i) {
            const quint64 n = quint64(r) * 1000003u + quint64(i) * 7919u;
            text += CCopyRecord::Line(day + Name(r * files + i), {n, n * 31});
        }
        if (r == records - 1)
            text += last;
        char name[64];
        std::snprintf(name, sizeof name, "/2026-%02d-%02d_20-00-00.xxh128", r / 28 % 12 + 1, r % 28 + 1);
        if (!WriteFile(folder + name, text))
            return false;
    }
    return true;
}

struct Figures {
    double startMs = 0;   // the window made, shown and its trees filled
    double shownMs = 0;   // until the card tree shows the copies
    double checkedMs = 0; // the card's files looked up and their copies read back
    int tipped = 0;
};

Figures Measure(const QString& cameraFolder, const QList<QByteArray>& cardNatives)
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    SetStartCameraFolder(cameraFolder);
    CMainDialog dialog;
    dialog.Create();
    QCoreApplication::processEvents();
    figures.startMs = double(clock.nsecsElapsed()) / 1e6;
    while (!CopiesShown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
    figures.shownMs = double(clock.nsecsElapsed()) / 1e6;
    CTreeCtrl* tree = dialog.GetTree(IDC_SOURCE_TREE);
    const HTREEITEM folder = FindItemByPath(tree, cameraFolder);
    for (HTREEITEM item = folder ? tree->GetChildItem(folder) : nullptr; item; item = tree->GetNextSiblingItem(item))
        figures.tipped += !tree->GetItemTip(item).isEmpty();

    clock.restart();
    QList<CardFile> files;
    for (const QByteArray& native : cardNatives)
        files.append(CardHistory::CardFileAt(native));
    QList<QList<EarlierCopy>> found = CardHistory::Look(files);
    QList<EarlierCopy*> there;
    for (QList<EarlierCopy>& copies : found) {
        CardHistory::Locate(copies);
        for (EarlierCopy& copy : copies)
            there.append(&copy);
    }
    CardHistory::CheckAgain(there);
    figures.checkedMs = double(clock.nsecsElapsed()) / 1e6;
    return figures;
}

void Print(const char* what, const Figures& f)
{
    std::printf("%-28s start %8.1f ms   copies shown %8.1f ms   look-up and read-back %8.1f ms   (%d files tipped)\n",
                what, f.startMs, f.shownMs, f.checkedMs, f.tipped);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? args[1].toInt() : 100;
    const int files = args.size() > 2 ? args[2].toInt() : 20000;

    QTemporaryDir work;
    const QByteArray root = QFile::encodeName(work.path());
    const QByteArray disk = root + "/c";
    const QByteArray card = root + "/e";
    const QByteArray none = root + "/state-none";
    const QByteArray many = root + "/state-many";
    QByteArray last;
    if (!MakeCard(card + "/DCIM/100CANON", disk + "/Pictures/Last", &last) || !QDir().mkpath(QFile::decodeName(none))
        || !QDir().mkpath(QFile::decodeName(many + "/tollivander")))
        return 1;
    QElapsedTimer made;
    made.start();
    if (!MakeRecords(many + "/tollivander", disk, records, files, last))
        return 1;
    std::printf("%d records of %d files made in %.1f s\n", records, files, double(made.elapsed()) / 1000);
    DriveTable::SetDrives({{'c', disk, DRIVE_FIXED}, {'e', card, DRIVE_REMOVABLE}});
    qputenv("XDG_CONFIG_HOME", root + "/config");
    QList<QByteArray> natives;
    for (int i = 0; i < kCardFiles; ++i)
        natives.append(card + "/DCIM/100CANON/" + Name(i));

    // Taking turns, the best of five of each; the first round warms the
    // caches.
    Figures withNone, withMany;
    auto best = [](Figures& kept, const Figures& now, int round) {
        if (round == 0 || now.startMs < kept.startMs)
            kept.startMs = now.startMs;
        if (round == 0 || now.shownMs < kept.shownMs)
            kept.shownMs = now.shownMs;
        if (round == 0 || now.checkedMs < kept.checkedMs)
            kept.checkedMs = now.checkedMs;
        kept.tipped = now.tipped;
    };
    for (int round = 0; round < 6; ++round) {
        qputenv("XDG_STATE_HOME", none);
        const Figures a = Measure(QStringLiteral("e:\\DCIM\\100CANON"), natives);
        qputenv("XDG_STATE_HOME", many);
        const Figures b = Measure(QStringLiteral("e:\\DCIM\\100CANON"), natives);
        if (round > 0) {
            best(withNone, a, round - 1);
            best(withMany, b, round - 1);
        }
    }
    Print("no records:", withNone);
    char label[64];
    std::snprintf(label, sizeof label, "%d records of %d files:", records, files);
    Print(label, withMany);
    std::printf("start with the records / without: %.2f\n", withMany.startMs / qMax(withNone.startMs, 0.001));
    QThreadPool::globalInstance()->waitForDone();
    return withMany.tipped == kCardFiles ? 0 : 2;
}
