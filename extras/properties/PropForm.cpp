/*
 * Fills and runs a tabbed dialog that shows a picture's information text, its EXIF and IPTC tags
 * and its comment, and writes them out as text. ShowImageProperties sets everything for one
 * showing: it hides the optional tabs, then brings back those for which it finds data. The export
 * reads the visible tabs and the filled controls again rather than the file, so it must run while
 * they are still filled. Hiding empties the grids and memos, and the dialog can then be shown
 * again for another picture. In an editable showing, the comment goes back to the image window's
 * document only through BSaveClick.
 */
#include "extras/properties/PropForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"
#include "formats/png/PngUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

constexpr int NameColumnWidth = 160;
constexpr int WideValueColumn = 228;
constexpr int NarrowValueColumn = 211;  // room for the scroll bar
constexpr int RowHeight = 18;

// Empty lines are kept, since ExportLines finds its blocks by them: "a\r\n\r\nb" gives "a", "",
// "b". An empty text gives one empty line, and "a\r\n" gives just "a".
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      // "\r\n" is one line end; a lone "\n" also ends a line for the memo's lines
      Lines.push_back(Line);
      Line.clear();
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      Line.push_back(c);
    }
  }
  // A final line end makes no empty line after it.
  if (!Line.empty() || Text.empty() || (Text.back() != '\r' && Text.back() != '\n')) Lines.push_back(Line);
  return Lines;
}

// The cast matters where char is signed: bytes from 128 up, as in accented UTF-8 text, would be
// negative and turn into blanks. Trimming comes last so that control characters at the ends go
// too.
std::string Blanked(std::string S) {
  for (char& c : S)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return Trim(S);
}

// Odd rows on light blue, the selection in the system's highlight, the text
// 2 pixels in from the cell's corner and clipped to it.
class TGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Selection is tested before the row's parity, so a selected odd row gets the highlight and its
  // matching text colour. The clip and pen are undone by the restore, as the view uses the same
  // painter for the other cells.
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QPalette& Pal = Option.palette;
    const bool Selected = Option.state & QStyle::State_Selected;
    P->save();
    P->fillRect(Option.rect, Selected               ? Pal.color(QPalette::Highlight)
                             : Index.row() % 2 == 1 ? ToQColor(0xFFEEEE)
                                                    : Pal.color(QPalette::Base));
    P->setPen(Selected ? Pal.color(QPalette::HighlightedText) : Pal.color(QPalette::Text));
    P->setClipRect(Option.rect);
    P->drawText(Option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                Index.data().toString());
    P->restore();
  }
};

// With ScaleRows false the rows stay 18 pixels high whatever the display scale.
QTableWidget* MakeGrid(QWidget* Page, const char* Name, bool ScaleRows) {
  auto* G = new QTableWidget(Page);
  G->setObjectName(Name);
  G->setColumnCount(2);
  G->horizontalHeader()->hide();
  G->verticalHeader()->hide();
  G->setSelectionBehavior(QAbstractItemView::SelectRows);
  G->setSelectionMode(QAbstractItemView::SingleSelection);
  G->setEditTriggers(QAbstractItemView::NoEditTriggers);
  G->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  G->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // setItemDelegate takes no ownership, so the grid is made the delegate's parent and frees it.
  G->setItemDelegate(new TGridDelegate(G));
  G->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lowered before the row height is set, as the style's own minimum could be taller than the rows
  // wanted here.
  G->verticalHeader()->setMinimumSectionSize(1);
  G->verticalHeader()->setDefaultSectionSize(ScaleRows ? Scaled(G, RowHeight) : RowHeight);
  G->setRowCount(1);
  return G;
}

// Leaves one row without items, the same state MakeGrid starts from.
void ClearGrid(QTableWidget* G) {
  G->clearContents();
  G->setRowCount(1);
}

// TagCount only picks the width of the value column and may differ from the number of rows: 10
// gives 228 and 11 gives 211, both before scaling. The grid owns the items put in it and deletes
// the former ones when cleared.
void SetRows(QTableWidget* G, const std::vector<std::pair<std::string, std::string>>& Rows, int TagCount) {
  G->clearContents();
  G->setRowCount(int(Rows.size()));
  G->setColumnWidth(0, Scaled(G, NameColumnWidth));
  G->setColumnWidth(1, Scaled(G, TagCount > 10 ? NarrowValueColumn : WideValueColumn));
  for (int r = 0; r < int(Rows.size()); ++r) {
    G->setItem(r, 0, new QTableWidgetItem(QStr(Rows[size_t(r)].first)));
    G->setItem(r, 1, new QTableWidgetItem(QStr(Rows[size_t(r)].second)));
  }
}

