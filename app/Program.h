#pragma once
// What the program installs around its main window, once for the process:
// the services the document code reaches through interfaces, every
// library's command rows, and the windows and links the tools make. The
// program and the tests that start the whole program in-process share it.
class TMainForm;

// Before the main window is made.
void InstallProgramServices();
// Once the main window is made (and is the first instance).
void InstallProgramWindows(TMainForm& form);
