/*
 * Puts the scanned plug-ins into the main window's menus and toolbar and runs them from there.
 * Start scans the folder, then makes the menu items, the registry rows and the toolbar buttons. An
 * item or button carries its plug-in's index in PluginList as its data, and a click reads that
 * index back, so items, rows and list must agree in order. Filter and image plug-ins go through
 * RunCommand on their registry row, which comes back to RunRow; the other kinds run directly
 * through RunPluginPlain.
 */
#include "extras/plugins/MainWindowPlugins.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <deque>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "extras/plugins/MainWindowPluginHost.h"
#include "extras/plugins/PlgDlgForm.h"
#include "extras/plugins/PluginList.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "shell/MainForm.h"
#include "shell/PluginHostLink.h"
#include "shell/AProposForm.h"
#include "widgets/FoncUtils.h"
#include "widgets/MenuDrawing.h"

namespace {

// Both tables are indexed by the plug-in's kind, from pkFilter to pkTool, so their order must
// follow that enumeration.
constexpr const char* KindMenus[] = {"MenuPluginFiltre", "MenuPluginImage", "MenuPluginImport", "MenuPluginExport",
                                     "MenuPluginOutil"};
// Import and export share one separator, so a plug-in of either kind makes it visible.
constexpr const char* KindSeparators[] = {"MenuSepPluginFiltre", "MenuSepPluginImage", "MenuSepPluginFichier",
                                          "MenuSepPluginFichier", "MenuSepPluginOutil"};

// The plug-ins' registry rows, at addresses that stay (the registry keeps
// pointers); a new scan reuses them by index.
std::deque<TCommand> Rows;
// A row's Name and Caption point into these strings. Growing a deque at its end leaves the
// existing elements where they are, so the pointers hold even for short texts kept inside the
// string object itself.
std::deque<std::string> RowNames, RowCaptions;
// The toolbar's plug-in buttons, to enable by their plug-ins' requirements,
// and the main window they are on.
std::vector<QPointer<QAction>> Buttons;
// Becomes null by itself when the window is destroyed, which is what EnableButtons tests before it
// uses the window.
QPointer<TMainForm> ButtonsMain;

// Null for an index outside the present list, including the -1 that Tag and the searches give. The
// pointer goes into the list itself, so look it up again after a scan instead of keeping it.
const TPluginItem* ItemAt(int Index) {
  return Index >= 0 && Index < int(PluginList().size()) ? &PluginList()[size_t(Index)] : nullptr;
}

// An action without data would read as 0, the first plug-in, so the index has to be set on every
// item and button that ends up here.
int Tag(const QAction* A) { return A ? A->data().toInt() : -1; }

std::string ItemCaption(const TPluginItem& I) {
  std::string Group, Item;
  SplitPluginName(I.Name, Group, Item);
  return Item;
}

// The registry hands back only the row, so the plug-in is found by the row's address in Rows.
// W.Stop is set when there is no such plug-in or when the run reports failure.
void RunRow(TCommandWork& W) {
  int Index = -1;
  for (size_t R = 0; R < Rows.size(); ++R)
    if (&Rows[R] == W.Row) Index = int(R);
  const TPluginItem* I = ItemAt(Index);
  if (!I) {
    W.Stop = true;
    return;
  }
  // These two kinds change the image and so run with an undo item. The three-argument
  // RunPluginWithUndo called here is not the one defined below, which would start the command over
  // again.
  if (I->Kind == pkFilter || I->Kind == pkImage)
    W.Stop = !RunPluginWithUndo(*I, W.Ctx, W.Name);
  else
    W.Stop = !RunPlugin(*I, &W.Ctx);
}

// Plug-in Index's registry row, named "PluginItem" and its index.
const TCommand& RowOf(int Index) {
  // Fills up to Index, whatever order the rows are asked for: with two rows present, Index 4 adds
  // PluginItem2, PluginItem3 and PluginItem4. The name goes in first because the row takes its
  // address.
  while (int(Rows.size()) <= Index) {
    RowNames.push_back("PluginItem" + std::to_string(Rows.size()));
    RowCaptions.emplace_back();
    TCommand Row{RowNames.back().c_str(), ""};
    Row.Road = TCommandRoad::Dialog;
    Row.Run = RunRow;
    Row.RepeatKind = -1;  // the plug-in's own Repeat record is kept by PluginItemClick
    Rows.push_back(Row);
  }
  // Assigning the caption may move its characters, so the row's pointer is taken again right after
  // it. This also renews the text when a new scan puts another plug-in at this index.
  RowCaptions[size_t(Index)] = ItemAt(Index) ? ItemCaption(*ItemAt(Index)) : "";
  Rows[size_t(Index)].Caption = RowCaptions[size_t(Index)].c_str();
  // Only an image plug-in gets an item of all layers. HostSetImage and HostSetTransparentColor
  // check for this kind before a change of size or key colour.
  Rows[size_t(Index)].UndoKind = ItemAt(Index) && ItemAt(Index)->Kind == pkImage ? ukAllLayers : ukImageMask;
  AddCommands(&Rows[size_t(Index)], 1);
  return Rows[size_t(Index)];
}

// Collects what PluginEnabled judges by. Without an image window, or with a document of no layers,
// the facts keep their defaults; the layer count is tested before layer 0 is read.
TPluginFacts FactsOf(TMainForm& Main) {
  TPluginFacts F;
  TNewImgForm* W = Main.GetActiveImageWindow();
  const std::unique_ptr<TEditContext> Ctx = W ? PluginRunContext(Main) : nullptr;
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return F;
  const TMyImageLayered& D = Ctx->Document;
  const TLayerItem* L = Ctx->Layer();
  const TLayerItem& Back = D.Layers.GetItem(0);
  F.Image = L != nullptr;
  // From 1 to 256 colours is a palette image; a count of 0 or of 16777216 passes as true colour.
  F.TrueColour = !(D.ColorCount >= 1 && D.ColorCount <= 256);
  F.LayerVisible = L && L->Visible;
  F.LayerLocked = L && L->Locked;
  F.PictureLayer = L && L->Kind == lkBitmap;
  F.LayerCount = D.Layers.GetCount();
  F.BackgroundVisible = Back.Visible;
  F.BackgroundLocked = Back.Locked;
  F.BackgroundTransparent = Back.Image.Transparent();
  F.BackgroundMask = !Back.Mask.Empty();
  F.SelectionShown = Ctx->SelectionShown();
  F.ImageWindows = int(ImageWindows().size());
  F.FileName = W->FileName;
  F.Metadata = W->HasMetadata;
  return F;
}

bool Enabled(TMainForm& Main, int Index) {
  const TPluginItem* I = ItemAt(Index);
  return I && PluginEnabled(I->Kind, I->Flags, FactsOf(Main));
}

// Ends the modal state on every way out of the scope, early returns and exceptions included.
struct TModalState {
  TMainForm& M;
  explicit TModalState(TMainForm& Main) : M(Main) { M.BeginModalState(); }
  ~TModalState() { M.EndModalState(); }
};

// The sub-menu's items follow their plug-ins' requirements when it opens.
void EnableMenuItems(TMainForm& Main, const char* Menu) {
  const QAction* Sub = Main.MenuItem(Menu);
  if (!Sub || !Sub->menu()) return;
  // The property marks the items made by AddPluginMenuItems; other entries of the same menu keep
  // their state.
  for (QAction* A : Sub->menu()->actions())
    if (A->property("PluginItem").toBool()) A->setEnabled(Enabled(Main, Tag(A)));
}

// Runs Index's plug-in from Sender (an item or a button); Repeat only from a menu item.
void RunIndex(TMainForm& Main, int Index, QAction* Sender, bool Remember) {
  const TPluginItem* I = ItemAt(Index);
  // One plug-in at a time: a click that arrives while a library is still loaded, for instance
  // during a plug-in's own message loop, is dropped.
  if (!I || IsPluginLibraryLoaded()) return;
  try {
    if (I->Kind != pkFilter && I->Kind != pkImage) {
      RunPluginPlain(Main, *I);
      return;
    }
    const std::unique_ptr<TEditContext> Ctx = PluginRunContext(Main);
    // Repeat is recorded after the run and only for a filter that succeeded, so a cancelled one
    // leaves the former record in place.
    if (!Ctx || !RunPluginWithUndo(Main, *I, Sender) || !Remember || I->Kind != pkFilter) return;
    RememberLastCommand(*Ctx, Main.GetCommandCaption(Sender), Sender, rkAlways,
                        [&Main, Index](TEditContext& On, const void* S) {
                          // The index is captured, not the item's pointer, and looked up again at
                          // each repeat. The repeat works on the context it is given, On, not on
                          // the one of the first run.
                          const TPluginItem* Again = ItemAt(Index);
                          if (!Again || IsPluginLibraryLoaded()) return;
                          TModalState Modal(Main);
                          TCommandOrigin Origin{S, ItemCaption(*Again), ""};
                          RunCommand(On, RowOf(Index), Origin);
                        });
  } catch (...) {
    ReportCommandException();
  }
}

class TMainWindowPlugins final : public TPluginHostLink {
 public:
  // Returns the number of toolbar buttons made, which is 0 without plug-ins or without the
  // toolbar. The scan comes before the items and rows because both read PluginList.
  int Start(TMainForm& Main, const std::string& Folder) override {
    FFolder = Folder;
    ClearPluginList();
    Buttons.clear();
    PluginToolbarList() = Main.MainSettings().PluginButtons;
    // The splash tells which plug-in is being registered.
    auto* Splash = qobject_cast<TAProposForm*>(Main.Splash());
    const std::string Caption = Main.GetCommandCaption(Main.MenuItem("MenuPluginFiltre"));
    if (Splash) Splash->ShowStartupStatus(Caption);
    const int Count = ScanPlugins(Folder, [&](const std::string& File) {
      if (Splash) Splash->ShowStartupStatus(Caption + " : " + File);
    });
    for (int I = 0; I < Count; ++I) {
      AddPluginMenuItems(Main, I);
      RowOf(I);
    }
    for (int K = pkFilter; K <= pkTool; ++K) {
      if (K == pkImport) {
        // The import sub-menu gets an empty handler: its items are not tested against the image
        // when it opens.
        Main.SetCommand(KindMenus[K], [] {});
        continue;
      }
      // K is captured by value, as the handler runs long after the loop has ended.
      Main.SetCommand(KindMenus[K], [&Main, K] { EnableMenuItems(Main, KindMenus[K]); });
    }
    QToolBar* Bar = Main.findChild<QToolBar*>("ToolBar4");
    return Count > 0 && Bar ? AddPluginButtons(Main, *Bar) : 0;
  }
  std::vector<TPluginEntry> Plugins() override {
    std::vector<TPluginEntry> Out;
    for (const TPluginItem& I : PluginList()) Out.push_back({I.Name, I.FileName});
    return Out;
  }
  bool HasEightBfHost() override {
    return !FFolder.empty() && FileExists(IncludeTrailingPathDelimiter(FFolder) + "8bf.qdl");
  }
  bool LibraryLoaded() override { return IsPluginLibraryLoaded(); }
  void SendPoint(TPoint Point, int Button) override { SendPointToPlugin(Point, Button); }
  void SendColor(TColor Color) override { SendColorToPlugin(Color); }
  void EnableButtons() override {
    if (!ButtonsMain) return;
    for (QAction* B : Buttons)
      if (B) B->setEnabled(Enabled(*ButtonsMain, Tag(B)));
  }

