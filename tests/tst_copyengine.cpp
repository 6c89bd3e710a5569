// The copy of one folder on its own: no window, no event loop, only a
// recording observer. It runs under a QCoreApplication, where making any
// widget would abort the test.

#include "TestSupport.h"
#include "copyengine/FolderCopy.h"
#include "filesystem/DriveTable.h"
#include "filesystem/NativeName.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

// Every call of the observer, in order, as text.
class RecordingObserver : public CopyObserver {
public:
    QStringList calls;

    void SetRange(int count) override { calls << QStringLiteral("range %1").arg(count); }
    void SetPos(int position) override { calls << QStringLiteral("pos %1").arg(position); }
    void SetPhase(CopyPhase phase, int total) override
    {
        calls << (phase == CopyPhase::flushing   ? QStringLiteral("flushing")
                  : phase == CopyPhase::checking ? QStringLiteral("checking %1").arg(total)
                                                 : QStringLiteral("copying"));
    }
    void SetDone(int done) override { calls << QStringLiteral("done %1").arg(done); }
    void ReportError(CopyError error, const QString& path) override
    {
        calls << (error == CopyError::source ? QStringLiteral("source error ") : QStringLiteral("dest error ")) + path;
    }
    void DestinationStopped(const QString& folder, const CFileException* error) override
    {
        calls << QStringLiteral("stopped %1 %2").arg(folder, error ? error->GetErrorMessage() : QString());
    }
    void SourceCopied(const QString& path, const CFileStatus&) override { sourcesCopied << path; }
    void CopyChecked(const CheckedCopy& copy) override
    {
        checked << copy.path;
        checkedFrom[copy.path] = copy.source;
    }
    void CopiedAgain(const QString& path) override { calls << QStringLiteral("copied again ") + path; }

    QStringList sourcesCopied;
    QStringList checked;
    QMap<QString, QString> checkedFrom;  // the card file of each checked copy
};

// The same size and seed give the same bytes in every run. With a seed of its own for each file, a
// copy that got the bytes of another one shows up in a comparison.
QByteArray Noise(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char(generator.generate());
    return data;
}

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened gives a text rather than nothing, so that it does not pass for
    // a good copy of the empty file in the FUSE test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList Names(const QString& folder)
{
    // Hidden and system entries are listed too, so a file left behind under some other name breaks
    // the comparison with the expected names. The sort is case-sensitive, like that of the QMap
    // keys and the lists it is compared with.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString CardName(int i)
{
    // 7 gives IMG_0007.JPG. The four digits stand at a fixed place, from which twoCopiesAtOnce
    // reads the number back.
    return QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

// One copy of a folder in a process of its own (tools/copy_folder.cpp), and
// what it said.
struct CopyProcess {
    QProcess process;
    // In the order they came, without the "commit" lines, which only steer RunTogether.
    QStringList said;
    bool waiting = false;  // at a name, until it is let go
    bool ended = false;

    // Its next line; empty once it has ended.
    QString NextLine(const QDeadlineTimer& deadline)
    {
        // Lines already received are handed out first, even if the process has ended or the time
        // is up, so the last words of a process are not lost.
        while (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning || deadline.hasExpired())
                return QString();
            // The waits are short so that the end of the process and the deadline are looked at
            // again in between. One that times out is no failure.
            process.waitForReadyRead(100);
        }
        // Trimming takes the line break off, so a blank line would look to RunTogether like the
        // end of the process.
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    void Go()
    {
        waiting = false;
        process.write("go\n");
        // No event loop runs here to send the bytes. Without this they would lie in the buffer
        // until the next wait on this process, while the other copy is already under way.
        process.waitForBytesWritten();
    }
    QStringList Values(const QString& key) const
    {
        QStringList values;
        for (const QString& line : said) {
            // The space is part of the match: the key "end" takes "end ok" and gives "ok", but
            // passes over a longer word that only begins with "end".
            if (line.startsWith(key + QLatin1Char(' ')))
                values << line.mid(key.size() + 1);
        }
        return values;
    }
    qint64 Number(const QString& key) const
    {
        const QStringList values = Values(key);
        // A key that was never said, or said twice, gives -1, which cannot be mistaken for a
        // count.
        return values.size() == 1 ? values.first().toLongLong() : -1;
    }
};

// Lets the copies go together, and each time both have come to a name
// (--lockstep), lets both go on together again; until both have ended.
void RunTogether(std::array<CopyProcess, 2>& copies)
{
    // One deadline of five minutes serves both copies. Once it has passed and no line is left, a
    // copy counts as ended without having said "end ok", so the caller's check fails and the test
    // does not hang.
    const QDeadlineTimer deadline(300000);
    // A line is awaited from both before either is let go, so the time a process takes to start
    // gives the other no lead.
    for (CopyProcess& copy : copies)
        copy.said << copy.NextLine(deadline);
    for (CopyProcess& copy : copies)
        copy.Go();
    for (;;) {
        for (CopyProcess& copy : copies) {
            // A copy at a name says nothing more until Go, so reading from it here would only
            // block until the deadline.
            if (copy.ended || copy.waiting)
                continue;
            const QString line = copy.NextLine(deadline);
            if (line.isEmpty())
                copy.ended = true;
            else if (line.startsWith(QLatin1String("commit ")))
                copy.waiting = true;
            else
                copy.said << line;
        }
        // This has to come before the next condition, which also holds when both have ended.
        // Nobody would be waiting then, and the loop would go round for ever.
        if (std::all_of(copies.begin(), copies.end(), [](const CopyProcess& c) { return c.ended; }))
            break;
        // An ended copy counts as having arrived. If one copy is finished while the other still
        // has names to take, the other is let go alone and does not wait for a partner that will
        // not come.
        if (std::all_of(copies.begin(), copies.end(), [](const CopyProcess& c) { return c.ended || c.waiting; })) {
            for (CopyProcess& copy : copies) {
                if (copy.waiting)
                    copy.Go();
            }
        }
    }
    // The caller reads the exit code and the error output, which are complete only when the
    // process has finished.
    for (CopyProcess& copy : copies)
        copy.process.waitForFinished();
}

}  // namespace

class tst_CopyEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CFile::SetFaultHook({}); }
    void copiesAndChecksEveryFile();
    void entriesPassedByAmongSmallFiles_data();
    void entriesPassedByAmongSmallFiles();
    void unreadableEntryEndsTheFolder();
    void badCopyEndsTheCommand();
    void fileErrorLeavesNoPartialCopy();
    void unreadableComparisonFails_data();
    void unreadableComparisonFails();
    void fuseDestinationIsFlushed_data();
    void fuseDestinationIsFlushed();
    void oneReadIntoTwoFileSystems();
    void fullDestinationStopsAlone();
    void stopInsideALargeFile_data();
    void stopInsideALargeFile();
    void failedCheckStopsAlone_data();
    void failedCheckStopsAlone();
    void twoDisksWrittenAtOnce_data();
    void twoDisksWrittenAtOnce();
    void twoCopiesAtOnce_data();
    void twoCopiesAtOnce();
    void oneCardTwiceAtOnce_data();
    void oneCardTwiceAtOnce();
    void directReadsRefused();
    void killedAtAnyMoment_data();
    void killedAtAnyMoment();
    void powerCutAtAnyMoment();
    void brokenCopyOfOursReplaced_data();
    void brokenCopyOfOursReplaced();
    void intoAFolderForEachDay();
};

void tst_CopyEngine::copiesAndChecksEveryFile()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.make('e', {"S/IMG_0002.JPG", "S/img_0001.jpg", "S/MVI_0003.MOV"}));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QVERIFY(copy.Run());

    QCOMPARE(observer.calls, (QStringList{"range 3", "pos 0", "pos 1", "pos 2", "pos 3", "flushing", "checking 3",
                                          "done 0", "done 1", "done 2"}));
    for (const QString name : {"IMG_0002.JPG", "img_0001.jpg", "MVI_0003.MOV"}) {
        QCOMPARE(fx.read('d', QStringLiteral("X/") + name), name.toUtf8());
        QCOMPARE(observer.checkedFrom.value(QStringLiteral("d:\\X\\") + name), QStringLiteral("e:\\S\\") + name);
    }
}

void tst_CopyEngine::entriesPassedByAmongSmallFiles_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a link") << false;
    QTest::newRow("a sub-folder") << true;
}

