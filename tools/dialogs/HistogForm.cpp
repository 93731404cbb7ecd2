/*
 * Adjusts the levels of the active layer from a histogram, two sliders and two pipettes.
 * OpenHistogram counts the pixels, opens the preview cycle and shows the form; moving a thumb
 * updates Gamma and the labels, and releasing it runs Preview. Values turns the controls into
 * parameters and LevelsFromValues turns those into the levels applied to the pixels. Changed marks
 * settings not yet previewed, and Confirmed tells DoHide whether to cancel the cycle. Confirming
 * also registers a repeat that reads the same controls again, so the form must outlive it or have
 * it forgotten.
 */
#include "tools/dialogs/HistogForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgEx.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"

double GammaFromThumb(int P0, int P1, int P2) {
  const int C = (P0 + P2) / 2, D = C - P0, E = P2 - C;
  double G = 1.0;
  // The tests on D and E keep the division from meeting zero when the two points are too close
  // together.
  if (P1 < C && D > 0) G = 1 + 9.0 * (C - P1) / D;
  else if (P1 > C && E > 0) G = 1 - 0.9 * (P1 - C) / E;
  // Two decimals, because the Gamma parameter is stored in whole hundredths.
  return double(Round(G * 100)) / 100;
}

// Inverse of GammaFromThumb, to the nearest position: with points 0 and 255, gamma 0.55 gives 127
// + 0.45 * 10 / 9 * 128 = 191.
int GammaThumbPosition(int P0, int P2, double Gamma) {
  const int C = (P0 + P2) / 2, D = C - P0, E = P2 - C;
  if (Gamma == 1) return C;
  if (Gamma > 1) return int(Round(C - (Gamma - 1) / 9 * D));
  return int(Round(C + (1 - Gamma) * 10 / 9 * E));
}

const TFilterParams& LevelsParams() {
  // Gamma is in hundredths, so 10 to 1000 means 0.1 to 10. The static is built on the first call,
  // which fixes the channel captions, so the language table must be filled before that.
  static const TFilterParams P{{TrackBarParam("InBlack", 0, 255, 0, 0), TrackBarParam("Gamma", 10, 1000, 100, 0),
                                TrackBarParam("InWhite", 0, 255, 255, 0), TrackBarParam("OutBlack", 0, 255, 0, 0),
                                TrackBarParam("OutWhite", 0, 255, 255, 0),
                                ComboParam("Channel",
                                           {UiTextTable.GetTrLblMergeLuminosity, UiTextTable.GetTrLblChannelRed,
                                            UiTextTable.GetTrLblChannelGreen, UiTextTable.GetTrLblChannelBlue},
                                           0, 0)}};
  return P;
}

TLevels LevelsFromValues(const TFilterValues& V) {
  TLevels L;
  L.InBlack = V.Get("InBlack");
  L.InWhite = V.Get("InWhite");
  L.OutBlack = V.Get("OutBlack");
  L.OutWhite = V.Get("OutWhite");
  const double G = V.Get("Gamma") / 100.0;
  const int Channel = V.Get("Channel");
  // Channel 0 gives the gamma to all three components, otherwise one gets it and the others stay
  // neutral: Gamma 150 with Channel 2 gives 1, 1.5, 1. The black and white points are set without
  // regard to the channel.
  for (int k = 0; k < 3; ++k) L.Gamma[k] = Channel == 0 || Channel == k + 1 ? G : 1.0;
  return L;
}

namespace {

QImage FramedImage(int W, int H) {
  // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
  QImage I(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
  I.fill(Qt::white);
  QPainter P(&I);
  P.setPen(ToQColor(clBtnShadow));
  // Less one because a one-pixel pen draws the right and bottom edges at x + width and y + height.
  P.drawRect(0, 0, I.width() - 1, I.height() - 1);
  return I;
}

std::string Format(const char* Fmt, double V) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, Fmt, V);
  return Buffer;
}

TLabel* NewLabel(QWidget* Parent, const char* Name, int X, int Y) {
  auto* L = new TLabel(Parent, Name);
  L->move(Scaled(Parent, X), Scaled(Parent, Y));
  return L;
}

