// Finds the files outside the checked folders of a card of 20,000 files and
// compares with a floor measured in the same run: the same walk straight on
// the operating system (readdir, and a status lookup of every file it
// counts), unsorted. Warm cache: the Copy command's own pass over the card
// has just read the same folders.
//
//   bench_filesoutside [files]     (default 20000)

#include "BenchSupport.h"
#include "copy/FilesOutside.h"
#include "filesystem/DriveTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFile(const QByteArray& path, int size)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && ok;
}

// A camera's card: DCIM folders of 999 pictures, and a video folder outside.
bool MakeCard(const QByteArray& root, int files)
{
    if (::mkdir((root + "/DCIM").constData(), 0777) != 0 || ::mkdir((root + "/PRIVATE").constData(), 0777) != 0
        || ::mkdir((root + "/PRIVATE/M4ROOT").constData(), 0777) != 0
        || ::mkdir((root + "/PRIVATE/M4ROOT/CLIP").constData(), 0777) != 0)
        return false;
    const int videos = files / 100;
    for (int i = 0; i < videos; ++i) {
        if (!MakeFile(root + "/PRIVATE/M4ROOT/CLIP/C" + QByteArray::number(i).rightJustified(4, '0') + ".MP4", 4096))
            return false;
    }
    for (int i = 0; i < files - videos; ++i) {
        const QByteArray folder = root + "/DCIM/" + QByteArray::number(100 + i / 999) + "CANON";
        if (i % 999 == 0 && ::mkdir(folder.constData(), 0777) != 0)
            return false;
        if (!MakeFile(folder + "/IMG_" + QByteArray::number(i % 999 + 1).rightJustified(4, '0') + ".JPG", 1024))
            return false;
    }
    return true;
}

qint64 Floor(const QByteArray& folder, const QByteArray& checked)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    qint64 bytes = 0;
    QList<QByteArray> subfolders;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (e->d_type == DT_DIR) {
            subfolders << folder + '/' + e->d_name;
        } else if (folder != checked) {
            struct stat st;
            if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0)
                bytes += st.st_size;
        }
    }
    ::closedir(dir);
    for (const QByteArray& subfolder : std::as_const(subfolders))
        bytes += Floor(subfolder, checked);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    if (!dir.isValid() || !MakeCard(root, files)) {
        std::fprintf(stderr, "cannot make the card\n");
        return 1;
    }
    DriveTable::SetDrives({{'e', root, DRIVE_REMOVABLE}});

    std::printf("card of %d files, %d of them in PRIVATE\\M4ROOT\\CLIP\n", files, files / 100);
    struct Case {
        const char* what;
        QString checked;
    } cases[] = {
        {"one DCIM folder checked (most files outside)", QStringLiteral("e:\\DCIM\\100CANON")},
        {"no folder of the card checked (every file outside)", QStringLiteral("d:\\X")},
    };
    for (const Case& c : cases) {
        qsizetype found = 0;
        const double ours = Time([] {}, [&] { found = FindFilesOutside(QStringLiteral("e:"), {c.checked}).size(); });
        const QByteArray checkedNative =
            c.checked.startsWith(QLatin1Char('e')) ? root + "/DCIM/100CANON" : QByteArray();
        const double floor = Time([] {}, [&] { Floor(root, checkedNative); });
        std::printf("%-52s %8.1f ms  (floor %6.1f ms, x%.2f), %lld folders\n", c.what, ours, floor, ours / floor,
                    static_cast<long long>(found));
    }
    return 0;
}
