/*
 * Checks the helpers that recognise a file by its extension, read and set its resolution, and read
 * or add its comment. File-based cases write a small file to a temporary path, some with header
 * fields patched byte by byte, and then call the helper on that path. GIF comments are checked on
 * pictures built in memory. Failing input is part of the contract: missing, foreign or too short
 * files give 0, false or an empty string rather than an exception.
 */
#include "formats/hub/GraphicUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/gif/GIFImage.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

TEST(GraphicUtils, ExtensionPredicates) {
  // Each row calls its own predicate through a function pointer. A name without a dot, a longer or
  // shorter extension and a dot in the folder part must all fail.
  struct {
    const char* Name;
    bool (*Test)(const std::string&);
    bool Expected;
  } cases[] = {
      {"a.bmp", IsBmpFile, true},      {"A.DIB", IsBmpFile, true},       {"bmp", IsBmpFile, false},
      {"a.bmpx", IsBmpFile, false},    {"a.bm", IsBmpFile, false},       {"dir.bmp/file", IsBmpFile, false},
      {"a.RLE", IsRleFile, true},      {"a.qdi", IsQdiFile, true},       {"a.qds", IsQdsFile, true},
      {"a.qdv", IsQdvFile, true},      {"a.Gif", IsGifFile, true},       {"a.gi", IsGifFile, false},
      {"a.pcx", IsPcxFile, true},      {"a.pcc", IsPcxFile, true},       {"a.scr", IsPcxFile, true},
      {"a.psp", IsPspFile, true},      {"a.tub", IsPspFile, false},      {"a.tga", IsTgaFile, true},
      {"a.ico", IsIcoFile, true},      {"a.cur", IsIcoFile, false},      {"a.wmf", IsMetafileFile, true},
      {"a.EMF", IsMetafileFile, true}, {"a.tar.gz", IsGifFile, false},   {"", IsBmpFile, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Test(c.Name), c.Expected) << c.Name;
}

// A BMP whose pixels-per-metre fields hold the value.
std::string BmpWithDensity(const std::string& name, uint32_t ppm) {
  TBitmap b(2, 2);
  const std::string path = TempFilePath(name);
  TBitmapGraphic(b).SaveToFile(path);
  auto bytes = LoadFileBytes(path);
  // In a BMP the 14-byte file header is followed by the info header, whose pixels-per-metre fields
  // start 24 bytes in, so they sit at 38 and 42, little-endian.
  PutU32LE(bytes.data() + 38, ppm);
  PutU32LE(bytes.data() + 42, ppm);
  SaveFileBytes(path, bytes.data(), bytes.size());
  return path;
}

TEST(GraphicUtils, ResolutionRounding) {
  struct {
    // Values under 10 fall back to 72; the others are rounded to one decimal, with exact halves
    // going to the even digit: 10.25 gives 10.2, but 10.75 gives 10.8.
    double Dpi, Rounded;
  } cases[] = {{0, 72},      {9.99, 72},   {-5, 72},     {10, 10},       {10.04, 10.0},
               {10.25, 10.2}, {10.75, 10.8}, {72.009, 72.0}, {299.96, 300}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundImageResolution(c.Dpi), c.Rounded) << c.Dpi;
}

TEST(GraphicUtils, BmpResolution) {
  const std::string path = BmpWithDensity("gu_2835.bmp", 2835);
  // The raw value is 2835 * 0.0254 = 72.009; only GetImageResolution rounds it. A density of 0
  // becomes 72 there, whereas the raw reader reports failure as 0.
  EXPECT_NEAR(GetBmpResolution(path), 72.009, 1e-9);
  EXPECT_DOUBLE_EQ(GetImageResolution(path), 72.0);
  EXPECT_DOUBLE_EQ(GetImageResolution(BmpWithDensity("gu_0.bmp", 0)), 72);
  EXPECT_EQ(GetBmpResolution(TempFilePath("gu_missing.bmp")), 0);

  const std::string target = BmpWithDensity("gu_set.bmp", 0);
  ASSERT_TRUE(SetBmpResolution(target, 300));
  auto bytes = LoadFileBytes(target);
  // 300 / 0.0254 is 11811.02, stored as 11811. Reading it back gives 299.9994, which rounds to 300
  // again.
  EXPECT_EQ(GetU32LE(bytes.data() + 38), 11811u);
  EXPECT_EQ(GetU32LE(bytes.data() + 42), 11811u);
  EXPECT_DOUBLE_EQ(GetImageResolution(target), 300);
  // All 32 bits: 2400 dpi survives.
  ASSERT_TRUE(SetBmpResolution(target, 2400));
  EXPECT_DOUBLE_EQ(GetImageResolution(target), 2400);
  EXPECT_FALSE(SetBmpResolution(TempFilePath("gu_missing.bmp"), 300));
  const std::string tiny = TempFilePath("gu_tiny.bmp");
  // Two bytes end long before offset 38, so the call must refuse and must not lengthen the file.
  SaveFileBytes(tiny, "BM", 2);
  EXPECT_FALSE(SetBmpResolution(tiny, 300));
  EXPECT_EQ(LoadFileBytes(tiny).size(), 2u);
}

// The native layered header as the document writes it.
std::string QdiFile(const std::string& name, int32_t resolutionMilli, const std::string& comment) {
  // The 294 bytes are the signature (17), one byte, four 32-bit numbers from offset 18, the
  // comment field (256) from offset 34 and four more bytes. The zero fill also ends the comment,
  // so the text passed in must be shorter than its field.
  std::vector<uint8_t> h(17 + 1 + 16 + 256 + 4, 0);
  std::memcpy(h.data(), "Quadrivelle Image", 17);
  h[17] = 3;
  PutU32LE(h.data() + 18, 10);
  PutU32LE(h.data() + 22, 10);
  PutU32LE(h.data() + 26, uint32_t(resolutionMilli));
  PutU32LE(h.data() + 30, uint32_t(resolutionMilli));
  std::memcpy(h.data() + 34, comment.data(), comment.size());
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, h.data(), h.size());
  return path;
}

