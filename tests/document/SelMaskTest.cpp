/*
 * Checks selection masks and what is built on them: restoring pixels outside the selection after a
 * command, combining, inverting and bordering selections, stroking them, and taking them as
 * patterns. Most checks probe single pixels on either side of an edge. Polarity differs between
 * the masks: the region functions take it as a flag, and a restore mask is white where the
 * command's result stays. Layer and canvas coordinates differ once a layer is offset, so several
 * tests place one away from the origin.
 */
#include "document/SelMask.h"

#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "document/SelectionControl.h"
#include "document/PatternFiles.h"

using namespace undo_test;

namespace {

// Two greys far apart: a pixel at 50 was restored, one at 250 keeps the command's result, and a
// value in between was blended.
constexpr uint8_t Snapshot = 50, Result = 250;

// A W x H background in an active window with a live selection on it.
struct TSelWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  explicit TSelWindow(int W = 100, int H = 80, TColor C = RGB(Snapshot, Snapshot, Snapshot)) {
    Navigator.NewFromBitmap(Solid(W, H, C), nullptr, "#0");
    Doc.ColorCount = 16777216;
    // Covers the whole canvas; tests that need the selection's bounds here set them themselves.
    WorkRect = TRect(0, 0, W, H);
  }
  TLayerItem& Layer() { return *Doc.GetActiveLayer(); }
  // The defaults apply on each call, so selecting again also clears the inversion and shows the
  // selection.
  void Select(TMyShape Shape, TRect R, bool Inverted = false, bool Visible = true) {
    Sel.SetShape(Shape);
    Sel.SetSelectionRect(R);
    Sel.SetInverted(Inverted);
    Sel.SetVisible(Visible);
  }
  // A command that turns the whole layer to the result grey.
  void RunCommand() {
    // Must come before the fill, because the snapshot taken here is what the restore functions
    // read back.
    BeginUndoableAction(Ctx, ukImage, "Commande");
    Layer().Image.FillColor(RGB(Result, Result, Result));
  }
  // Reads the lowest byte, which is red; for the greys used here it equals the other channels.
  int Value(int X, int Y) { return int(Layer().Image.GetPixel(X, Y) & 0xFF); }
};

int At(const TBitmap& B, int X, int Y) { return int(B.GetPixel(X, Y) & 0xFF); }

}  // namespace

TEST(SelMask, IsSelectionActive) {
  TSelWindow W;
  W.Select(ssRect, TRect(10, 10, 50, 40));
  // A plain rectangle counts only when the second argument is true. Inverted or of another shape
  // it counts with false as well, and hidden it does not count at all.
  EXPECT_FALSE(IsSelectionActive(W.Ctx, false));
  EXPECT_TRUE(IsSelectionActive(W.Ctx, true));
  W.Sel.SetInverted(true);
  EXPECT_TRUE(IsSelectionActive(W.Ctx, false));
  W.Select(ssEllipse, TRect(10, 10, 50, 40));
  EXPECT_TRUE(IsSelectionActive(W.Ctx, false));
  W.Sel.SetVisible(false);
  EXPECT_FALSE(IsSelectionActive(W.Ctx, true));
}

TEST(SelMask, MaskPolarities) {
  TSelWindow W;
  // Selected inverted, so the checks below can tell masks that follow the flag from those that do
  // not.
  W.Select(ssRect, TRect(10, 10, 50, 40), true);
  // The four region masks ignore the inverted flag.
  auto White = LayerSelectionMask(W.Ctx, true, false), Black = CanvasSelectionMask(W.Ctx, false, false);
  ASSERT_TRUE(White && Black);
  EXPECT_EQ(At(*White, 20, 20), 255);
  EXPECT_EQ(At(*White, 5, 5), 0);
  EXPECT_EQ(At(*Black, 20, 20), 0);
  EXPECT_EQ(At(*Black, 5, 5), 255);
  // The restore mask applies it: selected is white.
  auto Restore = SelectionMask(W.Ctx, smmPlain);
  // The rectangle is inverted, so its inside is unselected and gets 0, while (5, 5) outside counts
  // as selected.
  EXPECT_EQ(At(*Restore, 20, 20), 0);
  EXPECT_EQ(At(*Restore, 5, 5), 255);
  // A rectangle that misses the layer gives none.
  EXPECT_EQ(SelectionMaskForRect(W.Ctx, TRect(200, 200, 300, 300), true, false), nullptr);
  auto Part = SelectionMaskForRect(W.Ctx, TRect(5, 5, 15, 15), true, false);
  ASSERT_TRUE(Part);
  // The mask has the size of the requested rectangle, 15 - 5 = 10, and its own origin: (0, 0) is
  // canvas (5, 5) outside the selection, (9, 9) is (14, 14) inside.
  EXPECT_EQ(Part->Width(), 10);
  EXPECT_EQ(At(*Part, 0, 0), 0);
  EXPECT_EQ(At(*Part, 9, 9), 255);
}

