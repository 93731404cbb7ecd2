/*
 * Unpacks stored pixel bytes into a caller's buffer, with one Decode per packet rule plus zlib's
 * inflate. The run-length decoders wrap the input in a TInput, read a control value, clamp the
 * packet to the output still free, and leave FInputShort for InputShort to report. The Targa, CUT
 * and deflate decoders write the reached position back to source; the others leave it alone. Two
 * keep state between calls: Targa carries a split packet into the next row, and deflate keeps its
 * zlib stream, so both need DecodeInit before a new image.
 */
#include "formats/foreign/GraphicCompression.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

const char* const kLZ77Error = "LZ77 decompression error.";

// The input of one Decode call; every read is checked against its end.
struct TInput {
  const uint8_t* At;
  const uint8_t* End;
  // At never passes End, so the difference is not negative and the cast is exact.
  size_t Left() const { return size_t(End - At); }
};

// A literal packet of n bytes, of which the output keeps what fits; false
// when the input ended before the kept part.
bool Literal(TInput& in, uint8_t*& out, size_t n, size_t outLeft) {
  // The input moves past all n bytes while the output takes only the kept ones, so the next
  // control byte is found right after the packet. With n 10, outLeft 4 and 20 bytes of input, 4
  // are copied and At moves by 10. When the kept part is cut short, At lands on End.
  const size_t kept = std::min(n, outLeft);
  const size_t have = std::min(kept, in.Left());
  std::memcpy(out, in.At, have);
  out += have;
  in.At += std::min(n, in.Left());
  return have == kept;
}

}  // namespace

void TDecoder::Encode(const uint8_t*, uint8_t*, uint32_t, uint32_t& bytesStored) { bytesStored = 0; }

// --- Targa ---

void TTargaRLEDecoder::DecodeInit() {
  // Pixels owed from an earlier image would otherwise open the next one.
  FRepeatLeft = 0;
  FLiteralLeft = 0;
  FInputShort = false;
}

void TTargaRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  // Depths 15 and 16 both give 2 bytes. The clamp keeps b within the 4 bytes of FRepeatPixel and
  // above 0 for the division below.
  const size_t b = size_t(std::clamp(PixelBytes(), 1, 4));
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint32_t left = unpackedSize;
  FInputShort = false;
  auto repeat = [&](uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, out += b) std::memcpy(out, FRepeatPixel, b);
    left -= n;
  };
  // Returns false when the input ended inside the literal run.
  auto literal = [&]() {
    const uint32_t want = std::min(FLiteralLeft, left);
    // Takes whole pixels only. What is not copied stays owed: a packet of 5 with 3 pixels left in
    // the row writes 3 and keeps FLiteralLeft at 2, which the next Decode copies before it reads a
    // control byte.
    const uint32_t n = uint32_t(std::min<size_t>(want, in.Left() / b));
    std::memcpy(out, in.At, n * b);
    in.At += n * b;
    out += n * b;
    left -= n;
    FLiteralLeft -= n;
    return n == want;
  };

  // At most one of the two debts is above 0, because a packet that leaves one also ends the loop
  // below.
  if (FRepeatLeft > 0) {
    const uint32_t n = std::min(FRepeatLeft, left);
    repeat(n);
    FRepeatLeft -= n;
  }
  bool complete = FLiteralLeft == 0 || literal();
  while (complete && left > 0) {
    if (in.Left() == 0) {
      complete = false;
      break;
    }
    const uint8_t c = *in.At++;
    const uint32_t count = uint32_t(c & 0x7F) + 1;
    if (c & 0x80) {
      if (in.Left() < b) {
        // The input ended inside the pixel to repeat. The fragment is used up, so the caller does
        // not get it back as a control byte.
        in.At = in.End;
        complete = false;
        break;
      }
      std::memcpy(FRepeatPixel, in.At, b);
      in.At += b;
      const uint32_t n = std::min(count, left);
      repeat(n);
      // Copies beyond the row wait for the next call: 0x89 asks for 10, and with 4 pixels left 6
      // stay owed.
      FRepeatLeft = count - n;
    } else {
      FLiteralLeft = count;
      complete = literal();
    }
  }
  FInputShort = !complete;
  source = in.At;
}

