/*
 * Builds the tool palette and answers the image windows' questions about the active tool, the
 * colours and the stroke options. The checked action of one exclusive group is the current tool:
 * its tag selects the option page and its ToolNumber property identifies it to SelectTool. Mouse
 * events arrive with a tool number and go to the scroll functions or to that tool's handler, while
 * a timer repeats the airbrush between events. The constructor builds the tool bar, swatches and
 * pages before it sets colours, because setting a colour writes into those controls. Availability,
 * docking and remembered values all work on the same controls and fields.
 */
#include "tools/OutilsForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "document/EditContext.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
#include "document/ShapeManager.h"
#include "document/TextData.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Text.h"
#include "raster/effects/BuiltInTips.h"
#include "raster/pixels/ColorUtils.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtCursors.h"
#include "shell/ActiveEditContext.h"
#include "shell/OutilsHost.h"
#include "shell/ToolCursors.h"
#include "tools/Swatches.h"
#include "tools/stroke/Stroke.h"
#include "tools/stroke/ToolHandler.h"
#include "tools/PixelTools.h"
#include "widgets/ColorPicker.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgEx.h"
#include "widgets/FoncUtils.h"
#include "widgets/MyBevel.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"
#include "widgets/ThemeIcons.h"

// The bitmap keeps its W by H pixels whatever size the widget takes on screen; painting stretches
// it to the widget and Pick converts positions back.
TSwatchPicture::TSwatchPicture(QWidget* Parent, const char* Name, int W, int H) : QWidget(Parent), Bitmap(W, H, pf24bit) {
  setObjectName(Name);
  SetBounds(this, 0, 0, W, H);
}

void TSwatchPicture::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.drawImage(rect(), BitmapImageView(static_cast<const TBitmap&>(Bitmap)));
}

void TSwatchPicture::mousePressEvent(QMouseEvent* E) {
  if (E->button() == Qt::LeftButton || E->button() == Qt::RightButton)
    Pick(E->position().toPoint(), E->button() == Qt::RightButton);
}

void TSwatchPicture::mouseMoveEvent(QMouseEvent* E) {
  // A move event carries no button of its own, so the held buttons are read. Qt keeps sending
  // moves to the pressed widget outside its edges, hence the test against rect(). With both
  // buttons held the left one wins and the foreground is picked.
  const Qt::MouseButtons B = E->buttons();
  if (!(B & (Qt::LeftButton | Qt::RightButton)) || !rect().contains(E->position().toPoint())) return;
  Pick(E->position().toPoint(), !(B & Qt::LeftButton));
}

void TSwatchPicture::Pick(QPoint P, bool Background) {
  // The size test also keeps the divisions below from dividing by zero.
  if (!OnPick || width() <= 0 || height() <= 0) return;
  // From widget to bitmap pixels: a 79-pixel bitmap shown 158 pixels wide turns x = 100 into 100 *
  // 79 / 158 = 50.
  OnPick(P.x() * Bitmap.Width() / width(), P.y() * Bitmap.Height() / height(), Background);
}

namespace {

TOutilsForm* Instance = nullptr;

// These measures are in designed pixels; Scaled and Unscaled convert wherever they meet real
// widget sizes.
constexpr int PaletteClientWidth = 97;
constexpr int PaletteHeight = 544;
// A 26-pixel button with its glyph 4 pixels in.
constexpr int PaletteGlyphSize = 18;
constexpr int ToolBarHeight = 133;
// The option pages start here and take the rest of the palette: 544 - 283 = 261 designed pixels.
constexpr int NotebookTop = 283;
constexpr int BevelWidth = 2;

TOutilsHost* Host() { return CurrentOutilsHost(); }

// The context is released on return and just the address of its document is handed out. Callers
// use the pointer at once and ask again next time, since the active image can change between two
// events.
TMyImageLayered* ActiveImage() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  return Ctx ? &Ctx->Document : nullptr;
}

TLayerItem* ActiveLayer() {
  TMyImageLayered* D = ActiveImage();
  return D ? D->GetActiveLayer() : nullptr;
}

// The control's default value, given back to an emptied spin edit.
void SetDefault(QWidget* W, int Value) { W->setProperty("DefaultValue", Value); }

// Builds a page top to bottom in designed pixels.
struct TPageBuilder {
  QWidget* Page;
  // The top of the next control. Each method places its control here and moves Y past it, so the
  // order of the calls is the order on the page.
  int Y = 4;

  // A one-line caption advances Y by 14 + 2. On a new page the caption of a first spin edit stands
  // at 4, its edit at 20, and the next control starts at 45.
  TLabel* Label(const char* Name, const std::string& Text, int Height = 14) {
    auto* L = new TLabel(Page, Name);
    L->SetCaption(Text);
    // A caption wider than the controls at the font in use takes the page's
    // width up to its right edge, then breaks between its words rather than
    // being cut.
    int Width = 89;
    if (L->sizeHint().width() > Scaled(Page, Width)) {
      Width = PaletteClientWidth - 4;
      if (L->sizeHint().width() > Scaled(Page, Width)) {
        L->setWordWrap(true);
        // The greater height also goes into the advance of Y below, so a wrapped caption pushes
        // the following controls down instead of running into them.
        Height = std::max(Height, Unscaled(Page, L->heightForWidth(Scaled(Page, Width))));
      }
    }
    SetBounds(L, 4, Y, Width, Height);
    Y += Height + 2;
    return L;
  }
  // The caption's object name is the edit's name plus "Label"; the tip handler and the layer page
  // find their captions by that name, so renaming an edit breaks those lookups. With a preset menu
  // the edit gets a drop button, without one the up and down arrows.
  TSpinEdit2* Spin(const char* Name, const std::string& Text, int Min, int Max, int Def, QMenu* Presets) {
    Label((std::string(Name) + "Label").c_str(), Text);
    auto* E = new TSpinEdit2(Page, Name);
    E->MinValue = Min;
    E->MaxValue = Max;
    E->SetValueQuiet(Def);
    // CommitPendingEdits reads this property back when the user has emptied the edit.
    SetDefault(E, Def);
    if (Presets) {
      E->DropDownMenu = Presets;
      E->SetShowDropButton(true);
    } else {
      E->SetShowUpDown(true);
    }
    SetBounds(E, 4, Y, 89, 21);
    Y += 25;
    return E;
  }
  // LabelOut hands the caption back to callers that must enable or disable it together with the
  // track bar.
  TTrackBar* Track(const char* Name, const std::string& Text, int Min, int Max, int Def, TLabel** LabelOut = nullptr) {
    TLabel* L = Label((std::string(Name) + "Label").c_str(), Text);
    if (LabelOut) *LabelOut = L;
    auto* T = new TTrackBar(Page, Name);
    T->setOrientation(Qt::Horizontal);
    T->setRange(Min, Max);
    T->SetPosition(Def);
    SetBounds(T, 4, Y, 89, 20);
    Y += 24;
    return T;
  }
  TCheckBox* Check(const char* Name, const std::string& Text, bool Def) {
    auto* C = new TCheckBox(Page, Name);
    C->setText(QStr(Text));
    C->SetChecked(Def);
    SetBounds(C, 4, Y, 89, 18);
    Y += 20;
    return C;
  }
  TRadioButton* Radio(const char* Name, const std::string& Text, bool Def) {
    auto* R = new TRadioButton(Page, Name);
    R->setText(QStr(Text));
    R->SetChecked(Def);
    SetBounds(R, 4, Y, 89, 18);
    Y += 20;
    return R;
  }
  TSpecialEdit* Choice(const char* Name, QMenu* Menu) {
    auto* E = new TSpecialEdit(Page, Name);
    E->SetDropDownMenu(Menu);
    E->SetItemIndex(0);
    SetBounds(E, 4, Y, 89, 21);
    Y += 25;
    return E;
  }
};

