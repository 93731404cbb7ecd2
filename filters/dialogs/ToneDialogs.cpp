/*
 * Runs four modeless-style dialogs that change the open document while they are shown: tone
 * levels, a colour gradient, a fade of the last operation, and a transparent colour for the
 * background. Their controls set Dirty, a preview paints through the inherited Cycle and is
 * skipped when PreviewApplied holds and nothing is dirty, and OK brings a stale preview up to date
 * before it keeps the result. DoShow resets those flags before the base class shows the form, and
 * AfterShow then settles labels, enabled states and any first preview from the final control
 * values. The fade and the transparent colour also carry a starting state, FStored and FKey, which
 * a cancel puts back. The table at the end registers the menu commands of the first three.
 */
#include "filters/dialogs/ToneDialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPointer>

#include "document/CommandHost.h"
#include "document/LayerList.h"
#include "document/UndoList.h"
#include "shell/ActiveEditContext.h"
#include "document/MyImageLayered.h"
#include "platform/Text.h"
#include "raster/kernels/Filtres24.h"
#include "widgets/ColorEdit.h"
#include "widgets/DirectionEdit.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"

namespace {

// Falls back to the bare number when the format can't be applied, so a caption is still usable:
// 100 then shows as "100".
std::string FormatText(const char* Format, int V) {
  std::string Text;
  if (!TryFormat(Format, {V}, Text)) Text = IntToStr(V);
  return Text;
}

constexpr const char* ThresholdFormat = "Seuil : %d";
constexpr const char* IntensityFormat = "Intensité : %d%%";
constexpr const char* OpacityFormat = "Opacité : %d%%";
constexpr const char* NoiseFormat = "Bruit : %d";

// The form becomes the Qt parent, so it deletes the group with itself.
QGroupBox* AddGroup(QWidget* Form, const char* Name, const char* Caption, int X, int Y, int W, int H) {
  auto* G = new QGroupBox(QStr(Caption), Form);
  G->setObjectName(Name);
  SetBounds(G, X, Y, W, H);
  return G;
}

// Ignores the filter and gives a fixed undo kind. The gradient's command row takes it as a
// template argument, and RepeatGradient passes the same kind, so keep the two equal.
TUndoKind PaintKind(const TDialogFilter&) { return ukImageMaskPaint; }

}  // namespace

TNiveauxForm::TNiveauxForm(QWidget* Parent) : TColorCycleForm(LevelsFilter, Parent) {
  SetClientSize(340, 300);
  WheelReleases = true;
  const TFilterParams& P = Filter().Params();
  // The pointer fields are references to the form's own members, so the assignments in the loop
  // below fill GroupBox1, TBSeuil1 and the rest directly.
  struct TRange {
    QGroupBox*& Group;
    const char* Caption;
    TTrackBar*& Threshold;
    TLabel*& ThresholdLabel;
    TTrackBar*& Intensity;
    TLabel*& IntensityLabel;
    // Index of the threshold in the filter's parameters; the intensity is the next one. The ranges
    // use 0 and 1, then 2 and 3, so the loop relies on that parameter order.
    size_t First;
    const char* Names[4];
  };
  TRange Ranges[] = {
      {GroupBox1, " Tons sombres ", TBSeuil1, LblSeuil1, TBInt1, LblInt1, 0, {"TBSeuil1", "LblSeuil1", "TBInt1", "LblInt1"}},
      {GroupBox2, " Tons clairs ", TBSeuil2, LblSeuil2, TBInt2, LblInt2, 2, {"TBSeuil2", "LblSeuil2", "TBInt2", "LblInt2"}},
  };
  int Y = 8;
  for (TRange& G : Ranges) {
    G.Group = new QGroupBox(QStr(G.Caption), this);
    G.Group->setObjectName(G.First == 0 ? "GroupBox1" : "GroupBox2");
    SetBounds(G.Group, 8, Y, 324, 116);
    G.ThresholdLabel = AddLabel("", 20, Y + 24);
    G.ThresholdLabel->setObjectName(G.Names[1]);
    G.Threshold = AddTrackBar(G.Names[0], P.Params[G.First], 120, Y + 20, 200);
    G.IntensityLabel = AddLabel("", 20, Y + 72);
    G.IntensityLabel->setObjectName(G.Names[3]);
    G.Intensity = AddTrackBar(G.Names[2], P.Params[G.First + 1], 120, Y + 68, 200);
    // The handler is attached after AddTrackBar has returned. UpdateLabels reads all four bars,
    // and those of the second range don't exist yet during the first pass, so nothing in this loop
    // may move a bar that already has its handler.
    for (TTrackBar* T : {G.Threshold, G.Intensity})
      T->OnChange = [this] {
        UpdateLabels();
        Dirty = true;
      };
    Y += 128;
  }
  // Two passes of 128 have taken Y from 8 to 264, so the button row starts at 272 in a client
  // height of 300.
  BReset = AddButton("BReset", UiTextTable.GetTrBtnReset.empty() ? "Réinitialiser" : UiTextTable.GetTrBtnReset, 8,
                     Y + 8, 88);
  BReset->OnClick = [this] { Guarded([this] { BResetClick(); }); };
  SetOkCancel(Y + 8);
  // Only the horizontal place changes; the height set by SetOkCancel is kept.
  BOk->move(Scaled(this, 168), BOk->y());
  BAnnuler->move(Scaled(this, 256), BAnnuler->y());
  UpdateLabels();
}

