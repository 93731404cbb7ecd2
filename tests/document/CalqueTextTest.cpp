// Text layers and mask edge effects of the layer helpers. The text is drawn
// by a fake renderer whose sizes are exact: every character is 10 pixels wide
// (plus the character spacing) and 20 high, drawn as a black 8 x 14 box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "CalqueFixtures.h"
#include "document/Calque.h"
#include "document/TextData.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/TextRenderer.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/GreyMasks24.h"
#include "document/PatternFiles.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"

using namespace undo_test;

namespace {

struct TFakeText : TTextRenderer {
  struct TCall {
    int X, Y;
    std::string Text;
    TFont Font;
    int CharExtra;
    TColor Background;
  };
  std::vector<TCall> Calls;
  bool Throw = false;

  TSize TextExtent(const TFont&, int CharExtra, std::string_view Text) override {
    return TSize(int(Text.size()) * (10 + CharExtra), 20);
  }
  void DrawText(TBitmap& Target, const TRect& Clip, int X, int Y, std::string_view Text, const TFont& Font,
                int CharExtra, TColor Background) override {
    if (Throw) throw EOutOfResources("Out of system resources");
    Calls.push_back({X, Y, std::string(Text), Font, CharExtra, Background});
    for (size_t i = 0; i < Text.size(); ++i) {
      const int Left = X + int(i) * (10 + CharExtra) + 1;
      for (int y = Y + 3; y < Y + 17; ++y)
        for (int x = Left; x < Left + 8; ++x)
          if (x >= Clip.Left && x < Clip.Right && y >= Clip.Top && y < Clip.Bottom) Target.SetPixel(x, y, clBlack);
    }
  }
  TScopedTextRenderer Install{this};
};

std::unique_ptr<TTextData> Text(std::vector<std::string> Lines) {
  auto D = std::make_unique<TTextData>();
  D->FontName = "DejaVu Sans";
  D->FontSize = 12;
  D->FontType = 4;
  D->TextColor = int32_t(clBlue);
  D->Opacity = 100;
  D->Smooth = 1;
  D->Lines = std::move(Lines);
  return D;
}

// A text layer above the background of the window, drawn.
TLayerItem& AddText(TCalqueWindow& W, std::unique_ptr<TTextData> D, TPoint P = TPoint(5, 6)) {
  W.Navigator.AddTextLayer(std::move(D), "#1");
  TLayerItem& L = *W.Doc.GetActiveLayer();
  L.Position = P;
  UpdateTextLayer(L);
  return L;
}

std::string Bytes(const TBitmap& B) {
  std::string S = std::to_string(B.Width()) + "x" + std::to_string(B.Height()) + ":";
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) S += std::to_string(B.GetPixel(x, y)) + ",";
  return S;
}

TRect TrimOf(const TBitmap& B) {
  TRect R;
  FindTrimRect(B, 0, clWhite, R);
  return R;
}

// The hub as the pattern store sees it, over a real file (the text tests
// for its presence).
struct TPatternFiles : TPatternFileHost {
  std::string File = TempFilePath("texte-motif.bmp");
  TBitmap Picture;
  int Answer = 1;
  std::vector<std::string> Steps;
  TPatternFiles() {
    std::ofstream(File) << "BM";
    Picture = TBitmap(2, 2, pf24bit);
    Picture.SetPixel(0, 0, clRed);
    Picture.SetPixel(1, 0, clLime);
    Picture.SetPixel(0, 1, clYellow);
    Picture.SetPixel(1, 1, clFuchsia);
  }
  ~TPatternFiles() override { DeleteFile(File); }
  int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string&) override {
    Steps.push_back("open " + ExtractFileName(FileName));
    if (Answer > 0) Target = Picture;
    return Answer;
  }
  void SuppressNextFileError() override { Steps.push_back("quiet"); }
  std::string PatternsFolder() override { return ""; }
  TScopedPatternFileHost Install{this};
};

struct TFixedClock : TClock {
  uint64_t Milliseconds() override { return 123456; }
  TScopedClock Install{this};
};

}  // namespace

// --- rendering ---

