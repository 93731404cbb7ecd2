#include "tools/ToolPalette.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/MainForm.h"
#include "shell/MenuTranslation.h"
#include "tools/OutilsForm.h"
#include "tools/OutilsHost.h"
#include "widgets/DialogHost.h"

namespace {

// The main window as the palette sees it, for as long as the main window
// does not serve TOutilsHost itself.
class TMainWindowOutilsHost : public QObject, public TOutilsHost {
 public:
  explicit TMainWindowOutilsHost(TMainForm& Form) : QObject(&Form), FForm(Form) {}
  ~TMainWindowOutilsHost() override {
    if (CurrentOutilsHost() == this) InstallOutilsHost(nullptr);
  }

  void FocusMainWindow() override {
    if (QMdiSubWindow* W = FForm.MdiArea()->activeSubWindow())
      W->widget()->setFocus();
    else
      FForm.setFocus();
  }
  bool IsTerminating() override { return QCoreApplication::closingDown(); }
  bool ToolDialogActive() override {
    TDialogHost* H = CurrentDialogHost();
    return H && H->ActiveToolDialog();
  }
  bool ColorPickingDialogAttached() override {
    TDialogHost* H = CurrentDialogHost();
    return H && H->AttachedDialog();
  }
  bool AcceptsShortcuts() override { return true; }
  bool ExecuteColorDialog(TColor& Color) override {
    QColorDialog Dialog(QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)), &FForm);
    if (Dialog.exec() != QDialog::Accepted) return false;
    const QColor C = Dialog.selectedColor();
    Color = RGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()));
    return true;
  }
  void RefreshForTool() override {}
  bool LayerBoundsSetting() override { return FForm.MainSettings().LayerBounds; }
  std::string LayerOptionsName() override { return "Calque > Options..."; }
  void PlaceToolPalette(QWidget* Palette, int State, int BevelWidth) override {
    FForm.PlaceToolPalette(Palette, State, BevelWidth);
  }
  void RefitImageWindows() override {}

 private:
  TMainForm& FForm;
};

}  // namespace

TOutilsForm& InstallToolPalette(TMainForm& Form) {
  if (!CurrentOutilsHost()) InstallOutilsHost(new TMainWindowOutilsHost(Form));
  // Owned by the main window, docked or floating.
  auto* Palette = new TOutilsForm(&Form);
  TranslateToolPalette(Palette, &Form);
  Palette->SetAdvancedDisplay(Form.MainSettings().AdvancedDisplay);
  Palette->DockPalette(Form.MainSettings().ToolsAlignment);
  return *Palette;
}