// Small files are made ahead on another thread, by their place in the
// listing: an entry passed by between them moves no file into another's
// place, and each copy holds its own file's bytes.
void tst_CopyEngine::entriesPassedByAmongSmallFiles()
{
    QFETCH(bool, folder);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    const int count = 12;
    for (int i = 1; i <= count; ++i)
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i), Noise(1000 + i, quint32(i))));
    const QString between = fx.native('e', QStringLiteral("S/IMG_0003.LNK"));
    QVERIFY(folder ? QDir().mkdir(between) : QFile::link(fx.native('e', QStringLiteral("S/") + CardName(1)), between));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer, true);
    QVERIFY(copy.Run());

    QCOMPARE(observer.sourcesCopied.size(), count);
    for (int i = 1; i <= count; ++i)
        QVERIFY2(ReadFile(fx.native('d', QStringLiteral("X/") + CardName(i))) == Noise(1000 + i, quint32(i)),
                 qPrintable(CardName(i)));
}

void tst_CopyEngine::unreadableEntryEndsTheFolder()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    // In name order: a, B (a folder, which cannot be read as a file), c.
    QVERIFY(fx.make('e', {"S/a", "S/B/", "S/c"}));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QVERIFY(copy.Run());  // the command goes on with its next pair

    QVERIFY(observer.calls.contains(QStringLiteral("source error e:\\S\\B")));
    QCOMPARE(observer.calls.filter(QStringLiteral("error")).size(), 1);
    // c could be read, yet it is not copied, because B ended the folder. What was finished before
    // B stays.
    QCOMPARE(fx.list('d', QStringLiteral("X")), QStringList{"a"});
    // The copy made before the error is still flushed and checked. The total is therefore 1 and
    // not 3, the number of entries in the folder.
    QCOMPARE(observer.calls.mid(observer.calls.indexOf(QStringLiteral("flushing"))),
             (QStringList{"flushing", "checking 1", "done 0"}));
}

void tst_CopyEngine::badCopyEndsTheCommand()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.make('e', {"S/a", "S/b"}));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    CFile::SetFaultHook([](CFile::Step step, const QString& path) {
        return step == CFile::Step::readBack && path.endsWith(QLatin1String("\\b")) ? CFile::otherBytes : 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QVERIFY(!copy.Run());

    QCOMPARE(observer.calls.mid(observer.calls.size() - 2),
             (QStringList{"dest error d:\\X\\b", "stopped d:\\X "}));
    // The copies stay: the card still holds the originals, and the message
    // names the one to distrust.
    QCOMPARE(fx.list('d', QStringLiteral("X")), (QStringList{"a", "b"}));
}

void tst_CopyEngine::fileErrorLeavesNoPartialCopy()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/a"), QByteArray(3 * 4096, 'a')));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/b"), QByteArray(3 * 4096, 'b')));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    int writes = 0;
    // Only write steps are counted, over both files together. With one step for each 4096 bytes, a
    // takes writes 1 to 3 and b takes 4 to 6, so the fifth falls in the middle of b.
    CFile::SetFaultHook([&](CFile::Step step, const QString&) {
        return step == CFile::Step::write && ++writes == 5 ? ENOSPC : 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    // Stays empty if Run throws nothing, and the comparison with the message then fails.
    QString raised;
    try {
        copy.Run();
    } catch (const CFileException& error) {
        raised = error.GetErrorMessage();
    }

    QCOMPARE(raised, QStringLiteral("Disk full while accessing d:\\X\\b."));
    QCOMPARE(fx.list('d', QStringLiteral("X")), QStringList{"a"});
    QCOMPARE(fx.read('d', QStringLiteral("X/a")), QByteArray(3 * 4096, 'a'));
    // A full disk leaves Run as an exception, while an unreadable source or a bad copy is told to
    // the observer.
    QVERIFY(observer.calls.filter(QStringLiteral("error")).isEmpty());
}

void tst_CopyEngine::unreadableComparisonFails_data()
{
    QTest::addColumn<int>("files");  // one: compared at once; more: while the copy goes on
    QTest::newRow("compared at once") << 1;
    QTest::newRow("compared while the copy goes on") << 3;
}

// A file of the card's name and size there that cannot be read is not known
// to hold other bytes: the copy ends with the cause, and puts no numbered
// copy beside it.
void tst_CopyEngine::unreadableComparisonFails()
{
    QFETCH(int, files);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    for (int i = 1; i <= files; ++i) {
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i), Noise(5000, quint32(i))));
        QVERIFY(fx.makeFile('d', QStringLiteral("X/") + CardName(i), Noise(5000, quint32(i))));
    }
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        return step == CFile::Step::readBack && path.endsWith(CardName(1)) ? EIO : 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QString raised;
    try {
        copy.Run();
    } catch (const CFileException& error) {
        raised = error.GetErrorMessage();
    }

    QCOMPARE(raised, QStringLiteral("A hardware I/O error was reported while accessing d:\\X\\") + CardName(1) + QLatin1Char('.'));
    QCOMPARE(fx.list('d', QStringLiteral("X")).filter(QStringLiteral("(2)")), QStringList());
}

void tst_CopyEngine::fuseDestinationIsFlushed_data()
{
    // The enum travels as an int and is cast back in the test.
    QTest::addColumn<int>("links");
    QTest::newRow("hard links") << int(LoggingFuse::withLinks);
    QTest::newRow("no hard links, as on exFAT") << int(LoggingFuse::withoutLinks);
}

// A flush of the file system does not reach the program behind a FUSE file
// system (ntfs-3g, exfat-fuse): that program is asked for an fsync of every
// copy before it is named and of the folder once all are named, and only
// then are the copies read back, through that program.
void tst_CopyEngine::fuseDestinationIsFlushed()
{
    QFETCH(int, links);
    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    // Declared after the temporary folder it is made in, so it is destroyed before that folder is
    // deleted.
    LoggingFuse fuse(work.path(), LoggingFuse::Links(links));
    if (!fuse.isMounted())
        QSKIP(qPrintable(fuse.skipReason()));
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    // From here on d leads to the FUSE mount, while e stays on the fixture's folder. The fixture
    // has to exist first, since its native path for e is needed.
    DriveTable::SetDrives({{'d', QFile::encodeName(fuse.mountPoint()), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(fx.native('e')), DRIVE_FIXED}});
    // Empty, one block, some blocks, and more than is gathered for one write.
    const QList<int> sizes{0, 4096, 100000, (5 << 20) + 3};
    // A QMap keeps its keys sorted, so they can be compared with Names as they are.
    QMap<QString, QByteArray> card;
    for (int i = 0; i < sizes.size(); ++i) {
        // 100000 bytes are 24 blocks of 4096 and 1696 bytes more, and the largest size ends 3
        // bytes past a block, so both finish with a partly filled block.
        card.insert(CardName(i + 1), Noise(sizes[i], quint32(i + 1)));
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i + 1), card[CardName(i + 1)]));
    }
    QVERIFY(QDir().mkpath(fuse.mountPoint() + QStringLiteral("/X")));

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QVERIFY(copy.Run());

    QCOMPARE(observer.calls.filter(QStringLiteral("error")), QStringList());
    QCOMPARE(Names(fuse.mountPoint() + QStringLiteral("/X")), QStringList(card.keys()));
    for (auto it = card.cbegin(); it != card.cend(); ++it)
        QCOMPARE(ReadFile(fuse.mountPoint() + QStringLiteral("/X/") + it.key()), it.value());

    const QList<LoggingFuse::Call> calls = fuse.Calls();
    // Gives the first match at or after the given position, or -1. Since -1 is below every valid
    // position, the "later than" checks further down also fail when the call is missing
    // altogether.
    auto find = [&](qsizetype from, const std::function<bool(const LoggingFuse::Call&)>& match) {
        for (qsizetype i = qMax<qsizetype>(from, 0); i < calls.size(); ++i) {
            if (match(calls[i]))
                return i;
        }
        return qsizetype(-1);
    };
    QMap<QString, qsizetype> lastWrites;
    qsizetype lastNaming = -1;
    int fileSyncs = 0;
    for (auto it = card.cbegin(); it != card.cend(); ++it) {
        // The log is searched by inode because a file keeps it through a rename or a hard link, so
        // calls made before the file bore this name are found too.
        const quint64 inode = fuse.InodeOf(QStringLiteral("X/") + it.key());
        QVERIFY(inode != 0);
        // From the creation of the file that bears the name now: an inode
        // number may have served a file removed before.
        qsizetype created = -1;
        // There is no break, so of several creations with this inode the last one counts.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].call == QLatin1String("create") && calls[i].inode == inode)
                created = i;
        }
        QVERIFY2(created >= 0, qPrintable(it.key()));
        // An empty file may have no write at all. Its creation then stands in for one, and the
        // fsync must still come later.
        qsizetype lastWrite = created;
        for (qsizetype i = created; i < calls.size(); ++i) {
            if (calls[i].call == QLatin1String("write") && calls[i].inode == inode)
                lastWrite = i;
        }
        // The search begins at the last write, so an fsync between two writes is not enough.
        const qsizetype synced = find(lastWrite, [&](const LoggingFuse::Call& c) {
            return c.call == QLatin1String("fsync") && c.inode == inode;
        });
        QVERIFY2(synced > lastWrite, qPrintable(it.key() + QStringLiteral(": no fsync after the last write")));
        // Either call can give the name, depending on whether the file system has hard links. The
        // last path of the call is the new name, seen from the root of the mount.
        const qsizetype named = find(created, [&](const LoggingFuse::Call& c) {
            return (c.call == QLatin1String("rename") || c.call == QLatin1String("link")) && c.inode == inode
                && c.paths.last() == QStringLiteral("/X/") + it.key();
        });
        QVERIFY2(named > synced, qPrintable(it.key() + QStringLiteral(": named before its fsync")));
        lastNaming = qMax(lastNaming, named);
        lastWrites.insert(it.key(), lastWrite);
        for (const LoggingFuse::Call& c : calls)
            fileSyncs += c.call == QLatin1String("fsync") && c.inode == inode;
    }
    const quint64 folderInode = fuse.InodeOf(QStringLiteral("X"));
    // The search begins at the latest naming of all the files, so a flush of the folder made while
    // some were still unnamed does not count.
    const qsizetype folderSynced = find(lastNaming, [&](const LoggingFuse::Call& c) {
        return c.call == QLatin1String("fsyncdir") && c.inode == folderInode;
    });
    QVERIFY2(folderSynced > lastNaming, "no fsync of the folder after the last file was named");
    // Read back through the FUSE program, after the folder's flush: no
    // copy was read between its last write and that flush.
    for (auto it = card.cbegin(); it != card.cend(); ++it) {
        const quint64 inode = fuse.InodeOf(QStringLiteral("X/") + it.key());
        // This is the first read after the last write, so a single one ahead of the folder's flush
        // is enough to fail the test.
        const qsizetype read = find(lastWrites[it.key()], [&](const LoggingFuse::Call& c) {
            return c.call == QLatin1String("read") && c.inode == inode;
        });
        // An empty file has no bytes to fetch, so it may go without a read, but a read that comes
        // too early fails for it as well.
        if (!it.value().isEmpty())
            QVERIFY2(read > folderSynced, qPrintable(it.key() + QStringLiteral(": not read back after the flush")));
        else
            QVERIFY2(read < 0 || read > folderSynced, qPrintable(it.key()));
    }
    const auto count = [&](const QString& call) {
        return std::count_if(calls.begin(), calls.end(), [&](const LoggingFuse::Call& c) { return c.call == call; });
    };
    qInfo("%lld files copied: %d fsync of them, %lld fsync of a folder, %lld fsync in all, %lld reads",
          qint64(card.size()), fileSyncs, qint64(count(QStringLiteral("fsyncdir"))),
          qint64(count(QStringLiteral("fsync"))), qint64(count(QStringLiteral("read"))));
}

