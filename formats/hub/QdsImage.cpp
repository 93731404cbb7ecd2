/*
 * Reads a stored selection and draws it as a filled black shape on a white bitmap, either at its
 * stored size or fitted into the thumbnail box.
 */
#include "formats/hub/QdsImage.h"

#include "document/ShapeManager.h"
#include "platform/Exceptions.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/Geometry.h"

namespace {
// Steps of the staircase edges softened in a full-size picture.
constexpr int EdgeRun = 33;
}  // namespace

void TQdsImage::LoadFromStream(TStream& Stream) {
  TShapeManager Shape;
  TMyShape Kind = ssRect;
  TRect R;
  if (!Shape.LoadFromStream(Stream, Kind, R)) throw EReadError("");
  Width = R.Width();
  Height = R.Height();
  if (Width <= 0 || Height <= 0) throw EReadError("");
  // Only these copies are fitted; Width and Height keep the stored size that SourceWidth and
  // SourceHeight report.
  int W = Width, H = Height;
  if (ThumbnailMode) FitSizeInBox(W, H, QdsThumbnailBox, QdsThumbnailBox);
  const TRect Drawing(0, 0, W, H);
  TBitmap Picture;
  NewBitmap24(Picture, W, H, clWhite);
  Picture.Canvas().Pen.Color = clBlack;
  Picture.Canvas().Brush.Color = clBlack;
  Shape.Draw(Picture, Drawing, Kind, 0);
  if (!ThumbnailMode) AntialiasMask(Picture, Drawing, EdgeRun);
  // Reached only after a complete load, so a failure keeps the earlier bitmap.
  Bitmap = std::move(Picture);
}
