#include "shell/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <ctime>

#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/tiff/TiffUtils.h"
#include "formats/ui/FileDialogsUi.h"
#include "formats/ui/MyDlgs.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "platform/qt/SingleInstance.h"
#include "raster/pixels/ColorUtils.h"
#include "shell/MenuTranslation.h"
#include "shell/PluginHostLink.h"
#include "shell/PrefForm.h"
#include "shell/ShellExtension.h"
#include "shell/AProposForm.h"
#include "platform/FileAssociations.h"
#include "shell/ToolCursors.h"
#include "document/ToolPaletteHost.h"
#include "shell/ToolPaletteWindow.h"
#include "widgets/ColorEdit.h"
#include "widgets/ColorPicker.h"
#include "widgets/ElidedLabel.h"
#include "widgets/DlgEx.h"
#include "widgets/DlgMain.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/ThemeFlags.h"

namespace {

constexpr const char* ProgramTitle = "Quadrivelle 7";
constexpr int StatusPanelWidths[4] = {200, 110, 120, 50};

std::string Folder(const std::string& programFolder, const char* sub, const std::string& fallback) {
  const std::string f = programFolder + sub;
  return DirectoryExists(f) ? f : fallback;
}

void RemoveFirst(std::string& text, const std::string& word) {
  if (const size_t at = text.find(word); at != std::string::npos) text.erase(at, word.size());
}

}  // namespace

TStartEnvironment TStartEnvironment::FromApplication() {
  TStartEnvironment e;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) e.Arguments.push_back(StdStr(args[i]));
  e.ProgramFolder = ::ProgramFolder();
  e.ProgramPath = StdStr(QCoreApplication::applicationFilePath());
  e.InstanceName = TSingleInstance::DefaultName();
  return e;
}

TDataFolders ResolveDataFolders(const std::string& programFolder) {
  TDataFolders d;
  const std::string& p = programFolder;
  d.Selections = Folder(p, "Selections", p);
  d.Masks = Folder(p, "Masks", p);
  d.Plugins = Folder(p, "Plugins", "");
  d.Patterns = Folder(p, "Patterns", p);
  d.Brushes = Folder(p, "Brushes", p);
  d.Filters8bf = Folder(p, "8BF", d.Plugins);
  d.Nozzles = Folder(p, "Nozzles", p);
  d.Textures = Folder(p, "Textures", p);
  d.PngData = Folder(p, "PngData", p);
  d.Paths = Folder(p, "Paths", p);
  return d;
}

TMainForm::TMainForm(TStartEnvironment environment, QWidget* parent)
    : QMainWindow(parent), FEnv(std::move(environment)) {
  setObjectName("MainForm");
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  // The image windows go with the base class, after this part of the form:
  // nothing they signal on the way may reach it.
  if (FMdiArea) FMdiArea->disconnect(this);
  for (QObject* watch : findChildren<QObject*>(CloseWatchName, Qt::FindDirectChildrenOnly)) delete watch;
}

QWidget* TMainForm::Splash() const { return FSplash.get(); }

QAction* TMainForm::MenuItem(const std::string& name) const {
  return findChild<QAction*>(QString::fromStdString(name));
}

