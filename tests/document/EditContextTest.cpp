/*
 * Exercises the undo side of editing commands: opening an undoable action, cancelling it,
 * restarting a preview, folding repeated layer steps into one, and undoing or redoing them. Most
 * tests dump the whole document before a command and compare it with a dump taken afterwards, so a
 * change left behind in any layer shows up as a difference. An action has to be begun before the
 * pixels are touched, because its undo item keeps the earlier state. The context also answers
 * which rectangle a command works on, in the coordinates of the active layer.
 */
#include "document/EditContext.h"

#include <gtest/gtest.h>

#include <vector>

#include "UndoFixtures.h"
#include "document/Calque.h"
#include "document/InvalidData.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "document/UndoRoad.h"

using namespace undo_test;

namespace {

// A background of 40 x 30 and two smaller layers above it, each changed by a
// whole-image command in the tests.
struct TThreeLayers {
  TMyImageLayered Doc;
  // The order of these members matters: the navigator is built on Doc, and the context on the
  // navigator and the history.
  TLayerNavigator Navigator{Doc};
  TUndoList History{24};
  TEditContext Ctx{Navigator, History};
  TThreeLayers() {
    Navigator.NewFromBitmap(Gradient(40, 30, 1), nullptr, "#0");
    Navigator.AddBitmapLayer(Gradient(12, 10, 2), nullptr, "#1", 100, TPoint(5, 4));
    Navigator.AddBitmapLayer(Gradient(16, 8, 3), nullptr, "#2", 80, TPoint(20, 15));
    Doc.ColorCount = 16777216;
  }
  TLayerItem& Layer(int I) { return Doc.Layers.GetItem(I); }
};

// Flips all 24 colour bits, so no pixel keeps its colour and a layer that was not restored cannot
// go unnoticed.
void Invert(TBitmap& B) {
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) B.SetPixel(x, y, B.GetPixel(x, y) ^ 0xFFFFFF);
}

struct TWarnings : TErrorMessageBox {
  std::vector<std::string> Shown;
  // Errors are dropped; only warnings are recorded.
  void ShowErrorMessage(const std::string&) override {}
  void ShowWarningMessage(const std::string& Text) override { Shown.push_back(Text); }
  TScopedErrorMessageBox Install{this};
};

}  // namespace

TEST(EditContext, CancellingAnAllLayerCommandRestoresEveryLayer) {
  TThreeLayers T;
  const TDocumentDump Before = DumpDocument(T.Doc);
  BeginUndoableAction(T.Ctx, ukAllLayers, "Rotation");
  // ukAllLayers makes a TUndoAllLayers the current item, and the cast relies on that. The
  // snapshots must be taken before the layers are inverted, since they are what the cancel puts
  // back.
  dynamic_cast<TUndoAllLayers*>(T.History.GetCurrentItem())->AddLayerSnapshots();
  for (int i = 0; i < 3; ++i) Invert(T.Layer(i).Image);
  CancelCommand(T.Ctx, true);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), Before), "");
  // A cancelled command leaves no step in the history.
  EXPECT_EQ(T.History.GetCount(), 0);
}

TEST(EditContext, CancellingACropPutsTheMovedLayersBack) {
  TThreeLayers T;
  const TDocumentDump Before = DumpDocument(T.Doc);
  BeginUndoableAction(T.Ctx, ukAllLayers, "Recadrer");
  // No snapshots are taken here. The item only knows the offset, so cancelling has to shift the
  // layers back by (3, 2), and the stored values must match the offset really applied.
  T.History.GetCurrentItem()->SetParam(uvOffsetX, -3);
  T.History.GetCurrentItem()->SetParam(uvOffsetY, -2);
  OffsetAllLayers(T.Ctx, -3, -2, false);
  CancelCommand(T.Ctx, true);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), Before), "");
}