TEST(SelMask, RestoreTable) {
  // Kept means the command's grey, Restored the snapshot's, and Between a blend of the two.
  enum TExpect { Kept, Restored, Between };
  struct TProbe {
    int X, Y;
    TExpect E;
  };
  struct TCase {
    const char* Name;
    TMyShape Shape;
    int Mode;
    bool Inverted;
    int Smoothing;  // 0 "Aucun", 1 "Lisser", 2 "Contour progressif"
    int Colours;
    bool Visible;
    std::vector<TProbe> Probes;
    // True demands that no blended pixel exists, false that at least one does.
    bool TwoLevels;  // no pixel between snapshot and result
  };
  // The probes are placed around this rectangle: (2, 2) is outside it, (11, 40) and (18, 40) are 1
  // and 8 pixels in from its left edge, and (11, 11) is inside it but outside the inscribed
  // ellipse.
  const TRect S(10, 10, 90, 70);
  const TCase Cases[] = {
      {"plain rectangle needs no mask", ssRect, 0, false, 1, 16777216, true, {{50, 40, Kept}, {2, 2, Kept}}, true},
      {"antialiased rectangle is plain", ssRect, 2, false, 1, 16777216, true, {{2, 2, Kept}}, true},
      {"mode 1 with Lisser", ssRect, 1, false, 1, 16777216, true, {{2, 2, Kept}}, true},
      {"progressive rectangle", ssRect, 1, false, 2, 16777216, true,
       {{50, 40, Kept}, {2, 2, Restored}, {11, 40, Between}, {18, 40, Between}}, false},
      {"progressive rectangle, 256 colours", ssRect, 1, false, 2, 256, true, {{2, 2, Kept}}, true},
      {"inverted rectangle", ssRect, 0, true, 1, 16777216, true, {{50, 40, Restored}, {2, 2, Kept}}, true},
      {"plain ellipse", ssEllipse, 0, false, 1, 16777216, true, {{50, 40, Kept}, {11, 11, Restored}}, true},
      {"antialiased ellipse", ssEllipse, 2, false, 1, 16777216, true, {{50, 40, Kept}, {11, 11, Restored}}, false},
      {"antialiased ellipse, 256 colours", ssEllipse, 2, false, 1, 256, true, {{50, 40, Kept}}, true},
      {"antialiased ellipse, Aucun", ssEllipse, 2, false, 0, 16777216, true, {{50, 40, Kept}}, true},
      {"inverted ellipse", ssEllipse, 0, true, 1, 16777216, true, {{50, 40, Restored}, {11, 11, Kept}}, true},
      {"hidden ellipse", ssEllipse, 0, false, 1, 16777216, false, {{11, 11, Kept}}, true},
      {"progressive ellipse", ssEllipse, 1, false, 2, 16777216, true, {{50, 40, Kept}, {2, 2, Restored}}, false},
  };
  for (const TCase& C : Cases) {
    TSelWindow W;
    W.Smoothing = C.Smoothing;
    W.Doc.ColorCount = C.Colours;
    // Smoothing, colour count and selection are in place before the restore, which chooses from
    // them between no mask, a hard one and a soft one.
    W.Select(C.Shape, S, C.Inverted, C.Visible);
    W.RunCommand();
    RestoreOutsideSelection(W.Ctx, C.Mode);
    for (const TProbe& P : C.Probes) {
      const int V = W.Value(P.X, P.Y);
      if (P.E == Kept) EXPECT_EQ(V, Result) << C.Name << " at " << P.X << "," << P.Y;
      if (P.E == Restored) EXPECT_EQ(V, Snapshot) << C.Name << " at " << P.X << "," << P.Y;
      if (P.E == Between) EXPECT_TRUE(V > Snapshot && V < Result) << C.Name << " at " << P.X << "," << P.Y << ": " << V;
    }
    // The probes touch a few points; this scan covers the whole 100 x 80 layer, so a stray soft
    // edge elsewhere is found as well.
    bool Intermediate = false;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) Intermediate |= W.Value(x, y) != Snapshot && W.Value(x, y) != Result;
    EXPECT_EQ(Intermediate, !C.TwoLevels) << C.Name;
  }
}

