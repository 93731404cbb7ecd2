#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include "ToolFixtures.h"
#include "formats/png/PngUtils.h"
#include "platform/qt/Forms.h"
#include "raster/effects/BuiltInTips.h"
#include "tools/stroke/BrushList.h"

using namespace tools_test;

namespace {

// A strip of Count squares of side H, each holding a black disc of a
// different diameter (H - 4, H - 6, ...) on white.
TBitmap Strip(int Count, int H) {
  TBitmap B = Solid(Count * H, H, clWhite);
  for (int I = 0; I < Count; ++I) {
    const int D = std::max(H - 4 - 2 * (I % 10), 4);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < H; ++X) {
        const double DX = X + 0.5 - H / 2.0, DY = Y + 0.5 - H / 2.0;
        if (DX * DX + DY * DY <= D * D / 4.0) B.SetPixel(I * H + X, Y, clBlack);
      }
  }
  return B;
}

std::vector<std::string> Texts(const TBrushList& L) {
  std::vector<std::string> T;
  for (const auto& I : L.Items) T.push_back(I->Text);
  return T;
}

void SavePng(const std::string& File, const TBitmap& B) { SavePngFromBitmap(File, B, "", 0, 6, 0, 96); }

TBitmap Grey24(const TBmp8& G) {
  TBitmap B;
  TBmp8 C = G;
  C.RestoreAll(B);
  return B;
}

}  // namespace

// The strip rules: proportions, sizes and the 40-item cap.
TEST(BrushList, StripsAreCutIntoTrimmedSquares) {
  struct TCase {
    int W, H;
    int Tips;
  };
  const TCase Cases[] = {
      {300, 60, 5},    // five squares
      {250, 60, 0},    // width not a multiple of the height
      {60, 80, 0},     // taller than wide
      {2460, 60, 0},   // a valid strip, too wide
      {2400, 60, 40},  // the widest strip, all of it
      {60, 2, 0},      // too low
      {401, 401, 0},   // one square above 400
      {400, 400, 1},   // one square of the largest size
  };
  for (const TCase& C : Cases) {
    TBrushList L;
    TBitmap B = Solid(C.W, C.H, clWhite);
    B.Canvas().Brush.Color = clBlack;
    for (int I = 0; I * C.H < C.W; ++I) B.Canvas().FillRect(TRect(I * C.H + 2, 2, I * C.H + C.H - 2, C.H - 2));
    EXPECT_EQ(LoadBrushStrip(L, B), C.Tips) << C.W << "x" << C.H;
    EXPECT_EQ(L.Count(), C.Tips);
  }
  TBrushList L;
  ASSERT_EQ(LoadBrushStrip(L, Strip(5, 60)), 5);
  // Each disc trimmed to its own diameter.
  EXPECT_EQ(Texts(L), (std::vector<std::string>{"56", "54", "52", "50", "48"}));
  const TBitmap Tip = Grey24(L.Items[0]->Tip);
  EXPECT_EQ(Tip.Width(), 56);
  const TBitmap Preview = Grey24(L.Items[0]->Preview);
  EXPECT_EQ(Preview.Width(), 27);
  EXPECT_EQ(Preview.Height(), 27);
}

TEST(BrushList, AFiftyTipStripStopsAtForty) {
  TBrushList L;
  EXPECT_EQ(LoadBrushStrip(L, Strip(50, 30)), MaxBrushItems);
  EXPECT_EQ(L.Count(), 40);
  EXPECT_EQ(LoadBrushStrip(L, Strip(2, 30)), 0);
  EXPECT_FALSE(AddBrushTip(L, Strip(1, 30)));
  L.Clear();
  EXPECT_EQ(LoadBrushStrip(L, Strip(2, 30)), 2);
}

// Off-white (within 7 of white) counts as white: such a square is skipped and
// the rest of the strip still comes in; a pure red tip keeps its blue byte
// (0), so it paints fully.
TEST(BrushList, OffWhiteSquaresAreSkippedAndRedTipsPaintFully) {
  TBitmap B = Strip(3, 40);
  B.Canvas().Brush.Color = TColor(0xF9FAF8);
  B.Canvas().FillRect(TRect(40, 0, 80, 40));
  TBrushList L;
  EXPECT_EQ(LoadBrushStrip(L, B), 2);
  EXPECT_EQ(Texts(L), (std::vector<std::string>{"36", "32"}));

  // A light grey border just beyond the threshold is kept.
  TBitmap G = Solid(40, 40, TColor(0xF7F7F7));
  G.SetPixel(20, 20, clBlack);
  L.Clear();
  ASSERT_TRUE(AddBrushTip(L, G));
  EXPECT_EQ(L.Items[0]->Text, "40");

  TBitmap Red = Solid(30, 30, clWhite);
  Red.Canvas().Brush.Color = TColor(0x0000FF);
  Red.Canvas().FillRect(TRect(5, 5, 25, 25));
  L.Clear();
  ASSERT_TRUE(AddBrushTip(L, Red));
  const TBitmap Tip = Grey24(L.Items[0]->Tip);
  EXPECT_EQ(Tip.Width(), 20);
  EXPECT_EQ(Tip.ScanLine(10)[30], 0);
  EXPECT_EQ(Tip.ScanLine(10)[32], 0);
}

