// The copy of one folder on its own: no window, no event loop, only a
// recording observer. It runs under a QCoreApplication, where making any
// widget would abort the test.

#include "TestSupport.h"
#include "copyengine/FolderCopy.h"

#include <QtTest>

#include <cerrno>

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
};

}  // namespace

class tst_CopyEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CFile::SetFaultHook({}); }
    void copiesAndChecksEveryFile();
    void unreadableEntryEndsTheFolder();
    void badCopyEndsTheCommand();
    void fileErrorLeavesNoPartialCopy();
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
    for (const QString name : {"IMG_0002.JPG", "img_0001.jpg", "MVI_0003.MOV"})
        QCOMPARE(fx.read('d', QStringLiteral("X/") + name), name.toUtf8());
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
    QCOMPARE(fx.list('d', QStringLiteral("X")), QStringList{"a"});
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

    QCOMPARE(observer.calls.last(), QStringLiteral("dest error d:\\X\\b"));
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
    CFile::SetFaultHook([&](CFile::Step step, const QString&) {
        return step == CFile::Step::write && ++writes == 5 ? ENOSPC : 0;
    });

    RecordingObserver observer;
    FolderCopy copy(QStringLiteral("e:\\S"), QStringLiteral("d:\\X"), observer);
    QString raised;
    try {
        copy.Run();
    } catch (const CFileException& error) {
        raised = error.GetErrorMessage();
    }

    QCOMPARE(raised, QStringLiteral("Disk full while accessing d:\\X\\b."));
    QCOMPARE(fx.list('d', QStringLiteral("X")), QStringList{"a"});
    QCOMPARE(fx.read('d', QStringLiteral("X/a")), QByteArray(3 * 4096, 'a'));
    QVERIFY(observer.calls.filter(QStringLiteral("error")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_CopyEngine)
#include "tst_copyengine.moc"