TEST(CalqueText, LineGeometryByAlignmentAndSpacing) {
  TFakeText Fake;
  struct TCase {
    const char* Name;
    int16_t Alignment, SpacingX, SpacingY;
    uint8_t Style;
    int W, H;
    std::vector<TPoint> At;  // of "ab" and "abcd"
    int CharExtra;
  } Cases[] = {
      // Widths 20 and 40, block 40 + 6 by 2 x 20 + 6.
      {"left", 0, 0, 0, 0, 46, 46, {{3, 3}, {3, 23}}, 0},
      {"centre", 1, 0, 0, 0, 46, 46, {{13, 3}, {3, 23}}, 0},
      {"right", 2, 0, 0, 0, 46, 46, {{23, 3}, {3, 23}}, 0},
      // Italic: one "M" width on each side.
      {"italic left", 0, 0, 0, 2, 66, 46, {{13, 3}, {13, 23}}, 0},
      {"italic right", 2, 0, 0, 2, 66, 46, {{33, 3}, {13, 23}}, 0},
      // 20 % of the "M" width after each character; 50 % of its height between lines.
      {"spaced", 1, 20, 50, 0, 54, 66, {{15, 3}, {3, 33}}, 2},
      // Tighter: the block grows by the negative spacings, the lines by the character one.
      {"tight", 1, -50, -50, 0, 31, 36, {{8, 3}, {3, 13}}, -5},
      // Out of range: taken as 50 %, -50 % and right.
      {"clamped", 7, 300, -300, 0, 66, 36, {{33, 3}, {3, 13}}, 5},
  };
  for (const TCase& C : Cases) {
    auto D = Text({"ab", "abcd"});
    D->Alignment = C.Alignment;
    D->SpacingX = C.SpacingX;
    D->SpacingY = C.SpacingY;
    D->FontStyle = C.Style;
    Fake.Calls.clear();
    const TBitmap B = RenderTextLayer(*D);
    EXPECT_EQ(B.Width(), C.W) << C.Name;
    EXPECT_EQ(B.Height(), C.H) << C.Name;
    EXPECT_EQ(B.PixelFormat(), pf24bit);
    ASSERT_EQ(Fake.Calls.size(), 2u) << C.Name;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(TPoint(Fake.Calls[i].X, Fake.Calls[i].Y), C.At[i]) << C.Name << " line " << i;
      EXPECT_EQ(Fake.Calls[i].CharExtra, C.CharExtra) << C.Name;
      EXPECT_EQ(Fake.Calls[i].Background, clNone) << C.Name;
      EXPECT_EQ(Fake.Calls[i].Font.Orientation, 0);
    }
    // Black on white.
    EXPECT_EQ(B.GetPixel(0, 0), clWhite);
    EXPECT_EQ(B.GetPixel(C.At[1].X + 1, C.At[1].Y + 3), clBlack) << C.Name;
  }
}

TEST(CalqueText, FontFromTheData) {
  TFakeText Fake;
  struct TCase {
    int16_t Size;
    uint8_t Style, Smooth;
    int Height;
    TFontStyles Styles;
    TFontQuality Quality;
  } Cases[] = {
      {12, 0, 1, -16, {}, fqAntialiased},
      {12, 1 | 4, 0, -16, {fsBold, fsUnderline}, fqNonAntialiased},
      {24, 2 | 8, 1, -32, {fsItalic, fsStrikeOut}, fqAntialiased},
      // Sizes outside 6..999 points are taken at the nearest end.
      {2, 0, 1, -8, {}, fqAntialiased},
      {-40, 0, 1, -8, {}, fqAntialiased},
      {5000, 0, 1, -1332, {}, fqAntialiased},
  };
  for (const TCase& C : Cases) {
    auto D = Text({"x"});
    D->FontName = "Nimbus Sans";
    D->FontSize = C.Size;
    D->FontStyle = C.Style;
    D->Smooth = C.Smooth;
    Fake.Calls.clear();
    RenderTextLayer(*D);
    ASSERT_EQ(Fake.Calls.size(), 1u);
    const TFont& F = Fake.Calls[0].Font;
    EXPECT_EQ(F.Name, "Nimbus Sans");
    EXPECT_EQ(F.Height(), C.Height) << C.Size;
    EXPECT_EQ(F.Style, C.Styles) << C.Size;
    EXPECT_EQ(F.Quality, C.Quality);
    EXPECT_EQ(F.Color, clBlack);
  }
}

