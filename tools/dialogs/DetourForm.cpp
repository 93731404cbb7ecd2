/*
 * Cuts a subject out of the work rectangle by computing a mask inwards from the borders, previews
 * it over a checkerboard, and sends pixels and mask to a new image or the clipboard. Opening puts
 * the context in Cycle, and DoShow then sizes the dialog, creates the view and lets Prepare build
 * the starting mask FInitial. Compute derives FResult from it and Compose paints that into the
 * view. Changed tells whether FResult lags behind the controls, so both the preview button and OK
 * compute only when needed. The source layer is only read.
 */
#include "tools/dialogs/DetourForm.h"

#include <QGroupBox>
#include <QPointer>
#include <algorithm>

#include "document/ClipboardData.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyCustomImage.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/ui/ImageViewWidget.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"

namespace {

// The order is the meaning: positions 0, 1 and 2 are the Direction values that Values writes and
// DetourageParamsFrom reads.
constexpr const char* DirectionItems[] = {"Bidirectionnel", "Horizontal", "Vertical"};
// The options column: its width and the gaps the picture keeps from it and from the foot.
constexpr int OptionsWidth = 236;

// Position 1 is the one BOkClick tests for a new image, so the order must not change.
const std::vector<std::string>& ResultItems() {
  static const std::vector<std::string> Items{"Envoyer vers le presse-papiers", "Créer une nouvelle image"};
  return Items;
}

// The loaded language's text, else the built-in one.
std::string Tr(const std::string& Translated, const std::string& BuiltIn) {
  return Translated.empty() ? BuiltIn : Translated;
}

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

TButton* NewButton(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* B = new TButton(Parent, Name);
  SetBounds(B, X, Y, W, 25);
  B->SetCaption(Caption);
  return B;
}

template <class T>
T* NewCheck(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* C = new T(Parent, Name);
  C->setText(QStr(Caption));
  SetBounds(C, X, Y, W, 19);
  return C;
}

QPointer<TDetourForm> Kept;

}  // namespace

// The position in this list is the effect number handed to MaskEdgeEffect24, so a new entry in the
// middle would shift the meaning of those after it.
const std::vector<std::string>& EdgeEffectItems() {
  static const std::vector<std::string> Items{"Aucun", "Lissage", "Flou", "Contour progressif", "Diffusion"};
  return Items;
}

void TranslateEdgeEffects(TRadioGroup* Group) {
  const auto& T = UiTextTable;
  if (!T.GetTrLblEffect.empty()) Group->setTitle(QStr(" " + T.GetTrLblEffect + " "));
  // The empty third text makes Tr fall back to the built-in "Flou". The array has five entries,
  // hence the bound of 5 in the loop.
  const std::string Effects[] = {T.GetTrLblNone, T.GetTrLblSmooth, "", T.GetTrLblProgressive, T.GetTrLblDiffusion};
  for (int i = 0; i < Group->Count() && i < 5; ++i)
    Group->Button(i)->setText(QStr(Tr(Effects[i], EdgeEffectItems()[size_t(i)])));
}

// The entry names must match the strings used in Values, DetourageParamsFrom and Compute. The
// tolerance must also stay first, because the constructor reads its default as Params[0].
const TFilterParams& DetourParams() {
  static const TFilterParams P{{MainTrackBarParam("Tolerance", 0, 100, 12, "Tolérance : %d"),
                                RadioGroupParam("Direction", "", {DirectionItems, DirectionItems + 3}, 0, 0),
                                CheckBoxParam("Optimised", "Optimiser", false, 0),
                                RadioGroupParam("Effect", " Effet ", EdgeEffectItems(), meSmooth, 0),
                                RadioGroupParam("Result", " Résultat ", ResultItems(), 1, 0)}};
  return P;
}

TDetourageParams DetourageParamsFrom(const TFilterValues& V) {
  TDetourageParams P;
  P.Tolerance = V.Get("Tolerance");
  const int Direction = V.Get("Direction");
  // Each test excludes the opposite direction: 0 scans rows and columns, 1 only rows, 2 only
  // columns.
  P.ScanRows = Direction != 2;
  P.ScanColumns = Direction != 1;
  P.NeighbourTest = V.Flag("Optimised");
  return P;
}

