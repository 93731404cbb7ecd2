// The cut-out's border-seeded fill and the shared edge treatments, on small
// pictures whose regions say which seed reached them.
#include "raster/effects/Detourage24.h"

#include <gtest/gtest.h>

#include <functional>

#include "RasterTestUtil.h"
#include "ThreadsTestUtil.h"

using rastertest::Filled;
using rastertest::Grey;

namespace {

constexpr TColor Back = 0x3C8CC8;   // the background
constexpr TColor Thing = 0x202080;  // an object on it

int MaskAt(const TBitmap& M, int x, int y) { return M.ScanLine(y)[3 * x]; }

void Paint(TBitmap& B, TRect R, TColor C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) B.SetPixel(x, y, C);
}

// How many pixels of R are at Value in the mask.
int Count(const TBitmap& M, TRect R, int Value) {
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) n += MaskAt(M, x, y) == Value;
  return n;
}

struct TRun {
  int Result = 0;
  TBitmap Out;
};

TRun Cut(const TBitmap& Source, const TDetourageParams& P, const TBitmap* Initial = nullptr) {
  const TBitmap Clear = Grey(Source.Width(), Source.Height(), 0);
  TRun R;
  R.Out = Grey(Source.Width(), Source.Height(), 77);
  R.Result = DetourageFromBorders(Source, Initial ? *Initial : Clear, P, TRect(0, 0, Source.Width(), Source.Height()),
                                  R.Out);
  return R;
}

TEST(DetourageFromBorders, TheBackgroundGoesTheObjectAndAnEnclosedHoleStay) {
  // A background whose shades stay within the tolerance, a ring-shaped object
  // and, inside it, a hole of the background's colour.
  TBitmap B = Filled(40, 30, Back);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; x += 3) B.SetPixel(x, y, Back + 0x0A0A0A);
  Paint(B, TRect(10, 8, 30, 22), Thing);
  Paint(B, TRect(16, 13, 22, 17), Back);
  const TRun R = Cut(B, TDetourageParams{});
  EXPECT_EQ(R.Result, 2);
  EXPECT_EQ(Count(R.Out, TRect(0, 0, 40, 8), 255), 40 * 8);
  EXPECT_EQ(Count(R.Out, TRect(0, 22, 40, 30), 255), 40 * 8);
  EXPECT_EQ(Count(R.Out, TRect(10, 8, 30, 22), 0), 20 * 14) << "the object and its hole are kept";
}

// Pockets of their own colours, each touching one edge only: the top one is
// seeded only from the columns, the left one only from the rows.
TEST(DetourageFromBorders, EachDirectionSeedsOnlyOnItsOwnEdges) {
  TBitmap B = Filled(12, 12, Back);
  const TRect Top(4, 0, 8, 3), Left(0, 4, 3, 8);
  Paint(B, Top, 0x00FF00);
  Paint(B, Left, 0xFF0000);
  struct TCase {
    const char* Name;
    bool Rows, Columns, TopTaken, LeftTaken;
  };
  const TCase Cases[] = {{"Bidirectionnel", true, true, true, true},
                         {"Horizontal", true, false, false, true},
                         {"Vertical", false, true, true, false}};
  for (const TCase& C : Cases) {
    TDetourageParams P;
    P.ScanRows = C.Rows;
    P.ScanColumns = C.Columns;
    const TRun R = Cut(B, P);
    EXPECT_EQ(Count(R.Out, Top, 255), C.TopTaken ? 12 : 0) << C.Name;
    EXPECT_EQ(Count(R.Out, Left, 255), C.LeftTaken ? 12 : 0) << C.Name;
    EXPECT_EQ(MaskAt(R.Out, 11, 11), 255) << C.Name << ": the background touches every edge";
  }
}

TEST(DetourageFromBorders, ExcludedPixelsAreNeitherFilledNorSeedsAndKeepTheirValue) {
  // The selection leaves out the three left columns and row 9: the seeds of
  // rows 3 to 5 are then the island's first pixels, inside the picture.
  TBitmap B = Filled(12, 12, Back);
  Paint(B, TRect(3, 3, 6, 6), Thing);
  TBitmap Initial = Grey(12, 12, 0);
  Paint(Initial, TRect(0, 0, 3, 12), clWhite);
  Paint(Initial, TRect(0, 9, 12, 10), clWhite);
  TDetourageParams P;
  P.ScanColumns = false;
  const TRun R = Cut(B, P, &Initial);
  EXPECT_EQ(R.Result, 2);
  EXPECT_EQ(Count(R.Out, TRect(3, 3, 6, 6), 255), 9) << "seeded where the selection begins";
  EXPECT_EQ(Count(R.Out, TRect(0, 0, 12, 12), 255), 144) << "the rest filled, the excluded pixels still 255";
  // What the fill does not take keeps the initial mask's value.
  Paint(B, TRect(7, 6, 10, 9), Thing);
  Paint(Initial, TRect(7, 6, 10, 9), RGB(100, 100, 100));
  const TRun S = Cut(B, P, &Initial);
  EXPECT_EQ(Count(S.Out, TRect(7, 6, 10, 9), 100), 9);
}

