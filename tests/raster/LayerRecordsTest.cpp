/*
 * Checks the stored form of layer pictures, masks and thumbnails byte by byte, and that the
 * readers give back the pixels or raise EReadError. The writers take their mode from the global
 * LayerCompressionMode, and picture and mask records open with it, so the fixture resets that
 * global around each test. Helpers build records by hand, inflate their streams with plain zlib or
 * damage valid ones. Later tests repeat the round trip with large records, on one thread and on
 * several, from memory, a plain stream and a file. A progress callback, where installed, has to be
 * removed before its object goes away.
 */
#include "raster/pixels/LayerRecords.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/resample/Resize24.h"

using rastertest::Numbered;
using rastertest::SamePixels;

namespace {

using Bytes = std::vector<uint8_t>;

// The mode outlives a test, and some tests leave it raw or invalid. Resetting it on both sides
// keeps the order of the tests from mattering.
class LayerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { LayerCompressionMode = cmZlib; }
  void TearDown() override { LayerCompressionMode = cmZlib; }
};

// Leaves the global mode set after the call, so a writer called directly afterwards uses the same
// mode.
Bytes Write(void (*Writer)(const TBitmap&, TStream&), const TBitmap& b, TCompressionMode mode) {
  LayerCompressionMode = mode;
  TMemoryStream s;
  Writer(b, s);
  return s.Data();
}

// Puts the low byte first whatever the machine; the unsigned cast keeps the sign out of the shifts
// for values such as -1.
void PutI32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Serves small records only: a stream that inflates to more than 64 KiB fails the Z_OK check. len
// goes in as the room available and comes back as the size produced.
Bytes Inflate(const uint8_t* p, size_t n) {
  Bytes out(1 << 16);
  uLongf len = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &len, p, uLong(n)), Z_OK);
  out.resize(len);
  return out;
}

// compressBound gives the worst case, so the output fits; len then comes back as the bytes really
// used.
Bytes Deflate(const Bytes& raw) {
  uLongf len = compressBound(uLong(raw.size()));
  Bytes out(len);
  compress(out.data(), &len, raw.data(), uLong(raw.size()));
  out.resize(len);
  return out;
}

// A 2 x 2 picture: (0,0) 0x010203, (1,0) 0x040506, (0,1) 0x070809, (1,1) 0x0A0B0C as R,G,B.
TBitmap TwoByTwo() {
  TBitmap b(2, 2, pf24bit);
  b.SetPixel(0, 0, RGB(1, 2, 3));
  b.SetPixel(1, 0, RGB(4, 5, 6));
  b.SetPixel(0, 1, RGB(7, 8, 9));
  b.SetPixel(1, 1, RGB(10, 11, 12));
  return b;
}

TEST_F(LayerRecordsTest, RawPictureRecordIsByteExact) {
  TBitmap b = TwoByTwo();
  b.SetTransparent(true);
  b.SetTransparentColor(RGB(0x11, 0x22, 0x33));
  // Raw rows carry no filler: each takes 6 bytes, where a row padded to a multiple of four would
  // take 8.
  const Bytes expected = {
      0x00,                                            // raw
      0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // 2 x 2
      0x03, 0x02, 0x01, 0x06, 0x05, 0x04,              // top row, B G R
      0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0A,              // bottom row
      0x01,                                            // transparent
      0x11, 0x22, 0x33, 0x02,                          // 0x02BBGGRR
  };
  EXPECT_EQ(Write(WriteLayerBitmap, b, cmRaw), expected);
}

TEST_F(LayerRecordsTest, RawMaskRecordIsByteExactAndKeepsTheFirstByte) {
  TBitmap m(3, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) m.SetPixel(x, y, RGB(99, 98, 10 * (y * 3 + x)));  // blue first in memory
  // Red 99 and green 98 must not appear: the record keeps just the first byte of each pixel, here
  // 10 x (3y + x).
  const Bytes expected = {0x00, 0x03, 0, 0, 0, 0x02, 0, 0, 0, 0, 10, 20, 30, 40, 50};
  const Bytes got = Write(WriteLayerMask, m, cmRaw);
  EXPECT_EQ(got, expected);
  TMemoryStream s(got);
  TBitmap back;
  ReadLayerMask(back, s);
  ASSERT_EQ(back.Width(), 3);
  for (int x = 0; x < 3; ++x) {
    const uint8_t* p = back.ScanLine(1) + 3 * x;
    // The one stored byte is spread over all three channels; row 1 starts at 10 x 3 = 30.
    EXPECT_EQ(p[0], 30 + 10 * x);
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[2], p[0]);
  }
}

