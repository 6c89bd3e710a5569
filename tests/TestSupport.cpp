/*
 * Fixtures and helpers for tests: drives backed by temporary folders, recorded message boxes,
 * redirected configuration folders, real mounts, tree readers and hand-made EXIF data. The drive,
 * message box and configuration fixtures change state of the whole process in their constructors
 * and reset it in their destructors, so their scope decides how long it holds. The mount classes
 * share TestMount: a step that fails goes through Skip(), which keeps the reason and leaves the
 * object unmounted. The tree helpers either walk the handles or read Qt's model, so that one can
 * check the other.
 */
#include "TestSupport.h"

#include "filesystem/DriveTable.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"
#include "framework/WorkerThread.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each letter gets a folder of its own in the temporary folder: c becomes <dir>/c. The folders
// exist before the table is handed over.
DriveFixture::DriveFixture(std::initializer_list<char> letters)
{
    QList<Drive> drives;
    for (char letter : letters) {
        QDir(m_dir.path()).mkpath(QString(QLatin1Char(letter)));
        drives.append({letter, QFile::encodeName(native(letter)), DRIVE_FIXED});
    }
    DriveTable::SetDrives(drives);
}

DriveFixture::~DriveFixture()
{
    // Sets an empty list, not the one from before the fixture, so an enclosing fixture would lose
    // its drives.
    DriveTable::SetDrives({});
}

QString DriveFixture::native(char letter, const QString& relative) const
{
    // An empty relative path gives the drive's folder itself, without a trailing slash.
    QString path = m_dir.path() + QLatin1Char('/') + QLatin1Char(letter);
    if (!relative.isEmpty())
        path += QLatin1Char('/') + relative;
    return path;
}

bool DriveFixture::makeDir(char letter, const QString& relative) const
{
    return QDir().mkpath(native(letter, relative));
}

bool DriveFixture::makeFile(char letter, const QString& relative, const QByteArray& content) const
{
    const QString path = native(letter, relative);
    // Missing parent folders are made first. The result needs no check, because without the folder
    // the open below fails.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray DriveFixture::read(char letter, const QString& relative) const
{
    QFile file(native(letter, relative));
    // A missing file and an empty one both give an empty array; exists() tells them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DriveFixture::exists(char letter, const QString& relative) const
{
    // QFileInfo::exists follows links and says no to a dangling one, so the second test is what
    // finds a link whose target is gone.
    return QFileInfo::exists(native(letter, relative)) || QFileInfo(native(letter, relative)).isSymLink();
}

// A path that ends in a slash becomes a folder, any other a file whose content is its own name:
// "a/b.txt" holds "b.txt". The first failure stops the run and leaves what was made before it.
bool DriveFixture::make(char letter, const QStringList& paths) const
{
    for (const QString& path : paths) {
        const bool ok = path.endsWith(QLatin1Char('/'))
            ? makeDir(letter, path)
            : makeFile(letter, path, path.section(QLatin1Char('/'), -1).toUtf8());
        if (!ok)
            return false;
    }
    return true;
}

QList<DriveFixture::Entry> DriveFixture::entries(const QString& itemPath) const
{
    // The path has the form "C:\dir\sub" and must not be empty. It splits into the letter c and,
    // from the fourth character on, "dir/sub"; for "C:" the rest is empty and the drive's own
    // folder is listed.
    const char letter = char(itemPath.at(0).toLower().unicode());
    const QString relative = itemPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QList<Entry> found;
    QDirIterator it(native(letter, relative), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        found.append({it.fileName(), it.fileInfo().isDir()});
    }
    // Order ignores case first; names equal but for case then compare exactly, so the result does
    // not depend on the disk's order. "B", "a" and "A" come out as A, a, B.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        const int byUpper = a.name.toUpper().compare(b.name.toUpper());
        return byUpper != 0 ? byUpper < 0 : a.name < b.name;
    });
    return found;
}

