#pragma once
// The main window: a multiple-document window over the image windows. Its
// creation runs the start-up sequence (command line, settings, single
// instance, splash, data folders, language, cursors), its first paint opens
// the files of the command line, and its destruction writes the settings.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/InvalidData.h"
#include "document/LayerList.h"
#include "document/LossyStepQuestion.h"
#include "document/NewImageWindow.h"
#include "document/PatternFiles.h"
#include "document/ShapeManager.h"
#include "document/ui/ImageWindowHost.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/hub/SaveChoices.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Bitmap.h"
#include "raster/pixels/FilterEvent.h"
#include "shell/LangLoader.h"
#include "shell/OutilsHost.h"
#include "shell/PreferencesTargets.h"
#include "shell/Settings.h"
#include "shell/VisibleArea.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/DialogHost.h"
#include "widgets/MyMsgDlg.h"

class QAction;
class QDialog;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TFileDialogsUi;
class TEditContext;
struct TCommand;
class TLayerNavigator;
class TMyImageLayered;
class TNewImgForm;
class TSingleInstance;
class TSelectionControl;
class TSpecialEdit;
class TAProposForm;
class TUndoList;
class TToolPanel;
struct TToolbarContext;
struct TMenuContext;
struct TWriteRequest;
struct TMenuStates;
class TPanelToolBar;
struct TMenuRow;

// What a start is given: its arguments (without the program name), the
// program's folder and the name of the single-instance socket.
struct TStartEnvironment {
  std::vector<std::string> Arguments;
  std::string ProgramFolder;
  // The running program, which the native file types are handed to; empty:
  // the associations are left alone (a start that is no program's).
  std::string ProgramPath;
  QString InstanceName;
  // Each wait of the single-instance hand-over.
  int InstanceTimeoutMs = 10000;
  static TStartEnvironment FromApplication();
};

// The data folders in the order they are resolved.
struct TDataFolders {
  std::string Selections, Masks, Plugins, Patterns, Brushes, Filters8bf, Nozzles, Textures, PngData, Paths;
};
TDataFolders ResolveDataFolders(const std::string& programFolder);

struct TPictureFacts;