// A tool button drawn by the system, in the advanced look (pressed or
// pointed at: the highlight colour framed in 0x474747 over a soft shadow,
// glyph 3 pixels in; else the palette's colour, glyph 4 pixels in), or as
// a brush tip (a white square in a black frame, an orange inner frame on
// the pressed tip, a black one on the tip under the pointer).
class TPaletteButton : public QToolButton {
 public:
  enum TLook { lkSystem, lkAdvanced, lkTip };
  TLook Look = lkSystem;
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* E) override {
    if (Look == lkSystem) return QToolButton::paintEvent(E);
    QPainter P(this);
    const QRect R = rect();
    // isChecked covers the tool that stays down, isDown the moment of the mouse press.
    const bool Down = isChecked() || isDown();
    const bool Hot = underMouse() && isEnabled();
    int Inset = Scaled(this, 4);
    if (Look == lkTip) {
      P.fillRect(R, Qt::white);
      P.setPen(Qt::black);
      P.drawRect(R.adjusted(0, 0, -1, -1));
      if (Down || Hot) {
        // Pressed takes precedence over pointed at, so the chosen tip keeps its orange frame under
        // the pointer.
        P.setPen(Down ? ToQColor(TColor(0x0099FF)) : QColor(Qt::black));
        P.drawRect(R.adjusted(1, 1, -2, -2));
      }
    } else if (Down || Hot) {
      // The shadow one pixel off at the right and bottom, the frame over it.
      P.fillRect(R.adjusted(1, 1, 0, 0), ToQColor(MixColors(ColorToRGB(clBtnFace), clBlack, 25)));
      // The box gives up the last column and row to the shadow. On a 26-pixel button it covers
      // pixels 0 to 24. The frame is reduced once more because drawRect with a one-pixel pen
      // covers one pixel more than the rectangle's width and height.
      const QRect Box = R.adjusted(0, 0, -1, -1);
      P.fillRect(Box, ToQColor(clBtnHighlight));
      P.setPen(ToQColor(TColor(0x474747)));
      P.drawRect(Box.adjusted(0, 0, -1, -1));
      Inset = Scaled(this, 3);
    } else {
      P.fillRect(R, palette().color(QPalette::Window));
    }
    const QRect Glyph = R.adjusted(Inset, Inset, -Inset, -Inset);
    icon().paint(&P, Glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  void enterEvent(QEnterEvent* E) override {
    QToolButton::enterEvent(E);
    // The pressed and pointed-at looks are drawn here and not by the style, so entering and
    // leaving must ask for a repaint.
    update();
  }
  void leaveEvent(QEvent* E) override {
    QToolButton::leaveEvent(E);
    update();
  }
};

// The brush tips stand in one black frame.
class TTipGrid : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.setPen(Qt::black);
    P.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// A tool bar's buttons laid out in rows (Qt's tool bars do not wrap): the
// bar keeps the actions, a grid of buttons shows them.
QWidget* ButtonGrid(QToolBar* Bar, QWidget* Parent, int Left, int Top, int Columns, int Size, bool Tips = false) {
  // The hidden bar still owns the actions. Hidden actions are skipped without taking a cell, so an
  // action's visibility must be settled before this call.
  Bar->hide();
  QWidget* Grid = Tips ? new TTipGrid(Parent) : new QWidget(Parent);
  Grid->setObjectName(Bar->objectName() + "Grid");
  int Index = 0;
  for (QAction* A : Bar->actions()) {
    if (!A->isVisible()) continue;
    auto* B = new TPaletteButton(Grid);
    B->setObjectName(A->objectName() + "Button");
    if (Tips) B->Look = TPaletteButton::lkTip;
    // The default action links the button to the action's state, icon and click. It also makes the
    // button one of the action's associated objects, which is how SetAdvancedDisplay finds it
    // again.
    B->setDefaultAction(A);
    B->setAutoRaise(true);
    B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    B->setIconSize(QSize(Scaled(Parent, Size - 8), Scaled(Parent, Size - 8)));
    // The tips keep one pixel of the grid's frame free round them.
    const int Edge = Tips ? 1 : 0;
    // Cells fill row by row: with 3 columns of 26 pixels, index 4 goes to column 1, row 1, that is
    // 26, 26, plus the one-pixel edge for tips.
    SetBounds(B, Edge + (Index % Columns) * Size, Edge + (Index / Columns) * Size, Size, Size);
    ++Index;
  }
  const int Edge = Tips ? 2 : 0;
  // The number of rows is rounded up: 12 buttons in 3 columns give (12 + 2) / 3 = 4 rows, 104
  // pixels high, or 106 with the tips' frame.
  SetBounds(Grid, Left, Top, Edge + Columns * Size, Edge + ((Index + Columns - 1) / Columns) * Size);
  return Grid;
}

// The glyphs of a tool bar's buttons, from their "Icon" specs, in the look asked.
void SetBarIcons(QToolBar* Bar, const TToolbarLook& Look) {
  // Actions and Specs grow together and an action without a spec enters neither, so the same index
  // leads to an action and its icon in the last loop.
  std::vector<QAction*> Actions;
  std::vector<std::string> Specs;
  for (QAction* A : Bar->actions()) {
    const QString Spec = A->property("Icon").toString();
    if (Spec.isEmpty()) continue;
    Actions.push_back(A);
    Specs.push_back(Spec.toStdString());
  }
  const std::vector<QImage> Glyphs = IconImages(Specs, PaletteGlyphSize);
  const std::vector<QIcon> Icons = ToolbarIcons(Glyphs, PaletteGlyphSize, Look);
  for (size_t I = 0; I < Actions.size(); ++I) Actions[I]->setIcon(Icons[I]);
}

// A brush tip's glyph: the tip itself, black paint on white, centred; the
// three sizable tips show their shape with a size arrow along their lower edge.
QIcon TipGlyph(int Index) {
  // The fixed tips show the very pictures they paint with.
  if (Index < TipGlyphCount) {
    TBitmap Glyph;
    DrawTipGlyph(Index, Glyph);
    // The tip picture is cropped to its middle, with the same margin cut on each side, to fit the
    // button's glyph size.
    const int Edge = (TipGlyphSize - PaletteGlyphSize) / 2;
    return QIcon(QPixmap::fromImage(
        BitmapImageView(static_cast<const TBitmap&>(Glyph)).copy(Edge, Edge, PaletteGlyphSize, PaletteGlyphSize)));
  }
  // The sizable tips are drawn by hand: 9 is a square, 10 a disc and 11 a slanting stroke. The
  // shape ends at y = 11 and the arrow's heads reach from 12.5 to 16.5, so the two stay apart
  // inside the 18 pixels.
  QImage Image(PaletteGlyphSize, PaletteGlyphSize, QImage::Format_ARGB32_Premultiplied);
  Image.fill(Qt::white);
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing);
  // Sizable: the shape over the upper part, a double arrow below it.
  const QRectF Shape(4, 1, 10, 10);
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::black);
  if (Index == 9) P.drawRect(Shape);
  if (Index == 10) P.drawEllipse(Shape);
  if (Index == 11) {
    P.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::FlatCap));
    P.drawLine(Shape.bottomLeft(), Shape.topRight());
  }
  P.setPen(QPen(QColor(0x99, 0x66, 0x00), 1.2));
  const double Y = 14.5;
  P.drawLine(QPointF(2, Y), QPointF(16, Y));
  P.drawLine(QPointF(2, Y), QPointF(4.5, Y - 2));
  P.drawLine(QPointF(2, Y), QPointF(4.5, Y + 2));
  P.drawLine(QPointF(16, Y), QPointF(13.5, Y - 2));
  P.drawLine(QPointF(16, Y), QPointF(13.5, Y + 2));
  P.end();
  return QIcon(QPixmap::fromImage(Image));
}

QMenu* MakeMenu(QWidget* Owner, const char* Name, std::initializer_list<const char*> Items) {
  auto* M = new QMenu(Owner);
  M->setObjectName(Name);
  for (const char* I : Items) M->addAction(QString::fromUtf8(I));
  return M;
}

// Tag means something different on each bar: the option page for a tool, the shape number for a
// selection shape, and 0 for a brush tip. ImageIndex is the position in the bar's table, and the
// remembered tip relies on it. Icon is just stored here; SetBarIcons turns it into a picture
// later.
QAction* AddToolAction(QToolBar* Bar, QActionGroup* Group, const char* Name, const char* Hint, int Tag, int ImageIndex,
                       const char* Icon = "") {
  auto* A = new QAction(Bar);
  A->setObjectName(Name);
  A->setProperty("Icon", QString::fromLatin1(Icon));
  A->setToolTip(QString::fromUtf8(Hint));
  A->setText(QString::fromUtf8(Hint));
  A->setCheckable(true);
  SetTag(A, Tag);
  A->setProperty("ImageIndex", ImageIndex);
  // Without a group the action does not take part in the exclusive choice, which suits buttons
  // that run a command.
  if (Group) Group->addAction(A);
  Bar->addAction(A);
  return A;
}

}  // namespace

TOutilsForm* OutilsForm() { return Instance; }

// A pattern box checked without a pattern asks for a pattern file; still
// none: the box goes off again.
static void RequirePattern(TCheckBox* Box) {
  if (!Box->Checked() || !CurrentPattern.IsEmpty()) return;
  // The name stays empty when no file is chosen; nothing is loaded then and the last test takes
  // the tick off again.
  std::string FileName;
  ChoosePatternFile(FileName);
  if (!FileName.empty()) LoadCurrentPattern(FileName);
  if (CurrentPattern.IsEmpty()) Box->SetChecked(false);
}

// Redraws the glyphs of the tool and selection bars, then switches the look of the buttons showing
// them. The cast passes over associated objects that are not palette buttons, such as the bars.
// The brush tips' bar is left out because its buttons keep their own look.
void TOutilsForm::SetAdvancedDisplay(bool On) {
  TToolbarLook Look;
  Look.Advanced = On;
  for (QToolBar* Bar : {TlbBtn, TlbSel}) SetBarIcons(Bar, Look);
  for (QToolBar* Bar : {TlbBtn, TlbSel})
    for (QAction* A : Bar->actions())
      for (QObject* W : A->associatedObjects())
        if (auto* B = dynamic_cast<TPaletteButton*>(W)) {
          B->Look = On ? TPaletteButton::lkAdvanced : TPaletteButton::lkSystem;
          B->update();
        }
}

// Below 669 the height follows the screen: 600 gives 423, and the content scrolls. From 669 up the
// palette has its full 544.
int FloatingClientHeight(int ScreenHeight) { return ScreenHeight < 669 ? ScreenHeight - 177 : PaletteHeight; }

