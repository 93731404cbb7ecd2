// The frame assembler: scanner frames of every kind become 24-bit pictures,
// and frames that do not match what the device stated are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ScanFrames.h"

namespace {

struct TPixel {
  int R, G, B;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};

TPixel At(const TBitmap& B, int X, int Y) {
  const uint8_t* P = B.ScanLine(Y) + X * 3;
  return {P[2], P[1], P[0]};
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> Values) {
  std::vector<uint8_t> Out(Values.size() * 2);
  std::memcpy(Out.data(), std::data(Values), Out.size());  // the host's byte order, as devices send them
  return Out;
}

// Feeds one frame in pieces of Chunk bytes.
bool Frame(TScanAssembler& A, const TScanFrameParams& P, const std::vector<uint8_t>& Data, size_t Chunk = 1 << 20) {
  if (!A.BeginFrame(P)) return false;
  for (size_t At = 0; At < Data.size(); At += Chunk)
    if (!A.Feed(Data.data() + At, std::min(Chunk, Data.size() - At))) return false;
  return A.EndFrame();
}

struct TSingleCase {
  const char* Name;
  TScanFrameParams Params;
  std::vector<uint8_t> Data;
  std::vector<TPixel> Expected;  // row by row
};

}  // namespace

TEST(ScanFrames, EverySampleKindBecomesRgb) {
  const std::vector<TSingleCase> Cases = {
      {"gray 8", {sffGray, true, 2, 2, 2, 8}, {0, 255, 17, 128}, {{0, 0, 0}, {255, 255, 255}, {17, 17, 17}, {128, 128, 128}}},
      // A set bit of a grey line-art sample is black; the padding byte of each line is skipped.
      {"gray 1", {sffGray, true, 2, 3, 2, 1}, {0b10100000, 0xEE, 0b01000000, 0xEE},
       {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}}},
      {"gray 16", {sffGray, true, 4, 2, 1, 16}, Words({0x12FF, 0xAB00}), {{0x12, 0x12, 0x12}, {0xAB, 0xAB, 0xAB}}},
      {"rgb 8", {sffRGB, true, 6, 2, 1, 8}, {10, 20, 30, 40, 50, 60}, {{10, 20, 30}, {40, 50, 60}}},
      {"rgb 16", {sffRGB, true, 6, 1, 1, 16}, Words({0x0100, 0x7FFF, 0xFF00}), {{1, 0x7F, 0xFF}}},
      // A set bit of a colour line-art sample is full intensity.
      {"rgb 1", {sffRGB, true, 1, 2, 1, 1}, {0b10101100}, {{255, 0, 255}, {0, 255, 255}}},
      // Hand scanners do not know their line count.
      {"unknown lines", {sffGray, true, 1, 1, -1, 8}, {1, 2, 3}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
  };
  for (const TSingleCase& C : Cases)
    for (size_t Chunk : {size_t(1), size_t(3), size_t(1 << 20)}) {
      TScanAssembler A;
      ASSERT_TRUE(Frame(A, C.Params, C.Data, Chunk)) << C.Name << ": " << A.Error();
      ASSERT_TRUE(A.Done()) << C.Name;
      const TBitmap B = A.TakePicture();
      ASSERT_EQ(B.PixelFormat(), pf24bit);
      ASSERT_EQ(size_t(B.Width()) * size_t(B.Height()), C.Expected.size()) << C.Name;
      for (size_t I = 0; I < C.Expected.size(); ++I)
        EXPECT_EQ(At(B, int(I) % B.Width(), int(I) / B.Width()), C.Expected[I]) << C.Name << " pixel " << I;
    }
}

TEST(ScanFrames, ThreePassPicturesInAnyOrder) {
  for (const auto& Order : {std::vector<int>{sffRed, sffGreen, sffBlue}, std::vector<int>{sffBlue, sffRed, sffGreen}}) {
    TScanAssembler A;
    for (size_t I = 0; I < Order.size(); ++I) {
      const int F = Order[I];
      const uint8_t V = F == sffRed ? 10 : F == sffGreen ? 20 : 30;
      // The line count of the later passes may be unknown too.
      ASSERT_TRUE(Frame(A, {F, I == 2, 2, 2, I == 0 ? 1 : -1, 8}, {V, uint8_t(V + 1)})) << A.Error();
      EXPECT_EQ(A.Done(), I == 2);
    }
    const TBitmap B = A.TakePicture();
    EXPECT_EQ(At(B, 0, 0), (TPixel{10, 20, 30}));
    EXPECT_EQ(At(B, 1, 0), (TPixel{11, 21, 31}));
  }
}

