// The IDAT run inflated whole gives what the streaming inflate gives, picture
// and error alike, on well-formed files and on every kind of damage that
// sends it back to the streaming road.
#include <gtest/gtest.h>

#include <random>

#include "PngTestUtil.h"
#include "formats/png/internal/PngLayout.h"
#include "raster/pixels/ParallelRows.h"

using namespace pngtest;

namespace {

constexpr uint32_t kW = 67, kH = 150;

// Filtered RGB rows, every filter type, noisy and smooth stretches.
Bytes FilteredRows() {
  std::mt19937 random(97);
  Bytes raw;
  for (uint32_t y = 0; y < kH; ++y) {
    raw.push_back(uint8_t(y % 5));
    for (uint32_t x = 0; x < 3 * kW; ++x) raw.push_back(uint8_t(y % 3 == 0 ? random() : (x + y) / 7));
  }
  return raw;
}

// Signature and header, the packed stream in IDATs of at most Piece bytes
// (one whose CRC is broken at BadCrc, if any), then what follows.
Bytes File(const Bytes& packed, size_t piece, int badCrc = -1, bool trailingBadIdat = false) {
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(kW, kH, 8, 2));
  int n = 0;
  for (size_t at = 0; at < packed.size(); at += piece, ++n)
    AddChunk(f, "IDAT", Bytes(packed.begin() + ptrdiff_t(at), packed.begin() + ptrdiff_t(std::min(packed.size(), at + piece))),
             n != badCrc);
  if (trailingBadIdat) AddChunk(f, "IDAT", {1, 2, 3}, false);
  AddChunk(f, "IEND", {});
  return f;
}

struct TResult {
  std::string Error;
  Bytes Picture;
};

TResult Decode(const Bytes& file, bool whole) {
  const bool saved = PngInflateWholeRun;
  PngInflateWholeRun = whole;
  TResult r;
  TPNGObject png;
  try {
    Load(png, file);
  } catch (const std::exception& e) {
    r.Error = std::string(typeid(e).name()) + ": " + e.what();
  }
  PngInflateWholeRun = saved;
  if (png.HasHeader() && !png.HeaderChunk().ImageData.Empty()) r.Picture = PictureRGBA(png);
  return r;
}

TEST(PngWholeRun, GivesTheStreamingRoadsPictureAndError) {
  const Bytes raw = FilteredRows();
  const Bytes packed = Deflate(raw);
  Bytes cut(packed.begin(), packed.begin() + ptrdiff_t(packed.size() * 2 / 3));
  Bytes corrupt = packed;
  corrupt[packed.size() / 2] ^= 0x5A;
  Bytes badSum = packed;
  badSum.back() ^= 1;
  Bytes noSum(packed.begin(), packed.end() - 4);
  Bytes longer = raw;
  longer.insert(longer.end(), 3 * kW + 1, 0);
  const Bytes tooLong = Deflate(longer);
  const Bytes tooShort = Deflate(Bytes(raw.begin(), raw.end() - 10));
  Bytes badFilter = raw;
  badFilter[size_t(77) * (3 * kW + 1)] = 9;
  const struct {
    const char* Name;
    Bytes File;
  } cases[] = {
      {"one IDAT", File(packed, packed.size())},
      {"many IDATs", File(packed, 1000)},
      {"a broken IDAT after the stream", File(packed, 1000, -1, true)},
      {"a bad CRC in the run", File(packed, 1000, 2)},
      {"a bad CRC on the last IDAT", File(packed, 1000, int(packed.size() / 1000))},
      {"cut short", File(cut, 1000)},
      {"corrupt", File(corrupt, 1000)},
      {"bad checksum", File(badSum, 1000)},
      {"no checksum", File(noSum, 1000)},
      {"more rows than the picture", File(tooLong, 1000)},
      {"fewer bytes than the picture", File(tooShort, 1000)},
      {"an unknown filter", File(Deflate(badFilter), 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int threads : {1, 6}) {
      TScopedPixelThreads scoped(threads);
      const TResult streaming = Decode(c.File, false), whole = Decode(c.File, true);
      EXPECT_EQ(whole.Error, streaming.Error);
      EXPECT_TRUE(whole.Picture == streaming.Picture) << "pictures differ";
    }
  }
  const TResult good = Decode(File(packed, 1000), true);
  EXPECT_EQ(good.Error, "");
  EXPECT_EQ(good.Picture.size(), size_t(kW) * kH * 4);
}

}  // namespace
