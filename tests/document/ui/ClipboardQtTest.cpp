// Copy and paste through Qt's offscreen clipboard: the program's own copy,
// what other programs put there, and SVG pictures.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "../ClipboardFixtures.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtClipboard.h"

using namespace clip_test;

namespace {

// Puts Qt's clipboard in place for one test and the former one back afterwards. Previous is filled
// before the constructor's body runs, so it holds the clipboard from before the installation.
// Tests declare this ahead of their window, so it is destroyed last.
struct TQtClipboardInstalled {
  TClipboard* Previous = CurrentClipboard();
  TQtClipboardInstalled() {
    InstallQtClipboard();
    QGuiApplication::clipboard()->clear();
  }
  ~TQtClipboardInstalled() {
    QGuiApplication::clipboard()->clear();
    InstallClipboard(Previous);
  }
};

// Qt may give no data object at all or one without formats; both count as empty.
bool ClipboardEmpty() {
  const QMimeData* D = QGuiApplication::clipboard()->mimeData();
  return !D || D->formats().isEmpty();
}

}  // namespace

// The picture travels through Qt's clipboard, while the mask stays with ClipboardData() and is
// joined to the picture again when the paste recognises it as the program's own.
TEST(ClipboardQt, OwnCopyPastesBackWithItsMask) {
  TQtClipboardInstalled Q;
  TClipWindow W;
  const TBitmap LayerMask = RampMask(60, 40);
  W.Layer().Mask = LayerMask;
  ClipboardData().CopyLayer(W.Ctx);
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  EXPECT_TRUE(SamePixels(P, W.Layer().Image));
  EXPECT_TRUE(SamePixels(M, LayerMask));
}

TEST(ClipboardQt, AnotherProgramsPicturePastesWithoutMask) {
  TQtClipboardInstalled Q;
  TClipWindow W;
  W.Layer().Mask = RampMask(60, 40);
  ClipboardData().CopyLayer(W.Ctx);
  // Same size, other pixels.
  QImage Other(60, 40, QImage::Format_RGB32);
  // The size matches the copied layer, so size alone cannot tell the two apart; the paste has to
  // compare pixels. Finding a stranger's picture, it also drops the mask and width it had kept.
  Other.fill(QColor(1, 2, 3));
  QGuiApplication::clipboard()->setImage(Other);
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  EXPECT_EQ(P.Width(), 60);
  EXPECT_EQ(P.GetPixel(30, 20), RGB(1, 2, 3));
  EXPECT_TRUE(M.Empty());
  EXPECT_EQ(ClipboardData().Width, 0);
  EXPECT_TRUE(ClipboardData().Mask.Empty());
}

TEST(ClipboardQt, ImageAndMaskSideBySide) {
  TQtClipboardInstalled Q;
  // An odd width on purpose: 201 / 2 gives two halves of 100 columns, and the last column, 200,
  // belongs to neither.
  const TBitmap Both = Gradient(201, 6, 4);
  QGuiApplication::clipboard()->setImage(BitmapToImage(Both));
  TBitmap Image, Mask;
  ClipboardData().PasteImageAndMask(Image, Mask);
  EXPECT_EQ(Image.Width(), 100);
  EXPECT_EQ(Mask.Width(), 100);
  EXPECT_TRUE(SamePixels(Image, CroppedCopy(Both, TRect(0, 0, 100, 6))));
  EXPECT_TRUE(SamePixels(Mask, CroppedCopy(Both, TRect(100, 0, 200, 6))));
}

TEST(ClipboardQt, EmptyRectangleEmptiesTheClipboardButKeepsTheCompanion) {
  TQtClipboardInstalled Q;
  TClipWindow W;
  W.Layer().Mask = RampMask(60, 40);
  ClipboardData().CopyLayer(W.Ctx);
  ASSERT_FALSE(ClipboardEmpty());
  // Lies wholly outside the 60 x 40 layer, so there is nothing to copy. The clipboard is emptied,
  // but the width and mask kept from the first copy remain.
  W.WorkRect = TRect(-30, -30, -10, -10);
  ClipboardData().CopyLayer(W.Ctx);
  EXPECT_TRUE(ClipboardEmpty());
  EXPECT_EQ(ClipboardData().Width, 60);
  EXPECT_EQ(ClipboardData().Mask.Width(), 60);
}

// The blue corners put two colours on each side of the green rectangle, so trimming stops there,
// at 40 x 30. Pixel positions are then counted from (30, 20) of the drawing: the red square starts
// at (10, 10).
TEST(ClipboardQt, TransparentSvgPastesKeyedAndTrimmed) {
  TQtClipboardInstalled Q;
  auto* Data = new QMimeData;
  Data->setData("image/svg+xml",
                "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
                "<rect x='30' y='20' width='40' height='30' fill='#008000'/>"
                "<rect x='40' y='30' width='10' height='10' fill='#ff0000'/>"
                "<rect x='30' y='20' width='5' height='5' fill='#0000ff'/>"
                "<rect x='65' y='45' width='5' height='5' fill='#0000ff'/></svg>");
  // The clipboard takes ownership of Data, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(Data);
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  // Trimmed to the green rectangle, whose sides are not of one colour.
  EXPECT_EQ(P.Width(), 40);
  EXPECT_EQ(P.Height(), 30);
  EXPECT_TRUE(P.Transparent());
  EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, TColor(0xDCEDCE));
  EXPECT_EQ(P.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(P.GetPixel(20, 2), RGB(0, 128, 0));
  EXPECT_EQ(P.GetPixel(15, 15), RGB(255, 0, 0));
  ASSERT_EQ(M.Width(), 40);
  // In the mask 0 marks an opaque pixel and 255 a transparent one.
  EXPECT_EQ(Grey(M, 0, 0), 0);
  EXPECT_EQ(ClipboardData().Width, 40) << "its fingerprint is taken at once";
}

TEST(ClipboardQt, SvgWithATransparentBorderLosesIt) {
  TQtClipboardInstalled Q;
  auto* Data = new QMimeData;
  // A ring: the key colour stays inside it and becomes transparent.
  Data->setData("image/svg+xml",
                "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                "<circle cx='50' cy='50' r='30' fill='none' stroke='#0000ff' stroke-width='6'/></svg>");
  QGuiApplication::clipboard()->setMimeData(Data);
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  // The stroke of 6 reaches 3 beyond the radius of 30, so the ring is about 66 wide; two pixels
  // either way allow for its soft edge.
  EXPECT_GE(P.Width(), 64);
  EXPECT_LE(P.Width(), 68);
  ASSERT_EQ(M.Width(), P.Width());
  EXPECT_EQ(P.GetPixel(P.Width() / 2, P.Height() / 2), TColor(0xDCEDCE));
  EXPECT_EQ(Grey(M, P.Width() / 2, P.Height() / 2), 255);
  EXPECT_EQ(Grey(M, 0, 0), 255) << "outside the ring's corner";
  EXPECT_EQ(Grey(M, P.Width() / 2, 1), 0) << "on the ring";
}