TButton* NewButton(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* B = new TButton(Parent, Name);
  SetBounds(B, X, Y, W, 25);
  B->SetCaption(Caption);
  return B;
}

// Borrows the menu item's present text so that the wording follows the menu. The built-in text
// serves when there is no main window or no such item, and is cleaned the same way.
std::string ItemCaption(const char* ItemName, const char* BuiltIn) {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  const QAction* Item = Main ? Main->MenuItem(ItemName) : nullptr;
  return CleanMenuCaption(Item ? StdStr(Item->text()) : std::string(BuiltIn));
}

QPointer<THistogForm> Kept;

}  // namespace

THistogForm::THistogForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("HistogForm");
  setWindowTitle(QStr(ItemCaption("MenuReglageHistog", "Histogramme...")));
  SetClientSize(290, 388);
  CmbCouche = new TComboBox(this, "CmbCouche");
  SetBounds(CmbCouche, 16, 10, 129, 21);
  // Takes the last parameter, so Channel must stay at the end of LevelsParams.
  CmbCouche->SetItems(LevelsParams().Params.back().Items);
  CmbCouche->SetItemIndex(0);
  HistoView = new TImage(this, "HistoView");
  SetBounds(HistoView, 16, 40, 258, 138);
  SliderIn = new TMySlider(this, "SliderIn");
  SetBounds(SliderIn, 9, 178, 272, 12);
  LblInMin = NewLabel(this, "LblInMin", 16, 194);
  LblIn = NewLabel(this, "LblIn", 112, 194);
  LblInMax = NewLabel(this, "LblInMax", 196, 194);
  SB1 = new TSpeedButton(this, "SB1");
  SetBounds(SB1, 16, 214, 23, 22);
  Pnl1 = new TPanel(this, "Pnl1");
  SetBounds(Pnl1, 42, 214, 40, 21);
  SB2 = new TSpeedButton(this, "SB2");
  SetBounds(SB2, 208, 214, 23, 22);
  Pnl2 = new TPanel(this, "Pnl2");
  SetBounds(Pnl2, 234, 214, 40, 21);
  ImgGrad = new TImage(this, "ImgGrad");
  SetBounds(ImgGrad, 16, 246, 258, 12);
  SliderOut = new TMySlider(this, "SliderOut");
  SetBounds(SliderOut, 9, 258, 272, 12);
  LblOutMin = NewLabel(this, "LblOutMin", 16, 274);
  LblOutMax = NewLabel(this, "LblOutMax", 196, 274);
  LblMoyenne = NewLabel(this, "LblMoyenne", 16, 298);
  LblMediane = NewLabel(this, "LblMediane", 16, 316);
  LblPixels = NewLabel(this, "LblPixels", 160, 298);
  BReset = NewButton(this, "BReset", UiTextTable.GetTrBtnReset, 16, 350, 90);
  BOk = NewButton(this, "BOk", "Ok", 118, 350, 75);
  BAnnuler = NewButton(this, "BAnnuler", "Annuler", 199, 350, 75);
  for (auto [B, Translated] : {std::pair{BOk, UiTextTable.GetTrBtnOk}, std::pair{BAnnuler, UiTextTable.GetTrBtnCancel}})
    if (!Translated.empty()) B->SetCaption(Translated);

  // Other screen resolutions: the view and the ramp fill the client width
  // between their margins, and the sliders follow them.
  if (logicalDpiX() != 96) {
    const int Margin = HistoView->x(), W = Scaled(this, 290) - 2 * Margin;
    HistoView->resize(W, HistoView->height());
    ImgGrad->resize(W, ImgGrad->height());
    CmbCouche->resize(W, CmbCouche->height());
    // Pixels per level between the two frame columns. A 258-pixel view gives 256 / 256 = 1; a
    // 387-pixel one gives 385 / 256, about 1.5.
    Scale = (W - 2) / 256.0;
    const int SH = Scaled(this, 12);
    // The sliders overhang the view by 7 pixels on both sides, as in the design sizes above: 9
    // against 16, and 272 wide against 258.
    SliderIn->setGeometry(Margin - 7, HistoView->y() + HistoView->height(), W + 14, SH);
    SliderOut->setGeometry(Margin - 7, ImgGrad->y() + ImgGrad->height(), W + 14, SH);
  }
  for (TMySlider* S : {SliderIn, SliderOut}) {
    S->SetMin(0);
    S->SetMax(255);
    S->SetCursorSize(8);
    S->SetDrawBar(false);
    // Lets eventFilter see the mouse and key releases that start a preview.
    S->installEventFilter(this);
  }
  const TColor Grey55 = RGB(55, 55, 55);
  // The order of these calls fixes the indices used everywhere else: on SliderIn 0 is black, 1
  // gamma and 2 white; on SliderOut 0 is black and 1 white.
  SliderIn->AddThumb(0, clBlack, clBlack);
  SliderIn->AddThumb(128, Grey55, RGB(192, 192, 192));
  SliderIn->AddThumb(255, Grey55, clWhite);
  SliderOut->AddThumb(0, clBlack, clBlack);
  SliderOut->AddThumb(255, Grey55, clWhite);
  // Connected after all thumbs exist, because the handlers read them by index on both sliders.
  SliderIn->OnChange = [this](int Index, TChangeMode Mode) { InChange(Index, Mode); };
  SliderOut->OnChange = [this](int Index, TChangeMode Mode) { OutChange(Index, Mode); };
  DrawRamp();

  // One group in which both buttons may be up.
  for (TSpeedButton* B : {SB1, SB2}) {
    B->setCheckable(true);
    SetPipetteGlyph(B);
  }
  SB1->SetDown(true);
  SB1->OnClick = [this] {
    if (SB1->Down()) SB2->SetDown(false);
  };
  SB2->OnClick = [this] {
    if (SB2->Down()) SB1->SetDown(false);
  };
  Pnl1->resize(Pnl1->width(), SB1->height() - 1);
  Pnl2->resize(Pnl2->width(), SB2->height() - 1);
  Pnl1->SetColor(clBlack);
  Pnl2->SetColor(clWhite);

  CmbCouche->OnChange = [this] { Guarded([this] { ChannelChange(); }); };
  BReset->OnClick = [this] { Guarded([this] { BResetClick(); }); };
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  DialogFlags = dfPosition;
  UpdateLabels();
}

