#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "formats/gif/GIFCoding.h"

namespace {

std::vector<uint8_t> Encode(TGIFEncoder& encoder, const std::vector<uint8_t>& pixels, int w, int h, bool interlaced,
                            int bits) {
  TMemoryStream out;
  encoder.EncodeFrame(out, pixels.data(), w, h, interlaced, bits, 1 << bits);
  return out.Data();
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, int w, int h, bool interlaced, uint8_t fill = 0,
                            int64_t* endPos = nullptr) {
  std::vector<uint8_t> pixels(size_t(w) * h, fill);
  TGIFReader reader(data.data(), data.size());
  DecodeGIFPixels(reader, pixels.data(), w, h, interlaced, nullptr);
  if (endPos) *endPos = reader.Position();
  return pixels;
}

enum Pattern { Random, LongRuns, ShortRuns, Alternating, Solid, Ramp };

std::vector<uint8_t> MakePixels(Pattern p, int w, int h, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * h);
  const int colors = 1 << bits;
  int run = 0, value = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    switch (p) {
      case Random: px[i] = uint8_t(rng() % colors); break;
      case LongRuns:
      case ShortRuns:
        if (run-- <= 0) {
          run = int(rng() % (p == LongRuns ? 5000 : 4));
          value = int(rng() % colors);
        }
        px[i] = uint8_t(value);
        break;
      case Alternating: px[i] = uint8_t(i % 2 % colors); break;
      case Solid: px[i] = uint8_t(colors - 1); break;
      case Ramp: px[i] = uint8_t((i / 7) % colors); break;
    }
  }
  return px;
}

std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  for (TGIFRowWalker w(height, interlaced); w.Row() >= 0; w.Next()) rows.push_back(w.Row());
  return rows;
}

}  // namespace

TEST(GIFCoding, OnePixelFrameBytes) {
  TLZWEncoder encoder;
  TMemoryStream out;
  const uint8_t pixel = 0;
  encoder.EncodeFrame(out, &pixel, 1, 1, false, 1, 2);
  EXPECT_EQ(out.Data(), (std::vector<uint8_t>{0x02, 0x02, 0x44, 0x01, 0x00}));
}

TEST(GIFCoding, InterlacedRowOrder) {
  EXPECT_EQ(RowOrder(1, true), (std::vector<int>{0}));
  EXPECT_EQ(RowOrder(2, true), (std::vector<int>{0, 1}));
  EXPECT_EQ(RowOrder(3, true), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(RowOrder(4, true), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(RowOrder(10, true), (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  EXPECT_EQ(RowOrder(3, false), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(RowOrder(0, true).empty());
}

// Both encoders' output decodes to the same pixels, for every code size,
// pixel pattern and interlaced heights that end inside each pass.
TEST(GIFCoding, RoundTripTable) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 3}, {7, 2}, {5, 4}, {13, 9}, {300, 211}};
  for (int bits = 1; bits <= 8; ++bits)
    for (Pattern p : {Random, LongRuns, ShortRuns, Alternating, Solid, Ramp})
      for (Size s : sizes)
        for (bool interlaced : {false, true})
          for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " pattern " << p << " " << s.w << "x" << s.h
                                            << " interlaced " << interlaced << " encoder " << kind);
            const auto pixels = MakePixels(p, s.w, s.h, bits, unsigned(bits * 31 + s.w));
            std::unique_ptr<TGIFEncoder> enc;
            if (kind == 0)
              enc = std::make_unique<TLZWEncoder>();
            else
              enc = std::make_unique<TRLEEncoder>();
            auto data = Encode(*enc, pixels, s.w, s.h, interlaced, bits);
            data.push_back(0x3B);
            int64_t end = 0;
            ASSERT_EQ(Decode(data, s.w, s.h, interlaced, 0, &end), pixels);
            EXPECT_EQ(end, int64_t(data.size()) - 1);  // just after the terminator
          }
}

