/*
 * Starts the one global application object, constructed before main runs.
 */
#include "app/CMainApp.h"

CMainApp theApp;

int main(int argc, char** argv)
{
    return theApp.Run(argc, argv);
}