void TMainForm::FormCreate() {
  // The main window, not the application, carries the title and the taskbar entry.
  QApplication::setApplicationName(ProgramTitle);
  QApplication::setApplicationDisplayName(ProgramTitle);
  setWindowTitle(ProgramTitle);
  // The program folder ends with its separator.
  if (!FEnv.ProgramFolder.empty()) FEnv.ProgramFolder = IncludeTrailingPathDelimiter(FEnv.ProgramFolder);
  RandSeed = uint32_t(std::time(nullptr));
  // The settings file, and the dialogs' values beside it.
  FOptions = ParseCommandLine(FEnv.Arguments);
  FSettingsPath = ResolveSettingsPath(FOptions, FEnv.ProgramFolder);
  DialogParamsOn = true;
  SetDialogValuesFile(DialogValuesPathFor(FSettingsPath));
  // A running instance takes the arguments and this start ends here.
  if (!ReadRunMultiSetting(FSettingsPath)) {
    FInstance = std::make_unique<TSingleInstance>(FEnv.InstanceName);
    QStringList args;
    for (const std::string& a : FEnv.Arguments) args << QStr(a);
    const QStringList absolute = TSingleInstance::AbsoluteArguments(args, QDir::currentPath());
    if (FInstance->HandOverOrListen(absolute, FEnv.InstanceTimeoutMs)) {
      FSecondInstance = true;
      FInstance.reset();
      return;
    }
    FInstance->OnArguments = [this](const QStringList& a) { OnSecondInstance(a); };
  }
  FCreated = true;
  // Splash and font before anything slow.
  FSettings = StartSettings(FEnv.ProgramFolder, "");
  ReadStartupSettings(FSettingsPath, FSettings);
  if (!FSettings.DefaultFont.empty()) SetDialogFontFromText(FSettings.DefaultFont);
  if (FSettings.SplashScreen) {
    FSplash = std::make_unique<TAProposForm>();
    FSplash->SetDisplayMode(0);
    FSplash->ShowNow();
  }
  FFolders = ResolveDataFolders(FEnv.ProgramFolder);
  FPluginsAvailable = !FFolders.Plugins.empty();
  // The menus exist before the language library translates them.
  BuildMenus();
  BuildStatusBar();
  BuildToolbars();
  ConnectServiceMenus();
  ConnectToolPalette();
  InstallLanguageLoaderEvents(this);
  LanguageLoaded = FEnv.ProgramFolder.empty() ? false : LoadTranslation(FEnv.ProgramFolder);
  TranslateDerivedLabels();
  TranslateMainMenu(this);
  TranslatePopupMenus(this);
  TranslateToolbarHints(this);
  // After the translation, so that the copies carry its captions.
  BuildPopupCopies();
  // A library's print unit and default font win over the built-in ones.
  const bool inchesByLanguage = LanguageLoaded && UiTextTable.GetTrPrnUnit != 0;
  if (LanguageLoaded && !UiTextTable.GetTrDefaultFont.empty()) SetDialogFontFromText(UiTextTable.GetTrDefaultFont);
  if (QAction* about = MenuItem("MenuAproposQuadrivelle")) {
    std::string caption = StdStr(about->text());
    RemoveFirst(caption, "Kavren");
    about->setText(QStr(caption));
  }
  RemoveFirst(UiTextTable.GetTrLblNeedRestart, "Kavren");
  // Scanning goes through SANE and is always offered.
  // Qt's print dialog always offers a PDF file among the printers.
  FPrintingPossible = true;
  FScanningPossible = true;
  setAcceptDrops(true);
  LoadToolCursors();
  // Start values, then the file.
  {
    TMainSettings start = StartSettings(FEnv.ProgramFolder, FFolders.Filters8bf);
    start.SplashScreen = FSettings.SplashScreen;
    start.DefaultFont = FSettings.DefaultFont;
    if (inchesByLanguage) start.PrintUnit = 1;
    FSettings = start;
    const QScreen* screen = QApplication::primaryScreen();
    const QRect sg = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const TIniFile ini(FSettingsPath);
    LoadSettings(ini, TRect{sg.left(), sg.top(), sg.right() + 1, sg.bottom() + 1}, FSettings);
  }
  ApplySettings();
  // The native file types open with this program unless they already do.
  if (!FEnv.ProgramPath.empty())
    RegisterFileTypes(AssociationPlacesFromEnvironment(FEnv.ProgramPath, FSettingsPath), false);
  LayoutToolbars();
  InstallChrome();
  // Colour edits made from now on: their palette entries, default colour and frame.
  SetColorEditTexts(UiTextTable.GetDlgOtherColors, "bidon");
  SetColorEditDefaultColor(clBlack);
  SetColorPickerFrameColor(RGB(255, 153, 0));
  // The hub's dialog titles.
  HubDialogSettings.OpenTitle = CleanMenuCaption(StdStr(MenuItem("MenuFichierOuvrir")->text()));
  HubDialogSettings.SaveTitle = CleanMenuCaption(StdStr(MenuItem("MenuFichierEnregistrerSous")->text()));
  // The plug-in host scans the plug-in folder; present means a button on its bar.
  FPluginsPresent = false;
  if (TPluginHostLink* plugins = CurrentPluginHostLink(); plugins && FPluginsAvailable && !FOptions.NoPlugins)
    FPluginsPresent = plugins->Start(*this, FFolders.Plugins) > 0;
  if (!FPluginsPresent) MenuItem("MenuAffichageBarrePlugins")->setChecked(false);
  FPnlPlugins->setVisible(FPluginsPresent && MenuItem("MenuAffichageBarrePlugins")->isChecked());
  if (FSplash) FSplash->ShowStartupStatus(StdStr(MenuItem("MenuParams")->text()));
  InstallMenuLook();
  ForgetLastCommand();
  RefreshCommandStates();
  // The message box, the dialogs, the image windows and the hub lean on the main window.
  InstallDialogHost(this);
  InstallColorDialogHost(this);
  InstallMessageBoxObserver(this);
  InstallImageWindowHost(this);
  InstallNewImageWindowHost(this);
  InstallServices();
  InstallMenuStates();
  FLoadSaveUi = std::make_unique<TFileDialogsUi>();
  InstallLoadSaveUi(FLoadSaveUi.get());
  // The software name the writers store.
  ExifSoftwareText = ProgramTitle;
  TiffSoftwareText = ProgramTitle;
  // The shell extension's library in the plug-in folder.
  const bool shellExt = ShellExtensionPresent(FFolders.Plugins);
  MenuItem("MenuExtensionShell")->setVisible(shellExt);
  if (QAction* sep = findChild<QAction*>("MenuExtensionShellSep")) sep->setVisible(shellExt);
  SetCommand("MenuExtensionShell", [this] { MenuExtensionShellClick(MenuItem("MenuExtensionShell"), FFolders.Plugins); });
  SetCommand("MenuParams", [this] { ShowPreferences(*this); });

  const QRect g(FSettings.Bounds.Left, FSettings.Bounds.Top, FSettings.Bounds.Right - FSettings.Bounds.Left,
                FSettings.Bounds.Bottom - FSettings.Bounds.Top);
  setGeometry(g);
  if (FSettings.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::ApplySettings() {
  TMainSettings& s = FSettings;
  if (!s.LoadPlugins || !FPluginsAvailable) {
    FPluginsAvailable = false;
    s.PluginButtons.clear();
  }
  ColouredSeparators = ThemesActive && s.AdvancedDisplay;
  MsgDlgAccentStyle = s.AdvancedDisplay;
  HubDialogSettings.PreviewChecked = s.Preview;
  DialogParamsOn = s.DialogParams;
  DialogAlphaBlend = s.AlphaBlendForm;
  DialogAlpha = DialogAlphaBlend ? DialogAlphaValue : 255;
  QFont f = font();
  f.setFamily(QStr(DialogFontName));
  f.setPointSize(DialogFontSize);
  setFont(f);
  if (FSplash) FSplash->setFont(f);
  // The skin's window colour.
  if (s.VistaSkin) FMdiArea->setBackground(ToQColor(s.VistaColor1));
  // Ticks the settings own.
  MenuItem("MenuAffichageMaximiser")->setChecked(s.MaximizeImgWin);
  MenuItem("MenuAfficherLisser")->setChecked(s.Antialias);
  MenuItem("MenuCadreOmbre")->setChecked(s.BorderShadow);
  MenuItem("MenuAffichageBarreFiltres")->setChecked(s.FilterBar);
  MenuItem("MenuAffichageBarrePlugins")->setChecked(s.PluginsBar);
  MenuItem("MenuAffichageOutils")->setChecked(s.ToolsPalette);
  MenuItem("MenuAffichageMiniature" + IntToStr(s.ThumbSize + 1))->setChecked(true);
  // Registered silently at each start until an exit has stored "1".
  if (!s.ExtensionShellStored && !IsShellExtensionRegistered() && ShellExtensionPresent(FFolders.Plugins))
    RegisterShellExtension(FFolders.Plugins, true, false);
  s.ShellExtensionRegistered = IsShellExtensionRegistered();
  MenuItem("MenuExtensionShell")->setChecked(s.ShellExtensionRegistered);
}

void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(true);
  for (int i = 0; i < 4; ++i) {
    // The last panel, the path, takes the room left and shortens the path in its middle.
    const bool path = i == 3;
    QLabel* panel = path ? new TElidedLabel(bar) : new QLabel(bar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    if (path)
      panel->setMinimumWidth(StatusPanelWidths[i]);
    else
      panel->setFixedWidth(StatusPanelWidths[i]);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (i == 1) panel->setAlignment(Qt::AlignCenter);
    bar->addWidget(panel, path ? 1 : 0);
    FStatusPanels.push_back(panel);
  }
}

std::vector<TPluginEntry> TMainForm::Plugins() {
  TPluginHostLink* plugins = CurrentPluginHostLink();
  return plugins ? plugins->Plugins() : std::vector<TPluginEntry>{};
}

bool TMainForm::HasEightBfHost() {
  TPluginHostLink* plugins = CurrentPluginHostLink();
  return plugins && plugins->HasEightBfHost();
}

bool TMainForm::PluginLoaded() {
  TPluginHostLink* plugins = CurrentPluginHostLink();
  return plugins && plugins->LibraryLoaded();
}

void TMainForm::SendPointToPlugin(TPoint imagePoint, TMouseButton button) {
  if (TPluginHostLink* plugins = CurrentPluginHostLink()) plugins->SendPoint(imagePoint, button == mbRight ? 1 : 0);
}

void TMainForm::SendColorToPlugin(TColor color) {
  if (TPluginHostLink* plugins = CurrentPluginHostLink()) plugins->SendColor(color);
}

void TMainForm::RefreshCommandStates() {
  const bool image = GetActiveImageWindow() != nullptr;
  MenuItem("MenuFichierFermer")->setEnabled(image);
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaReady));
  UpdateZoomBox();
  UpdateCommandStates();
  UpdateStatusInfo();
  // Between a closed window and the next one no image is current: the tools
  // wait for the next (it refreshes them) instead of dropping the tool in use.
  if (TToolPaletteHost* palette = CurrentToolPaletteHost(); palette && (image || ImageWindows().empty()))
    palette->UpdateToolAvailability();
}

