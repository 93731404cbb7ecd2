#pragma once
// The Image menu's commands on a document, through an edit context: the
// colour modes, the flips and quarter turns, the crops, the automatic crop
// and the automatic transparency. Each opens its own undo item (named by the
// caller) and refreshes the window the context has. No Qt.
#include <string>

#include "platform/Types.h"

class TEditContext;
class TMyImageLayered;

constexpr int TrueColorCount = 16777216;
// The transparent colour invented when the background has none.
constexpr TColor DefaultTransparentColor = 0xDCEDCE;

// The colour count above which an image is true colour.
inline bool IsTrueColorCount(int Count) { return Count > 256; }

// "Couleurs RVB": the background's mask emptied, its opacity 100 and visible.
void SetRGBMode(TEditContext& Ctx, const std::string& Name);
// "RVBA": the background gets an opaque mask when it has none; a transparent
// colour becomes transparent in it and the picture's flag is cleared.
void SetRGBAMode(TEditContext& Ctx, const std::string& Name);

// The flip and turn codes, also the undo item's flip slot.
enum TFlipCode : int { fcFlipTopBottom = 1, fcMirrorLeftRight, fcTurnClockwise, fcTurnAnticlockwise, fcHalfTurn };
// The background flipped or turned; with AllLayers every layer above it too,
// keeping its place on the turned canvas. AllLayers is refused (false) when
// the image holds a text layer.
bool FlipOrTurn(TEditContext& Ctx, TFlipCode Code, bool AllLayers, const std::string& Name);

// The image and all its layers cut to the selection's bounds.
void CropImage(TEditContext& Ctx, const std::string& Name);
// The active layer alone cut to the selection; false (after the warning) when
// the selection leaves no pixel of it.
bool CropLayer(TEditContext& Ctx, const std::string& Name);

// The rectangle that remains of the background once its uniform border is
// removed: fully transparent mask rows and columns, or without a mask rows
// and columns of one colour within 33. Empty when there is nothing to
// remove or nothing would remain.
TRect AutoCropRect(const TMyImageLayered& Doc);
// The background cut to R, the layers above it moved by -R's top-left.
void AutoCrop(TEditContext& Ctx, TRect R, const std::string& Name);

// Paints the background's transparent colour outside the selection (or
// inside with Inside) and sets it; without a transparent colour
// DefaultTransparentColor is taken, after the pixels that already have it
// moved off it by 3 in green. False, with nothing changed, without a shown
// selection.
bool AutoTransparency(TEditContext& Ctx, bool Inside, const std::string& Name);
// The colour the pixels of Key take before Key marks the new transparent area.
TColor NudgedKeyColor(TColor Key);
