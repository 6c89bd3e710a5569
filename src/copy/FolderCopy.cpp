// The copy of one folder with its progress window.

#include "app/CMainDialog.h"
#include "app/MessageBox.h"
#include "app/Resource.h"
#include "app/Resources.h"
#include "copy/ContentHash.h"
#include "copy/FileSystem.h"
#include "copy/NativeName.h"
#include "copy/WorkerThread.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>

#include <atomic>
#include <cerrno>
#include <memory>

namespace {

const QString kSourceError = QStringLiteral("Error in copying file ");
const QString kDestError = QStringLiteral("Error in copying the file to ");

// The copy cannot be cancelled: neither Esc nor the window manager's close
// reaches the progress window while it is up.
class NoCancelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The bar shows no text, so it composes none for every new position unless an
// assistive tool may read it: the percentage in the user's locale, made anew
// for each of thousands of small files a second, cost as much as all the rest
// of the program's own work for a file.
class ProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    QString text() const override { return QAccessible::isActive() ? QProgressBar::text() : QString(); }
};

// The progress window of one folder copy: a plain dialog from IDD_PROGRESS,
// owned by the main window, closed and deleted when this goes out of scope,
// whichever way that is.
//
// The file work runs on a thread of its own and tells this window how far it
// has come through atomics; the user-interface thread shows it at frame rate,
// so the window paints on while a card reader stalls or the disk flushes. It
// blocks the main window, so input that arrives meanwhile is dropped rather
// than acted on later.
class ProgressWindow {
public:
    enum class Phase { copying, flushing, checking };

