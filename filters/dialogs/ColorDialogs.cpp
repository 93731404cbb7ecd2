/*
 * Runs three colour dialogs on one shared base. Colour balance and range replacement work on the
 * picture itself: a changed control sets Dirty, the release of a track bar starts a zero-length
 * timer, and its Released() leads through BApercuClick to Apply, which restarts the cycle, runs
 * the filter and finishes it. OK closes the dialog, applies what is still Dirty and confirms the
 * cycle with a repeat handler. Hue variation recolours a thumbnail instead and opens its command
 * on the picture after OK. The forms outlive their closing, because a repeat reads the values from
 * their controls again.
 */
#include "filters/dialogs/ColorDialogs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/SelMask.h"
#include "platform/Text.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/HueStrip.h"
#include "widgets/LangEntries.h"

namespace {

constexpr TResizeQuality BilinearResize = 1;

// A format that TryFormat rejects gives the bare number, so a value of 20 still shows as "20".
std::string FormatText(const std::string& Format, int V) {
  std::string Text;
  if (!TryFormat(Format, {V}, Text)) Text = IntToStr(V);
  return Text;
}

std::string Percent(int V) { return IntToStr(V) + "%"; }
std::string Degrees(int V) { return IntToStr(V) + "°"; }

// An empty translation leaves the caption the button already has, so a default has to be set
// before this call.
void Caption(TButton* B, const std::string& Translated) {
  if (!Translated.empty()) B->SetCaption(Translated);
}

}  // namespace

// ---- the shared part -----------------------------------------------------------

TColorCycleForm::TColorCycleForm(const TDialogFilter& Filter, QWidget* Parent) : TPipetteForm(Parent), FFilter(Filter) {
  setObjectName(Filter.FormName);
  setWindowTitle(QStr(CommandName()));
  FReleaseTimer = new QTimer(this);
  FReleaseTimer->setSingleShot(true);
  // With interval 0 the timer fires when control is back in the event loop, after the release
  // event has been delivered. Further releases before that restart it and end in one call of
  // Released().
  FReleaseTimer->setInterval(0);
  connect(FReleaseTimer, &QTimer::timeout, this, [this] {
    // The dialog may have been hidden between the start of the timer and its firing.
    if (isVisible()) Released();
  });
}

TColorCycleForm::~TColorCycleForm() {
  // Repeat must not call a dialog that is gone.
  if (LastFilter().Sender == this) ForgetLastCommand();
}

std::string TColorCycleForm::CommandName() const { return MenuItemCaption(FFilter.ItemName, FFilter.MenuCaption); }

// The handler holds this, so it is valid as long as the form exists; the destructor forgets the
// last command for that reason. It ignores the context passed in, since the steps fetch the active
// one through RepeatOnActive. Step reads the controls when the repeat runs, not when the handler
// is made.
TRepeatHandler TColorCycleForm::RepeatHandler(std::function<void()> Step) {
  return [this, Step](TEditContext&, const void*) { Guarded(Step); };
}

void TColorCycleForm::StopReleaseTimer() { FReleaseTimer->stop(); }

// Runs the filter once on the open cycle and does nothing without a context or layer. An exception
// cancels the command and is passed on, so BOkClick does not reach Cycle.Confirm after a failed
// run; the callers catch it with Guarded.
void TColorCycleForm::Apply(bool RestoreAlways) {
  TEditContext* Ctx = Cycle.Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  if (!Layer) return;
  TBusy Busy(CurrentCommandHost());
  try {
    Cycle.Restart(RestoreAlways);
    Work(*Ctx, Ctx->WorkRect());
    Cycle.Finish(true);
  } catch (...) {
    // The picture may be half changed: the command goes, its snapshot comes back.
    FReleaseTimer->stop();
    PreviewApplied = true;
    // Closing an unconfirmed dialog reaches DoHide, which calls Cycle.Cancel. After OK, or in a
    // repeat with the dialog hidden, no such hide follows, so the cycle is cancelled directly.
    if (isVisible() && !Confirmed) close();  // the hide cancels the command
    else Cycle.Cancel();
    PreviewApplied = false;
    Dirty = true;
    throw;
  }
}