// A card that nothing is cached of (a FUSE file system without a page
// cache, whose program logs every read) copied into a folder on the disk and
// one on a tmpfs at once: each file is read as often as for one destination,
// every copy holds the card's bytes, and each card file is told copied once.
void tst_CopyEngine::oneReadIntoTwoFileSystems()
{
    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    LoggingFuse card(work.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, true);
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    // Beside the test program, on the disk whatever TMPDIR is.
    QTemporaryDir disk(QCoreApplication::applicationDirPath() + QStringLiteral("/disk-XXXXXX"));
    QTemporaryDir ram;
    QVERIFY(disk.isValid() && ram.isValid());
    if (::mount("tmpfs", QFile::encodeName(ram.path()).constData(), "tmpfs", 0, "size=64m") != 0)
        QSKIP("this system does not let a tmpfs be mounted");
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(ram.path()).constData()); });
    DriveTable::SetDrives({{'c', QFile::encodeName(disk.path()), DRIVE_FIXED},
                           {'e', QFile::encodeName(card.mountPoint()), DRIVE_REMOVABLE},
                           {'f', QFile::encodeName(ram.path()), DRIVE_RAMDISK}});
    // Small files, made ahead, and large ones, written straight to the disk.
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 40; ++i)
        files.insert(CardName(i + 1), Noise(i == 0 ? 0 : 2000 + 97 * i, quint32(i + 1)));
    files.insert(CardName(41), Noise((3 << 20) + 7, 41));
    files.insert(CardName(42), Noise(300000, 42));
    // Whole pieces of it straight to the disk, where the tmpfs takes them
    // through its cache.
    files.insert(CardName(43), Noise((9 << 20) + 5, 43));
    QVERIFY(QDir().mkpath(card.mountPoint() + QStringLiteral("/S")));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile out(card.mountPoint() + QStringLiteral("/S/") + it.key());
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(it.value()) == it.value().size());
    }
    for (const QString& folder : {disk.path() + QStringLiteral("/One"), disk.path() + QStringLiteral("/Two"),
                                  ram.path() + QStringLiteral("/Two")})
        QVERIFY(QDir().mkpath(folder));
    auto readsOfCard = [&] {
        QHash<quint64, int> reads;
        for (const LoggingFuse::Call& call : card.Calls()) {
            if (call.call == QLatin1String("read"))
                ++reads[call.inode];
        }
        return reads;
    };

    RecordingObserver one;
    QVERIFY(FolderCopy(QStringLiteral("e:\\S"), QStringLiteral("c:\\One"), one).Run());
    const QHash<quint64, int> afterOne = readsOfCard();
    RecordingObserver two;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringList{"c:\\Two", "f:\\Two"}, two);
    QVERIFY(copy.Run());
    const QHash<quint64, int> afterTwo = readsOfCard();

    QCOMPARE(two.calls.filter(QStringLiteral("error")), QStringList());
    QCOMPARE(copy.StoppedDestinations(), QStringList());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const quint64 inode = card.InodeOf(QStringLiteral("S/") + it.key());
        const int forOne = afterOne.value(inode);
        const int forTwo = afterTwo.value(inode) - forOne;
        QVERIFY2(it.value().isEmpty() || forOne > 0, qPrintable(it.key()));
        QVERIFY2(forTwo == forOne, qPrintable(QStringLiteral("%1 read %2 times for two destinations, %3 for one")
                                                  .arg(it.key()).arg(forTwo).arg(forOne)));
        QCOMPARE(ReadFile(disk.path() + QStringLiteral("/Two/") + it.key()), it.value());
        QCOMPARE(ReadFile(ram.path() + QStringLiteral("/Two/") + it.key()), it.value());
    }
    QCOMPARE(Names(disk.path() + QStringLiteral("/Two")), QStringList(files.keys()));
    QCOMPARE(Names(ram.path() + QStringLiteral("/Two")), QStringList(files.keys()));
    QCOMPARE(two.sourcesCopied.size(), files.size());
    QCOMPARE(QSet<QString>(two.sourcesCopied.begin(), two.sourcesCopied.end()).size(), files.size());
    // Both destinations flushed, then every copy of both checked.
    QCOMPARE(two.calls.filter(QStringLiteral("checking")), QStringList{QStringLiteral("checking %1").arg(2 * files.size())});
}

// A destination that fills up half-way is named and stops; the other gets
// every file, flushed and checked, and what the full one holds is checked.
void tst_CopyEngine::stopInsideALargeFile_data()
{
    QTest::addColumn<QStringList>("dests");
    QTest::newRow("one disk") << QStringList{"d:\\X"};
    QTest::newRow("two destinations") << QStringList{"d:\\X", "c:\\Y"};
}

// The user stops while a large file is read: the copy ends within that
// file, which is left in no destination, and the files before it are there,
// whole and checked.
void tst_CopyEngine::stopInsideALargeFile()
{
    QFETCH(QStringList, dests);
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/IMG_0001.JPG"), Noise(5000, 1)));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/MVI_0002.MP4"), Noise(24 << 20, 2)));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/MVI_0003.MP4"), Noise(5000, 3)));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(fx.makeDir('c', QStringLiteral("Y")));

    struct StoppingObserver : RecordingObserver {
        qint64 bytes = 0;
        void BytesDone(qint64 n) override { bytes += n; }
        // Once a few pieces of the video are read.
        bool StopRequested() override { return bytes > (4 << 20); }
    } observer;
    FolderCopy copy(QStringLiteral("e:\\S"), dests, observer);
    copy.Run();

    QVERIFY(copy.Stopped());
    QVERIFY2(observer.bytes < (20 << 20), qPrintable(QString::number(observer.bytes)));
    QCOMPARE(observer.sourcesCopied, QStringList{"e:\\S\\IMG_0001.JPG"});
    for (const QString& dest : dests) {
        const char drive = char(dest.at(0).unicode());
        const QString folder = dest.mid(3);
        QCOMPARE(Names(fx.native(drive, folder)), QStringList{"IMG_0001.JPG"});
        QCOMPARE(fx.read(drive, folder + QStringLiteral("/IMG_0001.JPG")), Noise(5000, 1));
    }
    QVERIFY(observer.calls.contains(QStringLiteral("checking %1").arg(dests.size())));
}

