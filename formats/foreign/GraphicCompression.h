#pragma once
// Decoders of the stored pixel data of the foreign formats: one run-length
// decoder per format's packet rule and a deflate decoder over zlib. They work
// on memory: a reader hands over a buffer of stored bytes and a row or plane
// to fill. Every decoder is bounded by both: it reads no more than packedSize
// bytes, writes no more than unpackedSize units, and drops what does not fit.
// Output it has no data for is left as the caller's buffer holds it.
#include <cstdint>
#include <memory>

#include "platform/Exceptions.h"

QD_EXCEPTION(EGraphicCompression, Exception)

class TDecoder {
 public:
  virtual ~TDecoder() = default;
  // Unpacks into dest. packedSize counts input bytes, unpackedSize output
  // units (bytes, or pixels for the Targa decoder). Whether source moves on
  // is each decoder's rule; only the deflate decoder moves dest.
  virtual void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) = 0;
  virtual void DecodeEnd() {}
  virtual void DecodeInit() {}
  // Packs count units into dest; only the Targa decoder encodes, the others store nothing.
  virtual void Encode(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored);
  virtual void EncodeInit() {}
  virtual void EncodeEnd() {}

  // The last Decode ran out of input before its output or its end marker.
  bool InputShort() const { return FInputShort; }

 protected:
  bool FInputShort = false;
};

// Truevision packets of one pixel (1, 2, 3 or 4 bytes for depths 8, 15/16,
// 24, 32). A packet that runs past the requested pixels goes on in the next
// Decode call (the next row); DecodeInit forgets it. Source moves past what
// was read.
class TTargaRLEDecoder : public TDecoder {
 public:
  explicit TTargaRLEDecoder(int colorDepth) : ColorDepth(colorDepth) {}
  void DecodeInit() override;
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
  // One row of count pixels; dest must hold 2 x count x pixel bytes.
  void Encode(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored) override;
  const int ColorDepth;

 private:
  int PixelBytes() const { return (ColorDepth + 1) / 8; }
  uint32_t FRepeatLeft = 0;   // copies of FRepeatPixel still owed
  uint32_t FLiteralLeft = 0;  // literal pixels still to come from the input
  uint8_t FRepeatPixel[4] = {};
};

// Apple PackBits: stops at unpackedSize bytes written or packedSize bytes read.
class TPackbitsRLEDecoder : public TDecoder {
 public:
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
};

// ZSoft: a byte of 192 and above repeats the next byte (its low six bits) times.
class TPCXRLEDecoder : public TDecoder {
 public:
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
};

// Silicon Graphics rows of 8 or 16-bit samples, up to a packet of count 0;
// 16-bit samples stay as stored (big-endian).
class TSGIRLEDecoder : public TDecoder {
 public:
  explicit TSGIRLEDecoder(uint8_t sampleSize) : SampleSize(sampleSize) {}
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
  const uint8_t SampleSize;
};

// Dr. Halo rows: a 2-byte row length, packets, a 0 that ends the row. Source
// moves past the 0.
class TCUTRLEDecoder : public TDecoder {
 public:
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
};

// Paintshop Pro channels: packets until packedSize bytes are read.
class TPSPRLEDecoder : public TDecoder {
 public:
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
};

// Wavefront RLA channels: packets until packedSize bytes are read.
class TRLADecoder : public TDecoder {
 public:
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
};

// zlib-wrapped deflate. DecodeInit and DecodeEnd raise EGraphicCompression
// "LZ77 decompression error." on a zlib failure; Decode makes one inflate
// call with the flush mode and keeps its result: after an error or the end of
// the stream further calls do nothing. Moves source and dest on.
class TLZ77Decoder : public TDecoder {
 public:
  TLZ77Decoder(int flushMode, bool autoReset);
  ~TLZ77Decoder() override;
  void DecodeInit() override;
  void Decode(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize) override;
  void DecodeEnd() override;
  int InflateResult() const { return FInflateResult; }
  const int FlushMode;
  const bool AutoReset;

 private:
  struct TStreamState;
  std::unique_ptr<TStreamState> FStream;
  int FInflateResult;
};