// A tip trimmed to one pixel across keeps a preview of its own width.
TEST(BrushList, PreviewSizes) {
  struct TCase {
    int W, H, PW, PH;
  };
  const TCase Cases[] = {{60, 60, 27, 27}, {100, 50, 27, 14}, {20, 10, 20, 10},
                         {1, 50, 1, 27},   {50, 1, 27, 1},    {3, 200, 2, 27}};
  for (const TCase& C : Cases) {
    int PW, PH;
    BrushPreviewSize(C.W, C.H, 31, PW, PH);
    EXPECT_EQ(PW, C.PW) << C.W << "x" << C.H;
    EXPECT_EQ(PH, C.PH) << C.W << "x" << C.H;
  }
  TBitmap Line = Solid(60, 60, clWhite);
  for (int Y = 5; Y < 55; ++Y) Line.SetPixel(30, Y, clBlack);
  TBrushList L;
  ASSERT_TRUE(AddBrushTip(L, Line));
  EXPECT_EQ(L.Items[0]->Text, "50");
  const TBitmap P = Grey24(L.Items[0]->Preview);
  EXPECT_EQ(P.Width(), 1);
  EXPECT_EQ(P.Height(), 27);
}

// Brush files and sets in a Brushes folder: direct "*.png" files of any
// case, sorted and once each; a set name finds its file whatever its case.
TEST(BrushList, BrushFilesAndSets) {
  QTemporaryDir Dir;
  const std::string Folder = Dir.path().toStdString();
  SavePng(Folder + "/default.png", Strip(3, 40));
  SavePng(Folder + "/Zebra.PNG", Strip(2, 30));
  SavePng(Folder + "/Alpha.png", Strip(1, 30));
  SavePng(Folder + "/Alpha.Png", Strip(1, 30));
  FILE* F = fopen((Folder + "/broken.png").c_str(), "wb");
  fputs("\x89PNG not really", F);
  fclose(F);
  FILE* T = fopen((Folder + "/notes.txt").c_str(), "wb");
  fclose(T);
  QDir(Dir.path()).mkdir("Sub");
  SavePng(Folder + "/Sub/inner.png", Strip(1, 30));

  EXPECT_EQ(ListBrushSets(Folder), (std::vector<std::string>{"Alpha", "Zebra", "broken", "default"}));
  EXPECT_EQ(FindBrushSetFile(Folder, "Default"), Folder + "/default.png");
  EXPECT_EQ(FindBrushSetFile(Folder, "zebra"), Folder + "/Zebra.PNG");
  EXPECT_EQ(FindBrushSetFile(Folder, "inner"), "");
  TBrushList L;
  EXPECT_EQ(LoadBrushFile(L, Folder + "/default.png"), 3);
  EXPECT_EQ(LoadBrushFile(L, Folder + "/broken.png"), 0);
  EXPECT_EQ(LoadBrushFile(L, Folder + "/missing.png"), 0);
  EXPECT_EQ(L.Count(), 3);
}

