#pragma once
// A GIF file as a tree of objects: the header with the logical screen and the
// global colour table, the frames with their extensions, local colour tables
// and pixels, and the trailer; reading and writing GIF87a and GIF89a.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/gif/GIFReader.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/Types.h"

class TGIFImage;
class TGIFSubImage;
class TGIFGraphicControlExtension;

class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* image) : FImage(image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;
  // 1 for GIF87a, 2 for GIF89a.
  virtual int RequiredVersion() const { return 1; }
  virtual void ReportItemWarning(int severity, const std::string& message);
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void Read(TGIFReader& reader) = 0;
  // Reads what is left of the stream and leaves it after the item.
  void LoadFromStream(TStream& stream);
  void SaveToFile(const std::string& name);
  void LoadFromFile(const std::string& name);
  TGIFImage* Image() const { return FImage; }

 protected:
  TGIFImage* FImage;
};

// Owns its items in order.
template <class T>
class TGIFList {
 public:
  int Count() const { return int(FItems.size()); }
  T* operator[](int index) const { return FItems.at(size_t(index)).get(); }
  int Add(std::unique_ptr<T> item) {
    FItems.push_back(std::move(item));
    return Count() - 1;
  }
  // Frees the items one by one from the front, in time linear in their count;
  // an item being freed finds the list already empty.
  void Clear() {
    std::vector<std::unique_ptr<T>> items = std::move(FItems);
    FItems.clear();
    for (std::unique_ptr<T>& item : items) item.reset();
  }
  void Delete(int index) {
    std::unique_ptr<T> item = std::move(FItems.at(size_t(index)));
    FItems.erase(FItems.begin() + index);
  }
  // Takes the item out without freeing it.
  std::unique_ptr<T> Remove(T* item) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == item) {
        std::unique_ptr<T> out = std::move(FItems[i]);
        FItems.erase(FItems.begin() + std::ptrdiff_t(i));
        return out;
      }
    return nullptr;
  }
  void SaveToStream(TStream& stream) const {
    for (const auto& item : FItems) item->SaveToStream(stream);
  }

 private:
  std::vector<std::unique_ptr<T>> FItems;
};

struct TGIFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

class TGIFColorMap {
 public:
  explicit TGIFColorMap(TGIFItem* owner) : FOwner(owner) {}
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return FCount; }
  int Capacity() const { return int(FEntries.size()); }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value) { FSorted = value; }
  const TGIFColor* Entries() const { return FEntries.data(); }

  int AppendColor(TColor color);
  int FindColor(TColor color) const;
  int FindOrAppendColor(TColor color);
  void RemoveColor(int index);
  TColor ColorAt(int index);
  void SetColorAt(int index, TColor color);
  void TakePalette(const TPaletteEntries& palette);
  void TakeRgbQuads(const TRGBQuad* quads, int count);
  void TakeRgbTriples(const uint8_t* triples, int count);
  TPaletteEntries MakePalette() const;
  int BitsNeeded() const;
  void Assign(const TGIFColorMap& source);
  // The entries, padded with black to 2 to the power BitsNeeded.
  void SaveToStream(TStream& stream) const;
  void Read(TGIFReader& reader, int count);
  // Orders the entries by decreasing use and renumbers the pixels.
  bool SortByUse();
  void Clear();

 protected:
  virtual void Warning(const std::string& message);
  virtual void CountUses(std::array<int64_t, 256>& counts) = 0;
  virtual void Renumber(const std::array<uint8_t, 256>& newIndex) = 0;
  virtual bool CanSort() const { return true; }
  virtual void Changed() = 0;
  void SetCapacity(int count);

  TGIFItem* FOwner;
  std::vector<TGIFColor> FEntries;
  int FCount = 0;
  bool FSorted = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  using TGIFColorMap::TGIFColorMap;

 protected:
  void CountUses(std::array<int64_t, 256>& counts) override;
  void Renumber(const std::array<uint8_t, 256>& newIndex) override;
  bool CanSort() const override;
  void Changed() override;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  TGIFLocalColorMap(TGIFSubImage* frame);

 protected:
  void CountUses(std::array<int64_t, 256>& counts) override;
  void Renumber(const std::array<uint8_t, 256>& newIndex) override;
  void Changed() override;

 private:
  TGIFSubImage* FFrame;
};

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* image) : TGIFItem(image), FColorMap(this) {}
  void Clear();
  void Assign(const TGIFHeader& source);
  void Assign(const TGIFColorMap& source);
  int RequiredVersion() const override;
  void SaveToStream(TStream& stream) override;
  void Read(TGIFReader& reader) override;
  TGIFColorMap& ColorMap() { return FColorMap; }

  // The logical screen descriptor as in the file.
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Packed = 0;
  uint8_t BackgroundColorIndex = 0;
  uint8_t AspectRatio = 0;

 private:
  TGIFGlobalColorMap FColorMap;
};

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  virtual uint8_t GetLabel() const = 0;
  int RequiredVersion() const override { return 2; }
  // Writes "!", the label and the body.
  void SaveToStream(TStream& stream) override;
  // Reads "!" and the label, then the body.
  void Read(TGIFReader& reader) override;
  TGIFSubImage* Frame() const { return FFrame; }

 protected:
  virtual void WriteBody(TStream& stream) = 0;
  virtual void ReadBody(TGIFReader& reader) = 0;
  TGIFSubImage* FFrame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  uint8_t GetLabel() const override { return 0xF9; }
  bool Transparent() const { return Packed & 0x01; }
  void MarkTransparent(bool flag);
  uint8_t TransparentColorIndex() const { return TransparentIndex; }
  void SetTransparentEntry(int index);
  uint16_t DelayTime() const { return Delay; }
  void SetDelayTime(uint16_t value) { Delay = value; }
  int DisposalMethod() const { return (Packed >> 2) & 7; }
  void SetDisposalMethod(int value) { Packed = uint8_t((Packed & ~0x1C) | ((value * 4) & 0x1C)); }
  bool UserInputFlag() const { return Packed & 0x02; }

  // The body as in the file.
  uint8_t BlockSize = 4;
  uint8_t Packed = 0;
  uint16_t Delay = 0;
  uint8_t TransparentIndex = 0;
  uint8_t Terminator = 0;

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TGIFReader& reader) override;
};