// Hands the filter both the layer's image, which it changes, and the picture before the command,
// with the values the controls hold at this moment.
void TColorCycleForm::Work(TEditContext& Ctx, TRect R) {
  FFilter.Work(Ctx.Layer()->Image, Ctx.BeforeImage(), Values(), R);
}

// Opens a new cycle on the document that is active now, which need not be the one the dialog was
// shown for, and applies the current control values to it. Returns false, with no cycle opened,
// when there is no document or no layer. The context moves into the cycle, and Apply gets it back
// through Cycle.Context().
bool TColorCycleForm::RepeatOnActive(bool RestoreAlways, int Kind) {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !Ctx->Layer()) return false;
  Cycle.Open(std::move(Ctx), Kind, CommandName());
  PreviewApplied = false;
  Dirty = true;
  Apply(RestoreAlways);
  return true;
}

TLabel* TColorCycleForm::AddLabel(const std::string& Caption, int X, int Y) {
  auto* L = new TLabel(this, "");
  L->SetCaption(Caption);
  L->move(Scaled(this, X), Scaled(this, Y));
  L->adjustSize();
  return L;
}

TButton* TColorCycleForm::AddButton(const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* B = new TButton(this, Name);
  SetBounds(B, X, Y, W, 25);
  B->SetCaption(Caption);
  return B;
}

TTrackBar* TColorCycleForm::AddTrackBar(const char* Name, const TFilterParam& Param, int X, int Y, int W) {
  auto* T = new TTrackBar(this, Name);
  T->setOrientation(Qt::Horizontal);
  T->setTickPosition(QSlider::TicksBelow);
  SetBounds(T, X, Y, W, 25);
  // The range comes before the value, because Qt clamps a value to the range in force: a negative
  // default would be cut to 0 while the minimum is still 0.
  T->setRange(Param.Min, Param.Max);
  T->setValue(Param.Default);
  T->setPageStep(Param.PageSize);
  T->setTickInterval(Param.Frequency);
  // The mark eventFilter looks for; a track bar without it does not start the release timer.
  T->setProperty("QdReleaseTrackBar", true);
  return T;
}

bool TColorCycleForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  // A held key can send a release for each auto-repeat, and these are skipped so that the filter
  // runs when the key is really let go. The wheel has no release of its own, so its steps count
  // where the form sets WheelReleases, as TRVBForm does.
  const bool Release = Type == QEvent::MouseButtonRelease ||
                       (Type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(Event)->isAutoRepeat()) ||
                       (Type == QEvent::Wheel && WheelReleases);
  if (Release && isVisible()) {
    auto* T = qobject_cast<TTrackBar*>(Watched);
    // After the track bar has taken the event.
    if (T && T->window() == this && T->property("QdReleaseTrackBar").toBool()) FReleaseTimer->start();
  }
  return TPipetteForm::eventFilter(Watched, Event);
}

// A hide without Confirmed takes the open command back, whichever way the dialog was closed. The
// timer is stopped first so that a waiting release cannot start new work.
void TColorCycleForm::DoHide() {
  if (SuspendShowHide) return;
  FReleaseTimer->stop();
  TPipetteForm::DoHide();
  if (!Confirmed && Cycle.Context()) Cycle.Cancel();
}

// Puts both buttons at height Y with the default captions, which a translation then replaces.
// Forms with another layout move the buttons after this call.
void TColorCycleForm::SetOkCancel(int Y) {
  BOk = AddButton("BOk", "Ok", 248, Y, 75);
  BAnnuler = AddButton("BAnnuler", "Annuler", 336, Y, 75);
  Caption(BOk, UiTextTable.GetTrBtnOk);
  Caption(BAnnuler, UiTextTable.GetTrBtnCancel);
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };
}

// ---- colour balance ----------------------------------------------------------

