#pragma once

// The application object: starts the program by running the main window as a
// modal dialog and ends it when that closes.
class CMainApp {
public:
    CMainApp() = default;

    // Makes the Qt application and calls InitInstance; the exit status.
    int Run(int argc, char** argv);
    virtual bool InitInstance();
    virtual ~CMainApp() = default;
};

extern CMainApp theApp;
