/*
 * Shows the print dialog with its page preview, then prints the flattened picture and reports
 * progress. RunPrint flattens the document, hands the picture to the kept TImprForm and shows it
 * modally; only after Ok does it call PrintImage, between the progress window's ShowPrinting and
 * FinishPrinting. Inside the dialog FZoom is the master value in printer pixels per picture pixel:
 * the scale bar, the size fields and the small preview all follow from it. Page sizes exist in
 * printer pixels and in centimetres or inches, so ReadPageSize must run before any layout or
 * conversion.
 */
#include "extras/print/PrintForms.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/Shadows24.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/PrintDialogHook.h"
#include "widgets/Decorations.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

// The preview box: its margin is BConfigurer's left, its size CBCentrer's
// left less two margins.
constexpr int PreviewMargin = 16;
constexpr int ColumnLeft = 294;
// 294 - 2 * 16 = 262, the length of the page's longer side in the preview, before screen scaling.
constexpr int PreviewSize = ColumnLeft - 2 * PreviewMargin;
constexpr int ShadowSize = 4;
constexpr TColor PageLight = 0xCECDCD;
constexpr TColor PageDark = 0x575757;
// Crop marks run from B to C outside the print rectangle.
constexpr double MarkFarCm = 0.8, MarkNearCm = 0.1;
// The same distances as above divided by 2.54.
constexpr double MarkFarInches = 0.31496062992125984, MarkNearInches = 0.03937007874015748;

// Null when the dialogs' owner is not the main form, so callers must test the result.
const TMainSettings* Preferences() {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  return Main ? &Main->MainSettings() : nullptr;
}

// A library's text where it gave one.
void Translate(QAbstractButton* Control, const std::string& Text) {
  // Otherwise the caption set at creation stays.
  if (LanguageLoaded && !Text.empty()) Control->setText(QStr(Text));
}

TCheckBox* AddCheck(QWidget* Parent, const char* Name, const char* Caption, int Top) {
  auto* C = new TCheckBox(Parent, Name);
  C->setText(QStr(Caption));
  SetBounds(C, ColumnLeft, Top, 250, 17);
  return C;
}

TLabel* AddLabel(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top) {
  auto* L = new TLabel(Parent, Name);
  L->SetCaption(Caption);
  // The label is moved without being given a size, so its position is scaled here by hand.
  L->move(Scaled(Parent, Left), Scaled(Parent, Top));
  return L;
}

TFloatSpinEdit* AddFloat(QWidget* Parent, const char* Name, int Left, int Top) {
  auto* E = new TFloatSpinEdit(Parent, Name);
  E->SetFormat("0.00");
  E->Increment = 1;
  // These limits are only coarse; CheckRanges holds the values to the actual page.
  E->MinValue = 0;
  E->MaxValue = 1000;
  E->setMaxLength(5);
  SetBounds(E, Left, Top, 64, 21);
  return E;
}

TButton* AddButton(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* B = new TButton(Parent, Name);
  B->SetCaption(Caption);
  SetBounds(B, Left, Top, Width, 25);
  return B;
}

std::string UnitSuffix(bool Inches) {
  return "(" + (Inches ? UiTextTable.GetTrLblInches : UiTextTable.GetTrLblCm) + ") ";
}

TColor DialogColour(const QWidget* W) {
  const QColor C = W->palette().color(QPalette::Window);
  // Red is the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211.
  return TColor(C.red() | (C.green() << 8) | (C.blue() << 16));
}

// Both windows are kept between print commands. A QPointer turns null when its window is deleted,
// so the next command can create it anew.
QPointer<TImprForm> KeptImpr;
QPointer<TAnnulerForm> KeptAnnuler;

}  // namespace

QPrinter& SharedPrinter() {
  // Created on first use and kept for the whole run, so the page setup survives from one dialog to
  // the next.
  static QPrinter Printer(QPrinter::HighResolution);
  return Printer;
}

TPrintJob& SharedPrintJob() {
  static TPrintJob Job;
  return Job;
}

// ---- TImprForm ------------------------------------------------------------------------

