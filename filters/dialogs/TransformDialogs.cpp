/*
 * Four dialogs that twirl, distort, rotate and skew a picture, with the undoable transformations
 * behind them. Twirl and trapeze run on the current layer through a command that gets its values
 * from the form; rotation and skew change the canvas and share one road over the background, its
 * mask and, if asked, the upper layers. Each form previews on a reduced copy that is built after
 * it shows and dropped when it hides. On OK, a form with something to apply closes first, then
 * takes the active edit context afresh and runs the transformation.
 */
#include "filters/dialogs/TransformDialogs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Rotation24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgEx.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr TSamplingMode smNearest = 0, smBilinear = 1, smBicubic = 2, smMitchell = 3;

// The item names and captions are shared by the menu rows, the apply commands and the dialog
// titles, so each is spelled once.
const char* const TwirlItem = "MenuFiltreSpirale";
const char* const TwirlCaption = "Spirale...";
const char* const TrapezeItem = "MenuFiltreTapeze";
const char* const TrapezeCaption = "Trapèze / Perspective...";
const char* const SkewItem = "MenuImageIncliner";
const char* const SkewCaption = "Incliner...";

bool HasMask(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  return L && !L->Mask.Empty();
}

// Layer 0 is the background. The result is null for a document without layers, so a caller must
// test the layer count before it dereferences.
const TLayerItem* Background(const TMyImageLayered& Doc) {
  return Doc.Layers.GetCount() > 0 ? &Doc.Layers.GetItem(0) : nullptr;
}

bool KeysColour(const TMyImageLayered& Doc) {
  const TLayerItem* B = Background(Doc);
  return B && B->Image.Transparent();
}

void TwirlWork(TCommandWork& Work) {
  // Amount counts in halves: 9 gives 4.5, or -4.5 anti-clockwise. TTwirlForm::Angle does the same
  // sum for the preview, so the two must change together.
  const double A = Work.Values.Get("Amount") / 2.0;
  TwirlLayer(Work.Ctx, Work.Values.Flag("AntiClockwise") ? -A : A, TColor(Work.Values.Color("Colour")));
}

// F is ordered left, top, right, bottom, and a factor of 1 leaves its side alone. Edges of 150 and
// 80 give {1, 1.5, 1, 0.8} on the horizontal axis and {1.5, 1, 0.8, 1} on the vertical one. The
// command and the preview both come through here.
void TrapezeFactors(int Edge1, int Edge2, bool Vertical, double F[4]) {
  F[0] = F[2] = F[1] = F[3] = 1;
  if (Vertical) {
    F[0] = Edge1 / 100.0;
    F[2] = Edge2 / 100.0;
  } else {
    F[1] = Edge1 / 100.0;
    F[3] = Edge2 / 100.0;
  }
}

void TrapezeWork(TCommandWork& Work) {
  double F[4];
  TrapezeFactors(Work.Values.Get("Edge1"), Work.Values.Get("Edge2"), Work.Values.Flag("Vertical"), F);
  TrapezeLayer(Work.Ctx, F[0], F[1], F[2], F[3], TColor(Work.Values.Color("Colour")));
}

// The canvas the transformation makes, checked before any undo item opens.
void CheckCanvas(int W, int H) {
  // Zero and negative sides are refused in the same way as sides that are too large.
  if (W > MaxCanvasSide || H > MaxCanvasSide || W <= 0 || H <= 0) throw EOutOfMemory("Out of memory");
}

// The road the two canvas transformations share: busy, the kind 1 item,
// the upper layers' snapshots, the mask and the background, the layers.
template <class FMask, class FImage, class FLayers>
void TransformCanvas(TEditContext& Ctx, const std::string& Name, bool AllLayers, FMask Mask, FImage Image,
                     FLayers Layers) {
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  // The item just begun is read back from the history to take the upper layers' snapshots, which
  // must be stored before a layer changes.
  auto* Item = dynamic_cast<TUndoAllLayers*>(Ctx.History.GetCurrentItem());
  try {
    if (AllLayers && Item) Item->AddLayerSnapshots();
    TLayerItem& B = Ctx.Document.Layers.GetItem(0);
    // The layer step needs the old canvas size, and by the time it runs the background already has
    // the new one, so the size is kept here.
    const int OldW = B.Image.Width(), OldH = B.Image.Height();
    TProgressPasses Passes;
    // One share of the progress for the image, one more for a mask and one more for the upper
    // layers: a masked background with all layers makes 3. A step added below needs its share
    // here.
    const int Count = (B.Mask.Empty() ? 1 : 2) + (AllLayers ? 1 : 0);
    Passes.Split(Count);
    if (!B.Mask.Empty()) Mask(B.Mask);
    // The mask is transformed in place, but the image is computed from its state before the
    // command into the live bitmap.
    Image(Ctx.BeforeImage(), B.Image);
    Ctx.Document.SyncPictureSize();
    if (AllLayers) {
      KeepProgressStartTime(true);
      Layers(OldW, OldH);
      KeepProgressStartTime(false);
    }
  } catch (...) {
    // A failure in a step cancels the whole command, then goes on to the caller, which can report
    // it. The window refresh below is reached on success alone.
    CancelCommand(Ctx, true);
    throw;
  }
  // A context without a window is allowed: the document still changes, and only the refresh is
  // left out.
  if (Ctx.Window) {
    Ctx.Window->ResetAfterImageChange();
    Ctx.Window->AfterCommandRefresh();
  }
}

}  // namespace