TEST_F(LayerRecordsTest, RawThumbnailBlockIsByteExact) {
  TBitmap b(1, 1, pf24bit);
  b.SetPixel(0, 0, RGB(7, 8, 9));
  const Bytes expected = {20, 0, 0, 0, 'T', 'h', 'u', 'm', 'b', 'n', 'a', 'i', 'l', 0, 0, 0, 0,
                          1,  0, 0, 0, 1,   0,   0,   0,   9,   8,   7};
  TMemoryStream s;
  s.WriteBuffer("x", 1);  // the block's size counts from its own start
  LayerCompressionMode = cmRaw;
  WriteThumbnailBlock(b, s);
  // 4 bytes of size, 9 of name, 4 zero bytes, 8 for width and height and 3 for the pixel make 28,
  // the number the block opens with.
  EXPECT_EQ(s.Position(), 1 + 28);
  EXPECT_EQ(Bytes(s.Data().begin() + 1, s.Data().end()), (Bytes{28, 0, 0, 0, 'T', 'h', 'u', 'm', 'b', 'n', 'a', 'i',
                                                                 'l', 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 8, 7}));
  (void)expected;
}

TEST_F(LayerRecordsTest, ZlibColourBlockHoldsBottomUpPaddedRows) {
  struct Case {
    int w, h;
    // The row length rounded up to a multiple of four: 1 pixel is 3 bytes and takes 4, 3 pixels
    // are 9 and take 12, while 4 pixels are 12 already and need no filler.
    size_t rowBytes;
  } cases[] = {{1, 1, 4}, {4, 2, 12}, {3, 2, 12}, {5, 3, 16}};
  for (const Case& c : cases) {
    const TBitmap b = Numbered(c.w, c.h, 5);
    const Bytes rec = Write(WriteLayerBitmap, b, cmZlib);
    ASSERT_GE(rec.size(), 13u);
    EXPECT_EQ(rec[0], cmZlib);
    int32_t s;
    std::memcpy(&s, &rec[9], 4);
    const size_t streamLen = rec.size() - 13 - 5;  // minus mode, W, H, S, flag, colour
    // S counts its own four bytes along with the stream.
    EXPECT_EQ(size_t(s), 4 + streamLen) << c.w << "x" << c.h;
    const Bytes raw = Inflate(&rec[13], streamLen);
    ASSERT_EQ(raw.size(), c.rowBytes * c.h) << c.w << "x" << c.h;
    for (int k = 0; k < c.h; ++k) {
      const uint8_t* row = b.ScanLine(c.h - 1 - k);
      EXPECT_EQ(std::memcmp(&raw[k * c.rowBytes], row, size_t(c.w) * 3), 0);
      // The filler goes through the compressor with the pixels and has to be zero.
      for (size_t i = size_t(c.w) * 3; i < c.rowBytes; ++i) EXPECT_EQ(raw[k * c.rowBytes + i], 0);
    }
  }
}

TEST_F(LayerRecordsTest, ZlibMaskBlockHoldsTopDownBytes) {
  TBitmap m(3, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) m.SetPixel(x, y, RGB(0, 0, 10 * (y * 3 + x)));
  const Bytes rec = Write(WriteLayerMask, m, cmZlib);
  int32_t s;
  std::memcpy(&s, &rec[9], 4);
  // No flag or colour follows a mask's stream, so S reaches from its own offset 9 to the end of
  // the record.
  EXPECT_EQ(size_t(s), rec.size() - 9);
  // Six bytes for 3 x 2 pixels: mask rows have no filler and start at the top, unlike the
  // picture's rows.
  EXPECT_EQ(Inflate(&rec[13], rec.size() - 13), (Bytes{0, 10, 20, 30, 40, 50}));
}

