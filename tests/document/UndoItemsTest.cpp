/*
 * Checks that undo and redo bring a document back to the exact state before and after a layer
 * command, then tests the palette's stack operations and the helpers that transform all layers. An
 * undo test dumps the document, records the command with BeginUndoableAction, makes the change
 * itself, dumps again and compares after UndoStep and RedoStep. The order of recording and
 * changing matters: deletions, merges and option changes are recorded while the old state is still
 * there, creations, moves and order changes afterwards.
 */
#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "document/Calque.h"

using namespace undo_test;

namespace {

// A background and one layer of every kind above it: picture (1), text (2),
// adjustment (3), colour fill (4); the picture layer is active.
struct TKindsWindow : TUndoWindow {
  // As a member it is built before the constructor body renders the text layer, and it stays
  // installed as long as the window lives.
  TDataTextUpdater Text;
  TKindsWindow() {
    Navigator.NewFromBitmap(Gradient(30, 20, 1), nullptr, "#0");
    Navigator.AddBitmapLayer(Gradient(9, 7, 2), nullptr, "#1", 70, TPoint(3, 2));
    auto Data = std::make_unique<TTextData>();
    Data->Lines = {"Bonjour", "à tous"};
    Data->TextColor = 0x3366CC;
    Data->Opacity = 90;
    Data->Shadow = 1;
    Navigator.AddTextLayer(std::move(Data), "#2");
    TLayerItem& T = Doc.Layers.GetItem(2);
    // The updater draws 3 pixels per byte of the longest line, and 5 rows per line plus 4. Both
    // lines have 7 bytes, à taking two, so the picture is 21 x 14.
    T.LayerData->Render(T);
    T.Position = TPoint(4, 6);
    TAdjustParams A;
    A.Brightness = 20;
    A.Gamma = 1.5;
    Navigator.AddAdjustLayer(A, 60, "#3");
    Navigator.AddColorLayer(0x123456, 40, "#4", true);
    // One layer gets a blend mode and a shadow, one is hidden and one locked, so an undo that
    // loses such a setting shows in the dump.
    Doc.Layers.GetItem(1).BlendMode = 3;
    Doc.Layers.GetItem(1).ShadowParams.Enabled = 1;
    Doc.Layers.GetItem(3).Visible = false;
    Doc.Layers.GetItem(4).Locked = true;
    SelectLayer(Ctx, 1);
  }
};

}  // namespace

TEST(UndoItems, DeletingAndRecreatingEveryKind) {
  for (int Index = 1; Index <= 4; ++Index) {
    TKindsWindow W;
    const TDocumentDump Before = DumpDocument(W.Doc);
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukDeleteLayer, "Supprimer le calque");
    auto* Item = dynamic_cast<TUndoDeleteLayer*>(W.Current());
    ASSERT_NE(Item, nullptr);
    // Only picture layers keep pixels; text layers keep their data.
    EXPECT_EQ(Item->MemorySize() > 0, Index == 1) << Index;
    EXPECT_EQ(Item->TextData != nullptr, Index == 2) << Index;
    W.Navigator.DeleteLayer(Index);
    const TDocumentDump After = DumpDocument(W.Doc);
    UndoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "") << Index;
    // The dump does not hold the active index, so it is checked on its own.
    EXPECT_EQ(W.Doc.ActiveIndex, Index);
    RedoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "") << Index;
  }
}

TEST(UndoItems, CreatingALayer) {
  TKindsWindow W;
  SelectLayer(W.Ctx, 2);
  const TDocumentDump Before = DumpDocument(W.Doc);
  W.Navigator.AddBitmapLayer(Gradient(5, 5, 8), nullptr, "#5", 100, TPoint(1, 1));
  EXPECT_EQ(W.Doc.ActiveIndex, 3);  // above the active layer
  // The new layer is active by now, so the item is recorded for index 3; the former layers 3 and 4
  // have moved up to 4 and 5.
  BeginUndoableAction(W.Ctx, ukCreateLayer, "Nouveau calque");
  EXPECT_EQ(W.Current()->LayerIndex, 3);
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

TEST(UndoItems, InsertingABackground) {
  for (bool HadMask : {false, true})
    for (bool Transparent : {false, true}) {
      TKindsWindow W;
      if (HadMask) W.Doc.Layers.GetItem(0).EnsureMask(true);
      const TDocumentDump Before = DumpDocument(W.Doc);
      // The command renames the current background, then inserts the new one.
      W.Doc.Layers.GetItem(0).Name = "#5";
      W.Navigator.InsertBackground(Gradient(24, 18, 5), nullptr, "#0", Transparent);
      BeginUndoableAction(W.Ctx, ukInsertBackground, "Nouveau fond");
      auto* Item = dynamic_cast<TUndoInsertBakground*>(W.Current());
      ASSERT_NE(Item, nullptr);
      // The item is recorded after the insertion, when the old background has already been renamed
      // and has a mask in every case. The command therefore passes on the name now in use and
      // whether a mask was there before, which undo must then keep instead of removing.
      Item->OldBackgroundName = "#5";
      Item->HadMask = HadMask;
      Item->TransparentMask = Transparent;
      const TDocumentDump After = DumpDocument(W.Doc);
      EXPECT_EQ(W.Doc.Picture.Width(), 24);
      UndoStep(W.Ctx);
      EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "") << HadMask << Transparent;
      EXPECT_EQ(W.Doc.Picture.Width(), 30);
      RedoStep(W.Ctx);
      EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "") << HadMask << Transparent;
    }
}