// A live preview restores on one context change after change: each time
// the same pixels as a restore through a mask made anew, the selection's
// mask painted again into the context's buffer, also after the selection
// changed between two changes.
TEST(SelMask, RestoresOnOneContextRepaintTheKeptMask) {
  struct TCase {
    const char* Name;
    TMyShape Shape;
    int Smoothing;
    bool Inverted;
  } Cases[] = {{"antialiased ellipse", ssEllipse, 1, false},
               {"progressive ellipse", ssEllipse, 2, false},
               {"inverted round rectangle", ssRoundRect, 1, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSelWindow W;
    W.Smoothing = C.Smoothing;
    W.Select(C.Shape, TRect(10, 8, 90, 70), C.Inverted);
    W.RunCommand();
    // Must name the mask that RestoreOutsideSelection picks for mode 1 with this smoothing, or the
    // reference would differ.
    const TSelectionMaskMode Mode = C.Smoothing == 2 ? smmFeathered : smmAntialiased;
    // Restores twice from the same changed pixels: first through a freshly made mask for the
    // wanted result, then, with the changed pixels put back, through the function under test.
    auto ExpectReference = [&] {
      const TBitmap Changed = W.Layer().Image;
      auto Mask = SelectionMask(W.Ctx, Mode);
      ASSERT_TRUE(Mask);
      W.UndoList.GetCurrentItem()->RestoreMasked(Mask.get());
      const TBitmap Want = W.Layer().Image;
      // Without this the second restore would start from an already restored picture and prove
      // nothing.
      W.Layer().Image = Changed;
      RestoreOutsideSelection(W.Ctx, 1);
      EXPECT_EQ(PixelsOf(W.Layer().Image), PixelsOf(Want));
    };
    ExpectReference();
    // The address of the context's mask buffer; finding it again after the next restore shows that
    // the buffer was reused.
    const uint8_t* Kept = W.Ctx.SelectionMaskScratch.Bits();
    ASSERT_NE(Kept, nullptr);
    // Imitates the next preview: snapshot back, command run again on the whole layer.
    RestoreFromSnapshot(W.Ctx);
    W.Layer().Image.FillColor(RGB(Result, Result, Result));
    ExpectReference();
    EXPECT_EQ(W.Ctx.SelectionMaskScratch.Bits(), Kept);
    // Another selection between two changes.
    W.Select(C.Shape, TRect(20, 15, 80, 65), C.Inverted);
    RestoreFromSnapshot(W.Ctx);
    W.Layer().Image.FillColor(RGB(Result, Result, Result));
    ExpectReference();
    // The centre is inside the new selection and (12, 10) outside it, so inversion swaps the two
    // expected values.
    EXPECT_EQ(W.Value(50, 40), C.Inverted ? Snapshot : Result);
    EXPECT_EQ(W.Value(12, 10), C.Inverted ? Result : Snapshot);
  }
}

TEST(SelMask, TheProgressiveContourLiesInsideTheSelection) {
  TSelWindow W;
  W.Smoothing = 2;
  W.Select(ssRect, TRect(10, 10, 90, 70));
  W.RunCommand();
  RestoreOutsideSelection(W.Ctx, 1);
  // Outside everything is back; the soft edge rises within 8 pixels inside.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(W.Value(x, 40), Snapshot) << x;
  int Last = 0;
  for (int x = 10; x <= 30; ++x) {
    // Moving inwards, the value may stay or rise but not fall, which rules out ripples in the soft
    // edge.
    EXPECT_GE(W.Value(x, 40), Last) << x;
    Last = W.Value(x, 40);
  }
  EXPECT_EQ(W.Value(30, 40), Result);
}

TEST(SelMask, MagicWandThreshold) {
  TSelWindow W(60, 40);
  // The offset (5, 4) makes layer and canvas coordinates differ, so a missing conversion would
  // show in the rectangles below.
  W.Navigator.AddBitmapLayer(Solid(30, 20, clWhite), nullptr, "#1", 100, TPoint(5, 4));
  W.Select(ssEllipse, TRect(1, 2, 20, 30));
  // White means not selected here; values below 255 select.
  TBitmap Mask = Solid(30, 20, clWhite);
  TRect R;
  // Nothing at or above 255: an empty rectangle and the selection as it was.
  const size_t Points = W.Sel.Outline.Points.size();
  SelectionFromMaskBitmap(W.Ctx, Mask, 0, R);
  EXPECT_TRUE(R.IsEmpty());
  EXPECT_EQ(W.Sel.Shape(), ssEllipse);
  EXPECT_EQ(W.Sel.SelectionRect(), TRect(1, 2, 20, 30));
  EXPECT_EQ(W.Sel.Outline.Points.size(), Points);
  // 254 is selected; the rectangle comes back in canvas coordinates.
  Mask.SetPixel(7, 9, RGB(254, 254, 254));
  // The two marked pixels span (7, 9) to (13, 12) in the layer. Adding the offset (5, 4) gives
  // (12, 13) to (18, 16) on the canvas.
  Mask.SetPixel(12, 11, RGB(0, 0, 0));
  W.Sel.SetInverted(true);
  SelectionFromMaskBitmap(W.Ctx, Mask, 0, R);
  EXPECT_EQ(R, TRect(12, 13, 18, 16));
  EXPECT_EQ(W.Sel.Shape(), ssBitmap);
  EXPECT_EQ(W.Sel.SelectionRect(), R);
  // The selection was inverted just before, so replacing it must also reset the flag.
  EXPECT_FALSE(W.Sel.Inverted());
}

TEST(SelMask, MagicWandAddsAndSubtracts) {
  TSelWindow W(60, 40);
  W.Navigator.AddBitmapLayer(Solid(30, 20, clWhite), nullptr, "#1", 100, TPoint(20, 10));
  W.Select(ssRect, TRect(0, 0, 10, 10));
  TBitmap Mask = Solid(30, 20, clWhite);
  // Marks a 10 x 10 block which, with the layer at (20, 10), covers (30, 15) to (40, 25) on the
  // canvas.
  for (int y = 5; y < 15; ++y)
    for (int x = 10; x < 20; ++x) Mask.SetPixel(x, y, clBlack);
  TRect R;
  SelectionFromMaskBitmap(W.Ctx, Mask, 1, R);  // adds (30, 15)-(40, 25)
  // The bounds enclose both parts, although the area between them is not selected.
  EXPECT_EQ(R, TRect(0, 0, 40, 25));
  W.Select(ssRect, TRect(25, 12, 45, 30));
  SelectionFromMaskBitmap(W.Ctx, Mask, 2, R);  // the top-left part goes
  // The removed block lies wholly inside the selection and leaves a hole, so the bounds stay as
  // they were and the pixels below have to prove the removal.
  EXPECT_EQ(R, TRect(25, 12, 45, 30));
  auto Canvas = CanvasSelectionMask(W.Ctx, false, false);
  EXPECT_EQ(At(*Canvas, 32, 20), 255);  // removed
  EXPECT_EQ(At(*Canvas, 42, 20), 0);
  EXPECT_EQ(At(*Canvas, 27, 27), 0);
}

TEST(SelMask, CombineWithAShapeAndInvert) {
  TSelWindow W(60, 40);
  // The combined shape comes from the document's settings; the call passes just its rectangle.
  W.Doc.SelectionMode = smShape;
  W.Doc.SetSelShape(ssRect);
  W.Select(ssRect, TRect(0, 0, 20, 20));
  TRect R;
  CombineSelectionWithShape(W.Ctx, TRect(30, 5, 50, 15), false, R);
  EXPECT_EQ(R, TRect(0, 0, 50, 20));
  EXPECT_EQ(W.Sel.Shape(), ssBitmap);
  W.Select(ssRect, TRect(0, 0, 40, 40));
  // True subtracts: the left half of the 40 x 40 square goes, so the bounds start at 20.
  CombineSelectionWithShape(W.Ctx, TRect(0, 0, 20, 40), true, R);
  EXPECT_EQ(R, TRect(20, 0, 40, 40));
  // The complement within the canvas; the kind is the caller's business.
  W.Select(ssRect, TRect(0, 0, 20, 40));
  InvertBitmapSelection(W.Ctx, R);
  // The complement of the left 20 columns on the 60 x 40 canvas.
  EXPECT_EQ(R, TRect(20, 0, 60, 40));
  EXPECT_EQ(W.Sel.SelectionRect(), R);
  EXPECT_EQ(W.Sel.Shape(), ssRect);
}

TEST(SelMask, TheBorderOfAnInvertedSelection) {
  TSelWindow W(60, 40);
  W.Select(ssRect, TRect(20, 10, 40, 30), true);
  TRect R;
  SelectionBorder(W.Ctx, 3, R);
  // The inverted selection reaches the canvas edges, so its border runs along them and the bounds
  // are the whole canvas.
  EXPECT_EQ(R, TRect(0, 0, 60, 40));
  EXPECT_EQ(W.Sel.Shape(), ssBitmap);
  EXPECT_FALSE(W.Sel.Inverted());
  auto Band = CanvasSelectionMask(W.Ctx, false, false);
  ASSERT_TRUE(Band);
  // Selected pixels are 0 in this mask. Row 20 is counted in two stretches: one holds the band
  // along the canvas edge, the other the band at the shape's left side, x = 20.
  int Edge = 0, Shape = 0;
  for (int x = 0; x < 10; ++x) Edge += At(*Band, x, 20) == 0;
  for (int x = 10; x < 30; ++x) Shape += At(*Band, x, 20) == 0;
  EXPECT_EQ(Edge, 3);
  EXPECT_EQ(Shape, 3);
  EXPECT_EQ(At(*Band, 30, 20), 255);
  // Not inverted: only the band along the shape.
  TSelWindow V(60, 40);
  V.Select(ssRect, TRect(20, 10, 40, 30));
  SelectionBorder(V.Ctx, 3, R);
  // A border of 3 may reach at most 20 - 3 = 17 on the left and 40 + 3 = 43 on the right.
  EXPECT_GE(R.Left, 17);
  EXPECT_LE(R.Right, 43);
}

TEST(SelMask, StrokeUndoRegion) {
  struct TCase {
    int Width;
    bool Antialias, Hidden;
    // The undo rectangle expected after the stroke. Growth is measured from the selection's (20,
    // 20, 60, 50): 5 on each side for width 3, and 3 for width 1 with antialiasing.
    TRect Expected;
  } Cases[] = {
      {1, false, false, TRect(1, 1, 99, 79)},   // unchanged
      {3, false, false, TRect(15, 15, 65, 55)},  // the selection grown by 5
      {1, true, false, TRect(17, 17, 63, 53)},
      {3, false, true, TRect(1, 1, 99, 79)},    // the frame around the layer only
  };
  for (const TCase& C : Cases) {
    TSelWindow W;
    W.Select(ssRect, TRect(20, 20, 60, 50), false, !C.Hidden);
    // Smaller than the layer, so an unchanged rectangle can be told from one reset to the full
    // layer.
    W.WorkRect = TRect(1, 1, 99, 79);
    // The stroke adjusts the rectangle of the current undo entry, so that entry has to exist
    // first.
    BeginUndoableAction(W.Ctx, ukImage, "Contour");
    StrokeSelection(W.Ctx, clRed, C.Width, C.Antialias, "");
    EXPECT_EQ(W.UndoList.GetCurrentItem()->Rect, C.Expected) << C.Width << C.Antialias << C.Hidden;
    if (C.Hidden) {
      // With the selection hidden the frame follows the layer's edge: columns 0 to 2 are red for
      // width 3, and column 3 is not.
      EXPECT_EQ(W.Layer().Image.GetPixel(0, 40), clRed);
      EXPECT_EQ(W.Layer().Image.GetPixel(2, 40), clRed);
      EXPECT_NE(W.Layer().Image.GetPixel(3, 40), clRed);
      EXPECT_NE(W.Layer().Image.GetPixel(20, 35), clRed);
    } else {
      EXPECT_EQ(W.Layer().Image.GetPixel(20, 35), clRed);
      EXPECT_NE(W.Layer().Image.GetPixel(0, 40), clRed);
    }
    // Undo covers the whole stroke.
    UndoStep(W.Ctx);
    EXPECT_EQ(W.Layer().Image.GetPixel(20, 35), RGB(Snapshot, Snapshot, Snapshot));
  }
}

TEST(SelMask, StrokeWithAPattern) {
  struct TPatternFile : TPatternFileHost {
    int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string&) override {
      // Any other name fails to load, which gives the test a missing pattern beside a working one.
      if (FileName != "lime.png") return -1;
      Target = Solid(2, 2, clLime);
      return 1;
    }
    std::string PatternsFolder() override { return ""; }
    void SuppressNextFileError() override {}
    TScopedPatternFileHost Install{this};
  } Files;
  TSelWindow W;
  W.Select(ssEllipse, TRect(20, 20, 60, 50));
  StrokeSelection(W.Ctx, clRed, 2, false, "missing.png");  // does nothing
  // Red has 255 in the byte read here, so a plain red stroke in place of the missing pattern would
  // be noticed.
  for (int x = 0; x < 100; ++x) EXPECT_EQ(W.Value(x, 35), Snapshot);
  StrokeSelection(W.Ctx, clRed, 2, false, "lime.png");
  // The pattern takes precedence over the red that is also passed.
  EXPECT_EQ(W.Layer().Image.GetPixel(20, 35), clLime);
  EXPECT_EQ(W.Layer().Image.GetPixel(40, 35), RGB(Snapshot, Snapshot, Snapshot));
}