QStringList DriveFixture::list(char letter, const QString& relative) const
{
    // The System filter brings in what Qt leaves out by default, such as pipes and dangling links.
    QStringList names = QDir(native(letter, relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Turns a folder tree into sorted lines that can be compared before and after an operation. A
// folder gives "a/", a file "a/x = 6869" for the content "hi", and a link its target. Links are
// not entered, as the iterator is not told to follow them.
QStringList DiskSnapshot(const QString& root)
{
    const QDir top(root);
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = top.relativeFilePath(info.filePath());
        // Links must be tested first, because isDir() and isFile() answer for the target.
        if (info.isSymLink()) {
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += QLatin1Char('/');
        } else if (info.isFile()) {  // never a pipe: opening one waits for a writer
            QFile file(info.filePath());
            // A file that cannot be opened shows "?", which no hex text contains, so it differs
            // from an empty file.
            entry += QStringLiteral(" = ") + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "?");
        }
        entries << entry;
    }
    entries.sort();
    return entries;
}

// Takes the path as raw bytes, so a test can make names that are not valid UTF-8 and would not
// survive a QString.
bool WriteRaw(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    // The close comes before the test of ok, so the descriptor is released after a failed write
    // too, and an error reported only on closing counts.
    return ::close(fd) == 0 && ok;
}

QTreeWidgetItem* TreeProbe::Row(CTreeCtrl* tree, HTREEITEM item)
{
    // Walks the whole tree, collapsed branches included, and compares the handle stored in each
    // row. A handle no row carries gives null.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, CTreeCtrl::HandleRole).value<quint64>() == item.id())
            return *it;
    }
    return nullptr;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    // The hook holds a pointer to this recorder, so the destructor has to remove it. Answers
    // queued by the test are used up in order; after that a yes/no box gets Yes and the other
    // types get 1.
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        m_requests.append(request);
        if (!m_answers.empty()) {
            const int reply = m_answers.front();
            m_answers.pop_front();
            return reply;
        }
        return (request.type & MB_TYPEMASK) == MB_YESNO ? int(IDYES) : 1;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHook({});
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList result;
    for (const MessageBoxRequest& request : m_requests)
        result.append(request.text);
    return result;
}

ConfigFixture::ConfigFixture()
{
    // Whether a variable was set is kept apart from its value, since an empty variable and an
    // unset one read the same. XDG_RUNTIME_DIR is only saved here, so a test that changes it gets
    // it restored as well.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(statePath()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/cache")));
}