TEST(UndoItems, MergingAllOrTheVisibleLayers) {
  for (bool KeepHidden : {false, true})
    for (bool BackgroundVisible : {true, false}) {
      TKindsWindow W;
      W.Doc.Layers.GetItem(0).Visible = BackgroundVisible;
      const TDocumentDump Before = DumpDocument(W.Doc);
      BeginUndoableAction(W.Ctx, ukMergeAll, "Fusionner tout");
      auto* Item = dynamic_cast<TUndoMergeAll*>(W.Current());
      Item->BackgroundVisible = BackgroundVisible;
      // The flag is the reverse of MergeAll's: true records the hidden layers too. Layer 3 is
      // hidden, so with KeepHidden only three of the four layers above the background are
      // recorded. This has to run before MergeAll, while the layers still exist.
      Item->AddLayerDeletions(!KeepHidden);
      EXPECT_EQ(Item->Nested.GetCount(), KeepHidden ? 3 : 4);
      W.Doc.MergeAll(KeepHidden);
      const TDocumentDump After = DumpDocument(W.Doc);
      UndoStep(W.Ctx);
      EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "") << KeepHidden << BackgroundVisible;
      RedoStep(W.Ctx);
      EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "") << KeepHidden << BackgroundVisible;
    }
}

TEST(UndoItems, ShowingAndHidingAll) {
  TKindsWindow W;
  W.View.Calls.clear();
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukShowHideAll, "Masquer tout");
  // Each layer above the background gets a nested item with its own old state. Layer 3 was hidden
  // already, so an undo that simply showed every layer would fail the comparison.
  dynamic_cast<TUndoShowHideAll*>(W.Current())->AddLayerInfos();
  EXPECT_EQ(W.Current()->Nested.GetCount(), 4);
  EXPECT_EQ(W.Current()->MemorySize(), 0);  // properties only
  for (int i = 1; i < 5; ++i) W.Doc.Layers.GetItem(i).Visible = false;
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.View.Calls["RefreshLayers"], 1);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

TEST(UndoItems, TextOptions) {
  TKindsWindow W;
  SelectLayer(W.Ctx, 2);
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukTextOptions, "Options du texte");
  TLayerItem& T = W.Doc.Layers.GetItem(2);
  auto* Data = dynamic_cast<TTextData*>(T.LayerData.get());
  Data->Lines = {"Au revoir"};
  Data->TextColor = 0x00FF00;
  Data->Opacity = 30;
  T.Image.Clear();
  // "Au revoir" is one line of 9 bytes, so the picture goes from 21 x 14 to 27 x 9. Undo has to
  // bring back the old picture and mask as well as the data.
  Data->Render(T);
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

TEST(UndoItems, MovesOptionsAndOrder) {
  TKindsWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  // A move is recorded after it, with the old position.
  TLayerItem& L = W.Doc.Layers.GetItem(1);
  L.Position = TPoint(10, 11);
  BeginUndoableAction(W.Ctx, ukLayerMove, "Déplacer le calque");
  // The layer already stands at (10, 11) when the item is recorded, so the position that undo
  // returns to has to be handed over.
  W.Current()->SetSavedPosition(TPoint(3, 2));
  const TDocumentDump Moved = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukLayerOptions, "Options du calque");
  L.Opacity = 10;
  L.BlendMode = 7;
  L.Name = "Ciel";
  const TDocumentDump Options = DumpDocument(W.Doc);
  // An order change is recorded after it, with the old index.
  W.Navigator.MoveLayer(1, 3, false);
  BeginUndoableAction(W.Ctx, ukLayerIndex, "Ordre des calques");
  auto* Order = dynamic_cast<TUndoLayerIndex*>(W.Current());
  // The moved layer is still the active one, so the item is recorded at its new index; OtherIndex
  // then names the place it came from.
  EXPECT_EQ(Order->LayerIndex, 3);
  Order->OtherIndex = 1;
  const TDocumentDump Reordered = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Options), "");
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Moved), "");
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  RedoStep(W.Ctx);
  RedoStep(W.Ctx);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Reordered), "");
  EXPECT_EQ(W.Doc.ActiveIndex, 3);
}

