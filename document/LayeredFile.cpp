/*
 * Reads and writes layered documents as a header, a thumbnail block and the layer list, in that
 * order. TMyImageLayeredReg reads as much as its flags ask for: the header, the thumbnail, the
 * first layer's picture or a whole document. TMyImageLayered does the full saving and loading, and
 * both share the header functions. Malformed content ends in the same read error.
 */
#include "document/LayeredFile.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "document/InvalidData.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "raster/pixels/LayerRecords.h"
#include "raster/resample/Resize24.h"

namespace {

[[noreturn]] void InvalidData() { throw EReadError(InvalidDataMessage); }

// Every fault while reading becomes the one message the user sees.
template <class F>
auto AsInvalidData(F&& Read) {
  try {
    return Read();
  } catch (const Exception&) {
    InvalidData();
  }
}

}  // namespace

void WriteQdiHeader(TStream& S, const TQdiHeader& H) {
  S.WriteBuffer(QdiSignature, QdiSignatureSize);
  WriteU8(S, uint8_t(H.Version));
  WriteI32LE(S, H.Width);
  WriteI32LE(S, H.Height);
  WriteI32LE(S, H.ResolutionX);
  WriteI32LE(S, H.ResolutionY);
  char Comment[QdiCommentSize] = {};
  // The text is cut to one byte less than the zero-filled field, so a terminating zero remains.
  const std::string Text = Utf8ToLegacyText(H.Comment, QdiCommentSize - 1);
  std::memcpy(Comment, Text.data(), Text.size());
  S.WriteBuffer(Comment, QdiCommentSize);
  WriteI32LE(S, H.ColorCount);
}

void ReadQdiHeader(TStream& S, TQdiHeader& H) {
  H = TQdiHeader();
  AsInvalidData([&] {
    char Signature[QdiSignatureSize];
    S.ReadBuffer(Signature, QdiSignatureSize);
    if (std::memcmp(Signature, QdiSignature, QdiSignatureSize) != 0) InvalidData();
    // Stored before the range check, so a caller can still learn the version of a file that is
    // refused.
    H.Version = ReadU8(S);
    if (H.Version < 1 || H.Version > 3) InvalidData();
    H.Width = ReadI32LE(S);
    H.Height = ReadI32LE(S);
    H.ResolutionX = ReadI32LE(S);
    H.ResolutionY = ReadI32LE(S);
    char Comment[QdiCommentSize];
    S.ReadBuffer(Comment, QdiCommentSize);
    // The length is bounded by the field, as a file may fill it without a terminating zero.
    H.Comment = LegacyTextToUtf8(std::string(Comment, strnlen(Comment, QdiCommentSize)));
    H.ColorCount = ReadI32LE(S);
  });
}

double QdiResolution(int32_t Thousandths) { return RoundImageResolution(Thousandths / 1000.0); }

int32_t QdiThousandths(double Dpi) {
  const double V = Dpi * 1000;
  // Written as a negated test so that NaN lands here too and gives 0. Values too large become
  // INT32_MAX, those too small 0.
  if (!(V > INT32_MIN && V < INT32_MAX)) return V >= INT32_MAX ? INT32_MAX : 0;
  return int32_t(Trunc(V));
}

void SkipThumbnailBlock(TStream& S) {
  const int32_t Size = ReadI32LE(S);
  // The stored size counts its own four bytes, so 1004 means 1000 bytes to skip. The 64-bit
  // comparison with what remains keeps the seek within the stream.
  if (Size < 4 || int64_t(Size) - 4 > S.Remaining()) InvalidData();
  S.Seek(int64_t(Size) - 4, soCurrent);
}

// ---------------------------------------------------------------- TMyImageLayeredReg

void TMyImageLayeredReg::ReadHeader(TStream& S) {
  // Cleared first, so that a failed read leaves no values from an earlier file.
  Version = 0;
  ImageWidth = ImageHeight = 0;
  Resolution = 0;
  Comment.clear();
  ColorCount = 0;
  TQdiHeader H;
  try {
    ReadQdiHeader(S, H);
  } catch (...) {
    // The version is kept even when the header is refused; the exception still goes on to the
    // caller.
    Version = H.Version;
    throw;
  }
  Version = H.Version;
  ImageWidth = H.Width;
  ImageHeight = H.Height;
  Resolution = H.ResolutionX / 1000.0;
  Comment = H.Comment;
  ColorCount = H.ColorCount;
}

