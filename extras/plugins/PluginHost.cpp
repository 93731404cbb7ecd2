/*
 * Implements the functions a plug-in calls back into the program, and fills the record that hands
 * them over. A TPluginRun opens the run state, which the host functions reach through Ctx, Doc and
 * RunItem; FillHostInterface writes their addresses and the present state of the image into the
 * record. Bitmaps are accepted only if they are live entries of HostBitmaps, usually of an exact
 * size. Work-area, layer and mask writes first make the run's undo item cover what they change,
 * using the before-copies. Guard and GuardVoid keep exceptions from crossing into the plug-in.
 */
#include "extras/plugins/PluginHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/ShapeManager.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "widgets/DialogHost.h"

namespace {

// ------------------------------------------------------------ run state

struct TRunState {
  TRunState(TEditContext* Context, const TPluginUndo& Undo) : Ctx(Context), Undo(Undo) {}
  TEditContext* Ctx;  // null: no image
  // With Opened false, RunItem gives null, and the functions that need an undo item refuse.
  TPluginUndo Undo;
  // A QPointer clears itself when its widget is deleted, which can happen at any time while the
  // plug-in runs.
  QPointer<QWidget> PluginWindow;
  QPointer<QWidget> HiddenMainWindow;  // hidden by HostSetWindowState (3)
  std::set<int> ExtendedLayers;        // layers the undo item was extended to
};

// RunOwner holds the state and Run is the pointer the accessors read. They are separate so that
// the end of a run can clear Run before the state is destroyed.
std::unique_ptr<TRunState> RunOwner;
TRunState* Run = nullptr;
// Not owned; null before installation, so each use tests it.
TPluginHostServices* Services = nullptr;
// The live host bitmaps, by the address handed out as THostBitmap.Bitmap.
std::map<const void*, std::unique_ptr<TBitmap>> HostBitmaps;

// Null both outside a run and in a run without an image. The accessors below build on it, so
// testing their result covers both cases.
TEditContext* Ctx() { return Run ? Run->Ctx : nullptr; }

TMyImageLayered* Doc() { return Ctx() ? &Ctx()->Document : nullptr; }

TLayerItem* ActiveLayer() { return Ctx() ? Ctx()->Layer() : nullptr; }

// Null when the active layer is of another kind, such as text; the functions that exchange layer
// pixels with the plug-in start from here.
TLayerItem* PictureLayer() {
  TLayerItem* L = ActiveLayer();
  return L && L->Kind == lkBitmap ? L : nullptr;
}

TLayerItem* Background() {
  TMyImageLayered* D = Doc();
  return D && D->Layers.GetCount() > 0 ? &D->Layers.GetItem(0) : nullptr;
}

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

// Gives an all-zero rectangle when the two do not meet.
TRect Intersect(const TRect& A, const TRect& B) {
  TRect R;
  return IntersectRect(R, A, B) ? R : TRect();
}

// The context's work rectangle now, clipped to the active layer's image;
// empty without one.
TRect WorkArea() {
  TLayerItem* L = ActiveLayer();
  return L ? Intersect(Ctx()->WorkRect(), Whole(L->Image)) : TRect();
}

TSelectionControl* ShownSelection() { return Ctx() && Ctx()->SelectionShown() ? Ctx()->Selection() : nullptr; }

// The same rule as in the main window's facts: 1 to 256 colours is a palette image, anything else
// true colour.
bool IsTrueColour(const TMyImageLayered& D) { return !(D.ColorCount >= 1 && D.ColorCount <= 256); }

// A host bitmap handed out by HostCreateBitmap and not freed; null for any other pointer.
TBitmap* LiveBitmap(const void* P) {
  // The pointer comes from the plug-in. It is only compared with the keys and never followed, so a
  // stale or foreign address simply finds nothing.
  if (!P) return nullptr;
  const auto It = HostBitmaps.find(P);
  return It == HostBitmaps.end() ? nullptr : It->second.get();
}

// A live 24-bit host bitmap of exactly W x H (not empty).
TBitmap* Bitmap24(const void* P, int W, int H) {
  // An empty bitmap is refused, so a request for 0 by 0 never succeeds. Callers rely on this: with
  // no layer or an empty work area they pass zero sizes and get null.
  TBitmap* B = LiveBitmap(P);
  if (!B || B->PixelFormat() != pf24bit || B->Empty() || B->Width() != W || B->Height() != H) return nullptr;
  return B;
}

bool Is24(const TBitmap& B) { return B.PixelFormat() == pf24bit && !B.Empty(); }

// Source's SR to Dest at (X, Y).
void CopyPixels(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y) {
  PasteRegion24(Source, SR, Dest, X, Y, Whole(Dest));
}

void InvertBytes(TBitmap& B, TRect R) {
  for (int y = R.Top; y < R.Bottom; ++y) {
    // Three bytes per pixel, and only inside R, so the padding at the end of a row stays as it is.
    // Inverting twice gives the original back.
    uint8_t* P = B.ScanLine(y) + size_t(R.Left) * 3;
    for (size_t i = 0, n = size_t(RectWidth(R)) * 3; i < n; ++i) P[i] = uint8_t(255 - P[i]);
  }
}

void Repaint() {
  if (Services && Doc()) Services->Repaint(*Doc());
}

// The item is read from the history at each call. Opened is tested first, because otherwise the
// current item could belong to an earlier command of the user.
TUndoBmpItem* RunItem() {
  if (!Ctx() || !Run->Undo.Opened) return nullptr;
  return Ctx()->History.GetCurrentItem();
}

// The item's region becomes R of the layer as it was when the command began
// (its before-copies); false when those copies do not fit the layer.
bool StoreFromBefore(TUndoBmpItem& Item, const TLayerItem& Layer, const TRect& R) {
  // Because the pixels come from the before-copies and not from the layer, an item can be widened
  // even after the plug-in has changed that part. If the plug-in resized the layer, the copies no
  // longer fit and nothing is stored.
  const TBitmap* Before = &Ctx()->BeforeImage();
  const TBitmap* BeforeMask = &Ctx()->BeforeMask();
  if (Before->Width() != Layer.Image.Width() || Before->Height() != Layer.Image.Height()) return false;
  const bool WithMask = !Layer.Mask.Empty();
  if (WithMask && (BeforeMask->Width() != Layer.Mask.Width() || BeforeMask->Height() != Layer.Mask.Height()))
    return false;
  Item.StoreRect(Before, WithMask ? BeforeMask : nullptr, R);
  return true;
}

// Before a write outside what the run's undo item saved: the item is made to
// cover the whole image (Mask false) or mask (Mask true) of layer Index, so
// that a failed run and Undo give everything back. True when the write may
// go ahead: no undo item of the run's (nothing to extend), or extended.
bool CoverLayer(int Index, bool Mask) {
  TUndoBmpItem* Item = RunItem();
  // The two reasons for a missing item differ: a run that opened none may write, while one that
  // opened an item no longer found must not.
  if (!Item) return !(Run && Run->Undo.Opened);
  TMyImageLayered* D = Doc();
  TLayerItem& Layer = D->Layers.GetItem(Index);
  auto* Own = dynamic_cast<TUndoLayerItem*>(Item);
  // An item that is not a TUndoLayerItem carries no layer index and stands for the background,
  // layer 0.
  const bool OwnLayer = Own ? Own->LayerIndex == Index : Index == 0;
  if (OwnLayer) {
    // As read here, Target 1 is an item without the mask and Target 2 one without the image; other
    // values hold both.
    const bool Holds = Mask ? Item->Target != 1 : Item->Target != 2;
    // Only an item of the whole layer that has the wanted part is enough as it stands. A region,
    // however large, is stored again in full.
    if (!Item->IsRegion && Holds) return true;
    if (Mask && Layer.Mask.Empty()) return false;
    return StoreFromBefore(*Item, Layer, Whole(Layer.Image));
  }
  // Another layer is saved once per run. A second copy would be taken after the first write and
  // would hold pixels the plug-in has already changed.
  if (Run->ExtendedLayers.count(Index)) return true;
  // Another layer is saved as it is now, since the item is made before the write that asks for it
  // goes ahead.
  auto Nested = std::make_unique<TUndoLayerItem>(Layer, uint8_t(0));
  Nested->LayerIndex = Index;
  Nested->Navigator = &Ctx()->Navigator;
  Item->Nested.Add(std::move(Nested));
  Item->Nested.Confirm();
  Run->ExtendedLayers.insert(Index);
  return true;
}

// The run's undo item holds the active layer's image (Mask false) or mask
// (Mask true) within W.
bool ItemHoldsWorkArea(const TRect& W, bool Mask) {
  TUndoBmpItem* Item = RunItem();
  auto* Own = dynamic_cast<TUndoLayerItem*>(Item);
  // Without an item both branches give false, so the tests below do not reach a null pointer.
  const bool OwnLayer = Own ? Own->LayerIndex == Doc()->ActiveIndex : Item && Doc()->ActiveIndex == 0;
  if (!OwnLayer || Item->Target == (Mask ? 1 : 2)) return false;
  if (!Item->IsRegion) return true;
  const TRect& R = Item->Rect;
  // A region of (10, 10, 50, 50) does not hold a work area of (10, 10, 60, 40), as 50 is less than
  // 60; the item then has to be extended.
  return R.Left <= W.Left && R.Top <= W.Top && R.Right >= W.Right && R.Bottom >= W.Bottom;
}

// Before a write into W of the active layer: the run's undo item is made to
// hold it. The work area follows the selection, which the plug-in may have
// changed since the item was opened.
bool CoverWorkArea(const TRect& W, bool Mask) {
  // The order matters: the cheap test comes first, so the item is enlarged only when it falls
  // short. A missing item counts as permission here; a caller that insists on one tests RunItem
  // itself.
  return !RunItem() || ItemHoldsWorkArea(W, Mask) || CoverLayer(Doc()->ActiveIndex, Mask);
}

// The run's item back on the document: the layers it was extended to first.
void RestoreRunItem(TUndoBmpItem& Item) {
  // Backwards, so that the layer added last is put back first. The picture size is brought in line
  // at the end, once the images have their old sizes.
  for (int i = Item.Nested.GetCount() - 1; i >= 0; --i)
    if (TUndoBmpItem* N = Item.Nested.GetItem(i)) N->Restore();
  Item.Restore();
  Doc()->SyncPictureSize();
}

// The layer mask of the active picture layer, 24-bit; null without.
TBitmap* LayerMask24() {
  // Other pixel formats are refused because the callers copy and invert three bytes per pixel.
  TLayerItem* L = PictureLayer();
  if (!L || L->Mask.Empty() || L->Mask.PixelFormat() != pf24bit) return nullptr;
  return &L->Mask;
}

// Text into the plug-in's buffer: at most MaxLen bytes cut at a character,
// and a zero. Nothing without a buffer or for MaxLen of 0 or below.
char* CopyText(char* Dest, int32_t MaxLen, const std::string& Text) {
  if (!Dest || MaxLen <= 0) return Dest;
  // The zero comes on top of MaxLen, so the buffer needs MaxLen + 1 bytes: with MaxLen 4, "abcdef"
  // is written as "abcd" and a zero in the fifth byte.
  const std::string Cut = TruncateUtf8(Text, size_t(MaxLen));
  std::memcpy(Dest, Cut.data(), Cut.size());
  Dest[Cut.size()] = '\0';
  return Dest;
}

std::string DocumentFileName(const TMyImageLayered* D) {
  if (!Services || !D) return std::string();
  for (const auto& [Name, W] : Services->ImageWindows())
    if (W == D) return Name;
  return std::string();
}

TMyImageLayered* WindowByName(const char* Name) {
  if (!Services || !Name) return nullptr;
  // Names are compared exactly, capitals included, and the first match wins.
  for (const auto& [FileName, W] : Services->ImageWindows())
    if (FileName == Name) return W;
  return nullptr;
}

// Renders the document's visible layers into its picture and copies that into B.
int32_t RenderInto(TMyImageLayered& D, void* B) {
  if (D.Layers.GetCount() == 0) return 0;
  const TBitmap& Canvas = D.Layers.GetItem(0).Image;
  // The plug-in's bitmap must have the size of the background layer, which stands for the canvas.
  TBitmap* Dest = Bitmap24(B, Canvas.Width(), Canvas.Height());
  if (!Dest) return 0;
  D.FlattenToPicture(false);
  if (D.Picture.PixelFormat() != pf24bit || D.Picture.Width() != Dest->Width() ||
      D.Picture.Height() != Dest->Height())
    return 0;
  CopyPixels(D.Picture, Whole(D.Picture), *Dest, 0, 0);
  // Most of the host functions report success as -1 and refusal as 0; the ones that create and
  // free bitmaps answer 1.
  return -1;
}

int32_t Thumbnail(TMyImageLayered* D, void* Dest, int32_t BackColor, int32_t Margin, int32_t ShadowSize,
                  int32_t ShadowColor, THostRect* Rect) {
  TBitmap* B = LiveBitmap(Dest);
  // A document must be open in the run even when D is another window's. The target may have any
  // size, as the thumbnail is drawn to fit it.
  if (!Doc() || !D || !B || !Is24(*B) || !Rect) return 0;
  // Out-of-range values are brought to the nearest limit, not refused: a margin of 80 becomes 50
  // and a shadow of -3 becomes 0.
  Margin = std::clamp(Margin, 0, 50);
  ShadowSize = std::clamp(ShadowSize, 0, 10);
  D->FlattenToPicture(false);
  TRect R;
  DrawFramedThumbnail(D->Picture, *B, TColor(BackColor), Margin, ShadowSize, TColor(ShadowColor), R);
  *Rect = {R.Left, R.Top, R.Right, R.Bottom};
  return -1;
}

// The mask of the selection over the active layer (255 inside), raised to
// the layer mask; null when none could be made.
std::unique_ptr<TBitmap> SelectionMaskOfLayer() {
  TLayerItem* L = ActiveLayer();
  if (!L) return nullptr;
  std::unique_ptr<TBitmap> M;
  if (TSelectionControl* S = ShownSelection()) {
    // A rectangle is taken with hard edges, the other shapes with smoothed ones.
    M = SelectionMask(*Ctx(), S->Shape() == ssRect ? smmPlain : smmAntialiased);
  } else {
    // Without a shown selection the mask is white all over, so the whole layer counts as selected.
    M = std::make_unique<TBitmap>();
    NewBitmap24(*M, L->Image.Width(), L->Image.Height(), clWhite);
  }
  if (!M || M->Width() != L->Image.Width() || M->Height() != L->Image.Height()) return nullptr;
  if (!L->Mask.Empty() && L->Mask.Width() == M->Width() && L->Mask.Height() == M->Height())
    MaxMask24(L->Mask, *M, 0, 0, Whole(*M));
  return M;
}

// Runs Fn; any exception gives Refusal.
template <class R, class F>
R Guard(R Refusal, F&& Fn) noexcept {
  // The callers are C functions of the plug-in, which no C++ exception may cross. The caller picks
  // the Refusal so that it matches its own failure value.
  try {
    return Fn();
  } catch (...) {
    return Refusal;
  }
}

template <class F>
void GuardVoid(F&& Fn) noexcept {
  Guard(0, [&] {
    Fn();
    return 0;
  });
}

QWidget* MainWindow() {
  TDialogHost* H = CurrentDialogHost();
  return H ? H->MainWindow() : nullptr;
}

// Moves W to the middle of the main window's frame (halves rounded toward
// zero), by W's frame size or its own.
void CentreOnMainWindow(QWidget& W, bool ByFrame) {
  QWidget* M = MainWindow();
  if (!M) return;
  const QRect F = M->frameGeometry();
  const QSize S = ByFrame ? W.frameGeometry().size() : W.size();
  // With a main window 1000 wide at left 100, a window 300 wide goes to 100 + 350 = 450.
  W.move(F.left() + (F.width() - S.width()) / 2, F.top() + (F.height() - S.height()) / 2);
}

void NotePluginWindow(QWidget* W) {
  // The first window shown in a run stays the plug-in's window. A later one is noted only after
  // the first was deleted and the pointer has cleared itself.
  if (!Run || Run->PluginWindow) return;
  Run->PluginWindow = W;
  if (Services) Services->SetPluginWindow(W);
}

// Pending messages, one wait at a time, until Done holds.
template <class F>
void WaitUntil(F&& Done) {
  // Done is tested again after each batch of events. The test for closing down ends the wait when
  // the application quits while the plug-in's window is still open.
  while (!Done() && !QCoreApplication::closingDown())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

// ------------------------------------------------------------ the host functions

extern "C" {

// Text comes in the legacy encoding and is converted; null gives an empty message.
static void HostBeginBusy(const char* Text, int32_t Hourglass) {
  GuardVoid([&] {
    if (TCommandHost* H = CurrentCommandHost()) H->BeginBusy(Text ? LegacyTextToUtf8(Text) : std::string(), Hourglass != 0);
  });
}

static void HostEndBusy(void) {
  GuardVoid([] {
    if (TCommandHost* H = CurrentCommandHost()) H->EndBusy();
  });
}

static int32_t HostGetImage(void* Bitmap) {
  return Guard(0, [&] { return Doc() ? RenderInto(*Doc(), Bitmap) : 0; });
}

static int32_t HostSetImage(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TMyImageLayered* D = Doc();
    if (!D) return 0;
    // A null bitmap asks for the original back. In preview mode the layers are untouched, so
    // rendering them again is enough; otherwise the run's undo item is put back.
    if (!Bitmap) {
      TUndoBmpItem* Item = RunItem();
      if (!Item) return 0;
      if (D->PreviewMode)
        D->FlattenToPicture(false);
      else
        RestoreRunItem(*Item);
      Repaint();
      return -1;
    }
    TBitmap* B = LiveBitmap(Bitmap);
    TLayerItem* Back = Background();
    if (!B || !Is24(*B) || !Back) return 0;
    const bool Resize = B->Width() != Back->Image.Width() || B->Height() != Back->Image.Height();
    // A new size is accepted only for a lone background without a mask, outside preview mode,
    // because other layers, a mask or the preview picture would not follow it.
    if (Resize && (D->PreviewMode || !Back->Mask.Empty() || D->Layers.GetCount() > 1)) return 0;
    if (!D->PreviewMode) {
      // A size change under an item of the work rectangle cannot be undone.
      if (Resize && RunItem() && Run->Undo.Kind != ukAllLayers) return 0;
      // Has to come before the resize below: afterwards the before-copies no longer fit the layer
      // and could not be stored.
      if (!CoverLayer(0, false)) return 0;
    }
    if (Resize) {
      // The new bitmap replaces the old one together with its key colour, so the key is read first
      // and set again on the new one.
      const bool Keyed = Back->Image.Transparent();
      const TColor Key = Back->Image.TransparentColor() & 0xFFFFFF;
      Back->Image = TBitmap(B->Width(), B->Height(), pf24bit);
      if (Keyed) {
        Back->Image.SetTransparentColor(Key);
        Back->Image.SetTransparent(true);
      }
      D->SyncPictureSize();
    }
    // In preview mode the pixels go to the rendered picture only, so the layers keep the true
    // content.
    TBitmap& Target = D->PreviewMode ? D->Picture : Back->Image;
    if (Target.PixelFormat() != pf24bit || Target.Width() != B->Width() || Target.Height() != B->Height()) return 0;
    CopyPixels(*B, Whole(*B), Target, 0, 0);
    Repaint();
    return -1;
  });
}

static int32_t HostGetWorkArea(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = PictureLayer();
    const TRect W = L ? WorkArea() : TRect();
    TBitmap* B = Bitmap24(Bitmap, RectWidth(W), RectHeight(W));
    // Without a picture layer the work area is empty and B is null, so the test of B also protects
    // L.
    if (!B || !Is24(L->Image)) return 0;
    CopyPixels(L->Image, W, *B, 0, 0);
    return -1;
  });
}

