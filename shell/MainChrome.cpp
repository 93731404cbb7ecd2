// The main window's chrome: the tool panel with its toolbars and zoom box,
// the textured MDI area, the progress bar of the status bar, the clipboard
// watch, the menu-loop notifications and the application-wide hooks.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <optional>

#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/MyImageLayered.h"
#include "document/ToolPaletteHost.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/Canvas.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/BuiltInTextures.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "shell/ExplorerLink.h"
#include "shell/MainForm.h"
#include "shell/PrintDialogHook.h"
#include "shell/UnitDialogs.h"
#include "shell/ToolPaletteWindow.h"
#include "shell/widgets/ToolPanel.h"
#include "widgets/Decorations.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/SpecialEdit.h"
#include "widgets/ThemeFlags.h"
#include "widgets/ThemeIcons.h"

namespace {

// One tile of the MDI background: BuildClientTexture paints a bitmap of this size, and the pixmap
// brush set by PaintClientBackground repeats it over the whole area.
constexpr int TextureWidth = 270, TextureHeight = 142;
// Only the width at creation; LayoutToolbars replaces it with the width from the toolbar metrics.
constexpr int DesignZoomWidth = 60;
// Shared by the first and third toolbars and by the plug-in row, so that their left edges line up.
constexpr int ToolBarLeft = 9;
constexpr int GlyphSize = 16;
// The tool palette's form: its inputs take typed values, committed on leaving them.
constexpr const char* PaletteFormName = "OutilsForm";

// A toolbar button: its component name, the menu item it runs (none when the
// button has a command of its own, or its command's registry row names it)
// and its glyph.
struct TButtonDef {
  const char* Name;
  const char* Item;
  // Used by BuildToolbars as an unchecked index into FToolBars, so it must stay within the three
  // bars created there.
  int Bar;  // 0 ToolBar1, 1 ToolBar2, 2 ToolBar3
  bool SeparatorBefore;
  const char* Icon;  // a spec of IconImage, chosen by meaning
};

// The order of the rows is the order of the buttons within their bar. A new row needs a unique
// name, since Glyphs takes the first row whose name matches.
constexpr TButtonDef Buttons[] = {
    {"BtnNew", "MenuFichierNouveau", 0, false, "document-new"},
    {"BtnOuvrir", "MenuFichierOuvrir", 0, false, "document-open"},
    {"BtnEnregistrer", "MenuFichierEnregistrer", 0, false, "document-save"},
    {"BtnImprimer", "MenuFichierImprimer", 0, false, "document-print"},
    {"BtnTwain", "MenuTwainNumeriser", 0, false, "document-scan"},
    {"BtnUndo", "MenuEditionUndo", 0, true, "edit-undo"},
    {"BtnRedo", "MenuEditionRedo", 0, false, "edit-redo"},
    {"BtnCopier", "MenuEditionCopier", 0, true, "edit-copy"},
    {"BtnCollerSel", "MenuEditionCollerSel", 0, false, "edit-paste-in-place"},
    {"BtnCollerImg", "MenuEditionCollerImg", 0, false, "insert-image"},
    {"BtnSelection", "MenuSelSelection", 0, true, "edit-select"},
    {"BtnRVB", "MenuModeRGB", 0, true, "color-management"},
    {"BtnIndex", "MenuModeIndex", 0, false, "paint-swatch"},
    {"BtnTransparent", "MenuImageCouleurTrans", 0, false, "paint-none"},
    {"BtnRedim", "MenuImageRedim", 0, true, "transform-scale"},
    {"BtnZone", "MenuImageZone", 0, false, "transform-crop-and-resize"},
    {"BtnText", "MenuTexte", 0, false, "draw-text"},
    {"BtnExplore", "MenuExplore", 0, true, "lighttable"},
    {"BtnAuto", "MenuAutomatisation", 0, false, "system-run"},
    {"BtnParams", "MenuParams", 0, false, "configure"},
    {"BtnZoomPlus", "MenuZoomAvant", 1, false, "zoom-in"},
    {"BtnZoomMoins", "MenuZoomArriere", 1, false, "zoom-out"},
    {"BtnZoom100", "MenuZoom100", 1, false, "zoom-original"},
    {"BtnZoomAuto", "MenuZoomAuto", 1, false, "zoom-fit-best"},
    {"BtnZoomPe", "MenuZoomPe", 1, true, "view-fullscreen"},
    {"BtnAutoNiv", nullptr, 2, false, "adjustlevels"},
    {"BtnAutoCtr", nullptr, 2, false, "adjustcurves"},
    {"BtnRGB", "MenuReglageRVB", 2, false, "adjustrgb"},
    {"BtnLumMoins", nullptr, 2, true, "brightness-low"},
    {"BtnLumPlus", nullptr, 2, false, "brightness-high"},
    {"BtnCtrMoins", nullptr, 2, false, "contrast|-"},
    {"BtnCtrPlus", nullptr, 2, false, "contrast|+"},
    {"BtnColMoins", nullptr, 2, false, "colorfx|-"},
    {"BtnColPlus", nullptr, 2, false, "colorfx|+"},
    {"BtnGamMoins", nullptr, 2, false, "qd-gamma|-"},
    {"BtnGamPlus", nullptr, 2, false, "qd-gamma|+"},
    {"BtnAntipoussiere", "MenuFiltreAntipoussiere", 2, true, "noisereduction"},
    {"BtnAdoucir", nullptr, 2, false, "blurimage"},
    {"BtnFlou", nullptr, 2, false, "blurfx"},
    {"BtnDurcir", nullptr, 2, false, "sharpenimage"},
    {"BtnReinforce", "MenuFiltreRenforcement", 2, false, "embosstool"},
    {"BtnHistog", "MenuReglageHistog", 2, true, "view-object-histogram-linear"},
    {"BtnGris", nullptr, 2, false, "color-mode-black-white"},
    {"BtnSepia", nullptr, 2, false, "qd-sepia"},
    {"BtnPhotoAncienne", nullptr, 2, false, "photo"},
    {"BtnVariante", "MenuReglageVariante", 2, false, "color-mode-hue-shift-positive"},
    {"BtnDegrade", "MenuFiltreDegrade", 2, false, "color-gradient"},
    {"BtnLumidra", "MenuLumidra", 2, false, "flashlight-on"},
    {"BtnSymVert", nullptr, 2, true, "object-flip-horizontal"},
    {"BtnSymHorz", nullptr, 2, false, "object-flip-vertical"},
    {"BtnRotation90a", nullptr, 2, false, "object-rotate-left"},
    {"BtnRotation90h", nullptr, 2, false, "object-rotate-right"},
};

// --- glyphs: theme icons, 16 x 16 ---

// The glyphs of the buttons named; a transparent square where the theme lacks the icon.
std::vector<QImage> Glyphs(const std::vector<std::string>& names) {
  std::vector<std::string> specs;
  for (const std::string& name : names) {
    auto b = std::find_if(std::begin(Buttons), std::end(Buttons), [&](const TButtonDef& d) { return name == d.Name; });
    // A name without a row still adds a spec, which keeps specs and names in step index by index.
    specs.push_back(b != std::end(Buttons) ? b->Icon : "");
  }
  std::vector<QImage> images = IconImages(specs, GlyphSize);
  for (QImage& image : images)
    if (image.isNull()) {
      // A new QImage holds uninitialised pixels, so it has to be filled before it can serve as an
      // empty glyph.
      image = QImage(GlyphSize, GlyphSize, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
    }
  return images;
}

// An edit or spin edit of the tool palette with the focus, or nullptr.
QWidget* PaletteInputWithFocus() {
  QWidget* f = QApplication::focusWidget();
  if (!f || !(qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f))) return nullptr;
  const QWidget* top = f->window();
  // The palette is recognised by the object name of the top-level window, so renaming that form
  // would switch off both the committing of typed values and the shortcut rule in IsShortCut.
  return top && top->objectName() == PaletteFormName ? f : nullptr;
}

// Key code with the toolkit's modifiers, as a shortcut compares it.
QKeySequence SequenceOf(const QKeyEvent& e) { return QKeySequence(e.keyCombination()); }

}  // namespace

