/*
 * Runs the dialog that reduces an image to indexed colours, previewing on the image itself.
 * OpenIndexDialog checks the document, hands its edit context to Cycle, clears the picture's
 * transparent flag and shows the one form that is kept. From there each change of a setting marks
 * the result as Dirty, and BApercuClick does the reduction, for the preview and for OK alike. The
 * colour count of the document changes only on OK, and DoHide gives the transparent flag back on a
 * cancel.
 */
#include "filters/image/IndexDialog.h"

#include <QPointer>

#include "document/CommandHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "filters/image/IndexWork.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// The filter record wants a work function, but this dialog reduces in BApercuClick, where the
// document's colour count is at hand as well.
void NoWork(TBitmap&, const TBitmap&, const TFilterValues&, TRect) {}

// The word of the loaded language, else the built-in one.
std::string Word(const std::string& Translated, const std::string& BuiltIn) {
  return Translated.empty() ? BuiltIn : Translated;
}

// Points into the document's own layer, so it is usable only while that layer exists; null without
// a context or layers.
TBitmap* BackgroundPicture(TEditContext* Ctx) {
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return nullptr;
  return &Ctx->Document.Layers.GetItem(0).Image;
}

}  // namespace

const TDialogFilter IndexFilter{"IndexForm", "MenuModeIndex", "Couleurs indexées...", true, IndexParams, NoWork};

TIndexForm::TIndexForm(QWidget* Parent) : TColorCycleForm(IndexFilter, Parent) {
  SetClientSize(290, 300);
  const TFilterParams& P = IndexParams();
  // The Id must be one of the record's, because the index found is used unchecked.
  auto Param = [&P](const char* Id) -> const TFilterParam& { return P.Params[size_t(P.IndexOf(Id))]; };
  // Each missing translation falls back on the built-in item at the same position, so the list
  // must follow the record's order and not be longer than it.
  auto Items = [](const TFilterParam& Param, std::initializer_list<const std::string*> Translated) {
    std::vector<std::string> Out;
    size_t i = 0;
    for (const std::string* T : Translated) Out.push_back(Word(*T, Param.Items[i++]));
    return Out;
  };
  auto GroupCaption = [](const std::string& Translated, const std::string& BuiltIn) {
    return Translated.empty() ? " " + BuiltIn + "  " : MenuTextToCaption(Translated, 0);
  };
  const TUiTextTable& T = UiTextTable;

  PageControl = new TPageControl(this, "PageControl");
  SetBounds(PageControl, 8, 8, 274, 222);
  TshMan = new QWidget(PageControl);
  TshMan->setObjectName("TshMan");
  TshAuto = new QWidget(PageControl);
  TshAuto->setObjectName("TshAuto");
  PageControl->addTab(TshMan, QStr(Word(T.GetTrLblOptimizedMode, "Optimisé")));
  PageControl->addTab(TshAuto, QStr(Word(T.GetTrLblSystemMode, "Système")));

  RGManuel = new TRadioGroup(TshMan, "RGManuel");
  SetBounds(RGManuel, 8, 8, 252, 148);
  RGManuel->setTitle(QStr(GroupCaption(T.GetTrLblOptimizedPalette, Param("RGManuel").Caption)));
  RGManuel->SetItems(Items(Param("RGManuel"), {&T.GetTrLblColor8, &T.GetTrLblColor16, &T.GetTrLblColor32,
                                                &T.GetTrLblColor64, &T.GetTrLblColor128, &T.GetTrLblColor256}));
  RGManuel->SetItemIndex(Param("RGManuel").Default);
  CBDiffusion = new TCheckBox(TshMan, "CBDiffusion");
  SetBounds(CBDiffusion, 16, 164, 200, 17);
  CBDiffusion->setText(QStr(Word(T.GetTrLblDiffusion, Param("CBDiffusion").Caption)));
  CBDiffusion->SetChecked(Param("CBDiffusion").Default != 0);

  RGAuto = new TRadioGroup(TshAuto, "RGAuto");
  SetBounds(RGAuto, 8, 8, 252, 176);
  RGAuto->setTitle(QStr(GroupCaption(T.GetTrLblSystemPalette, Param("RGAuto").Caption)));
  RGAuto->SetItems(Items(Param("RGAuto"), {&T.GetTrLblMonochrom, &T.GetTrLblDithering, &T.GetTrLblGray4,
                                            &T.GetTrLblGray16, &T.GetTrLblGray256, &T.GetTrLblWindows20,
                                            &T.GetTrLblWindows256}));
  RGAuto->SetItemIndex(Param("RGAuto").Default);

  CBPreview = new TCheckBox(this, "CBPreview");
  SetBounds(CBPreview, 8, 238, 200, 17);
  CBPreview->setText(QStr(Word(T.GetTrLblDirectPreview, "Aperçu direct")));
  BApercu = AddButton("BApercu", Word(T.GetTrBtnPreview, "Aperçu"), 8, 264, 75);
  SetOkCancel(264);
  BOk->move(Scaled(this, 120), BOk->y());
  BAnnuler->move(Scaled(this, 206), BAnnuler->y());

  // The handlers are attached after the defaults are in place, so filling the controls cannot
  // reach Changed on a half-built form.
  RGManuel->OnClick = [this] { Changed(); };
  RGAuto->OnClick = [this] { Changed(); };
  CBDiffusion->OnClick = [this] { Changed(); };
  // A change of page counts as a change of settings, because the page index is one of the values.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { Changed(); });
  CBPreview->OnClick = [this] { PreviewClick(); };
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
}

