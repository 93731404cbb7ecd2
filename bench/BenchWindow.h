#pragma once
// An image window with nothing to draw, over the shared photograph: the host
// that the command, undo and stroke benchmarks install.
#include "BenchPhoto.h"
#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"

class TBenchWindow : public TActiveDocumentHost, public TCommandHost {
 public:
  // Mask, when given, becomes the background's mask.
  TBenchWindow(const TBitmap* Mask, bool AlphaDraw) : FAlphaDraw(AlphaDraw) {
    Navigator.NewFromBitmap(BenchPhoto(), Mask, "#0");
    Doc.ColorCount = 16777216;
  }
  TMyImageLayered Doc;
  TLayerNavigator Navigator{Doc};
  TUndoList UndoList{24};
  TBitmap Before, BeforeM;

  TMyImageLayered* GetActiveImage() override { return &Doc; }
  TLayerNavigator* GetLayerNavigator() override { return &Navigator; }
  TUndoList* GetUndoList() override { return &UndoList; }
  bool IsAlphaDrawActive() override { return FAlphaDraw; }
  TRect GetWorkRect() override { return TRect(0, 0, Doc.Picture.Width(), Doc.Picture.Height()); }
  bool NeedsLayerExpansion(int) override { return false; }
  int SelectionSmoothing() override { return 1; }
  TBitmap& BeforeImage() override { return Before; }
  TBitmap& BeforeMask() override { return BeforeM; }
  void UpdateImageViews() override {}
  void HideSelection() override {}
  void ShowSelection() override {}
  void InvalidateImage() override {}
  void AfterCommandRefresh() override {}
  void ResetAfterImageChange() override {}
  void UpdateUndoCommands() override {}
  void UpdateCommandStates() override {}
  void UpdateStatusInfo() override {}
  bool CheckCommandAllowed() override { return true; }
  void BeginBusy(const std::string&, bool) override {}
  void EndBusy() override {}

 private:
  bool FAlphaDraw;
  TScopedActiveDocumentHost FInstallDocument{this};
  TScopedCommandHost FInstallCommands{this};
};
