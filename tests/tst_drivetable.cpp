// The drive table: which mounts become drive letters, and the pinned form.

#include "copy/DriveTable.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<MountEntry>)
Q_DECLARE_METATYPE(QList<Drive>)

namespace {

QString Describe(const QList<Drive>& drives)
{
    QStringList parts;
    for (const Drive& d : drives)
        parts << QStringLiteral("%1=%2(%3)").arg(QLatin1Char(d.letter)).arg(QString::fromLocal8Bit(d.root)).arg(d.type);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class tst_DriveTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void assignDrives_data();
    void assignDrives();
    void lettersStayWithTheirVolumes();
    void parseDriveSpec_data();
    void parseDriveSpec();
    void pinnedTableIsExact();
};

void tst_DriveTable::assignDrives_data()
{
    QTest::addColumn<QList<MountEntry>>("mounts");
    QTest::addColumn<QList<Drive>>("expected");

    const Drive root{'c', "/", DRIVE_FIXED};
    const MountEntry rootMount{"/", "/dev/sda1", "ext4"};

    QTest::newRow("root only") << QList<MountEntry>{rootMount} << QList<Drive>{root};
    QTest::newRow("card under /media/user")
        << QList<MountEntry>{rootMount, {"/media/me/CARD", "/dev/sdb1", "vfat"}}
        << QList<Drive>{root, {'d', "/media/me/CARD", DRIVE_REMOVABLE}};
    QTest::newRow("ordered by mount point, not by mount order")
        << QList<MountEntry>{rootMount,
                             {"/run/media/me/B", "/dev/sdc1", "exfat"},
                             {"/mnt/nas", "nas:/x", "nfs4"},
                             {"/media/me/A", "/dev/sdb1", "vfat"},
                             {"/home/me/iso", "/dev/loop3", "iso9660"}}
        << QList<Drive>{root,
                        {'d', "/home/me/iso", DRIVE_CDROM},
                        {'e', "/media/me/A", DRIVE_REMOVABLE},
                        {'f', "/mnt/nas", DRIVE_REMOTE},
                        {'g', "/run/media/me/B", DRIVE_REMOVABLE}};
    QTest::newRow("pseudo and system mounts left out")
        << QList<MountEntry>{rootMount,
                             {"/snap/core/1", "/dev/loop0", "squashfs"},
                             {"/media/me/snapimg", "/dev/loop1", "squashfs"},
                             {"/proc", "proc", "proc"},
                             {"/boot/efi", "/dev/sda2", "vfat"},
                             {"/mnt/auto", "auto", "autofs"},
                             {"/media/me/ov", "overlay", "overlay"},
                             {"/run/user/1000", "tmpfs", "tmpfs"}}
        << QList<Drive>{root};
    QTest::newRow("another user's media is not shown")
        << QList<MountEntry>{rootMount, {"/run/media/other/CARD", "/dev/sdb1", "vfat"}}
        << QList<Drive>{root};
    QTest::newRow("a later mount on the same point hides the earlier")
        << QList<MountEntry>{rootMount, {"/media/me/CARD", "/dev/sdb1", "ext4"},
                             {"/media/me/CARD", "/dev/sdc1", "vfat"}}
        << QList<Drive>{root, {'d', "/media/me/CARD", DRIVE_REMOVABLE}};
    QTest::newRow("ram disk")
        << QList<MountEntry>{rootMount, {"/mnt/ram", "none", "tmpfs"}}
        << QList<Drive>{root, {'d', "/mnt/ram", DRIVE_RAMDISK}};
}

void tst_DriveTable::assignDrives()
{
    QFETCH(QList<MountEntry>, mounts);
    QFETCH(QList<Drive>, expected);
    const QList<Drive> drives = DriveTable::AssignDrives(mounts, "me", "/home/me");
    QVERIFY2(drives == expected, qPrintable(Describe(drives) + QStringLiteral(" != ") + Describe(expected)));
}

void tst_DriveTable::lettersStayWithTheirVolumes()
{
    const MountEntry rootMount{"/", "/dev/sda1", "ext4"};
    const MountEntry b{"/media/me/B", "/dev/sdc1", "vfat"};
    const MountEntry a{"/media/me/A", "/dev/sdb1", "vfat"};

    const QList<Drive> first = DriveTable::AssignDrives({rootMount, b}, "me", "/home/me");
    QCOMPARE(Describe(first), QStringLiteral("c=/(3) d=/media/me/B(2)"));

    // A sorts before B, yet B keeps d: so a path taken earlier still names B.
    const QList<Drive> second = DriveTable::AssignDrives({rootMount, a, b}, "me", "/home/me", first);
    QCOMPARE(Describe(second), QStringLiteral("c=/(3) d=/media/me/B(2) e=/media/me/A(2)"));

    // B pulled out: d: names no drive rather than another volume.
    const QList<Drive> third = DriveTable::AssignDrives({rootMount, a}, "me", "/home/me", second);
    QCOMPARE(Describe(third), QStringLiteral("c=/(3) d=/media/me/B(1) e=/media/me/A(2)"));
}

void tst_DriveTable::parseDriveSpec_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two drives") << "c=/home/me;d=/media/me/CARD" << "c=/home/me(3) d=/media/me/CARD(3)";
    QTest::newRow("sorted by letter, upper case taken") << "E=/e;c=/c" << "c=/c(3) e=/e(3)";
    QTest::newRow("trailing slashes dropped") << "d=/x//;e=/" << "d=/x(3) e=/(3)";
    QTest::newRow("last of a letter wins") << "d=/one;d=/two" << "d=/two(3)";
    QTest::newRow("malformed entries ignored") << "cc=/x;d=relative;1=/x;=/y;;f" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces and semicolon-free names") << "d=/tmp/my card" << "d=/tmp/my card(3)";
}

void tst_DriveTable::parseDriveSpec()
{
    QFETCH(QString, spec);
    QFETCH(QString, expected);
    QCOMPARE(Describe(DriveTable::ParseDriveSpec(spec)), expected);
}

void tst_DriveTable::pinnedTableIsExact()
{
    DriveTable::SetDrives({{'c', "/tmp", DRIVE_FIXED}, {'e', "/var", DRIVE_FIXED}});
    QVERIFY(DriveTable::Find(QLatin1Char('c')));
    QVERIFY(DriveTable::Find(QLatin1Char('E')));
    QVERIFY(!DriveTable::Find(QLatin1Char('d')));
    DriveTable::Refresh();  // a pinned table is not read again from the mounts
    QCOMPARE(DriveTable::Drives().size(), 2);
    DriveTable::Unpin();
}

QTEST_GUILESS_MAIN(tst_DriveTable)
#include "tst_drivetable.moc"