 private:
  std::string FFolder;
};

}  // namespace

void InstallMainWindowPlugins() {
  // Static, because the installed link keeps being called through this address after the function
  // returns.
  static TMainWindowPlugins Link;
  InstallPluginHostLink(&Link);
}

void AddPluginMenuItems(TMainForm& Main, int Index) {
  const TPluginItem* I = ItemAt(Index);
  if (!I) return;
  std::string Group, Item;
  SplitPluginName(I->Name, Group, Item);
  const QIcon Glyph(QPixmap::fromImage(PluginGlyph(I->ImageIndex)));
  // Skips a menu that does not exist or has no sub-menu. Click is a plain function pointer and is
  // copied into the connection, since Add itself ends with this call.
  const auto Add = [&](const char* MenuName, const std::string& Caption, void (*Click)(TMainForm&, QAction*)) {
    QAction* Sub = Main.MenuItem(MenuName);
    if (!Sub || !Sub->menu()) return;
    QAction* A = Sub->menu()->addAction(Glyph, QString::fromStdString(Caption));
    A->setData(Index);
    A->setProperty("PluginItem", true);
    A->setProperty("HasCommand", true);
    // Main is the connection's context object, so the handler can no longer run once the window is
    // gone.
    QObject::connect(A, &QAction::triggered, &Main, [&Main, A, Click] { Click(Main, A); });
    Sub->setVisible(true);
    InstallMenuItemDrawing(Sub);
  };
  // The About item shows the group part of the plug-in's name, the command item the item part.
  Add("MenuPluginAPropos", Group, PluginAboutItemClick);
  Add(KindMenus[I->Kind], Item, PluginItemClick);
  if (QAction* Sep = Main.MenuItem(KindSeparators[I->Kind])) Sep->setVisible(true);
}

