#pragma once
// The plug-ins in the main window: their menu items, About items and
// toolbar buttons, the commands those run and the About dialog they show.
#include <string>

class QAction;
class QToolBar;
class TMainForm;
struct TPluginItem;

// The host the main window asks for the scan (shell/PluginHostLink.h);
// installed before the main window is made, for the program's life.
void InstallMainWindowPlugins();

// Caption, glyph, tag Index and handler of plug-in Index's items: the About
// item under "A propos du module" and the command item in its kind's menu,
// both made visible with the kind's separator.
void AddPluginMenuItems(TMainForm& Main, int Index);
// Up to 20 buttons on ToolBar, for the plug-ins IsPluginOnToolbar takes;
// the number added.
int AddPluginButtons(TMainForm& Main, QToolBar& ToolBar);
// The main window's plug-in commands; Sender the clicked item or button.
void PluginItemClick(TMainForm& Main, QAction* Sender);
void PluginButtonClick(TMainForm& Main, QAction* Sender);
void PluginAboutItemClick(TMainForm& Main, QAction* Sender);
bool RunPluginWithUndo(TMainForm& Main, const TPluginItem& Item, QAction* Sender);
void RunPluginPlain(TMainForm& Main, const TPluginItem& Item);