TRVBForm::TRVBForm(QWidget* Parent) : TColorCycleForm(ColorBalanceFilter, Parent) {
  SetClientSize(411, 210);
  WheelReleases = true;
  // One row pairs a colour with its complement, naming the two directions of a single track bar.
  struct TRow {
    const char* Left;
    TColor LeftColour;
    const char* Right;
    TColor RightColour;
    const char* Bar;
    const char* Label;
  };
  const TRow Rows[] = {{"Cyan", clAqua, "Rouge", clRed, "TBRouge", "LblR"},
                       {"Magenta", clFuchsia, "Vert", clLime, "TBVert", "LblV"},
                       {"Jaune", clYellow, "Bleu", clBlue, "TBBleu", "LblB"}};
  const TFilterParams& P = Filter().Params();
  TTrackBar** Bars[] = {&TBRouge, &TBVert, &TBBleu};
  TLabel** Labels[] = {&LblR, &LblV, &LblB};
  // Rows stand 50 apart at Y = 20, 70 and 120; the last bar ends at 145, above the buttons at 172.
  // Row i takes parameter i, so Rows, Bars and Labels must keep the order of the filter's
  // parameters.
  for (int i = 0; i < 3; ++i) {
    const TRow& R = Rows[i];
    const int Y = 20 + 50 * i;
    auto* LeftSwatch = new TPanel(this, "");
    SetBounds(LeftSwatch, 16, Y + 5, 13, 13);
    LeftSwatch->SetColor(R.LeftColour);
    AddLabel(R.Left, 34, Y + 5);
    TTrackBar* T = AddTrackBar(R.Bar, P.Params[size_t(i)], 96, Y, 200);
    auto* L = new TLabel(this, R.Label);
    SetBounds(L, 300, Y + 5, 40, 13);
    L->SetCaption(Percent(T->Position()));
    auto* RightSwatch = new TPanel(this, "");
    SetBounds(RightSwatch, 344, Y + 5, 13, 13);
    RightSwatch->SetColor(R.RightColour);
    AddLabel(R.Right, 362, Y + 5);
    // Dragging updates the label and marks the preview as stale; the pixel work waits for the
    // release. T and L are captured by value because the loop's variables are gone when this runs.
    T->OnChange = [this, T, L] {
      L->SetCaption(Percent(T->Position()));
      Dirty = true;
    };
    *Bars[i] = T;
    *Labels[i] = L;
  }
  BReset = AddButton("BReset", UiTextTable.GetTrBtnReset, 16, 172, 88);
  BReset->OnClick = [this] { Guarded([this] { BResetClick(); }); };
  SetOkCancel(172);
  // SetOkCancel's Cancel button would end at 336 + 75 = 411, right on the form's edge. At 320 it
  // ends at 395 and leaves a margin of 16.
  BOk->move(Scaled(this, 240), BOk->y());
  BAnnuler->move(Scaled(this, 320), BAnnuler->y());
}

TFilterValues TRVBForm::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("TBRouge", TBRouge->Position());
  V.Set("TBVert", TBVert->Position());
  V.Set("TBBleu", TBBleu->Position());
  return V;
}

// All three bars at 0 mean no change: OK then closes without confirming, a repeat does nothing and
// showing the dialog starts no preview.
bool TRVBForm::AnyChange() const {
  return TBRouge->Position() != 0 || TBVert->Position() != 0 || TBBleu->Position() != 0;
}

void TRVBForm::BApercuClick() {
  // A release still waiting would ask for the same preview a second time.
  StopReleaseTimer();
  if (PreviewApplied && !Dirty) return;
  Apply(true);
}

void TRVBForm::BOkClick() {
  StopReleaseTimer();
  // Nothing to keep: the command goes as with Cancel.
  if (!AnyChange()) {
    close();
    return;
  }
  CloseOk();
  // A change the last preview has not shown yet (the wheel, a key still held).
  if (Dirty) BApercuClick();
  Cycle.Confirm(CommandName(), this, rkAlways, RepeatHandler([this] { RepeatColorBalance(); }));
}

