// The drive table: the mount table read, which mounts become drive letters,
// the letters remembered from run to run, and the pinned form.

#include "TestSupport.h"
#include "filesystem/DriveTable.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// Checks DriveTable mostly on made-up input: mount lists, mountinfo text and drive specs go in,
// and the drives, keys or names that come back are compared with written-out results. The
// metatypes declared here let mounts and drives stand in the columns of the data functions.
// Letters depend on what earlier calls left in a LetterMemory, so the tests that pass one make
// their calls in a fixed order. The last two tests work on the table the process shares and leave
// it unpinned; the final one also mounts card images.
Q_DECLARE_METATYPE(QList<MountEntry>)
Q_DECLARE_METATYPE(QList<Drive>)
Q_DECLARE_METATYPE(MountEntry)
Q_DECLARE_METATYPE(Drive)

namespace {

// Writes a table as one line, such as "c=/(3) d=/media/me/B(2)", where 3 is DRIVE_FIXED and 2 is
// DRIVE_REMOVABLE. The order of the list is kept, so comparing two such lines compares the order
// of the drives as well.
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
    void parseMountInfo();
    void deviceNames();
    void volumeKeys_data();
    void volumeKeys();
    void lettersAcrossRuns_data();
    void lettersAcrossRuns();
    void memoryInTheSettings();
    void describe_data();
    void describe();
    void volumeNamesFromTheMounts();
    void parseDriveSpec_data();
    void parseDriveSpec();
    void pinnedTableIsExact();
    void mountIdGivenAgain();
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
    // By mount point, /home/me/iso comes before /media/me/A, /mnt/nas and /run/media/me/B, which
    // gives them d: to g: whatever the order of the list. The file system type or the place
    // decides the kind of drive.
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
    // Some of these fall by type and some by place. squashfs, autofs and overlay are refused even
    // under /media/me or /mnt, where other volumes get a letter; vfat and tmpfs are accepted
    // there, but not on /boot/efi or /run/user/1000.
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
    // The test passes "me" as the user, so /run/media/me counts and /run/media/other does not.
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
    // No LetterMemory is passed, so the letters follow from the mounts alone and no row depends on
    // one before it.
    const QList<Drive> drives = DriveTable::AssignDrives(mounts, "me", "/home/me");
    QVERIFY2(drives == expected, qPrintable(Describe(drives) + QStringLiteral(" != ") + Describe(expected)));
}

void tst_DriveTable::lettersStayWithTheirVolumes()
{
    const MountEntry rootMount{"/", "/dev/sda1", "ext4"};
    // Without a UUID or label these volumes are known by their mount points (see volumeKeys), so
    // each must keep the same one through the calls below.
    const MountEntry b{"/media/me/B", "/dev/sdc1", "vfat"};
    const MountEntry a{"/media/me/A", "/dev/sdb1", "vfat"};
    // AssignDrives reads and updates this memory, so the three calls build on each other and
    // cannot be reordered.
    LetterMemory memory;

    const QList<Drive> first = DriveTable::AssignDrives({rootMount, b}, "me", "/home/me", &memory);
    QCOMPARE(Describe(first), QStringLiteral("c=/(3) d=/media/me/B(2)"));

    // A sorts before B, yet B keeps d: so a path taken earlier still names B.
    const QList<Drive> second = DriveTable::AssignDrives({rootMount, a, b}, "me", "/home/me", &memory);
    QCOMPARE(Describe(second), QStringLiteral("c=/(3) d=/media/me/B(2) e=/media/me/A(2)"));

    // B pulled out: d: names no drive rather than another volume.
    const QList<Drive> third = DriveTable::AssignDrives({rootMount, a}, "me", "/home/me", &memory);
    QCOMPARE(Describe(third), QStringLiteral("c=/(3) e=/media/me/A(2)"));
}

