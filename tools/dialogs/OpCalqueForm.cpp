/*
 * Edits the active layer's opacity and, by layer kind, its shadow, adjustment or fill values,
 * writing changes into the layer while the window is up. Showing it copies the layer's properties,
 * opens an undo item for an existing layer and loads the controls; control events then pass
 * through Changed to ApplyToLayer. Hiding it unconfirmed puts the copy back, or deletes a new
 * layer. FLoading marks the times when the code itself moves the controls, so that nothing is
 * written back. The same controls also yield the defaults for new layers, filled by LoadRemembered
 * from the dialog memory.
 */
#include "tools/dialogs/OpCalqueForm.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/LangLoader.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/LayerDialogs.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/SpinEdits.h"

namespace {

// Goes back to null when the form is destroyed, for instance along with its Qt parent, so
// OpCalqueForm() then makes a new one.
QPointer<TOpCalqueForm> TheForm;

// Remembered opacities outside 10..100 are not believed.
int ReadOpacity(const std::string& Value, int Default) {
  // -1 lies outside the accepted range, so unreadable text takes the same path as a bad number:
  // "abc" and "5" both give Default, "10" gives 10.
  const int V = StrToIntDef(Value, -1);
  return V >= 10 && V <= 100 ? V : Default;
}

// Indexed like KindSlot and RememberedOpacity; a change of slot order must be made in all three.
constexpr int DefaultOpacity[3] = {100, 50, 100};

// Kinds other than colour fill and adjustment share slot 0, so the result fits the three-element
// arrays for any kind.
int KindSlot(TLayerKind Kind) { return Kind == lkColorFill ? 1 : Kind == lkAdjustment ? 2 : 0; }

// The range is set before the position, since a slider clamps a position to the range it has at
// that moment.
TTrackBar* Track(QWidget* Parent, const char* Name, int Left, int Top, int Min, int Max, int Position) {
  auto* T = new TTrackBar(Parent, Name);
  T->setOrientation(Qt::Horizontal);
  T->setRange(Min, Max);
  T->SetPosition(Position);
  SetBounds(T, Left, Top, 217, 24);
  return T;
}

TLabel* Label(QWidget* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
  auto* L = new TLabel(Parent, Name);
  SetBounds(L, Left, Top, 200, 13);
  L->SetCaption(Caption);
  return L;
}

}  // namespace