TOutilsForm::TOutilsForm(QWidget* Parent, int ScreenHeight) : TMainDialogForm(Parent) {
  setObjectName("OutilsForm");
  setWindowTitle(QString::fromUtf8("Outils"));
  setWindowFlags(Qt::Tool);
  // Must match the cases 0 to 5 of GetExtraParam and SetExtraParam.
  ExtraParamCount = 6;
  DialogFlags = dfPosition | dfValues | dfQuiet;
  // Written on every hide, not only after an OK.
  AutoSaveOnHide = false;
  SaveOnHide = true;
  // The controls scroll when the screen is too low for the whole palette.
  FScroll = new QScrollArea(this);
  FScroll->setObjectName("ScrollOutils");
  FScroll->setFrameShape(QFrame::NoFrame);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FContent = new QWidget;
  FScroll->setWidget(FContent);
  SetBounds(FContent, 0, 0, PaletteClientWidth, PaletteHeight);
  SetAlign(FScroll, alClient);
  BuildToolBar();
  BuildSwatches();
  BuildPages();
  BuildBrushPage();

  BvlOutils = new TMyBevel(this, "BvlOutils");
  BvlOutils->setVisible(false);

  AutoRepeat = new QTimer(this);
  AutoRepeat->setSingleShot(false);
  connect(AutoRepeat, &QTimer::timeout, this, [this] { AutoRepeatTick(); });

  const QScreen* Screen = QGuiApplication::primaryScreen();
  // A height given by the caller wins, then the primary screen's height in designed pixels, then
  // 768 when there is no screen.
  FScreenHeight = ScreenHeight > 0 ? ScreenHeight : Screen ? Unscaled(this, Screen->geometry().height()) : 768;
  SetClientSize(PaletteClientWidth, FloatingClientHeight(FScreenHeight));

  BtnSel->setChecked(true);
  NbkOptions->setCurrentIndex(0);
  // -1 means that no swatch palette has been chosen yet. AfterShow turns it into 0, while an index
  // restored through SetExtraParam is kept. The picture drawn below is that of palette 0 in the
  // meantime.
  FSwatchIndex = -1;
  DrawHueStrip(ImgGrad2->Bitmap);
  DrawSwatchPalette(ImgGrad->Bitmap, 0);
  // Needs the finished pages: the foreground colour is also written to the R, V, B captions and to
  // the web field.
  SetPaletteColor(clBlack, false);
  SetPaletteColor(clWhite, true);
  // Installed on the application, not on the form, so the space bar is noticed whichever widget
  // has the focus.
  qApp->installEventFilter(this);
  Instance = this;
  // Published once the controls exist, so that a caller reaching the palette through these
  // registrations finds it built.
  FInstall = std::make_unique<TScopedToolPaletteHost>(this);
  FInstallWindow = std::make_unique<TScopedToolPaletteWindow>(this);
  FInstallColors = std::make_unique<TScopedPaletteColorSource>(this);
  FPixelTools = std::make_unique<TPixelToolSet>(*this);
}

TOutilsForm::~TOutilsForm() {
  // qApp is null once the application object is gone. The filter goes first, so no event reaches
  // eventFilter while the parts below are taken down.
  if (qApp) qApp->removeEventFilter(this);
  FBrushPage.reset();
  // The pixel tools were built on this palette, so they are released while its controls still
  // exist and before the registrations reset below.
  FPixelTools.reset();
  FInstallWindow.reset();
  FInstall.reset();
  // A palette made later may already have taken the place of this one; its pointer is then left
  // alone.
  if (Instance == this) Instance = nullptr;
}

// Fills the Btn members from the tool table, then lays the visible actions out as buttons. Each
// table row holds the address of a member, so a tool's row alone creates its action and sets its
// pointer.
void TOutilsForm::BuildToolBar() {
  TlbBtn = new QToolBar(FContent);
  TlbBtn->setObjectName("TlbBtn");
  TlbBtn->setOrientation(Qt::Horizontal);
  SetBounds(TlbBtn, 0, 0, PaletteClientWidth, ToolBarHeight);
  FToolGroup = new QActionGroup(this);
  FToolGroup->setExclusive(true);
  struct TTool {
    QAction** Field;
    const char* Name;
    const char* Hint;
    const char* Icon;
    int Number;
    int Page;
  };
  const TTool Tools[] = {
#define QD_TOOL_FIELD(F) &F
#include "tools/PaletteTools.inc"
#undef QD_TOOL_FIELD
  };
  int Index = 0;
  for (const TTool& T : Tools) {
    // The tag is the index of the tool's page in NbkOptions, which ToolBtnClick opens. It depends
    // on the order of the names in BuildPages.
    QAction* A = AddToolAction(TlbBtn, FToolGroup, T.Name, T.Hint, T.Page, Index++, T.Icon);
    A->setProperty("ToolNumber", T.Number);
    *T.Field = A;
  }
  // The retouch, deform and nozzle tools are not offered.
  for (QAction* A : {BtnRetouche, BtnDeform, BtnNozzle}) {
    // Done before ButtonGrid so that they leave no gap in the grid. Out of the group, they can be
    // neither the checked tool nor found by SelectTool, which falls back to the selection tool for
    // their numbers.
    A->setVisible(false);
    FToolGroup->removeAction(A);
  }
  // The triggered signal comes from a click or from trigger(), not from setChecked. Code that
  // changes the tool therefore goes through ToolBtnClick and does not just check the action.
  connect(FToolGroup, &QActionGroup::triggered, this, [this](QAction* A) { ToolBtnClick(A); });
  SetBarIcons(TlbBtn, TToolbarLook{});
  ButtonGrid(TlbBtn, FContent, 2, 2, 3, 26);
}

void TOutilsForm::BuildSwatches() {
  // Separators above and below the colours; with the advanced display,
  // one-pixel lines in the theme's colour.
  for (const auto& [Name, Top] : {std::pair{"BvlSepHaut", ToolBarHeight + 2}, std::pair{"BvlSepBas", NotebookTop - 6}}) {
    auto* S = new TMyBevel(FContent, Name);
    S->SetStyle(bsSeparator);
    SetBounds(S, 0, Top, PaletteClientWidth, 2);
  }
  PnlCouleur = new TPanel(FContent, "PnlCouleur");
  SetBounds(PnlCouleur, 6, 140, 30, 30);
  // Able to take the focus, because ReturnFocus parks the keyboard here while the palette floats.
  PnlCouleur->setFocusPolicy(Qt::StrongFocus);
  PnlFond = new TPanel(FContent, "PnlFond");
  SetBounds(PnlFond, 22, 156, 30, 30);
  // The two panels overlap from 22 to 36 across and from 156 to 170 down; the foreground one must
  // lie on top.
  PnlCouleur->raise();
  // Clicks on both panels are answered in eventFilter, which opens the colour dialog.
  PnlCouleur->installEventFilter(this);
  PnlFond->installEventFilter(this);
  ImgSwap = new TSpeedButton(FContent, "ImgSwap");
  SetBounds(ImgSwap, 56, 140, 16, 16);
  ImgSwap->OnClick = [this] {
    // Both colours are copied first, because the first call already overwrites one of the two
    // fields.
    const TColor Fore = FForeColor, Back = FBackColor;
    SetPaletteColor(Fore, true);
    SetPaletteColor(Back, false);
  };
  ImgNB = new TSpeedButton(FContent, "ImgNB");
  SetBounds(ImgNB, 56, 170, 16, 16);
  ImgNB->OnClick = [this] {
    SetPaletteColor(clWhite, true);
    SetPaletteColor(clBlack, false);
  };
  ImgGrad = new TSwatchPicture(FContent, "ImgGrad", 79, 49);
  SetBounds(ImgGrad, 4, 194, 79, 49);
  ImgGrad2 = new TSwatchPicture(FContent, "ImgGrad2", 17, 54);
  SetBounds(ImgGrad2, 76, 132 + 8, 17, 54);
  for (TSwatchPicture* P : {ImgGrad, ImgGrad2}) {
    P->OnPick = [this, P](int X, int Y, bool Background) { SwatchPick(*P, X, Y, Background); };
    // The first tool cursor is the pipette.
    P->setCursor(ToQCursor(FirstToolCursor));
  }
  BtnPrevGrad = new TSpeedButton(FContent, "BtnPrevGrad");
  SetBounds(BtnPrevGrad, 4, 248, 20, 16);
  // Stepping past either end is allowed, as SetSwatchIndex wraps the number.
  BtnPrevGrad->OnClick = [this] { SetSwatchIndex(FSwatchIndex - 1); };
  BtnNextGrad = new TSpeedButton(FContent, "BtnNextGrad");
  SetBounds(BtnNextGrad, 63, 248, 20, 16);
  BtnNextGrad->OnClick = [this] { SetSwatchIndex(FSwatchIndex + 1); };
  SetButtonIcon(ImgSwap, {"qd-swap-colours"});
  SetButtonIcon(ImgNB, {"qd-black-white"});
  SetButtonIcon(BtnPrevGrad, {"go-previous"});
  SetButtonIcon(BtnNextGrad, {"go-next"});
}