TEST(GraphicUtils, NativeHeaderResolutionAndComment) {
  const std::string path = QdiFile("gu.qdi", 150250, "Un commentaire");
  // The header stores thousandths, so 150250 reads as 150.25; the general function then rounds
  // that half to the even digit, 150.2.
  EXPECT_DOUBLE_EQ(GetQdiResolution(path), 150.25);
  EXPECT_DOUBLE_EQ(GetImageResolution(path), 150.2);
  EXPECT_EQ(GetQdiComment(path), "Un commentaire");
  EXPECT_EQ(GetImageComment(path), "Un commentaire");
  const std::string other = TempFilePath("gu_other.qdi");
  // The extension is right but the signature is not, so the content decides and nothing is read
  // from the header.
  SaveFileBytes(other, "not a native file at all, not at all", 36);
  EXPECT_EQ(GetQdiResolution(other), 0);
  EXPECT_EQ(GetImageComment(other), "");
}

std::unique_ptr<TGIFImage> GifWithFrames(int frames) {
  auto gif = std::make_unique<TGIFImage>();
  gif->SetWidth(4);
  gif->SetHeight(4);
  // Each frame gets the address of the picture, which lives on the heap and so stays valid when
  // the pointer is returned.
  for (int i = 0; i < frames; ++i) gif->Images().Add(std::make_unique<TGIFSubImage>(gif.get()));
  return gif;
}

TEST(GraphicUtils, GifComments) {
  auto three = GifWithFrames(3);
  SetGifComment(*three, "Bonjour");
  // The comment goes into an extra image appended after the three, so the image count grows by one
  // and the existing frames stay as they were.
  ASSERT_EQ(three->Images().Count(), 4);
  TGIFSubImage* last = three->Images()[3];
  ASSERT_EQ(last->Extensions().Count(), 1);
  auto* comment = dynamic_cast<TGIFCommentExtension*>(last->Extensions()[0]);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text, TGIFText{"Bonjour"});

  auto one = GifWithFrames(1);
  SetGifComment(*one, "");
  // An empty text must not leave an empty comment extension behind.
  EXPECT_EQ(one->Images()[0]->Extensions().Count(), 0);
  auto none = GifWithFrames(0);
  SetGifComment(*none, "x");
  // A picture without frames stays without any: the comment does not create one.
  EXPECT_EQ(none->Images().Count(), 0);
}

TEST(GraphicUtils, CommentsOfOtherFormatsAreEmpty) {
  const std::string jpeg = TempFilePath("gu.jpg");
  // The comment segment really holds "hey", its length 5 counting the two length bytes as well,
  // yet the result is empty. The size is passed explicitly because the data contains a zero byte.
  SaveFileBytes(jpeg, "\xFF\xD8\xFF\xFE\x00\x05hey\xFF\xD9", 11);
  EXPECT_EQ(GetImageComment(jpeg), "");
  EXPECT_EQ(GetImageComment(TempFilePath("gu_missing.gif")), "");
}

}  // namespace