static int32_t HostSetWorkArea(void* Bitmap, int32_t Mode) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = PictureLayer();
    // Unlike HostSetImage, this refuses a run without an undo item.
    if (!L || !RunItem()) return 0;
    const TRect W = WorkArea();
    TBitmap* B = Bitmap24(Bitmap, RectWidth(W), RectHeight(W));
    if (!B || !Is24(L->Image) || !CoverWorkArea(W, false)) return 0;
    CopyPixels(*B, Whole(*B), L->Image, W.Left, W.Top);
    // The full rectangle is written first, then what lies outside the selection is put back. Mode
    // 1 cuts hard at the selection's edge, any other mode takes the feathered one.
    RestoreOutsideSelection(*Ctx(), Mode == 1 ? smmPlain : smmFeathered);
    Repaint();
    return -1;
  });
}

static int32_t HostGetTransparentColor(void) {
  return Guard(int32_t(clNone), [] {
    TLayerItem* Back = Background();
    if (!Back || !Back->Image.Transparent()) return int32_t(clNone);
    // Only the three colour bytes are handed out, so a real colour cannot be mistaken for clNone.
    return int32_t(Back->Image.TransparentColor() & 0xFFFFFF);
  });
}

// A document of one layer whose background has no mask.
bool SingleUnmaskedLayer() {
  TMyImageLayered* D = Doc();
  return D && D->Layers.GetCount() == 1 && D->Layers.GetItem(0).Mask.Empty();
}

