#pragma once
// The free transformation of the active layer ("Redimensionner le calque",
// "Distorsion") and the entries of the parametric transform dialogs, as rows
// of the command registry for the Layer menu, the layers pop-up and the
// selection pop-up's "Transformation" sub-menu, with the pop-up "PopTortion".
//
// While a free transformation is open the main window holds the image (its
// overlay edit mode is 1): guarded commands are refused with the
// transformation message, the image window refuses to close, and the image
// window's keys come here (Enter commits, Esc cancels unless a drag runs,
// the arrows move the quadrilateral).
#include <cstdint>

#include "document/PathControl.h"
#include "platform/Input.h"

class TDeformControl;
class TMainForm;

// Rows for Main, before Main.WireCommands().
void InstallTransformCommands(TMainForm& Main);

// Mode 0 scale, 1 distortion; FromSelection: the active layer is the floating
// copy the selection pop-up just made (its creation item is the current undo
// item). False when no image or layer is there to transform.
bool StartLayerTransform(int Mode, bool FromSelection);
// The layer's pending transformation from the quadrilateral, and a repaint.
// A quadrilateral that gives none keeps the last valid preview.
void UpdateLayerTransformPreview();
// The layer resampled once, the selection on the quadrilateral. Refused with
// a beep, the state staying open, while the quadrilateral gives no transformation.
bool CommitLayerTransform();
void CancelLayerTransform();
void EndLayerTransform();
void DeformChange(TDeformControl& Sender, TOverlayChangeKind Kind);
void DeformDblClick(TDeformControl& Sender);
void PopDistorsionValiderClick();
void PopDistorsionRatioClick();
void PopDistorsionAnnulerClick();
// The image window's keys while the transformation is open.
void LayerTransformKey(uint16_t Key, TShiftState Shift, bool Down);

// The open overlay; null when no free transformation is open.
TDeformControl* LayerTransformOverlay();
// Whether the last quadrilateral gave a transformation.
bool LayerTransformValid();
