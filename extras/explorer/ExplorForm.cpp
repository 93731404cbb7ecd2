/*
 * Shows a strip of image thumbnails under the image windows and runs commands on the selected
 * file. A scan walks a folder, submits its files to a prefetch object and takes the results back
 * in walk order. The scan handles window messages between thumbnails, so a stop, a second scan
 * request or the widget's destruction can arrive in the middle of it, and the code after such a
 * point checks for that. The popup menu's actions hold shared state: buttons, layout, scan and
 * settings find them by object name, so the menu must be built before the rest.
 */
#include "extras/explorer/ExplorForm.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "document/EditContext.h"
#include "document/PatternFiles.h"
#include "document/ui/NewImgForm.h"
#include "extras/properties/PropForm.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/MaskDialogs.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/hub/PicturePreview.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/raw/RawImage.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/Thumbnails24.h"
#include "shell/FileOperations.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/MainRules.h"
#include "shell/MenuTranslation.h"
#include "shell/SelDir.h"
#include "tools/LayerMenu.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MenuDrawing.h"
#include "widgets/MyMsgDlg.h"

namespace {

constexpr int ThumbSize = 64;
constexpr int PacingCount = 7;
constexpr int PacingSleepMs = 33;
constexpr const char* Section = "Explorer";
// Default handed to the settings reader, so a missing key can be told from a stored value.
constexpr const char* Sentinel = "ERR!";

// Both pointers become null when their widget is destroyed, so a later request creates a new one
// instead of using a dead object.
QPointer<TExplorForm> Explorer;
QPointer<TPropForm> PropDialog;

// The three badges: EXIF blue, IPTC green, comment orange, each a framed tag
// whose corners stay transparent.
void DrawBadge(TBitmap& B, int Left, TColor Fill) {
  const TColor Frame = 0x202020;
  for (int y = 0; y < BadgeHeight; ++y) {
    const int Y = 1 + y;
    // Pixels outside the bitmap are dropped, so a badge may overhang a small thumbnail without
    // writing past its rows.
    if (Y < 0 || Y >= B.Height()) continue;
    uint8_t* Row = B.ScanLine(Y);
    for (int x = 0; x < BadgeWidth; ++x) {
      const int X = Left + x;
      if (X < 0 || X >= B.Width()) continue;
      const bool Corner = (x == 0 || x == BadgeWidth - 1) && (y == 0 || y == BadgeHeight - 1);
      if (Corner) continue;
      const bool Edge = x == 0 || y == 0 || x == BadgeWidth - 1 || y == BadgeHeight - 1;
      const TColor C = Edge ? Frame : Fill;
      // TColor keeps blue in its high byte and red in its low one, and the row stores blue first.
      // The EXIF fill 0xE08030 is thus written as E0, 80, 30. Three bytes are written per pixel,
      // so the bitmap must be 24-bit.
      Row[X * 3] = uint8_t(C >> 16);
      Row[X * 3 + 1] = uint8_t(C >> 8);
      Row[X * 3 + 2] = uint8_t(C);
    }
  }
}

// An empty prefix matches nothing, so an unset folder never counts as containing a file. The size
// test comes before the cut, and both sides are upper-cased for the comparison.
bool StartsWithNoCase(const std::string& Text, const std::string& Prefix) {
  return !Prefix.empty() && Text.size() >= Prefix.size() &&
         AnsiUpperCase(Text.substr(0, Prefix.size())) == AnsiUpperCase(Prefix);
}

QIcon Glyph(QWidget* W, const char* Theme, QStyle::StandardPixmap Fallback) {
  return QIcon::fromTheme(QString::fromLatin1(Theme), W->style()->standardIcon(Fallback));
}

std::string FileDateText(int64_t Seconds) {
  // A negative time gives an empty text rather than a date before 1970.
  if (Seconds < 0) return "";
  const std::string& Fmt = UiTextTable.GetTrFmtFileDate;
  return StdStr(QLocale::system().toString(QDateTime::fromSecsSinceEpoch(Seconds),
                                            QStr(Fmt.empty() ? SystemFileDateFormat() : Fmt)));
}

// With the advanced display option the selected item is drawn here: its
// thumbnail in a 60 x 60 box on the list's colour with an orange frame,
// 2 pixels in from its place, and its caption in blue.
class TSelectedItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Unselected items keep the stock drawing; only the selected one is composed by hand below.
    if (!(Option.state & QStyle::State_Selected)) return QStyledItemDelegate::paint(P, Option, Index);
    QStyleOptionViewItem O = Option;
    // Fills O with the item's own icon and text; Option alone does not carry them.
    initStyleOption(&O, Index);
    const QWidget* W = Option.widget;
    QStyle* S = W ? W->style() : QApplication::style();
    const QRect IconR = S->subElementRect(QStyle::SE_ItemViewItemDecoration, &O, W);
    const QRect TextR = S->subElementRect(QStyle::SE_ItemViewItemText, &O, W);
    const QColor List = Option.palette.color(QPalette::Base);
    P->save();
    P->fillRect(Option.rect, List);
    const int Box = ThumbSize - 4;
    QPixmap Framed(Box, Box);
    Framed.fill(List);
    {
      // The inner block ends this painter before the pixmap is drawn with P; a pixmap must not be
      // used while a painter is still active on it.
      QPainter F(&Framed);
      F.drawPixmap(0, 1, O.icon.pixmap(ThumbSize, ThumbSize));
      F.setPen(QPen(ToQColor(0x0099FF), 2));
      F.setBrush(Qt::NoBrush);
      // The pen is 2 wide and centred on the rectangle's edge. With Box 60 the rectangle runs from
      // 1 to 59, so the stroke covers 0 to 60 and fills the border exactly.
      F.drawRect(QRectF(1, 1, Box - 2, Box - 2));
    }
    P->drawPixmap(IconR.topLeft() + QPoint(2, 2), Framed);
    P->setPen(ToQColor(0xDE3C12));
    P->drawText(TextR, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, O.text);
    P->restore();
  }
};

}  // namespace

// The thumbnails of the JPEG files the walk found, decoded at reduced size
// and framed by worker threads a few files ahead of the list; the other
// formats go through the hub on the interface thread, as its shared state
// asks. Results are taken in the walk's order.
class TThumbnailPrefetch {
 public:
  // A worker fills Ok, Thumbnail, Width and Height first and sets Done last, under the mutex. The
  // interface thread reads them only after Take has seen Done, so those fields need no lock of
  // their own. Jobs that are not threaded never set Done.
  struct TJob {
    std::string FileName;
    bool Threaded = false;
    bool Done = false;
    bool Ok = false;
    TBitmap Thumbnail;
    int32_t Width = 0, Height = 0;
  };

