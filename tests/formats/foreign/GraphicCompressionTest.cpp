/*
 * Runs the decoders on short packets written as hex and checks the output, how far the pointers
 * moved and whether the input ran short. Decode takes the source and target pointers by reference:
 * the run-length decoders leave the target pointer alone, while TLZ77Decoder moves both.
 * DecodeInit comes before Decode, and TLZ77Decoder is closed with DecodeEnd. The Targa decoder is
 * also tested as an encoder, by fixed rows and by random rows decoded back, and the deflate tests
 * use streams packed with zlib.
 */
#include "formats/foreign/GraphicCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ForeignTestUtil.h"

using foreigntest::Bytes;
using foreigntest::Hex;
using foreigntest::ToHex;

namespace {

// Fills the output before a decoder runs. The inputs in kCases do not contain this byte, so an EE
// in an expected result means that the decoder did not write there.
constexpr uint8_t kGuard = 0xEE;

// One Decode call on a new decoder, with what it must write, how far it must move the source
// pointer and what InputShort must report.
struct TDecodeCase {
  const char* Name;
  std::function<std::unique_ptr<TDecoder>()> Make;
  const char* Input;
  // Counted in pixels for Targa and in bytes for the others: "targa repeat" asks for 4 pixels of
  // 24 bits and fills 12 bytes.
  uint32_t UnpackedSize;  // output units asked for
  size_t OutputBytes;     // bytes the output holds (followed by guard bytes)
  const char* Expected;   // the output bytes, with the guard bytes after them
  // Targa and CUT rows follow one another in the input, so those decoders move the pointer for the
  // next row; in the cases of the other formats it stays at 0. For CUT the move includes the rest
  // of the row up to its 0 byte, even when the output is already full.
  ptrdiff_t SourceMoved;  // bytes the source pointer moved on
  // Not the same as an output left partly empty: in "sgi 0 ends the row" three bytes stay
  // unwritten, yet the end marker was read, so this is false.
  bool Short;             // input ended before the output or the end marker
};

// Returns a factory instead of a decoder, so the table can stay const while each use gets a
// decoder without earlier state. The arguments are captured by value because the lambda runs long
// after this call has returned.
template <class T, class... A>
std::function<std::unique_ptr<TDecoder>()> Make(A... a) {
  return [=] { return std::make_unique<T>(a...); };
}

// The count byte differs by format. Targa 83 repeats a pixel 3 + 1 = 4 times. PackBits FE repeats
// 257 - 254 = 3 times, and 02 copies 3 bytes. PCX C5 repeats by its low six bits, 5 times. SGI 83
// copies 3 bytes and 03 repeats 3 times, while Paintshop Pro 83 repeats and 02 copies. RLA 02
// repeats 3 times and FE copies 256 - 254 = 2 bytes.
const TDecodeCase kCases[] = {
    // Targa: 24-bit pixels.
    {"targa repeat", Make<TTargaRLEDecoder>(24), "83 01 02 03", 4, 12, "01 02 03 01 02 03 01 02 03 01 02 03 EE", 4,
     false},
    {"targa literal", Make<TTargaRLEDecoder>(24), "02 01 02 03 04 05 06 07 08 09", 3, 9,
     "01 02 03 04 05 06 07 08 09 EE", 10, false},
    {"targa repeat past the row", Make<TTargaRLEDecoder>(8), "85 07", 3, 3, "07 07 07 EE", 2, false},
    {"targa literal past the row", Make<TTargaRLEDecoder>(8), "04 01 02 03 04 05", 2, 2, "01 02 EE", 3, false},
    {"targa 16-bit", Make<TTargaRLEDecoder>(16), "81 34 12 00 78 56", 3, 6, "34 12 34 12 78 56 EE", 6, false},
    {"targa 15-bit counts two bytes", Make<TTargaRLEDecoder>(15), "80 34 12", 1, 2, "34 12 EE", 3, false},
    {"targa 32-bit", Make<TTargaRLEDecoder>(32), "81 01 02 03 04", 2, 8, "01 02 03 04 01 02 03 04 EE", 5, false},
    {"targa input ends in a literal", Make<TTargaRLEDecoder>(8), "03 01 02", 4, 4, "01 02 EE EE EE", 3, true},
    {"targa input ends in a repeat pixel", Make<TTargaRLEDecoder>(24), "83 01 02", 1, 3, "EE EE EE EE", 3, true},
    {"targa no input", Make<TTargaRLEDecoder>(8), "", 1, 1, "EE EE", 0, true},
    // PackBits.
    {"packbits 80 is skipped", Make<TPackbitsRLEDecoder>(), "80 FE 41", 3, 3, "41 41 41 EE", 0, false},
    {"packbits literal", Make<TPackbitsRLEDecoder>(), "02 0A 0B 0C", 3, 3, "0A 0B 0C EE", 0, false},
    {"packbits literal beyond the output", Make<TPackbitsRLEDecoder>(), "04 0A 0B 0C 0D 0E", 2, 2, "0A 0B EE", 0,
     false},
    {"packbits repeat beyond the output", Make<TPackbitsRLEDecoder>(), "81 07", 4, 4, "07 07 07 07 EE", 0, false},
    {"packbits literal beyond the input", Make<TPackbitsRLEDecoder>(), "04 0A 0B", 5, 5, "0A 0B EE EE EE EE", 0,
     true},
    // PCX.
    {"pcx repeat", Make<TPCXRLEDecoder>(), "C5 10", 5, 5, "10 10 10 10 10 EE", 0, false},
    {"pcx plain byte", Make<TPCXRLEDecoder>(), "3F BF", 2, 2, "3F BF EE", 0, false},
    {"pcx repeat beyond the output", Make<TPCXRLEDecoder>(), "FF 01", 3, 3, "01 01 01 EE", 0, false},
    {"pcx input ends", Make<TPCXRLEDecoder>(), "C3", 3, 3, "EE EE EE EE", 0, true},
    // SGI.
    {"sgi literal", Make<TSGIRLEDecoder>(uint8_t(8)), "83 0A 0B 0C 00", 3, 3, "0A 0B 0C EE", 0, false},
    {"sgi repeat", Make<TSGIRLEDecoder>(uint8_t(8)), "03 07 00", 3, 3, "07 07 07 EE", 0, false},
    {"sgi 0 ends the row", Make<TSGIRLEDecoder>(uint8_t(8)), "01 05 00 02 09", 4, 4, "05 EE EE EE EE", 0, false},
    {"sgi packets beyond the output", Make<TSGIRLEDecoder>(uint8_t(8)), "05 07 85 01 02 03 04 05 00", 3, 3,
     "07 07 07 EE", 0, false},
    {"sgi input ends before 0", Make<TSGIRLEDecoder>(uint8_t(8)), "02 07", 4, 4, "07 07 EE EE EE", 0, true},
    {"sgi 16-bit", Make<TSGIRLEDecoder>(uint8_t(16)), "00 82 12 34 56 78 00 02 AB CD 00 00", 8, 8,
     "12 34 56 78 AB CD AB CD EE", 0, false},
    {"sgi 16-bit odd output", Make<TSGIRLEDecoder>(uint8_t(16)), "00 03 12 34 00 00", 3, 3, "12 34 EE EE", 0, false},
    // CUT.
    {"cut row", Make<TCUTRLEDecoder>(), "07 00 84 05 02 0A 0B 00 FF", 6, 6, "05 05 05 05 0A 0B EE", 8, false},
    {"cut reads to its 0 past the output", Make<TCUTRLEDecoder>(), "00 00 84 05 03 01 02 03 00 FF", 2, 2,
     "05 05 EE", 9, false},
    {"cut without an end", Make<TCUTRLEDecoder>(), "00 00 82 05", 4, 4, "05 05 EE EE EE", 4, true},
    {"cut without a row length", Make<TCUTRLEDecoder>(), "00", 1, 1, "EE EE", 1, true},
    // Paintshop Pro.
    {"psp repeat", Make<TPSPRLEDecoder>(), "83 07", 3, 3, "07 07 07 EE", 0, false},
    {"psp empty repeat", Make<TPSPRLEDecoder>(), "80 07 01 09", 1, 1, "09 EE", 0, false},
    {"psp literal", Make<TPSPRLEDecoder>(), "02 0A 0B", 2, 2, "0A 0B EE", 0, false},
    {"psp beyond the output", Make<TPSPRLEDecoder>(), "85 07 02 01 02", 3, 3, "07 07 07 EE", 0, false},
    {"psp literal beyond the input", Make<TPSPRLEDecoder>(), "05 0A 0B", 5, 5, "0A 0B EE EE EE EE", 0, true},
    // RLA.
    {"rla repeat", Make<TRLADecoder>(), "02 09", 3, 3, "09 09 09 EE", 0, false},
    {"rla literal", Make<TRLADecoder>(), "FE 0A 0B", 2, 2, "0A 0B EE", 0, false},
    {"rla beyond the output", Make<TRLADecoder>(), "7F 01", 4, 4, "01 01 01 01 EE", 0, false},
    {"rla repeat without its byte", Make<TRLADecoder>(), "01 01 03", 4, 4, "01 01 EE EE EE", 0, true},
};

TEST(Decoders, RunLengthPacketsBoundedByInputAndOutput) {
  for (const TDecodeCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const Bytes input = Hex(c.Input);
    // The input sits in its own allocation, so reading past it is caught.
    auto in = std::make_unique<uint8_t[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), in.get());
    // The output area is filled with the guard byte, and one more follows it, so a write one byte
    // too far shows up in the comparison.
    Bytes out(c.OutputBytes, kGuard);
    out.push_back(kGuard);
    auto decoder = c.Make();
    decoder->DecodeInit();
    const uint8_t* src = in.get();
    uint8_t* dst = out.data();
    decoder->Decode(src, dst, uint32_t(input.size()), c.UnpackedSize);
    EXPECT_EQ(ToHex(out), c.Expected);
    // The distance is measured from the start of the input, as Decode changes src itself.
    EXPECT_EQ(src - in.get(), c.SourceMoved);
    EXPECT_EQ(dst, out.data()) << "run-length decoders never move dest";
    EXPECT_EQ(decoder->InputShort(), c.Short);
  }
}