    explicit ProgressWindow(QWidget* owner)
        : m_dialog(new QDialog(owner))
    {
        m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->installEventFilter(new NoCancelFilter(m_dialog.get()));
        CreateDialogControls(m_dialog.get(), LoadDialogTemplate(IDD_PROGRESS),
                             [this](const DialogItemTemplate& item, QWidget* dialog) -> QWidget* {
                                 if (item.kind != DialogItemTemplate::Progress)
                                     return nullptr;
                                 m_bar = new ProgressBar(dialog);
                                 m_bar->setObjectName(QStringLiteral("IDC_PROGRESS"));
                                 m_bar->setTextVisible(false);
                                 return m_bar;
                             });
        // What follows the copy itself, under the bar.
        m_phaseLabel = new QLabel(m_dialog.get());
        m_phaseLabel->setObjectName(QStringLiteral("phase"));
        m_phaseLabel->setTextFormat(Qt::PlainText);
        const QRect bar = m_bar->geometry();
        const int height = m_phaseLabel->fontMetrics().height();
        m_phaseLabel->setGeometry(bar.x(), bar.bottom() + height / 2, bar.width(), height);
        m_dialog->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    ~ProgressWindow()
    {
        Frame();
        m_bar->repaint();
        // Input held back while copying meets the still-open window, which
        // turns it away from the main window.
        QCoreApplication::processEvents();
        m_dialog->hide();
    }

    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // From the file work, on any thread.

    // The range's ends are 16 bits wide, as on the bar the template names.
    void SetRange(int count) { m_range.store(count & 0xFFFF); }
    void SetPos(int position) { m_position.store(position); }
    void SetPhase(Phase phase, int total = 0)
    {
        m_total.store(total);
        m_done.store(0);
        m_phase.store(phase);
    }
    void SetDone(int done) { m_done.store(done); }

    // The window shows the last position at once: before a message, say.
    void Settle()
    {
        WorkerThread::OnUiThread([this] {
            Frame();
            m_bar->repaint();
        });
    }

    // On the user-interface thread, at frame rate. Positions come one by one,
    // and the bar takes every one of them; it is painted once, with the next
    // frame. A position past the end shows a full bar.
    void Frame()
    {
        const int position = m_position.load();
        const int range = m_range.load();  // set before any position
        if (range >= 0 && range != m_shownRange) {
            m_bar->setRange(0, range);
            m_shownRange = range;
        }
        if (m_shownPosition < position) {
            m_bar->setUpdatesEnabled(false);
            while (m_shownPosition < position)
                m_bar->setValue(qMin(++m_shownPosition, m_bar->maximum()));
            m_bar->setUpdatesEnabled(true);
        }
        const Phase phase = m_phase.load();
        const int done = m_done.load();
        if (phase != m_shownPhase || done != m_shownDone) {
            m_shownPhase = phase;
            m_shownDone = done;
            m_phaseLabel->setText(PhaseText(phase, done, m_total.load()));
        }
    }

private:
    static QString PhaseText(Phase phase, int done, int total)
    {
        switch (phase) {
        case Phase::copying:
            return QString();
        case Phase::flushing:
            return QStringLiteral("Writing to the disk ...");
        case Phase::checking:
            return QStringLiteral("Checking copy %1 of %2 ...").arg(qMin(done + 1, total)).arg(total);
        }
        return QString();
    }

    std::unique_ptr<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QLabel* m_phaseLabel = nullptr;
    std::atomic<int> m_range{-1};
    std::atomic<int> m_position{-1};
    std::atomic<Phase> m_phase{Phase::copying};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    int m_shownRange = -1;
    int m_shownPosition = -1;
    Phase m_shownPhase = Phase::copying;
    int m_shownDone = 0;
};

// A file this copy wrote, with the fingerprint of the bytes read for it.
struct WrittenFile {
    QString path;
    CContentHash::Digest digest;
};

enum class CopyResult { copied, failed };

// More files of one name in one command than this are taken for a fault.
constexpr int kMaxNumberedName = 9999;

// Reads every copy back from the disk and compares it with what was read from
// the card: a failing stick, a drive that claims more room than it has or a
// faulty file-system driver all pass a flush. The copies stay where they are
// when one fails its check: they are committed and flushed by then, the card
// still holds every original, and the message names the one to distrust.
bool CheckCopies(QWidget* owner, ProgressWindow& progress, const QList<WrittenFile>& written, CContentHash& hash)
{
    progress.SetPhase(ProgressWindow::Phase::checking, int(written.size()));
    for (qsizetype i = 0; i < written.size(); ++i) {
        progress.SetDone(int(i));
        const WrittenFile& file = written[i];
        if (CFile::ReadBack(file.path, hash) != 0 || hash.Final() != file.digest) {
            progress.Settle();
            ShowMessageBox(owner, kDestError + NativeName::Display(file.path), QString(), MB_OK);
            return false;
        }
    }
    return true;
}

// The file work of one folder copy, on the worker thread. False when a copy
// failed its check, which ends the whole command.
bool CopyFolderWork(QWidget* owner, ProgressWindow& progress, const QString& sourceFolder, const QString& destFolder,
                    CCommittedFiles* committed)
{
    // A checked file item stands for itself: it is copied as that one file.
    CFileStatus status;
    const bool oneFile =
        CFile::GetStatus(sourceFolder, status) && !(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    const QString pattern = oneFile ? sourceFolder : sourceFolder + QStringLiteral("\\*.*");

    // An entry that the listing misses would be missed silently by the copy,
    // and the card then erased: a listing that fails ends the command.
    int count = 0;
    ForEachEntryOrThrow(pattern, [&](const CFileFind& found) {
        if (!found.IsDots())
            ++count;
    });
    progress.SetRange(count);
    Fs::RemoveLeftoverTemporaries(destFolder);

    // One buffer for the whole folder; nothing is allocated per block.
    char buffer[4096];
    CFolderCache destFolders;
    CContentHash hash;
    QList<WrittenFile> written;
    auto copyEntry = [&](const CFileFind& found) {
        const QString sourcePath = found.GetFilePath();
        auto sourceFailed = [&] {
            progress.Settle();
            ShowMessageBox(owner, kSourceError + NativeName::Display(sourcePath), QString(), MB_OK);
            return CopyResult::failed;
        };
        CFile source;
        if (!source.Open(sourcePath, CFile::modeRead | CFile::shareDenyWrite))
            return sourceFailed();
        // The entry's name is one component whatever bytes it holds (a
        // backslash in it travels escaped), so this names a file directly
        // inside the destination folder.
        const QString name = found.GetFileName();
        auto destPathOf = [&](const QString& leaf) {
            QString path;
            path.reserve(destFolder.size() + 1 + leaf.size());
            return path.append(destFolder).append(QLatin1Char('\\')).append(leaf);
        };
        QString destPath = destPathOf(name);
        CFile dest;
        CFileException error;
        // Also refused when it is the source file itself, by any path: the
        // source is open and shares no writing. A file that this command put
        // in place is never replaced: cameras count their files anew in each
        // folder, and the later file takes the next free number instead.
        for (int n = 2; !dest.Open(destPath, CFile::modeCreate | CFile::modeWrite, &error, &destFolders, committed);
             ++n) {
            if (error.m_lOsError != EEXIST || n > kMaxNumberedName) {
                progress.Settle();
                ShowMessageBox(owner, kDestError + NativeName::Display(destPath), QString(), MB_OK);
                return CopyResult::failed;
            }
            destPath = destPathOf(NativeName::Numbered(name, n));
        }
        // The card is read once: the fingerprint of its bytes is taken as they
        // pass, for the check of the copy once it is on the disk.
        hash.Reset();
        for (;;) {
            const unsigned read = source.Read(buffer, sizeof buffer);
            hash.Update(buffer, read);
            dest.Write(buffer, read);
            if (read == 0)
                break;
        }
        // A file that changed while it was read is no copy of anything.
        if (source.HasChanged()) {
            dest.Abort();
            return sourceFailed();
        }
        source.Close();
        dest.Close();
        written.append({destPath, hash.Final()});
        return CopyResult::copied;
    };

    // Every entry but the last moves the bar, the dot entries too. What was
    // put in place before a file error is flushed all the same.
    int position = 0;
    try {
        ForEachEntryOrThrow(pattern, [&](const CFileFind& found) {
            if (!found.IsLast())
                progress.SetPos(position++);
            return found.IsDots() || copyEntry(found) == CopyResult::copied;
        });
    } catch (const CFileException&) {
        progress.Settle();
        if (!written.isEmpty()) {
            try {
                Fs::SyncFolder(destFolder);
            } catch (const CFileException&) {
                // The first error is the one to tell.
            }
        }
        throw;
    }

    // What was copied is on stable storage before the copy counts as done;
    // one flush of the file system costs far less than one per file.
    progress.Settle();
    if (written.isEmpty())
        return true;
    progress.SetPhase(ProgressWindow::Phase::flushing);
    Fs::SyncFolder(destFolder);
    return CheckCopies(owner, progress, written, hash);
}

}  // namespace

bool CMainDialog::CopyFolderFiles(QString sourceFolder, QString destFolder, CCommittedFiles* committed)
{
    // The main window stays open while the copy runs.
    const QScopedValueRollback<bool> copying(m_copying, true);
    ProgressWindow progress(this);
    CCommittedFiles ownRecord;
    if (!committed)
        committed = &ownRecord;
    bool goOn = true;
    // Only the file layer works off the user-interface thread; the window and
    // the message boxes are asked for there.
    WorkerThread::Run([&] { goOn = CopyFolderWork(this, progress, sourceFolder, destFolder, committed); },
                      [&] { progress.Frame(); });
    return goOn;
}
