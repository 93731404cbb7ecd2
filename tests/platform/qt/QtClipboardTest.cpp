// The clipboard layer on Qt's offscreen clipboard, as other programs fill it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtClipboard.h"

namespace {

// Puts the Qt clipboard in place for one test and restores the earlier one at the end. Both ends
// empty the system clipboard, since it is shared by the whole process and would carry one test's
// data into the next.
struct TQtClipboardInstalled {
  // Member initialisers run before the constructor body, so this still catches the clipboard that
  // was current before the Qt one is installed.
  TClipboard* Previous = CurrentClipboard();
  TQtClipboardInstalled() {
    InstallQtClipboard();
    QGuiApplication::clipboard()->clear();
  }
  ~TQtClipboardInstalled() {
    QGuiApplication::clipboard()->clear();
    InstallClipboard(Previous);
  }
  TClipboard& C() { return *CurrentClipboard(); }
};

QByteArray Png(const QImage& Image) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "PNG");
  return Bytes;
}

// Offered by another program: each format with its bytes.
void Offer(const std::vector<std::pair<QString, QByteArray>>& Formats) {
  // No delete is needed, because the clipboard takes ownership of the data in setMimeData.
  auto* Data = new QMimeData;
  for (const auto& [F, B] : Formats) Data->setData(F, B);
  QGuiApplication::clipboard()->setMimeData(Data);
}

const QByteArray CircleSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
    "<circle cx='50' cy='25' r='10' fill='#ff0000'/></svg>";
const QByteArray FilledSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
    "<rect x='0' y='0' width='40' height='30' fill='#0000ff'/></svg>";

}  // namespace

TEST(QtClipboard, OwnPictureRoundTrips) {
  TQtClipboardInstalled Q;
  TBitmap B(7, 5, pf24bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) B.SetPixel(x, y, RGB(x * 30, y * 40, 99));
  Q.C().SetBitmap(B);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  EXPECT_TRUE(Q.C().HasBitmap());
  // A raster picture must not be announced as a vector one as well.
  EXPECT_FALSE(Q.C().HasMetafile());
  TBitmap Back;
  ASSERT_TRUE(Q.C().GetBitmap(Back));
  EXPECT_EQ(Back.PixelFormat(), pf24bit);
  ASSERT_EQ(Back.Width(), 7);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(Back.GetPixel(x, y), B.GetPixel(x, y));
  Q.C().Clear();
  EXPECT_FALSE(Q.C().HasBitmap());
  // With the clipboard empty the read fails and Back must keep the picture from the read before,
  // still 7 wide.
  EXPECT_FALSE(Q.C().GetBitmap(Back));
  EXPECT_EQ(Back.Width(), 7) << "a failed read leaves the target";
}

TEST(QtClipboard, ForeignPngWithAlphaReadsAs24Bit) {
  TQtClipboardInstalled Q;
  QImage Image(3, 2, QImage::Format_ARGB32);
  Image.fill(qRgba(10, 20, 30, 255));
  // A fully transparent pixel with a colour of its own: the read drops the alpha and keeps 200,
  // 100, 50, without blending it into a background.
  Image.setPixel(1, 1, qRgba(200, 100, 50, 0));
  Offer({{"image/png", Png(Image)}});
  EXPECT_TRUE(Q.C().HasBitmap());
  TBitmap B;
  ASSERT_TRUE(Q.C().GetBitmap(B));
  EXPECT_EQ(B.PixelFormat(), pf24bit);
  EXPECT_EQ(B.GetPixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(B.GetPixel(1, 1), RGB(200, 100, 50));
}

TEST(QtClipboard, OfferedFormats) {
  // Bitmap and Metafile are what the Has calls should report, Readable is whether the picture can
  // then be fetched. They differ for broken data, because the Has calls go by the offered format
  // and only the read decodes the bytes.
  struct TCase {
    const char* Name;
    std::vector<std::pair<QString, QByteArray>> Formats;
    bool Bitmap, Metafile, Readable;
  };
  const QByteArray PngBytes = Png(QImage(4, 4, QImage::Format_RGB32));
  // The broken PNG keeps 20 bytes, which is the 8-byte signature and the start of the header
  // chunk, so it is offered as a picture but cannot be decoded.
  const TCase Cases[] = {
      {"SVG alone is a vector picture", {{"image/svg+xml", CircleSvg}}, false, true, true},
      {"a raster picture wins over SVG", {{"image/svg+xml", CircleSvg}, {"image/png", PngBytes}}, true, true, true},
      {"text is no picture", {{"text/plain", "hello"}}, false, false, false},
      {"broken SVG", {{"image/svg+xml", "<svg><circle"}}, false, true, false},
      {"broken PNG", {{"image/png", PngBytes.left(20)}}, true, false, false},
  };
  for (const TCase& C : Cases) {
    TQtClipboardInstalled Q;
    Offer(C.Formats);
    EXPECT_EQ(Q.C().HasBitmap(), C.Bitmap) << C.Name;
    EXPECT_EQ(Q.C().HasMetafile(), C.Metafile) << C.Name;
    TBitmap B;
    // The bitmap is tried first when one is expected, so in the row with both formats it is the
    // PNG that gets read.
    const bool Read = C.Bitmap ? Q.C().GetBitmap(B) : Q.C().GetMetafile() != nullptr;
    EXPECT_EQ(Read, C.Readable) << C.Name;
  }
}

TEST(QtClipboard, SvgSizeAndTransparency) {
  const auto Circle = SvgMetafile(CircleSvg), Filled = SvgMetafile(FilledSvg);
  ASSERT_TRUE(Circle && Filled);
  // The unit is a hundredth of a millimetre: 100 / 96 * 25.4 is 26.458 mm, so 2646, and the height
  // of 50 gives 1323.
  EXPECT_EQ(Circle->MMWidth(), 2646);  // 100 pixels at 96 to the inch
  EXPECT_EQ(Circle->MMHeight(), 1323);
  // The circle leaves most of its area unpainted, while the rectangle of the other picture covers
  // all of it.
  EXPECT_TRUE(Circle->Transparent());
  EXPECT_FALSE(Filled->Transparent());
  TBitmap B(40, 30, pf24bit);
  B.FillColor(clWhite);
  Filled->Draw(B, TRect(0, 0, 40, 30));
  EXPECT_EQ(B.GetPixel(0, 0), RGB(0, 0, 255));
  // The far corner, 39 and 29, shows that the drawing fills the target rectangle up to its last
  // row and column.
  EXPECT_EQ(B.GetPixel(39, 29), RGB(0, 0, 255));
  // Text that does not parse and a picture without any area both give null, so callers have to
  // check the result.
  EXPECT_EQ(SvgMetafile("not an svg"), nullptr);
  EXPECT_EQ(SvgMetafile("<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>"), nullptr);
}
