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
#include <QPrinterInfo>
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
#include "shell/Splash.h"
#include "shell/ToolCursors.h"
#include "widgets/DlgEx.h"
#include "widgets/DlgMain.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/ThemeFlags.h"

namespace {

constexpr const char* ProgramTitle = "Quadrivelle 7";
constexpr int StatusPanelWidths[4] = {200, 110, 120, 50};
// The menu items dropped files reach, at most this many per drop.
constexpr int MaxDroppedFiles = 20;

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
  // The image windows go with the base class, after this part of the form.
  if (FMdiArea) FMdiArea->disconnect(this);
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
    FSplash = std::make_unique<TSplashForm>();
    FSplash->ShowNow();
  }
  FFolders = ResolveDataFolders(FEnv.ProgramFolder);
  FPluginsAvailable = !FFolders.Plugins.empty();
  // The menus exist before the language library translates them.
  BuildMenus();
  BuildStatusBar();
  InstallLanguageLoaderEvents(this);
  LanguageLoaded = FEnv.ProgramFolder.empty() ? false : LoadTranslation(FEnv.ProgramFolder);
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
  FPrintingPossible = !QPrinterInfo::availablePrinterNames().isEmpty();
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
  // The hub's dialog titles.
  OptionsOE.OpenTitle = CleanMenuCaption(StdStr(MenuItem("MenuFichierOuvrir")->text()));
  OptionsOE.SaveTitle = CleanMenuCaption(StdStr(MenuItem("MenuFichierEnregistrerSous")->text()));
  // Plug-ins are scanned by the plug-in host; none is present until it exists.
  FPluginsPresent = false;
  if (!FPluginsPresent) MenuItem("MenuAffichageBarrePlugins")->setChecked(false);
  if (FSplash) FSplash->SetCaptionLine(StdStr(MenuItem("MenuParams")->text()));
  ForgetLastCommand();
  RefreshCommandStates();
  // The message box, the dialogs, the image windows and the hub lean on the main window.
  InstallDialogHost(this);
  InstallMessageBoxObserver(this);
  InstallImageWindowHost(this);
  InstallNewImageWindowHost(this);
  FLoadSaveUi = std::make_unique<TFileDialogsUi>();
  InstallLoadSaveUi(FLoadSaveUi.get());
  // The software name the writers store.
  ExifSoftwareText = ProgramTitle;
  TiffSoftwareText = ProgramTitle;
  // The shell extension's library in the plug-in folder.
  const bool shellExt = FPluginsAvailable && FileExists(FFolders.Plugins + "/QdiShellExt.dll");
  MenuItem("MenuExtensionShell")->setVisible(shellExt);
  if (QAction* sep = findChild<QAction*>("MenuExtensionShellSep")) sep->setVisible(shellExt);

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
  OptionsOE.PreviewChecked = s.Preview;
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
  s.ShellExtensionRegistered = s.ExtensionShellStored;
  MenuItem("MenuExtensionShell")->setChecked(s.ShellExtensionRegistered);
}

namespace {

struct TItem {
  const char* Name;
  const char* Caption;  // "-" a separator
  const char* Shortcut;
  int Tag;
  bool Checkable;
};

void SetTagOf(QAction* a, int tag) { SetTag(a, tag); }

}  // namespace