void TMainForm::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (FFirstPaintSeen || FSecondInstance) return;
  FFirstPaintSeen = true;
  // The rest of the first paint runs once the paint itself is over.
  QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TMainForm::FormPaint() {
  InstallProgressCallback(this);
  // The splash goes.
  if (FSplash) {
    FSplash->hide();
    FSplash.reset();
  }
  ShowToolPaletteAtStart();
  // The files of the command line, options skipped.
  std::vector<std::string> files;
  for (const std::string& f : CommandLineFiles(FEnv.Arguments)) {
    const std::string absolute = ExpandFileName(f);
    files.push_back(FileExists(absolute) ? GetExactFileName(absolute) : absolute);
  }
  if (!files.empty()) {
    repaint();
    OpenFiles(files);
  }
  FFirstPaintDone = true;
}

void TMainForm::AddRecentFile(const std::string& fileName) {
  auto& list = FSettings.RecentFiles;
  // One entry per file, whatever the spelling; letter case tells files apart.
  const std::string identity = CanonicalFileName(fileName);
  std::erase_if(list, [&](const std::string& entry) { return CanonicalFileName(entry) == identity; });
  list.insert(list.begin(), fileName);
  if (list.size() > size_t(MaxRecentFiles)) list.resize(size_t(MaxRecentFiles));
}