int AddPluginButtons(TMainForm& Main, QToolBar& ToolBar) {
  int Count = 0;
  // The limit counts buttons made, not plug-ins looked at, so plug-ins that are not on the toolbar
  // use up no place.
  for (int I = 0; I < int(PluginList().size()) && Count < MaxPluginButtons; ++I) {
    if (!IsPluginOnToolbar(I)) continue;
    std::string Group, Item;
    SplitPluginName(PluginList()[size_t(I)].Name, Group, Item);
    QAction* B = ToolBar.addAction(QIcon(QPixmap::fromImage(PluginGlyph(PluginList()[size_t(I)].ImageIndex))),
                                   QString::fromStdString(Group));
    B->setToolTip(QString::fromStdString(Group));
    B->setData(I);
    QObject::connect(B, &QAction::triggered, &Main, [&Main, B] { PluginButtonClick(Main, B); });
    Buttons.emplace_back(B);
    ButtonsMain = &Main;
    ++Count;
  }
  return Count;
}

void PluginItemClick(TMainForm& Main, QAction* Sender) { RunIndex(Main, Tag(Sender), Sender, true); }

void PluginButtonClick(TMainForm& Main, QAction* Sender) {
  // A button asks for permission here before it runs, and it passes false so that it records no
  // Repeat.
  if (!Main.CheckCommandAllowed(Sender)) return;
  RunIndex(Main, Tag(Sender), Sender, false);
}

