/*
 * Exercises the layered document through its public calls: creating, duplicating, reordering,
 * merging and expanding layers, then picking and dragging them with simulated mouse and keyboard
 * input. The tests build a small document from solid or gradient bitmaps, run an operation, and
 * compare layer counts, positions, pixels and mask values with numbers worked out by hand. In the
 * masks 0 means opaque and 255 transparent, and an empty mask means fully opaque. The interactive
 * tests share one scene that turns image points into client points and logs the move
 * notifications, so both the order of stages and the resulting position can be checked.
 */
#include <gtest/gtest.h>

#include "LayeredFixtures.h"
#include "document/MyImageLayered.h"
#include "raster/pixels/RectUtils.h"

using namespace layered_test;

namespace {

// Reads one channel of the mask pixel, which is enough for the grey values tested here. X and Y
// count from the layer's own top left corner, not from the canvas.
int MaskAt(const TLayerItem& L, int X, int Y) { return L.Mask.GetPixel(X, Y) & 0xFF; }

// Records the layer-move stages with the position at each.
struct TMoveLog {
  // Stages and Positions grow together, so Positions[i] is where the active layer stood when
  // Stages[i] was sent.
  std::vector<int> Stages;
  std::vector<TPoint> Positions;
  // The handler keeps a pointer to this log, so the log must stay at the same address for as long
  // as the document can send moves. It reads the active layer, which therefore has to exist
  // whenever a stage is sent.
  void Attach(TMyImageLayered& Doc) {
    Doc.OnLayerMove = [this](TMyImageLayered& Sender, uint8_t Stage) {
      Stages.push_back(Stage);
      Positions.push_back(Sender.GetActiveLayer()->Position);
    };
  }
};

// Makes Caps Lock read as on for the lifetime of the object. Install is declared after On, so it
// registers the object only once On has its value, and it is destroyed first.
class TCapsLock : public TKeyboardState {
 public:
  bool CapsLockOn() override { return On; }
  bool On = true;
  TScopedKeyboardState Install{this};
};

// A 100 x 80 white background and a 20 x 10 blue layer at (30, 40), shown at
// zoom 1 with the image at the margin (8, 8), in layer-move mode.
struct TMoveScene : TShownDocument {
  // The log is attached once the layers exist, and the closing Paint gives the composed image its
  // first content, so later checks see what a drag repainted.
  TMoveScene() : TShownDocument(200, 160) {
    Doc.NewFromBitmap(Solid(100, 80, clWhite), nullptr, "fond");
    Doc.AddBitmapLayer(Solid(20, 10, clBlue), nullptr, "l", 100, TPoint(30, 40));
    Doc.SelectionMode = smMoveLayer;
    Log.Attach(Doc);
    Paint();
  }
  // Client point of an image point.
  static int SX(int X) { return X + 8; }
  static int SY(int Y) { return Y + 8; }
  void Press(int X, int Y, TShiftState Shift = {}) { Doc.MouseDown(mbLeft, Shift, SX(X), SY(Y)); }
  // The default shift state has the left button held, as during a drag. Tests of plain hovering
  // call Doc.MouseMove with an empty state instead.
  void Move(int X, int Y, TShiftState Shift = {ssLeft}) { Doc.MouseMove(Shift, SX(X), SY(Y)); }
  void Release(int X, int Y) { Doc.MouseUp(mbLeft, {}, SX(X), SY(Y)); }
  void Key(uint16_t K, TShiftState Shift = {}) { Doc.KeyDown(K, Shift); }
  void KeyUp(uint16_t K, TShiftState Shift = {}) { Doc.KeyUp(K, Shift); }
  // Reads layer 1 by index rather than the active layer, so the result stays the blue layer's
  // position even after another layer is selected.
  TPoint Position() const { return Doc.Layers.GetItem(1).Position; }
  TMoveLog Log;
};

}  // namespace

// --- creating layers ---

TEST(LayerOperations, NewDocumentsFromABitmap) {
  TMyImageLayered Doc;
  // This layer is there to be thrown away: the count of 1 below shows that NewFromBitmap replaces
  // the whole stack instead of adding to it.
  Doc.AddColorLayer(clRed, 50, "old", false);
  const TBitmap Mask = RampMask(12, 8);
  TBitmap Paletted = Gradient(12, 8, 3);
  // The source is given 8 bits per pixel so that the pf24bit check proves a conversion took place.
  Paletted.SetPixelFormat(pf8bit);
  Doc.NewFromBitmap(Paletted, &Mask, "fond");
  ASSERT_EQ(Doc.Layers.GetCount(), 1);
  const TLayerItem& B = Doc.Layers.GetItem(0);
  EXPECT_EQ(B.Image.PixelFormat(), pf24bit);
  EXPECT_EQ(B.Mask.PixelFormat(), pf24bit);
  EXPECT_EQ(B.Opacity, 100);
  EXPECT_EQ(B.Position, TPoint(0, 0));
  EXPECT_EQ(B.Name, "fond");
  EXPECT_EQ(Doc.ActiveIndex, 0);
  EXPECT_EQ(Doc.Picture.Width(), 12);
  EXPECT_EQ(Doc.Picture.Height(), 8);
  // From any picture: a key colour becomes the mask.
  TBitmap Keyed = Solid(6, 4, clRed);
  // A single lime pixel differs from the red around it. Declared as the key colour, it must come
  // out as mask 255 at (2, 1), while the red pixel at (0, 0) gets 0.
  Keyed.SetPixel(2, 1, clLime);
  Keyed.SetTransparentColor(clLime);
  Keyed.SetTransparent(true);
  Doc.NewFromImage(Keyed, "clé");
  ASSERT_EQ(Doc.Layers.GetCount(), 1);
  EXPECT_EQ(Doc.Picture.Width(), 6);
  EXPECT_EQ(MaskAt(Doc.Layers.GetItem(0), 2, 1), 255);
  EXPECT_EQ(MaskAt(Doc.Layers.GetItem(0), 0, 0), 0);
}

