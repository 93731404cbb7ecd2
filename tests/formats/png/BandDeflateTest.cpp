// Deflating bands side by side must give one ordinary zlib stream whose bytes
// do not depend on the number of threads.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <random>
#include <set>
#include <stdexcept>

#include "PngTestUtil.h"
#include "raster/pixels/BandDeflate.h"
#include "raster/pixels/DeflateWalk.h"

using namespace pngtest;

namespace {

// Band k: compressible text with noise, at least 32 KB but the last.
Bytes BandBytes(size_t k, size_t bands) {
  std::mt19937 rnd(unsigned(k + 1));
  const size_t size = k + 1 == bands ? 5000 : 40000 + 1000 * k;
  Bytes b;
  for (size_t i = 0; i < size; ++i) b.push_back(rnd() % 8 == 0 ? uint8_t(rnd()) : uint8_t("band of rows "[i % 13]));
  return b;
}

struct TRun {
  Bytes Stream;
  Bytes Input;
};

TRun DeflateAll(size_t bands, unsigned threads, int level, std::function<bool(size_t)> forceZlib = nullptr) {
  TRun r;
  for (size_t k = 0; k < bands; ++k) {
    const Bytes b = BandBytes(k, bands);
    r.Input.insert(r.Input.end(), b.begin(), b.end());
  }
  TBandDeflateJob job;
  job.Bands = bands;
  job.Threads = threads;
  job.Level = level;
  job.ForceZlib = std::move(forceZlib);
  job.Produce = [&](size_t k, std::vector<uint8_t>& bytes) { bytes = BandBytes(k, bands); };
  job.Sink = [&](const uint8_t* d, size_t n) { r.Stream.insert(r.Stream.end(), d, d + n); };
  DeflateBands(job, [](int code) { throw std::runtime_error("zlib " + std::to_string(code)); });
  return r;
}

TEST(BandDeflate, OneStreamWhateverTheThreads) {
  const struct {
    size_t Bands;
    int Level;
  } cases[] = {{1, 6}, {2, 9}, {9, 7}, {9, 0}, {5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bands << " bands, level " << c.Level);
    const TRun one = DeflateAll(c.Bands, 1, c.Level);
    EXPECT_EQ(Inflate(one.Stream), one.Input);
    for (unsigned threads : {2u, 7u}) EXPECT_EQ(DeflateAll(c.Bands, threads, c.Level).Stream, one.Stream) << threads;
  }
}

// Bands the fast compressor's pieces cannot be joined for go through zlib; the
// stream stays one stream, the same on any number of threads.
TEST(BandDeflate, ZlibBandsJoinTheFastOnes) {
  const struct {
    const char* Name;
    std::function<bool(size_t)> ForceZlib;
  } cases[] = {
      {"all", [](size_t) { return true; }},
      {"every other", [](size_t k) { return k % 2 == 1; }},
      {"the first", [](size_t k) { return k == 0; }},
      {"the last", [](size_t k) { return k == 6; }},
      {"all but the last", [](size_t k) { return k != 6; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun one = DeflateAll(7, 1, 7, c.ForceZlib);
    EXPECT_EQ(Inflate(one.Stream), one.Input);
    EXPECT_EQ(DeflateAll(7, 3, 7, c.ForceZlib).Stream, one.Stream);
    EXPECT_NE(DeflateAll(7, 1, 7).Stream, one.Stream) << "zlib was not used";
  }
}

// A piece's final block may end at any bit of its last byte; the empty stored
// block that follows fits there or takes one byte more.
TEST(BandDeflate, JoinsAtEveryBitOfTheLastByte) {
  const size_t bands = 48;
  std::vector<Bytes> input(bands);
  std::mt19937 rnd(9);
  for (size_t k = 0; k < bands; ++k)
    for (size_t i = 0, n = 3000 + rnd() % 3000; i < n; ++i)
      input[k].push_back(uint8_t(rnd() % 8 ? "some rows "[i % 10] : rnd()));
  // Where each band's piece ends, from the same compressor the join uses.
  std::set<unsigned> endBits;
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  for (size_t k = 0; k + 1 < bands; ++k) {
    Bytes piece(libdeflate_deflate_compress_bound(c, input[k].size()));
    piece.resize(libdeflate_deflate_compress(c, input[k].data(), input[k].size(), piece.data(), piece.size()));
    TDeflateBlocks blocks;
    ASSERT_TRUE(WalkDeflate(piece.data(), piece.size(), blocks));
    endBits.insert(unsigned(blocks.End % 8));
  }
  libdeflate_free_compressor(c);
  EXPECT_EQ(endBits.size(), 8u);

  Bytes stream, all;
  for (const Bytes& b : input) all.insert(all.end(), b.begin(), b.end());
  TBandDeflateJob job;
  job.Bands = bands;
  job.Level = 6;
  job.Produce = [&](size_t k, std::vector<uint8_t>& bytes) { bytes = input[k]; };
  job.Sink = [&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); };
  DeflateBands(job, [](int code) { throw std::runtime_error("zlib " + std::to_string(code)); });
  EXPECT_EQ(Inflate(stream), all);
  // One whole raw stream inside the wrapping.
  TDeflateBlocks blocks;
  EXPECT_TRUE(WalkDeflate(stream.data() + 2, stream.size() - 6, blocks));
}

// A level of zlib's scale compresses at the fast compressor's same level,
// under the header zlib writes for the level.
TEST(BandDeflate, LevelsAndHeader) {
  const Bytes input = BandBytes(0, 2);
  for (int level = 0; level <= 9; ++level) {
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " strategy " << strategy);
      Bytes stream;
      TBandDeflateJob job;
      job.Level = level;
      job.Strategy = strategy;
      job.Produce = [&](size_t, std::vector<uint8_t>& bytes) { bytes = input; };
      job.Sink = [&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); };
      DeflateBands(job, [](int code) { throw std::runtime_error("zlib " + std::to_string(code)); });

      z_stream zs{};
      ASSERT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
      uint8_t zlibHead[16];
      zs.next_out = zlibHead;
      zs.avail_out = sizeof zlibHead;
      deflate(&zs, Z_FINISH);
      deflateEnd(&zs);
      EXPECT_EQ(stream[0], zlibHead[0]);
      EXPECT_EQ(stream[1], zlibHead[1]);

      libdeflate_compressor* c = libdeflate_alloc_compressor(level);
      Bytes raw(libdeflate_deflate_compress_bound(c, input.size()));
      raw.resize(libdeflate_deflate_compress(c, input.data(), input.size(), raw.data(), raw.size()));
      libdeflate_free_compressor(c);
      EXPECT_EQ(Bytes(stream.begin() + 2, stream.end() - 4), raw);
    }
  }
}

TEST(BandDeflate, EmptyBandIsAnEmptyStream) {
  Bytes stream;
  TBandDeflateJob job;
  job.Produce = [](size_t, std::vector<uint8_t>&) {};
  job.Sink = [&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); };
  DeflateBands(job, [](int) { throw std::runtime_error("zlib"); });
  EXPECT_TRUE(Inflate(stream).empty());
}

TEST(BandDeflate, FailuresStopEveryWorkerAndReachTheCaller) {
  for (const bool inSink : {false, true}) {
    SCOPED_TRACE(inSink ? "sink" : "producer");
    size_t sunk = 0;
    TBandDeflateJob job;
    job.Bands = 40;
    job.Threads = 4;
    job.Produce = [&](size_t k, std::vector<uint8_t>& bytes) {
      if (!inSink && k == 17) throw std::length_error("band 17");
      bytes = BandBytes(k, 40);
    };
    job.Sink = [&](const uint8_t*, size_t n) {
      if (inSink && (sunk += n) > 100000) throw std::length_error("disk full");
    };
    EXPECT_THROW(DeflateBands(job, [](int) { throw std::runtime_error("zlib"); }), std::length_error);
  }
}

}  // namespace
