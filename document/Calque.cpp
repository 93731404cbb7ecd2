#include "document/Calque.h"

#include <algorithm>
#include <climits>

#include "document/CalqueInternal.h"
#include "document/LossyStepQuestion.h"
#include "document/PaletteColors.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/TextData.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Rotation24.h"

using namespace calque;

namespace {

// Every layer, or those above the background.
template <class F>
void ForLayers(TMyImageLayered& Doc, int From, F Each) {
  for (int i = From; i < Doc.Layers.GetCount(); ++i) Each(Doc.Layers.GetItem(i));
}

template <class P>
bool AnyLayer(P Predicate) {
  TActive A;
  if (!A.Doc) return false;
  for (int i = 0; i < A.Doc->Layers.GetCount(); ++i)
    if (Predicate(A.Doc->Layers.GetItem(i))) return true;
  return false;
}

TRect Moved(TRect R, TPoint To) { return TRect(To.X, To.Y, To.X + R.Width(), To.Y + R.Height()); }

}  // namespace

// --- queries ---

bool IsTextLayerActive() {
  TActive A;
  return A.Layer && A.Layer->Kind == lkText && dynamic_cast<TTextData*>(A.Layer->LayerData.get());
}

bool IsBackgroundActive() {
  TActive A;
  return A.Doc && A.Doc->ActiveIndex == 0;
}

bool IsActiveLayerHiddenOrLocked() {
  TActive A;
  return A.Layer && (A.Layer->Locked || !A.Layer->Visible);
}

bool IsActiveLayerLocked() {
  TActive A;
  return A.Layer && A.Layer->Locked;
}

bool IsActiveLayerVisible() {
  TActive A;
  return A.Layer && A.Layer->Visible;
}

bool IsActiveLayerNonBitmap() {
  TActive A;
  return A.Layer && A.Layer->Kind != lkBitmap;
}

bool IsActiveLayerMovable() {
  TActive A;
  return A.Layer && A.Doc->ActiveIndex >= 1 && A.Layer->Visible && !A.Layer->Locked &&
         A.Layer->Kind != lkAdjustment;
}

bool AnyLayerVisible() {
  return AnyLayer([](const TLayerItem& L) { return L.Visible; });
}

bool HasTextLayer() {
  return AnyLayer([](const TLayerItem& L) { return L.Kind == lkText; });
}

bool IsLayerVisibilityMixed() {
  return AnyLayer([](const TLayerItem& L) { return L.Visible; }) &&
         AnyLayer([](const TLayerItem& L) { return !L.Visible; });
}

bool HasOnlyPixelLayers() {
  return !AnyLayer([](const TLayerItem& L) { return L.Kind > lkText; });
}

// --- names, placement, selection ---

std::string NewLayerName() {
  TActive A;
  // The whole number counts, so numbering goes on past #999.
  int64_t Highest = 0;
  bool Any = false;
  if (A.Doc)
    ForLayers(*A.Doc, 0, [&](const TLayerItem& L) {
      if (L.Name.empty() || L.Name[0] != '#') return;
      const int64_t N = StrToIntDef(L.Name.substr(1), 0);
      Highest = Any ? std::max(Highest, N) : N;
      Any = true;
    });
  return "#" + IntToStr(Any ? Highest + 1 : 1);
}

TRect CenterRectInVisibleArea(const TRect& R) {
  TActive A;
  if (!A.Doc) return R;
  TRect D = R;
  AlignRect(D, A.Doc->ScreenToImageRect(A.Doc->GetVisibleImageRect()), 4);
  KeepRectInside(D, CanvasRect(*A.Doc), false);
  return D;
}

TRect PlaceRectAtSelection(const TRect& R, bool KeepInside) {
  TActive A;
  if (!A.Doc) return R;
  const TSelectionControl* Sel = A.Doc->SelectionControl;
  TRect D = Moved(R, Sel ? Sel->SelectionRect().TopLeft() : TPoint());
  if (KeepInside) KeepRectInside(D, CanvasRect(*A.Doc), false);
  return D;
}

void SelectLayer(int Index) {
  TActive A;
  if (!A.Doc) return;
  A.Doc->SetActiveIndex(Index);
  if (A.Navigator) {
    A.Navigator->SyncActiveLayer();
    A.Navigator->ScrollToActive();
  }
}

void SelectNextLayer() {
  TActive A;
  if (!A.Doc || A.Doc->Layers.GetCount() == 0) return;
  const int Next = A.Doc->ActiveIndex + 1;
  SelectLayer(Next >= A.Doc->Layers.GetCount() ? 0 : Next);
}

void SelectPreviousLayer() {
  TActive A;
  if (!A.Doc || A.Doc->Layers.GetCount() == 0) return;
  const int Previous = A.Doc->ActiveIndex - 1;
  SelectLayer(Previous < 0 ? A.Doc->Layers.GetCount() - 1 : Previous);
}