// ---- the transformations -----------------------------------------------------------

// On a masked layer the uncovered area turns transparent and takes the
// colours of its neighbours, so a later unmasking shows no white fringe:
// the mask first, then a nearest pass whose white holes are filled from
// their neighbours, then the smooth pass over what it reaches.
void TransformThroughMask(TEditContext& Ctx, TColor Colour, TSamplingMode Smooth, const TLayerTransform& Transform) {
  TLayerItem* L = Ctx.Layer();
  if (!L) return;
  const TRect W = Ctx.WorkRect();
  if (L->Mask.Empty()) {
    // Without a mask one pass does it, and the uncovered area takes the caller's colour. The
    // masked road below never uses that colour, which is why the dialogs can disable the control
    // for a masked layer.
    Transform(Ctx.BeforeImage(), L->Image, Colour, Smooth);
    return;
  }
  TProgressPasses Passes(3);
  Transform(Ctx.BeforeMask(), L->Mask, clWhite, smBilinear);
  // Nearest sampling copies whole colours. A smoothing mode would mix the white into the edges,
  // and those shades would no longer match the key colour that the next step looks for.
  Transform(Ctx.BeforeImage(), L->Image, clWhite, smNearest);
  FillKeyColorFromNeighbours(L->Image, 1, clWhite, W);
  // This pass reads the image from before the command again, not the filled one, so the picture is
  // resampled once only. With clNone the neighbours' colours stay where the pass does not reach.
  Transform(Ctx.BeforeImage(), L->Image, clNone, Smooth);
}

// The work rect is read once and used for the mask and the picture passes alike, so the two stay
// aligned.
void TwirlLayer(TEditContext& Ctx, double Angle, TColor Colour) {
  const TRect W = Ctx.WorkRect();
  TransformThroughMask(Ctx, Colour, smMitchell, [&](const TBitmap& S, TBitmap& T, TColor C, TSamplingMode M) {
    TransformTwirl(S, T, C, Angle, W, M);
  });
}

void TrapezeLayer(TEditContext& Ctx, double Left, double Top, double Right, double Bottom, TColor Colour) {
  const TRect W = Ctx.WorkRect();
  TransformThroughMask(Ctx, Colour, smBicubic, [&](const TBitmap& S, TBitmap& T, TColor C, TSamplingMode M) {
    TransformTrapeze(S, T, C, Left, Top, Right, Bottom, W, M);
  });
}

void RotateImage(TEditContext& Ctx, const std::string& Name, double Angle, bool Enlarge, TColor Colour, bool Smooth,
                 bool AllLayers) {
  // Leaving here, before the undo item is begun, keeps a rotation by nothing out of the history.
  if (Angle == 0 || Ctx.Document.Layers.GetCount() == 0) return;
  const TBitmap& Old = Ctx.Document.Layers.GetItem(0).Image;
  // Without Enlarge the canvas keeps its size, so W and H start from the old sides and RotatedSize
  // replaces them only when the canvas may grow.
  int W = Old.Width(), H = Old.Height();
  if (Enlarge) RotatedSize(Old.Width(), Old.Height(), Angle, W, H);
  CheckCanvas(W, H);
  // The mask is filled with white, which masks out the corners that the rotation uncovers, while
  // the image takes the chosen colour there.
  TransformCanvas(
      Ctx, Name, AllLayers,
      [&](TBitmap& Mask) { RotateBitmap(Mask, Enlarge, clWhite, Angle, SamplingModeBilinear(Smooth)); },
      [&](const TBitmap& Before, TBitmap& Image) {
        RotateBitmapTo(Before, Image, Enlarge, Angle, Colour, SamplingModeBicubic(Smooth));
      },
      [&](int OldW, int OldH) { RotateAllLayers(Ctx, OldW, OldH, Angle); });
}

void SkewImage(TEditContext& Ctx, const std::string& Name, double Horizontal, double Vertical, TColor Colour,
               bool Smooth, bool AllLayers) {
  // One factor may be 0, and the dialog sends just one at a time. Only two zeros mean that there
  // is nothing to do.
  if ((Horizontal == 0 && Vertical == 0) || Ctx.Document.Layers.GetCount() == 0) return;
  const TBitmap& Old = Ctx.Document.Layers.GetItem(0).Image;
  int W = 0, H = 0;
  // A false result means that there is no usable size, and it is reported like a canvas that is
  // too large.
  if (!SkewedSize(Old.Width(), Old.Height(), Horizontal, Vertical, W, H)) throw EOutOfMemory("Out of memory");
  CheckCanvas(W, H);
  TransformCanvas(
      Ctx, Name, AllLayers,
      [&](TBitmap& Mask) { TransformSkew(Mask, clWhite, SamplingModeBilinear(Smooth), Horizontal, Vertical); },
      [&](const TBitmap& Before, TBitmap& Image) {
        TransformSkewTo(Before, Image, Colour, Horizontal, Vertical, SamplingModeBicubic(Smooth));
      },
      [&](int OldW, int OldH) { SkewAllLayers(Ctx, OldW, OldH, Horizontal, Vertical); });
}

