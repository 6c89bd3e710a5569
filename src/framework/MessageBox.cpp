/*
 * Shows message boxes and reports the answer as an ID code. A request from a worker thread is
 * first passed to the user-interface thread; there it goes to the hook if one is set, and
 * otherwise to a modal QMessageBox. The hook and the main window are shared state kept in
 * function-local statics.
 */
#include "framework/MessageBox.h"

#include "framework/WorkerThread.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

MessageBoxHook& TheHook()
{
    static MessageBoxHook hook;
    return hook;
}

// A QPointer turns null when the window is destroyed, so later boxes get no owner rather than a
// dangling one.
QPointer<QWidget>& TheMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    TheHook() = std::move(hook);
}

QString AfxGetAppName()
{
    return QCoreApplication::applicationName();
}

QWidget* AfxGetMainWnd()
{
    return TheMainWindow();
}

void AfxSetMainWnd(QWidget* window)
{
    TheMainWindow() = window;
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    // Asked for by file work off the user-interface thread: shown there while
    // the work waits for the answer.
    if (!WorkerThread::IsUiThread()) {
        int answer = 0;
        // Capturing locals by reference relies on this call returning only after the box is
        // answered.
        WorkerThread::OnUiThread([&] { answer = ShowMessageBox(owner, text, caption, type); });
        return answer;
    }
    MessageBoxRequest request{text, caption.isEmpty() ? AfxGetAppName() : caption, type};
    if (const MessageBoxHook& hook = TheHook())
        return hook(request);

    QMessageBox box(owner);
    box.setWindowTitle(request.caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    // The icon is a number within the mask, not separate flags: 0x30 contains the bits of both
    // 0x10 and 0x20, so it is compared whole.
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton((type & MB_DEFBUTTON2) ? no : yes);
        box.exec();
        // Closing the box without choosing Yes counts as No.
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;  // IDOK
}

int AfxMessageBox(const QString& text, unsigned type)
{
    // MB_YESNO alone (0x4) has no icon bits and becomes 0x34, with its buttons unchanged.
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    return ShowMessageBox(AfxGetMainWnd(), text, QString(), type);
}
