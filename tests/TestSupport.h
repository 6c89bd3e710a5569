#pragma once

// Shared fixtures: a temporary folder laid out as drives, and a recorder that
// reads and answers the program's message boxes.

#include "filesystem/File.h"
#include "framework/MessageBox.h"
#include "trees/TreeCtrl.h"

#include <QByteArray>
#include <QProcess>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <initializer_list>
#include <memory>

// A temporary folder with one sub-folder per drive letter, pinned as the drive
// table for as long as the fixture lives.
class DriveFixture {
public:
    explicit DriveFixture(std::initializer_list<char> letters = {'c', 'd', 'e'});
    ~DriveFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }

    // Native path of a drive's root, or of a path below it given with "/".
    QString native(char letter, const QString& relative = QString()) const;
    // Makes the folders of the path (and the file, with its content).
    bool makeDir(char letter, const QString& relative) const;
    bool makeFile(char letter, const QString& relative, const QByteArray& content = QByteArray()) const;
    QByteArray read(char letter, const QString& relative) const;
    bool exists(char letter, const QString& relative) const;
    // Makes a layout from paths given with "/": "S/a" a file holding its own
    // name, "S/" a folder.
    bool make(char letter, const QStringList& paths) const;
    // Entry names of a folder, sorted, without "." and "..".
    QStringList list(char letter, const QString& relative = QString()) const;

    struct Entry {
        QString name;
        bool folder;
    };
    // The entries of the folder an item path names, read through Qt rather
    // than the file layer, in the order the program lists them: by name with
    // letter case ignored.
    QList<Entry> entries(const QString& itemPath) const;

private:
    QTemporaryDir m_dir;
};

// Every entry below a native folder with the content of each file, symbolic
// links as links, sorted: equal snapshots mean nothing on disk changed.
QStringList DiskSnapshot(const QString& root);

// Writes a file under a native name given as bytes, which need not be text.
bool WriteRaw(const QByteArray& path, const QByteArray& content);

// Installs a file fault hook that runs on the user-interface thread, where it
// may look at windows, while the copy works on a thread of its own.
void SetFaultHookOnUiThread(CFile::FaultHook hook);

// A file system mounted for one test and unmounted after it: a card image,
// or a folder passed through a FUSE program of the tests' own that logs the
// calls it receives. Where it cannot be mounted (not root, a tool missing),
// isMounted() is false and skipReason() says why.
class TestMount {
public:
    virtual ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString mountPoint() const { return m_mountPoint; }

protected:
    explicit TestMount(const QString& mountPoint);
    bool Unmount();
    // Whether a file system other than its folder's is mounted there.
    bool HasMount() const;
    bool Skip(const QString& reason);

    QString m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

// An image of a memory card, formatted and mounted: FAT by the kernel
// (vfat), or exFAT through its FUSE program (exfat-fuse) as most Linux
// systems mount exFAT cards. Both ignore letter case, have no unnamed files
// and no hard links. Or an NTFS disk through ntfs-3g, as Linux mounts most
// of them: hard links but no unnamed files, and names only in UTF-16.
class CardImage : public TestMount {
public:
    enum Kind { vfat, exfat, ntfs, ext4 };
    // The image and its mount point go into `folder`; the volume bears
    // `label` when one is given.
    CardImage(Kind kind, const QString& folder, int megabytes, const QString& label = QString());
    ~CardImage() override;
    // Unmounts, has the image's file system checked and mounts it again,
    // so that what is read afterwards comes from the image. An ext4 image
    // is mounted again unchecked: its journal is the mount's to replay, as
    // after a power cut.
    bool Remount(QString* fsckOutput = nullptr);

private:
    bool Mount();
    Kind m_kind;
    QString m_image;
    QString m_loop;
};

// A folder seen through a FUSE program (tests/fuse/logging_fs.py) that
// passes every call on and logs those that decide what reaches the disk.
class LoggingFuse : public TestMount {
public:
    enum Links { withLinks, withoutLinks };  // without: link() fails, as on exFAT
    // keepDirect: reads and writes on a file opened with O_DIRECT fail
    // (EINVAL), as in a plain pass-through that hands the flag on to a
    // backing file it reads into unaligned buffers, on any backing folder.
    enum Direct { dropDirect, keepDirect };
    // The backing folder and the mount point go into `folder`. With
    // `uncached`, nothing of its files stays in the page cache: every read
    // reaches the program and its log.
    // With `writeDelay` (seconds) each write takes that long more, and its
    // call's last two paths are when it began and ended (monotonic ns).
    // `options` go to the program as they are (logging_fs.py tells them:
    // "--read-rate=10000000" a slow card, "--other-bytes" a disk whose every
    // read gives other bytes).
    explicit LoggingFuse(const QString& folder, Links links = withLinks, Direct direct = dropDirect,
                         bool uncached = false, double writeDelay = 0, const QStringList& options = {});
    ~LoggingFuse() override;