// Targa packets may run across row ends, so the decoder keeps the unfinished packet between calls.
// The repeat of 5 fills the first row and two pixels of the second; the literal of 4 gives one
// pixel there and three to the last row.
TEST(Decoders, TargaPacketGoesOnIntoTheNextRow) {
  // A repeat of 5 and a literal of 4 over rows of 3 pixels.
  const Bytes data = Hex("84 07 03 01 02 03 04");
  TTargaRLEDecoder d(8);
  d.DecodeInit();
  const uint8_t* src = data.data();
  std::string rows;
  for (int y = 0; y < 3; ++y) {
    Bytes row(3, kGuard);
    uint8_t* dst = row.data();
    // The size is worked out anew for each row, because src has moved on and the decoder must be
    // told just what is left.
    d.Decode(src, dst, uint32_t(data.data() + data.size() - src), 3);
    EXPECT_FALSE(d.InputShort());
    rows += ToHex(row) + " | ";
  }
  EXPECT_EQ(rows, "07 07 07 | 07 07 01 | 02 03 04 | ");
  EXPECT_EQ(src, data.data() + data.size());
  // DecodeInit forgets a packet left over from an earlier picture.
  const Bytes more = Hex("83 05 00 09");
  src = more.data();
  Bytes row(1);
  uint8_t* dst = row.data();
  // Takes one of the 4 pixels in packet 83 05 and leaves three pending, with src already at the
  // next packet. Without the DecodeInit that follows, the next call would deliver 05 again instead
  // of 09.
  d.Decode(src, dst, 4, 1);
  d.DecodeInit();
  d.Decode(src, dst, uint32_t(more.data() + more.size() - src), 1);
  EXPECT_EQ(row[0], 0x09);
}

