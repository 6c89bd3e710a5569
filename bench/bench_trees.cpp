// Operations over many tree items, each against a floor measured in the same
// run: a bare loop over plain QTreeWidget items doing the same change, with
// the column at a fixed width so that nothing is laid out per item. Last, the
// window's own time from the key press of Reset until it is idle again.
// Between them, what one call on one item costs in a big tree against a tree
// of ten items.
//
//   bench_trees [count] [card entries]     (default 100000 20000)

#include "BenchSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kRuns = 5;

bool FillFolder(const QByteArray& folder, int count)
{
    if (::mkdir(folder.constData(), 0777) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + "/IMG_" + QByteArray::number(10000 + i) + ".JPG";
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

QList<HTREEITEM> TreeChildren(CTreeCtrl* tree, HTREEITEM item)
{
    QList<HTREEITEM> children;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        children.append(child);
    return children;
}

void Report(const char* label, int count, double ms, double floorMs)
{
    std::printf("%8d  %-28s %10.2f %10.2f %7.2f\n", count, label, ms, floorMs, ms / floorMs);
    std::fflush(stdout);
}

// The floor's tree: plain items under one expanded top-level item.
class BareTree {
public:
    explicit BareTree(const QSize& size)
    {
        m_tree.setHeaderHidden(true);
        m_tree.header()->setStretchLastSection(false);
        m_tree.header()->setSectionResizeMode(0, QHeaderView::Fixed);
        m_tree.setUniformRowHeights(true);
        m_tree.resize(size);
        m_tree.show();
    }

    QTreeWidgetItem* Fill(const QStringList& names, bool checked)
    {
        m_tree.clear();
        auto* parent = new QTreeWidgetItem(QStringList(QStringLiteral("DCIM")));
        parent->setCheckState(0, Qt::Unchecked);
        m_tree.addTopLevelItem(parent);
        parent->setExpanded(true);
        QList<QTreeWidgetItem*> items;
        items.reserve(names.size());
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(QStringList(name));
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            items.append(item);
        }
        parent->addChildren(items);
        return parent;
    }

    QTreeWidget* tree() { return &m_tree; }

private:
    QTreeWidget m_tree;
};

void CollectFrom(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& list)
{
    if (item->checkState(0) == Qt::Checked)
        list.append(item);
    for (int i = 0, n = item->childCount(); i < n; ++i)
        CollectFrom(item->child(i), list);
}

// A folder of `size` checked files, open, and a sub-folder with one entry
// among them, to take calls one item at a time.
struct CallTree {
    HTREEITEM folder = nullptr;
    HTREEITEM subFolder = nullptr;
    QList<HTREEITEM> children;
    QList<HTREEITEM> added;
};

CallTree FillForCalls(CTreeCtrl* tree, int size)
{
    tree->DeleteItem(TVI_ROOT);
    CallTree t;
    t.folder = tree->InsertItem(QStringLiteral("DCIM"), IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);
    QList<TreeNewItem> items;
    for (int i = 0; i < size; ++i)
        items.append({QStringLiteral("IMG_%1.JPG").arg(10000 + i), IMAGE_FILE, true});
    tree->InsertItems(t.folder, items);
    tree->Expand(t.folder, TVE_EXPAND);
    t.children = TreeChildren(tree, t.folder);
    t.subFolder = t.children.at(size / 2);
    tree->SetItemImage(t.subFolder, IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    tree->InsertItem(QStringLiteral("inside"), IMAGE_FILE, IMAGE_FILE, t.subFolder);
    QCoreApplication::processEvents();
    return t;
}

// Each kind of single-item call, a thousand times and then the event loop
// once, as handlers use them: the cost of one call on a tree of ten items and
// on one of `count`.
void ReportCallCosts(CTreeCtrl* tree, int count)
{
    constexpr int kCalls = 1000;
    struct Call {
        const char* name;
        std::function<void(CTreeCtrl*, CallTree&)> prepare;
        std::function<void(CTreeCtrl*, CallTree&)> run;
    };
    // Ten items evenly through the folder at either size, so that only the
    // tree's size differs: spread over a thousand items of a big folder,
    // each call would also wait for memory that no cache holds.
    auto spread = [](const CallTree& t, int i) {
        return t.children.at(int(qint64(i) * 7 % 10) * (t.children.size() / 10));
    };
    auto removeAdded = [](CTreeCtrl* tree, CallTree& t) {
        while (!t.added.isEmpty())
            tree->DeleteItem(t.added.takeLast());
    };
    const QList<Call> calls{
        {"SetCheck", nullptr,
         [&](CTreeCtrl* tree, CallTree& t) {
             for (int i = 0; i < kCalls; ++i) {
                 const HTREEITEM item = spread(t, i);
                 tree->SetCheck(item, !tree->GetCheck(item));
             }
         }},
        {"SetItemImage", nullptr,
         [&](CTreeCtrl* tree, CallTree& t) {
             for (int i = 0; i < kCalls; ++i) {
                 const HTREEITEM item = spread(t, i);
                 int image = 0;
                 int selectedImage = 0;
                 tree->GetItemImage(item, image, selectedImage);
                 image = image == IMAGE_FILE ? IMAGE_FOLDER_CLOSED : IMAGE_FILE;
                 tree->SetItemImage(item, image, image);
             }
         }},
        {"InsertItem", removeAdded,
         [&](CTreeCtrl* tree, CallTree& t) {
             for (int i = 0; i < kCalls; ++i)
                 t.added.append(tree->InsertItem(QStringLiteral("NEW_%1.JPG").arg(i), IMAGE_FILE, IMAGE_FILE, t.folder));
         }},
        {"DeleteItem",
         [&](CTreeCtrl* tree, CallTree& t) {
             removeAdded(tree, t);
             for (int i = 0; i < kCalls; ++i)
                 t.added.append(tree->InsertItem(QStringLiteral("NEW_%1.JPG").arg(i), IMAGE_FILE, IMAGE_FILE, t.folder));
         },
         [&](CTreeCtrl* tree, CallTree& t) { removeAdded(tree, t); }},
        {"Expand", nullptr,
         [&](CTreeCtrl* tree, CallTree& t) {
             for (int i = 0; i < kCalls; ++i)
                 tree->Expand(t.subFolder, i % 2 ? TVE_COLLAPSE : TVE_EXPAND);
         }},
    };
    // The calls and the event loop after them are timed apart: the one is
    // per item, the other once for the whole batch.
    std::printf("%8s  %-20s %9s %9s %7s %14s %12s\n", "items", "one call", "us", "us at 10", "ratio",
                "then idle ms", "idle at 10");
    for (const Call& call : calls) {
        double us[2];
        double idleMs[2];
        const int sizes[2] = {10, count};
        for (int at = 0; at < 2; ++at) {
            CallTree t = FillForCalls(tree, sizes[at]);
            double best = 1e300;
            double bestIdle = 1e300;
            for (int run = 0; run < kRuns; ++run) {
                if (call.prepare)
                    call.prepare(tree, t);
                QCoreApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                call.run(tree, t);
                const qint64 calls = timer.nsecsElapsed();
                QCoreApplication::processEvents();
                best = std::min(best, double(calls) / 1e3);
                bestIdle = std::min(bestIdle, double(timer.nsecsElapsed() - calls) / 1e6);
            }
            us[at] = best / kCalls;
            idleMs[at] = bestIdle;
        }
        std::printf("%8d  %-20s %9.2f %9.2f %7.2f %14.2f %12.2f\n", count, call.name, us[1], us[0], us[1] / us[0],
                    idleMs[1], idleMs[0]);
        std::fflush(stdout);
    }
    tree->DeleteItem(TVI_ROOT);
}

// From the key press on the Reset button until every event it caused,
// painting included, has been handled.
double ResetWindowTime(const QString& root, int entries)
{
    const QString card = root + QStringLiteral("/card%1").arg(entries);
    const QString dest = root + QStringLiteral("/dest%1").arg(entries);
    if (!QDir().mkpath(card) || !QDir().mkpath(dest) || !FillFolder(QFile::encodeName(card + "/DCIM"), entries))
        return -1;
    DriveTable::SetDrives(
        {{'c', QFile::encodeName(dest), DRIVE_FIXED}, {'e', QFile::encodeName(card), DRIVE_REMOVABLE}});

    CMainDialog dialog;
    if (!dialog.Create())
        return -1;
    QCoreApplication::processEvents();
    CTreeCtrl* source = dialog.GetTree(IDC_SOURCE_TREE);
    auto* reset = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_RESET));
    const HTREEITEM cardFolder = FindItemByPath(source, QStringLiteral("e:\\DCIM"));
    if (!reset || !cardFolder || CollectCheckedItems(source).size() != entries)
        return -1;

    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        RefreshFolder(source, cardFolder, true);
        if (CollectCheckedItems(source).size() != entries)
            return -1;
        reset->setFocus();
        // Idle: every pending layout and paint done.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5000);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(reset, &press);
        QApplication::sendEvent(reset, &release);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5000);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        if (!CollectCheckedItems(source).isEmpty())
            return -1;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int cardEntries = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    if (!FillFolder(QFile::encodeName(dir.path() + QStringLiteral("/DCIM")), count)) {
        std::fprintf(stderr, "cannot make the folder of %d entries\n", count);
        return 1;
    }
    const QStringList names = ReadUnsorted(QFile::encodeName(dir.path() + QStringLiteral("/DCIM")));

    std::printf("%8s  %-28s %10s %10s %7s\n", "items", "case", "ms", "floor ms", "ratio");
    {
        DriveTable::SetDrives({{'c', QFile::encodeName(dir.path()), DRIVE_FIXED}});
        CMainDialog dialog;
        dialog.show();
        CTreeCtrl* tree = dialog.GetTree(IDC_SOURCE_TREE);
        BareTree bare(tree->size());
        HTREEITEM folder;
        // The folder listed with every entry checked, as the card is at start.
        auto listChecked = [&] {
            tree->DeleteItem(TVI_ROOT);
            folder = BuildPathTree(tree, QStringLiteral("c:\\DCIM"));
            RefreshFolder(tree, folder, true);
        };
        QTreeWidgetItem* bareFolder = nullptr;
        auto bareChecked = [&] { bareFolder = bare.Fill(names, true); };

        auto* resetButton = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_RESET));
        if (!resetButton)
            return 1;
        const double resetMs = Time(listChecked, [&] { resetButton->click(); });
        // Qt finds a new item's row by a search from the last sibling, once
        // per item: the floor's items have been found before it is timed.
        bareChecked();
        auto setAll = [&](Qt::CheckState state) {
            for (int i = 0, n = bareFolder->childCount(); i < n; ++i)
                bareFolder->child(i)->setCheckState(0, state);
        };
        const double resetFloor = Time([&] { setAll(Qt::Checked); }, [&] { setAll(Qt::Unchecked); });
        Report("Reset, all checked", count, resetMs, resetFloor);
        if (!CollectCheckedItems(tree).isEmpty())
            return 1;

        listChecked();
        setAll(Qt::Checked);
        qsizetype collected = 0;
        const double collectMs = Time([] {}, [&] { collected = CollectCheckedItems(tree).size(); });
        const double collectFloor = Time([] {}, [&] {
            QList<QTreeWidgetItem*> list;
            for (int i = 0, n = bare.tree()->topLevelItemCount(); i < n; ++i)
                CollectFrom(bare.tree()->topLevelItem(i), list);
        });
        Report("CollectCheckedItems", count, collectMs, collectFloor);
        if (collected != count)
            return 1;

        // A refresh after a copy: every entry checked before and after.
        const double refreshMs = Time([] {}, [&] { RefreshFolder(tree, folder, false); });
        const double refreshFloor = Time([] {}, [&] {
            const QStringList listed = ReadUnsorted(QFile::encodeName(dir.path() + QStringLiteral("/DCIM")));
            qDeleteAll(bareFolder->takeChildren());
            QList<QTreeWidgetItem*> items;
            items.reserve(listed.size());
            for (const QString& name : listed) {
                auto* item = new QTreeWidgetItem(QStringList(name));
                item->setCheckState(0, Qt::Checked);
                items.append(item);
            }
            bareFolder->addChildren(items);
        });
        Report("refresh keeping check marks", count, refreshMs, refreshFloor);
        if (CollectCheckedItems(tree).size() != count)
            return 1;

        // One item from the middle, a different one each run.
        HTREEITEM victim;
        const double deleteMs = Time(
            [&] {
                const QList<HTREEITEM> children = TreeChildren(tree, folder);
                victim = children.at(children.size() / 2);
            },
            [&] { tree->DeleteItem(victim); });
        const double deleteFloor = Time([] {}, [&] { delete bareFolder->child(bareFolder->childCount() / 2); });
        Report("delete one item", count, deleteMs, deleteFloor);
        tree->DeleteItem(TVI_ROOT);

        ReportCallCosts(tree, count);
    }

    for (int entries : {10, cardEntries}) {
        const double ms = ResetWindowTime(dir.path(), entries);
        if (ms < 0) {
            std::fprintf(stderr, "the window's Reset on %d entries failed\n", entries);
            return 1;
        }
        std::printf("%8d  window: key press of Reset to idle  %.2f ms\n", entries, ms);
        std::fflush(stdout);
    }
    return 0;
}