TEST_F(LayerRecordsTest, RoundTripsKeepPixelsAndKeyColour) {
  struct Case {
    TCompressionMode mode;
    bool transparent;
    TColor key;  // clDefault: never set
  } cases[] = {{cmRaw, true, RGB(1, 2, 3)}, {cmZlib, true, RGB(200, 100, 50)}, {cmRaw, false, clDefault},
               {cmZlib, false, clDefault},  {cmZlib, true, clNone}};
  for (const Case& c : cases) {
    TBitmap b = Numbered(7, 5, 3);
    b.SetTransparent(c.transparent);
    if (c.key != clDefault) b.SetTransparentColor(c.key);
    // Read after the setters: where no key was set, the bitmap reports a colour of its own, and
    // that is what the record has to bring back.
    const TColor reported = b.TransparentColor();
    TMemoryStream s(Write(WriteLayerBitmap, b, c.mode));
    // The extra bytes show whether the reader takes more than its record; the position has to be
    // at the end for them to be appended.
    s.Seek(0, soEnd);
    s.WriteBuffer("tail", 4);
    s.SetPosition(0);
    // Starts with a different size and pixel format, both of which the reader has to replace.
    TBitmap back(2, 2, pf8bit);
    ReadLayerBitmap(back, s);
    EXPECT_EQ(back.PixelFormat(), pf24bit);
    EXPECT_TRUE(SamePixels(b, back)) << rastertest::FirstDifference(b, back);
    EXPECT_EQ(back.Transparent(), c.transparent);
    EXPECT_EQ(back.TransparentColor(), reported);
    // The stored colour comes back as a fixed key even where the source never set one.
    EXPECT_EQ(back.TransparentMode(), tmFixed);
    EXPECT_EQ(s.Remaining(), 4);  // the reader stops right after its record
  }
}

TEST_F(LayerRecordsTest, NeverSetKeyIsTheBottomLeftPixel) {
  TBitmap b = Numbered(3, 3);
  const Bytes rec = Write(WriteLayerBitmap, b, cmRaw);
  int32_t key;
  std::memcpy(&key, &rec[rec.size() - 4], 4);
  // With height 3, (0, 2) is the bottom-left pixel; the stored form adds 0x02 as the top byte.
  EXPECT_EQ(key, b.GetPixel(0, 2) | 0x02000000);
}

TEST_F(LayerRecordsTest, MaskAndThumbnailRoundTrips) {
  for (TCompressionMode mode : {cmRaw, cmZlib}) {
    TBitmap m(5, 4, pf24bit);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) m.SetPixel(x, y, RGB(1, 2, x * 50));  // blue is the first byte
    TMemoryStream s(Write(WriteLayerMask, m, mode));
    TBitmap back;
    ReadLayerMask(back, s);
    EXPECT_EQ(s.Remaining(), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixel(x, y), RGB(x * 50, x * 50, x * 50));

    const TBitmap t = Numbered(6, 3);
    LayerCompressionMode = mode;
    TMemoryStream ts;
    WriteThumbnailBlock(t, ts);
    WriteI32LE(ts, 12345);
    int32_t b;
    std::memcpy(&b, ts.Memory(), 4);
    // The size field counts the whole block, itself included; the 4 taken off are the marker
    // written after it.
    EXPECT_EQ(b, ts.Size() - 4);
    ts.SetPosition(0);
    // A reader that skips the block lands on what follows it.
    ts.Seek(ReadI32LE(ts) - 4, soCurrent);
    EXPECT_EQ(ReadI32LE(ts), 12345);
    ts.SetPosition(0);
    TBitmap tb;
    ReadThumbnailBlock(tb, ts, 150);
    EXPECT_TRUE(SamePixels(t, tb));
    EXPECT_EQ(ReadI32LE(ts), 12345);
  }
}

TEST_F(LayerRecordsTest, EmptyPicturesRoundTrip) {
  for (TCompressionMode mode : {cmRaw, cmZlib}) {
    TBitmap b;
    TMemoryStream s(Write(WriteLayerBitmap, b, mode));
    // Holds pixels beforehand, so that Empty() proves the reader removed them.
    TBitmap back = Numbered(2, 2);
    ReadLayerBitmap(back, s);
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(s.Remaining(), 0);
  }
}

TEST_F(LayerRecordsTest, UnknownModeIsRefused) {
  const TBitmap b = Numbered(2, 2);
  // Records hold 0 for raw and 1 for zlib, so 2 is neither.
  LayerCompressionMode = 2;
  TMemoryStream s;
  try {
    WriteLayerBitmap(b, s);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Invalid compression mode !");
  }
  EXPECT_THROW(WriteLayerMask(b, s), EWriteError);
  EXPECT_THROW(WriteThumbnailBlock(b, s), EWriteError);
  EXPECT_EQ(s.Size(), 0);  // nothing written before the check

  // This call sets the global back to raw, so the refusal below can only come from the record's
  // own first byte.
  Bytes rec = Write(WriteLayerBitmap, b, cmRaw);
  rec[0] = 2;
  TMemoryStream r(rec);
  TBitmap back;
  try {
    ReadLayerBitmap(back, r);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Invalid compression mode !");
  }
}