TDetourForm::TDetourForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("DetourForm");
  setWindowTitle(QStr("Détourage optimisé"));
  SetClientSize(617, 421);
  PnlImage = new TPanel(this, "PnlImage");
  PnlImage->setFrameShape(QFrame::Panel);
  PnlImage->setFrameShadow(QFrame::Sunken);
  PnlImage->setLineWidth(1);
  PnlImage->SetColor(MixColors(ColorToRGB(clBtnFace), ColorToRGB(clBtnShadow), 33));
  BApercu = NewButton(this, "BApercu", "Aperçu", 12, 380, 90);

  PnlOptions = new QWidget(this);
  PnlOptions->setObjectName("PnlOptions");
  SetBounds(PnlOptions, 617 - OptionsWidth, 0, OptionsWidth, 421);
  const TFilterParams& P = DetourParams();
  GBAuto = new QGroupBox(QStr(" Détection de contour "), PnlOptions);
  GBAuto->setObjectName("GBAuto");
  SetBounds(GBAuto, 0, 8, OptionsWidth - 12, 166);
  LblN = new TLabel(GBAuto, "LblN");
  SetBounds(LblN, 12, 20, 150, 16);
  TBN = new TTrackBar(GBAuto, "TBN");
  TBN->setOrientation(Qt::Horizontal);
  SetBounds(TBN, 6, 38, OptionsWidth - 30, 26);
  TBN->setRange(0, 100);
  TBN->setPageStep(5);
  TBN->setTickInterval(5);
  TBN->setTickPosition(QSlider::TicksBelow);
  TBN->SetPosition(P.Params[0].Default);
  RBAll = NewCheck<TRadioButton>(GBAuto, "RBAll", DirectionItems[0], 12, 70, 150);
  RBHorz = NewCheck<TRadioButton>(GBAuto, "RBHorz", DirectionItems[1], 12, 92, 150);
  RBVert = NewCheck<TRadioButton>(GBAuto, "RBVert", DirectionItems[2], 12, 114, 150);
  RBAll->SetChecked(true);
  CBOptimised = NewCheck<TCheckBox>(GBAuto, "CBOptimised", "Optimiser", 12, 140, 150);
  RGEffet = new TRadioGroup(PnlOptions, "RGEffet");
  RGEffet->setTitle(QStr(" Effet "));
  RGEffet->SetItems(EdgeEffectItems());
  SetBounds(RGEffet, 0, 182, OptionsWidth - 12, 122);
  RGEffet->SetItemIndex(meSmooth);
  RGResultat = new TRadioGroup(PnlOptions, "RGResultat");
  RGResultat->setTitle(QStr(" Résultat "));
  RGResultat->SetItems(ResultItems());
  SetBounds(RGResultat, 0, 312, OptionsWidth - 12, 60);
  RGResultat->SetItemIndex(1);
  BOk = NewButton(PnlOptions, "BOk", "Ok", OptionsWidth - 190, 384, 85);
  BAnnuler = NewButton(PnlOptions, "BAnnuler", "Annuler", OptionsWidth - 97, 384, 85);
  Translate();
  UpdateToleranceLabel();

  // The handlers are attached after the starting values are set, so building the dialog does not
  // call them.
  TBN->OnChange = [this] {
    UpdateToleranceLabel();
    Changed = true;
  };
  // Qt emits clicked for the user's clicks and not for setChecked, so values set from code do not
  // raise Changed here; DoShow raises it itself.
  for (TRadioButton* B : {RBAll, RBHorz, RBVert})
    connect(B, &QRadioButton::clicked, this, [this] { Changed = true; });
  connect(CBOptimised, &QCheckBox::clicked, this, [this] { Changed = true; });
  // RGResultat has no such handler: it chooses where the result goes and leaves the mask as it is.
  RGEffet->OnClick = [this] { Changed = true; };
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  // The values are remembered; the dialog places itself at every show.
  DialogFlags = dfValues | dfQuiet;
}