// Walks the codes of encoded data the way a decoder grows its table.
struct TCodeStats {
  int Clears = 0;
  int MaxNextCode = 0;
};
static TCodeStats WalkCodes(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes;
  size_t p = 1;
  while (data[p]) {
    bytes.insert(bytes.end(), data.begin() + std::ptrdiff_t(p) + 1, data.begin() + std::ptrdiff_t(p) + 1 + data[p]);
    p += data[p] + 1u;
  }
  const int minSize = data[0], clear = 1 << minSize;
  int size = minSize + 1, next = clear + 2, limit = 2 * clear;
  bool first = true;
  TCodeStats stats;
  size_t bit = 0;
  for (;;) {
    if (bit + size > bytes.size() * 8) break;
    int code = 0;
    for (int i = 0; i < size; ++i, ++bit) code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    if (code == clear) {
      ++stats.Clears;
      size = minSize + 1, next = clear + 2, limit = 2 * clear, first = true;
      continue;
    }
    if (code == clear + 1) break;
    if (!first && next < 4096) {
      ++next;
      if (next >= limit && limit < 4096) limit *= 2, ++size;
    }
    first = false;
    stats.MaxNextCode = std::max(stats.MaxNextCode, next);
  }
  return stats;
}

TEST(GIFCoding, LZWClearsInsteadOfAssigning4095) {
  const auto pixels = MakePixels(Random, 400, 300, 8, 5);
  TLZWEncoder enc;
  const auto data = Encode(enc, pixels, 400, 300, false, 8);
  const TCodeStats stats = WalkCodes(data);
  EXPECT_GT(stats.Clears, 2);
  EXPECT_EQ(stats.MaxNextCode, 4095);  // last entry the decoder makes is 4094
  EXPECT_EQ(Decode(data, 400, 300, false), pixels);
}