void TNiveauxForm::UpdateLabels() {
  const std::pair<TLabel*, std::string> Texts[] = {
      {LblSeuil1, FormatText(ThresholdFormat, TBSeuil1->Position())},
      {LblInt1, FormatText(IntensityFormat, TBInt1->Position())},
      {LblSeuil2, FormatText(ThresholdFormat, TBSeuil2->Position())},
      {LblInt2, FormatText(IntensityFormat, TBInt2->Position())},
  };
  for (const auto& [Label, Text] : Texts) {
    Label->SetCaption(Text);
    // The labels start with an empty caption and have no fixed bounds, so they must be resized
    // whenever the text changes, for instance from "9" to "100".
    Label->adjustSize();
  }
}

TFilterValues TNiveauxForm::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("TBSeuil1", TBSeuil1->Position());
  V.Set("TBInt1", TBInt1->Position());
  V.Set("TBSeuil2", TBSeuil2->Position());
  V.Set("TBInt2", TBInt2->Position());
  return V;
}

// Thresholds alone don't count: with a threshold of 120 and both intensities at 0 this is false,
// AfterShow paints nothing and OK closes as a cancel.
bool TNiveauxForm::AnyChange() const { return TBInt1->Position() != 0 || TBInt2->Position() != 0; }

void TNiveauxForm::BApercuClick() {
  StopReleaseTimer();
  // Both conditions are needed: the work is skipped only when a preview is on the image and no bar
  // has moved since.
  if (PreviewApplied && !Dirty) return;
  Apply(true);
}

void TNiveauxForm::BOkClick() {
  StopReleaseTimer();
  // Nothing to keep: the command goes as with Cancel.
  if (!AnyChange()) {
    close();
    return;
  }
  CloseOk();
  // A bar moved since the last preview is painted now, so that Confirm keeps what the bars show.
  // An up-to-date preview is not run a second time.
  if (Dirty) BApercuClick();
  // The repeat handler captures this form by bare pointer and reads its controls later, so the
  // form has to exist whenever the handler runs.
  Cycle.Confirm(CommandName(), this, rkAlways, RepeatHandler([this] { RepeatLevels(); }));
}

void TNiveauxForm::BResetClick() {
  StopReleaseTimer();
  if (PreviewApplied) Cycle.TakeBack();
  // These positions are written out here, while the constructor takes its bars from the filter's
  // parameters; a new default there has to be carried over by hand.
  TBSeuil1->SetPosition(100);
  TBInt1->SetPosition(0);
  TBSeuil2->SetPosition(150);
  TBInt2->SetPosition(0);
  // Must come last, because moving the bars above can run their change handlers, which set Dirty.
  Dirty = false;
}

// A new undo item and a fresh preview: "applied" is cleared first, so the
// values are always painted again.
void TNiveauxForm::RepeatLevels() { RepeatOnActive(true); }

