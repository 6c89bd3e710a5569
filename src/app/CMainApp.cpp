#include "app/CMainApp.h"

#include "app/CMainDialog.h"
#include "framework/MessageBox.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int CMainApp::Run(int argc, char** argv)
{
    // Without a display Qt would abort; say what is missing instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "Tollivander needs a graphical display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).\n"
                     "Start it from a desktop session.\n");
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TOLLIVANDER_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.kestu.Tollivander"));
    InitInstance();
    return EXIT_SUCCESS;
}

bool CMainApp::InitInstance()
{
    CMainDialog dlg;
    AfxSetMainWnd(&dlg);
    dlg.DoModal();
    // The program ends when the window closes; no message loop follows.
    return false;
}