static int32_t HostSetTransparentColor(int32_t Color) {
  return Guard(0, [&]() -> int32_t {
    if (!SingleUnmaskedLayer()) return 0;
    // The work-rectangle item of a filter run keeps no key colour.
    if (RunItem() && Run->Undo.Kind != ukAllLayers) return 0;
    TBitmap& Image = Background()->Image;
    if (TColor(Color) == clNone) {
      Image.SetTransparent(false);
    } else {
      Image.SetTransparentColor(TColor(Color) & 0xFFFFFF);
      Image.SetTransparent(true);
    }
    Repaint();
    return -1;
  });
}

static int32_t HostGetColorCount(void) {
  return Guard(-1, [] { return Doc() ? int32_t(Doc()->ColorCount) : -1; });
}

static int32_t HostSetColorCount(int32_t Count) {
  return Guard(0, [&]() -> int32_t {
    if (!SingleUnmaskedLayer()) return 0;
    // A count outside 2 to 256 means true colour: 1, 0 and 1000 all become 16777216. The value
    // stored is returned in place of -1, so the plug-in sees the correction.
    if (Count < 2 || Count > 256) Count = 16777216;
    Doc()->ColorCount = Count;
    Repaint();
    return Doc()->ColorCount;
  });
}

static int32_t HostNewImage(void* Bitmap, const char* Name, int32_t Mode, int32_t ColorCount,
                            int32_t TransparentColor) {
  return Guard(0, [&]() -> int32_t {
    TBitmap* B = LiveBitmap(Bitmap);
    TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
    if (!B || !Is24(*B) || !Windows) return 0;
    // A copy, since the key colour is set on it and the plug-in's own bitmap must stay as it was.
    TBitmap Copy(*B);
    if (ColorCount < 2 || ColorCount > 256) ColorCount = 16777216;
    if (TColor(TransparentColor) != clNone) {
      Copy.SetTransparentColor(TColor(TransparentColor) & 0xFFFFFF);
      Copy.SetTransparent(true);
    }
    // A file name goes as the file system's bytes; a title is display text.
    const std::string Text = !Name ? std::string() : Mode == 1 ? std::string(Name) : LegacyTextToUtf8(Name);
    TMyImageLayered* Before = Services ? Services->ActiveImage() : nullptr;
    TMyImageLayered* Made = Windows->NewImageWindow(Copy, ColorCount, Mode == 1 ? 0 : 1, Text);
    if (Made && Mode == 1 && Services && !Text.empty()) Services->SetFileName(*Made, Text);
    // Success is judged by the active image having changed, so without the services the answer is
    // 0.
    return Services && Services->ActiveImage() != Before ? -1 : 0;
  });
}