// Both groups are recorded whichever page is open, with the page index (0 optimised, 1 system)
// beside them. The names must match the ids of the parameter record.
TFilterValues TIndexForm::Values() const {
  TFilterValues V(IndexParams());
  V.Set("PageControl", PageControl->ActivePageIndex());
  V.Set("RGManuel", RGManuel->ItemIndex());
  V.Set("CBDiffusion", CBDiffusion->Checked() ? 1 : 0);
  V.Set("RGAuto", RGAuto->ItemIndex());
  return V;
}

void TIndexForm::Changed() {
  // Changes made while the dialog is being shown are not the user's and must not start a
  // reduction.
  if (InDoShow()) return;
  // Set even without direct preview, so that the preview button or OK knows that the result on the
  // image is out of date.
  Dirty = true;
  if (isVisible() && CBPreview->Checked()) Guarded([this] { BApercuClick(); });
}

void TIndexForm::PreviewClick() {
  if (InDoShow()) return;
  // With direct preview on, every change already redraws, so the button has nothing to do.
  BApercu->setEnabled(!CBPreview->Checked());
  if (CBPreview->Checked()) {
    // If nothing changed since the last reduction, it is not run again.
    if (Dirty) Guarded([this] { BApercuClick(); });
  } else if (PreviewApplied) {
    // Unticking takes the applied preview off the image again.
    Cycle.TakeBack();
  }
}

void TIndexForm::BApercuClick() {
  // The image already shows the result of the present settings.
  if (PreviewApplied && !Dirty) return;
  TEditContext* Ctx = Cycle.Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  if (!Layer) return;
  TBusy Busy(CurrentCommandHost(), UiTextTable.GetTrStaPreparingColor);
  try {
    // Each run begins again from the picture before the preview. Otherwise going from 256 colours
    // to 16 would choose the 16 from the already reduced picture.
    Cycle.Restart();
    ReduceToIndexedColours(Layer->Image, Values(), Ctx->Document.ColorCount);
    // The whole layer is the result, whatever the selection.
    Cycle.Finish(false);
  } catch (...) {
    // A half-reduced picture: the command goes and its snapshot comes back.
    PreviewApplied = true;
    // A visible dialog that was not confirmed is closed, and hiding it ends the cycle. After OK
    // there is no such close to rely on, so the cycle is cancelled directly.
    if (isVisible() && !Confirmed) close();
    else Cycle.Cancel();
    // Reset before the exception goes on, so a later attempt starts as if no preview had been
    // made.
    PreviewApplied = false;
    Dirty = true;
    throw;
  }
}

void TIndexForm::BOkClick() {
  // Confirms the dialog first, so that DoHide does not take this for a cancel and give the
  // transparent flag back.
  CloseOk();
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  // A preview that is still current is kept as the result; otherwise the reduction runs now. If it
  // throws, the colour count below stays as it was.
  if (Dirty) BApercuClick();
  Ctx->Document.ColorCount = IndexedColorCount(Values());
  if (TCommandHost* W = Ctx->Window) {
    W->UpdateCommandStates();
    W->UpdateStatusInfo();
    W->AfterCommandRefresh();
  }
}

void TIndexForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 2;
  PreviewApplied = false;
  // The form is reused between images, so a result from an earlier showing must never pass for
  // this one's.
  Dirty = true;
  TColorCycleForm::DoShow();
}

void TIndexForm::AfterShow() {
  // The box keeps its state from the last showing, so the button is matched to it and, if it is
  // ticked, the first preview runs at once.
  BApercu->setEnabled(!CBPreview->Checked());
  if (!CBPreview->Checked()) return;
  Guarded([this] { BApercuClick(); });
  UpdateActiveImageNow();
}

void TIndexForm::IncludeControl(QWidget* Control, bool& Include) {
  if (Control == PageControl) Include = true;
}

void TIndexForm::DoHide() {
  if (SuspendShowHide) return;
  // Read before the base class hides the dialog and ends the cycle. The flag itself is set only
  // after that, so the base's work cannot undo it.
  const bool GiveBackKey = FKeyCleared && !Confirmed;
  TBitmap* Background = BackgroundPicture(Cycle.Context());
  TColorCycleForm::DoHide();
  // Cleared for the next showing, whose picture may have no transparent colour.
  FKeyCleared = false;
  // A cancel leaves the image as it was, its transparency included.
  if (GiveBackKey && Background) {
    Background->SetTransparent(true);
    if (TCommandHost* W = Cycle.Context()->Window) W->InvalidateImage();
  }
}

TIndexForm* OpenIndexDialog(const std::string& Name) {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return nullptr;
  if (!CheckSingleLayer(Ctx->Document)) return nullptr;
  const bool Keyed = Ctx->Document.Layers.GetItem(0).Image.Transparent();
  // The mode drops the picture's transparent colour, so the user has to agree first; a refusal
  // returns before anything has changed.
  if (Keyed && ShowMessageBox(UiTextTable.GetTrDlgMain13, mtConfirmation, mbYes | mbNo) != 6) return nullptr;
  // A QPointer becomes null when the form is destroyed, so the next call makes a new one instead
  // of using a dead pointer.
  static QPointer<TIndexForm> Kept;
  TIndexForm* D = Kept.data();
  CreateDialogOnce(D);
  Kept = D;
  // The context moves into the cycle, so Ctx is empty from here on and the lines below ask the
  // cycle for it.
  D->Cycle.Open(std::move(Ctx), ukAllLayers, Name);
  // Recorded before the dialog shows, so that any cancel from then on knows whether there is a
  // flag to give back.
  D->SetKeyCleared(Keyed);
  if (Keyed) {
    TEditContext* Opened = D->Cycle.Context();
    BackgroundPicture(Opened)->SetTransparent(false);
    if (TCommandHost* W = Opened->Window) {
      W->InvalidateImage();
      W->UpdateImageViews();
    }
  }
  D->show();
  return D;
}
