/*
 * Asks for the writing options of one file format and hands them back as a set of choices. A
 * single form holds one page per format with its tabs hidden; the caller fills Image and Shown,
 * then ExecuteForFormat prepares the page, sizes the dialog to it and waits. Confirmed choices are
 * afterwards read straight from the controls by ReadChoices, so the controls are the storage and
 * keep their values between showings unless a page resets them. The JPEG page can also run a trial
 * save, which puts the document in preview mode until the dialog hides.
 */
#include "extras/export/SaveOpForm.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

#include "document/MyImageLayered.h"
#include "formats/hub/BmpOE2.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/LayerRecords.h"
#include "shell/LangLoader.h"
#include "shell/SaveOptions.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"

namespace {

// Indexed by page number, so this order must match the order in which the constructor adds the
// pages. The title is what names the format, as the tabs are hidden.
constexpr const char* PageCaptions[] = {"JPEG", "PNG", "GIF", "Targa", "TIFF", "QDI"};
constexpr const char* TestFileName = "JPEGTestQuadrivelle.tmp";
constexpr const char* WorkingText = "Traitement en cours";

TLabel* Label(QWidget* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
  auto* L = new TLabel(Parent, Name);
  SetBounds(L, Left, Top, 120, 13);
  L->SetCaption(Caption);
  return L;
}

TCheckBox* Check(QWidget* Parent, const char* Name, int Left, int Top, const char* Caption) {
  auto* C = new TCheckBox(Parent, Name);
  SetBounds(C, Left, Top, 260, 17);
  C->setText(QString::fromUtf8(Caption));
  return C;
}

// Both quality bars run from 10 to 100 and start at 90, so no quality below 10 can reach the
// coder.
TTrackBar* Quality(QWidget* Parent, const char* Name, int Top) {
  auto* T = new TTrackBar(Parent, Name);
  T->setOrientation(Qt::Horizontal);
  T->setRange(10, 100);
  T->setPageStep(10);
  T->setTickInterval(5);
  T->setTickPosition(QSlider::TicksBelow);
  T->SetPosition(90);
  SetBounds(T, 8, Top, 273, 30);
  return T;
}

// The page's index is its place in the order of these calls, and ExecuteForFormat selects pages by
// that number.
QWidget* Page(TPageControl* Pages, const char* Name) {
  auto* P = new QWidget(Pages);
  P->setObjectName(Name);
  Pages->addTab(P, QString());
  return P;
}

// QRect's bottom() is top + height - 1, hence the added 1: a control at 168 with height 13 ends at
// 181. The value is unscaled because it goes back into SetBounds.
int BottomOf(const QWidget* W) { return Unscaled(W, W->geometry().bottom() + 1); }

QPointer<TSaveOpForm> TheForm;

}  // namespace

// The order of the tests decides: a transparent image gets LZW alone even in true colour, and only
// an opaque true colour image is offered JPEG. An indexed image of 2 colours gets RLE and FAX 4,
// one of 256 gets LZW. Code 0 is not used here, as GetTiffCompression returns it for no
// compression.
std::vector<TTiffEntry> TiffCompressionEntries(bool Transparent, bool TrueColor, int ColorCount) {
  if (Transparent) return {{"LZW", 1}};
  if (TrueColor) return {{"LZW", 1}, {"JPEG", 4}};
  if (ColorCount <= 2) return {{"RLE", 2}, {"CCITT FAX 4", 3}};
  return {{"LZW", 1}};
}

// Each of the first five indexes selects one bit; index 5 gives 31, which is 1 + 2 + 4 + 8 + 16.
// An index out of range, such as -1 for no selection, falls back to 1.
int PngFilterSetOf(int Index) {
  static constexpr int Sets[] = {1, 2, 4, 8, 16, 31};
  return Index >= 0 && Index < 6 ? Sets[Index] : 1;
}