TDetourForm::~TDetourForm() = default;

// Runs a step and reports what it throws, so that no exception escapes from a click or show
// handler into Qt's event loop.
template <class F>
void TDetourForm::Guarded(F Step) {
  try {
    Step();
  } catch (...) {
    ReportCommandException();
  }
}

void TDetourForm::Translate() {
  const auto& T = UiTextTable;
  if (!T.GetTrMnuClipping.empty()) setWindowTitle(QStr(CleanMenuCaption(T.GetTrMnuClipping)));
  BApercu->SetCaption(Tr(T.GetTrBtnPreview, "Aperçu"));
  BOk->SetCaption(Tr(T.GetTrBtnOk, "Ok"));
  BAnnuler->SetCaption(Tr(T.GetTrBtnCancel, "Annuler"));
  if (!T.GetTrLblFindEdges.empty()) GBAuto->setTitle(QStr(" " + T.GetTrLblFindEdges + " "));
  RBAll->setText(QStr(Tr(T.GetTrLblBoth, DirectionItems[0])));
  RBHorz->setText(QStr(Tr(T.GetTrLblHorz, DirectionItems[1])));
  RBVert->setText(QStr(Tr(T.GetTrLblVert, DirectionItems[2])));
  CBOptimised->setText(QStr(Tr(T.GetTrLblOptimize, "Optimiser")));
  if (!T.GetTrLblResult.empty()) RGResultat->setTitle(QStr(" " + T.GetTrLblResult + " "));
  TranslateEdgeEffects(RGEffet);
  RGResultat->Button(0)->setText(QStr(Tr(T.GetTrLblSendToClipboard, ResultItems()[0])));
  RGResultat->Button(1)->setText(QStr(Tr(T.GetTrLblNewImage, ResultItems()[1])));
}

void TDetourForm::UpdateToleranceLabel() {
  LblN->SetCaption(FormatOr(Tr(UiTextTable.GetTrFmtTolerance, "Tolérance : %d"), {TBN->Position()}));
}

// Reads the controls into the named values. With neither RBHorz nor RBVert checked the direction
// is 0, and a radio group without a choice, index -1, counts as its first item.
TFilterValues TDetourForm::Values() const {
  TFilterValues V(DetourParams());
  V.Set("Tolerance", TBN->Position());
  V.Set("Direction", RBHorz->Checked() ? 1 : RBVert->Checked() ? 2 : 0);
  V.Set("Optimised", CBOptimised->Checked());
  V.Set("Effect", std::max(RGEffet->ItemIndex(), 0));
  V.Set("Result", std::max(RGResultat->ItemIndex(), 0));
  return V;
}

// Gives the work rectangle clipped to the layer's image, in the layer's own pixels. It is empty
// without a context, a layer or any overlap, and callers test for that before they crop. On a 100
// x 100 layer, a rectangle from -10, 0 to 50, 40 becomes 0, 0 to 50, 40.
TRect TDetourForm::WorkRect() const {
  const TEditContext* Ctx = Cycle.Context();
  const TLayerItem* L = Ctx ? Ctx->Layer() : nullptr;
  if (!L) return TRect();
  TRect R = Ctx->WorkRect();
  if (!IntersectRect(R, R, Whole(L->Image))) return TRect();
  return R;
}

void TDetourForm::Open(std::unique_ptr<TEditContext> Ctx) {
  // The cycle must hold the context before show(), because Place and Prepare reach the layer
  // through it.
  Cycle.Open(std::move(Ctx), -1, "");
  show();
}