TEST(GIFCoding, ColorNotInColorTable) {
  const std::vector<uint8_t> pixels = {0, 1, 2, 5, 1};
  for (int kind = 0; kind < 2; ++kind) {
    std::unique_ptr<TGIFEncoder> enc;
    if (kind == 0)
      enc = std::make_unique<TLZWEncoder>();
    else
      enc = std::make_unique<TRLEEncoder>();
    TMemoryStream out;
    try {
      enc->EncodeFrame(out, pixels.data(), 5, 1, false, 3, 5);
      FAIL() << "no error";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
  }
}

TEST(GIFCoding, WriterCutsSubBlocks) {
  for (int n : {0, 1, 254, 255, 256, 510, 600}) {
    TMemoryStream out;
    TGIFWriter w(out);
    std::vector<uint8_t> bytes(size_t(n), 0xAB);
    w.Write(bytes.data(), n);
    w.FlushBlock();
    std::vector<uint8_t> expected;
    for (int left = n; left > 0; left -= 255) {
      const int k = std::min(left, 255);
      expected.push_back(uint8_t(k));
      expected.insert(expected.end(), size_t(k), 0xAB);
    }
    EXPECT_EQ(out.Data(), expected) << n;
  }
  TMemoryStream out;
  TGIFWriter w(out);
  uint8_t b;
  EXPECT_THROW(w.Read(&b, 1), GIFException);
  EXPECT_THROW(w.Seek(0, soBeginning), GIFException);
}

TEST(GIFCoding, HashTable) {
  auto table = std::make_unique<THashTable>();
  EXPECT_EQ(table->Lookup(0x1234), -1);
  for (int code = 258; code < 4095; ++code) ASSERT_TRUE(table->Insert(uint32_t(code * 256 + code % 256), code));
  for (int code = 258; code < 4095; ++code) ASSERT_EQ(table->Lookup(uint32_t(code * 256 + code % 256)), code);
  EXPECT_EQ(table->Lookup(0xFFEFF), -1);
  table->Clear();
  EXPECT_EQ(table->Lookup(258 * 256 + 2), -1);
}

// The table has no room where 8009 slots probed by doubling would have none:
// 4004 keys whose first slot lies in the cycle of 1 fill it, the next of that
// cycle fails, keys of the other cycle still fit, and slot 0 takes one more.
TEST(GIFCoding, HashTableFullWhereTheDoublingCycleIsFull) {
  std::vector<bool> cycleOfOne(8009, false);
  for (int i = 1, k = 0; k < 4004; ++k, i = 2 * i % 8009) cycleOfOne[size_t(i)] = true;
  std::vector<uint32_t> one, other, zero;
  for (uint32_t key = 0; key < (1u << 20); ++key) {
    const uint32_t f = (key ^ (key >> 4)) % 8009;
    (f == 0 ? zero : cycleOfOne[f] ? one : other).push_back(key);
  }
  ASSERT_GT(one.size(), 4005u);
  ASSERT_GE(zero.size(), 2u);
  THashTable table;
  for (int k = 0; k < 4004; ++k) ASSERT_TRUE(table.Insert(one[size_t(k)], k % 4096));
  EXPECT_FALSE(table.Insert(one[4004], 1));
  EXPECT_EQ(table.Lookup(one[4004]), -1);
  EXPECT_TRUE(table.Insert(other[0], 2));
  EXPECT_TRUE(table.Insert(zero[0], 3));   // slot 0 itself
  EXPECT_FALSE(table.Insert(zero[1], 4));  // goes on into the full cycle
  EXPECT_EQ(table.Lookup(one[17]), 17);
  table.Clear();
  EXPECT_TRUE(table.Insert(one[4004], 5));
  EXPECT_EQ(table.Lookup(one[4004]), 5);
}

TEST(GIFCoding, TruncatedDataKeepsFill) {
  const auto pixels = MakePixels(Random, 50, 40, 8, 3);
  TLZWEncoder enc;
  auto data = Encode(enc, pixels, 50, 40, false, 8);
  data.resize(data.size() / 2);
  const auto out = Decode(data, 50, 40, false, 7);
  size_t good = 0;
  while (good < out.size() && out[good] == pixels[good]) ++good;
  EXPECT_GT(good, 100u);
  EXPECT_LT(good, out.size());
  for (size_t i = good + 300; i < out.size(); ++i) ASSERT_EQ(out[i], 7) << i;
  // Nothing at all after the minimum code size, and no data at all.
  EXPECT_EQ(Decode({2}, 3, 3, false, 9), std::vector<uint8_t>(9, 9));
  EXPECT_EQ(Decode({}, 3, 3, false, 9), std::vector<uint8_t>(9, 9));
}

// A code above the next free one stops decoding; the pixels before it stay
// and the rest of the sub-blocks is skipped.
TEST(GIFCoding, CodeAboveNextFreeStops) {
  // Minimum code size 2, 3-bit codes: clear 4, pixel 1, then 7 while the
  // next free entry is 6. 100 001 111 packed from the low bit: 0xCC 0x01.
  const std::vector<uint8_t> data = {0x02, 0x02, 0xCC, 0x01, 0x00, 0x3B};
  int64_t end = 0;
  const auto out = Decode(data, 4, 1, false, 9, &end);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 9, 9, 9}));
  EXPECT_EQ(end, 5);
}

TEST(GIFCoding, MinimumCodeSizeAbove11Refused) {
  const std::vector<uint8_t> data = {12, 1, 0, 0};
  std::vector<uint8_t> px(4);
  TGIFReader reader(data.data(), data.size());
  EXPECT_THROW(DecodeGIFPixels(reader, px.data(), 2, 2, false, nullptr), GIFException);
}

TEST(GIFCoding, OneByteSubBlocks) {
  const auto pixels = MakePixels(Random, 64, 48, 8, 9);
  TLZWEncoder enc;
  const auto data = Encode(enc, pixels, 64, 48, false, 8);
  std::vector<uint8_t> reblocked = {data[0]};
  for (size_t p = 1; data[p]; p += data[p] + 1u)
    for (int i = 1; i <= data[p]; ++i) reblocked.insert(reblocked.end(), {1, data[p + i]});
  reblocked.push_back(0);
  EXPECT_EQ(Decode(reblocked, 64, 48, false), pixels);
}