void TOutilsForm::BuildPages() {
  NbkOptions = new QStackedWidget(FContent);
  NbkOptions->setObjectName("NbkOptions");
  SetBounds(NbkOptions, 0, NotebookTop, PaletteClientWidth, PaletteHeight - NotebookTop);
  // The order is binding: the position of a name is its index in Pages and in the stack, and the
  // tools' tags refer to it. Adding or moving a page in the middle shifts the pages after it.
  const char* Names[] = {"pgSel",   "pgPipette", "pgLigne",   "pgRemplir", "pgDessin", "pgDessin2",
                         "pgGoutte", "pgScroll", "pgAero",    "pgTampon",  "pgMagic",  "pgDoigt",
                         "pgCalque", "pgRetouche", "pgDeform", "pgArt",     "PgNoz"};
  for (const char* N : Names) {
    auto* P = new QWidget(NbkOptions);
    P->setObjectName(N);
    NbkOptions->addWidget(P);
    Pages.push_back(P);
  }

  // This menu is shared by several radius edits. Entries beyond an edit's range are hidden each
  // time the menu opens, at the end of this method.
  PopRadius = MakeMenu(this, "PopRadius", {"3", "5", "7", "10", "15", "20", "30", "50", "70", "100", "150", "200",
                                           "300", "400"});
  PopAlpha = MakeMenu(this, "PopAlpha", {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"});
  PopTolerance = MakeMenu(this, "PopTolerance", {"0", "3", "7", "12", "30", "50", "100"});
  PopTaille = MakeMenu(this, "PopTaille", {"25%  (1:4)", "33%  (1:3)", "50%  (1:2)", "66% (2:3)", "75% (3:4)",
                                           "100%  (1:1)", "150%  (3:2)", "200%  (2:1)"});
  // The item's position is the mode; position 4 turns the step track bar off.
  PopDessin = MakeMenu(this, "PopDessin", {"Couleur", "Arc-en-ciel", "Pastel", "Fusain", "3D"});
  PopArt = MakeMenu(this, "PopArt", {"Pointillisme", "Aérographe", "Etalement", "Peinture", "Couteau", "Aquarelle",
                                     "Pastels", "Verre", "Teinte", "Gris", "Sépia", "Bichromie"});
  // An item's position is stored as the layer's BlendMode, so entries may not be reordered, and a
  // new one also needs the limit of 11 in ShowLayerOptions raised.
  PopLayerMode = MakeMenu(this, "PopLayerMode", {"Normal", "Diffusion", "Minimum", "Maximum", "Superposition",
                                                 "Différence", "Produit", "Incrustation", "Teinte", "Saturation",
                                                 "Luminosité", "Couleur"});

  // pgSel
  {
    QWidget* P = Pages[0];
    TlbSel = new QToolBar(P);
    TlbSel->setObjectName("TlbSel");
    SetBounds(TlbSel, 4, 4, 89, 100);
    auto* Group = new QActionGroup(TlbSel);
    struct TShapeButton {
      QAction** Field;
      const char* Name;
      const char* Hint;
      const char* Letter;
      int Shape;
      bool Multi;
      const char* Icon;
    };
    const TShapeButton Shapes[] = {
        {&TB0, "TB0", "Rectangle", "A", 0, false, "draw-rectangle"},
        {&TB1, "TB1", "Ellipse", "B", 1, false, "draw-ellipse"},
        {&TB2, "TB2", "Coins arrondis", "C", 2, false, "draw-rectangle-rounded"},
        {&TB3, "TB3", "Losange", "D", 9, false, "qd-diamond"},
        {&TB4, "TB4", "Triangle base en bas", "E", 5, false, "draw-triangle"},
        {&TB10, "TB10", "Triangle base à gauche", "F", 6, false, "qd-triangle-left"},
        {&TB5, "TB5", "Lasso", "I", 10, false, "edit-select-lasso"},
        {&TB6, "TB6", "Polygone", "J", 10, true, "draw-polygon"},
        {&TB7, "TB7", "Charger une forme...", "", -1, false, "shape-choose"},
        {&TB8, "TB8", "Carré", "", 10, false, "qd-ratio-1-1"},
        {&TB9, "TB9", "Format 3:2", "", 0, false, "qd-ratio-3-2"},
        {&TB11, "TB11", "Format 4:3", "", 0, false, "qd-ratio-4-3"},
    };
    int Index = 0;
    for (const TShapeButton& S : Shapes) {
      std::string Hint = S.Hint;
      if (*S.Letter) Hint += std::string(" [") + S.Letter + "]";
      // Just the buttons that choose a lasting shape join the exclusive group. The file button has
      // shape -1 and the three format buttons are named one by one, since their shape numbers
      // alone would let them in.
      QAction* A = AddToolAction(TlbSel, S.Shape >= 0 && S.Field != &TB8 && S.Field != &TB9 && S.Field != &TB11 ? Group : nullptr,
                                 S.Name, Hint.c_str(), S.Shape, Index++, S.Icon);
      // The lasso and the polygon share shape 10 and differ by this flag, which ShapeButtonClick
      // passes on to the document.
      A->setProperty("MultiLine", S.Multi);
      *S.Field = A;
    }
    SetBarIcons(TlbSel, TToolbarLook{});
    TB0->setChecked(true);
    ButtonGrid(TlbSel, P, 4, 4, 3, 26);
    connect(TlbSel, &QToolBar::actionTriggered, this, [this](QAction* A) { ShapeButtonClick(A); });
    // Twelve buttons take 4 rows of 26 from y = 4, down to 108, so the boxes start at 112.
    TPageBuilder B{P, 112};
    CBContour = B.Check("CBContour", "Contour", false);
    CBRemplir = B.Check("CBRemplir", "Remplir", false);
  }
  // pgPipette
  {
    TPageBuilder B{Pages[1]};
    LblR = B.Label("LblR", "R = 0");
    LblV = B.Label("LblV", "V = 0");
    LblB = B.Label("LblB", "B = 0");
    B.Label("LblHTML", "Web");
    EdiHTML = new TEdit(Pages[1], "EdiHTML");
    // Room for the # and six hexadecimal digits.
    EdiHTML->setMaxLength(7);
    EdiHTML->SetText("#000000");
    SetBounds(EdiHTML, 4, B.Y, 89, 21);
    // Raised by Enter and also when the field loses the focus, so a typed colour is taken without
    // an explicit confirmation.
    connect(EdiHTML, &QLineEdit::editingFinished, this, [this] { ValidateEdiHTML(); });
  }
  // pgLigne
  {
    TPageBuilder B{Pages[2]};
    SELineWidth = B.Spin("SELineWidth", "Epaisseur", 1, 100, 2, nullptr);
    SELineOpacite = B.Spin("SELineOpacite", "Opacité", 10, 100, 100, PopAlpha);
    CBLisserLigne = B.Check("CBLisserLigne", "Lisser", true);
    CBLineDuotone = B.Check("CBLineDuotone", "Bichromie", false);
    CBFleche2 = B.Check("CBFleche2", "Flèche", false);
    CBFleche1 = B.Check("CBFleche1", "Flèche", false);
    // The width is copied to two variables used outside this form. DoShow and AfterShow copy it
    // again.
    SELineWidth->OnChange = [this] {
      SelectionLineWidth = SELineWidth->Value();
      ShapeLineWidth = SELineWidth->Value();
    };
    // Each arrow box clears the other when it is ticked, so both may be off but a click cannot
    // leave both on.
    CBFleche2->OnClick = [this] { if (CBFleche2->Checked()) CBFleche1->SetChecked(false); };
    CBFleche1->OnClick = [this] { if (CBFleche1->Checked()) CBFleche2->SetChecked(false); };
  }
  // pgRemplir
  {
    TPageBuilder B{Pages[3]};
    SEFillTolerance = B.Spin("SEFillTolerance", "Tolérance", 0, 100, 30, PopTolerance);
    SEFillOpacite = B.Spin("SEFillOpacite", "Opacité", 10, 100, 100, PopAlpha);
    CBMotifRemplir = B.Check("CBMotifRemplir", "Motif", false);
    CBMotifRemplir->OnClick = [this] { RequirePattern(CBMotifRemplir); };
  }
  // pgDessin
  {
    QWidget* P = Pages[4];
    TlbDessin = new QToolBar(P);
    TlbDessin->setObjectName("TlbDessin");
    SetBounds(TlbDessin, 4, 4, 89, 100);
    auto* Group = new QActionGroup(TlbDessin);
    // The position in this list, not the number in the name, is the tip's index for TipGlyph, for
    // the size rule below and for the remembered value.
    const char* Tips[] = {"ToolButton1",  "ToolButton2", "ToolButton4", "ToolButton25", "ToolButton26", "ToolButton27",
                          "ToolButton3",  "ToolButton7", "ToolButton8", "ToolButton5",  "ToolButton6",  "ToolButton9"};
    int Index = 0;
    for (const char* T : Tips) {
      QAction* A = AddToolAction(TlbDessin, Group, T, "", 0, Index);
      A->setToolTip(QString());
      A->setIcon(TipGlyph(Index++));
    }
    Group->actions().front()->setChecked(true);
    ButtonGrid(TlbDessin, P, 4, 4, 3, 26, true);
    connect(Group, &QActionGroup::triggered, this, [this](QAction* A) {
      A->setChecked(true);
      const int Glyph = A->property("ImageIndex").toInt();
      // Tips 0 to 8 have a fixed size; 9 to 11 take their size from the radius edit, which is
      // enabled for them alone.
      const bool Sizable = Glyph >= 9;
      SERBrush->setEnabled(Sizable);
      if (QWidget* L = Pages[4]->findChild<QWidget*>("SERBrushLabel")) L->setEnabled(Sizable);
      // A stroke begun with the former tip must not be continued with the new one, so the
      // continuation is dropped before the parameters are set up again.
      ClearStrokeContinuation();
      SetupBrushParameters();
    });
    // Under the tips' grid and its frame.
    TPageBuilder B{P, 112};
    SERBrush = B.Spin("SERBrush", "Rayon", 3, 400, 10, PopRadius);
    TBDessin = B.Track("TBDessin", "Pression", 1, 10, 10, &LblDessin);
    EdiDessinMode = B.Choice("EdiDessinMode", PopDessin);
    CBInvertGomme = B.Check("CBInvertGomme", "Inverser", false);
    CBInvertGomme->setVisible(false);
    // Matches the first tip, checked above without a trigger, which has a fixed size.
    SERBrush->setEnabled(false);
  }
  // pgDessin2
  {
    TPageBuilder B{Pages[5]};
    CBBrush = new TComboBox(Pages[5], "CBBrush");
    SetBounds(CBBrush, 4, B.Y, 89, 31);
    B.Y += 35;
    TBSymHorz = new TSpeedButton(Pages[5], "TBSymHorz");
    TBSymHorz->setToolTip(QString::fromUtf8("Symétrie horizontale"));
    SetBounds(TBSymHorz, 4, B.Y, 22, 22);
    TBSymVert = new TSpeedButton(Pages[5], "TBSymVert");
    TBSymVert->setToolTip(QString::fromUtf8("Symétrie verticale"));
    SetBounds(TBSymVert, 28, B.Y, 22, 22);
    TBBrushOpen = new TSpeedButton(Pages[5], "TBBrushOpen");
    TBBrushOpen->setToolTip(QString::fromUtf8("Ouvrir..."));
    SetBounds(TBBrushOpen, 52, B.Y, 22, 22);
    B.Y += 26;
    SEBrushTaille = B.Spin("SEBrushTaille", "Echelle (%)", 10, 200, 100, PopTaille);
    TBDessin2 = B.Track("TBDessin2", "Pression", 1, 10, 10, &LblDessin2);
    TBBrushStep = B.Track("TBBrushStep", "Pas", 0, 10, 1);
    CBFade = B.Check("CBFade", "Atténuer", false);
    SetButtonIcon(TBSymHorz, {"escape-direction-horizontal"});
    SetButtonIcon(TBSymVert, {"escape-direction-vertical"});
    SetButtonIcon(TBBrushOpen, {"document-open-folder"});
    TBSymHorz->OnClick = [] { ClearStrokeContinuation(); };
    TBSymVert->OnClick = [] { ClearStrokeContinuation(); };
  }
  // pgGoutte
  {
    TPageBuilder B{Pages[6]};
    SERGoutte = B.Spin("SERGoutte", "Rayon", 3, 100, 10, PopRadius);
    TBGoutte = B.Track("TBGoutte", "Pression", 1, 10, 6);
  }
  // pgScroll
  {
    TPageBuilder B{Pages[7]};
    RBScrollFluide = B.Radio("RBScrollFluide", "Précis", false);
    RBScrollMoyen = B.Radio("RBScrollMoyen", "Moyen", true);
    RBScrollSacade = B.Radio("RBScrollSacade", "Saccadé", false);
  }
  // pgAero
  {
    TPageBuilder B{Pages[8]};
    TBPressionAero = B.Track("TBPressionAero", "Pression", 1, 10, 6);
    TBDispersionAero = B.Track("TBDispersionAero", "Dispersion", 0, 10, 4);
    SERAero = B.Spin("SERAero", "Rayon", 1, 400, 20, PopRadius);
    CBAeroGrad = B.Check("CBAeroGrad", "Arc-en-ciel", false);
  }
  // pgTampon
  {
    TPageBuilder B{Pages[9]};
    TBTampon = B.Track("TBTampon", "Pression", 1, 10, 10);
    CBTamponFixe = B.Check("CBTamponFixe", "Fixe", false);
    CBTamponMotif = B.Check("CBTamponMotif", "Motif", false);
    SERTampon = B.Spin("SERTampon", "Rayon", 1, 400, 20, PopRadius);
    CBTamponPrecis = B.Check("CBTamponPrecis", "Précis", false);
    // A pattern stamped at a fixed place does not use the radius, so the edit goes off when both
    // boxes are ticked. The handlers below capture this function by value because it is a local
    // that they outlive.
    auto Follow = [this] { SERTampon->setEnabled(!(CBTamponMotif->Checked() && CBTamponFixe->Checked())); };
    CBTamponFixe->OnClick = [Follow] {
      ResetCloneAlignment();
      Follow();
    };
    CBTamponMotif->OnClick = [this, Follow] {
      // Comes before Follow: without a pattern it takes the tick off again, and Follow must read
      // the final state.
      RequirePattern(CBTamponMotif);
      Follow();
    };
  }
  // pgMagic
  {
    TPageBuilder B{Pages[10]};
    EdiMagicTolerance = B.Spin("EdiMagicTolerance", "Tolérance", 0, 100, 30, PopTolerance);
    CBMagicCouleur = B.Check("CBMagicCouleur", "Couleur", false);
  }
  // pgDoigt
  {
    TPageBuilder B{Pages[11]};
    SERDoigt = B.Spin("SERDoigt", "Rayon", 3, 100, 10, PopRadius);
    TBDoigt = B.Track("TBDoigt", "Pression", 1, 10, 6);
  }
  // pgCalque
  {
    TPageBuilder B{Pages[12]};
    LblNomCalque = B.Label("LblNomCalque", "");
    QFont F = LblNomCalque->font();
    F.setUnderline(true);
    LblNomCalque->setFont(F);
    CBLocked = B.Check("CBLocked", "Verrou", false);
    CBVisible = B.Check("CBVisible", "Visible", true);
    LblLayerMode = B.Label("LblLayerMode", "Mode de fusion");
    EdiLayerMode = new TSpecialEdit(Pages[12], "EdiLayerMode");
    EdiLayerMode->SetDropDownMenu(PopLayerMode);
    EdiLayerMode->SetItemIndex(0);
    SetBounds(EdiLayerMode, 4, B.Y, 89, 21);
    B.Y += 25;
    SELayerAlpha = B.Spin("SELayerAlpha", "Opacité", 10, 100, 100, PopAlpha);
    // Spin created this caption under the edit's name plus "Label"; ShowLayerOptions dims it
    // together with the edit.
    LblLayerAlpha = Pages[12]->findChild<TLabel*>("SELayerAlphaLabel");
    // The numbers passed here are the What values listed at LayerOptionChanged.
    SELayerAlpha->OnChange = [this] { LayerOptionChanged(0); };
    CBVisible->OnClick = [this] { LayerOptionChanged(1); };
    CBLocked->OnClick = [this] { LayerOptionChanged(2); };
    // Deferred to the next turn of the event loop, so the item index is read after the other
    // handlers of the same menu click have run, whatever order they were connected in.
    connect(PopLayerMode, &QMenu::triggered, this, [this](QAction*) { QTimer::singleShot(0, this, [this] { LayerOptionChanged(3); }); });
  }
  // pgArt
  {
    TPageBuilder B{Pages[15]};
    EdiArtMode = B.Choice("EdiArtMode", PopArt);
    SERArt = B.Spin("SERArt", "Rayon", 3, 400, 20, PopRadius);
    TBArt = B.Track("TBArt", "Pression", 1, 10, 10);
  }
  // Deferred for the same reason as on the layer page: ItemIndex is read after the menu click has
  // been dealt with.
  connect(PopDessin, &QMenu::triggered, this, [this](QAction*) {
    QTimer::singleShot(0, this, [this] { TBBrushStep->setEnabled(EdiDessinMode->ItemIndex() != 4); });
  });

  // Presets: the big radii only where the edit reaches them; the focus goes back.
  for (TSpinEdit2* E : {SERBrush, SERGoutte, SERDoigt, SERAero, SERTampon, SERArt, SELineOpacite, SEFillTolerance,
                        SEFillOpacite, SEBrushTaille, EdiMagicTolerance, SELayerAlpha}) {
    E->OnSelectItem = [this](bool) { ReturnFocus(); };
    if (E->DropDownMenu == PopRadius && E->DropButton()) {
      // Replaces the button's own handler, hence the call of DropButtonClick at the end. An edit
      // limited to 100, such as SERGoutte, hides 150 to 400, while SERBrush with its limit of 400
      // shows them all.
      E->DropButton()->OnClick = [this, E] {
        const bool Small = E->MaxValue <= 100;
        for (QAction* A : PopRadius->actions()) A->setVisible(!Small || A->text().toInt() <= 100);
        E->DropButtonClick();
      };
    }
  }
}

// --- tools ---

QAction* TOutilsForm::DownButton() const { return FToolGroup->checkedAction(); }

bool TOutilsForm::ButtonDown(QAction* Button) const { return Button && Button->isChecked(); }

// An unknown number leads to the selection tool. A disabled target is ignored and the current tool
// stays.
void TOutilsForm::SelectTool(int Number) {
  QAction* Target = BtnSel;
  for (QAction* A : FToolGroup->actions())
    if (A->property("ToolNumber").toInt() == Number) Target = A;
  if (Target->isEnabled()) ToolBtnClick(Target);
}

// The single way into a tool, for clicks and for SelectTool alike. It checks the button, drops a
// stroke that could be continued, opens the page and refreshes the page's contents. The host is
// told after that, and the brush parameters are set up last from the resulting state.
void TOutilsForm::ToolBtnClick(QAction* Button) {
  if (!Button) return;
  Button->setChecked(true);
  ClearStrokeContinuation();
  NbkOptions->setCurrentIndex(Tag(Button));
  EdiDessinMode->setVisible(Button != BtnGomme);
  if (Button == BtnLayer) {
    if (TCommandHost* C = CurrentCommandHost()) C->HideSelection();
    ShowLayerOptions();
  } else if (Button == BtnPinceau1 || Button == BtnGomme) {
    QAction* Tip = FindDownToolButton(TlbDessin, TlbDessin->actions().front());
    // Triggering the chosen tip runs its handler again, which restores the radius edit's state and
    // the brush parameters for this tool. The first tip serves when none is down.
    Tip->trigger();
    Tip->setChecked(true);
  }
  TOutilsHost* H = Host();
  // Evaluated for each tool, so leaving the layer tool also switches the frames off.
  SetShowLayerFrameAll(Button == BtnLayer && H && H->LayerBoundsSetting());
  ReturnFocus();
  if (H) H->RefreshForTool();
  SetupBrushParameters();
}

// Runs the main window's menu item of that name as a click on it would:
// nothing while the item is disabled.
static void RunMainMenuItem(const char* Name) {
  QWidget* Main = DialogOwnerWindow();
  QAction* Item = Main ? Main->findChild<QAction*>(Name) : nullptr;
  if (Item && Item->isEnabled()) Item->trigger();
}

void TOutilsForm::ShapeButtonClick(QAction* Button) {
  const bool Shown = [] {
    TMyImageLayered* D = ActiveImage();
    return D && D->SelectionControl && D->SelectionControl->Visible();
  }();
  if (Button == TB7) return RunMainMenuItem("MenuSelCharger");
  // With a selection on screen the three format buttons act on it through the menu. Without one
  // they go on below and set the shape for the selection to come.
  if (Shown && (Button == TB8 || Button == TB9 || Button == TB11))
    return RunMainMenuItem(Button == TB8 ? "MenuSelAdapter0" : Button == TB9 ? "MenuSelAdapter2" : "MenuSelAdapter3");
  const int Shape = Tag(Button);
  TMyImageLayered* D = ActiveImage();
  if (D) {
    D->SetSelShape(TMyShape(Shape));
    D->MultiLine = Button->property("MultiLine").toBool();
  }
}

void TOutilsForm::UpdateToolAvailability() {
  TMyImageLayered* D = ActiveImage();
  TLayerItem* L = D ? D->GetActiveLayer() : nullptr;
  const bool I = L != nullptr;
  const bool C = I && D->ColorCount > 256;
  const bool E = I && L->Visible && !L->Locked;
  const bool P = I && L->Kind == lkBitmap;
  const bool K = I && !D->Layers.GetItem(0).Image.Transparent();
  const bool X = I && L->Kind == lkText;
  const bool Paint = I && C && E && P && K;
  for (QAction* A : {BtnPipette, BtnScroll, BtnLayer}) A->setEnabled(I);
  for (QAction* A : {BtnLigne, BtnRemplir, BtnPinceau1, BtnPinceau2, BtnGoutte, BtnAero, BtnTampon, BtnDoigt, BtnArt})
    A->setEnabled(Paint);
  // The wand also works on text layers and does not ask for true colour.
  BtnMagic->setEnabled(I && E && (P || X));
  // The eraser has a wider rule than painting: on a 256-colour image whose bottom layer has a
  // transparent colour, C and K are both false, so painting is off but the eraser stays on.
  BtnGomme->setEnabled(I && E && P && (C || !K));
  const bool Pressure = I && K;
  for (QWidget* W : std::initializer_list<QWidget*>{TBDessin, LblDessin, TBDessin2, LblDessin2, CBFade})
    W->setEnabled(Pressure);
  for (QAction* A : TlbSel->actions()) A->setEnabled(I);
  for (TCheckBox* B : {CBContour, CBRemplir}) {
    B->setEnabled(Paint);
    // The tick is removed too, so the option does not come back by itself when the box is enabled
    // again.
    if (!Paint) B->SetChecked(false);
  }
  QAction* Down = DownButton();
  // A tool that has just become unavailable must not stay chosen, so the selection tool, which
  // this method does not disable, takes over.
  if (Down && !Down->isEnabled()) SelectTool(ToolSelection);
  // The layer page shows the active layer's state, which may have changed along with the
  // availability.
  if (ButtonDown(BtnLayer)) ShowLayerOptions();
}

// --- focus and edits ---

void TOutilsForm::ReturnFocus() {
  // While it floats and is active, the palette keeps the keyboard on its colour panel, away from
  // the edits. Docked, hidden or inactive, it gives the focus to the main window.
  if (FDockState == 0 && isVisible() && isActiveWindow())
    PnlCouleur->setFocus();
  else if (TOutilsHost* H = Host())
    H->FocusMainWindow();
}

// Text and spin edits count in either case. Track bars and a combo box with its list open count
// just on request, as they use keys without holding typed text. Null when the focus is outside the
// palette.
QWidget* TOutilsForm::GetFocusedInputControl(bool IncludeTrackBars) {
  QWidget* F = QApplication::focusWidget();
  if (!F || !isAncestorOf(F)) return nullptr;
  if (qobject_cast<TCustomSpinEdit*>(F) || qobject_cast<TEdit*>(F)) return F;
  if (IncludeTrackBars) {
    if (qobject_cast<TTrackBar*>(F)) return F;
    if (auto* Combo = qobject_cast<TComboBox*>(F); Combo && Combo->view() && Combo->view()->isVisible()) return F;
  }
  return nullptr;
}

// Applies half-typed values. Each spin edit is written back, but the result is true just when one
// of the palette's input fields had the focus, which is then given away.
bool TOutilsForm::CommitPendingEdits() {
  TOutilsHost* H = Host();
  if (!isVisible() || (H && !H->AcceptsShortcuts())) return false;
  // Noted before the values are written back and the focus moves, because the web field and the
  // result depend on where the focus was.
  QWidget* Focused = GetFocusedInputControl(false);
  for (TSpinEdit2* E : findChildren<TSpinEdit2*>()) {
    if (E->IsTextEmpty())
      E->SetValue(E->property("DefaultValue").toInt());
    else
      E->SetValue(E->Value());
  }
  if (Focused == EdiHTML) ValidateEdiHTML();
  if (!Focused) return false;
  ReturnFocus();
  return true;
}

// --- colours ---

void TOutilsForm::SetPaletteColor(TColor Color, bool Background) {
  if (Color == clNone) return;  // no picture under the point
  // The background changes its field and its panel and stops there. The R, V, B captions, the web
  // field and the colour edits' default follow the foreground.
  if (Background) {
    FBackColor = Color;
    PnlFond->SetColor(Color);
    return;
  }
  FForeColor = Color;
  PnlCouleur->SetColor(Color);
  SetColorEditDefaultColor(Color);
  LblR->SetCaption(Format("%s = %d", {std::string("R"), int(GetRValue(Color))}));
  LblV->SetCaption(Format("%s = %d", {std::string("V"), int(GetGValue(Color))}));
  LblB->SetCaption(Format("%s = %d", {std::string("B"), int(GetBValue(Color))}));
  EdiHTML->SetText(ColorToHexText(Color, true));
}

void TOutilsForm::ValidateEdiHTML() {
  const TColor C = ColorFromText(EdiHTML->Text(), clNone, true);
  // Unreadable text sets the present foreground again, which also puts its proper code back into
  // the field.
  SetPaletteColor(C == clNone ? FForeColor : C, false);
}

void TOutilsForm::SetSwatchIndex(int Index) {
  // In C++ the remainder of a negative number is negative, so the count is added before the second
  // remainder: -1 becomes the last palette, and the count itself becomes 0.
  FSwatchIndex = ((Index % SwatchPaletteCount) + SwatchPaletteCount) % SwatchPaletteCount;
  DrawSwatchPalette(ImgGrad->Bitmap, FSwatchIndex);
  ImgGrad->update();
}

void TOutilsForm::SwatchPick(TSwatchPicture& Picture, int X, int Y, bool Background) {
  // While no palette has been chosen the index is -1, and palette 0 is the one the constructor
  // drew.
  const int Index = &Picture == ImgGrad ? std::max(FSwatchIndex, 0) : 1;
  const TColor C = SwatchColorAt(Picture.Bitmap, Index, X, Y);
  if (C != clNone) SetPaletteColor(C, Background);
  // The click gave the keyboard to the palette's scroll area: the image keeps
  // its tool keys, as after a tool button.
  ReturnFocus();
}

// --- layer page ---

void TOutilsForm::ShowLayerOptions() {
  // Filling the controls can raise their change handlers. The flag makes LayerOptionChanged return
  // at once, so showing a layer records no undo step and writes nothing back to it.
  FUpdatingLayer = true;
  TMyImageLayered* D = ActiveImage();
  TLayerItem* L = ActiveLayer();
  LblNomCalque->SetCaption(L ? L->GetDisplayName() : "");
  CBLocked->SetChecked(L && L->Locked);
  CBVisible->SetChecked(!L || L->Visible);
  // The menu has 12 items, 0 to 11; a mode outside that range is shown as the nearest one.
  EdiLayerMode->SetItemIndex(L ? std::clamp(int(L->BlendMode), 0, 11) : 0);
  SELayerAlpha->SetValue(L ? L->Opacity : 100);
  // The bottom layer has nothing beneath it to blend with, and neither an adjustment layer nor a
  // hidden or locked one may change its mode here.
  const bool ModeOn = L && D->ActiveIndex > 0 && L->Visible && !L->Locked && L->Kind != lkAdjustment;
  EdiLayerMode->setEnabled(ModeOn);
  LblLayerMode->setEnabled(ModeOn);
  bool AlphaOn = L && !L->Locked && L->Visible;
  // The background's opacity can be set just when it has a mask.
  if (AlphaOn && D->ActiveIndex == 0) AlphaOn = !L->Mask.Empty();
  SELayerAlpha->setEnabled(AlphaOn);
  if (LblLayerAlpha) LblLayerAlpha->setEnabled(AlphaOn);
  FUpdatingLayer = false;
}

// What: 0 opacity, 1 visibility, 2 lock, 3 blend mode.
void TOutilsForm::LayerOptionChanged(int What) {
  if (FUpdatingLayer) return;
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  TLayerItem* L = Ctx ? Ctx->Layer() : nullptr;
  if (!L) return;
  // Choosing the mode already set ends here, without an empty undo step.
  if (What == 3 && EdiLayerMode->ItemIndex() == L->BlendMode) return;
  // Consecutive option changes of one layer are one undo step.
  TOutilsHost* H = Host();
  // Must come before the switch, so that the step can keep the options as they were.
  AddLayerOptionsUndo(*Ctx, H ? H->LayerOptionsName() : "Calque > Options...");
  switch (What) {
    case 0:
      L->Opacity = uint8_t(std::clamp(SELayerAlpha->Value(), 10, 100));
      // A text layer's data holds an opacity of its own, which is kept equal to the layer's.
      if (auto* T = dynamic_cast<TTextData*>(L->LayerData.get())) T->Opacity = L->Opacity;
      break;
    case 1: L->Visible = CBVisible->Checked(); break;
    case 2: L->Locked = CBLocked->Checked(); break;
    case 3: L->BlendMode = EdiLayerMode->ItemIndex(); break;
    default: break;
  }
  TCommandHost* C = CurrentCommandHost();
  // Without a command host the layer is changed all the same; there is just nothing to refresh.
  if (!C) return;
  // Each refresh follows what changed. A lock alters no pixel, so the image is not redrawn for it.
  // An opacity change enables no command, and the status line is renewed for visibility alone. The
  // page is shown again for all but opacity, as the lock and visibility decide which of its
  // controls are enabled.
  if (What != 2) C->InvalidateImage();
  if (What <= 2) C->AfterCommandRefresh();
  if (What >= 1) C->UpdateCommandStates();
  if (What == 1) C->UpdateStatusInfo();
  if (What >= 1) ShowLayerOptions();
}

// --- docking ---

int TOutilsForm::ClientWidthFor(int State) const {
  // Docked in state 1 the bevel adds to the width: 97 + 2 = 99. In the other states it is 97 - 2 =
  // 95.
  return State == 1 ? PaletteClientWidth + BevelWidth : PaletteClientWidth - BevelWidth;
}

void TOutilsForm::DockPalette(int State) {
  // Stands before the early return, so the bevel is right even when the state does not change.
  BvlOutils->setVisible(State != 0);
  if (State == FDockState) return;
  // Read before hide(), since the palette is shown again at the end just when it was visible. The
  // window flags change while it is hidden.
  const bool WasVisible = isVisible();
  hide();
  TOutilsHost* H = Host();
  if (State != 0) {
    setWindowOpacity(1.0);
    setWindowFlags(Qt::Widget);
  } else {
    setParent(nullptr, Qt::Tool);
    setWindowOpacity(DialogAlphaBlend ? DialogAlphaValue / 255.0 : 1.0);
    SetClientSize(PaletteClientWidth, FloatingClientHeight(FScreenHeight));
  }
  FDockState = State;
  if (H) H->PlaceToolPalette(this, State, BevelWidth);
  // Docked, the palette keeps its width whatever room the edge offers.
  setMinimumWidth(0);
  // Lifts the fixed width of an earlier docking, which would otherwise hold the palette at the
  // former state's width when the size is set below.
  setMaximumWidth(QWIDGETSIZE_MAX);
  SetClientSize(ClientWidthFor(State), Unscaled(this, height()));
  if (State != 0) setFixedWidth(width());
  if (State == 1) {
    // In state 1 the bevel stands at the right, from x = 97, in the extra 2 pixels. In the other
    // states it lies along the left edge.
    SetBounds(BvlOutils, PaletteClientWidth, 0, BevelWidth, Unscaled(this, height()));
  } else {
    SetBounds(BvlOutils, 0, 0, BevelWidth, Unscaled(this, height()));
  }
  if (WasVisible) {
    show();
    // The image windows are fitted after show(), when the palette takes its place again.
    if (H) H->RefitImageWindows();
  }
}

// --- predicates ---

bool TOutilsForm::NoToolDialog() {
  TOutilsHost* H = Host();
  // Without a host no tool dialog can be reported, so the tools count as usable.
  return !H || !H->ToolDialogActive();
}

bool TOutilsForm::CtrlHeld() const { return QGuiApplication::keyboardModifiers() & Qt::ControlModifier; }

bool TOutilsForm::IsSelectToolActive() {
  TOutilsHost* H = Host();
  // A tool dialog that is not picking colours turns the mouse into the selection tool, whichever
  // button is down.
  return ButtonDown(BtnSel) || (H && H->ToolDialogActive() && !H->ColorPickingDialogAttached());
}
bool TOutilsForm::IsMagicWandActive() { return NoToolDialog() && ButtonDown(BtnMagic); }
bool TOutilsForm::IsPipetteActive() {
  TOutilsHost* H = Host();
  if (ButtonDown(BtnPipette) || (H && H->ColorPickingDialogAttached())) return true;
  // Ctrl turns the brush, line, fill and airbrush tools into the pipette for as long as it is
  // held, but not in the middle of a stroke. The clone tool is left out because Ctrl sets its
  // origin.
  return NoToolDialog() && CtrlHeld() && !IsPaintStrokeRunning() &&
         (IsBrushToolActive() || ButtonDown(BtnLigne) || ButtonDown(BtnRemplir) || ButtonDown(BtnAero));
}
bool TOutilsForm::IsScrollToolActive() {
  if (!NoToolDialog()) return false;
  if (ButtonDown(BtnScroll)) return true;
  // The space bar lends the scroll tool to the painting and fill tools; during a stroke it is
  // ignored, so the stroke is not cut short.
  return FSpaceHeld && !IsPaintStrokeRunning() && (IsPaintingToolActive() || ButtonDown(BtnRemplir));
}
bool TOutilsForm::IsLineToolActive() { return NoToolDialog() && ButtonDown(BtnLigne); }
bool TOutilsForm::IsFillToolActive() { return NoToolDialog() && ButtonDown(BtnRemplir); }
bool TOutilsForm::IsBlurToolActive() { return NoToolDialog() && ButtonDown(BtnGoutte); }
bool TOutilsForm::IsAirbrushToolActive() { return NoToolDialog() && ButtonDown(BtnAero); }
bool TOutilsForm::IsFingerToolActive() { return NoToolDialog() && ButtonDown(BtnDoigt); }
bool TOutilsForm::IsArtBrushActive() { return NoToolDialog() && ButtonDown(BtnArt); }
bool TOutilsForm::IsLayerToolActive() { return NoToolDialog() && ButtonDown(BtnLayer); }
bool TOutilsForm::IsBrushToolActive() {
  return NoToolDialog() && (ButtonDown(BtnPinceau1) || ButtonDown(BtnPinceau2) || ButtonDown(BtnGomme));
}
// One button serves three modes that exclude each other: plain cloning, pattern cloning, and with
// Ctrl the choice of the origin. With the pattern box ticked and Ctrl held, none of the three
// applies.
bool TOutilsForm::IsCloneToolActive() {
  return NoToolDialog() && ButtonDown(BtnTampon) && !CBTamponMotif->Checked() && !CtrlHeld();
}
bool TOutilsForm::IsPatternCloneActive() {
  return NoToolDialog() && ButtonDown(BtnTampon) && CBTamponMotif->Checked() && !CtrlHeld();
}
bool TOutilsForm::IsCloneOriginPick() {
  return NoToolDialog() && ButtonDown(BtnTampon) && !CBTamponMotif->Checked() && CtrlHeld();
}
bool TOutilsForm::IsPaintingToolActive() {
  return IsBrushToolActive() || IsBlurToolActive() || IsAirbrushToolActive() || IsCloneToolActive() ||
         IsPatternCloneActive() || IsArtBrushActive() || IsFingerToolActive();
}
bool TOutilsForm::IsShapeStrokeActive() {
  // The boxes must be enabled as well as ticked.
  return IsSelectToolActive() && ((CBContour->Checked() && CBContour->isEnabled()) ||
                                  (CBRemplir->Checked() && CBRemplir->isEnabled()));
}

void TOutilsForm::DrawLine(const TRect& R) {
  // The leading :: reaches the free function; without it the name would find this method. The same
  // holds for the two methods below.
  if (auto Ctx = ActiveEditContext()) ::DrawLine(*this, *Ctx, R);
}

void TOutilsForm::StrokeFillShape() {
  if (auto Ctx = ActiveEditContext()) ::StrokeFillShape(*this, *Ctx);
}

void TOutilsForm::InvertWandSelection() {
  if (auto Ctx = ActiveEditContext()) ::InvertWandSelection(*this, *Ctx);
}

// --- the image windows' mouse ---

bool TOutilsForm::IsToolPaletteAvailable() {
  TOutilsHost* H = Host();
  return !(H && H->IsTerminating()) && isVisible();
}

bool TOutilsForm::IsPaintStrokeActive() { return IsPaintStrokeRunning(); }

bool TOutilsForm::IsToolActive(TToolNumber Tool) {
  switch (Tool) {
    case ToolPipette: return IsPipetteActive();
    case ToolScroll: return IsScrollToolActive();
    case ToolMagic: return IsMagicWandActive();
    case ToolRemplir: return IsFillToolActive();
    // One number stands for both brushes and the eraser, as IsBrushToolActive accepts all three
    // buttons.
    case ToolPinceau1: return IsBrushToolActive();
    case ToolGoutte: return IsBlurToolActive();
    case ToolDoigt: return IsFingerToolActive();
    case ToolAero: return IsAirbrushToolActive();
    case ToolCloneOriginPick: return IsCloneOriginPick();
    case ToolTampon: return IsCloneToolActive();
    case ToolPatternClone: return IsPatternCloneActive();
    case ToolArt: return IsArtBrushActive();
    default: return false;  // retouch, deform and nozzle are not offered
  }
}

int TOutilsForm::ScrollStepSize() const {
  return ScrollStep(RBScrollFluide->Checked() ? 0 : RBScrollSacade->Checked() ? 2 : 1);
}

void TOutilsForm::ToolMouseDown(TToolNumber Tool, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Scrolling needs no tool handler and works directly on the document.
  if (Tool == ToolScroll) {
    if (TMyImageLayered* D = ActiveImage()) ScrollMouseDown(*D, ScrollStepSize(), X, Y);
    return;
  }
  TToolHandler* Handler = FindToolHandler(Tool);
  if (!Handler) return;
  // Noted before the handler runs, so the timer starts just for the press that begins the airbrush
  // stroke. A second button pressed during that stroke does not start it anew.
  const bool Running = IsPaintStrokeRunning();
  FRepeatShift = Shift;
  Handler->MouseDown(Button, Shift, X, Y);
  if (Tool == ToolAero && !Running && IsPaintStrokeRunning()) {
    FRepeatTool = Tool;
    FRepeatCalls = 0;
    AutoRepeat->start(AutoRepeatInterval(0));
  }
}

void TOutilsForm::ToolMouseMove(TToolNumber Tool, TShiftState Shift, int X, int Y) {
  if (Tool == ToolScroll) {
    if (TMyImageLayered* D = ActiveImage()) ScrollMouseMove(*D, ScrollStepSize(), X, Y);
    return;
  }
  FRepeatShift = Shift;
  if (TToolHandler* Handler = FindToolHandler(Tool)) Handler->MouseMove(Shift, X, Y);
}

void TOutilsForm::ToolMouseUp(TToolNumber Tool, TShiftState Shift) {
  if (Tool == ToolScroll) {
    // Without a scroll under way the release is ignored.
    if (StrokeState.Scroll)
      if (TMyImageLayered* D = ActiveImage()) ScrollMouseUp(*D);
    return;
  }
  // The timer stops before the handler ends the stroke, so no tick can reach a finished one.
  if (Tool == FRepeatTool) AutoRepeat->stop();
  if (TToolHandler* Handler = FindToolHandler(Tool)) Handler->MouseUp(Shift);
}

void TOutilsForm::AutoRepeatTick() {
  // With no button held the tick does nothing, which covers a release that has not been reported
  // here.
  if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton))) return;
  ++FRepeatCalls;
  TNewImgForm* W = CurrentImageWindow();
  TToolHandler* Handler = FindToolHandler(FRepeatTool);
  if (!W || !Handler) return;
  const QPoint P = W->ViewWidget().viewport()->mapFromGlobal(QCursor::pos());
  // Outside the visible image the airbrush pauses. The tick has already been counted, but the
  // interval is not changed until the pointer is back.
  if (!W->Image().PtInVisibleImage(TPoint(P.x(), P.y()))) return;
  // A tick has no event of its own: the keys of the last one that reached the tool.
  Handler->MouseMove(FRepeatShift, P.x(), P.y());
  AutoRepeat->setInterval(AutoRepeatInterval(FRepeatCalls));
}