void TNiveauxForm::DoShow() {
  // While showing and hiding are suspended, the flags below keep their values, so a preview
  // already on the image is not forgotten.
  if (SuspendShowHide) return;
  DialogMode = 2;
  PreviewApplied = false;
  Dirty = false;
  TColorCycleForm::DoShow();
}

void TNiveauxForm::AfterShow() {
  UpdateLabels();
  // Derived from the bars as they stand once shown. A remembered intensity of 20 is previewed at
  // once, while two zeros leave the image untouched.
  Dirty = AnyChange();
  if (!Dirty) return;
  Guarded([this] { BApercuClick(); });
  UpdateActiveImageNow();
}

void TNiveauxForm::Released() {
  // There is no live-preview switch here: each release goes to the preview, which itself skips the
  // work if nothing changed.
  Guarded([this] { BApercuClick(); });
}

// ---- gradient ------------------------------------------------------------------

TGradientForm::TGradientForm(QWidget* Parent) : TColorCycleForm(GradientFilter, Parent) {
  SetClientSize(400, 268);
  const TFilterParams& P = Filter().Params();
  // A QButtonGroup is exclusive by default, so pressing one pipette button releases the other and
  // a picked colour has one target.
  auto* Pickers = new QButtonGroup(this);
  struct TColourGroup {
    QGroupBox*& Group;
    const char* Name;
    const char* Caption;
    TColorEdit*& Edit;
    const char* EditName;
    TSpeedButton*& Pick;
    const char* PickName;
    TTrackBar*& Alpha;
    const char* AlphaName;
    TLabel*& Label;
    const char* LabelName;
    // Index of the colour in the filter's parameters, its opacity being the next. With 0 and 2
    // here, 4 for the direction and 7 for the noise below, the form depends on the order of that
    // parameter table.
    size_t First;
  };
  TColourGroup Groups[] = {
      {GroupBox1, "GroupBox1", " Couleur 1 ", ColorEdit1, "ColorEdit1", SB1, "SB1", TBAlpha1, "TBAlpha1", LblAlpha1,
       "LblAlpha1", 0},
      {GroupBox2, "GroupBox2", " Couleur 2 ", ColorEdit2, "ColorEdit2", SB2, "SB2", TBAlpha2, "TBAlpha2", LblAlpha2,
       "LblAlpha2", 2},
  };
  int Y = 8;
  for (TColourGroup& G : Groups) {
    G.Group = AddGroup(this, G.Name, G.Caption, 8, Y, 240, 84);
    G.Edit = new TColorEdit(G.Group, G.EditName);
    SetBounds(G.Edit, 12, 22, 89, 21);
    G.Edit->SetColor(TColor(P.Params[G.First].Default));
    G.Pick = new TSpeedButton(G.Group, G.PickName);
    G.Pick->setAutoRaise(true);
    G.Pick->setCheckable(true);
    Pickers->addButton(G.Pick);
    // Placed from the edit's actual geometry, one pixel to its right, so the edit's bounds have to
    // be set first.
    G.Pick->setGeometry(G.Edit->x() + G.Edit->width() + 1, G.Edit->y(), 23, G.Edit->height());
    SetPipetteGlyph(G.Pick);
    G.Label = new TLabel(G.Group, G.LabelName);
    SetBounds(G.Label, 136, 26, 100, 13);
    G.Alpha = AddTrackBar(G.AlphaName, P.Params[G.First + 1], 0, 0, 220);
    // AddTrackBar makes the bar a child of the form. Once it is moved into the group its
    // coordinates count from the group's corner, which is why the bounds are set again afterwards.
    G.Alpha->setParent(G.Group);
    SetBounds(G.Alpha, 8, 52, 224, 25);
    // A bar only marks the change while it moves; the live preview waits for Released. The colour
    // edits and the direction have no such release and preview from their own change handler.
    G.Alpha->OnChange = [this] {
      UpdateLabels();
      Dirty = true;
    };
    G.Edit->OnChange = [this] {
      Dirty = true;
      PreviewIfLive();
    };
    Y += 92;
  }
  SB1->SetDown(true);

  RGDirection = AddGroup(this, "RGDirection", " Direction ", 256, 8, 136, 176);
  DirectionEdit = new TDirectionEdit(RGDirection, "DirectionEdit");
  SetBounds(DirectionEdit, 36, 20, 64, 64);
  DirectionEdit->SetItemCount(8);
  DirectionEdit->SetItemRadius(Scaled(this, 6));
  DirectionEdit->SetDirection(P.Params[4].Default);
  DirectionEdit->OnChange = [this] {
    Dirty = true;
    PreviewIfLive();
  };
  RBBichrom = new TRadioButton(RGDirection, "RBBichrom");
  SetBounds(RBBichrom, 12, 104, 116, 17);
  RBBichrom->setText(QStr("Bichrome"));
  RBBichrom->SetChecked(true);
  RBMonochrom = new TRadioButton(RGDirection, "RBMonochrom");
  SetBounds(RBMonochrom, 12, 132, 116, 17);
  RBMonochrom->setText(QStr("Monochrome"));
  for (TRadioButton* B : {RBBichrom, RBMonochrom})
    B->OnClick = [this] {
      // Runs before the preview so that the enabled state already matches the chosen style.
      StyleChanged();
      Dirty = true;
      PreviewIfLive();
    };

  LblNoise = new TLabel(this, "LblNoise");
  SetBounds(LblNoise, 16, 196, 80, 13);
  TBNoise = AddTrackBar("TBNoise", P.Params[7], 96, 192, 152);
  TBNoise->OnChange = [this] {
    UpdateLabels();
    Dirty = true;
  };
  CBRealTime = new TCheckBox(this, "CBRealTime");
  SetBounds(CBRealTime, 264, 194, 128, 17);
  CBRealTime->setText(QStr(UiTextTable.GetTrLblDirectPreview.empty() ? "Aperçu direct"
                                                                       : UiTextTable.GetTrLblDirectPreview));
  CBRealTime->OnClick = [this] { CBRealTimeClick(); };
  BApercu = AddButton("BApercu", UiTextTable.GetTrBtnPreview.empty() ? "Aperçu" : UiTextTable.GetTrBtnPreview, 16,
                      232, 75);
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
  SetOkCancel(232);
  BOk->move(Scaled(this, 228), BOk->y());
  BAnnuler->move(Scaled(this, 316), BAnnuler->y());
  UpdateLabels();
  StyleChanged();
}