TSaveOpForm::TSaveOpForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("SaveOpForm");
  PageControl = new TPageControl(this, "PageControl");
  PageControl->tabBar()->hide();
  PageControl->setDocumentMode(true);
  SetBounds(PageControl, 8, 8, 297, 190);

  TshJpeg = Page(PageControl, "TshJpeg");
  LblN = Label(TshJpeg, "LblN", 12, 8, "");
  TBN = Quality(TshJpeg, "TBN", 24);
  Label1 = Label(TshJpeg, "Label1", 12, 56, "Qualité inférieure");
  Label2 = Label(TshJpeg, "Label2", 180, 56, "Qualité supérieure");
  Label2->setAlignment(Qt::AlignRight);
  RBStandard = new TRadioButton(TshJpeg, "RBStandard");
  SetBounds(RBStandard, 12, 80, 260, 17);
  RBStandard->setText("Format standard");
  RBStandard->SetChecked(true);
  RBProgressif = new TRadioButton(TshJpeg, "RBProgressif");
  SetBounds(RBProgressif, 12, 100, 260, 17);
  RBProgressif->setText("Format progressif");
  CBExif = Check(TshJpeg, "CBExif", 12, 124, "Conserver les informations EXIF/IPTC");
  CBGrayscale = Check(TshJpeg, "CBGrayscale", 12, 144, "Niveau de gris");
  LblStatut = Label(TshJpeg, "LblStatut", 12, 168, "");
  QFont Bold = LblStatut->font();
  Bold.setBold(true);
  LblStatut->setFont(Bold);

  TshPng = Page(PageControl, "TshPng");
  CBEntrelacer = Check(TshPng, "CBEntrelacer", 12, 8, "Entrelacé");
  RBFiltres = new TRadioGroup(TshPng, "RBFiltres");
  RBFiltres->setTitle(" Filtrage ");
  RBFiltres->SetItems({"Aucun", "Différence", "Haut", "Moyenne", "Paeth", "Automatique"});
  RBFiltres->SetColumns(2);
  RBFiltres->SetItemIndex(0);
  SetBounds(RBFiltres, 12, 32, 270, 81);

  TshGIF = Page(PageControl, "TshGIF");
  CBEntrelacer2 = Check(TshGIF, "CBEntrelacer2", 12, 8, "Entrelacé");
  CBPalette = Check(TshGIF, "CBPalette", 12, 32, "Palette optimisée");

  TshTarga = Page(PageControl, "TshTarga");
  CBTargaRLE = Check(TshTarga, "CBTargaRLE", 12, 8, "Compression");

  TshTIFF = Page(PageControl, "TshTIFF");
  CBCompressTiff = Check(TshTIFF, "CBCompressTiff", 12, 10, "Compression");
  CBCompressTiff->SetChecked(true);
  CmbTiffList = new TComboBox(TshTIFF, "CmbTiffList");
  SetBounds(CmbTiffList, 120, 8, 161, 21);
  LblN2 = Label(TshTIFF, "LblN2", 12, 40, "");
  TBN2 = Quality(TshTIFF, "TBN2", 56);
  Label4 = Label(TshTIFF, "Label4", 12, 88, "Qualité inférieure");
  Label5 = Label(TshTIFF, "Label5", 180, 88, "Qualité supérieure");
  Label5->setAlignment(Qt::AlignRight);

  TshQDI = Page(PageControl, "TshQDI");
  CBCompressQDI = Check(TshQDI, "CBCompressQDI", 12, 8, "Compression");

  BOk = new TButton(this, "BOk");
  BAnnuler = new TButton(this, "BAnnuler");
  BApercu = new TButton(this, "BApercu");
  // A button text missing from the language table falls back to the built-in French one.
  const TUiTextTable& T = UiTextTable;
  BOk->SetCaption(T.GetTrBtnOk.empty() ? "Ok" : T.GetTrBtnOk);
  BAnnuler->SetCaption(T.GetTrBtnCancel.empty() ? "Annuler" : T.GetTrBtnCancel);
  BApercu->SetCaption(T.GetTrBtnPreview.empty() ? "Aperçu" : T.GetTrBtnPreview);
  BAnnuler->Cancel = true;
  BOk->Default = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->OnClick = [this] { CloseOk(); };
  BApercu->OnClick = [this] { BApercuClick(); };

  TBN->OnChange = [this] { TBNChange(); };
  TBN2->OnChange = [this] { TBN2Change(); };
  CBCompressTiff->OnClick = [this] { CBCompressTiffClick(); };
  CmbTiffList->OnChange = [this] { CmbTiffListChange(); };
  // Called by hand to fill the two quality captions, since the bars got their positions before the
  // handlers were attached.
  TBNChange();
  TBN2Change();
  CBCompressQDI->SetChecked(true);
}

void TSaveOpForm::TBNChange() { LblN->SetCaption(Format(UiTextTable.GetTrFmtCompress, {TBN->Position()})); }

void TSaveOpForm::TBN2Change() { LblN2->SetCaption(Format(UiTextTable.GetTrFmtCompress, {TBN2->Position()})); }

// This handler governs only whether the TIFF controls are enabled; CmbTiffListChange governs
// whether the quality ones are visible. The two states are independent, so neither handler has to
// know the other's.
void TSaveOpForm::CBCompressTiffClick() {
  const bool On = CBCompressTiff->Checked();
  for (QWidget* W : std::initializer_list<QWidget*>{CmbTiffList, LblN2, TBN2, Label4, Label5}) W->setEnabled(On);
}

