// Lists big folders through RefreshFolder and compares each time with a floor
// measured in the same run: reading the same folder as the system gives it,
// unsorted, and inserting the same names into a QTreeWidget in one go. The
// directory search sorts by name; that cost is the listing's, not the floor's.
//
//   bench_refresh [count...]     (default 1000 20000 100000)

#include "BenchSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// The value is the highest resident size the process has reached so far, in KiB on Linux. It never
// falls, so a row's figure also carries the peak of every case and count before it.
long PeakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files, with a folder every hundredth entry, as an import folder has.
bool FillFolder(const QByteArray& folder, int count)
{
    // An existing folder counts as failure, so the same count given twice on the command line ends
    // the run at its second turn.
    if (::mkdir(folder.constData(), 0777) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // With i = 99 the entry is the folder "Folder 99", with i = 100 the file "IMG_100.JPG". A
        // count of 1000 gives 990 files and 10 folders.
        const QByteArray path = folder + (i % 100 == 99 ? "/Folder " : "/IMG_") + QByteArray::number(i)
            + (i % 100 == 99 ? "" : ".JPG");
        if (i % 100 == 99) {
            if (::mkdir(path.constData(), 0777) != 0)
                return false;
            continue;
        }
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Lists through the program's own search, to time it apart from the tree. The dot entries are
// dropped so that the size can be compared with the count.
QStringList Enumerate(const QString& path)
{
    QStringList names;
    ForEachEntry(path + QStringLiteral("\\*"), [&](const CFileFind& found) {
        if (!found.IsDots())
            names.append(found.GetFileName());
    });
    return names;
}


}  // namespace

// For each count, main makes a folder, measures the floors, then times four cases of RefreshFolder
// and checks the tree after each. A failed step or a wrong tree ends the run with exit code 1, so
// no later row rests on a bad listing.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<int> counts;
    // An argument that is not a number becomes 0, which lists an empty folder.
    for (int i = 1; i < argc; ++i)
        counts.append(QByteArray(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {1000, 20000, 100000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    // Puts the temporary folder behind c:, so that c:\folder1000 in the tree and folder1000 read
    // directly for the floor are the same folder.
    DriveTable::SetDrives({{'c', QFile::encodeName(dir.path()), DRIVE_FIXED}});

    CMainDialog dialog;
    dialog.show();
    CTreeCtrl* tree = dialog.GetTree(IDC_SOURCE_TREE);

    QTreeWidget floorTree;
    floorTree.setHeaderHidden(true);
    // Both trees are shown at the same size, so the floor also pays for a visible widget of that
    // area.
    floorTree.resize(tree->size());
    floorTree.show();

    std::printf("%8s  %-22s %10s %10s %7s %12s\n", "entries", "case", "ms", "floor ms", "ratio", "peak KiB");
    for (int count : counts) {
        const QString name = QStringLiteral("folder%1").arg(count);
        if (!FillFolder(QFile::encodeName(dir.path() + QLatin1Char('/') + name), count)) {
            std::fprintf(stderr, "cannot make the folder of %d entries\n", count);
            return 1;
        }
        const QString path = QStringLiteral("c:\\") + name;

        QStringList names;
        const double enumerateMs = Time([] {}, [&] {
            names = ReadUnsorted(QFile::encodeName(dir.path() + QLatin1Char('/') + name));
        });
        QStringList sorted;
        const double searchMs = Time([] {}, [&] { sorted = Enumerate(path); });
        // The items are built without a parent and handed over in one addChildren call, so the
        // model announces one insertion instead of one per name.
        auto insertNames = [&](QTreeWidgetItem* parent) {
            QList<QTreeWidgetItem*> items;
            items.reserve(names.size());
            for (const QString& entry : std::as_const(names))
                items.append(new QTreeWidgetItem(QStringList(entry)));
            parent->addChildren(items);
        };
        // Clears the tree itself because it also serves as the preparation of the replace floor,
        // where nothing else removes the previous parent.
        auto listFloor = [&] {
            floorTree.clear();
            auto* parent = new QTreeWidgetItem(QStringList(name));
            floorTree.addTopLevelItem(parent);
            parent->setExpanded(true);
            insertNames(parent);
        };
        const double insertMs = Time([&] { floorTree.clear(); }, listFloor);
        // A folder listed again replaces every child it showed: its floor
        // throws the old items away too.
        const double replaceMs = Time(listFloor, [&] {
            QTreeWidgetItem* parent = floorTree.topLevelItem(0);
            qDeleteAll(parent->takeChildren());
            insertNames(parent);
        });
        // Reading and inserting are timed apart and added up: 10 ms and 30 ms make a floor of 40
        // ms, and a case of 60 ms then shows a ratio of 1.50.
        const double floorMs = enumerateMs + insertMs;
        const double againFloorMs = enumerateMs + replaceMs;
        std::printf("%8d  floor: readdir %.1f ms + bulk insertion %.1f ms (replacing the old items %.1f ms); "
                    "the search in name order: %.1f ms\n",
                    count, enumerateMs, insertMs, replaceMs, searchMs);
        // Both listings must hold every entry made, files and folders alike, or the floor would
        // stand for a different amount of work.
        if (names.size() != count || sorted.size() != count) {
            std::fprintf(stderr, "listed %lld of %d entries\n", qlonglong(names.size()), count);
            return 1;
        }

        // Set by fresh, which has to run before RefreshFolder or checkListed uses it.
        HTREEITEM item;
        auto fresh = [&] { item = BuildPathTree(tree, path); };
        auto report = [&](const char* label, double ms, double floor) {
            std::printf("%8d  %-22s %10.1f %10.1f %7.2f %12ld\n", count, label, ms, floor, ms / floor,
                        PeakMemoryKiB());
            std::fflush(stdout);
        };
        // Looks at the tree as the last timed run left it. The number of children must match in
        // every case; the check marks count only where allChecked is set.
        auto checkListed = [&](bool allChecked) {
            int children = 0;
            for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
                ++children;
                if (allChecked && !tree->GetCheck(child))
                    return false;
            }
            return children == count;
        };

        report("autoCheck", Time(fresh, [&] { RefreshFolder(tree, item, true); }), floorMs);
        if (!checkListed(true) || !tree->IsExpanded(item))
            return 1;
        report("plain", Time(fresh, [&] { RefreshFolder(tree, item, false); }), floorMs);
        if (!checkListed(false))
            return 1;
        // The preparation lists the folder and checks each child by hand. The timed refresh passes
        // false, so the marks checkListed then finds must have been carried over from the old
        // items.
        const double again = Time(
            [&] {
                fresh();
                RefreshFolder(tree, item, false);
                for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
                    tree->SetCheck(child, true);
            },
            [&] { RefreshFolder(tree, item, false); });
        report("again, all checked", again, againFloorMs);
        if (!checkListed(true))
            return 1;
        // As after a copy: the folder is open and shows every entry.
        const double expanded = Time(
            [&] {
                fresh();
                RefreshFolder(tree, item, true);
            },
            [&] { RefreshFolder(tree, item, false); });
        report("again, expanded", expanded, againFloorMs);
        if (!checkListed(true) || !tree->IsExpanded(item))
            return 1;
        // Empties both trees so that the items of this count do not weigh on the timings of the
        // next.
        tree->DeleteItem(TVI_ROOT);
        floorTree.clear();
    }
    return 0;
}
