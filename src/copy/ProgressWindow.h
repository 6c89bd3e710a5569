#pragma once

// The progress window of a Copy command: a plain dialog from IDD_PROGRESS,
// owned by the main window, closed and deleted with this object, whichever
// way the copy ends. Its folder copies follow one another in it.
//
// Every figure in it can be read whatever the language, font and scale: the
// file on one line, shortened in its middle when long, and the figures on the
// next, for which the window grows as wide as the screen allows. Its Stop
// button, Esc and the close box stop the copy where it is: the file being
// written is thrown away.
//
// The copy runs on a thread of its own and tells this window how far it has
// come through atomics; the user-interface thread shows it at frame rate
// (Frame), so the window paints on while a card reader stalls or the disk
// flushes. Errors are shown as message boxes on the user-interface thread
// while the copy waits.

#include "copyengine/CopyObserver.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class CommandProgress;
class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// "Error in copying file " or "Error in copying the file to ", and the path.
QString CopyErrorText(CopyError error, const QString& path);

class ProgressWindow : public CopyObserver {
public:
    // Under the bar, while files are copied, the line of the whole command
    // when one is given.
    explicit ProgressWindow(QWidget* owner, CommandProgress* command = nullptr);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // From the copy, on any thread.
    void SetRange(int count) override;
    void SetPos(int position) override { m_position.store(position); }
    void SetPhase(CopyPhase phase, int total) override;
    void SetDone(int done) override { m_done.store(done); }
    void ReportError(CopyError error, const QString& path) override;
    // Another error the user reads while the copy waits.
    void ShowError(const QString& text);
    // What became of a destination while the others go on, on a line of the
    // window, with no box that would hold up the copy; on any thread.
    void ShowNotice(const QString& text);
    QString Notice() const;
    bool StopRequested() override { return m_stop.load(); }

    // On the user-interface thread: the bar follows the bytes of the whole
    // command, as the line under it does, rather than the entries of each
    // folder copy; for a Copy command, whose folders would each fill it anew.
    void FollowBytes() { m_byBytes = m_command != nullptr; }
    // The next folder copy starts; its entries take a bar of their own
    // unless the bar follows bytes.
    void NextFolder();
    // What the Stop button does.
    void RequestStop();

    // On the user-interface thread, at frame rate. Positions come one by one,
    // and the bar takes every one of them; it is painted once, with the next
    // frame. A position past the end shows a full bar.
    void Frame();

private:
    // The window shows the last position at once: before a message, say.
    void Settle();
    void FrameBar();
    static QString PhaseText(CopyPhase phase, int done, int total);
    void ShowFile(const QString& name);
    // The window as wide as the figures need, up to the screen's width;
    // never narrower than it was.
    void FitWidth(const QString& figures);

    QWidget* m_owner;
    CommandProgress* m_command;
    std::unique_ptr<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_phaseLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QStringList m_notices;
    QWidget* m_stopButton = nullptr;
    QString m_fileName;
    int m_fileWidth = -1;  // the label's width when the name was shortened for it
    bool m_byBytes = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_range{-1};
    std::atomic<int> m_position{-1};
    std::atomic<CopyPhase> m_phase{CopyPhase::copying};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    int m_shownRange = -1;
    int m_shownPosition = -1;
    CopyPhase m_shownPhase = CopyPhase::copying;
    bool m_settling = false;
    int m_shownDone = 0;
};