void TMainForm::BuildMenus() {
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName("ClientArea");
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMdiArea);

  QMenuBar* bar = menuBar();
  auto addMenu = [&](QWidget* parentMenu, const char* name, const char* caption) {
    QMenu* m = parentMenu ? static_cast<QMenu*>(parentMenu)->addMenu(QStr(caption)) : bar->addMenu(QStr(caption));
    m->setObjectName(QString(name) + "Menu");
    m->menuAction()->setObjectName(name);
    return m;
  };
  auto addItems = [&](QMenu* m, std::initializer_list<TItem> items) {
    for (const TItem& i : items) {
      QAction* a = std::string(i.Caption) == "-" ? m->addSeparator() : m->addAction(QStr(i.Caption));
      a->setObjectName(i.Name);
      if (i.Shortcut[0]) a->setShortcut(QKeySequence(QString::fromLatin1(i.Shortcut)));
      SetTagOf(a, i.Tag);
      a->setCheckable(i.Checkable);
      // Commands of later work exist, disabled, until they are built.
      if (std::string(i.Caption) != "-") a->setEnabled(false);
    }
  };

  QMenu* file = addMenu(nullptr, "MenuFichier", "&Fichier");
  addItems(file, {{"MenuFichierNouveau", "Nouveau...", "Ctrl+N", 0, false},
                  {"MenuFichierOuvrir", "Ouvrir...", "Ctrl+O", 0, false},
                  {"MenuFichierRetablir", "Rétablir", "Ctrl+R", 0, false}});
  QMenu* recent = addMenu(file, "MenuFichierRecents", "Fichiers récents");
  for (int i = 1; i <= MaxRecentFiles; ++i) {
    QAction* a = recent->addAction(QStr("Fichier " + IntToStr(i)));
    a->setObjectName(QStr("MenuFichierRecent" + IntToStr(i)));
    SetTagOf(a, i - 1);
    connect(a, &QAction::triggered, this, [this, i] {
      if (size_t(i - 1) < FSettings.RecentFiles.size()) OpenImage(FSettings.RecentFiles[size_t(i - 1)], true, true);
    });
  }
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    const auto items = recent->actions();
    for (int i = 0; i < items.size(); ++i) {
      const bool used = size_t(i) < FSettings.RecentFiles.size();
      items[i]->setVisible(used);
      if (used) items[i]->setText(QStr(EscapeAmpersands(FSettings.RecentFiles[size_t(i)])));
    }
  });
  addItems(file, {{"MenuFichierEnregistrer", "Enregistrer", "Ctrl+S", 0, false},
                  {"MenuFichierEnregistrerSous", "Enregistrer sous...", "Ctrl+Shift+S", 0, false}});
  QMenu* saveIn = addMenu(file, "MenuFichierEnregistrerDans", "Enregistrer dans");
  addItems(saveIn, {{"MenuEnregistrerDansImage", "Le dossier de l'image en cours...", "", 0, false},
                    {"MenuEnregistrerDansMasques", "Le dossier des masques...", "", 1, false},
                    {"MenuEnregistrerDansMotifs", "Le dossier des motifs...", "", 2, false},
                    {"MenuEnregistrerDansTextures", "Le dossier des textures...", "", 3, false},
                    {"MenuEnregistrerDansPNG", "Le dossier data des PNG...", "", 4, false}});
  addItems(file, {{"MenuFichierSep1", "-", "", 0, false},
                  {"MenuFichierFermer", "Fermer", "Ctrl+W", 0, false},
                  {"MenuFichierFermerTout", "Fermer tout", "", 0, false},
                  {"MenuFichierSep2", "-", "", 0, false},
                  {"MenuFichierImprimer", "Imprimer...", "Ctrl+P", 0, false},
                  {"MenuFichierInfos", "Propriétés de l'image", "Ctrl+J", 0, false},
                  {"MenuFichierSep3", "-", "", 0, false},
                  {"MenuFichierQuiter", "Quitter", "Ctrl+Q", 0, false}});

  QMenu* view = addMenu(nullptr, "MenuAffichage", "&Affichage");
  addItems(view, {{"MenuAffichageBarreFiltres", "Barre des filtres", "", 0, true},
                  {"MenuAffichageBarrePlugins", "Barre des modules", "", 0, true},
                  {"MenuAffichageOutils", "Palette d'outils", "Ctrl+L", 0, true},
                  {"MenuAffichageSep1", "-", "", 0, false},
                  {"MenuAffichageMaximiser", "Maximiser les images à l'ouverture", "", 0, true},
                  {"MenuCadreOmbre", "Limites et ombrage des images", "", 0, true},
                  {"MenuAfficherLisser", "Lisser", "", 0, true}});
  QMenu* thumbs = addMenu(view, "MenuAffichageMiniature", "Miniature des calques");
  addItems(thumbs, {{"MenuAffichageMiniature1", "Masquer", "", 0, true},
                    {"MenuAffichageMiniature2", "Taille standard", "", 80, true},
                    {"MenuAffichageMiniature3", "Taille large", "", 120, true},
                    {"MenuAffichageMiniature4", "Texte", "", -1, true}});
  auto* thumbGroup = new QActionGroup(thumbs);
  for (QAction* a : thumbs->actions()) thumbGroup->addAction(a);

  QMenu* tools = addMenu(nullptr, "MenuOutils", "&Outils");
  addItems(tools, {{"MenuParams", "Préférences...", "", 0, false},
                   {"MenuExtensionShellSep", "-", "", 0, false},
                   {"MenuExtensionShell", "Extension shell", "", 0, true}});

  QMenu* window = addMenu(nullptr, "MenuFenetre", "F&enêtre");
  addItems(window, {{"MenuFenetreCascade", "Réorganiser tout", "", 0, false},
                    {"MenuFenetreMosaiqueH", "Mosaïque horizontale", "", 0, false},
                    {"MenuFenetreMosaiqueV", "Mosaïque verticale", "", 0, false},
                    {"MenuFenetreReduire", "Réduire tout", "", 0, false},
                    {"MenuFenetreRestaure", "Restaurer tout", "", 0, false}});
  QMenu* help = addMenu(nullptr, "MenuAide", "&Aide");
  addItems(help, {{"MenuAideInfos", "Informations", "F1", 0, false},
                  {"MenuAideWeb", "Site web officiel", "", 0, false},
                  {"MenuAideForum", "Forum", "", 0, false},
                  {"MenuAideSep1", "-", "", 0, false},
                  {"MenuAproposQuadrivelle", "A propos de Quadrivelle Kavren", "", 0, false}});

  // The commands that exist so far.
  QAction* open = MenuItem("MenuFichierOuvrir");
  open->setEnabled(true);
  connect(open, &QAction::triggered, this, [this] { OpenImage("", true, true); });
  QAction* quit = MenuItem("MenuFichierQuiter");
  quit->setEnabled(true);
  connect(quit, &QAction::triggered, this, &QWidget::close);
  connect(MenuItem("MenuFichierFermer"), &QAction::triggered, this, [this] { FMdiArea->closeActiveSubWindow(); });
  for (const char* name : {"MenuAffichageMaximiser", "MenuCadreOmbre", "MenuAfficherLisser",
                           "MenuAffichageBarreFiltres", "MenuAffichageOutils", "MenuAffichageMiniature1",
                           "MenuAffichageMiniature2", "MenuAffichageMiniature3", "MenuAffichageMiniature4"})
    MenuItem(name)->setEnabled(true);
  connect(MenuItem("MenuAffichageMaximiser"), &QAction::toggled, this,
          [this](bool on) { FSettings.MaximizeImgWin = on; });
  connect(MenuItem("MenuCadreOmbre"), &QAction::toggled, this, [this](bool on) { FSettings.BorderShadow = on; });
  connect(MenuItem("MenuAfficherLisser"), &QAction::toggled, this, [this](bool on) { FSettings.Antialias = on; });
  connect(MenuItem("MenuAffichageBarreFiltres"), &QAction::toggled, this,
          [this](bool on) { FSettings.FilterBar = on; });
  connect(MenuItem("MenuAffichageOutils"), &QAction::toggled, this,
          [this](bool on) { FSettings.ToolsPalette = on; });
  for (int i = 0; i < 4; ++i)
    connect(MenuItem("MenuAffichageMiniature" + IntToStr(i + 1)), &QAction::toggled, this, [this, i](bool on) {
      if (on) FSettings.ThumbSize = i;
    });
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this] { RefreshCommandStates(); });
}