// These labels have fixed bounds, so unlike those of the levels dialog they are not resized after
// a new caption.
void TGradientForm::UpdateLabels() {
  LblAlpha1->SetCaption(FormatText(OpacityFormat, TBAlpha1->Position()));
  LblAlpha2->SetCaption(FormatText(OpacityFormat, TBAlpha2->Position()));
  LblNoise->SetCaption(FormatText(NoiseFormat, TBNoise->Position()));
}

void TGradientForm::StyleChanged() {
  // Disabling a group box in Qt disables its children as well, so the second colour, its pipette
  // and its opacity bar go together.
  GroupBox2->setEnabled(RBBichrom->Checked());
  if (RBBichrom->Checked()) SB1->SetDown(true);
}

TFilterValues TGradientForm::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("ColorEdit1", int(ColorEdit1->Color()));
  V.Set("TBAlpha1", TBAlpha1->Position());
  V.Set("ColorEdit2", int(ColorEdit2->Color()));
  V.Set("TBAlpha2", TBAlpha2->Position());
  V.Set("DirectionEdit", DirectionEdit->Direction());
  V.Set("RBBichrom", RBBichrom->Checked());
  V.Set("RBMonochrom", RBMonochrom->Checked());
  V.Set("TBNoise", TBNoise->Position());
  V.Set("CBRealTime", CBRealTime->Checked());
  return V;
}

void TGradientForm::Work(TEditContext& Ctx, TRect R) {
  TLayerItem* Layer = Ctx.Layer();
  // The layer's mask is handed over only while alpha drawing is active; otherwise the work gets a
  // null pointer. The values are read from the controls at this moment, so a repeat uses what the
  // dialog holds then.
  GradientWork(Layer->Image, Ctx.IsAlphaDrawActive() ? &Layer->Mask : nullptr, Values(), R);
}

