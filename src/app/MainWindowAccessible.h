#pragma once

// What assistive tools see of the main window: its controls, each named, and
// not the size grip in its corner, which the mouse alone uses and which
// screen readers would announce as an unnamed object of unknown role.
void InstallMainWindowAccessible();
