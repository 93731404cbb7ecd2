// Text layers drawn with the real fonts through Qt, alone and in their window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "document/ui/ImageViewWidget.h"
#include "platform/TextRenderer.h"
#include "platform/qt/QtTextRenderer.h"
#include "raster/pixels/BitmapUtils.h"

namespace {

// Draws text layers through the installed Qt renderer and checks the resulting pixels. Each test
// declares a TQtText first, because UpdateTextLayer and painting work through the renderer and
// updater that its constructor installs. Text builds the description, Layer moves it into a layer
// and has it drawn, and At and CoverageOf read the mask, where 0 is opaque. The last test leaves
// the drawing to the window's first paint instead.
struct TQtText {
  TScopedTextRenderer Keep{CurrentTextRenderer()};
  TScopedTextLayerUpdater KeepUpdater{CurrentTextLayerUpdater()};
  TQtText() {
    InstallQtTextRenderer();
    InstallLayerTextUpdater();
  }
};

const std::string Accented = "Été à Noël, ça";

// Size, Angle and Colour are narrowed by the casts, so they must fit 16 and 32 bits.
std::unique_ptr<TTextData> Text(std::vector<std::string> Lines, int Size, int Angle, bool Smooth = true,
                                TColor Colour = RGB(20, 60, 160)) {
  auto D = std::make_unique<TTextData>();
  D->FontName = "DejaVu Sans";
  D->FontSize = int16_t(Size);
  D->FontType = 4;
  D->TextColor = int32_t(Colour);
  D->Opacity = 100;
  D->Smooth = Smooth;
  D->Angle = int16_t(Angle);
  D->Lines = std::move(Lines);
  return D;
}

// Gives the low byte of the pixel, a value from 0 to 255. That is enough for a grey mask, and for
// telling dark text from a light ground.
int At(const TBitmap& B, int X, int Y) { return int(B.GetPixel(X, Y) & 0xFF); }

// Mask values: fully opaque, partly, fully transparent.
struct TCoverage {
  int Opaque = 0, Partial = 0, Clear = 0;
};
TCoverage CoverageOf(const TBitmap& Mask) {
  TCoverage C;
  for (int y = 0; y < Mask.Height(); ++y)
    for (int x = 0; x < Mask.Width(); ++x) {
      const int V = At(Mask, x, y);
      (V == 0 ? C.Opaque : V == 255 ? C.Clear : C.Partial)++;
    }
  return C;
}

// Kind and LayerData have to be set before UpdateTextLayer, which draws from them and fills Image
// and Mask.
std::unique_ptr<TLayerItem> Layer(std::unique_ptr<TTextData> D) {
  auto L = std::make_unique<TLayerItem>();
  L->Kind = lkText;
  L->LayerData = std::move(D);
  UpdateTextLayer(*L);
  return L;
}

}  // namespace

TEST(TextLayerView, AntialiasingFollowsSmooth) {
  TQtText Qt;
  const auto Smooth = Layer(Text({Accented}, 24, 0, true));
  const auto Hard = Layer(Text({Accented}, 24, 0, false));
  const TCoverage S = CoverageOf(Smooth->Mask), H = CoverageOf(Hard->Mask);
  EXPECT_GT(S.Opaque, 0);
  // Integer division: with 400 opaque pixels more than 100 must be partial, so a few stray grey
  // pixels do not pass as smoothing.
  EXPECT_GT(S.Partial, S.Opaque / 4);
  EXPECT_GT(H.Opaque, 0);
  EXPECT_EQ(H.Partial, 0);
  // The colour wherever the text is fully there.
  for (int y = 0; y < Smooth->Mask.Height(); ++y)
    for (int x = 0; x < Smooth->Mask.Width(); ++x)
      if (At(Smooth->Mask, x, y) == 0) ASSERT_EQ(Smooth->Image.GetPixel(x, y), RGB(20, 60, 160)) << x << "," << y;
}