// A cell that never got an item, as in a cleared grid, reads as an empty string.
std::string Cell(const QTableWidget* G, int Row, int Column) {
  const QTableWidgetItem* I = G->item(Row, Column);
  return I ? StdStr(I->text()) : std::string();
}

}  // namespace

// "a\nb\r\nc" becomes "a b\nc": the lone line feed turns into a blank, and the CR LF pair into the
// joining line feed.
std::string CleanCommentText(const std::string& Text) {
  std::string Out;
  const std::vector<std::string> Lines = [&] {
    // Only CR ends a line here: a line feed inside a line is a control character.
    std::vector<std::string> L;
    std::string Line;
    for (size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] == '\r') {
        L.push_back(Line);
        Line.clear();
        if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      } else {
        Line.push_back(Text[i]);
      }
    }
    // Added even when empty, so unlike in SplitLines a text ending in CR keeps a last empty line:
    // "a\r" gives "a\n".
    L.push_back(Line);
    return L;
  }();
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) Out += '\n';
    Out += Blanked(Lines[i]);
  }
  return Out;
}

std::string ExifGridValue(const std::string& TagName, const std::string& DisplayText, const std::string& RawBytes) {
  // These two tags are decided by their first raw byte, and the display text is ignored. Without
  // raw bytes the value is 0, which matches neither known case and gives "Unknown".
  const unsigned First = RawBytes.empty() ? 0u : static_cast<unsigned char>(RawBytes[0]);
  if (TagName == "FileSource") return First == 3 ? "Digital Still Camera" : "Unknown";
  if (TagName == "SceneType") return First == 1 ? "Directly Photographed" : "Unknown";
  std::string V = DisplayText;
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  // Quotes go before the trimming, so a quoted run of blanks ends up empty and shows as "Unknown".
  if (V.size() >= 2 && V.front() == '"' && V.back() == '"') V = V.substr(1, V.size() - 2);
  V = Blanked(V);
  return V.empty() ? "Unknown" : V;
}

TPropForm::TPropForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("PropForm");
  setWindowTitle(QStr(WordImageProperties));
  DialogFlags = dfPosition;
  SetClientSize(480, 345);
  PageControl = new TPageControl(this, "PageControl");
  SetBounds(PageControl, 8, 8, 464, 298);
  const auto Page = [&](const char* Name, const char* Caption) {
    auto* P = new QWidget(PageControl);
    P->setObjectName(Name);
    PageControl->addTab(P, QStr(Caption));
    return P;
  };
  TshInfos = Page("TshInfos", "Image");
  TshExif = Page("TshExif", "EXIF");
  TshIPTC = Page("TshIPTC", "IPTC");
  TshComment = Page("TshComment", "Commentaire");

  ResIcon = new TImage(TshInfos, "ResIcon");
  SetBounds(ResIcon, 12, 12, 32, 32);
  ResIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(Scaled(this, 32)));
  LblImage = new TLabel(TshInfos, "LblImage");
  LblImage->AutoSize = false;
  LblImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetBounds(LblImage, 56, 12, 396, 250);

  ExifGrid = MakeGrid(TshExif, "ExifGrid", true);
  SetBounds(ExifGrid, 4, 4, 452, 200);
  Label1 = new TLabel(TshExif, "Label1");
  Label1->SetCaption("User Comment :");
  SetBounds(Label1, 4, 210, 120, 16);
  MemoExif = new TMemo(TshExif, "MemoExif");
  MemoExif->setReadOnly(true);
  SetBounds(MemoExif, 4, 226, 452, 40);

  IptcGrid = MakeGrid(TshIPTC, "IptcGrid", false);
  SetBounds(IptcGrid, 4, 4, 452, 180);
  EdtName = new TEdit(TshIPTC, "EdtName");
  EdtName->setReadOnly(true);
  SetBounds(EdtName, 4, 190, 452, 21);
  MemData = new TMemo(TshIPTC, "MemData");
  MemData->setReadOnly(true);
  SetBounds(MemData, 4, 216, 452, 50);
  // The current row can be -1 when no cell is current; IptcGridSelectCell ignores it.
  connect(IptcGrid, &QTableWidget::currentCellChanged, this, [this](int Row, int, int, int) { IptcGridSelectCell(Row); });

  MemComment = new TMemo(TshComment, "MemComment");
  SetBounds(MemComment, 4, 4, 452, 228);
  // Text set by the program must not reach this handler, or "Valider" would be enabled without an
  // edit; SetCommentText and DoHide block the memo's signals for that.
  MemComment->OnChange = [this] { BSave->setEnabled(true); };

  BSave = new TButton(this, "BSave");
  BSave->SetCaption(UiTextTable.GetTrMnuValidate);
  SetBounds(BSave, 12, 314, 75, 25);
  BSave->OnClick = [this] { BSaveClick(); };
  BOk = new TButton(this, "BOk");
  BOk->SetCaption("Ok");
  BOk->Default = true;
  BOk->Cancel = true;
  BOk->ModalResult = mrOk;
  SetBounds(BOk, 397, 314, 75, 25);
  // Only hides the dialog, so it can be shown again; DoHide then empties it.
  BOk->OnClick = [this] { hide(); };
  OkButton = BOk;
  CancelButton = BOk;
  BExport = new TButton(this, "BExport");
  BExport->SetCaption("Exporter");
  SetBounds(BExport, 316, 314, 75, 25);
  BExport->OnClick = [this] { BExportClick(); };
}