TEST(CalqueText, TrueTypeTurnsTheGlyphsOthersTurnTheBitmap) {
  TFakeText Fake;
  // One line "abcd": block 46 x 26.
  auto D = Text({"abcd"});
  D->Alignment = 1;
  D->Angle = 30;
  const TBitmap Turned = RenderTextLayer(*D);
  // The block's rotated bounds; the glyphs turned clockwise by the font.
  const double a = -30 * M_PI / 180;
  const int W = 46, H = 26;
  const int BW = int(std::abs(Round(H * std::sin(a))) + std::abs(Round(W * std::cos(a))));
  const int BH = int(std::abs(Round(W * std::sin(a))) + std::abs(Round(H * std::cos(a))));
  EXPECT_EQ(Turned.Width(), BW);
  EXPECT_EQ(Turned.Height(), BH);
  ASSERT_EQ(Fake.Calls.size(), 1u);
  EXPECT_EQ(Fake.Calls[0].Font.Orientation, -300);
  // (3, 3) turned about the centres.
  const int dx = 3 - W / 2, dy = H / 2 - 3;
  EXPECT_EQ(Fake.Calls[0].X, int(Round(dx * std::cos(a) - dy * std::sin(a))) + BW / 2);
  EXPECT_EQ(Fake.Calls[0].Y, BH / 2 - int(Round(dx * std::sin(a) + dy * std::cos(a))));

  // Another face: drawn level, then the bitmap turned by the angle.
  D->FontType = 2;
  Fake.Calls.clear();
  const TBitmap Rotated = RenderTextLayer(*D);
  ASSERT_EQ(Fake.Calls.size(), 1u);
  EXPECT_EQ(Fake.Calls[0].Font.Orientation, 0);
  EXPECT_EQ(TPoint(Fake.Calls[0].X, Fake.Calls[0].Y), TPoint(3, 3));
  D->Angle = 0;
  TBitmap Level = RenderTextLayer(*D);
  RotateBitmap(Level, true, clWhite, 30, 1);
  EXPECT_EQ(Bytes(Rotated), Bytes(Level));

  // Angles beyond a half turn are a half turn.
  D->FontType = 4;
  D->Angle = 400;
  Fake.Calls.clear();
  RenderTextLayer(*D);
  EXPECT_EQ(Fake.Calls[0].Font.Orientation, -1800);
}

TEST(CalqueText, BevelBlurAndNegativeInThisOrder) {
  TFakeText Fake;
  auto D = Text({"ab"});
  const TBitmap Plain = RenderTextLayer(*D);
  struct TCase {
    uint8_t Bevel, Negative;
    int32_t Blur;
    int Sigma;
  } Cases[] = {{1, 0, 0, 0}, {0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 90, 3}, {1, 1, 1, 2}, {0, 1, 0, 0}, {0, 0, -3, 0}};
  for (const TCase& C : Cases) {
    D->Bevel = C.Bevel;
    D->Negative = C.Negative;
    D->Blur = C.Blur;
    TBitmap Expected = Plain;
    if (C.Bevel) SmoothMask24(Expected, GraphicRect(Expected));
    if (C.Sigma) GaussianBlurMask(Expected, C.Sigma, GraphicRect(Expected));
    if (C.Negative) Invert24(Expected, GraphicRect(Expected));
    EXPECT_EQ(Bytes(RenderTextLayer(*D)), Bytes(Expected)) << int(C.Bevel) << " " << C.Blur << " " << int(C.Negative);
  }
}

TEST(CalqueText, WithoutLinesAnEmptyBlock) {
  TFakeText Fake;
  const TBitmap B = RenderTextLayer(*Text({}));
  EXPECT_EQ(B.Width(), 6);
  EXPECT_EQ(B.Height(), 6);
  EXPECT_TRUE(Fake.Calls.empty());
}

// --- the layer ---