// The quality controls show only for code 4, JPEG. The index is checked against FTiffEntries
// first, so an empty selection hides them.
void TSaveOpForm::CmbTiffListChange() {
  const int I = CmbTiffList->ItemIndex();
  const bool Jpeg = I >= 0 && size_t(I) < FTiffEntries.size() && FTiffEntries[size_t(I)].Code == 4;
  for (QWidget* W : std::initializer_list<QWidget*>{LblN2, TBN2, Label4, Label5}) W->setVisible(Jpeg);
}

// Places the buttons under the page's lowest control. With the JPEG page's status line ending at
// 181, the page is 209 high, the buttons start at 8 + 209 + 12 = 229 and the client area is 266
// high.
void TSaveOpForm::FitHeight(QWidget* LastControl) {
  const int PageHeight = BottomOf(LastControl) + 28;
  SetBounds(PageControl, 8, 8, 297, PageHeight);
  const int ButtonTop = 8 + PageHeight + 12;
  SetBounds(BOk, 70, ButtonTop, 75, 25);
  SetBounds(BAnnuler, 150, ButtonTop, 75, 25);
  SetBounds(BApercu, 230, ButtonTop, 75, 25);
  SetClientSize(313, ButtonTop + 25 + 12);
}

// Image and Shown must be set before the call. A page number outside 0 to 5 is clamped, so 7 opens
// the last page. Each case sets Last to the control that FitHeight measures.
bool TSaveOpForm::ExecuteForFormat(int Page) {
  Page = std::clamp(Page, 0, 5);
  if (FFirstShowing) {
    // The keep-metadata box starts as the main window's setting.
    FFirstShowing = false;
    QSignalBlocker B(CBExif);
    CBExif->SetChecked(Image.KeepMetadataSetting);
  }
  setWindowTitle(PageCaptions[Page]);
  PageControl->SetActivePageIndex(Page);
  QWidget* Last = nullptr;
  switch (Page) {
    case 0:
      LblStatut->SetCaption("");
      // The metadata box is offered only when the setting is on, there is metadata and the source
      // file is a JPEG. Its hidden state is read later by ReadChoices and by the size test.
      CBExif->setVisible(Image.KeepMetadataSetting && Image.HasMetadata && IsJpegFile(Image.FileName));
      Last = LblStatut;
      break;
    case 1:
      Last = RBFiltres;
      break;
    case 2: {
      QSignalBlocker B1(CBEntrelacer2), B2(CBPalette);
      CBEntrelacer2->SetChecked(Shown.GifInterlaced);
      CBPalette->SetChecked(Shown.GifOptimizePalette);
      Last = CBPalette;
      break;
    }
    case 3: {
      QSignalBlocker B(CBTargaRLE);
      CBTargaRLE->SetChecked(Shown.TargaRle);
      Last = CBTargaRLE;
      break;
    }
    case 4: {
      // Rebuilt for each image, and kept in step with the combo box: the selected index is looked
      // up in this list to find the code.
      FTiffEntries = TiffCompressionEntries(Image.Transparent, Image.TrueColor, Image.ColorCount);
      std::vector<std::string> Items;
      for (const TTiffEntry& E : FTiffEntries) Items.push_back(E.Caption);
      QSignalBlocker B(CmbTiffList);
      CmbTiffList->SetItems(Items);
      CmbTiffList->SetItemIndex(0);
      // The signals are blocked while the list is refilled, so the visibility of the quality
      // controls is updated by a direct call.
      CmbTiffListChange();
      // A true colour image gets room down to the quality labels even while LZW is selected,
      // because choosing JPEG later shows them without a new FitHeight.
      Last = Image.TrueColor ? static_cast<QWidget*>(Label4) : CmbTiffList;
      break;
    }
    default: {
      QSignalBlocker B(CBCompressQDI);
      // Follows the current layer compression mode at each showing, replacing whatever was ticked
      // before.
      CBCompressQDI->SetChecked(LayerCompressionMode == cmZlib);
      Last = CBCompressQDI;
      break;
    }
  }
  BApercu->setVisible(Page == 0);
  FitHeight(Last);
  // The size test shows its result in the image, so the image stays usable.
  DialogMode = Page == 0 ? 2 : 1;
  ShowAndWait();
  return Confirmed;
}

void TSaveOpForm::AfterShow() {
  // A remembered TIFF entry the list does not have leaves the first one.
  if (PageControl->ActivePageIndex() == 4) {
    QSignalBlocker B(CmbTiffList);
    if (CmbTiffList->ItemIndex() < 0) CmbTiffList->SetItemIndex(0);
  }
  // The handlers are run directly so that captions, enabled states and visibility agree with the
  // controls, including values set while signals were blocked.
  CBCompressTiffClick();
  CmbTiffListChange();
  TBNChange();
  TBN2Change();
}