THistogForm::~THistogForm() {
  // The registered repeat captures this form, so it must go before the form does.
  if (LastFilter().Sender == this) ForgetLastCommand();
}

// Runs a handler's step and reports what it throws, so that no exception escapes into Qt's event
// loop.
template <class F>
void THistogForm::Guarded(F Step) {
  try {
    Step();
  } catch (...) {
    ReportCommandException();
  }
}

// Goes back to the merged channel without firing ChannelChange, then counts. Returns false for 100
// pixels or fewer, with the view left undrawn; FHistogram is replaced in either case.
bool THistogForm::ComputeHistogram(const TBitmap& Picture, TRect Rect) {
  CmbCouche->blockSignals(true);
  CmbCouche->SetItemIndex(0);
  CmbCouche->blockSignals(false);
  // The leading :: picks the free function; without it the name would resolve to this method.
  FHistogram = ::ComputeHistogram(Picture, Rect);
  if (FHistogram.N <= 100) return false;
  DrawHistogram();
  return true;
}

void THistogForm::DrawHistogram() {
  // Clamped because the index picks the array entries below, and a combo without a selection may
  // give -1.
  const int k = std::clamp(CmbCouche->ItemIndex(), 0, 3);
  const int W = HistoView->width(), H = HistoView->height();
  FView = FramedImage(W, H);
  static const QColor Pens[4] = {QColor(0, 0, 0), QColor(128, 0, 0), QColor(0, 128, 0), QColor(0, 0, 128)};
  QPainter P(&FView);
  P.setPen(Pens[k]);
  for (int a = 1; a <= W - 2; ++a) {
    // Column to level: at scale 1, column 1 shows level 0 and column 256 level 255. At about 1.5,
    // column 10 gives 9 / 1.504 = 5.98, so level 5, and neighbouring columns can repeat a level.
    const int Level = std::min(255, int(Trunc((a - 1) / Scale)));
    const int64_t h = HistogramBarHeight(FHistogram.Counts[size_t(k)][size_t(Level)], FHistogram.Peak[k], H);
    if (h <= 0) continue;
    // A level-255 bar above the peak stops at the frame.
    const int Top = int(std::max<int64_t>(1, H - h - 1));
    P.drawLine(a, Top, a, H - 2);
  }
  P.end();
  HistoView->setPixmap(QPixmap::fromImage(FView));
  LblMoyenne->SetCaption(Format("Moyenne : %.2f", FHistogram.Mean[k]));
  LblMoyenne->adjustSize();
  LblMediane->SetCaption("Médiane : " + IntToStr(FHistogram.Median[k]));
  LblMediane->adjustSize();
  LblPixels->SetCaption(std::to_string(FHistogram.N) + " pixels");
  LblPixels->adjustSize();
}