TImprForm::TImprForm(QWidget* Parent) : TDialogFormEx(Parent) {
  setObjectName("ImprForm");
  setWindowTitle("Imprimer");
  SetKeyPreview(true);
  if (const TMainSettings* S = Preferences()) PrintInInches = S->PrintUnit == 1;

  CBCentrer = AddCheck(this, "CBCentrer", "Centrer dans la page", 16);
  CBAjuster = AddCheck(this, "CBAjuster", "Utiliser toute la page", 36);
  CBTailleReelle = AddCheck(this, "CBTailleReelle", "Taille réelle", 56);
  LabelZoom = AddLabel(this, "LabelZoom", "Echelle", ColumnLeft, 82);
  ScrollBarZoom = new QScrollBar(Qt::Horizontal, this);
  ScrollBarZoom->setObjectName("ScrollBarZoom");
  RegisterComponent(ScrollBarZoom);
  SetBounds(ScrollBarZoom, ColumnLeft, 100, 250, 17);
  ScrollBarZoom->setRange(1, 100);
  ScrollBarZoom->setValue(10);
  ScrollBarZoom->setPageStep(4);
  LblResolution = AddLabel(this, "LblResolution", "Résolution", ColumnLeft, 124);

  GBTaille = new QGroupBox(this);
  GBTaille->setObjectName("GBTaille");
  RegisterComponent(GBTaille);
  SetBounds(GBTaille, ColumnLeft, 146, 250, 72);
  LblLargeur = AddLabel(GBTaille, "LblLargeur", "Largeur :", 12, 24);
  SEL = AddFloat(GBTaille, "SEL", 84, 20);
  LblHauteur = AddLabel(GBTaille, "LblHauteur", "Hauteur :", 12, 48);
  SEH = AddFloat(GBTaille, "SEH", 84, 44);
  BOkTaille = AddButton(GBTaille, "BOkTaille", "Ok", 180, 31, 50);

  GBMarges = new QGroupBox(this);
  GBMarges->setObjectName("GBMarges");
  RegisterComponent(GBMarges);
  SetBounds(GBMarges, ColumnLeft, 224, 250, 72);
  LblGauche = AddLabel(GBMarges, "LblGauche", "Gauche :", 12, 24);
  SEX = AddFloat(GBMarges, "SEX", 84, 20);
  LblHaut = AddLabel(GBMarges, "LblHaut", "Haut :", 12, 48);
  SEY = AddFloat(GBMarges, "SEY", 84, 44);
  BOkMarges = AddButton(GBMarges, "BOkMarges", "Ok", 180, 31, 50);

  LCopies = AddLabel(this, "LCopies", "Copies :", ColumnLeft, 306);
  SECopies = new TSpinEdit2(this, "SECopies");
  SECopies->MinValue = 1;
  SECopies->MaxValue = 99;
  SECopies->setMaxLength(2);
  SECopies->SetValue(1);
  SetBounds(SECopies, 360, 302, 40, 21);
  CBContours = AddCheck(this, "CBContours", "Imprimer uniquement le contour", 330);
  CBTraits = AddCheck(this, "CBTraits", "Imprimer les traits de coupe", 350);

  LblProp = new TLabel(this, "LblProp");
  LblProp->AutoSize = false;
  LblProp->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  BConfigurer = AddButton(this, "BConfigurer", "Configurer...", PreviewMargin, 374, 100);
  BImprimer = AddButton(this, "BImprimer", "Imprimer", 376, 374, 80);
  BImprimer->Default = true;
  BAnnuler = AddButton(this, "BAnnuler", "Annuler", 464, 374, 80);
  BAnnuler->Cancel = true;
  BAnnuler->ModalResult = mrCancel;
  SetClientSize(560, 410);

  Translate(CBCentrer, UiTextTable.GetTrPrnPageCenter);
  Translate(CBAjuster, UiTextTable.GetTrPrnFitPage);
  Translate(CBTailleReelle, UiTextTable.GetTrPrnOriginalSize);
  Translate(CBContours, UiTextTable.GetTrPrnBox);
  Translate(CBTraits, UiTextTable.GetTrPrnCropMarks);
  Translate(BConfigurer, UiTextTable.GetTrBtnSetup);
  Translate(BImprimer, UiTextTable.GetTrBtnPrint);
  Translate(BAnnuler, UiTextTable.GetTrBtnCancel);

  // 16 + 262 + 2 * 4 = 286: room for the margin, the page and its shadow. The size is unscaled;
  // paintEvent scales the finished buffer.
  const int BufferSide = PreviewMargin + PreviewSize + 2 * ShadowSize;
  FPreviewBuffer.SetSize(BufferSide, BufferSide);
  FPreviewCanvas = std::make_unique<TCanvas>(FPreviewBuffer);

  // Handlers are attached last, after the controls have their first values, so building the form
  // triggers none of them.
  connect(ScrollBarZoom, &QScrollBar::valueChanged, this, [this](int P) { ScrollBarZoomChange(P); });
  CBCentrer->OnClick = [this] { CBCentrerClick(); };
  CBAjuster->OnClick = [this] { CBAjusterClick(); };
  CBTailleReelle->OnClick = [this] { CBTailleReelleClick(); };
  SEL->OnChange = [this] {
    // For a 3000 x 2000 picture FAspect is 1.5, so a typed width of 15 gives a height of 10. The
    // test keeps the division away from zero.
    if (FLinked && FAspect > 0) SEH->SetValueQuiet(SEL->Value() / FAspect);
    // Typing changes only the fields. The zoom and the preview follow in ApplySize, on Ok, on
    // Enter or at the latest when printing.
    FSizeEdited = true;
  };
  SEH->OnChange = [this] {
    if (FLinked) SEL->SetValueQuiet(SEH->Value() * FAspect);
    FSizeEdited = true;
  };
  SEX->OnChange = [this] { FPositionEdited = true; };
  SEY->OnChange = [this] { FPositionEdited = true; };
  BOkTaille->OnClick = [this] {
    if (ChecksPass()) ApplySize();
  };
  BOkMarges->OnClick = [this] {
    if (ChecksPass()) ApplyMargins();
  };
  BConfigurer->OnClick = [this] { BConfigurerClick(); };
  BImprimer->OnClick = [this] { BImprimerClick(); };
}