TEST_F(LayerRecordsTest, ThumbnailWithWrongNameRaisesWithoutMessage) {
  LayerCompressionMode = cmRaw;
  TMemoryStream s;
  WriteThumbnailBlock(Numbered(2, 2), s);
  // Offset 4, just after the size field, is the first letter of the name; a change of case alone
  // is enough to refuse the block.
  s.Memory()[4] = 't';
  s.SetPosition(0);
  TBitmap back;
  try {
    ReadThumbnailBlock(back, s, 150);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "");
  }
}

// Hand-built records that lie about their sizes.
TEST_F(LayerRecordsTest, LyingSizesRaiseBeforeAllocating) {
  // rest is whatever follows the height: pixels, flag and colour.
  auto colour = [](int32_t w, int32_t h, const Bytes& rest) {
    Bytes b{0};
    PutI32(b, w);
    PutI32(b, h);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  // S is passed apart from the stream so that the two can disagree.
  auto zlibColour = [](int32_t w, int32_t h, int32_t s, const Bytes& stream) {
    Bytes b{1};
    PutI32(b, w);
    PutI32(b, h);
    PutI32(b, s);
    b.insert(b.end(), stream.begin(), stream.end());
    b.push_back(0);
    PutI32(b, 0);
    return b;
  };
  // A 1-pixel row is padded to 4 bytes, so four rows make 16. Heights 5 and 3 call for 20 and 12
  // bytes, which this stream falls short of or exceeds.
  const Bytes fourPixels = Deflate(Bytes(16, 7));  // a 1 x 4 picture's rows
  // The 100000 x 100000 case claims 30,000,000,000 pixel bytes with ten behind it. The 20000 x
  // 20000 case claims 1,200,000,000 from a tiny stream; deflate expands by little more than a
  // thousand to one, so the lengths alone show that this cannot be true.
  const Bytes cases[] = {
      colour(-1, 1, Bytes(10)),
      colour(1, -5, Bytes(10)),
      colour(100000, 100000, Bytes(10)),
      colour(2, 2, Bytes(11)),  // 12 pixel bytes wanted
      zlibColour(1, 4, 4 + int32_t(fourPixels.size()) + 100, fourPixels),  // S beyond the data
      zlibColour(1, 4, 3, fourPixels),                                       // S below its own size
      zlibColour(1, 5, 4 + int32_t(fourPixels.size()), fourPixels),         // stream too short
      zlibColour(1, 3, 4 + int32_t(fourPixels.size()), fourPixels),         // stream too long
      zlibColour(20000, 20000, 4 + int32_t(fourPixels.size()), fourPixels),  // far more than the bytes can hold
      zlibColour(1, 4, 4 + int32_t(fourPixels.size()), Bytes(fourPixels.size(), 0xFF)),  // not zlib
  };
  int i = 0;
  for (const Bytes& c : cases) {
    TMemoryStream s(c);
    TBitmap b;
    EXPECT_THROW(ReadLayerBitmap(b, s), EReadError) << "case " << i;
    ++i;
  }
  // The thumbnail block must hold at least its own header.
  Bytes thumb;
  // The header alone takes 4 + 9 + 4 + 8 = 25 bytes, so a size of 16 is impossible.
  PutI32(thumb, 16);
  for (char ch : std::string("Thumbnail")) thumb.push_back(uint8_t(ch));
  PutI32(thumb, 0);
  PutI32(thumb, 0);
  PutI32(thumb, 0);
  TMemoryStream ts(thumb);
  TBitmap tb;
  EXPECT_THROW(ReadThumbnailBlock(tb, ts, 150), EReadError);
}

// Every cut and every single-byte change of valid records either reads or
// raises EReadError.
TEST_F(LayerRecordsTest, TruncatedOrCorruptedRecordsRaise) {
  TBitmap b = Numbered(5, 3);
  b.SetTransparent(true);
  for (TCompressionMode mode : {cmRaw, cmZlib}) {
    const Bytes records[] = {Write(WriteLayerBitmap, b, mode), Write(WriteLayerMask, b, mode),
                             Write(WriteThumbnailBlock, b, mode)};
    for (int kind = 0; kind < 3; ++kind) {
      const Bytes& rec = records[kind];
      // kind selects the reader that matches records[kind]. Each trial gets a new stream and
      // bitmap, so a failed read leaves nothing behind for the next.
      auto read = [kind](const Bytes& data) {
        TMemoryStream s(data);
        TBitmap p;
        if (kind == 0) ReadLayerBitmap(p, s);
        else if (kind == 1) ReadLayerMask(p, s);
        else ReadThumbnailBlock(p, s, 150);
      };
      EXPECT_NO_THROW(read(rec));
      // n stays below the full size, so even the mildest cut, one byte off the end, has to raise.
      for (size_t n = 0; n < rec.size(); ++n)
        EXPECT_THROW(read(Bytes(rec.begin(), rec.begin() + ptrdiff_t(n))), EReadError) << kind << " cut at " << n;
      for (size_t n = 0; n < rec.size(); ++n)
        for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(rec[n] ^ 0x55)}) {
          // A changed pixel or colour byte can still make a readable record, so success passes as
          // well; an exception of another type escapes the handler and fails the test. The XOR
          // value differs from the old byte even where 0 or 0xFF equals it.
          Bytes bad = rec;
          bad[n] = v;
          try {
            read(bad);
          } catch (const EReadError&) {
          }
        }
    }
  }
}