static void HostShowForm(void* Form, int32_t Mode, int32_t Center, int32_t Wait) {
  GuardVoid([&] {
    // Only one of the application's own live widgets, compared by address.
    QWidget* W = nullptr;
    if (!qApp || !Form) return;
    for (QWidget* Live : QApplication::allWidgets())
      if (static_cast<void*>(Live) == Form) W = Live;
    if (!W) return;
    NotePluginWindow(W);
    if (Center) CentreOnMainWindow(*W, false);
    SetPluginWindowMode(Mode);
    W->show();
    if (!Wait) return;
    // The plug-in may hide or delete the form while events are handled; either one ends the wait.
    QPointer<QWidget> Shown(W);
    WaitUntil([&] { return !Shown || !Shown->isVisible(); });
  });
}

static int32_t HostFade(int32_t Percent) {
  return Guard(0, [&]() -> int32_t {
    TMyImageLayered* D = Doc();
    TLayerItem* L = ActiveLayer();
    if (!D || !L || !RunItem() || !IsTrueColour(*D) || L->Image.Transparent()) return 0;
    if (Percent < 0 || Percent > 100) return 0;
    const TBitmap& Before = Ctx()->BeforeImage();
    if (Before.Width() != L->Image.Width() || Before.Height() != L->Image.Height() || !Is24(Before) ||
        !Is24(L->Image))
      return 0;
    const TRect R = Whole(L->Image);
    // The before-copy is laid over the result at the opposite strength. Percent 30 puts the old
    // pixels back at 70, 100 leaves the effect whole and 0 brings back the original.
    PasteRegionOpacity24(Before, R, L->Image, 0, 0, R, 100 - Percent);
    Repaint();
    return -1;
  });
}

static int32_t HostStroke(int32_t Width, int32_t Color, int32_t Smooth) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = ActiveLayer();
    TUndoBmpItem* Item = RunItem();
    if (!L || !Item || !Is24(L->Image)) return 0;
    // No pen wider than the layer draws anything more.
    const int Limit = std::max(L->Image.Width(), L->Image.Height());
    // Read before the call, because stroking replaces the item's region.
    const bool WasRegion = Item->IsRegion;
    const TRect Saved = Item->Rect;
    // The width is kept between 1 and the longer side: on a layer of 300 by 200, 0 becomes 1 and
    // 500 becomes 300. A palette image is stroked without smoothing, whatever the plug-in asks
    // for.
    StrokeSelection(*Ctx(), TColor(Color) & 0xFFFFFF, std::clamp(Width, 1, Limit), Smooth != 0 && IsTrueColour(*Doc()), "");
    // The stroke made the region its own: what the run changed before stays saved.
    TRect Both;
    // If (0, 0, 50, 50) was saved and the stroke saved (40, 40, 80, 80), the union (0, 0, 80, 80)
    // is stored again from the before-copies. Nothing is needed when the stroke's region already
    // contains the old one.
    if (WasRegion && Item->IsRegion && UnionRect(Both, Saved, Item->Rect) && !(Both == Item->Rect))
      StoreFromBefore(*Item, *L, Both);
    Repaint();
    return -1;
  });
}