// Whenever the first button is not down, the colour goes to the second edit. Its change handler
// then marks the form dirty and may preview.
void TGradientForm::PipetteColor(TColor Color) { (SB1->Down() ? ColorEdit1 : ColorEdit2)->SetColor(Color); }

void TGradientForm::PreviewIfLive() {
  // Values restored during the show fire change handlers too; they must not paint one by one, as
  // AfterShow does a single preview for all of them.
  if (InDoShow() || !isVisible() || !CBRealTime->Checked()) return;
  Guarded([this] { BApercuClick(); });
}

void TGradientForm::Released() { PreviewIfLive(); }

void TGradientForm::BApercuClick() {
  StopReleaseTimer();
  if (PreviewApplied && !Dirty) return;
  Apply(true);
}

void TGradientForm::BOkClick() {
  StopReleaseTimer();
  CloseOk();
  // Dirty is set at each show, so OK paints the gradient even if no preview was made and no
  // control was touched.
  if (Dirty) BApercuClick();
  Cycle.Confirm(CommandName(), this, rkAlways, RepeatHandler([this] { RepeatGradient(); }));
}

void TGradientForm::CBRealTimeClick() {
  // A click event raised by restoring the check box is ignored here; AfterShow sets the button's
  // state and does the first preview instead.
  if (InDoShow()) return;
  BApercu->setEnabled(!CBRealTime->Checked());
  if (CBRealTime->Checked()) {
    // Switching live preview on catches up with changes made while it was off. Switching it off,
    // below, removes the preview from the image.
    if (Dirty) Guarded([this] { BApercuClick(); });
  } else if (PreviewApplied) {
    StopReleaseTimer();
    Cycle.TakeBack();
  }
}

// A new undo item of the menu command's kind and a fresh preview: "applied"
// is cleared first, so the gradient is painted again.
void TGradientForm::RepeatGradient() { RepeatOnActive(true, ukImageMaskPaint); }

void TGradientForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 3;
  PreviewApplied = false;
  // Unlike the levels, a gradient has no neutral setting to detect, so it counts as unpainted from
  // the start.
  Dirty = true;
  TColorCycleForm::DoShow();
}

void TGradientForm::AfterShow() {
  // Values read back at show come without all their change events.
  UpdateLabels();
  StyleChanged();
  // Makes up for CBRealTimeClick, which returns early during the show: the preview button is
  // enabled only while live preview is off.
  BApercu->setEnabled(!CBRealTime->Checked());
  if (!CBRealTime->Checked()) return;
  Guarded([this] { BApercuClick(); });
  UpdateActiveImageNow();
}

// ---- fade ------------------------------------------------------------------------

TAttenuerForm::TAttenuerForm(QWidget* Parent) : TColorCycleForm(FadeFilter, Parent) {
  SetClientSize(330, 100);
  WheelReleases = true;
  // A new fade always starts from the full result: only the place is kept.
  DialogFlags = dfPosition;
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 16, 12, 200, 13);
  TBN = AddTrackBar("TBN", Filter().Params().Params[0], 10, 30, 310);
  TBN->OnChange = [this] {
    UpdateLabel();
    Dirty = true;
  };
  SetOkCancel(64);
  UpdateLabel();
}

// Shows the single fade dialog and returns it, or null when there is no active context, no undo
// item to fade, or no new fade item could be opened. A last item that is itself a fade is adjusted
// again rather than faded in turn.
TAttenuerForm* TAttenuerForm::Open() {
  // A QPointer becomes null by itself when the dialog is destroyed, so a later call creates a new
  // one instead of using a dead pointer.
  static QPointer<TAttenuerForm> Kept;
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !Ctx->History.GetCurrentItem()) return nullptr;
  TAttenuerForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  const TUndoBmpItem* Last = Ctx->History.GetCurrentItem();
  const std::string Caption = MenuItemText(FadeFilter.ItemName, FadeFilter.MenuCaption);
  Dialog->setWindowTitle(QStr(Caption));
  Dialog->FReused = Last->GetParam(uvKind) == ukFade;
  // A reused fade starts from the opacity that BOkClick stored in its undo item; a new one starts
  // from 100, the full result.
  Dialog->FStored = Dialog->FReused ? Last->GetParam(uvFadePercent) : 100;
  Dialog->Cycle.Open(std::move(Ctx), Dialog->FReused ? -1 : ukFade, Caption);
  // Ctx has been moved away, so the history is reached through the cycle. If the current item is
  // still the earlier one, no fade item was added and the dialog stays hidden.
  if (!Dialog->FReused && Dialog->Cycle.Context()->History.GetCurrentItem() == Last) return nullptr;  // not opened
  Dialog->show();
  return Dialog;
}