TEST(GIFCoding, ExtraCodesAfterPixelsAreSkipped) {
  const std::vector<uint8_t> pixels(6, 1);
  TLZWEncoder enc;
  auto data = Encode(enc, pixels, 3, 2, false, 2);
  // Decoding a smaller frame leaves codes unread; the reader still ends after the terminator.
  data.push_back(0x21);
  int64_t end = 0;
  EXPECT_EQ(Decode(data, 2, 2, false, 0, &end), std::vector<uint8_t>(4, 1));
  EXPECT_EQ(end, int64_t(data.size()) - 1);
}

// An end code or an undefined code before the frame is full is reported as the
// data ending early; the pixels decoded before it stay.
TEST(GIFCoding, CorruptCodesAreReported) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int width;
    std::vector<uint8_t> pixels;
    std::vector<std::string> warnings;
  };
  // Minimum code size 2, 3-bit codes: clear 4, pixel 1, then the third code.
  const std::vector<uint8_t> endCode = {0x02, 0x02, 0x4C, 0x01, 0x00};    // end code 5
  const std::vector<uint8_t> undefined = {0x02, 0x02, 0xCC, 0x01, 0x00};  // 7, next free is 6
  const std::vector<uint8_t> truncated = {0x02, 0x01, 0x4C};              // sub-block cut short
  const Case cases[] = {
      {"end code after the last pixel", endCode, 1, {1}, {}},
      {"early end code", endCode, 4, {1, 9, 9, 9}, {"Premature end of data"}},
      {"undefined code", undefined, 4, {1, 9, 9, 9}, {"Premature end of data"}},
      {"data ends", truncated, 4, {1, 9, 9, 9}, {"Premature end of data"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    std::vector<uint8_t> pixels(size_t(c.width), 9);
    TGIFReader reader(c.data.data(), c.data.size());
    DecodeGIFPixels(reader, pixels.data(), c.width, 1, false,
                    [&](const std::string& m) { warnings.push_back(m); });
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_EQ(warnings, c.warnings);
  }
}

// The bound on what image data can decode to holds for the densest data the
// encoder makes, and tiny data bounds a tiny frame.
TEST(GIFCoding, PixelsCodableBoundsDecodedPixels) {
  for (int bits : {1, 2, 8}) {
    SCOPED_TRACE(bits);
    const auto pixels = MakePixels(Solid, 1000, 1000, bits, 1);
    TLZWEncoder enc;
    const auto data = Encode(enc, pixels, 1000, 1000, false, bits);
    const int64_t bound = GIFPixelsCodable(TGIFReader(data.data(), data.size()));
    EXPECT_GE(bound, 1000 * 1000);
    EXPECT_LT(bound, 20 * 1000 * 1000);
  }
  const std::vector<uint8_t> tiny = {0x02, 0x02, 0x4C, 0x01, 0x00};
  EXPECT_LE(GIFPixelsCodable(TGIFReader(tiny.data(), tiny.size())), 6000);
  const std::vector<uint8_t> none = {};
  EXPECT_EQ(GIFPixelsCodable(TGIFReader(none.data(), 0)), 0);
  const std::vector<uint8_t> badSize = {12, 1, 0, 0};
  EXPECT_THROW(GIFPixelsCodable(TGIFReader(badSize.data(), badSize.size())), GIFException);
  // The reader handed in is not moved.
  TGIFReader reader(tiny.data(), tiny.size());
  GIFPixelsCodable(reader);
  EXPECT_EQ(reader.Position(), 0);
}

namespace {
// Noise, a smooth ramp with noise, runs broken by noise: pictures whose tables
// fill and restart many times.
std::vector<uint8_t> Busy(int w, int h, int kind) {
  std::vector<uint8_t> p(size_t(w) * h);
  uint32_t s = 2463534242u;
  for (size_t i = 0; i < p.size(); ++i) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    p[i] = uint8_t(kind == 0 ? s : kind == 1 ? (i % size_t(w)) / 9 + (i / size_t(w)) / 5 + (s & 3) : (s % 7 == 0 ? s >> 8 : 3));
  }
  return p;
}

uint64_t Fnv(const std::vector<uint8_t>& d) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : d) h = (h ^ b) * 1099511628211ull;
  return h;
}
}  // namespace