static int32_t HostGetSelectionMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = ActiveLayer();
    TBitmap* B = L ? Bitmap24(Bitmap, L->Image.Width(), L->Image.Height()) : nullptr;
    if (!B) return 0;
    std::unique_ptr<TBitmap> M = SelectionMaskOfLayer();
    if (!M) return 0;
    CopyPixels(*M, Whole(*M), *B, 0, 0);
    return -1;
  });
}

static void HostSetSaved(void) {
  GuardVoid([] {
    if (Doc() && Services) Services->SetSaved(*Doc());
  });
}

static char* HostGetFileName(char* Dest, int32_t MaxLen) {
  return Guard(Dest, [&] { return CopyText(Dest, MaxLen, DocumentFileName(Doc())); });
}

static char* HostGetProgramFolder(char* Dest, int32_t MaxLen) {
  return Guard(Dest, [&] { return CopyText(Dest, MaxLen, ProgramFolder()); });
}

static char* HostGetOpenFolder(char* Dest, int32_t MaxLen) {
  return Guard(Dest, [&] { return CopyText(Dest, MaxLen, Services ? Services->OpenFolder() : std::string()); });
}

static char* HostGetSaveFolder(char* Dest, int32_t MaxLen) {
  return Guard(Dest, [&] { return CopyText(Dest, MaxLen, Services ? Services->SaveFolder() : std::string()); });
}

static char* HostGetPluginFolder(char* Dest, int32_t MaxLen) {
  return Guard(Dest, [&] { return CopyText(Dest, MaxLen, Services ? Services->PluginFolder() : std::string()); });
}

static void HostGetSettingsFile(char* Dest, int32_t MaxLen) {
  GuardVoid([&] { CopyText(Dest, MaxLen, Services ? Services->SettingsFile() : std::string()); });
}

static int32_t HostSetFileName(const char* Name) {
  return Guard(0, [&]() -> int32_t {
    if (!Doc() || !Services || !Name || !*Name) return 0;
    // The name is passed on as it comes, without conversion from the legacy encoding.
    Services->SetFileName(*Doc(), Name);
    return -1;
  });
}

static int32_t HostGetImageByName(void* Bitmap, const char* Name) {
  return Guard(0, [&]() -> int32_t {
    TMyImageLayered* D = Doc() ? WindowByName(Name) : nullptr;
    return D ? RenderInto(*D, Bitmap) : 0;
  });
}

static int32_t HostDrawThumbnail(void* Dest, int32_t BackColor, int32_t Margin, int32_t ShadowSize,
                                 int32_t ShadowColor, THostRect* Rect) {
  return Guard(0, [&] { return Thumbnail(Doc(), Dest, BackColor, Margin, ShadowSize, ShadowColor, Rect); });
}

static int32_t HostDrawThumbnailByName(void* Dest, const char* Name, int32_t BackColor, int32_t Margin,
                                       int32_t ShadowSize, int32_t ShadowColor, THostRect* Rect) {
  return Guard(0, [&] {
    return Thumbnail(WindowByName(Name), Dest, BackColor, Margin, ShadowSize, ShadowColor, Rect);
  });
}

static int32_t HostEnumImages(TEnumImagesCallback Callback) {
  return Guard(0, [&]() -> int32_t {
    if (!Callback) return 0;
    if (!Services) return -1;
    for (const auto& [FileName, D] : Services->ImageWindows()) {
      // The callback may have closed windows meanwhile.
      bool Open = false;
      for (const auto& W : Services->ImageWindows()) Open = Open || W.second == D;
      // The document may be read only after the search has found it still open, hence the order of
      // the two tests.
      if (!Open || D->Layers.GetCount() == 0) continue;
      char Name[256] = {};
      // At most 255 bytes go into the zeroed buffer of 256, so the text always ends with a zero.
      const std::string Cut = TruncateUtf8(FileName, 255);
      std::memcpy(Name, Cut.data(), Cut.size());
      const TBitmap& Canvas = D->Layers.GetItem(0).Image;
      const int32_t Key = D->Picture.Transparent() ? int32_t(D->Picture.TransparentColor() & 0xFFFFFF)
                                                   : int32_t(clNone);
      // A callback that returns 0 stops the enumeration, and the function then returns 0 as well.
      if (Callback(Name, Canvas.Width(), Canvas.Height(), D->ColorCount, Key) == 0) return 0;
    }
    return -1;
  });
}

static void HostShowWindow(uint64_t Window, int32_t Mode, int32_t Center, int32_t Wait) {
  GuardVoid([&] {
    // Only one of the application's own top-level windows, by its native id.
    QWidget* W = nullptr;
    if (!qApp || Window == 0) return;
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (uint64_t(Top->internalWinId()) == Window) W = Top;
    if (!W) return;
    NotePluginWindow(W);
    if (Center) CentreOnMainWindow(*W, true);
    SetPluginWindowMode(Mode);
    // Without Wait the window is only centred and given its mode; showing it is left to the
    // plug-in.
    if (!Wait) return;
    W->show();
    W->activateWindow();
    W->setFocus();
    QPointer<QWidget> Shown(W);
    QPointer<QWidget> Main(MainWindow());
    // The wait also goes on while the main window is minimised, so hiding both for a moment does
    // not end it.
    WaitUntil([&] { return (!Shown || !Shown->isVisible()) && !(Main && Main->isMinimized()); });
  });
}

static int32_t HostCreateBitmap(THostBitmap* Record) {
  return Guard(0, [&]() -> int32_t {
    if (!Record) return 0;
    const int32_t W = Record->Width, H = Record->Height;
    // Checked before anything is allocated, and multiplied in 64 bits, where two large sides
    // cannot overflow.
    if (W <= 0 || H <= 0 || W > HostBitmapMaxSide || H > HostBitmapMaxSide ||
        int64_t(W) * H > HostBitmapMaxPixels)
      return 0;
    auto B = std::make_unique<TBitmap>(W, H, pf24bit);
    TBitmap* Made = B.get();
    // The map owns the bitmap, and its address serves as the key that comes back in later calls.
    // Made is taken beforehand because B is empty after the move.
    HostBitmaps.emplace(Made, std::move(B));
    Record->Size = int32_t(sizeof(THostBitmap));
    // RowBytes counts the pixels alone, 15 for a width of 5. Stride is the bitmap's own row
    // length, the one ImageSize is computed with.
    Record->RowBytes = W * 3;
    Record->Stride = int32_t(Made->RowBytes());
    Record->BytesPerPixel = 3;
    Record->ImageSize = int32_t(Made->RowBytes()) * H;
    Record->Row = Made->ScanLine(0);
    Record->Bitmap = Made;
    Record->Handle = 0;
    return 1;
  });
}

