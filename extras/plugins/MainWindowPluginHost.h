#pragma once
// The main window's side of a plug-in run: the services the host functions
// ask of it, and the target of a run started on its active image window.
#include "extras/plugins/PluginHost.h"

class TMainForm;

// Installs the main window's services for the plug-in host functions (until
// the window goes; a second call replaces the first).
void InstallMainWindowPluginServices(TMainForm& Main);
// The run's target: the active image window's document, history, work
// rectangle and before-copies; no document without an image window.
TPluginTarget PluginTargetOfActiveWindow(TMainForm& Main);