TEST(CalqueText, LayerTrimmedToTheGlyphs) {
  TFakeText Fake;
  TCalqueWindow W;
  auto D = Text({"ab"});
  D->Opacity = 140;  // taken as 100
  D->Shadow = 1;
  D->ShadowColor = int32_t(clGreen);
  D->ShadowDX = 80;
  D->ShadowDY = -3;
  D->ShadowOpacity = 5;
  D->ShadowBlur = 4;
  D->ShadowDiffusion = 1;
  TLayerItem& L = AddText(W, std::move(D));
  // Boxes at x 4..11 and 14..21, y 6..19 of the 26 x 26 block.
  ASSERT_EQ(L.Image.Width(), 18);
  ASSERT_EQ(L.Image.Height(), 14);
  EXPECT_EQ(L.Mask.Width(), 18);
  EXPECT_EQ(L.Position, TPoint(5, 6));
  EXPECT_EQ(L.FillColor, clBlue);
  EXPECT_EQ(L.Opacity, 100);
  EXPECT_EQ(At(L.Mask, 0, 0), 0);
  EXPECT_EQ(L.Image.GetPixel(0, 0), clBlue);
  // The gap between the glyphs: transparent, its colour whitened.
  EXPECT_EQ(At(L.Mask, 9, 5), 255);
  EXPECT_EQ(L.Image.GetPixel(9, 5), clWhite);
  const TShadowParams& S = L.ShadowParams;
  EXPECT_EQ(S.Enabled, 1);
  EXPECT_EQ(TColor(S.Color), clGreen);
  EXPECT_EQ(S.DX, 50);
  EXPECT_EQ(S.DY, -3);
  EXPECT_EQ(S.Opacity, 10);
  EXPECT_EQ(S.Blur, 4);
  EXPECT_EQ(S.Noise, 1);

  // The shadow off: only Enabled changes.
  auto& Data = static_cast<TTextData&>(*L.LayerData);
  Data.Shadow = 0;
  Data.ShadowDX = 9;
  UpdateTextLayer(L);
  EXPECT_EQ(L.ShadowParams.Enabled, 0);
  EXPECT_EQ(L.ShadowParams.DX, 50);
}

TEST(CalqueText, OutlineAndBevelAddFourPixels) {
  TFakeText Fake;
  const TColor Text24 = RGB(200, 100, 40), Outline = clRed;
  for (const bool Bevel : {false, true}) {
    TCalqueWindow W;
    auto D = Text({"ab"});
    D->TextColor = int32_t(Text24);
    D->OutlineColor = int32_t(Outline);
    D->Outline = !Bevel;
    D->Bevel = Bevel;
    const TRect Glyphs = TrimOf(RenderTextLayer(*D));
    TLayerItem& L = AddText(W, std::move(D));
    ASSERT_EQ(L.Image.Width(), Glyphs.Width() + 4) << Bevel;
    ASSERT_EQ(L.Image.Height(), Glyphs.Height() + 4) << Bevel;
    // The first glyph's box starts at (2, 2).
    EXPECT_EQ(L.Image.GetPixel(3, 3), Text24);
    EXPECT_EQ(At(L.Mask, 3, 3), 0);
    if (!Bevel) {
      EXPECT_EQ(L.FillColor, Outline);
      // One pixel around the box, not diagonally.
      EXPECT_EQ(L.Image.GetPixel(1, 5), Outline);
      EXPECT_EQ(L.Image.GetPixel(5, 1), Outline);
      EXPECT_EQ(At(L.Mask, 1, 5), 0);
      EXPECT_EQ(At(L.Mask, 1, 1), 255);
      EXPECT_EQ(At(L.Mask, 0, 5), 255);
    } else {
      // The glyph bitmap's edge is smoothed first, so the offsets are checked
      // from inner glyph pixels: (10, 18) gives the dark copy at (12, 20) and
      // (10, 7) the light one at (8, 5), outside the glyphs.
      EXPECT_EQ(L.FillColor, Text24);
      const TPoint Off(Glyphs.Left - 2, Glyphs.Top - 2);
      EXPECT_EQ(L.Image.GetPixel(12 - Off.X, 20 - Off.Y), MixColors(Text24, clBlack, 70));
      EXPECT_EQ(L.Image.GetPixel(8 - Off.X, 5 - Off.Y), MixColors(Text24, clWhite, 70));
      EXPECT_EQ(At(L.Mask, 8 - Off.X, 5 - Off.Y), 0);
      EXPECT_EQ(At(L.Mask, 0, L.Image.Height() - 1), 255);
    }
  }
}

