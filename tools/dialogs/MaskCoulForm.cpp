/*
 * Replaces the background picture with a mask keyed on a colour, previewed in place and undone on
 * cancel. OpenMaskCoul hands the edit context to Cycle and shows the dialog; DoShow then picks the
 * starting key, and ApplyMask rebuilds the mask from the restored picture for the preview button
 * or OK. Changed and Applied are references into Cycle, so the form and the preview cycle share
 * one state. Hiding without confirmation cancels the cycle, while OK confirms it.
 */
#include "tools/dialogs/MaskCoulForm.h"

#include <QPointer>
#include <algorithm>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "raster/effects/Detourage24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "tools/dialogs/DetourForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"

namespace {

std::string Tr(const std::string& Translated, const std::string& BuiltIn) {
  return Translated.empty() ? BuiltIn : Translated;
}

TButton* NewButton(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* B = new TButton(Parent, Name);
  SetBounds(B, X, Y, W, 25);
  B->SetCaption(Caption);
  return B;
}

// Null when the cycle has no context or the document has no layers; callers test for it before
// touching the picture.
TLayerItem* Background(const TPreviewCycle& Cycle) {
  TEditContext* Ctx = Cycle.Context();
  return Ctx && Ctx->Document.Layers.GetCount() > 0 ? &Ctx->Document.Layers.GetItem(0) : nullptr;
}

QPointer<TMaskCoulForm> Kept;

}  // namespace

const TFilterParams& MaskCoulParams() {
  // The defaults of 30 and meSmooth are repeated in the constructor and in DoShow, so a change
  // here has to be made there too.
  static const TFilterParams P{{ColorParam("Colour", 0xFFFFFF, 0),
                                MainTrackBarParam("Tolerance", 0, 100, 30, "Tolérance : %d"),
                                RadioGroupParam("Effect", " Effet ", EdgeEffectItems(), meSmooth, 0)}};
  return P;
}

TMaskCoulForm::TMaskCoulForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("MaskCoulForm");
  setWindowTitle(QStr("Masque de transparence"));
  SetClientSize(284, 297);
  Label2 = new TLabel(this, "Label2");
  Label2->SetCaption("Couleur :");
  Label2->move(Scaled(this, 16), Scaled(this, 19));
  ColorEdit = new TColorEdit(this, "ColorEdit");
  SetBounds(ColorEdit, 96, 15, 172, 21);
  ColorEdit->SetCustomText("Autres couleurs...");
  ColorEdit->SetColor(clWhite);
  ColorEdit->SetReadOnly(true);
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 16, 48, 200, 16);
  TBN = new TTrackBar(this, "TBN");
  TBN->setOrientation(Qt::Horizontal);
  SetBounds(TBN, 10, 66, 264, 26);
  TBN->setRange(0, 100);
  TBN->setPageStep(5);
  TBN->setTickInterval(5);
  TBN->setTickPosition(QSlider::TicksBelow);
  TBN->SetPosition(30);
  RGEffet = new TRadioGroup(this, "RGEffet");
  RGEffet->setTitle(QStr(" Effet "));
  RGEffet->SetItems(EdgeEffectItems());
  SetBounds(RGEffet, 16, 102, 252, 134);
  RGEffet->SetItemIndex(meSmooth);
  BApercu = NewButton(this, "BApercu", "Aperçu", 16, 256, 80);
  BOk = NewButton(this, "BOk", "Ok", 112, 256, 75);
  BAnnuler = NewButton(this, "BAnnuler", "Annuler", 193, 256, 75);

  const auto& T = UiTextTable;
  // Built-in captions are set above, and a translation replaces them where the table has one.
  if (!T.GetTrMnuTransparentMask.empty()) setWindowTitle(QStr(CleanMenuCaption(T.GetTrMnuTransparentMask)));
  BOk->SetCaption(Tr(T.GetTrBtnOk, "Ok"));
  BAnnuler->SetCaption(Tr(T.GetTrBtnCancel, "Annuler"));
  BApercu->SetCaption(Tr(T.GetTrBtnPreview, "Aperçu"));
  Label2->SetCaption(Tr(T.GetTrLblColor, "Couleur :"));
  TranslateEdgeEffects(RGEffet);
  UpdateToleranceLabel();

  ColorEdit->OnChange = [this] { Changed = true; };
  TBN->OnChange = [this] {
    UpdateToleranceLabel();
    Changed = true;
  };
  RGEffet->OnClick = [this] { Changed = true; };
  BApercu->OnClick = [this] { Guarded([this] { ApplyMask(); }); };
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  // Only the position is remembered.
  DialogFlags = dfPosition;
}

TMaskCoulForm::~TMaskCoulForm() = default;

// Button handlers run inside Qt's event loop, which exceptions must not cross, so they are
// reported here.
template <class F>
void TMaskCoulForm::Guarded(F Step) {
  try {
    Step();
  } catch (...) {
    ReportCommandException();
  }
}

void TMaskCoulForm::UpdateToleranceLabel() {
  LblN->SetCaption(FormatOr(Tr(UiTextTable.GetTrFmtTolerance, "Tolérance : %d"), {TBN->Position()}));
}

TFilterValues TMaskCoulForm::Values() const {
  TFilterValues V(MaskCoulParams());
  V.Set("Colour", int(ColorToRGB(ColorEdit->Color()) & 0xFFFFFF));
  V.Set("Tolerance", TBN->Position());
  // No selected item gives index -1, which is stored as item 0.
  V.Set("Effect", std::max(RGEffet->ItemIndex(), 0));
  return V;
}

