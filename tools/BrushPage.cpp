// The tool palette's brushes: the brush list of the advanced brush with its
// set menu and flips, the handlers of the brush tools and the airbrush, and
// the brush-outline cursor every tool describes.
#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>

#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/BuiltInTips.h"
#include "raster/effects/Pattern32.h"
#include "raster/pixels/BitmapUtils.h"
#include "shell/ActiveEditContext.h"
#include "tools/OutilsForm.h"
#include "tools/stroke/BrushList.h"
#include "tools/stroke/BrushTools.h"
#include "tools/stroke/ToolHandler.h"
#include "widgets/DlgMain.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

namespace {

// The image window's mouse for the brush, advanced brush and eraser, with
// the palette's options read at each press.
class TBrushHandler : public TToolHandler {
 public:
  explicit TBrushHandler(TOutilsForm& Form) : FForm(Form) {}
  TBrushTool Tool;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
    // With no active context the press is dropped and the tool's options stay as they were.
    if (!Ctx) return;
    Tool.Options = FForm.BrushToolOptions();
    Tool.BrushMouseDown(*Ctx, Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    // A move goes to the document kept in the shared stroke state, not to whichever one is active
    // now, so a stroke stays with the document stored there.
    if (StrokeState.Stroke && StrokeState.Document) Tool.BrushMouseMove(*StrokeState.Document, Shift, X, Y);
  }
  void MouseUp(TShiftState) override { Tool.BrushMouseUp(); }

 private:
  TOutilsForm& FForm;
};

class TAirbrushHandler : public TToolHandler {
 public:
  explicit TAirbrushHandler(TOutilsForm& Form) : FForm(Form) {}
  TAirbrushTool Tool;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
    // The check for a running stroke comes before the options are copied, so a second press in
    // mid-stroke leaves Tool.Options untouched.
    if (!Ctx || IsPaintStrokeRunning()) return;
    Tool.Options = FForm.AirbrushOptions();
    Tool.AirbrushMouseDown(*Ctx, Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    if (StrokeState.Stroke && StrokeState.Document) Tool.AirbrushMouseMove(*StrokeState.Document, Shift, X, Y);
  }
  void MouseUp(TShiftState) override { Tool.AirbrushMouseUp(); }

 private:
  TOutilsForm& FForm;
};

// The dropped list's entries, drawn by the palette.
class TBrushItemDelegate : public QStyledItemDelegate {
 public:
  TBrushItemDelegate(TOutilsForm& Form, QObject* Parent) : QStyledItemDelegate(Parent), FForm(Form) {}
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // The base class paints nothing here: background, selection frame and focus dots all come from
    // the palette's own drawing.
    FForm.CBBrushDrawItem(*P, Option.rect, Index.row(), Option.state & QStyle::State_Selected,
                          Option.state & QStyle::State_HasFocus);
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Only the width comes from the style. The height is fixed because CBBrushDrawItem also uses
    // it as the side of the preview square.
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), Scaled(FForm.CBBrush, 31)};
  }

 private:
  TOutilsForm& FForm;
};

// Turns a stored grey bitmap into an image that owns its pixels. RestoreAll runs on a copy, so the
// caller's bitmap is left alone, and the final copy() is needed because B is destroyed on return.
QImage GreyImage(const TBmp8& Grey) {
  TBitmap B;
  TBmp8 Copy = Grey;
  Copy.RestoreAll(B);
  return BitmapImageView(static_cast<const TBitmap&>(B)).copy();
}

}  // namespace

// Member order matters: the registrations hold pointers to the handlers, so they are declared
// after them and are destroyed before them.
class TBrushPage {
 public:
  explicit TBrushPage(TOutilsForm& Form) : Brush(Form), Airbrush(Form) {}
  TBrushList List;
  TBrushHandler Brush;
  TAirbrushHandler Airbrush;
  TScopedToolHandler RegisterBrush{ToolPinceau1, &Brush};
  TScopedToolHandler RegisterAirbrush{ToolAero, &Airbrush};
};

// Defined here because TBrushPage is a complete type only in this file, and delete needs the
// complete type to run its destructor.
void TOutilsForm::TBrushPageDeleter::operator()(TBrushPage* Page) const { delete Page; }

TBrushList& TOutilsForm::BrushList() { return FBrushPage->List; }