void THistogForm::DrawRamp() {
  const int W = ImgGrad->width(), H = ImgGrad->height();
  QImage I = FramedImage(W, H);
  QPainter P(&I);
  for (int b = 1; b <= W - 2; ++b) {
    // The same column-to-level rule as in DrawHistogram, so a grey on the ramp lines up with its
    // bar. It depends on the size alone and is drawn once.
    const int V = std::min(255, int(Trunc((b - 1) / Scale)));
    P.setPen(QColor(V, V, V));
    P.drawLine(b, 1, b, H - 2);
  }
  P.end();
  ImgGrad->setPixmap(QPixmap::fromImage(I));
}

std::string THistogForm::PointLabel(const char* ItemName, const char* BuiltIn, int Value) const {
  return ItemCaption(ItemName, BuiltIn) + " : " + IntToStr(Value);
}

// Sets and fits the captions first, because the placement below measures their widths.
void THistogForm::UpdateLabels() {
  LblIn->SetCaption(Format("Niveau : %.2f", Gamma));
  LblInMin->SetCaption(PointLabel("MenuFiltreMinimum", "Minimum...", SliderIn->GetThumbPosition(0)));
  LblInMax->SetCaption(PointLabel("MenuFiltreMaximum", "Maximum...", SliderIn->GetThumbPosition(2)));
  LblOutMin->SetCaption(PointLabel("MenuFiltreMinimum", "Minimum...", SliderOut->GetThumbPosition(0)));
  LblOutMax->SetCaption(PointLabel("MenuFiltreMaximum", "Maximum...", SliderOut->GetThumbPosition(1)));
  for (TLabel* L : {LblIn, LblInMin, LblInMax, LblOutMin, LblOutMax}) L->adjustSize();
  // The maxima end under the view's right edge, the gamma is centred under it.
  const int Right = HistoView->x() + HistoView->width();
  LblInMax->move(Right - LblInMax->width(), LblInMax->y());
  LblOutMax->move(Right - LblOutMax->width(), LblOutMax->y());
  // Centred between the two points; when their captions leave it no room
  // (a wide font), one row down, between the pipettes.
  const int X = HistoView->x() + (HistoView->width() - LblIn->width()) / 2;
  const int Gap = Scaled(this, 4);
  const bool Fits = X >= LblInMin->x() + LblInMin->width() + Gap && X + LblIn->width() + Gap <= LblInMax->x();
  LblIn->move(X, Fits ? LblInMin->y() : SB1->y() + (SB1->height() - LblIn->height()) / 2);
  LblIn->raise();
}

// Moving the middle thumb changes Gamma; moving an end keeps Gamma and shifts the middle thumb
// instead. At gamma 1, dragging black to 55 with white at 255 puts it at 155. In cmProperty mode
// Gamma and Changed are left alone, so code can place thumbs without marking an edit.
void THistogForm::InChange(int Index, TChangeMode Mode) {
  const int P0 = SliderIn->GetThumbPosition(0), P1 = SliderIn->GetThumbPosition(1), P2 = SliderIn->GetThumbPosition(2);
  if (Mode != cmProperty) {
    if (Index == 1) Gamma = GammaFromThumb(P0, P1, P2);
    else SliderIn->SetThumbPosition(1, GammaThumbPosition(P0, P2, Gamma));
    Changed = true;
  }
  UpdateLabels();
  SliderIn->SetCurrentThumb(Index);
  const int B = SliderIn->GetThumbPosition(0), W = SliderIn->GetThumbPosition(2);
  Pnl1->SetColor(RGB(B, B, B));
  Pnl2->SetColor(RGB(W, W, W));
}

