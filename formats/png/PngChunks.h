#pragma once
// The chunks of a PNG stream as objects: each known type parses and writes its
// own data; any other ancillary chunk is kept as raw bytes and written back.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

class TStream;
class TPNGObject;
class TChunkIHDR;

// A chunk's length and type as they stand before its data.
struct TPngChunkHeader {
  uint32_t Length = 0;
  std::string Type;
};

// Bounds-checked reading of a PNG stream: every read and skip is checked
// against the bytes really left, and a short read raises EPngUnexpectedEnd.
class TPngReader {
 public:
  explicit TPngReader(TStream& stream);
  uint64_t Remaining() const { return FRemaining; }
  void Read(void* buffer, size_t count);
  uint32_t ReadU32();
  void Skip(uint64_t count);
  // Reads a chunk's length and type. A length above the format's bound, or
  // one that leaves no room for the data and the CRC, raises
  // EPngUnexpectedEnd: no chunk is read before this check.
  TPngChunkHeader ReadChunkHeader();
  // A place to come back to (the stream seeks, as Skip needs).
  struct TMark {
    int64_t Position = 0;
    uint64_t Remaining = 0;
  };
  TMark Mark();
  void Return(const TMark& mark);

 private:
  TStream& FStream;
  uint64_t FRemaining;
};

// CRC-32 of the PNG standard, continued from crc (start with 0).
uint32_t PngCrc(uint32_t crc, const void* data, size_t size);

// What the chunks read so far tell the chunks after them, handed from chunk
// to chunk in file order while a stream is read.
struct TPngDecodeContext {
  std::array<uint8_t, 256>& DecodeGamma;
  std::array<uint8_t, 256>& EncodeGamma;
  uint8_t& InterlaceKind;
  TChunkIHDR* Header = nullptr;  // set once the header is read
  bool PaletteRead = false;
};

class TChunk {
 public:
  explicit TChunk(TPNGObject* owner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  // The registered type of the class; empty for the generic chunk.
  virtual std::string ChunkName() const { return ""; }
  virtual void AssignChunk(const TChunk& source);
  // Called with the stream at the chunk's data, whose length the reader has
  // checked; false stops the chunk loop.
  virtual bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size);
  virtual bool SaveChunk(TStream& stream);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  std::vector<uint8_t>& Data() { return FData; }
  const std::vector<uint8_t>& Data() const { return FData; }
  uint32_t DataSize() const { return uint32_t(FData.size()); }
  TPNGObject& Owner() const { return *FOwner; }
  // An ancillary chunk the reader drops: wrong CRC, or data that cannot apply.
  bool Damaged() const { return FDamaged; }

 protected:
  // Reads size bytes and the CRC; a critical chunk with a wrong CRC raises,
  // an ancillary one answers false and is marked damaged.
  bool ReadData(TPngReader& stream, uint32_t size);
  void WriteData(TStream& stream) const;

  std::string FName;
  std::vector<uint8_t> FData;
  TPNGObject* FOwner;
  bool FDamaged = false;
};

class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TPNGObject* owner) : TChunk(owner) { FName = "IHDR"; }
  std::string ChunkName() const override { return "IHDR"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;

  // (Re)builds the picture from the header values: bitmap of the table's
  // depth zero-filled, palette (grey levels through the gamma table), alpha
  // and low-byte planes.
  void PrepareImageData(const std::array<uint8_t, 256>& decodeGamma);
  // The same through the owner's gamma table, for a picture being built.
  void PrepareImageData();
  // Copies the entries into the colour table of a picture with a palette.
  void InstallPalette(const TPaletteEntries& entries);
  // Bits per pixel of the picture for the header's colour type and depth; 0
  // for a pairing the codec does not hold.
  int ImageBitsPerPixel() const;

  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;

  // The picture: rows top-down; the colour table is ImageData's palette.
  TBitmap ImageData;
  bool HasPalette = false;
  std::vector<uint8_t> ImageAlpha;      // Width x Height, top row first, 255 opaque
  std::vector<uint8_t> ExtraImageData;  // low bytes of 16-bit samples, laid out as ImageData
  // 16-bit grey and RGB with a tRNS key, as decoded: 1 where a pixel is the
  // key at full depth (the picture keeps 8 bits of it); empty otherwise.
  std::vector<uint8_t> KeyPixels;
  std::array<uint8_t, 6> Key16{};  // the key's samples as the file stores them
};

class TChunkPLTE : public TChunk {
 public:
  explicit TChunkPLTE(TPNGObject* owner) : TChunk(owner) { FName = "PLTE"; }
  std::string ChunkName() const override { return "PLTE"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;
  // The colour-table entry as 0x00RRGGBB.
  uint32_t PaletteEntry(int index) const;

  int Count = 0;
};

class TChunktRNS : public TChunk {
 public:
  explicit TChunktRNS(TPNGObject* owner);
  std::string ChunkName() const override { return "tRNS"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;
  void SetKeyColor(TColor color);
  TColor KeyColor() const;

  // Grey and RGB: a key sample; palette: exactly one entry fully transparent.
  bool SingleKey = false;
  std::array<uint8_t, 256> AlphaValues;
};

class TChunkgAMA : public TChunk {
 public:
  explicit TChunkgAMA(TPNGObject* owner);
  std::string ChunkName() const override { return "gAMA"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  // Gamma x 100000.
  uint32_t Gamma();
  void SetGamma(uint32_t value);
};

class TChunkpHYs : public TChunk {
 public:
  explicit TChunkpHYs(TPNGObject* owner) : TChunk(owner) { FName = "pHYs"; }
  std::string ChunkName() const override { return "pHYs"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;

  uint32_t XDensity = 0;
  uint32_t YDensity = 0;
  uint8_t Unit = 0;  // 1: pixels per metre
};

class TChunktIME : public TChunk {
 public:
  explicit TChunktIME(TPNGObject* owner) : TChunk(owner) { FName = "tIME"; }
  std::string ChunkName() const override { return "tIME"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;

  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Keyword and text are Latin-1 bytes as in the file.
class TChunktEXt : public TChunk {
 public:
  explicit TChunktEXt(TPNGObject* owner) : TChunk(owner) { FName = "tEXt"; }
  std::string ChunkName() const override { return "tEXt"; }
  void AssignChunk(const TChunk& source) override;
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;

  std::string Keyword;
  std::string Text;
};

class TChunkzTXt : public TChunktEXt {
 public:
  explicit TChunkzTXt(TPNGObject* owner) : TChunktEXt(owner) { FName = "zTXt"; }
  std::string ChunkName() const override { return "zTXt"; }
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;
};

// Decodes every IDAT chunk of the first run into the header's picture, and
// writes the picture back as a series of IDAT chunks.
class TChunkIDAT : public TChunk {
 public:
  explicit TChunkIDAT(TPNGObject* owner) : TChunk(owner) { FName = "IDAT"; }
  std::string ChunkName() const override { return "IDAT"; }
  bool LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name, uint32_t size) override;
  bool SaveChunk(TStream& stream) override;
};

class TChunkIEND : public TChunk {
 public:
  explicit TChunkIEND(TPNGObject* owner) : TChunk(owner) { FName = "IEND"; }
  std::string ChunkName() const override { return "IEND"; }
};

// The registry: the class whose ChunkName equals the type (case counts), or
// the generic chunk named after the type.
std::unique_ptr<TChunk> CreateChunk(const std::string& type, TPNGObject* owner);
// True when the type names a registered class.
bool IsRegisteredChunk(const std::string& type);