// Keeps the value announced at the start of each run and counts the ends; the stages between are
// ignored.
class ProgressRecorder : public TFilterProgressEvent {
 public:
  void Progress(TFilterProgressStage Stage, int Value, void*) override {
    if (Stage == fpsBegin) begins.push_back(Value);
    if (Stage == fpsEnd) ++ends;
  }
  std::vector<int> begins;
  int ends = 0;
};

TEST_F(LayerRecordsTest, EachBlockIsOneProgressRun) {
  ProgressRecorder rec;
  InstallProgressCallback(&rec);
  const TBitmap b = Numbered(5, 3);
  Write(WriteLayerBitmap, b, cmRaw);
  Write(WriteLayerBitmap, b, cmZlib);
  Write(WriteLayerMask, b, cmZlib);
  // The recorder is a local object, so the global callback must let go of it before the test
  // returns.
  InstallProgressCallback(nullptr);
  // Raw: one step per row; zlib: the uncompressed bytes.
  EXPECT_EQ(rec.begins, (std::vector<int>{3, 3 * 16, 15}));
  EXPECT_EQ(rec.ends, 3);
}

// Passing over a record ends where reading it does (a trailing marker is next),
// gives its size, runs one progress pass, and refuses what the reader refuses
// before its pixels.
TEST_F(LayerRecordsTest, SkippingARecordEndsWhereReadingItDoes) {
  struct Kind {
    const char* what;
    void (*write)(const TBitmap&, TStream&);
    TRecordSize (*skip)(TStream&);
  } kinds[] = {{"picture", WriteLayerBitmap, SkipLayerBitmap}, {"mask", WriteLayerMask, SkipLayerMask}};
  // Widths 5 and 1 need filler in zlib rows and width 4 does not; the empty picture gives a record
  // without pixels.
  const TBitmap pictures[] = {Numbered(5, 3), Numbered(4, 7), TBitmap(), Numbered(1, 1)};
  for (const Kind& k : kinds)
    for (TCompressionMode mode : {cmRaw, cmZlib})
      for (const TBitmap& b : pictures) {
        SCOPED_TRACE(std::string(k.what) + " mode " + std::to_string(mode) + " width " + std::to_string(b.Width()));
        Bytes rec = Write(k.write, b, mode);
        // Taken before the marker is added, so it is the exact position where the skip has to
        // stop.
        const size_t size = rec.size();
        rec.push_back(0xA5);
        ProgressRecorder progress;
        InstallProgressCallback(&progress);
        TMemoryStream s(rec);
        const TRecordSize got = k.skip(s);
        InstallProgressCallback(nullptr);
        EXPECT_EQ(s.Position(), int64_t(size));
        EXPECT_EQ(got.Width, b.Width());
        EXPECT_EQ(got.Height, b.Height());
        EXPECT_EQ(progress.ends, 1);
      }

  const Bytes good = Write(WriteLayerBitmap, Numbered(5, 3), cmZlib);
  struct Bad {
    const char* what;
    // Offset into the record: mode at 0, width at 1, height at 5, S at 9.
    size_t at;
    int32_t value;
    const char* message;
  } bads[] = {
      {"mode", 0, 2, "Invalid compression mode !"},
      {"negative width", 1, -1, "Invalid picture size"},
      {"length past the end", 9, 1 << 20, "Invalid block size"},
      {"more pixels than the stream can hold", 5, 1 << 18, "Invalid block size"},
  };
  // In the last case 2^18 rows of 16 bytes would be 4 MiB, far beyond what the stream of a 5 x 3
  // picture can inflate to.
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    Bytes rec = good;
    if (bad.at == 0) rec[0] = uint8_t(bad.value);
    else std::memcpy(&rec[bad.at], &bad.value, 4);  // little-endian machine
    // Reading and skipping have to refuse the record with the same message.
    for (bool skip : {false, true}) {
      TMemoryStream s(rec);
      try {
        TBitmap back;
        if (skip) SkipLayerBitmap(s);
        else ReadLayerBitmap(back, s);
        ADD_FAILURE() << "accepted, skip " << skip;
      } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), bad.message) << "skip " << skip;
      }
    }
  }
}

