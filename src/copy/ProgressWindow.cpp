#include "copy/ProgressWindow.h"

#include "copy/CommandProgress.h"

#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/Resource.h"
#include "framework/Resources.h"
#include "framework/WorkerThread.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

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

// What assistive tools see of the bar: a named progress bar that the user
// reads and cannot set. Qt's own offers a value to set, which screen readers
// announce as Increase and Decrease actions.
class ProgressBarAccessible : public QAccessibleWidget {
public:
    explicit ProgressBarAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const QProgressBar*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ProgressBarFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QProgressBar") && dynamic_cast<ProgressBar*>(object))
        return new ProgressBarAccessible(static_cast<QProgressBar*>(object));
    return nullptr;
}

}  // namespace

QString CopyErrorText(CopyError error, const QString& path)
{
    //: %1 is the path of a file on the card.
    const QString source = QCoreApplication::translate("ProgressWindow", "Error in copying file %1");
    //: %1 is the path the copy was to have in the destination folder.
    const QString dest = QCoreApplication::translate("ProgressWindow", "Error in copying the file to %1");
    return (error == CopyError::source ? source : dest).arg(NativeName::Display(path));
}

// It blocks the main window, so input that arrives meanwhile is dropped rather
// than acted on later.
ProgressWindow::ProgressWindow(QWidget* owner, CommandProgress* command)
    : m_owner(owner), m_command(command), m_dialog(new QDialog(owner))
{
    m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->installEventFilter(new NoCancelFilter(m_dialog.get()));
    CreateDialogControls(m_dialog.get(), LoadDialogTemplate(IDD_PROGRESS),
                         [this](const DialogItemTemplate& item, QWidget* dialog) -> QWidget* {
                             if (item.kind != DialogItemTemplate::Progress)
                                 return nullptr;
                             static const bool accessible = (QAccessible::installFactory(ProgressBarFactory), true);
                             Q_UNUSED(accessible);
                             m_bar = new ProgressBar(dialog);
                             m_bar->setObjectName(QStringLiteral("IDC_PROGRESS"));
                             m_bar->setAccessibleName(
                                 QCoreApplication::translate("ProgressWindow", "Progress of the copy"));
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

ProgressWindow::~ProgressWindow()
{
    m_settling = true;
    Frame();
    m_bar->repaint();
    // Input held back while copying meets the still-open window, which turns
    // it away from the main window.
    QCoreApplication::processEvents();
    m_dialog->hide();
}

void ProgressWindow::SetRange(int count)
{
    m_range.store(count);
}

void ProgressWindow::SetPhase(CopyPhase phase, int total)
{
    if (phase != CopyPhase::copying)
        Settle();
    m_total.store(total);
    m_done.store(0);
    m_phase.store(phase);
}

void ProgressWindow::ReportError(CopyError error, const QString& path)
{
    Settle();
    ShowMessageBox(m_owner, CopyErrorText(error, path), QString(), MB_OK);
}

void ProgressWindow::Settle()
{
    WorkerThread::OnUiThread([this] {
        m_settling = true;
        Frame();
        m_settling = false;
        m_bar->repaint();
    });
}

void ProgressWindow::Frame()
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
    const CopyPhase phase = m_phase.load();
    const int done = m_done.load();
    if (phase == CopyPhase::copying && m_command) {
        // The whole command's line, made anew a few times a second; at once
        // before the window settles, so that its last bytes are shown.
        const QString line = m_command->Line(m_settling);
        if (line != m_phaseLabel->text())
            m_phaseLabel->setText(line);
    } else if (phase != m_shownPhase || done != m_shownDone) {
        m_phaseLabel->setText(PhaseText(phase, done, m_total.load()));
    }
    m_shownPhase = phase;
    m_shownDone = done;
}

QString ProgressWindow::PhaseText(CopyPhase phase, int done, int total)
{
    switch (phase) {
    case CopyPhase::copying:
        return QString();
    case CopyPhase::flushing:
        return QCoreApplication::translate("ProgressWindow", "Writing to the disk ...");
    case CopyPhase::checking:
        return QCoreApplication::translate("ProgressWindow", "Checking copy %L1 of %L2 ...")
            .arg(qMin(done + 1, total))
            .arg(total);
    }
    return QString();
}