TMyImageLayered* TMainForm::NewImageWindow(const TBitmap& bitmap, int colorCount, uint8_t unsaved,
                                           const std::string& name) {
  // Maximised when so ticked; else a new window follows the active one.
  TNewImgForm* active = GetActiveImageWindow();
  const bool maximized = FSettings.MaximizeImgWin || (active && active->IsMaximised());
  auto* w = new TNewImgForm(FMdiArea, maximized, true, colorCount, unsaved > 0, name, nullptr, &bitmap);
  w->SubWindow()->setProperty("FileName", QStr(w->FileName));
  w->ViewWidget().setFocus();
  SetZoomBoxIndex(0);
  RefreshCommandStates();
  return &w->Image();
}

TImageWindowSettings TMainForm::Settings() {
  const TMainSettings& m = FSettings;
  TImageWindowSettings s;
  s.BorderShadow = m.BorderShadow;
  s.AutoSelectLayer = m.AutoSelectLayer;
  s.LayerNumber = m.LayerNumber;
  s.XPMenu = m.XPMenu;
  s.TrackBallZoom = m.TrackBallZoom;
  s.History = m.History;
  s.GridWidth = m.GridCellSize;
  s.GridColor = m.ColorGrid;
  s.GridUnit = m.GridUnit;
  s.AdvancedStyle = m.VistaSkin;
  s.SkinBaseColor = m.VistaColor1;
  s.SkinPanelColor = m.VistaColor3;
  s.SkinFrameColor = m.VistaSkin ? MixColors(ColorToRGB(m.VistaColor2), clBlack, 37) : clBtnShadow;
  s.Smooth = m.Antialias;
  constexpr int ThumbTags[4] = {0, 80, 120, -1};
  s.ThumbSize = ThumbTags[std::clamp(m.ThumbSize, 0, 3)];
  s.ShowLayerFrame = m.LayerBounds;
  return s;
}