TEST(SelMask, UseSelectionAsPattern) {
  TSelWindow W(60, 40);
  // No selection, no layer mask: the whole work rectangle, opaque.
  UseSelectionAsPattern(W.Ctx);
  EXPECT_EQ(CurrentPattern.PatternColour.Width(), 60);
  EXPECT_TRUE(CurrentPattern.MaskIsEmpty());
  // An ellipse on a layer whose left half is transparent.
  TBitmap Mask = Solid(60, 40, clBlack);
  // White marks transparent pixels, so the layer is see-through for x below 30.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) Mask.SetPixel(x, y, clWhite);
  W.Layer().Mask = Mask;
  W.Select(ssEllipse, TRect(10, 10, 50, 30));
  // The pattern is cut from this rectangle, so its pixel (0, 0) is canvas (10, 10).
  W.WorkRect = TRect(10, 10, 50, 30);
  UseSelectionAsPattern(W.Ctx);
  ASSERT_EQ(CurrentPattern.PatternMask.Width(), 40);
  // Pattern (25, 10) is canvas (35, 20), in the opaque half and the ellipse; (15, 10) is (25, 20)
  // in the transparent half; (38, 1) is (48, 11), opaque but beyond the ellipse's curve.
  EXPECT_EQ(At(CurrentPattern.PatternMask, 25, 10), 0);    // inside both
  EXPECT_EQ(At(CurrentPattern.PatternMask, 15, 10), 255);  // transparent layer
  EXPECT_EQ(At(CurrentPattern.PatternMask, 38, 1), 255);   // outside the ellipse
  // Without a selection the layer mask's part.
  W.Sel.SetVisible(false);
  UseSelectionAsPattern(W.Ctx);
  // The same pixel was 255 with the ellipse; now the layer mask alone decides, and canvas x = 48
  // is opaque.
  EXPECT_EQ(At(CurrentPattern.PatternMask, 38, 1), 0);
  EXPECT_EQ(At(CurrentPattern.PatternMask, 1, 1), 255);
  // The pattern is global and would otherwise reach tests that expect it empty.
  CurrentPattern.Clear();
}