  TThumbnailPrefetch(TColor Background, int Threads) : FBackground(Background) {
    for (int i = 0; i < Threads; ++i) FWorkers.emplace_back([this] { Work(); });
  }
  // Workers finish the file they are decoding and then leave; jobs still waiting in FTodo are
  // abandoned. Joining here keeps the mutex and the conditions alive until the last worker is out.
  ~TThumbnailPrefetch() {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& T : FWorkers) T.join();
  }
  TThumbnailPrefetch(const TThumbnailPrefetch&) = delete;
  TThumbnailPrefetch& operator=(const TThumbnailPrefetch&) = delete;

  // Counts jobs not taken yet, finished or not. FQueue is read without a lock, so this belongs to
  // the interface thread, like Submit and Take.
  size_t Pending() const { return FQueue.size(); }
  void Submit(const std::string& FileName, bool Threaded) {
    auto J = std::make_shared<TJob>();
    J->FileName = FileName;
    // Without workers nobody would ever set Done and Take would wait forever, so such a job falls
    // back to the interface thread.
    J->Threaded = Threaded && !FWorkers.empty();
    // FQueue keeps the order of results, while FTodo only feeds the workers. Both share the same
    // job, which lives until its last holder lets go.
    FQueue.push_back(J);
    if (!J->Threaded) return;
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FTodo.push_back(J);
    }
    FWake.notify_one();
  }
  // The oldest job, once a worker finished it (an interface-thread job as it is).
  std::shared_ptr<TJob> Take() {
    std::shared_ptr<TJob> J = FQueue.front();
    FQueue.pop_front();
    if (J->Threaded) {
      std::unique_lock<std::mutex> Lock(FMutex);
      FDone.wait(Lock, [&] { return J->Done; });
    }
    return J;
  }
  // The framed 64 x 64 thumbnail of a decoded picture.
  static TBitmap Frame(TBitmap Source, TColor Background) {
    FlattenTransparency(Source, Background);
    TBitmap Thumb(ThumbSize, ThumbSize, pf24bit);
    TRect Inner;
    DrawFramedThumbnail(Source, Thumb, clWhite, 2, 4, Background, Inner);
    return Thumb;
  }

 private:
  void Work() {
    for (;;) {
      std::shared_ptr<TJob> J;
      {
        std::unique_lock<std::mutex> Lock(FMutex);
        // The condition is tested again after each wake, so a spurious wake or a job already taken
        // by another worker sends this one back to waiting.
        FWake.wait(Lock, [&] { return FStop || !FTodo.empty(); });
        // The stop is tested before the queue, so the destructor does not wait for the remaining
        // jobs.
        if (FStop) return;
        J = FTodo.front();
        FTodo.pop_front();
      }
      // Decoding runs outside the lock, so several workers can decode at once. An exception must
      // not leave the thread function, as that would end the program.
      try {
        TJpegImage2 Jpeg;
        // Set before loading, because it governs how the file is decoded.
        Jpeg.PreviewMode = true;
        Jpeg.LoadFromFile(J->FileName);
        TBitmap Picture;
        Jpeg.AssignTo(Picture);
        if (!Picture.Empty()) {
          J->Thumbnail = Frame(std::move(Picture), FBackground);
          // The dimensions come from the decoder and not from Picture, which may be smaller in
          // preview mode.
          J->Width = Jpeg.SourceWidth();
          J->Height = Jpeg.SourceHeight();
          J->Ok = true;
        }
      } catch (...) {
        // An unreadable file is skipped.
      }
      {
        std::lock_guard<std::mutex> Lock(FMutex);
        // Reached after a failure too, with Ok still false; otherwise Take would wait forever for
        // an unreadable file.
        J->Done = true;
      }
      FDone.notify_all();
    }
  }

  TColor FBackground;
  std::deque<std::shared_ptr<TJob>> FQueue;  // interface thread only
  std::deque<std::shared_ptr<TJob>> FTodo;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  bool FStop = false;
  std::vector<std::thread> FWorkers;
};

// Up to 11 characters the name stays whole: "holiday.jpg" has exactly 11. "holidays.jpg" has 12
// and loses its extension. "summerholiday.jpg" is still 13 long without it and becomes
// "summerholi...".
std::string ShortName(const std::string& FileName) {
  std::string Name = ExtractFileName(FileName);
  // Lengths in characters, not bytes.
  const auto Length = [](const std::string& S) { return QStr(S).size(); };
  if (Length(Name) > 11) Name = ChangeFileExt(Name, "");
  if (Length(Name) > 11) Name = StdStr(QStr(Name).left(10)) + "...";
  return Name;
}

void DrawBadges(TBitmap& Thumbnail, bool Exif, bool Iptc, bool Comment) {
  // Badges are packed from the left with one pixel between them. An absent one takes no room, so a
  // lone comment badge also starts at column 3.
  int X = 3;
  for (const auto& [On, Fill] : {std::pair{Exif, TColor(0xE08030)}, std::pair{Iptc, TColor(0x30B040)},
                                 std::pair{Comment, TColor(0x20A0F0)}}) {
    if (!On) continue;
    DrawBadge(Thumbnail, X, Fill);
    X += BadgeWidth + 1;
  }
}

TExplorForm* CurrentExplorer() { return Explorer.data(); }

TExplorForm* CreateExplorer(TMainForm& Main) {
  // Creates the explorer once and hands out the same one afterwards, unless it was destroyed in
  // between.
  if (!Explorer) {
    Explorer = new TExplorForm(Main);
    InstallExplorerLink(Explorer.data());
  }
  return Explorer.data();
}

