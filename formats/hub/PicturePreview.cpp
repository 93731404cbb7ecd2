/*
 * Prepares a preview in two steps that share one TPicturePreview: loading reads the picture and
 * its facts, rendering then replaces the picture with the framed box. Render once per load, since
 * a second call would frame the box itself.
 */
#include "formats/hub/PicturePreview.h"

#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Files.h"
#include "raster/effects/Thumbnails24.h"

void LoadPicturePreview(const std::string& fileName, TPicturePreview& preview) {
  preview = TPicturePreview();
  if (fileName.empty() || !FileExists(fileName)) return;
  std::string name = fileName;
  TPictureFacts facts;
  TReadRequest request;
  request.Quiet = true;
  if (ReadImageFile(name, preview.Picture, facts, request) != 1) {
    // Drops whatever a failed read may have left in the bitmap.
    preview.Picture = TBitmap();
    return;
  }
  preview.Previewed = true;
  preview.SourceWidth = facts.SourceWidth;
  preview.SourceHeight = facts.SourceHeight;
  preview.GifAnimated = facts.GifAnimated;
  // These two queries take no file name and answer for the latest read, so they must directly
  // follow it.
  if (IsTiffFile(fileName))
    preview.SourceDepth = GetTiffSourceFormat();
  else if (IsPngFile(fileName))
    preview.SourceDepth = LastPngPixelFormat();
  else
    preview.SourceDepth = preview.Picture.PixelFormat();
}

void RenderPicturePreview(TPicturePreview& preview, int width, int height, TColor outerColour) {
  TBitmap source;
  if (preview.Previewed) {
    source = std::move(preview.Picture);
    preview.TransparencyKind = FlattenTransparency(source, clWhite);
  }
  // With nothing previewed the source stays empty and the box is still drawn; negative sizes count
  // as 0.
  TBitmap box(width > 0 ? width : 0, height > 0 ? height : 0, pf24bit);
  TRect imageRect;
  DrawFramedThumbnail(source, box, clWhite, 2, 4, outerColour, imageRect);
  preview.Picture = std::move(box);
}
