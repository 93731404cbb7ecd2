// Streams of the band writer inflate band by band on every core; every other
// stream, and every broken one, reads as a one-pass inflate reads it.
#include "raster/pixels/BandInflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/pixels/BandDeflate.h"
#include "raster/pixels/ParallelRows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Three degrees of compressibility: text repeats a 16-byte phrase with about one byte in eight
// replaced, noise hardly shrinks, zeros shrink almost to nothing.
enum TKind { kText, kNoise, kZeros };

// Size bytes of a kind; noise never holds the sync mark 00 00 FF FF.
Bytes Input(size_t size, TKind kind, unsigned seed) {
  // The fixed seed gives the same bytes on each run. Noise bytes have their lowest bit set, so
  // none is 0 and the mark cannot occur. Zeros need no branch, as the vector starts out zeroed.
  std::mt19937 rnd(seed);
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) {
    if (kind == kText) b[i] = rnd() % 8 == 0 ? uint8_t(rnd()) : uint8_t("rows of a layer "[i % 16]);
    else if (kind == kNoise) b[i] = uint8_t(rnd() | 1);
  }
  return b;
}

// The band writer's stream of Input, BandOut bytes a band.
Bytes BandStream(const Bytes& input, size_t bandOut, int level, std::function<bool(size_t)> forceZlib = nullptr) {
  Bytes stream;
  TBandDeflateJob job;
  // Rounded up, so 50001 bytes at 50000 a band make two bands, the second with one byte. Empty
  // input still makes one band.
  job.Bands = std::max<size_t>(1, (input.size() + bandOut - 1) / bandOut);
  job.Level = level;
  job.ForceZlib = std::move(forceZlib);
  job.Produce = [&](size_t k, std::vector<uint8_t>& bytes) {
    // Both ends are cut to the input size, which makes the last band shorter and gives an empty
    // band for empty input.
    const size_t at = std::min(input.size(), k * bandOut);
    bytes.assign(input.begin() + ptrdiff_t(at), input.begin() + ptrdiff_t(std::min(input.size(), at + bandOut)));
  };
  job.Sink = [&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); };
  DeflateBands(job, [](int code) { throw std::runtime_error("zlib " + std::to_string(code)); });
  return stream;
}