// ---- parameter records and commands --------------------------------------------------

const TFilterParams& TwirlParams() {
  // These names are the keys that TTwirlForm::Values sets and TwirlWork reads. The range 1 to 96
  // and the start value 8 repeat those of the form's track bar.
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {MainTrackBarParam("Amount", 1, 96, 8, "Quantité : %d", 4, 4),
                RadioButtonParam("AntiClockwise", "Sens anti-horaire", false, 8), ColorParam("Colour", 0xFFFFFF, 8)};
    return R;
  }();
  return P;
}

// The edges are percentages, and 100 leaves an edge as it is. Names and ranges must agree with
// TTrapezForm, its Values and TrapezeWork.
const TFilterParams& TrapezeParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {TrackBarParam("Edge1", 10, 200, 100, 8, 3, 10), TrackBarParam("Edge2", 10, 200, 100, 8, 3, 10),
                RadioButtonParam("Vertical", "Axe vertical", false, 8), ColorParam("Colour", 0xFFFFFF, 8)};
    return R;
  }();
  return P;
}

// This command does the pixels with values already chosen. The row of the same item in Rows, at
// the end, only opens the dialog, and the dialog's OK then runs this one.
const TCommand& TwirlApplyCommand() {
  static const TCommand C{TwirlItem, TwirlCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask,
                          TwirlWork, PixelCommandsAvailable, TCommandRoad::Pixels, TwirlParams};
  return C;
}

const TCommand& TrapezeApplyCommand() {
  static const TCommand C{TrapezeItem, TrapezeCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask,
                          TrapezeWork, PixelCommandsAvailable, TCommandRoad::Pixels, TrapezeParams};
  return C;
}

// ---- the shared preview --------------------------------------------------------------

TThumbnailPreviewForm::TThumbnailPreviewForm(const char* Name, QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName(Name);
  LblFond = new TLabel(this, "Label1");
  LblFond->SetCaption("Fond :");
  ColorEdit = new TColorEdit(this, "ColorEdit");
  ColorEdit->SetColor(clWhite);
  ColorEdit->SetCustomText("Autres couleurs...");
  // The colour can change while the form is hidden or being shown; the tests in Redraw keep such a
  // change from drawing.
  ColorEdit->OnChange = [this] { Redraw(); };
  ImgApercu = new TImage(this, "ImgApercu");
  BOk = new TButton(this, "BOk");
  // The captions come from the language table, and the words here serve when its entry is empty.
  BOk->SetCaption(UiTextTable.GetTrBtnOk.empty() ? "Ok" : UiTextTable.GetTrBtnOk);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
}

void TThumbnailPreviewForm::PipetteColor(TColor Color) { ColorEdit->SetColor(Color); }

// Control handlers may fire before the form is ready, so a redraw needs a visible form, a finished
// DoShow and a source. AfterShow calls UpdatePreview directly and so does not depend on these
// tests.
void TThumbnailPreviewForm::Redraw() {
  if (isVisible() && !InDoShow() && !FSource.Empty()) UpdatePreview();
}

void TThumbnailPreviewForm::ColourEnabled(bool On) {
  ColorEdit->setEnabled(On);
  LblFond->setEnabled(On);
}

// The source is asked for at twice the image box, 314 by 314 for a box of 157, so the effect is
// computed on more detail than is shown, and ShowThumbnail brings the result down to the box.
void TThumbnailPreviewForm::SetPreviewSource(const TBitmap& Picture, const TBitmap* Mask) {
  MakePreviewSource(Picture, Mask, 2 * ImgApercu->width(), 2 * ImgApercu->height(), FSource);
}

void TThumbnailPreviewForm::BuildLayerPreviewSource(const TEditContext& Ctx) {
  // Cleared first, so that the selection of an earlier layer cannot be applied to this one. It
  // stays empty when nothing is selected, and KeepToSelection then does nothing.
  FSelection = TBitmap();
  const TLayerItem* L = Ctx.Layer();
  if (!L) {
    FSource = TBitmap();
    return;
  }
  // The source comes before the selection mask, because the mask is stretched to the source's size
  // and the two must match pixel for pixel.
  SetPreviewSource(L->Image, &L->Mask);
  if (IsSelectionActive(Ctx, false))
    if (std::unique_ptr<TBitmap> M = LayerSelectionMask(Ctx, true, false))
      StretchMaskNearest(*M, FSource.Width(), FSource.Height(), FSelection);
}

// The work rect is in layer pixels and has to follow the reduction: with a layer 3140 wide and a
// source 314 wide, an x of 1000 lands near 100. Without a layer the rect is empty.
TRect TThumbnailPreviewForm::PreviewWorkRect(const TEditContext& Ctx) const {
  const TLayerItem* L = Ctx.Layer();
  if (!L) return TRect();
  return ScaleRectToPreview(Ctx.WorkRect(), L->Image.Width(), L->Image.Height(), FSource);
}