TEST(TextLayerView, AccentsSizesAndTurns) {
  TQtText Qt;
  // The accent reaches above the capital.
  const auto Plain = Layer(Text({"E"}, 48, 0));
  const auto Acute = Layer(Text({"É"}, 48, 0));
  EXPECT_EQ(Plain->Image.Width(), Acute->Image.Width());
  EXPECT_GT(Acute->Image.Height(), Plain->Image.Height() + 4);
  // Twice the size, about twice the extent.
  const auto Small = Layer(Text({Accented}, 16, 0));
  const auto Large = Layer(Text({Accented}, 32, 0));
  // The cast avoids integer division, which would turn a ratio of 1.9 into 1.
  EXPECT_NEAR(double(Large->Image.Width()) / Small->Image.Width(), 2.0, 0.2);
  // A quarter turn stands the line up, by the font or by the bitmap.
  for (const int16_t Type : {4, 0}) {
    auto D = Text({Accented}, 24, 90);
    D->FontType = Type;
    const auto Up = Layer(std::move(D));
    // The level reference is built with font type 4 in both passes, so type 0 is held to the same
    // length.
    EXPECT_NEAR(Up->Image.Height(), Layer(Text({Accented}, 24, 0))->Image.Width(), 6) << Type;
    EXPECT_GT(Up->Image.Height(), 3 * Up->Image.Width()) << Type;
  }
  // Two lines of a centred text: the shorter one sits in the middle.
  auto D = Text({"mmmmmmmm", "ii"}, 24, 0);
  D->Alignment = 1;
  const TBitmap B = RenderTextLayer(*D);
  // These start values leave Last below First when no dark pixel is found, and the ASSERT_GE then
  // fails instead of averaging nonsense.
  int First = B.Width(), Last = -1;
  // Starting 4 rows under the middle keeps the pixels of the long first line out of the scan.
  for (int y = B.Height() / 2 + 4; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (At(B, x, y) < 128) {
        First = std::min(First, x);
        Last = std::max(Last, x);
      }
  ASSERT_GE(Last, First);
  EXPECT_NEAR((First + Last) / 2.0, B.Width() / 2.0, 3);
}

TEST(TextLayerView, ThreeSizesTwoTurnsInTheWindow) {
  TQtText Qt;
  auto Doc = std::make_unique<TMyImageLayered>();
  TBitmap Canvas(820, 540, pf24bit);
  Canvas.FillColor(RGB(250, 246, 236));
  Doc->NewFromBitmap(Canvas, nullptr, "#0");
  struct TPlaced {
    int Size, Angle;
    bool Smooth;
    TPoint At;
  } Texts[] = {
      {12, 0, true, {20, 15}},   {24, 0, true, {20, 55}},    {40, 0, true, {20, 130}},
      {24, 0, false, {20, 270}}, {24, 30, true, {330, 300}}, {24, -60, true, {600, 10}},
  };
  for (const TPlaced& T : Texts) {
    auto D = Text({Accented, "Œuvre « déjà » vue"}, T.Size, T.Angle, T.Smooth);
    if (T.Size == 40) {
      D->Shadow = 1;
      D->ShadowColor = int32_t(RGB(90, 90, 90));
      D->ShadowDX = 3;
      D->ShadowDY = 3;
      D->ShadowOpacity = 60;
      D->ShadowBlur = 6;
    }
    // The new layer becomes the active one, which the two lines after this rely on.
    Doc->AddTextLayer(std::move(D), "#1");
    // Not drawn yet: the first paint draws it, as after loading a file.
    Doc->GetActiveLayer()->Position = T.At;
    Doc->GetActiveLayer()->Opacity = 100;
  }
  TImageViewWidget w(std::move(Doc));
  // Doc is null after the move, so the document is reached through the widget that now owns it.
  auto& View = static_cast<TMyImageLayered&>(w.View());
  w.resize(860, 580);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  SaveScreen(&w, "text-layers");
  // Painting drew every text layer through the installed updater.
  for (int i = 1; i < View.Layers.GetCount(); ++i) EXPECT_FALSE(View.Layers.GetItem(i).Image.Empty()) << i;
  // Layer 0 is the canvas, so entry k of Texts is layer k + 1: layer 5 is the 30 degree text,
  // layer 2 its level twin and layer 3 the 40-point one.
  const TLayerItem& Turned = View.Layers.GetItem(5);
  const TLayerItem& Level = View.Layers.GetItem(2);
  EXPECT_GT(Turned.Image.Height(), Level.Image.Height() * 2);
  // Somewhere on the 40-point text the view shows the text colour.
  const QImage Shown = w.viewport()->grab().toImage();
  const TLayerItem& Big = View.Layers.GetItem(3);
  bool Found = false;
  for (int y = 0; y < Big.Mask.Height() && !Found; ++y)
    for (int x = 0; x < Big.Mask.Width() && !Found; ++x)
      if (At(Big.Mask, x, y) == 0) {
        // The view draws the image 8 pixels in from the viewport's corner. Mask pixel (5, 7) of
        // the layer at (20, 130) is looked up at (33, 145).
        const QColor C = Shown.pixelColor(8 + Big.Position.X + x, 8 + Big.Position.Y + y);
        Found = RGB(C.red(), C.green(), C.blue()) == RGB(20, 60, 160);
      }
  EXPECT_TRUE(Found);
}