TImprForm::~TImprForm() {
  // The fields outlive this part of the form: a focused one that loses its
  // focus while they go must not reach it.
  for (TCustomSpinEdit* E : {static_cast<TCustomSpinEdit*>(SEL), static_cast<TCustomSpinEdit*>(SEH),
                             static_cast<TCustomSpinEdit*>(SEX), static_cast<TCustomSpinEdit*>(SEY)})
    E->OnChange = nullptr;
}

// Must be called before the dialog is shown, because DoShow reads these values. The picture is
// only borrowed and has to live until PrintImage is done.
void TImprForm::Prepare(const TBitmap* Picture, double Dpi, const std::string& FileName) {
  FPicture = Picture;
  FDpi = Dpi > 0 ? Dpi : 72;
  FFileName = FileName;
}

double TImprForm::PixelsToUnits(int Pixels, bool Horizontal) const {
  // On a page 4960 pixels and 21 cm wide, 2480 pixels are 10.5 cm. The unit is whatever
  // ReadPageSize left in FPWu and FPHu.
  return Horizontal ? Pixels * FPWu / FPW : Pixels * FPHu / FPH;
}

int TImprForm::UnitsToPixels(bool Horizontal, double Value) const {
  // The inverse of PixelsToUnits, rounded to the nearest printer pixel: 2 cm on the same page are
  // 472 pixels.
  return int(std::lround(Horizontal ? Value * FPW / FPWu : Value * FPH / FPHu));
}

void TImprForm::ReadPageSize() {
  QPrinter& P = SharedPrinter();
  // A printer without a page still gives a page of one pixel, never a division by zero.
  FPW = std::max(P.width(), 1);
  FPH = std::max(P.height(), 1);
  double Dpi = P.logicalDpiX();
  if (!(Dpi > 0)) Dpi = 72;
  // 4960 pixels at 600 dpi are 8.27 inches or 21.00 cm; in inch mode the factor is taken out again
  // below.
  FPWu = FPW / Dpi * 2.54;
  FPHu = FPH / Dpi * 2.54;
  if (PrintInInches) {
    FPWu /= 2.54;
    FPHu /= 2.54;
  }
}

void TImprForm::ComputePreviewRect() {
  int W, H;
  // The longer side fills PreviewSize and the other follows in proportion. A page of 4960 x 7016
  // becomes 185 x 262, its left edge at 16 + (262 - 185) / 2 = 54.
  if (FPH < FPW) {
    W = PreviewSize;
    H = int(std::lround(double(FPH) * PreviewSize / FPW));
  } else {
    H = PreviewSize;
    W = int(std::lround(double(FPW) * PreviewSize / FPH));
  }
  // Preview pixels per printer pixel, 262 / 7016 = 0.037 in that case; it converts both zooms and
  // positions.
  FPreviewScale = double(PreviewSize) / std::max(FPW, FPH);
  const int Left = PreviewMargin + (PreviewSize - W) / 2;
  FPreviewPage = TRect(Left, PreviewMargin, Left + W, PreviewMargin + H);
  // One pixel is left free on each side for the frame that paintEvent draws around the page.
  FPreview.SetViewRect(TRect(FPreviewPage.Left + 1, FPreviewPage.Top + 1, FPreviewPage.Right - 1,
                             FPreviewPage.Bottom - 1));
  SetBounds(LblProp, PreviewMargin, FPreviewPage.Bottom + 8, PreviewSize, 20);
}

void TImprForm::UpdateEnabling() {
  const bool Fit = CBAjuster->Checked();
  const bool Real = CBTailleReelle->Checked();
  // Fitting to the page and real size exclude each other, and either one takes over the zoom and
  // size controls. Margins can be typed only while centring is off.
  CBCentrer->setEnabled(!Fit);
  CBAjuster->setEnabled(!Real);
  CBTailleReelle->setEnabled(!Fit && FRealSizeAllowed);
  ScrollBarZoom->setEnabled(!Fit && !Real);
  LabelZoom->setEnabled(!Fit && !Real);
  GBTaille->setEnabled(!Fit && !Real);
  GBMarges->setEnabled(!CBCentrer->Checked());
}

