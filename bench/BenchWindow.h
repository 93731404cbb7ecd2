/*
 * Gives benchmarks a document, navigator, undo list and edit context without a real window. The
 * class plays both host roles itself, with refresh and busy callbacks that do nothing, so what is
 * timed is the command or stroke and not the display. Code that asks the host for a context gets a
 * new one built on the same document, history and before-copies as Ctx.
 */
#pragma once
// An image window with nothing to draw, over the shared photograph, with its
// edit context: the adapter that the command, undo and stroke benchmarks install.
#include "BenchPhoto.h"
#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"

class TBenchWindow : public TActiveDocumentHost, public TCommandHost {
 public:
  // Mask, when given, becomes the background's mask.
  TBenchWindow(const TBitmap* Mask, bool AlphaDraw) {
    // The picture must be loaded first, because the work rectangle below is taken from its size.
    Navigator.NewFromBitmap(BenchPhoto(), Mask, "#0");
    Doc.ColorCount = 16777216;
    Ctx.Window = this;
    Ctx.AlphaDraw = AlphaDraw;
    Ctx.Work = TRect(0, 0, Doc.Picture.Width(), Doc.Picture.Height());
    Ctx.ShareBeforeCopies(Before, BeforeM);
  }
  TMyImageLayered Doc;
  // Members are built in declaration order: Navigator refers to Doc, and Ctx to Navigator and
  // UndoList, so this order must stay.
  TLayerNavigator Navigator{Doc};
  TUndoList UndoList{24};
  TBitmap Before, BeforeM;
  TEditContext Ctx{Navigator, UndoList};

  std::unique_ptr<TEditContext> ActiveEditContext() override {
    // Ctx's current AlphaDraw and Work are copied at each call, so a benchmark that changes them
    // on Ctx affects the contexts made afterwards.
    auto C = std::make_unique<TEditContext>(Navigator, UndoList);
    C->Window = this;
    C->AlphaDraw = Ctx.AlphaDraw;
    C->Work = Ctx.Work;
    C->ShareBeforeCopies(Before, BeforeM);
    return C;
  }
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
  // Declared last, so these two are destroyed first, while the document and contexts they lead to
  // still exist.
  TScopedActiveDocumentHost FInstallDocument{this};
  TScopedCommandHost FInstallCommands{this};
};