// zlib's stream of Input with a flush of the given kind every Every bytes.
Bytes ZlibStream(const Bytes& input, size_t every, int flush) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 6), Z_OK);
  // The room for deflateBound alone does not count the bytes that flushes add, hence the extra.
  // Each deflate call has to take all its input, because the loop sets next_in anew and would skip
  // whatever was left.
  Bytes out(deflateBound(&zs, uLong(input.size())) + input.size() / 1000 + 4096);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  for (size_t at = 0;; at += every) {
    const size_t n = std::min(every, input.size() - at);
    zs.next_in = const_cast<Bytef*>(input.data() + at);
    zs.avail_in = uInt(n);
    // The piece that reaches the end is finished instead of flushed. With a step as long as the
    // input there is one piece, and the flush kind is never used. Leaving the loop here also keeps
    // at from passing the input size, where the subtraction above would wrap.
    const bool last = at + n >= input.size();
    EXPECT_NE(deflate(&zs, last ? Z_FINISH : flush), Z_STREAM_ERROR);
    if (last) break;
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct TRead {
  TInflateOutcome Outcome;
  Bytes Out;
  bool Tiled = true;  // every byte placed, in bands at band offsets
  size_t Placings = 0;
};

TRead Read(const Bytes& stream, size_t outSize, size_t bandOut) {
  TRead r;
  // Filled with a value other than zero, so that bytes never placed show up even when the expected
  // output is all zeros.
  r.Out.assign(outSize, 0xA5);
  std::vector<int> placed(outSize, 0);
  r.Placings = 0;
  std::mutex lock;
  TBandInflateJob job;
  job.Data = stream.data();
  job.Size = stream.size();
  job.OutSize = outSize;
  job.BandOut = bandOut;
  job.Place = [&](size_t at, const uint8_t* bytes, size_t size) {
    // Place may be called from several threads at once, and the counters and flags are shared.
    std::lock_guard<std::mutex> g(lock);
    ++r.Placings;
    // A piece must start at a multiple of the band size, stay within the output and be a full band
    // unless it ends the output. One that breaks this is not copied, so a wrong offset fails the
    // test instead of writing out of bounds.
    if (at % bandOut != 0 || at + size > outSize || (size != bandOut && at + size != outSize)) r.Tiled = false;
    else std::memcpy(r.Out.data() + at, bytes, size);
    for (size_t i = at; i < std::min(outSize, at + size); ++i) ++placed[i];
  };
  r.Outcome = InflateBands(job);
  // Coverage counts only on success, as a failed read may leave gaps. A byte placed twice is
  // accepted here; the test of split streams checks the number of calls as well.
  if (r.Outcome.Result == TInflateResult::Ok)
    for (int n : placed) r.Tiled = r.Tiled && n >= 1;
  return r;
}

TEST(BandInflate, TheBandWritersStreamsInflateBandByBand) {
  const struct {
    const char* Name;
    size_t Size, BandOut;
    TKind Kind;
    int Level;
    std::function<bool(size_t)> ForceZlib;
  } cases[] = {
      {"text", 700000, 65536, kText, 6, nullptr},
      {"noise, stored", 300000, 40000, kNoise, 0, nullptr},
      {"zeros", 1 << 20, 100000, kZeros, 6, nullptr},
      {"two bands, the last of one byte", 50001, 50000, kText, 9, nullptr},
      {"zlib's bands beside fast ones", 400000, 30000, kText, 6, [](size_t k) { return k % 3 == 1; }},
  };
  for (const auto& c : cases) {
    const Bytes input = Input(c.Size, c.Kind, 5);
    const Bytes stream = BandStream(input, c.BandOut, c.Level, c.ForceZlib);
    // The result, including Split, has to be the same with one thread as with six.
    for (int threads : {1, 6}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      TScopedPixelThreads t(threads);
      Bytes followed = stream;
      // The added bytes contain a sync mark, so a search that ran past the end of the stream would
      // find a false cut. Used must still equal the length without them.
      followed.insert(followed.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00});  // what comes after is not read
      const TRead r = Read(followed, input.size(), c.BandOut);
      ASSERT_EQ(r.Outcome.Result, TInflateResult::Ok);
      EXPECT_TRUE(r.Outcome.Split);
      EXPECT_EQ(r.Outcome.Used, stream.size());
      EXPECT_TRUE(r.Tiled);
      // One call per band and none repeated: 700000 bytes at 65536 a band make 11 calls.
      EXPECT_EQ(r.Placings, (input.size() + c.BandOut - 1) / c.BandOut);
      EXPECT_TRUE(r.Out == input);
    }
  }
}