TExplorForm::TExplorForm(TMainForm& Main) : QWidget(nullptr), FMain(Main) {
  setObjectName("ExploreForm");
  setWindowTitle(QStr("Explorateur d'images"));
  setAutoFillBackground(true);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  BvlExplore = new QFrame(this);
  BvlExplore->setObjectName("BvlExplore");
  BvlExplore->setFrameShape(QFrame::HLine);
  BvlExplore->setFrameShadow(QFrame::Sunken);
  BvlExplore->setFixedHeight(2);
  Column->addWidget(BvlExplore);
  auto* PnlFond = new QWidget(this);
  PnlFond->setObjectName("PnlFond");
  auto* Row = new QHBoxLayout(PnlFond);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(0);
  PnlBtn = new QWidget(PnlFond);
  PnlBtn->setObjectName("PnlBtn");
  FButtons = new QGridLayout(PnlBtn);
  FButtons->setContentsMargins(2, 2, 2, 2);
  FButtons->setSpacing(0);
  FButtons->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Row->addWidget(PnlBtn);
  ListView = new QListWidget(PnlFond);
  ListView->setObjectName("ListView");
  ListView->setViewMode(QListView::IconMode);
  ListView->setFlow(QListView::TopToBottom);
  ListView->setWrapping(true);
  ListView->setWordWrap(false);
  ListView->setMovement(QListView::Static);
  ListView->setResizeMode(QListView::Adjust);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setDragEnabled(false);
  ListView->setIconSize(QSize(ThumbSize, ThumbSize));
  ListView->setGridSize(QSize(Scaled(this, 84), Scaled(this, 88)));
  ListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse events go to the viewport, not to the list itself, so the drag handling in eventFilter
  // has to watch the viewport.
  ListView->viewport()->installEventFilter(this);
  if (FMain.MainSettings().AdvancedDisplay) ListView->setItemDelegate(new TSelectedItemDelegate(ListView));
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { FPopLst->popup(ListView->viewport()->mapToGlobal(P)); });
  connect(ListView, &QListWidget::itemActivated, this, [this] { DefaultAction(false); });
  Row->addWidget(ListView, 1);
  Column->addWidget(PnlFond, 1);

  // The order matters from here on. The toolbar looks up menu actions, ReadSettings checks them,
  // and ApplyLayout needs the buttons, the restored Multiline state and the folder flags together.
  BuildMenu();
  BuildToolbar();
  TranslateExplorerMenus(FPopLst.get());
  BuildExplorerButtonHints(FPopLst.get());
  if (FMain.MainSettings().XPMenu) InstallPopupMenuDrawing(FPopLst.get());
  SetCustomFilter(false);
  ComputeFolderFlags();
  ReadSettings();
  ApplyLayout();
  // Lets eventFilter see the main window's Close event, where a scan is stopped and the settings
  // are written.
  FMain.installEventFilter(this);

  // Docked under the image windows' area, in the main window's client column.
  if (QWidget* Client = FMain.centralWidget())
    if (auto* Layout = qobject_cast<QBoxLayout*>(Client->layout())) {
      setParent(Client);
      Layout->addWidget(this);
    }
  // An explicit hide keeps the strip from appearing together with its parent; it stays away until
  // it is shown on purpose.
  hide();
}

TExplorForm::~TExplorForm() {
  // The link is withdrawn first, so the main window no longer calls into a half-destroyed
  // explorer. A link that points to another object is left in place.
  if (CurrentExplorerLink() == this) InstallExplorerLink(nullptr);
  FStopRequested = true;
  ClearList();
}

// Searches the submenus too, and also finds the toolbar's actions, which have the popup menu as
// parent. An unknown name gives null, and the callers use the result untested, so a renamed action
// must be renamed in BuildMenu, ButtonRows and the handlers together.
QAction* TExplorForm::Action(const char* Name) const {
  return FPopLst->findChild<QAction*>(QString::fromLatin1(Name));
}

// The cast relies on AddThumbnailItem, which puts TExplorItem objects in the list; a plain list
// item would break it.
TExplorItem* TExplorForm::Item(int Row) const { return static_cast<TExplorItem*>(ListView->item(Row)); }

TExplorItem* TExplorForm::SelectedItem() const {
  const QList<QListWidgetItem*> S = ListView->selectedItems();
  return S.isEmpty() ? nullptr : static_cast<TExplorItem*>(S.front());
}

// Empty when nothing is selected; the menu handlers take that as nothing to do.
std::string TExplorForm::SelectedFile() const {
  const TExplorItem* I = SelectedItem();
  return I ? I->Data.FileName : std::string();
}

TPropForm* TExplorForm::PropertiesDialog() const { return PropDialog.data(); }