// Pastes the unchanged source back over the result outside the selection. The result must have the
// size of the source, which holds for twirl and trapeze, as they start from a copy of it; rotation
// and skew can change the size and do not call this.
void TThumbnailPreviewForm::KeepToSelection(TBitmap& Result) const {
  // The mask is white (skipped) on the selection, black (pasted) outside.
  if (!FSelection.Empty())
    PasteRegionMasked24(FSource, GraphicRect(FSource), Result, 0, 0, GraphicRect(Result), &FSelection);
}

void TThumbnailPreviewForm::ShowThumbnail(const TBitmap& Result) {
  FResult = Result;
  // The thumbnail is made anew at the size of the box, so a result of another shape leaves nothing
  // of the former one around it.
  NewBitmap24(FThumbnail, ImgApercu->width(), ImgApercu->height(), clBtnFace);
  TRect Where;
  DrawFramedThumbnail(Result, FThumbnail, clWhite, 2, 4, clBtnFace, Where);
  ImgApercu->setPixmap(QPixmap::fromImage(BitmapToImage(FThumbnail)));
}

// Makes the form an event filter of the bar. While the bar moves only its label follows, and the
// costlier preview waits for the release of the mouse or the key.
void TThumbnailPreviewForm::RedrawOnRelease(TTrackBar* TrackBar) {
  TrackBar->setOrientation(Qt::Horizontal);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->installEventFilter(this);
}

bool TThumbnailPreviewForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  // A key held down makes Qt send a release for each repeat. Those are passed over, so that the
  // preview is drawn once, when the key really goes up.
  if ((Type == QEvent::MouseButtonRelease || Type == QEvent::KeyRelease) && qobject_cast<TTrackBar*>(Watched) &&
      !(Type == QEvent::KeyRelease && static_cast<QKeyEvent*>(Event)->isAutoRepeat())) {
    // The base filter goes first and its answer is returned unchanged, so the redraw does not
    // alter how the event travels on.
    const bool Done = TPipetteForm::eventFilter(Watched, Event);
    Redraw();
    return Done;
  }
  return TPipetteForm::eventFilter(Watched, Event);
}

// The dialogs are kept between uses, so the bitmaps are given up here rather than in a destructor.
// The empty source also stops Redraw until AfterShow has built a new one.
void TThumbnailPreviewForm::DoHide() {
  TPipetteForm::DoHide();
  FSource = TBitmap();
  FSelection = TBitmap();
  FResult = TBitmap();
  FThumbnail = TBitmap();
  ImgApercu->clear();
}

// ---- twirl --------------------------------------------------------------------------

TTwirlForm::TTwirlForm(QWidget* Parent) : TThumbnailPreviewForm("TwirlForm", Parent) {
  setWindowTitle("Spirale");
  SetClientSize(448, 184);
  SetBounds(LblFond, 16, 20, 40, 13);
  SetBounds(ColorEdit, 64, 16, 113, 21);
  RBHoraire = new TRadioButton(this, "RBHoraire");
  RBHoraire->setText("Sens horaire");
  RBHoraire->SetChecked(true);
  SetBounds(RBHoraire, 16, 52, 120, 17);
  RBAntiHoraire = new TRadioButton(this, "RBAntiHoraire");
  RBAntiHoraire->setText("Sens anti-horaire");
  SetBounds(RBAntiHoraire, 140, 52, 130, 17);
  LblPct = new TLabel(this, "LblPct");
  SetBounds(LblPct, 16, 84, 100, 13);
  TBN = new TTrackBar(this, "TBN");
  // Range and start value are those of Amount in TwirlParams.
  TBN->setRange(1, 96);
  TBN->setPageStep(4);
  TBN->setTickInterval(4);
  TBN->SetPosition(8);
  SetBounds(TBN, 10, 100, 266, 32);
  RedrawOnRelease(TBN);
  SetBounds(BOk, 104, 146, 75, 25);
  SetBounds(BAnnuler, 192, 146, 75, 25);
  SetBounds(ImgApercu, 283, 14, 157, 157);
  LblPct->SetCaption(FormatOr("Quantité : %d", {TBN->Position()}));
  TBN->OnChange = [this] { LblPct->SetCaption(FormatOr("Quantité : %d", {TBN->Position()})); };
  RBHoraire->OnClick = [this] { Redraw(); };
  RBAntiHoraire->OnClick = [this] { Redraw(); };
  BOk->OnClick = [this] { BOkClick(); };
  setWindowTitle(QStr(MenuItemCaption(TwirlItem, "Spirale")));
}

// Gives the preview the angle that TwirlWork derives from the same position and direction: 8 gives
// 4.0, or -4.0 anti-clockwise.
double TTwirlForm::Angle() const {
  const double A = TBN->Position() / 2.0;
  return RBAntiHoraire->Checked() ? -A : A;
}

TFilterValues TTwirlForm::Values() const {
  TFilterValues V(TwirlParams());
  V.Set("Amount", TBN->Position());
  V.Set("AntiClockwise", RBAntiHoraire->Checked());
  // Only the 24 colour bits are kept, so flag bits in the top byte of a colour do not get into the
  // value.
  V.Set("Colour", int(ColorEdit->Color() & 0xFFFFFF));
  return V;
}

