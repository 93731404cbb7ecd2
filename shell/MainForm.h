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

#include "document/NewImageWindow.h"
#include "document/ui/ImageWindowHost.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Bitmap.h"
#include "raster/pixels/FilterEvent.h"
#include "shell/LangLoader.h"
#include "shell/Settings.h"
#include "widgets/DialogHost.h"
#include "widgets/MyMsgDlg.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TFileDialogsUi;
class TMyImageLayered;
class TNewImgForm;
class TSingleInstance;
class TSplashForm;
class TSpecialEdit;
class TToolPanel;
class TPanelToolBar;
struct TMenuRow;

// What a start is given: its arguments (without the program name), the
// program's folder and the name of the single-instance socket.
struct TStartEnvironment {
  std::vector<std::string> Arguments;
  std::string ProgramFolder;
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

class TMainForm : public QMainWindow,
                  private TDialogHost,
                  private TLanguageLoaderEvents,
                  private TMessageBoxObserver,
                  private TImageWindowHost,
                  private TNewImageWindowHost,
                  private TLoadSaveHook,
                  private TMetadataHook,
                  private TFilterProgressEvent {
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
  int SelectionModifier() const { return FSelectionModifier; }
  void ShowSelectionModifier(int key);
  void ClearSelectionModifier();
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
  // The colour count the last decode reported (-1 when the class does not tell).
  int LastDecodeColorCount() const { return FDecodeColorCount; }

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
  QAction* CommandOwner(const QAction* item) const;
  void RunCommand(QAction* clicked);
  void BuildStatusBar();
  void ApplySettings();
  void RefreshCommandStates();
  void OpenFiles(const std::vector<std::string>& files);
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
  int DetermineOpenedColorCount(const std::string& fileName, TMyImageLayered& opened, TBitmap& picture);
  void ApplyExifOrientation(const std::string& fileName, TBitmap& bitmap);
  void ChooseSaveExtension(const std::string& fileName, std::string& proposedName);
  void PrepareSaveBitmap(const std::string& fileName);
  void FileIoEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent kind, bool& result);
  // The active window's layers become the document's, or one background of Background.
  void ReplaceActiveDocument(TMyImageLayered& document, const TBitmap* background);
  TNewImgForm* NewWindowOnDocument(const TMyImageLayered& document, int colorCount, const std::string& name);
  // The command guard and the busy state, through the command host when one is installed.
  bool CommandAllowed();
  void BeginFileBusy(const std::string& text);
  void EndFileBusy();
  // TLoadSaveHook
  void LoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event, bool& ok) override {
    FileIoEvent(picture, fileName, event, ok);
  }
  // TMetadataHook: the EXIF resolution of the file being opened.
  void MetadataRead(const std::string& fileName, TimgData& data, bool hasComment, bool hasIptc,
                    bool hasExif) override;

  // Window chrome (MainChrome.cpp).
  class TAppHooks;
  friend class TAppHooks;
  void BuildToolbars();
  void InstallChrome();
  void RemoveChrome();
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
  void RefreshToolCursor();

  // TDialogHost
  QWidget* MainWindow() override { return this; }
  QWidget* ActiveToolDialog() override { return FActiveToolDialog; }
  QWidget* AttachedDialog() override { return FAttachedDialog; }
  void SetActiveToolDialog(QWidget* dialog) override { FActiveToolDialog = dialog; }
  void SetAttachedDialog(QWidget* dialog) override { FAttachedDialog = dialog; }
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
  bool FFirstPaintSeen = false;
  bool FFirstPaintDone = false;
  bool FPluginsAvailable = false;
  bool FPluginsPresent = false;
  bool FPrintingPossible = false;
  bool FScanningPossible = false;
  bool FBatchRunning = false;
  TBitmap FBeforeImage, FBeforeMask;
  std::unique_ptr<TSingleInstance> FInstance;
  std::unique_ptr<TSplashForm> FSplash;
  std::unique_ptr<TFileDialogsUi> FLoadSaveUi;
  QMdiArea* FMdiArea = nullptr;
  std::vector<QLabel*> FStatusPanels;
  QPointer<QWidget> FActiveToolDialog, FAttachedDialog, FModalLikeDialog;
  // The open and save road.
  int FDecodeColorCount = -1;
  bool FReverting = false;
  bool FNavigating = false;
  bool FResolutionPending = false;
  int FExifOrientation = 0;
  bool FCheckFormat = false;
  int FBusyDepth = 0;
  TMyImageLayered* FOpening = nullptr;  // the temporary document of an open
  TNewImgForm* FSaving = nullptr;       // the window being saved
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
  QPointer<QAction> FCommandSender;
};