// The three pages are built on top of each other inside Pages, and LoadFromLayer shows the one
// that fits the layer. Handlers are attached after the starting values, so building the controls
// does not call them.
TOpCalqueForm::TOpCalqueForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("OpCalqueForm");
  setWindowTitle("Options");
  LblOpacite = Label(this, "LblOpacite", 16, 12, "");
  TBOpacite = Track(this, "TBOpacite", 10, 28, 10, 100, 50);

  Pages = new QWidget(this);
  Pages->setObjectName("PageControl");
  SetBounds(Pages, 0, 58, 241, 240);

  TshStd = new QWidget(Pages);
  TshStd->setObjectName("TshStd");
  SetBounds(TshStd, 0, 0, 241, 240);
  CBOmbre = new TCheckBox(TshStd, "CBOmbre");
  SetBounds(CBOmbre, 16, 4, 200, 17);
  CBOmbre->setText("Ombre portée");
  LblDX = Label(TshStd, "LblDX", 32, 32, "Delta X :");
  EdiDX = new TSpinEdit2(TshStd, "EdiDX");
  SetBounds(EdiDX, 100, 28, 60, 21);
  LblDY = Label(TshStd, "LblDY", 32, 58, "Delta Y :");
  EdiDY = new TSpinEdit2(TshStd, "EdiDY");
  SetBounds(EdiDY, 100, 54, 60, 21);
  for (TSpinEdit2* E : {EdiDX, EdiDY}) {
    E->MinValue = -50;
    E->MaxValue = 50;
    E->SetValue(7);
  }
  LblCouleurOmbre = Label(TshStd, "LblCouleurOmbre", 32, 84, "Couleur :");
  ColorEditOmbre = new TColorEdit(TshStd, "ColorEditOmbre");
  SetBounds(ColorEditOmbre, 100, 80, 113, 21);
  ColorEditOmbre->SetColor(clBlack);
  LblOpaciteShadow = Label(TshStd, "LblOpaciteShadow", 32, 110, "");
  TBOpaciteShadow = Track(TshStd, "TBOpaciteShadow", 26, 126, 10, 100, 80);
  // Narrower than Track makes it: 26 + 199 ends at 225, the same right edge as RGStyle at 16 +
  // 209.
  TBOpaciteShadow->resize(199, 24);
  RGStyle = new TRadioGroup(TshStd, "RGStyle");
  RGStyle->setTitle(" Style ");
  RGStyle->SetItems({"Plat", "Contour progressif", "Diffusion"});
  RGStyle->SetItemIndex(1);
  SetBounds(RGStyle, 16, 156, 209, 81);

  TshAdjust = new QWidget(Pages);
  TshAdjust->setObjectName("TshAdjust");
  SetBounds(TshAdjust, 0, 0, 241, 240);
  LblLuminosite = Label(TshAdjust, "LblLuminosite", 16, 4, "");
  TBLuminosite = Track(TshAdjust, "TBLuminosite", 10, 20, -100, 100, 0);
  LblContraste = Label(TshAdjust, "LblContraste", 16, 48, "");
  TBContraste = Track(TshAdjust, "TBContraste", 10, 64, -100, 100, 0);
  LblSaturation = Label(TshAdjust, "LblSaturation", 16, 92, "");
  TBSaturation = Track(TshAdjust, "TBSaturation", 10, 108, -100, 100, 0);
  LblHue = Label(TshAdjust, "LblHue", 16, 136, "");
  TBHue = Track(TshAdjust, "TBHue", 10, 152, -180, 180, 0);
  LblGamma = Label(TshAdjust, "LblGamma", 16, 180, "");
  // The bar holds whole numbers, so gamma is kept in tenths: 1..30 stands for 0.1..3.0, and the
  // start value 10 for 1.0.
  TBGamma = Track(TshAdjust, "TBGamma", 10, 196, 1, 30, 10);

  TshColor = new QWidget(Pages);
  TshColor->setObjectName("TshColor");
  SetBounds(TshColor, 0, 0, 241, 240);
  LblCouleur = Label(TshColor, "LblCouleur", 16, 8, "Couleur :");
  ColorEdit = new TColorEdit(TshColor, "ColorEdit");
  SetBounds(ColorEdit, 84, 4, 129, 21);
  ColorEdit->SetColor(clWhite);
  CBInverser = new TCheckBox(TshColor, "CBInverser");
  SetBounds(CBInverser, 16, 36, 200, 17);
  CBInverser->setText("Inverser");

  BOk = new TButton(this, "BOk");
  BOk->SetCaption(UiTextTable.GetTrBtnOk.empty() ? "Ok" : UiTextTable.GetTrBtnOk);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BReset = new TButton(this, "BReset");
  BReset->SetCaption(UiTextTable.GetTrBtnReset.empty() ? "Réinitialiser" : UiTextTable.GetTrBtnReset);
  if (LanguageLoaded) {
    // The language's texts where it has them; the others stay.
    const TUiTextTable& T = UiTextTable;
    // An empty translation leaves the built-in caption; Tail gives the delta labels the " :" that
    // their built-in captions have.
    auto Put = [](TLabel* L, const std::string& Text, const char* Tail = "") {
      if (!Text.empty()) L->SetCaption(Text + Tail);
    };
    Put(LblCouleur, T.GetTrLblColor);
    Put(LblCouleurOmbre, T.GetTrLblColor);
    Put(LblDX, T.GetTrLblDeltaX, " :");
    Put(LblDY, T.GetTrLblDeltaY, " :");
    if (!T.GetTrLblFlat.empty()) RGStyle->Button(0)->setText(QStr(T.GetTrLblFlat));
  }
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  DialogMode = 2;
  // The three remembered opacities, passed through GetExtraParam and SetExtraParam.
  ExtraParamCount = 3;
  DialogFlags = dfPosition | dfValues | dfQuiet | dfQuietTrackBars;

  BOk->OnClick = [this] { BOkClick(); };
  BReset->OnClick = [this] { BResetClick(); };
  CBOmbre->OnClick = [this] { ShadowInterlock(); };
  CBInverser->OnClick = [this] { Changed(); };
  ColorEdit->OnChange = [this] { Changed(); };
  ColorEditOmbre->OnChange = [this] { Changed(); };
  EdiDX->OnChange = [this] { Changed(); };
  EdiDY->OnChange = [this] { Changed(); };
  RGStyle->OnClick = [this] { Changed(); };
  // A track bar only relabels while it moves; the layer follows on release.
  for (TTrackBar* T : {TBOpacite, TBOpaciteShadow, TBLuminosite, TBContraste, TBSaturation, TBHue, TBGamma}) {
    T->OnChange = [this] { UpdateLabels(); };
    // Mouse and key releases go to the track bar and not to the form, so the form must filter each
    // bar's events to learn that a move has ended.
    T->installEventFilter(this);
  }
  UpdateLabels();
  TshAdjust->hide();
  TshColor->hide();
  // Gives the controls and the window size valid values before the first show; DoShow loads again,
  // as another layer may be active by then.
  LoadFromLayer();
}