// The LZW writer's bytes as they were before it was made faster (codes stored
// eight bytes at a time), and the reader's way back to the pixels (strings copied
// from the picture itself for plain frames, down the prefixes for interlaced ones).
TEST(GIFCoding, LZWBytesOfBusyPicturesAreKept) {
  const struct {
    int Kind;
    bool Interlaced;
    size_t Size;
    uint64_t Hash;
  } cases[] = {
      {0, false, 1612875u, 0x90fe9b90de0e66aeull}, {0, true, 1613143u, 0xa16f1e25ccf63261ull},
      {1, false, 835261u, 0x82ea5195c9243c00ull},  {1, true, 838095u, 0xeb0578dda0a338a8ull},
      {2, false, 354961u, 0x8c97694d6fe39ac7ull},  {2, true, 355106u, 0xa22ea97927c4dfb0ull},
  };
  const int w = 1201, h = 977;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.Kind << (c.Interlaced ? " interlaced" : ""));
    const std::vector<uint8_t> pixels = Busy(w, h, c.Kind);
    TLZWEncoder encoder;
    const std::vector<uint8_t> data = Encode(encoder, pixels, w, h, c.Interlaced, 8);
    EXPECT_EQ(data.size(), c.Size);
    EXPECT_EQ(Fnv(data), c.Hash);
    EXPECT_EQ(Decode(data, w, h, c.Interlaced), pixels);
  }
}

namespace {
// The LZW writer as it stood before its table was made small: every key whole
// in a 32-bit slot, the program's 8009-slot table counted on every insertion.
// The writer of today must give the same bytes for every picture.
class TReferenceTable {
 public:
  TReferenceTable() : FSlots(kSlots, kEmpty) {}
  void Clear() {
    for (uint32_t i : FUsed) FSlots[i] = kEmpty;
    FUsed.clear();
    FHalf = FOther = 0;
    FZero = false;
  }
  int Find(uint32_t key, uint32_t& slot) const {
    const uint32_t tagged = key << 12;
    for (uint32_t i = (key * 2654435761u) >> (32 - kBits);; i = (i + 1) & (kSlots - 1)) {
      const uint32_t v = FSlots[i];
      if (v == kEmpty) {
        slot = i;
        return -1;
      }
      if ((v & 0xFFFFF000u) == tagged) return int(v & 0xFFF);
    }
  }
  bool Add(uint32_t slot, uint32_t key, int code) {
    const int f = int((key ^ (key >> 4)) % 8009);
    if (f == 0 && !FZero) {
      FZero = true;
    } else {
      int& count = f != 0 && !InCycleOfOne(f) ? FOther : FHalf;
      if (count == 4004) return false;
      ++count;
    }
    FSlots[slot] = (key << 12) | uint32_t(code);
    FUsed.push_back(slot);
    return true;
  }