// The add calls return the index of the new layer. With the background at 0, the five additions
// return 1 to 5 in turn, and the last one ends up active.
TEST(LayerOperations, AddedLayersGoOnTopAndBecomeActive) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(10, 10, clWhite), nullptr, "fond");
  EXPECT_EQ(Doc.AddBitmapLayer(Solid(3, 3, clRed), nullptr, "b", 70, TPoint(1, 2)), 1);
  EXPECT_TRUE(Doc.Layers.GetItem(1).Mask.Empty());
  EXPECT_EQ(Doc.Layers.GetItem(1).Opacity, 70);
  TAdjustParams A;
  A.Contrast = 12;
  EXPECT_EQ(Doc.AddAdjustLayer(A, 40, "a"), 2);
  EXPECT_EQ(Doc.Layers.GetItem(2).Kind, lkAdjustment);
  EXPECT_EQ(Doc.Layers.GetItem(2).AdjustParams, A);
  EXPECT_EQ(Doc.AddColorLayer(clBlue, 30, "c", true), 3);
  EXPECT_EQ(Doc.Layers.GetItem(3).Kind, lkColorFill);
  EXPECT_EQ(Doc.Layers.GetItem(3).FillColor, clBlue);
  EXPECT_EQ(Doc.Layers.GetItem(3).FillInvert, 1);
  auto Data = std::make_unique<TTextData>();
  // The raw pointer is saved before the move so the test can tell that the layer took over this
  // very object rather than a copy.
  TTextData* Kept = Data.get();
  EXPECT_EQ(Doc.AddTextLayer(std::move(Data), "t"), 4);
  EXPECT_EQ(Doc.Layers.GetItem(4).Kind, lkText);
  EXPECT_EQ(Doc.Layers.GetItem(4).LayerData.get(), Kept);
  EXPECT_EQ(Doc.Layers.GetItem(4).Opacity, 0);  // the caller sets it
  EXPECT_EQ(Doc.AddLayerFromImage(Solid(2, 2, clLime), TPoint(4, 4), "i", 55), 5);
  EXPECT_EQ(Doc.Layers.GetItem(5).Position, TPoint(4, 4));
  EXPECT_EQ(Doc.ActiveIndex, 5);
}

// A duplicate keeps the source's pixels, mask, blend mode, opacity and position, but starts
// visible and unlocked under the new name.
TEST(LayerOperations, DuplicatingAHiddenLockedLayer) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(10, 10, clWhite), nullptr, "fond");
  const TBitmap Mask = RampMask(4, 3);
  Doc.AddBitmapLayer(Gradient(4, 3, 2), &Mask, "orig", 45, TPoint(3, 1));
  TLayerItem& Orig = Doc.Layers.GetItem(1);
  Orig.Visible = false;
  Orig.Locked = true;
  Orig.BlendMode = 5;
  Doc.AddColorLayer(clRed, 20, "c", false);
  // Three layers exist, so index 3 is just past the end and -1 just before the start. Both calls
  // return -1 and add nothing, which is why the next valid duplicate gets index 3.
  EXPECT_EQ(Doc.DuplicateLayer(3, "x"), -1);
  EXPECT_EQ(Doc.DuplicateLayer(-1, "x"), -1);
  // The copy of layer 1 goes to the top of the stack, above the colour layer at 2, not directly
  // above its source.
  EXPECT_EQ(Doc.DuplicateLayer(1, "copie"), 3);
  const TLayerItem& Copy = Doc.Layers.GetItem(3);
  EXPECT_TRUE(Copy.Visible);
  EXPECT_FALSE(Copy.Locked);
  EXPECT_EQ(Copy.Name, "copie");
  EXPECT_EQ(Copy.BlendMode, 5);
  EXPECT_EQ(Copy.Opacity, 45);
  EXPECT_EQ(Copy.Position, TPoint(3, 1));
  EXPECT_EQ(PixelsOf(Copy.Mask), PixelsOf(Mask));
  EXPECT_EQ(Doc.ActiveIndex, 3);
}

TEST(LayerOperations, InsertingABackgroundResizesTheCanvas) {
  TMyImageLayered Doc;
  // With no layers in the document the call does nothing, so the count stays 0.
  Doc.InsertBackground(Solid(5, 5, clRed), nullptr, "rien");
  EXPECT_EQ(Doc.Layers.GetCount(), 0);
  Doc.NewFromBitmap(Solid(10, 8, clWhite), nullptr, "fond");
  Doc.AddColorLayer(clRed, 20, "c", false);
  // The new bitmap goes in at index 0 and pushes the old background up to 1. The canvas takes its
  // size, growing from 10 x 8 to 30 x 20.
  Doc.InsertBackground(Solid(30, 20, clBlue), nullptr, "nouveau");
  ASSERT_EQ(Doc.Layers.GetCount(), 3);
  EXPECT_EQ(Doc.Layers.GetItem(0).Name, "nouveau");
  EXPECT_EQ(Doc.Layers.GetItem(1).Name, "fond");
  EXPECT_EQ(Doc.ActiveIndex, 0);
  EXPECT_EQ(Doc.Picture.Width(), 30);
  EXPECT_EQ(Doc.Picture.Height(), 20);
}

