// GIF through the open/save hub: every GIF of the public corpora opens as its
// first frame on the logical screen, as ImageMagick composes it; what the hub
// writes is checked with ImageMagick's identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/bmp/MagickDecode.h"
#include "tests/formats/hub/HubTestSupport.h"

using namespace hubtest;
namespace fs = std::filesystem;

namespace {

// Checks the hub's GIF reading and writing, largely against ImageMagick. For reading, each corpus
// file becomes a test of its own that compares ReadImageFile's bitmap with convert's RGBA bytes
// pixel by pixel. For writing, generated bitmaps go through SaveImageFile, the text identify
// prints about the result is scraped into facts, and the file is read back. Every test builds its
// THubFixture before the first hub call; that object holds the save settings and the messages
// shown.
const std::string kShared = QD_SHARED_DIR;

// The extension is compared as written, so a name ending in .GIF is passed over, and a missing
// folder makes the iterator throw. Directory order is unspecified; sorting keeps the test list
// stable.
std::vector<std::string> CorpusGifs() {
  std::vector<std::string> files;
  for (const char* dir : {"/corpora/gif", "/corpora/pillow", "/corpora/image-rs"})
    for (const auto& e : fs::recursive_directory_iterator(kShared + dir))
      if (e.is_regular_file() && e.path().extension() == ".gif") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// ImageMagick's first frame drawn on its page: the logical screen, transparent
// where the frame is or where it does not reach. Width 0 when it refuses.
bmptest::TRgbaPicture MagickFirstFrame(const std::string& path) {
  bmptest::TRgbaPicture p;
  const std::string source = "'" + path + "[0]' -coalesce";
  const std::string size = bmptest::RunText("convert " + source + " -format '%w %h' info: 2>/dev/null");
  if (std::sscanf(size.c_str(), "%d %d", &p.Width, &p.Height) != 2) return {};
  const std::string data = bmptest::RunText("convert " + source + " -depth 8 RGBA:- 2>/dev/null");
  // Raw RGBA has no header, so the size asked for above decides: 10 by 5 pixels must give exactly
  // 200 bytes. Anything else returns width 0, which the caller takes as a refusal.
  if (data.size() != size_t(p.Width) * size_t(p.Height) * 4) return {};
  p.Rgba.assign(data.begin(), data.end());
  return p;
}

// Goes by the exit status of converting the whole file. MagickFirstFrame asks for frame 0 alone,
// so a file can yield pixels there and still be refused here over a later frame.
bool MagickRefuses(const std::string& path) {
  return std::system(("convert '" + path + "' null: >/dev/null 2>&1").c_str()) != 0;
}

class HubGifCorpus : public testing::TestWithParam<std::string> {};

TEST_P(HubGifCorpus, FirstFrameAsImageMagickComposesIt) {
  ASSERT_TRUE(bmptest::HaveMagick());
  THubFixture hub;
  std::string name = GetParam();
  TBitmap ours;
  TPictureFacts facts;
  const int result = ReadImageFile(name, ours, facts, TReadRequest());
  const bmptest::TRgbaPicture ref = MagickFirstFrame(GetParam());
  if (ref.Width == 0 || MagickRefuses(GetParam())) {
    // Refused, or read as far as its data goes: never more.
    EXPECT_TRUE(result == 1 || result == -1);
    return;
  }
  ASSERT_EQ(result, 1);
  int frames = 0;
  // The count is printed once for each frame: a three-frame file prints 3 on three lines, and
  // sscanf takes the first. Output without a number leaves 0, which counts as not animated.
  std::sscanf(bmptest::RunText("identify -format '%n\\n' '" + GetParam() + "' 2>/dev/null").c_str(), "%d", &frames);
  EXPECT_EQ(facts.GifAnimated, frames > 1) << frames << " frames";
  ASSERT_EQ(ours.Width(), ref.Width);
  ASSERT_EQ(ours.Height(), ref.Height);
  const TColor key = ours.Transparent() ? ours.TransparentColor() & 0xFFFFFF : clNone;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      const uint8_t* r = ref.Rgba.data() + (size_t(y) * size_t(ref.Width) + size_t(x)) * 4;
      const TColor c = ours.GetPixel(x, y);
      // GIF has no partial alpha, so the reference is cut at 128. A transparent pixel must hold
      // the key colour; an opaque one must match and also differ from the key, or it would vanish
      // although its colour is right.
      const bool transparent = r[3] < 128;
      const bool ok = transparent ? c == key : (c == RGB(r[0], r[1], r[2]) && c != key);
      if (!ok && wrong++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + std::to_string(c) + " key " +
                std::to_string(key) + " ref " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                std::to_string(r[2]) + "," + std::to_string(r[3]);
    }
  EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Files, HubGifCorpus, testing::ValuesIn(CorpusGifs()),
                         CorpusTestName);

}  // namespace

namespace {

struct TGifFacts {
  std::string Version;
  bool Interlaced = false;
  std::string Comment;
  int Entries = 0;
  int TransparentIndex = -1;
};

TGifFacts IdentifyGif(const std::string& path) {
  TGifFacts f;
  const std::vector<uint8_t> bytes = LoadFileBytes(path);
  f.Version.assign(bytes.begin(), bytes.begin() + std::min<size_t>(6, bytes.size()));
  const std::string text = bmptest::RunText("identify -verbose '" + path + "' 2>/dev/null");
  f.Interlaced = text.find("Interlace: GIF") != std::string::npos;
  const size_t comment = text.find("    comment: ");
  // The label is 13 characters long. For Bonjour the line break lies 20 past the label's start,
  // which leaves 20 - 13 = 7 characters for the value.
  if (comment != std::string::npos) f.Comment = text.substr(comment + 13, text.find('\n', comment) - comment - 13);
  std::sscanf(text.c_str() + std::min(text.size(), text.find("Colormap entries: ") + 18), "%d", &f.Entries);
  for (size_t at = text.find("Colormap:\n"); at != std::string::npos;) {
    at = text.find('\n', at) + 1;
    int index, r, g, b;
    char alpha[16];
    // A row needs all five values; one without an alpha field converts only four and ends the
    // scan. Alpha is read as text up to the closing bracket, at most 15 characters plus the
    // terminator.
    if (std::sscanf(text.c_str() + at, " %d: (%d,%d,%d,%15[^)])", &index, &r, &g, &b, alpha) != 5) break;
    if (std::string(alpha) == "0") f.TransparentIndex = index;
  }
  return f;
}

// The colors argument shapes the 24-bit base and the 32-bit picture made from it; the 1-bit and
// 4-bit pictures ignore it. It is a divisor, so it must not be 0.
TBitmap Pattern(TPixelFormat format, int w, int h, int colors) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = (x * 7 + y * 3) % colors;
      b.SetPixel(x, y, RGB(i * 251 % 256, i * 37 % 256, 255 - i * 61 % 256));
    }
  if (format == pf1bit) {
    TBitmap mono(w, h, pf1bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mono.SetPixel(x, y, (x + y) % 3 ? clWhite : clBlack);
    return mono;
  }
  if (format == pf4bit) {
    TBitmap four(w, h, pf4bit);
    TPaletteEntries pal(16);
    for (int i = 0; i < 16; ++i) pal[size_t(i)] = TRGBQuad{uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 5), 0};
    four.SetPalette(pal);
    // Two pixels share a byte, the even x in the high half: pixel (3,1) has index 5 and goes into
    // the low half of byte 1. The OR works only on rows that start out as zeros.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) four.ScanLine(y)[x / 2] |= uint8_t(((x + 2 * y) % 16) << ((x & 1) ? 0 : 4));
    return four;
  }
  if (format == pf32bit) {
    TBitmap rgba = b;
    rgba.SetPixelFormat(pf32bit);
    // The left half is fully transparent. On the right, rows alternate between alpha 100 and 200,
    // one on each side of the 128 at which the save test expects a pixel to be dropped.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rgba.ScanLine(y)[4 * x + 3] = x < w / 2 ? 0 : (y % 2 ? 200 : 100);
    return rgba;
  }
  return b;
}

