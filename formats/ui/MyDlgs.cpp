/*
 * Gives the file dialogs their look and their preview. The blend classes share the global view
 * mode and alpha: DoShow applies them and DoFileOk stores the view mode again. TOpenPictureDialog
 * adds a panel whose content follows the selection: UpdatePreview loads the file into FPreview,
 * renders it to the paint box's size and puts the facts text in a label. The panel must be laid
 * out before the first update, and FShown holds back the other triggers until then.
 */
#include "formats/ui/MyDlgs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <ctime>

#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/raw/RawImage.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "widgets/DlgEx.h"
#include "widgets/FoncUtils.h"
#include "widgets/LibLang.h"

int DialogAlpha = 255;
bool RememberViewMode = false;
int ViewModeCommand = ViewCommandList;

namespace {

// Both sizes are in unscaled units and go through Scaled before use.
constexpr int PanelWidth = 200;
constexpr int PanelBorder = 6;

// Draws the preview picture at its origin.
class TPreviewBox : public QWidget {
 public:
  TPreviewBox(QWidget* parent, const TBitmap& picture) : QWidget(parent), FPicture(picture) {
    setObjectName(QStringLiteral("PaintBox"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An empty picture or one that is not 24-bit paints nothing, so the background shows through.
    if (FPicture.Empty() || FPicture.PixelFormat() != pf24bit) return;
    QPainter p(this);
    p.drawImage(0, 0, BitmapImageView(FPicture));
  }

 private:
  // Refers to the dialog's FPreview.Picture. UpdatePreview changes that object in place, so the
  // reference stays good across previews.
  const TBitmap& FPicture;
};

// The file list's own views stand for the classic list commands: the list for
// list, the detail view for details; thumbnails, icons and tiles have none.
void ApplyRememberedViewMode(QFileDialog& dialog) {
  if (!RememberViewMode || ViewModeCommand == ViewCommandList) return;
  if (ViewModeCommand == ViewCommandDetails) dialog.setViewMode(QFileDialog::Detail);
}

// Every mode but the detail view is stored as the list, so a remembered thumbnails command (28717)
// turns into 28715 here.
void KeepViewMode(const QFileDialog& dialog) {
  if (!RememberViewMode) return;
  ViewModeCommand = dialog.viewMode() == QFileDialog::Detail ? ViewCommandDetails : ViewCommandList;
}

void BlendWhenShown(QWidget* dialog) {
  if (HubDialogSettings.NewStyleDialogs) MakeWindowTranslucent(dialog, DialogAlpha);
}

std::string FileDateText(const std::string& fileName) {
  const int64_t age = FileAge(fileName);
  // A negative age means no usable date and gives an empty text.
  if (age < 0) return "";
  const std::time_t when = std::time_t(age);
  std::tm tm{};
  if (!localtime_r(&when, &tm)) return "";
  char out[128];
  // strftime returns 0 when the result does not fit in the 128 bytes, and the buffer's content is
  // then unspecified; building the string from n gives an empty text in that case.
  const size_t n = std::strftime(out, sizeof out, ExifDateFormat.c_str(), &tm);
  return std::string(out, n);
}

// The kind told by the file name goes before the depth: a GIF that is not animated reads "8 bits"
// whatever SourceDepth holds. A depth without a case of its own reads "24 bits".
std::string DepthText(const std::string& fileName, const TPicturePreview& preview) {
  if (IsGifFile(fileName)) return preview.GifAnimated ? WordAnimatedGif : "8 bits";
  if (IsIcoFile(fileName)) return GetFltIconFile;
  if (IsMetafileFile(fileName)) return "Metafile";
  if (IsQdiFile(fileName)) return FileKindImage;
  if (IsQdsFile(fileName)) return FileKindSelection;
  if (IsQdvFile(fileName)) return FileKindPath;
  switch (preview.SourceDepth) {
    case pf1bit: return "1 bit";
    case pf4bit: return "4 bits";
    case pf8bit: return "8 bits";
    case pf32bit: return "32 bits";
    default: return "24 bits";
  }
}

// Qt labels break lines at "\n" only.
QString DisplayLines(const std::string& text) {
  QString s = QStr(text);
  // Each "\r" becomes one break, so a "\r\n" pair would show as two.
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

// The commands do not follow the order of the modes (mode 3 is 28713, below mode 0's 28715), so a
// table is needed rather than an offset. ShellCommandToViewMode is the inverse for modes 0 to 4.
int ViewModeToShellCommand(int mode) {
  switch (mode) {
    case 1: return ViewCommandDetails;
    case 2: return ViewCommandThumbnails;
    case 3: return ViewCommandLargeIcons;
    case 4: return ViewCommandTiles;
    default: return ViewCommandList;
  }
}

int ShellCommandToViewMode(int command) {
  switch (command) {
    case ViewCommandDetails: return 1;
    case ViewCommandThumbnails: return 2;
    case ViewCommandLargeIcons: return 3;
    case ViewCommandTiles: return 4;
    default: return 0;
  }
}

void MakeWindowTranslucent(QWidget* window, int alpha) {
  // At 255 or more the window is left untouched, so an opacity set earlier is not undone.
  if (!window || alpha >= 255) return;
  // Maps 0..255 to Qt's 0.0..1.0: 128 gives about 0.5, and a negative alpha counts as 0, fully
  // transparent.
  window->setWindowOpacity((alpha < 0 ? 0 : alpha) / 255.0);
}

void TOpenDialogBlend::DoShow() {
  ApplyRememberedViewMode(*this);
  BlendWhenShown(this);
}

void TOpenDialogBlend::DoFileOk() { KeepViewMode(*this); }

void TSaveDialogBlend::DoShow() {
  ApplyRememberedViewMode(*this);
  BlendWhenShown(this);
}

void TSaveDialogBlend::DoFileOk() { KeepViewMode(*this); }

// There is no file list here, so no view mode to apply or keep.
void TPrinterSetupDialogBlend::DoShow() { BlendWhenShown(this); }

// ---- TOpenPictureDialog

TOpenPictureDialog::TOpenPictureDialog(QWidget* owner) : TOpenDialogBlend(owner) {
  // A starting filter for direct users of the class; a later SetFilter call, such as the one in
  // Prepare, comes after it.
  SetFilter(FileFormatList().BuildDialogFilter(0, fstBoth, foCompact | foIncludeExtension | foIncludeAll));
  QFont font = this->font();
  font.setFamily(QStr(DialogFontName));
  font.setPointSize(DialogFontSize);

  PicturePanel = new TPanel(this, "PicturePanel");
  PicturePanel->setFont(font);
  PicturePanel->setFrameShape(QFrame::NoFrame);
  PicturePanel->setFixedWidth(Scaled(this, PanelWidth));
  PicturePanel->resize(Scaled(this, PanelWidth), Scaled(this, 169));

  PreviewCheck = new TCheckBox(PicturePanel, "PreviewCheck");
  PreviewCheck->setText(QStr(GetDlgPicturePreview));
  PreviewCheck->resize(Scaled(this, 133), PreviewCheck->sizeHint().height());
  // clicked is emitted for the user's clicks but not for setChecked, so SetPreview loads nothing
  // by itself. The FShown test keeps a preview from being rendered before the panel has its
  // layout.
  connect(PreviewCheck, &QCheckBox::clicked, this, [this] {
    if (FShown) UpdatePreview();
  });

  PaintBox = new TPreviewBox(PicturePanel, FPreview.Picture);

  InfoLabel = new TLabel(PicturePanel, "InfoLabel");
  QFont bold = font;
  bold.setBold(true);
  InfoLabel->setFont(bold);
  InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  InfoLabel->SetCaption(WordImageProperties);

  SepPanel = new TPanel(PicturePanel, "SepPanel");
  SepPanel->setFrameShape(QFrame::NoFrame);
  SepPanel->SetColor(clBlack);

  PictureLabel = new TLabel(PicturePanel, "PictureLabel");
  PictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PictureLabel->SetCaption("");

  // The standard controls keep their places and their room; the panel takes
  // a column of its own on the right.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // Columns count from 0, so columnCount() is the first free one: with columns 0 to 2 in use the
    // panel goes to column 3, spanning the existing rows. The dialog then widens by the panel and
    // one spacing, so the standard controls are not squeezed.
    grid->addWidget(PicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);
    resize(width() + PicturePanel->width() + grid->horizontalSpacing(), height());
  }
}

bool TOpenPictureDialog::Preview() const { return PreviewCheck->isChecked(); }

void TOpenPictureDialog::SetPreview(bool on) { PreviewCheck->setChecked(on); }

bool TOpenPictureDialog::Execute() {
  // The dialog is worked with the arrow, whatever the program was showing.
  struct TArrowWhileShown {
    // Qt stacks override cursors, so each set needs its restore. Doing both in an object pairs
    // them even when Execute throws.
    explicit TArrowWhileShown(bool& shown) : Shown(shown) { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~TArrowWhileShown() {
      QApplication::restoreOverrideCursor();
      // Later selection changes no longer load previews, and a second Execute waits for DoShow to
      // lay the panel out again.
      Shown = false;
    }
    bool& Shown;
  } arrow(FShown);
  return TOpenDialogBlend::Execute();
}

void TOpenPictureDialog::DoShow() {
  // The order matters: UpdatePreview renders to the paint box's size, which LayoutPanel sets.
  LayoutPanel();
  FShown = true;
  UpdatePreview();
  TOpenDialogBlend::DoShow();
}

void TOpenPictureDialog::DoSelectionChange() {
  // Selection changes before the dialog is shown are skipped; DoShow makes the first update
  // itself.
  if (FShown) UpdatePreview();
}

void TOpenPictureDialog::DoClose() { QToolTip::hideText(); }

void TOpenPictureDialog::LayoutPanel() {
  // Settles pending geometry first; otherwise the positions measured below could be stale.
  if (layout()) layout()->activate();
  const int border = Scaled(this, PanelBorder);
  const int six = Scaled(this, 6);
  // Unscaled top of the paint box, used when the file list cannot be measured or its top lies
  // outside 0..69. Otherwise the preview lines up with the list.
  int t = 33;
  if (QAbstractItemView* list = FileList()) {
    const int top = Unscaled(this, list->mapTo(this, QPoint(0, 0)).y() - PicturePanel->mapTo(this, QPoint(0, 0)).y());
    if (top >= 0 && top <= 69) t = top;
  }
  t = Scaled(this, t);
  const int checkHeight = PreviewCheck->height();
  // Centres the check box in the strip above the paint box: a strip of 33 and a box 17 high give y
  // = 8.
  PreviewCheck->move(border, (t - checkHeight) / 2);
  const int paintWidth = PicturePanel->width() - six;
  // A 4:3 box. Unscaled, the 200-wide panel gives 200 - 6 = 194 across and 194 * 3 / 4 = 145 down,
  // the fraction dropped.
  PaintBox->setGeometry(border, t, paintWidth, paintWidth * 3 / 4);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: top 33 and height 145
  // give 177, and the next free row is 178.
  const int paintBottom = PaintBox->geometry().bottom() + 1;
  InfoLabel->move(border, paintBottom + six);
  const int infoBottom = InfoLabel->geometry().bottom() + 1;
  SepPanel->setGeometry(border, infoBottom + six, paintWidth - Scaled(this, 4), Scaled(this, 2));
  PictureLabel->move(border, SepPanel->geometry().bottom() + 1 + six);
}

void TOpenPictureDialog::UpdatePreview() {
  const QStringList selection = ListSelection();
  // The name stays empty unless exactly one file is selected; with none or several, the preview
  // state is reset below.
  const std::string fileName = selection.size() == 1 ? StdStr(selection.front()) : std::string();
  if (PreviewCheck->isChecked() && selection.size() == 1)
    LoadPicturePreview(fileName, FPreview);
  else
    FPreview = TPicturePreview();
  const QColor panel = PicturePanel->palette().color(QPalette::Window);
  // Rendering gets the panel's own background colour and runs after a reset too, so the box does
  // not keep the previous file's picture.
  RenderPicturePreview(FPreview, PaintBox->width(), PaintBox->height(), RGB(panel.red(), panel.green(), panel.blue()));
  PaintBox->update();
  // A failure while gathering the facts costs only the text: the picture stays, and the exception
  // does not travel up into Qt's event handling.
  try {
    FFacts = PictureFactsText(fileName, FPreview);
  } catch (...) {
    FFacts.clear();
  }
  // FFacts keeps its "\r" line ends for callers of Facts(); the label alone gets the converted
  // text.
  PictureLabel->SetCaption(StdStr(DisplayLines(FFacts)));
}

// ---- TMySaveDialog

void TMySaveDialog::DoShow() {
  TSaveDialogBlend::DoShow();
  // Until this runs the pointer is null, and DoTypeChange ignores type changes made while the
  // dialog is being prepared.
  FFileNameControl = FileNameEdit();
}

void TMySaveDialog::DoTypeChange() {
  if (!FFileNameControl) return;
  const std::string text = StdStr(FFileNameControl->text());
  // An empty name is left alone, since it would otherwise turn into a bare extension.
  if (text.empty()) return;
  const std::string ext = FirstMaskExtension(GetFilterField(Filter(), FilterIndex(), true));
  // With "photo.bmp" typed and a type whose first mask gives ".jpg", the field becomes
  // "photo.jpg".
  FFileNameControl->setText(QStr(ChangeFileExt(text, ext)));
}

// ---- Facts

std::string PictureFactsText(const std::string& fileName, const TPicturePreview& preview) {
  if (!preview.Previewed) return "";
  std::string text = Format(GetDlgPictureFmt, {preview.SourceWidth, preview.SourceHeight}) + "\r";
  text += DepthText(fileName, preview) + "\r";
  int kind = preview.TransparencyKind;
  // Kind 0 adds no transparency line below; animated GIFs and the old dialog style both end up
  // here.
  if ((IsGifFile(fileName) && preview.GifAnimated) || !HubDialogSettings.NewStyleDialogs) kind = 0;
  if (kind == 1) text += WordTransparent + "\r";
  if (kind == 2) text += WordModeRGBA + "\r";
  text += ByteSizeText(FileSize64(fileName), false) + "\r";
  // A file without a usable date still adds its line end, leaving an empty line.
  text += FileDateText(fileName) + "\r";
  if (HubDialogSettings.NewStyleDialogs && (IsJpegFile(fileName) || IsTiffFile(fileName) || IsRawFile(fileName))) {
    const std::string summary = GetExifSummary(fileName);
    // The line before already ended with "\r", so this one makes the blank line. The summary gets
    // no line end of its own.
    if (!summary.empty()) text += "\r" + summary;
  }
  return text;
}