void TRVBForm::BResetClick() {
  if (PreviewApplied) Cycle.TakeBack();
  for (TTrackBar* T : {TBRouge, TBVert, TBBleu}) T->SetPosition(0);
  // Cleared after the loop, because a bar's OnChange sets Dirty. With all bars at 0 the restored
  // picture is already the right one.
  Dirty = false;
}

void TRVBForm::RepeatColorBalance() {
  if (!AnyChange()) return;
  RepeatOnActive(true);
}

void TRVBForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 2;
  // A flag left from the last showing would let BResetClick take back a preview this showing has
  // not made.
  PreviewApplied = false;
  Dirty = false;
  TColorCycleForm::DoShow();
}

void TRVBForm::AfterShow() {
  // The bars may hold values from an earlier use; those are previewed at once, while three zeros
  // leave the picture alone.
  Dirty = AnyChange();
  if (!Dirty) return;
  Guarded([this] { BApercuClick(); });
  UpdateActiveImageNow();
}

void TRVBForm::Released() {
  Guarded([this] { BApercuClick(); });
}

// ---- replace a colour range ------------------------------------------------------

namespace {

// The hue strip inside its panel's one-pixel border.
THueStrip* AddHueStrip(QWidget* Form, TPanel*& Panel, int X, int Y, int W, int H) {
  Panel = new TPanel(Form, "Panel2");
  SetBounds(Panel, X, Y, W, H);
  Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel->setLineWidth(1);
  auto* Strip = new THueStrip(Panel, "ImgDegrade");
  // Measured from the panel's real size, less one pixel of border on each side: a panel of 284 x
  // 18 gives a strip of 282 x 16.
  Strip->setGeometry(1, 1, Panel->width() - 2, Panel->height() - 2);
  return Strip;
}

}  // namespace

TChgCouleur2Form::TChgCouleur2Form(QWidget* Parent) : TColorCycleForm(ReplaceRangeFilter, Parent) {
  SetClientSize(430, 225);
  // The parameters are taken by position here: 0 is the colour to replace, 1 the tolerance (TBN2)
  // and 2 the new hue (TBN). Values() writes them by name, so both must agree with the filter's
  // record.
  const TFilterParams& P = Filter().Params();
  Label1 = AddLabel(UiTextTable.GetTrLblColor1, 16, 12);
  ColorEdit1 = new TColorEdit(this, "ColorEdit1");
  SetBounds(ColorEdit1, 16, 28, 89, 21);
  ColorEdit1->SetColor(TColor(P.Params[0].Default));
  LblN2 = new TLabel(this, "LblN2");
  SetBounds(LblN2, 128, 12, 200, 13);
  TBN2 = AddTrackBar("TBN2", P.Params[1], 122, 28, 296);
  Label2 = AddLabel(UiTextTable.GetTrLblColor2, 16, 64);
  PnlCouleur = new TPanel(this, "PnlCouleur");
  SetBounds(PnlCouleur, 16, 80, 89, 21);
  PnlCouleur->setFrameStyle(QFrame::Box | QFrame::Plain);
  ImgDegrade = AddHueStrip(this, Panel2, 128, 64, 284, 18);
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 16, 112, 60, 13);
  TBN = AddTrackBar("TBN", P.Params[2], 122, 88, 296);
  CBPreview = new TCheckBox(this, "CBPreview");
  SetBounds(CBPreview, 16, 150, 200, 17);
  CBPreview->setText(QStr(UiTextTable.GetTrLblDirectPreview.empty() ? "Aperçu direct"
                                                                      : UiTextTable.GetTrLblDirectPreview));
  BApercu = AddButton("BApercu", "Aperçu", 16, 186, 75);
  Caption(BApercu, UiTextTable.GetTrBtnPreview);
  SetOkCancel(186);

  LblN2->SetCaption(FormatText(UiTextTable.GetTrFmtTolerance, TBN2->Position()));
  // Called by hand because TBN's OnChange is not connected yet; it fills the label and the swatch.
  TBNChange();
  // The colour field and the hue strip do not pass through the track bar release in eventFilter,
  // so they ask for the live preview themselves.
  ColorEdit1->OnChange = [this] {
    Dirty = true;
    PreviewIfLive();
  };
  TBN2->OnChange = [this] {
    LblN2->SetCaption(FormatText(UiTextTable.GetTrFmtTolerance, TBN2->Position()));
    Dirty = true;
  };
  TBN->OnChange = [this] { TBNChange(); };
  ImgDegrade->OnHue = [this](int Hue) {
    TBN->SetPosition(Hue);
    PreviewIfLive();
  };
  CBPreview->OnClick = [this] { CBPreviewClick(); };
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
}