// One application event filter carries every hook.
class TMainForm::TAppHooks : public QObject {
 public:
  // The form owns the filter as its QObject parent, so the reference to the form cannot outlive
  // it; RemoveChrome normally deletes the filter earlier.
  explicit TAppHooks(TMainForm& form) : QObject(&form), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override { return FForm.AppMessage(watched, event); }

 private:
  TMainForm& FForm;
};

// --- creation ---

void TMainForm::BuildToolbars() {
  // The tool panel, the plug-in panel and the MDI area, one under the other.
  auto* client = new QWidget(this);
  client->setObjectName("MainClient");
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FPnlOutils = new TToolPanel(client);
  FPnlPlugins = new QWidget(client);
  FPnlPlugins->setObjectName("PnlPlugins");
  FPnlPlugins->setAutoFillBackground(true);
  // takeCentralWidget gives the area up without deleting it. If it were left in place,
  // setCentralWidget below would dispose of it as the old central widget.
  QMdiArea* area = qobject_cast<QMdiArea*>(takeCentralWidget());
  if (area) area->setParent(client);
  column->addWidget(FPnlOutils);
  column->addWidget(FPnlPlugins);
  // The stretch of 1 gives the area all the height the two panels above do not use.
  if (area) column->addWidget(area, 1);
  setCentralWidget(client);
  // First among the form's children, so the image windows still go before the
  // menus that list them.
  client->lower();

  // The position in FToolBars counts: TButtonDef::Bar, LayoutToolbars and PlaceFilterBar all
  // address the bars by index, with 2 as the filter bar.
  for (const char* name : {"ToolBar1", "ToolBar2", "ToolBar3"}) FToolBars.push_back(new TPanelToolBar(FPnlOutils, name));
  auto* pluginBar = new QToolBar(FPnlPlugins);
  pluginBar->setObjectName("ToolBar4");
  pluginBar->setMovable(false);
  auto* pluginRow = new QHBoxLayout(FPnlPlugins);
  pluginRow->setContentsMargins(ToolBarLeft, 1, 0, 1);
  pluginRow->addWidget(pluginBar);
  pluginRow->addStretch(1);
  // Plug-ins place their buttons here once found; none is present yet.
  FPnlPlugins->hide();

  FEdiZoom = new TSpecialEdit(FPnlOutils, "EdiZoom");
  FEdiZoom->resize(DesignZoomWidth, 21);

  for (const TButtonDef& b : Buttons) {
    QToolBar* bar = FToolBars[size_t(b.Bar)];
    // A separator is left out when the bar is still empty, so a bar never starts with one.
    if (b.SeparatorBefore && !bar->actions().isEmpty()) bar->addSeparator();
    auto* action = new QAction(bar);
    // BuildToolbarImageLists reads this name back to find the button's glyph.
    action->setObjectName(b.Name);
    bar->addAction(action);
    // The button runs its item's command, with itself as the sender; a button
    // without an item gets its own command through SetCommand.
    connect(action, &QAction::triggered, this, [this, action] { RunCommand(action); });
    action->setEnabled(false);
    // The menu item is found in two steps. BtnNew names MenuFichierNouveau itself; BtnAutoNiv
    // names none, so the command registry is searched by button name and the row found supplies
    // the item. If neither gives a name, the button is left without a linked command here.
    const TCommand* row = b.Item ? nullptr : FindCommandByButton(b.Name);
    const char* itemName = b.Item ? b.Item : row ? row->Name : nullptr;
    if (QAction* item = itemName ? MenuItem(itemName) : nullptr) {
      SetCommandOf(action, QString(itemName));
      // This is a copy taken while the bars are built; it does not follow the menu item if that
      // gains a command later.
      action->setProperty("HasCommand", HasCommand(item));
    }
  }
  BuildToolbarImageLists();
  // The filter bar and plug-in bar items of the View menu.
  SetCommand("MenuAffichageBarreFiltres", [this] { PlaceFilterBar(); });
  // The checked menu item alone does not show the panel: plug-ins must have been found as well, so
  // that no empty strip appears.
  SetCommand("MenuAffichageBarrePlugins", [this] {
    const QAction* item = MenuItem("MenuAffichageBarrePlugins");
    FPnlPlugins->setVisible(item && item->isChecked() && FPluginsPresent);
  });
}