// --- show, hide, remembered values ---

void TOutilsForm::ShowDocked(int State) {
  DockPalette(State);
  show();
}

void TOutilsForm::ClosePalette() {
  // Tells DoHide that this is a close and not the user hiding the palette, so the shown flag and
  // the current tool are kept.
  FClosing = true;
  hide();
}

void TOutilsForm::SetSkinColours(TColor Panel, TColor Bevel) {
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(Panel));
  setPalette(P);
  for (TMyBevel* B : findChildren<TMyBevel*>()) B->SetDrawColor(Bevel);
  update();
}

QPoint TOutilsForm::FloatingPlace() const {
  QWidget* Main = DialogOwnerWindow();
  if (!Main) return pos();
  // Client area: below the menu bar; the tool panel, when the main window
  // has one, else whatever stands above its central area.
  int ClientTop = 0, PanelHeight = 0;
  if (auto* MW = qobject_cast<QMainWindow*>(Main)) {
    if (QWidget* Menu = MW->menuWidget(); Menu && Menu->isVisible()) ClientTop = Menu->geometry().bottom() + 1;
    // The height of what lies between the menu bar and the central area; negative results become
    // 0.
    if (QWidget* Central = MW->centralWidget()) PanelHeight = std::max(0, Central->geometry().top() - ClientTop);
  }
  if (auto* Panel = Main->findChild<QWidget*>("PnlOutils"); Panel && Panel->isVisible()) PanelHeight = Panel->height();
  // Vista or later: four pixels of frame more.
  const int Gap = Scaled(this, 4 * 1 + 2);
  const QPoint Origin = Main->mapToGlobal(QPoint(0, 0));
  // The palette goes to the top right corner. With the main window at x = 100 and 1000 wide, a
  // palette 97 wide and a gap of 6, the left edge is 100 + 1000 - 97 - 6 = 997.
  return {Origin.x() + Main->width() - width() - Gap, Origin.y() + ClientTop + PanelHeight + Gap};
}

