#pragma once
// The native layered file (.qdi): its header, and the picture class that reads
// only the header and the stored thumbnail or first item, for dialogs,
// browsers and the open road. The document itself writes and reads the whole
// file (TMyImageLayered::SaveToStream and LoadFromStream, in LayeredFile.cpp).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Graphic.h"
#include "platform/Streams.h"

constexpr char QdiSignature[] = "Quadrivelle Image";
constexpr int QdiSignatureSize = 17;
constexpr uint8_t QdiVersion = 3;
constexpr int QdiCommentSize = 256;
// The thumbnail block's picture fits this box.
constexpr int ThumbnailSize = 150;

// The header, offsets 0 to 293.
struct TQdiHeader {
  int32_t Version = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t ResolutionX = 0;  // thousandths of a dot per inch
  int32_t ResolutionY = 0;
  std::string Comment;
  int32_t ColorCount = 0;
};

void WriteQdiHeader(TStream& Stream, const TQdiHeader& Header);
// A wrong signature, a version outside 1..3 (kept in Header.Version) or a
// header cut short raise EReadError with InvalidDataMessage.
void ReadQdiHeader(TStream& Stream, TQdiHeader& Header);
// Dots per inch of a stored value, by the program's rule for read resolutions.
double QdiResolution(int32_t Thousandths);
// Thousandths of a resolution, truncated and kept within Int32.
int32_t QdiThousandths(double Dpi);
// Moves past the thumbnail block; a size the data cannot hold raises EReadError.
void SkipThumbnailBlock(TStream& Stream);

class TMyImageLayered;

class TMyImageLayeredReg : public TGraphic {
 public:
  static constexpr const char* ClassName = "TMyImageLayeredReg";
  TMyImageLayeredReg();
  ~TMyImageLayeredReg() override;

  // Set before loading: the stored thumbnail, or the first stored item (the
  // preview, or the background of a one-layer or version-1 file).
  bool ThumbnailOnly = false;
  bool LoadPreview = false;
  // Set before loading: the whole document into Document, in the same read
  // as the header; DocumentComplete false when the file was cut short.
  bool WholeDocument = false;
  std::unique_ptr<TMyImageLayered> Document;
  bool DocumentComplete = false;
  // From the header.
  int32_t Version = 0;
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  double Resolution = 0;  // the stored value / 1000, not rounded
  std::string Comment;
  int32_t ColorCount = 0;
  // The loaded picture; stays as it was when only the header is read.
  TBitmap Bitmap;

  void ReadHeader(TStream& Stream);
  void LoadThumbnail(const std::string& FileName);
  void LoadFromFile(const std::string& FileName) override;
  // LoadFromFile's reading, from the stream's start.
  void LoadFromStream(TStream& Stream) override;

  int GetWidth() const override { return Bitmap.Width(); }
  int GetHeight() const override { return Bitmap.Height(); }
  int SourceWidth() const override { return ImageWidth; }
  int SourceHeight() const override { return ImageHeight; }
  void AssignTo(TBitmap& Dest) const override { Dest.Assign(Bitmap); }
};