// Gathers the buttons of all bars into one list, has their glyphs turned into icons in a single
// call and hands the icons back by index. The two vectors must therefore grow together, and the
// look of the icons is that of the settings at the time of the call.
void TMainForm::BuildToolbarImageLists() {
  const TMainSettings& s = FSettings;
  std::vector<QAction*> actions;
  std::vector<std::string> names;
  for (TPanelToolBar* bar : FToolBars)
    for (QAction* a : bar->actions()) {
      // Separators are actions too, but they have no row in the button table and take no icon.
      if (a->isSeparator()) continue;
      actions.push_back(a);
      names.push_back(StdStr(a->objectName()));
    }
  const std::vector<QImage> glyphs = Glyphs(names);
  const std::vector<QIcon> icons = ToolbarIcons(glyphs, GlyphSize, {s.AdvancedDisplay, s.VistaSkin, s.VistaColor2});
  for (size_t i = 0; i < actions.size(); ++i) actions[i]->setIcon(icons[i]);
}

// Needs the widgets of BuildToolbars, because ApplySkinLook uses the tool panel, the plug-in panel
// and the zoom box without testing them.
void TMainForm::InstallChrome() {
  // The area never shows scroll bars: image windows may reach past its edges.
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The texture comes before the painting, which chooses between pixmap and plain colour by
  // whether FClientTexture is empty.
  BuildClientTexture();
  PaintClientBackground();
  ApplySkinLook();
  JoinClipboardChain();
  FAppHooks = new TAppHooks(*this);
  // Installed on the application object, the filter sees an event before the object it is meant
  // for, which is how AppMessage can hold events back from any widget.
  qApp->installEventFilter(FAppHooks);
  // Every state other than active counts as leaving the program, including hidden and suspended.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
      AppActivate();
    else
      AppDeactivate();
  });
}