void TOutilsForm::DoShow() {
  // Remembered values, read below, may move it again.
  if (FDockState == 0 && isWindow()) move(FloatingPlace());
  TMainDialogForm::DoShow();
  FShown = true;
  QFont F = LblNomCalque->font();
  F.setUnderline(true);
  LblNomCalque->setFont(F);
  // Taken after the base class has run, so that a remembered line width is the one that counts.
  SelectionLineWidth = SELineWidth->Value();
  ShapeLineWidth = SELineWidth->Value();
  UpdateToolAvailability();
}

void TOutilsForm::DoHide() {
  ReleaseStrokeSelection();
  TOutilsHost* H = Host();
  // Hidden during normal work, the palette falls back to the selection tool, so no tool stays
  // active without its button in sight.
  if (!FClosing && !(H && H->IsTerminating())) {
    FShown = false;
    SelectTool(ToolSelection);
  }
  TMainDialogForm::DoHide();
}

void TOutilsForm::AfterShow() {
  if (FSwatchIndex < 0) SetSwatchIndex(0);
  SelectionLineWidth = SELineWidth->Value();
  ShapeLineWidth = SELineWidth->Value();
  // Remembered values do not pass through the click handlers that keep the arrows exclusive, so a
  // pair of ticks is reduced to one here.
  if (CBFleche1->Checked() && CBFleche2->Checked()) CBFleche2->SetChecked(false);
  TBBrushStep->setEnabled(EdiDessinMode->ItemIndex() != 4);
  // An empty list means that no remembered brush set has filled it, so the default set is loaded.
  if (CBBrush->count() == 0) ResetBrushes();
}