TEST(LayerOperations, DeletingTheBackgroundNeedsAPictureLayerAbove) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(20, 16, clWhite), nullptr, "fond");
  Doc.DeleteBackground();
  EXPECT_EQ(Doc.Layers.GetCount(), 1);  // never the last layer
  Doc.AddColorLayer(clRed, 20, "c", false);
  Doc.DeleteBackground();
  EXPECT_EQ(Doc.Layers.GetCount(), 2);  // a colour layer cannot carry the canvas
  EXPECT_EQ(Doc.Layers.GetItem(0).Name, "fond");
  // Moving the colour layer to the bottom is refused for the same reason as the deletion: it would
  // become the background.
  Doc.MoveLayer(1, 0);
  EXPECT_EQ(Doc.Layers.GetItem(0).Name, "fond");
  // A small picture layer becomes a canvas-sized background at (0, 0).
  TMyImageLayered Doc2;
  Doc2.NewFromBitmap(Solid(20, 16, clWhite), nullptr, "fond");
  Doc2.AddBitmapLayer(Solid(6, 4, clBlue), nullptr, "l", 80, TPoint(5, 7));
  Doc2.AddColorLayer(clRed, 20, "c", false);
  // The layer above takes over as background: its 6 x 4 pixels are drawn into a 20 x 16 bitmap at
  // (5, 7), and the position becomes (0, 0). Pixel (5, 7) is thus the first blue one and (4, 7) is
  // filler.
  Doc2.DeleteBackground();
  ASSERT_EQ(Doc2.Layers.GetCount(), 2);
  const TLayerItem& B = Doc2.Layers.GetItem(0);
  EXPECT_EQ(B.Name, "l");
  EXPECT_EQ(B.Position, TPoint(0, 0));
  EXPECT_EQ(B.Image.Width(), 20);
  EXPECT_EQ(B.Image.Height(), 16);
  EXPECT_EQ(B.Image.GetPixel(5, 7), clBlue);
  EXPECT_EQ(B.Image.GetPixel(4, 7), clWhite);
  EXPECT_TRUE(B.Mask.Empty());  // no mask: opaque white around
  EXPECT_EQ(Doc2.ActiveIndex, 0);
  EXPECT_EQ(Doc2.Picture.Width(), 20);
  // A masked layer reaching past the canvas is cut there, transparent around.
  TMyImageLayered Doc3;
  Doc3.NewFromBitmap(Solid(20, 16, clWhite), nullptr, "fond");
  const TBitmap Opaque = Solid(10, 10, clBlack);
  // The layer covers columns 15 to 24 and rows -3 to 6, of which columns 15 to 19 and rows 0 to 6
  // lie on the canvas. Pixel (19, 6) is the last one kept, while (14, 0) and (15, 7) sit just
  // outside and must be transparent.
  Doc3.AddBitmapLayer(Solid(10, 10, clBlue), &Opaque, "l", 100, TPoint(15, -3));
  Doc3.DeleteBackground();
  const TLayerItem& C = Doc3.Layers.GetItem(0);
  EXPECT_EQ(C.Image.Width(), 20);
  EXPECT_EQ(C.Image.GetPixel(15, 0), clBlue);
  EXPECT_EQ(C.Image.GetPixel(19, 6), clBlue);
  EXPECT_EQ(MaskAt(C, 19, 6), 0);
  EXPECT_EQ(MaskAt(C, 14, 0), 255);
  EXPECT_EQ(MaskAt(C, 15, 7), 255);
}

TEST(LayerOperations, MovingALayerToTheBottom) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(20, 16, clWhite), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(4, 4, clBlue), nullptr, "l", 100, TPoint(2, 3));
  Doc.AddColorLayer(clRed, 20, "c", false);
  // Index 0 is refused because a colour layer cannot be the background, and index 3 because three
  // layers end at 2. Neither attempt changes the order, so the next call still finds the colour
  // layer at 2.
  EXPECT_FALSE(Doc.MoveLayer(2, 0));
  EXPECT_FALSE(Doc.MoveLayer(2, 3));
  EXPECT_TRUE(Doc.MoveLayer(2, 1));
  EXPECT_EQ(Doc.Layers.GetItem(1).Name, "c");
  // Moving the background up gives layer 1's place at the bottom to a colour layer: refused.
  EXPECT_FALSE(Doc.MoveLayer(0, 2));
  // The order is now background, colour layer, picture layer. The picture layer may go to the
  // bottom, and it is expanded to the canvas on the way, so its old corner is found at (2, 3) in
  // the image.
  EXPECT_TRUE(Doc.MoveLayer(2, 0));
  EXPECT_EQ(Doc.Layers.GetItem(0).Name, "l");
  EXPECT_EQ(Doc.Layers.GetItem(0).Position, TPoint(0, 0));
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.Width(), 20);
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.GetPixel(2, 3), clBlue);
  EXPECT_EQ(Doc.Picture.Width(), 20);
}

// --- merging ---

TEST(LayerOperations, MergingAHiddenLayerDownOntoAPlainBackground) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Gradient(20, 16, 2), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(8, 8, clBlue), nullptr, "l", 100, TPoint(2, 2));
  Doc.GetActiveLayer()->Visible = false;
  // A hidden layer contributes no pixels but is still removed, so the background must match a
  // fresh copy of the same gradient exactly.
  Doc.MergeDown(false);
  ASSERT_EQ(Doc.Layers.GetCount(), 1);
  EXPECT_EQ(Doc.ActiveIndex, 0);
  EXPECT_EQ(PixelsOf(Doc.Layers.GetItem(0).Image), PixelsOf(Gradient(20, 16, 2)));
}

TEST(LayerOperations, MergeDownIsRefusedOnTheBackgroundAndOverNonPictureLayers) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(10, 10, clWhite), nullptr, "fond");
  Doc.AddColorLayer(clRed, 50, "c", false);
  Doc.AddBitmapLayer(Solid(2, 2, clBlue), nullptr, "l", 100, TPoint(0, 0));
  // The active layer is the picture at 2 and the one below it is a colour layer, which has no
  // pixels to merge into, so the stack stays as it was.
  Doc.MergeDown(false);
  EXPECT_EQ(Doc.Layers.GetCount(), 3);
  Doc.SetActiveIndex(0);
  Doc.MergeDown(false);
  EXPECT_EQ(Doc.Layers.GetCount(), 3);
  // A colour layer merges into the picture below within its mask.
  Doc.SetActiveIndex(1);
  Doc.MergeDown(false);
  ASSERT_EQ(Doc.Layers.GetCount(), 2);
  EXPECT_NE(Doc.Layers.GetItem(0).Image.GetPixel(5, 5), clWhite);
}