// Each action gets an object name, which Action and the translation rely on; the captions here are
// only the starting texts. Submenus name their menuAction, so a whole submenu can be enabled
// through Action as well.
void TExplorForm::BuildMenu() {
  FPopLst = std::make_unique<QMenu>();
  FPopLst->setObjectName("PopLst");
  QMenu* P = FPopLst.get();
  const auto Add = [](QMenu* Menu, const char* Name, const char* Caption, std::function<void()> Run = {}) {
    QAction* A = Menu->addAction(QStr(Caption));
    A->setObjectName(Name);
    if (Run) QObject::connect(A, &QAction::triggered, Menu, std::move(Run));
    return A;
  };
  const auto Sub = [](QMenu* Menu, const char* Name, const char* Caption) {
    QMenu* S = Menu->addMenu(QStr(Caption));
    S->menuAction()->setObjectName(Name);
    return S;
  };
  const TDataFolders& F = FMain.DataFolders();
  QMenu* Explore = Sub(P, "MenuExplorer", "Explorer");
  connect(Explore, &QMenu::aboutToShow, this, [this] { ExplorerSubmenuOpening(); });
  Add(Explore, "MenuExploreDir", "Un dossier...", [this] { ScanFolder("", ""); });
  Add(Explore, "MenuExploreImage", "Le dossier de l'image en cours",
      [this] { ScanFolder(ExtractFilePath(FMain.GetActiveFileName()), ""); });
  Add(Explore, "MenuExploreOuvrir", "Le dossier d'ouverture", [this] { ExploreFolderCommand(0, "", false); });
  Add(Explore, "MenuExploreSave", "Le dossier d'enregistrement", [this] { ExploreFolderCommand(1, "", false); });
  Add(Explore, "MenuExploreSel", "Le dossier des sélections", [this, &F] { ExploreFolderCommand(2, F.Selections, true); });
  Add(Explore, "MenuExploreMasque", "Le dossier des masques", [this, &F] { ExploreFolderCommand(3, F.Masks, true); });
  Add(Explore, "MenuExploreMotif", "Le dossier des motifs", [this, &F] { ExploreFolderCommand(4, F.Patterns, true); });
  Add(Explore, "MenuExploreTexture", "Le dossier des textures",
      [this, &F] { ExploreFolderCommand(5, F.Textures, true); });
  QMenu* Image = Sub(P, "MenuImage", "Image");
  Add(Image, "MenuRename", "Renommer l'image...", [this] { FileOperation(ifoRename, "MenuRename"); });
  Add(Image, "MenuMove", "Déplacer l'image vers...", [this] { FileOperation(ifoMove, "MenuMove"); });
  Add(Image, "MenuCopy", "Copier  l'image vers...", [this] { FileOperation(ifoCopy, "MenuCopy"); });
  Add(Image, "MenuDelete", "Supprimer l'image", [this] { FileOperation(ifoTrash, "MenuDelete"); });
  QMenu* Act = Sub(P, "MenuAction", "Action");
  connect(Act, &QMenu::aboutToShow, this, [this] { MenuActionClick(); });
  Add(Act, "MenuActionSel", "Charger cette forme", [this] {
    if (const std::string F = SelectedFile(); !F.empty()) FMain.LoadSelectionShape(F);
  });
  Add(Act, "MenuActionMasque", "Lancer Lumidra avec ce masque...", [this] {
    const std::string File = SelectedFile();
    // The Filter menu's conditions hold before the dialog opens its undo item.
    if (File.empty() || !FMain.CheckCommandAllowed()) return;
    if (auto Ctx = FMain.ActiveEditContext(); Ctx && PixelCommandsAvailable(*Ctx)) OpenLumidraDialog(File);
  });
  Add(Act, "MenuActionMotif", "Utiliser comme motif", [this] { UseAsPattern(false); });
  Add(Act, "MenuActionTexture", "Utiliser comme texture...", [this] {
    const std::string File = SelectedFile();
    if (File.empty() || !FMain.CheckCommandAllowed()) return;
    if (auto Ctx = FMain.ActiveEditContext(); Ctx && PixelCommandsAvailable(*Ctx)) OpenTextureDialog(File);
  });
  Act->addSeparator()->setObjectName("MenuSepAction");
  Add(Act, "MenuActionQD", "Ouvrir en tant que nouvelle image", [this] {
    if (const std::string F = SelectedFile(); !F.empty()) FMain.OpenImage(F, true, true);
  });
  Add(Act, "MenuActionCalque", "Ouvrir en tant que calque", [this] {
    const std::string File = SelectedFile();
    if (auto Ctx = FMain.ActiveEditContext(); Ctx && !File.empty()) OpenImageAsLayer(*Ctx, File, "");
  });
  Add(Act, "MenuActionShell", "Ouvrir avec le programme associé",
      [this] { FileOperation(ifoOpenWith, "MenuActionShell"); });
  Add(P, "MenuActualiser", "Actualiser", [this] { RescanFolder(); });
  Add(P, "MenuProprietes", "Propriétés de l'image", [this] { ShowItemProperties(); });
  P->addSeparator();
  QAction* Sort = Add(P, "MenuTrier", "Trier");
  Sort->setCheckable(true);
  Sort->setChecked(true);
  // Connected to toggled, so a state restored with setChecked sorts the list as a click does.
  // Switching the sort off leaves the items in their present order.
  connect(Sort, &QAction::toggled, this, [this](bool On) {
    ListView->setSortingEnabled(On);
    if (On) ListView->sortItems();
  });
  // Has no handler: ScanFolder reads the check mark when a scan starts, so a change takes effect
  // at the next scan.
  Add(P, "MenuRecurssif", "Inclure les sous-dossiers")->setCheckable(true);
  Add(P, "MenuFiltre", "Filtre personnalisé...", [this] { SetCustomFilter(true); });
  QAction* Multi = Add(P, "MenuMultiline", "Afficher les miniatures sur plusieurs lignes");
  Multi->setCheckable(true);
  // Connected to triggered, which setChecked does not emit. Restoring this state from the settings
  // therefore changes no layout, and ReadSettings must be followed by ApplyLayout.
  connect(Multi, &QAction::triggered, this, [this](bool On) {
    ApplyLayout();
    if (On) FMain.RefitImageWindows();
  });
  P->addSeparator();
  Add(P, "MenuVider", "Vider la liste des miniatures", [this] { ClearList(); });
  connect(P, &QMenu::aboutToShow, this, [this] { PopupMenuOpening(); });
}

namespace {

// The toolbar's buttons, each running its menu item (the last drops the menu).
struct TButtonRow {
  const char* Name;
  const char* Theme;
  QStyle::StandardPixmap Fallback;
  // Object name of the menu action to run; null marks the button that opens the menu itself.
  const char* Item;
};
constexpr TButtonRow ButtonRows[] = {
    {"BtnDir", "folder-open", QStyle::SP_DirOpenIcon, "MenuExploreDir"},
    {"BtnImg", "image-x-generic", QStyle::SP_FileIcon, "MenuExploreImage"},
    {"BtnOuvrir", "document-open", QStyle::SP_DialogOpenButton, "MenuExploreOuvrir"},
    {"BtnSauve", "document-save", QStyle::SP_DialogSaveButton, "MenuExploreSave"},
    {"BtnSel", "edit-select-all", QStyle::SP_FileDialogDetailedView, "MenuExploreSel"},
    {"BtnMask", "view-filter", QStyle::SP_FileDialogContentsView, "MenuExploreMasque"},
    {"BtnMotif", "view-grid", QStyle::SP_FileDialogListView, "MenuExploreMotif"},
    {"BtnMenu", "open-menu", QStyle::SP_ArrowDown, nullptr},
};

}  // namespace

void TExplorForm::BuildToolbar() {
  // The buttons' actions live with the menu, away from the main window's
  // names: the main window has a "BtnOuvrir" of its own.
  for (const TButtonRow& R : ButtonRows) {
    // Owned by the popup menu, which is how Action can find it by name later.
    auto* A = new QAction(Glyph(this, R.Theme, R.Fallback), QString(), FPopLst.get());
    A->setObjectName(R.Name);
    if (R.Item) {
      QAction* Item = Action(R.Item);
      // Triggers the menu item instead of repeating its code, so the button and the item cannot
      // drift apart.
      connect(A, &QAction::triggered, Item, [Item] { Item->trigger(); });
    } else {
      connect(A, &QAction::triggered, this, [this] {
        // Just above the list, at its left edge, 4 pixels above its bottom.
        const QPoint At = ListView->mapToGlobal(QPoint(0, ListView->height() - 4));
        FPopLst->popup(QPoint(At.x(), At.y() - FPopLst->sizeHint().height()));
      });
    }
    // Only created here. ApplyLayout places the buttons in creation order, so the order of
    // ButtonRows is the order on the strip.
    auto* B = new QToolButton(PnlBtn);
    B->setDefaultAction(A);
    B->setAutoRaise(true);
  }
}

void TExplorForm::ComputeFolderFlags() {
  const TDataFolders& F = FMain.DataFolders();
  const std::string Program = IncludeTrailingPathDelimiter(FMain.ProgramFolder());
  // A data folder counts when it is set, exists and is not the program's own folder. Both paths
  // get a trailing delimiter first, so the same folder written with and without one compares
  // equal.
  const auto Own = [&](const std::string& D) {
    return !D.empty() && IncludeTrailingPathDelimiter(D) != Program && DirectoryExists(D);
  };
  // One bit per folder command: 0 open, 1 save, 2 selections, 3 masks, 4 patterns, 5 textures.
  // With a separate save folder and only selections and patterns present the value is 1 + 2 + 4 +
  // 16 = 23. ExploreFolderCommand, InsideDataFolder and ExplorerSubmenuOpening use the same
  // numbering.
  FolderFlags = 1;
  if (!FMain.MainSettings().UniqueDir) FolderFlags |= 2;
  if (Own(F.Selections)) FolderFlags |= 4;
  if (Own(F.Masks)) FolderFlags |= 8;
  if (Own(F.Patterns)) FolderFlags |= 16;
  if (Own(F.Textures)) FolderFlags |= 32;
}

