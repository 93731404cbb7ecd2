/*
 * Builds the command rows behind the filter bar's buttons and the Filter menu's textures, scan
 * lines and dialog openers. A quick adjustment row is a wrapper: it either takes back its
 * partner's step or runs a private pixel row, and the toggle flag together with the name of the
 * current undo item links the two clicks. Flips and turns are forwarded to the menu row that suits
 * the active layer. Textures and scan lines change W.Picture inside W.R directly. Wrappers and
 * openers set W.Stop when they could not do their work.
 */
#include "filters/commands/FilterBarCommands.h"

#include <QAction>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelectionEdit.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/CellDialogs.h"
#include "filters/dialogs/CellFilters.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/dialogs/MaskDialogs.h"
#include "filters/dialogs/ShadowDialogs.h"
#include "platform/qt/Controls.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/Paste24.h"
#include "widgets/DialogHost.h"

namespace {

// --- quick adjustments ---

// One quick adjustment button and its built-in hint.
struct TQuickAdjustButton {
  const char* Name;  // "BtnLumPlus"
  const char* Hint;  // "Luminosité (+)", as the untranslated menus give it
};

// In pairs, minus then plus: a button's partner is the other of its pair.
constexpr TQuickAdjustButton Buttons[] = {
    {"BtnLumMoins", "Luminosité (-)"},       {"BtnLumPlus", "Luminosité (+)"},
    {"BtnColMoins", "Saturation (-)"},       {"BtnColPlus", "Saturation (+)"},
    {"BtnCtrMoins", "Contraste (-)"},        {"BtnCtrPlus", "Contraste (+)"},
    {"BtnGamMoins", "Correction gamma (-)"}, {"BtnGamPlus", "Correction gamma (+)"},
};

// The index comes from the address, so Button must be a reference into Buttons and not a copy.
// Flipping the lowest bit swaps the pair: BtnColPlus is 3, and 3 ^ 1 = 2 is BtnColMoins.
const TQuickAdjustButton& PartnerOf(const TQuickAdjustButton& Button) { return Buttons[(&Button - Buttons) ^ 1]; }

// The hint the button shows now (it names its undo item); the built-in one
// without a main window or before the menus were translated.
std::string QuickAdjustHint(const TQuickAdjustButton& Button);
// A click on Button takes its partner's last step back instead of adjusting:
// the toggle flag is set, the current undo item is the active layer's and is
// named after the partner's hint.
bool IsQuickAdjustToggle(const TEditContext& Ctx, const TQuickAdjustButton& Button);

// Index is the position in Buttons, even for minus and odd for plus, so reordering that table
// changes what the buttons do. The two steps of a pair need not cancel out: gamma 0.8 followed by
// 1.2 leaves 0.96, not 1. That is why QuickAdjust takes a step back rather than applying the
// opposite one.
template <int Index>
void Adjust(const TBitmap& Source, TBitmap& Picture, TRect R) {
  if constexpr (Index == 0) Brightness24(Source, Picture, -8, R);
  else if constexpr (Index == 1) Brightness24(Source, Picture, 8, R);
  else if constexpr (Index == 2) Saturation24(Source, Picture, -20, R);
  else if constexpr (Index == 3) Saturation24(Source, Picture, 20, R);
  else if constexpr (Index == 4) Contrast24(Source, Picture, -10, R);
  else if constexpr (Index == 5) Contrast24(Source, Picture, 10, R);
  else if constexpr (Index == 6) Gamma24(Source, Picture, 0.8, R);
  else Gamma24(Source, Picture, 1.2, R);
}

void Repaint(TEditContext& Ctx) {
  if (!Ctx.Window) return;
  Ctx.Window->InvalidateImage();
  Ctx.Window->AfterCommandRefresh();
}

// Source and target are passed separately because a whole-layer run fills a new picture; the old
// pixels must be read from W.Source(), not from W.Picture.
template <int Index>
void AdjustWork(TCommandWork& W) { Adjust<Index>(W.Source(), W.Picture, W.R); }

using N = TCommandNaming;
constexpr TCommandRule Pixel = PixelCommandsAvailable;

// The adjustment itself takes the pixel road (per pixel: over the whole
// layer it fills a new picture and keeps the old one for undo without a copy),
// not remembered for Repeat: a second click of the pair is a step back.
template <int Index>
constexpr TCommand StepRow() {
  // The guard is off here because this row runs inside the one from QuickRow, which has it on.
  TCommand Row{Buttons[Index].Name, Buttons[Index].Hint, nullptr, N::Item, nullptr, false, ukImage,
               AdjustWork<Index>, Pixel, TCommandRoad::Pixels, nullptr, -1};
  Row.PerPixel = true;
  return Row;
}
// These rows stay out of Rows: they carry the same names as the QuickRow entries and are reached
// through QuickAdjust, which picks them by the same index.
const TCommand Steps[] = {StepRow<0>(), StepRow<1>(), StepRow<2>(), StepRow<3>(),
                          StepRow<4>(), StepRow<5>(), StepRow<6>(), StepRow<7>()};

template <int Index>
void QuickAdjust(TCommandWork& W) {
  const TQuickAdjustButton& B = Buttons[Index];
  TEditContext& Ctx = W.Ctx;
  // After a click on plus, the current undo item is named "Luminosité (+)". A click on minus then
  // finds its partner's name there and cancels that step, which brings back the earlier pixels
  // instead of darkening the brightened ones.
  if (IsQuickAdjustToggle(Ctx, B)) {
    Ctx.History.DeleteRedoItems();
    CancelCommand(Ctx, true);
    Repaint(Ctx);
    return;
  }
  TCommandOrigin Named;
  // The undo item gets the hint as its name, and IsQuickAdjustToggle later compares against the
  // same function's result. A name from another source would stop the partner's click from being
  // recognised.
  Named.Caption = QuickAdjustHint(B);
  // The flag is set only after a step that ran; a refused one stops the command and leaves the
  // flag alone.
  if (RunCommand(Ctx, Steps[Index], Named))
    SetQuickAdjustToggle(true);
  else
    W.Stop = true;
}

// --- flips and turns ---

struct TTurn {
  const char* ImageItem;  // the Image menu's background item
  const char* ImageMenu;  // its sub-menu, which names the step
  const char* ImageCaption;
  const char* LayerItem;  // the Layer menu's item
};
// The order is tied to the code below: TurnLayer switches on the index, and TurnButton treats 2
// and above as quarter turns. Entry 0, "Symétrie verticale", flips top to bottom although its item
// names say Horiz.
constexpr TTurn Turns[] = {
    {"MenuImageSymHoriz1", "MenuImageSymHoriz", "Symétrie verticale", "MenuCalqueSymHoriz"},
    {"MenuImageSymVerti1", "MenuImageSymVerti", "Symétrie horizontale", "MenuCalqueSymVert"},
    {"MenuImageRot90_1", "MenuImageRot90", "Rotation 90° horaire", "MenuCalque90h"},
    {"MenuImageRot270_1", "MenuImageRot270", "Rotation 90° antihoraire", "MenuCalque90a"},
};

bool BackgroundActive(const TEditContext& Ctx) { return Ctx.Document.ActiveIndex == 0 && Ctx.Layer(); }

void TurnLayer(TLayerItem& L, int Index) {
  switch (Index) {
    case 0: L.FlipTopBottom(); break;
    case 1: L.MirrorLeftRight(); break;
    case 2: L.Rotate90Clockwise(); break;
    default: L.Rotate90Anticlockwise(); break;
  }
}

// The background goes to the Image menu's row; while that has none, the
// background alone is turned here, the canvas following it.
template <int Index>
void TurnButton(TCommandWork& W) {
  const TTurn& T = Turns[Index];
  TEditContext& Ctx = W.Ctx;
  // Any layer but the background is turned by the Layer menu's row, which does its own work; a
  // missing or refused row stops this command.
  if (!BackgroundActive(Ctx)) {
    const TCommand* Row = FindCommand(T.LayerItem);
    W.Stop = !Row || !RunCommand(Ctx, *Row);
    return;
  }
  if (const TCommand* Row = FindCommand(T.ImageItem)) {
    W.Stop = !RunCommand(Ctx, *Row);
    return;
  }
  // The undo item must be opened before the pixels move, since it has to keep the layer as it was.
  BeginUndoableAction(Ctx, ukLayerWhole, MenuItemCaption(T.ImageMenu, T.ImageCaption));
  TurnLayer(W.Layer, Index);
  // A quarter turn swaps the sides, so a 400 x 300 background becomes 300 x 400 and the document's
  // size has to follow. Flips keep the size, which is why the window is reset for indexes 2 and 3
  // alone.
  Ctx.Document.SyncPictureSize();
  if (Ctx.Window && Index >= 2) Ctx.Window->ResetAfterImageChange();
  Repaint(Ctx);
}

// Follows the same choice as TurnButton, so the button is offered under the conditions of the row
// it would run. The two must be changed together.
template <int Index>
bool TurnAvailable(const TEditContext& Ctx) {
  if (!BackgroundActive(Ctx)) {
    const TCommand* Row = FindCommand(Turns[Index].LayerItem);
    return Row && CommandAvailable(*Row, Ctx);
  }
  if (const TCommand* Row = FindCommand(Turns[Index].ImageItem)) return CommandAvailable(*Row, Ctx);
  // Layer() can be dereferenced here because BackgroundActive has already found it non-null.
  const TLayerItem& L = *Ctx.Layer();
  return L.Kind == lkBitmap && L.Visible && !L.Locked;
}

// --- textures and scan lines ---

const TKernel3x3& TextureKernel = KernelEmboss;  // (0 1 0) (1 1 -1) (0 -1 0)

// The texture goes on first so that the kernel also gives relief to the texture; the other way
// round, it would lie flat on an embossed picture. The kernel's weights add up to 1 (three times
// 1, twice -1), so even areas keep their level.
void Crackle(TCommandWork& W) {
  ApplyResourceTexture(W.Picture, "TXT3", W.R, false, 12);
  ApplyKernel3x3(W.Picture, TextureKernel, 77, W.R);
}
void FineMesh(TCommandWork& W) { ApplyResourceTexture(W.Picture, "TXT5", W.R, true, 22); }
void WideMesh(TCommandWork& W) { ApplyResourceTexture(W.Picture, "TXT6", W.R, true, 22); }
// Both textures are laid before the kernel runs, so one pass embosses them together with the
// picture.
void OldCanvas(TCommandWork& W) {
  ApplyResourceTexture(W.Picture, "TXT5", W.R, true, 17);
  ApplyResourceTexture(W.Picture, "TXT8", W.R, false, 15);
  ApplyKernel3x3(W.Picture, TextureKernel, 77, W.R);
}
void Sandstone(TCommandWork& W) {
  ApplyResourceTexture(W.Picture, "TXT1", W.R, false, 10);
  ApplyKernel3x3(W.Picture, TextureKernel, 100, W.R);
}
// A softer Sandstone: the full effect is made first, then the pixels from before the command are
// pasted over it at partial opacity. W.Before must therefore still hold the untouched picture at
// that point.
void GrainPaper(TCommandWork& W) {
  Sandstone(W);
  PasteRegionOpacity24(W.Before, W.R, W.Picture, W.R.Left, W.R.Top, W.R, 77);
}
void Zebra(TCommandWork& W) { ApplyResourceTexture(W.Picture, "TXT2", W.R, false, 12); }
// The 2 x 2 pattern is a checkerboard with black at (0,0) and (1,1). White is passed as the key
// colour, so the black cells are the ones laid on the picture, one pixel in two.
void EveryOtherPixel(TCommandWork& W) {
  TBitmap Pattern;
  Pattern.SetPixelFormat(pf24bit);
  Pattern.SetSize(2, 2);
  Pattern.SetPixel(0, 0, clBlack);
  Pattern.SetPixel(1, 0, clWhite);
  Pattern.SetPixel(0, 1, clWhite);
  Pattern.SetPixel(1, 1, clBlack);
  FillPatternKeyColor24(Pattern, W.Picture, 0, 0, W.R, 55, clWhite, 0);
}
void Grid(TCommandWork& W) { ApplyResourceTexture(W.Picture, "TXT7", W.R, false, 33); }
void Zigzag(TCommandWork& W) { ApplyResourceTexture(W.Picture, "TXT4", W.R, false, 33); }
// The colour is a template argument so that ScanLines<clBlack> and ScanLines<clWhite> are plain
// functions a row can point at.
template <TColor Colour>
void ScanLines(TCommandWork& W) { TintHorizontalLines24(W.Picture, 1, 1, Colour, 40, W.R); }

// --- dialog openers ---

TUndoKind PaintKind(const TDialogFilter&) { return ukImageMaskPaint; }

// With no selection shown, the layer's (or, for the 3-D contour on the
// background, the whole canvas) is selected first; still none: nothing opens.
bool SelectionFirst(TEditContext& Ctx, bool WholeCanvasOnBackground) {
  if (!Ctx.SelectionShown()) {
    if (!BackgroundActive(Ctx))
      SelectActiveLayer(Ctx);
    else if (WholeCanvasOnBackground)
      SelectWholeCanvas(Ctx);
  }
  // Asked again rather than assumed, because selecting may have given nothing. On the background
  // without the whole-canvas option nothing was tried, and this returns false.
  return Ctx.SelectionShown();
}

void OpenProgressiveContour(TCommandWork& W) {
  if (!SelectionFirst(W.Ctx, false)) {
    W.Stop = true;
    return;
  }
  // The undo kind given here is the one PaintKind reports for the row; keep the two the same.
  OpenDeclaredDialog<TProgCtrForm>(ProgCtrFilter, ukImageMaskPaint);
}
void OpenBorder3D(TCommandWork& W) {
  // Unlike the progressive contour, this one also opens on a background without a selection, as
  // the whole canvas is then selected.
  if (!SelectionFirst(W.Ctx, true)) {
    W.Stop = true;
    return;
  }
  OpenDeclaredDialog<TBorder3DForm>(Border3DFilter, ukImage);
}

constexpr auto L = TCommandRoad::Layers;
constexpr auto D = TCommandRoad::Dialog;

template <int Index>
constexpr TCommand QuickRow() {
  // The road is Layers and not Pixels because the wrapper changes no pixels itself; the nested row
  // from Steps does that and names its own undo item.
  return {Buttons[Index].Name, Buttons[Index].Hint, nullptr, N::Item, nullptr, true, ukImage, QuickAdjust<Index>,
          Pixel, L, nullptr, -1};
}
// The button's name is a parameter because Turns holds menu items only; the caption is shared with
// the Image menu's entry.
template <int Index>
constexpr TCommand TurnRow(const char* Button) {
  return {Button, Turns[Index].ImageCaption, nullptr, N::Item, nullptr, true, ukLayerWhole, TurnButton<Index>,
          TurnAvailable<Index>, L, nullptr, -1};
}
// With a null Run the row keeps the opener DialogRow gave it. The two contour dialogs pass their
// own, which makes sure of a selection first.
template <class TForm, const TDialogFilter& Filter, TUndoKind (*Kind)(const TDialogFilter&)>
TCommand OpenerRow(TCommandRun Run) {
  TCommand Row = DialogRow<TForm, Filter, Kind>();
  if (Run) Row.Run = Run;
  return Row;
}

// The turn buttons are not listed in Turns order: BtnSymVert uses entry 1 and BtnSymHorz entry 0,
// so the template index decides the action, not the position here.
const TCommand Rows[] = {
    QuickRow<0>(), QuickRow<1>(), QuickRow<2>(), QuickRow<3>(),
    QuickRow<4>(), QuickRow<5>(), QuickRow<6>(), QuickRow<7>(),
    TurnRow<1>("BtnSymVert"), TurnRow<0>("BtnSymHorz"), TurnRow<3>("BtnRotation90a"), TurnRow<2>("BtnRotation90h"),
    {"MenuTextureCraquelure", "Craquelure", "Texture", N::Item, nullptr, false, ukImage, Crackle, Pixel},
    {"MenuTextureMaillageFin", "Maillage fin", "Texture", N::Item, nullptr, false, ukImage, FineMesh, Pixel},
    {"MenuTextureMailleLarge", "Maillage large", "Texture", N::Item, nullptr, false, ukImage, WideMesh, Pixel},
    {"MenuTextureToile", "Vieille toile", "Texture", N::Item, nullptr, false, ukImage, OldCanvas, Pixel},
    {"MenuTexturePapier", "Papier à grain ", "Texture", N::Item, nullptr, false, ukImage, GrainPaper, Pixel},
    {"MenuTextureZebre", "Peau de zèbre", "Texture", N::Item, nullptr, false, ukImage, Zebra, Pixel},
    {"MenuTexture12", "1 pixel sur 2", "Texture", N::Item, nullptr, false, ukImage, EveryOtherPixel, Pixel},
    {"MenuTextureGres", "Grès", "Texture", N::Item, nullptr, false, ukImage, Sandstone, Pixel},
    {"MenuTextureGrille", "Grille", "Texture", N::Item, nullptr, false, ukImage, Grid, Pixel},
    {"MenuTextureZigzag", "Zigzag", "Texture", N::Item, nullptr, false, ukImage, Zigzag, Pixel},
    {"MenuTextureAutre", "Autre...", "Texture", N::Parent, nullptr, false, ukImage,
     [](TCommandWork&) { OpenTextureDialog(); }, Pixel, D},
    {"MenuLignes1", "Lignes noires", "Lignes de balayage", N::Parent, nullptr, false, ukImage, ScanLines<clBlack>,
     Pixel},
    {"MenuLignes2", "Lignes blanches", "Lignes de balayage", N::Parent, nullptr, false, ukImage, ScanLines<clWhite>,
     Pixel},
    OpenerRow<TProgCtrForm, ProgCtrFilter, PaintKind>(OpenProgressiveContour),
    OpenerRow<TShadowForm, ShadowFilter, PaintKind>(nullptr),
    OpenerRow<TBorder3DForm, Border3DFilter, ImageUndoKind>(OpenBorder3D),
    OpenerRow<TFrameForm, FrameFilter, CellDialogUndoKind>(nullptr),
    OpenerRow<TSlideForm, SlideFilter, CellDialogUndoKind>(nullptr),
    OpenerRow<TButton3DForm, Button3DFilter, CellDialogUndoKind>(nullptr),
    OpenerRow<TFrame3DForm, Frame3DFilter, CellDialogUndoKind>(nullptr),
};

std::string QuickAdjustHint(const TQuickAdjustButton& Button) {
  // Each step of the search may come up empty (no host, no main window, no such action, a blank
  // tooltip), and all of these fall through to the built-in hint.
  if (TDialogHost* Host = CurrentDialogHost())
    if (QWidget* Main = Host->MainWindow())
      if (const QAction* A = Main->findChild<QAction*>(QStr(Button.Name)))
        if (!A->toolTip().isEmpty()) return StdStr(A->toolTip());
  return Button.Hint;
}

bool IsQuickAdjustToggle(const TEditContext& Ctx, const TQuickAdjustButton& Button) {
  if (!QuickAdjustToggle()) return false;
  // The cast gives null both for an empty history and for an item of another type, and the next
  // line turns either into a plain adjustment. The layer is compared too, so a step made on one
  // layer is not taken back by a click made on another.
  const auto* Item = dynamic_cast<const TUndoLayerItem*>(Ctx.History.GetCurrentItem());
  if (!Item || !Ctx.Layer() || Item->GetLayer() != Ctx.Layer()) return false;
  return Item->Name == QuickAdjustHint(PartnerOf(Button));
}

}  // namespace

// Rows lives as long as the program, so the span stays valid for its callers.
std::span<const TCommand> FilterBarCommands() { return Rows; }

void InstallFilterBarCommands() { AddCommands(Rows); }