void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(true);
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setFixedWidth(StatusPanelWidths[i]);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (i == 1) panel->setAlignment(Qt::AlignCenter);
    bar->addWidget(panel);
    FStatusPanels.push_back(panel);
  }
}

void TMainForm::RefreshCommandStates() {
  const bool image = FMdiArea->activeSubWindow() != nullptr;
  MenuItem("MenuFichierFermer")->setEnabled(image);
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaReady));
  if (QMdiSubWindow* w = FMdiArea->activeSubWindow(); w && qobject_cast<TNewImgForm*>(w->widget())) {
    const TBitmap& p = static_cast<TNewImgForm*>(w->widget())->Image().Picture;
    FStatusPanels[1]->setText(QString("%1 x %2").arg(p.Width()).arg(p.Height()));
  } else {
    FStatusPanels[1]->clear();
  }
}

void TMainForm::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (FFirstPaintSeen || FSecondInstance) return;
  FFirstPaintSeen = true;
  // The rest of the first paint runs once the paint itself is over.
  QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TMainForm::FormPaint() {
  // The splash goes.
  if (FSplash) {
    FSplash->hide();
    FSplash.reset();
  }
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

void TMainForm::OpenFiles(const std::vector<std::string>& files) {
  for (const std::string& f : files) OpenImage(f, true, true);
}

void TMainForm::OnSecondInstance(const QStringList& arguments) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  std::vector<std::string> files;
  for (qsizetype i = 0; i < arguments.size() && i < MaxForwardedArguments; ++i)
    if (!arguments[i].startsWith('-') && !arguments[i].isEmpty()) files.push_back(StdStr(arguments[i]));
  OpenFiles(files);
}