// Returns to the starting layout: centred, neither fitted nor at real size. FPrint must already
// have the current page as its view rectangle, since the fitting zoom is computed from it.
void TImprForm::ResetLayout() {
  {
    // Signals are held back so that setting the boxes does not run their click handlers on a
    // half-reset layout.
    const QSignalBlocker B1(CBCentrer), B2(CBAjuster), B3(CBTailleReelle);
    CBCentrer->SetChecked(true);
    CBAjuster->SetChecked(false);
    CBTailleReelle->SetChecked(false);
  }
  // A real size refused once stays refused while the dialog lives.
  UpdateEnabling();
  FPrint.SetZoomMode(zmFitPicture);
  FPrint.UpdateZoom();
  // FFit is the zoom at which the picture just fills the page; position 100 of the scale bar
  // stands for it.
  FFit = FPrint.Zoom();
  {
    // Raising the minimum can move the bar's value, which would otherwise call
    // ScrollBarZoomChange.
    const QSignalBlocker B(ScrollBarZoom);
    ScrollBarZoom->setRange(7, 100);
  }
  // Starts at 80% of the fitting zoom: 1.28 when FFit is 1.6. The cap matters for tiny pictures:
  // with FFit at 20 the zoom is 10, not 16.
  FZoom = std::min(0.8 * FFit, 10.0);
  FPrint.SetZoom(FZoom);
  UpdateScaleBar();
  UpdatePrintZoom();
  ApplyPosition();
  // The fields were just filled from the layout, so nothing typed is waiting to be applied.
  FSizeEdited = FPositionEdited = false;
}

void TImprForm::UpdateScaleBar() {
  {
    // Without the blocker the bar's handler would replace FZoom by a whole step: 1.234 with FFit
    // 1.6 gives position 77, which reads back as 1.232.
    const QSignalBlocker B(ScrollBarZoom);
    const bool Enabled = ScrollBarZoom->isEnabled();
    ScrollBarZoom->setEnabled(true);
    ScrollBarZoom->setValue(int(std::lround(FZoom * 100 / FFit)));
    ScrollBarZoom->setEnabled(Enabled);
  }
  // The caption gives the zoom in percent of picture pixels, not the bar position: 77 with FFit
  // 1.6 shows 123%.
  LabelZoom->SetCaption(Format("Echelle : %d%%", {int(ScrollBarZoom->value() * FFit)}));
}

void TImprForm::UpdatePrintZoom() {
  // When fitting, the zoom is worked out from the page and stored in FZoom; otherwise FZoom is the
  // input. In both cases the preview gets the same zoom reduced by FPreviewScale.
  if (CBAjuster->Checked()) {
    FPrint.SetZoomMode(zmFitPicture);
    FPrint.UpdateZoom();
    FZoom = FPrint.Zoom();
    FPreview.SetZoom(FZoom * FPreviewScale);
    UpdateScaleBar();
  } else {
    FPrint.SetZoom(FZoom);
    FPreview.SetZoom(FZoom * FPreviewScale);
  }
  if (FLinked) {
    // The link is off while both fields are written, so the handler of one cannot recompute the
    // other.
    FLinked = false;
    SEL->SetValueQuiet(PixelsToUnits(FPrint.ZoomedWidth(), true));
    SEH->SetValueQuiet(PixelsToUnits(FPrint.ZoomedHeight(), false));
    FLinked = true;
  }
  // Comes after the fields are written, because it reads them.
  UpdateRelativeResolution();
  // A centred picture has to be placed again whenever its size changes.
  if (CBCentrer->Checked()) ApplyPosition();
}

void TImprForm::UpdateRelativeResolution() {
  // Uses the picture's longer side: 3000 pixels over 15 cm are 200 per cm, times 2.54 makes 508
  // dpi. An empty length gives 0 instead of a division by zero.
  const double Field = FH < FW ? SEL->Value() : SEH->Value();
  double Value = Field > 0 ? (FH < FW ? FW : FH) / Field : 0;
  if (!PrintInInches) Value *= 2.54;
  LblResolution->SetCaption(Format("Résolution relative : %.2f dpi", {Value}));
}

void TImprForm::ApplyPosition() {
  // When centring, the position is computed and the margin fields show it; otherwise the fields
  // are the input and both layouts follow them.
  if (CBCentrer->Checked()) {
    FPrint.SetAnchor(4);
    FPrint.Place();
    FPreview.SetAnchor(4);
    FPreview.Place();
    SEX->SetValueQuiet(PixelsToUnits(FPrint.Left(), true));
    SEY->SetValueQuiet(PixelsToUnits(FPrint.Top(), false));
  } else {
    const int Left = UnitsToPixels(true, SEX->Value());
    const int Top = UnitsToPixels(false, SEY->Value());
    FPrint.SetLeft(Left);
    FPrint.SetTop(Top);
    // The printer position is shrunk and shifted to the page's corner in the preview: 472 pixels
    // at scale 0.0373 are 18, plus a page left of 54 gives 72.
    FPreview.SetLeft(int(std::lround(Left * FPreviewScale)) + FPreviewPage.Left);
    FPreview.SetTop(int(std::lround(Top * FPreviewScale)) + FPreviewPage.Top);
  }
}