TEST(CalqueText, PatternFillFromTheFile) {
  TFakeText Fake;
  TPatternFiles Files;
  struct TCase {
    bool Outline, Exists;
    int Answer;
  } Cases[] = {{false, true, 1}, {true, true, 1}, {false, false, 1}, {false, true, -1}};
  for (const TCase& C : Cases) {
    TCalqueWindow W;
    Files.Steps.clear();
    Files.Answer = C.Answer;
    auto D = Text({"ab"});
    D->UsePattern = 1;
    D->PatternFile = C.Exists ? Files.File : Files.File + ".absent";
    D->Outline = C.Outline;
    D->OutlineColor = int32_t(clBlack);
    TLayerItem& L = AddText(W, std::move(D));
    const int O = C.Outline ? 2 : 0;
    if (!C.Exists) {
      EXPECT_TRUE(Files.Steps.empty());
    } else {
      // The mask's pattern, then the body's picture, each opened without a failure message.
      const std::string Open = "open " + ExtractFileName(Files.File);
      EXPECT_EQ(Files.Steps, (std::vector<std::string>{"quiet", Open, "quiet", Open}));
    }
    if (C.Exists && C.Answer > 0) {
      // Tiled from the layer's corner either way.
      EXPECT_EQ(L.Image.GetPixel(O + 0, O + 0), clRed);
      EXPECT_EQ(L.Image.GetPixel(O + 1, O + 0), clLime);
      EXPECT_EQ(L.Image.GetPixel(O + 0, O + 1), clYellow);
      EXPECT_EQ(L.Image.GetPixel(O + 1, O + 1), clFuchsia);
    } else {
      EXPECT_EQ(L.Image.GetPixel(O + 1, O + 1), clBlue);
    }
  }
  // A pattern with transparency makes the glyphs transparent where it is.
  Files.Steps.clear();
  Files.Answer = 1;
  Files.Picture.SetTransparentColor(clLime);
  Files.Picture.SetTransparent(true);
  TCalqueWindow W;
  auto D = Text({"ab"});
  D->UsePattern = 1;
  D->PatternFile = Files.File;
  TLayerItem& L = AddText(W, std::move(D));
  EXPECT_EQ(At(L.Mask, 0, 0), 0);
  EXPECT_EQ(At(L.Mask, 1, 0), 255);
  EXPECT_EQ(At(L.Mask, 3, 2), 255);
  EXPECT_EQ(At(L.Mask, 2, 3), 0);
}

TEST(CalqueText, AFailureLeavesTheLayerAsItWas) {
  TFakeText Fake;
  TScopedTextLayerUpdater Keep(nullptr);
  TCalqueWindow W;
  TLayerItem& L = AddText(W, Text({"ab"}));
  const std::string Image = Bytes(L.Image), Mask = Bytes(L.Mask);
  static_cast<TTextData&>(*L.LayerData).Lines = {"abcdef"};
  Fake.Throw = true;
  EXPECT_THROW(UpdateTextLayer(L), EOutOfResources);
  EXPECT_EQ(Bytes(L.Image), Image);
  EXPECT_EQ(Bytes(L.Mask), Mask);
  // Through the document's rendering the failure stays quiet: the layer waits, empty.
  InstallLayerTextUpdater();
  L.Image.Clear();
  L.LayerData->Render(L);
  EXPECT_TRUE(L.Image.Empty());
  Fake.Throw = false;
  L.LayerData->Render(L);
  EXPECT_EQ(L.Image.Width(), 58);
}

TEST(CalqueText, TheInstalledUpdaterDrawsLoadedTextLayers) {
  TFakeText Fake;
  TScopedTextLayerUpdater Keep(nullptr);
  InstallLayerTextUpdater();
  TLayerItem L;
  L.Kind = lkText;
  L.LayerData = Text({"ab"});
  L.LayerData->Render(L);
  EXPECT_EQ(L.Image.Width(), 18);
  EXPECT_EQ(L.FillColor, clBlue);
}