ConfigFixture::~ConfigFixture()
{
    for (const Saved& saved : m_saved) {
        if (saved.wasSet)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

QString ConfigFixture::statePath() const
{
    return m_dir.path() + QStringLiteral("/state");
}

QString ConfigFixture::settingsFile() const
{
    return m_dir.path() + QStringLiteral("/kestu/Tollivander.conf");
}

// Gives the exit code, or -1 when the program did not start, crashed or ran longer than two
// minutes. The output, errors mixed in, is filled in all these cases, so a caller can show it as
// the reason.
int RunProgram(const QString& program, const QStringList& args, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ran = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ran ? process.exitCode() : -1;
}

namespace {

QString SystemTool(const QString& name)
{
    // Looks only in the system folders and not in PATH, which for many users lacks the sbin
    // folders where mkfs and similar tools live. Empty when not found.
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

}  // namespace

TestMount::TestMount(const QString& mountPoint) : m_mountPoint(mountPoint)
{
    QDir().mkpath(mountPoint);
}

TestMount::~TestMount() = default;

// A mounted file system has another device number than the folder that holds its mount point, and
// "/.." from its root leads to that folder. Before the mount both numbers are equal. A stat that
// fails counts as no mount.
bool TestMount::HasMount() const
{
    struct stat point;
    struct stat parent;
    return ::stat(QFile::encodeName(m_mountPoint).constData(), &point) == 0
        && ::stat(QFile::encodeName(m_mountPoint + QStringLiteral("/..")).constData(), &parent) == 0
        && point.st_dev != parent.st_dev;
}

bool TestMount::Unmount()
{
    if (!m_mounted)
        return true;
    // Cleared before trying, so a second call, such as the one from a destructor, does not unmount
    // again.
    m_mounted = false;
    // Unmounted already, by the program under test or the test itself.
    if (!HasMount() || RunProgram(QStringLiteral("umount"), {m_mountPoint}) == 0)
        return true;
    // The lazy unmount takes a busy file system out of the folder tree at once. The answer is
    // still false, since something may be using it and its image.
    RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    return false;
}

// Returns false in every case, so that a failing step can end with "return Skip(...)".
bool TestMount::Skip(const QString& reason)
{
    m_reason = reason;
    m_mounted = false;
    return false;
}

CardImage::CardImage(Kind kind, const QString& folder, int megabytes, const QString& label)
    : TestMount(folder + QStringLiteral("/card")), m_kind(kind), m_image(folder + QStringLiteral("/card.img"))
{
    const QString kindName = kind == vfat    ? QStringLiteral("FAT")
                             : kind == exfat ? QStringLiteral("exFAT")
                             : kind == ext4  ? QStringLiteral("ext4")
                                             : QStringLiteral("NTFS");
    // The checks go from cheap to costly, and each one names what is missing, so that a test can
    // report why it was skipped.
    if (::geteuid() != 0) {
        Skip(QStringLiteral("mounting a %1 image needs root").arg(kindName));
        return;
    }
    const QString mkfs = SystemTool(kind == vfat ? QStringLiteral("mkfs.vfat")
                                    : kind == exfat ? QStringLiteral("mkfs.exfat")
                                    : kind == ext4  ? QStringLiteral("mkfs.ext4")
                                                    : QStringLiteral("mkntfs"));
    if (mkfs.isEmpty()) {
        Skip(kind == vfat ? QStringLiteral("mkfs.vfat (dosfstools) is not installed")
             : kind == exfat ? QStringLiteral("mkfs.exfat (exfatprogs) is not installed")
             : kind == ext4  ? QStringLiteral("mkfs.ext4 (e2fsprogs) is not installed")
                             : QStringLiteral("mkntfs (ntfs-3g) is not installed"));
        return;
    }
    if (kind == exfat && SystemTool(QStringLiteral("mount.exfat-fuse")).isEmpty()) {
        Skip(QStringLiteral("mount.exfat-fuse (exfat-fuse) is not installed"));
        return;
    }
    if (kind == ntfs && SystemTool(QStringLiteral("ntfs-3g")).isEmpty()) {
        Skip(QStringLiteral("ntfs-3g is not installed"));
        return;
    }
    // Here exFAT and NTFS are mounted by FUSE programs, FAT and ext4 by the kernel, so only the
    // first two need the device.
    if (kind != vfat && kind != ext4 && ::access("/dev/fuse", R_OK | W_OK) != 0) {
        Skip(QStringLiteral("this system has no /dev/fuse"));
        return;
    }
    QFile image(m_image);
    // The size is widened before the shift: 2048 megabytes is 2147483648 bytes, one more than an
    // int holds. Resizing makes a sparse file, so a large card takes little disk space.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20)) {
        Skip(QStringLiteral("cannot make the image: ") + image.errorString());
        return;
    }
    image.close();
    QString output;
    // A quick format of an image file, which mkntfs only makes when forced.
    QStringList args{m_image};
    if (kind == ntfs)
        args = QStringList{QStringLiteral("-F"), QStringLiteral("-Q")} + args;
    // ext4 needs its own force option, because the target is a plain file and not a block device.
    if (kind == ext4)
        args = QStringList{QStringLiteral("-q"), QStringLiteral("-F")} + args;
    // Options go in front each time, so the image stays the last argument. For FAT the label
    // option is -n, for the others -L.
    if (!label.isEmpty())
        args = QStringList{kind == vfat ? QStringLiteral("-n") : QStringLiteral("-L"), label} + args;
    if (RunProgram(mkfs, args, &output) != 0) {
        Skip(QStringLiteral("%1 failed: %2").arg(mkfs, output));
        return;
    }
    // The result can be ignored: a failure has already stored its reason through Skip().
    Mount();
}

CardImage::~CardImage()
{
    // The unmount comes first, as the loop device is in use while its file system is mounted. For
    // FAT m_loop stays empty, because there mount sets up the loop device itself.
    Unmount();
    if (!m_loop.isEmpty())
        RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
}

bool CardImage::Mount()
{
    QString output;
    if (m_kind == vfat) {
        if (RunProgram(QStringLiteral("mount"), {"-t", "vfat", "-o", "loop", m_image, m_mountPoint}, &output) != 0)
            return Skip(QStringLiteral("this system cannot mount a FAT image: ") + output);
    } else if (m_kind == ext4) {
        // A loop device of its own each time: mount -o loop may take the one
        // the image had, whose file system, stopped, may not have gone yet.
        if (RunProgram(QStringLiteral("losetup"), {"-f", "--show", m_image}, &output) != 0)
            return Skip(QStringLiteral("this system gives no loop device: ") + output);
        // RunProgram trims the output, which leaves just the device's path. It is kept before
        // mounting, so the destructor detaches the device even when the mount fails.
        m_loop = output;
        if (RunProgram(QStringLiteral("mount"), {"-t", "ext4", m_loop, m_mountPoint}, &output) != 0)
            return Skip(QStringLiteral("this system cannot mount an ext4 image: ") + output);
    } else if (m_kind == ntfs) {
        if (RunProgram(SystemTool(QStringLiteral("ntfs-3g")), {m_image, m_mountPoint}, &output) != 0)
            return Skip(QStringLiteral("ntfs-3g failed: ") + output);
    } else {
        // The FUSE program takes block devices only.
        if (RunProgram(QStringLiteral("losetup"), {"-f", "--show", m_image}, &output) != 0)
            return Skip(QStringLiteral("this system gives no loop device: ") + output);
        m_loop = output;
        if (RunProgram(SystemTool(QStringLiteral("mount.exfat-fuse")), {m_loop, m_mountPoint}, &output) != 0)
            return Skip(QStringLiteral("mount.exfat-fuse failed: ") + output);
    }
    // Exit code 0 from the mount program is not taken as proof; the device numbers decide.
    m_mounted = HasMount();
    return m_mounted || Skip(QStringLiteral("the image did not appear at its mount point"));
}

// Unmounts, checks the file system on the image and mounts it again, which shows whether what was
// written is sound. It stops with false when the unmount was not a clean one. ext4 is mounted
// again without a check.
bool CardImage::Remount(QString* fsckOutput)
{
    if (!Unmount())
        return false;
    // The path is forgotten only once the device is detached; after a failure the destructor can
    // try again.
    if (!m_loop.isEmpty() && RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop}) == 0)
        m_loop.clear();
    if (m_kind == ext4)
        return Mount();
    const QString fsck = SystemTool(m_kind == vfat ? QStringLiteral("fsck.vfat")
                                    : m_kind == exfat ? QStringLiteral("fsck.exfat")
                                                      : QStringLiteral("ntfsfix"));
    QString output;
    // With -n the checkers change nothing on the image, so a damaged one stays as it was.
    // fsckOutput is written only when this step fails.
    if (fsck.isEmpty() || RunProgram(fsck, {QStringLiteral("-n"), m_image}, &output) != 0) {
        if (fsckOutput)
            *fsckOutput = fsck.isEmpty() ? QStringLiteral("no fsck") : output;
        return false;
    }
    return Mount();
}