void tst_CopyEngine::fullDestinationStopsAlone()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    for (int i = 1; i <= 20; ++i)
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i), Noise(i == 15 ? (2 << 20) : 5000, quint32(i))));
    QVERIFY(fx.makeDir('d', QStringLiteral("X")));
    QVERIFY(fx.makeDir('c', QStringLiteral("Y")));
    // On whichever thread writes the file.
    CFile::SetFaultHook([](CFile::Step step, const QString& path) {
        if (step != CFile::Step::write || !path.startsWith(QLatin1String("d:\\X\\")))
            return 0;
        return path.mid(5) >= CardName(10) ? ENOSPC : 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringList{"d:\\X", "c:\\Y"}, observer);
    QVERIFY(copy.Run());

    QCOMPARE(copy.StoppedDestinations(), QStringList{"d:\\X"});
    QCOMPARE(observer.calls.filter(QStringLiteral("stopped")),
             QStringList{QStringLiteral("stopped d:\\X Disk full while accessing d:\\X\\%1.").arg(CardName(10))});
    QCOMPARE(observer.calls.filter(QStringLiteral("error")), QStringList());
    QStringList first9;
    for (int i = 1; i <= 9; ++i)
        first9 << CardName(i);
    QCOMPARE(fx.list('d', QStringLiteral("X")), first9);
    QCOMPARE(fx.list('c', QStringLiteral("Y")).size(), 20);
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(fx.read('c', QStringLiteral("Y/") + CardName(i)), Noise(i == 15 ? (2 << 20) : 5000, quint32(i)));
    // The nine the full one holds are flushed and checked too: they count.
    QCOMPARE(observer.calls.filter(QStringLiteral("checking")), QStringList{QStringLiteral("checking 29")});
}

void tst_CopyEngine::failedCheckStopsAlone_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("read back gives other bytes") << false;
    QTest::newRow("its folder renamed away") << true;
}

// From a slow card (so that batches are read back while the copy goes on)
// into two destinations, one of which fails its checks: a disk whose reads
// give other bytes, or a folder renamed away half-way. That one stops at
// once; the other gets every file, flushed and checked, and the copy ends.
void tst_CopyEngine::failedCheckStopsAlone()
{
    QFETCH(bool, renamed);
    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    QVERIFY(QDir().mkpath(work.path() + QStringLiteral("/card")) && QDir().mkpath(work.path() + QStringLiteral("/bad")));
    LoggingFuse card(work.path() + QStringLiteral("/card"), LoggingFuse::withLinks, LoggingFuse::dropDirect, false, 0,
                     {QStringLiteral("--read-rate=4000000")});
    if (!card.isMounted())
        QSKIP(qPrintable(card.skipReason()));
    std::unique_ptr<LoggingFuse> bad;
    if (!renamed) {
        bad = std::make_unique<LoggingFuse>(work.path() + QStringLiteral("/bad"), LoggingFuse::withLinks,
                                            LoggingFuse::dropDirect, false, 0, QStringList{"--other-bytes"});
        if (!bad->isMounted())
            QSKIP(qPrintable(bad->skipReason()));
    }
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    const QString badRoot = renamed ? fx.native('d') : bad->mountPoint();
    DriveTable::SetDrives({{'c', QFile::encodeName(fx.native('c')), DRIVE_FIXED},
                           {'d', QFile::encodeName(badRoot), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(card.mountPoint()), DRIVE_REMOVABLE}});
    QMap<QString, QByteArray> files;
    for (int i = 1; i <= 26; ++i)
        files.insert(CardName(i), Noise(i % 8 == 0 ? (2 << 20) + i : 20000 + 1000 * i, quint32(i)));
    QVERIFY(QDir().mkpath(card.mountPoint() + QStringLiteral("/S")));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile out(card.mountPoint() + QStringLiteral("/S/") + it.key());
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(it.value()) == it.value().size());
    }
    QVERIFY(fx.makeDir('c', QStringLiteral("Y")));
    QVERIFY(QDir().mkpath(badRoot + QStringLiteral("/X")));
    // On whichever thread writes the file; once.
    std::atomic<bool> moved{false};
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        if (renamed && step == CFile::Step::write && path == QStringLiteral("d:\\X\\") + CardName(10)
            && !moved.exchange(true))
            QDir().rename(badRoot + QStringLiteral("/X"), badRoot + QStringLiteral("/X-moved"));
        return 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringList{"d:\\X", "c:\\Y"}, observer);
    QVERIFY(copy.Run());
    CFile::SetFaultHook({});

    QCOMPARE(copy.StoppedDestinations(), QStringList{"d:\\X"});
    QCOMPARE(observer.calls.filter(QStringLiteral("stopped")).size(), 1);
    QCOMPARE(fx.list('c', QStringLiteral("Y")), QStringList(files.keys()));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QCOMPARE(fx.read('c', QStringLiteral("Y/") + it.key()), it.value());
        QVERIFY2(observer.checked.contains(QStringLiteral("c:\\Y\\") + it.key()), qPrintable(it.key()));
    }
    // Stopped at its first failed check, which came before the card was
    // read to its end.
    QVERIFY(observer.sourcesCopied.size() == files.size());
    const qsizetype stoppedAt = observer.calls.indexOf(QRegularExpression(QStringLiteral("stopped d:.*")));
    QVERIFY(stoppedAt >= 0);
    QVERIFY2(stoppedAt < observer.calls.indexOf(QStringLiteral("flushing")), "stopped only at the end");
}

void tst_CopyEngine::twoDisksWrittenAtOnce_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("both written") << QString();
    QTest::newRow("one disk fails half-way") << QStringLiteral("write");
    QTest::newRow("the card fails half-way") << QStringLiteral("read");
}