TEST(EditContext, APreviewRestartRestoresEveryLayerOfAnAllLayerItem) {
  TThreeLayers T;
  const TDocumentDump Before = DumpDocument(T.Doc);
  BeginUndoableAction(T.Ctx, ukAllLayers, "Rotation");
  dynamic_cast<TUndoAllLayers*>(T.History.GetCurrentItem())->AddLayerSnapshots();
  for (int i = 0; i < 3; ++i) Invert(T.Layer(i).Image);
  RestoreFromSnapshot(T.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), Before), "");
  // Unlike a cancel, a restart keeps the item, so the command can run again under the same undo
  // step.
  EXPECT_EQ(T.History.GetCount(), 1);
}

TEST(EditContext, WorkRectangleFollowsTheSelection) {
  TThreeLayers T;
  T.Doc.SetActiveIndex(2);  // 16 x 8 at (20, 15)
  // Without a selection the work area is the whole layer, counted from its own corner rather than
  // the canvas.
  EXPECT_EQ(T.Ctx.WorkRect(), TRect(0, 0, 16, 8));
  TSelectionControl Sel(T.Doc);
  Sel.SetSelectionRect(TRect(22, 16, 30, 20));
  Sel.SetVisible(true);
  // The layer's position is taken off the selection: 22 - 20 = 2, 16 - 15 = 1, 30 - 20 = 10, 20 -
  // 15 = 5.
  EXPECT_EQ(T.Ctx.WorkRect(), TRect(2, 1, 10, 5));
  Sel.SetInverted(true);
  // An inverted selection can reach anywhere on the canvas, so the result is the whole 40 x 30
  // canvas seen from the layer: 0 - 20 to 40 - 20 across and 0 - 15 to 30 - 15 down.
  EXPECT_EQ(T.Ctx.WorkRect(), TRect(-20, -15, 20, 15));
  T.Ctx.Work = TRect(1, 1, 2, 2);
  // A rectangle set in Work wins over the selection, even an inverted one.
  EXPECT_EQ(T.Ctx.WorkRect(), TRect(1, 1, 2, 2));
}

TEST(EditContext, WarnIfNoPixels) {
  struct TCase {
    const char* Name;
    bool Shown;
    TRect Selection;  // canvas coordinates
    // Turning this off silences the message only; the command is stopped all the same.
    bool Interactive;
    bool Stops;
    bool Warned;
  } Cases[] = {
      {"no selection", false, TRect(0, 0, 1, 1), true, false, false},
      {"selection over the layer", true, TRect(22, 16, 30, 20), true, false, false},
      {"selection touching one pixel", true, TRect(35, 22, 37, 24), true, false, false},
      {"selection beside the layer", true, TRect(0, 0, 10, 10), true, true, true},
      {"beside, nobody watching", true, TRect(0, 0, 10, 10), false, true, false},
  };
  // The layer covers x 20 to 35 and y 15 to 22, so the selection starting at (35, 22) shares just
  // that one pixel with it, which is enough to go on. The hidden selection of the first case does
  // not count.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TThreeLayers T;
    T.Doc.SetActiveIndex(2);  // 16 x 8 at (20, 15)
    T.Ctx.Interactive = C.Interactive;
    TSelectionControl Sel(T.Doc);
    Sel.SetSelectionRect(C.Selection);
    Sel.SetVisible(C.Shown);
    TWarnings Box;
    EXPECT_EQ(T.Ctx.WarnIfNoPixels(), C.Stops);
    EXPECT_EQ(Box.Shown.size(), C.Warned ? 1u : 0u);
    if (C.Warned) EXPECT_EQ(Box.Shown[0], "Aucun pixel à traiter !");
  }
}

