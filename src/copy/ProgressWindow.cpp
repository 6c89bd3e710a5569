#include "copy/ProgressWindow.h"

#include "copy/CommandProgress.h"
#include "copy/ProgressLine.h"

#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/Resource.h"
#include "framework/Resources.h"
#include "framework/WorkerThread.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <QProgressBar>

namespace {

// Esc and the window manager's close do what the Stop button does; the
// window itself closes only when the copy has ended.
class StopFilter : public QObject {
public:
    StopFilter(QObject* parent, std::function<void()> stop) : QObject(parent), m_stop(std::move(stop)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            m_stop();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
                break;
            m_stop();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_stop;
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

// What assistive tools see of the bar: a named progress bar whose value they
// read (AT-SPI's Value) and cannot set. Qt's bridge offers Increase and
// Decrease on any value; here they change nothing, as setting the value does
// not, and the bar says it is read only.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Bar()->text();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    const QProgressBar* Bar() const { return static_cast<const QProgressBar*>(widget()); }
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
    m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->installEventFilter(new StopFilter(m_dialog.get(), [this] { RequestStop(); }));
    const QHash<int, QWidget*> controls = CreateDialogControls(
        m_dialog.get(), LoadDialogTemplate(IDD_PROGRESS),
        [this](const DialogItemTemplate& item, QWidget* dialog) -> QWidget* {
            if (item.kind != DialogItemTemplate::Progress)
                return nullptr;
            static const bool accessible = (QAccessible::installFactory(ProgressBarFactory), true);
            Q_UNUSED(accessible);
            m_bar = new ProgressBar(dialog);
            m_bar->setObjectName(QStringLiteral("IDC_PROGRESS"));
            m_bar->setAccessibleName(QCoreApplication::translate("ProgressWindow", "Progress of the copy"));
            m_bar->setTextVisible(false);
            return m_bar;
        });
    m_title = m_dialog->findChild<QLabel*>();
    m_fileLabel = qobject_cast<QLabel*>(controls.value(IDC_PROGRESS_FILE));
    m_fileLabel->setObjectName(QStringLiteral("file"));
    // What follows the copy itself, under the bar: the figures, the flush,
    // the check.
    m_phaseLabel = qobject_cast<QLabel*>(controls.value(IDC_PROGRESS_FIGURES));
    m_phaseLabel->setObjectName(QStringLiteral("phase"));
    m_noticeLabel = qobject_cast<QLabel*>(controls.value(IDC_PROGRESS_NOTICE));
    m_noticeLabel->setObjectName(QStringLiteral("notice"));
    m_stopButton = controls.value(IDCANCEL);
    QObject::connect(qobject_cast<QAbstractButton*>(m_stopButton), &QAbstractButton::clicked, m_dialog.get(),
                     [this] { RequestStop(); });
    // Wide enough at once for the longest figures of a large copy, so that
    // the window does not grow while it is watched.
    const qint64 large = 888888888888;
    QString widest;
    for (const QString& figures :
         {ProgressLine::Figures(large, large, 88.8e6, 88 * 60, false),
          ProgressLine::Figures(large, large, 88.8e6, 30, false),
          ProgressLine::Figures(large, large, 88.8e6, 88 * 3600, false),
          ProgressLine::Figures(large, large, std::nullopt, std::nullopt, true)}) {
        if (m_phaseLabel->fontMetrics().horizontalAdvance(figures)
            > m_phaseLabel->fontMetrics().horizontalAdvance(widest))
            widest = figures;
    }
    FitWidth(widest);
    m_dialog->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::NextFolder()
{
    Settle();
    m_phase.store(CopyPhase::copying);
    m_done.store(0);
    m_total.store(0);
    if (m_byBytes)
        return;
    m_range.store(-1);
    m_position.store(-1);
    m_shownRange = -1;
    m_shownPosition = -1;
    m_bar->reset();
}

void ProgressWindow::RequestStop()
{
    if (m_stop.exchange(true))
        return;
    m_stopButton->setEnabled(false);
    m_title->setText(QCoreApplication::translate("ProgressWindow", "Stopping the copy ..."));
}

void ProgressWindow::ShowFile(const QString& name)
{
    if (name == m_fileName && m_fileWidth == m_fileLabel->width())
        return;
    m_fileName = name;
    m_fileWidth = m_fileLabel->width();
    // A long name loses its middle, never its end, which tells one picture
    // from the next.
    m_fileLabel->setText(m_fileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, m_fileLabel->width()));
    m_fileLabel->setAccessibleName(name);
    m_fileLabel->setToolTip(name == m_fileLabel->text() ? QString() : name);
}

void ProgressWindow::FitWidth(const QString& figures)
{
    const int needed = m_phaseLabel->fontMetrics().horizontalAdvance(figures) + 2;
    const int more = needed - m_phaseLabel->width();
    if (more <= 0)
        return;
    const QScreen* screen = m_owner ? m_owner->screen() : m_dialog->screen();
    QMargins frame = m_dialog->windowHandle() ? m_dialog->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(10, 40, 10, 10);
    const QRect available = screen->availableGeometry().marginsRemoved(frame);
    const int width = qMin(m_dialog->width() + more, available.width());
    // At the screen's width the figures take a second line rather than lose
    // their end.
    m_phaseLabel->setWordWrap(width < m_dialog->width() + more);
    if (width <= m_dialog->width())
        return;
    QRect place = m_dialog->geometry();
    place.setWidth(width);
    if (m_dialog->isVisible()) {
        place.moveLeft(place.left() - (width - m_dialog->width()) / 2);
        place.moveLeft(qBound(available.left(), place.left(), available.right() + 1 - width));
        m_dialog->setGeometry(place);
    } else {
        m_dialog->resize(width, m_dialog->height());
    }
    if (QLayout* layout = m_dialog->layout())
        layout->activate();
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

void ProgressWindow::ShowError(const QString& text)
{
    Settle();
    ShowMessageBox(m_owner, text, QString(), MB_OK | MB_ICONSTOP);
}

void ProgressWindow::ShowNotice(const QString& text)
{
    WorkerThread::OnUiThread([&] {
        m_notices.append(text);
        // The latest on the line, every one for the tooltip and a screen
        // reader, which is told at once.
        const QString all = m_notices.join(QLatin1Char('\n'));
        // Wide enough to read whole, as the figures are, up to the screen's
        // width; only there does it lose its middle.
        FitWidth(text);
        m_noticeLabel->setWordWrap(false);
        m_noticeLabel->setText(
            m_noticeLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, m_noticeLabel->width()));
        m_noticeLabel->setToolTip(all);
        m_noticeLabel->setAccessibleName(all);
        QAccessibleEvent alert(m_noticeLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    });
}

QString ProgressWindow::Notice() const
{
    return m_notices.join(QLatin1Char('\n'));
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

namespace {

// Steps of a bar that follows bytes: finer than a screen's pixels.
constexpr int kByteSteps = 1000;

}  // namespace

void ProgressWindow::Frame()
{
    FrameBar();
    const CopyPhase phase = m_phase.load();
    const int done = m_done.load();
    if (phase == CopyPhase::copying && m_command) {
        // The whole command's line, made anew a few times a second; at once
        // before the window settles, so that its last bytes are shown.
        const QString line = m_command->Line(m_settling);
        if (line != m_phaseLabel->accessibleName()) {
            FitWidth(m_command->Figures());
            ShowFile(m_command->FileName());
            m_phaseLabel->setText(m_command->Figures());
            // An assistive tool reads the two lines as one.
            m_phaseLabel->setAccessibleName(line);
        }
    } else if (phase != m_shownPhase || done != m_shownDone) {
        ShowFile(QString());
        m_phaseLabel->setText(PhaseText(phase, done, m_total.load()));
        m_phaseLabel->setAccessibleName(m_phaseLabel->text());
    }
    m_shownPhase = phase;
    m_shownDone = done;
}

void ProgressWindow::FrameBar()
{
    if (m_byBytes) {
        if (m_bar->maximum() != kByteSteps)
            m_bar->setRange(0, kByteSteps);
        const qint64 total = m_command->Total();
        const qint64 done = qMin(m_command->Done(), total);
        const int value = total > 0 ? int(done * kByteSteps / total) : 0;
        if (value > m_bar->value())
            m_bar->setValue(value);
        return;
    }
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
