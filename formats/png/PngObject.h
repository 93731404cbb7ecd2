#pragma once
// A PNG held as its ordered list of chunks; the header chunk owns the decoded
// picture. Reading and writing streams, and the row access the picture class
// and the bitmap conversions build on.
#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"

class TStream;

// Bits of FilterSet.
enum TFilter : uint8_t { pfNone = 1, pfSub = 2, pfUp = 4, pfAverage = 8, pfPaeth = 16 };

class TPNGList {
 public:
  explicit TPNGList(TPNGObject* owner) : FOwner(owner) {}
  int Count() const { return int(FItems.size()); }
  // Nothing outside the count.
  TChunk* Item(int index) const;
  void Add(std::unique_ptr<TChunk> chunk) { FItems.push_back(std::move(chunk)); }
  // Removes the chunk wherever it stands and hands it over (nothing when absent).
  std::unique_ptr<TChunk> RemoveItem(TChunk* item);
  void Clear() { FItems.clear(); }

  template <class T>
  T* FindChunk() const {
    for (auto& c : FItems)
      if (typeid(*c) == typeid(T)) return static_cast<T*>(c.get());
    return nullptr;
  }
  // Creates a chunk of the class and places it by the list's rules.
  template <class T>
  T* AddChunk() {
    return static_cast<T*>(AddChunk(std::make_unique<T>(FOwner)));
  }
  TChunk* AddChunk(std::unique_ptr<TChunk> chunk);

 private:
  int IndexOfName(const std::string& name) const;
  TChunk* InsertAt(int index, std::unique_ptr<TChunk> chunk);

  TPNGObject* FOwner;
  std::vector<std::unique_ptr<TChunk>> FItems;
};

class TPNGObject {
 public:
  TPNGObject();
  virtual ~TPNGObject();
  TPNGObject(const TPNGObject&) = delete;
  TPNGObject& operator=(const TPNGObject&) = delete;

  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);

  TChunkIHDR& HeaderChunk() const;
  bool HasHeader() const;
  int GetWidth() const;
  int GetHeight() const;
  bool GetEmpty() const { return ChunkList.Count() == 0; }

  // Copies the entries into the colour table of a picture with a palette.
  void SetPalette(const TPaletteEntries& entries);
  // Packed bytes of one row in the file's format and bytes of one whole pixel.
  void RowLayout(size_t& rowBytes, size_t& pixelBytes) const;
  // 0 none, 1 colour key, 2 partial.
  int TransparencyKind() const;
  TColor TransparentKeyColor() const;
  uint8_t* PixelRow(int y) const;
  uint8_t* LowByteRow(int y) const;
  // Nothing for pictures without an alpha plane.
  uint8_t* AlphaRow(int y) const;

  uint32_t MaxDataChunkSize() const { return FMaxDataChunkSize; }
  void SetMaxDataChunkSize(uint32_t value) { FMaxDataChunkSize = value < 65535 ? 65535 : value; }
  // Frees every chunk and returns the gamma tables to identity.
  void Clear();
  void ResetGamma();

  std::array<uint8_t, 256> EncodeGamma;
  std::array<uint8_t, 256> DecodeGamma;
  uint8_t FilterSet = pfSub;
  uint8_t ZlibLevel = 7;
  uint8_t InterlaceKind = 0;
  uint8_t CreatingImage = 0;
  TPNGList ChunkList;

 private:
  uint32_t FMaxDataChunkSize = 65535;
};