TEST(HubGifSave, WrittenFilesAsImageMagickSeesThem) {
  ASSERT_TRUE(bmptest::HaveMagick());
  TBitmap keyed = Pattern(pf24bit, 20, 12, 5);
  const TColor key = keyed.GetPixel(0, 0);
  keyed.SetTransparentColor(key);
  keyed.SetTransparent(true);
  struct {
    const char* What;
    TBitmap Picture;
    bool Interlaced, Optimize;
    std::string Comment;
    std::string Version;
    int Entries;
    bool Transparent;
  } cases[] = {
      {"1-bit, interlaced, comment", Pattern(pf1bit, 17, 9, 2), true, true, "Bonjour", "GIF89a", 2, false},
      {"4-bit, tables kept", Pattern(pf4bit, 16, 8, 16), false, false, "", "GIF87a", 16, false},
      {"24-bit of 5 colours, merged", Pattern(pf24bit, 20, 12, 5), false, true, "", "GIF89a", 5, false},
      {"24-bit keyed", keyed, false, true, "", "GIF89a", 5, true},
      {"32-bit alpha", Pattern(pf32bit, 20, 12, 5), true, true, "x", "GIF89a", 0, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    THubFixture hub;
    hub.Write.GifInterlaced = c.Interlaced;
    hub.Write.GifOptimizePalette = c.Optimize;
    hub.Write.Comment = c.Comment;
    const TBitmap before = c.Picture;
    std::string path = TempFilePath("hub_save.gif");
    ASSERT_EQ(SaveImageFile(path, c.Picture, hub.Write), 1);
    // The caller's picture is left as it was.
    EXPECT_EQ(c.Picture.PixelFormat(), before.PixelFormat());
    const TGifFacts f = IdentifyGif(path);
    EXPECT_EQ(f.Version, c.Version);
    EXPECT_EQ(f.Interlaced, c.Interlaced);
    EXPECT_EQ(f.Comment, c.Comment);
    // Tables are written padded to a power of two.
    int padded = 2;
    while (padded < c.Entries + (c.Transparent ? 1 : 0)) padded *= 2;
    // The size doubles from 2 until it holds the colours plus one entry for transparency: 5 keyed
    // colours need 6 and give 8, while 16 plain ones stay at 16.
    if (c.Entries) {
      EXPECT_EQ(f.Entries, padded);
    }
    EXPECT_EQ(f.TransparentIndex >= 0, c.Transparent);
    // Read back through the hub: the same pixels, transparent where they were.
    TBitmap back;
    std::string again = path;
    TPictureFacts facts;
    ASSERT_EQ(ReadImageFile(again, back, facts, TReadRequest()), 1);
    EXPECT_FALSE(facts.GifAnimated);
    ASSERT_EQ(back.Width(), before.Width());
    int wrong = 0;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) {
        const bool gone = before.PixelFormat() == pf32bit ? before.ScanLine(y)[4 * x + 3] <= 128
                                                          : before.Transparent() && before.GetPixel(x, y) == key;
        const bool isKey = back.Transparent() && back.GetPixel(x, y) == (back.TransparentColor() & 0xFFFFFF);
        // A vanished pixel only has to read as the key. A visible one must keep its exact colour
        // and must not read as the key.
        if (gone != isKey || (!gone && back.GetPixel(x, y) != before.GetPixel(x, y))) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(HubGifSave, PhotographKeepsAtMost256Colours) {
  THubFixture hub;
  // Red follows x and green follows y without overflowing a byte, so all 64 * 48 = 3072 pixels
  // differ and the writer has to reduce them.
  TBitmap photo(64, 48, pf24bit);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) photo.SetPixel(x, y, RGB(x * 4, y * 5, (x * y) % 256));
  std::string path = TempFilePath("hub_photo.gif");
  ASSERT_EQ(SaveImageFile(path, photo, hub.Write), 1);
  const TGifFacts f = IdentifyGif(path);
  EXPECT_LE(f.Entries, 256);
  EXPECT_GT(f.Entries, 64);
  TGIFImage gif;
  gif.LoadFromFile(path);
  EXPECT_EQ(gif.GlobalColorMap().Count(), f.Entries);
  // Byte 10 follows the 6-byte signature and two 2-byte sizes; its bit 0x08 is the sort flag.
  EXPECT_TRUE(LoadFileBytes(path)[10] & 0x08) << "the global table is marked sorted";
  EXPECT_EQ(gif.Images()[0]->ColorMap().Count(), 0);
}

TEST(HubGifOpen, AnimationFlagFollowsImageFrames) {
  THubFixture hub;
  std::string animated = kShared + "/corpora/gif/giflib/original/doc/whatsinagif/sample_2_animation.gif";
  TBitmap b;
  TPictureFacts facts;
  ASSERT_EQ(ReadImageFile(animated, b, facts, TReadRequest()), 1);
  EXPECT_TRUE(facts.GifAnimated);
  // A comment after the only image is no frame; the same facts read anew say so.
  std::string single = kShared + "/corpora/pillow/comment_after_only_frame.gif";
  // The flag is still true from the read above, so this read has to reset it.
  ASSERT_EQ(ReadImageFile(single, b, facts, TReadRequest()), 1);
  EXPECT_FALSE(facts.GifAnimated);
}

TEST(HubGifOpen, FileWithoutImageFails) {
  THubFixture hub;
  const std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                      0x21, 0xFE, 2, 'h', 'i', 0, 0x3B};
  std::string path = TempFilePath("hub_noimage.gif");
  SaveFileBytes(path, bytes.data(), bytes.size());
  TBitmap b;
  EXPECT_EQ(OpenImageFile(path, b), -1);
  EXPECT_EQ(hub.Ui.Messages.size(), 1u);
}

}  // namespace