void tst_DriveTable::parseMountInfo()
{
    // Between the mount options and the lone dash stand none, one or two optional fields (mounts
    // 25, 22 and 61), so type and device have to be found from the dash and not by counting. \040
    // and \134 are octal escapes for a space and a backslash, and occur in the device too. The
    // last four lines must be passed over: too few fields, a device number that is not one, no
    // dash, and nothing at all.
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "25 22 0:21 / /proc rw,nosuid - proc proc rw\n"
        "61 22 8:17 / /media/me/MY\\040CARD rw,nosuid shared:30 master:2 - vfat /dev/sdb1 rw,fmask=0022\n"
        "62 22 0:52 /@home /home rw shared:5 - btrfs /dev/mapper/vg-x rw,subvol=/@home\n"
        "63 22 0:53 / /mnt/no\\134fields rw - tmpfs tmpfs\\040x rw\n"
        "broken line\n"
        "64 22 x:1 / /mnt/bad rw - ext4 /dev/sdz1 rw\n"
        "65 22 8:33 / /mnt/no-dash rw ext4 /dev/sdc1 rw\n"
        "\n";
    const QList<MountEntry> mounts = DriveTable::ParseMountInfo(text);
    QStringList described;
    for (const MountEntry& m : mounts) {
        // QString::arg fills the lowest marker still left, so the mount id, given last, is %7
        // although it is printed first. The four texts go in with one call, so a percent sign in
        // one is not taken for a marker of another.
        described << QStringLiteral("%7 %1:%2 %3 %4 %5 %6")
                         .arg(major(m.deviceNumber))
                         .arg(minor(m.deviceNumber))
                         .arg(QString::fromUtf8(m.fsRoot), QString::fromUtf8(m.mountPoint),
                              QString::fromUtf8(m.fsType), QString::fromUtf8(m.device))
                         .arg(m.mountId);
    }
    QCOMPARE(described, (QStringList{"22 8:1 / / ext4 /dev/sda1", "25 0:21 / /proc proc proc",
                                     "61 8:17 / /media/me/MY CARD vfat /dev/sdb1",
                                     "62 0:52 /@home /home btrfs /dev/mapper/vg-x",
                                     "63 0:53 / /mnt/no\\fields tmpfs tmpfs x"}));
}