void TOutilsForm::BuildBrushPage() {
  // The page has to exist before the callbacks below can fire, as they reach the brush list
  // through it.
  FBrushPage.reset(new TBrushPage(*this));
  CBBrush->setItemDelegate(new TBrushItemDelegate(*this, CBBrush));
  CBBrush->setMaxVisibleItems(9);
  CBBrush->setIconSize(QSize(Scaled(this, 27), Scaled(this, 27)));
  // Refilling the list also changes its current index; the flag keeps that from being taken for a
  // choice by the user.
  CBBrush->OnChange = [this] {
    if (!FFillingBrushes) CBBrushChange();
  };
  // The tag holds the flip state, 0 for as loaded and 1 for mirrored.
  for (TSpeedButton* B : {TBSymHorz, TBSymVert}) {
    SetTag(B, 0);
    B->OnClick = [this, B] { FlipBrush(B == TBSymHorz); };
  }
  PopFileBrush = new QMenu(this);
  PopFileBrush->setObjectName("PopFileBrush");
  QAction* Reset = PopFileBrush->addAction(QString::fromUtf8("Réinitialiser"));
  Reset->setObjectName("MenuBrushReset");
  PopFileBrush->addSeparator();
  // One connection serves the whole menu, so the entries rebuilt by ShowBrushSetMenu need none of
  // their own. The reset entry is known by its object name; the others carry their set's name as
  // data.
  connect(PopFileBrush, &QMenu::triggered, this, [this](QAction* A) {
    if (A->objectName() == "MenuBrushReset")
      ResetBrushes();
    else
      LoadBrushSet(A->data().toString().toStdString(), true);
    // The refill suppressed CBBrushChange, so the outline of the newly selected brush has to be
    // published here.
    SetupBrushParameters();
  });
  TBBrushOpen->OnClick = [this] { ShowBrushSetMenu(); };
  // Every option the outline depends on republishes it.
  for (TSpinEdit2* E : {SERBrush, SEBrushTaille, SERAero, SERTampon, SERArt, SERGoutte, SERDoigt}) {
    // The handler already installed is captured and run first; assigning a new one without it
    // would lose its work.
    auto Old = E->OnChange;
    E->OnChange = [this, Old] {
      if (Old) Old();
      SetupBrushParameters();
    };
  }
  // These two boxes decide together whether the stamp's outline is the pattern's rectangle or a
  // radius, see SetupBrushParameters.
  for (TCheckBox* B : {CBTamponFixe, CBTamponMotif}) {
    auto Old = B->OnClick;
    B->OnClick = [this, Old] {
      if (Old) Old();
      SetupBrushParameters();
    };
  }
}

// Rebuilds the combo box from the brush list, one row per item in the same order, because the
// other methods use the row number as an index into the list. A Selected beyond the last row
// selects nothing: 0 with an empty list gives -1.
void TOutilsForm::RefillBrushList(int Selected) {
  // Fresh tips: nothing is flipped.
  SetTag(TBSymHorz, 0);
  SetTag(TBSymVert, 0);
  // While this is set CBBrushChange does not run, so a caller that needs a new outline must call
  // SetupBrushParameters itself.
  FFillingBrushes = true;
  CBBrush->clear();
  for (const auto& Item : FBrushPage->List.Items)
    CBBrush->addItem(QIcon(QPixmap::fromImage(GreyImage(Item->Preview))), QString::fromStdString(Item->Text));
  CBBrush->setCurrentIndex(Selected < CBBrush->count() ? Selected : -1);
  FFillingBrushes = false;
  CBBrush->update();
}

// Appends to the list without clearing it; ResetBrushes calls it only when the list is empty.
void TOutilsForm::AddBuiltinBrushes() {
  for (int I = 0; I < BuiltInBrushCount; ++I) {
    TBitmap Picture;
    DrawBuiltInBrush(I, Picture);
    AddBrushTip(FBrushPage->List, Picture);
  }
  RefillBrushList(0);
}

// Loads a set by name, replacing the list when Clear is true and appending otherwise. The file is
// looked up before anything is cleared, so an unknown name leaves the current brushes in place.
void TOutilsForm::LoadBrushSet(const std::string& Name, bool Clear) {
  const std::string File = FindBrushSetFile(BrushesFolder, Name);
  if (File.empty()) return;
  if (Clear) FBrushPage->List.Clear();
  LoadBrushFile(FBrushPage->List, File);
  RefillBrushList(0);
  // Kept without folder and extension, since ShowBrushSetMenu compares it with the listed names to
  // tick the current set.
  FBrushSet = ChangeFileExt(ExtractFileName(File), "");
}