// Colours the chrome from the settings. Without a skin, only the tool panel gets a new look, from
// the system colours; the plug-in panel and the zoom box are coloured only under a skin.
void TMainForm::ApplySkinLook() {
  const TMainSettings& s = FSettings;
  TToolPanelLook look;
  look.VistaSkin = s.VistaSkin;
  look.AdvancedDisplay = s.AdvancedDisplay;
  look.BaseColor = s.VistaColor2;
  look.PanelColor = s.VistaSkin ? s.VistaColor3 : clBtnFace;
  look.LineColor = s.VistaSkin ? MixColors(ColorToRGB(s.VistaColor2), clBlack, 37) : clBtnShadow;
  // SetLook takes the complete look, so the current row height and zoom position go along with the
  // colours. LayoutToolbars does the reverse and changes only these two.
  look.RowHeight = ToolRowHeight();
  look.ZoomLeft = FEdiZoom->x();
  FPnlOutils->SetLook(look);
  if (!s.VistaSkin) return;
  QPalette pal = FPnlPlugins->palette();
  pal.setColor(QPalette::Window, ToQColor(s.VistaColor3));
  FPnlPlugins->setPalette(pal);
  FEdiZoom->Color = MixColors(ColorToRGB(clWindow), s.VistaColor2, 12);
  FEdiZoom->update();
}

// The settings are stored first because ApplySkinLook, BuildClientTexture and
// PaintClientBackground read their colours from there. Dark is not stored: it is only passed to
// the tool palette and the explorer, and only if they exist at this moment.
void TMainForm::ApplySkinColours(TColor Color1, TColor Color2, TColor Color3, TColor Dark) {
  FSettings.VistaColor1 = Color1;
  FSettings.VistaColor2 = Color2;
  FSettings.VistaColor3 = Color3;
  if (TToolPaletteWindow* palette = CurrentToolPaletteWindow()) palette->SetSkinColours(Color3, Dark);
  if (TExplorerLink* explorer = CurrentExplorerLink()) explorer->ApplySkinColours(Color3, Dark);
  ApplySkinLook();
  BuildClientTexture();
  PaintClientBackground();
}

// Undoes InstallChrome. The filter pointer is cleared after the deletion, so a second call passes
// over that step.
void TMainForm::RemoveChrome() {
  if (FAppHooks) {
    qApp->removeEventFilter(FAppHooks);
    delete FAppHooks;
    FAppHooks = nullptr;
  }
  LeaveClipboardChain();
  // The callback is removed only if it is still this form, so that one installed by someone else
  // stays in place.
  if (CurrentProgressCallback() == this) InstallProgressCallback(nullptr);
  FClientTexture = TBitmap();
}

// --- MDI area ---

void TMainForm::BuildClientTexture() {
  // Emptied first: each early return below then leaves no texture, which PaintClientBackground
  // answers with the plain colour.
  FClientTexture = TBitmap();
  if (!FSettings.BkgTexture) return;
  try {
    TBitmap texture(TextureWidth, TextureHeight);
    const TRect all(0, 0, TextureWidth, TextureHeight);
    {
      // The canvas lives only in this block, so it is gone before the shades and the kernel work
      // on the bitmap's pixels.
      TCanvas canvas(texture);
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = ColorToRGB(FSettings.VistaSkin ? FSettings.VistaColor1 : clAppWorkSpace);
      canvas.FillRect(all);
    }
    TBitmap shades;
    if (!LoadBuiltInTexture("TXT8", shades)) return;
    // The shades go onto the plain colour first and the emboss kernel then works on the result;
    // swapping the two would emboss a flat surface.
    ApplyTextureShades24(shades, texture, all, 3);
    ApplyKernel3x3(texture, KernelEmboss, 100, all);
    FClientTexture = std::move(texture);
  } catch (...) {
    // The texture is only decoration, so a failure to build it is not reported and the area falls
    // back to its plain colour.
    FClientTexture = TBitmap();
  }
}

void TMainForm::PaintClientBackground() {
  if (FSettings.BkgTexture && !FClientTexture.Empty())
    FMdiArea->setBackground(QBrush(QPixmap::fromImage(BitmapToImage(FClientTexture))));
  else
    FMdiArea->setBackground(ToQColor(FSettings.VistaSkin ? FSettings.VistaColor1 : clAppWorkSpace));
  FMdiArea->viewport()->repaint();
}

// --- layout ---

int TMainForm::ToolRowHeight() const { return FToolBars.empty() ? 0 : FToolBars[0]->height() + 3; }