void TMyImageLayeredReg::LoadThumbnail(const std::string& FileName) {
  TFileStream S(FileName, fmOpenRead);
  ReadHeader(S);
  TBitmap Thumbnail;
  AsInvalidData([&] { ReadThumbnailBlock(Thumbnail, S, ThumbnailSize); });
  // Replaced once the block has been read in full, so a failure leaves the earlier bitmap in
  // place.
  Bitmap = std::move(Thumbnail);
}

void TMyImageLayeredReg::LoadFromFile(const std::string& FileName) {
  if (ThumbnailOnly) {
    LoadThumbnail(FileName);
    return;
  }
  TFileStream S(FileName, fmOpenRead);
  LoadFromStream(S);
}

TMyImageLayeredReg::TMyImageLayeredReg() = default;
TMyImageLayeredReg::~TMyImageLayeredReg() = default;

void TMyImageLayeredReg::LoadFromStream(TStream& S) {
  // The document's own loader reads the header again, so the stream has to go back to where it
  // began.
  const int64_t Start = S.Position();
  ReadHeader(S);
  // ThumbnailOnly takes precedence over WholeDocument.
  if (WholeDocument && !ThumbnailOnly) {
    S.SetPosition(Start);
    auto Whole = std::make_unique<TMyImageLayered>();
    DocumentComplete = Whole->LoadFromStream(S);
    Document = std::move(Whole);
    return;
  }
  if (ThumbnailOnly) {
    TBitmap Thumbnail;
    AsInvalidData([&] { ReadThumbnailBlock(Thumbnail, S, ThumbnailSize); });
    Bitmap = std::move(Thumbnail);
    return;
  }
  // Without a preview, the header fields are all the caller gets.
  if (!LoadPreview) return;
  TLayerItem First;
  AsInvalidData([&] {
    SkipThumbnailBlock(S);
    // The layer count precedes the layers. At least one is needed, since the preview is the first
    // layer's picture without its mask.
    if (ReadI32LE(S) < 1) InvalidData();
    First.LoadFromStream(S);
  });
  Bitmap = std::move(First.Image);
}

// ---------------------------------------------------------------- TMyImageLayered

void TMyImageLayered::SaveToStream(TStream& S) {
  // A file without layers could not be read back.
  if (Layers.GetCount() == 0) throw EWriteError("The document has no layers");
  // Must precede the header, which records the canvas size.
  SyncPictureSize();
  TQdiHeader H;
  H.Version = QdiVersion;
  H.Width = Picture.Width();
  H.Height = Picture.Height();
  H.ResolutionX = QdiThousandths(ResolutionX);
  H.ResolutionY = QdiThousandths(ResolutionY);
  H.Comment = Comment;
  // The colour count is stored just for a background without a mask; otherwise -1 is written.
  H.ColorCount = Layers.GetItem(0).Mask.Empty() ? ColorCount : -1;
  WriteQdiHeader(S, H);
  // The flattened picture serves twice, as the source of the thumbnail and as an argument to the
  // layer list's own saving.
  FlattenToPicture(false);
  {
    const std::unique_ptr<TBitmap> Thumbnail = MakeFileThumbnail(Picture, ThumbnailSize);
    WriteThumbnailBlock(Thumbnail ? *Thumbnail : TBitmap(), S);
  }
  Layers.SaveToStream(S, &Picture);
}

void TMyImageLayered::SaveToFile(const std::string& FileName) {
  TSafeFileStream S(FileName);
  SaveToStream(S);
  // Reached just when saving did not throw, so an incomplete file is never committed.
  S.Commit();
}

bool TMyImageLayered::LoadFromStream(TStream& S) {
  // Read whole into locals first: a refused file leaves the document as it was.
  TQdiHeader H;
  ReadQdiHeader(S, H);
  TLayerList NewLayers;
  const bool Complete = AsInvalidData([&] {
    SkipThumbnailBlock(S);
    // Version 1 files are read with this flag off.
    return NewLayers.LoadFromStream(S, H.Version > 1);
  });
  // Last point of refusal: from here on the document's own fields are replaced.
  if (NewLayers.GetCount() == 0) InvalidData();
  ResolutionX = QdiResolution(H.ResolutionX);
  ResolutionY = QdiResolution(H.ResolutionY);
  Comment = H.Comment;
  ColorCount = H.ColorCount;
  Picture.Clear();
  Layers.TakeItems(NewLayers);
  SyncPictureSize();
  PictureChanged();
  // The layer list's verdict is passed on, so a caller can tell a complete load from a partial one
  // that was still accepted.
  return Complete;
}

bool TMyImageLayered::LoadFromFile(const std::string& FileName) {
  TFileStream S(FileName, fmOpenRead);
  return LoadFromStream(S);
}