struct TEncodeCase {
  const char* Name;
  int Depth;
  const char* Row;
  const char* Expected;
};

// Equal neighbours become a repeat packet, and a literal stops where a pair begins: 01 02 03 03 03
// 04 gives 01 01 02, then 82 03, then 00 04. The last pixel of a row gets a packet of its own, so
// 01 02 03 04 is stored as a literal of 3 and one of 1.
const TEncodeCase kEncodings[] = {
    {"runs and singles", 24, "01 01 01 01 01 01 01 01 01 02 02 02 03 03 03",
     "82 01 01 01 00 02 02 02 00 03 03 03"},
    {"different pixels", 8, "01 02 03 04", "02 01 02 03 00 04"},
    {"literal up to a pair", 8, "01 02 03 03 03 04", "01 01 02 82 03 00 04"},
    {"one pixel", 16, "34 12", "00 34 12"},
    {"two equal pixels", 8, "05 05", "81 05"},
};

TEST(Decoders, TargaEncodingOfOneRow) {
  for (const TEncodeCase& c : kEncodings) {
    SCOPED_TRACE(c.Name);
    const Bytes row = Hex(c.Row);
    TTargaRLEDecoder d(c.Depth);
    // Bytes per pixel. The added 1 lifts 15 bits to 2 bytes and changes nothing for the other
    // depths: (24 + 1) / 8 is still 3.
    const uint32_t b = uint32_t((c.Depth + 1) / 8);
    // The worst case is a one-byte pixel in a packet of its own, which takes 2 bytes, so twice the
    // row is enough.
    Bytes out(2 * row.size());
    // A start value that matches none of the results, so an Encode that failed to set it would be
    // noticed.
    uint32_t stored = 99;
    d.Encode(row.data(), out.data(), uint32_t(row.size() / b), stored);
    out.resize(stored);
    EXPECT_EQ(ToHex(out), c.Expected);
  }
}