// Pixels that deflate poorly, so that a picture of a few megabytes makes a
// stream of many bands and a reader splits it between threads.
TBitmap Noisy(int w, int h, uint32_t seed) {
  TBitmap b(w, h, pf24bit);
  uint32_t r = seed;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) {
      // Unsigned arithmetic wraps by definition, so a seed gives the same picture on every
      // platform. The top byte is used because the low bits of such a sequence repeat after a
      // short period.
      r = r * 1664525u + 1013904223u;
      // Some runs too, so that the compressor has matches to find.
      p[i] = (i / 48) % 3 == 0 ? uint8_t(y) : uint8_t(r >> 24);
    }
  }
  return b;
}

// Large records span many bands: the file's bytes do not depend on the thread
// count, any inflater reads them, and they read back alike on one thread and on
// several.
TEST_F(LayerRecordsTest, LargeRecordsAreTheSameOnOneThreadAndOnSeveral) {
  const TBitmap b = Noisy(1001, 1200, 7);
  TBitmap m = Noisy(900, 1500, 11);
  Bytes picture[2], mask[2];
  for (int threads : {1, 6}) {
    TScopedPixelThreads t(threads);
    // The comparison yields 0 or 1 and so picks the slot: one thread first, six threads second.
    picture[threads > 1] = Write(WriteLayerBitmap, b, cmZlib);
    mask[threads > 1] = Write(WriteLayerMask, m, cmZlib);
  }
  EXPECT_EQ(picture[0], picture[1]);
  EXPECT_EQ(mask[0], mask[1]);
  ASSERT_GT(picture[0].size(), size_t(2) << 20);  // big enough for the split reader

  // zlib reads the stream whole: the bottom-up padded rows.
  const size_t p = (1001 * 3 + 3) & ~size_t(3);
  Bytes raw(p * 1200);
  uLongf len = uLongf(raw.size());
  // The 18 are the 13 bytes before the stream and the 5 after it. uncompress accepts one complete
  // stream with a matching checksum, so bands must join into a single valid stream, not several in
  // a row.
  ASSERT_EQ(uncompress(raw.data(), &len, &picture[0][13], uLong(picture[0].size() - 18)), Z_OK);
  ASSERT_EQ(len, raw.size());
  for (int y : {0, 1, 599, 1199}) EXPECT_EQ(std::memcmp(&raw[(1199 - size_t(y)) * p], b.ScanLine(y), 3003), 0) << y;

  for (int threads : {1, 6}) {
    TScopedPixelThreads t(threads);
    TMemoryStream ps(picture[0]);
    ps.Seek(0, soEnd);
    ps.WriteBuffer("tail", 4);
    ps.SetPosition(0);
    TBitmap back;
    ReadLayerBitmap(back, ps);
    EXPECT_TRUE(SamePixels(b, back)) << threads << ": " << rastertest::FirstDifference(b, back);
    EXPECT_EQ(ps.Remaining(), 4) << threads;
    for (int y : {0, 600, 1199}) EXPECT_EQ(back.ScanLine(y)[3003], 0) << "filler of row " << y;

    TMemoryStream ms(mask[0]);
    TBitmap mb;
    ReadLayerMask(mb, ms);
    EXPECT_EQ(ms.Remaining(), 0);
    bool same = mb.Width() == 900 && mb.Height() == 1500;
    for (int y = 0; same && y < 1500; ++y)
      for (int x = 0; same && x < 900; ++x) {
        // Only the first byte of each pixel survives in a mask. The other two bytes of m hold
        // different noise, so the pixels of m cannot be compared whole.
        const uint8_t v = m.ScanLine(y)[3 * x];
        same = mb.GetPixel(x, y) == RGB(v, v, v);
      }
    EXPECT_TRUE(same) << threads;
  }
}