TFilterValues TChgCouleur2Form::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("ColorEdit1", int(ColorEdit1->Color()));
  V.Set("TBN2", TBN2->Position());
  V.Set("TBN", TBN->Position());
  return V;
}

void TChgCouleur2Form::TBNChange() {
  LblN->SetCaption(Degrees(TBN->Position()));
  PnlCouleur->SetColor(HueSwatch(TBN->Position()));
  Dirty = true;
}

// Changes that arrive while the dialog is being shown start no work; AfterShow runs one preview
// when the values are in place.
void TChgCouleur2Form::PreviewIfLive() {
  if (InDoShow() || !isVisible() || !CBPreview->Checked()) return;
  Guarded([this] { BApercuClick(); });
}

void TChgCouleur2Form::Released() { PreviewIfLive(); }

void TChgCouleur2Form::PipetteColor(TColor Color) { ColorEdit1->SetColor(Color); }

void TChgCouleur2Form::BApercuClick() {
  StopReleaseTimer();
  if (PreviewApplied && !Dirty) return;
  Apply(false);
}

// There is no neutral setting to test for as in TRVBForm, so OK confirms a command whatever the
// values are.
void TChgCouleur2Form::BOkClick() {
  StopReleaseTimer();
  CloseOk();
  if (Dirty) BApercuClick();
  Cycle.Confirm(CommandName(), this, rkAlways, RepeatHandler([this] { RepeatReplaceRange(); }));
}

// Ticking the box disables the preview button and catches up on a pending change. Unticking drops
// a waiting release and takes the shown preview off the picture.
void TChgCouleur2Form::CBPreviewClick() {
  if (InDoShow()) return;
  BApercu->setEnabled(!CBPreview->Checked());
  if (CBPreview->Checked()) {
    if (Dirty) Guarded([this] { BApercuClick(); });
  } else if (PreviewApplied) {
    StopReleaseTimer();
    Cycle.TakeBack();
  }
}

void TChgCouleur2Form::RepeatReplaceRange() { RepeatOnActive(false); }

void TChgCouleur2Form::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 3;
  PreviewApplied = false;
  // Makes the first preview run even when the values are the same as at the last showing.
  Dirty = true;
  TColorCycleForm::DoShow();
}

void TChgCouleur2Form::AfterShow() {
  // Values read back at show come without all their change events.
  LblN2->SetCaption(FormatText(UiTextTable.GetTrFmtTolerance, TBN2->Position()));
  TBNChange();
  BApercu->setEnabled(!CBPreview->Checked());
  if (!CBPreview->Checked()) return;
  Guarded([this] { BApercuClick(); });
  UpdateActiveImageNow();
}

// ---- hue variation -----------------------------------------------------------------