TOpCalqueForm::~TOpCalqueForm() = default;

// The filter sees a release before the track bar does, then leaves the base class to decide
// whether the event goes on. A key that moves nothing, such as Shift, also ends in Changed, which
// merely writes the same values again.
bool TOpCalqueForm::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::KeyRelease) &&
      qobject_cast<TTrackBar*>(Watched))
    Changed();
  return TMainDialogForm::eventFilter(Watched, Event);
}

void TOpCalqueForm::UpdateLabels() {
  // The language's formats; a broken one falls back to the built-in text.
  auto Show = [](TLabel* L, const std::string& Fmt, const char* Own, TFormatArg V) {
    std::string Text;
    L->SetCaption(!Fmt.empty() && TryFormat(Fmt, {V}, Text) ? Text : Format(Own, {V}));
  };
  const TUiTextTable& T = UiTextTable;
  // Both opacity labels use one translated format. "%%" prints a single percent sign: position 50
  // reads "Opacité : 50%".
  Show(LblOpacite, T.GetTrFmtOpacity, "Opacité : %d%%", TBOpacite->Position());
  Show(LblOpaciteShadow, T.GetTrFmtOpacity, "Opacité : %d%%", TBOpaciteShadow->Position());
  Show(LblLuminosite, T.GetTrFmtBrightness, "Luminosité : %d%%", TBLuminosite->Position());
  Show(LblContraste, T.GetTrFmtContrast, "Contraste : %d%%", TBContraste->Position());
  Show(LblSaturation, T.GetTrFmtSaturation, "Saturation : %d%%", TBSaturation->Position());
  Show(LblHue, T.GetTrFmtHue, "Teinte : %d°", TBHue->Position());
  // Tenths again: position 22 reads 2.20.
  Show(LblGamma, T.GetTrFmtGamma, "Correction gamma : %.2f", TBGamma->Position() / 10.0);
}

// The gate between control events and the layer. FLoading stops writes while the controls are
// being filled, and the visibility test stops them while the form only serves as a source of
// defaults.
void TOpCalqueForm::Changed() {
  if (!FLoading && isVisible()) ApplyToLayer();
}

// Enables the shadow controls along with their check box. LoadFromLayer calls it too; Changed then
// does nothing because FLoading is set.
void TOpCalqueForm::ShadowInterlock() {
  const bool On = CBOmbre->Checked();
  for (QWidget* W : std::initializer_list<QWidget*>{LblDX, EdiDX, LblDY, EdiDY, LblCouleurOmbre, ColorEditOmbre,
                                                    LblOpaciteShadow, TBOpaciteShadow, RGStyle})
    W->setEnabled(On);
  Changed();
}

// One track bar serves three kinds of layer, so its single position is not remembered; the opacity
// of each kind travels as an extra parameter instead.
void TOpCalqueForm::IncludeControl(QWidget* Control, bool& Include) {
  if (Control == TBOpacite) Include = false;
}

void TOpCalqueForm::GetExtraParam(int Index, std::string& Value) {
  Value = Index >= 0 && Index < 3 ? IntToStr(RememberedOpacity[Index]) : std::string();
}