// Streams from other writers: one zlib stream whose sync points are followed by
// data that refers back across them, and broken copies of a large record. The
// reader gives the right pixels or the read error, on any thread count.
TEST_F(LayerRecordsTest, LargeStreamsOfOtherWritersOrBrokenRead) {
  const int w = 1000, h = 1000;
  // 1000 pixels fill 3000 bytes, already a multiple of four, so these rows need no filler.
  const size_t p = 3000;
  Bytes rows(p * h);
  uint32_t r = 3;
  for (size_t i = 0; i < rows.size(); ++i) {
    r = r * 1664525u + 1013904223u;
    // Stretches that repeat the kilobyte before them, one at every sync point:
    // matches reach behind those.
    rows[i] = i >= 1000 && (i / 5000) % 2 == 0 ? rows[i - 1000] : uint8_t(r >> 24);
  }
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
  // deflateBound reckons with a single finishing call. Each sync flush adds a few bytes of its
  // own, and the spare 1024 cover the 19 of them made here.
  Bytes stream(deflateBound(&zs, uLong(rows.size())) + 1024);
  zs.next_out = stream.data();
  zs.avail_out = uInt(stream.size());
  // 150000 bytes are 30 stretches of 5000, an even number, so each piece after the first opens
  // with a stretch that repeats bytes from before the flush.
  for (size_t at = 0; at < rows.size(); at += 150000) {
    zs.next_in = &rows[at];
    zs.avail_in = uInt(std::min<size_t>(150000, rows.size() - at));
    // Z_SYNC_FLUSH ends on a byte boundary but keeps the window, so later matches may refer back
    // over it; Z_FULL_FLUSH would rule that out. The piece starting at 2850000 is the last and
    // finishes the stream.
    ASSERT_NE(deflate(&zs, at + 150000 >= rows.size() ? Z_FINISH : Z_SYNC_FLUSH), Z_STREAM_ERROR);
  }
  stream.resize(zs.total_out);
  deflateEnd(&zs);
  auto record = [&](const Bytes& z) {
    Bytes b{1};
    PutI32(b, w);
    PutI32(b, h);
    // S follows the stream it is given, so even the shortened copy has a truthful length and its
    // damage has to be found while inflating.
    PutI32(b, 4 + int32_t(z.size()));
    b.insert(b.end(), z.begin(), z.end());
    b.push_back(0);
    PutI32(b, 0);
    return b;
  };
  Bytes badTrailer = stream, badMiddle = stream, cut = stream;
  // The last byte belongs to the Adler-32 checksum: the pixels all inflate correctly and only the
  // check at the end disagrees.
  badTrailer.back() ^= 1;
  badMiddle[badMiddle.size() / 2] ^= 0x5A;
  cut.resize(cut.size() - 1000);
  for (int threads : {1, 6}) {
    TScopedPixelThreads t(threads);
    TMemoryStream s(record(stream));
    TBitmap back;
    ReadLayerBitmap(back, s);
    EXPECT_EQ(s.Remaining(), 0);
    bool same = back.Width() == w && back.Height() == h;
    // The stream holds the bottom row first, so picture row y is row h - 1 - y of the data.
    for (int y = 0; same && y < h; ++y) same = std::memcmp(back.ScanLine(y), &rows[size_t(h - 1 - y) * p], p) == 0;
    EXPECT_TRUE(same) << threads;
    for (const Bytes* bad : {&badTrailer, &badMiddle, &cut}) {
      TMemoryStream bs(record(*bad));
      TBitmap b;
      EXPECT_THROW(ReadLayerBitmap(b, bs), EReadError) << threads;
    }
  }
}

// A stream that only reads and writes, as a file does: no bytes in place.
class TPlainStream : public TStream {
 public:
  explicit TPlainStream(Bytes data) : FInner(std::move(data)) {}
  int64_t Read(void* b, int64_t n) override { return FInner.Read(b, n); }
  int64_t Write(const void* b, int64_t n) override { return FInner.Write(b, n); }
  int64_t Seek(int64_t o, TSeekOrigin from) override { return FInner.Seek(o, from); }
  void SetSize(int64_t n) override { FInner.SetSize(n); }

