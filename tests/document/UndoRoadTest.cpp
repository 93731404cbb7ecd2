/*
 * Drives a small three-layer document through the functions that open an undo item, step back,
 * step forward and cancel, and compares whole-document dumps taken around the change. The item is
 * opened first, because it copies the state it will bring back; the pixels, sizes or layers are
 * altered after that. The window built here holds the document, the undo list and the
 * before-copies, and counts the screen calls by name. Early tests cover names and the choice of
 * item, later ones round trips, cancelling and failures.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "UndoFixtures.h"
#include "document/Calque.h"
#include "document/LastFilter.h"
#include "document/SelectionControl.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/BitmapUtils.h"

using namespace undo_test;

namespace {

// A 40 x 30 background with a mask and two picture layers above it; layer 2
// is active.
struct TWindow : TUndoWindow {
  // Layer 1 covers (5, 4, 17, 14) and layer 2 covers (20, 15, 36, 23), both inside the 40 x 30
  // canvas. The rectangles expected in the tests below are worked out from these numbers, so
  // changing a size or position here breaks them.
  explicit TWindow(int History = 12) : TUndoWindow(History) {
    const TBitmap Mask = RampMask(40, 30);
    Navigator.NewFromBitmap(Gradient(40, 30, 1), &Mask, "#0");
    Navigator.AddBitmapLayer(Gradient(12, 10, 2), nullptr, "#1", 100, TPoint(5, 4));
    Navigator.AddBitmapLayer(Gradient(16, 8, 3), nullptr, "#2", 80, TPoint(20, 15));
    Doc.ColorCount = 16777216;
    Doc.ResolutionX = Doc.ResolutionY = 72;
  }
  TLayerItem& Layer(int I) { return Doc.Layers.GetItem(I); }
  // Exclusive-or with white, so a second call on the same rectangle gives the first pixels back. R
  // is in the bitmap's own coordinates, not the canvas's, and is taken by value because it is
  // clipped to the bitmap before the loop; the right and bottom edges are not included.
  void Invert(TBitmap& B, TRect R) {
    ClipRectToGraphic(R, B);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) B.SetPixel(x, y, B.GetPixel(x, y) ^ 0xFFFFFF);
  }
};

}  // namespace

// A name is cut only when it ends with "]" and has at least two characters before its first "[".
// The bracket part goes, and one character more: "Flou [Ctrl+F]" has "Flou " in front and becomes
// "Flou". The limit counts characters, not bytes, which "é[x]" shows, as its "é" takes two bytes
// in UTF-8.
TEST(UndoRoad, UndoNames) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Flou", "Flou"},
      {"Flou [Ctrl+F]", "Flou"},
      {"Flou gaussien...", "Flou gaussien..."},
      {"Couleurs [2]x", "Couleurs [2]x"},  // does not end with "]"
      {"Vue [a] [b]", "Vue"},              // cut at the first "["
      {"Teinte[x]", "Teint"},              // the character in front goes, blank or not
      {"Été [x]", "Été"},
      {"é[x]", "é[x]"},  // fewer than two characters before the bracket
      {"a [x]", "a"},
      {" [x]", " [x]"},
      {"[x]", "[x]"},
      {"x]", "x]"},
      {"", ""},
  };
  for (const auto& [Name, Cleaned] : Cases) EXPECT_EQ(CleanUndoName(Name), Cleaned) << Name;
}

// The kind asked for is not always the kind opened. 6 and 10 need both AlphaDraw and a mask, else
// they become 4 and 7; 9 needs just the mask. Target follows the opened kind: 0 for image and
// mask, 1 for the image, 2 for the mask.
TEST(UndoRoad, KindAdjustments) {
  struct TCase {
    int Asked;
    bool AlphaDraw;
    bool Mask;
    int Opened;
    uint8_t Target;
  } Cases[] = {
      {6, false, true, 4, 1},  // a brush stroke with AlphaDraw off paints the image only
      {6, true, false, 4, 1},
      {6, true, true, 6, 0},
      {10, false, true, 7, 1},
      {10, true, true, 10, 0},
      {9, false, false, 7, 1},  // a filter asking for 9 on a layer without a mask
      {9, false, true, 9, 0},
      {4, true, true, 4, 1},
      {5, false, true, 5, 2},
      {8, false, true, 8, 2},
  };
  for (const TCase& C : Cases) {
    TWindow W;
    W.AlphaDraw = C.AlphaDraw;
    // Smaller than the 16 x 8 layer and not at its corner, so an item that took the whole layer or
    // nothing at all could not be mistaken for one that took this rectangle.
    W.WorkRect = TRect(1, 1, 6, 5);
    // A layer added with a null mask has one all the same: the case (6, true, true) is opened as
    // 6. The cases without a mask therefore have to clear it, before the action is opened.
    if (!C.Mask) W.Layer(2).Mask.Clear();
    BeginUndoableAction(W.Ctx, TUndoKind(C.Asked), "Essai");
    TUndoLayerItem* Item = W.Current();
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->GetParam(uvKind), C.Opened) << int(C.Asked);
    EXPECT_EQ(Item->Target, C.Target) << int(C.Asked);
    EXPECT_TRUE(Item->IsRegion);
    EXPECT_EQ(Item->LayerIndex, 2);
    // Painting kinds start empty; the others take the work rectangle.
    EXPECT_EQ(Item->Rect, C.Opened <= 6 ? TRect() : TRect(1, 1, 6, 5)) << int(C.Asked);
  }
}

// One row per kind, from 0 to 22, gives the class of the item, the layer it belongs to, whether it
// holds the layer whole or a region, and which before-copies are made. AlphaDraw is on and the
// layer has its mask, so no kind is turned into another here and uvKind must equal the kind asked
// for.
TEST(UndoRoad, ItemsTargetsAndBeforeCopiesByKind) {
  struct TCase {
    int Kind;
    const std::type_info& Class;
    int LayerIndex;
    bool Whole;
    uint8_t Target;
    const char* Before;  // what the before-copies hold
  } Cases[] = {
      {0, typeid(TUndoLayerInfos), 0, false, 1, ""},
      {1, typeid(TUndoAllLayers), 0, true, 0, "image"},
      {2, typeid(TUndoLayerItem), 2, true, 0, ""},
      {3, typeid(TUndoLayerItem), 2, true, 2, "mask"},
      {4, typeid(TUndoLayerItem), 2, false, 1, "image"},
      {5, typeid(TUndoLayerItem), 2, false, 2, "mask"},
      {6, typeid(TUndoLayerItem), 2, false, 0, "image+mask"},
      {7, typeid(TUndoLayerItem), 2, false, 1, "image"},
      {8, typeid(TUndoLayerItem), 2, false, 2, "mask"},
      {9, typeid(TUndoLayerItem), 2, false, 0, "image+mask"},
      {10, typeid(TUndoLayerItem), 2, false, 0, "image+mask"},
      {11, typeid(TUndoLayerInfos), 2, false, 1, ""},
      {12, typeid(TUndoLayerIndex), 2, false, 1, ""},
      {13, typeid(TUndoLayerInfos), 2, false, 1, ""},
      {14, typeid(TUndoLayerInfos), 2, false, 1, ""},
      {15, typeid(TUndoLayerInfos), 2, false, 1, ""},
      {16, typeid(TUndoTextData), 2, false, 1, ""},
      {17, typeid(TUndoCreateLayer), 2, true, 0, ""},
      {18, typeid(TUndoDeleteLayer), 2, true, 0, ""},
      {19, typeid(TUndoInsertBakground), 0, true, 1, ""},
      {20, typeid(TUndoMergeLayers), 1, true, 0, ""},
      {21, typeid(TUndoMergeAll), 0, true, 0, ""},
      {22, typeid(TUndoShowHideAll), 0, false, 1, ""},
  };
  for (const TCase& C : Cases) {
    TWindow W;
    W.AlphaDraw = true;
    W.WorkRect = TRect(0, 0, 4, 4);
    // Emptied beforehand, so that the kinds which copy nothing can be compared with an empty
    // bitmap.
    W.Before.Clear();
    W.BeforeM.Clear();
    BeginUndoableAction(W.Ctx, TUndoKind(C.Kind), "Action [x]");
    TUndoLayerItem* Item = W.Current();
    ASSERT_NE(Item, nullptr) << int(C.Kind);
    EXPECT_EQ(typeid(*Item), C.Class) << int(C.Kind);
    EXPECT_EQ(Item->Name, "Action");
    EXPECT_EQ(Item->Navigator, &W.Navigator);
    EXPECT_EQ(Item->LayerIndex, C.LayerIndex) << int(C.Kind);
    EXPECT_EQ(Item->IsRegion, !C.Whole) << int(C.Kind);
    EXPECT_EQ(Item->Target, C.Target) << int(C.Kind);
    // Kinds 0, 1, 19, 21 and 22 make the background active.
    EXPECT_EQ(W.Doc.ActiveIndex, C.LayerIndex == 0 ? 0 : 2) << int(C.Kind);
    // Layer 1 occurs in the merge row alone, which expects no before-copy, so the choice of layer
    // has no effect there. For the rows that do copy, this is the background or layer 2.
    const TLayerItem& L = W.Layer(C.LayerIndex == 1 ? 2 : C.LayerIndex);
    const std::string B = C.Before;
    // Before holds whichever plane the kind works on, and so it is the mask for kinds 3, 5 and 8.
    // BeforeM is filled only when image and mask are both copied; with a single plane it stays
    // empty.
    EXPECT_EQ(PixelsOf(W.Before), B.empty() ? PixelsOf(TBitmap()) : PixelsOf(B == "mask" ? L.Mask : L.Image))
        << int(C.Kind);
    EXPECT_EQ(PixelsOf(W.BeforeM), B == "image+mask" ? PixelsOf(L.Mask) : PixelsOf(TBitmap())) << int(C.Kind);
    EXPECT_EQ(Item->GetParam(uvColorCount), 16777216);
    EXPECT_EQ(Item->GetParam(uvKind), C.Kind);
    // The resolution is kept as a whole number of thousandths: 72 becomes 72000. This is how a
    // value with a fraction, such as the 150.5 of the resize test, can survive an undo and a redo.
    EXPECT_EQ(Item->GetParam(uvResolution), 72000);
    EXPECT_EQ(W.Calls["UpdateUndoCommands"], 1);
    // A merge needs two items. The outer one belongs to the lower layer 1, which takes the pixels,
    // and its DeleteItem belongs to layer 2, which disappears.
    if (C.Kind == 20) {
      EXPECT_EQ(dynamic_cast<TUndoMergeLayers*>(Item)->DeleteItem->LayerIndex, 2);
    }
  }
}

// Kinds 1 to 3 hide the selection once while the item is being opened, and the others leave it
// alone. The views are refreshed once whatever the kind.
TEST(UndoRoad, SelectionHiddenForWholeLayerKinds) {
  for (int Kind = 0; Kind <= 22; ++Kind) {
    TWindow W;
    TSelectionControl Selection(W.Doc);
    Selection.SetSelectionRect(TRect(1, 1, 5, 5));
    Selection.SetVisible(true);
    BeginUndoableAction(W.Ctx, TUndoKind(Kind), "x");
    EXPECT_EQ(W.Calls["HideSelection"], Kind >= 1 && Kind <= 3 ? 1 : 0) << int(Kind);
    EXPECT_EQ(W.Calls["UpdateImageViews"], 1);
  }
}

TEST(UndoRoad, FilterUndoAndRedo) {
  TWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  W.WorkRect = TRect(2, 2, 9, 6);
  BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  W.Invert(W.Layer(2).Image, W.WorkRect);
  const TDocumentDump After = DumpDocument(W.Doc);
  // The item stores just the work rectangle: 9 - 2 = 7 pixels by 6 - 2 = 4 rows at 3 bytes each,
  // 84 bytes.
  EXPECT_EQ(W.Current()->MemorySize(), 7 * 4 * 3);
  // Moves away from the changed layer, so that the step itself has to make layer 2 active again.
  W.Doc.SetActiveIndex(0);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.Doc.ActiveIndex, 2);  // the item's layer is made active
  EXPECT_EQ(W.Calls["HideSelection"], 1);
  EXPECT_EQ(W.Calls["InvalidateImage"], 1);
  EXPECT_EQ(W.Calls["ResetAfterImageChange"], 0);
  // -1 means that no item is applied any more; the item stays in the list for the redo.
  EXPECT_EQ(W.UndoList.Current(), -1);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
  EXPECT_EQ(W.Calls["UpdateCommandStates"], 2);
  EXPECT_EQ(W.Calls["UpdateStatusInfo"], 2);
  // Nothing to redo, then nothing to undo: no change.
  RedoStep(W.Ctx);
  // The first of these undoes the redone filter; the second finds the list at its start and must
  // leave the document alone.
  UndoStep(W.Ctx);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

TEST(UndoRoad, ResizeRestoresSizeColourCountAndResolution) {
  TWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukAllLayers, "Taille de l'image...");
  // Opening the action copies the background only, so the upper layers are added by this call. It
  // has to come before the resizing, or the snapshots would hold the reduced layers.
  dynamic_cast<TUndoAllLayers*>(W.Current())->AddLayerSnapshots();
  W.Layer(0).Resize(20, 15);
  for (int i = 1; i < W.Doc.Layers.GetCount(); ++i) {
    TLayerItem& L = W.Layer(i);
    // Layer 1 goes from 12 x 10 to 6 x 5 and its position from (5, 4) to (2, 2). The halving drops
    // the remainder, so positions could not be regained by doubling and must come from the
    // snapshots.
    L.Resize(L.Image.Width() / 2, L.Image.Height() / 2);
    L.Position = TPoint(L.Position.X / 2, L.Position.Y / 2);
  }
  W.Doc.SyncPictureSize();
  W.Doc.ColorCount = 256;
  W.Doc.ResolutionX = 150.5;
  const TDocumentDump After = DumpDocument(W.Doc);
  EXPECT_NE(FirstDifference(After, Before), "");
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.Doc.Picture.Width(), 40);
  EXPECT_EQ(W.Doc.ColorCount, 16777216);
  EXPECT_EQ(W.Doc.ResolutionX, 72);
  // The canvas changed size: the window is reset rather than repainted.
  EXPECT_EQ(W.Calls["ResetAfterImageChange"], 1);
  EXPECT_EQ(W.Calls["InvalidateImage"], 0);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
  EXPECT_EQ(W.Doc.ResolutionX, 150.5);
  // One reset for the undo and one for the redo, since the canvas changes size both ways.
  EXPECT_EQ(W.Calls["ResetAfterImageChange"], 2);
}

// The upper layers are only moved by a crop, so no snapshots of them are added. The item keeps the
// offset and the undo applies it the other way round: layer 1 goes from (5, 4) to (2, 2) and back.
TEST(UndoRoad, CropOffsetsAreReversed) {
  TWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukAllLayers, "Recadrer");
  const TRect R(3, 2, 30, 25);
  CropBitmapInPlace(W.Layer(0).Image, R);
  CropBitmapInPlace(W.Layer(0).Mask, R);
  // Moving the layers does not record the offset on the item. Without these two values the undo
  // would have no way to know how far to move them back.
  W.Current()->SetParam(uvOffsetX, -R.Left);
  W.Current()->SetParam(uvOffsetY, -R.Top);
  OffsetAllLayers(W.Ctx, -R.Left, -R.Top, true);
  W.Doc.SyncPictureSize();
  EXPECT_EQ(W.Layer(1).Position, TPoint(2, 2));
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(W.Layer(1).Position, TPoint(5, 4));
  EXPECT_EQ(W.Layer(2).Position, TPoint(20, 15));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

// Covers the five turns that concern the whole image. No layer snapshots are added, so the upper
// layers come back by the opposite turn, worked out from the code kept in the item.
TEST(UndoRoad, WholeImageTurnsAreReversed) {
  for (int Code = 1; Code <= 5; ++Code) {
    TWindow W;
    const TDocumentDump Before = DumpDocument(W.Doc);
    BeginUndoableAction(W.Ctx, ukAllLayers, "Rotation");
    // TFlipRotateCode counts from 0, whereas the item and FlipRotateAllLayers use a code from 1 to
    // 5, hence the subtraction.
    FlipRotateBitmap(&W.Layer(0).Image, TFlipRotateCode(Code - 1));
    FlipRotateBitmap(&W.Layer(0).Mask, TFlipRotateCode(Code - 1));
    W.Doc.SyncPictureSize();
    W.Current()->SetParam(uvFlipRotate, Code);
    FlipRotateAllLayers(W.Ctx, Code);
    const TDocumentDump After = DumpDocument(W.Doc);
    UndoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "") << Code;
    RedoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "") << Code;
  }
}

// A merge into the background is recorded as a region, to spare a copy of the whole canvas. The
// item must cover each pixel the merge can touch, including those under the shadow, or the undo
// would leave traces.
TEST(UndoRoad, UndoingAMergeIntoTheBackground) {
  TWindow W;
  W.Layer(0).Mask.Clear();
  W.Layer(1).ShadowParams.Enabled = 1;
  W.Layer(1).ShadowParams.DX = 3;
  W.Layer(1).ShadowParams.DY = 2;
  W.Layer(1).ShadowParams.Blur = 1;
  SelectLayer(W.Ctx, 1);
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukMergeDown, "Fusionner avec le calque inférieur");
  auto* Item = dynamic_cast<TUndoMergeLayers*>(W.Current());
  ASSERT_NE(Item, nullptr);
  // Only the touched part of the background: the layer (5, 4, 17, 14) and its
  // shadow moved by (3, 2) and grown by 1.
  EXPECT_TRUE(Item->IsRegion);
  // The shadow covers (8, 6, 20, 16), and (7, 5, 21, 17) once grown by 1. Joined with the layer's
  // (5, 4, 17, 14), this takes its left and top from the layer and its right and bottom from the
  // shadow.
  EXPECT_EQ(Item->Rect, TRect(5, 4, 21, 17));
  EXPECT_EQ(Item->Target, 1);
  EXPECT_EQ(Item->LayerIndex, 0);
  EXPECT_EQ(Item->DeleteItem->LayerIndex, 1);
  W.Doc.MergeDown(false);
  ASSERT_EQ(W.Doc.Layers.GetCount(), 2);
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.Layer(1).Name, "#1");  // rebuilt at its old index
  EXPECT_EQ(W.Doc.ActiveIndex, 1);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
  EXPECT_EQ(W.Doc.ActiveIndex, 0);
}

// Layer 2 is merged into layer 1 here. The lower layer is kept whole, as opposed to the region
// kept for the background.
TEST(UndoRoad, UndoingAMergeOfTwoLayers) {
  TWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukMergeDown, "Fusionner");
  auto* Item = dynamic_cast<TUndoMergeLayers*>(W.Current());
  EXPECT_FALSE(Item->IsRegion);  // not into the background: the lower layer whole
  EXPECT_EQ(Item->LayerIndex, 1);
  W.Doc.MergeDown(false);
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

// Shows what happens when there are more upper layers than a nested list can hold. Snapshots go in
// from the bottom up and the oldest are pushed out: 80 - 77 = 3, so layers 1, 2 and 3 are lost to
// the undo.
TEST(UndoRoad, AllLayerUndoOf80LayersKeepsTheUpper77) {
  TWindow W;
  for (int i = 3; i <= 80; ++i)
    W.Navigator.AddBitmapLayer(Gradient(6 + i % 5, 4 + i % 3, i), nullptr, "#" + std::to_string(i), 100,
                               TPoint(i % 30, i % 20));
  ASSERT_EQ(W.Doc.Layers.GetCount(), 81);
  std::vector<std::string> Before;
  for (int i = 0; i < 81; ++i) Before.push_back(BitmapBytes(W.Layer(i).Image));
  BeginUndoableAction(W.Ctx, ukAllLayers, "Rotation");
  dynamic_cast<TUndoAllLayers*>(W.Current())->AddLayerSnapshots();
  // A nested list holds 77 items: the lowest three upper layers had no room.
  EXPECT_EQ(W.Current()->Nested.GetCount(), 77);
  EXPECT_TRUE(W.Current()->Nested.Dropped);
  for (int i = 0; i < 81; ++i) W.Layer(i).Rotate(30);
  W.Doc.SyncPictureSize();
  UndoStep(W.Ctx);
  // The background returns from the item's own copy and layers 4 to 80 from the nested ones.
  // Layers 1 to 3 must still differ, as they stay rotated.
  for (int i = 0; i < 81; ++i) EXPECT_EQ(BitmapBytes(W.Layer(i).Image) == Before[size_t(i)], i == 0 || i > 3) << i;
}

// Opening an action discards the items that could be redone. If the command is then cancelled it
// must look as if it had never begun, so these items have to come back along with the pixels.
TEST(UndoRoad, CancelledCommandKeepsTheRedoTail) {
  TWindow W;
  W.WorkRect = TRect(0, 0, 8, 8);
  for (int i = 0; i < 3; ++i) {
    BeginUndoableAction(W.Ctx, ukImage, "Négatif");
    // The three rectangles overlap but differ, so each step leaves its own picture and a step
    // applied out of order would show in the dumps.
    W.Invert(W.Layer(2).Image, TRect(i, i, 8, 8));
  }
  const TDocumentDump Third = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  UndoStep(W.Ctx);
  const TDocumentDump First = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukImage, "Flou");
  W.Invert(W.Layer(2).Image, TRect(0, 0, 3, 3));
  CancelCommand(W.Ctx, true);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), First), "");
  EXPECT_EQ(W.UndoList.GetCount(), 3);
  // Item 0 is applied and items 1 and 2 wait to be redone, just as before the cancelled command.
  EXPECT_EQ(W.UndoList.Current(), 0);
  EXPECT_TRUE(W.Before.Empty());
  RedoStep(W.Ctx);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Third), "");
}

// The fifth action pushes the oldest item out of a full list. Cancelling it puts that item back
// and clears Dropped, so the user loses no undo step to a command that did not happen.
TEST(UndoRoad, CancelledCommandKeepsTheOldestItem) {
  TWindow W(2);  // four items
  W.WorkRect = TRect(0, 0, 8, 8);
  for (int i = 0; i < 4; ++i) BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  BeginUndoableAction(W.Ctx, ukImage, "Flou");
  EXPECT_TRUE(W.UndoList.Dropped);
  CancelCommand(W.Ctx, false);
  EXPECT_EQ(W.UndoList.GetCount(), 4);
  EXPECT_FALSE(W.UndoList.Dropped);
}

// A failure while the action is being opened must undo what the opening has done so far. The
// earlier action, already undone, gives the list an item to redo, which the failed opening must
// not lose.
TEST(UndoRoad, OutOfMemoryLeavesTheDocumentAsItWas) {
  TWindow W;
  W.AlphaDraw = true;
  W.ExpandLayerToCanvas();
  W.WorkRect = TRect(0, 0, 4, 4);
  BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  UndoStep(W.Ctx);
  const TDocumentDump Before = DumpDocument(W.Doc);
  // Makes the opening below throw instead of returning, so no item is there for the caller to
  // cancel; the clean-up has to happen before the exception gets out.
  W.FailViewUpdate = true;
  EXPECT_THROW(BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé"), EOutOfMemory);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");  // the grown layer shrank back
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(W.UndoList.Current(), -1);
  EXPECT_NE(W.UndoList.GetNextItem(), nullptr);
}

// Passing false leaves the pixels unrestored, but the growth of the layer was part of opening the
// action and is taken back regardless. Nothing is painted in between, which is why the full dumps
// can be compared.
TEST(UndoRoad, CancelWithoutRestoreStillShrinksAGrownLayer) {
  TWindow W;
  W.AlphaDraw = true;
  W.ExpandLayerToCanvas();
  W.WorkRect = TRect(-4, -3, 10, 6);
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé");
  ASSERT_EQ(W.Layer(2).Image.Width(), 40);
  CancelCommand(W.Ctx, false);
  EXPECT_EQ(W.Layer(2).Position, TPoint(20, 15));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.UndoList.GetCount(), 0);
}

// A stroke beyond the layer's edge makes the layer grow to the canvas when the action is opened.
// The item then has to restore size and position as well as pixels, and its rectangle must count
// from the new corner.
TEST(UndoRoad, LayerGrownToTheCanvasShrinksBack) {
  TWindow W;
  W.AlphaDraw = true;
  W.ExpandLayerToCanvas();
  W.WorkRect = TRect(-4, -3, 10, 6);  // layer coordinates, past its top-left
  const TDocumentDump Before = DumpDocument(W.Doc);
  BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé");
  auto* Item = dynamic_cast<TUndoExpandLayer*>(W.Current());
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->OldBounds, TRect(20, 15, 36, 23));
  EXPECT_EQ(Item->NewBounds, TRect(0, 0, 40, 30));
  EXPECT_EQ(Item->GetOffset(), TPoint(20, 15));
  // The old corner (20, 15) is added to the work rectangle: -4 + 20 = 16, -3 + 15 = 12, 10 + 20 =
  // 30 and 6 + 15 = 21.
  EXPECT_EQ(Item->Rect, TRect(16, 12, 30, 21));  // moved into the grown bitmap
  EXPECT_EQ(W.Before.Width(), 40);                // the copies are of the grown layer
  W.Invert(W.Layer(2).Image, Item->Rect);
  W.Invert(W.Layer(2).Mask, Item->Rect);
  const TDocumentDump After = DumpDocument(W.Doc);
  UndoStep(W.Ctx);
  EXPECT_EQ(W.Layer(2).Position, TPoint(20, 15));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.Calls["AfterCommandRefresh"], 1);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
  // Cancelling the same command shrinks the layer too.
  UndoStep(W.Ctx);
  BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé");
  EXPECT_EQ(W.Layer(2).Position, TPoint(0, 0));
  W.Invert(W.Layer(2).Image, W.Current()->Rect);
  CancelCommand(W.Ctx, true);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  // The one left is the first command's item, which opening the second had removed and cancelling
  // put back; the redo that follows depends on it.
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  RedoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
}

// Undo and redo of a growth tell the installed listener, after the layer
// moved, with the item; a step of another kind tells nothing.
TEST(UndoRoad, LayerGrowthUndoAndRedoTellTheListener) {
  // Records the offset and direction of each call, together with the layer's position at that
  // moment. A position read after the step could not tell whether the listener was called before
  // or after the move.
  struct TRecorder : TLayerExpansionListener {
    std::vector<std::pair<TPoint, bool>> Calls;
    TLayerItem* Layer = nullptr;
    TPoint PositionSeen;
    void LayerExpansionStepped(const TUndoExpandLayer& Item, bool Redo) override {
      Calls.emplace_back(Item.GetOffset(), Redo);
      PositionSeen = Item.GetLayer()->Position;
    }
  } Recorder;
  // Recorder is declared ahead of this and of the window, so it is destroyed after both and the
  // pointer stays valid throughout.
  TScopedLayerExpansionListener Install(&Recorder);
  TWindow W;
  W.AlphaDraw = true;
  W.ExpandLayerToCanvas();
  W.WorkRect = TRect(-4, -3, 10, 6);
  BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé");
  EXPECT_TRUE(Recorder.Calls.empty());
  UndoStep(W.Ctx);
  ASSERT_EQ(Recorder.Calls.size(), 1u);
  EXPECT_EQ(Recorder.Calls[0], std::make_pair(TPoint(20, 15), false));
  EXPECT_EQ(Recorder.PositionSeen, TPoint(20, 15));
  RedoStep(W.Ctx);
  ASSERT_EQ(Recorder.Calls.size(), 2u);
  EXPECT_EQ(Recorder.Calls[1], std::make_pair(TPoint(20, 15), true));
  EXPECT_EQ(Recorder.PositionSeen, TPoint(0, 0));
  // Within the layer: no growth, no call.
  W.WorkRect = TRect(0, 0, 4, 4);
  BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé");
  UndoStep(W.Ctx);
  EXPECT_EQ(Recorder.Calls.size(), 2u);
}

// A fade works on the result of the last action, so its item takes over that action's layer,
// rectangle and target instead of what the window currently offers.
TEST(UndoRoad, FadeSnapshotsTheLastActionsRegion) {
  TWindow W;
  W.AlphaDraw = true;
  W.WorkRect = TRect(2, 1, 9, 5);
  BeginUndoableAction(W.Ctx, ukImageMask, "Ellipse");
  W.Invert(W.Layer(2).Image, W.WorkRect);
  // Another active layer and another work rectangle, both of which the fade must ignore.
  W.Doc.SetActiveIndex(0);
  W.WorkRect = TRect(0, 0, 1, 1);
  BeginUndoableAction(W.Ctx, ukFade, "Estomper");
  TUndoLayerItem* Fade = W.Current();
  EXPECT_EQ(Fade->LayerIndex, 2);
  EXPECT_EQ(Fade->Target, 0);
  EXPECT_EQ(Fade->Rect, TRect(2, 1, 9, 5));
  EXPECT_TRUE(Fade->IsRegion);
  // Without a last action there is nothing to fade.
  TUndoWindow Empty;
  Empty.Navigator.NewFromBitmap(Gradient(4, 4, 1), nullptr, "#0");
  BeginUndoableAction(Empty.Ctx, ukFade, "Estomper");
  EXPECT_EQ(Empty.UndoList.GetCount(), 0);
}

TEST(UndoRoad, MenuCommandsAroundTheStep) {
  TWindow W;
  W.WorkRect = TRect(0, 0, 4, 4);
  BeginUndoableAction(W.Ctx, ukImage, "Négatif");
  // Opening the action has already counted one UpdateImageViews, which would spoil the counts
  // below.
  W.Calls.clear();
  MenuEditionUndoClick(W.Ctx, true);
  EXPECT_EQ(W.Calls["BeginBusy"], 1);
  EXPECT_EQ(W.Calls["EndBusy"], 1);
  EXPECT_EQ(W.Calls["UpdateImageViews"], 0);  // the toolbar button leaves no menu behind
  EXPECT_EQ(W.UndoList.Current(), -1);
  MenuEditionRedoClick(W.Ctx, false);
  EXPECT_EQ(W.Calls["UpdateImageViews"], 1);
  EXPECT_EQ(W.UndoList.Current(), 0);
  // With commands not allowed, the click must do nothing: the item stays applied and BeginBusy
  // keeps its count of 2 from the two clicks before.
  W.Allowed = false;
  MenuEditionUndoClick(W.Ctx, false);
  EXPECT_EQ(W.UndoList.Current(), 0);
  EXPECT_EQ(W.Calls["BeginBusy"], 2);
  // The busy state ends also when the step fails.
  struct TFailing : TUndoBmpItem {
    TFailing() : TUndoBmpItem(nullptr, TRect(), nullptr) {}
    void Undo() override { throw EOutOfMemory("Out of memory"); }
  };
  W.Allowed = true;
  // Becomes the current item, so the next click reaches its Undo. EndBusy must then be at 3
  // although the step threw; otherwise the program would stay busy.
  W.UndoList.Add(std::make_unique<TFailing>());
  EXPECT_THROW(MenuEditionUndoClick(W.Ctx, true), EOutOfMemory);
  EXPECT_EQ(W.Calls["EndBusy"], 3);
}

// Each entry point has to put up with a document that has no layers: no crash and no item. The
// action is opened again at the end, to check that the steps in between left nothing behind.
TEST(UndoRoad, NoActiveWindowNoItem) {
  TUndoWindow W;  // a window with an empty document
  BeginUndoableAction(W.Ctx, ukImage, "x");
  UndoStep(W.Ctx);
  RedoStep(W.Ctx);
  CancelCommand(W.Ctx, true);
  MenuEditionUndoClick(W.Ctx, false);
  BeginUndoableAction(W.Ctx, ukImage, "x");
  EXPECT_EQ(W.UndoList.GetCount(), 0);
}

// Restarting a preview brings back the pixels but leaves the item and the remembered command in
// place. Cancelling brings back the pixels, removes the item and forgets the command, so that
// repeating cannot run a filter the user gave up.
TEST(UndoRoad, PreviewRestartKeepsTheItemAndCancelForgetsRepeat) {
  TWindow W;
  W.WorkRect = TRect(2, 1, 12, 7);
  const TBitmap Before(W.Layer(2).Image);
  RememberLastCommand(W.Ctx, "Flou", &W, 0, [](TEditContext&, const void*) {});
  BeginUndoableAction(W.Ctx, ukImage, "Flou gaussien");
  W.Invert(W.Layer(2).Image, W.WorkRect);
  RestoreFromSnapshot(W.Ctx);
  EXPECT_EQ(PixelsOf(W.Layer(2).Image), PixelsOf(Before));
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  W.Invert(W.Layer(2).Image, W.WorkRect);
  RestoreFromSnapshot(W.Ctx);  // the item's snapshot is kept: a second restart works as well
  EXPECT_EQ(PixelsOf(W.Layer(2).Image), PixelsOf(Before));
  EXPECT_TRUE(LastFilter().Handler);
  W.Invert(W.Layer(2).Image, W.WorkRect);
  CancelCommand(W.Ctx, true);
  EXPECT_EQ(PixelsOf(W.Layer(2).Image), PixelsOf(Before));
  EXPECT_EQ(W.UndoList.GetCount(), 0);
  EXPECT_FALSE(LastFilter().Handler);
  // The sender was the address of this test's window, which would point nowhere once the window is
  // gone.
  EXPECT_EQ(LastFilter().Sender, nullptr);
}