TRect TImprForm::GetPrintRect() const {
  // The rectangle to print comes from the fields, not from FPrint, so edits have to be checked
  // before it is used.
  const int Left = UnitsToPixels(true, SEX->Value());
  const int Top = UnitsToPixels(false, SEY->Value());
  return TRect(Left, Top, Left + UnitsToPixels(true, SEL->Value()), Top + UnitsToPixels(false, SEH->Value()));
}

bool TImprForm::CheckFieldsFilled() {
  // Stops at the first empty field and puts the focus there.
  for (TCustomSpinEdit* E : {static_cast<TCustomSpinEdit*>(SEL), static_cast<TCustomSpinEdit*>(SEH),
                             static_cast<TCustomSpinEdit*>(SEX), static_cast<TCustomSpinEdit*>(SEY),
                             static_cast<TCustomSpinEdit*>(SECopies)})
    if (E->IsTextEmpty()) {
      ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
      E->setFocus();
      return false;
    }
  return true;
}

bool TImprForm::CheckRanges() {
  // The furthest position that keeps the picture on the page: 6 for a width of 15 on a page of 21.
  // It never drops below 0, even if the picture is wider than the page.
  const double MaxLeft = std::max(FPWu - SEL->Value(), 0.0);
  const double MaxTop = std::max(FPHu - SEH->Value(), 0.0);
  auto Refuse = [](TFloatSpinEdit* E, const std::string& Text) {
    ShowMessageBox(Text, mtWarning, mbOK);
    E->setFocus();
    E->selectAll();
    return false;
  };
  // The tolerance of 0.01 covers the fields' two decimals: a page of 20.997 cm shows as 21.00,
  // which must still be accepted. Sizes are tested before positions because the position limits
  // depend on them.
  if (SEL->Value() < 1 || SEL->Value() > FPWu + 0.01)
    return Refuse(SEL, FormatOr(UiTextTable.GetTrDlgPrint1, {1.0, FPWu}));
  if (SEH->Value() < 1 || SEH->Value() > FPHu + 0.01)
    return Refuse(SEH, FormatOr(UiTextTable.GetTrDlgPrint2, {1.0, FPHu}));
  if (SEX->Value() > MaxLeft + 0.01) return Refuse(SEX, FormatOr(UiTextTable.GetTrDlgPrint3, {MaxLeft}));
  if (SEY->Value() > MaxTop + 0.01) return Refuse(SEY, FormatOr(UiTextTable.GetTrDlgPrint4, {MaxTop}));
  return true;
}

// When fitting, the layout code writes size and position itself. Otherwise the empty test comes
// first, so that CheckRanges has values to read.
bool TImprForm::ChecksPass() { return CBAjuster->Checked() || (CheckFieldsFilled() && CheckRanges()); }

void TImprForm::ApplySize() {
  // The typed length divided by the length at zoom 1. On a landscape page of 7016 pixels and 29.7
  // cm, a picture 3000 pixels wide measures 12.70 cm, so a width of 15 gives a zoom of 1.18.
  FZoom = FPH < FPW ? SEL->Value() / PixelsToUnits(FW, true) : SEH->Value() / PixelsToUnits(FH, false);
  UpdateScaleBar();
  UpdatePrintZoom();
  update();
  // Cleared last, once UpdatePrintZoom has rewritten the fields.
  FSizeEdited = false;
}

void TImprForm::ApplyMargins() {
  ApplyPosition();
  update();
  FPositionEdited = false;
}

void TImprForm::ScrollBarZoomChange(int Position) {
  LabelZoom->SetCaption(Format("Echelle : %d%%", {int(Position * FFit)}));
  // Position is a percentage of the fitting zoom: 50 with FFit 1.6 gives a zoom of 0.8. The bar is
  // the source here, so UpdateScaleBar is not called.
  FZoom = Position * FFit / 100;
  UpdatePrintZoom();
  update();
}

void TImprForm::CBCentrerClick() {
  if (CBCentrer->Checked()) {
    ApplyPosition();
    update();
  } else {
    // Switching centring off does not move the picture: the margin fields keep the centred
    // position as the starting point for editing.
    FPrint.SetAnchor(acExplicitPosition);
    FPreview.SetAnchor(acExplicitPosition);
  }
  UpdateEnabling();
}

void TImprForm::CBAjusterClick() {
  if (CBAjuster->Checked()) {
    // Centring is switched on first, so that UpdatePrintZoom also places the fitted picture. After
    // unticking, FZoom keeps the fitted value.
    CBCentrer->SetChecked(true);
    UpdatePrintZoom();
    update();
  }
  UpdateEnabling();
}