static int32_t HostFreeBitmap(THostBitmap* Record) {
  return Guard(0, [&]() -> int32_t {
    if (!Record || !LiveBitmap(Record->Bitmap)) return 0;
    HostBitmaps.erase(Record->Bitmap);
    // Cleared so that freeing the same record twice finds no bitmap and returns 0.
    Record->Bitmap = nullptr;
    Record->Handle = 0;
    return 1;
  });
}

static uint64_t HostReleaseBitmapHandle(THostBitmap*) {
  // Host bitmaps have no system handle here.
  return 0;
}

static uint8_t* HostGetBitmapRow(THostBitmap* Record, int32_t Row) {
  return Guard(static_cast<uint8_t*>(nullptr), [&]() -> uint8_t* {
    TBitmap* B = Record ? LiveBitmap(Record->Bitmap) : nullptr;
    if (!B || Row < 0 || Row >= B->Height()) return nullptr;
    // The row's address is also left in the record, so Row there is the last one asked for.
    Record->Row = B->ScanLine(Row);
    return Record->Row;
  });
}

static int32_t HostGetWorkAreaMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    const TRect W = ActiveLayer() ? WorkArea() : TRect();
    TBitmap* B = Bitmap24(Bitmap, RectWidth(W), RectHeight(W));
    if (!B) return 0;
    std::unique_ptr<TBitmap> M = SelectionMaskOfLayer();
    if (!M) return 0;
    // The mask has the layer's size and W is in the layer's coordinates, so W is cut out directly.
    CopyPixels(*M, W, *B, 0, 0);
    return -1;
  });
}

static int32_t HostGetResolution(void) {
  return Guard(0, [] {
    TMyImageLayered* D = Doc();
    if (!D) return 0;
    // The value travels in thousandths: 37.795 becomes 37795. Clamping before the conversion keeps
    // values beyond the 32-bit range from being cast.
    const double Value = std::round(D->ResolutionX * 1000);
    return int32_t(std::clamp(Value, 0.0, double(INT32_MAX)));
  });
}

static int32_t HostSetResolution(int32_t Value) {
  return Guard(0, [&]() -> int32_t {
    // No resolution of 0 or below: the size conversions divide by it.
    if (!Doc() || Value <= 0) return 0;
    // The horizontal resolution is the one the undo items exchange.
    Doc()->ResolutionX = Value / 1000.0;
    return Value;
  });
}

static int32_t HostSetSelectionMask(void* Mask, int32_t LayerSized) {
  return Guard(0, [&]() -> int32_t {
    TMyImageLayered* D = Doc();
    TLayerItem* L = ActiveLayer();
    TLayerItem* Back = Background();
    if (!D || !L || !Back || !D->SelectionControl) return 0;
    // LayerSized chooses which size the mask must have, that of the active layer or that of the
    // background.
    const TBitmap& Size = LayerSized ? L->Image : Back->Image;
    TBitmap* M = Bitmap24(Mask, Size.Width(), Size.Height());
    if (!M) return 0;
    // The plug-in's mask has the opposite sense to the one traced here, and it is inverted in its
    // own bitmap.
    InvertBytes(*M, Whole(*M));
    if (LayerSized && !L->Mask.Empty() && L->Mask.Width() == M->Width() && L->Mask.Height() == M->Height())
      MaxMask24(L->Mask, *M, 0, 0, Whole(*M));
    TSelectionControl& S = *D->SelectionControl;
    S.SetVisible(false);
    TRect R;
    // R is in the layer's coordinates. For a canvas-sized mask and a layer at (30, 20), a traced
    // (50, 50, 90, 80) becomes (20, 30, 60, 60).
    SelectionFromMaskBitmap(*Ctx(), *M, 0, R);
    // The selection was hidden above and is shown again only after a usable trace, so an empty
    // mask leaves nothing selected.
    if (R.Right <= R.Left || R.Bottom <= R.Top) return 0;
    // The mask was traced as a layer's: a canvas-sized one lies at (0, 0).
    if (!LayerSized) S.SetSelectionRect(TRect(R.Left - L->Position.X, R.Top - L->Position.Y,
                                              R.Right - L->Position.X, R.Bottom - L->Position.Y));
    S.SetVisible(true);
    return -1;
  });
}

static void HostSaveUndoRect(THostRect* Rect, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  GuardVoid([&] {
    if (!Rect) return;
    *Rect = {0, 0, 0, 0};
    TLayerItem* L = PictureLayer();
    TUndoBmpItem* Item = RunItem();
    if (!L || !Item) return;
    // Normalised and clipped in 64 bits: no corner from the plug-in overflows.
    const int64_t X0 = std::min<int64_t>(Left, Right), X1 = std::max<int64_t>(Left, Right);
    const int64_t Y0 = std::min<int64_t>(Top, Bottom), Y1 = std::max<int64_t>(Top, Bottom);
    const TRect R(int(std::clamp<int64_t>(X0, 0, L->Image.Width())), int(std::clamp<int64_t>(Y0, 0, L->Image.Height())),
                  int(std::clamp<int64_t>(X1, 0, L->Image.Width())), int(std::clamp<int64_t>(Y1, 0, L->Image.Height())));
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    // The item's region is replaced by R, not joined to it. Rect reports what was stored after
    // clipping: corners 80 and -10 on a layer 60 wide give 0 to 60. It stays all zero when nothing
    // was stored.
    if (StoreFromBefore(*Item, *L, R)) *Rect = {R.Left, R.Top, R.Right, R.Bottom};
  });
}

static int32_t HostSetWindowState(int32_t Code) {
  return Guard(-1, [&]() -> int32_t {
    if (Code < 0 || Code > 4) return -1;
    QWidget* M = MainWindow();
    // Null until the plug-in has shown a window through the host, in which case codes 3 and 4 act
    // on the main window alone.
    QWidget* P = Run ? Run->PluginWindow.data() : nullptr;
    switch (Code) {
      case 0:
        if (M) M->showMinimized();
        break;
      case 1:
        if (M) M->showNormal();
        break;
      case 2:
        if (M) M->showMaximized();
        break;
      case 3:
        if (M) M->hide();
        if (P) P->hide();
        // Remembered so that the end of the run can show the main window again if the plug-in does
        // not; code 4 clears it.
        if (Run && M) Run->HiddenMainWindow = M;
        break;
      case 4:
        if (M) M->show();
        if (P) P->show();
        if (Run) Run->HiddenMainWindow = nullptr;
        break;
    }
    return Code;
  });
}

static int32_t HostGetSelectionPolygon(THostPoint* Points) {
  return Guard(0, [&]() -> int32_t {
    TSelectionControl* S = ShownSelection();
    if (!S || S->Shape() == ssBitmap) return 0;
    // Shapes up to ssLosange are answered with a code for the shape and no points; the other
    // shapes with their number of points.
    if (S->Shape() <= ssLosange) return ShapeKindCode(S->Shape());
    int Count = 0;
    const TPoint* Pts = nullptr;
    Doc()->Outline.GetShapePolygon(S->SelectionRect(), S->Shape(), Count, Pts);
    // A null Points only asks for the count. The array has no length of its own here, so it must
    // have room for all the points.
    if (Points && Pts)
      for (int i = 0; i < Count; ++i) Points[i] = {Pts[i].X, Pts[i].Y};
    return Count;
  });
}