    struct Call {
        QString call;   // create, open, read, write, flush, fsync, fsyncdir, rename, link, unlink
        quint64 inode;  // of the backing file: the same through renames and links
        QStringList paths;
    };
    // The calls so far, in the order the program handled them.
    QList<Call> Calls() const;
    // The inode in the backing folder of a file under the mount point.
    quint64 InodeOf(const QString& relative) const;
    // The disk pulled out mid-copy: its program killed, every call on the
    // mount failing, and the mount gone. Plugged back, the same backing
    // folder is mounted again at the same point.
    bool Pull();
    bool PlugBack();
    QString backing() const { return m_backing; }

private:
    bool Start();
    QString m_backing;
    QString m_log;
    QString m_python;
    QStringList m_args;
    std::unique_ptr<QProcess> m_daemon;
};

// Runs a program to its end: its exit code, or -1 when it could not run or
// crashed. Its output goes to *output when given.
int RunProgram(const QString& program, const QStringList& args, QString* output = nullptr);

// Answers every message box with the next queued answer (IDOK, or IDYES
// when none is queued for a Yes/No box) and keeps what was asked.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();

    void answer(int reply) { m_answers.push_back(reply); }
    const QList<MessageBoxRequest>& requests() const { return m_requests; }
    QStringList texts() const;
    void clear() { m_requests.clear(); }

private:
    QList<MessageBoxRequest> m_requests;
    std::deque<int> m_answers;
};

// Points XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_CACHE_HOME at a fresh
// temporary folder (before any QSettings is made) and removes it afterwards;
// XDG_RUNTIME_DIR, which a test may change, is restored too.
class ConfigFixture {
public:
    ConfigFixture();
    ~ConfigFixture();
    QString settingsFile() const;  // kestu/Tollivander.conf below it
    QString path() const { return m_dir.path(); }
    QString statePath() const;

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

// Reading a tree back in tests.
namespace TreeProbe {

QList<HTREEITEM> Children(CTreeCtrl* tree, HTREEITEM item);
// Every item below `from`, in pre-order, collapsed parts included.
QList<HTREEITEM> AllItems(CTreeCtrl* tree, HTREEITEM from = TVI_ROOT);
QStringList Texts(CTreeCtrl* tree, const QList<HTREEITEM>& items);
// The Qt item that stands for a handle, found through the model.
QTreeWidgetItem* Row(CTreeCtrl* tree, HTREEITEM item);
// The item's image, or -1 when its selected image differs.
int Image(CTreeCtrl* tree, HTREEITEM item);
// The item paths of the checked items, sorted, read through Qt's model
// (the items' texts, not what a drive shows beside its letter).
QStringList CheckedPaths(CTreeCtrl* tree);
// The part of a shown item's row where HitTest reports `flag`, found by
// testing every point along the middle of the row; empty when there is none.
QRect HitRect(CTreeCtrl* tree, HTREEITEM item, unsigned flag);

}  // namespace TreeProbe

// Exif as cameras write it, for the folder for each day. ExifTiff is a
// little-endian TIFF structure, as raw files begin: IFD0 pointing to an Exif
// IFD that holds DateTimeOriginal and, when given, OffsetTimeOriginal, each
// as ASCII with its terminating zero; `taken` may be anything, a hostile
// value too. ExifJpeg is a JPEG file with that structure in its APP1 segment
// and `pictureBytes` of noise as its picture.
QByteArray ExifTiff(const QByteArray& taken, const QByteArray& offset = QByteArray());
QByteArray ExifJpeg(const QByteArray& taken, const QByteArray& offset = QByteArray(), int pictureBytes = 1000);

// Lists the folders down to the path as a user would, and checks it; null
// when the path is not there.
HTREEITEM ListAndCheck(CTreeCtrl* tree, const QString& path);
// What is mounted at a folder (its source in the mount table), or nothing.
QByteArray MountSourceAt(const QString& mountPoint);

// Sets an environment variable, or unsets it for a null value, for as long
// as it lives.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_had;
};
