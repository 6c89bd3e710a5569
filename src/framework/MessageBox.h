#pragma once

// Message boxes: the application's title as the caption, owned by the main
// window. One seam lets tests read and answer them.

#include <QString>

#include <functional>

class QWidget;

enum : unsigned {
    MB_OK = 0x0,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_TYPEMASK = 0xF,
    MB_DEFBUTTON2 = 0x100,  // the second button (No) is the default
};

enum : int {
    IDYES = 6,
    IDNO = 7,
};

struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
};

using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;

// Replaces the real boxes (tests); an empty hook restores them.
void SetMessageBoxHook(MessageBoxHook hook);

// The application's title: the executable's name without its extension.
QString AfxGetAppName();

// The main window, owner of every box and of the progress window.
QWidget* AfxGetMainWnd();
void AfxSetMainWnd(QWidget* window);

// A box with the given text and type on the owner; no caption means the
// application's title. From another thread, the box is shown on the
// user-interface thread and the caller waits for its answer.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type);

// A box on the main window, with the exclamation icon when the type names
// none.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);