void TImprForm::CBTailleReelleClick() {
  UpdateEnabling();
  if (!CBTailleReelle->Checked()) return;
  // The resolution is in dots per inch; in centimetres it counts per centimetre.
  const double PerUnit = PrintInInches ? FDpi : FDpi / 2.54;
  // A picture of 3000 pixels at 300 dpi is 10 inches, or 25.4 cm at 118.11 dots per cm.
  const double RealW = FW / PerUnit, RealH = FH / PerUnit;
  if (RealW > FPWu || RealH > FPHu) {
    ShowMessageBox(UiTextTable.GetTrDlgPrint5, mtWarning, mbOK);
    FRealSizeAllowed = false;
    CBTailleReelle->SetChecked(false);
    UpdateEnabling();
    return;
  }
  SEL->SetValueQuiet(RealW);
  SEH->SetValueQuiet(RealH);
  FZoom = FPH < FPW ? RealW / PixelsToUnits(FW, true) : RealH / PixelsToUnits(FH, false);
  UpdateScaleBar();
  UpdatePrintZoom();
  // UpdatePrintZoom has just written a resolution worked out from the fields; the picture's own
  // value replaces it.
  LblResolution->SetCaption(Format("Résolution relative : %.2f dpi", {FDpi}));
  update();
  FSizeEdited = false;
}

void TImprForm::BConfigurerClick() {
  TPrinterSetupDialogEx Setup(&SharedPrinter(), this);
  Setup.Execute();
  // Done whether or not the setup was confirmed. The order matters: the preview rectangle and the
  // view rectangle need the new page size, and ResetLayout needs both. Sizes and positions typed
  // before are lost.
  ReadPageSize();
  ComputePreviewRect();
  FPrint.SetViewRect(TRect(0, 0, FPW, FPH));
  ResetLayout();
  update();
}

void TImprForm::BImprimerClick() {
  if (!ChecksPass()) return;
  // Edits not yet confirmed with Ok are applied now, size before position, because a centred
  // position depends on the size.
  if (FSizeEdited) ApplySize();
  if (FPositionEdited) ApplyMargins();
  QPrinter& P = SharedPrinter();
  // Without a printer the job goes to a PDF file, whose name is asked here as
  // a PDF printer asks it; cancelling keeps the dialog open.
  if (P.outputFormat() == QPrinter::PdfFormat && P.outputFileName().isEmpty()) {
    TSaveDialogEx Save(this);
    Save.SetFilter("PDF|*.pdf");
    Save.SetDefaultExt("pdf");
    Save.SetFileName(ChangeFileExt(ExtractFileName(FFileName), ".pdf"));
    if (!Save.Execute()) return;
    P.setOutputFileName(QStr(Save.FileName()));
  }
  P.setDocName(QStr(FFileName));
  P.setCopyCount(SECopies->Value());
  // The result is set before hiding, since DoHide reads it to decide whether FPrint keeps its
  // picture. Printing itself happens later, in RunPrint.
  SetModalResult(mrOk);
  hide();
}

void TImprForm::DoShow() {
  TDialogFormEx::DoShow();
  setWindowTitle(QStr(MenuItemCaption("MenuFichierImprimer", "Imprimer...") + " - " + FFileName));
  GBTaille->setTitle(QStr(" Taille de l'image " + UnitSuffix(PrintInInches)));
  GBMarges->setTitle(QStr(" Position " + UnitSuffix(PrintInInches)));
  // Must be on before ResetLayout, or UpdatePrintZoom would leave the size fields unfilled.
  FLinked = true;
  CBContours->SetChecked(false);
  FPrint.SetBitmap(FPicture);
  FPreview.SetBitmap(FPicture);
  FPreview.SetCanvas(FPreviewCanvas.get());
  // At least 1, so that the aspect ratio and the zoom calculations never divide by zero.
  FW = FPicture ? std::max(FPicture->Width(), 1) : 1;
  FH = FPicture ? std::max(FPicture->Height(), 1) : 1;
  FAspect = double(FW) / FH;
  // Set before the page is read, because the orientation swaps its width and height. A square
  // picture gets a landscape page.
  SharedPrinter().setPageOrientation(FW < FH ? QPageLayout::Portrait : QPageLayout::Landscape);
  ReadPageSize();
  FPrint.SetViewRect(TRect(0, 0, FPW, FPH));
  ComputePreviewRect();
  ResetLayout();
  LblProp->SetCaption(Format("%d x %d %s (%s)", {FW, FH, UiTextTable.GetTrLblPixels, Format("%.2f dpi", {FDpi})}));
  BImprimer->setFocus();
}

void TImprForm::DoHide() {
  SECopies->SetValueQuiet(SECopies->Value());
  // The preview lets go of the borrowed picture, which also makes paintEvent stop early. After Ok,
  // FPrint keeps its own reference until PrintImage has finished.
  FPreview.SetBitmap(nullptr);
  if (ModalResult() != mrOk) FPrint.SetBitmap(nullptr);
  TDialogFormEx::DoHide();
}