// Asks for the tab's own visibility, because a page behind the current one is not a visible widget
// and would be left out of the export. Hidden tabs keep their index, so indexOf still finds them.
bool TPropForm::PageVisible(QWidget* Page) const { return PageControl->isTabVisible(PageControl->indexOf(Page)); }

void TPropForm::SetPageVisible(QWidget* Page, bool Visible) {
  PageControl->setTabVisible(PageControl->indexOf(Page), Visible);
}

void TPropForm::SetCommentText(const std::string& Text) {
  const QSignalBlocker Quiet(MemComment);
  MemComment->SetText(CleanCommentText(Text));
}

// An editable showing takes the comment from the open document, a read-only one from the file.
// Each early return leaves the EXIF and IPTC tabs hidden, as set at the start.
void TPropForm::ShowImageProperties(const std::string& InfoText, const std::string& FileName, bool Editable,
                                    bool ReadComment, bool ReadMetadata) {
  if (FFirstShow) {
    // "Valider" belongs to the comment page once the dialog is first shown.
    FFirstShow = false;
    // Qt hides a widget when its parent changes; the setVisible call further down shows the button
    // again when the comment is editable.
    BSave->setParent(TshComment);
    // Above the page's bottom under a tab row taller than the designed one.
    SetBounds(BSave, 12, 238, 75, 25);
  }
  ShownFileName = FileName;
  FInfoText = InfoText;
  SetPageVisible(TshComment, true);
  PageControl->setCurrentWidget(TshInfos);
  // A Qt label shows "&" as it is: the text needs no escaping.
  LblImage->SetCaption(InfoText);
  SetPageVisible(TshExif, false);
  SetPageVisible(TshIPTC, false);
  MemComment->setReadOnly(!Editable);
  SetPageVisible(TshComment, Editable);
  BSave->setVisible(Editable);
  if (Editable) {
    SetCommentText(Window ? Window->Image().Comment : std::string());
    BSave->setEnabled(false);
  }
  // An editable comment is already in place here, so the file is read only if its metadata is
  // wanted too.
  if (!(ReadMetadata || ReadComment) || (Editable && !ReadMetadata)) return;
  // When only the comment is wanted, these two formats are read directly, without TimgData. The
  // comment page then appears even if the comment is empty.
  if (ReadComment && !ReadMetadata && !Editable && (IsQdiFile(FileName) || IsPngFile(FileName))) {
    SetCommentText(IsQdiFile(FileName) ? GetQdiComment(FileName) : GetPngComment(FileName));
    SetPageVisible(TshComment, true);
    return;
  }
  TimgData Data;
  if (!Data.ReadImageMetadata(FileName) || !Data.HasMetadata()) return;
  if (ReadComment && !Editable && Data.HasComment()) {
    SetCommentText(Data.GetComment());
    SetPageVisible(TshComment, true);
  }
  if (ReadMetadata && Data.HasExif()) {
    FillExifGrid(Data);
    SetPageVisible(TshExif, true);
  }
  if (ReadMetadata && Data.HasIptc()) {
    FillIptcGrid(Data);
    if (IptcGrid->rowCount() > 0 && Data.IptcInfo && Data.IptcInfo->HasTags()) SetPageVisible(TshIPTC, true);
  }
}

void TPropForm::FillExifGrid(TimgData& Data) {
  if (!Data.ExifInfo) Data.ReadExifBlock();
  std::vector<std::pair<std::string, std::string>> Rows;
  MemoExif->clear();
  // With no EXIF data even after the read, the grid is left with no rows.
  if (!Data.ExifInfo) return SetRows(ExifGrid, Rows, 0);
  const std::vector<TTagEntry>& Tags = Data.ExifInfo->Tags;
  for (const TTagEntry& T : Tags) {
    // Goes to the memo under the grid instead of a row, yet still counts in the tag total passed
    // to SetRows.
    if (T.TagName == "UserComment") {
      MemoExif->SetText(T.DisplayText);
      continue;
    }
    Rows.emplace_back(SplitCamelCaseName(T.TagName), ExifGridValue(T.TagName, T.DisplayText, T.RawBytes));
  }
  SetRows(ExifGrid, Rows, int(Tags.size()));
}