void TOutilsForm::IncludeControl(QWidget* Control, bool& Include) {
  // These are not saved like the other controls. The layer options belong to the layer, the web
  // field repeats the foreground saved as value 0, the pattern boxes depend on a pattern being
  // loaded, and the brush is part of value 4.
  for (QWidget* W : std::initializer_list<QWidget*>{SELayerAlpha, CBVisible, CBLocked, EdiLayerMode, EdiHTML,
                                                    CBMotifRemplir, CBTamponMotif, CBBrush})
    if (Control == W) Include = false;
}

void TOutilsForm::GetExtraParam(int Index, std::string& Value) {
  switch (Index) {
    case 0: Value = ColorToHexText(FForeColor, true); break;
    case 1: Value = ColorToHexText(FBackColor, true); break;
    case 2: Value = std::to_string(std::max(FSwatchIndex, 0)); break;
    case 3: Value = FBrushSet; break;
    case 4:
      // Two flip digits followed by the brush index: a horizontal flip alone with brush 7 gives
      // "107". SetExtraParam reads the same layout, so both must change together.
      Value = std::to_string(Tag(TBSymHorz)) + std::to_string(Tag(TBSymVert)) +
              std::to_string(std::max(CBBrush->currentIndex(), 0));
      break;
    case 5: {
      QAction* Tip = FindDownToolButton(TlbDessin, TlbDessin->actions().front());
      Value = std::to_string(Tip->property("ImageIndex").toInt());
      break;
    }
    default: Value.clear();
  }
}