TEST(CalqueText, ApplyTextLayerPlacesANewLayer) {
  TFakeText Fake;
  {
    // The whole canvas: centred in the view (the canvas is all in view).
    TCalqueWindow W;
    ApplyTextLayer(W.Ctx, "#1", Text({"ab"}), true, TRect(0, 0, 100, 80));
    ASSERT_EQ(W.Count(), 2);
    const TLayerItem& L = W.Layer(1);
    EXPECT_EQ(L.Kind, lkText);
    EXPECT_EQ(L.Name, "#1");
    EXPECT_EQ(W.Doc.ActiveIndex, 1);
    EXPECT_EQ(L.Position, TPoint((100 - 18) / 2, (80 - 14) / 2));
  }
  {
    // Another rectangle: its size at the selection, kept inside the canvas.
    TCalqueWindow W;
    W.Select(ssRect, TRect(90, 10, 99, 20));
    ApplyTextLayer(W.Ctx, "#1", Text({"ab"}), true, TRect(0, 0, 30, 30));
    EXPECT_EQ(W.Layer(1).Position, TPoint(70, 10));
  }
  {
    // An edit: the active layer drawn anew, repainted and refreshed.
    TCalqueWindow W;
    TLayerItem& L = AddText(W, Text({"ab"}));
    static_cast<TTextData&>(*L.LayerData).Lines = {"abcd"};
    ApplyTextLayer(W.Ctx, "", nullptr, false, TRect());
    EXPECT_EQ(L.Image.Width(), 38);
    EXPECT_EQ(L.Position, TPoint(5, 6));
    EXPECT_EQ(W.Calls["InvalidateImage"], 1);
    EXPECT_EQ(W.Calls["AfterCommandRefresh"], 1);
  }
}

TEST(CalqueText, TextToSelection) {
  TFakeText Fake;
  TCalqueWindow W;
  W.AddLayer("#1", TPoint(12, 9));
  TextToSelection(W.Ctx, *Text({"ab"}), true);
  // Traced at the boxes: 18 x 14.
  EXPECT_EQ(W.Sel.Shape(), ssBitmap);
  EXPECT_FALSE(W.Sel.Inverted());
  EXPECT_EQ(W.Sel.SelectionRect(), Bounds((100 - 18) / 2, (80 - 14) / 2, 18, 14));
  EXPECT_EQ(W.Calls["ShowSelection"], 1);
  W.Sel.SetInverted(true);
  TextToSelection(W.Ctx, *Text({"ab"}), false);
  EXPECT_EQ(W.Sel.SelectionRect(), Bounds(12, 9, 18, 14));
  EXPECT_FALSE(W.Sel.Inverted());
  // Nothing drawn: the selection stays.
  W.Select(ssEllipse, TRect(1, 2, 30, 40));
  TextToSelection(W.Ctx, *Text({""}), true);
  EXPECT_EQ(W.Sel.Shape(), ssEllipse);
  EXPECT_EQ(W.Sel.SelectionRect(), TRect(1, 2, 30, 40));
  EXPECT_EQ(W.Calls["ShowSelection"], 2);
}

// --- mask edges ---

namespace {

// A layer whose mask is opaque inside a frame of Border transparent pixels.
TLayerItem& MaskedLayer(TCalqueWindow& W, int Width, int Height, int Border) {
  TBitmap Mask = Solid(Width, Height, clWhite);
  for (int y = Border; y < Height - Border; ++y)
    for (int x = Border; x < Width - Border; ++x) Mask.SetPixel(x, y, clBlack);
  W.Navigator.AddBitmapLayer(Gradient(Width, Height, 3), &Mask, "#1", 100, TPoint());
  return W.Layer(1);
}

}  // namespace

TEST(CalqueEdges, ProgressiveAndDispersedWorkInsideTheTrimmedMask) {
  TFixedClock Clock;
  for (const bool Dispersed : {false, true}) {
    TCalqueWindow W;
    TLayerItem& L = MaskedLayer(W, 100, 80, 10);
    TBitmap Expected = L.Mask;
    const TRect E(10, 10, 90, 70);
    GrowShrinkMask(Expected, -6, E);
    if (Dispersed) Diffuse24(Expected, 6, 0, E);
    else GaussianBlurMask(Expected, 4, E);
    if (Dispersed) DispersedMaskEdge(W.Ctx, 6);
    else ProgressiveMaskEdge(W.Ctx, 6);
    EXPECT_EQ(Bytes(L.Mask), Bytes(Expected)) << Dispersed;
    // The opaque part shrank; the middle and the border outside E stay.
    EXPECT_LT(std::count(L.Mask.Bits(), L.Mask.Bits() + L.Mask.RowBytes() * 80, 0), 3 * 80 * 60);
    EXPECT_EQ(At(L.Mask, 50, 40), 0);
    EXPECT_EQ(At(L.Mask, 5, 5), 255);
    // No radius, no change.
    const std::string Before = Bytes(L.Mask);
    ProgressiveMaskEdge(W.Ctx, 0);
    DispersedMaskEdge(W.Ctx, -2);
    EXPECT_EQ(Bytes(L.Mask), Before);
  }
  // A mask without a white border is worked on whole.
  TCalqueWindow W;
  TLayerItem& L = MaskedLayer(W, 30, 30, 0);
  TBitmap Expected = L.Mask;
  GrowShrinkMask(Expected, -4, GraphicRect(Expected));
  GaussianBlurMask(Expected, 3, GraphicRect(Expected));
  ProgressiveMaskEdge(W.Ctx, 4);
  EXPECT_EQ(Bytes(L.Mask), Bytes(Expected));
  EXPECT_GT(At(L.Mask, 0, 0), 128);
}

