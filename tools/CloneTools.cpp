// The clone stamp, its pattern variant and its preview cross; the handlers
// of every pixel tool.
#include <QAction>
#include <algorithm>

#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/ViewOverlay.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "raster/effects/BrushDabs24.h"
#include "raster/effects/Pattern32.h"
#include "shell/ActiveEditContext.h"
#include "tools/OutilsForm.h"
#include "tools/PixelTools.h"
#include "tools/PixelToolsInternal.h"
#include "tools/stroke/Stroke.h"
#include "tools/stroke/ToolHandler.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

const char* const CloneOriginMessage =
    "Vous devez définir l'origine du tampon en maintenant la touche CTRL enfoncée\ret en cliquant sur la zone à "
    "dupliquer.";

namespace {

// The stroke state is shared with the other tools, so a stroke begun elsewhere is seen here too.
TStrokeState& S = StrokeState;

constexpr TColor CrossColour = 0xFFD8CE;
constexpr int CrossArm = 8;

// The preview cross: XORed over the view after each paint of its square, so
// hiding it (the view paints the square again) gives the picture back.
class TCloneCross : public TViewOverlay {
 public:
  using TViewOverlay::TViewOverlay;
  TPoint Centre;  // client coordinates

  // XOR undoes itself, so each pixel must be touched exactly once per paint. The horizontal arm
  // includes the centre and the vertical arm starts at distance 1; starting at 0 would XOR the
  // centre twice and leave a hole.
  void Paint() override {
    TMyCustomImage& View = ParentView();
    TCanvas& C = View.Canvas();
    TRect Clip = C.HasClipRect() ? C.ClipRect() : View.ClientRect();
    // Limits the cross to the part being repainted and to the visible image, as a pixel outside
    // the repainted part would be XORed over an older cross and vanish.
    if (!IntersectRect(Clip, Clip, View.GetVisibleImageRect())) return;
    auto Xor = [&](int X, int Y) {
      if (PtInRect(Clip, TPoint(X, Y))) C.SetPixel(X, Y, C.GetPixel(X, Y) ^ CrossColour);
    };
    for (int X = Centre.X - CrossArm; X <= Centre.X + CrossArm; ++X) Xor(X, Centre.Y);
    for (int D = 1; D <= CrossArm; ++D) {
      Xor(Centre.X, Centre.Y - D);
      Xor(Centre.X, Centre.Y + D);
    }
  }
};

// Offset leads from target to source in layer coordinates: the paint for a point P is read at P +
// Offset. The two source bitmaps are borrowed from the layer or its snapshot and are set only for
// the length of a stroke.
struct TClone : TCloneState {
  // The cross and the document whose view holds it.
  std::unique_ptr<TCloneCross> Cross;
  uint64_t CrossDocument = 0;
  // The running stroke.
  const TBitmap* SourceImage = nullptr;
  const TBitmap* SourceMask = nullptr;
  bool Fixed = false, Precise = false;
  int Radius = 20, Pressure = 100;
} Clone;

// Windows are looked up by serial number instead of keeping a pointer, so a closed one gives null.
// Serial 0 means none.
TNewImgForm* WindowOf(uint64_t Serial) {
  if (Serial == 0) return nullptr;
  for (TNewImgForm* W : ImageWindows())
    if (W->Image().Serial == Serial) return W;
  return nullptr;
}

TLayerItem* LayerOf(TMyImageLayered& Doc, uint64_t Serial) {
  for (int I = 0; I < Doc.Layers.GetCount(); ++I)
    if (Doc.Layers.GetItem(I).Serial == Serial) return &Doc.Layers.GetItem(I);
  return nullptr;
}

// The source layer, when its window is open and the layer still in it.
TLayerItem* FindSource(TMyImageLayered** Doc = nullptr) {
  // Both the window and the layer are looked up again at each call, so a source that has since
  // been closed or deleted gives null.
  TNewImgForm* W = WindowOf(Clone.SourceDocument);
  if (!W) return nullptr;
  if (Doc) *Doc = &W->Image();
  return LayerOf(W->Image(), Clone.SourceLayer);
}

void DropCross() {
  // A cross whose view went first is only destroyed.
  Clone.Cross.reset();
  Clone.CrossDocument = 0;
}

void HideCross() {
  // The cross is only hidden and is kept for reuse. Once its view is gone it is detached and must
  // not be asked to repaint.
  if (Clone.Cross && Clone.Cross->Attached()) Clone.Cross->SetVisible(false);
}

// Lets the shared stroke code place clone dabs: it calls Dab with a point, and the result is the
// rectangle the dab covers.
class TCloneDab : public TStrokeTool {
 public:
  TRect Dab(TPoint P) override { return CloneDabAt(P); }
} CloneTool;

// The options of the running pattern stroke, read from the palette at the press so that every dab
// of the stroke uses the same ones.
struct TPatternStamp {
  int HalfWidth = 0, HalfHeight = 0, Radius = 20, Pressure = 100;
  bool Fixed = false, Precise = false;
} Stamp;

class TPatternDab : public TStrokeTool {
 public:
  TRect Dab(TPoint P) override { return PatternDabAt(P); }
} PatternTool;

}  // namespace

