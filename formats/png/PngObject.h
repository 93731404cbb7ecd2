#pragma once
// A PNG held as its ordered list of chunks; the header chunk owns the decoded
// picture. Reading and writing streams, the conversions to and from bitmaps,
// drawing, and the row and pixel access the bitmap conversions build on.
#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "platform/Graphic.h"

class TCanvas;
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

class TPNGObject : public TGraphic {
 public:
  static constexpr const char* ClassName = "TPNGObject";

  TPNGObject();
  ~TPNGObject() override;

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  TChunkIHDR& HeaderChunk() const;
  bool HasHeader() const;
  int GetWidth() const override;
  int GetHeight() const override;
  bool GetEmpty() const override { return ChunkList.Count() == 0; }
  bool GetTransparent() const { return TransparencyKind() != 0; }

  // Copies the other picture's settings and chunks (the gamma tables start
  // again from identity).
  void Assign(const TPNGObject& source);
  // Takes the bitmap with its key colour when it is transparent.
  void Assign(const TBitmap& source) override;
  // Builds IHDR, PLTE (palette bitmaps), tRNS (with a key), IDAT and IEND:
  // 1, 4 and 8 bits keep their depth with a palette, deeper bitmaps become RGB.
  void AssignFromBitmapHandle(const TBitmap& bitmap, bool keyTransparent, TColor keyColor);
  // 24 bits for partial transparency, else the depth of the picture held
  // (grey widened to 24 bits); a colour key travels as the bitmap's key.
  void AssignTo(TBitmap& dest) const override;
  void CopyToBitmap(TBitmap& bitmap, TPixelFormat pixelFormat) const;
  // The format of the picture held: pf1bit, pf4bit, pf8bit, pf32bit or pf24bit.
  TPixelFormat BitmapPixelFormat() const;

  // Nothing when empty; a colour key leaves the key pixels unchanged, partial
  // transparency is blended, anything else is stretched over the rectangle.
  void Draw(TCanvas& canvas, const TRect& rect) const;
  // The canvas drawing into the picture held.
  TCanvas& ImageCanvas() const;

  // The colour table of a picture with a palette; empty for true colour.
  TPaletteEntries GetPalette() const;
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

  // Grey and RGB gain an alpha plane of 255, a palette picture a tRNS chunk
  // of opaque entries; pictures with alpha stay as they are.
  void AddAlphaChannel();
  void AddTextChunk(const std::string& keyword, const std::string& text);
  // A pHYs chunk of Trunc(dpi x 100 / 2.54) pixels per metre on both axes.
  void SetResolutionChunk(double dpi);

  // Keeps the top-left part that fits; a size below 1 raises EPNGInvalidNewSize.
  void ChangeSize(int width, int height);
  void SetWidth(int width) { ChangeSize(width, GetHeight()); }
  void SetHeight(int height) { ChangeSize(GetWidth(), height); }
  // 0 outside the picture; ignored outside it.
  TColor GetPixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, TColor color);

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
  void DrawColorKeyed(TCanvas& canvas, const TRect& rect) const;
  void DrawBlended(TCanvas& canvas, TRect rect) const;

  uint32_t FMaxDataChunkSize = 65535;
};