TEST(LayerOperations, MergingDownAShadowedLayer) {
  // Builds a document whose top layer has a hard shadow, optionally with an opaque white picture
  // layer between it and the background. The merges then differ only in the kind of the upper
  // layer and in what lies below it.
  auto Scene = [](bool OntoBackground, TLayerKind Kind, TBlockTextUpdater* Text) {
    (void)Text;
    auto Doc = std::make_unique<TMyImageLayered>();
    Doc->NewFromBitmap(Solid(40, 30, clWhite), nullptr, "fond");
    if (!OntoBackground) {
      const TBitmap Opaque = Solid(40, 30, clBlack);
      Doc->AddBitmapLayer(Solid(40, 30, clWhite), &Opaque, "dessous", 100, TPoint(0, 0));
    }
    if (Kind == lkBitmap) {
      Doc->AddBitmapLayer(Solid(6, 6, clBlue), nullptr, "l", 100, TPoint(10, 10));
    } else {
      const int t = Doc->AddTextLayer(std::make_unique<TTextData>(), "t");
      Doc->Layers.GetItem(t).Opacity = 100;
      Doc->Layers.GetItem(t).Position = TPoint(10, 10);
    }
    TShadowParams& S = Doc->GetActiveLayer()->ShadowParams;
    S.Enabled = 1;
    // An offset of 8 with no blur keeps the shadow clear of most of the layer. The layer starts at
    // (10, 10) and is 6 wide, so (12, 12) tests its own pixels and (20, 20) the shadow alone.
    S.DX = 8;
    S.DY = 8;
    S.Blur = 0;
    S.Opacity = 100;
    return Doc;
  };
  TBlockTextUpdater Text;
  // The shadow's own pixels land at (18..24, 18..24).
  {
    SCOPED_TRACE("picture onto a picture layer: baked first");
    auto Doc = Scene(false, lkBitmap, &Text);
    Doc->MergeDown(false);
    ASSERT_EQ(Doc->Layers.GetCount(), 2);
    const TLayerItem& R = Doc->Layers.GetItem(1);
    // The merged layer may start anywhere, so canvas points are turned into image points by
    // subtracting its position.
    EXPECT_EQ(R.Image.GetPixel(20 - R.Position.X, 20 - R.Position.Y), clBlack);
    EXPECT_EQ(R.Image.GetPixel(12 - R.Position.X, 12 - R.Position.Y), clBlue);
    EXPECT_FALSE(R.ShadowParams.Enabled);
  }
  {
    SCOPED_TRACE("picture onto the background: merged with the layer");
    auto Doc = Scene(true, lkBitmap, &Text);
    Doc->MergeDown(false);
    ASSERT_EQ(Doc->Layers.GetCount(), 1);
    EXPECT_EQ(Doc->Layers.GetItem(0).Image.GetPixel(20, 20), clBlack);
    EXPECT_EQ(Doc->Layers.GetItem(0).Image.GetPixel(12, 12), clBlue);
  }
  {
    SCOPED_TRACE("text onto a picture layer: the shadow is dropped");
    auto Doc = Scene(false, lkText, &Text);
    // The text layer has no pixels until something draws it, so this must come before the merge.
    // The result itself is not used.
    Doc->FlattenToPicture(false);  // draws the text layer
    Doc->MergeDown(false);
    ASSERT_EQ(Doc->Layers.GetCount(), 2);
    const TLayerItem& R = Doc->Layers.GetItem(1);
    EXPECT_EQ(R.Image.GetPixel(20 - R.Position.X, 20 - R.Position.Y), clWhite);
    EXPECT_EQ(R.Image.GetPixel(12 - R.Position.X, 12 - R.Position.Y), RGB(60, 120, 200));
  }
}

