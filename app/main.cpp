// The program: the application object, the main window (the only form it
// creates itself) and the event loop.
#include <QApplication>

#include "document/Calque.h"
#include "extras/plugins/MainWindowPluginHost.h"
#include "filters/commands/FilterMenu.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/MainForm.h"
#include "tools/LayerMenu.h"
#include "tools/ToolPalette.h"
#include "widgets/MenuDrawing.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Process-wide services the document code reaches through interfaces.
  InstallQtTextRenderer();
  InstallQtClipboard();
  InstallLayerTextUpdater();
  // Every menu's shortcut column in the program's key words, and owner drawing on demand.
  InstallMenuStyle();
  TMainForm form(TStartEnvironment::FromApplication());
  if (form.IsSecondInstance()) return 0;
  // The libraries above the shell give the menu items their commands and
  // make their windows.
  InstallFilterMenuCommands(form);
  InstallLayerMenuCommands(form);
  InstallToolPalette(form);
  InstallMainWindowPluginServices(form);
  form.show();
  return app.exec();
}