// Sync points elsewhere than every BandOut bytes, data that refers back across
// them, the sync mark among stored bytes, none at all: read whole, rightly.
TEST(BandInflate, OtherStreamsReadWhole) {
  Bytes repeating = Input(600000, kNoise, 3);
  // In every second block of 5000 bytes, each byte repeats the one 1000 before it. Byte 50000
  // starts such a block and copies byte 49000, so the data refers back across the flush at 50000.
  // A sync flush keeps the history, and such a band cannot be inflated alone.
  for (size_t i = 1000; i < repeating.size(); ++i)
    if ((i / 5000) % 2 == 0) repeating[i] = repeating[i - 1000];
  Bytes marked = Input(300000, kNoise, 4);
  // At level 0 the bytes are stored as they are, so these marks appear in the stream where no band
  // ends. The length is given because the text starts with a zero byte.
  for (size_t at : {1000u, 123457u, 250000u}) std::memcpy(&marked[at], "\x00\x00\xFF\xFF", 4);
  const Bytes text = Input(500000, kText, 6);
  const struct {
    const char* Name;
    Bytes Input, Stream;
    size_t BandOut;
  } cases[] = {
      {"one stream", text, ZlibStream(text, text.size(), Z_NO_FLUSH), 50000},
      {"full flushes at other places", text, ZlibStream(text, 70000, Z_FULL_FLUSH), 50000},
      {"sync flushes referred back across", repeating, ZlibStream(repeating, 50000, Z_SYNC_FLUSH), 50000},
      {"the mark among stored bytes", marked, BandStream(marked, 60000, 0), 60000},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 6}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      TScopedPixelThreads t(threads);
      const TRead r = Read(c.Stream, c.Input.size(), c.BandOut);
      ASSERT_EQ(r.Outcome.Result, TInflateResult::Ok);
      // Reading whole shows only in Split; result, length used and bytes are those of a normal
      // read.
      EXPECT_FALSE(r.Outcome.Split);
      EXPECT_EQ(r.Outcome.Used, c.Stream.size());
      EXPECT_TRUE(r.Tiled);
      EXPECT_TRUE(r.Out == c.Input);
    }
  }
}

TEST(BandInflate, BrokenStreamsGiveTheOnePassResult) {
  const size_t bandOut = 40000;
  const Bytes input = Input(400000, kText, 8);
  const Bytes good = BandStream(input, bandOut, 6);
  Bytes badTrailer = good, badBand = good, cut = good, noSync = good;
  // Changes the last byte of the checksum at the end, so all the compressed data before it stays
  // intact.
  badTrailer.back() ^= 1;
  badBand[good.size() / 3] ^= 0x5A;
  cut.resize(good.size() - 700);
  // A sync mark broken into its band: that band no longer ends where cut.
  const uint8_t mark[4] = {0x00, 0x00, 0xFF, 0xFF};
  // Searching from the middle finds a mark between later bands, so good bands come before the
  // broken one.
  const auto at = std::search(noSync.begin() + ptrdiff_t(good.size() / 2), noSync.end(), mark, mark + 4);
  ASSERT_NE(at, noSync.end());
  at[3] = 0xFE;
  // The one-pass inflater's word on each.
  auto onePass = [](const Bytes& stream, size_t outSize) {
    Bytes out(outSize);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const libdeflate_result r =
        libdeflate_zlib_decompress_ex(d, stream.data(), stream.size(), out.data(), outSize, nullptr, nullptr);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SHORT_OUTPUT         ? TInflateResult::Short
           : r == LIBDEFLATE_INSUFFICIENT_SPACE ? TInflateResult::Long
                                                : TInflateResult::Corrupt;
  };
  const struct {
    const char* Name;
    const Bytes& Stream;
    size_t OutSize;
  } cases[] = {
      {"wrong checksum", badTrailer, input.size()},
      {"a changed byte", badBand, input.size()},
      {"cut short", cut, input.size()},
      {"a broken sync point", noSync, input.size()},
      {"a byte more than the picture", good, input.size() - 1},
      {"a byte less than the picture", good, input.size() + 1},
      {"a band less than the picture", good, input.size() + bandOut},
  };
  for (const auto& c : cases) {
    const TInflateResult expected = onePass(c.Stream, c.OutSize);
    for (int threads : {1, 6}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", " << threads << " threads");
      TScopedPixelThreads t(threads);
      const TRead r = Read(c.Stream, c.OutSize, bandOut);
      EXPECT_EQ(r.Outcome.Result, expected);
      // Even when many bands are good, the answer has to be that of the whole read, not of a
      // partly split one.
      EXPECT_FALSE(r.Outcome.Split);
    }
  }
  // Fixes the two size errors by name, so the loop above cannot pass just because both sides mix
  // up too long and too short.
  EXPECT_EQ(onePass(good, input.size() - 1), TInflateResult::Long);
  EXPECT_EQ(onePass(good, input.size() + 1), TInflateResult::Short);
}

}  // namespace
