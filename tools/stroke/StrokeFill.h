#pragma once
// Edit > stroke and fill: its settings, declared once (the dialog, Repeat and
// the path editor's twin read the same record), and the work on a context.
// The layer's picture gets the fill over the work rectangle, then the
// outline of the selection (a frame inside the layer when no selection is
// shown), then the command's undo snapshot is mixed back for the opacity.
// Pure C++: no Qt.
#include <string>

#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;

// "Contour", "Couleur1", "Largeur" (1..50), "Lisser", "Motif2" (the stroke
// pattern in use), "Remplir", "Couleur2", "Style" (the combo's index 0..6:
// solid, horizontal, vertical, forward diagonal, backward diagonal, cross,
// diagonal cross), "Motif" (the fill pattern in use), "Opacite" (10..100)
// and "Apercu" (live preview).
const TFilterParams& StrokeFillParams();

struct TStrokeFillSettings {
  TFilterValues Values{StrokeFillParams()};
  std::string StrokePatternFile;  // read when "Motif2" is set
  std::string FillPatternFile;    // read when "Motif" is set
};

// The brush style code of the combo's index (a disabled combo is solid).
int BrushStyleOfIndex(int Index);

// The work rectangle grown by one pixel right and down, painted with no
// outline in Color and the hatch of Style (an index of the combo: 8-pixel
// hatch lines aligned to the layer's origin, the pixels between left as they
// are), or tiled with the pattern file when one is given. With AlphaDraw on
// a masked layer the mask becomes opaque under it (a pattern merges its
// coverage). Then the pixels outside the selection come back from the
// current undo item.
void FillWorkArea(TEditContext& Ctx, TColor Color, int Style, const std::string& PatternFile);
// The hatch alone on Picture within R (R grown as above by the caller).
void PaintHatchedRect(TBitmap& Picture, TRect R, TColor Color, int Style);

// Fill when "Remplir", stroke when "Contour", then the opacity. Smooth
// decides the stroke's antialiasing; the caller's undo item (kind 10) holds
// the snapshot the opacity mixes back.
void ApplyStrokeFill(TEditContext& Ctx, const TStrokeFillSettings& Settings, bool Smooth);