void tst_DriveTable::deviceNames()
{
    // Links named as udev names them, to device nodes whose numbers are known.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    struct stat null;
    struct stat zero;
    // The names are expected under st_rdev, the number of the device the node stands for; st_dev
    // would be that of the file system holding the node.
    QVERIFY(::stat("/dev/null", &null) == 0 && ::stat("/dev/zero", &zero) == 0);
    // The file name holds the four characters \x20 and not a space; ReadDeviceNames has to undo
    // the escape.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("MY\\x20CARD"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("B\\xc3\\xa4CKUP"))));
    // A link to nothing and a folder: neither leads to a device node, so neither may add to the
    // two names above.
    QVERIFY(QFile::link(QStringLiteral("/nonexistent"), dir.filePath(QStringLiteral("gone"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));

    const QHash<quint64, QByteArray> names = DriveTable::ReadDeviceNames(dir.path());
    QCOMPARE(names.size(), 2);
    QCOMPARE(names.value(null.st_rdev), QByteArray("MY CARD"));
    // The literal is split because C is a hex digit: unsplit, the escape \xa4 would run on into
    // it.
    QCOMPARE(names.value(zero.st_rdev), QByteArray("B\xc3\xa4" "CKUP"));
    QVERIFY(DriveTable::ReadDeviceNames(dir.filePath(QStringLiteral("none"))).isEmpty());
}

void tst_DriveTable::volumeKeys_data()
{
    QTest::addColumn<MountEntry>("mount");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("uuid first") << MountEntry{"/media/me/CARD", "/dev/sdb1", "vfat", 0, "/", "1234-ABCD", "CARD"}
                                << QByteArray("UUID=1234-ABCD");
    QTest::newRow("label without uuid") << MountEntry{"/media/me/CARD", "/dev/sdb1", "vfat", 0, "/", "", "CARD"}
                                        << QByteArray("LABEL=CARD");
    QTest::newRow("mount point without either") << MountEntry{"/mnt/ram", "tmpfs", "tmpfs"}
                                                << QByteArray("PATH=/mnt/ram");
    // The folder /photos of the volume is mounted here, not its root, so it is added to the key.
    // With the UUID alone, this mount and one of the whole volume would share a key.
    QTest::newRow("a folder of the volume on its own")
        << MountEntry{"/home/me/photos", "/dev/sdb1", "ext4", 0, "/photos", "u-1", ""} << QByteArray("UUID=u-1:/photos");
}

void tst_DriveTable::volumeKeys()
{
    QFETCH(MountEntry, mount);
    QFETCH(QByteArray, key);
    QCOMPARE(DriveTable::VolumeKey(mount), key);
}

void tst_DriveTable::lettersAcrossRuns_data()
{
    // Each run: the volumes mounted, by label (under /media/me/<label>), and
    // the table that results. The memory goes from run to run.
    QTest::addColumn<QList<QStringList>>("runs");
    QTest::addColumn<QStringList>("tables");

    // In the third run f: is not in use, but it is kept for the absent BACKUP2, so NEW gets h:.
    QTest::newRow("an unplugged volume keeps its letter")
        << QList<QStringList>{{"BACKUP1", "BACKUP2", "CARD"}, {"BACKUP2", "CARD"}, {"BACKUP1", "CARD", "NEW"}}
        << QStringList{"e=BACKUP1 f=BACKUP2 g=CARD", "f=BACKUP2 g=CARD", "e=BACKUP1 g=CARD h=NEW"};
    // e: and f: are unused from the second run on, yet D takes h:, since A and B may come back.
    QTest::newRow("a new volume takes the first letter never given")
        << QList<QStringList>{{"A", "B", "C"}, {"C"}, {"D", "C"}}
        << QStringList{"e=A f=B g=C", "g=C", "g=C h=D"};
    // With c: and d: held by the fixed disks, 22 volumes on e: to z: use up the letters. V00 is
    // last seen in run 1 and V01 in run 2, so N1 takes e: in run 4. In run 5 N2 takes f: from V01,
    // as e: now belongs to N1, which was seen later.
    QTest::newRow("the volume absent longest gives its letter up last of all")
        << QList<QStringList>{{"V00", "V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10", "V11",
                               "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21"},
                              {"V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10", "V11", "V12",
                               "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21"},
                              {"V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10", "V11", "V12", "V13",
                               "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21"},
                              {"N1"},
                              {"N2"}}
        << QStringList{"e=V00 f=V01 g=V02 h=V03 i=V04 j=V05 k=V06 l=V07 m=V08 n=V09 o=V10 p=V11 q=V12 r=V13 s=V14 "
                       "t=V15 u=V16 v=V17 w=V18 x=V19 y=V20 z=V21",
                       "f=V01 g=V02 h=V03 i=V04 j=V05 k=V06 l=V07 m=V08 n=V09 o=V10 p=V11 q=V12 r=V13 s=V14 "
                       "t=V15 u=V16 v=V17 w=V18 x=V19 y=V20 z=V21",
                       "g=V02 h=V03 i=V04 j=V05 k=V06 l=V07 m=V08 n=V09 o=V10 p=V11 q=V12 r=V13 s=V14 "
                       "t=V15 u=V16 v=V17 w=V18 x=V19 y=V20 z=V21",
                       "e=N1", "f=N2"};
    // Here the second disk is left out, so 23 volumes fill d: to z:. A0 sorts before V00 but finds
    // the letters held by mounted volumes: it gets no drive, and the others stay where they were.
    QTest::newRow("all letters mounted: no letter for one more")
        << QList<QStringList>{{"V00", "V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10", "V11",
                               "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21", "V22"},
                              {"A0", "V00", "V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09", "V10",
                               "V11", "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19", "V20", "V21", "V22"}}
        << QStringList{"d=V00 e=V01 f=V02 g=V03 h=V04 i=V05 j=V06 k=V07 l=V08 m=V09 n=V10 o=V11 p=V12 q=V13 "
                       "r=V14 s=V15 t=V16 u=V17 v=V18 w=V19 x=V20 y=V21 z=V22",
                       "d=V00 e=V01 f=V02 g=V03 h=V04 i=V05 j=V06 k=V07 l=V08 m=V09 n=V10 o=V11 p=V12 q=V13 "
                       "r=V14 s=V15 t=V16 u=V17 v=V18 w=V19 x=V20 y=V21 z=V22"};
}

void tst_DriveTable::lettersAcrossRuns()
{
    QFETCH(QList<QStringList>, runs);
    QFETCH(QStringList, tables);

    // d: is the machine's own second disk, there in every run.
    const MountEntry rootMount{"/", "/dev/sda1", "ext4", 0, "/", "root-uuid"};
    // Its mount point sorts before /media/me, so it takes d: in the first run and the memory keeps
    // it there.
    const MountEntry data{"/home/me/data", "/dev/sda2", "ext4", 0, "/", "data-uuid"};
    // The expected text chooses the set-up: a first table starting with "d=" needs d: for a
    // labelled volume, so the second disk is not mounted.
    const bool withData = !tables.first().startsWith(QLatin1String("d="));
    // Made once, outside the loop: a new one in each run would forget the letters of absent
    // volumes.
    LetterMemory memory;
    for (qsizetype run = 0; run < runs.size(); ++run) {
        QList<MountEntry> mounts{rootMount};
        if (withData)
            mounts.append(data);
        for (const QString& label : runs.at(run)) {
            const QByteArray name = label.toUtf8();
            mounts.append({"/media/me/" + name, "/dev/sd-" + name, "vfat", 0, "/", "", name});
        }
        QStringList parts;
        for (const Drive& d : DriveTable::AssignDrives(mounts, "me", "/home/me", &memory)) {
            if (d.letter == 'c' || (withData && d.letter == 'd'))
                continue;
            parts << QString(QLatin1Char(d.letter)) + QLatin1Char('=') + d.volumeName;
        }
        QCOMPARE(parts.join(QLatin1Char(' ')), tables.at(run));
    }
}

void tst_DriveTable::memoryInTheSettings()
{
    ConfigFixture config;
    QCOMPARE(DriveTable::ReadLetterMemory(), LetterMemory());
    // The byte E4 followed by a slash is not valid UTF-8. Mount points are plain bytes, so the key
    // must come back from the settings unchanged even then. The last number is the one stored as
    // Drives/Clock.
    const LetterMemory memory{{{'e', "UUID=1234-ABCD", 3}, {'f', "LABEL=MY CARD", 2}, {'g', "PATH=/mnt/\xE4/x", 1}}, 3};
    DriveTable::StoreLetterMemory(memory);
    QCOMPARE(DriveTable::ReadLetterMemory(), memory);

    // Beside the remembered destination, which keeps its place.
    QSettings settings(config.settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Drives/e/Volume")), QVariant(QStringLiteral("UUID=1234-ABCD")));
    QCOMPARE(settings.value(QStringLiteral("Drives/Clock")).toULongLong(), 3u);

    // Entries no program of ours writes are passed over.
    settings.setValue(QStringLiteral("Drives/c/Volume"), QStringLiteral("UUID=x"));
    settings.setValue(QStringLiteral("Drives/hh/Volume"), QStringLiteral("UUID=y"));
    settings.setValue(QStringLiteral("Drives/h/Volume"), QStringLiteral("UUID=1234-ABCD"));
    settings.sync();
    QCOMPARE(DriveTable::ReadLetterMemory(), memory);
}

void tst_DriveTable::describe_data()
{
    QTest::addColumn<Drive>("drive");
    QTest::addColumn<QString>("text");

    QTest::newRow("label") << Drive{'e', "/media/me/CARD", DRIVE_REMOVABLE, 0, "CARD"}
                           << QStringLiteral("CARD (/media/me/CARD)");
    QTest::newRow("device") << Drive{'f', "/mnt/data", DRIVE_FIXED, 0, "/dev/sdc1"}
                            << QStringLiteral("/dev/sdc1 (/mnt/data)");
    // A drive without a volume name, as in a pinned table, shows its root alone and without
    // brackets.
    QTest::newRow("pinned") << Drive{'d', "/home/me/card", DRIVE_FIXED} << QStringLiteral("/home/me/card");
}

void tst_DriveTable::describe()
{
    QFETCH(Drive, drive);
    QFETCH(QString, text);
    QCOMPARE(DriveTable::Describe(drive), text);
}

void tst_DriveTable::volumeNamesFromTheMounts()
{
    // /mnt/data is listed before EOS_DIGITAL, but the drives come back by mount point, so index 2
    // is that card and index 3 is /mnt/data.
    const QList<Drive> drives = DriveTable::AssignDrives(
        {{"/", "/dev/sda1", "ext4"},
         {"/media/me/CARD", "/dev/sdb1", "vfat", makedev(8, 17), "/", "1234-ABCD", "CARD"},
         {"/mnt/data", "/dev/sdc1", "ext4", makedev(8, 33)},
         {"/media/me/EOS_DIGITAL", "/dev/sdd1", "fuseblk", makedev(8, 49), "/", "", "EOS_DIGITAL", 40, "exfat"}},
        "me", "/home/me");
    QCOMPARE(drives.size(), 4);
    QCOMPARE(DriveTable::Describe(drives.at(0)), QStringLiteral("/dev/sda1 (/)"));
    QCOMPARE(DriveTable::Describe(drives.at(1)), QStringLiteral("CARD (/media/me/CARD)"));
    QCOMPARE(drives.at(1).device, quint64(makedev(8, 17)));
    QCOMPARE(DriveTable::Describe(drives.at(3)), QStringLiteral("/dev/sdc1 (/mnt/data)"));
    // The label and the file system, for the drive's label and tooltip; under
    // a FUSE driver's generic type, the volume's own.
    const QStringList facts{drives.at(0).label + QLatin1Char('|') + QString::fromLatin1(drives.at(0).fsType),
                            drives.at(1).label + QLatin1Char('|') + QString::fromLatin1(drives.at(1).fsType),
                            drives.at(2).label + QLatin1Char('|') + QString::fromLatin1(drives.at(2).fsType)};
    QCOMPARE(facts, (QStringList{"|ext4", "CARD|vfat", "EOS_DIGITAL|exfat"}));
    QCOMPARE(DriveTable::FileSystemName(drives.at(2).fsType), QStringLiteral("exFAT"));
    QCOMPARE(DriveTable::FileSystemName("vfat"), QStringLiteral("FAT"));
    QCOMPARE(DriveTable::FileSystemName("ext4"), QStringLiteral("ext4"));
    QCOMPARE(DriveTable::MountPointText(drives.at(2)), QStringLiteral("/media/me/EOS_DIGITAL"));
}

void tst_DriveTable::parseDriveSpec_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two drives") << "c=/home/me;d=/media/me/CARD" << "c=/home/me(3) d=/media/me/CARD(3)";
    QTest::newRow("sorted by letter, upper case taken") << "E=/e;c=/c" << "c=/c(3) e=/e(3)";
    // /x// loses both slashes, but a root of "/" must keep its one.
    QTest::newRow("trailing slashes dropped") << "d=/x//;e=/" << "d=/x(3) e=/(3)";
    QTest::newRow("last of a letter wins") << "d=/one;d=/two" << "d=/two(3)";
    // In turn: two letters, a relative path, a digit for a letter, no letter, an empty entry, and
    // no equals sign.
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
    // SetDrives pins the table, so the lookups below see these two drives and nothing of the
    // machine's own mounts.
    DriveTable::SetDrives({{'c', "/tmp", DRIVE_FIXED}, {'e', "/var", DRIVE_FIXED}});
    QVERIFY(DriveTable::Find(QLatin1Char('c')));
    QVERIFY(DriveTable::Find(QLatin1Char('E')));
    QVERIFY(!DriveTable::Find(QLatin1Char('d')));
    DriveTable::Refresh();  // a pinned table is not read again from the mounts
    QCOMPARE(DriveTable::Drives().size(), 2);
    DriveTable::Unpin();
}

// The kernel gives a freed mount id, and the loop device, to the next mount:
// a card put in after another is known by its own label, not the one before.
void tst_DriveTable::mountIdGivenAgain()
{
    ConfigFixture config;
    QTemporaryDir home;
    QVERIFY2(home.isValid(), qPrintable(home.errorString()));
    const auto restore = qScopeGuard([] { DriveTable::Unpin(); });
    const EnvGuard homeEnv("HOME", QFile::encodeName(home.path()));  // put back before the table is
    // Reads the mounts anew and gives the label of the drive at the mount point. A missing drive
    // gets a text of its own, since an empty result already means a drive without a label.
    auto labelOf = [](const QString& mountPoint) {
        DriveTable::Refresh();
        for (const Drive& drive : DriveTable::Drives()) {
            if (drive.root == QFile::encodeName(mountPoint))
                return drive.label;
        }
        return QStringLiteral("(no drive)");
    };
    // Declared after home, so the card is destroyed before the folder it was made in is removed.
    auto card = std::make_unique<CardImage>(CardImage::exfat, home.path(), 8, QStringLiteral("EOS_DIGITAL"));
    if (!card->isMounted())
        QSKIP(qPrintable(card->skipReason()));
    // Refresh does not read the mounts again while a table is pinned, so labelOf would miss the
    // card.
    DriveTable::Unpin();
    const QString mountPoint = card->mountPoint();
    QCOMPARE(labelOf(mountPoint), QStringLiteral("EOS_DIGITAL"));
    // The first card must be gone before the second is made. Assigning at once would build the new
    // one while the old was still mounted, and its mount id and loop device would not be free to
    // be given again.
    card.reset();
    card = std::make_unique<CardImage>(CardImage::exfat, home.path(), 8);
    QVERIFY(card->isMounted());
    // The second card was made without a label, so EOS_DIGITAL here would mean that a name kept
    // from the first mount was used again.
    QCOMPARE(labelOf(mountPoint), QString());
}

// Starts a QCoreApplication without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(tst_DriveTable)
#include "tst_drivetable.moc"