TEST(ScanFrames, FramesThatDoNotMatchTheirParametersAreRefused) {
  struct TBadCase {
    const char* Name;
    std::vector<std::pair<TScanFrameParams, std::vector<uint8_t>>> Frames;
  };
  const std::vector<TBadCase> Cases = {
      {"depth 4", {{{sffGray, true, 1, 2, 1, 4}, {0}}}},
      {"unknown format", {{{7, true, 1, 1, 1, 8}, {0}}}},
      {"no pixels", {{{sffGray, true, 0, 0, 1, 8}, {}}}},
      {"bytes per line below the width", {{{sffRGB, true, 5, 2, 1, 8}, {1, 2, 3, 4, 5}}}},
      {"bytes per line absurdly large", {{{sffGray, true, 1 << 30, 1, 1, 8}, {}}}},
      {"short frame", {{{sffGray, true, 2, 2, 3, 8}, {1, 2, 3, 4}}}},
      {"more data than stated", {{{sffGray, true, 2, 2, 1, 8}, {1, 2, 3}}}},
      {"a line left partial", {{{sffGray, true, 2, 2, -1, 8}, {1, 2, 3}}}},
      {"empty frame", {{{sffGray, true, 2, 2, -1, 8}, {}}}},
      {"line count zero", {{{sffGray, true, 1, 1, 0, 8}, {}}}},
      {"over the pixel cap", {{{sffGray, true, 65535, 65535, 65535, 8}, {}}}},
      {"a pass of another width",
       {{{sffRed, false, 2, 2, 1, 8}, {1, 2}}, {{sffGreen, false, 1, 1, 1, 8}, {1}}}},
      {"a pass of another height",
       {{{sffRed, false, 1, 1, 1, 8}, {1}}, {{sffGreen, false, 1, 1, 2, 8}, {1, 2}}}},
      {"the same colour twice", {{{sffRed, false, 1, 1, 1, 8}, {1}}, {{sffRed, true, 1, 1, 1, 8}, {1}}}},
      {"a colour missing at the last pass", {{{sffRed, false, 1, 1, 1, 8}, {1}}, {{sffBlue, true, 1, 1, 1, 8}, {1}}}},
      {"grey inside a three-pass picture", {{{sffRed, false, 1, 1, 1, 8}, {1}}, {{sffGray, true, 1, 1, 1, 8}, {1}}}},
  };
  for (const TBadCase& C : Cases) {
    TScanAssembler A;
    bool Ok = true;
    for (const auto& [P, Data] : C.Frames) Ok = Ok && Frame(A, P, Data);
    EXPECT_FALSE(Ok) << C.Name;
    EXPECT_FALSE(A.Done()) << C.Name;
    EXPECT_FALSE(A.Error().empty()) << C.Name;
    EXPECT_TRUE(A.TakePicture().Empty()) << C.Name;
  }
  // An unknown line count stops at the cap too.
  TScanAssembler Small(4);
  ASSERT_TRUE(Small.BeginFrame({sffGray, true, 2, 2, -1, 8}));
  EXPECT_TRUE(Small.Feed(std::vector<uint8_t>(4).data(), 4));
  EXPECT_FALSE(Small.Feed(std::vector<uint8_t>(2).data(), 2));
}

TEST(ScanFrames, TheNextPictureStartsAfresh) {
  TScanAssembler A;
  ASSERT_TRUE(Frame(A, {sffGray, true, 1, 1, 1, 8}, {7}));
  // A failed picture leaves nothing behind for the next one.
  EXPECT_FALSE(Frame(A, {sffRed, true, 1, 1, 1, 8}, {1}));
  ASSERT_TRUE(Frame(A, {sffRGB, true, 3, 1, 1, 8}, {1, 2, 3}));
  EXPECT_EQ(At(A.TakePicture(), 0, 0), (TPixel{1, 2, 3}));
}
