// Decoding on one core and on six gives the same picture and the same damage
// report: the corpus's large files (the corrupt one included), and a large
// picture whole (colour, grey, at half size), cut short or hit in its middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "JpegTestUtil.h"
#include "formats/jpeg/JpegImage.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "raster/pixels/ParallelRows.h"

using namespace jpegtest;
namespace fs = std::filesystem;

namespace {

// A copy of the result that outlives the decoder. When Ok is false the file was refused and the
// other members keep their defaults, so two refusals compare equal.
struct TDecoded {
  bool Ok = false;
  bool Damaged = false;
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rows;
};

TDecoded DecodeAt(const std::vector<uint8_t>& bytes, int threads, bool grey = false,
                  TJPEGScale scale = jsFullSize) {
  // Must stay alive until the load has finished, since it sets the thread count for this scope.
  TScopedPixelThreads scoped(threads);
  TDecoded d;
  TJPEGImage jpeg;
  // Grey and scale steer the decoding itself, so they are set before the load.
  jpeg.Grayscale = grey;
  jpeg.Scale = scale;
  TBytesReadStream in(bytes.data(), bytes.size());
  try {
    jpeg.LoadFromStream(in);
  } catch (const EJPEG&) {
    return d;
  }
  const TBitmap& b = jpeg.Bitmap();
  d.Ok = true;
  d.Damaged = jpeg.Damaged;
  d.Width = b.Width();
  d.Height = b.Height();
  // Only the picture's bytes are copied, one per grey pixel or three per colour pixel; any padding
  // at the end of a row has no defined content and could differ between two equal pictures.
  const size_t row = size_t(b.Width()) * (b.PixelFormat() == pf8bit ? 1 : 3);
  for (int y = 0; y < b.Height(); ++y) d.Rows.insert(d.Rows.end(), b.ScanLine(y), b.ScanLine(y) + row);
  return d;
}

void ExpectSameOnOneAndSix(const std::vector<uint8_t>& bytes, bool grey = false, TJPEGScale scale = jsFullSize) {
  const TDecoded one = DecodeAt(bytes, 1, grey, scale), six = DecodeAt(bytes, 6, grey, scale);
  ASSERT_EQ(one.Ok, six.Ok);
  EXPECT_EQ(one.Damaged, six.Damaged);
  EXPECT_EQ(one.Width, six.Width);
  EXPECT_EQ(one.Height, six.Height);
  // EXPECT_TRUE on the comparison and not EXPECT_EQ, which would try to print the vectors on a
  // failure.
  EXPECT_TRUE(one.Rows == six.Rows) << "pictures differ";
}

TEST(JpegBands, LargeCorpusFilesDecodeAlikeOnOneAndSixCores) {
  int large = 0;
  for (auto& e : fs::recursive_directory_iterator(kExifCorpus)) {
    const std::string ext = AnsiLowerCase(e.path().extension().string());
    if (!e.is_regular_file() || (ext != ".jpg" && ext != ".jpeg")) continue;
    const std::vector<uint8_t> bytes = LoadFileBytes(e.path().string());
    const TDecoded one = DecodeAt(bytes, 1);
    // One decoding serves as a filter: refused files and pictures under 1024 rows are passed over,
    // and damaged but readable ones stay in.
    if (!one.Ok || one.Height < 1024) continue;
    ++large;
    SCOPED_TRACE(e.path().string());
    ExpectSameOnOneAndSix(bytes);
  }
  EXPECT_GT(large, 5) << "the corpus must hold large photographs";
}

// Smooth gradients with a few edges, where upsampling shows at band edges.
TBitmap Photo(int w, int h) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = uint8_t((x * 255) / w);
      p[1] = uint8_t(((x + y) / 7) % 2 ? 40 + y % 50 : 200);
      p[2] = uint8_t((y * 255) / h ^ (x / 33));
    }
  }
  return b;
}

std::vector<uint8_t> Coded(const TBitmap& picture) {
  TJPEGImage jpeg;
  jpeg.Assign(picture);
  jpeg.CompressionQuality = 85;
  return jpeg.Encode();
}

TEST(JpegBands, CutAndCorruptFilesDecodeAlikeOnOneAndSixCores) {
  // Neither side is a multiple of 16 (917 = 57 * 16 + 5, 1203 = 75 * 16 + 3), so incomplete blocks
  // at the right and bottom edges are covered too.
  const std::vector<uint8_t> whole = Coded(Photo(917, 1203));
  {
    SCOPED_TRACE("whole");
    ExpectSameOnOneAndSix(whole);
    ExpectSameOnOneAndSix(whole, true);
    ExpectSameOnOneAndSix(whole, false, jsHalf);
    EXPECT_FALSE(DecodeAt(whole, 6).Damaged);
  }
  for (size_t cut : {whole.size() / 5, whole.size() / 2, whole.size() * 9 / 10}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(cut));
    ExpectSameOnOneAndSix(part);
    // Damaged is copied only after a successful load, so this also proves that a cut file still
    // gives a picture.
    EXPECT_TRUE(DecodeAt(part, 6).Damaged);
  }
  std::vector<uint8_t> hit = whole;
  // The overwritten 40 bytes follow a fixed formula, so each run meets the same damage. Whether it
  // is reported is left open; both thread counts just have to agree.
  for (size_t i = hit.size() / 3; i < hit.size() / 3 + 40; ++i) hit[i] = uint8_t(i * 37);
  SCOPED_TRACE("corrupt middle");
  ExpectSameOnOneAndSix(hit);
}

}  // namespace
