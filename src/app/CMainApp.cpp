#include "app/CMainApp.h"

#include "app/CMainDialog.h"
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/Translations.h"
#include "framework/MessageBox.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int CMainApp::Run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The arguments are this program's own: Qt gets none to take as its
    // options.
    int qtArgc = 1;
    CommandLine commandLine;
    {
        // Before the display is looked for: --help and --version work without
        // one, in the user's language, which needs an application object.
        QCoreApplication core(qtArgc, argv);
        InstallTranslations();
        commandLine = ParseCommandLine(arguments);
        if (commandLine.exitStatus >= 0) {
            std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
            std::fputs(commandLine.errors.toLocal8Bit().constData(), stderr);
            return commandLine.exitStatus;
        }

        // Without a display Qt would abort; say what is missing instead.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            const QString message =
                QCoreApplication::translate("CMainApp",
                                            "Tollivander needs a graphical display, and none is set (DISPLAY and "
                                            "WAYLAND_DISPLAY are empty).")
                + QLatin1Char('\n') + QCoreApplication::translate("CMainApp", "Start it from a desktop session.")
                + QLatin1Char('\n');
            std::fputs(message.toLocal8Bit().constData(), stderr);
            return EXIT_FAILURE;
        }
    }
    QApplication app(qtArgc, argv);
    InstallTranslations();
    // The command is lower case; the window class, which the desktop entry's
    // StartupWMClass names, and the message boxes' title are not.
    QApplication::setApplicationName(QStringLiteral("Tollivander"));
    QApplication::setApplicationVersion(QStringLiteral(TOLLIVANDER_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.kestu.Tollivander"));

    const QString program = QFileInfo(arguments.value(0)).fileName();
    QString camera;
    for (const QString& card : commandLine.cards) {
        const QString named = CameraFolderNamedBy(card);
        if (named.isEmpty())
            std::fputs(NoCardMessage(program, card).toLocal8Bit().constData(), stderr);
        else if (camera.isEmpty())
            camera = named;
    }
    SetStartCameraFolder(camera);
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