// Text as lines, one per data sub-block when read.
using TGIFText = std::vector<std::string>;

class TGIFTextExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t GetLabel() const override { return 0x01; }

  uint8_t BlockSize = 12;
  uint16_t Left = 0, Top = 0, GridWidth = 0, GridHeight = 0;
  uint8_t CellWidth = 0, CellHeight = 0, ForegroundColorIndex = 0, BackgroundColorIndex = 0;
  TGIFText Text;

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TGIFReader& reader) override;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t GetLabel() const override { return 0xFE; }
  TGIFText Text;

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TGIFReader& reader) override;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t GetLabel() const override { return 0xFF; }
  // 8-byte application identifier and 3-byte authentication code.
  std::array<uint8_t, 11> Identifier{};
  std::string IdentifierText() const { return std::string(Identifier.begin(), Identifier.end()); }
  void SetIdentifier(const std::string& text);

 protected:
  void WriteBody(TStream& stream) override;
  void ReadBody(TGIFReader& reader) override;
  virtual void WriteAppData(TStream& stream);
  virtual void ReadAppData(TGIFReader& reader);
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  uint16_t LoopCount = 0;  // 0: endless
  uint32_t BufferingSize = 0;

 protected:
  void WriteAppData(TStream& stream) override;
  void ReadAppData(TGIFReader& reader) override;
};

// A data sub-block kept as read.
using TGIFBlock = std::vector<uint8_t>;

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  std::vector<TGIFBlock> Blocks;

 protected:
  void WriteAppData(TStream& stream) override;
  void ReadAppData(TGIFReader& reader) override;
};

using TGIFExtensionList = TGIFList<TGIFExtension>;

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  ~TGIFSubImage() override;
  void Clear();

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // 1 left, 2 top, 3 width, 4 height.
  int BoundByIndex(int index) const;
  void SetBoundsByIndex(int index, int value);
  void SetFrameBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }

  uint8_t PixelAt(int x, int y) const;
  uint8_t* RowAt(int y);
  uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
  const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
  bool IsEmpty() const { return FData.empty() || FWidth == 0 || FHeight == 0; }
  bool IsInterlaced() const { return Packed & 0x40; }
  void SetInterlaced(bool value) { Packed = uint8_t(value ? Packed | 0x40 : Packed & ~0x40); }

  TGIFColorMap& ColorMap() { return FColorMap; }
  TGIFColorMap& EffectiveColorTable();
  TGIFExtensionList& Extensions() { return FExtensions; }
  bool Transparent = false;
  TGIFGraphicControlExtension* ControlExtension = nullptr;

  int RequiredVersion() const override;
  void SaveToStream(TStream& stream) override;
  // As SaveToStream, with the picture's bits per pixel worked out by the
  // caller (frames without a local table are coded at that depth).
  void SaveToStream(TStream& stream, int pictureBitsPerPixel);
  void Read(TGIFReader& reader) override;
  // The colour table changed (rendering of the frame to come).
  void ColorMapChanged() {}

  uint8_t Separator = 0x2C;
  uint8_t Packed = 0;

 private:
  void ReadExtensions(TGIFReader& reader);
  void AllocatePixels(int width, int height);
  void ClipToScreen();

  uint16_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
  TGIFLocalColorMap FColorMap;
  TGIFExtensionList FExtensions;
};

using TGIFImageList = TGIFList<TGIFSubImage>;

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
  void Read(TGIFReader& reader) override;
};

// The picture: what the object tree needs of it (logical screen, frames,
// warnings, the encoder choice) and the file operations.
class TGIFImage {
 public:
  using TWarningEvent = std::function<void(void* sender, int severity, const std::string& message)>;

  TGIFImage();
  virtual ~TGIFImage();
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  void Clear();
  bool Empty() const { return FFrames.Count() == 0; }
  int Width() const { return FHeader->Width; }
  int Height() const { return FHeader->Height; }
  void SetWidth(int value);
  void SetHeight(int value);
  TGIFHeader& Header() { return *FHeader; }
  TGIFColorMap& GlobalColorMap() { return FHeader->ColorMap(); }
  TGIFImageList& Images() { return FFrames; }

  // 0 when there is nothing to write, 1 GIF87a, 2 GIF89a.
  int Version() const;
  int BitsPerPixel() const;
  int ColorResolution() const;

  // On failure the stream is put back where it was and the error passes on.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void LoadFromFile(const std::string& name);
  void SaveToFile(const std::string& name);

  virtual void ReportWarning(void* sender, int severity, const std::string& message);
  // The global colour table changed (cached palette to come).
  void GlobalColorMapChanged() {}
  // Counts pixels allocated by one load against MaxGIFTotalPixels, and those of
  // them that the file's data cannot code against MaxGIFUnbackedPixels.
  void ChargePixels(int64_t count, int64_t unbacked);

  uint8_t EncoderKind = 0;  // 0 LZW, 1 run-length
  TWarningEvent WarningHandler;

 private:
  void Read(TGIFReader& reader);

  std::unique_ptr<TGIFHeader> FHeader;
  TGIFImageList FFrames;
  int64_t FPixelsCharged = 0;
  int64_t FUnbackedCharged = 0;
};
