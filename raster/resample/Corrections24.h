#pragma once
// Straightening a tilted picture (a turn about its centre, optionally cut to
// the part the turn leaves covered) and stretching a quadrilateral of a
// picture over its bounding rectangle. Shared by the dialogs' previews and
// their application to the full picture.
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/resample/Transformations.h"

// The rectangle of a W x H picture turned by Angle degrees that the blank
// corners leave: (0, 0, W, H) inflated by Trunc((W - X) / 2) across and
// Trunc((H - Y) / 2) down, X and Y being the turned picture's extent.
TRect StraightenCropRect(int W, int H, double Angle);

// Picture becomes Source's size in white, then receives Source turned by
// -Angle degrees about its centre; with Crop it is then cut to
// StraightenCropRect. Returns the rectangle kept, in Source's coordinates.
TRect StraightenPicture(const TBitmap& Source, TBitmap& Picture, double Angle, bool Crop, TSamplingMode Sampling);

// The correction of a quadrilateral (top-left, top-right, bottom-right,
// bottom-left): it maps the quadrilateral back onto its bounding rectangle,
// which is its source rectangle.
void SetPerspectiveCorrection(TProjectiveTransformation& C, const TPoint (&Corners)[4]);
// The correction of a preview brought to a picture S times larger: the
// corners and the source rectangle widened outward to whole pixels.
void ScalePerspectiveCorrection(TProjectiveTransformation& C, double S);
// Two corners of the quadrilateral coincide: nothing can be corrected.
bool PerspectiveDegenerate(const TProjectiveTransformation& C);

// Picture becomes Source's size in white, then receives the quadrilateral of
// Source stretched over its bounding rectangle; with Crop it is then cut to
// that rectangle. Returns the rectangle (within Source).
TRect CorrectPerspective(const TBitmap& Source, TBitmap& Picture, TProjectiveTransformation& C, bool Crop,
                         TSamplingMode Sampling);