TVarianteForm::TVarianteForm(QWidget* Parent) : TColorCycleForm(HueVariationFilter, Parent) {
  SetClientSize(430, 257);
  const TFilterParams& P = Filter().Params();
  Label1 = AddLabel(UiTextTable.GetTrLblColor, 16, 12);
  PnlCouleur = new TPanel(this, "PnlCouleur");
  SetBounds(PnlCouleur, 80, 8, 60, 21);
  PnlCouleur->setFrameStyle(QFrame::Box | QFrame::Plain);
  ImgDegrade = AddHueStrip(this, Panel2, 16, 36, 398, 18);
  TBN = AddTrackBar("TBN", P.Params[0], 10, 58, 370);
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 384, 62, 40, 13);
  ImgApercu = new TImage(this, "ImgApercu");
  // Centred in the form's 430: (430 - 185) / 2 gives 122, so the image ends at 307 and leaves room
  // for the buttons at 336.
  SetBounds(ImgApercu, (430 - 185) / 2, 84, 185, 149);
  ImgApercu->setScaledContents(false);
  RB1 = new TRadioButton(this, "RB1");
  SetBounds(RB1, 16, 237, 190, 17);
  RB2 = new TRadioButton(this, "RB2");
  SetBounds(RB2, 214, 237, 190, 17);
  // With a language library: "Méthode n", " / ", then its word.
  const std::string M1 = UiTextTable.GetTrMnuWatercolor1.empty() ? "Méthode 1" : UiTextTable.GetTrMnuWatercolor1;
  const std::string M2 = UiTextTable.GetTrMnuWatercolor2.empty() ? "Méthode 2" : UiTextTable.GetTrMnuWatercolor2;
  const std::string& Colorise =
      UiTextTable.GetTrMnuColorize.empty() ? P.Params[1].Caption : UiTextTable.GetTrMnuColorize;
  RB1->setText(QStr(M1 + " / " + Colorise));
  RB2->setText(QStr(M2 + " / " + P.Params[2].Caption));
  RB1->SetChecked(true);
  // The buttons stand right of the preview, over each other.
  SetOkCancel(168);
  BOk->move(Scaled(this, 336), BOk->y());
  BAnnuler->move(Scaled(this, 336), Scaled(this, 200));
  TBNChange();
  // Moving the bar changes the label and the swatch here, not the thumbnail. The hue strip and the
  // method buttons redraw the thumbnail directly.
  TBN->OnChange = [this] { TBNChange(); };
  ImgDegrade->OnHue = [this](int Hue) {
    TBN->SetPosition(Hue);
    UpdatePreview(SwatchColor());
  };
  RB1->OnClick = [this] { UpdatePreview(SwatchColor()); };
  RB2->OnClick = [this] { UpdatePreview(SwatchColor()); };
}

TVarianteForm::~TVarianteForm() = default;

TFilterValues TVarianteForm::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("TBN", TBN->Position());
  V.Set("RB1", RB1->Checked());
  V.Set("RB2", RB2->Checked());
  return V;
}

TColor TVarianteForm::SwatchColor() const { return HueSwatch(TBN->Position()); }

void TVarianteForm::TBNChange() {
  LblN->SetCaption(Degrees(TBN->Position()));
  PnlCouleur->SetColor(SwatchColor());
}

// Prepares what UpdatePreview needs: FShown is the framed thumbnail, FTR the picture's place in
// it, FT0 an untouched copy of that part, FTM and FTS the layer and selection masks. All are
// emptied first, so an early return leaves FT0 empty and UpdatePreview does nothing.
void TVarianteForm::BuildPreview() {
  FShown = TBitmap();
  FT0 = TBitmap();
  FTM.reset();
  FTS.reset();
  TEditContext* Ctx = Cycle.Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  if (!Layer || Layer->Image.Empty() || ImgApercu->width() <= 0 || ImgApercu->height() <= 0) return;
  FShown = TBitmap(ImgApercu->width(), ImgApercu->height(), pf24bit);
  const QColor Face = palette().color(QPalette::Button);
  DrawFramedThumbnail(Layer->Image, FShown, clWhite, 2, 4, RGB(Face.red(), Face.green(), Face.blue()), FTR);
  // Keeps the crop, and the later drawing inside FTR, within the bitmap.
  IntersectRect(FTR, FTR, GraphicRect(FShown));
  if (FTR.IsEmpty()) return;
  CropBitmap(FShown, FT0, FTR);
  if (!Layer->Mask.Empty()) {
    FTM = std::make_unique<TBitmap>();
    // Both masks are scaled to the size of FT0, so that a mask pixel and a thumbnail pixel at the
    // same position belong together.
    ResizeBitmapTo(FT0.Width(), FT0.Height(), BilinearResize, *FTM, Layer->Mask);
  }
  // Without a shown selection, or when no mask comes back, FTS stays null and the whole thumbnail
  // is recoloured.
  if (Ctx->SelectionShown())
    if (std::unique_ptr<TBitmap> Sel = LayerSelectionMask(*Ctx, true, false)) {
      FTS = std::make_unique<TBitmap>();
      ResizeBitmapTo(FT0.Width(), FT0.Height(), BilinearResize, *FTS, *Sel);
    }
}