// Falls back in steps: the named set, then "Default", then the built-in tips. Each step runs only
// if the list is still empty, and an empty name goes straight to "Default".
void TOutilsForm::ResetBrushes(const std::string& Name) {
  FBrushPage->List.Clear();
  FBrushSet.clear();
  if (!Name.empty()) LoadBrushSet(Name, false);
  if (FBrushPage->List.Count() == 0) LoadBrushSet("Default", false);
  if (FBrushPage->List.Count() == 0) {
    // LoadBrushSet records the name even when its file yields no brush, so it is cleared again
    // before the built-in tips take over.
    FBrushSet.clear();
    AddBuiltinBrushes();
  }
  RefillBrushList(FBrushPage->List.Count() > 0 ? 0 : -1);
}

void TOutilsForm::CBBrushChange() {
  SetTag(TBSymHorz, 0);
  SetTag(TBSymVert, 0);
  ClearStrokeContinuation();
  SetupBrushParameters();
}

// Mirrors the pixels of the list item itself. BrushToolOptions hands out that same item, so the
// next press paints with the flipped tip, and a second click on the same button mirrors it back.
void TOutilsForm::FlipBrush(bool Horizontal) {
  TSpeedButton* B = Horizontal ? TBSymHorz : TBSymVert;
  SetTag(B, Tag(B) ? 0 : 1);
  const int Index = CBBrush->currentIndex();
  if (Index >= 0 && Index < FBrushPage->List.Count()) {
    TBmpListItem& Item = *FBrushPage->List.Items[size_t(Index)];
    // Preview and tip are flipped together, or the list would show something other than what is
    // painted.
    for (TBmp8* Grey : {&Item.Preview, &Item.Tip}) {
      TBitmap Picture;
      Grey->RestoreAll(Picture);
      if (Horizontal)
        FlipBitmapHorizontal(Picture);
      else
        FlipBitmapVertical(Picture);
      Grey->StoreAll(&Picture);
    }
    FFillingBrushes = true;
    CBBrush->setItemIcon(Index, QIcon(QPixmap::fromImage(GreyImage(Item.Preview))));
    FFillingBrushes = false;
  }
  ClearStrokeContinuation();
  CBBrush->update();
  // The dropped list is a view of its own, which updating the combo box does not repaint.
  if (CBBrush->view()) CBBrush->view()->viewport()->update();
}

void TOutilsForm::CBBrushDrawItem(QPainter& P, const QRect& R, int Index, bool Selected, bool Focused) {
  const QColor Back = CBBrush->palette().color(QPalette::Base);
  P.fillRect(R, Back);
  // An unselected row gets its frame in the background colour, so no frame shows.
  P.setPen(Selected ? ToQColor(TColor(0x0099FF)) : Back);
  // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, hence the -1
  // to stay inside the row.
  P.drawRect(R.adjusted(0, 0, -1, -1));
  // A row without a list item, including index -1, keeps its plain background.
  if (Index < 0 || Index >= FBrushPage->List.Count()) return;
  const TBmpListItem& Item = *FBrushPage->List.Items[size_t(Index)];
  const QImage Preview = GreyImage(Item.Preview);
  const int Side = R.height();
  const QRect Square(R.left(), R.top(), Side, Side);
  const QSize Size(Scaled(CBBrush, Preview.width()), Scaled(CBBrush, Preview.height()));
  // Centres the preview in the square. In a row 31 high starting at 0 the centre is 15, so a
  // 27-pixel preview starts at 15 - 13 = 2 and ends at 28.
  P.drawImage(QRect(Square.center() - QPoint(Size.width() / 2, Size.height() / 2), Size), Preview);
  P.setPen(CBBrush->palette().color(QPalette::WindowText));
  const QRect Text(Square.right() + 1, R.top(), R.right() - Square.right(), R.height());
  P.drawText(Text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(Item.Text));
  if (Selected && Focused) {
    QPen Dots(Qt::black, 1, Qt::DotLine);
    P.setPen(Dots);
    P.drawRect(R.adjusted(1, 1, -2, -2));
  }
}