// A large file into two slow disks (FUSE file systems that log when each
// write began and ended, one kept on the disk, one on a tmpfs): the two
// take its pieces at the same time, and each gets the card's bytes. A disk
// that fails half-way through it stops alone, without a partial copy; a
// card that fails half-way leaves it copied nowhere.
void tst_CopyEngine::twoDisksWrittenAtOnce()
{
    QFETCH(QString, failing);
    ConfigFixture config;
    QTemporaryDir card;
    QTemporaryDir onDisk(QCoreApplication::applicationDirPath() + QStringLiteral("/disk-XXXXXX"));
    QTemporaryDir ram;
    QVERIFY(card.isValid() && onDisk.isValid() && ram.isValid());
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs and FUSE file systems needs root");
    if (::mount("tmpfs", QFile::encodeName(ram.path()).constData(), "tmpfs", 0, "size=64m") != 0)
        QSKIP("this system does not let a tmpfs be mounted");
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(ram.path()).constData()); });
    std::array<std::unique_ptr<LoggingFuse>, 2> disks;
    disks[0] = std::make_unique<LoggingFuse>(onDisk.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, false,
                                             0.01);
    disks[1] = std::make_unique<LoggingFuse>(ram.path(), LoggingFuse::withLinks, LoggingFuse::dropDirect, false,
                                             0.01);
    for (const auto& disk : disks) {
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->skipReason()));
    }
    DriveTable::SetDrives({{'e', QFile::encodeName(card.path()), DRIVE_REMOVABLE},
                           {'g', QFile::encodeName(disks[0]->mountPoint()), DRIVE_FIXED},
                           {'h', QFile::encodeName(disks[1]->mountPoint()), DRIVE_FIXED}});
    const QString big = CardName(2);
    const QByteArray bigBytes = Noise((9 << 20) + 5, 2);
    const QByteArray smallBytes = Noise(5000, 1);
    QVERIFY(QDir().mkpath(card.path() + QStringLiteral("/S")));
    for (const auto& [name, bytes] : {std::pair{CardName(1), smallBytes}, std::pair{big, bigBytes}}) {
        QFile out(card.path() + QStringLiteral("/S/") + name);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    for (const auto& disk : disks)
        QVERIFY(QDir().mkpath(disk->mountPoint() + QStringLiteral("/X")));
    // On whichever thread works the file; asked one call at a time.
    int calls = 0;
    CFile::SetFaultHook([&](CFile::Step step, const QString& path) {
        if (failing == QLatin1String("write") && step == CFile::Step::write && path == QStringLiteral("g:\\X\\") + big)
            return ++calls > 4 ? ENOSPC : 0;
        if (failing == QLatin1String("read") && step == CFile::Step::read && path == QStringLiteral("e:\\S\\") + big)
            return ++calls > 4 ? EIO : 0;
        return 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringList{"g:\\X", "h:\\X"}, observer);
    bool copied = false;
    QString raised;
    try {
        copied = copy.Run();
    } catch (const CFileException& error) {
        raised = error.GetErrorMessage();
    }
    CFile::SetFaultHook({});

    const QString onG = disks[0]->mountPoint() + QStringLiteral("/X/");
    const QString onH = disks[1]->mountPoint() + QStringLiteral("/X/");
    if (failing == QLatin1String("read")) {
        QVERIFY(!copied);
        QVERIFY(!QFile::exists(onG + big) && !QFile::exists(onH + big));
        QCOMPARE(raised, QStringLiteral("A hardware I/O error was reported while accessing e:\\S\\%1.").arg(big));
        QCOMPARE(ReadFile(onG + CardName(1)), smallBytes);
        QCOMPARE(ReadFile(onH + CardName(1)), smallBytes);
        return;
    }
    QVERIFY2(copied, qPrintable(raised));
    QCOMPARE(ReadFile(onH + big), bigBytes);
    QCOMPARE(ReadFile(onH + CardName(1)), smallBytes);
    QCOMPARE(ReadFile(onG + CardName(1)), smallBytes);
    if (failing == QLatin1String("write")) {
        QCOMPARE(copy.StoppedDestinations(), QStringList{"g:\\X"});
        QCOMPARE(observer.calls.filter(QStringLiteral("stopped")),
                 QStringList{QStringLiteral("stopped g:\\X Disk full while accessing g:\\X\\%1.").arg(big)});
        QCOMPARE(Names(onG), QStringList{CardName(1)});
        return;
    }
    QCOMPARE(copy.StoppedDestinations(), QStringList());
    QCOMPARE(ReadFile(onG + big), bigBytes);
    // When each disk was written to with the large file's pieces: some write
    // to one began before a write to the other ended, and the other way round.
    std::array<QList<std::pair<qint64, qint64>>, 2> spans;
    for (int i = 0; i < 2; ++i) {
        const quint64 inode = disks[i]->InodeOf(QStringLiteral("X/") + big);
        for (const LoggingFuse::Call& call : disks[i]->Calls()) {
            if (call.call == QLatin1String("write") && call.inode == inode && call.paths.size() == 3)
                spans[i].append({call.paths[1].toLongLong(), call.paths[2].toLongLong()});
        }
        QVERIFY(spans[i].size() > 1);
    }
    int overlapping = 0;
    for (const auto& [began, ended] : spans[0]) {
        for (const auto& [otherBegan, otherEnded] : spans[1]) {
            if (began < otherEnded && otherBegan < ended)
                ++overlapping;
        }
    }
    QVERIFY2(overlapping > 0, "the two disks were written one after the other");
}

void tst_CopyEngine::twoCopiesAtOnce_data()
{
    // The test compares these texts: "fuse" at the start, "without links" at the end, or exactly
    // "exfat". Any other text means a plain local folder, so a misspelt row would run there
    // without complaint.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("lockstep");  // every name taken by both copies at one moment
    QTest::addColumn<int>("rounds");

    QTest::newRow("local folder") << "local" << false << 5;
    QTest::newRow("local folder, every name raced") << "local" << true << 2;
    QTest::newRow("FUSE") << "fuse" << false << 3;
    QTest::newRow("FUSE, every name raced") << "fuse" << true << 1;
    QTest::newRow("FUSE without hard links") << "fuse without links" << false << 3;
    QTest::newRow("FUSE without hard links, every name raced") << "fuse without links" << true << 1;
    QTest::newRow("exFAT card") << "exfat" << false << 2;
    QTest::newRow("exFAT card, every name raced") << "exfat" << true << 1;
}

// Two Copy commands at once, as two programs, copying two cards that both
// hold IMG_0001.JPG ... IMG_0040.JPG into one folder: every file of both is
// kept, byte-exact, and each copy's checked files hold its own card's bytes.
void tst_CopyEngine::twoCopiesAtOnce()
{
    QFETCH(QString, destination);
    QFETCH(bool, lockstep);
    QFETCH(int, rounds);
    // Photos of a megabyte or so: both cards and both copies of them fit
    // into the 1 GiB tmpfs that scripts/test.sh runs the tests in.
    constexpr int kFiles = 40;
    // 1060921 bytes. Two cards of 40 files and one copy of each make 160 files, about 162 MiB.
    constexpr int kSize = (1 << 20) + 12345;

    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    // Stays null for a local folder. Declared after the temporary folder, so that it is destroyed
    // before that one is deleted.
    std::unique_ptr<TestMount> mount;
    QString destRoot = work.path() + QStringLiteral("/d");
    if (destination.startsWith(QLatin1String("fuse"))) {
        auto fuse = std::make_unique<LoggingFuse>(work.path(), destination.endsWith(QLatin1String("without links"))
                                                                   ? LoggingFuse::withoutLinks
                                                                   : LoggingFuse::withLinks);
        destRoot = fuse->mountPoint();
        mount = std::move(fuse);
    } else if (destination == QLatin1String("exfat")) {
        auto card = std::make_unique<CardImage>(CardImage::exfat, work.path(), 256);
        destRoot = card->mountPoint();
        mount = std::move(card);
    }
    if (mount && !mount->isMounted())
        QSKIP(qPrintable(mount->skipReason()));

    const QString cards = work.path() + QStringLiteral("/e");
    std::array<QList<QByteArray>, 2> content;
    for (int c = 0; c < 2; ++c) {
        for (int i = 1; i <= kFiles; ++i) {
            // The seeds are 1 to 40 for card A and 1001 to 1040 for card B, so no two files share
            // one. IMG_0007.JPG of card B is content[1][6].
            content[c].append(Noise(kSize, quint32(c * 1000 + i)));
            QFile file(QStringLiteral("%1/%2/%3").arg(cards, QLatin1String(c ? "B" : "A"), CardName(i)));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content[c].last()) == kSize);
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The copies are processes of their own and do not share this program's drive table, so they
    // get the drives through the environment. Drive e is the folder that holds both cards.
    env.insert(QStringLiteral("TOLLIVANDER_DRIVES"), QStringLiteral("d=%1;e=%2").arg(destRoot, cards));
    env.insert(QStringLiteral("XDG_STATE_HOME"), config.statePath());

    for (int round = 1; round <= rounds; ++round) {
        const QString folder = destRoot + QStringLiteral("/Shoot");
        // The folder is removed at the end of each round and made again here, so that every name
        // is free. Names left from a round before would lead to other numbers than the expected
        // ones.
        QVERIFY(QDir().mkpath(folder));
        // New processes for every round. If a check fails and the test returns early, the
        // destructor of QProcess kills one that is still running.
        std::array<CopyProcess, 2> copies;
        for (int c = 0; c < 2; ++c) {
            QStringList args{c ? QStringLiteral("e:\\B") : QStringLiteral("e:\\A"), QStringLiteral("d:\\Shoot")};
            if (lockstep)
                args << QStringLiteral("--lockstep");
            copies[c].process.setProcessEnvironment(env);
            copies[c].process.start(QStringLiteral(TOLLIVANDER_COPY_FOLDER), args);
            QVERIFY(copies[c].process.waitForStarted());
        }

        RunTogether(copies);

        QStringList expected;
        // Both copies want the same 40 names, and the one that comes second gets the numbered
        // form, which makes 80 names in all.
        for (int i = 1; i <= kFiles; ++i)
            expected << CardName(i) << NativeName::Numbered(CardName(i), 2);
        expected.sort();
        for (CopyProcess& copy : copies) {
            const QRegularExpression told(QStringLiteral("^(error|end) "));
            const QString what = copy.said.filter(told).join(QStringLiteral("; "))
                + QString::fromLocal8Bit(copy.process.readAllStandardError());
            QVERIFY2(copy.Values(QStringLiteral("end")) == QStringList{QStringLiteral("ok")}, qPrintable(what));
            QCOMPARE(copy.process.exitCode(), 0);
            QCOMPARE(copy.Values(QStringLiteral("checked")).size(), kFiles);
        }
        QCOMPARE(Names(folder), expected);
        for (int i = 1; i <= kFiles; ++i) {
            // Either copy may win a name, and the winner may change from one name to the next, so
            // both ways round are accepted. Two files with the same card's bytes fit neither.
            const QByteArray first = ReadFile(folder + QLatin1Char('/') + CardName(i));
            const QByteArray second = ReadFile(folder + QLatin1Char('/') + NativeName::Numbered(CardName(i), 2));
            QVERIFY2((first == content[0][i - 1] && second == content[1][i - 1])
                         || (first == content[1][i - 1] && second == content[0][i - 1]),
                     qPrintable(CardName(i)));
        }
        // What each copy counts as checked holds its own card's bytes.
        for (int c = 0; c < 2; ++c) {
            for (const QString& checked : copies[c].Values(QStringLiteral("checked"))) {
                QVERIFY(checked.startsWith(QLatin1String("d:\\Shoot\\")));
                // "d:\Shoot\" is 9 characters long. In the name that is left, the digits begin at
                // 4, so IMG_0007.JPG gives 7, and a numbered name has to keep them at that place.
                const QString name = checked.mid(9);
                const int i = name.mid(4, 4).toInt();
                QCOMPARE(ReadFile(folder + QLatin1Char('/') + name), content[c][i - 1]);
            }
        }
        // Each name taken by the other copy between the look before the
        // copy and the naming after it cost one attempt more.
        const qint64 attempts = copies[0].Number(QStringLiteral("attempts")) + copies[1].Number(QStringLiteral("attempts"));
        // In lockstep both copies try each name at the same moment, one loses and tries once more:
        // 3 attempts for each of 40 names, 120 in all. Without it the number depends on the timing
        // and is only printed.
        if (lockstep)
            QCOMPARE(attempts, qint64(3 * kFiles));
        const qint64 started[2] = {copies[0].Number(QStringLiteral("started")),
                                   copies[1].Number(QStringLiteral("started"))};
        const qint64 named[2] = {copies[0].Number(QStringLiteral("named")), copies[1].Number(QStringLiteral("named"))};
        auto ms = [](qint64 ns) { return double(ns) / 1e6; };
        // The time both were at work runs from the later start to the earlier finish and is
        // negative if they did not overlap. It mixes times of two processes, so both must take
        // them from the same clock.
        qInfo("round %d: the copies named their files in %.0f and %.0f ms, both at work for %.0f ms; "
              "%lld names found taken at the naming",
              round, ms(named[0] - started[0]), ms(named[1] - started[1]),
              ms(qMin(named[0], named[1]) - qMax(started[0], started[1])), attempts - 2 * kFiles);
        QVERIFY(QDir(folder).removeRecursively());
    }
}

// A FUSE pass-through that hands the caller's O_DIRECT on to its own file
// refuses every read into its unaligned buffers (EINVAL): the copies are
// read back through the cache instead, checked, and a second copy finds
// every one there and writes nothing.
void tst_CopyEngine::directReadsRefused()
{
    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    LoggingFuse fuse(work.path(), LoggingFuse::withLinks, LoggingFuse::keepDirect);
    if (!fuse.isMounted())
        QSKIP(qPrintable(fuse.skipReason()));
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    DriveTable::SetDrives({{'d', QFile::encodeName(fuse.mountPoint()), DRIVE_REMOVABLE},
                           {'e', QFile::encodeName(fx.native('e')), DRIVE_FIXED}});
    const QList<int> sizes{4096, 100000, (1 << 20) + 1, (5 << 20) + 3};
    for (int i = 0; i < sizes.size(); ++i)
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i + 1), Noise(sizes[i], quint32(50 + i))));
    QVERIFY(QDir().mkpath(fuse.mountPoint() + QStringLiteral("/X")));
    // The pass-through refuses as promised.
    {
        QVERIFY(WriteRaw(QFile::encodeName(fuse.mountPoint() + QStringLiteral("/probe")), QByteArray(8192, 'p')));
        const int fd = ::open(QFile::encodeName(fuse.mountPoint() + QStringLiteral("/probe")).constData(), O_RDONLY | O_DIRECT);
        QVERIFY(fd >= 0);
        void* buffer = std::aligned_alloc(4096, 8192);
        const ssize_t n = ::pread(fd, buffer, 8192, 0);
        const int err = errno;
        std::free(buffer);
        ::close(fd);
        QCOMPARE(n, ssize_t(-1));
        QCOMPARE(err, EINVAL);
        QVERIFY(QFile::remove(fuse.mountPoint() + QStringLiteral("/probe")));
    }

    struct Counting : RecordingObserver {
        int checked = 0;
        void CopyChecked(const CheckedCopy&) override { ++checked; }
    };
    for (int round = 1; round <= 2; ++round) {
        const qsizetype callsBefore = fuse.Calls().size();
        Counting observer;
        FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
        QVERIFY(copy.Run());
        QCOMPARE(observer.calls.filter(QStringLiteral("error")), QStringList());
        QCOMPARE(observer.checked, int(sizes.size()));
        QCOMPARE(Names(fuse.mountPoint() + QStringLiteral("/X")).size(), sizes.size());
        for (int i = 0; i < sizes.size(); ++i)
            QCOMPARE(ReadFile(fuse.mountPoint() + QStringLiteral("/X/") + CardName(i + 1)), Noise(sizes[i], quint32(50 + i)));
        if (round == 2) {
            const QList<LoggingFuse::Call> calls = fuse.Calls().mid(callsBefore);
            for (const LoggingFuse::Call& call : calls)
                QVERIFY2(call.call != QLatin1String("create") && call.call != QLatin1String("write"),
                         qPrintable(call.call + QLatin1Char(' ') + call.paths.join(QLatin1Char(' '))));
        }
    }
}