void TTwirlForm::DoShow() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  // With a mask the uncovered area becomes transparent and the colour has no effect, so its
  // control is turned off. This is settled before the base shows the form. No context counts as no
  // mask.
  const bool Masked = Ctx && HasMask(*Ctx);
  ColourEnabled(!Masked);
  DialogMode = Masked ? 1 : 3;
  TThumbnailPreviewForm::DoShow();
}

void TTwirlForm::AfterShow() {
  LblPct->SetCaption(FormatOr("Quantité : %d", {TBN->Position()}));
  // The source is built anew each time the form shows, since hiding dropped it and the document
  // may have changed. It has to come before UpdatePreview, which returns at once on an empty
  // source.
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) BuildLayerPreviewSource(*Ctx);
  UpdatePreview();
}

void TTwirlForm::UpdatePreview() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || PreviewSource().Empty()) return;
  // White stands for the uncovered area when the background is transparent, whatever colour the
  // control holds.
  const TColor B = IsBackgroundTransparent(Ctx->Document) ? clWhite : ColorEdit->Color();
  // The target starts as a copy of the source, which gives it the size that KeepToSelection relies
  // on.
  TBitmap T(PreviewSource());
  // The preview makes do with bilinear sampling, while the applied twirl uses the Mitchell mode on
  // the full layer, so fine detail may differ.
  TransformTwirl(PreviewSource(), T, B, Angle(), PreviewWorkRect(*Ctx), smBilinear);
  KeepToSelection(T);
  ShowThumbnail(T);
}

void TTwirlForm::BOkClick() {
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  // The values come from the controls and not from the preview bitmaps, so they can still be read
  // after the form has closed.
  const TFilterValues V = Values();
  // Qt does not support exceptions that leave an event handler, so a failing command is caught and
  // reported here.
  try {
    RunCommand(*Ctx, TwirlApplyCommand(), {this, MenuItemText(TwirlItem, TwirlCaption), ""}, &V);
  } catch (...) {
    ReportCommandException();
  }
}

// ---- trapeze ------------------------------------------------------------------------

TTrapezForm::TTrapezForm(QWidget* Parent) : TThumbnailPreviewForm("TrapezForm", Parent) {
  setWindowTitle("Trapèze / Perspective");
  DialogFlags |= dfQuietTrackBars;
  SetClientSize(448, 200);
  Lbl1 = new TLabel(this, "Lbl1");
  SetBounds(Lbl1, 16, 12, 160, 13);
  TB1 = new TTrackBar(this, "TB1");
  SetBounds(TB1, 10, 28, 266, 32);
  Lbl2 = new TLabel(this, "Lbl2");
  SetBounds(Lbl2, 16, 64, 160, 13);
  TB2 = new TTrackBar(this, "TB2");
  SetBounds(TB2, 10, 80, 266, 32);
  // Position 100 is the unchanged edge. It is set before OnChange is assigned, because
  // UpdateLabels reads RBHorz, which is created only after this loop.
  for (TTrackBar* T : {TB1, TB2}) {
    T->setRange(10, 200);
    T->setPageStep(3);
    T->setTickInterval(10);
    T->SetPosition(100);
    RedrawOnRelease(T);
    T->OnChange = [this] { UpdateLabels(); };
  }
  RBHorz = new TRadioButton(this, "RBHorz");
  RBHorz->setText("Axe horizontal");
  RBHorz->SetChecked(true);
  SetBounds(RBHorz, 16, 120, 120, 17);
  RBVert = new TRadioButton(this, "RBVert");
  RBVert->setText("Axe vertical");
  SetBounds(RBVert, 140, 120, 120, 17);
  SetBounds(LblFond, 16, 148, 40, 13);
  SetBounds(ColorEdit, 64, 144, 113, 21);
  SetBounds(BOk, 104, 170, 75, 25);
  SetBounds(BAnnuler, 192, 170, 75, 25);
  SetBounds(ImgApercu, 283, 14, 157, 157);
  // The axis changes what the two bars stand for, so the labels must be rewritten along with the
  // preview.
  for (TRadioButton* R : {RBHorz, RBVert})
    R->OnClick = [this] {
      UpdateLabels();
      Redraw();
    };
  BOk->OnClick = [this] { BOkClick(); };
  UpdateLabels();
  setWindowTitle(QStr(MenuItemCaption(TrapezeItem, "Trapèze / Perspective")));
}

// The first bar sets the top or the left edge and the second the bottom or the right one, in step
// with TrapezeFactors.
void TTrapezForm::UpdateLabels() {
  const bool H = RBHorz->Checked();
  Lbl1->SetCaption(FormatOr(H ? "Déformation haut : %d%%" : "Déformation gauche : %d%%", {TB1->Position()}));
  Lbl2->SetCaption(FormatOr(H ? "Déformation bas : %d%%" : "Déformation droite : %d%%", {TB2->Position()}));
}

void TTrapezForm::EdgeFactors(double F[4]) const {
  TrapezeFactors(TB1->Position(), TB2->Position(), RBVert->Checked(), F);
}

TFilterValues TTrapezForm::Values() const {
  TFilterValues V(TrapezeParams());
  V.Set("Edge1", TB1->Position());
  V.Set("Edge2", TB2->Position());
  V.Set("Vertical", RBVert->Checked());
  V.Set("Colour", int(ColorEdit->Color() & 0xFFFFFF));
  return V;
}