TEST(BrushList, ThePaletteFallsBackToTheBuiltInTips) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  QTemporaryDir Dir;
  P.BrushesFolder = Dir.path().toStdString();
  P.ResetBrushes();
  ASSERT_EQ(P.CBBrush->count(), BuiltInBrushCount);
  EXPECT_EQ(P.CBBrush->currentIndex(), 0);
  EXPECT_EQ(P.LoadedBrushSet(), "");
  // A set that does not exist changes nothing.
  P.LoadBrushSet("Nothing", true);
  EXPECT_EQ(P.CBBrush->count(), BuiltInBrushCount);

  SavePng(P.BrushesFolder + "/DEFAULT.png", Strip(4, 40));
  SavePng(P.BrushesFolder + "/Big.png", Strip(7, 50));
  SavePng(P.BrushesFolder + "/Small.png", Strip(2, 20));
  P.ResetBrushes();
  EXPECT_EQ(P.CBBrush->count(), 4);
  EXPECT_EQ(P.LoadedBrushSet(), "DEFAULT");
  EXPECT_EQ(P.CBBrush->itemText(0).toStdString(), "36");

  // The menu: "Réinitialiser", a separator, the sets but "default" in any case.
  P.LoadBrushSet("Big", true);
  P.ShowBrushSetMenu();
  const QList<QAction*> A = P.PopFileBrush->actions();
  ASSERT_EQ(A.size(), 4);
  EXPECT_EQ(A[0]->text().toStdString(), "Réinitialiser");
  EXPECT_TRUE(A[1]->isSeparator());
  EXPECT_EQ(A[2]->text().toStdString(), "Big");
  EXPECT_TRUE(A[2]->isChecked());
  EXPECT_EQ(A[3]->text().toStdString(), "Small");
  EXPECT_FALSE(A[3]->isChecked());
  A[3]->trigger();
  P.PopFileBrush->hide();
  EXPECT_EQ(P.CBBrush->count(), 2);
  EXPECT_EQ(P.LoadedBrushSet(), "Small");
  // Shown again it is built anew, not added to.
  P.ShowBrushSetMenu();
  EXPECT_EQ(P.PopFileBrush->actions().size(), 4);
  P.PopFileBrush->actions()[0]->trigger();
  P.PopFileBrush->hide();
  EXPECT_EQ(P.CBBrush->count(), 4);
}

// Flip a brush, choose another, close and open again: the other brush, unflipped.
TEST(BrushList, FlipsFollowTheBrushAndTheRememberedValues) {
  QTemporaryDir Dir;
  std::string Set, Selection;
  {
    TToolFixture F;
    TOutilsForm& P = *F.Palette;
    P.BrushesFolder = Dir.path().toStdString();
    P.ResetBrushes();
    const TBrushList& L = P.BrushList();
    // The arrow points right; flipped, left.
    const TBitmap Before = Grey24(L.Items[5]->Tip);
    P.CBBrush->setCurrentIndex(5);
    QTest::mouseClick(P.TBSymHorz, Qt::LeftButton);
    EXPECT_EQ(Tag(P.TBSymHorz), 1);
    const TBitmap After = Grey24(L.Items[5]->Tip);
    for (int Y = 0; Y < Before.Height(); ++Y)
      for (int X = 0; X < Before.Width(); ++X)
        ASSERT_EQ(After.ScanLine(Y)[3 * X], Before.ScanLine(Y)[3 * (Before.Width() - 1 - X)]);
    P.GetExtraParam(4, Selection);
    EXPECT_EQ(Selection, "105");
    QTest::mouseClick(P.TBSymVert, Qt::LeftButton);
    P.GetExtraParam(4, Selection);
    EXPECT_EQ(Selection, "115");
    P.CBBrush->setCurrentIndex(2);
    EXPECT_EQ(Tag(P.TBSymHorz), 0);
    EXPECT_EQ(Tag(P.TBSymVert), 0);
    P.GetExtraParam(3, Set);
    P.GetExtraParam(4, Selection);
    EXPECT_EQ(Selection, "002");
  }
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  P.BrushesFolder = Dir.path().toStdString();
  P.SetExtraParam(3, Set);
  P.SetExtraParam(4, Selection);
  EXPECT_EQ(P.CBBrush->currentIndex(), 2);
  EXPECT_EQ(Tag(P.TBSymHorz), 0);
  TBitmap Arrow;
  DrawBuiltInBrush(5, Arrow);
  TBrushList Fresh;
  AddBrushTip(Fresh, Arrow);
  const TBitmap Expected = Grey24(Fresh.Items[0]->Tip), Got = Grey24(P.BrushList().Items[5]->Tip);
  EXPECT_TRUE(SameBytes(Expected, Got));
  // A remembered flip is applied to the restored brush, once however often
  // the palette is shown again (each show reads the values anew).
  P.SetExtraParam(4, "013");
  EXPECT_EQ(P.CBBrush->currentIndex(), 3);
  EXPECT_EQ(Tag(P.TBSymVert), 1);
  for (int Show = 0; Show < 2; ++Show) {
    P.SetExtraParam(3, Set);
    P.SetExtraParam(4, "105");
    EXPECT_EQ(Tag(P.TBSymHorz), 1);
    EXPECT_EQ(Tag(P.TBSymVert), 0);
    const TBitmap Flipped = Grey24(P.BrushList().Items[5]->Tip);
    for (int Y = 0; Y < Expected.Height(); ++Y)
      for (int X = 0; X < Expected.Width(); ++X)
        ASSERT_EQ(Flipped.ScanLine(Y)[3 * X], Expected.ScanLine(Y)[3 * (Expected.Width() - 1 - X)]);
  }
}