// A bad value falls back to the default of its own slot: "250" for slot 1 gives 50. An index
// outside 0..2 is ignored.
void TOpCalqueForm::SetExtraParam(int Index, const std::string& Value) {
  if (Index >= 0 && Index < 3) RememberedOpacity[Index] = ReadOpacity(Value, DefaultOpacity[Index]);
}

// Fills the controls and RememberedOpacity from the dialog memory, replacing what they held. The
// flags are swapped for the call to leave out dfPosition, then put back for the next real show.
// FLoading must cover the load, or the handlers could write remembered values into the active
// layer.
void TOpCalqueForm::LoadRemembered() {
  const TDialogFlags Kept = DialogFlags;
  DialogFlags = dfValues | dfQuiet | dfQuietTrackBars;
  FLoading = true;
  LoadDialogParams();
  FLoading = false;
  DialogFlags = Kept;
  // Called outright, so the captions do not depend on the track bars having fired OnChange.
  UpdateLabels();
}

TBitmapLayerDefaults TOpCalqueForm::GetNewBitmapLayerDefaults() {
  LoadRemembered();
  TBitmapLayerDefaults D;
  // Taken from the slot and not from TBOpacite, which IncludeControl keeps out of the remembered
  // controls.
  D.Opacity = RememberedOpacity[0];
  D.Shadow.Enabled = CBOmbre->Checked();
  D.Shadow.Color = ColorEditOmbre->Color();
  D.Shadow.DX = EdiDX->Value();
  D.Shadow.DY = EdiDY->Value();
  D.Shadow.Opacity = TBOpaciteShadow->Position();
  const int Style = RGStyle->ItemIndex();
  // Style 0 gives Blur 0, style 1 gives 6, style 2 gives 4 with Noise set. ApplyToLayer holds the
  // same mapping and LoadFromLayer its reverse; the three must agree.
  D.Shadow.Blur = Style == 0 ? 0 : Style == 2 ? 4 : 6;
  D.Shadow.Noise = Style == 2;
  return D;
}

TColorLayerDefaults TOpCalqueForm::GetNewColorLayerDefaults() {
  LoadRemembered();
  // Filled by position, so the order must follow the members of TColorLayerDefaults.
  return {RememberedOpacity[1], ColorEdit->Color(), CBInverser->Checked()};
}

TAdjustmentLayerDefaults TOpCalqueForm::GetNewAdjustmentLayerDefaults() {
  LoadRemembered();
  TAdjustmentLayerDefaults D;
  D.Opacity = RememberedOpacity[2];
  // The widest of these bars runs from -180 to 180, so the narrowing to 16 bits loses nothing.
  D.Params.Brightness = int16_t(TBLuminosite->Position());
  D.Params.Contrast = int16_t(TBContraste->Position());
  D.Params.Saturation = int16_t(TBSaturation->Position());
  D.Params.Hue = int16_t(TBHue->Position());
  D.Params.Gamma = TBGamma->Position() / 10.0;
  return D;
}

