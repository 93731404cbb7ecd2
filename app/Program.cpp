#include "app/Program.h"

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
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/AProposForm.h"
#include "shell/MainForm.h"
#include "tools/EditMenu.h"
#include "tools/LayerMenu.h"
#include "tools/PathMenu.h"
#include "tools/SelectionMenu.h"
#include "tools/ToolPalette.h"
#include "tools/ToolsMenu.h"
#include "tools/TransformMenu.h"
#include "tools/dialogs/CorrectionForm.h"
#include "tools/dialogs/HistogForm.h"
#include "tools/dialogs/LensForm.h"
#include "tools/dialogs/MaskCoulForm.h"
#include "widgets/MenuDrawing.h"

void InstallProgramServices() {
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
  InstallMaskTranspCommands();
  InstallLensCommands();
  // The plug-in host, which the main window asks for its scan while it is made.
  InstallMainWindowPlugins();
}

void InstallProgramWindows(TMainForm& form) {
  // The menu items and buttons get the registry's commands; the tools make their windows.
  InstallToolsMenuCommands(form);
  InstallExplorerCommands(form);
  InstallExportCommands(form);
  InstallScanCommands(form);
  InstallBatchCommands(form);
  InstallSelectionCommands(form);
  InstallEditCommands();
  InstallTransformCommands(form);
  InstallPathCommands(form);
  InstallFullScreenCommands(form);
  form.WireCommands();
  InstallToolPalette(form);
  InstallMainWindowPluginServices(form);
}