 private:
  static bool InCycleOfOne(int f) {
    static const std::vector<bool> cycle = [] {
      std::vector<bool> c(8009, false);
      for (int i = 1, k = 0; k < 4004; ++k, i = 2 * i % 8009) c[size_t(i)] = true;
      return c;
    }();
    return cycle[size_t(f)];
  }
  static constexpr int kBits = 14;
  static constexpr uint32_t kSlots = 1u << kBits;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> FSlots;
  std::vector<uint32_t> FUsed;
  int FHalf = 0, FOther = 0;
  bool FZero = false;
};

class TReferenceLZWEncoder : public TGIFEncoder {
 protected:
  void Encode() override {
    TReferenceTable table;
    int freeCode = 0;
    auto put = [&](int code) { TGIFEncoder::PutCode(code); };
    auto clear = [&] {
      put(ClearCode);
      CodeBits = InitialCodeBits;
      WidthLimit = (1 << CodeBits) - 1;
      table.Clear();
      freeCode = ClearCode + 2;
    };
    auto code = [&](int c) {
      put(c);
      if (freeCode > WidthLimit) {
        ++CodeBits;
        WidthLimit = CodeBits == 12 ? 4096 : (1 << CodeBits) - 1;
      }
    };
    clear();
    int prefix = -1;
    for (const uint8_t* row = TakeRow(); row; row = TakeRow()) {
      for (const uint8_t* p = row; p < row + FWidth; ++p) {
        const int c = *p;
        if (c >= ColorCount) throw GIFException("Color not in color table");
        if (prefix < 0) {
          prefix = c;
          continue;
        }
        const uint32_t key = (uint32_t(prefix) << 8) | uint32_t(c);
        uint32_t slot;
        const int found = table.Find(key, slot);
        if (found >= 0) {
          prefix = found;
          continue;
        }
        code(prefix);
        prefix = c;
        if (freeCode >= 4095 || !table.Add(slot, key, freeCode))
          clear();
        else
          ++freeCode;
      }
    }
    if (prefix >= 0) code(prefix);
  }
};

// A smooth two-way ramp with a little noise, in the given number of colours.
std::vector<uint8_t> Gradient(int w, int h, int colors, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = (x * 3 + y * 2) / 5 + int(rng() % 3);
      px[size_t(y) * w + x] = uint8_t(v % colors);
    }
  return px;
}
}  // namespace

// The writer's bytes equal the reference writer's for pictures that fill and
// restart the table many times: noise, ramps, runs, 2 to 256 colours, odd
// widths, interlaced or not.
TEST(GIFCoding, LZWBytesEqualTheReferenceWriter) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 7}, {7, 3}, {333, 97}, {1201, 61}};
  for (int bits : {1, 2, 3, 4, 6, 7, 8})
    for (int source = 0; source < 8; ++source)
      for (Size s : sizes)
        for (bool interlaced : {false, true}) {
          SCOPED_TRACE(testing::Message() << "bits " << bits << " source " << source << " " << s.w << "x" << s.h
                                          << " interlaced " << interlaced);
          const unsigned seed = unsigned(bits * 131 + source * 7 + s.w);
          std::vector<uint8_t> pixels;
          if (source < 6)
            pixels = MakePixels(Pattern(source), s.w, s.h, bits, seed);
          else if (source == 6)
            pixels = Gradient(s.w, s.h, 1 << bits, seed);
          else
            for (uint8_t v : Busy(s.w, s.h, 2)) pixels.push_back(uint8_t(v % (1 << bits)));
          TLZWEncoder encoder;
          TReferenceLZWEncoder reference;
          const auto data = Encode(encoder, pixels, s.w, s.h, interlaced, bits);
          ASSERT_EQ(data, Encode(reference, pixels, s.w, s.h, interlaced, bits));
        }
  // Large pictures of few colours: tables of up to 4089 keys, where the
  // program's table could run out of room before the codes do.
  for (int bits : {2, 4, 8})
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(testing::Message() << "bits " << bits << " busy " << kind);
      std::vector<uint8_t> pixels;
      for (uint8_t v : Busy(1001, 799, kind)) pixels.push_back(uint8_t(v % (1 << bits)));
      TLZWEncoder encoder;
      TReferenceLZWEncoder reference;
      ASSERT_EQ(Encode(encoder, pixels, 1001, 799, kind == 1, bits),
                Encode(reference, pixels, 1001, 799, kind == 1, bits));
    }
}

// A pixel outside the colour table stops the writer with the bytes of the
// pixels before it written, as the reference writer leaves them, wherever the
// pixel lies: first, inside a row, first of a later row, last.
TEST(GIFCoding, LZWBytesBeforeAColorOutsideTheTable) {
  const int w = 257, h = 40, colors = 200;
  for (size_t at : {size_t(0), size_t(5), size_t(w * 17), size_t(w * 23 + 100), size_t(w * h - 1)})
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "bad pixel " << at << " interlaced " << interlaced);
      std::vector<uint8_t> pixels = Busy(w, h, 0);
      for (uint8_t& v : pixels) v = uint8_t(v % colors);
      pixels[at] = uint8_t(colors + at % 50);
      auto written = [&](TGIFEncoder& enc) {
        TMemoryStream out;
        EXPECT_THROW(enc.EncodeFrame(out, pixels.data(), w, h, interlaced, 8, colors), GIFException);
        return out.Data();
      };
      TLZWEncoder encoder;
      TReferenceLZWEncoder reference;
      const auto data = written(encoder);
      EXPECT_GT(data.size(), 0u);  // at least the minimum code size
      EXPECT_EQ(data, written(reference));
    }
}