// The merged bitmap covers the smallest rectangle that holds both layers. The lower one spans
// columns 2 to 5 and rows 3 to 6, the upper one columns 8 to 10 and rows 5 to 7, which gives 9 x 5
// pixels at (2, 3).
TEST(LayerOperations, MergingIntoTheUnionOfBothLayers) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(40, 30, clWhite), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(4, 4, clRed), nullptr, "dessous", 50, TPoint(2, 3));
  Doc.GetActiveLayer()->BlendMode = 4;
  TBitmap Half = Solid(3, 3, clBlack);
  Half.SetPixel(2, 2, clWhite);
  Doc.AddBitmapLayer(Solid(3, 3, clBlue), &Half, "dessus", 100, TPoint(8, 5));
  // Both references are taken after the last layer has been added, so no later insertion can
  // disturb them.
  TLayerItem& Upper = Doc.Layers.GetItem(2);
  TLayerItem& Lower = Doc.Layers.GetItem(1);
  Doc.MergeLayerInto(Upper, Lower, false, false);
  EXPECT_EQ(Lower.Kind, lkBitmap);
  EXPECT_EQ(Lower.Position, TPoint(2, 3));
  EXPECT_EQ(Lower.Image.Width(), 9);
  EXPECT_EQ(Lower.Image.Height(), 5);
  // The 50 percent opacity now sits in the mask, so the layer's own value goes to 100. Leaving it
  // at 50 would fade the pixels twice.
  EXPECT_EQ(Lower.Opacity, 100);
  EXPECT_EQ(Lower.BlendMode, 4);  // its own blend mode stays
  // Image point (5, 0) is canvas point (7, 3), to the right of the lower layer and above the upper
  // one. Likewise (8, 4) is canvas point (10, 7), the white pixel of the upper mask.
  EXPECT_EQ(MaskAt(Lower, 5, 0), 255);  // between the two: transparent
  EXPECT_EQ(MaskAt(Lower, 8, 4), 255);  // the upper layer's transparent pixel
  EXPECT_EQ(Lower.Image.GetPixel(6, 2), clBlue);
  EXPECT_EQ(MaskAt(Lower, 6, 2), 0);
  // The lower layer went in at its opacity: half covered.
  EXPECT_GT(MaskAt(Lower, 0, 0), 100);
  EXPECT_LT(MaskAt(Lower, 0, 0), 155);
  EXPECT_EQ(Upper.Image.Width(), 3);  // the source is untouched
  // With trimming, into the source.
  TMyImageLayered Doc2;
  Doc2.NewFromBitmap(Solid(40, 30, clWhite), nullptr, "fond");
  const TBitmap Clear = Solid(6, 6, clWhite);
  Doc2.AddBitmapLayer(Solid(6, 6, clRed), &Clear, "vide", 100, TPoint(0, 0));
  Doc2.AddBitmapLayer(Solid(2, 2, clBlue), nullptr, "petit", 100, TPoint(10, 10));
  TLayerItem& Small = Doc2.Layers.GetItem(2);
  // The lower layer is entirely transparent, so trimming leaves only the 2 x 2 blue square at (10,
  // 10). Without it the union would be 12 x 12 from (0, 0). The result goes into the first
  // argument, and the other layer keeps its 6 pixels of width.
  Doc2.MergeLayerInto(Small, Doc2.Layers.GetItem(1), true, true);
  EXPECT_EQ(Small.Position, TPoint(10, 10));
  EXPECT_EQ(Small.Image.Width(), 2);
  EXPECT_EQ(Doc2.Layers.GetItem(1).Image.Width(), 6);
}

// The background starts fully transparent. Merging must clear the mask where the blue layer lands,
// columns and rows 3 to 6, or the new pixels would stay invisible; elsewhere the mask keeps 255.
TEST(LayerOperations, MergingIntoAMaskedBackgroundRecordsCoverage) {
  TMyImageLayered Doc;
  const TBitmap Clear = Solid(20, 20, clWhite);
  Doc.NewFromBitmap(Solid(20, 20, clRed), &Clear, "fond");
  Doc.AddBitmapLayer(Solid(4, 4, clBlue), nullptr, "l", 100, TPoint(3, 3));
  Doc.MergeDown(false);
  const TLayerItem& B = Doc.Layers.GetItem(0);
  EXPECT_EQ(B.Image.GetPixel(4, 4), clBlue);
  EXPECT_EQ(MaskAt(B, 4, 4), 0);
  EXPECT_EQ(MaskAt(B, 10, 10), 255);
}

TEST(LayerOperations, AnAdjustmentLayerMergesIntoTheWholePictureBelow) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(20, 20, clWhite), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(4, 4, RGB(100, 100, 100)), nullptr, "l", 100, TPoint(3, 3));
  TAdjustParams A;
  A.Brightness = -50;
  Doc.AddAdjustLayer(A, 100, "a");
  Doc.MergeDown(false);
  ASSERT_EQ(Doc.Layers.GetCount(), 2);
  // The grey value was 100, so any lower value shows that the adjustment was applied to the layer.
  // The background is not the layer directly below and stays pure white.
  EXPECT_LT(Doc.Layers.GetItem(1).Image.GetPixel(0, 0) & 0xFF, 100);
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.GetPixel(0, 0), clWhite);
}

TEST(LayerOperations, FlattenShadowIntoBakesPictureLayersOnly) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(40, 30, clWhite), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(5, 5, clBlue), nullptr, "l", 40, TPoint(10, 10));
  TLayerItem& L = *Doc.GetActiveLayer();
  L.ShadowParams.Enabled = 1;
  L.ShadowParams.DX = 6;
  L.ShadowParams.DY = 6;
  L.ShadowParams.Blur = 0;
  L.ShadowParams.Opacity = 100;
  L.ShadowParams.Color = RGB(0, 90, 0);
  Doc.FlattenShadowInto(L);
  EXPECT_FALSE(L.ShadowParams.Enabled);
  EXPECT_EQ(L.Opacity, 40);  // restored
  EXPECT_EQ(L.Position, TPoint(10, 10));
  // The 5 x 5 layer and its shadow, shifted by 6, span 0 to 10 in each direction, hence 11. Pixel
  // (8, 8) belongs to the shadow alone, and (8, 1) lies in the corner that neither covers.
  EXPECT_EQ(L.Image.Width(), 11);
  EXPECT_EQ(L.Image.GetPixel(8, 8), RGB(0, 90, 0));
  // The shadow pixel is fully opaque although the layer's opacity is 40: the opacity stays a layer
  // setting and is not multiplied into the mask.
  EXPECT_EQ(MaskAt(L, 8, 8), 0);
  EXPECT_EQ(L.Image.GetPixel(1, 1), clBlue);
  EXPECT_EQ(MaskAt(L, 8, 1), 255);
  // A text layer keeps its shadow as a setting.
  TBlockTextUpdater Text;
  const int t = Doc.AddTextLayer(std::make_unique<TTextData>(), "t");
  TLayerItem& T = Doc.Layers.GetItem(t);
  T.ShadowParams.Enabled = 1;
  Doc.FlattenShadowInto(T);
  EXPECT_TRUE(T.ShadowParams.Enabled);
  EXPECT_TRUE(T.Image.Empty());
}