// Pixels B A A A become 00 B 82 A: the scan stops at the pair at index 1, so one literal goes out,
// and the next pass finds no literal and a run of 3. Without a pair ahead, the last pixel is held
// back for a packet of its own. Counts are stored less one, so 1 to 128 fit in seven bits.
void TTargaRLEDecoder::Encode(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored) {
  const size_t b = size_t(std::clamp(PixelBytes(), 1, 4));
  auto same = [&](uint32_t x, uint32_t y) { return std::memcmp(source + x * b, source + y * b, b) == 0; };
  bytesStored = 0;
  uint32_t i = 0;
  while (i < count) {
    // Literal pixels before the first pair of equal neighbours, at most 128.
    uint32_t j = i;
    while (j + 1 < count && j - i < 128 && !same(j, j + 1)) ++j;
    uint32_t literal;
    if (j + 1 >= count)
      literal = count - i == 1 ? 1 : count - i - 1;  // no pair left: all but the last
    else
      literal = j - i;  // a pair at j, or the 128 limit
    uint32_t run = 1;
    while (i + run < count && run < 128 && same(i + run, i)) ++run;
    if (literal > 0) {
      *dest++ = uint8_t(literal - 1);
      std::memcpy(dest, source + i * b, literal * b);
      dest += literal * b;
      bytesStored += uint32_t(literal * b + 1);
      i += literal;
    } else {
      *dest++ = uint8_t((run - 1) | 0x80);
      std::memcpy(dest, source + i * b, b);
      dest += b;
      bytesStored += uint32_t(b + 1);
      i += run;
    }
  }
}

// --- PackBits ---

void TPackbitsRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint8_t* const outEnd = dest + unpackedSize;
  bool complete = true;
  while (out < outEnd && complete) {
    if (in.Left() == 0) {
      complete = false;
      break;
    }
    // Read as signed: 0xFE is -2 and repeats the next byte 1 + 2 = 3 times, while 0x02 copies the
    // next 3 bytes.
    const int c = int8_t(*in.At++);
    // A no-op without a value byte; taken as a run it would swallow the next control byte.
    if (c == -128) continue;
    if (c < 0) {
      if (in.Left() == 0) {
        complete = false;
        break;
      }
      const size_t n = std::min<size_t>(size_t(1 - c), size_t(outEnd - out));
      std::memset(out, *in.At++, n);
      out += n;
    } else {
      complete = Literal(in, out, size_t(c) + 1, size_t(outEnd - out));
    }
  }
  FInputShort = !complete;
}

// --- PCX ---

void TPCXRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint8_t* const outEnd = dest + unpackedSize;
  FInputShort = false;
  while (out < outEnd) {
    if (in.Left() == 0) {
      FInputShort = true;
      break;
    }
    const uint8_t c = *in.At++;
    // Only values below 192 stand for themselves, so a single pixel byte 0xC8 has to come as the
    // run C1 C8.
    if (c < 192) {
      *out++ = c;
      continue;
    }
    if (in.Left() == 0) {
      FInputShort = true;
      break;
    }
    // The count is 0 to 63; a count of 0 uses up its value byte and writes nothing.
    const size_t n = std::min<size_t>(c & 0x3F, size_t(outEnd - out));
    std::memset(out, *in.At++, n);
    out += n;
  }
}

// --- SGI ---

void TSGIRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  const size_t unit = SampleSize == 16 ? 2 : 1;
  uint8_t* out = dest;
  // Rounded down to whole samples, so an odd size never splits a 16-bit sample.
  uint8_t* const outEnd = dest + unpackedSize / unit * unit;
  bool complete = true;
  while (out < outEnd) {
    if (in.Left() < unit) {
      complete = false;
      break;
    }
    // The 16-bit control is big-endian: its count is in the second byte.
    const uint8_t c = unit == 2 ? in.At[1] : in.At[0];
    in.At += unit;
    const size_t count = c & 0x7F;
    if (count == 0) break;
    const size_t room = size_t(outEnd - out) / unit;
    // The high bit marks literals here, the reverse of Targa. In 16-bit rows the control 00 83
    // copies 3 samples, 6 bytes, and 00 03 repeats the next sample 3 times.
    if (c & 0x80) {
      if (!Literal(in, out, count * unit, std::min(count, room) * unit)) {
        complete = false;
        break;
      }
    } else {
      if (in.Left() < unit) {
        complete = false;
        break;
      }
      for (size_t i = 0, n = std::min(count, room); i < n; ++i, out += unit) std::memcpy(out, in.At, unit);
      in.At += unit;
    }
  }
  FInputShort = !complete;
}

// --- Dr. Halo CUT ---

void TCUTRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint8_t* const outEnd = dest + unpackedSize;
  bool complete = in.Left() >= 2;
  // The stored row length is skipped unused; the end marker and packedSize bound the reading.
  in.At += std::min<size_t>(2, in.Left());
  // Packets are read up to the row's end marker, whatever fits the output.
  while (complete) {
    if (in.Left() == 0) {
      complete = false;
      break;
    }
    const uint8_t c = *in.At++;
    if (c == 0) break;
    const size_t count = c & 0x7F;
    if (c & 0x80) {
      if (in.Left() == 0) {
        complete = false;
        break;
      }
      // Once the row is full n is 0, but the value byte is still read, so that source ends past
      // the marker where the next row begins.
      const size_t n = std::min(count, size_t(outEnd - out));
      std::memset(out, *in.At++, n);
      out += n;
    } else if (!Literal(in, out, count, size_t(outEnd - out))) {
      complete = false;
    }
  }
  FInputShort = !complete;
  source = in.At;
}

// --- Paintshop Pro ---

void TPSPRLEDecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint8_t* const outEnd = dest + unpackedSize;
  bool complete = true;
  while (in.Left() > 0 && out < outEnd) {
    const uint8_t c = *in.At++;
    // Neither count is stored less one: 0x83 repeats the next byte 3 times and 0x03 copies 3
    // bytes.
    if (c >= 128) {
      if (in.Left() == 0) {
        complete = false;
        break;
      }
      const size_t n = std::min<size_t>(c - 128, size_t(outEnd - out));
      std::memset(out, *in.At++, n);
      out += n;
    } else if (!Literal(in, out, c, size_t(outEnd - out))) {
      // No break is needed, because Literal fails only after using up the input, which ends the
      // loop. Input that ends between two packets is not reported as short.
      complete = false;
    }
  }
  FInputShort = !complete;
}

// --- RLA ---

void TRLADecoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  TInput in{source, source + packedSize};
  uint8_t* out = dest;
  uint8_t* const outEnd = dest + unpackedSize;
  bool complete = true;
  while (in.Left() > 0 && out < outEnd) {
    // The signs are the reverse of PackBits: 0x02 repeats the next byte 3 times, and 0xFD, which
    // is -3, copies 3 bytes.
    const int c = int8_t(*in.At++);
    if (c >= 0) {
      if (in.Left() == 0) {
        complete = false;
        break;
      }
      const size_t n = std::min<size_t>(size_t(c) + 1, size_t(outEnd - out));
      std::memset(out, *in.At++, n);
      out += n;
    } else if (!Literal(in, out, size_t(-c), size_t(outEnd - out))) {
      complete = false;
    }
  }
  FInputShort = !complete;
}

// --- Deflate ---

struct TLZ77Decoder::TStreamState {
  z_stream Z{};
  // True while an inflateEnd is still due for Z.
  bool Open = false;
};

TLZ77Decoder::TLZ77Decoder(int flushMode, bool autoReset)
    : FlushMode(flushMode), AutoReset(autoReset), FStream(std::make_unique<TStreamState>()),
      FInflateResult(Z_STREAM_ERROR) {}

TLZ77Decoder::~TLZ77Decoder() {
  // Frees zlib's memory when DecodeEnd was not reached, for instance after an exception.
  if (FStream->Open) inflateEnd(&FStream->Z);
}

void TLZ77Decoder::DecodeInit() {
  if (FStream->Open) inflateEnd(&FStream->Z);
  // Zeroed allocator fields make zlib use its own allocation. The old stream has to be ended
  // first, since this drops the pointer to its state.
  FStream->Z = z_stream{};
  FInflateResult = inflateInit(&FStream->Z);
  if (FInflateResult < 0) throw EGraphicCompression(kLZ77Error);
  FStream->Open = true;
}

void TLZ77Decoder::Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) {
  // Set before the early returns, so that output they leave unfilled is reported.
  FInputShort = unpackedSize > 0;
  if (!FStream->Open) return;
  z_stream& z = FStream->Z;
  z.next_in = const_cast<Bytef*>(source);
  z.avail_in = packedSize;
  // With AutoReset each call starts a new zlib stream. Without it a call goes on where the last
  // one stopped, and a kept result other than Z_OK, Z_STREAM_END included, blocks decoding until
  // DecodeInit.
  if (AutoReset) FInflateResult = inflateReset(&z);
  if (FInflateResult != Z_OK) return;
  z.next_out = dest;
  z.avail_out = unpackedSize;
  FInflateResult = inflate(&z, FlushMode);
  FInputShort = z.avail_out > 0;
  source = z.next_in;
  dest = z.next_out;
}

void TLZ77Decoder::DecodeEnd() {
  const int result = inflateEnd(&FStream->Z);
  // Cleared before the throw, so the destructor does not end the stream again. Without an open
  // stream inflateEnd returns an error, so DecodeEnd needs a DecodeInit before it.
  FStream->Open = false;
  if (result < 0) throw EGraphicCompression(kLZ77Error);
}
