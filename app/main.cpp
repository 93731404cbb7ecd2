// The program: the application object, the main window (the only form it
// creates itself) and the event loop.
#include <QApplication>

#include "document/Calque.h"
#include "extras/batch/MainWindowBatch.h"
#include "extras/explorer/ExplorerCommands.h"
#include "extras/export/ExportCommands.h"
#include "extras/fullscreen/FullScreenCommands.h"
#include "extras/plugins/MainWindowPluginHost.h"
#include "extras/plugins/MainWindowPlugins.h"
#include "extras/print/PrintForms.h"
#include "extras/scan/TwainScan.h"
#include "extras/stamp/StampCommands.h"
#include "filters/commands/FilterCommands.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/AProposForm.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/QtLanguage.h"
#include "tools/EditMenu.h"
#include "tools/LayerMenu.h"
#include "tools/SelectionMenu.h"
#include "tools/TransformMenu.h"
#include "tools/dialogs/HistogForm.h"
#include "tools/dialogs/CorrectionForm.h"
#include "tools/ToolPalette.h"
#include "tools/dialogs/LensForm.h"
#include "tools/ToolsMenu.h"
#include "widgets/LangEntries.h"
#include "widgets/MenuDrawing.h"

int main(int argc, char** argv) {
  UseInterfaceDateLocale();
  QApplication app(argc, argv);
  // The dates the dialogs show (file previews, EXIF) in the interface's locale.
  ExifDateFormat = SystemShortDateTimeFormat();
  // Process-wide services the document code reaches through interfaces.
  InstallQtTextRenderer();
  InstallQtClipboard();
  InstallQtKeyboardState();
  InstallLayerTextUpdater();
  // Every menu's shortcut column in the program's key words, and owner drawing on demand.
  InstallMenuStyle();
  // The libraries above the shell add their rows to the command registry.
  InstallFilterCommands();
  InstallLayerCommands();
  InstallHistogramCommands();
  InstallStampCommands();
  InstallPrintCommands();
  InstallShellCommands();
  InstallImageCorrectionCommands();
  InstallLensCommands();
  // The plug-in host, which the main window asks for its scan while it is made.
  InstallMainWindowPlugins();
  TMainForm form(TStartEnvironment::FromApplication());
  if (form.IsSecondInstance()) return 0;
  // Qt's dialogs speak the interface's language (the library's, when one was applied).
  InstallQtTranslations(InterfaceLanguage(LanguageLoaded, UiTextTable.GetTrLanguage));
  // The menu items and buttons get the registry's commands; the tools make their windows.
  InstallToolsMenuCommands(form);
  InstallExplorerCommands(form);
  InstallExportCommands(form);
  InstallScanCommands(form);
  InstallBatchCommands(form);
  InstallSelectionCommands(form);
  InstallEditCommands();
  InstallTransformCommands(form);
  InstallFullScreenCommands(form);
  form.WireCommands();
  InstallToolPalette(form);
  InstallMainWindowPluginServices(form);
  form.show();
  return app.exec();
}
