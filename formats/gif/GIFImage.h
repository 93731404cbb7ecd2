#pragma once
// A GIF file as a tree of objects: the header with the logical screen and the
// global colour table, the frames with their extensions, local colour tables
// and pixels, and the trailer; reading and writing GIF87a and GIF89a; frames
// built from bitmaps and rendered as bitmaps; all colour tables merged into one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/gif/GIFReader.h"
#include "platform/Bitmap.h"
#include "platform/Graphic.h"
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
  // Whether the last read found an image descriptor (a frame may also hold
  // only the extensions that end a file).
  bool HasImageDescriptor() const { return FHasDescriptor; }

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
  // The colour table changed: rendering and palette are made again.
  void ColorMapChanged();

  // A copy of another frame (descriptor, pixels, table, extensions, rendering).
  void Assign(const TGIFSubImage& source);
  // Pixels and local colour table from the bitmap: 1, 4 and 8 bits keep
  // their palette, deeper bitmaps are reduced by the picture's method
  // (ReductionMethod 0 keeps the colours, at most 256). A transparent bitmap's
  // key colour becomes the transparent index. The bitmap is not changed.
  void Assign(const TBitmap& source);
  // Any picture through its bitmap.
  void Assign(const TGraphic& source);
  // Applies a mask (non-zero: transparent, one byte a pixel, the frame's size).
  void ApplyMask(const std::vector<uint8_t>& mask);
  // The rendering: 8 bits, the frame's size, 256 palette entries that begin
  // with the effective colour table.
  void AssignTo(TBitmap& dest) const;
  // None for an empty frame.
  const TBitmap* GetRendering() const;
  bool HasRendering() const { return FRendering != nullptr; }
  void SetHasRendering(bool value);
  // 1 bit, set where the pixel is transparent; made with the rendering.
  bool HasRenderingMask() const;
  const TBitmap* RenderingMask() const { return FRenderingMask.get(); }
  TPaletteEntries GetPalette() const;
  void SetPalette(const TPaletteEntries& palette);

  uint8_t Separator = 0x2C;
  uint8_t Packed = 0;

 private:
  void ReadExtensions(TGIFReader& reader);
  void AllocatePixels(int width, int height);
  void ClipToScreen();
  void Render() const;
  void DropRendering();

  uint16_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FData;
  TGIFLocalColorMap FColorMap;
  TGIFExtensionList FExtensions;
  bool FHasDescriptor = false;
  mutable std::unique_ptr<TBitmap> FRendering;
  mutable std::unique_ptr<TBitmap> FRenderingMask;
  mutable bool FMaskPending = true;
  mutable TPaletteEntries FPaletteCache;  // empty: none
};

using TGIFImageList = TGIFList<TGIFSubImage>;

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
  void Read(TGIFReader& reader) override;
};

// Display dithering asked for by DisplayFlags applies only on displays of
// at most 8 bits per pixel: false on this platform; tests set it.
extern bool GIFPaletteDisplay;
// The animated-picture builder's mode: while on, a frame built from a
// transparent bitmap gets its transparent entry at index 255.
void SetGIFAnimationMode(bool on);
bool GIFAnimationMode();

// The picture: the logical screen, the frames, the options of building frames
// from bitmaps, and the file operations.
class TGIFImage : public TGraphic {
 public:
  static constexpr const char* ClassName = "TGIFImage";
  using TWarningEvent = std::function<void(void* sender, int severity, const std::string& message)>;
  // Stage 0 start, 1 running, 2 end; percent; the stage's text.
  using TProgressEvent = std::function<void(int stage, int percent, const std::string& message)>;

  TGIFImage();
  ~TGIFImage() override;

  void Clear();
  bool Empty() const { return FFrames.Count() == 0; }
  bool GetEmpty() const override { return Empty(); }
  int Width() const { return FHeader->Width; }
  int Height() const { return FHeader->Height; }
  int GetWidth() const override { return Width(); }
  int GetHeight() const override { return Height(); }
  void SetWidth(int value);
  void SetHeight(int value);
  TGIFHeader& Header() { return *FHeader; }
  TGIFColorMap& GlobalColorMap() { return FHeader->ColorMap(); }
  TGIFImageList& Images() { return FFrames; }
  const TGIFImageList& Images() const { return FFrames; }

  // 0 when there is nothing to write, 1 GIF87a, 2 GIF89a.
  int Version() const;
  int BitsPerPixel() const;
  int ColorResolution() const;

  // On failure the stream is put back where it was and the error passes on.
  // With FirstFrameOnly set, only the first image is decoded; the frames
  // after it are passed over and counted, and a stream without any image
  // fails.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromFile(const std::string& name) override;
  void SaveToFile(const std::string& name) override;
  // Image descriptors found by the last load, passed-over ones included.
  int ImageCount() const { return FImageCount; }
  bool FirstFrameOnly = false;

  // A new frame from the bitmap or picture, appended; its index.
  int Add(const TBitmap& source);
  int Add(const TGraphic& source);
  int Add(std::unique_ptr<TGIFSubImage> frame);
  // Replaces the picture by a copy of another, or by one frame built from
  // the bitmap or picture.
  void Assign(const TGIFImage& source);
  void Assign(const TBitmap& source) override;
  void Assign(const TGraphic& source);
  // The rendering of the first frame; an empty picture gives an empty bitmap.
  void AssignTo(TBitmap& dest) const override;

  // The cached palette, made on demand; empty for none.
  TPaletteEntries GetPalette();
  void SetPalette(const TPaletteEntries& palette);
  bool DoesDisplayDither() const;
  bool PaletteReplaced = false;

  // One global colour table of the colours in use, most used first, with a
  // shared transparent entry; no local tables remain.
  void MergeColorTables();

  int QuantizeBits() const { return FQuantizeBits; }
  // Raises "Invalid Bits Per Pixel value" outside 3 to 8.
  void SetQuantizeBits(int value);

  virtual void ReportWarning(void* sender, int severity, const std::string& message);
  void ReportProgress(int stage, int percent, const std::string& message);
  // The global colour table changed: cached palettes and renderings that
  // use it are made again.
  void GlobalColorMapChanged();
  // Counts pixels allocated by one load against MaxGIFTotalPixels, and those of
  // them that the file's data cannot code against MaxGIFUnbackedPixels.
  void ChargePixels(int64_t count, int64_t unbacked);

  uint8_t ReductionMethod = 6;  // 0..9: the colour reduction's palette method
  uint8_t DitherMethod = 0;     // 0..6
  uint8_t EncoderKind = 0;      // 0 LZW, 1 run-length
  uint16_t DisplayFlags = 0x060F;
  TWarningEvent WarningHandler;
  TProgressEvent OnProgress;

 private:
  void Read(TGIFReader& reader);
  void ReadFirstFrame(TGIFReader& reader);

  std::unique_ptr<TGIFHeader> FHeader;
  TGIFImageList FFrames;
  int64_t FPixelsCharged = 0;
  int64_t FUnbackedCharged = 0;
  int FImageCount = 0;
  int FQuantizeBits = 8;
  TPaletteEntries FPaletteCache;
  bool FMakingPalette = false;
};
