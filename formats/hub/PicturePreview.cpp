#include "formats/hub/PicturePreview.h"

#include "formats/hub/BmpOE2.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Files.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/Paste24.h"

namespace {

// The picture made opaque 24-bit over the background; answers the transparency kind it had.
int FlattenOverBackground(TBitmap& picture, TColor background) {
  if (!picture.Transparent() && picture.PixelFormat() != pf32bit) {
    picture.SetPixelFormat(pf24bit);
    return TransparencyNone;
  }
  TBitmap colour, mask;
  const int kind = SplitColorAndMask(picture, colour, mask);
  NewBitmap24(picture, colour.Width(), colour.Height(), background);
  PasteRegionMaskedOpacity24(colour, GraphicRect(colour), picture, 0, 0, GraphicRect(picture), 100,
                             mask.Empty() ? nullptr : &mask);
  return kind;
}

}  // namespace

void LoadPicturePreview(const std::string& fileName, TPicturePreview& preview) {
  preview = TPicturePreview();
  if (fileName.empty() || !FileExists(fileName)) return;
  std::string name = fileName;
  if (OpenImageFileQuiet(name, preview.Picture) != 1) {
    preview.Picture = TBitmap();
    return;
  }
  preview.Previewed = true;
  preview.SourceWidth = OptionsOE.SourceWidth;
  preview.SourceHeight = OptionsOE.SourceHeight;
  preview.GifAnimated = OptionsOE.LastGifAnimated;
  if (IsTiffFile(fileName))
    preview.SourceDepth = GetTiffSourceFormat();
  else
    preview.SourceDepth = preview.Picture.PixelFormat();
}

void RenderPicturePreview(TPicturePreview& preview, int width, int height, TColor outerColour) {
  TBitmap source;
  if (preview.Previewed) {
    source = std::move(preview.Picture);
    preview.TransparencyKind = FlattenOverBackground(source, clWhite);
  }
  TBitmap box(width > 0 ? width : 0, height > 0 ? height : 0, pf24bit);
  TRect imageRect;
  DrawFramedThumbnail(source, box, clWhite, 2, 4, outerColour, imageRect);
  preview.Picture = std::move(box);
}