void TAttenuerForm::UpdateLabel() { LblN->SetCaption(FormatText(OpacityFormat, TBN->Position())); }

TFilterValues TAttenuerForm::Values() const {
  TFilterValues V(Filter().Params());
  V.Set("TBN", TBN->Position());
  return V;
}

// Expects the fade as the current undo item and the faded operation just before it; with any other
// arrangement it returns without touching the image.
void TAttenuerForm::FadeTo(int Opacity) {
  TEditContext* Ctx = Cycle.Context();
  TUndoBmpItem* Fade = Ctx ? Ctx->History.GetCurrentItem() : nullptr;
  TUndoBmpItem* Operation = Ctx ? Ctx->History.GetPreviousItem() : nullptr;
  if (!Fade || !Operation || Fade->GetParam(uvKind) != ukFade) return;
  TBusy Busy(CurrentCommandHost());
  // Going back to the full result first keeps successive fades from adding up. For an opacity of
  // 70 the operation then gives back 30 percent of the earlier picture; moving on to 50 gives back
  // 50 percent of it, counted from the full result again.
  Fade->Restore();
  Operation->RestorePercent(100 - Opacity);
  Cycle.Finish(false);
}

// After the values the dialog remembers: the opacity is the fade's own.
void TAttenuerForm::AfterShow() {
  TBN->SetPosition(FStored);
  UpdateLabel();
  // Has to follow SetPosition, whose change handler can set Dirty; otherwise an untouched dialog
  // would fade again on OK.
  Dirty = false;
}

void TAttenuerForm::Released() {
  StopReleaseTimer();
  if (Dirty) Guarded([this] { FadeTo(TBN->Position()); });
}

void TAttenuerForm::BOkClick() {
  StopReleaseTimer();
  CloseOk();
  if (Dirty) FadeTo(TBN->Position());
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx) return;
  // Stored even when the bar was not moved, because Open reads this value when the dialog is next
  // shown on the same fade item.
  if (TUndoBmpItem* Fade = Ctx->History.GetCurrentItem()) Fade->SetParam(uvFadePercent, TBN->Position());
  if (Ctx->Window) Ctx->Window->AfterCommandRefresh();
}

void TAttenuerForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 2;
  PreviewApplied = false;
  Dirty = false;
  TColorCycleForm::DoShow();
  UpdateLabel();
}

// A fade item that was there before keeps its place and its opacity.
void TAttenuerForm::DoHide() {
  if (SuspendShowHide) return;
  // A new fade that is cancelled, or any confirmed one, takes the usual road of the colour
  // dialogs. Only a cancelled adjustment of an existing fade goes on below.
  if (!FReused || Confirmed) {
    TColorCycleForm::DoHide();
    return;
  }
  StopReleaseTimer();
  // Calls past TColorCycleForm on purpose, since the existing fade item has to stay in the
  // history.
  TPipetteForm::DoHide();
  // With a stored opacity of 60 and a preview at 30, cancelling fades to 60 again.
  if (PreviewApplied) FadeTo(FStored);
  PreviewApplied = false;
}

// ---- transparent colour ------------------------------------------------------------

