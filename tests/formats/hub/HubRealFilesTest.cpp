// Real-file faults on the open road: what a file holds reaches the layer the
// editor makes of it, and a damaged file says so.
#include <gtest/gtest.h>

#include <cstring>

#include "document/InvalidData.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/PicturePreview.h"
#include "formats/jpeg/JpegImage.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/AlphaSplit.h"
#include "tests/formats/bmp/MagickDecode.h"
#include "tests/formats/hub/HubTestSupport.h"

using namespace hubtest;

namespace {

const std::string kCorpora = std::string(QD_SHARED_DIR) + "/corpora";

// A 3 x 2 BI_RGB 32-bit BMP whose fourth bytes are all 0.
std::string ZeroFourthByteBmp() {
  const uint8_t rows[2][12] = {{10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0},
                               {1, 2, 3, 0, 200, 150, 100, 0, 255, 255, 255, 0}};
  std::vector<uint8_t> file(14 + 40, 0);
  file[0] = 'B', file[1] = 'M';
  PutU32LE(file.data() + 10, 54);
  uint8_t* h = file.data() + 14;
  PutU32LE(h, 40), PutU32LE(h + 4, 3), PutU32LE(h + 8, 2), PutU16LE(h + 12, 1), PutU16LE(h + 14, 32);
  PutU32LE(h + 20, sizeof rows);
  file.insert(file.end(), &rows[0][0], &rows[0][0] + sizeof rows);
  PutU32LE(file.data() + 2, uint32_t(file.size()));
  const std::string path = TempFilePath("zero-fourth-bytes.bmp");
  SaveFileBytes(path, file.data(), file.size());
  return path;
}

// The editor makes a layer of every opened picture: a 32-bit BMP whose fourth
// bytes are all 0 is opaque there (and in the open dialog's preview), as
// ImageMagick shows it.
TEST(HubRealFiles, ZeroFourthBytesOfA32BitBmpAreNoAlpha) {
  ASSERT_TRUE(bmptest::HaveMagick());
  for (const std::string& path : {ZeroFourthByteBmp(), kCorpora + "/pillow/bmp/g/rgb32.bmp",
                                  kCorpora + "/image-rs/images/bmp/images/rgb32.bmp"}) {
    SCOPED_TRACE(path);
    THubFixture hub;
    std::string name = path;
    TBitmap picture;
    ASSERT_EQ(OpenImageFile(name, picture, ""), 1);
    ASSERT_EQ(picture.PixelFormat(), pf32bit);
    TBitmap colour, mask;
    EXPECT_EQ(SplitBitmapToLayer(picture, colour, mask), TransparencyNone);
    EXPECT_TRUE(mask.Empty());
    const bmptest::TRgbaPicture ref = bmptest::MagickRgba(path);
    ASSERT_EQ(ref.Width, colour.Width());
    std::string first;
    EXPECT_EQ(bmptest::CountDifferences(colour, ref, false, first), 0) << first;
    for (size_t i = 3; i < ref.Rgba.size(); i += 4) ASSERT_EQ(ref.Rgba[i], 255);

    TPicturePreview preview;
    LoadPicturePreview(path, preview);
    ASSERT_TRUE(preview.Previewed);
    RenderPicturePreview(preview, 100, 100, clWhite);
    EXPECT_EQ(preview.TransparencyKind, TransparencyNone);
  }
}

struct TErrorRecorder : TErrorMessageBox {
  void ShowErrorMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// A JPEG cut short opens with what could be read, and the damaged-file
// message says so; an intact file, a quiet open (previews) and a caller that
// reports failures itself show nothing.
TEST(HubRealFiles, DamagedJpegOpensAndSaysSo) {
  TBitmap source(256, 192, pf24bit);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) source.SetPixel(x, y, RGB(x, y, (x * y) & 255));
  TJPEGImage jpeg;
  jpeg.Assign(source);
  const std::vector<uint8_t> whole = jpeg.Encode();
  const std::string intact = TempFilePath("hub-intact.jpg"), cut = TempFilePath("hub-cut.jpg");
  SaveFileBytes(intact, whole.data(), whole.size());
  SaveFileBytes(cut, whole.data(), whole.size() / 2);
  const std::vector<std::string> damaged{InvalidDataMessage};
  const struct {
    std::string Path;
    bool Quiet, Skip;
    std::vector<std::string> Messages;
  } cases[] = {
      {intact, false, false, {}},
      {cut, false, false, damaged},
      {kCorpora + "/exif/jpg/corrupted.jpg", false, false, damaged},
      {cut, true, false, {}},
      {cut, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + (c.Quiet ? " quiet" : "") + (c.Skip ? " skip" : ""));
    THubFixture hub;
    TErrorRecorder box;
    TScopedErrorMessageBox installed(&box);
    TReadRequest request;
    request.Quiet = c.Quiet;
    request.SkipErrorMessage = c.Skip;
    std::string name = c.Path;
    TBitmap picture;
    TPictureFacts facts;
    EXPECT_EQ(ReadImageFile(name, picture, facts, request, ""), 1);
    EXPECT_EQ(box.Messages, c.Messages);
    EXPECT_TRUE(hub.Ui.Messages.empty());
    if (c.Path == cut && !c.Quiet) {
      // Full size; the top rows are the picture's.
      ASSERT_EQ(picture.Width(), 256);
      ASSERT_EQ(picture.Height(), 192);
      const TColor top = picture.GetPixel(10, 1), want = source.GetPixel(10, 1);
      EXPECT_NEAR(int(GetRValue(top)), int(GetRValue(want)), 12);
      EXPECT_NEAR(int(GetGValue(top)), int(GetGValue(want)), 12);
    }
  }
}

}  // namespace