// --- creation and deletion ---

void InitBackgroundLayer(TLayerNavigator& Navigator, const TBitmap& Bitmap) {
  if (Bitmap.PixelFormat() == pf32bit) Navigator.NewFromRGBA(Bitmap, "#0");
  else Navigator.NewFromBitmap(Bitmap, nullptr, "#0");
}

void InsertNewBackground(const TBitmap& Bitmap, bool TransparentMask) {
  TActive A;
  if (!A.Navigator || A.Doc->Layers.GetCount() == 0) return;
  A.Doc->Layers.GetItem(0).Name = NewLayerName();
  A.Navigator->InsertBackground(Bitmap, nullptr, "#0", TransparentMask);
}

void AddLayerFromBitmap(const std::string& Name, const TBitmap& Image, const TBitmap* Mask, int X, int Y) {
  TActive A;
  if (!A.Navigator) return;
  if (Mask) A.Navigator->AddBitmapLayer(Image, Mask, Name, 100, TPoint(X, Y));
  else A.Navigator->AddRGBALayer(Image, TPoint(X, Y), Name, 100);
}

void AddColorFillLayer(const std::string& Name, TColor Color, int Opacity, bool Invert) {
  TActive A;
  if (A.Navigator) A.Navigator->AddColorLayer(Color, Opacity, Name, Invert);
}

void AddAdjustmentLayer(const std::string& Name, const TAdjustParams& Params, int Opacity) {
  TActive A;
  if (A.Navigator) A.Navigator->AddAdjustLayer(Params, Opacity, Name);
}

void DeleteActiveLayer() {
  TActive A;
  if (A.Navigator) A.Navigator->DeleteLayer(A.Doc->ActiveIndex);
}

void DuplicateActiveLayer() {
  TActive A;
  if (A.Navigator) A.Navigator->DuplicateLayer(A.Doc->ActiveIndex, NewLayerName());
}

// --- whole-image helpers ---

void SetAllLayersVisible(bool Visible) {
  TActive A;
  if (!A.Doc) return;
  ForLayers(*A.Doc, Visible ? 0 : 1, [&](TLayerItem& L) { L.Visible = Visible; });
  RefreshPalette(A.Navigator);
}

void OffsetAllLayers(int DX, int DY, bool Refresh) {
  TActive A;
  if (!A.Doc || (DX == 0 && DY == 0)) return;
  ForLayers(*A.Doc, 1, [&](TLayerItem& L) { L.Position = TPoint(L.Position.X + DX, L.Position.Y + DY); });
  if (Refresh) RefreshPalette(A.Navigator);
}

void FlipRotateAllLayers(int Code) {
  TActive A;
  if (!A.Doc || Code == 0 || A.Doc->Layers.GetCount() == 0) return;
  // A negated code undoes its own: the turns swap, the flips are their own inverse.
  if (Code == -3) Code = 4;
  else if (Code == -4) Code = 3;
  else if (Code < 0) Code = -Code;
  if (Code > 5) return;
  const TRect Canvas = CanvasRect(*A.Doc);
  const int CW = Canvas.Width(), CH = Canvas.Height();
  ForLayers(*A.Doc, 1, [&](TLayerItem& L) {
    const int X = L.Position.X, Y = L.Position.Y;
    switch (Code) {
      case 1: L.FlipTopBottom(); break;
      case 2: L.MirrorLeftRight(); break;
      case 3: L.Rotate90Clockwise(); break;
      case 4: L.Rotate90Anticlockwise(); break;
      case 5: L.Rotate180(); break;
    }
    const int W = L.Image.Width(), H = L.Image.Height();
    switch (Code) {
      case 1: L.Position = TPoint(X, CH - Y - H); break;
      case 2: L.Position = TPoint(CW - X - W, Y); break;
      case 3: L.Position = TPoint(CW - Y - W, X); break;
      case 4: L.Position = TPoint(Y, CH - X - H); break;
      case 5: L.Position = TPoint(CW - X - W, CH - Y - H); break;
    }
  });
  RefreshPalette(A.Navigator);
}

void RotateAllLayers(int OldWidth, int OldHeight, double Angle) {
  TActive A;
  if (!A.Doc || Angle == 0) return;
  const TRect Canvas = CanvasRect(*A.Doc);
  ForLayers(*A.Doc, 1, [&](TLayerItem& L) {
    if (L.Kind != lkBitmap) return;
    TPoint P1, P2;
    RotatePoint(L.Position, OldWidth, OldHeight, Angle, Canvas.Width(), Canvas.Height(), P1);
    const int W = L.Image.Width(), H = L.Image.Height();
    L.Rotate(-Angle);
    // The layer's former top-left pixel lands where the canvas turn puts it.
    RotatePoint(TPoint(0, 0), W, H, Angle, L.Image.Width(), L.Image.Height(), P2);
    L.Position = TPoint(P1.X - P2.X, P1.Y - P2.Y);
  });
  RefreshPalette(A.Navigator);
}