void TVarianteForm::UpdatePreview(TColor Colour) {
  if (FT0.Empty()) return;
  // Starts again from the untouched copy; otherwise each new hue would be laid over the result of
  // the one before.
  PasteBitmap24(FT0, FShown, FTR.Left, FTR.Top);
  HueVariation24(FShown, Colour, RB1->Checked(), FTR);
  // Outside the selection the thumbnail keeps its pixels; the layer's
  // transparent parts show white.
  if (FTS) PasteRegionMasked24(FT0, GraphicRect(FT0), FShown, FTR.Left, FTR.Top, FTR, FTS.get());
  // Comes last, because the paste above brings back pixels from FT0, which would cover the white
  // again.
  if (FTM) FillThroughAlpha24(*FTM, GraphicRect(*FTM), FShown, FTR.Left, FTR.Top, FTR, clWhite, 100);
  ShowPreview();
}

void TVarianteForm::ShowPreview() {
  if (FShown.Empty()) ImgApercu->clear();
  else ImgApercu->setPixmap(QPixmap::fromImage(BitmapImageView(FShown).copy()));
}

// Used by OK and by the repeat alike: it opens a cycle, applies it and confirms it with itself as
// the next repeat step. When there is no document or layer nothing is confirmed.
void TVarianteForm::ApplyHueVariation() {
  if (RepeatOnActive(false))
    Cycle.Confirm(CommandName(), this, rkAlways, RepeatHandler([this] { ApplyHueVariation(); }));
}

void TVarianteForm::BOkClick() {
  CloseOk();
  ApplyHueVariation();
}

void TVarianteForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 1;
  TColorCycleForm::DoShow();
}

void TVarianteForm::AfterShow() {
  TBNChange();
  // Must precede UpdatePreview, which returns at once while FT0 is empty.
  BuildPreview();
  UpdatePreview(SwatchColor());
}

// Nothing was applied: the picture and the history stay as they are.
void TVarianteForm::DoHide() {
  if (SuspendShowHide) return;
  StopReleaseTimer();
  // Goes straight to TPipetteForm and so passes over the Cycle.Cancel in TColorCycleForm::DoHide.
  TPipetteForm::DoHide();
  FShown = TBitmap();
  FT0 = TBitmap();
  FTM.reset();
  FTS.reset();
  ImgApercu->clear();
}

// ---- commands ------------------------------------------------------------------------

namespace {

// The hue variation row is written out: its callback opens the dialog and leaves the command work
// it is given unused, since ApplyHueVariation opens the cycle itself.
const TCommand Rows[] = {
    DialogRow<TRVBForm, ColorBalanceFilter>(),
    DialogRow<TChgCouleur2Form, ReplaceRangeFilter>(),
    // Opens no undo item: the dialog opens its own at OK.
    {HueVariationFilter.ItemName, HueVariationFilter.MenuCaption, nullptr, TCommandNaming::Item, nullptr, false,
     ukImage, [](TCommandWork&) { OpenDeclaredDialog<TVarianteForm>(HueVariationFilter, -1); },
     PixelCommandsAvailable, TCommandRoad::Dialog, HueVariationFilter.Params},
};

}  // namespace

void InstallColorDialogCommands() { AddCommands(Rows); }