LoggingFuse::LoggingFuse(const QString& folder, Links links, Direct direct, bool uncached, double writeDelay,
                         const QStringList& options)
    : TestMount(folder + QStringLiteral("/fuse")),
      m_backing(folder + QStringLiteral("/backing")),
      m_log(folder + QStringLiteral("/calls.log"))
{
    if (::geteuid() != 0) {
        Skip(QStringLiteral("mounting a FUSE file system needs root"));
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        Skip(QStringLiteral("this system has no /dev/fuse"));
        return;
    }
    // Debian's interpreter, which the fusepy package is for.
    QString python = SystemTool(QStringLiteral("python3"));
    if (python.isEmpty()) {
        Skip(QStringLiteral("python3 is not installed"));
        return;
    }
    // The backing folder holds the real files; the mount shows them and logs the calls made on
    // them.
    QDir().mkpath(m_backing);
    QStringList args{QStringLiteral(TOLLIVANDER_LOGGING_FS), m_backing, m_mountPoint, m_log};
    if (links == withoutLinks)
        args << QStringLiteral("--no-links");
    if (direct == keepDirect)
        args << QStringLiteral("--keep-direct");
    if (uncached)
        args << QStringLiteral("--direct-io");
    if (writeDelay > 0)
        args << QStringLiteral("--write-delay=%1").arg(writeDelay);
    args << options;
    // Kept in members, so that PlugBack() can start the same file system again with the same
    // options.
    m_python = python;
    m_args = args;
    Start();
}