static void HostGetLayerBounds(THostRect* Rect) {
  GuardVoid([&] {
    if (!Rect) return;
    *Rect = {0, 0, 0, 0};
    if (TLayerItem* L = PictureLayer())
      *Rect = {L->Position.X, L->Position.Y, L->Position.X + L->Image.Width(), L->Position.Y + L->Image.Height()};
  });
}

static int32_t HostGetLayerImage(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = PictureLayer();
    TBitmap* B = L ? Bitmap24(Bitmap, L->Image.Width(), L->Image.Height()) : nullptr;
    if (!B || !Is24(L->Image)) return 0;
    CopyPixels(L->Image, Whole(L->Image), *B, 0, 0);
    return -1;
  });
}

static int32_t HostSetLayerImage(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TLayerItem* L = PictureLayer();
    TBitmap* B = L ? Bitmap24(Bitmap, L->Image.Width(), L->Image.Height()) : nullptr;
    // CoverLayer comes last in the test, so the undo item is extended only when the write will
    // really happen.
    if (!B || !Is24(L->Image) || !CoverLayer(Doc()->ActiveIndex, false)) return 0;
    CopyPixels(*B, Whole(*B), L->Image, 0, 0);
    Repaint();
    return -1;
  });
}

static int32_t HostGetLayerMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TBitmap* M = LayerMask24();
    TBitmap* B = M ? Bitmap24(Bitmap, M->Width(), M->Height()) : nullptr;
    if (!B) return 0;
    CopyPixels(*M, Whole(*M), *B, 0, 0);
    // The plug-in sees the mask in the opposite sense, 255 where the layer holds 0. The copy is
    // inverted, not the layer's mask.
    InvertBytes(*B, Whole(*B));
    return -1;
  });
}

static int32_t HostSetLayerMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TBitmap* M = LayerMask24();
    TBitmap* B = M ? Bitmap24(Bitmap, M->Width(), M->Height()) : nullptr;
    if (!B || !CoverLayer(Doc()->ActiveIndex, true)) return 0;
    CopyPixels(*B, Whole(*B), *M, 0, 0);
    // Turns the plug-in's sense back into the layer's, so a mask read and written back unchanged
    // stays the same.
    InvertBytes(*M, Whole(*M));
    Repaint();
    return -1;
  });
}

static int32_t HostGetWorkAreaLayerMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TBitmap* M = LayerMask24();
    const TRect W = M ? WorkArea() : TRect();
    TBitmap* B = Bitmap24(Bitmap, RectWidth(W), RectHeight(W));
    // Without a 24-bit layer mask W is empty and B is null, so M is not followed below.
    if (!B) return 0;
    CopyPixels(*M, W, *B, 0, 0);
    InvertBytes(*B, Whole(*B));
    return -1;
  });
}

static int32_t HostSetWorkAreaLayerMask(void* Bitmap) {
  return Guard(0, [&]() -> int32_t {
    TBitmap* M = LayerMask24();
    const TRect W = M ? WorkArea() : TRect();
    TBitmap* B = Bitmap24(Bitmap, RectWidth(W), RectHeight(W));
    if (!B) return 0;
    if (!CoverWorkArea(W, true)) return 0;
    CopyPixels(*B, Whole(*B), *M, W.Left, W.Top);
    // Only W is inverted, as the rest of the mask already has the layer's sense.
    InvertBytes(*M, W);
    Repaint();
    return -1;
  });
}

static void HostSetPreviewMode(int32_t On) {
  GuardVoid([&] {
    TMyImageLayered* D = Doc();
    // Setting the mode it already has does nothing. Only leaving the preview repaints; on entering
    // it, the picture stays until HostSetImage writes to it.
    if (!D || D->PreviewMode == (On != 0)) return;
    D->PreviewMode = On != 0;
    if (!D->PreviewMode) Repaint();
  });
}

static int32_t HostGetImageKind(void) {
  return Guard(0, [] {
    TMyImageLayered* D = Doc();
    TLayerItem* Back = Background();
    if (!D || !Back) return 0;
    if (!IsTrueColour(*D)) return 1;
    // Tested before the layer count, so a single layer with a mask, hidden or below full opacity
    // gives 4 and not 2.
    if (!Back->Mask.Empty() || !Back->Visible || Back->Opacity < 100) return 4;
    return D->Layers.GetCount() == 1 ? 2 : 3;
  });
}

static void HostGetLayerOffset(THostPoint* Point) {
  GuardVoid([&] {
    if (!Point) return;
    *Point = {0, 0};
    TLayerItem* L = ActiveLayer();
    // Text layers have an offset too, so this accepts more than PictureLayer does; other kinds
    // report (0, 0).
    if (L && (L->Kind == lkBitmap || L->Kind == lkText)) *Point = {L->Position.X, L->Position.Y};
  });
}

}  // extern "C"

// ------------------------------------------------------------ the record