TEST(DetourageFromBorders, TheToleranceDecidesWhichShadesTheSeedTakes) {
  // A patch one step off the background, away from the borders.
  TBitmap B = Filled(10, 10, Back);
  Paint(B, TRect(3, 3, 7, 7), Back + 0x010101);
  Paint(B, TRect(4, 4, 6, 6), Back + 0x0D0000);
  struct TCase {
    int Tolerance;
    int Patch, Core;
  };
  const TCase Cases[] = {{0, 0, 0}, {1, 12, 0}, {-1, 12, 0}, {13, 12, 4}};
  for (const TCase& C : Cases) {
    TDetourageParams P;
    P.Tolerance = C.Tolerance;
    const TRun R = Cut(B, P);
    EXPECT_EQ(Count(R.Out, TRect(3, 3, 7, 7), 255) - Count(R.Out, TRect(4, 4, 6, 6), 255), C.Patch) << C.Tolerance;
    EXPECT_EQ(Count(R.Out, TRect(4, 4, 6, 6), 255), C.Core) << C.Tolerance;
    EXPECT_EQ(Count(R.Out, TRect(0, 0, 10, 3), 255), 30) << C.Tolerance;
  }
}

TEST(DetourageFromBorders, OptimiserTakesOneMoreRingRoundTheBackground) {
  TBitmap B = Filled(20, 20, Back);
  Paint(B, TRect(5, 5, 15, 15), Thing);
  TDetourageParams P;
  const TRun Plain = Cut(B, P);
  EXPECT_EQ(Count(Plain.Out, TRect(5, 5, 15, 15), 0), 100);
  P.NeighbourTest = true;
  const TRun Ring = Cut(B, P);
  EXPECT_EQ(Ring.Result, 2);
  EXPECT_EQ(Count(Ring.Out, TRect(5, 5, 15, 15), 255), 100 - 64) << "the ring";
  EXPECT_EQ(Count(Ring.Out, TRect(6, 6, 14, 14), 0), 64) << "and no more";
}

// A one-pixel corridor that winds through a comb of walls: each row of a
// vertical stretch is one run, so the fill nests about one level a row. Its
// entrance is at (1, 0); with Exit the far end opens on the top edge too.
TBitmap Serpentine(int Corridors, int H, bool Exit) {
  const int W = 2 * Corridors + 1;
  TBitmap B = Filled(W, H, Thing);
  for (int c = 0; c < Corridors; ++c) Paint(B, TRect(2 * c + 1, 1, 2 * c + 2, H - 1), Back);
  for (int j = 1; j < Corridors; ++j)
    B.SetPixel(2 * j, j % 2 ? H - 2 : 1, Back);  // the walls hang from the top and stand on the bottom in turn
  B.SetPixel(1, 0, Back);
  if (Exit) B.SetPixel(W - 2, Corridors % 2 ? H - 1 : 0, Back);
  return B;
}

TEST(DetourageFromBorders, AFillStopsAtTheDepthLimitAndLaterSeedsTakeTheRest) {
  struct TCase {
    int Corridors, H;
    bool Exit;
    int Result;
    bool AllTaken;
  };
  // 40 corridors of 98 rows nest far beyond the limit, 10 of 38 do not.
  const TCase Cases[] = {{10, 40, false, 2, true}, {40, 100, false, 1, false}, {40, 100, true, 1, true}};
  for (const TCase& C : Cases) {
    const TBitmap B = Serpentine(C.Corridors, C.H, C.Exit);
    const TRun R = Cut(B, TDetourageParams{});
    EXPECT_EQ(R.Result, C.Result) << C.Corridors;
    const int W = B.Width();
    int Corridor = 0, Taken = 0;
    for (int y = 0; y < C.H; ++y)
      for (int x = 0; x < W; ++x)
        if (B.GetPixel(x, y) == Back) {
          ++Corridor;
          Taken += MaskAt(R.Out, x, y) == 255;
        }
    if (C.AllTaken) {
      EXPECT_EQ(Taken, Corridor) << C.Corridors;
    } else {
      EXPECT_EQ(MaskAt(R.Out, 1, C.H / 2), 255) << "near the entrance";
      EXPECT_EQ(MaskAt(R.Out, W - 2, C.H / 2), 0) << "the far end waits for a seed that never comes";
      // The run at the limit is filled: a little more than one row per level.
      EXPECT_GE(Taken, DetourageDepthLimit);
      EXPECT_LT(Taken, Corridor);
    }
    EXPECT_EQ(Count(R.Out, TRect(0, 0, W, C.H), 255), Taken + W * C.H - Corridor)
        << "the walls are taken by their own seed";
  }
}