void TTrapezForm::DoShow() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  const bool Masked = Ctx && HasMask(*Ctx);
  ColourEnabled(!Masked);
  DialogMode = Masked ? 1 : 3;
  TThumbnailPreviewForm::DoShow();
}

void TTrapezForm::AfterShow() {
  UpdateLabels();
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) BuildLayerPreviewSource(*Ctx);
  UpdatePreview();
}

void TTrapezForm::UpdatePreview() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || PreviewSource().Empty()) return;
  const TColor B = IsBackgroundTransparent(Ctx->Document) ? clWhite : ColorEdit->Color();
  double F[4];
  EdgeFactors(F);
  TBitmap T(PreviewSource());
  // The factors go in as left, top, right, bottom. The preview is bilinear, while the applied
  // layer is bicubic.
  TransformTrapeze(PreviewSource(), T, B, F[0], F[1], F[2], F[3], PreviewWorkRect(*Ctx), smBilinear);
  KeepToSelection(T);
  ShowThumbnail(T);
}

void TTrapezForm::BOkClick() {
  // Two edges of 100 give four factors of 1, so the form just closes and no command reaches the
  // history.
  if (TB1->Position() == 100 && TB2->Position() == 100) {
    close();
    return;
  }
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  const TFilterValues V = Values();
  try {
    RunCommand(*Ctx, TrapezeApplyCommand(), {this, MenuItemText(TrapezeItem, TrapezeCaption), ""}, &V);
  } catch (...) {
    ReportCommandException();
  }
}

// ---- the canvas twins -----------------------------------------------------------------

TCanvasTransformForm::TCanvasTransformForm(const char* Name, QWidget* Parent) : TThumbnailPreviewForm(Name, Parent) {
  CBLisser = new TCheckBox(this, "CBLisser");
  CBLisser->setText("Lisser");
  CBLisser->SetChecked(true);
  CBTous = new TCheckBox(this, "CBTous");
  CBTous->setText("Tous les calques");
  CBTous->SetChecked(true);
  CBLisser->OnClick = [this] { Redraw(); };
  // The box decides between the flattened picture and the background alone, so the source must be
  // rebuilt before the redraw.
  CBTous->OnClick = [this] {
    BuildCanvasPreviewSource();
    Redraw();
  };
}

// A hidden box counts as off, whatever its check mark says. The test is isHidden and not isVisible
// because OK asks again after the form has closed: a child of a closed window is no longer
// visible, but it is hidden only if it was hidden itself.
bool TCanvasTransformForm::Smooth() const { return !CBLisser->isHidden() && CBLisser->Checked(); }
bool TCanvasTransformForm::AllLayers() const { return !CBTous->isHidden() && CBTous->Checked(); }

void TCanvasTransformForm::DoShow() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (Ctx && Ctx->Document.Layers.GetCount() > 0) {
    TMyImageLayered& Doc = Ctx->Document;
    const bool Keyed = KeysColour(Doc);
    // The colour counts only for an opaque background. With a key colour or a transparent
    // background the uncovered area is not the user's to choose.
    FColourEnabled = !Keyed && !IsBackgroundTransparent(Doc);
    ColourEnabled(FColourEnabled);
    ColorEdit->SetReadOnly(Doc.ColorCount <= 256);
    // Smoothing mixes new shades, which a palette of up to 256 colours or an exact key colour
    // cannot take in. Hiding the box turns it off through Smooth.
    CBLisser->setVisible(Doc.ColorCount > 256 && !Keyed);
    CBTous->setVisible(Doc.Layers.GetCount() > 1);
    // Brings the flattened picture up to date, as BuildCanvasPreviewSource may take its source
    // from it.
    Doc.FlattenToPicture(false);
    DialogMode = FColourEnabled ? 3 : 1;
  }
  TThumbnailPreviewForm::DoShow();
}

void TCanvasTransformForm::AfterShow() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  const TMyImageLayered& Doc = Ctx->Document;
  const TLayerItem& B = *Background(Doc);
  {
    // A colour set here is no change of the user's: no redraw yet.
    QSignalBlocker Quiet(ColorEdit);
    // The first case that fits wins: the key colour, then white for a transparent background, then
    // the top left pixel for a palette image. An opaque image of more than 256 colours keeps the
    // colour that the control already has.
    if (KeysColour(Doc))
      ColorEdit->SetColor(B.Image.TransparentColor() & 0xFFFFFF);
    else if (IsBackgroundTransparent(Doc))
      ColorEdit->SetColor(clWhite);
    else if (Doc.ColorCount <= 256 && !B.Image.Empty())
      ColorEdit->SetColor(B.Image.GetPixel(0, 0));
  }
  RefreshLabel();
  BuildCanvasPreviewSource();
  UpdatePreview();
}

void TCanvasTransformForm::BuildCanvasPreviewSource() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  TMyImageLayered& Doc = Ctx->Document;
  const TLayerItem& B = *Background(Doc);
  // The flattened picture serves when all layers take part, when a key colour is set, or when the
  // only layer has a mask. Otherwise the background is shown alone with its mask, as for three
  // layers with the box off and no key colour.
  const bool Composite =
      AllLayers() || KeysColour(Doc) || (!B.Mask.Empty() && Doc.Layers.GetCount() == 1);
  if (Composite) {
    if (Doc.Picture.Empty()) Doc.FlattenToPicture(false);
    SetPreviewSource(Doc.Picture, nullptr);
  } else {
    SetPreviewSource(B.Image, &B.Mask);
  }
}