bool LoggingFuse::Start()
{
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->start(m_python, m_args);
    if (!m_daemon->waitForStarted())
        return Skip(QStringLiteral("cannot start ") + m_python);
    // Mounted once the mount point shows another file system; a program that
    // ends first could not mount.
    QDeadlineTimer deadline(60000);
    while (!HasMount()) {
        // The 10 ms wait for the program's end is also the pause between two looks at the mount
        // point.
        if (m_daemon->waitForFinished(10) || m_daemon->state() == QProcess::NotRunning || deadline.hasExpired())
            return Skip(QStringLiteral("the logging FUSE file system did not mount: ")
                        + QString::fromLocal8Bit(m_daemon->readAll()).trimmed());
    }
    m_mounted = true;
    return true;
}

// Acts like a device pulled out while in use: the program is killed with the file system still
// mounted. The lazy unmount then clears the dead mount point, and the reset lets PlugBack() start
// a new program. The backing folder is left alone.
bool LoggingFuse::Pull()
{
    if (!m_daemon)
        return false;
    m_daemon->kill();
    m_daemon->waitForFinished();
    m_daemon.reset();
    RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    m_mounted = false;
    return !HasMount();
}

bool LoggingFuse::PlugBack()
{
    return !m_daemon && Start();
}

LoggingFuse::~LoggingFuse()
{
    // Unmounting makes the FUSE program end by itself, so it gets 30 seconds to do so. Killing it
    // first would leave a dead mount behind.
    Unmount();
    if (m_daemon && !m_daemon->waitForFinished(30000)) {
        m_daemon->kill();
        m_daemon->waitForFinished();
    }
}

QList<LoggingFuse::Call> LoggingFuse::Calls() const
{
    QList<Call> calls;
    QFile log(m_log);
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A line holds a name, a number and one or more paths, separated by tabs. The empty piece
        // after the last line break has fewer fields and is dropped here.
        if (fields.size() < 3)
            continue;
        Call call{QString::fromUtf8(fields[0]), fields[1].toULongLong(), {}};
        for (qsizetype i = 2; i < fields.size(); ++i)
            call.paths << QString::fromUtf8(fields[i]);
        calls.append(call);
    }
    return calls;
}

