/*
 * Creates the tool palette under the main window and passes it the brush folder, translated texts,
 * display mode and dock position before handing it back.
 */
#include "tools/ToolPalette.h"

#include "shell/MainForm.h"
#include "shell/MenuTranslation.h"
#include "tools/OutilsForm.h"

TOutilsForm& InstallToolPalette(TMainForm& Form) {
  // Owned by the main window, docked or floating.
  auto* Palette = new TOutilsForm(&Form);
  Palette->BrushesFolder = Form.DataFolders().Brushes;
  TranslateToolPalette(Palette, &Form);
  Palette->SetAdvancedDisplay(Form.MainSettings().AdvancedDisplay);
  Palette->DockPalette(Form.MainSettings().ToolsAlignment);
  return *Palette;
}