 private:
  // Held as a member and not as a base, so a reader that looks at the stream's type finds no
  // TMemoryStream.
  TMemoryStream FInner;
};

// Records read in place from memory, from a plain stream and from a file (read
// in pieces on every core) give the same pixels, with rows that lie end to end
// in the picture and rows that do not, over more than one chunk of raw rows;
// cut short, each raises the read error.
TEST_F(LayerRecordsTest, RecordsReadAlikeInPlaceAndFromPlainStreams) {
  enum TKind { kMemory, kPlain, kFile };
  const char* const kindNames[] = {"in memory", "plain", "file"};
  const std::string file = TempFilePath("records.bin");
  // At 1000 pixels the 3000-byte rows touch in memory; at 1001 a filler byte lies between them.
  // Both pictures come to roughly nine million bytes.
  const TBitmap pictures[] = {Noisy(1000, 3000, 5), Noisy(1001, 2900, 6)};
  for (const TBitmap& b : pictures)
    for (TCompressionMode mode : {cmRaw, cmZlib}) {
      const Bytes picture = Write(WriteLayerBitmap, b, mode), mask = Write(WriteLayerMask, b, mode);
      for (int threads : {1, 6})
        for (TKind kind : {kMemory, kPlain, kFile}) {
          SCOPED_TRACE(testing::Message() << b.Width() << " wide, mode " << int(mode) << ", " << threads
                                          << " threads, " << kindNames[kind]);
          TScopedPixelThreads t(threads);
          // Gives the record with three bytes added, then takes cut bytes off the end. For kFile
          // each call rewrites the same path, so the stream from an earlier call must be closed by
          // then.
          auto stream = [&](const Bytes& data, size_t cut = 0) -> std::unique_ptr<TStream> {
            Bytes d = data;
            d.insert(d.end(), {1, 2, 3});
            d.resize(d.size() - cut);
            if (kind == kPlain) return std::make_unique<TPlainStream>(d);
            if (kind == kMemory) return std::make_unique<TMemoryStream>(d);
            SaveFileBytes(file, d.data(), d.size());
            auto f = std::make_unique<TFileStream>(file, fmOpenRead);
            f->SetPosition(0);
            return f;
          };
          TBitmap back, backMask;
          {
            // The enclosing block ends this stream's life before the mask is saved over the same
            // file.
            const std::unique_ptr<TStream> ps = stream(picture);
            ReadLayerBitmap(back, *ps);
            EXPECT_TRUE(SamePixels(b, back)) << rastertest::FirstDifference(b, back);
            EXPECT_EQ(ps->Remaining(), 3);
          }
          {
            const std::unique_ptr<TStream> ms = stream(mask);
            ReadLayerMask(backMask, *ms);
            EXPECT_EQ(ms->Remaining(), 3);
          }
          bool same = backMask.Width() == b.Width() && backMask.Height() == b.Height();
          for (int y = 0; same && y < b.Height(); ++y) {
            const uint8_t* s = b.ScanLine(y);
            const uint8_t* d = backMask.ScanLine(y);
            for (int x = 0; same && x < b.Width(); ++x) same = d[3 * x] == s[3 * x] && d[3 * x + 1] == s[3 * x] && d[3 * x + 2] == s[3 * x];
          }
          EXPECT_TRUE(same);
          // Cut short: the stream's error, whichever road read it.
          for (const Bytes* rec : {&picture, &mask}) {
            // The cut first uses up the three added bytes and then nearly a third of the record,
            // so it falls inside the pixel data in both modes.
            const std::unique_ptr<TStream> cut = stream(*rec, rec->size() / 3);
            TBitmap lost;
            EXPECT_THROW(rec == &picture ? ReadLayerBitmap(lost, *cut) : ReadLayerMask(lost, *cut), EReadError);
          }
        }
    }
  std::remove(file.c_str());
}

TEST_F(LayerRecordsTest, FileThumbnailFitsTheBox) {
  // The wider side decides: 300 to 150 is one half, so 200 becomes 100.
  const TBitmap b = Numbered(300, 200);
  auto t = MakeFileThumbnail(b, 150);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Width(), 150);
  EXPECT_EQ(t->Height(), 100);
  // A picture smaller than the box is enlarged: height 40 grows 3.75 times to 150, and width 20 to
  // 75.
  auto up = MakeFileThumbnail(Numbered(20, 40), 150);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Width(), 75);
  EXPECT_EQ(up->Height(), 150);
}

}  // namespace