TColor TCanvasTransformForm::PreviewBackground() const {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || IsBackgroundTransparent(Ctx->Document) || KeysColour(Ctx->Document)) return clWhite;
  return ColorEdit->Color();
}

// True means go on. Text layers matter only when all layers are transformed. OK asks this before
// it closes the form, so a refusal leaves the dialog open with its settings.
bool TCanvasTransformForm::CheckTextLayers() const {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  return !(Ctx && AllLayers() && WarnIfTextLayers(Ctx->Document));
}

// The base makes its shared controls first: without this the keyboard would
// reach the buttons and the smoothing box before the value the dialog is for.
namespace {
void FollowLayout(std::initializer_list<QWidget*> Chain) {
  // Links neighbours in pairs: A, B, C sets B after A, then C after B. The list must not be empty,
  // since std::next would then step past its end.
  for (auto It = Chain.begin(); std::next(It) != Chain.end(); ++It) QWidget::setTabOrder(*It, *std::next(It));
}
}  // namespace

// ---- rotation -----------------------------------------------------------------------

TRotForm::TRotForm(QWidget* Parent) : TCanvasTransformForm("RotForm", Parent) {
  setWindowTitle("Rotation");
  SetClientSize(376, 186);
  LblAngle = new TLabel(this, "Label2");
  LblAngle->SetCaption("Angle :");
  SetBounds(LblAngle, 16, 20, 40, 13);
  // A translated caption may need more than the 40 pixels given above; the label grows to fit and
  // never shrinks.
  LblAngle->resize(std::max(LblAngle->width(), LblAngle->sizeHint().width()), LblAngle->height());
  SEAngle = new TFloatSpinEdit(this, "SEAngle");
  SEAngle->MinValue = -359;
  SEAngle->MaxValue = 359;
  SEAngle->Increment = 1;
  SEAngle->SetFormat("0.00");
  SEAngle->SetValueQuiet(0);
  SetBounds(SEAngle, 64, 16, 81, 21);
  CBAjuster = new TCheckBox(this, "CBAjuster");
  CBAjuster->setText("Ajuster la taille");
  CBAjuster->SetChecked(true);
  SetBounds(CBAjuster, 16, 48, 160, 17);
  SetBounds(CBLisser, 16, 72, 160, 17);
  SetBounds(LblFond, 16, 102, 40, 13);
  SetBounds(ColorEdit, 64, 98, 113, 21);
  SetBounds(CBTous, 16, 126, 160, 17);
  SetBounds(BOk, 16, 152, 75, 25);
  SetBounds(BAnnuler, 104, 152, 75, 25);
  SetBounds(ImgApercu, 199, 8, 169, 169);
  // The text signal fires with each keystroke, so the preview also meets half-typed numbers, which
  // PreviewAngle has to bear. It is connected after the start value is set.
  connect(SEAngle, &QLineEdit::textChanged, this, [this] { Redraw(); });
  CBAjuster->OnClick = [this] { Redraw(); };
  BOk->OnClick = [this] { BOkClick(); };
  FollowLayout({SEAngle, CBAjuster, CBLisser, ColorEdit, CBTous, BOk, BAnnuler});
}

double TRotForm::PreviewAngle() const {
  bool Ok = false;
  double A = QString(SEAngle->text()).replace(',', '.').toDouble(&Ok);
  if (!Ok || !std::isfinite(A)) return 0;
  return std::clamp(A, -359.99, 359.99);
}

void TRotForm::UpdatePreview() {
  if (PreviewSource().Empty()) return;
  // The target starts empty because the rotation sets its size, which can differ from the source.
  // The whole canvas turns, so neither work rect nor selection plays a part.
  TBitmap T;
  RotateBitmapTo(PreviewSource(), T, CBAjuster->Checked(), PreviewAngle(), PreviewBackground(),
                 SamplingModeBilinear(Smooth()));
  ShowThumbnail(T);
}

void TRotForm::BOkClick() {
  // An empty field gets a message and leaves the form open, before its value is read.
  if (HasEmptySpinEdit()) {
    ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
    return;
  }
  // The limits are those of the field. The test for 0 follows the clamp and closes the form
  // without an undo item.
  const double Angle = std::clamp(SEAngle->Value(), -359.0, 359.0);
  if (Angle == 0) {
    close();
    return;
  }
  if (!CheckTextLayers()) return;
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  try {
    // The undo item is named after the window title, and the angle was read before the form
    // closed.
    RotateImage(*Ctx, CleanMenuCaption(StdStr(windowTitle())), Angle, CBAjuster->Checked(), ColorEdit->Color(),
                Smooth(), AllLayers());
  } catch (...) {
    ReportCommandException();
  }
}

// ---- skew ---------------------------------------------------------------------------

