// TIFF reading and writing (LZW with horizontal prediction) of the 6000 x 4000
// photograph by the picture class, beside libtiff's own tiffcp in the same
// sitting (process time: it reads and writes files in /dev/shm; the class
// reads from memory and writes a file in /dev/shm).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

std::vector<uint8_t> Saved(bool lzw) {
  TTiffImage tiff;
  tiff.Bitmap().Assign(BenchPhoto());
  tiff.AutoCompression = lzw;
  tiff.Compression = tcNone;
  TMemoryStream out;
  tiff.SaveToStream(out);
  return out.Data();
}

// The photograph as our writer stores it, with LZW and uncompressed.
const std::vector<uint8_t>& OursLzw() {
  static const std::vector<uint8_t> bytes = Saved(true);
  return bytes;
}

const std::string& FileOf(const char* name, const std::vector<uint8_t>& bytes) {
  static std::vector<std::unique_ptr<std::string>> kept;
  kept.push_back(std::make_unique<std::string>("/dev/shm/qd_bench_" + std::string(name)));
  SaveFileBytes(*kept.back(), bytes.data(), bytes.size());
  return *kept.back();
}

const std::string& OursLzwFile() {
  static const std::string& path = FileOf("lzw.tif", OursLzw());
  return path;
}

const std::string& OursPlainFile() {
  static const std::string& path = FileOf("none.tif", Saved(false));
  return path;
}

bool HaveTiffcp(benchmark::State& state) {
  if (std::system("command -v tiffcp >/dev/null") == 0) return true;
  state.SkipWithError("reference tool tiffcp is missing: run scripts/install-deps");
  return false;
}

// The same photograph in strips of one row, as libtiff lays it out by default (8 KB strips).
const std::vector<uint8_t>& TiffcpLzw() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string out = "/dev/shm/qd_bench_tiffcp_lzw.tif";
    if (std::system(("tiffcp -c lzw:2 -r 1 " + OursPlainFile() + " " + out).c_str()) != 0) return std::vector<uint8_t>();
    return LoadFileBytes(out);
  }();
  return bytes;
}

void Read(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) {
    state.SkipWithError("no file to read");
    return;
  }
  for (auto _ : state) {
    TTiffImage tiff;
    TBytesReadStream stream(bytes.data(), bytes.size());
    tiff.LoadFromStream(stream);
    benchmark::DoNotOptimize(tiff.Bitmap().Bits());
  }
}

void RunTiffcp(benchmark::State& state, const std::string& command) {
  if (!HaveTiffcp(state)) return;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tiffcp failed");
}

void BM_TiffReadLZW(benchmark::State& state) { Read(state, OursLzw()); }
BENCHMARK(BM_TiffReadLZW)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of tiffcp's layout (a strip a row or so): the class reading others' files.
void BM_TiffReadLZW_TiffcpLayout(benchmark::State& state) {
  if (HaveTiffcp(state)) Read(state, TiffcpLzw());
}
BENCHMARK(BM_TiffReadLZW_TiffcpLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

// tiffcp decoding the same file and storing it uncompressed.
void BM_TiffReadLZW_tiffcp(benchmark::State& state) {
  RunTiffcp(state, "tiffcp -c none " + OursLzwFile() + " /dev/shm/qd_bench_tiffcp_out.tif");
}
BENCHMARK(BM_TiffReadLZW_tiffcp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saved to a file in /dev/shm, as tiffcp's output.
void BM_TiffWriteLZW(benchmark::State& state) {
  TTiffImage tiff;
  tiff.Bitmap().Assign(BenchPhoto());
  for (auto _ : state) {
    TFileStream out("/dev/shm/qd_bench_ours_out.tif", fmCreate);
    tiff.SaveToStream(out);
  }
}
BENCHMARK(BM_TiffWriteLZW)->Unit(benchmark::kMillisecond)->UseRealTime();

// tiffcp reading the uncompressed photograph and storing it with LZW and prediction.
void BM_TiffWriteLZW_tiffcp(benchmark::State& state) {
  RunTiffcp(state, "tiffcp -c lzw:2 " + OursPlainFile() + " /dev/shm/qd_bench_tiffcp_out.tif");
}
BENCHMARK(BM_TiffWriteLZW_tiffcp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
