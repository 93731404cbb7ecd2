#pragma once
// Row layout of PNG image data, shared by the header checks, the decoder and
// the encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Packed bytes of a row of n pixels; 0 for an unknown colour type.
inline uint64_t PngRowBytes(uint8_t colorType, uint8_t bitDepth, uint64_t n) {
  switch (colorType) {
    case 0: case 3: return (n * bitDepth + 7) / 8;
    case 2: return n * bitDepth * 3 / 8;
    case 4: return n * bitDepth * 2 / 8;
    case 6: return n * bitDepth * 4 / 8;
    default: return 0;
  }
}

// Bytes of one whole pixel, at least 1 for a known colour type.
inline size_t PngPixelBytes(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case 0: return bitDepth == 16 ? 2 : 1;
    case 3: return 1;
    case 2: return size_t(bitDepth) * 3 / 8;
    case 4: return bitDepth / 4;
    case 6: return bitDepth / 2;
    default: return 0;
  }
}

// Adam7 passes: row start, column start, row step, column step.
constexpr int kAdam7RowStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kAdam7ColStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kAdam7RowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int kAdam7ColStep[7] = {8, 8, 4, 4, 2, 2, 1};

inline uint64_t Adam7Count(uint64_t size, int start, int step) {
  return size > uint64_t(start) ? (size - start + step - 1) / step : 0;
}

// Bytes of filtered image data (filter bytes included) the header asks for.
inline uint64_t PngImageDataBytes(uint8_t colorType, uint8_t bitDepth, uint32_t width, uint32_t height,
                                  bool interlaced) {
  if (!interlaced) return (PngRowBytes(colorType, bitDepth, width) + 1) * height;
  uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const uint64_t cols = Adam7Count(width, kAdam7ColStart[p], kAdam7ColStep[p]);
    const uint64_t rows = Adam7Count(height, kAdam7RowStart[p], kAdam7RowStep[p]);
    const uint64_t rb = PngRowBytes(colorType, bitDepth, cols);
    if (rb) total += (rb + 1) * rows;
  }
  return total;
}

// The PNG standard's Paeth predictor.
inline uint8_t PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Sample i of a row packed at bits per sample (8 or fewer), most significant first.
inline unsigned GetSample(const uint8_t* row, size_t i, int bits) {
  if (bits == 8) return row[i];
  const size_t off = i * size_t(bits);
  const int shift = 8 - bits - int(off & 7);
  return (row[off >> 3] >> shift) & ((1u << bits) - 1);
}

inline void PutSample(uint8_t* row, size_t i, int bits, unsigned v) {
  if (bits == 8) {
    row[i] = uint8_t(v);
    return;
  }
  const size_t off = i * size_t(bits);
  const int shift = 8 - bits - int(off & 7);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[off >> 3] = uint8_t((row[off >> 3] & ~mask) | ((v << shift) & mask));
}

struct TPngPass {
  size_t Row0, RowStep, Col0, ColStep;
};

// The one pass of a plain picture, or the seven of Adam7.
inline std::vector<TPngPass> PngPasses(bool interlaced) {
  if (!interlaced) return {{0, 1, 0, 1}};
  std::vector<TPngPass> passes;
  for (int p = 0; p < 7; ++p)
    passes.push_back({size_t(kAdam7RowStart[p]), size_t(kAdam7RowStep[p]), size_t(kAdam7ColStart[p]),
                      size_t(kAdam7ColStep[p])});
  return passes;
}

// Tests: false sends every picture through the streaming inflate, the road
// the whole-run inflate falls back to.
extern bool PngInflateWholeRun;