// Asks the backing folder directly, so the lookup does not go through the mount or add to its log.
// 0 means there is no such file.
quint64 LoggingFuse::InodeOf(const QString& relative) const
{
    struct stat st;
    const QByteArray path = QFile::encodeName(m_backing + QLatin1Char('/') + relative);
    return ::stat(path.constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

void SetFaultHookOnUiThread(CFile::FaultHook hook)
{
    // An empty hook is passed on as empty. Wrapped in the lambda below it would count as set and
    // fail when called.
    if (!hook) {
        CFile::SetFaultHook({});
        return;
    }
    CFile::SetFaultHook([hook = std::move(hook)](CFile::Step step, const QString& path) {
        int answer = 0;
        // The lambda writes to a local variable by reference, so this relies on OnUiThread
        // returning only after the hook has run.
        WorkerThread::OnUiThread([&] { answer = hook(step, path); });
        return answer;
    });
}

namespace {

// Read through Qt's model rather than through the handles: the handle walks
// are what the tests that read the marks are checking.
void AppendCheckedPaths(const QAbstractItemModel* model, const QModelIndex& parent, const QString& prefix,
                        QStringList& paths)
{
    // Goes depth first through every row, expanded or not. The prefix already ends in a backslash:
    // under "C:\" the row "dir" gives "C:\dir", and its children get "C:\dir\".
    for (int row = 0, rows = model->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString path = prefix + index.data(Qt::EditRole).toString();
        if (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
            paths << path;
        AppendCheckedPaths(model, index, path + QLatin1Char('\\'), paths);
    }
}

}  // namespace

namespace TreeProbe {

QList<HTREEITEM> Children(CTreeCtrl* tree, HTREEITEM item)
{
    QList<HTREEITEM> children;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        children.append(child);
    return children;
}

// Each item comes before its own descendants, and siblings keep their order. The starting item
// itself is not in the list.
QList<HTREEITEM> AllItems(CTreeCtrl* tree, HTREEITEM from)
{
    QList<HTREEITEM> items;
    for (HTREEITEM child : Children(tree, from)) {
        items.append(child);
        items += AllItems(tree, child);
    }
    return items;
}

QStringList Texts(CTreeCtrl* tree, const QList<HTREEITEM>& items)
{
    QStringList texts;
    for (HTREEITEM item : items)
        texts.append(tree->GetItemText(item));
    return texts;
}

int Image(CTreeCtrl* tree, HTREEITEM item)
{
    // The start values differ on purpose: if GetItemImage sets neither, the answer is -1. It is
    // also -1 when the normal and the selected image are not the same.
    int image = -1;
    int selected = -2;
    tree->GetItemImage(item, image, selected);
    return image == selected ? image : -1;
}

QStringList CheckedPaths(CTreeCtrl* tree)
{
    QStringList paths;
    AppendCheckedPaths(tree->model(), QModelIndex(), QString(), paths);
    paths.sort();
    return paths;
}

QRect HitRect(CTreeCtrl* tree, HTREEITEM item, unsigned flag)
{
    QRect row;
    if (!tree->GetItemRect(item, &row, false))
        return {};
    int first = -1;
    int last = -1;
    // Tries every pixel along the middle of the row and keeps the first and last that hit this
    // item with exactly this flag. Both ends belong to the rectangle: hits from 20 to 35 give a
    // width of 16. No hit gives an empty one.
    for (int x = 0; x < tree->viewport()->width(); ++x) {
        unsigned flags = 0;
        if (tree->HitTest(QPoint(x, row.center().y()), &flags) == item && flags == flag) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? QRect() : QRect(QPoint(first, row.top()), QPoint(last, row.bottom()));
}

}  // namespace TreeProbe

HTREEITEM ListAndCheck(CTreeCtrl* tree, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'));
    if (!FindItemByPath(tree, parts.first()))
        BuildPathTree(tree, parts.first());
    // Lists a parent only when the next level is not in the tree yet. For "C:\a\b", n = 2 looks
    // for "C:\a" and lists "C:" if needed, then n = 3 looks for "C:\a\b" and lists "C:\a".
    for (qsizetype n = 2; n <= parts.size(); ++n) {
        if (!FindItemByPath(tree, parts.mid(0, n).join(QLatin1Char('\\'))))
            RefreshFolder(tree, FindItemByPath(tree, parts.mid(0, n - 1).join(QLatin1Char('\\'))), false);
    }
    const HTREEITEM item = FindItemByPath(tree, path);
    if (item)
        tree->SetCheck(item, true);
    return item;
}

QByteArray MountSourceAt(const QString& mountPoint)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray source;
    // No break at a match: later mounts come later in the list and cover earlier ones at the same
    // place, so the last match is the visible one.
    for (const MountEntry& m : DriveTable::ParseMountInfo(file.readAll())) {
        if (m.mountPoint == QFile::encodeName(mountPoint))
            source = m.device;
    }
    return source;
}

namespace {

// Low byte first, as the "II" mark in the TIFF header promises: 0x9003 is stored as 03 90. The
// bytes must already exist.
void Put16(QByteArray& bytes, int at, quint16 value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
}

void Put32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

QByteArray ExifTiff(const QByteArray& taken, const QByteArray& offset)
{
    // The values are stored as text with a closing zero that counts in their length, so a date of
    // 19 characters takes 20 bytes.
    QList<std::pair<quint16, QByteArray>> values{{0x9003, taken + '\0'}};
    // A null offset leaves the entry out, while an empty but non-null one writes an entry with
    // just the closing zero.
    if (!offset.isNull())
        values.append({0x9011, offset + '\0'});
    // The header takes 8 bytes and the first directory 2 + 12 + 4, so the Exif directory starts at
    // 26. With two entries the values start at 26 + 2 + 24 + 4 = 56.
    const int exifIfd = 8 + 2 + 12 + 4;
    int data = exifIfd + 2 + 12 * int(values.size()) + 4;
    // Filled with zeros, so the link that closes each directory already says that no other
    // follows.
    QByteArray tiff(data, '\0');
    tiff[0] = 'I';
    tiff[1] = 'I';
    Put16(tiff, 2, 42);
    Put32(tiff, 4, 8);
    Put16(tiff, 8, 1);
    Put16(tiff, 10, 0x8769);  // the Exif IFD's place
    Put16(tiff, 12, 4);
    Put32(tiff, 14, 1);
    Put32(tiff, 18, exifIfd);
    Put16(tiff, exifIfd, quint16(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const int entry = exifIfd + 2 + 12 * i;
        const QByteArray& value = values.at(i).second;
        Put16(tiff, entry, values.at(i).first);
        Put16(tiff, entry + 2, 2);  // ASCII
        Put32(tiff, entry + 4, quint32(value.size()));
        // A value of up to 4 bytes sits in the entry itself; a longer one goes to the end, with
        // its position in the entry.
        if (value.size() <= 4) {
            for (int k = 0; k < value.size(); ++k)
                tiff[entry + 8 + k] = value.at(k);
        } else {
            // data equals the array's size at this point, and both grow together. With two entries
            // a 20-byte date lands at 56 and the offset text after it at 76.
            Put32(tiff, entry + 8, quint32(data));
            tiff.append(value);
            data += int(value.size());
        }
    }
    return tiff;
}

QByteArray ExifJpeg(const QByteArray& taken, const QByteArray& offset, int pictureBytes)
{
    // The length is given because the text contains zeros; without it the array would end after
    // "Exif".
    const QByteArray exif = QByteArray("Exif\0\0", 6) + ExifTiff(taken, offset);
    QByteArray jpeg("\xff\xd8\xff\xe1", 4);
    // The segment's length counts its own two bytes but not the marker. A 19-character date
    // without offset gives 64 bytes of TIFF, 70 with the prefix, and so 72. The field has 16 bits,
    // which limits the data to 65533 bytes.
    const int length = 2 + int(exif.size());
    jpeg.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    // The start of the scan, then its data, as far as a reader of metadata goes.
    jpeg.append(QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10));
    // The filler repeats the same way on each run and stays below 251, so it never contains 0xff,
    // the byte that starts a JPEG marker.
    for (int i = 0; i < pictureBytes; ++i)
        jpeg.append(char((i * 7919) % 251));
    return jpeg.append(QByteArray("\xff\xd9", 2));
}