TEST(UndoItems, LayerItemFindsItsLayerAgain) {
  TKindsWindow W;
  W.WorkRect = TRect(0, 0, 4, 4);
  BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  TUndoLayerItem* Item = W.Current();
  // The layer is replaced behind the item's back (deleted and rebuilt).
  BeginUndoableAction(W.Ctx, ukDeleteLayer, "Supprimer");
  // Undoing this deletion builds the layer anew at index 1, so a layer or bitmap pointer kept from
  // the first recording would be stale. The older item has to look its layer up by index again.
  W.Navigator.DeleteLayer(1);
  UndoStep(W.Ctx);
  EXPECT_EQ(Item->GetLayer(), &W.Doc.Layers.GetItem(1));
  EXPECT_TRUE(Item->SameSize());
  EXPECT_EQ(Item->Image, &W.Doc.Layers.GetItem(1).Image);
  // An index outside the stack finds nothing and changes nothing.
  Item->LayerIndex = 9;
  EXPECT_EQ(Item->GetLayer(), nullptr);
  const TDocumentDump Now = DumpDocument(W.Doc);
  Item->Undo();
  Item->Restore();
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Now), "");
}

TEST(UndoItems, ThumbnailsFollow) {
  TKindsWindow W;
  W.WorkRect = TRect(0, 0, 4, 4);
  BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  W.View.Updated.clear();
  UndoStep(W.Ctx);
  RedoStep(W.Ctx);
  EXPECT_EQ(W.View.Updated, (std::vector<int>{1, 1}));
  // A frozen palette redraws nothing until it thaws.
  W.Navigator.SetFrozen(true);
  UndoStep(W.Ctx);
  EXPECT_EQ(W.View.Updated.size(), 2u);
  // Cleared so that the count shows only the refresh made by the thaw, which stands in for the
  // update held back during the undo.
  W.View.Calls.clear();
  W.Navigator.SetFrozen(false);
  EXPECT_EQ(W.View.Calls["RefreshLayers"], 1);
}

// --- the layers palette's stack operations ---

TEST(LayerNavigator, AddedLayersLandAboveTheActiveOne) {
  TUndoWindow W;
  W.Navigator.NewFromBitmap(Gradient(20, 20, 1), nullptr, "#0");
  for (int i = 1; i <= 4; ++i) W.Navigator.AddColorLayer(TColor(i), 100, "#" + std::to_string(i), false);
  SelectLayer(W.Ctx, 2);
  const int Index = W.Navigator.AddBitmapLayer(Gradient(4, 4, 2), nullptr, "new", 100, TPoint());
  EXPECT_EQ(Index, 3);
  EXPECT_EQ(W.Navigator.ActiveIndex, 3);
  EXPECT_EQ(W.Doc.Layers.GetItem(3).Name, "new");
  EXPECT_EQ(W.Doc.Layers.GetItem(4).Name, "#3");
  EXPECT_EQ(W.Doc.Layers.GetItem(5).Name, "#4");
  EXPECT_FALSE(W.Doc.Layers.GetItem(3).Mask.Empty());  // an opaque mask
  EXPECT_EQ(W.Doc.Layers.GetItem(3).Mask.GetPixel(2, 2), clBlack);
  // The copy lands above the active layer, 3, and not above its source, 1.
  EXPECT_EQ(W.Navigator.DuplicateLayer(1, "copie"), 4);
  EXPECT_EQ(W.Navigator.DuplicateLayer(9, "x"), -1);
}

TEST(LayerNavigator, MovesDeletesAndBackgrounds) {
  TUndoWindow W;
  std::vector<std::pair<int, int>> Moves;
  W.Navigator.OnChangeLayerIndex = [&](TLayerNavigator&, int From, int To) { Moves.emplace_back(From, To); };
  int Selected = 0;
  W.Navigator.OnSelectLayer = [&](TLayerNavigator&) { ++Selected; };
  W.Navigator.NewFromBitmap(Gradient(20, 20, 1), nullptr, "#0");
  W.Navigator.AddColorLayer(clRed, 100, "#1", false);
  W.Navigator.AddColorLayer(clBlue, 100, "#2", false);
  EXPECT_EQ(Selected, 3);
  W.Navigator.MoveLayer(0, 2, true);  // the background never moves
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Name, "#0");
  W.Navigator.MoveLayer(2, 1, true);
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Name, "#2");
  EXPECT_EQ(W.Doc.ActiveIndex, 1);
  W.Navigator.MoveLayer(1, 2, false);
  // Only the move from 2 to 1 is reported: the background's move was refused, and the last one
  // passed false, which keeps OnChangeLayerIndex from being called.
  EXPECT_EQ(Moves, (std::vector<std::pair<int, int>>{{2, 1}}));
  W.Navigator.DeleteLayer(7);
  W.Navigator.DeleteLayer(2);
  EXPECT_EQ(W.Doc.Layers.GetCount(), 2);
  EXPECT_EQ(W.Navigator.ActiveIndex, 1);
  // A new background: the old one gets an opaque mask, the new one a transparent one.
  W.Navigator.InsertBackground(Gradient(10, 8, 3), nullptr, "fond", true);
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Name, "fond");
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Mask.GetPixel(0, 0), clBlack);
  EXPECT_EQ(W.Doc.Picture.Width(), 10);
  EXPECT_EQ(W.Doc.ActiveIndex, 0);
  // Removing the new background also takes away the mask that the insertion put on the old one,
  // and the canvas returns to its former width.
  W.Navigator.RemoveBackground(true);
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Name, "#0");
  EXPECT_TRUE(W.Doc.Layers.GetItem(0).Mask.Empty());
  EXPECT_EQ(W.Doc.Picture.Width(), 20);
}