// Ends the preview however the dialog was closed, confirmed or not. The flag is cleared before the
// repaint so that the window no longer draws in preview mode.
void TSaveOpForm::DoHide() {
  TMainDialogForm::DoHide();
  if (PageControl->ActivePageIndex() == 0 && Image.Document && Image.Document->PreviewMode) {
    Image.Document->PreviewMode = false;
    if (Image.Repaint) Image.Repaint();
  }
}

bool TSaveOpForm::IsInterlaced() const { return CBEntrelacer->Checked(); }

int TSaveOpForm::GetPngFilters() const { return PngFilterSetOf(RBFiltres->ItemIndex()); }

// Returns 0 both when the box is unticked and when no valid entry is selected. For an opaque true
// colour image the second entry gives 4.
int TSaveOpForm::GetTiffCompression() const {
  if (!CBCompressTiff->Checked()) return 0;
  const int I = CmbTiffList->ItemIndex();
  return I >= 0 && size_t(I) < FTiffEntries.size() ? FTiffEntries[size_t(I)].Code : 0;
}

// Reads the controls of all pages, whichever was shown, so the caller must use only the fields of
// its own format.
void TSaveOpForm::ReadChoices(TSaveChoices& C) const {
  C.JpegQuality = TBN->Position();
  C.Progressive = RBProgressif->Checked();
  C.Grayscale = CBGrayscale->Checked();
  // isHidden tells whether the box itself was hidden, so it still answers correctly once the
  // dialog is closed, when isVisible would be false.
  C.MetadataChoiceShown = !CBExif->isHidden();
  C.KeepMetadata = CBExif->Checked();
  C.PngInterlaced = IsInterlaced();
  C.PngFilters = GetPngFilters();
  C.GifInterlaced = CBEntrelacer2->Checked();
  C.GifOptimizePalette = CBPalette->Checked();
  C.TargaRle = CBTargaRLE->Checked();
  C.TiffCompression = GetTiffCompression();
  C.TiffJpegQuality = TBN2->Position();
  C.NativeCompressed = CBCompressQDI->Checked();
}

// Saves to a temporary file, measures it, then decodes it back into Doc->Picture so that the user
// sees the real coding losses. Without a document it does nothing.
void TSaveOpForm::BApercuClick() {
  TMyImageLayered* Doc = Image.Document;
  if (!Doc) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LblStatut->SetCaption(std::string(WorkingText) + "...");
  // Painted at once, because the coding below keeps the event loop from running.
  LblStatut->repaint();
  // The destructor puts back the cursor and the single progress pass on every way out, whether the
  // test succeeds or fails.
  struct TRestore {
    ~TRestore() {
      SetProgressPasses(1);
      QApplication::restoreOverrideCursor();
    }
  } Restore;
  const std::string Target = TempFilePath(TestFileName);
  try {
    // In a repeated test the flag is already true; a failure then restores that value instead of
    // ending the preview.
    const bool WasPreview = Doc->PreviewMode;
    Doc->PreviewMode = true;
    try {
      // Flattening again makes each test start from the layers rather than from the previous
      // decoded result, so losses do not add up from one test to the next.
      Doc->FlattenToPicture(false);
      TJpegImage2 Jpeg;
      Jpeg.Grayscale = CBGrayscale->Checked();
      Jpeg.Assign(Doc->Picture);
      Jpeg.CompressionQuality = TBN->Position();
      Jpeg.ProgressiveEncoding = RBProgressif->Checked();
      Jpeg.ReportProgress = true;
      // Two passes, as the file is written and then read back.
      SetProgressPasses(2);
      // The metadata goes into the trial file as well, so the size shown includes it.
      if (!CBExif->isHidden() && CBExif->Checked())
        SaveJpegKeepingMetadata(Jpeg, Target, Image.FileName, Doc->Comment);
      else
        Jpeg.SaveToFile(Target);
      Jpeg.Grayscale = false;
      Jpeg.LoadFromFile(Target);
      // The size has to be taken before the file is deleted.
      const int64_t Size = FileSize64(Target);
      DeleteFile(Target);
      TBitmap Decoded;
      Jpeg.AssignTo(Decoded);
      // Brings every result to 24 bits, whatever format the decoder delivered.
      Decoded.SetPixelFormat(pf24bit);
      Doc->Picture.Assign(Decoded);
      if (Image.Repaint) Image.Repaint();
      LblStatut->SetCaption(Format("Taille du fichier : %s", {ByteSizeText(Size, false)}));
    } catch (...) {
      Doc->PreviewMode = WasPreview;
      throw;
    }
  } catch (const std::exception&) {
    // The status keeps "working": the size is unknown; the image is as it was.
    DeleteFile(Target);
    if (Image.Repaint) Image.Repaint();
  }
}

TSaveOpForm& SaveOpForm() {
  if (!TheForm) {
    TSaveOpForm* F = nullptr;
    TheForm = CreateDialogOnce(F);
  }
  return *TheForm;
}
