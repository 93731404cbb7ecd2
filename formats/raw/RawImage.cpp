/*
 * Loads camera RAW pictures from a file or a stream and lists the extensions they go by. Both
 * loads pass two decoders to LoadRaw, which decides whether the thumbnail or the full picture
 * fills the bitmap and Infos. The extension table is split into single extensions on request.
 */
#include "formats/raw/RawImage.h"

#include <algorithm>

#include "formats/hub/FileFormatList.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"

bool RawCameraWB = false;

namespace {

// Evaluated at each full decode, so a changed RawCameraWB takes effect with the next one.
int DecodeFlags() { return RawEightBits | (RawCameraWB ? RawCameraWhiteBalance : 0); }

// With a preview wanted, the thumbnail first; any failure there falls back to
// the full decode, whose own failure is the one reported.
template <typename Thumbnail, typename Full>
void LoadRaw(bool preview, TRawInfos& infos, Thumbnail thumbnail, Full full) {
  infos = {};
  if (preview) {
    try {
      thumbnail();
      return;
    } catch (const std::exception&) {
      // The failed thumbnail may have filled part of infos, so the full decode starts from a blank
      // record again.
      infos = {};
    }
  }
  full();
}

}  // namespace

void TRawImage::LoadFromFile(const std::string& fileName) {
  LoadRaw(
      PreviewMode, Infos, [&] { DecodeRawThumbnail(fileName, Bitmap(), Infos); },
      [&] { DecodeRawFile(fileName, Bitmap(), DecodeFlags(), Infos); });
}

void TRawImage::LoadFromStream(TStream& stream) {
  // The rest of the stream is held in memory so that both decoders can use the same bytes without
  // rewinding. A negative remainder counts as empty.
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, stream.Remaining())));
  stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  LoadRaw(
      PreviewMode, Infos, [&] { DecodeRawThumbnailBuffer(bytes, Bitmap(), Infos); },
      [&] { DecodeRawBuffer(bytes, Bitmap(), DecodeFlags(), Infos); });
}

// Naming TGraphic goes past TBitmapGraphic's own way of saving.
void TRawImage::SaveToStream(TStream& stream) { TGraphic::SaveToStream(stream); }

const std::vector<TRawFilter>& RawFilters() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<TRawFilter> rows = {
      {"raw", "RAW", GraphicClassOf<TRawImageRaw>()},
      {"kdc;dcr;dc2", "Kodak raw", GraphicClassOf<TRawImageKodak>()},
      {"crw;cr2", "Canon raw", GraphicClassOf<TRawImageCanon>()},
      {"mrw", "Minolta raw", GraphicClassOf<TRawImageMinolta>()},
      {"nef", "Nikon raw", GraphicClassOf<TRawImageNikon>()},
      {"orf", "Olympus raw", GraphicClassOf<TRawImageOlympus>()},
      {"pef", "Pentax raw", GraphicClassOf<TRawImagePentax>()},
      {"raf", "Fuji raw", GraphicClassOf<TRawImageFuji>()},
      {"srf", "Sony raw", GraphicClassOf<TRawImageSony>()},
      {"x3f", "Sigma raw", GraphicClassOf<TRawImageSigma>()},
      {"cam", "Casio raw", GraphicClassOf<TRawImageCasio>()},
      {"dng", "DNG", GraphicClassOf<TRawImageAdobe>()},
  };
  return rows;
}

std::vector<std::string> RawExtensions() {
  std::vector<std::string> out;
  for (const TRawFilter& row : RawFilters()) {
    size_t start = 0;
    while (start < row.Extensions.size()) {
      // Without a further ";" the end is the string's size. "crw;cr2" gives 0 to 3, then 4 to 7,
      // and start 8 ends the loop. Empty pieces are dropped.
      const size_t end = std::min(row.Extensions.find(';', start), row.Extensions.size());
      if (end > start) out.push_back(row.Extensions.substr(start, end - start));
      start = end + 1;
    }
  }
  return out;
}

bool IsRawFile(const std::string& fileName) { return FileFormatList().FormatClaims("raw", fileName); }