// --- whole-image helpers ---

TEST(Calque, FlipRotateAllLayers) {
  TUndoWindow W;
  W.Navigator.NewFromBitmap(Gradient(100, 80, 1), nullptr, "#0");
  W.Navigator.AddBitmapLayer(Gradient(10, 10, 2), nullptr, "#1", 100, TPoint(0, 0));
  W.Navigator.AddBitmapLayer(Gradient(20, 10, 3), nullptr, "#2", 100, TPoint(5, 7));
  FlipRotateAllLayers(W.Ctx, 2);
  // Code 2 mirrors left to right: the new x is the canvas width less the old x and the layer's
  // width, 100 - 0 - 10 = 90.
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(90, 0));
  FlipRotateAllLayers(W.Ctx, -2);
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(0, 0));
  // A quarter turn clockwise: the canvas is 80 x 100 now.
  W.Doc.Layers.GetItem(0).Rotate90Clockwise();
  FlipRotateAllLayers(W.Ctx, 3);
  // Positions are worked out from the canvas as it is after the turn, so the background has to be
  // rotated before each call. Clockwise, the new x is the old canvas height less the layer's y and
  // height, 80 - 7 - 10 = 63, and the new y is the old x, 5.
  EXPECT_EQ(W.Doc.Layers.GetItem(2).Position, TPoint(63, 5));
  EXPECT_EQ(W.Doc.Layers.GetItem(2).Image.Width(), 10);
  W.Doc.Layers.GetItem(0).Rotate90Anticlockwise();
  FlipRotateAllLayers(W.Ctx, -3);
  EXPECT_EQ(W.Doc.Layers.GetItem(2).Position, TPoint(5, 7));
  // Every code followed by its negation, each after the canvas turned, gives
  // every position back.
  for (int Code = 1; Code <= 5; ++Code) {
    const auto Pixels = PixelsOf(W.Doc.Layers.GetItem(2).Image);
    // The bitmap codes are one lower than the layer codes. Layer codes 3 and 4 are the quarter
    // turns, and each is reversed by the other's bitmap code, 3 or 2; the other three reverse
    // themselves.
    const TFlipRotateCode Turn = TFlipRotateCode(Code - 1), Back = Code == 3 ? 3 : Code == 4 ? 2 : Turn;
    FlipRotateBitmap(&W.Doc.Layers.GetItem(0).Image, Turn);
    FlipRotateAllLayers(W.Ctx, Code);
    FlipRotateBitmap(&W.Doc.Layers.GetItem(0).Image, Back);
    FlipRotateAllLayers(W.Ctx, -Code);
    EXPECT_EQ(W.Doc.Layers.GetItem(2).Position, TPoint(5, 7)) << Code;
    EXPECT_EQ(PixelsOf(W.Doc.Layers.GetItem(2).Image), Pixels) << Code;
  }
}

TEST(Calque, OffsetAllLayers) {
  TUndoWindow W;
  W.Navigator.NewFromBitmap(Gradient(20, 20, 1), nullptr, "#0");
  W.Navigator.AddBitmapLayer(Gradient(5, 5, 2), nullptr, "#1", 100, TPoint(2, 3));
  W.View.Calls.clear();
  OffsetAllLayers(W.Ctx, 0, 0, true);
  EXPECT_EQ(W.View.Calls["RefreshLayers"], 0);
  OffsetAllLayers(W.Ctx, -4, 6, true);
  // The layer goes from (2, 3) to (2 - 4, 3 + 6). A negative position is kept, not clamped to the
  // canvas, and the background stays in place.
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(-2, 9));
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Position, TPoint(0, 0));
  EXPECT_EQ(W.View.Calls["RefreshLayers"], 1);
}