void PluginAboutItemClick(TMainForm& Main, QAction* Sender) {
  const TPluginItem* I = ItemAt(Tag(Sender));
  if (!I || IsPluginLibraryLoaded()) return;
  // Declared outside the try block, so the modal state still holds while an exception is reported.
  TModalState Modal(Main);
  Main.UpdateImageViewsIfAlphaBlend();
  try {
    const std::unique_ptr<TEditContext> Ctx = PluginRunContext(Main);
    ShowPluginAbout(*I, Ctx.get(), [&Main](const TPluginItem& Item) { ShowHostPluginAbout(Main, Item); });
  } catch (...) {
    ReportCommandException();
  }
}

// Item must be the element of PluginList itself: its index is found by address, and a copy is
// refused with false.
bool RunPluginWithUndo(TMainForm& Main, const TPluginItem& Item, QAction* Sender) {
  const std::unique_ptr<TEditContext> Ctx = PluginRunContext(Main);
  if (!Ctx) return false;
  int Index = -1;
  for (size_t I = 0; I < PluginList().size(); ++I)
    if (&PluginList()[I] == &Item) Index = int(I);
  if (Index < 0) return false;
  TModalState Modal(Main);
  TCommandOrigin Origin{Sender, ItemCaption(Item), ""};
  return RunCommand(*Ctx, RowOf(Index), Origin);
}

// Runs without an undo item. The context may be null, and the plug-in then runs without an image.
void RunPluginPlain(TMainForm& Main, const TPluginItem& Item) {
  TModalState Modal(Main);
  Main.UpdateImageViews();
  const std::unique_ptr<TEditContext> Ctx = PluginRunContext(Main);
  RunPlugin(Item, Ctx.get());
}