// Copies the layer into the controls, the reverse of ApplyToLayer, and fits the window to the page
// shown. With no layer it acts as for a picture layer on the background: default shadow values in
// a hidden page, only the opacity in view.
void TOpCalqueForm::LoadFromLayer() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  const TLayerItem* L = Ctx ? Ctx->Layer() : nullptr;
  FLoading = true;
  const TLayerKind Kind = L ? L->Kind : lkBitmap;
  const bool Background = !Ctx || Ctx->Document.ActiveIndex == 0;
  if (L) TBOpacite->SetPosition(L->Opacity);
  BReset->setVisible(Kind == lkAdjustment && !Background);
  TshStd->setVisible(Kind != lkAdjustment && Kind != lkColorFill);
  TshAdjust->setVisible(Kind == lkAdjustment);
  TshColor->setVisible(Kind == lkColorFill);
  int PageHeight = 0;
  if (L && Kind == lkAdjustment) {
    const TAdjustParams& A = L->AdjustParams;
    TBLuminosite->SetPosition(A.Brightness);
    TBContraste->SetPosition(A.Contrast);
    TBSaturation->SetPosition(A.Saturation);
    TBHue->SetPosition(A.Hue);
    // Rounded and not cut, because a product that falls just short, such as 22.999, must give
    // position 23 and not 22.
    TBGamma->SetPosition(int(std::lround(A.Gamma * 10)));
    // QRect::bottom() is the last row inside the control, hence the + 1. With the bounds set at
    // construction: 196 + 24 + 16 = 236.
    PageHeight = TBGamma->geometry().bottom() + 1 + 16;
  } else if (L && Kind == lkColorFill) {
    ColorEdit->SetColor(L->FillColor);
    CBInverser->SetChecked(L->FillInvert != 0);
    PageHeight = CBInverser->geometry().bottom() + 1 + 28;
  } else {
    const TShadowParams S = L ? L->ShadowParams : TShadowParams{};
    CBOmbre->SetChecked(S.Enabled != 0);
    EdiDX->SetValue(S.DX);
    EdiDY->SetValue(S.DY);
    ColorEditOmbre->SetColor(S.Color);
    TBOpaciteShadow->SetPosition(S.Opacity);
    // Blur is tested first, so a shadow without blur shows as style 0 whatever its Noise.
    RGStyle->SetItemIndex(S.Blur == 0 ? 0 : S.Noise == 1 ? 2 : 1);
    // Has to run before FLoading is cleared, since it ends in Changed.
    ShadowInterlock();
    PageHeight = RGStyle->geometry().bottom() + 1 + 28;
  }
  // The bottom layer offers opacity alone, so the page collapses and the buttons move up.
  if (Background) PageHeight = 0;
  Pages->setVisible(PageHeight > 0);
  Pages->setFixedHeight(std::max(PageHeight, 0));
  // Pages starts at 58. Without a page the buttons sit at 58 + 0 + 12 = 70 and the client height
  // is 110; with the shadow page, 265 high, they sit at 335 and the height is 375.
  const int ButtonsTop = Pages->geometry().top() + PageHeight + 12;
  SetBounds(BOk, 8, ButtonsTop, 72, 25);
  SetBounds(BAnnuler, 84, ButtonsTop, 72, 25);
  SetBounds(BReset, 160, ButtonsTop, 76, 25);
  SetClientSize(241, ButtonsTop + 25 + 15);
  UpdateLabels();
  FLoading = false;
}

void TOpCalqueForm::DoShow() {
  // Position only: the values come from the layer.
  const TDialogFlags Kept = DialogFlags;
  DialogFlags = dfPosition;
  TMainDialogForm::DoShow();
  DialogFlags = Kept;
  // With SuspendShowHide set, showing and hiding leave the layer, the copy and the undo state as
  // they are; DoHide makes the same test.
  if (SuspendShowHide) return;
  setWindowTitle(QStr(NewLayer ? LayerMenuCaption("MenuCalqueNouveau", "Nouveau")
                               : LayerMenuCaption("MenuCalqueOptions", "Options...")));
  FCopy.reset();
  FEdit.reset();
  FOpenedUndo = false;
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext(); Ctx && Ctx->Layer()) {
    FCopy = std::make_unique<TLayerItem>();
    // Must be taken before a control can write to the layer, as DoHide restores from it on cancel.
    FCopy->AssignProperties(*Ctx->Layer());
    FEdit = std::make_unique<TActiveLayerEdit>(Ctx->Document);
    // A new layer gets no options item: cancelling deletes it, and BOkClick records its creation.
    if (!NewLayer) {
      // AddLayerOptionsUndo may leave the current item in place. Comparing it before and after
      // shows whether this use added one, which cancelling may then take off.
      const TUndoBmpItem* Before = Ctx->History.GetCurrentItem();
      AddLayerOptionsUndo(*Ctx, LayerOptionsUndoName());
      FOpenedUndo = Ctx->History.GetCurrentItem() != Before;
    }
  }
  LoadFromLayer();
}