TInclinerForm::TInclinerForm(QWidget* Parent) : TCanvasTransformForm("InclinerForm", Parent) {
  setWindowTitle("Incliner");
  DialogFlags |= dfQuietTrackBars;
  SetClientSize(376, 186);
  Lbl = new TLabel(this, "Lbl");
  SetBounds(Lbl, 16, 12, 180, 13);
  TB = new TTrackBar(this, "TB");
  TB->setRange(-50, 50);
  TB->setPageStep(5);
  TB->setTickInterval(5);
  TB->SetPosition(0);
  SetBounds(TB, 10, 28, 186, 32);
  RedrawOnRelease(TB);
  RBHorz = new TRadioButton(this, "RBHorz");
  RBHorz->setText("Axe horizontal");
  RBHorz->SetChecked(true);
  SetBounds(RBHorz, 16, 64, 120, 17);
  RBVert = new TRadioButton(this, "RBVert");
  RBVert->setText("Axe vertical");
  SetBounds(RBVert, 16, 84, 120, 17);
  SetBounds(CBLisser, 120, 84, 70, 17);
  SetBounds(LblFond, 16, 108, 40, 13);
  SetBounds(ColorEdit, 64, 104, 113, 21);
  SetBounds(CBTous, 16, 130, 160, 17);
  SetBounds(BOk, 16, 152, 75, 25);
  SetBounds(BAnnuler, 104, 152, 75, 25);
  SetBounds(ImgApercu, 199, 8, 169, 169);
  // Assigned after the position is set and followed by the radio buttons; RefreshLabel reads
  // RBHorz, so the position must not change before that button exists.
  TB->OnChange = [this] { RefreshLabel(); };
  for (TRadioButton* R : {RBHorz, RBVert})
    R->OnClick = [this] {
      RefreshLabel();
      Redraw();
    };
  BOk->OnClick = [this] { BOkClick(); };
  FollowLayout({TB, RBHorz, RBVert, CBLisser, ColorEdit, CBTous, BOk, BAnnuler});
  RefreshLabel();
  setWindowTitle(QStr(MenuItemCaption(SkewItem, "Incliner")));
}

void TInclinerForm::RefreshLabel() {
  Lbl->SetCaption(FormatOr(RBHorz->Checked() ? "Inclinaison haut/bas : %d%%" : "Inclinaison gauche/droite : %d%%",
                           {TB->Position()}));
}

// The sign is turned and only one axis is set: position 20 gives -0.2 for the chosen axis and 0
// for the other. The preview and OK share this, so they lean the same way.
void TInclinerForm::SkewFactors(double& Horizontal, double& Vertical) const {
  const double F = -TB->Position() / 100.0;
  Horizontal = RBHorz->Checked() ? F : 0;
  Vertical = RBHorz->Checked() ? 0 : F;
}

void TInclinerForm::UpdatePreview() {
  if (PreviewSource().Empty()) return;
  double H, V;
  SkewFactors(H, V);
  // Left empty, as the skew sets the size of the result, which can differ from the source.
  TBitmap T;
  TransformSkewTo(PreviewSource(), T, PreviewBackground(), H, V, SamplingModeBilinear(Smooth()));
  ShowThumbnail(T);
}

void TInclinerForm::BOkClick() {
  // Position 0 means no skew, so the form closes without asking about text layers or starting an
  // undo item.
  if (TB->Position() == 0) {
    close();
    return;
  }
  if (!CheckTextLayers()) return;
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  double H, V;
  SkewFactors(H, V);
  try {
    SkewImage(*Ctx, MenuItemCaption(SkewItem, SkewCaption), H, V, ColorEdit->Color(), Smooth(), AllLayers());
  } catch (...) {
    ReportCommandException();
  }
}

// ---- showing and the rows -------------------------------------------------------------

namespace {

template <class TForm>
TForm& ShowKept() {
  // Keeps one dialog for each form type. QPointer turns null when the dialog is deleted, so the
  // next call makes a new one instead of using a dead pointer. As the same form comes back, its
  // controls keep their last positions.
  static QPointer<TForm> Kept;
  TForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  Dialog->show();
  return *Dialog;
}

void OpenTwirl(TCommandWork&) {
  // A translucent dialog must show the image as it is now.
  if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow())) Main->UpdateImageViewsIfAlphaBlend();
  ShowTwirlForm();
}
void OpenTrapeze(TCommandWork&) { ShowTrapezForm(); }

// These rows take the Dialog road and only open a form; the pixels follow from the apply commands
// when OK is pressed. Rotation and skew have no row here and are opened through ShowRotForm and
// ShowInclinerForm.
const TCommand Rows[] = {
    {TwirlItem, TwirlCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask, OpenTwirl,
     PixelCommandsAvailable, TCommandRoad::Dialog, TwirlParams},
    {TrapezeItem, TrapezeCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask, OpenTrapeze,
     PixelCommandsAvailable, TCommandRoad::Dialog, TrapezeParams},
};

}  // namespace

TTwirlForm& ShowTwirlForm() { return ShowKept<TTwirlForm>(); }
TTrapezForm& ShowTrapezForm() { return ShowKept<TTrapezForm>(); }
TRotForm& ShowRotForm() { return ShowKept<TRotForm>(); }
TInclinerForm& ShowInclinerForm() { return ShowKept<TInclinerForm>(); }

void InstallTransformDialogCommands() { AddCommands(Rows); }