// Sizes the buttons, then the bars, then places everything from left to right: the zoom box starts
// from the width of the first bar and the second bar from the width of the box, so the order of
// the steps matters. With a button height of 24, the filter bar lands at 29 and a zoom box 21 high
// at (24 + 4 - 21) / 2 = 3.
void TMainForm::LayoutToolbars() {
  const QScreen* screen = QApplication::primaryScreen();
  // Without a screen the metrics are worked out for 96 dpi and a width of 1024.
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  const int screenWidth = screen ? screen->geometry().width() : 1024;
  const TToolbarMetrics m = ToolbarMetricsFor(dpi, screenWidth, IsVistaOrLater);
  const int bh = m.ButtonHeight, bw = m.ButtonWidth, zoomWidth = m.ZoomWidth, statusHeight = m.StatusBarHeight;
  statusBar()->setFixedHeight(statusHeight);
  for (size_t i = 0; i < 3; ++i) {
    QToolBar* bar = FToolBars[i];
    bar->setIconSize(QSize(GlyphSize + 1, GlyphSize + 1));
    // Separators keep their natural width; forcing the button size on them would spread the groups
    // apart.
    for (QAction* a : bar->actions())
      if (QWidget* w = bar->widgetForAction(a); w && !a->isSeparator()) w->setFixedSize(bw, bh);
    bar->adjustSize();
    bar->resize(bar->sizeHint().width(), bh);
  }
  FToolBars[0]->move(ToolBarLeft, 2);
  // The first bar starts at 2 and is one button high, so this leaves a gap of 3 pixels between the
  // two rows.
  FToolBars[2]->move(ToolBarLeft, bh + 5);
  // The box keeps at least the height of an edit in its font.
  FEdiZoom->resize(zoomWidth, std::max(FEdiZoom->height(), FEdiZoom->EditBoxHeight()));
  FEdiZoom->move(FToolBars[0]->x() + FToolBars[0]->width() + 12, (bh + 4 - FEdiZoom->height()) / 2);
  FToolBars[1]->move(FEdiZoom->x() + FEdiZoom->width() + 5, 2);
  PlaceFilterBar();
  // Starts from the present look, so the colours set by ApplySkinLook survive and only the
  // geometry changes.
  TToolPanelLook look = FPnlOutils->Look();
  look.RowHeight = ToolRowHeight();
  look.ZoomLeft = FEdiZoom->x();
  FPnlOutils->SetLook(look);
}

// Sets the panel's height for one or two rows. With bars 24 high and the first at 2, one row gives
// 2 + 24 + 1 = 27, the filter bar adds 24 + 3 for 54, the plain display adds 1 more, and the panel
// is fixed one pixel above that sum. LayoutToolbars must have sized the bars before the result is
// right.
void TMainForm::PlaceFilterBar() {
  const QAction* item = MenuItem("MenuAffichageBarreFiltres");
  const bool shown = item && item->isChecked();
  QToolBar* first = FToolBars[0];
  QToolBar* filters = FToolBars[2];
  int h = first->y() + first->height() + 1;
  if (shown) h += filters->height() + 3;
  if (!FSettings.AdvancedDisplay) h += 1;
  FPnlOutils->setFixedHeight(h + 1);
  filters->setVisible(shown);
}

// --- progress in panel 0 ---

void TMainForm::Progress(TFilterProgressStage Stage, int Value, void*) { ProgressDisplayHook(Stage, Value); }

// Makes the label shown before the percentage. The ready text becomes the processing text; any
// other text is cut at its first colon and trimmed, so "Blur : 40%" gives "Blur". Without a colon
// the whole text is kept.
std::string TMainForm::BuildProgressFormat(const std::string& panelText) const {
  const std::string cleaned = CleanMenuCaption(panelText);
  if (cleaned == UiTextTable.GetTrStaReady) return UiTextTable.GetTrStaProcessing;
  return Trim(cleaned.substr(0, cleaned.find(':')));
}

// A run may consist of several passes. Only the first saves the panel's text and only the last
// puts it back, so the passes between them do not mistake a progress text for the original.
void TMainForm::ProgressDisplayHook(int Kind, int Value) {
  QLabel* panel = FStatusPanels[0];
  switch (Kind) {
    case fpsBegin:
      if (!IsFirstProgressPass()) return;
      FProgressSavedText = StdStr(panel->text());
      FProgressPrefix = BuildProgressFormat(FProgressSavedText);
      break;
    case fpsStep:
      // The label is text, never a format: a "%" in it stays as it is.
      FProgressPercent = std::clamp(Value, 0, 100);
      FProgressShown = true;
      // The text also reaches StatusBarDrawPanel, which draws it over the bar. The repaint paints
      // at once, whereas an ordinary update would wait for the event loop.
      panel->setText(QStr(FProgressPrefix + " : " + std::to_string(FProgressPercent) + "%"));
      panel->repaint();
      break;
    default:
      if (!IsLastProgressPass()) return;
      // Reset before the repaint, which still goes through StatusBarDrawPanel and so draws no bar
      // under the restored text.
      FProgressPercent = 0;
      // A run that ended without a single step never changed the panel, so there is nothing to
      // restore.
      if (FProgressShown) {
        panel->setText(QStr(FProgressSavedText));
        panel->repaint();
      }
      FProgressShown = false;
      break;
  }
}