TCouleurTransForm::TCouleurTransForm(QWidget* Parent) : TColorCycleForm(TransparentColourFilter, Parent) {
  SetClientSize(330, 250);
  // The colour comes from the image each time; only the place is kept.
  DialogFlags = dfPosition;
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 16, 12, 200, 13);
  TBN = AddTrackBar("TBN", Filter().Params().Params[0], 10, 30, 310);
  // Changes here only mark the form dirty; the image is repainted by the preview button or by OK.
  TBN->OnChange = [this] {
    LblN->SetCaption(FormatText("Tolérance : %d", TBN->Position()));
    Dirty = true;
  };
  LblColor = AddLabel("Couleur :", 16, 72);
  ColorEdit = new TColorEdit(this, "ColorEdit");
  SetBounds(ColorEdit, 80, 68, 89, 21);
  ColorEdit->SetColor(clBlack);
  // The edit can't be typed in: its colour comes from the pipette through PipetteColor, or from
  // DoShow.
  ColorEdit->SetReadOnly(true);
  ColorEdit->OnChange = [this] { Dirty = true; };
  RBCombiner = new TRadioButton(this, "RBCombiner");
  SetBounds(RBCombiner, 16, 104, 300, 17);
  RBCombiner->setText(QStr("Combiner avec la transparence actuelle"));
  RBCombiner->SetChecked(true);
  RBRemplacer = new TRadioButton(this, "RBRemplacer");
  SetBounds(RBRemplacer, 16, 128, 300, 17);
  RBRemplacer->setText(QStr("Remplacer la transparence actuelle"));
  for (TRadioButton* B : {RBCombiner, RBRemplacer}) B->OnClick = [this] { Dirty = true; };
  CBAnnulerTransp = new TCheckBox(this, "CBAnnulerTransp");
  SetBounds(CBAnnulerTransp, 16, 160, 300, 17);
  CBAnnulerTransp->setText(QStr("Désactiver la transparence"));
  CBAnnulerTransp->OnClick = [this] {
    const bool On = !CBAnnulerTransp->Checked();
    // BApercu is created further down, but the handler reads the member when the box is clicked,
    // by which time it is set. The box itself, OK and Cancel stay enabled.
    for (QWidget* W : std::initializer_list<QWidget*>{TBN, LblN, LblColor, ColorEdit, RBCombiner, RBRemplacer, BApercu})
      W->setEnabled(On);
  };
  BApercu = AddButton("BApercu", UiTextTable.GetTrBtnPreview.empty() ? "Aperçu" : UiTextTable.GetTrBtnPreview, 16,
                      200, 75);
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
  SetOkCancel(200);
  BOk->move(Scaled(this, 160), BOk->y());
  BAnnuler->move(Scaled(this, 244), BAnnuler->y());
}

TFilterValues TCouleurTransForm::Values() const {
  TFilterValues V(Filter().Params());
  // Only the tolerance is reported; the colour and the combine or replace choice are read straight
  // from the controls in BApercuClick.
  V.Set("TBN", TBN->Position());
  return V;
}

void TCouleurTransForm::PipetteColor(TColor Color) { ColorEdit->SetColor(Color); }

void TCouleurTransForm::BApercuClick() {
  if (PreviewApplied && !Dirty) return;
  TEditContext* Ctx = Cycle.Context();
  // Layer 0 is the background, and its image carries the transparent colour; other layers are left
  // alone.
  TLayerItem* Background = Ctx && Ctx->Document.Layers.GetCount() > 0 ? &Ctx->Document.Layers.GetItem(0) : nullptr;
  if (!Background) return;
  TBusy Busy(CurrentCommandHost());
  Cycle.Restart();
  const TColor Chosen = ColorEdit->Color() & 0xFFFFFF;
  // Combining repaints the chosen pixels in the existing key, so old and new areas are transparent
  // together. With key 0xFF00FF and chosen 0x00FF00, near-green pixels become 0xFF00FF. Replacing
  // makes 0x00FF00 the key, and pixels in the old key show again. Without an old key the chosen
  // colour is used, even though the hidden combine button may be checked.
  const TColor Key = FKey != clNone && RBCombiner->Checked() ? FKey : Chosen;
  // The tolerance is needed here because a bitmap has a single transparent colour: nearby shades
  // are first turned into exactly Key.
  ReplaceColor24(Background->Image, Chosen, Key, TBN->Position(), Ctx->WorkRect());
  Background->Image.SetTransparentColor(Key);
  Background->Image.SetTransparent(true);
  Cycle.Finish(false);
}