// Bits 0 and 1 take their folder from the settings and ignore DataFolder; an empty save folder
// falls back to the open folder. With Ctrl, where allowed, the target is only the chooser's
// starting point. An empty target without Ctrl also ends in the chooser, because ScanFolder asks
// when it gets no folder.
void TExplorForm::ExploreFolderCommand(int Bit, const std::string& DataFolder, bool CtrlChooses) {
  const TMainSettings& S = FMain.MainSettings();
  std::string Target = DataFolder;
  if (Bit == 0) Target = S.OpenDir;
  if (Bit == 1) Target = S.SaveDir.empty() ? S.OpenDir : S.SaveDir;
  const bool Ctrl = CtrlChooses && FMain.KeyboardModifiers && (FMain.KeyboardModifiers() & Qt::ControlModifier);
  if (Ctrl)
    ScanFolder("", Target);
  else
    ScanFolder(Target, "");
}

// The trailing delimiter keeps a sibling out: a folder "Masks2/" does not start with "Masks/".
// Subfolders of the data folder do count as inside.
bool TExplorForm::InsideDataFolder(int Bit, const std::string& DataFolder) const {
  return (FolderFlags & (1 << Bit)) && StartsWithNoCase(Folder, IncludeTrailingPathDelimiter(DataFolder));
}

void TExplorForm::UpdateFolderButtons(bool All) {
  // A button is enabled as the menu item it runs; only the image's folder
  // changes between full updates.
  ExplorerSubmenuOpening();
  // Comparing through string_view compares the text; two plain char pointers would compare
  // addresses.
  for (const TButtonRow& R : ButtonRows)
    if (R.Item && (All || std::string_view(R.Item) == "MenuExploreImage"))
      Action(R.Name)->setEnabled(Action(R.Item)->isEnabled());
}

void TExplorForm::ExplorerSubmenuOpening() {
  const std::string Active = FMain.GetActiveFileName();
  // An image without a folder in its name, such as an untitled one, has nowhere to explore.
  Action("MenuExploreImage")->setEnabled(FMain.HasActiveImage() && !ExtractFileDir(Active).empty());
  // Listed in the bit order of FolderFlags, as the loop uses the index as the bit number.
  const char* Names[] = {"MenuExploreOuvrir", "MenuExploreSave",  "MenuExploreSel",
                         "MenuExploreMasque", "MenuExploreMotif", "MenuExploreTexture"};
  for (int Bit = 0; Bit < 6; ++Bit) Action(Names[Bit])->setEnabled(FolderFlags & (1 << Bit));
}

void TExplorForm::PopupMenuOpening() {
  const bool Selected = SelectedItem() != nullptr;
  Action("MenuImage")->setEnabled(Selected);
  Action("MenuAction")->setEnabled(Selected);
  Action("MenuProprietes")->setEnabled(Selected);
  Action("MenuVider")->setEnabled(ListView->count() > 0);
  Action("MenuActualiser")->setEnabled(Explored);
  MenuActionClick();
}

// Decides which actions suit the selected file, from the explored folder and the active image. The
// result is stored only as the items' visibility, which DefaultAction reads back. Loading a
// selection shape needs just an active image; the mask, pattern, texture and layer actions also
// need true colour and no transparent colour.
void TExplorForm::MenuActionClick() {
  const TMenuContext C = FMain.MenuContext();
  const bool Active = FMain.HasActiveImage();
  const bool Applicable = Active && C.TrueColor && C.NoTransparentColor;
  const TDataFolders& F = FMain.DataFolders();
  const bool Sel = Active && InsideDataFolder(2, F.Selections);
  const bool Mask = Applicable && InsideDataFolder(3, F.Masks);
  const bool Pattern = Applicable && InsideDataFolder(4, F.Patterns);
  const bool Texture = Applicable && InsideDataFolder(5, F.Textures);
  Action("MenuActionSel")->setVisible(Sel);
  Action("MenuActionMasque")->setVisible(Mask);
  Action("MenuActionMotif")->setVisible(Pattern);
  Action("MenuActionTexture")->setVisible(Texture);
  Action("MenuActionCalque")->setVisible(Applicable);
  // The separator shows only when at least one of the four items above it does.
  Action("MenuSepAction")->setVisible(Sel || Mask || Pattern || Texture);
}

// Runs the first suitable action in a fixed order: selection, mask, texture, pattern, then layer
// or new image. Visibility is refreshed first, since the menu may not have been opened since the
// folder or image changed. The layer is chosen only for a drop on the image window; activating an
// item opens a new image instead.
void TExplorForm::DefaultAction(bool Dropped) {
  if (!SelectedItem()) return;
  MenuActionClick();
  const auto Visible = [this](const char* Name) { return Action(Name)->isVisible(); };
  if (Visible("MenuActionSel"))
    Action("MenuActionSel")->trigger();
  else if (Visible("MenuActionMasque"))
    Action("MenuActionMasque")->trigger();
  else if (Visible("MenuActionTexture"))
    Action("MenuActionTexture")->trigger();
  else if (Visible("MenuActionMotif"))
    UseAsPattern(true);
  else if (Dropped && Visible("MenuActionCalque"))
    Action("MenuActionCalque")->trigger();
  else
    Action("MenuActionQD")->trigger();
}

// The menu command applies the pattern at once. DefaultAction asks first, as a double click or a
// drop names no particular action.
void TExplorForm::UseAsPattern(bool Confirm) {
  const std::string File = SelectedFile();
  if (File.empty()) return;
  if (Confirm && ShowMessageBox(UiTextTable.GetTrDlgExplore2, mtConfirmation, mbYes | mbNo) != mrYes) return;
  LoadCurrentPattern(File);
}

// True when no image window holds the file. Otherwise the user is told, and the caller must leave
// the file alone.
bool TExplorForm::CheckNotOpen(const std::string& FileName) {
  if (!FindImageWindow(FileName)) return true;
  ShowMessageBox(UiTextTable.GetTrDlgExplore1, mtWarning, mbOK);
  return false;
}