// Returns false while no progress is shown, and the label then paints itself. True makes the event
// filter swallow the paint event, so everything visible, background and text included, has to be
// drawn here.
bool TMainForm::StatusBarDrawPanel(QWidget* widget) {
  auto* panel = static_cast<QLabel*>(widget);
  if (!FProgressShown) return false;
  QPainter p(panel);
  const QRect all = panel->rect();
  p.fillRect(all, panel->palette().window());
  qDrawShadePanel(&p, all, panel->palette(), true, 1);
  const QRect inside = all.adjusted(1, 1, -1, -1);
  // Whole-number division rounds down: 40 percent of 198 pixels gives 79. Small percentages can
  // give 0, which the test below catches before a bitmap without width is made.
  const int barWidth = inside.width() * FProgressPercent / 100;
  if (barWidth > 0 && inside.height() > 0) {
    TBitmap bar(barWidth, inside.height());
    TCanvas canvas(bar);
    const TRect r(0, 0, barWidth, inside.height());
    if (FSettings.VistaSkin) {
      DrawGlossBand(canvas, RGB(255, 153, 0), r, 0, inside.height());
    } else {
      const TColor turquoise = RGB(119, 227, 220);
      DrawGradientBar(canvas, r, MixColors(turquoise, clWhite, 69), MixColors(turquoise, clBlack, 33), false);
    }
    p.drawImage(inside.topLeft(), BitmapImageView(bar));
  }
  // The text is drawn last so that it lies over the bar.
  p.setPen(panel->palette().color(QPalette::WindowText));
  p.drawText(inside.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, panel->text());
  return true;
}

// --- clipboard ---

void TMainForm::JoinClipboardChain() {
  // The unique connection makes a repeated call harmless: one change of the clipboard still leads
  // to one call. It works with a member function, not with a lambda.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::OnClipboardChange,
          Qt::UniqueConnection);
}

// Cuts every connection from the clipboard to this form, not only the one made by
// JoinClipboardChain.
void TMainForm::LeaveClipboardChain() { QApplication::clipboard()->disconnect(this); }

// --- window behaviour ---

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !FPluginWindow) return;
  // A plug-in's window goes and comes back with the main window.
  const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
  // The plug-in's window is shown again only when the main window was minimized before, so
  // switching between normal and maximized leaves it alone.
  if (isMinimized())
    FPluginWindow->hide();
  else if (wasMinimized)
    FPluginWindow->show();
}

void TMainForm::RefreshToolCursor() {
  if (TNewImgForm* w = CurrentImageWindow()) UpdateToolCursor(*w);
}

void TMainForm::UpdateImageViews() {
  // Subwindows that hold something other than an image window are passed over.
  for (QMdiSubWindow* s : FMdiArea->subWindowList())
    if (auto* w = qobject_cast<TNewImgForm*>(s->widget())) w->repaint();
}

void TMainForm::UpdateImageViewsIfAlphaBlend() {
  if (FSettings.AlphaBlendForm) UpdateImageViews();
}

// --- application hooks ---

bool TMainForm::PointerOverActiveView(const QPoint& globalPos) const {
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return false;
  const QWidget* view = &w->ViewWidget();
  // The global point is mapped into the view's own coordinates, so the test holds wherever the
  // view lies on the screen.
  return view->isVisible() && view->rect().contains(view->mapFromGlobal(globalPos));
}

// Returns true only if an input of the palette had the focus and was made to give it up. With the
// flag set, a point on or near the input leaves it in editing.
bool TMainForm::CommitPaletteInput(bool onlyWhenPointerOutside, const QPoint& globalPos) {
  QWidget* input = PaletteInputWithFocus();
  if (!input) return false;
  if (onlyWhenPointerOutside) {
    // The input's rectangle grown by 3 pixels on each side: an input of 80 x 21 at (100, 50) gives
    // 86 x 27 at (97, 47), so a click just beside its edge does not end the editing.
    const QRect around(input->mapToGlobal(QPoint(0, 0)) - QPoint(3, 3), input->size() + QSize(6, 6));
    if (around.contains(globalPos)) return false;
  }
  // Leaving the input ends its editing: the palette takes the typed value.
  input->clearFocus();
  return true;
}

// Shortcuts are held back while a tool dialog, a plug-in or a modal window is active, and while
// the current image is being drawn on or its selection dragged, since a command could then change
// the document in the middle of that action.
bool TMainForm::CanHandleShortcuts() const {
  if (FActiveToolDialog) return false;
  if (const_cast<TMainForm*>(this)->PluginLoaded()) return false;
  if (QApplication::activeModalWidget()) return false;
  if (const TNewImgForm* w = CurrentImageWindow()) {
    if (w->Image().IsDrawing()) return false;
    if (w->Selection().DragState() != 0) return false;
  }
  return true;
}

// False means that AppMessage claims the key for the focused control. While a palette edit has the
// focus, a key that is a menu shortcut therefore types into the edit, whereas a key matching no
// shortcut gives true and takes its normal course.
bool TMainForm::IsShortCut(const QKeySequence& key) const {
  if (CanHandleShortcuts() && !PaletteInputWithFocus()) return true;
  // Only the main menu's own shortcuts are held back.
  for (const QAction* a : findChildren<QAction*>())
    if (!a->shortcut().isEmpty() && a->shortcut().matches(key) == QKeySequence::ExactMatch) return false;
  return true;
}