bool TImprForm::PreviewKeyPress(QKeyEvent* Event) {
  QWidget* Focused = QApplication::focusWidget();
  const QString Text = Event->text();
  if (Text == "+" || Text == "-") {
    // The focused control gets a capital A instead, which no field here takes.
    if (Focused) {
      QKeyEvent A(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
      QCoreApplication::sendEvent(Focused, &A);
    }
    return true;
  }
  const int Key = Event->key();
  // Enter in a field applies that field instead of reaching the default button, which would print.
  // In the copies field it is swallowed without effect.
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(Focused)) {
    if (Focused == SEL || Focused == SEH) {
      if (ChecksPass()) ApplySize();
    } else if (Focused == SEX || Focused == SEY) {
      if (ChecksPass()) ApplyMargins();
    }
    return true;
  }
  return false;
}

void TImprForm::paintEvent(QPaintEvent* Event) {
  TDialogFormEx::paintEvent(Event);
  if (!FPreview.Bitmap()) return;
  TCanvas& C = *FPreviewCanvas;
  C.ResetClipRect();
  // The page is composed back to front in the buffer: background, shadow, white sheet, frame,
  // picture. It reaches the screen in a single draw.
  C.Brush.Color = DialogColour(this);
  C.FillRect(TRect(0, 0, FPreviewBuffer.Width(), FPreviewBuffer.Height()));
  DrawCanvasShadow(C, FPreviewPage, ShadowSize, 70, C.Brush.Color, true, false);
  C.Brush.Color = clWhite;
  C.FillRect(FPreviewPage);
  // A copy, so that Frame3D cannot alter FPreviewPage.
  TRect Border = FPreviewPage;
  Frame3D(C, Border, PageLight, PageDark, 1);
  FPreview.SetCanvas(&C);
  TRect Drawn;
  FPreview.Draw(false, Drawn);
  QPainter P(this);
  // Scaling 1000 units gives the screen factor to three decimals: 1500 means 1.5.
  const double Scale = Scaled(this, 1000) / 1000.0;
  P.scale(Scale, Scale);
  P.drawImage(0, 0, BitmapImageView(std::as_const(FPreviewBuffer)));
}