// The client area fits the work rectangle beside the options, within the main
// window less a margin; the dialog is centred over the main window.
void TDetourForm::Place() {
  const TRect R = WorkRect();
  QWidget* Main = CurrentDialogHost() ? CurrentDialogHost()->MainWindow() : nullptr;
  // At scale 1, an 800 x 600 work rectangle with the 236 pixel options and a 25 pixel button asks
  // for 1062 x 675. Once the gaps are taken off, the image panel is 802 x 602: the picture plus
  // its one pixel frame on each side.
  int W = std::max(Scaled(this, 617), R.Width() + PnlOptions->width() + Scaled(this, 26));
  int H = std::max(Scaled(this, 421), R.Height() + BApercu->height() + Scaled(this, 50));
  if (Main) {
    // The main window's limit comes last and wins over the least size. With a main window of 1000
    // x 700 the case above ends at 867 x 567.
    W = std::min(W, Main->width() - Scaled(this, 133));
    H = std::min(H, Main->height() - Scaled(this, 133));
  }
  resize(W, H);
  PnlOptions->setGeometry(W - PnlOptions->width(), 0, PnlOptions->width(), H);
  BOk->move(BOk->x(), H - Scaled(this, 37));
  BAnnuler->move(BAnnuler->x(), H - Scaled(this, 37));
  BApercu->move(BApercu->x(), H - BApercu->height() - Scaled(this, 16));
  PnlImage->setGeometry(Scaled(this, 12), Scaled(this, 12), PnlOptions->x() - Scaled(this, 24),
                        BApercu->y() - Scaled(this, 32));
  if (Main) {
    const QPoint Centre = Main->mapToGlobal(Main->rect().center());
    move(Centre.x() - frameGeometry().width() / 2, Centre.y() - frameGeometry().height() / 2);
  }
}

// Builds what every computation starts from: the checkerboard tile, the cropped picture and
// FInitial, where black is kept and white is cut. It needs FView, so DoShow creates the view
// first.
void TDetourForm::Prepare() {
  TEditContext* Ctx = Cycle.Context();
  const TRect R = WorkRect();
  if (!Ctx || R.IsEmpty()) return;
  const TLayerItem& L = *Ctx->Layer();
  std::unique_ptr<TBitmap> Checker = CreateCheckerBitmap(8);
  FChecker = std::move(*Checker);
  FChecker.SetPixelFormat(pf24bit);
  TBitmap& Picture = FView->View().Picture;
  CropBitmap(L.Image, Picture, R);
  // Black where selected: the selection's shape on white, reversed for an
  // inverted selection; all black without a shown selection.
  std::unique_ptr<TBitmap> Sel = SelectionMaskForRect(*Ctx, R, false, false);
  if (Sel) FInitial = std::move(*Sel);
  else NewBitmap24(FInitial, R.Width(), R.Height(), clBlack);
  const TSelectionControl* S = Ctx->Selection();
  if (S && Ctx->SelectionShown() && S->Inverted()) Invert24(FInitial, Whole(FInitial));
  // Taking the larger value keeps cut whatever the layer's own mask already cuts, even inside the
  // selection. The offsets turn the mask's layer coordinates into those of the cropped rectangle.
  if (!L.Mask.Empty()) MaxMask24(L.Mask, FInitial, -R.Left, -R.Top, Whole(FInitial));
  // Until a first computation the result is the starting mask, so the dialog opens on the
  // selection and the layer's mask alone.
  CopyBitmap24(FInitial, FResult);
  Compose();
}

// The checkerboard shows through where the mask cuts: the picture stays where
// the inverted mask is 255, the tile replaces it where it is 0.
void TDetourForm::Compose() {
  if (!FView) return;
  TBitmap& Picture = FView->View().Picture;
  const TRect All = Whole(FResult);
  Invert24(FResult, All);
  FillPatternThroughMask24(FResult, All, Picture, 0, 0, Whole(Picture), FChecker, 100);
  // The second inversion gives back the exact values, for instance 40 to 215 to 40. It is needed
  // because BOkClick passes FResult on as the finished mask.
  Invert24(FResult, All);
  FView->View().PictureChanged();
  FView->View().Invalidate();
}