QMenu* TMainForm::WindowMenu() { return findChild<QMenu*>("MenuFenetreMenu"); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
}

bool TMainForm::FormCloseQuery() {
  // Each image window is asked in turn (unsaved changes, a transform in
  // progress); they go with the main window once closing goes ahead.
  for (QMdiSubWindow* w : FMdiArea->subWindowList()) {
    if (auto* image = qobject_cast<TNewImgForm*>(w->widget())) {
      if (!image->FormCloseQuery()) return false;
    } else if (!w->close()) {
      return false;
    }
  }
  if (FBatchRunning) {
    ShowMessageBox(UiTextTable.GetTrDlgBatch3, mtWarning, mbOK);
    return false;
  }
  return true;
}

void TMainForm::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (FSecondInstance || !FCreated) return;
  FSettings.Maximized = isMaximized();
  FSettings.Preview = HubDialogSettings.PreviewChecked;
  FSettings.ShellExtensionRegistered = MenuItem("MenuExtensionShell")->isChecked();
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  SaveSettings(FSettingsPath, FSettings, TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  CloseToolPalette();
  RemoveChrome();
  if (CurrentDialogHost() == this) InstallDialogHost(nullptr);
  if (CurrentColorDialogHost() == this) InstallColorDialogHost(nullptr);
  if (CurrentMessageBoxObserver() == this) InstallMessageBoxObserver(nullptr);
  if (InstalledImageWindowHost() == this) InstallImageWindowHost(nullptr);
  if (CurrentNewImageWindowHost() == this) InstallNewImageWindowHost(nullptr);
  if (CurrentLanguageLoaderEvents() == this) InstallLanguageLoaderEvents(nullptr);
  if (CurrentLoadSaveUi() == FLoadSaveUi.get()) InstallLoadSaveUi(nullptr);
  UninstallServices();
}

void TMainForm::UpdateActiveImageNow() {
  if (TNewImgForm* w = GetActiveImageWindow()) w->repaint();
}

void TMainForm::ShowStartupStatus(const std::string& fileName) {
  if (FSplash) FSplash->ShowStartupStatus(fileName);
}

void TMainForm::LanguageApplied() { RegisterNativeFormats(); }

void TMainForm::BeforeMessageBox(QWidget*) {}

void TMainForm::AfterMessageBox(QWidget*) {}