void TOutilsForm::SetExtraParam(int Index, const std::string& Value) {
  switch (Index) {
    case 0:
    case 1: {
      const TColor C = ColorFromText(Value, clNone, true);
      if (C != clNone) SetPaletteColor(C, Index == 1);
      break;
    }
    case 2: {
      const int I = StrToIntDef(Value, 0);
      // A number outside the range falls back to palette 0 instead of being wrapped.
      SetSwatchIndex(I >= 0 && I < SwatchPaletteCount ? I : 0);
      break;
    }
    case 3: ResetBrushes(Value); break;
    case 4: {
      // Takes at most two digits after the flips: "0112" means brush 12 with the vertical flip.
      // The index is checked against the list, which value 3 fills, so value 3 has to be restored
      // first.
      const int I = Value.size() > 2 ? StrToIntDef(Value.substr(2, 2), 0) : 0;
      if (I >= 0 && I < CBBrush->count()) CBBrush->setCurrentIndex(I);
      if (!Value.empty() && Value[0] == '1') FlipBrush(true);
      if (Value.size() > 1 && Value[1] == '1') FlipBrush(false);
      break;
    }
    case 5: {
      QAction* Tip = FindToolButtonByImage(TlbDessin, StrToIntDef(Value, -1), TlbDessin->actions().front());
      Tip->setChecked(true);
      // setChecked does not raise triggered, so the tip handler has not run and the radius edit's
      // state is set here by the same limit of 9.
      SERBrush->setEnabled(Tip->property("ImageIndex").toInt() >= 9);
      break;
    }
    default: break;
  }
}

bool TOutilsForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type T = Event->type();
  // The floating palette, once activated, hands the focus on; left, it
  // applies what was typed into it.
  if (Watched == this && FDockState == 0) {
    if (T == QEvent::WindowActivate) ReturnFocus();
    if (T == QEvent::WindowDeactivate) CommitPendingEdits();
  }
  // Auto-repeat is ignored, because a held key also sends releases in between, which would make
  // FSpaceHeld flicker.
  if ((T == QEvent::KeyPress || T == QEvent::KeyRelease) && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space &&
      !static_cast<QKeyEvent*>(Event)->isAutoRepeat())
    FSpaceHeld = T == QEvent::KeyPress;
  if (T == QEvent::MouseButtonPress && (Watched == PnlCouleur || Watched == PnlFond)) {
    const bool Background = Watched == PnlFond;
    // The dialog starts from the present colour of the panel clicked and changes C; the palette
    // takes it over just when the dialog is confirmed.
    TColor C = GetPaletteColor(Background);
    if (TOutilsHost* H = Host(); H && H->ExecuteColorDialog(C)) SetPaletteColor(C, Background);
    // The click ends here whether or not a colour was chosen, so the panel does not handle it as
    // well.
    return true;
  }
  return TMainDialogForm::eventFilter(Watched, Event);
}

int TOutilsForm::VertScrollRange() const {
  // Both heights are compared in designed pixels. The result is the full content height when it
  // does not fit, and 0 when no scrolling is needed.
  const int Client = Unscaled(this, FScroll->viewport()->height());
  return Unscaled(this, FContent->height()) > Client ? Unscaled(this, FContent->height()) : 0;
}
