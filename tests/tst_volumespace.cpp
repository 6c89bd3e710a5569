// The free space and the identity of the volumes that item paths lead to.

#include "TestSupport.h"
#include "filesystem/DriveTable.h"
#include "filesystem/VolumeSpace.h"

#include <QStorageInfo>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// A tmpfs of a given size mounted on a folder for as long as it lives.
class TmpfsMount {
public:
    // The path is kept as encoded bytes because the destructor hands the same path to umount2.
    TmpfsMount(const QString& folder, const QByteArray& size)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, ("size=" + size).constData()) == 0;
        // errno is copied straight after mount(), before another call can overwrite it; error()
        // has meaning when mounted() is false.
        m_error = errno;
    }
    ~TmpfsMount()
    {
        // MNT_DETACH takes the mount out of the tree even while files on it are still open, where
        // a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

}  // namespace

class tst_VolumeSpace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drives();
    void unknown_data();
    void unknown();
    void tmpfs();
};

void tst_VolumeSpace::drives()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeDir('d', QStringLiteral("X/Y")));

    // The fixture's drives are folders of one volume.
    const std::optional<Fs::VolumeId> c = Fs::VolumeOf(QStringLiteral("c:"));
    QVERIFY(c);
    // Bare drive, nested folder and drive root are three forms of path, and each must resolve to
    // the same volume.
    QCOMPARE(Fs::VolumeOf(QStringLiteral("d:\\X\\Y")), c);
    QCOMPARE(Fs::VolumeOf(QStringLiteral("e:\\")), c);

    const std::optional<qint64> free = Fs::FreeSpace(QStringLiteral("d:\\X"));
    // QVERIFY leaves the function on failure, so an empty optional is not dereferenced below.
    QVERIFY(free);
    QVERIFY(*free > 0);
    QVERIFY(*free <= QStorageInfo(fx.native('d')).bytesTotal());
    QVERIFY(Fs::BlockSize(QStringLiteral("d:")) > 0);
}

void tst_VolumeSpace::unknown_data()
{
    QTest::addColumn<QString>("itemPath");
    QTest::addColumn<bool>("volumeKnown");

    QTest::newRow("missing folder") << "d:\\missing" << false;
    QTest::newRow("no such drive") << "q:\\X" << false;
    // A file system that reports no size: nothing to say about its room.
    QTest::newRow("no blocks") << "p:\\self" << true;
}

void tst_VolumeSpace::unknown()
{
    QFETCH(QString, itemPath);
    QFETCH(bool, volumeKnown);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    // The list is read once the fixture is up, then extended, so p: joins the drives already there
    // while q: still has no entry.
    QList<Drive> drives = DriveTable::Drives();
    drives.append({'p', "/proc", DRIVE_FIXED});
    DriveTable::SetDrives(drives);

    QCOMPARE(Fs::FreeSpace(itemPath), std::optional<qint64>());
    QCOMPARE(Fs::BlockSize(itemPath), std::optional<qint64>());
    // For p: the identity is known although both sizes are empty, so a volume without a size is
    // told apart from a path that leads nowhere.
    QCOMPARE(Fs::VolumeOf(itemPath).has_value(), volumeKnown);
}

void tst_VolumeSpace::tmpfs()
{
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs needs root");
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    // Declared after fx and so destroyed before it: the tmpfs is unmounted while the fixture still
    // exists.
    const TmpfsMount mount(fx.native('e'), "1m");
    // Root alone may not be enough, for example in a container, so a refused mount skips the test
    // too.
    if (!mount.mounted())
        QSKIP(qPrintable(QStringLiteral("this system does not let a tmpfs be mounted: ") + mount.error()));

    QCOMPARE(Fs::FreeSpace(QStringLiteral("e:")), qint64(1 << 20));
    QVERIFY(fx.makeFile('e', QStringLiteral("X/IMG_0001.JPG"), QByteArray(256 * 1024, 'x')));
    // 1024 KiB less the 256 KiB file leaves 768 KiB; the folder X must cost nothing.
    QCOMPARE(Fs::FreeSpace(QStringLiteral("e:\\X")), qint64(768 * 1024));
    // A byte takes a whole block.
    const std::optional<qint64> block = Fs::BlockSize(QStringLiteral("e:"));
    // Checked before *block is used below; an empty optional would fail here. With 4096-byte pages
    // the one-byte file brings 786432 free bytes down to 782336.
    QCOMPARE(block, qint64(::sysconf(_SC_PAGESIZE)));
    QVERIFY(fx.makeFile('e', QStringLiteral("X/IMG_0002.JPG"), QByteArray(1, 'x')));
    QCOMPARE(Fs::FreeSpace(QStringLiteral("e:")), 768 * 1024 - *block);

    QVERIFY(Fs::VolumeOf(QStringLiteral("e:")));
    QCOMPARE(Fs::VolumeOf(QStringLiteral("e:\\X")), Fs::VolumeOf(QStringLiteral("e:")));
    // The mount gives e: a volume of its own, unlike in drives(), where it shares one with d:.
    QVERIFY(Fs::VolumeOf(QStringLiteral("e:")) != Fs::VolumeOf(QStringLiteral("d:")));
}

QTEST_GUILESS_MAIN(tst_VolumeSpace)
#include "tst_volumespace.moc"
