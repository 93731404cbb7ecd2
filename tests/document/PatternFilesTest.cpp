/*
 * Checks how a picture file becomes a pattern of colour bitmap plus mask, and how such a pattern
 * fills a bitmap or a layer with its mask. A fake host stands in for the file access: it hands out
 * a prepared picture and records each request. In masks 0 is opaque and 255 transparent.
 * CurrentPattern is shared by the tests, so the one that loads it must also clear it.
 */
#include "document/PatternFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TBitmap Filled(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

TBitmap Grey(int W, int H, uint8_t V) { return Filled(W, H, RGB(V, V, V)); }

// The hub as the pattern loaders see it.
struct TFakePatternFileHost : TPatternFileHost {
  // The sign of Answer decides: above 0 the picture is delivered, while 0 and -1 leave Target
  // untouched. The request is recorded either way.
  int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string& InitialDir) override {
    Opened.push_back(FileName + "@" + InitialDir);
    if (Answer > 0) Target = Picture;
    return Answer;
  }
  std::string PatternsFolder() override { return "/data/Patterns"; }
  void SuppressNextFileError() override {}

  int Answer = 1;
  TBitmap Picture;
  std::vector<std::string> Opened;
  // Declared last, so the other members are ready before the host is installed and still exist
  // while it is being removed.
  TScopedPatternFileHost Install{this};
};

}  // namespace

TEST(PatternFiles, LoadingSplitsColourAndMaskOrKeepsThePreviousPattern) {
  TFakePatternFileHost Host;
  // A 32-bit picture: alpha becomes the mask (255 - alpha).
  Host.Picture = TBitmap(2, 1, pf32bit);
  uint8_t* Row = Host.Picture.ScanLine(0);
  // Bytes are stored blue, green, red, alpha. The second pixel thus reads back as RGB(6, 5, 4),
  // with mask 255 - 64 = 191.
  const uint8_t Px[8] = {1, 2, 3, 255, 4, 5, 6, 64};
  std::copy(Px, Px + 8, Row);
  TPattern32 P;
  ASSERT_TRUE(LoadPatternFromFile(P, "a.png"));
  EXPECT_EQ(Host.Opened, std::vector<std::string>{"a.png@/data/Patterns"});
  EXPECT_EQ(P.PatternColour.PixelFormat(), pf24bit);
  EXPECT_EQ(P.PatternColour.GetPixel(1, 0), RGB(6, 5, 4));
  EXPECT_EQ(P.PatternMask.GetPixel(0, 0) & 0xFF, 0u);
  EXPECT_EQ(P.PatternMask.GetPixel(1, 0) & 0xFF, 191u);
  // A key colour picture.
  Host.Picture = Filled(2, 2, clLime);
  // One pixel differs from the key colour and must come out opaque; the other three match it and
  // become transparent.
  Host.Picture.SetPixel(0, 0, clRed);
  Host.Picture.SetTransparent(true);
  Host.Picture.SetTransparentColor(clLime);
  ASSERT_TRUE(LoadCurrentPattern("b.gif"));
  EXPECT_EQ(CurrentPattern.PatternMask.GetPixel(0, 0) & 0xFF, 0u);
  EXPECT_EQ(CurrentPattern.PatternMask.GetPixel(1, 1) & 0xFF, 255u);
  // A failed or refused load keeps what was there.
  for (int Answer : {-1, 0}) {
    Host.Answer = Answer;
    EXPECT_FALSE(LoadCurrentPattern("bad.png"));
    // The 2 x 2 key colour pattern loaded above must survive both answers, mask included.
    EXPECT_EQ(CurrentPattern.PatternColour.Width(), 2);
    EXPECT_EQ(CurrentPattern.PatternColour.GetPixel(0, 0), clRed);
    EXPECT_FALSE(CurrentPattern.MaskIsEmpty());
  }
  // The last test expects the current pattern to be empty.
  CurrentPattern.Clear();
  // A plain picture: no mask.
  Host.Answer = 1;
  Host.Picture = Filled(3, 3, clRed);
  // P still holds the mask of the 32-bit picture, so this also proves that a plain picture removes
  // an old one.
  EXPECT_TRUE(LoadPatternFromFile(P, "c.bmp"));
  EXPECT_TRUE(P.MaskIsEmpty());
}

TEST(PatternFiles, WithoutAHostNothingLoads) {
  TScopedPatternFileHost None(nullptr);
  TBitmap C = Filled(1, 1, clRed), M;
  EXPECT_FALSE(LoadPatternBitmaps("x.png", C, M));
  EXPECT_EQ(C.GetPixel(0, 0), clRed);
}

TEST(PatternFiles, TemporaryPatternsFromFiles) {
  TFakePatternFileHost Host;
  Host.Picture = Filled(2, 2, clRed);
  TBitmap D = Filled(4, 4, clBlue);
  FillWithPatternFile("p.png", D, TRect(1, 1, 3, 3));
  EXPECT_EQ(D.GetPixel(1, 1), clRed);
  EXPECT_EQ(D.GetPixel(0, 0), clBlue);
  // The mask starts fully transparent; filling pixel (0, 0) has to make it opaque there as well as
  // colour it.
  TBitmap M = Grey(4, 4, 255);
  FillLayerWithPatternFile("p.png", D, &M, TRect(0, 0, 1, 1));
  EXPECT_EQ(D.GetPixel(0, 0), clRed);
  EXPECT_EQ(M.GetPixel(0, 0) & 0xFF, 0u);
  Host.Answer = -1;
  FillWithPatternFile("bad.png", D, TRect(0, 0, 4, 4));
  // Pixel (3, 3) lies outside both earlier fills, so blue means the failed load painted nothing.
  EXPECT_EQ(D.GetPixel(3, 3), clBlue);
  EXPECT_TRUE(CurrentPattern.IsEmpty());  // temporary patterns leave the current one alone
}