TEST(LayerOperations, MergeAllKeepingHiddenLayers) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(20, 20, clWhite), nullptr, "fond");
  Doc.Layers.GetItem(0).Opacity = 80;
  Doc.Layers.GetItem(0).BlendMode = 3;
  Doc.AddBitmapLayer(Solid(4, 4, clRed), nullptr, "caché", 100, TPoint(1, 1));
  Doc.GetActiveLayer()->Visible = false;
  Doc.AddBitmapLayer(Solid(4, 4, clBlue), nullptr, "visible", 100, TPoint(10, 10));
  // Keeping hidden layers merges the visible ones into the background and leaves the hidden layer
  // above it, now at index 1.
  Doc.MergeAll(true);
  ASSERT_EQ(Doc.Layers.GetCount(), 2);
  EXPECT_EQ(Doc.Layers.GetItem(1).Name, "caché");
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.GetPixel(11, 11), clBlue);
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.GetPixel(2, 2), clWhite);
  // The background's opacity and blend mode survive as settings. Pixel (11, 11) is pure blue, so
  // the 80 percent was not applied to the merged pixels as well.
  EXPECT_EQ(Doc.Layers.GetItem(0).Opacity, 80);
  EXPECT_EQ(Doc.Layers.GetItem(0).BlendMode, 3);
  EXPECT_EQ(Doc.ActiveIndex, 0);
  // Without keeping hidden layers, the hidden one is dropped and not drawn: (2, 2) lies inside its
  // red square and stays white.
  Doc.MergeAll(false);
  EXPECT_EQ(Doc.Layers.GetCount(), 1);
  EXPECT_EQ(Doc.Layers.GetItem(0).Image.GetPixel(2, 2), clWhite);
}

TEST(LayerOperations, MergeAllOverAHiddenBackground) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(20, 20, clRed), nullptr, "fond");
  Doc.Layers.GetItem(0).Visible = false;
  Doc.AddBitmapLayer(Solid(4, 4, clBlue), nullptr, "l", 100, TPoint(10, 10));
  Doc.MergeAll(false);
  const TLayerItem& B = Doc.Layers.GetItem(0);
  EXPECT_TRUE(B.Visible);
  EXPECT_EQ(MaskAt(B, 2, 2), 255);  // what was hidden is now transparent
  EXPECT_EQ(MaskAt(B, 11, 11), 0);
  EXPECT_EQ(B.Image.GetPixel(11, 11), clBlue);
  TMyImageLayered One;
  One.NewFromBitmap(Solid(5, 5, clRed), nullptr, "fond");
  One.Layers.GetItem(0).Visible = false;
  One.MergeAll(false);
  EXPECT_FALSE(One.Layers.GetItem(0).Visible);  // fewer than two layers: nothing
}

// The layer grows to hold its old bounds plus the part of the requested rectangle that lies on the
// canvas. The call returns false when there is nothing to add, as for a background that already
// fills the canvas.
TEST(LayerOperations, ExpandLayerToCanvas) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(30, 20, clWhite), nullptr, "fond");
  EXPECT_FALSE(Doc.ExpandLayerToCanvas(Doc.Layers.GetItem(0), TRect(0, 0, 30, 20)));
  Doc.AddBitmapLayer(Solid(6, 4, clBlue), nullptr, "l", 100, TPoint(5, 6));
  TLayerItem& L = *Doc.GetActiveLayer();
  EXPECT_FALSE(Doc.ExpandLayerToCanvas(L, TRect(6, 6, 8, 8)));
  // Clipped to the 30 x 20 canvas, the request becomes (0, 2, 20, 20), which already contains the
  // layer. The layer's corner at (5, 6) therefore moves to image point (5, 4).
  EXPECT_TRUE(Doc.ExpandLayerToCanvas(L, TRect(-10, 2, 20, 100)));
  EXPECT_EQ(L.GetBounds(), TRect(0, 2, 20, 20));
  EXPECT_EQ(L.Image.GetPixel(5, 4), clBlue);
  EXPECT_EQ(L.Image.GetPixel(4, 4), clWhite);
  EXPECT_TRUE(L.Mask.Empty());
  const TBitmap Opaque = Solid(2, 2, clBlack);
  // One row of this layer lies above the canvas. Growing never cuts existing pixels, so the bounds
  // start at -1 and the old pixel at (29, -1) is found at image point (29, 0).
  Doc.AddBitmapLayer(Solid(2, 2, clRed), &Opaque, "m", 100, TPoint(28, -1));
  TLayerItem& M = *Doc.GetActiveLayer();
  EXPECT_TRUE(Doc.ExpandLayerToCanvas(M, TRect(0, 0, 30, 20)));
  EXPECT_EQ(M.GetBounds(), TRect(0, -1, 30, 20));
  EXPECT_EQ(MaskAt(M, 0, 5), 255);
  EXPECT_EQ(MaskAt(M, 29, 0), 0);
}

// --- picking ---

TEST(LayerOperations, PickingTheTopmostLayerUnderTheMouse) {
  TMoveScene S;
  // The hole at (3, 3) is canvas point (33, 43), where the blue layer lies directly underneath.
  // That is the point that separates picking by bounds from picking by opaque pixels.
  TBitmap Holed = Solid(20, 10, clBlack);
  Holed.SetPixel(3, 3, clWhite);
  S.Doc.AddBitmapLayer(Solid(20, 10, clRed), &Holed, "dessus", 0, TPoint(30, 40));
  S.Doc.AddColorLayer(clGreen, 50, "c", false);
  S.Doc.AddBitmapLayer(Solid(5, 5, clRed), nullptr, "caché", 100, TPoint(30, 40));
  S.Doc.GetActiveLayer()->Visible = false;
  auto Name = [&](int x, int y) {
    const TLayerItem* L = S.Doc.LayerAtPoint(S.SX(x), S.SY(y));
    return L ? L->Name : std::string("nil");
  };
  EXPECT_EQ(Name(31, 41), "dessus");  // opacity 0 is picked; hidden and colour layers are not
  EXPECT_EQ(Name(33, 43), "dessus");
  S.Doc.PickOpaqueOnly = true;
  EXPECT_EQ(Name(33, 43), "l");
  EXPECT_EQ(Name(60, 60), "fond");
  // Column 120 is past the 100 pixel wide image though still inside the view, so no layer is
  // found, not even the background.
  EXPECT_EQ(Name(120, 10), "nil");
  TLayerItem* Picked = nullptr;
  S.Doc.OnLayerPicked = [&](TMyImageLayered&, TLayerItem* Item) { Picked = Item; };
  // Picking makes the layer active and also reports it through the event; the address check shows
  // that the event passes the document's own item.
  S.Doc.PickLayerAt(S.SX(33), S.SY(43));
  EXPECT_EQ(Picked, &S.Doc.Layers.GetItem(1));
  EXPECT_EQ(S.Doc.ActiveIndex, 1);
}