void TMainForm::ShowSelectionModifier(int key) {
  const QAction* menu = MenuItem("MenuSelection");
  const std::string caption = menu ? CleanMenuCaption(StdStr(menu->text())) : std::string();
  // The modifier is 1 for Ctrl, shown as (+), and 2 for Alt, shown as (-); 0 means none.
  FSelectionModifier = key == Qt::Key_Control ? 1 : 2;
  FStatusPanels[0]->setText(QStr(caption + (FSelectionModifier == 1 ? " (+)" : " (-)")));
  FStatusPanels[0]->repaint();
  UpdateImageToolMode();
}

void TMainForm::ClearSelectionModifier() {
  // AppMessage calls this on mouse moves outside the view, so without this test the status text
  // would be overwritten with the ready text again and again.
  if (FSelectionModifier == 0) return;
  FSelectionModifier = 0;
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaReady));
  FStatusPanels[0]->repaint();
  UpdateImageToolMode();
}

// Acts only while the pointer is over the active view. Ctrl and Alt both set the selection
// modifier if a visible selection is being edited; Ctrl and the space bar also refresh the cursor,
// which Alt does not.
void TMainForm::AppKeyDown(int key) {
  TNewImgForm* w = CurrentImageWindow();
  if (!w || w->Image().IsDrawing() || !PointerOverActiveView(QCursor::pos())) return;
  if (key == Qt::Key_Control || key == Qt::Key_Alt) {
    const TToolPaletteHost* palette = CurrentToolPaletteHost();
    // The selection tool leaves the document in shape mode; the wand is asked.
    const bool selecting = w->Image().SelectionMode == smShape ||
                           (palette && const_cast<TToolPaletteHost*>(palette)->IsToolActive(ToolMagic));
    if (w->Selection().Visible() && selecting) ShowSelectionModifier(key);
    if (key == Qt::Key_Control) RefreshToolCursor();
  } else if (key == Qt::Key_Space) {
    RefreshToolCursor();
  }
}

// Unlike AppKeyDown, this does not ask where the pointer is: a modifier set over the view must
// also end when the key is released elsewhere.
void TMainForm::AppKeyUp(int key) {
  TNewImgForm* w = CurrentImageWindow();
  if (!w || w->Image().IsDrawing()) return;
  if (key == Qt::Key_Control || key == Qt::Key_Alt) {
    ClearSelectionModifier();
    if (key == Qt::Key_Control) RefreshToolCursor();
  } else if (key == Qt::Key_Space) {
    RefreshToolCursor();
  }
}