TEST(Decoders, TargaEncodingLimitsPacketsTo128AndDecodesBack) {
  // 300 equal pixels: runs of 128, 128 and 44.
  Bytes equal(300, 0x42);
  TTargaRLEDecoder d(8);
  Bytes out(600);
  uint32_t stored = 0;
  d.Encode(equal.data(), out.data(), 300, stored);
  // FF stands for 128 repeats, and AB = 80 + 2B (hex) for 43 + 1 = 44.
  EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + stored)), "FF 42 FF 42 AB 42");
  // 130 different pixels: literals of 128, then 1, then 1.
  Bytes distinct(130);
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = uint8_t(i);
  d.Encode(distinct.data(), out.data(), 130, stored);
  // The first packet takes its count byte and 128 pixels, 129 bytes in all, so the next count
  // bytes stand at 129 and 131.
  ASSERT_EQ(stored, 129u + 2 + 2);
  EXPECT_EQ(out[0], 0x7F);
  EXPECT_EQ(out[129], 0x00);
  EXPECT_EQ(out[131], 0x00);

  // Random rows with runs, every depth: the encoding decodes to the row and
  // fits twice the row's bytes.
  std::mt19937 rng(7);
  for (int depth : {8, 15, 16, 24, 32}) {
    const size_t b = size_t((depth + 1) / 8);
    for (int trial = 0; trial < 50; ++trial) {
      // Up to 400 pixels, so that many rows need more than one packet of 128.
      const uint32_t count = 1 + rng() % 400;
      Bytes row;
      while (row.size() < count * b) {
        Bytes px(b);
        // Just three values per byte, so that neighbouring pixels are sometimes equal by chance as
        // well as in the runs made below.
        for (uint8_t& v : px) v = uint8_t(rng() % 3);
        const size_t run = 1 + rng() % (rng() % 2 ? 1 : 200);
        for (size_t k = 0; k < run && row.size() < count * b; ++k) row.insert(row.end(), px.begin(), px.end());
      }
      TTargaRLEDecoder codec(depth);
      Bytes packed(2 * row.size());
      codec.Encode(row.data(), packed.data(), count, stored);
      ASSERT_LE(stored, packed.size());
      Bytes back(row.size());
      const uint8_t* src = packed.data();
      uint8_t* dst = back.data();
      codec.DecodeInit();
      codec.Decode(src, dst, stored, count);
      ASSERT_EQ(back, row) << "depth " << depth << " trial " << trial;
      // The decoder must use up exactly what the encoder reported; a wrong stored size would put
      // the next row of a file out of step.
      EXPECT_EQ(src, packed.data() + stored);
    }
  }
}

// The other decoders report 0 bytes and leave the output alone. The 5 put into stored beforehand
// proves that Encode sets it.
TEST(Decoders, OnlyTheTargaDecoderEncodes) {
  const Bytes row = Hex("01 01 01");
  Bytes out(8, kGuard);
  std::unique_ptr<TDecoder> others[] = {std::make_unique<TPackbitsRLEDecoder>(), std::make_unique<TPCXRLEDecoder>(),
                                        std::make_unique<TSGIRLEDecoder>(uint8_t(8)),
                                        std::make_unique<TCUTRLEDecoder>(), std::make_unique<TPSPRLEDecoder>(),
                                        std::make_unique<TRLADecoder>(), std::make_unique<TLZ77Decoder>(Z_FINISH, false)};
  for (auto& d : others) {
    uint32_t stored = 5;
    d->Encode(row.data(), out.data(), 3, stored);
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(out, Bytes(8, kGuard));
  }
}