TEST(CalqueEdges, BorderEffectPathBySize) {
  TFixedClock Clock;
  struct TCase {
    int Width, Height;
    int N;  // 0: the reduced path
  } Cases[] = {{690, 300, 10}, {300, 200, 7}, {1000, 500, 0}, {300, 900, 0}};
  for (const TCase& C : Cases) {
    TCalqueWindow W;
    TLayerItem& L = MaskedLayer(W, C.Width, C.Height, 20);
    TBitmap Expected = L.Mask;
    if (C.N) {
      TornEdgeMask(Expected, C.N);
      Smooth24(Expected, 100, GraphicRect(Expected));
    } else {
      // Torn at 800 pixels at most on the longer side, brought back and merged.
      TBitmap T = Solid(C.Width, C.Height, clWhite);
      FillColorInMaskRange24(L.Mask, GraphicRect(L.Mask), T, 0, 0, GraphicRect(T), clBlack, 0, 254);
      int RW = C.Width, RH = C.Height;
      FitSizeInBox(RW, RH, 800, 800);
      ResizeBitmap(RW, RH, 1, T);
      TornEdgeMask(T, 12);
      ResizeBitmap(C.Width, C.Height, 1, T);
      Threshold24(T, 128, clBlack, clWhite, GraphicRect(T));
      Smooth24(T, 100, GraphicRect(T));
      MaxMask24(T, Expected, 0, 0, GraphicRect(Expected));
    }
    ApplyBorderEffect(W.Ctx);
    EXPECT_EQ(Bytes(L.Mask), Bytes(Expected)) << C.Width << "x" << C.Height;
    // The edge is torn inward, the middle stays opaque.
    EXPECT_EQ(At(L.Mask, 20, C.Height / 2), 255);
    EXPECT_EQ(At(L.Mask, C.Width / 2, C.Height / 2), 0);
  }
}

TEST(CalqueEdges, TornEdgeMaskShrinksAndTears) {
  TFixedClock Clock;
  TBitmap Mask = Solid(120, 100, clWhite);
  for (int y = 10; y < 90; ++y)
    for (int x = 10; x < 110; ++x) Mask.SetPixel(x, y, clBlack);
  TornEdgeMask(Mask, 8);
  // Only black and white; the region shrunk by at least N + 1 at the sides.
  int Grey = 0, Inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) {
      const int V = At(Mask, x, y);
      Grey += V != 0 && V != 255;
      Inside += V == 0;
    }
  EXPECT_EQ(Grey, 0);
  EXPECT_GT(Inside, 0);
  for (int y = 0; y < 100; ++y) EXPECT_EQ(At(Mask, 10, y), 255) << y;
  EXPECT_EQ(At(Mask, 60, 50), 0);
  // Torn: the left edge is not straight.
  std::set<int> Edges;
  for (int y = 30; y < 70; ++y) {
    int x = 0;
    while (x < 120 && At(Mask, x, y) != 0) ++x;
    Edges.insert(x);
  }
  EXPECT_GT(Edges.size(), 2u);
}

TEST(CalqueEdges, NothingWithoutAMask) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint());
  W.Layer(1).Mask.Clear();
  ApplyBorderEffect(W.Ctx);
  ProgressiveMaskEdge(W.Ctx, 5);
  DispersedMaskEdge(W.Ctx, 5);
  EXPECT_TRUE(W.Layer(1).Mask.Empty());
}