// Lets the image's keys work while the tool palette is the active window, by passing them to the
// current image window. True keeps the key from the palette itself.
bool TMainForm::DispatchPaletteKeys(QObject*, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // The system's keys (Alt itself, keys with Alt, F10) are never dispatched.
  if ((key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10) return false;
  QWidget* active = QApplication::activeWindow();
  TNewImgForm* w = CurrentImageWindow();
  if (!w || !active || active->objectName() != PaletteFormName || !active->isVisible()) return false;
  // An input of the palette (edit, slider, open list) keeps its keys; its buttons do not.
  if (QWidget* f = QApplication::focusWidget(); f && f != active && !qobject_cast<QAbstractButton*>(f)) return false;
  if (event->type() == QEvent::KeyPress) {
    ImageKeyDown(*w, *key);
  } else {
    ImageKeyUp(*w, *key);
  }
  return true;
}

// Runs the keys that have fixed meanings, before any shortcut is tried. True means the key is used
// up, and AppMessage then also drops the key press that follows. The order of the tests is their
// priority: a plug-in's Tab comes first, then a running batch, then the explorer.
bool TMainForm::AppShortCut(int key) {
  if (PluginLoaded() && key == Qt::Key_Tab) {
    // The plug-in's window takes Tab for its own focus order.
    if (FPluginWindow) {
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      // sendEvent delivers the event before it returns, which is why it may live on the stack; a
      // posted event could not.
      QApplication::sendEvent(FPluginWindow, &tab);
    }
    return true;
  }
  // The program's own boxes shown during a run (the stop question) keep their keys.
  if (FBatchRunning && !QApplication::activeModalWidget()) {
    // During a batch run any key that gets this far asks for a stop and does nothing else.
    FBatchStopRequest = true;
    return true;
  }
  TExplorerLink* explorer = CurrentExplorerLink();
  if (key == Qt::Key_Escape && explorer && explorer->IsExplorerScanning()) {
    explorer->StopScan();
    return true;
  }
  if (key == Qt::Key_F5) {
    const TNewImgForm* w = CurrentImageWindow();
    // Returning false here does not swallow F5: AppMessage goes on to treat it like any other key.
    if (GetOverlayEditMode() != 0 || FActiveToolDialog || (w && w->Image().IsDrawing())) return false;
    QAction* explore = MenuItem("MenuExplore");
    if (!explore || !HasCommand(explore)) return false;
    if (!explorer || !explorer->IsExplorerVisible()) {
      explore->trigger();
      // Lets the events caused by opening the explorer run before its folder is read again.
      QApplication::processEvents();
    }
    // The explorer is made by its command on first use.
    if ((explorer = CurrentExplorerLink())) explorer->RescanFolder();
    return true;
  }
  // Enter is used up only if a palette input was actually left; otherwise it goes on to the
  // focused control or to a shortcut.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return CommitPaletteInput(false, QPoint());
  return false;
}

void TMainForm::AppActivate() { OnClipboardChange(); }

// A value still being typed in the palette is committed when the program loses the foreground.
// FForeground becomes true again at a later mouse move that AppMessage handles while one of the
// program's windows is active.
void TMainForm::AppDeactivate() {
  CommitPaletteInput(false, QPoint());
  FForeground = false;
  RefreshToolCursor();
}

// The single entry for all application events. True stops an event before it reaches its receiver;
// false lets it continue, even if something was done about it here.
bool TMainForm::AppMessage(QObject* receiver, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      // Events can arrive before the status panels exist, hence the test for an empty list.
      if (!FStatusPanels.empty() && receiver == FStatusPanels[0]) return StatusBarDrawPanel(FStatusPanels[0]);
      return false;
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove: {
      // The same move can also pass through the filter for the native window object; only the one
      // for a widget is handled.
      if (!receiver->isWidgetType()) return false;
      const QPoint at = QCursor::pos();
      TNewImgForm* w = CurrentImageWindow();
      if (!w || PointerOverActiveView(at)) {
        const bool foreground = QApplication::activeWindow() != nullptr;
        // Mouse moves come in large numbers, so the cursor is refreshed only when the foreground
        // state has changed.
        if (foreground != FForeground) {
          FForeground = foreground;
          RefreshToolCursor();
        }
      } else {
        // The pointer has left the view: its position, the selection modifier and the brush
        // outline no longer apply. The modifier is kept while a drawing is in progress.
        ClearMousePositionStatus();
        if (!w->Image().IsDrawing()) ClearSelectionModifier();
        w->BrushCursor().HideOutline(false);
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
        CommitPaletteInput(true, mouse->globalPosition().toPoint());
      // A right click on the free MDI area brings the main window's pop-up.
      if (mouse->button() == Qt::RightButton && receiver == FMdiArea->viewport() && !FActiveToolDialog)
        if (QMenu* pop = PopupMenu("PopForm")) {
          pop->popup(mouse->globalPosition().toPoint());
          return true;
        }
      return false;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // The wheel over the image brings an inactive main window to the front; the event itself
      // still goes on to its receiver.
      if (!FActiveToolDialog && PointerOverActiveView(wheel->globalPosition().toPoint()) && !isActiveWindow())
        activateWindow();
      return false;
    }
    case QEvent::ShortcutOverride: {
      // A shortcut cannot run a command its menu would show disabled.
      RefreshMenusForShortcut();
      auto* key = static_cast<QKeyEvent*>(event);
      if (AppShortCut(key->key())) {
        // Handled here: neither a shortcut nor the focused control gets the key.
        FEatKey = key->key();
        event->accept();
        return true;
      }
      if (!IsShortCut(SequenceOf(*key))) {
        // Not a shortcut now: the key goes to the focused control.
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (!receiver->isWidgetType()) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      if (FEatKey != 0 && key->key() == FEatKey) {
        if (event->type() == QEvent::KeyRelease) FEatKey = 0;
        return true;
      }
      // Each key once: at the control with the focus (or a window without one).
      QWidget* focus = QApplication::focusWidget();
      // A key that its receiver ignores is offered to the parent widgets in turn, and each offer
      // passes through this filter. Without this test AppKeyDown would run once for each of them.
      if (focus ? receiver != focus : !static_cast<QWidget*>(receiver)->isWindow()) return false;
      if (event->type() == QEvent::KeyPress)
        AppKeyDown(key->key());
      else
        AppKeyUp(key->key());
      return DispatchPaletteKeys(receiver, event);
    }
    default:
      return false;
  }
}

// Also called by AppActivate, so the command states are brought up to date whenever the program
// returns to the foreground.
void TMainForm::OnClipboardChange() {
  // The toolbar states include the clipboard buttons.
  if (TCommandHost* host = CurrentCommandHost()) host->UpdateCommandStates();
}

// Goes through the installed hook, so this form needs no knowledge of the dialogs; without a hook
// nothing happens.
void TMainForm::FreeImageUnitDialogs() {
  if (TUnitDialogsHook* hook = CurrentUnitDialogsHook()) hook->FreeImageUnitDialogs();
}

void TMainForm::FreePrintDialog() {
  if (TPrintDialogHook* hook = CurrentPrintDialogHook()) hook->FreePrintDialog();
}