void ScaleAllLayers(double ScaleX, double ScaleY) {
  TActive A;
  if (!A.Doc || (ScaleX == 1 && ScaleY == 1)) return;
  ForLayers(*A.Doc, 1, [&](TLayerItem& L) {
    if (L.Kind != lkBitmap) return;
    L.Resize(int(Round(ScaleX * L.Image.Width())), int(Round(ScaleY * L.Image.Height())));
    L.Position = TPoint(int(Round(ScaleX * L.Position.X)), int(Round(ScaleY * L.Position.Y)));
  });
}

void SkewAllLayers(int OldWidth, int OldHeight, double SkewX, double SkewY) {
  TActive A;
  if (!A.Doc) return;
  ForLayers(*A.Doc, 1, [&](TLayerItem& L) {
    if (L.Kind != lkBitmap) return;
    L.Skew(SkewX, SkewY);
    const int X = L.Position.X, Y = L.Position.Y, W = L.Image.Width(), H = L.Image.Height();
    const int64_t DX = SkewX >= 0 ? Round(SkewX * Y) : -Round(SkewX * H) - Round(SkewX * (OldHeight - Y - H));
    const int64_t DY = SkewY >= 0 ? Round(SkewY * X) : -Round(SkewY * W) - Round(SkewY * (OldWidth - X - W));
    L.Position = TPoint(int(X + DX), int(Y + DY));
  });
}

bool ConvertTextLayersToPictures(const std::string& UndoName) {
  TActive A;
  if (!A.Doc || !HasTextLayer()) return true;
  if (TLossyStepQuestion* Question = CurrentLossyStepQuestion(); Question && !Question->ConfirmTextLayersToPictures())
    return false;
  const int Active = A.Doc->ActiveIndex;
  for (int i = 0; i < A.Doc->Layers.GetCount(); ++i) {
    TLayerItem& L = A.Doc->Layers.GetItem(i);
    if (L.Kind != lkText) continue;
    // A text never drawn yet is drawn now, so the picture keeps it.
    if (L.LayerData && L.Image.Empty()) L.LayerData->Render(L);
    SelectLayer(i);
    BeginUndoableAction(14, UndoName);
    L.Kind = lkBitmap;
  }
  SelectLayer(Active);
  RefreshPalette(A.Navigator);
  return true;
}

// --- crops ---

void CropToSelection() {
  TActive A;
  if (!A.Doc || A.Doc->Layers.GetCount() == 0 || !A.Doc->SelectionControl) return;
  const TSelectionControl& Sel = *A.Doc->SelectionControl;
  TLayerItem& Background = A.Doc->Layers.GetItem(0);
  TRect R = Sel.SelectionRect();
  ClipRectToGraphic(R, Background.Image);
  if (R.IsEmpty()) return;
  const bool Shaped = Sel.Shape() != ssRect;
  if (!Background.Mask.Empty()) {
    CropBitmapInPlace(Background.Mask, R);
    if (Shaped)
      if (auto M = CanvasSelectionMaskForRect(R, false, true)) MaxMask24(*M, Background.Mask, 0, 0, UnboundedRect);
  } else if (Shaped) {
    if (auto M = CanvasSelectionMaskForRect(R, true, true))
      FillThroughMask24(*M, WholeRect(*M), Background.Image, R.Left, R.Top, UnboundedRect, GetPaletteColor(true),
                        100);
  }
  CropBitmapInPlace(Background.Image, R);
  A.Doc->SyncPictureSize();
  if (TUndoList* History = A.Host->GetUndoList())
    if (TUndoBmpItem* Item = History->GetCurrentItem()) {
      Item->SetParam(uvOffsetX, -R.Left);
      Item->SetParam(uvOffsetY, -R.Top);
    }
  OffsetAllLayers(-R.Left, -R.Top, true);
}

void CropLayerToSelection() {
  TActive A;
  if (!A.Layer || !A.Doc->SelectionControl) return;
  const TSelectionControl& Sel = *A.Doc->SelectionControl;
  TLayerItem& L = *A.Layer;
  TRect R = A.Doc->ImageToLayerRect(Sel.SelectionRect());
  ClipRectToGraphic(R, L.Image);
  if (R.IsEmpty()) return;
  // The shape's outside needs a mask to become transparent in.
  L.EnsureMask(false);
  CropBitmapInPlace(L.Mask, R);
  if (Sel.Shape() != ssRect && !L.Mask.Empty())
    if (auto M = SelectionMaskForRect(R, false, true)) MaxMask24(*M, L.Mask, 0, 0, UnboundedRect);
  CropBitmapInPlace(L.Image, R);
  L.Position = TPoint(L.Position.X + R.Left, L.Position.Y + R.Top);
}