namespace {

// Every function slot, its offset in the 32-bit record and its level. A slot
// at 32-bit offset o lies at 56 + 2 (o - 48) in the 64-bit one.
#define HOST_SLOTS(X)                                                                                              \
  X(HostBeginBusy, 48, 1) X(HostEndBusy, 52, 1) X(HostGetImage, 56, 1) X(HostSetImage, 60, 1)                       \
  X(HostGetWorkArea, 64, 1) X(HostSetWorkArea, 68, 1) X(HostGetTransparentColor, 72, 1)                             \
  X(HostSetTransparentColor, 76, 1) X(HostGetColorCount, 80, 1) X(HostSetColorCount, 84, 1)                         \
  X(HostNewImage, 88, 1) X(HostShowForm, 92, 1) X(HostFade, 96, 1) X(HostStroke, 100, 1)                            \
  X(HostGetSelectionMask, 104, 1) X(HostSetSaved, 108, 1) X(HostGetFileName, 112, 1)                                \
  X(HostGetProgramFolder, 116, 1) X(HostGetOpenFolder, 120, 1) X(HostGetSaveFolder, 124, 1)                         \
  X(HostGetPluginFolder, 128, 1) X(HostGetSettingsFile, 132, 1) X(HostSetFileName, 136, 1)                          \
  X(HostGetImageByName, 140, 1) X(HostDrawThumbnail, 144, 1) X(HostDrawThumbnailByName, 148, 1)                     \
  X(HostEnumImages, 152, 1)                                                                                        \
  X(HostShowWindow, 156, 2) X(HostCreateBitmap, 160, 2) X(HostFreeBitmap, 164, 2)                                   \
  X(HostReleaseBitmapHandle, 168, 2) X(HostGetBitmapRow, 172, 2)                                                    \
  X(HostGetWorkAreaMask, 176, 3) X(HostGetResolution, 180, 3) X(HostSetResolution, 184, 3)                          \
  X(HostSetSelectionMask, 188, 3) X(HostSaveUndoRect, 192, 3) X(HostSetWindowState, 196, 3)                         \
  X(HostGetSelectionPolygon, 200, 3)                                                                               \
  X(HostGetLayerBounds, 208, 4) X(HostGetLayerImage, 212, 4) X(HostSetLayerImage, 216, 4)                           \
  X(HostGetLayerMask, 220, 4) X(HostSetLayerMask, 224, 4) X(HostGetWorkAreaLayerMask, 228, 4)                       \
  X(HostSetWorkAreaLayerMask, 232, 4) X(HostSetPreviewMode, 236, 4) X(HostGetImageKind, 240, 4)                     \
  X(HostGetLayerOffset, 244, 4)

// Checks the doubling at build time: HostBeginBusy at 48 must lie at 56, and HostGetLayerOffset at
// 244 at 56 + 2 * 196 = 448.
#define HOST_CHECK_SLOT(Name, Offset32, Level) \
  static_assert(offsetof(THostInterface, Name) == 56 + 2 * ((Offset32) - 48), #Name);
// A field added, removed or moved in THostInterface without the list above stops the build here,
// before a plug-in could call the wrong function.
HOST_SLOTS(HOST_CHECK_SLOT)
#undef HOST_CHECK_SLOT
#define HOST_COUNT_SLOT(Name, Offset32, Level) +1
static_assert(0 HOST_SLOTS(HOST_COUNT_SLOT) == 49, "27 + 5 + 7 + 10 host functions");
#undef HOST_COUNT_SLOT
// The list jumps from 200 to 208. The slot at 204 between them is Reserved: 56 + 2 * 156 = 368.
static_assert(offsetof(THostInterface, Reserved) == 368);
// Plug-ins read these values at fixed places, so their offsets are pinned as well as those of the
// functions.
static_assert(offsetof(THostInterface, MainWindow) == 0 && offsetof(THostInterface, ImageOpen) == 8 &&
              offsetof(THostInterface, SelectionShown) == 12 && offsetof(THostInterface, WorkArea) == 16 &&
              offsetof(THostInterface, ImageBounds) == 32 && offsetof(THostInterface, ThemesEnabled) == 48);
// The last slot starts at 448 and takes 8 bytes, which makes 456.
static_assert(sizeof(THostInterface) == 456 && sizeof(THostBitmap) == 56);
static_assert(offsetof(THostBitmap, Size) == 0 && offsetof(THostBitmap, Width) == 4 &&
              offsetof(THostBitmap, Height) == 8 && offsetof(THostBitmap, RowBytes) == 12 &&
              offsetof(THostBitmap, Stride) == 16 && offsetof(THostBitmap, BytesPerPixel) == 20 &&
              offsetof(THostBitmap, ImageSize) == 24 && offsetof(THostBitmap, Row) == 32 &&
              offsetof(THostBitmap, Bitmap) == 40 && offsetof(THostBitmap, Handle) == 48);

THostRect HostRect(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

}  // namespace

// The values written here show the state at the time of the call and do not follow later changes.
// Slots above Level are left as the caller set them.
void FillHostInterface(THostInterface* Record, int Level) {
  if (!Record) return;
  // A level out of range is brought to the nearest known one: 0 counts as 1 and 9 as 4.
  Level = std::clamp(Level, 1, 4);
  QWidget* M = MainWindow();
  Record->MainWindow = M ? uint64_t(M->effectiveWinId()) : 0;
  TMyImageLayered* D = Doc();
  TLayerItem* Back = Background();
  Record->ImageOpen = D ? -1 : 0;
  Record->SelectionShown = ShownSelection() ? -1 : 0;
  Record->WorkArea = HostRect(D ? WorkArea() : TRect());
  Record->ImageBounds = HostRect(Back ? Whole(Back->Image) : TRect());
  Record->ThemesEnabled = -1;
// Works only because each field of the record has the same name as its function.
#define HOST_FILL_SLOT(Name, Offset32, SlotLevel) \
  if ((SlotLevel) <= Level) Record->Name = &Name;
  HOST_SLOTS(HOST_FILL_SLOT)
#undef HOST_FILL_SLOT
}

void SetPluginWindowMode(int Mode) {
  try {
    TDialogHost* H = CurrentDialogHost();
    if (!H) return;
    // All three roles are cleared first, so at most one is set afterwards and a mode other than 0,
    // 1 or 2 leaves none.
    H->SetAttachedDialog(nullptr);
    H->SetActiveToolDialog(nullptr);
    H->SetModalLikeDialog(nullptr);
    // Without an image only the modal mode is available, whatever the plug-in asked for.
    if (!Doc()) Mode = 0;
    QWidget* M = H->MainWindow();
    if (Mode == 0) H->SetModalLikeDialog(M);
    if (Mode == 1) H->SetActiveToolDialog(M);
    if (Mode == 2) H->SetAttachedDialog(M);
  } catch (...) {
  }
}

QWidget* PluginWindow() { return Run ? Run->PluginWindow.data() : nullptr; }

// Only the pointer is kept, so S must outlive its use or be replaced, with null if need be.
void InstallPluginHostServices(TPluginHostServices* S) { Services = S; }
TPluginHostServices* CurrentPluginHostServices() { return Services; }

// Only the outermost object opens a run. One made while a run is active changes nothing, neither
// here nor in its destructor, and the first context stays in force.
TPluginRun::TPluginRun(TEditContext* Context, const TPluginUndo& Undo) : FOwns(!RunOwner) {
  if (!FOwns) return;
  RunOwner = std::make_unique<TRunState>(Context, Undo);
  Run = RunOwner.get();
}

TPluginRun::~TPluginRun() {
  if (!FOwns) return;
  // Cleared first, so that a host function called while the rest is torn down finds no run and
  // refuses.
  Run = nullptr;
  std::unique_ptr<TRunState> Ending = std::move(RunOwner);
  // The plug-in owns its bitmaps only for the run.
  HostBitmaps.clear();
  // The state was moved into Ending to keep this pointer readable up to here, while RunOwner is
  // already free for the next run.
  if (Ending->HiddenMainWindow) Ending->HiddenMainWindow->show();
}

// The result is meant for TPluginRun: Opened lets RunItem use the history's current item, and Kind
// decides whether size and key colour may change.
TPluginUndo BeginPluginUndo(TEditContext& Context, TUndoKind Kind, const std::string& Name) {
  BeginUndoableAction(Context, Kind, Name);
  return TPluginUndo{true, Kind};
}