const TCloneState& CloneState() { return Clone; }

// The origin is kept in the coordinates of the source layer. Clearing Target and Aligned makes the
// next press work out a new offset from the point where it lands.
void SetCloneOrigin(TEditContext& Ctx, int X, int Y) {
  TLayerItem* L = Ctx.Layer();
  if (!L) return;
  HideCross();
  Clone.SourceDocument = Ctx.Document.Serial;
  Clone.SourceLayer = L->Serial;
  Clone.Origin = Ctx.Document.ScreenToLayerPoint(TPoint(X, Y));
  Clone.Target = 0;
  Clone.Aligned = false;
}

// The origin stays; only the next press with an unfixed stamp pairs it with a new target point.
void ResetCloneAlignment() { Clone.Aligned = false; }

TRect CloneDabAt(TPoint P) {
  const int R = Clone.Radius;
  // Right and bottom are exclusive: radius 20 at (100, 50) gives (80, 30, 121, 71), which is 41
  // pixels each way.
  const TRect Square(P.X - R, P.Y - R, P.X + R + 1, P.Y + R + 1);
  if (!Clone.SourceImage || !S.Target) return Square;
  // Fixed mode recomputes the offset per dab, so every dab reads around the origin. With origin
  // (300, 200) and a first dab at (100, 50) the offset is (200, 150); at (110, 50) fixed mode
  // still reads (300, 200), while the aligned mode reads (310, 200).
  const TPoint Off = Clone.Fixed ? TPoint(Clone.Origin.X - P.X, Clone.Origin.Y - P.Y) : Clone.Offset;
  CloneDab(*Clone.SourceImage, Clone.SourceMask, *S.Target, S.TargetMask, P.X, P.Y, R, Off.X, Off.Y, Clone.Pressure,
           S.Clip, Clone.Precise);
  return Square;
}

bool CloneCrosshairShown(TPoint& Centre) {
  if (!Clone.Cross || !Clone.Cross->Attached() || !Clone.Cross->Visible()) return false;
  Centre = Clone.Cross->Centre;
  return true;
}

// Shows the cross at the source point that matches WindowPoint. It works as a toggle: a second
// call for the same spot hides the cross again, which CloneMouseMove relies on. Fixed mode has no
// cross, and neither has a stamp without an alignment.
void DrawCloneCrosshair(TMyImageLayered& Target, TPoint WindowPoint) {
  if (Clone.Fixed || !Clone.Aligned) return;
  TMyImageLayered* SourceDoc = nullptr;
  TLayerItem* Source = FindSource(&SourceDoc);
  if (!Source || !Target.GetActiveLayer()) return;
  const TPoint T = Target.ScreenToLayerPoint(WindowPoint);
  // From target layer to source layer by the offset, then to the source's canvas by its layer
  // position: 10 + 200 + 5 = 215 across for an offset of 200 and a layer at 5.
  const TPoint Canvas(T.X + Clone.Offset.X + Source->Position.X, T.Y + Clone.Offset.Y + Source->Position.Y);
  const TPoint Centre = SourceDoc->ImageToScreenPoint(Canvas);
  // A cross belongs to one view, so it is rebuilt when that view is gone or the source is now in
  // another document.
  if (Clone.Cross && (!Clone.Cross->Attached() || Clone.CrossDocument != SourceDoc->Serial)) DropCross();
  if (!Clone.Cross) {
    Clone.Cross = std::make_unique<TCloneCross>(*SourceDoc);
    Clone.CrossDocument = SourceDoc->Serial;
  }
  TCloneCross& C = *Clone.Cross;
  if (C.Visible() && C.Centre == Centre) {
    C.SetVisible(false);
    return;
  }
  // Hidden before it moves, so that the view repaints the old square while the bounds still
  // describe it.
  C.SetVisible(false);
  C.Centre = Centre;
  // Exactly the 17 by 17 pixels Paint can touch; a smaller square would leave traces behind.
  C.SetBounds(TRect(Centre.X - CrossArm, Centre.Y - CrossArm, Centre.X + CrossArm + 1, Centre.Y + CrossArm + 1));
  C.SetVisible(true);
}

void CloneMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y) {
  if (IsPaintStrokeRunning()) return;
  TLayerItem* Target = Ctx.Layer();
  if (!Target) return;
  TLayerItem* Source = FindSource();
  if (!Source) {
    ShowMessageBox(CloneOriginMessage, mtInformation, mbOK);
    return;
  }
  // An alignment holds for one target layer. Pressing on another layer starts a new one from the
  // same origin.
  if (Target->Serial != Clone.Target) {
    Clone.Aligned = false;
    Clone.Target = Target->Serial;
  }
  const bool Same = Source == Target;
  Clone.Radius = std::clamp(F.SERTampon->Value(), 1, 400);
  Clone.Pressure = PressureTable(F.TBTampon->Position());
  Clone.Fixed = F.CBTamponFixe->Checked();
  Clone.Precise = F.CBTamponPrecis->Checked();
  S.AxisLock = 0;
  Clone.WindowPoint = TPoint(X, Y);
  TMyImageLayered& Doc = Ctx.Document;
  TPoint P = Doc.ScreenToLayerPoint(TPoint(X, Y));
  // The first press after the origin was set fixes the offset; later strokes on the same layer
  // keep it, so they continue the same copy.
  if (!Clone.Fixed && !Clone.Aligned) {
    Clone.Offset = TPoint(Clone.Origin.X - P.X, Clone.Origin.Y - P.Y);
    Clone.Aligned = true;
  }
  // The right button only previews: the cross follows the mouse, no undo step is opened and
  // nothing is painted.
  if (Button == mbRight) {
    S.Preview = true;
    S.Document = &Doc;
    S.LastPoint = S.LastDab = P;
    DrawCloneCrosshair(Doc, Clone.WindowPoint);
    return;
  }
  TStrokeSpec Spec;
  Spec.Kind = ukImageMaskGrown;
  Spec.Name = ToolHint(F.BtnTampon);
  Spec.Margin = Clone.Radius + 1;
  if (!BeginToolStroke(Ctx, Spec, X, Y, P)) return;
  S.Spacing = Clone.Fixed ? 0 : DabSpacing(Clone.Radius);
  if (auto* Grown = dynamic_cast<TUndoExpandLayer*>(Ctx.History.GetCurrentItem()); Grown && Grown->Expanded) {
    // The target's coordinates moved by the enlargement.
    const TPoint Off = Grown->GetOffset();
    // Growth moves every point of the target by Off. On a single layer the source moves too, so
    // the origin shifts and the offset still holds. With separate layers only the target moves:
    // origin 300 and point 100 give offset 200; after a shift of 30 the point is 130, and 170
    // still reads 300.
    if (Same) {
      Clone.Origin = TPoint(Clone.Origin.X + Off.X, Clone.Origin.Y + Off.Y);
    } else if (!Clone.Fixed) {
      Clone.Offset = TPoint(Clone.Offset.X - Off.X, Clone.Offset.Y - Off.Y);
    }
  }
  if (Same) {
    // The state at the start of the stroke, so that the stroke never copies its own paint.
    Clone.SourceImage = &Ctx.BeforeImage();
    // The snapshot's mask comes first, then the layer's current one; null means the source has no
    // mask.
    Clone.SourceMask = !Ctx.BeforeMask().Empty() ? &Ctx.BeforeMask() : Target->Mask.Empty() ? nullptr : &Target->Mask;
  } else {
    Clone.SourceImage = &Source->Image;
    Clone.SourceMask = Source->Mask.Empty() ? nullptr : &Source->Mask;
  }
  StampFirstDab(CloneTool, P);
  DrawCloneCrosshair(Doc, Clone.WindowPoint);
}

void CloneMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y) {
  if (!S.Stroke && !S.Preview) return;
  TPoint P = Doc.ScreenToLayerPoint(TPoint(X, Y));
  if (P == S.LastPoint) return;
  P = ApplyAxisLock(P, Shift.Contains(ssShift));
  // Called with the previous window point, this takes the old cross away; the call at the end
  // draws it at the new one.
  DrawCloneCrosshair(Doc, Clone.WindowPoint);
  Clone.WindowPoint = TPoint(X, Y);
  // In a preview nothing is stamped, so the last point is recorded here instead.
  if (S.Stroke)
    StrokeTo(CloneTool, P);
  else
    S.LastPoint = P;
  DrawCloneCrosshair(Doc, Clone.WindowPoint);
}

void CloneMouseUp() {
  // A preview opened no stroke, so there is none to release.
  if (S.Preview) {
    HideCross();
    S.Preview = false;
    return;
  }
  if (!S.Stroke) return;
  HideCross();
  ReleaseStroke(true);
  // The bitmaps are not ours and may go once the stroke is over. With a null source CloneDabAt
  // paints nothing.
  Clone.SourceImage = Clone.SourceMask = nullptr;
}

// Keeps origin and offset valid when an enlargement is undone or redone. A shift of 30 that took
// the origin from 300 to 330 is taken back by the undo with Sign -1.
void ShiftCloneOrigin(const TUndoExpandLayer& Item, bool Redo) {
  const TLayerItem* L = Item.GetLayer();
  if (!L || !Item.Expanded) return;
  const int Sign = Redo ? 1 : -1;
  const TPoint Off = Item.GetOffset();
  // Tested first on purpose: when one layer is both source and target, moving the origin is enough
  // and the offset must stay.
  if (L->Serial == Clone.SourceLayer) {
    Clone.Origin = TPoint(Clone.Origin.X + Sign * Off.X, Clone.Origin.Y + Sign * Off.Y);
  } else if (L->Serial == Clone.Target && Clone.Aligned) {
    // The target's points moved, the source's did not: the alignment follows.
    Clone.Offset = TPoint(Clone.Offset.X - Sign * Off.X, Clone.Offset.Y - Sign * Off.Y);
  }
}

// --- pattern stamp ---

TRect PatternDabAt(TPoint P) {
  const TBitmap& Colour = CurrentPattern.PatternColour;
  const TBitmap* Mask = CurrentPattern.MaskIsEmpty() ? nullptr : &CurrentPattern.PatternMask;
  if (!Colour.Empty() && S.Target) {
    if (Stamp.Fixed)
      PaintBitmapDab(Colour, Mask, *S.Target, S.TargetMask, P.X - Stamp.HalfWidth, P.Y - Stamp.HalfHeight, S.Clip,
                     Stamp.Pressure);
    else
      PatternDab(Colour, Mask, *S.Target, S.TargetMask, P.X, P.Y, Stamp.Radius, Stamp.Pressure, S.Clip,
                 Stamp.Precise);
  }
  // The extra 2 covers patterns of even size. A width of 10 gives a half width of 4, so the pixels
  // run from P.X - 4 to P.X + 5 and the exclusive edge is P.X + 6. An odd width leaves one spare
  // column.
  return TRect(P.X - Stamp.HalfWidth, P.Y - Stamp.HalfHeight, P.X + Stamp.HalfWidth + 2,
               P.Y + Stamp.HalfHeight + 2);
}

void PatternCloneMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton, int X, int Y) {
  Stamp.Fixed = F.CBTamponFixe->Checked();
  Stamp.Precise = F.CBTamponPrecis->Checked();
  Stamp.Radius = std::clamp(F.SERTampon->Value(), 1, 400);
  Stamp.Pressure = PressureTable(F.TBTampon->Position());
  const TBitmap& Colour = CurrentPattern.PatternColour;
  if (Stamp.Fixed) {
    Stamp.HalfWidth = std::max(0, (Colour.Width() - 1) / 2);
    Stamp.HalfHeight = std::max(0, (Colour.Height() - 1) / 2);
  } else {
    Stamp.HalfWidth = Stamp.HalfHeight = Stamp.Radius;
  }
  TStrokeSpec Spec;
  Spec.Kind = ukImageMaskGrown;
  Spec.Name = ToolHint(F.BtnTampon);
  // Matches the reach of the rectangle PatternDabAt returns.
  Spec.Margin = std::max(Stamp.HalfWidth, Stamp.HalfHeight) + 2;
  // Filled in by BeginToolStroke with the starting point of the stroke.
  TPoint P;
  if (!BeginToolStroke(Ctx, Spec, X, Y, P)) return;
  S.Spacing = Stamp.Fixed ? 0 : DabSpacing(Stamp.Radius);
  StampFirstDab(PatternTool, P);
}

void PatternCloneMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y) {
  if (!S.Stroke) return;
  StrokeTo(PatternTool, ApplyAxisLock(Doc.ScreenToLayerPoint(TPoint(X, Y)), Shift.Contains(ssShift)));
}

void PatternCloneMouseUp() {
  if (S.Stroke) ReleaseStroke(true);
}

// --- the handlers ---

namespace {

TMyImageLayered* ActiveDocument() {
  TNewImgForm* W = CurrentImageWindow();
  return W ? &W->Image() : nullptr;
}

// A press on the active context; moves and releases on the active document.
template <auto Down, auto Move, auto Up>
class THandler : public TToolHandler {
 public:
  explicit THandler(TOutilsForm& F) : FForm(F) {}
  void MouseDown(TMouseButton Button, TShiftState, int X, int Y) override {
    if (auto Ctx = ActiveEditContext()) Down(FForm, *Ctx, Button, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    if (TMyImageLayered* D = ActiveDocument()) {
      // Chosen at compile time: a move function that accepts the shift state gets it, and one such
      // as NoMove is called without it.
      if constexpr (requires { Move(*D, Shift, X, Y); })
        Move(*D, Shift, X, Y);
      else
        Move(*D, X, Y);
    }
  }
  void MouseUp(TShiftState) override { Up(); }

 private:
  TOutilsForm& FForm;
};

// Fillers for the tools that do all their work on the press: fill, wand and origin pick.
void NoMove(TMyImageLayered&, int, int) {}
void NoUp() {}
void OriginDown(TOutilsForm&, TEditContext& Ctx, TMouseButton, int X, int Y) { SetCloneOrigin(Ctx, X, Y); }

class TExpansionListener : public TLayerExpansionListener {
 public:
  void LayerExpansionStepped(const TUndoExpandLayer& Item, bool Redo) override { ShiftCloneOrigin(Item, Redo); }
};

}  // namespace

// Handlers and listener are declared before the registrations that point to them, so they are
// built first and destroyed last.
struct TPixelToolSet::TImpl {
  explicit TImpl(TOutilsForm& F)
      : Fill(F), Wand(F), Blur(F), Finger(F), Art(F), Origin(F), Clone(F), PatternClone(F) {}
  THandler<FillMouseDown, NoMove, NoUp> Fill;
  THandler<MagicWandMouseDown, NoMove, NoUp> Wand;
  THandler<BlurMouseDown, BlurMouseMove, BlurMouseUp> Blur;
  THandler<FingerMouseDown, FingerMouseMove, FingerMouseUp> Finger;
  THandler<ArtBrushMouseDown, ArtBrushMouseMove, ArtBrushMouseUp> Art;
  THandler<OriginDown, NoMove, NoUp> Origin;
  THandler<CloneMouseDown, CloneMouseMove, CloneMouseUp> Clone;
  THandler<PatternCloneMouseDown, PatternCloneMouseMove, PatternCloneMouseUp> PatternClone;
  TExpansionListener Listener;
  TScopedToolHandler R1{ToolRemplir, &Fill}, R2{ToolMagic, &Wand}, R3{ToolGoutte, &Blur}, R4{ToolDoigt, &Finger},
      R5{ToolArt, &Art}, R6{ToolCloneOriginPick, &Origin}, R7{ToolTampon, &Clone}, R8{ToolPatternClone, &PatternClone};
  TScopedLayerExpansionListener InstallListener{&Listener};
};

TPixelToolSet::TPixelToolSet(TOutilsForm& F) : FImpl(std::make_unique<TImpl>(F)) {}
// Defined here, where TImpl is complete, as the unique_ptr needs that to delete it.
TPixelToolSet::~TPixelToolSet() = default;
