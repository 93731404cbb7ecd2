#pragma once
// The path editor's stroke and fill on the target layer: the fill of the
// path's interior (a colour, a hatch or a pattern file), then its stroke,
// then the opacity mixed back from the command's undo item (kind 6), whose
// region the drawing resets to every pixel it can change. The settings are
// the stroke and fill record (StrokeFill.h); its smoothing and stroke pattern
// play no part here. Pure C++: no Qt.
#include "platform/Types.h"
#include "tools/stroke/StrokeFill.h"

class TEditContext;
class TPathControl;

// The path's bounds with curve extents, on the target layer.
TRect PathLayerBounds(const TEditContext& Ctx, const TPathControl& Path);
// The undo region: the layer bounds grown by (width + 1) div 2 when Stroke,
// then by 1; widened to the stroke's own outline (joins and mitres) plus 1.
TRect PathUndoRegion(const TEditContext& Ctx, const TPathControl& Path, bool Stroke, int Width);
// The current undo item's region becomes R, filled from the before-copies.
void SetPathUndoRegion(TEditContext& Ctx, const TRect& R);
// A fill needs more than two vertices.
bool PathFillable(const TPathControl& Path);
// The region set, fill when "Remplir" (and fillable), stroke when "Contour",
// then the opacity; antialiased on a true-colour document.
void DrawPathStrokeFill(TEditContext& Ctx, const TPathControl& Path, const TStrokeFillSettings& Settings);
