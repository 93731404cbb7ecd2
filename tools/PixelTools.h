#pragma once
// The tools that act on the pixels already there or fill a region at a
// press: fill, magic wand, line, the stroke and fill of a drawn shape, blur,
// finger, clone stamp (with its pattern variant) and artistic brush. Each
// reads its options from the tool palette and works on the edit context it
// is given; TPixelToolSet registers their mouse handlers.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Input.h"
#include "platform/Types.h"

class TEditContext;
class TMyImageLayered;
class TOutilsForm;
class TToolHandler;
class TUndoExpandLayer;

// Message texts (replaced by the language step when it has them).
extern const char* const PartialFillMessage;
extern const char* const CloneOriginMessage;

// --- fill, wand, line, shape ---
void FillMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void MagicWandMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
// Selection > "Inverser" on a bitmap selection.
void InvertWandSelection(TOutilsForm& F, TEditContext& Ctx);
// R from the press point to the release point, client coordinates.
void DrawLine(TOutilsForm& F, TEditContext& Ctx, const TRect& R);
// On the shown selection the main window just made of the drawn shape.
void StrokeFillShape(TOutilsForm& F, TEditContext& Ctx);

// --- blur, finger, artistic brush ---
void BlurMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void BlurMouseMove(TMyImageLayered& Doc, int X, int Y);
void BlurMouseUp();
void FingerMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void FingerMouseMove(TMyImageLayered& Doc, int X, int Y);
void FingerMouseUp();
// One smudge dab at P (layer coordinates), pulled from the last dab.
TRect SmudgeDabAt(TPoint P);
void ArtBrushMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void ArtBrushMouseMove(TMyImageLayered& Doc, int X, int Y);
void ArtBrushMouseUp();

// --- clone stamp ---
// The program-wide clone state: the source by identity (document and layer
// serials), never by the address of a picture.
struct TCloneState {
  uint64_t SourceDocument = 0, SourceLayer = 0;  // 0: no origin
  TPoint Origin;            // source layer coordinates
  bool Aligned = false;     // Offset is set
  TPoint Offset;            // source minus target point, layer coordinates
  uint64_t Target = 0;      // the remembered target layer
  TPoint WindowPoint;       // the last pointer position of the cross (target client coordinates)
};
const TCloneState& CloneState();
// Ctrl + press: the document under the pointer and its active layer become the source.
void SetCloneOrigin(TEditContext& Ctx, int X, int Y);
// "Fixe" toggled.
void ResetCloneAlignment();
void CloneMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void CloneMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y);
void CloneMouseUp();
// One clone dab at P (layer coordinates).
TRect CloneDabAt(TPoint P);
// The XOR cross in the source window at the source point of WindowPoint;
// drawn again at the same point, it goes.
void DrawCloneCrosshair(TMyImageLayered& Target, TPoint WindowPoint);
// The cross's place in the source window's client coordinates; false when none shows.
bool CloneCrosshairShown(TPoint& Centre);
// Undo (Redo false) or redo of a layer enlargement.
void ShiftCloneOrigin(const TUndoExpandLayer& Item, bool Redo);
void PatternCloneMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y);
void PatternCloneMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y);
void PatternCloneMouseUp();
TRect PatternDabAt(TPoint P);

// The handlers of these tools registered for the palette's lifetime, and the
// clone stamp's listener for layer-enlargement undo installed.
class TPixelToolSet {
 public:
  explicit TPixelToolSet(TOutilsForm& F);
  ~TPixelToolSet();
  TPixelToolSet(const TPixelToolSet&) = delete;
  TPixelToolSet& operator=(const TPixelToolSet&) = delete;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