void THistogForm::OutChange(int, TChangeMode Mode) {
  if (Mode != cmProperty) Changed = true;
  UpdateLabels();
}

TFilterValues THistogForm::Values() const {
  TFilterValues V(LevelsParams());
  V.Set("InBlack", SliderIn->GetThumbPosition(0));
  V.Set("InWhite", SliderIn->GetThumbPosition(2));
  // Taken from the member and not from the thumb, whose whole positions cannot express every
  // hundredth.
  V.Set("Gamma", int(Round(Gamma * 100)));
  V.Set("OutBlack", SliderOut->GetThumbPosition(0));
  V.Set("OutWhite", SliderOut->GetThumbPosition(1));
  V.Set("Channel", CmbCouche->ItemIndex());
  return V;
}

void THistogForm::ResetThumbs() {
  // Both points at their ends before the gamma thumb moves, so that no
  // point dragged past the middle stops it short of 128.
  SliderIn->SetThumbPosition(2, 255);
  SliderIn->SetThumbPosition(0, 0);
  SliderIn->SetThumbPosition(1, 128);
  // Set outright: between 0 and 255 the centre is 127, so GammaFromThumb would read a thumb at 128
  // as 0.99.
  Gamma = 1.0;
  SliderOut->SetThumbPosition(1, 255);
  SliderOut->SetThumbPosition(0, 0);
  UpdateLabels();
  SliderIn->SetCurrentThumb(1);
  SliderOut->SetCurrentThumb(0);
  Pnl1->SetColor(clBlack);
  Pnl2->SetColor(clWhite);
}

// ApplyLevels changes the layer's pixels in place, so it runs between Restart and Finish. Neutral
// levels skip it but still go through the cycle.
void THistogForm::Preview() {
  TEditContext* Ctx = Cycle.Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  if (!Layer) return;
  TBusy Busy(CurrentCommandHost());
  try {
    Cycle.Restart(true);
    const TLevels L = LevelsFromValues(Values());
    if (LevelsHaveEffect(L)) ApplyLevels(Layer->Image, L, Ctx->WorkRect());
    Cycle.Finish(true);
  } catch (...) {
    // The picture may be half changed: the command goes, its snapshot comes back.
    PreviewApplied = true;
    // Closing a visible, unconfirmed dialog reaches DoHide, which cancels the cycle. A hidden or
    // confirmed one has no such path, so the cycle is cancelled directly.
    if (isVisible() && !Confirmed) close();
    else Cycle.Cancel();
    PreviewApplied = false;
    Changed = true;
    // Rethrown for Guarded to report; in BOkClick it also keeps Confirm from being reached.
    throw;
  }
}

void THistogForm::PipetteColor(TColor Color) {
  if (!isVisible()) return;
  const TColor C = ColorToRGB(Color);
  const int R = GetRValue(C), G = GetGValue(C), B = GetBValue(C);
  const int Channel = CmbCouche->ItemIndex();
  // The merged channel takes the largest component: a colour of 200, 120, 40 gives 200 there and
  // 120 on the green channel.
  const int Value = Channel == 1 ? R : Channel == 2 ? G : Channel == 3 ? B : std::max({R, G, B});
  // With both pipettes up, the white point is the one that moves.
  const int Thumb = SB1->Down() ? 0 : 2;
  const int Old = SliderIn->GetThumbPosition(Thumb);
  SliderIn->SetThumbPosition(Thumb, Value);
  // Reads the position back, as the slider decides where the thumb ends up; if it has not moved
  // there is nothing to preview.
  if (SliderIn->GetThumbPosition(Thumb) == Old) return;
  // Passed as a mouse change so that Gamma is kept and the middle thumb follows, as in a drag.
  InChange(Thumb, cmMouse);
  Changed = true;
  Guarded([this] { Preview(); });
}