TEST(EditContext, LayerStepsFoldIntoTheLastItemOfTheSameKindAndLayer) {
  using TAdd = void (*)(TEditContext&);
  struct TCase {
    const char* Name;
    TAdd Add;
    int Kind;
  } Cases[] = {
      {"options", [](TEditContext& C) { AddLayerOptionsUndo(C, "Calque > Options"); }, 13},
      {"text options", [](TEditContext& C) { AddTextOptionsUndo(C, "Texte > Options"); }, 16},
      {"rename", [](TEditContext& C) { AddLayerRenameUndo(C, "Renommer le calque"); }, 15},
      {"move", [](TEditContext& C) { AddLayerMoveUndo(C, TPoint(1, 2), "Déplacer calque"); }, 11},
      {"order", [](TEditContext& C) { AddLayerIndexUndo(C, 1, "Déplacer calque"); }, 12},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TUndoWindow W;
    W.Navigator.NewFromBitmap(Gradient(40, 30, 1), nullptr, "#0");
    W.Navigator.AddBitmapLayer(Gradient(12, 10, 2), nullptr, "#1", 100, TPoint(5, 4));
    W.Navigator.AddBitmapLayer(Gradient(16, 8, 3), nullptr, "#2", 80, TPoint(20, 15));
    C.Add(W.Ctx);
    ASSERT_EQ(W.UndoList.GetCount(), 1);
    EXPECT_EQ(W.Current()->GetParam(uvKind), C.Kind);
    // The layer added last is the active one, so the step belongs to index 2.
    EXPECT_EQ(W.Current()->LayerIndex, 2);
    EXPECT_FALSE(W.UndoList.ChangedInPlace);
    // The same layer again: still one step, the document marked changed.
    const int Refreshes = W.Calls["UpdateUndoCommands"];
    C.Add(W.Ctx);
    EXPECT_EQ(W.UndoList.GetCount(), 1);
    // The count cannot show that a folded step altered the document, so this flag has to.
    EXPECT_TRUE(W.UndoList.ChangedInPlace);
    // The window's undo commands are refreshed even though no item was added.
    EXPECT_EQ(W.Calls["UpdateUndoCommands"], Refreshes + 1);
    // Another layer: a second step.
    SelectLayer(W.Ctx, 1);
    C.Add(W.Ctx);
    EXPECT_EQ(W.UndoList.GetCount(), 2);
    EXPECT_EQ(W.Current()->LayerIndex, 1);
  }
}

TEST(EditContext, AMoveStepKeepsThePositionFromBeforeTheFirstMove) {
  TUndoWindow W;
  W.Navigator.NewFromBitmap(Gradient(40, 30, 1), nullptr, "#0");
  W.Navigator.AddBitmapLayer(Gradient(12, 10, 2), nullptr, "#1", 100, TPoint(5, 4));
  TLayerItem& L = W.Doc.Layers.GetItem(1);
  // The layer is moved first and the step added afterwards, with the old position handed over.
  L.Position = TPoint(7, 4);
  AddLayerMoveUndo(W.Ctx, TPoint(5, 4), "Déplacer calque");
  L.Position = TPoint(9, 6);
  // This call folds into the first step, and its (7, 4) must not replace the (5, 4) already kept,
  // or undo would stop halfway.
  AddLayerMoveUndo(W.Ctx, TPoint(7, 4), "Déplacer calque");
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(W.Current()->Name, "Déplacer calque");
  UndoStep(W.Ctx);
  EXPECT_EQ(L.Position, TPoint(5, 4));
  RedoStep(W.Ctx);
  // Redo returns to where the layer stood when it was undone, after both moves.
  EXPECT_EQ(L.Position, TPoint(9, 6));
  // SetUndoLayerPosition rewrites what the current move item keeps.
  SetUndoLayerPosition(W.Ctx, TPoint(0, 0));
  UndoStep(W.Ctx);
  EXPECT_EQ(L.Position, TPoint(0, 0));
}

TEST(EditContext, RunsWithoutAnyWindow) {
  TThreeLayers T;  // no host of any kind installed
  ASSERT_EQ(T.Ctx.Window, nullptr);
  const TDocumentDump Before = DumpDocument(T.Doc);
  BeginUndoableAction(T.Ctx, ukImage, "Négatif");
  // Layer 2 was added last and is active, so it is the one the image item has saved.
  Invert(T.Layer(2).Image);
  const TDocumentDump After = DumpDocument(T.Doc);
  UndoStep(T.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), Before), "");
  RedoStep(T.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), After), "");
  // The document is in its redone state again, and the menu command must take it back just as
  // UndoStep did.
  MenuEditionUndoClick(T.Ctx, false);
  EXPECT_EQ(FirstDifference(DumpDocument(T.Doc), Before), "");
}