bool TMainForm::OpenImage(const std::string& fileName, bool inNewWindow, bool remember) {
  (void)inNewWindow;
  std::string name = fileName;
  TBitmap picture;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaOpening));
  FStatusPanels[0]->repaint();
  const int result = OpenImageFile(name, picture, FSettings.OpenDir);
  QApplication::restoreOverrideCursor();
  if (result <= 0) {
    RefreshCommandStates();
    return false;
  }
  NewImageWindow(picture, -1, 0, name);
  if (remember) {
    if (!FSettings.LockDir) {
      FSettings.OpenDir = ExtractFileDir(name);
      if (FSettings.UniqueDir || FSettings.SaveDir.empty()) FSettings.SaveDir = FSettings.OpenDir;
    }
    AddRecentFile(name);
  }
  RefreshCommandStates();
  return true;
}

void TMainForm::AddRecentFile(const std::string& fileName) {
  auto& list = FSettings.RecentFiles;
  std::erase(list, fileName);
  list.insert(list.begin(), fileName);
  if (list.size() > size_t(MaxRecentFiles)) list.resize(size_t(MaxRecentFiles));
}

TMyImageLayered* TMainForm::NewImageWindow(const TBitmap& bitmap, int colorCount, uint8_t unsaved,
                                           const std::string& name) {
  // Maximised when so ticked; else a new window follows the active one.
  const bool maximized = FSettings.MaximizeImgWin || (FMdiArea->activeSubWindow() &&
                                                      FMdiArea->activeSubWindow()->isMaximized());
  auto* w = new TNewImgForm(FMdiArea, maximized, true, colorCount, unsaved > 0, name, nullptr, &bitmap);
  w->SubWindow()->setProperty("FileName", QStr(w->FileName));
  w->ViewWidget().setFocus();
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
  FSettings.Preview = OptionsOE.PreviewChecked;
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  SaveSettings(FSettingsPath, FSettings, TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  if (CurrentDialogHost() == this) InstallDialogHost(nullptr);
  if (CurrentMessageBoxObserver() == this) InstallMessageBoxObserver(nullptr);
  if (InstalledImageWindowHost() == this) InstallImageWindowHost(nullptr);
  if (CurrentNewImageWindowHost() == this) InstallNewImageWindowHost(nullptr);
  if (CurrentLanguageLoaderEvents() == this) InstallLanguageLoaderEvents(nullptr);
  if (CurrentLoadSaveUi() == FLoadSaveUi.get()) InstallLoadSaveUi(nullptr);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (files.size() >= size_t(MaxDroppedFiles)) break;
    if (url.isLocalFile()) files.push_back(StdStr(url.toLocalFile()));
  }
  event->acceptProposedAction();
  OpenFiles(files);
}

void TMainForm::SetModalLikeDialog(QWidget* dialog) {
  FModalLikeDialog = dialog;
  menuBar()->setEnabled(dialog == nullptr);
}

void TMainForm::UpdateActiveImageNow() {
  if (QMdiSubWindow* w = FMdiArea->activeSubWindow()) w->widget()->repaint();
}

void TMainForm::ShowStartupStatus(const std::string& fileName) {
  if (FSplash) FSplash->SetCaptionLine(fileName);
}

void TMainForm::LanguageApplied() { RegisterNativeFormats(); }

void TMainForm::BeforeMessageBox(QWidget*) {}

void TMainForm::AfterMessageBox(QWidget*) {}