// Draws the page but does not close the job; FinishPrinting does that. Call it only after the
// dialog ended with Ok, while the picture from Prepare still exists.
void TImprForm::PrintImage() {
  TPrintJob& Job = SharedPrintJob();
  if (!Job.Begin(SharedPrinter())) return;
  QPainter& P = *Job.Painter();
  const TRect R = GetPrintRect();
  const QRect Target(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  // A cosmetic pen: one printer pixel wide whatever the resolution.
  QPen Pen(Qt::black, 0);
  if (CBContours->Checked()) {
    P.setPen(Pen);
    P.setBrush(Qt::NoBrush);
    // Qt draws an outline one pixel beyond the rectangle's width and height, so it is reduced by
    // one to stay within the target.
    P.drawRect(Target.adjusted(0, 0, -1, -1));
  } else if (FPicture && !FPicture->Empty()) {
    // Drawn once at its own size: the printer or the PDF scales it, smoothly.
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture's own rows where Qt can read them, a copy only for the rare formats.
    const TPixelFormat Format = FPicture->PixelFormat();
    const QImage Image = Format == pf24bit   ? BitmapImageView(*FPicture)
                         : Format == pf32bit ? BitmapOpaqueView(*FPicture)
                                             : BitmapToImage(*FPicture);
    P.drawImage(Target, Image);
  }
  if (CBTraits->Checked()) {
    P.setPen(Pen);
    PrintCropMarks(P, R);
  }
  // Releases the picture that DoHide left in place for the printing.
  FPrint.SetBitmap(nullptr);
}

void TImprForm::PrintCropMarks(QPainter& Painter, const TRect& R) const {
  // On a page of 4960 pixels and 21 cm, B is 189 and C is 24, so each mark runs from 24 to 189
  // pixels outside the edge. The horizontal scale serves both directions.
  const int B = UnitsToPixels(true, PrintInInches ? MarkFarInches : MarkFarCm);
  const int C = UnitsToPixels(true, PrintInInches ? MarkNearInches : MarkNearCm);
  auto Line = [&Painter](int X1, int Y1, int X2, int Y2) { Painter.drawLine(X1, Y1, X2, Y2); };
  const int L = R.Left, T = R.Top, Ri = R.Right, Bo = R.Bottom;
  Line(L - B, T, L - C, T);
  Line(L, T - B, L, T - C);
  Line(Ri + C, T, Ri + B, T);
  Line(Ri, T - B, Ri, T - C);
  Line(L - B, Bo, L - C, Bo);
  Line(L, Bo + C, L, Bo + B);
  Line(Ri + C, Bo, Ri + B, Bo);
  Line(Ri, Bo + C, Ri, Bo + B);
  // Long pictures get an extra pair of marks halfway along their longer sides. A ratio of exactly
  // 1.5, such as 3000 x 2000, counts as long; 4:3 does not.
  if (std::max(FAspect, 1 / FAspect) < 1.5) return;
  if (FH < FW) {
    const int X = L + (Ri - L) / 2;
    Line(X, T - B, X, T - C);
    Line(X, Bo + C, X, Bo + B);
  } else {
    const int Y = T + (Bo - T) / 2;
    Line(L - B, Y, L - C, Y);
    Line(Ri + C, Y, Ri + B, Y);
  }
}

// ---- TAnnulerForm ---------------------------------------------------------------------

TAnnulerForm::TAnnulerForm(QWidget* Parent) : TDialogFormEx(Parent) {
  setObjectName("AnnulerForm");
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  LabelTitre = new TLabel(this, "LabelTitre");
  LabelTitre->AutoSize = false;
  LabelTitre->setAlignment(Qt::AlignCenter);
  LabelTitre->SetCaption(LanguageLoaded && !UiTextTable.GetTrPrnSpool.empty() ? UiTextTable.GetTrPrnSpool
                                                                               : "Patientez, préparation de l'impression...");
  SetBounds(LabelTitre, 0, 14, 282, 18);
  BAnnuler = AddButton(this, "BAnnuler", "Annuler", 103, 42, 75);
  Translate(BAnnuler, UiTextTable.GetTrBtnCancel);
  BAnnuler->Cancel = true;
  BAnnuler->OnClick = [this] { BAnnulerClick(); };
  SetClientSize(282, 79);
}

void TAnnulerForm::ShowPrinting() {
  // The window is reused, so a cancel from an earlier job must not carry over.
  FCancelled = false;
  if (QWidget* Main = DialogOwnerWindow())
    move(Main->geometry().center() - QPoint(width() / 2, height() / 2));
  show();
  // Lets the window paint itself before PrintImage occupies the thread.
  QCoreApplication::processEvents();
}

void TAnnulerForm::BAnnulerClick() {
  TPrintJob& Job = SharedPrintJob();
  // Only a job that is under way can be aborted; the flag is what FinishPrinting goes by.
  if (Job.State() == TPrintJob::Active) Job.Abort();
  FCancelled = true;
}

bool TAnnulerForm::FinishPrinting() {
  // After a cancel End is not called and the result is false, as it is when End itself fails;
  // RunPrint then stops the command.
  const bool Printed = !FCancelled && SharedPrintJob().End();
  hide();
  return Printed;
}

// ---- the command ----------------------------------------------------------------------

TImprForm* KeptPrintDialog() { return KeptImpr.data(); }
TAnnulerForm* KeptPrintProgress() { return KeptAnnuler.data(); }

// Deleting null does nothing, and the QPointer empties itself, so this may be called at any time
// and repeatedly.
void FreePrintDialog() { delete KeptImpr.data(); }

namespace {

struct THook : TPrintDialogHook {
  // The leading :: is needed: without it the method would call itself without end.
  void FreePrintDialog() override { ::FreePrintDialog(); }
};
// Static, because its address is handed out when the commands are installed.
THook Hook;

bool PrintAvailable(const TEditContext& Ctx) {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  // Without a main form only the visible layer counts.
  return AnyLayerVisible(Ctx) && (!Main || Main->PrintingPossible());
}

void RunPrint(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  if (Ctx.Window) Ctx.Window->HideSelection();
  TImprForm* Dialog = KeptImpr.data();
  CreateDialogOnce(Dialog);
  KeptImpr = Dialog;
  TAnnulerForm* Progress = KeptAnnuler.data();
  CreateDialogOnce(Progress);
  KeptAnnuler = Progress;
  // Flattening fills Document.Picture, whose address Prepare receives below, so it has to come
  // first.
  Ctx.Document.FlattenToPicture(false);
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  std::string FileName;
  if (Main)
    if (const TNewImgForm* W = Main->GetActiveImageWindow())
      FileName = std::filesystem::path(W->FileName).filename().string();
  Dialog->Prepare(&Ctx.Document.Picture, Ctx.Document.ResolutionX, FileName);
  if (Main) {
    if (DialogAlphaBlend) Main->UpdateImageViews();
    Main->BeginModalState();
  }
  const bool Confirmed = Dialog->ShowModal() == mrOk;
  // Ends the modal state before the result is looked at, so cancelling restores the main form too.
  if (Main) Main->EndModalState();
  if (!Confirmed) {
    Work.Stop = true;
    return;
  }
  // These three belong together in this order: the window must be up before the drawing starts,
  // and FinishPrinting closes the job and hides it.
  Progress->ShowPrinting();
  Dialog->PrintImage();
  if (!Progress->FinishPrinting()) Work.Stop = true;
}

const TCommand Rows[] = {
    {.Name = "MenuFichierImprimer", .Caption = "Imprimer...", .Button = "BtnImprimer", .Guard = true, .Run = RunPrint,
     .Available = PrintAvailable, .Road = TCommandRoad::Dialog, .RepeatKind = -1},
};

}  // namespace

void InstallPrintCommands() {
  AddCommands(Rows);
  InstallPrintDialogHook(&Hook);
}