TEST(LayerOperations, WhenTheActiveLayerCanMove) {
  TMoveScene S;
  // With the last argument false the point is ignored: client point (0, 0) is in the margin,
  // outside the image. With true it must lie within the layer, whose last column is 49, so 50
  // fails.
  EXPECT_TRUE(S.Doc.CanMoveLayerAt(0, 0, false));
  EXPECT_TRUE(S.Doc.CanMoveLayerAt(S.SX(30), S.SY(40), true));
  EXPECT_FALSE(S.Doc.CanMoveLayerAt(S.SX(50), S.SY(40), true));
  TLayerItem& L = S.Doc.Layers.GetItem(1);
  struct Case {
    const char* name;
    void (*change)(TMyImageLayered&, TLayerItem&);
  };
  const Case cases[] = {
      {"another mode", [](TMyImageLayered& D, TLayerItem&) { D.SelectionMode = smShape; }},
      {"background", [](TMyImageLayered& D, TLayerItem&) { D.SetActiveIndex(0); }},
      {"hidden", [](TMyImageLayered&, TLayerItem& L) { L.Visible = false; }},
      {"locked", [](TMyImageLayered&, TLayerItem& L) { L.Locked = true; }},
      {"colour layer", [](TMyImageLayered&, TLayerItem& L) { L.Kind = lkColorFill; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(S.Doc, L);
    EXPECT_FALSE(S.Doc.CanMoveLayerAt(S.SX(31), S.SY(41), false));
    // Every property a case may have changed is put back, so each case fails for its own reason
    // and not because of the one before.
    S.Doc.SelectionMode = smMoveLayer;
    S.Doc.SetActiveIndex(1);
    L.Visible = true;
    L.Locked = false;
    L.Kind = lkBitmap;
  }
  // A transparent pixel counts only when picking opaque pixels automatically.
  L.Mask = Solid(20, 10, clWhite);
  // By default the layer's rectangle is enough, so a fully transparent layer can still be grabbed.
  // Once both picking options are set, the same point no longer counts.
  EXPECT_TRUE(S.Doc.CanMoveLayerAt(S.SX(31), S.SY(41), true));
  S.Doc.AutoSelectLayer = S.Doc.PickOpaqueOnly = true;
  EXPECT_FALSE(S.Doc.CanMoveLayerAt(S.SX(31), S.SY(41), true));
  // The cursor follows.
  L.Mask.Clear();
  S.Doc.MouseMove({}, S.SX(31), S.SY(41));
  EXPECT_EQ(S.Host.Shown, crSizeAll);
  S.Doc.MouseMove({}, S.SX(80), S.SY(70));
  EXPECT_EQ(S.Host.Shown, crDefault);
}

// --- moving ---

TEST(LayerMoving, APressAndReleaseWithoutMovingSendsNothing) {
  TMoveScene S;
  S.Press(35, 45);
  // The state is 1 once the button is down, 2 from the first movement and 0 when idle. No stage is
  // sent at 1, so a plain click leaves the log empty.
  EXPECT_EQ(S.Doc.LayerMoveState, 1);
  S.Release(35, 45);
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
  EXPECT_TRUE(S.Log.Stages.empty());
  EXPECT_EQ(S.Position(), TPoint(30, 40));
}

// The first movement sends stage 0 and later ones send 1. Release sends 3 if the position has
// changed since the press, and then 2 to end the drag.
TEST(LayerMoving, DragStages) {
  TMoveScene S;
  S.Press(35, 45);
  S.Move(36, 45);
  EXPECT_EQ(S.Doc.LayerMoveState, 2);
  EXPECT_EQ(S.Log.Stages, (std::vector<int>{0}));
  S.Move(40, 50);
  S.Move(45, 47);
  // Positions follow the total distance from the press, not the last step: from (35, 45) to (45,
  // 47) is (10, 2), added to the start at (30, 40).
  EXPECT_EQ(S.Position(), TPoint(40, 42));
  S.Release(45, 47);
  EXPECT_EQ(S.Log.Stages, (std::vector<int>{0, 1, 1, 3, 2}));
  EXPECT_EQ(S.Log.Positions[1], TPoint(35, 45));
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
  // The layer was repainted at its new place.
  EXPECT_EQ(S.Composed(41, 43), clBlue);
  EXPECT_EQ(S.Composed(31, 41), clWhite);
  // Back to the start before release: no stage 3.
  S.Log = {};
  S.Log.Attach(S.Doc);
  S.Press(41, 43);
  S.Move(50, 50);
  S.Move(41, 43);
  S.Release(41, 43);
  EXPECT_EQ(S.Log.Stages, (std::vector<int>{0, 1, 2}));
}

TEST(LayerMoving, ShiftKeepsTheDominantAxis) {
  TMoveScene S;
  S.Press(35, 45);
  S.Move(36, 45);
  S.Move(45, 48, {ssLeft, ssShift});  // 10 across, 3 down: horizontal
  EXPECT_EQ(S.Position(), TPoint(40, 40));
  S.Move(40, 51, {ssLeft, ssShift});  // 5 across, 6 down: vertical
  EXPECT_EQ(S.Position(), TPoint(30, 46));
  S.Move(41, 51, {ssLeft, ssShift});  // equal distances: vertical
  EXPECT_EQ(S.Position(), TPoint(30, 46));
  // Releasing Shift frees the axis at once, without a mouse move.
  S.KeyUp(VK_SHIFT, {});
  // The last mouse point is remembered: (41, 51) is 6 across and 6 down from the press, so without
  // the constraint the layer goes to (36, 46).
  EXPECT_EQ(S.Position(), TPoint(36, 46));
  // Pressing it again constrains at once.
  S.Key(VK_SHIFT, {ssShift});
  EXPECT_EQ(S.Position(), TPoint(30, 46));
  S.Release(41, 51);
}

TEST(LayerMoving, EscapeRestoresTheStartAndEndsTheDrag) {
  TMoveScene S;
  S.Press(35, 45);
  S.Move(36, 45);
  S.Move(60, 60);
  EXPECT_EQ(S.Position(), TPoint(55, 55));
  S.Log = {};
  S.Log.Attach(S.Doc);
  S.Key(VK_ESCAPE);
  // Escape first reports the move back to the start as stage 1 and then ends with 2. Stage 3 is
  // not sent because nothing has changed, and the later button release adds nothing.
  EXPECT_EQ(S.Log.Stages, (std::vector<int>{1, 2}));
  EXPECT_EQ(S.Log.Positions[0], TPoint(30, 40));
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
  S.Release(60, 60);
  EXPECT_EQ(S.Log.Stages.size(), 2u);
  EXPECT_EQ(S.Position(), TPoint(30, 40));
}

TEST(LayerMoving, AGridAlignsTheLayerTowardZero) {
  TMoveScene S;
  S.Doc.GridAlign = true;
  // Coordinates are cut to a multiple of 16 toward zero, so 55 and 61 both give 48, while -25
  // gives -16 and not -32.
  S.Doc.GridWidth = 16;
  S.Press(35, 45);
  S.Move(36, 45);
  S.Move(60, 66);
  EXPECT_EQ(S.Position(), TPoint(48, 48));  // (55, 61)
  S.Move(5, 10);
  EXPECT_EQ(S.Position(), TPoint(0, 0));  // (0, 5)
  S.Move(-20, 1);  // (-25, -4): toward zero
  EXPECT_EQ(S.Position(), TPoint(-16, 0));
  S.Release(-20, 1);
  EXPECT_EQ(S.Position().X % 16, 0);
}

TEST(LayerMoving, ArrowKeysNudgeTheLayer) {
  TMoveScene S;
  // Scrolling by keys is switched off first so that the arrows act on the layer.
  S.Doc.KeyScroll = false;
  S.Key(VK_RIGHT);
  EXPECT_EQ(S.Position(), TPoint(31, 40));
  // Shift makes the step 8 pixels instead of 1, and so does Caps Lock in the block below. A nudge
  // is complete in itself, so it sends stage 3 alone.
  S.Key(VK_UP, {ssShift});
  EXPECT_EQ(S.Position(), TPoint(31, 32));
  {
    TCapsLock Caps;
    S.Key(VK_LEFT);
    EXPECT_EQ(S.Position(), TPoint(23, 32));
  }
  S.Key(VK_DOWN);
  EXPECT_EQ(S.Position(), TPoint(23, 33));
  EXPECT_EQ(S.Log.Stages, (std::vector<int>{3, 3, 3, 3}));
  // Not on the background, nor outside the layer-move mode.
  S.Doc.SelectionMode = smShape;
  S.Key(VK_DOWN);
  EXPECT_EQ(S.Position(), TPoint(23, 33));
}

TEST(LayerMoving, TheShadowWaitsForTheEndOfTheDrag) {
  TMoveScene S;
  TShadowParams& P = S.Doc.Layers.GetItem(1).ShadowParams;
  P.Enabled = 1;
  P.DX = 10;
  P.DY = 10;
  P.Blur = 0;
  P.Opacity = 100;
  S.Paint();
  EXPECT_EQ(S.Composed(45, 52), clBlack);
  S.Press(35, 45);
  S.Move(36, 45);
  S.Move(37, 45);
  // The layer has moved 2 pixels right, so its shadow would cover columns 42 to 61. Point (47, 52)
  // lies inside both the old and the new shadow, so white here means that neither is drawn.
  EXPECT_EQ(S.Composed(47, 52), clWhite);  // dragging: no shadow
  S.Release(37, 45);
  EXPECT_EQ(S.Log.Stages.back(), 2);
  EXPECT_EQ(S.Composed(47, 52), clBlack);
}

TEST(LayerMoving, AutoSelectPicksBeforeThePress) {
  TMoveScene S;
  S.Doc.AutoSelectLayer = true;
  S.Doc.AddBitmapLayer(Solid(10, 10, clRed), nullptr, "autre", 100, TPoint(70, 10));
  // The blue layer is made active again so that the change to index 2 can only come from the
  // press.
  S.Doc.SetActiveIndex(1);
  S.Press(75, 15);
  EXPECT_EQ(S.Doc.ActiveIndex, 2);
  EXPECT_EQ(S.Doc.LayerMoveState, 1);
  S.Release(75, 15);
  // A press on the background picks it, and the background never moves.
  S.Press(5, 5);
  EXPECT_EQ(S.Doc.ActiveIndex, 0);
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
  // Right button and double clicks do not start a move.
  S.Doc.MouseDown(mbRight, {}, S.SX(75), S.SY(15));
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
  S.Doc.MouseDown(mbLeft, {ssDouble}, S.SX(75), S.SY(15));
  EXPECT_EQ(S.Doc.LayerMoveState, 0);
}