void tst_CopyEngine::killedAtAnyMoment_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("stateUsable");  // else the journal goes to the cache folder

    for (const char* destination : {"local", "exfat", "ntfs"}) {
        QTest::addRow("%s", destination) << QString::fromLatin1(destination) << true;
        QTest::addRow("%s, state folder unusable", destination) << QString::fromLatin1(destination) << false;
    }
}

// A copy killed at any moment, and the folder copied again: the destination
// holds each card file once, under its own name and byte-exact, with no
// empty file and no temporary, whatever the kill cut short.
void tst_CopyEngine::killedAtAnyMoment()
{
    QFETCH(QString, destination);
    QFETCH(bool, stateUsable);
    // Moments spread over the steps of one whole copy, and at each naming,
    // a little after the step too; each costs a killed and a whole copy.
    constexpr int kMoments = 16;
    constexpr qint64 kAfterUs[] = {0, 30, 150};

    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    std::unique_ptr<CardImage> card;
    QString destRoot = work.path() + QStringLiteral("/d");
    if (destination != QLatin1String("local")) {
        card = std::make_unique<CardImage>(destination == QLatin1String("exfat") ? CardImage::exfat : CardImage::ntfs,
                                           work.path(), 64);
        if (!card->isMounted())
            QSKIP(qPrintable(card->skipReason()));
        destRoot = card->mountPoint();
    }
    // Small files made ahead, large ones written straight to the disk.
    const QString cardFolder = work.path() + QStringLiteral("/e/DCIM");
    QList<QByteArray> content;
    QStringList names;
    const int sizes[] = {40000, 70001, 120000, 9000, 300007, 1 << 20, 55555, (5 << 20) + 3, 1300000, 25000};
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        names << CardName(i + 1);
        content << Noise(sizes[i], quint32(7000 + i));
        QFile file(cardFolder + QLatin1Char('/') + names.last());
        QVERIFY(QDir().mkpath(cardFolder));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content.last()) == sizes[i]);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLLIVANDER_DRIVES"), QStringLiteral("d=%1;e=%2").arg(destRoot, work.path() + QStringLiteral("/e")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), config.statePath());
    const QString cache = work.path() + QStringLiteral("/cache");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    if (!stateUsable) {
        QVERIFY(QDir().mkpath(config.path()));
        QFile blocker(config.path() + QStringLiteral("/state-is-a-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        env.insert(QStringLiteral("XDG_STATE_HOME"), blocker.fileName());
    }
    const QString folder = destRoot + QStringLiteral("/Shoot");

    // Runs one copy, killed at the step when one is given; how it ended.
    CopyProcess last;
    auto copy = [&](qint64 step = -1, qint64 afterUs = 0) {
        CopyProcess& run = last;
        run.said.clear();
        QStringList args{QStringLiteral("e:\\DCIM"), QStringLiteral("d:\\Shoot")};
        if (step > 0)
            args << QStringLiteral("--die-at-step") << QString::number(step) << QStringLiteral("--die-after-us")
                 << QString::number(afterUs);
        run.process.setProcessEnvironment(env);
        run.process.start(QStringLiteral(TOLLIVANDER_COPY_FOLDER), args);
        const QDeadlineTimer deadline(120000);
        run.said << run.NextLine(deadline);
        run.Go();
        for (QString line; !(line = run.NextLine(deadline)).isEmpty();)
            run.said << line;
        run.process.waitForFinished();
        return run.said.filter(QRegularExpression(QStringLiteral("^(error|end) "))).join(QStringLiteral("; "))
            + QString::fromLocal8Bit(run.process.readAllStandardError());
    };
    auto checkFolder = [&](const QString& what) {
        QCOMPARE(Names(folder), names);
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(ReadFile(folder + QLatin1Char('/') + names[i]) == content[i], qPrintable(what + QLatin1Char(' ') + names[i]));
    };

    // One whole copy, to know its steps.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(copy(), QStringLiteral("end ok"));
    checkFolder(QStringLiteral("whole copy"));
    const qint64 steps = last.Number(QStringLiteral("steps"));
    QVERIFY(steps > 0);
    QList<qint64> moments;
    for (int k = 0; k < kMoments; ++k)
        moments << 1 + steps * k / kMoments;
    // The namings, the temporaries' making and the names' reserving, some of
    // each: a moment when a file is there that the disk had not before.
    for (const char* kind : {"commits", "created", "reserved"}) {
        const QStringList at = last.Values(QLatin1String(kind)).value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (qsizetype k = 0; k < qMin<qsizetype>(at.size(), 6); ++k)
            moments << at[k * at.size() / qMin<qsizetype>(at.size(), 6)].toLongLong();
    }

    int cut = 0;
    for (qsizetype i = 0; i < moments.size(); ++i) {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
        const qint64 afterUs = i < kMoments ? kAfterUs[i % std::size(kAfterUs)] : 0;
        if (!copy(moments[i], afterUs).contains(QLatin1String("end ok")))
            ++cut;
        const QString what = QStringLiteral("killed %1 us after step %2 of %3").arg(afterUs).arg(moments[i]).arg(steps);
        QCOMPARE(copy(), QStringLiteral("end ok"));
        checkFolder(what);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d of %lld copies were cut off, at steps of the %lld of a whole copy", cut, qint64(moments.size()), steps);
    QVERIFY(cut > moments.size() / 2);
    // Where the state folder cannot be used, the journal is kept in the
    // cache folder: a copy's stays there until the next copy starts.
    if (!stateUsable && destination != QLatin1String("local")) {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(copy(), QStringLiteral("end ok"));
        const QStringList journals = QDir(cache + QStringLiteral("/tollivander/temporaries")).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(journals.size() == 1, qPrintable(journals.join(QLatin1Char(' '))));
    }
}

// The power of the destination's disk cut at moments spread over a copy of
// small and large files (an ext4 image stopped without its journal written
// out, as a power cut leaves it), and the disk mounted again: under each
// card file's name is its copy or nothing, and copying again completes the
// folder, with no numbered copy beside any.
void tst_CopyEngine::powerCutAtAnyMoment()
{
    constexpr int kMoments = 36;
    constexpr qint64 kAfterUs[] = {0, 400, 4000};
    if (::geteuid() != 0)
        QSKIP("cutting the power of a disk image needs root");
    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    CardImage disk(CardImage::ext4, work.path(), 64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString cardFolder = work.path() + QStringLiteral("/e/DCIM");
    QVERIFY(QDir().mkpath(cardFolder));
    QList<QByteArray> content;
    QStringList names;
    const int sizes[] = {40000, 70001, 120000, 9000, 300007, 1 << 20, 55555, (5 << 20) + 3, 1300000, 25000};
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        names << CardName(i + 1);
        content << Noise(sizes[i], quint32(9000 + i));
        QFile file(cardFolder + QLatin1Char('/') + names.last());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content.last()) == sizes[i]);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLLIVANDER_DRIVES"),
               QStringLiteral("d=%1;e=%2").arg(disk.mountPoint(), work.path() + QStringLiteral("/e")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), config.statePath());
    const QString folder = disk.mountPoint() + QStringLiteral("/Shoot");

    CopyProcess last;
    auto copy = [&](qint64 step = -1, qint64 afterUs = 0) {
        last.said.clear();
        QStringList args{QStringLiteral("e:\\DCIM"), QStringLiteral("d:\\Shoot")};
        if (step > 0)
            args << QStringLiteral("--die-at-step") << QString::number(step);
        if (afterUs > 0 || step > 0)
            args << QStringLiteral("--die-after-us") << QString::number(afterUs) << QStringLiteral("--cut-power")
                 << disk.mountPoint();
        last.process.setProcessEnvironment(env);
        last.process.start(QStringLiteral(TOLLIVANDER_COPY_FOLDER), args);
        const QDeadlineTimer deadline(120000);
        last.said << last.NextLine(deadline);
        last.Go();
        for (QString line; !(line = last.NextLine(deadline)).isEmpty();)
            last.said << line;
        last.process.waitForFinished();
        return last.said.filter(QRegularExpression(QStringLiteral("^end "))).join(QStringLiteral("; "))
            + QString::fromLocal8Bit(last.process.readAllStandardError());
    };
    // The folder on the disk before the power goes.
    auto freshFolder = [&] {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(fd);
        ::close(fd);
    };

    freshFolder();
    QCOMPARE(copy(), QStringLiteral("end ok"));
    const qint64 steps = last.Number(QStringLiteral("steps"));
    const qint64 tookUs = (last.Number(QStringLiteral("ended")) - last.Number(QStringLiteral("started"))) / 1000;
    QVERIFY(steps > 0 && tookUs > 0);
    // At steps of the file layer spread over the copy, at its namings, and
    // at moments spread over its time, the flushes among them.
    QList<std::pair<qint64, qint64>> moments;
    for (int k = 0; k < kMoments / 3; ++k)
        moments.append({1 + steps * k / (kMoments / 3), kAfterUs[k % std::size(kAfterUs)]});
    const QStringList commits = last.Values(QStringLiteral("commits")).value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVERIFY(!commits.isEmpty());
    for (int k = 0; k < kMoments / 3; ++k)
        moments.append({commits[k * commits.size() / (kMoments / 3)].toLongLong(), kAfterUs[k % 2]});
    for (int k = 1; k <= kMoments / 3; ++k)
        moments.append({-1, tookUs * k / (kMoments / 3 + 1)});
    int cut = 0;
    int present = 0;
    for (const auto& [step, afterUs] : std::as_const(moments)) {
        freshFolder();
        const QString what = QStringLiteral("power cut %1 us after step %2 of %3").arg(afterUs).arg(step).arg(steps);
        const QString ended = copy(step, afterUs);
        if (!ended.startsWith(QLatin1String("end ok")))
            ++cut;
        QVERIFY2(disk.Remount(), qPrintable(what + QStringLiteral(": not mounted again")));
        for (const QString& name : Names(folder)) {
            const qsizetype i = names.indexOf(name);
            if (i < 0) {
                QVERIFY2(name.startsWith(QLatin1String(".tollivander-")), qPrintable(what + QLatin1Char(' ') + name));
                continue;
            }
            ++present;
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(what + QLatin1Char(' ') + name + QStringLiteral(": ") + file.errorString()));
            QVERIFY2(file.readAll() == content[i], qPrintable(what + QStringLiteral(": other bytes under ") + name));
        }
        QCOMPARE(copy(), QStringLiteral("end ok"));
        QCOMPARE(Names(folder), names);
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(ReadFile(folder + QLatin1Char('/') + names[i]) == content[i], qPrintable(what + QLatin1Char(' ') + names[i]));
    }
    qInfo("%d of %lld copies were cut off; %d copies were found whole after the cuts", cut, qint64(moments.size()),
          present);
    QVERIFY(cut > moments.size() / 2);
}