// Packs with zlib at level 9. compressBound gives the largest size the result can need; compress2
// then replaces size with the real one, to which the buffer is cut.
Bytes Compress(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

TEST(Decoders, DeflateInOneCallOrInPieces) {
  Bytes raw(5000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7 / 13);
  const Bytes packed = Compress(raw);

  TLZ77Decoder whole(Z_FINISH, false);
  whole.DecodeInit();
  Bytes out(raw.size());
  const uint8_t* src = packed.data();
  uint8_t* dst = out.data();
  whole.Decode(src, dst, uint32_t(packed.size()), uint32_t(out.size()));
  EXPECT_EQ(out, raw);
  EXPECT_EQ(whole.InflateResult(), Z_STREAM_END);
  EXPECT_EQ(src, packed.data() + packed.size());
  EXPECT_EQ(dst, out.data() + out.size());
  EXPECT_FALSE(whole.InputShort());
  // After the end of the stream further calls do nothing.
  const uint8_t* again = packed.data();
  // dst already stands at the end of out, so this call must not write a single one of the 10 bytes
  // it asks for.
  whole.Decode(again, dst, uint32_t(packed.size()), 10);
  EXPECT_EQ(again, packed.data());
  whole.DecodeEnd();

  // Rows of 1000 bytes, each call taking the input still unread.
  TLZ77Decoder rows(Z_SYNC_FLUSH, false);
  rows.DecodeInit();
  Bytes byRows(raw.size());
  src = packed.data();
  for (size_t y = 0; y < 5; ++y) {
    dst = byRows.data() + y * 1000;
    rows.Decode(src, dst, uint32_t(packed.data() + packed.size() - src), 1000);
    EXPECT_EQ(dst, byRows.data() + (y + 1) * 1000);
  }
  EXPECT_EQ(byRows, raw);
  rows.DecodeEnd();
}

TEST(Decoders, DamagedDeflateLeavesPartialOutputAndStopsWithoutRaising) {
  Bytes raw(3000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i % 251);
  Bytes packed = Compress(raw);
  packed.resize(packed.size() / 2);  // cut
  TLZ77Decoder d(Z_FINISH, false);
  d.DecodeInit();
  Bytes out(raw.size(), kGuard);
  const uint8_t* src = packed.data();
  uint8_t* dst = out.data();
  d.Decode(src, dst, uint32_t(packed.size()), uint32_t(out.size()));
  EXPECT_TRUE(d.InputShort());
  EXPECT_GT(dst, out.data());
  EXPECT_LT(dst, out.data() + out.size());
  // dst marks how far the decoder came, so the bytes before it must be right although the stream
  // was cut in half.
  EXPECT_TRUE(std::equal(out.data(), dst, raw.data()));
  EXPECT_NO_THROW(d.DecodeEnd());

  // 78 9C is a valid zlib header. The low three bits of the following FF announce a last block of
  // type 3, which deflate reserves, so inflate reports a data error, a negative code.
  Bytes garbage = Hex("78 9C FF FF FF FF 00 01 02");
  TLZ77Decoder g(Z_FINISH, false);
  g.DecodeInit();
  src = garbage.data();
  dst = out.data();
  g.Decode(src, dst, uint32_t(garbage.size()), uint32_t(out.size()));
  EXPECT_LT(g.InflateResult(), 0);
  EXPECT_TRUE(g.InputShort());
  g.DecodeEnd();
}

// The second argument asks for a reset before each call. Without it the end of the first stream
// would turn the second call into one that does nothing. The second stream holds two bytes, so the
// third output byte is still the 03 from the first.
TEST(Decoders, DeflateResetsBeforeEachCallWhenAsked) {
  const Bytes a = Compress(Hex("01 02 03")), b = Compress(Hex("04 05"));
  TLZ77Decoder d(Z_FINISH, true);
  d.DecodeInit();
  Bytes out(3);
  for (const auto& [packed, expected] : {std::pair{a, std::string("01 02 03")}, std::pair{b, std::string("04 05 03")}}) {
    const uint8_t* src = packed.data();
    uint8_t* dst = out.data();
    d.Decode(src, dst, uint32_t(packed.size()), uint32_t(out.size()));
    EXPECT_EQ(ToHex(out), expected);
  }
  d.DecodeEnd();
}

TEST(Decoders, DeflateEndWithoutAStreamRaises) {
  TLZ77Decoder d(Z_FINISH, false);
  // Decoding before the initialisation does nothing.
  const Bytes packed = Compress(Hex("01"));
  Bytes out(1, kGuard);
  const uint8_t* src = packed.data();
  uint8_t* dst = out.data();
  d.Decode(src, dst, uint32_t(packed.size()), 1);
  EXPECT_EQ(out[0], kGuard);
  EXPECT_EQ(src, packed.data());
  try {
    // No DecodeInit came before, so there is no stream to close and DecodeEnd raises. After a
    // damaged stream it does not, as that stream had been opened.
    d.DecodeEnd();
    ADD_FAILURE() << "no error";
  } catch (const EGraphicCompression& e) {
    EXPECT_STREQ(e.what(), "LZ77 decompression error.");
  }
}

}  // namespace