void TDetourForm::Compute() {
  TEditContext* Ctx = Cycle.Context();
  const TRect R = WorkRect();
  if (!Ctx || !FView || R.IsEmpty()) return;
  TBusy Busy(CurrentCommandHost());
  TBitmap& Picture = FView->View().Picture;
  // Compose has painted tiles over the last picture, so it is cropped afresh; otherwise the
  // detection would take the checkerboard for image content.
  CropBitmap(Ctx->Layer()->Image, Picture, R);
  const TFilterValues V = Values();
  // Starting from FInitial and not from the last FResult keeps repeated previews from adding up.
  DetourageFromBorders(Picture, FInitial, DetourageParamsFrom(V), Whole(Picture), FResult);
  MaskEdgeEffect24(FResult, V.Get("Effect"));
  // Cleared only once the mask is complete, so a computation that throws is tried again at the
  // next click.
  Changed = false;
  Compose();
  FView->View().Repaint();
}

void TDetourForm::BApercuClick() {
  if (Changed) Compute();
}

// Closes first and computes afterwards. DoHide leaves the work alone after OK because Compute
// still needs FView and FInitial here.
void TDetourForm::BOkClick() {
  CloseOk();
  // The destructor frees the view and the masks on every way out, including the early returns and
  // an exception from Compute.
  struct TFree {
    TDetourForm* F;
    ~TFree() { F->FreeWork(); }
  } Free{this};
  // Covers an OK without a preview, or with controls moved since the last one.
  if (Changed) Compute();
  TEditContext* Ctx = Cycle.Context();
  const TRect R = WorkRect();
  if (!Ctx || R.IsEmpty() || FResult.Empty()) return;
  TBitmap Copy;
  // Taken from the layer again, because the view's picture has the checkerboard painted into it.
  CropBitmap(Ctx->Layer()->Image, Copy, R);
  const double Resolution = Ctx->Document.ResolutionX;
  if (RGResultat->ItemIndex() == 1) {
    TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
    TMyImageLayered* Doc = Windows ? Windows->NewImageWindow(Copy, 16777216, 1, "") : nullptr;
    if (!Doc || !Doc->GetActiveLayer()) return;
    // The cut travels as the new layer's mask while the pixels stay whole, so the hidden parts are
    // still there in the new image.
    CopyBitmap24(FResult, Doc->GetActiveLayer()->Mask);
    Doc->ResolutionX = Doc->ResolutionY = Resolution;
    if (TCommandHost* Commands = CurrentCommandHost()) {
      Commands->InvalidateImage();
      Commands->UpdateStatusInfo();
      Commands->UpdateCommandStates();
    }
  } else {
    ClipboardData().SetData(&Copy, &FResult, Resolution);
    if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow())) Main->UpdateClipboardButtons();
  }
}

// May be called at any time and more than once, since deleting a null view does nothing. DoShow
// relies on this to start clean.
void TDetourForm::FreeWork() {
  delete FView;
  FView = nullptr;
  FChecker.Clear();
  FInitial.Clear();
  FResult.Clear();
}

// The order matters: the base class shows the dialog before the label is written, Place sizes
// PnlImage before the view takes its contents rectangle, and Prepare comes last because it fills
// that view. Changed is raised since nothing has been computed for this image yet.
void TDetourForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 1;
  TMainDialogForm::DoShow();
  UpdateToleranceLabel();
  Place();
  Changed = true;
  FreeWork();
  auto View = std::make_unique<TMyCustomImage>();
  View->SetMarge(0);
  FView = new TImageViewWidget(std::move(View), PnlImage);
  FView->setObjectName("ImageView");
  FView->setFrameShape(QFrame::NoFrame);
  FView->setGeometry(PnlImage->contentsRect());
  SetAlign(FView, alClient);
  FView->show();
  Guarded([this] { Prepare(); });
}

void TDetourForm::DoHide() {
  if (SuspendShowHide) return;
  TMainDialogForm::DoHide();
  // OK frees the work itself once its result is out.
  if (!Confirmed) FreeWork();
}

void OpenDetourForm(TCommandWork& Work) {
  if (Work.Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow())) Main->UpdateImageViewsIfAlphaBlend();
  TDetourForm* D = Kept.data();
  // The dialog is created on the first use and then kept, so later openings reuse the same
  // controls with a fresh context.
  CreateDialogOnce(D);
  Kept = D;
  D->Open(ActiveEditContext());
}
