#include "app/CMainDialog.h"

#include "copy/CopyCommand.h"
#include "framework/Resource.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSizeGrip>

// Qt's events of the main window, each turned into the message that the
// message table routes to its handler, or into what the window itself does.

void CMainDialog::accept()
{
    RunHandler([this] { OnOK(); });
}

void CMainDialog::reject()
{
    if (m_copying)
        return;
    RunHandler([this] { OnCancel(); });
}

void CMainDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

void CMainDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // A focused button, the bitmap one too, takes Enter; otherwise it is
        // the OK command, which does nothing. No button is ever the default.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
            button->click();
            return;
        }
        accept();
        return;
    }
    const QScopedValueRollback<QKeyEvent*> handling(m_keyEvent, event);
    SendKeyDown(event->key() == Qt::Key_Delete ? VK_DELETE : unsigned(event->key()),
                event->isAutoRepeat() ? 2 : 1, 0);
}

void CMainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);  // puts the size grip in the corner, on top
    // Under the controls: its dots keep clear of the Cancel button, but its
    // square may reach the button's corner, which stays the button's.
    if (auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly))
        grip->lower();
}

void CMainDialog::paintEvent(QPaintEvent* event)
{
    const QScopedValueRollback<QPaintEvent*> painting(m_paintEvent, event);
    if (const MessageEntry* entry = FindMessageEntry(WM_PAINT))
        RunHandler([&] { (this->*entry->onCommand)(); });
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event)
{
    // The window's own system menu, since window managers keep theirs closed
    // to programs: on a right-click in the window's empty area.
    if (childAt(event->pos()) == nullptr)
        ShowSystemMenu(event->globalPos());
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Made when it is to be shown: check marks change with every click.
    if (watched == m_copyButton && event->type() == QEvent::ToolTip)
        UpdateDestinationHint();
    return QDialog::eventFilter(watched, event);
}

void CMainDialog::ShowSystemMenu(const QPoint& globalPos)
{
    if (QAction* chosen = GetSystemMenu(false)->exec(globalPos))
        SendSysCommand(chosen->data().toUInt());
}