void TOutilsForm::ShowBrushSetMenu() {
  // The first two entries stay.
  const QList<QAction*> Actions = PopFileBrush->actions();
  // Actions is a separate list, so removing entries from the menu does not shift the indexes used
  // here.
  for (qsizetype I = 2; I < Actions.size(); ++I) {
    PopFileBrush->removeAction(Actions[I]);
    // Removing an action only detaches it from the menu; it still has to be destroyed.
    Actions[I]->deleteLater();
  }
  for (const std::string& Name : ListBrushSets(BrushesFolder)) {
    // Left out whatever its case, because the reset entry already loads that set.
    if (AnsiLowerCase(Name) == "default") continue;
    QString Caption = QString::fromStdString(Name);
    // Qt takes a single ampersand for a shortcut mark, so "A&B" is captioned "A&&B". The data
    // keeps the plain name, which LoadBrushSet needs to find the file.
    QAction* A = PopFileBrush->addAction(Caption.replace("&", "&&"));
    A->setData(QString::fromStdString(Name));
    A->setCheckable(true);
    A->setChecked(Name == FBrushSet);
  }
  const QSize Size = PopFileBrush->sizeHint();
  const QPoint Bottom = TBBrushOpen->mapToGlobal(QPoint(0, TBBrushOpen->height()));
  // Lines the menu's right edge up with the button's: a button ending at 500 and a menu 180 wide
  // give 320.
  QPoint At(TBBrushOpen->mapToGlobal(QPoint(TBBrushOpen->width(), 0)).x() - Size.width(), Bottom.y());
  if (GetDockState() == 1) At.setX(TBSymHorz->mapToGlobal(QPoint(0, 0)).x());
  PopFileBrush->popup(At);
}

TBrushToolOptions TOutilsForm::BrushToolOptions() {
  TBrushToolOptions O;
  QAction* Down = DownButton();
  // -1 stands for no tool button down; the name is then empty.
  O.ToolNumber = Down ? Down->property("ToolNumber").toInt() : -1;
  O.Name = Down ? Down->toolTip().toStdString() : std::string();
  O.Advanced = Down == BtnPinceau2;
  O.Eraser = Down == BtnGomme;
  O.TipButton = FindDownToolButton(TlbDessin, TlbDessin->actions().front())->property("ImageIndex").toInt();
  O.Radius = SERBrush->Value();
  // The advanced brush has a pressure slider of its own.
  O.PressurePosition = O.Advanced ? TBDessin2->Position() : TBDessin->Position();
  O.Mode = EdiDessinMode->ItemIndex();
  const int Index = CBBrush->currentIndex();
  // A borrowed pointer into the list, null without a valid selection. Clearing the list ends its
  // life, so the options must not be kept beyond that.
  O.Brush = Index >= 0 && Index < FBrushPage->List.Count() ? FBrushPage->List.Items[size_t(Index)].get() : nullptr;
  O.Scale = SEBrushTaille->Value();
  O.Step = TBBrushStep->Position();
  O.Fade = CBFade->Checked();
  O.Fore = GetPaletteColor(false);
  O.Back = GetPaletteColor(true);
  return O;
}

TAirbrushOptions TOutilsForm::AirbrushOptions() {
  TAirbrushOptions O;
  O.Name = BtnAero->toolTip().toStdString();
  O.Radius = SERAero->Value();
  O.PressurePosition = TBPressionAero->Position();
  O.DispersionPosition = TBDispersionAero->Position();
  O.Rainbow = CBAeroGrad->Checked();
  O.Fore = GetPaletteColor(false);
  O.Back = GetPaletteColor(true);
  return O;
}

// Publishes the cursor outline of the tool whose button is down. When none of the tested tools is
// down, a default-constructed outline is published, which replaces the previous tool's.
void TOutilsForm::SetupBrushParameters() {
  if (!FBrushPage) return;
  TBrushOutline Outline;
  if (ButtonDown(BtnAero)) {
    Outline = RadiusOutline(SERAero->Value());
  } else if (ButtonDown(BtnTampon)) {
    // A fixed pattern is stamped whole, so its own size is the outline; the other stamp modes
    // paint within the radius.
    if (CBTamponMotif->Checked() && CBTamponFixe->Checked())
      Outline = {1, CurrentPattern.PatternColour.Width(), CurrentPattern.PatternColour.Height()};
    else
      Outline = RadiusOutline(SERTampon->Value());
  } else if (ButtonDown(BtnArt)) {
    Outline = RadiusOutline(SERArt->Value());
  } else if (ButtonDown(BtnGoutte)) {
    Outline = RadiusOutline(SERGoutte->Value());
  } else if (ButtonDown(BtnDoigt)) {
    Outline = RadiusOutline(SERDoigt->Value());
  } else if (ButtonDown(BtnPinceau2)) {
    Outline = AdvancedBrushOutline(CBBrush->currentText().toStdString(), SEBrushTaille->Value());
  } else if (ButtonDown(BtnPinceau1) || ButtonDown(BtnGomme)) {
    // The simple brush and the eraser share the tip buttons, so the shape comes from whichever of
    // them is down.
    QAction* Tip = FindDownToolButton(TlbDessin, TlbDessin->actions().front());
    Outline = TipOutline(Tip->property("ImageIndex").toInt(), SERBrush->Value());
  }
  PublishBrushOutline(Outline);
}
