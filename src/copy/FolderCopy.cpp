// The copy of one folder with its progress window.

#include "app/CMainDialog.h"
#include "app/MessageBox.h"
#include "app/Resource.h"
#include "app/Resources.h"
#include "copy/FileSystem.h"
#include "copy/NativeName.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScopedValueRollback>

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
// The copy holds the thread, so the window is kept painted by letting the
// event loop run now and then without user input; it blocks the main window,
// so input that arrives meanwhile is dropped rather than acted on later.
class ProgressWindow {
public:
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
        m_dialog->show();
        Pump();
    }

    ~ProgressWindow()
    {
        Settle();
        // Input held back while copying meets the still-open window, which
        // turns it away from the main window.
        QCoreApplication::processEvents();
        m_dialog->hide();
    }

    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // The range's ends are 16 bits wide, as on the bar the template names.
    void SetRange(int count) { m_bar->setRange(0, count & 0xFFFF); }

    // A position past the end shows a full bar. The bar is painted with the
    // next frame rather than at once: small files come by the thousand a
    // second, and painting the window at every step of the bar took a good
    // part of the time of copying them.
    void SetPos(int position)
    {
        if (!m_holding) {
            m_bar->setUpdatesEnabled(false);
            m_holding = true;
        }
        m_bar->setValue(qMin(position, m_bar->maximum()));
        Tick();
    }

    // Cheap enough for every block: the event loop runs at most at frame rate.
    void Tick()
    {
        if (m_sincePump.elapsed() >= kFrameMs)
            Pump();
    }

    // The bar shows its last position at once: before a message, the flush
    // or the next frame.
    void Settle()
    {
        if (m_holding) {
            m_holding = false;
            m_bar->setUpdatesEnabled(true);
            m_bar->repaint();
        }
    }

private:
    static constexpr qint64 kFrameMs = 30;

    void Pump()
    {
        Settle();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sincePump.start();
    }

    std::unique_ptr<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QElapsedTimer m_sincePump;
    bool m_holding = false;  // painting of the bar waits for the next frame
};

enum class CopyResult { copied, failed };

}  // namespace

void CMainDialog::CopyFolderFiles(QString sourceFolder, QString destFolder)
{
    // The main window stays open while the copy holds the thread.
    const QScopedValueRollback<bool> copying(m_copying, true);
    ProgressWindow progress(this);

    const QString pattern = sourceFolder + QStringLiteral("\\*.*");
    int count = 0;
    ForEachEntry(pattern, [&](const CFileFind& found) {
        if (!found.IsDots())
            ++count;
    });
    progress.SetRange(count);

    // One buffer for the whole folder; nothing is allocated per block.
    char buffer[4096];
    CFolderCache destFolders;
    bool committed = false;
    auto copyEntry = [&](const CFileFind& found) {
        const QString sourcePath = found.GetFilePath();
        CFile source;
        if (!source.Open(sourcePath, CFile::modeRead | CFile::shareDenyWrite)) {
            progress.Settle();
            ShowMessageBox(this, kSourceError + NativeName::Display(sourcePath), QString(), MB_OK);
            return CopyResult::failed;
        }
        // The entry's name is one component whatever bytes it holds (a
        // backslash in it travels escaped), so this names a file directly
        // inside the destination folder.
        const QString name = found.GetFileName();
        QString destPath;
        destPath.reserve(destFolder.size() + 1 + name.size());
        destPath.append(destFolder).append(QLatin1Char('\\')).append(name);
        CFile dest;
        // Also refused when it is the source file itself, by any path: the
        // source is open and shares no writing.
        if (!dest.Open(destPath, CFile::modeCreate | CFile::modeWrite, nullptr, &destFolders)) {
            progress.Settle();
            ShowMessageBox(this, kDestError + NativeName::Display(destPath), QString(), MB_OK);
            return CopyResult::failed;
        }
        for (;;) {
            const unsigned read = source.Read(buffer, sizeof buffer);
            dest.Write(buffer, read);
            if (read == 0)
                break;
            progress.Tick();
        }
        source.Close();
        dest.Close();
        committed = true;
        return CopyResult::copied;
    };

    // Every entry but the last moves the bar, the dot entries too.
    int position = 0;
    ForEachEntry(pattern, [&](const CFileFind& found) {
        if (!found.IsLast())
            progress.SetPos(position++);
        return found.IsDots() || copyEntry(found) == CopyResult::copied;
    });

    // What was copied is on stable storage before the copy counts as done;
    // one flush of the file system costs far less than one per file.
    progress.Settle();
    if (committed)
        Fs::SyncFolder(destFolder);
}