void TOpCalqueForm::DoHide() {
  TMainDialogForm::DoHide();
  if (SuspendShowHide) return;
  if (!Confirmed) {
    if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext(); Ctx && Ctx->Layer()) {
      if (NewLayer) {
        DeleteActiveLayer(*Ctx);
      } else {
        // Restored even when no item was opened here: an item from an earlier use stays in the
        // history, while the properties still go back.
        if (FCopy) Ctx->Layer()->AssignProperties(*FCopy);
        if (FOpenedUndo) CancelCommand(*Ctx, true);
      }
      if (Ctx->Window) {
        Ctx->Window->InvalidateImage();
        Ctx->Window->AfterCommandRefresh();
        Ctx->Window->UpdateCommandStates();
      }
    }
  }
  FCopy.reset();
  FOpenedUndo = false;
  FEdit.reset();
}

void TOpCalqueForm::ApplyToLayer() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  TLayerItem* L = Ctx ? Ctx->Layer() : nullptr;
  if (!L) return;
  // The clamp also makes the value fit the 8-bit field.
  L->Opacity = uint8_t(std::clamp(TBOpacite->Position(), 10, 100));
  // Kept in step with each write, so GetExtraParam has the latest opacity for this kind of layer.
  RememberedOpacity[KindSlot(L->Kind)] = L->Opacity;
  if (L->Kind == lkAdjustment) {
    L->AdjustParams.Brightness = int16_t(TBLuminosite->Position());
    L->AdjustParams.Contrast = int16_t(TBContraste->Position());
    L->AdjustParams.Saturation = int16_t(TBSaturation->Position());
    L->AdjustParams.Hue = int16_t(TBHue->Position());
    L->AdjustParams.Gamma = TBGamma->Position() / 10.0;
  } else if (L->Kind == lkColorFill) {
    L->FillColor = ColorEdit->Color();
    L->FillInvert = CBInverser->Checked();
  } else if (Ctx->Document.ActiveIndex > 0) {
    // The background shows only its opacity: its shadow block is left alone.
    TShadowParams& S = L->ShadowParams;
    S.Enabled = CBOmbre->Checked();
    S.DX = EdiDX->Value();
    S.DY = EdiDY->Value();
    S.Color = ColorEditOmbre->Color();
    S.Opacity = TBOpaciteShadow->Position();
    const int Style = RGStyle->ItemIndex();
    S.Blur = Style == 0 ? 0 : Style == 2 ? 4 : 6;
    S.Noise = Style == 2;
  }
  if (Ctx->Window) Ctx->Window->InvalidateImage();
}

// FLoading holds back the handlers during the six moves, and the closing Changed writes them to
// the layer in one go.
void TOpCalqueForm::BResetClick() {
  FLoading = true;
  TBOpacite->SetPosition(100);
  for (TTrackBar* T : {TBLuminosite, TBContraste, TBSaturation, TBHue}) T->SetPosition(0);
  TBGamma->SetPosition(10);
  FLoading = false;
  UpdateLabels();
  Changed();
}

void TOpCalqueForm::BOkClick() {
  // Read before CloseOk, because a child of a hidden window does not count as visible; it picks
  // the name of the undo item.
  const bool ColorPage = TshColor->isVisible();
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  Ctx->Navigator.RefreshLayers(false);
  if (TOutilsForm* Palette = OutilsForm()) Palette->ShowLayerOptions();
  if (Ctx->Window) Ctx->Window->AfterCommandRefresh();
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // The creation is recorded here, after the live edits, so the item is begun with the chosen
  // values already in the layer.
  if (NewLayer)
    BeginUndoableAction(*Ctx, ukCreateLayer,
                        NewLayerUndoName(ColorPage ? "MenuCalqueCouleur" : "MenuCalqueReglage",
                                         ColorPage ? "Couleur..." : "Réglage..."));
  if (Ctx->Window) Ctx->Window->UpdateCommandStates();
}

TOpCalqueForm& OpCalqueForm() {
  if (!TheForm) TheForm = new TOpCalqueForm(DialogParent());
  return *TheForm;
}

TOpCalqueForm* OpCalqueFormMade() { return TheForm; }

void ShowOpCalqueForm(bool New) {
  TOpCalqueForm& F = OpCalqueForm();
  // Set before show(), because DoShow reads it for the title and to decide on the undo item.
  F.NewLayer = New;
  F.show();
  F.raise();
}