void TPropForm::FillIptcGrid(TimgData& Data) {
  if (!Data.IptcInfo) Data.IptcInfo = std::make_unique<TIPTCdata>(&Data);
  Data.IptcInfo->ParseOwnerSection();
  std::vector<std::pair<std::string, std::string>> Rows;
  for (const TTagEntry& T : Data.IptcInfo->Tags) Rows.emplace_back(T.TagName, T.DisplayText);
  SetRows(IptcGrid, Rows, int(Rows.size()));
  // Shows the first dataset at once, without waiting for the grid's current cell to change; with
  // no rows it does nothing.
  IptcGridSelectCell(0);
}

void TPropForm::IptcGridSelectCell(int Row) {
  if (Row < 0 || Row >= IptcGrid->rowCount()) return;
  EdtName->SetText(Cell(IptcGrid, Row, 0));
  MemData->SetText(Cell(IptcGrid, Row, 1));
}

void TPropForm::BSaveClick() {
  // Window is a QPointer and turns null if the image window is destroyed, in which case nothing is
  // written.
  if (Window) {
    Window->Image().Comment = MemComment->Text();
    Window->KeptModified = true;
  }
  if (Main) Main->UpdateUndoCommands();
  BSave->setEnabled(false);
}

// With the information lines S1, S2, "", F1, F2, "", M1, the loop drops M1, the title goes in
// front, the last empty line is popped, and the third entry from the end, the remaining "", is
// erased. This leaves title, S1, S2, F1, F2. The erase goes by position alone, so it relies on
// exactly two lines following that empty one.
std::vector<std::string> TPropForm::ExportLines() const {
  std::vector<std::string> L = SplitLines(FInfoText);
  // The final block (memory lines or image count) goes, up to the last empty line.
  while (!L.empty() && !L.back().empty()) L.pop_back();
  L.insert(L.begin(), StdStr(windowTitle()));
  if (!L.empty()) L.pop_back();
  // The empty line between the size lines and the file lines.
  if (L.size() >= 3) L.erase(L.end() - 3);
  if (PageVisible(TshExif)) {
    L.push_back("");
    L.push_back("EXIF");
    for (int r = 0; r < ExifGrid->rowCount(); ++r) L.push_back(Cell(ExifGrid, r, 0) + "=" + Cell(ExifGrid, r, 1));
    if (!MemoExif->Text().empty()) L.push_back("UserComment=" + MemoExif->Text());
  }
  if (PageVisible(TshIPTC)) {
    L.push_back("");
    L.push_back("IPTC");
    for (int r = 0; r < IptcGrid->rowCount(); ++r) L.push_back(Cell(IptcGrid, r, 0) + "=" + Cell(IptcGrid, r, 1));
  }
  if (PageVisible(TshComment)) {
    L.push_back("");
    L.push_back(StdStr(PageControl->tabText(PageControl->indexOf(TshComment))));
    // An empty comment still adds one empty line under its heading, as SplitLines returns one line
    // for an empty text.
    for (const std::string& Line : SplitLines(MemComment->Text())) L.push_back(Line);
  }
  return L;
}

void TPropForm::ExportToFile(const std::string& FileName) const {
  std::string Text;
  // The text is complete before the file is created, and its last line also ends in CR LF.
  for (const std::string& Line : ExportLines()) Text += Line + "\r\n";
  TFileStream S(FileName, fmCreate);
  S.WriteBuffer(Text.data(), int64_t(Text.size()));
}

void TPropForm::BExportClick() {
  // For "photo.jpg" the proposed name is "photo.txt".
  const std::string Proposed = ChangeFileExt(ExtractFileName(ShownFileName), ".txt");
  const std::string Folder = Main ? Main->MainSettings().SaveDir : std::string();
  const std::string Target = SaveDialogForExtension(Proposed, "", Folder, StdStr(windowTitle()));
  if (Target.empty()) return;
  try {
    ExportToFile(Target);
  } catch (const std::exception& E) {
    // A failed write is reported here, since an exception must not leave a handler called from
    // Qt's event loop.
    ShowMessageBox(E.what(), mtError, mbOK);
  }
}

void TPropForm::DoHide() {
  // The grids go first: clearing them can change the IPTC grid's current cell, whose handler
  // writes to the two fields emptied afterwards.
  ClearGrid(ExifGrid);
  ClearGrid(IptcGrid);
  MemoExif->clear();
  EdtName->clear();
  MemData->clear();
  {
    const QSignalBlocker Quiet(MemComment);
    MemComment->clear();
  }
  TMainDialogForm::DoHide();
}