void THistogForm::BOkClick() {
  // Neutral settings close without confirming, which lets DoHide cancel the open cycle.
  if (!HasEffect()) {
    close();
    return;
  }
  CloseOk();
  // Needed when the last edit has had no preview yet; otherwise the pixels already match the
  // controls.
  if (Changed) Preview();
  Cycle.Confirm(ItemCaption("MenuReglageHistog", "Histogramme..."), this, rkAlways,
                [this](TEditContext&, const void*) { Guarded([this] { RepeatLevels(); }); });
}

// Returns thumbs and picture to neutral but keeps the chosen channel. Changed is cleared last, so
// a preview still queued by eventFilter finds nothing to do.
void THistogForm::BResetClick() {
  if (PreviewApplied) Cycle.TakeBack();
  ResetThumbs();
  Cycle.Restart(true);
  if (Cycle.Context() && Cycle.Context()->Window) Cycle.Context()->Window->InvalidateImage();
  PreviewApplied = false;
  DrawHistogram();
  Changed = false;
}

// Settings do not add up across channels: switching drops the current adjustment and starts again.
// FHistogram already holds the four sets of counts, so redrawing needs no recount.
void THistogForm::ChannelChange() {
  ResetThumbs();
  Cycle.Restart(true);
  if (Cycle.Context() && Cycle.Context()->Window) Cycle.Context()->Window->InvalidateImage();
  PreviewApplied = false;
  Changed = false;
  DrawHistogram();
  BOk->setFocus();
}

// Applies the levels still held by the controls to whatever context is active now. This works
// after the dialog has closed because DoHide does not reset them; the next DoShow does.
void THistogForm::RepeatLevels() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !Ctx->Layer() || !HasEffect()) return;
  Cycle.Open(std::move(Ctx), ukImage, ItemCaption("MenuReglageHistog", "Histogramme..."));
  PreviewApplied = false;
  Preview();
}

void THistogForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 3;
  QFont F = LblIn->font();
  F.setBold(true);
  LblIn->setFont(F);
  ResetThumbs();
  PreviewApplied = false;
  Changed = false;
  TPipetteForm::DoShow();
  UpdateLabels();  // the bold label's width, once the form's fonts are settled
}

void THistogForm::DoHide() {
  // A suspended hide is not a dismissal, so the cycle must stay open.
  if (SuspendShowHide) return;
  TPipetteForm::DoHide();
  if (!Confirmed && Cycle.Context()) Cycle.Cancel();
}

// Previews on release and not during a drag. Auto-repeated key releases are ignored, so holding an
// arrow key gives one preview at the end. The event still goes on to the base class.
bool THistogForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  const bool Release = Type == QEvent::MouseButtonRelease ||
                       (Type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(Event)->isAutoRepeat());
  if (Release && isVisible() && (Watched == SliderIn || Watched == SliderOut))
    // After the slider has taken the event.
    QTimer::singleShot(0, this, [this] {
      // Tested again because the dialog may have been closed or reset before the timer fires.
      if (isVisible() && Changed) Guarded([this] { Preview(); });
    });
  return TPipetteForm::eventFilter(Watched, Event);
}

// ---- the command ----------------------------------------------------------------------

namespace {

// Refused while a tool or attached dialog is up; without a dialog host, the layer test alone
// decides.
bool HistogramAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && (Dialogs->ActiveToolDialog() || Dialogs->AttachedDialog()))
    return false;
  return ActiveLayerTakesPixelCommands(Ctx);
}

void OpenHistogram(TCommandWork& Work) {
  THistogForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  // Counted before the cycle opens, so that stopping on too few pixels leaves no cycle to cancel.
  if (!Dialog->ComputeHistogram(Work.Layer.Image, Work.R)) {
    Work.Stop = true;
    return;
  }
  Dialog->Cycle.Open(ActiveEditContext(), ukImage, Work.Name);
  Dialog->show();
}

// LevelsParams is given as a function, uncalled, so building this table does not read the captions
// during static initialisation.
const TCommand Rows[] = {
    {"MenuReglageHistog", "Histogramme...", nullptr, TCommandNaming::Item, "BtnHistog", true, ukImage, OpenHistogram,
     HistogramAvailable, TCommandRoad::Dialog, LevelsParams},
};

}  // namespace

void InstallHistogramCommands() { AddCommands(Rows); }