// Inserting and looking up keys answers as the reference table does, the
// program's table running out of room included: keys drawn mostly from the
// slots' cycle of one, those of slot 0 among them early and late.
TEST(GIFCoding, HashTableAnswersAsTheReferenceTable) {
  std::vector<bool> cycleOfOne(8009, false);
  for (int i = 1, k = 0; k < 4004; ++k, i = 2 * i % 8009) cycleOfOne[size_t(i)] = true;
  std::vector<uint32_t> one, other, zero;
  for (uint32_t key = 0; key < (1u << 20); ++key) {
    const uint32_t f = (key ^ (key >> 4)) % 8009;
    (f == 0 ? zero : cycleOfOne[f] ? one : other).push_back(key);
  }
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::shuffle(one.begin(), one.end(), rng);
    std::shuffle(other.begin(), other.end(), rng);
    std::shuffle(zero.begin(), zero.end(), rng);
    THashTable table;
    TReferenceTable reference;
    size_t nextOne = 0, nextOther = 0, nextZero = 0;
    std::vector<std::pair<uint32_t, int>> added;
    int code = 0, refused = 0;
    for (int step = 0; step < 4500 && code < 4095; ++step) {
      const unsigned pick = rng() % 100;
      const uint32_t key = pick < 2 ? zero[nextZero++] : pick < 3 ? other[nextOther++] : one[nextOne++];
      uint32_t slot;
      ASSERT_EQ(reference.Find(key, slot), -1);
      const bool room = reference.Add(slot, key, code);
      ASSERT_EQ(table.Insert(key, code), room) << "step " << step;
      if (room)
        added.emplace_back(key, code++);
      else
        ++refused;
    }
    EXPECT_GT(refused, 0);
    for (const auto& [key, c] : added) ASSERT_EQ(table.Lookup(key), c);
    EXPECT_EQ(table.Lookup(one[nextOne]), -1);
    table.Clear();
    for (const auto& [key, c] : added) ASSERT_EQ(table.Lookup(key), -1);
    EXPECT_TRUE(table.Insert(added.back().first, 7));
    EXPECT_EQ(table.Lookup(added.back().first), 7);
  }
}

// Keys crowded on one first slot lie far past it, beyond where an entry keeps
// its distance: each is still found, and keys of that slot not put in are not.
TEST(GIFCoding, HashTableKeysCrowdedOnOneSlot) {
  std::vector<std::vector<uint32_t>> bySlot(1u << 15);
  for (uint32_t key = 0; key < (1u << 20); ++key) bySlot[THashTable::FirstSlot(key)].push_back(key);
  const auto crowded = std::max_element(bySlot.begin(), bySlot.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ASSERT_GE(crowded->size(), 40u);
  const uint32_t first = uint32_t(crowded - bySlot.begin());
  // The crowd, then keys of the slots it spilled over, which go further still.
  std::vector<uint32_t> keys(crowded->begin(), crowded->begin() + 36);
  for (uint32_t s = first + 1; s < first + 6; ++s)
    keys.insert(keys.end(), bySlot[s].begin(), bySlot[s].begin() + std::min<std::ptrdiff_t>(3, std::ssize(bySlot[s])));
  THashTable table;
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(table.Insert(keys[i], int(100 + i)));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.Lookup(keys[i]), int(100 + i)) << i;
  for (size_t i = 36; i < crowded->size(); ++i) EXPECT_EQ(table.Lookup((*crowded)[i]), -1) << i;
}