void TExplorForm::FileOperation(int Operation, const char* ItemName) {
  const std::string File = SelectedFile();
  if (File.empty() || !CheckNotOpen(File)) return;
  // The range test depends on the order of the operation constants: those from ifoCopy to
  // ifoRename pass the menu caption as a title, the others an empty one.
  const std::string Title =
      Operation >= ifoCopy && Operation <= ifoRename ? CleanMenuCaption(StdStr(Action(ItemName)->text())) : "";
  std::string Result;
  // The operation updates the explorer's items itself, through the main window's link.
  ImageFileOperation(FMain, Title, File, Operation, Result);
}

// Compares full names without regard to case and returns the first match, or null. The search is
// linear in the number of items.
TExplorItem* TExplorForm::FindItem(const std::string& FileName) const {
  const std::string Key = AnsiUpperCase(FileName);
  for (int r = 0; r < ListView->count(); ++r)
    if (AnsiUpperCase(Item(r)->Data.FileName) == Key) return Item(r);
  return nullptr;
}

// Deleting a list item also takes it out of its list, and deleting null does nothing, so a file
// that is not listed needs no test.
void TExplorForm::RemoveFileItem(const std::string& FileName) { delete FindItem(FileName); }

void TExplorForm::RenameFileItem(const std::string& OldName, const std::string& NewName) {
  if (TExplorItem* I = FindItem(OldName)) {
    // The stored name and the visible caption change together, because later searches and commands
    // use the stored one. Dimensions, date and badges stay as they were.
    I->Data.FileName = NewName;
    I->setText(QStr(ShortName(NewName)));
  }
}

bool TExplorForm::ListHasFocus() { return ListView->hasFocus(); }

void TExplorForm::ApplySkinColours(TColor Color3, TColor Dark) {
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(Color3));
  setPalette(P);
  QPalette L = BvlExplore->palette();
  L.setColor(QPalette::Dark, ToQColor(Dark));
  BvlExplore->setPalette(L);
}

bool TExplorForm::ChooseFolder(const std::string& InitialFolder) {
  const std::string Start = InitialFolder.empty() ? FMain.MainSettings().OpenDir : InitialFolder;
  FMain.BeginModalState();
  const std::string Chosen = BrowseForFolder(MenuTextToCaption("Explorer", 2), Start);
  FMain.EndModalState();
  // A cancelled choice leaves Folder untouched, so the previous folder can still be rescanned.
  if (Chosen.empty()) return false;
  // Folder is kept with its trailing delimiter; the prefix tests against the data folders depend
  // on it.
  Folder = IncludeTrailingPathDelimiter(Chosen);
  return true;
}

// Only asks for the stop: the flag ends the thumbnails and StopFileSearch the walk. The scan is
// still on the call stack at this point and winds up once control returns to it.
void TExplorForm::StopScan() {
  if (!FScanning) return;
  FStopRequested = true;
  StopFileSearch();
}

void TExplorForm::RescanFolder() {
  if (!Folder.empty()) ScanFolder(Folder, "");
}

void TExplorForm::ClearList() { ListView->clear(); }

// Builds the list for one folder. An empty NewFolder opens the chooser at InitialFolder. Each
// found file is submitted to the prefetch, and finished thumbnails are taken as soon as too many
// are pending; what remains is taken after the walk.
void TExplorForm::ScanFolder(const std::string& NewFolder, const std::string& InitialFolder) {
  // Window messages are handled during a scan, so a command can arrive here again. It then stops
  // the running scan and starts no new one.
  if (FScanning) {
    StopScan();
    return;
  }
  if (NewFolder.empty()) {
    if (!ChooseFolder(InitialFolder)) return;
  } else {
    Folder = IncludeTrailingPathDelimiter(NewFolder);
  }
  // Set only after the folder is known, so a cancelled choice leaves no busy state behind.
  FScanning = true;
  FStopRequested = false;
  FMain.BeginBusy(UiTextTable.GetTrStaExploring, false);
  // Ends the busy state on every way out, unless the explorer was destroyed meanwhile. It is
  // declared before Prefetch, so the workers are joined before it runs.
  struct TEnd {
    QPointer<TExplorForm> E;
    ~TEnd() {
      if (!E) return;
      E->FScanning = false;
      E->FMain.EndBusy();
    }
  } End{this};
  ClearList();
  ListView->setIconSize(QSize(ThumbSize, ThumbSize));
  ListView->setGridSize(QSize(Scaled(this, 84), Scaled(this, 88)));
  FThumbnailCount = 0;
  const std::string Selections = IncludeTrailingPathDelimiter(FMain.DataFolders().Selections);
  // Inside the selections folder the scan looks for "*.qds" and leaves the user's filter aside.
  const std::string Masks = (FolderFlags & 4) && StartsWithNoCase(Folder, Selections) ? "*.qds" : Filter;
  const QPointer<TExplorForm> Alive(this);
  // The list's own order comes back once every item is in.
  const bool Sorted = ListView->isSortingEnabled();
  ListView->setSortingEnabled(false);
  // One thread is left for the interface, but at least one worker is made. With 8 hardware threads
  // there are 7 workers and a window of 14, so the 15th pending file makes the walk wait for the
  // oldest result.
  const int Threads = std::max(1, QThread::idealThreadCount() - 1);
  TThumbnailPrefetch Prefetch(ColorToRGB(FListColor), Threads);
  // Points to a local object, so it must be cleared before this method returns; AddFileThumbnail
  // reads it.
  FPrefetch = &Prefetch;
  const size_t Window = size_t(Threads) * 2;
  bool GoOn = true;
  try {
    // Returning false from the callback ends the walk.
    FindFilesWithCallback(Folder, Masks, Action("MenuRecurssif")->isChecked(),
                          [&](const std::string& Dir, const std::string& Name) {
                            // JPEG files go to the workers, other formats wait in the same queue
                            // for the interface thread. An empty name passed to AddFileThumbnail
                            // means the oldest job of the queue.
                            Prefetch.Submit(Dir + Name, IsJpegFile(Name));
                            while (GoOn && Prefetch.Pending() > Window) GoOn = Alive && AddFileThumbnail("");
                            return GoOn;
                          });
    while (GoOn && Alive && Prefetch.Pending() > 0) GoOn = AddFileThumbnail("");
  } catch (...) {
    // A walk or a reader that raised ends the scan like a stop; what was made stays.
  }
  if (Alive) FPrefetch = nullptr;
  // The explorer may have been destroyed while messages were handled; from here on its members are
  // touched only if it still exists.
  if (!Alive) return;
  ListView->setSortingEnabled(Sorted);
  if (Sorted) ListView->sortItems();
  // A scan that was stopped also gets here, so its folder can be refreshed.
  Explored = true;
}