TEST(DetourageFromBorders, AnswersForEmptyRectanglesAndUnfitPictures) {
  const TBitmap B = Filled(8, 8, Back);
  TBitmap Initial = Grey(8, 8, 0), Out = Grey(8, 8, 9);
  EXPECT_EQ(DetourageFromBorders(B, Initial, {}, TRect(20, 20, 30, 30), Out), 2);
  EXPECT_EQ(MaskAt(Out, 0, 0), 9) << "nothing written";
  TBitmap Small = Grey(7, 8, 0);
  EXPECT_EQ(DetourageFromBorders(B, Small, {}, TRect(0, 0, 8, 8), Out), -1);
  EXPECT_EQ(DetourageFromBorders(B, Initial, {}, TRect(0, 0, 8, 8), Small), -1);
  TBitmap Indexed(8, 8, pf8bit);
  EXPECT_EQ(DetourageFromBorders(B, Indexed, {}, TRect(0, 0, 8, 8), Out), -1);
  EXPECT_EQ(MaskAt(Out, 0, 0), 9);
  // A rectangle partly outside is clipped; outside it the output is the initial mask.
  EXPECT_EQ(DetourageFromBorders(B, Initial, {}, TRect(-5, -5, 4, 4), Out), 2);
  EXPECT_EQ(Count(Out, TRect(0, 0, 4, 4), 255), 16);
  EXPECT_EQ(Count(Out, TRect(0, 0, 8, 8), 0), 64 - 16);
}

TEST(MaskEdgeEffect24, TheKeptAreaShrinksThenItsEdgeSoftens) {
  // A kept square from 10 to 49 in a cut-away field.
  auto Square = [] {
    TBitmap M = Grey(60, 60, 255);
    Paint(M, TRect(10, 10, 50, 50), clBlack);
    return M;
  };
  struct TCase {
    int Effect;
    int Shrink;    // the pixels of the old edge that are no longer kept
    bool Greys;    // soft values appear
  };
  const TCase Cases[] = {{meNone, 0, false}, {meSmooth, 1, false}, {meBlur, 1, true},
                         {meProgressive, 6, true}, {meDiffuse, 4, false}};
  for (const TCase& C : Cases) {
    TBitmap M = Square();
    MaskEdgeEffect24(M, C.Effect);
    EXPECT_EQ(MaskAt(M, 30, 30), 0) << C.Effect;
    EXPECT_EQ(MaskAt(M, 2, 2), 255) << C.Effect;
    if (C.Effect == meDiffuse) {
      // Random moves of at most 4 pixels: the old edge row is cut, 9 inside is kept.
      for (int x = 20; x < 40; ++x) EXPECT_EQ(MaskAt(M, x, 19), 0) << x;
      EXPECT_LT(Count(M, TRect(10, 10, 50, 50), 0), 40 * 40);
      continue;
    }
    for (int d = 0; d < C.Shrink; ++d) EXPECT_GT(MaskAt(M, 10 + d, 30), 0) << C.Effect << " at " << d;
    int Soft = 0;
    for (int x = 0; x < 60; ++x) Soft += MaskAt(M, x, 30) > 0 && MaskAt(M, x, 30) < 255;
    EXPECT_EQ(Soft > 0, C.Greys) << C.Effect;
    if (!C.Greys) {
      EXPECT_EQ(MaskAt(M, 10 + C.Shrink, 30), 0) << C.Effect;
    }
  }
  // Antialiasing ramps a staircase: one step in the edge gives greys.
  TBitmap M = Square();
  Paint(M, TRect(30, 49, 50, 52), clBlack);
  MaskEdgeEffect24(M, meSmooth);
  int Soft = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 45; y < 55; ++y) Soft += MaskAt(M, x, y) > 0 && MaskAt(M, x, y) < 255;
  EXPECT_GT(Soft, 0);
}

TEST(ColourKeyMask24, WhiteWithinTheToleranceOfTheKeyOnEveryChannel) {
  TBitmap B = Filled(4, 1, RGB(100, 100, 100));
  B.SetPixel(1, 0, RGB(110, 100, 100));
  B.SetPixel(2, 0, RGB(100, 111, 100));
  B.SetPixel(3, 0, RGB(90, 90, 90));
  ColourKeyMask24(B, RGB(100, 100, 100), 10, meNone);
  EXPECT_EQ(B.GetPixel(0, 0), clWhite);
  EXPECT_EQ(B.GetPixel(1, 0), clWhite);
  EXPECT_EQ(B.GetPixel(2, 0), clBlack);
  EXPECT_EQ(B.GetPixel(3, 0), clWhite);
}

TEST(ColourKeyMask24, OneThreadAndEveryCoreGiveTheSameMask) {
  rastertest::ExpectSameOnEveryCore([] {
    TBitmap B = rastertest::Noisy(320, 240, 7);
    ColourKeyMask24(B, RGB(128, 128, 128), 70, meProgressive);
    return B;
  });
}

}  // namespace
