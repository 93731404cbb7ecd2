// The block walker against zlib's own parse of the same streams: every block
// start and the end of the final block, and refusal of anything else.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <random>
#include <string>

#include "raster/pixels/DeflateWalk.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n) {
  static const std::string words = "the rows of a picture, filtered and deflated; ";
  std::mt19937 rnd(7);
  Bytes b;
  for (size_t i = 0; i < n; ++i)
    b.push_back(rnd() % 16 == 0 ? uint8_t('A' + rnd() % 26) : uint8_t(words[i % words.size()]));
  return b;
}

Bytes Random(size_t n) {
  std::mt19937 rnd(11);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(rnd());
  return b;
}

// Row differences of a smooth picture with a little noise, as the Sub filter leaves them.
Bytes Smooth(size_t n) {
  std::mt19937 rnd(5);
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(std::lround(3 * std::sin(double(i) / 97)) + int(rnd() % 5) - 2);
  return b;
}

Bytes ZlibRaw(const Bytes& in, int level, int strategy, size_t flushAt = 0) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&zs, uLong(in.size())) + 64);
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  zs.next_in = const_cast<Bytef*>(in.data());
  if (flushAt) {
    zs.avail_in = uInt(flushAt);
    EXPECT_EQ(deflate(&zs, Z_SYNC_FLUSH), Z_OK);
  }
  zs.avail_in = uInt(in.size() - flushAt);
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

Bytes LibdeflateRaw(const Bytes& in, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, in.size()));
  out.resize(libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// zlib's parse: fed a byte at a time, inflate stops at each block boundary
// with the unused bits of the last byte in data_type (64: the final block's
// end). False when zlib refuses the stream or leaves bytes after its end.
bool ZlibBlocks(const Bytes& stream, TDeflateBlocks& blocks) {
  blocks = {};
  blocks.Starts.push_back(0);
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  Bytes out(1 << 16);
  int ret = Z_OK;
  bool ended = false;
  for (size_t pos = 0; pos <= stream.size() && ret == Z_OK; ++pos) {
    // One call more with no input, for zlib to see the end.
    zs.next_in = const_cast<Bytef*>(stream.data() + pos);
    zs.avail_in = pos < stream.size() ? 1 : 0;
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    ret = inflate(&zs, Z_BLOCK);
    if (ret == Z_BUF_ERROR && pos == stream.size()) break;
    if (ret != Z_OK || !(zs.data_type & 128)) continue;
    const uint64_t bit = uint64_t(zs.total_in) * 8 - unsigned(zs.data_type & 7);
    if (zs.data_type & 64) {
      blocks.End = bit, ended = true;
    } else {
      blocks.Starts.push_back(bit);
    }
  }
  inflateEnd(&zs);
  return ret == Z_STREAM_END && ended && zs.total_in == stream.size();
}

TEST(DeflateWalk, FindsTheBlocksZlibFinds) {
  const Bytes text = Text(150000), random = Random(70000), smooth = Smooth(300000), zeros(200000, 0), none;
  struct TCase {
    std::string Name;
    Bytes Stream;
  };
  std::vector<TCase> cases = {
      {"zlib stored", ZlibRaw(text, 0, Z_DEFAULT_STRATEGY)},
      {"zlib fixed", ZlibRaw(text, 6, Z_FIXED)},
      {"zlib dynamic", ZlibRaw(smooth, 9, Z_DEFAULT_STRATEGY)},
      {"zlib filtered", ZlibRaw(smooth, 7, Z_FILTERED)},
      {"zlib Huffman only", ZlibRaw(random, 1, Z_HUFFMAN_ONLY)},
      {"zlib runs", ZlibRaw(zeros, 6, Z_RLE)},
      {"zlib incompressible", ZlibRaw(random, 6, Z_DEFAULT_STRATEGY)},
      {"zlib empty", ZlibRaw(none, 6, Z_DEFAULT_STRATEGY)},
      {"zlib empty fixed", ZlibRaw(none, 6, Z_FIXED)},
      {"zlib sync flush inside", ZlibRaw(text, 6, Z_DEFAULT_STRATEGY, 60000)},
  };
  for (int level = 0; level <= 12; ++level) {
    cases.push_back({"libdeflate smooth " + std::to_string(level), LibdeflateRaw(smooth, level)});
    cases.push_back({"libdeflate text " + std::to_string(level), LibdeflateRaw(text, level)});
  }
  for (int level : {0, 1, 6, 12}) {
    cases.push_back({"libdeflate random " + std::to_string(level), LibdeflateRaw(random, level)});
    cases.push_back({"libdeflate zeros " + std::to_string(level), LibdeflateRaw(zeros, level)});
    cases.push_back({"libdeflate empty " + std::to_string(level), LibdeflateRaw(none, level)});
  }
  size_t stored = 0, many = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeflateBlocks expected, walked;
    ASSERT_TRUE(ZlibBlocks(c.Stream, expected));
    ASSERT_TRUE(WalkDeflate(c.Stream.data(), c.Stream.size(), walked));
    EXPECT_EQ(walked.Starts, expected.Starts);
    EXPECT_EQ(walked.End, expected.End);
    stored += (c.Stream[0] & 6) == 0;
    many += expected.Starts.size() > 3;
  }
  // The table does hold stored first blocks and streams of many blocks.
  EXPECT_GT(stored, 3u);
  EXPECT_GT(many, 5u);
}