// Adds one file to the list and tells whether the scan goes on. A file that cannot be shown is
// skipped and still returns true; false comes from a stop, the item limit or the closing of the
// program.
bool TExplorForm::AddFileThumbnail(const std::string& Name) {
  // Tested before a job is taken, so a stop does not wait for a worker that is still decoding.
  if (FStopRequested) return false;
  std::string FileName = Name;
  TBitmap Thumb;
  int32_t Width = 0, Height = 0;
  bool Ok = false;
  std::shared_ptr<TThumbnailPrefetch::TJob> Job;
  if (FPrefetch && FileName.empty()) {
    Job = FPrefetch->Take();
    FileName = Job->FileName;
    if (Job->Threaded) {
      Ok = Job->Ok;
      Thumb = std::move(Job->Thumbnail);
      Width = Job->Width;
      Height = Job->Height;
    }
  }
  // Reached by queued files of other formats and by calls that name a file directly.
  if (!Job || !Job->Threaded) {
    TPicturePreview Preview;
    try {
      LoadPicturePreview(FileName, Preview);
    } catch (...) {
      // The exception may have come after the preview was partly filled, so it is marked unusable.
      Preview.Previewed = false;
    }
    if (Preview.Previewed && !Preview.Picture.Empty()) {
      Thumb = TThumbnailPrefetch::Frame(std::move(Preview.Picture), ColorToRGB(FListColor));
      Width = Preview.SourceWidth;
      Height = Preview.SourceHeight;
      Ok = true;
    }
  }
  if (Ok) {
    AddThumbnailItem(FileName, Thumb, Width, Height);
    FMain.SetStatusText(Format(UiTextTable.GetTrStaFmtExploring, {ListView->count()}));
    ++FThumbnailCount;
    // Messages are handled at the 7th, 14th, 21st thumbnail and so on, which is where a click on
    // stop gets through. With a 33 ms pause each time, 700 thumbnails spend 100 pauses or about
    // 3.3 seconds waiting. Skipped files do not count.
    if (FThumbnailCount % PacingCount == 0) {
      const QPointer<TExplorForm> Alive(this);
      QApplication::processEvents();
      // Handling messages may have destroyed the explorer, so no member may be read before this
      // test, not even in the return below.
      if (!Alive) return false;
      QThread::msleep(PacingSleepMs);
    }
  }
  // The scan goes on while the count is at most ItemLimit, so it ends when the list holds one item
  // more.
  return !FStopRequested && ListView->count() <= ItemLimit && !QCoreApplication::closingDown();
}

void TExplorForm::AddThumbnailItem(const std::string& FileName, TBitmap& Thumbnail, int32_t Width, int32_t Height) {
  bool Exif = false, Iptc = false;
  std::string Comment;
  // Each family of formats has its own reader for comments; EXIF and IPTC are asked for JPEG, TIFF
  // and raw files only. Other formats get no badge.
  if (IsJpegFile(FileName) || IsTiffFile(FileName) || IsRawFile(FileName))
    GetMetadataPresence(FileName, Exif, Iptc, Comment);
  else if (IsQdiFile(FileName))
    Comment = GetQdiComment(FileName);
  else if (IsPngFile(FileName))
    Comment = GetPngComment(FileName);
  // Drawn into the caller's bitmap before it becomes the icon, since the badges are part of the
  // picture and not of the item.
  DrawBadges(Thumbnail, Exif, Iptc, !Comment.empty());
  auto* I = new TExplorItem(QIcon(QPixmap::fromImage(BitmapToImage(Thumbnail))), QStr(ShortName(FileName)));
  I->Data.FileName = FileName;
  I->Data.Width = Width;
  I->Data.Height = Height;
  // Taken before the item is added, so the first one gets 0. During a scan, with sorting off, this
  // is the order in which the files were found.
  I->Data.Index = ListView->count();
  I->Data.FileDate = FileAge(FileName);
  I->Data.HasMetadata = Exif || Iptc;
  I->Data.HasComment = !Comment.empty();
  ListView->addItem(I);
}

void TExplorForm::ShowItemProperties() {
  const TExplorItem* I = SelectedItem();
  if (!I) return;
  const TImageData& D = I->Data;
  const TUiTextTable& T = UiTextTable;
  // Gives for example "800 x 600" followed by the word for pixels in the current language.
  const std::string Dimensions = Format("%d x %d %s", {D.Width, D.Height, T.GetTrLblPixels});
  const std::string Info =
      FormatOr(T.GetTrFmtExploreProperties,
               {ExtractFileName(D.FileName), ExtractFileDir(D.FileName), Dimensions,
                ByteSizeText(FileSize64(D.FileName), false), FileDateText(D.FileDate) + std::string(33, ' '),
                ListView->count()}) +
      "\r";
  FMain.BeginBusy("", true);
  // The creation helper works on a plain pointer, so the guarded one is copied out and stored back
  // afterwards.
  TPropForm* Dialog = PropDialog.data();
  CreateDialogOnce(Dialog);
  PropDialog = Dialog;
  PropDialog->Main = &FMain;
  PropDialog->Window = nullptr;
  PropDialog->ShowImageProperties(Info, D.FileName, false, D.HasComment, D.HasMetadata);
  // The busy state ends before the modal dialog opens, so it covers only the reading of the file's
  // properties.
  FMain.EndBusy();
  PropDialog->ShowModal();
}

// Without Ask the filter returns to the mask of all images. With Ask, a current filter under 32
// characters is offered for editing; a longer one leaves the box empty. Cancelling counts as an
// empty answer and also brings back the full mask. The list itself changes only at the next scan.
void TExplorForm::SetCustomFilter(bool Ask) {
  std::string Answer;
  if (Ask) {
    if (QStr(Filter).size() < 32) Answer = Filter;
    if (!ShowInputBox(UiTextTable.GetTrLblFilter1, MenuTextToCaption(UiTextTable.GetTrLblFilter2, 2), Answer))
      Answer.clear();
  }
  Filter = Answer.empty() ? GetAllImagesMask() : Answer;
}

// Answers 0 outside the image area, 1 over the area and 2 over the active image window. Other
// image windows count as the area. The point is converted separately for each widget, as each has
// its own origin.
int TExplorForm::DropTargetAt(QPoint Global) {
  QMdiArea* Area = FMain.MdiArea();
  if (!Area || !Area->isVisible() || !Area->rect().contains(Area->mapFromGlobal(Global))) return 0;
  if (TNewImgForm* W = FMain.GetActiveImageWindow())
    if (QMdiSubWindow* S = W->SubWindow(); S && S->isVisible() && S->rect().contains(S->mapFromGlobal(Global)))
      return 2;
  return 1;
}

void TExplorForm::DropAction(int Target) {
  if (Target == 2)
    DefaultAction(true);
  else if (Target == 1)
    Action("MenuActionQD")->trigger();
}