class TMainForm : public QMainWindow,
                  private TDialogHost,
                  private TColorDialogHost,
                  private TLanguageLoaderEvents,
                  private TMessageBoxObserver,
                  private TImageWindowHost,
                  private TNewImageWindowHost,
                  private TActiveDocumentHost,
                  private TCommandHost,
                  private TLossyStepQuestion,
                  private TPatternHost,
                  private TPatternFileHost,
                  private TLayerNameHook,
                  private TOutilsHost,
                  private TVisibleArea,
                  private TErrorMessageBox,
                  private TLoadSaveHook,
                  private TFilterProgressEvent,
                  private TPreferencesTargets {
  Q_OBJECT
 public:
  explicit TMainForm(TStartEnvironment environment, QWidget* parent = nullptr);
  ~TMainForm() override;

  // This start handed its arguments to a running instance: it shows nothing
  // and writes nothing.
  bool IsSecondInstance() const { return FSecondInstance; }
  bool FirstPaintDone() const { return FFirstPaintDone; }

  const std::string& ProgramFolder() const { return FEnv.ProgramFolder; }
  const std::string& SettingsPath() const { return FSettingsPath; }
  const TCommandLineOptions& Options() const { return FOptions; }
  const TDataFolders& DataFolders() const { return FFolders; }
  TMainSettings& MainSettings() { return FSettings; }
  bool PluginsAvailable() const { return FPluginsAvailable; }
  bool PluginsPresent() const { return FPluginsPresent; }
  bool PrintingPossible() const { return FPrintingPossible; }
  bool ScanningPossible() const { return FScanningPossible; }
  QWidget* Splash() const;

  // --- window chrome and application hooks (MainChrome.cpp) ---
  // The MDI area's texture (empty when "BkgTexture" is off or building failed).
  void BuildClientTexture();
  void PaintClientBackground();
  const TBitmap& ClientTexture() const { return FClientTexture; }
  // Sizes and places the toolbars for the screen (start-up, after the settings).
  void LayoutToolbars();
  // The tool panel's height for the filter bar's tick.
  void PlaceFilterBar();
  TToolPanel* ToolPanel() const { return FPnlOutils; }
  QWidget* PluginPanel() const { return FPnlPlugins; }
  TSpecialEdit* ZoomBox() const { return FEdiZoom; }
  int ToolRowHeight() const;
  // Kind 0 a run begins, 1 its percentage, 2 it ends.
  void ProgressDisplayHook(int Kind, int Value);
  // The percentage panel 0 shows as a bar, 0 when none.
  int ProgressPercent() const { return FProgressPercent; }
  bool CanHandleShortcuts() const;
  // 0 none, 1 add (Ctrl held), 2 subtract (Alt held).
  int SelectionModifier() const override { return FSelectionModifier; }
  void ShowSelectionModifier(int key);
  void ClearSelectionModifier() override;
  bool ForegroundFlag() const { return FForeground; }
  // Read and cleared by the batch between two files.
  bool TakeBatchStopRequest() { return std::exchange(FBatchStopRequest, false); }
  void UpdateImageViews();
  void UpdateImageViewsIfAlphaBlend();
  // A plug-in's window to hide and show with the main window; nullptr when none.
  void SetPluginWindow(QWidget* window) { FPluginWindow = window; }

  QMdiArea* MdiArea() const { return FMdiArea; }
  // The panels of the status bar, 0 to 3.
  QLabel* StatusPanel(int index) const { return FStatusPanels[size_t(index)]; }
  // The menu item of that component name, nullptr when none.
  QAction* MenuItem(const std::string& name) const;
  // Gives the item of that component name its command: the libraries above
  // the shell (tools, filters) connect their commands through it at start-up.
  // Items without a command stay disabled. The command of a menu or sub-menu
  // (or of a pop-up menu, by its name) runs each time it opens. A second call
  // replaces the command. False when no item has that name.
  bool SetCommand(const std::string& name, std::function<void()> handler);
  // Every row of the command registry (document/Commands.h) becomes its menu
  // item's command (or its button's, for a row without an item), run through
  // the road on the active window's context with the clicked item's
  // captions; the row's button runs the same command. Called once the
  // libraries have added their rows; rows added later need another call.
  void WireCommands();
  // The item has a command (its enabled state is the menu-state rules' then).
  // Pop-up items that run a main-menu item's command (the twins and the
  // copies made at start-up) get it with that item's command.
  static bool HasCommand(const QAction* item);
  // The item clicked for the command that runs now (a pop-up twin or copy,
  // or the item itself); null outside a command.
  QAction* CommandSender() const { return FCommandSender; }
  // The main window's pop-up menus by component name ("PopImg", "PopSel",
  // "PopForm", "PopZoom", "PopCalque", "PopTortion", "PopPath"); null when none.
  QMenu* PopupMenu(const std::string& name) const;
  const std::vector<std::string>& RecentFiles() const { return FSettings.RecentFiles; }

  // Set by the batch while it runs: closing is refused meanwhile.
  void SetBatchRunning(bool running) { FBatchRunning = running; }

  // --- opening and saving (MainFiles.cpp) ---
  // Decodes a file (an empty name asks for one) and shows it: in a new image
  // window, or in place of the active window's document. Remember moves the
  // open folder and the recent files. False when nothing was opened.
  bool OpenImage(const std::string& fileName, bool inNewWindow, bool remember);
  // Saves the active window: into fileName in its format, else through the
  // save dialog starting from proposedName. True only when written.
  bool SaveImage(const std::string& fileName, const std::string& proposedName, bool remember, bool checkFormat);
  // The window's file name, its title, and the sub-window's "FileName" property.
  void RetitleWindow(TNewImgForm& window, const std::string& fileName);
  // The active window's layers become the document's, or one background of Background.
  void ReplaceActiveDocument(TMyImageLayered& document, const TBitmap* background);
  // The arguments of a second start: every one that is not an option is opened.
  void OnSecondInstance(const QStringList& arguments);
  void AddRecentFile(const std::string& fileName);
  // The entry renamed in place (a moved or renamed file); nothing when absent.
  void RenameRecentFile(const std::string& oldName, const std::string& newName);
  void RemoveRecentFile(const std::string& fileName);
  // "N  name" of entry Index (0-based) for the recent-files menu.
  std::string RecentFileCaption(int index) const;
  // Raised by the commands that reopen a file in the current window (folder
  // navigation, file management): the already-open check is skipped.
  void SetNavigating(bool on) { FNavigating = on; }
  // The active window takes a new file name (caption, status, recent entry).
  void SetActiveFileName(const std::string& fileName);
  // The same for any image window.
  void SetWindowFileName(TNewImgForm& window, const std::string& fileName);
  // The colour count the last decode reported (-1 when the class does not tell).
  int LastDecodeColorCount() const { return FDecodeColorCount; }

  // View > "Palette d'outils": the tool palette hidden, or docked in its
  // remembered alignment and shown.
  void MenuAffichageOutilsClick();

  // --- services of the main window (MainServices.cpp, MainZoom.cpp, MenuStates.cpp) ---
  // The active image window: the last one activated (kept while the program
  // is in the background); null when none.
  TNewImgForm* GetActiveImageWindow() const;
  bool HasActiveImage() const { return GetActiveImageWindow() != nullptr; }
  TMyImageLayered* GetActiveImage();
  TBitmap* GetActiveLayerBitmap();
  TBitmap* GetActiveLayerMask();
  TBitmap* GetBackgroundBitmap();
  TLayerNavigator* GetLayerNavigator();
  TSelectionControl* GetSelectionControl();
  TUndoList* GetUndoList();
  bool IsTrueColor();
  bool IsBackgroundTransparent(bool includeHiddenOrFaded);
  bool ActiveLayerHasMask();
  bool IsAlphaDrawActive();
  std::string GetActiveFileName();
  bool GetHasSelection();
  void SetHasSelection(bool flag);
  int GetColorCount();
  void SetColorCount(int count);
  bool IsPlainRectTrueColor();
  bool ClipboardHasImage(bool requireTrueColorImage);
  // The selection is shown on the active window.
  bool SelectionShown();

  void ClipResultToSelection(int smoothMode);
  void RestoreFromSnapshot();
  void CancelCommand(bool restore);
  void AfterCommandRefresh() override;
  void InvalidateImage() override;
  void ClearWorkArea();
  bool ExecuteColorDialog(TColor& color) override;
  bool ShowModalDialog(QDialog* dialog);
  bool CloseImageWindow(TNewImgForm& window, bool noPrompt) override;
  void ResetAfterImageChange() override;

  void SetStatusText(const std::string& text);
  void BeginBusy(const std::string& text, bool hourglass) override;
  void EndBusy() override;
  void ShowMousePosition(TPoint imagePoint) override;
  void ClearMousePositionStatus() override;
  void UpdateStatusInfo() override;
  void ShowRectStatus(TRect rect) override;
  void ShowLayerBoundsStatus() override;
  // Set while the layer transform dialog is shown: the status bar shows the layer's bounds.
  bool ShowLayerBoundsFlag = false;
  std::string GetCommandCaption(const QAction* item) const;
  void BeginModalState();
  void EndModalState();
  int ModalDepth() const { return FModalDepth; }
  void RefreshToolCursor();
  void UpdateToolCursor(TNewImgForm& window) override;
  void HideBrushOutline();
  void UpdateImageToolMode() override;
  void SetBatchDialog(QWidget* dialog);
  // The rest of the program disabled (or enabled again) around a dialog of that kind.
  void EnterDialogState(bool entering);
  // The cursor numbers last chosen for the active window (image, default).
  std::pair<int, int> ToolCursors() const { return FToolCursors; }

  void UpdateUndoCommands() override;
  void UpdateCommandStates() override;
  void UpdateToolbarStates();
  void UpdateClipboardButtons();
  // A toolbar button's rule: its registry row's, or the toolbar table, the
  // clipboard, undo and save buttons' conditions; false for a name without one.
  bool ButtonRule(const std::string& name);
  TToolbarContext ToolbarContext();
  // The one writer of a toolbar button's enabled state: its rule, and a
  // command of its own or of its menu item (the item's enabled state, set
  // when its menu opens, plays no part).
  void SetButtonEnabled(const std::string& name, bool rule);
  void RefreshButton(const std::string& name) { SetButtonEnabled(name, ButtonRule(name)); }
  // A toolbar button's hint, with its menu item's shortcut.
  void SetButtonHint(const char* name, const std::string& text, const QAction* item);
  // The command guard; Sender tells the zoom buttons apart.
  bool CheckCommandAllowed(const QObject* sender);
  bool CheckCommandAllowed() override { return CheckCommandAllowed(nullptr); }
  // A free transformation (1) or the path editor (2) holds the main window,
  // 0 none; set by their owners with the bounds the status bar shows and,
  // when the owner takes the image window's keys, where they go (Down false
  // for a release).
  // Place, when given, puts the owner's control back over the image after a zoom.
  using TOverlayKeys = std::function<void(uint16_t key, TShiftState shift, bool down)>;
  void SetOverlayEditMode(int mode, std::function<TRect()> bounds = {}, TOverlayKeys keys = {},
                          std::function<void()> place = {}) {
    FOverlayEditMode = mode;
    FOverlayRect = std::move(bounds);
    FOverlayKeys = std::move(keys);
    FOverlayPlace = std::move(place);
  }
  int GetOverlayEditMode() override { return FOverlayEditMode; }

  // Zoom, work rectangle, selection and input (MainZoom.cpp).
  QMenu* ZoomMenu() const { return FPopZoom; }
  bool ZoomStep(int direction);
  void ApplyZoom() override;
  void SetZoomFromBox(bool adaptWindow, bool alwaysGrow);
  void UpdateZoomBox() override;
  void SetZoomBoxIndex(int index) override;
  TRect GetWorkRect();
  void ShowSelection() override;
  void HideSelection() override;
  void SetSelectionShape(TMyShape shape, bool multiLine, int mode);
  // The visible part of the picture inset by a tenth of its shorter side.
  TRect GetDefaultSelectionRect();
  // R's size centred on the visible part, kept inside the picture.
  void PlaceSelectionRect(TRect r);
  // A name that is only an extension asks for the file first.
  void LoadSelectionShape(const std::string& fileName);
  bool ImageKeyDown(TNewImgForm& window, QKeyEvent& event) override;
  bool ImageKeyUp(TNewImgForm& window, QKeyEvent& event) override;
  // A key of the image window for the overlay that holds it; false when it takes none.
  bool OverlayKey(QKeyEvent& event, bool down);
  void ImageKeyPress(QKeyEvent& event);
  // Delta above 0 for wheel up; Global the mouse position.
  bool MouseWheel(bool down, QPoint global);
  void RefitImageWindows() override;
  void SetInterfaceEnabled(bool enabled, bool includeWindows) override;
  // The help files' folder (the program folder unless a test says otherwise).
  void OpenHelp();
  // The keys held now; replaced in tests.
  std::function<Qt::KeyboardModifiers()> KeyboardModifiers;
  // Opens a URL or file with the desktop; replaced in tests.
  std::function<bool(const QString&)> OpenWithDesktop;

  // Menu states (MenuStates.cpp): each top-level menu computes its items when opened.
  void MenuOpening(QMenu* menu);
  // What the menus' rules read: the document, the clipboard, every window's undo.
  TMenuContext MenuContext();
  // Edit: the active image's context (null without one) that the registry
  // rows' rules read.
  void ApplyMenuStates(QMenu* menu, const TMenuContext& context, const TEditContext* edit);
  // The states of a menu whose rules live above the shell (the pop-ups' opening rules).
  void ApplyMenuStates(QMenu* menu, const TMenuStates& states);
  void ApplyMenuStates(QMenu* menu, const TMenuStates& states, const TEditContext* edit);
  // Every item of the menu that runs a registry row's command, pop-up twins
  // and copies included, and that the menu's own rules leave alone, is
  // enabled where the row's rule lets it run and checked where its row says.
  void ApplyCommandRules(QMenu* menu, const TMenuStates& states, const TEditContext* edit);

  // The Selection menu's smoothing group ("Lissage"): 0 "Aucun", 1 "Lisser"
  // (checked at start-up), 2 "Contour progressif".
  int SelectionSmoothing();
  // The one adapter from the active image window to an edit context: its
  // document, palette and history, the settings, the shared before-copies.
  std::unique_ptr<TEditContext> ActiveEditContext() override;
  std::unique_ptr<TEditContext> EditContext(TNewImgForm& window) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormCreate();
  void FormShowFirst();
  void FormPaint();
  bool FormCloseQuery();
  void FormDestroy();
  void BuildMenus();
  void BuildMenuRows(std::span<const TMenuRow> rows, bool onBar);
  void BuildPopupCopies();
  void InstallMenuLook();
  void AddCopy(QAction* copy);
  // Action runs the command of the item of that name.
  void SetCommandOf(QAction* action, const QString& itemName);
  QAction* CommandOwner(const QAction* item) const;
  void RunCommand(QAction* clicked);
  void BuildStatusBar();
  void ApplySettings();
  void RefreshCommandStates();
  void OpenFiles(const std::vector<std::string>& files);
  void ConnectToolPalette();
  QWidget* ClientRow();
  void ShowToolPaletteAtStart();
  void CloseToolPalette();
  void BuildFileCommands();
  void MenuFichierOuvrirClick();
  void MenuFichierRetablirClick();
  void MenuFichierRecentsClick();
  void MenuFichierNClick(int tag);
  void MenuFichierEnregistrerClick();
  void MenuFichierEnregistrerSousClick();
  void MenuFichierEnregistrerDansClick();
  void MenuEnregistrerDansClick(int tag);
  bool CheckAlreadyOpen(const std::string& fileName);
  int DetermineOpenedColorCount(const TPictureFacts& facts, TBitmap& picture);
  void ApplyExifOrientation(TBitmap& bitmap);
  void ChooseSaveExtension(const std::string& fileName, std::string& proposedName);
  void PrepareSaveBitmap(const std::string& fileName);
  void FileIoEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent kind, bool& result);
  TNewImgForm* NewWindowOnDocument(const TMyImageLayered& document, int colorCount, const std::string& name);
  // The command guard and the busy state, through the command host when one is installed.
  bool CommandAllowed();
  void BeginFileBusy(const std::string& text);
  void EndFileBusy();
  // TLoadSaveHook
  void LoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event, bool& ok) override {
    FileIoEvent(picture, fileName, event, ok);
  }

  // Window chrome (MainChrome.cpp).
  class TAppHooks;
  friend class TAppHooks;
  void BuildToolbars();
  void InstallChrome();
  void RemoveChrome();
  // The skin's colours on the tool and plug-in panels and the zoom box.
  void ApplySkinLook();
  void BuildToolbarImageLists();
  void JoinClipboardChain();
  void LeaveClipboardChain();
  void OnClipboardChange();
  void Progress(TFilterProgressStage Stage, int Value, void* Data) override;
  std::string BuildProgressFormat(const std::string& panelText) const;
  bool StatusBarDrawPanel(QWidget* panel);
  bool AppMessage(QObject* receiver, QEvent* event);
  bool AppShortCut(int key);
  void AppKeyDown(int key);
  void AppKeyUp(int key);
  bool DispatchPaletteKeys(QObject* receiver, QEvent* event);
  bool IsShortCut(const QKeySequence& key) const;
  void AppActivate();
  void AppDeactivate();
  bool CommitPaletteInput(bool onlyWhenPointerOutside, const QPoint& globalPos);
  bool PointerOverActiveView(const QPoint& globalPos) const;

  // TDialogHost
  QWidget* MainWindow() override { return this; }
  QWidget* ActiveToolDialog() override { return FActiveToolDialog; }
  QWidget* AttachedDialog() override { return FAttachedDialog; }
  void SetActiveToolDialog(QWidget* dialog) override;
  void SetAttachedDialog(QWidget* dialog) override;
  void SetModalLikeDialog(QWidget* dialog) override;
  void UpdateActiveImageNow() override;
  // TLanguageLoaderEvents
  void ShowStartupStatus(const std::string& fileName) override;
  void LanguageApplied() override;
  // TMessageBoxObserver
  void BeforeMessageBox(QWidget* box) override;
  void AfterMessageBox(QWidget* box) override;
  // TImageWindowHost: the settings image windows are made with and the
  // Window menu they list themselves in; the rest keeps its defaults until
  // the main window's services exist.
  TImageWindowSettings Settings() override;
  QMenu* WindowMenu() override;
  QMenu* ImagePopupMenu() override;
  QMenu* SelectionPopupMenu() override;
  QMenu* LayerPopupMenu() override;
  // A menu of the bar or a pop-up menu opens / its loop ends.
  void BeginMenuLoop() override;
  void EndMenuLoop() override;
  // TNewImageWindowHost: every new image window, opened files included.
  TMyImageLayered* NewImageWindow(const TBitmap& bitmap, int colorCount, uint8_t unsaved,
                                  const std::string& name) override;
  // The image window's own save and format check; Flag asks for the format check.
  bool CheckSaveFormat(TNewImgForm& window) override;
  bool SaveImage(const std::string& fileName, const std::string& proposedName, int flag, bool remember) override {
    return SaveImage(fileName, proposedName, remember, flag != 0);
  }

  TStartEnvironment FEnv;
  TCommandLineOptions FOptions;
  std::string FSettingsPath;
  TMainSettings FSettings;
  TDataFolders FFolders;
  bool FSecondInstance = false;
  bool FCreated = false;
  bool FDestroyed = false;
  // Names the watchers of closing image windows, dropped before the form goes.
  static constexpr const char* CloseWatchName = "MainFormCloseWatch";
  bool FFirstPaintSeen = false;
  bool FFirstPaintDone = false;
  bool FPluginsAvailable = false;
  bool FPluginsPresent = false;
  bool FPrintingPossible = false;
  bool FScanningPossible = false;
  bool FBatchRunning = false;
  TBitmap FBeforeImage, FBeforeMask;
  std::unique_ptr<TSingleInstance> FInstance;
  std::unique_ptr<TAProposForm> FSplash;
  std::unique_ptr<TFileDialogsUi> FLoadSaveUi;
  QMdiArea* FMdiArea = nullptr;
  std::vector<QLabel*> FStatusPanels;
  QPointer<QWidget> FActiveToolDialog, FAttachedDialog, FModalLikeDialog;

  // TCommandHost, TLossyStepQuestion, TPatternHost, TPatternFileHost, TLayerNameHook, TOutilsHost, TVisibleArea
  bool ConfirmTextLayersToPictures() override;
  int OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir) override;
  void SuppressNextFileError() override;
  std::string PatternsFolder() override { return FFolders.Patterns; }
  void DisablePatternOptions() override {}
  void RewriteName(const TLayerItem& item, std::string& name) override;
  void FocusMainWindow() override;
  bool IsTerminating() override { return FDestroyed; }
  bool ToolDialogActive() override { return FActiveToolDialog != nullptr; }
  bool ColorPickingDialogAttached() override { return FAttachedDialog != nullptr; }
  bool AcceptsShortcuts() override;
  void RefreshForTool() override;
  bool LayerBoundsSetting() override { return FSettings.LayerBounds; }
  std::string LayerOptionsName() override;
  void PlaceToolPalette(QWidget* palette, int state, int bevelWidth) override;
  // TPreferencesTargets: the palette's dock and the skin colours reach their
  // windows; the unit dialogs go through their library's hook
  // (UnitDialogs.h) and the print dialog through its own (PrintDialogHook.h).
  void SetToolsAlignment(int alignment) override;
  void FreeImageUnitDialogs() override;
  void FreePrintDialog() override;
  std::vector<TPluginEntry> Plugins() override;
  bool HasEightBfHost() override;
  bool PluginLoaded() override;
  void SendPointToPlugin(TPoint imagePoint, TMouseButton button) override;
  void SendColorToPlugin(TColor color) override;
  void ApplySkinColours(TColor color1, TColor color2, TColor color3, TColor dark) override;
  TRect VisibleLayerRect() override;
  void ShowErrorMessage(const std::string& text) override;
  void ShowWarningMessage(const std::string& text) override;
  bool ToolDialogAttached() override { return FActiveToolDialog != nullptr; }
  void CloseToolDialog() override;
  bool PipetteDialogOpen() override;
  void PipetteColor(TColor color) override;
  TColor GetColorAtWindowPoint(int x, int y, bool merged) override;
  void EnableSelectionButton() override;
  void ClearMergeAdjustmentSteps() override;
  void SelectionDrawn(TMyImage& sender, const TRect& r, TSelOption option) override;
  void MenuSelReperesClick() override;
  void MenuCalqueOptionsClick() override;
  void InstallServices();
  void InstallMenuStates();
  // Before a shortcut is matched: every top-level menu's states anew (the
  // application hooks call it, so no second filter sees every event).
  void RefreshMenusForShortcut();
  bool FRefreshingMenus = false;
  void UninstallServices();
  void BuildZoomBox();
  void ConnectServiceMenus();
  void ViewCommand(const std::string& name);
  void TileWindows(bool vertical);
  void EnableOthers(bool enabled, bool includeMain);

  int FModalDepth = 0;
  bool FBusyCursor = false;
  // The open free transformation's or path's bounds, for the status bar.
  std::function<TRect()> FOverlayRect;
  TOverlayKeys FOverlayKeys;
  std::function<void()> FOverlayPlace;
  // Taken at the start of a shape drawn with the mouse: 0 none, 1 add, 2 subtract.
  int FDrawModifier = 0;
  int FOverlayEditMode = 0;
  bool FZoomAtMouse = false;
  QPoint FZoomMouse;
  std::pair<int, int> FToolCursors{0, 0};
  QMenu* FPopZoom = nullptr;
  QPointer<QWidget> FBatchDialog;
  // The open and save road.
  int FDecodeColorCount = -1;
  bool FReverting = false;
  bool FNavigating = false;
  int FExifOrientation = 0;
  bool FCheckFormat = false;
  int FBusyDepth = 0;
  TNewImgForm* FSaving = nullptr;       // the window being saved
  TWriteRequest* FSaveRequest = nullptr;  // its request, which the options asked change
  // The format choices a person made last (GIF, Targa), offered again.
  TSaveChoices FLastSaveChoices;
  bool FSkipNextFileError = false;  // the next pattern or texture open shows no failure
  std::unique_ptr<TBitmap> FWorkBitmap;
  // Window chrome (MainChrome.cpp).
  TBitmap FClientTexture;
  TToolPanel* FPnlOutils = nullptr;
  QWidget* FPnlPlugins = nullptr;
  TSpecialEdit* FEdiZoom = nullptr;
  std::vector<TPanelToolBar*> FToolBars;  // ToolBar1 .. ToolBar4
  TAppHooks* FAppHooks = nullptr;  // a child of the form
  QPointer<QWidget> FPluginWindow;
  int FSelectionModifier = 0;
  bool FForeground = true;
  bool FBatchStopRequest = false;
  bool FProgressShown = false;
  int FProgressPercent = 0;
  std::string FProgressSavedText, FProgressPrefix;
  int FEatKey = 0;
  std::unordered_map<const QAction*, std::function<void()>> FCommands;
  // By item name: the pop-up twins, copies and toolbar buttons that run its command.
  std::unordered_map<QString, std::vector<QPointer<QAction>>> FCommandTwins;
  // The registry rows keyed by their button's name, gathered as the rows are wired.
  std::vector<const TCommand*> FButtonRows;
  QPointer<QAction> FCommandSender;
};

// Inside a catch block: shows the exception that stopped a command in the
// program's message box, as the application's error handler would.
void ReportCommandException();
