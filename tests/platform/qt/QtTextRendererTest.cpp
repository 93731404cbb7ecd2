/*
 * Checks text drawn through a TCanvas by looking at the pixels it leaves. The fixture puts the Qt
 * text renderer in place before each test and takes it out afterwards. A test typically fills a
 * bitmap with white, sets the font with Prepare, draws, and lets ChangedBox find what differs from
 * the background. The bounds are compared with TextWidth and TextHeight, so measuring and drawing
 * have to agree.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/Canvas.h"
#include "platform/TextRenderer.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtTextRenderer.h"

namespace {
struct TBox {
  // The start values are reversed on purpose: the first changed pixel replaces all four through
  // min and max. If nothing changed, Right stays -1, and that is what Empty tests.
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive
  bool Empty() const { return Right < 0; }
};

TBox ChangedBox(const TBitmap& b, TColor background) {
  TBox box;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != background) {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

TBitmap WhitePicture(int w, int h, TPixelFormat f = pf24bit) {
  TBitmap b(w, h, f);
  b.FillColor(clWhite);
  return b;
}

void Prepare(TCanvas& c, int points) {
  c.Font.Name = "DejaVu Sans";
  c.Font.SetSize(points);
  c.Font.Color = clBlack;
  // A clear brush leaves the text cell unpainted, so the changed pixels are those of the glyphs
  // alone.
  c.Brush.Style = bsClear;
}

class QtText : public testing::Test {
 protected:
  void SetUp() override { InstallQtTextRenderer(); }
  // The renderer is shared by the whole process, so it must not stay behind for other tests.
  void TearDown() override { InstallTextRenderer(nullptr); }
};
}  // namespace

TEST_F(QtText, DrawsOnlyInsideItsExtent) {
  TBitmap b = WhitePicture(200, 80);
  TCanvas& c = b.Canvas();
  Prepare(c, 20);
  const int x = 30, y = 20;
  const int w = c.TextWidth("Écran"), h = c.TextHeight("Écran");
  EXPECT_GT(w, 40);
  EXPECT_GT(h, 20);
  c.TextOut(x, y, "Écran");
  const TBox box = ChangedBox(b, clWhite);
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.Left, x);
  EXPECT_GE(box.Top, y);
  // The box is inclusive while x + w is the first column past the text, hence the strict
  // comparison.
  EXPECT_LT(box.Right, x + w);
  EXPECT_LT(box.Bottom, y + h);
  // The accent sits above the capital: the glyphs reach the top part of the cell.
  EXPECT_LT(box.Top, y + h / 3);
  // Drawing moves the pen to the end of the text on the same line, so a following text can
  // continue there.
  EXPECT_EQ(c.PenPos(), TPoint(x + w, y));
  QDir().mkpath(QStringLiteral(QD_SCREENS_DIR));
  // The picture is saved for viewing only; no expectation depends on it.
  BitmapImageView(b).save(QStringLiteral(QD_SCREENS_DIR) + "/canvas-text-ecran.png");
}

TEST_F(QtText, BoldIsWiderAndCharacterExtraAddsPerCharacter) {
  TBitmap b = WhitePicture(10, 10);
  TCanvas& c = b.Canvas();
  Prepare(c, 20);
  const int regular = c.TextWidth("Écran");
  c.Font.Style = {fsBold};
  EXPECT_GT(c.TextWidth("Écran"), regular);
  c.Font.Style = {};
  c.SetTextCharacterExtra(3);
  // The extra counts per character and not per byte: the word has 5 characters, although its first
  // letter takes two bytes in UTF-8, so it grows by 15.
  EXPECT_EQ(c.TextWidth("Écran"), regular + 5 * 3);
}

TEST_F(QtText, OrientationNineHundredDrawsVertically) {
  TBitmap b = WhitePicture(120, 200);
  TCanvas& c = b.Canvas();
  Prepare(c, 20);
  const int w = c.TextWidth("Écran"), h = c.TextHeight("Écran");
  // The angle is in tenths of a degree, so 900 is a quarter turn counter-clockwise. The width
  // measured before the turn becomes the height: the text rises from 170 to no higher than 170 -
  // w.
  c.Font.Orientation = 900;
  c.TextOut(20, 170, "Écran");
  const TBox box = ChangedBox(b, clWhite);
  ASSERT_FALSE(box.Empty());
  EXPECT_GT(box.Bottom - box.Top, 2 * (box.Right - box.Left));
  // Reads upward from the origin, the cell to its right.
  EXPECT_GE(box.Left, 20);
  EXPECT_LE(box.Right, 20 + h);
  EXPECT_LE(box.Bottom, 170);
  EXPECT_GE(box.Top, 170 - w);
}

TEST_F(QtText, OpaqueBackgroundAndClipping) {
  TBitmap b = WhitePicture(150, 60);
  TCanvas& c = b.Canvas();
  Prepare(c, 12);
  c.Brush.Style = bsSolid;
  c.Brush.Color = clYellow;
  c.TextOut(10, 10, "Abc");
  const int w = c.TextWidth("Abc"), h = c.TextHeight("Abc");
  EXPECT_EQ(b.GetPixel(10, 10), clYellow);
  // The solid brush fills exactly the measured cell: its last pixel is yellow and the column right
  // after it is still white.
  EXPECT_EQ(b.GetPixel(10 + w - 1, 10 + h - 1), clYellow);
  EXPECT_EQ(b.GetPixel(10 + w, 10), clWhite);

  TBitmap t = WhitePicture(150, 60);
  TCanvas& d = t.Canvas();
  Prepare(d, 20);
  // Four wide letters at 20 points do not fit into 20 pixels, so the rectangle has to cut them off
  // before column 30.
  d.TextRect(TRect(10, 10, 30, 40), 10, 10, "WWWW");
  const TBox box = ChangedBox(t, clWhite);
  ASSERT_FALSE(box.Empty());
  EXPECT_LT(box.Right, 30);
  d.SetClipRect(TRect(0, 0, 5, 5));
  d.TextOut(40, 10, "WWWW");
  // The picture still holds the first drawing. The second starts at 40, outside the 5 by 5 clip,
  // so the box must still end before 30.
  EXPECT_TRUE(ChangedBox(t, clWhite).Right < 30);
}

TEST_F(QtText, FormattedRectangleAlignsAndCentres) {
  for (unsigned align : {unsigned(tfLeft), unsigned(tfCenter), unsigned(tfRight)}) {
    TBitmap b = WhitePicture(200, 50);
    TCanvas& c = b.Canvas();
    Prepare(c, 10);
    const TRect r(10, 0, 190, 50);
    c.TextRect(r, "Abc", align | tfVerticalCenter | tfSingleLine);
    const TBox box = ChangedBox(b, clWhite);
    ASSERT_FALSE(box.Empty());
    // The rectangle runs from 10 to 190, so its centre is 100. The short text must have its middle
    // near there when centred, below 60 on the left and above 140 on the right.
    const int mid = (box.Left + box.Right) / 2;
    if (align == tfLeft) {
      EXPECT_LT(mid, 60);
    } else if (align == tfCenter) {
      EXPECT_NEAR(mid, 100, 10);
    } else {
      EXPECT_GT(mid, 140);
    }
    EXPECT_NEAR((box.Top + box.Bottom) / 2, 25, 6);
  }
}

TEST_F(QtText, NonAntialiasedUsesOnlyTheTextColour) {
  for (TFontQuality q : {fqNonAntialiased, fqAntialiased}) {
    TBitmap b = WhitePicture(120, 40);
    TCanvas& c = b.Canvas();
    Prepare(c, 16);
    c.Font.Quality = q;
    c.TextOut(2, 2, "Écran");
    bool grey = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) grey |= b.GetPixel(x, y) != clWhite && b.GetPixel(x, y) != clBlack;
    EXPECT_EQ(grey, q == fqAntialiased);
  }
}

TEST_F(QtText, OtherPixelFormats) {
  for (TPixelFormat f : {pf32bit, pf8bit, pf1bit}) {
    TBitmap b = WhitePicture(100, 40, f);
    TCanvas& c = b.Canvas();
    Prepare(c, 16);
    // Without smoothing the text needs only two colours, which even the 1-bit picture can hold.
    c.Font.Quality = fqNonAntialiased;
    c.TextOut(2, 2, "Écran");
    const TBox box = ChangedBox(b, clWhite);
    ASSERT_FALSE(box.Empty()) << f;
    EXPECT_LT(box.Right, 2 + c.TextWidth("Écran"));
  }
}