// Follows a drag out of the list by hand. FDragState is 0 at rest, 1 after a left press on an item
// and 2 while dragging; in state 2 the viewport holds the mouse and one override cursor is set.
// Each way out of state 2 must undo both.
bool TExplorForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == &FMain) {
    if (Event->type() == QEvent::Close) {
      StopScan();
      // A hidden explorer has already written its settings in HideExplorer. The event is passed
      // on, so the main window closes as usual.
      if (isVisible()) WriteSettings();
    }
    return false;
  }
  if (Watched != ListView->viewport()) return false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      auto* M = static_cast<QMouseEvent*>(Event);
      // Another button pressed during a drag cancels it without a drop.
      if (FDragState == 2) {
        ListView->viewport()->releaseMouse();
        QApplication::restoreOverrideCursor();
      }
      FDragState = 0;
      // The list selects the item under the press first.
      if (M->button() == Qt::LeftButton) {
        if (QListWidgetItem* I = ListView->itemAt(M->position().toPoint())) {
          ListView->setCurrentItem(I);
          FDragState = 1;
          FDragStart = M->globalPosition().toPoint();
        }
      }
      return false;
    }
    case QEvent::MouseButtonDblClick:
      FDragState = 0;
      return false;
    case QEvent::MouseMove: {
      auto* M = static_cast<QMouseEvent*>(Event);
      const QPoint G = M->globalPosition().toPoint();
      // The drag starts beyond 3 pixels on either axis: from (100, 100), a move to (103, 103) is
      // still a click, while (104, 100) starts dragging.
      if (FDragState == 1 && (std::abs(G.x() - FDragStart.x()) > 3 || std::abs(G.y() - FDragStart.y()) > 3)) {
        FDragState = 2;
        ListView->viewport()->grabMouse();
        QApplication::setOverrideCursor(Qt::ForbiddenCursor);
      }
      if (FDragState == 2) {
        // Replaces the cursor set at the start of the drag. Setting a new one at each move would
        // pile up cursors that a single restore could not remove.
        QApplication::changeOverrideCursor(DropTargetAt(G) ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        return true;
      }
      // In state 1 the move is swallowed, so the list does not change its selection while the
      // pointer wanders over other items.
      return FDragState == 1;
    }
    case QEvent::MouseButtonRelease: {
      auto* M = static_cast<QMouseEvent*>(Event);
      if (FDragState == 2) {
        // The mouse, the cursor and the state are released before the drop runs, because the
        // action may open a dialog that needs them.
        ListView->viewport()->releaseMouse();
        QApplication::restoreOverrideCursor();
        FDragState = 0;
        DropAction(DropTargetAt(M->globalPosition().toPoint()));
        return true;
      }
      FDragState = 0;
      return false;
    }
    default:
      return false;
  }
}

// Before scaling, the list's share is 97 for one row of thumbnails and 91 + 97 = 188 with the
// multiline option. The scroll bar is always shown, so its height is always added.
int TExplorForm::StripHeight() const {
  const bool Multi = Action("MenuMultiline")->isChecked();
  const int ScrollBar = ListView->horizontalScrollBar()->sizeHint().height();
  return ScrollBar + Scaled(this, (Multi ? 91 : 0) + 97) + BvlExplore->height();
}

// Arranges the strip for the current Multiline state and may be called again at any time.
void TExplorForm::ApplyLayout() {
  const bool Multi = Action("MenuMultiline")->isChecked();
  const int ButtonH = Multi ? 25 : 27;
  const int Columns = Multi ? 1 : 2;
  PnlBtn->setFixedWidth(Scaled(this, Multi ? 30 : 56));
  int i = 0;
  for (QToolButton* B : PnlBtn->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Taken out of its old cell first, as the number of columns may have changed.
    FButtons->removeWidget(B);
    B->setFixedSize(Scaled(this, 26), Scaled(this, ButtonH));
    // Button 3 lands in row 1, column 1 with two columns, and in row 3, column 0 with one.
    FButtons->addWidget(B, i / Columns, i % Columns);
    ++i;
  }
  setFixedHeight(StripHeight());
  UpdateFolderButtons(true);
}

void TExplorForm::ReadSettings() {
  try {
    TIniFile Ini(FMain.SettingsPath());
    const std::string Dir = Ini.ReadString(Section, "Dir", Sentinel);
    // A stored folder that no longer exists is ignored. An existing one counts as explored, so it
    // can be refreshed without being chosen again.
    if (Dir != Sentinel && !Dir.empty() && DirectoryExists(Dir)) {
      Folder = IncludeTrailingPathDelimiter(Dir);
      Explored = true;
    }
    Action("MenuRecurssif")->setChecked(Ini.ReadString(Section, "SubDirs", Sentinel) == "1");
    // Compared with "0" where the others are compared with "1": with no stored value sorting is
    // on, while subfolders and multiline are off.
    Action("MenuTrier")->setChecked(Ini.ReadString(Section, "Sort", Sentinel) != "0");
    Action("MenuMultiline")->setChecked(Ini.ReadString(Section, "Multiline", Sentinel) == "1");
  } catch (...) {
    // Unreadable settings leave the explorer's defaults.
  }
  // The toggled signal comes only on a change. When the item was already checked nothing was sent,
  // so the list's sorting is set here in any case.
  ListView->setSortingEnabled(Action("MenuTrier")->isChecked());
}

// Stores what ReadSettings reads back, under the same keys; a new setting has to be added to both.
void TExplorForm::WriteSettings() {
  try {
    TIniFile Ini(FMain.SettingsPath());
    Ini.WriteString(Section, "Dir", Folder);
    Ini.WriteString(Section, "SubDirs", Action("MenuRecurssif")->isChecked() ? "1" : "0");
    Ini.WriteString(Section, "Sort", Action("MenuTrier")->isChecked() ? "1" : "0");
    Ini.WriteString(Section, "Multiline", Action("MenuMultiline")->isChecked() ? "1" : "0");
    Ini.UpdateFile();
  } catch (...) {
    // Writing the explorer's settings fails silently.
  }
}

void TExplorForm::showEvent(QShowEvent* Event) {
  // Showing the explorer reads the stored settings again, so a change that was not written before
  // is lost. The layout follows, because restoring the Multiline check mark does not apply it.
  ReadSettings();
  ApplyLayout();
  QWidget::showEvent(Event);
}

void TExplorForm::hideEvent(QHideEvent* Event) {
  // The settings are written by the hiding command and at the main window's
  // close: a hide from the main window's destruction must not reach it.
  StopScan();
  QWidget::hideEvent(Event);
}

// Writes the settings itself, as hideEvent only stops the scan and the main window's close skips a
// hidden explorer.
void TExplorForm::HideExplorer() {
  StopScan();
  hide();
  WriteSettings();
}
