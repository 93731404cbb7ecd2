#pragma once
// The main window's side of a plug-in run: the services the host functions
// ask of it, and the context of a run started on its active image window.
#include <memory>

#include "extras/plugins/PluginHost.h"

class TMainForm;

// Installs the main window's services for the plug-in host functions (until
// the window goes; a second call replaces the first).
void InstallMainWindowPluginServices(TMainForm& Main);
// The run's context, from the main window's adapter: the active image
// window's document, history, selection, settings and before-copies (shared
// with the main window, so that Fade after a filter plug-in reads them);
// null without an image window. It stays on that document whatever window
// the plug-in activates.
std::unique_ptr<TEditContext> PluginRunContext(TMainForm& Main);