void tst_CopyEngine::brokenCopyOfOursReplaced_data()
{
    QTest::addColumn<QString>("journal");  // what the journal of a copy cut off says of the file there
    QTest::addColumn<int>("size");         // of the file there, the card file's 5000
    QTest::addColumn<bool>("ours");
    QTest::newRow("named, never checked") << "named" << 5000 << true;
    QTest::newRow("named, never checked, cut short") << "named" << 3000 << true;
    QTest::newRow("named, then checked") << "checked" << 5000 << false;
    QTest::newRow("named, but another file now") << "other inode" << 5000 << false;
    QTest::newRow("never named by a copy") << "" << 5000 << false;
}

// A file under a card file's name that holds other bytes is the user's, and
// keeps its name while the copy takes the next number; unless the journal of
// a copy that was cut off (its program gone, its journal unlocked) says that
// copy named it and never checked it, and it is still the file it named:
// then it is that copy's broken file, replaced by the copy, and told so.
void tst_CopyEngine::brokenCopyOfOursReplaced()
{
    QFETCH(QString, journal);
    QFETCH(int, size);
    QFETCH(bool, ours);
    ConfigFixture config;
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    for (int i = 11; i <= 13; ++i)
        QVERIFY(fx.makeFile('e', QStringLiteral("S/") + CardName(i), Noise(5000, quint32(i))));
    // As a power cut leaves it: the name taken, its bytes never written.
    QVERIFY(fx.makeFile('d', QStringLiteral("X/") + CardName(12), QByteArray(size, '\0')));
    const QByteArray there = QFile::encodeName(fx.native('d', QStringLiteral("X/") + CardName(12)));
    struct stat st;
    QVERIFY(::stat(there.constData(), &st) == 0);
    const QString journals = config.statePath() + QStringLiteral("/tollivander/temporaries");
    QVERIFY(QDir().mkpath(journals));
    QVERIFY(QFile::setPermissions(journals, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QByteArray lines;
    if (!journal.isEmpty()) {
        const quint64 inode = quint64(st.st_ino) + (journal == QLatin1String("other inode") ? 1 : 0);
        // As the program writes it: the folder written to, then the copy.
        lines = "folder " + there.left(there.lastIndexOf('/')).toPercentEncoding("/") + '\n';
        lines += "named " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(inode) + ' '
            + there.toPercentEncoding("/") + '\n';
        if (journal == QLatin1String("checked"))
            lines += "checked " + there.toPercentEncoding("/") + '\n';
    }
    {
        QFile file(journals + QStringLiteral("/1-cutoffAA.journal"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size());
    }

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QVERIFY(copy.Run());

    QCOMPARE(observer.calls.filter(QStringLiteral("error")), QStringList());
    QStringList names{CardName(11), CardName(12), CardName(13)};
    const QString numbered = QStringLiteral("IMG_0012 (2).JPG");
    if (!ours)
        names.insert(1, numbered);
    QCOMPARE(fx.list('d', QStringLiteral("X")), names);
    QCOMPARE(fx.read('d', QStringLiteral("X/") + (ours ? CardName(12) : numbered)), Noise(5000, 12));
    if (!ours)
        QCOMPARE(fx.read('d', QStringLiteral("X/") + CardName(12)), QByteArray(size, '\0'));
    QCOMPARE(observer.calls.filter(QStringLiteral("copied again")),
             ours ? QStringList{QStringLiteral("copied again d:\\X\\") + CardName(12)} : QStringList());
    QCOMPARE(observer.checked.size(), 3);
}

// Into a folder for each day: each card file into the folder of its day in
// each destination, made as needed, by its Exif or else by its modification
// time; a large one read once too. Everything else holds: a file of its name
// there with other bytes keeps them, and a second run writes nothing.
void tst_CopyEngine::intoAFolderForEachDay()
{
    DriveFixture fx;
    QVERIFY2(fx.isValid(), qPrintable(fx.errorString()));
    const QByteArray first = ExifJpeg("2026:12:30 10:00:00", QByteArray(), 5000);
    const QByteArray second = ExifJpeg("2026:12:31 23:10:00", QByteArray(), 7000);
    const QByteArray raw = ExifTiff("2026:12:31 23:11:00") + Noise(5 << 20, 3);
    const QByteArray video = Noise(300000, 4);
    QVERIFY(fx.makeFile('e', QStringLiteral("S/IMG_0001.JPG"), first));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/IMG_0002.JPG"), second));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/IMG_0003.CR2"), raw));
    QVERIFY(fx.makeFile('e', QStringLiteral("S/MVI_0004.MOV"), video));
    const QDateTime modified(QDate(2026, 12, 29), QTime(12, 0));
    QFile movie(fx.native('e', QStringLiteral("S/MVI_0004.MOV")));
    QVERIFY(movie.open(QIODevice::ReadWrite) && movie.setFileTime(modified, QFileDevice::FileModificationTime));
    movie.close();
    QVERIFY(fx.makeFile('d', QStringLiteral("X/2026-12-30/IMG_0001.JPG"), "other bytes"));
    QVERIFY(fx.makeDir('d', QStringLiteral("Y")));

    const QMap<QString, QByteArray> expected{
        {"2026-12-30/IMG_0001 (2).JPG", first}, {"2026-12-31/IMG_0002.JPG", second},
        {"2026-12-31/IMG_0003.CR2", raw},       {"2026-12-29/MVI_0004.MOV", video}};
    for (int run = 1; run <= 2; ++run) {
        RecordingObserver observer;
        FolderCopy copy(QStringLiteral("e:\\S"), QStringList{"d:\\X", "d:\\Y"}, observer);
        copy.SetDayFolders(true);
        QVERIFY(copy.Run());
        QVERIFY2(observer.calls.filter(QStringLiteral("error")).isEmpty(), qPrintable(observer.calls.join('|')));
        QCOMPARE(observer.sourcesCopied.size(), 4);
        for (const QString dest : {"X", "Y"}) {
            QCOMPARE(Names(fx.native('d', dest)), (QStringList{"2026-12-29", "2026-12-30", "2026-12-31"}));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                QString name = it.key();
                if (dest == QLatin1String("Y"))
                    name.remove(QStringLiteral(" (2)"));
                QVERIFY2(ReadFile(fx.native('d', dest + QLatin1Char('/') + name)) == it.value(), qPrintable(name));
            }
        }
        QCOMPARE(Names(fx.native('d', QStringLiteral("X/2026-12-30"))), (QStringList{"IMG_0001 (2).JPG", "IMG_0001.JPG"}));
        QCOMPARE(fx.read('d', QStringLiteral("X/2026-12-30/IMG_0001.JPG")), QByteArray("other bytes"));
        // Every copy checked where it is; the second run finds them there.
        QCOMPARE(observer.checked.size(), 8);
        QVERIFY(observer.checked.contains(QStringLiteral("d:\\Y\\2026-12-31\\IMG_0003.CR2")));
    }
}