void TCouleurTransForm::BOkClick() {
  CloseOk();
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
  if (FKey != clNone && CBAnnulerTransp->Checked()) {
    // The preview's pixel changes are withdrawn before the flag is cleared, so switching
    // transparency off leaves the background's colours as they were.
    if (PreviewApplied) Cycle.TakeBack();
    Background.SetTransparent(false);
  } else if (Dirty) {
    BApercuClick();
  }
  if (Ctx->Window) Ctx->Window->AfterCommandRefresh();
}

void TCouleurTransForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 3;
  PreviewApplied = false;
  Dirty = true;
  // Read afresh at each show, as DoHide relies on it to restore the state the document had at that
  // moment.
  FKey = clNone;
  TColor Shown = clBlack;
  if (TEditContext* Ctx = Cycle.Context(); Ctx && Ctx->Document.Layers.GetCount() > 0) {
    const TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
    if (Background.Transparent()) FKey = Background.TransparentColor() & 0xFFFFFF;
    // Proposes the current key, else the top left pixel, else black for an empty image, which has
    // no pixel to read.
    Shown = FKey != clNone ? FKey : (Background.Empty() ? clBlack : Background.GetPixel(0, 0));
  }
  ColorEdit->SetColor(Shown);
  const bool HasKey = FKey != clNone;
  // Combining, replacing and switching off make sense only when the background already has a
  // transparent colour.
  RBCombiner->setVisible(HasKey);
  RBRemplacer->setVisible(HasKey);
  CBAnnulerTransp->setVisible(HasKey);
  CBAnnulerTransp->SetChecked(false);
  // Undoes the disabling left by an earlier show in which the switch-off box was checked;
  // unchecking it from code need not run its click handler.
  for (QWidget* W : std::initializer_list<QWidget*>{TBN, LblN, LblColor, ColorEdit, RBCombiner, RBRemplacer, BApercu})
    W->setEnabled(true);
  // The buttons 16 pixels below the last block shown, the client 16 below them.
  const int Buttons = HasKey ? 200 : 112;
  for (TButton* B : {BApercu, BOk, BAnnuler}) B->move(B->x(), Scaled(this, Buttons));
  // Gives a height of 241 with a key and 153 without one, replacing the constructor's 250.
  SetClientSize(330, Buttons + 25 + 16);
  TColorCycleForm::DoShow();
}

// The label is created without text and its change handler runs only when the bar moves, so the
// first caption is set here.
void TCouleurTransForm::AfterShow() { LblN->SetCaption(FormatText("Tolérance : %d", TBN->Position())); }

// The pixels come back with the snapshot; the transparency as it was too.
void TCouleurTransForm::DoHide() {
  if (SuspendShowHide) return;
  TEditContext* Ctx = Cycle.Context();
  // Decided before the base class hides the form and ends its part of the cycle. Ctx is used again
  // after that call, so the context must outlive it.
  const bool Restore = !Confirmed && Ctx && Ctx->Document.Layers.GetCount() > 0;
  TColorCycleForm::DoHide();
  if (!Restore) return;
  TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
  // A background that had no key goes back to opaque; otherwise its former colour is set again on
  // the next line.
  Background.SetTransparent(FKey != clNone);
  if (FKey != clNone) Background.SetTransparentColor(FKey);
}

// ---- commands ------------------------------------------------------------------

namespace {

// The fade's row is written out because its command has to go through Open, which inspects the
// undo history first. The null that Open may return is ignored, so the command then does nothing.
const TCommand Rows[] = {
    {FadeFilter.ItemName, FadeFilter.MenuCaption, nullptr, TCommandNaming::Item, nullptr, false, ukFade,
     [](TCommandWork&) { TAttenuerForm::Open(); }, nullptr, TCommandRoad::Dialog, FadeFilter.Params, -1},
    DialogRow<TNiveauxForm, LevelsFilter>(),
    DialogRow<TGradientForm, GradientFilter, PaintKind>(),
    // "Couleur de transparence..." is an Image menu row (filters/image).
};

}  // namespace

void InstallToneDialogCommands() { AddCommands(Rows); }