void TMaskCoulForm::ApplyMask() {
  // Pressing preview twice with the same settings does no work the second time.
  if (Applied && !Changed) return;
  TLayerItem* L = Background(Cycle);
  if (!L) return;
  TBusy Busy(CurrentCommandHost());
  try {
    // Restart comes before the mask is computed, so the key is compared with the original colours
    // and not with the black and white of an earlier preview.
    Cycle.Restart();
    L->Image.SetTransparent(false);
    const TFilterValues V = Values();
    ColourKeyMask24(L->Image, TColor(V.Color("Colour")), V.Get("Tolerance"), V.Get("Effect"));
    Cycle.Finish(false);
  } catch (...) {
    // A half-made mask: the command goes and its snapshot comes back.
    Applied = true;
    if (isVisible() && !Confirmed) close();
    else Cycle.Cancel();
    Applied = false;
    Changed = true;
    throw;
  }
}

void TMaskCoulForm::BOkClick() {
  CloseOk();
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx || !Background(Cycle)) return;
  // DoShow leaves Changed true, so OK without a preview still makes the mask, while an up-to-date
  // preview is kept as it is.
  if (Changed) ApplyMask();
  // The layer dialog commands ask for more than 256 colours, so they become unavailable from here
  // on; the command states are refreshed below for that reason.
  Ctx->Document.ColorCount = 256;
  if (TCommandHost* W = Ctx->Window) {
    W->UpdateStatusInfo();
    W->UpdateCommandStates();
  }
  // Not for Repeat.
  Cycle.Confirm("", this, -1, nullptr);
}

void TMaskCoulForm::PipetteColor(TColor Color) {
  // Mode 3 is what DoShow sets for a picture without a transparent colour; for a keyed one the key
  // stays fixed and clicks are ignored.
  if (!isVisible() || DialogMode != 3) return;
  TColor Key = ColorToRGB(Color) & 0xFFFFFF;
  TEditContext* Ctx = Cycle.Context();
  TPoint P;
  // The image shows black and white while a mask is applied, so the clicked colour would be one of
  // those two. The key is read from the earlier picture at the same point; a click outside it, or
  // no known mouse point, keeps the colour passed in.
  if (Applied && Ctx && Ctx->Document.LastMousePoint(P)) {
    const TPoint I = Ctx->Document.ScreenToImagePoint(P);
    const TBitmap& Before = Ctx->BeforeImage();
    if (I.X >= 0 && I.Y >= 0 && I.X < Before.Width() && I.Y < Before.Height()) Key = Before.GetPixel(I.X, I.Y);
  }
  // Picking the current key again doesn't mark the settings as changed, so an applied mask stays
  // valid.
  if (Key == (ColorToRGB(ColorEdit->Color()) & 0xFFFFFF)) return;
  ColorEdit->SetColor(Key);
  Changed = true;
}

void TMaskCoulForm::DoShow() {
  if (SuspendShowHide) return;
  Applied = false;
  Changed = true;
  const TLayerItem* L = Background(Cycle);
  const bool Keyed = L && L->Image.Transparent();
  // A keyed picture starts from its transparent colour with an exact match and no edge effect, and
  // its tolerance is disabled. Otherwise the top left pixel is the first guess for the key, or
  // white when there is no picture.
  if (Keyed) {
    ColorEdit->SetColor(ColorToRGB(L->Image.TransparentColor()) & 0xFFFFFF);
    TBN->SetPosition(0);
    RGEffet->SetItemIndex(meNone);
  } else {
    ColorEdit->SetColor(L && !L->Image.Empty() ? L->Image.GetPixel(0, 0) : clWhite);
    TBN->SetPosition(30);
    RGEffet->SetItemIndex(meSmooth);
  }
  TBN->setEnabled(!Keyed);
  LblN->setEnabled(!Keyed);
  UpdateToleranceLabel();
  Changed = true;
  // The mode is chosen before the base DoShow runs, so the dialog opens as the right kind.
  DialogMode = Keyed ? 2 : 3;
  TPipetteForm::DoShow();
}

void TMaskCoulForm::DoHide() {
  if (SuspendShowHide) return;
  TPipetteForm::DoHide();
  // After OK the cycle is left alone here, because BOkClick still needs its context to apply and
  // confirm.
  if (!Confirmed && Cycle.Context()) Cycle.Cancel();
}

// ---- the command ----------------------------------------------------------------------

namespace {

bool MaskAvailable(const TEditContext& Ctx) {
  TMyImageLayered& Doc = Ctx.Document;
  if (Doc.Layers.GetCount() == 0 || Doc.Layers.GetItem(0).Locked) return false;
  // Another tool dialog already holding the image makes the command unavailable.
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && Dialogs->ActiveToolDialog()) return false;
  return AnyLayerVisible(Ctx) && !IsBackgroundTransparent(Doc);
}

void OpenMaskCoul(TCommandWork& Work) {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !CheckSingleLayer(Ctx->Document)) {
    Work.Stop = true;
    return;
  }
  TMaskCoulForm* D = Kept.data();
  CreateDialogOnce(D);
  Kept = D;
  // The context moves into Cycle because the dialog outlives this call. Open must come before
  // show, since DoShow reads the background through the cycle.
  D->Cycle.Open(std::move(Ctx), ukAllLayers, Work.Name);
  D->show();
}

const TCommand Rows[] = {
    {"MenuImageMaskTransp", "Masque de transparence...", nullptr, TCommandNaming::Item, nullptr, true, ukAllLayers,
     OpenMaskCoul, MaskAvailable, TCommandRoad::Dialog, MaskCoulParams, -1},
};

}  // namespace

void InstallMaskTranspCommands() { AddCommands(Rows); }
