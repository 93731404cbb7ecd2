// Deflating bands side by side must give one ordinary zlib stream whose bytes
// do not depend on the number of threads.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "PngTestUtil.h"
#include "formats/png/BandDeflate.h"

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

TRun DeflateAll(size_t bands, unsigned threads, int level) {
  TRun r;
  for (size_t k = 0; k < bands; ++k) {
    const Bytes b = BandBytes(k, bands);
    r.Input.insert(r.Input.end(), b.begin(), b.end());
  }
  TBandDeflateJob job;
  job.Bands = bands;
  job.Threads = threads;
  job.Level = level;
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
    // zlib's own check of the header and the Adler-32 trailer
    Bytes back(one.Input.size());
    uLongf size = uLongf(back.size());
    EXPECT_EQ(uncompress(back.data(), &size, one.Stream.data(), uLong(one.Stream.size())), Z_OK);
    for (unsigned threads : {2u, 7u}) EXPECT_EQ(DeflateAll(c.Bands, threads, c.Level).Stream, one.Stream) << threads;
  }
}

TEST(BandDeflate, EmptyBandIsAnEmptyStream) {
  Bytes stream;
  TBandDeflateJob job;
  job.Produce = [](size_t, std::vector<uint8_t>&) {};
  job.Sink = [&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); };
  DeflateBands(job, [](int) { throw std::runtime_error("zlib"); });
  Bytes back(1);
  uLongf size = 1;
  EXPECT_EQ(uncompress(back.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  EXPECT_EQ(size, 0u);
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