void tst_CopyEngine::oneCardTwiceAtOnce_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("lockstep");
    QTest::newRow("exFAT card") << "exfat" << false;
    QTest::newRow("exFAT card, every name raced") << "exfat" << true;
    QTest::newRow("FUSE without hard links, every name raced") << "fuse without links" << true;
}

// Two programs copying the same card into one folder of a disk with no hard
// links, where a name is held by an empty file while a copy takes it: the
// other's reservation is waited for and then compared, never taken for
// other bytes. Ten runs: every file there once, under its own name.
void tst_CopyEngine::oneCardTwiceAtOnce()
{
    QFETCH(QString, destination);
    QFETCH(bool, lockstep);
    constexpr int kRuns = 10;
    constexpr int kFiles = 8;
    constexpr int kSize = (1 << 20) + 4321;

    ConfigFixture config;
    QTemporaryDir work;
    QVERIFY2(work.isValid(), qPrintable(work.errorString()));
    std::unique_ptr<TestMount> mount;
    QString destRoot;
    if (destination == QLatin1String("exfat")) {
        auto card = std::make_unique<CardImage>(CardImage::exfat, work.path(), 256);
        destRoot = card->mountPoint();
        mount = std::move(card);
    } else {
        auto fuse = std::make_unique<LoggingFuse>(work.path(), LoggingFuse::withoutLinks);
        destRoot = fuse->mountPoint();
        mount = std::move(fuse);
    }
    if (!mount->isMounted())
        QSKIP(qPrintable(mount->skipReason()));
    const QString cards = work.path() + QStringLiteral("/e");
    QStringList names;
    QList<QByteArray> content;
    for (int i = 1; i <= kFiles; ++i) {
        names << CardName(i);
        content << Noise(kSize, quint32(500 + i));
        QFile file(QStringLiteral("%1/A/%2").arg(cards, names.last()));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content.last()) == kSize);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLLIVANDER_DRIVES"), QStringLiteral("d=%1;e=%2").arg(destRoot, cards));
    env.insert(QStringLiteral("XDG_STATE_HOME"), config.statePath());

    for (int run = 1; run <= kRuns; ++run) {
        const QString shoot = QStringLiteral("Shoot%1").arg(run);
        const QString folder = destRoot + QLatin1Char('/') + shoot;
        QVERIFY(QDir().mkpath(folder));
        std::array<CopyProcess, 2> copies;
        for (CopyProcess& copy : copies) {
            QStringList args{QStringLiteral("e:\\A"), QStringLiteral("d:\\") + shoot};
            if (lockstep)
                args << QStringLiteral("--lockstep");
            copy.process.setProcessEnvironment(env);
            copy.process.start(QStringLiteral(TOLLIVANDER_COPY_FOLDER), args);
            QVERIFY(copy.process.waitForStarted());
        }

        RunTogether(copies);

        for (CopyProcess& copy : copies) {
            const QString what = copy.said.filter(QRegularExpression(QStringLiteral("^(error|end) ")))
                                     .join(QStringLiteral("; "))
                + QString::fromLocal8Bit(copy.process.readAllStandardError());
            QVERIFY2(copy.Values(QStringLiteral("end")) == QStringList{QStringLiteral("ok")}, qPrintable(what));
            QCOMPARE(copy.Values(QStringLiteral("checked")).size(), kFiles);
        }
        QCOMPARE(Names(folder), names);
        for (int i = 0; i < kFiles; ++i)
            QVERIFY2(ReadFile(folder + QLatin1Char('/') + names[i]) == content[i], qPrintable(names[i]));
    }
}

QTEST_GUILESS_MAIN(tst_CopyEngine)
#include "tst_copyengine.moc"