TEST(DeflateWalk, RefusesWhatIsNotOneWholeStream) {
  const Bytes good = LibdeflateRaw(Smooth(20000), 6);
  Bytes trailing = good;
  trailing.push_back(0);
  const Bytes storedBadComplement = {0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5};
  const Bytes storedShort = {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2, 3, 4};
  const Bytes notFinal = [] {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const Bytes in = Text(3000);
    Bytes out(10000);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_SYNC_FLUSH);
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
  }();
  const struct {
    const char* Name;
    Bytes Stream;
  } cases[] = {
      {"nothing", {}},
      {"reserved block type", {0x07, 0x00}},
      {"a byte after the end", trailing},
      {"stored length and complement disagree", storedBadComplement},
      {"stored block longer than the data", storedShort},
      {"no final block", notFinal},
  };
  for (const auto& c : cases) {
    TDeflateBlocks blocks;
    EXPECT_FALSE(WalkDeflate(c.Stream.data(), c.Stream.size(), blocks)) << c.Name;
  }
  // Every cut of a stream: refused, read within the buffer (ASan watches the
  // copy, which holds nothing past its end).
  for (size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + ptrdiff_t(n));
    TDeflateBlocks blocks;
    EXPECT_FALSE(WalkDeflate(cut.data(), cut.size(), blocks)) << n << " bytes";
  }
}

// Damaged streams: the walker stays within the buffer, and when it and zlib
// both take a stream they agree on its blocks.
TEST(DeflateWalk, DamagedStreamsAgreeWithZlibOrAreRefused) {
  const Bytes sources[] = {LibdeflateRaw(Smooth(3000), 6), LibdeflateRaw(Text(3000), 1),
                           ZlibRaw(Text(2000), 6, Z_FIXED), ZlibRaw(Random(300), 0, Z_DEFAULT_STRATEGY)};
  std::mt19937 rnd(3);
  size_t taken = 0;
  for (const Bytes& source : sources) {
    for (int trial = 0; trial < 400; ++trial) {
      Bytes damaged = source;
      for (int k = 0, flips = 1 + int(rnd() % 3); k < flips; ++k)
        damaged[rnd() % damaged.size()] ^= uint8_t(1u << (rnd() % 8));
      TDeflateBlocks walked, expected;
      if (!WalkDeflate(damaged.data(), damaged.size(), walked) || !ZlibBlocks(damaged, expected)) continue;
      ++taken;
      EXPECT_EQ(walked.Starts, expected.Starts) << "trial " << trial;
      EXPECT_EQ(walked.End, expected.End) << "trial " << trial;
    }
  }
  EXPECT_GT(taken, 0u);
}

}  // namespace
