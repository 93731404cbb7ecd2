/*
 * Builds the preferences dialog in code, loads it from the main window's settings and the settings
 * file, and writes both on Ok. The constructor creates pages and handlers, then translates them
 * and adjusts the page selector; DoShow loads the values; BOkClick saves them and drops dialogs
 * whose units changed. Some options live in TMainSettings and act at once, others are found only
 * in the file. Effects on other parts of the program go partly through the installed
 * TPreferencesTargets, which may be null.
 */
#include "shell/PrefForm.h"

#include <QEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QPalette>
#include <QTabBar>

#include "document/ToolPaletteHost.h"
#include "document/ui/ImageWindowHost.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/ColorUtils.h"
#include "shell/MainForm.h"
#include "shell/PreferencesTargets.h"
#include "shell/SelDir.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgMain.h"
#include "widgets/FoncUtils.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/PrevNextButton.h"
#include "widgets/SpinEdits.h"
#include "widgets/ThemeFlags.h"

namespace {

// Borrowed, not owned. While it is null the plug-in list stays empty, the 8BF page is disabled and
// changes to skin or palette alignment are not passed on.
TPreferencesTargets* Targets = nullptr;

// The preferences' missing-value sentinel.
constexpr const char* Absent = "ERR!";
constexpr const char* RestartNotice = "Nécessite un redémarrage de Quadrivelle Kavren";
// Slider positions; the caption shows twice the position, so 1 to 24 reads as 2 to 48.
constexpr int HistoryMin = 1, HistoryMax = 24;
// CompressAsked is where the slider rests when the stored value says to ask the user.
constexpr int CompressMin = 10, CompressMax = 100, CompressAsked = 90;
constexpr int GridCellMin = 1, GridCellMax = 300;
constexpr int MemoryRuleWidth = 58;
const TColor NoticeColor = RGB(128, 0, 0);

// The entries stand in page order, because an entry's index selects the page. There is one fewer
// than there are pages: FormCreate adds the entry of the last page only where that page is
// offered. Translate replaces this list and must keep its order.
const std::vector<std::string> PageEntries = {
    "Dossiers", "Ouverture", "Enregistrement", "Historiques", "Palette d'outils et grille", "Valeurs par défaut",
    "Barre de modules externes", "8BF", "Compression JPEG", "Démarrage", "Divers"};
// The position in this array is the page number used by BuildPages, Page and CmbPrefsChange.
const char* const PageNames[PrefPageCount] = {"TshDir",    "TshOuvrir",  "TshEnreg",   "TshHisto",
                                              "TshOutils", "TshDefaut",  "TshPlugins", "Tsh8bf",
                                              "TshJpeg",   "TshDemarrage", "tshOther", "TshVista"};

TLabel* NewLabel(QWidget* parent, const char* name, const std::string& caption, int x, int y) {
  auto* l = new TLabel(parent, name);
  l->SetCaption(caption);
  SetBounds(l, x, y, l->sizeHint().width(), 16);
  return l;
}

TCheckBox* NewCheck(QWidget* parent, const char* name, const std::string& caption, int x, int y, int w = 380) {
  auto* c = new TCheckBox(parent, name);
  c->setText(QStr(caption));
  SetBounds(c, x, y, w, 19);
  return c;
}

// Check boxes one under the other, 22 pixels apart.
struct TCheckRow {
  TCheckBox** Field;
  const char* Name;
  const char* Caption;
};
// Creates each box and stores it in the form's member through Field. From top 8 the boxes stand at
// 8, 30, 52 and so on; the eighth is at 162.
void NewCheckColumn(QWidget* parent, int top, std::initializer_list<TCheckRow> rows) {
  for (const TCheckRow& r : rows) {
    *r.Field = NewCheck(parent, r.Name, r.Caption, 12, top);
    top += 22;
  }
}

TComboBox* NewList(QWidget* parent, const char* name, const std::vector<std::string>& items, int x, int y, int w) {
  auto* c = new TComboBox(parent, name);
  c->SetStyle(csDropDownList);
  c->SetItems(items);
  SetBounds(c, x, y, w, 21);
  return c;
}

TSpeedButton* NewBrowse(QWidget* parent, const char* name, int x, int y) {
  auto* b = new TSpeedButton(parent, name);
  SetBounds(b, x, y, 23, 22);
  return b;
}

// Check boxes, radio buttons and push buttons all go through the QAbstractButton branch. A widget
// of another class is left unchanged without notice, so a new kind in Translate's list needs a
// branch here.
void SetCaptionText(QWidget* w, const std::string& text) {
  if (auto* l = qobject_cast<TLabel*>(w))
    l->SetCaption(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(QStr(text));
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(QStr(text));
}

// Changes only the text colour in a copy of the widget's palette and leaves its other colours
// alone.
void SetTextColor(QWidget* w, TColor color) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ToQColor(color));
  w->setPalette(p);
}

}  // namespace

void InstallPreferencesTargets(TPreferencesTargets* T) { Targets = T; }
TPreferencesTargets* CurrentPreferencesTargets() { return Targets; }

// BuildPages has to come before FormCreate, which already works on the controls. The size is fixed
// only after SetClientSize, as setFixedSize freezes whatever size the form has by then.
TPrefForm::TPrefForm(TMainForm& Main, QWidget* Parent) : TDialogFormEx(Parent), FMain(Main) {
  setObjectName("PrefForm");
  setWindowTitle(QStr("Préférences"));
  setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  SetClientSize(430, 336);
  // A fixed dialog border.
  setFixedSize(size());
  BuildPages();
  FormCreate();
}

// An index out of range throws std::out_of_range; a negative one becomes a huge size_t and throws
// as well.
QWidget* TPrefForm::Page(int Index) const { return FPages.at(size_t(Index)); }

// Creates the controls with their built-in French captions, page by page, and attaches the
// handlers at the end, so that filling lists and setting ranges cannot call a handler while the
// form is half built.
void TPrefForm::BuildPages() {
  BtnPrev = new TPrevNextButton(this, "BtnPrev");
  BtnPrev->SetStyle(stLeft);
  SetBounds(BtnPrev, 8, 8, 17, 21);
  CmbPrefs = NewList(this, "CmbPrefs", PageEntries, 27, 8, 376);
  BtnNext = new TPrevNextButton(this, "BtnNext");
  BtnNext->SetStyle(stRight);
  SetBounds(BtnNext, 405, 8, 17, 21);
  PageControl = new TPageControl(this, "PageControl");
  SetBounds(PageControl, 8, 36, 414, 258);
  // The tabs are hidden because CmbPrefs and the two arrow buttons choose the page.
  PageControl->tabBar()->hide();
  for (const char* name : PageNames) {
    auto* page = new QWidget(PageControl);
    page->setObjectName(name);
    PageControl->addTab(page, QString::fromLatin1(name));
    FPages.push_back(page);
  }
  BOk = new TButton(this, "BOk");
  BOk->SetCaption("Ok");
  // BOk gets no ModalResult, as the values must be saved first; BOkClick closes the dialog itself.
  BOk->Default = true;
  BOk->setDefault(true);
  SetBounds(BOk, 266, 304, 75, 25);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption("Annuler");
  BAnnuler->Cancel = true;
  // Closes the dialog without passing through SaveOptions, so the settings keep their values.
  BAnnuler->ModalResult = mrCancel;
  SetBounds(BAnnuler, 347, 304, 75, 25);

  // 0 Folders.
  QWidget* p = FPages[0];
  LblOuvrir = NewLabel(p, "LblOuvrir", "Dossier d'ouverture :", 12, 12);
  EdiDirOuvrir = new TEdit(p, "EdiDirOuvrir");
  SetBounds(EdiDirOuvrir, 12, 30, 352, 22);
  SBOuvrir = NewBrowse(p, "SBOuvrir", 368, 30);
  LblEnregistrer = NewLabel(p, "LblEnregistrer", "Dossier d'enregistrement :", 12, 62);
  EdiDirEnregistrer = new TEdit(p, "EdiDirEnregistrer");
  SetBounds(EdiDirEnregistrer, 12, 80, 352, 22);
  SBEnregistrer = NewBrowse(p, "SBEnregistrer", 368, 80);
  CBVerrouiller = NewCheck(p, "CBVerrouiller", "Verrouiller les dossiers", 12, 116);
  CBUnDossier = NewCheck(p, "CBUnDossier", "Dossier unique pour l'ouverture et l'enregistrement", 12, 140);

  // 1 Opening.
  p = FPages[1];
  CBRotExif = NewCheck(p, "CBRotExif", "Rotation basée sur l'orientation EXIF", 12, 12);
  CB16M = NewCheck(p, "CB16M", "Ouvrir les images en 16 millions de couleurs", 12, 36);
  CBCameraWB = NewCheck(p, "CBCameraWB", "Balance des blancs automatique pour les images RAW", 12, 60);

  // 2 Saving.
  p = FPages[2];
  CBDateFichier = NewCheck(p, "CBDateFichier", "Conserver la date du fichier", 12, 12);
  CBExif = NewCheck(p, "CBExif", "Conserver les informations EXIF/IPTC", 12, 36);
  CBFormatDefaut = NewCheck(p, "CBFormatDefaut", "Utiliser un format par défaut", 12, 60);
  LstFormatDefaut = NewList(p, "LstFormatDefaut", {}, 30, 84, 300);

  // 3 History.
  p = FPages[3];
  LblHisto = NewLabel(p, "LblHisto", "", 12, 12);
  TBHisto = new TTrackBar(p, "TBHisto");
  TBHisto->setOrientation(Qt::Horizontal);
  TBHisto->setRange(HistoryMin, HistoryMax);
  TBHisto->setTickPosition(QSlider::TicksBelow);
  SetBounds(TBHisto, 12, 32, 384, 30);
  Label8 = NewLabel(p, "Label8", MemoryRuleText("Mémoire nécessaire"), 12, 72);
  const char* scale[4] = {"512", "1024", "2048", "3072"};
  for (int i = 0; i < 4; ++i) {
    auto* panel = new TPanel(p, ("PnlMem" + std::to_string(i + 1)).c_str());
    panel->setFrameShape(QFrame::StyledPanel);
    // The four panels start at 12, 108, 204 and 300 and end at 396, flush with the right end of
    // the slider above.
    SetBounds(panel, 12 + i * 96, 92, 96, 20);
    auto* text = new TLabel(panel, ("LblMem" + std::to_string(i + 1)).c_str());
    text->SetCaption(scale[i]);
    text->AutoSize = false;
    text->setAlignment(Qt::AlignCenter);
    SetBounds(text, 0, 2, 96, 16);
  }
  Label10 = NewLabel(p, "Label10", "Utilisé par la prochaine image ouverte", 12, 124);

  // 4 Tool palette and grid.
  p = FPages[4];
  RGPosOutils = new TRadioGroup(p, "RGPosOutils");
  RGPosOutils->setTitle(QStr(" Alignement de la palette d'outils "));
  // The index of the choice is the stored value: 0 floating, 1 left, 2 right. Changing the order
  // would change what existing settings mean.
  RGPosOutils->SetItems({"Flottante", "Gauche", "Droite"});
  SetBounds(RGPosOutils, 12, 8, 384, 96);
  GroupBox3 = new QGroupBox(QStr(" Grille "), p);
  GroupBox3->setObjectName("GroupBox3");
  SetBounds(GroupBox3, 12, 112, 384, 112);
  Label2 = NewLabel(GroupBox3, "Label2", "Taille des cellules :", 12, 24);
  SETailleGrille = new TSpinEdit2(GroupBox3, "SETailleGrille");
  SETailleGrille->MinValue = GridCellMin;
  SETailleGrille->MaxValue = GridCellMax;
  SetBounds(SETailleGrille, 160, 22, 80, 22);
  Label5 = NewLabel(GroupBox3, "Label5", "Couleur :", 12, 54);
  ColorEditGrid = new TColorEdit(GroupBox3, "ColorEditGrid");
  SetBounds(ColorEditGrid, 160, 52, 120, 22);
  Label15 = NewLabel(GroupBox3, "Label15", "Unités :", 12, 84);
  // Units are stored by index too, and LstUnitGridChange relies on pixels being entry 0.
  LstUnitGrid = NewList(GroupBox3, "LstUnitGrid", {"pixels", "cm", "pouces"}, 160, 82, 120);

  // 5 Default values.
  p = FPages[5];
  GBUnites = new QGroupBox(QStr(" Unités "), p);
  GBUnites->setObjectName("GBUnites");
  SetBounds(GBUnites, 12, 8, 384, 84);
  Label6 = NewLabel(GBUnites, "Label6", "Image :", 12, 24);
  LstUnit = NewList(GBUnites, "LstUnit", {"pixels", "cm", "pouces"}, 160, 22, 120);
  Label1 = NewLabel(GBUnites, "Label1", "Impression :", 12, 54);
  // This list has no pixels, so its index 0 is cm while index 0 of LstUnit is pixels; the two
  // stored values cannot be compared.
  LstUnitPrn = NewList(GBUnites, "LstUnitPrn", {"cm", "pouces"}, 160, 52, 120);
  GBDialogBox = new QGroupBox(QStr(" Boites de dialogue "), p);
  GBDialogBox->setObjectName("GBDialogBox");
  SetBounds(GBDialogBox, 12, 100, 384, 84);
  CBMemDialogParams = NewCheck(GBDialogBox, "CBMemDialogParams", "Mémoriser les paramètres", 12, 24, 240);
  BResetDialog = new TButton(GBDialogBox, "BResetDialog");
  BResetDialog->SetCaption("Réinitialiser");
  SetBounds(BResetDialog, 12, 50, 110, 25);

  // 6 Plug-in bar.
  p = FPages[6];
  Label7 = NewLabel(p, "Label7", "Créer des boutons pour ces modules :", 12, 8);
  // Row i of this list stands for entry i of Targets->Plugins(); sorting or filtering the rows
  // would tie the ticks to the wrong plug-ins.
  LstPlgPerso = new QListWidget(p);
  LstPlgPerso->setObjectName("LstPlgPerso");
  SetBounds(LstPlgPerso, 12, 28, 384, 172);
  Label11 = NewLabel(p, "Label11", RestartNotice, 12, 208);

  // 7 8BF filters.
  p = FPages[7];
  Label12 = NewLabel(p, "Label12", "Dossier des filtres 8BF :", 12, 12);
  Edi8bfDir = new TEdit(p, "Edi8bfDir");
  SetBounds(Edi8bfDir, 12, 30, 352, 22);
  SB8bfDir = NewBrowse(p, "SB8bfDir", 368, 30);
  Label14 = NewLabel(p, "Label14", "Mode :", 12, 66);
  RB8bfRGB = new TRadioButton(p, "RB8bfRGB");
  RB8bfRGB->setText(QStr("Couleurs RVB"));
  SetBounds(RB8bfRGB, 12, 86, 240, 19);
  RB8bfRGBA = new TRadioButton(p, "RB8bfRGBA");
  RB8bfRGBA->setText(QStr("RVBA (couche Alpha)"));
  SetBounds(RB8bfRGBA, 12, 108, 240, 19);
  Label13 = NewLabel(p, "Label13", RestartNotice, 12, 140);

  // 8 JPEG.
  p = FPages[8];
  RBDialogJpeg = new TRadioButton(p, "RBDialogJpeg");
  RBDialogJpeg->setText(QStr("Interroger l'utilisateur"));
  SetBounds(RBDialogJpeg, 12, 12, 300, 19);
  RBForcer = new TRadioButton(p, "RBForcer");
  RBForcer->setText(QStr("Forcer une compression par défaut"));
  SetBounds(RBForcer, 12, 36, 300, 19);
  LblTaux = NewLabel(p, "LblTaux", "", 30, 64);
  TBCompress = new TTrackBar(p, "TBCompress");
  TBCompress->setOrientation(Qt::Horizontal);
  TBCompress->setRange(CompressMin, CompressMax);
  TBCompress->setTickInterval(5);
  TBCompress->setTickPosition(QSlider::TicksBelow);
  SetBounds(TBCompress, 30, 84, 366, 30);

  // 9 Start-up.
  p = FPages[9];
  NewCheckColumn(p, 8, {{&CBAffichageAvance, "CBAffichageAvance", "Désactiver l'affichage avancé"},
                        {&CBAffichageFond, "CBAffichageFond", "Désactiver la texture du fond"},
                        {&CBPlugins, "CBPlugins", "Charger les modules externes au démarrage"},
                        {&CBViderListe, "CBViderListe", "Vider l'historique des derniers fichiers ouverts"},
                        {&CBMenuXP, "CBMenuXP", "Désactiver les menus XP"},
                        {&CBSplashScreen, "CBSplashScreen", "Désactiver l'écran de démarrage"},
                        {&CBRunMulti, "CBRunMulti", "Autoriser plusieurs instances"},
                        {&CBAlphaBlend, "CBAlphaBlend", "Boîtes de dialogue translucides"}});
  Label9 = NewLabel(p, "Label9", RestartNotice, 12, 196);

  // 10 Other.
  p = FPages[10];
  NewCheckColumn(p, 8, {{&CBCursorBig, "CBCursorBig", "Curseur taille réelle pour le dessin"},
                        {&CBLayerBounds, "CBLayerBounds", "Afficher les limites du calque actif"},
                        {&CBZoomMolette, "CBZoomMolette", "Désactiver le zoom avec la molette de la souris"},
                        {&CBDessinAlpha, "CBDessinAlpha", "Dessiner sur la transparence Alpha"},
                        {&CBAutoSelLayer, "CBAutoSelLayer", "Sélection automatique de calque"},
                        {&CBNumCalque, "CBNumCalque", "Numérotation des calques"},
                        {&CBExpandLayer, "CBExpandLayer", "Etendre le calque pour le dessin"}});

  // 11 Skin colours.
  p = FPages[11];
  LblVistaBkg = NewLabel(p, "LblVistaBkg", "Fond :", 12, 14);
  VistaColorEdit1 = new TColorEdit(p, "VistaColorEdit1");
  SetBounds(VistaColorEdit1, 120, 12, 120, 22);
  LblVistaColor1 = NewLabel(p, "LblVistaColor1", "Couleur 1 :", 12, 44);
  VistaColorEdit2 = new TColorEdit(p, "VistaColorEdit2");
  SetBounds(VistaColorEdit2, 120, 42, 120, 22);
  LblVistaColor2 = NewLabel(p, "LblVistaColor2", "Couleur 2 :", 12, 74);
  VistaColorEdit3 = new TColorEdit(p, "VistaColorEdit3");
  SetBounds(VistaColorEdit3, 120, 72, 120, 22);
  BtnVistaColors = new TButton(p, "BtnVistaColors");
  BtnVistaColors->SetCaption("Réinitialiser");
  SetBounds(BtnVistaColors, 260, 12, 100, 25);
  BtnSystemColors = new TButton(p, "BtnSystemColors");
  BtnSystemColors->SetCaption("Système");
  SetBounds(BtnSystemColors, 260, 42, 100, 25);
  CBOldOpenDialog = NewCheck(p, "CBOldOpenDialog", "Utiliser les boîtes de dialogue XP", 12, 112);
  CBOldSkin = NewCheck(p, "CBOldSkin", "Utiliser le style d'affichage XP", 12, 136);
  Label16 = NewLabel(p, "Label16", RestartNotice, 12, 170);

  for (TColorEdit* e : {ColorEditGrid, VistaColorEdit1, VistaColorEdit2, VistaColorEdit3})
    e->SetCustomText("Autres couleurs...");

  // Handlers.
  CmbPrefs->OnChange = [this] { CmbPrefsChange(); };
  BtnPrev->OnClick = [this] { BtnPrevClick(); };
  BtnNext->OnClick = [this] { BtnNextClick(); };
  CBUnDossier->OnClick = [this] { CBUnDossierClick(); };
  SBOuvrir->OnClick = [this] { SBOuvrirClick(); };
  SBEnregistrer->OnClick = [this] { SBEnregistrerClick(); };
  SB8bfDir->OnClick = [this] { SB8bfDirClick(); };
  // A click in either folder box opens its folder dialog; eventFilter does this.
  EdiDirOuvrir->installEventFilter(this);
  EdiDirEnregistrer->installEventFilter(this);
  TBHisto->OnChange = [this] { TBHistoChange(); };
  TBCompress->OnChange = [this] { TBCompressChange(); };
  RBDialogJpeg->OnClick = [this] { RBClick(); };
  RBForcer->OnClick = [this] { RBClick(); };
  CBFormatDefaut->OnClick = [this] { CBFormatDefautClick(); };
  LstUnit->OnChange = [this] { LstUnitChange(); };
  LstUnitPrn->OnChange = [this] { LstUnitPrnChange(); };
  LstUnitGrid->OnChange = [this] { LstUnitGridChange(); };
  CBMemDialogParams->OnClick = [this] { CBMemDialogParamsClick(); };
  BResetDialog->OnClick = [this] { BResetDialogClick(); };
  CBOldSkin->OnClick = [this] { CBOldSkinClick(); };
  BtnVistaColors->OnClick = [this] { BtnVistaColorsClick(); };
  BtnSystemColors->OnClick = [this] { BtnSystemColorsClick(); };
  BOk->OnClick = [this] { BOkClick(); };
}

// Decides whether the skin page exists for the user. Loading and saving ask the same question, so
// its controls are neither filled nor stored where the page is not offered.
bool TPrefForm::VistaPageOffered() const { return IsVistaOrLater && ThemesActive; }

// Runs once per dialog, after the controls exist. Translate replaces the selector's entries, so
// the extra entry must be added after it, and the 8BF entry is removed only when the list is
// complete.
void TPrefForm::FormCreate() {
  if (LanguageLoaded) Translate();
  if (VistaPageOffered()) CmbPrefs->addItem(QStr(LanguageLoaded ? UiTextTable.GetTrLblVistaW7 : "Vista & Windows 7"));
  CmbPrefs->SetItemIndex(0);
  // The arrow buttons take the selector's height, which then grows by one.
  int next = 405, width = 376;
  // With themes on, the selector runs from 27 to 400 and the right arrow starts at 403; without
  // them the figures are 403 and 405.
  if (ThemesActive) {
    next -= 2;
    width -= 3;
  }
  constexpr int SelectorHeight = 21;
  SetBounds(BtnPrev, 8, 8, 17, SelectorHeight);
  SetBounds(BtnNext, next, 8, 17, SelectorHeight);
  SetBounds(CmbPrefs, 27, 8, width, IsVistaOrLater ? SelectorHeight + 1 : SelectorHeight);
  for (TSpeedButton* b : {SBOuvrir, SBEnregistrer, SB8bfDir}) SetFolderGlyph(b);
  {
    std::vector<std::string> formats;
    // The row number in the save format table becomes the list index and is what DefaultFormat
    // stores.
    for (int row = 0; row < GetSaveFormatCount(); ++row) formats.push_back(GetSaveFormatText(row, 0));
    LstFormatDefaut->SetItems(formats);
  }
  // A box disabled here is later neither read from the settings file nor written to it, so the
  // stored value survives.
  CBAffichageAvance->setEnabled(ThemesActive);
  CBMenuXP->setEnabled(ThemesActive);
  CBAlphaBlend->setEnabled(IsWin2000OrLater);
  FillPluginList();
  PageControl->SetActivePageIndex(0);
  // The 8BF page is never offered by the selector.
  CmbPrefs->removeItem(PrefPage8bf);
  CBCameraWB->setVisible(false);
  if (!LanguageLoaded) {
    const std::string notice = RemoveSubstring("Kavren", Label9->Caption(), false);
    for (TLabel* l : {Label9, Label11, Label13, Label16}) l->SetCaption(notice);
  }
}

// Replaces the built-in captions with those of the loaded table. It runs only while the dialog is
// being created, so a table loaded later does not reach a dialog that already exists.
void TPrefForm::Translate() {
  const TUiTextTable& t = UiTextTable;
  // The title follows the menu item that names this dialog, as it reads at this moment; without
  // the item the built-in title stays.
  if (QAction* item = FMain.MenuItem("MenuParams")) setWindowTitle(QStr(CleanMenuCaption(StdStr(item->text()))));
  BOk->SetCaption(t.GetTrBtnOk);
  BAnnuler->SetCaption(t.GetTrBtnCancel);
  // Same eleven pages in the same order as PageEntries; a moved entry would open the wrong page.
  const std::vector<std::string> entries = {t.GetTrLblFolders,     t.GetTrStaOpening,   t.GetTrLblSaving,
                                            t.GetTrLblHistory,     t.GetTrLblToolsGrid, t.GetTrLblDefaultValues,
                                            t.GetTrPlgBar,         "8BF",               t.GetTrLblJpegTitle,
                                            t.GetTrLblStartup,     t.GetTrMnuOther};
  CmbPrefs->SetItems(entries);
  const auto form = [](const std::string& s, int mode) { return MenuTextToCaption(s, mode); };
  const std::vector<std::pair<QWidget*, std::string>> texts = {
      {LblOuvrir, form(t.GetTrMnuExpOpeningDir, 2)},
      {LblEnregistrer, form(t.GetTrMnuExpSavingDir, 2)},
      {CBVerrouiller, t.GetTrLblLockDir},
      {CBUnDossier, t.GetTrLblUniqueDir},
      {CBRotExif, t.GetTrLblExifRotation},
      {CB16M, t.GetTrLblForce16M},
      {CBCameraWB, t.GetTrLblRawWB},
      {CBFormatDefaut, t.GetTrLblDefaultFormat},
      {CBDateFichier, t.GetTrLblPreserveFileDate},
      {CBExif, t.GetTrLblPreserveExif},
      {RGPosOutils, form(t.GetTrLblToolsAlign, 0)},
      {GroupBox3, form(t.GetTrMnuTxtGrid, 0)},
      {Label2, t.GetTrLblCellSize},
      {Label5, t.GetTrLblColor},
      {Label15, form(t.GetTrLblUnits, 0)},
      {GBUnites, form(t.GetTrLblUnits, 0)},
      {Label6, form(t.GetTrMnuImage, 2)},
      {Label1, form(t.GetTrMnuPrint, 2)},
      {GBDialogBox, form(t.GetTrLblDialogBox, 0)},
      {CBMemDialogParams, t.GetTrLblMemDlgParams},
      {BResetDialog, t.GetTrBtnReset},
      {Label8, MemoryRuleText(t.GetTrLblRequiredMemory)},
      {Label10, t.GetTrLblUsedByNextImage},
      {CBAffichageAvance, t.GetTrLblDisableDisplay},
      {CBAffichageFond, t.GetTrLblDisableBkgTexture},
      {CBMenuXP, t.GetTrLblMenuXP},
      {CBPlugins, t.GetTrLblLoadPlugins},
      {CBViderListe, t.GetTrLblClearRecent},
      {Label9, t.GetTrLblNeedRestart},
      {Label11, t.GetTrLblNeedRestart},
      {Label13, t.GetTrLblNeedRestart},
      {Label16, t.GetTrLblNeedRestart},
      {CBSplashScreen, t.GetTrLblSplashScreen},
      {CBAlphaBlend, t.GetTrLblAlphaBlendForm},
      {CBRunMulti, t.GetTrLblRunMulti},
      {Label7, form(t.GetTrPlgButton, 2)},
      {RBDialogJpeg, t.GetTrLblAskToUser},
      {RBForcer, t.GetTrLblForceCompression},
      {Label12, form(t.GetTrLbl8bfDir, 2)},
      {Label14, form(t.GetTrMnuMode, 2)},
      {RB8bfRGB, t.GetTrMnuModeRVB},
      {RB8bfRGBA, t.GetTrMnuModeRGBA},
      {CBZoomMolette, t.GetTrLblDisableZoom},
      {CBCursorBig, t.GetTrLblCursorBig},
      {CBLayerBounds, t.GetTrLblLayerBounds},
      {CBDessinAlpha, t.GetTrLblDrawAlpha},
      {CBAutoSelLayer, t.GetTrLblAutoSelLayer},
      {CBNumCalque, t.GetTrLblNumLayer},
      {CBExpandLayer, t.GetTrLblAutoExpandLayer},
      {CBOldOpenDialog, t.GetTrLblDialogXP},
      {LblVistaBkg, t.GetTrLblBkg},
      {LblVistaColor1, t.GetTrLblColor1},
      {LblVistaColor2, t.GetTrLblColor2},
      {BtnVistaColors, t.GetTrBtnReset},
      {BtnSystemColors, t.GetTrLblSystemMode},
      {CBOldSkin, t.GetTrLblVistaSkin},
  };
  for (const auto& [w, text] : texts) SetCaptionText(w, text);
  // The lists are replaced item for item in their built-in order, because their indexes are what
  // the settings store. The selections are made afterwards in FormShow.
  RGPosOutils->SetItems({t.GetTrLblFloating, t.GetTrLblLeft, t.GetTrLblRight});
  LstUnitGrid->SetItems({t.GetTrLblPixels, t.GetTrLblCm, t.GetTrLblInches});
  LstUnit->SetItems({t.GetTrLblPixels, t.GetTrLblCm, t.GetTrLblInches});
  LstUnitPrn->SetItems({t.GetTrLblCm, t.GetTrLblInches});
}

// Centres the entry between two equal rows of hyphens. "Required memory" has 15 bytes, so n is (58
// - 15) / 2 = 21 hyphens on each side. The size counts bytes, so an accented UTF-8 letter counts
// as two. An entry longer than the width gives a negative n, which is raised to 0.
std::string TPrefForm::MemoryRuleText(const std::string& Entry) {
  const int n = (MemoryRuleWidth - int(Entry.size())) / 2;
  const std::string hyphens(size_t(std::max(n, 0)), '-');
  return "<" + hyphens + " " + Entry + " " + hyphens + ">";
}

// Loads the values each time the dialog is shown, so a kept dialog starts from the current
// settings and not only from those it was created with.
void TPrefForm::DoShow() {
  TDialogFormEx::DoShow();
  FormShow();
}

// Copies the settings into the controls, reads the options kept only in the file, and then brings
// captions and enabled states into line.
void TPrefForm::FormShow() {
  const TMainSettings& s = FMain.MainSettings();
  for (TLabel* l : {Label9, Label11, Label13, Label16, Label10}) SetTextColor(l, NoticeColor);
  CBVerrouiller->SetChecked(s.LockDir);
  CBUnDossier->SetChecked(s.UniqueDir);
  EdiDirOuvrir->SetText(s.OpenDir);
  // With a single folder the stored SaveDir is empty, so the box shows the opening folder instead.
  EdiDirEnregistrer->SetText(s.UniqueDir ? s.OpenDir : s.SaveDir);
  CBRotExif->SetChecked(s.ExifRotation);
  CB16M->SetChecked(s.Force16M);
  RGPosOutils->SetItemIndex(s.ToolsAlignment);
  // A negative value means ask the user, and the slider then rests at 90. A stored 75 selects
  // RBForcer and puts the slider at 75.
  if (s.JpgCompression < 0) {
    RBDialogJpeg->SetChecked(true);
    TBCompress->SetPosition(CompressAsked);
  } else {
    RBForcer->SetChecked(true);
    TBCompress->SetPosition(s.JpgCompression);
  }
  CBFormatDefaut->SetChecked(s.DefaultFormat >= 0);
  LstFormatDefaut->setEnabled(CBFormatDefaut->Checked());
  // Without a default format the first row is shown, but the disabled list marks it as not in
  // force.
  LstFormatDefaut->SetItemIndex(s.DefaultFormat >= 0 ? s.DefaultFormat : 0);
  {
    // Loading the units must not look like a choice by the user, which would make BOkClick free
    // dialogs for nothing.
    const QSignalBlocker b1(LstUnit), b2(LstUnitPrn);
    LstUnit->SetItemIndex(s.ImageUnit);
    LstUnitPrn->SetItemIndex(s.PrintUnit);
  }
  CBMemDialogParams->SetChecked(s.DialogParams);
  BResetDialog->setEnabled(s.DialogParams);
  CBDateFichier->SetChecked(s.PreserveFileDate);
  SETailleGrille->SetValueQuiet(s.GridCellSize);
  ColorEditGrid->SetColor(s.ColorGrid);
  LstUnitGrid->SetItemIndex(s.GridUnit);
  LstUnitGridChange();
  TBHisto->SetPosition(s.History);
  CBViderListe->SetChecked(s.ClearFileListe);
  CBExif->SetChecked(s.PreserveExif);
  Edi8bfDir->SetText(s.Dir8bf);
  (s.Mode8bf ? RB8bfRGBA : RB8bfRGB)->SetChecked(true);
  // Without targets or without the 8BF host the whole page is disabled.
  EnableControlAndChildren(Page(PrefPage8bf), Targets && Targets->HasEightBfHost());
  CBLayerBounds->SetChecked(s.LayerBounds);
  CBCursorBig->SetChecked(s.CursorEx);
  CBDessinAlpha->SetChecked(s.AlphaDraw);
  // The box says to disable the wheel zoom while the setting says it is on, hence the negation
  // here and in SaveOptions.
  CBZoomMolette->SetChecked(!s.TrackBallZoom);
  CBAutoSelLayer->SetChecked(s.AutoSelectLayer);
  CBNumCalque->SetChecked(s.LayerNumber);
  CBExpandLayer->SetChecked(s.AutoExpandLayer);
  if (VistaPageOffered()) {
    VistaColorEdit1->SetColor(s.VistaColor1);
    VistaColorEdit2->SetColor(s.VistaColor2);
    VistaColorEdit3->SetColor(s.VistaColor3);
    // The colours can be edited only while the skin is running; a skin merely chosen for the next
    // start does not unlock them.
    for (QWidget* w : std::initializer_list<QWidget*>{VistaColorEdit1, VistaColorEdit2, VistaColorEdit3,
                                                      BtnVistaColors, BtnSystemColors, LblVistaBkg, LblVistaColor1,
                                                      LblVistaColor2})
      w->setEnabled(s.VistaSkin);
    CBOldOpenDialog->SetChecked(s.DialogXP);
    CBOldSkin->SetChecked(!s.VistaSkin);
    Label16->setVisible(false);
  }
  // Also refills the list of plug-in button names in the settings, which TickPluginButtons below
  // depends on.
  ReadStoredOptions();
  // The handlers are called directly so that captions and enabled states match the values just
  // loaded.
  CBUnDossierClick();
  TBCompressChange();
  RBClick();
  TBHistoChange();
  CBOldSkinClick();
  BOk->setFocus();
  // Cleared after all the loading, so from here on only a change made in the open dialog counts.
  FImageUnitChanged = false;
  FPrintUnitChanged = false;
  TickPluginButtons();
}

// Reads the options that have no field in TMainSettings. A missing key comes back as the sentinel,
// which equals neither "0" nor "1". So the boxes tested against "0" or "1" stay unticked, while
// CBPlugins, tested for not being "0", is ticked.
void TPrefForm::ReadStoredOptions() {
  const TIniFile ini(FMain.SettingsPath());
  const auto text = [&](const char* section, const char* key) { return ini.ReadString(section, key, Absent); };
  if (CBAffichageAvance->isEnabled()) CBAffichageAvance->SetChecked(text("Params", "AdvancedDisplay") == "0");
  CBAffichageFond->SetChecked(text("Params", "BkgTexture") == "0");
  if (CBMenuXP->isEnabled()) CBMenuXP->SetChecked(text("Params", "XPMenu") == "0");
  if (IsWin2000OrLater) {
    // Here a missing key falls back on the value the program is running with.
    const std::string v = text("Params", "AlphaBlendForm");
    CBAlphaBlend->SetChecked(v == Absent ? DialogAlphaBlend : v == "1");
  }
  CBPlugins->SetChecked(text("Plugins", "LoadPlugins") != "0");
  ReadPluginButtons(ini);
  CBRunMulti->SetChecked(text("Params", "RunMulti") == "1");
  CBSplashScreen->SetChecked(text("Params", "SplashScreen") == "0");
}

// Shows only the group part of each plug-in's name, one row per plug-in in the order the targets
// give them.
void TPrefForm::FillPluginList() {
  LstPlgPerso->clear();
  if (!Targets) return;
  for (const TPluginEntry& p : Targets->Plugins()) {
    std::string group, item;
    SplitPluginName(p.Name, group, item);
    // Passing the list as parent appends the item to it, so no separate add is needed and the list
    // owns it.
    auto* entry = new QListWidgetItem(QStr(group), LstPlgPerso);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
  }
}

// Stores the names in the settings rather than in the list; the ticks are set later by
// TickPluginButtons.
void TPrefForm::ReadPluginButtons(const TIniFile& Ini) {
  FMain.MainSettings().PluginButtons = ReadPluginButtonNames(Ini);
}

// Matches rows to stored names by bare file name, case included, the same form WritePluginButtons
// saves. The plug-in list is fetched again, so the loop is bounded by both counts in case they
// differ.
void TPrefForm::TickPluginButtons() {
  const std::vector<std::string>& names = FMain.MainSettings().PluginButtons;
  if (names.empty() || !Targets) return;
  const std::vector<TPluginEntry> plugins = Targets->Plugins();
  for (int i = 0; i < LstPlgPerso->count() && i < int(plugins.size()); ++i) {
    const std::string file = ExtractFileName(plugins[size_t(i)].FileName);
    if (std::find(names.begin(), names.end(), file) != names.end())
      LstPlgPerso->item(i)->setCheckState(Qt::Checked);
  }
}

// Numbers the ticked rows without gaps: ticks on rows 0, 3 and 5 become Plugin1, Plugin2 and
// Plugin3. Ticks beyond MaxPluginButtons are not stored.
void TPrefForm::WritePluginButtons(TIniFile& Ini) {
  const std::vector<TPluginEntry> plugins = Targets ? Targets->Plugins() : std::vector<TPluginEntry>{};
  int n = 0;
  for (int i = 0; i < LstPlgPerso->count() && i < int(plugins.size()) && n < MaxPluginButtons; ++i) {
    if (LstPlgPerso->item(i)->checkState() != Qt::Checked) continue;
    ++n;
    Ini.WriteString("Plugins", "Plugin" + std::to_string(n), ExtractFileName(plugins[size_t(i)].FileName));
  }
  // Deletes the numbers no longer used; otherwise names from an earlier, longer choice would come
  // back at the next reading.
  for (int i = n + 1; i <= MaxPluginButtons; ++i) Ini.DeleteKey("Plugins", "Plugin" + std::to_string(i));
}

// Works in two halves: first the running settings and the open windows, then the settings file. A
// failure in the second half does not take back the first.
void TPrefForm::SaveOptions() {
  TMainSettings& s = FMain.MainSettings();
  s.UniqueDir = CBUnDossier->Checked();
  s.LockDir = CBVerrouiller->Checked();
  s.OpenDir = EdiDirOuvrir->Text();
  // Emptied when one folder serves both purposes; FormShow then displays OpenDir in its place.
  s.SaveDir = s.UniqueDir ? std::string() : EdiDirEnregistrer->Text();
  s.ExifRotation = CBRotExif->Checked();
  s.Force16M = CB16M->Checked();
  // A list with nothing selected gives -1, which is stored as the first choice; the unit lists
  // below are handled alike.
  s.ToolsAlignment = std::max(RGPosOutils->ItemIndex(), 0);
  if (Targets) Targets->SetToolsAlignment(s.ToolsAlignment);
  // -1 stands for asking the user, as FormShow expects; DefaultFormat uses -1 in the same way for
  // no default.
  s.JpgCompression = RBForcer->Checked() ? TBCompress->Position() : -1;
  s.DefaultFormat = CBFormatDefaut->Checked() ? LstFormatDefaut->ItemIndex() : -1;
  s.PreserveFileDate = CBDateFichier->Checked();
  s.ImageUnit = std::max(LstUnit->ItemIndex(), 0);
  s.PrintUnit = std::max(LstUnitPrn->ItemIndex(), 0);
  s.DialogParams = CBMemDialogParams->Checked();
  DialogParamsOn = s.DialogParams;
  s.GridCellSize = SETailleGrille->Value();
  s.ColorGrid = ColorEditGrid->Color();
  s.GridUnit = std::max(LstUnitGrid->ItemIndex(), 0);
  // Called once size, colour and unit are all stored, so the windows do not get a mix of old and
  // new values.
  ApplyGridSettingsAll();
  s.History = TBHisto->Position();
  s.ClearFileListe = CBViderListe->Checked();
  s.PreserveExif = CBExif->Checked();
  s.Dir8bf = Edi8bfDir->Text();
  s.Mode8bf = RB8bfRGBA->Checked();
  s.LayerBounds = CBLayerBounds->Checked();
  // The frames are switched now only if the layer tool is active; otherwise just the setting
  // changes.
  if (TToolPaletteHost* palette = CurrentToolPaletteHost(); palette && palette->IsLayerToolActive())
    SetShowLayerFrameAll(s.LayerBounds);
  s.CursorEx = CBCursorBig->Checked();
  if (TNewImgForm* w = CurrentImageWindow()) CurrentImageWindowHost().UpdateToolCursor(*w);
  s.AlphaDraw = CBDessinAlpha->Checked();
  s.TrackBallZoom = !CBZoomMolette->Checked();
  s.AutoSelectLayer = CBAutoSelLayer->Checked();
  SetAutoSelectLayerAll(s.AutoSelectLayer);
  s.LayerNumber = CBNumCalque->Checked();
  SetShowLayerNumbersAll(s.LayerNumber);
  s.AutoExpandLayer = CBExpandLayer->Checked();
  if (VistaPageOffered()) {
    s.DialogXP = CBOldOpenDialog->Checked();
    // s.VistaSkin still holds the running skin, because the new choice goes only to the file. The
    // colours therefore take effect at once only if the skin is already in use.
    if (s.VistaSkin) ApplyVistaColors();
  }

  try {
    TIniFile ini(FMain.SettingsPath());
    // The writes up to EndUpdate form one batch; an exception on the way skips EndUpdate.
    ini.BeginUpdate();
    ini.WriteString("Params", "Open", EdiDirOuvrir->Text());
    ini.WriteString("Params", "Save", s.SaveDir);
    ini.WriteBool("Params", "UniqueDir", s.UniqueDir);
    ini.WriteBool("Params", "LockDir", s.LockDir);
    ini.WriteBool("Params", "ExifRotation", s.ExifRotation);
    ini.WriteBool("Params", "Force16M", s.Force16M);
    ini.WriteInteger("Tools", "ToolsAlignment", s.ToolsAlignment);
    ini.WriteInteger("Params", "JpgCompression", s.JpgCompression);
    ini.WriteInteger("Params", "DefaultFormat2", s.DefaultFormat);
    ini.WriteBool("Params", "PreserveFileDate", s.PreserveFileDate);
    ini.WriteInteger("Params", "ImageUnit", s.ImageUnit);
    ini.WriteInteger("Params", "PrintUnit", s.PrintUnit);
    ini.WriteBool("Params", "DialogParams", s.DialogParams);
    ini.WriteInteger("Params", "GridCellSize", SETailleGrille->Value());
    ini.WriteString("Params", "ColorGrid", ColorToHexText(ColorEditGrid->Color(), true));
    ini.WriteInteger("Params", "GridUnit", s.GridUnit);
    ini.WriteInteger("Params", "History", s.History);
    ini.WriteBool("Plugins", "LoadPlugins", CBPlugins->Checked());
    WritePluginButtons(ini);
    // The box reads "disable", so its opposite is stored, and ReadStoredOptions ticks the box for
    // "0". The same holds for BkgTexture, XPMenu and SplashScreen.
    if (CBAffichageAvance->isEnabled())
      ini.WriteBool("Params", "AdvancedDisplay", !CBAffichageAvance->Checked());
    ini.WriteBool("Params", "BkgTexture", !CBAffichageFond->Checked());
    if (CBMenuXP->isEnabled()) ini.WriteBool("Params", "XPMenu", !CBMenuXP->Checked());
    if (IsWin2000OrLater) ini.WriteBool("Params", "AlphaBlendForm", CBAlphaBlend->Checked());
    ini.WriteBool("Files", "ClearFileListe", s.ClearFileListe);
    ini.WriteBool("Params", "PreserveExif", s.PreserveExif);
    ini.WriteBool("Params", "RunMulti", CBRunMulti->Checked());
    ini.WriteBool("Params", "SplashScreen", !CBSplashScreen->Checked());
    ini.WriteString("Plugins", "8bfDir", s.Dir8bf);
    ini.WriteBool("Plugins", "8bfMode", s.Mode8bf);
    ini.WriteBool("Params", "LayerBounds", s.LayerBounds);
    ini.WriteBool("Params", "CursorEx", s.CursorEx);
    ini.WriteBool("Params", "AlphaDraw", s.AlphaDraw);
    ini.WriteBool("Params", "TrackBallZoom", s.TrackBallZoom);
    ini.WriteBool("Params", "AutoSelectLayer", s.AutoSelectLayer);
    ini.WriteBool("Params", "LayerNumber", s.LayerNumber);
    ini.WriteBool("Params", "AutoExpandLayer", s.AutoExpandLayer);
    if (VistaPageOffered()) {
      ini.WriteBool("Params", "DialogXP", CBOldOpenDialog->Checked());
      // Written from the box without touching s.VistaSkin, which is why a changed style waits for
      // the next start. The colours below are written only if the skin was running in this
      // session.
      ini.WriteBool("Params", "VistaSkin", !CBOldSkin->Checked());
      if (s.VistaSkin) {
        ini.WriteString("Params", "VistaColor1", ColorToHexText(VistaColorEdit1->Color(), true));
        ini.WriteString("Params", "VistaColor2", ColorToHexText(VistaColorEdit2->Color(), true));
        ini.WriteString("Params", "VistaColor3", ColorToHexText(VistaColorEdit3->Color(), true));
      }
    }
    ini.EndUpdate();
  } catch (...) {
    // The running state has changed already; the file keeps what it had.
  }
}

// Stores the three colours and passes them on to the targets, then to the image windows.
void TPrefForm::ApplyVistaColors() {
  TMainSettings& s = FMain.MainSettings();
  s.VistaColor1 = VistaColorEdit1->Color();
  s.VistaColor2 = VistaColorEdit2->Color();
  s.VistaColor3 = VistaColorEdit3->Color();
  // VistaColor2 may be a system colour such as clBtnFace, set by BtnSystemColorsClick, so it is
  // turned into plain RGB before being mixed with black.
  const TColor dark = MixColors(ColorToRGB(s.VistaColor2), clBlack, 37);
  if (Targets) Targets->ApplySkinColours(s.VistaColor1, s.VistaColor2, s.VistaColor3, dark);
  ApplySkinColoursAll();
}

// Turns the selector's entry into a page number, jumping over the 8BF page that has no entry:
// entry 6 opens page 6, entry 7 page 8 and entry 10 page 11. With nothing selected the page stays.
void TPrefForm::CmbPrefsChange() {
  const int index = CmbPrefs->ItemIndex();
  if (index < 0) return;
  PageControl->SetActivePageIndex(index >= PrefPage8bf ? index + 1 : index);
  // The focus moves only in a dialog already on screen.
  if (isVisible()) PageControl->setFocus();
}

// Goes round at the ends: from entry 0 of 11 it moves to entry 10. CmbPrefsChange is called
// afterwards so the page follows the selector.
void TPrefForm::BtnPrevClick() {
  const int n = CmbPrefs->count();
  CmbPrefs->SetItemIndex(CmbPrefs->ItemIndex() > 0 ? CmbPrefs->ItemIndex() - 1 : n - 1);
  CmbPrefsChange();
}

void TPrefForm::BtnNextClick() {
  const int n = CmbPrefs->count();
  // From the last entry it goes back to the first.
  CmbPrefs->SetItemIndex(CmbPrefs->ItemIndex() < n - 1 ? CmbPrefs->ItemIndex() + 1 : 0);
  CmbPrefsChange();
}

// One folder for both purposes greys out the saving folder. Its text stays in the box, but
// SaveOptions does not store it while the box is ticked.
void TPrefForm::CBUnDossierClick() {
  const bool on = !CBUnDossier->Checked();
  for (QWidget* w : std::initializer_list<QWidget*>{EdiDirEnregistrer, LblEnregistrer, SBEnregistrer})
    w->setEnabled(on);
}

// An empty result changes nothing. A chosen folder also ticks the box that locks the folders,
// which can still be unticked before Ok.
void TPrefForm::SBOuvrirClick() {
  const std::string folder = BrowseForFolder(LblOuvrir->Caption(), EdiDirOuvrir->Text());
  if (folder.empty()) return;
  EdiDirOuvrir->SetText(folder);
  CBVerrouiller->SetChecked(true);
}

void TPrefForm::SBEnregistrerClick() {
  const std::string folder = BrowseForFolder(LblEnregistrer->Caption(), EdiDirEnregistrer->Text());
  if (folder.empty()) return;
  EdiDirEnregistrer->SetText(folder);
  CBVerrouiller->SetChecked(true);
}

// Unlike the two folders above, this one does not touch the lock box.
void TPrefForm::SB8bfDirClick() {
  const std::string folder = BrowseForFolder(Label12->Caption(), Edi8bfDir->Text());
  if (!folder.empty()) Edi8bfDir->SetText(folder);
}

// Reacts to the release of any mouse button over a folder box and consumes the event, so the box
// itself does not see it. The enabled test keeps a saving box greyed by CBUnDossierClick from
// opening the folder dialog.
bool TPrefForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease) {
    if (Watched == EdiDirOuvrir && EdiDirOuvrir->isEnabled()) {
      SBOuvrirClick();
      return true;
    }
    if (Watched == EdiDirEnregistrer && EdiDirEnregistrer->isEnabled()) {
      SBEnregistrerClick();
      return true;
    }
  }
  return TDialogFormEx::eventFilter(Watched, Event);
}

// Shows the doubled position: 10 on the slider reads as 20.
void TPrefForm::TBHistoChange() {
  LblHisto->SetCaption(FormatOr(UiTextTable.GetTrFmtHistory, {2 * TBHisto->Position()}));
}

void TPrefForm::TBCompressChange() {
  LblTaux->SetCaption(FormatOr(UiTextTable.GetTrFmtCompress, {TBCompress->Position()}));
}

// The rate can be set only when a fixed compression is forced; both radio buttons call this, so
// either click updates it.
void TPrefForm::RBClick() {
  const bool on = RBForcer->Checked();
  LblTaux->setEnabled(on);
  TBCompress->setEnabled(on);
}

void TPrefForm::CBFormatDefautClick() { LstFormatDefaut->setEnabled(CBFormatDefaut->Checked()); }

// Only notes that the unit was touched; choosing another unit and then the old one again still
// counts as a change for BOkClick.
void TPrefForm::LstUnitChange() { FImageUnitChanged = true; }

void TPrefForm::LstUnitPrnChange() { FPrintUnitChanged = true; }

// The cell size can be set only with pixels, entry 0; for the other units label and box are
// greyed.
void TPrefForm::LstUnitGridChange() {
  const bool pixels = LstUnitGrid->ItemIndex() == 0;
  Label2->setEnabled(pixels);
  SETailleGrille->setEnabled(pixels);
}

void TPrefForm::CBMemDialogParamsClick() { BResetDialog->setEnabled(CBMemDialogParams->Checked()); }

// Acts at once, not on Ok: after Yes the file with the remembered dialog values is deleted, and
// Annuler does not bring it back. The restart notice in the question is borrowed from Label9.
void TPrefForm::BResetDialogClick() {
  const std::string question = UiTextTable.GetTrDlgBoxParams + "\n(" + Label9->Caption() + ")";
  if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
  const std::string& file = DialogValuesFile();
  if (!file.empty() && FileExists(file)) DeleteFile(file);
}

// Shows the restart notice only while the wished style differs from the running one: with the skin
// running, ticking the box shows it and unticking hides it again.
void TPrefForm::CBOldSkinClick() {
  if (!VistaPageOffered()) return;
  const bool wished = !CBOldSkin->Checked();
  Label16->setVisible(wished != FMain.MainSettings().VistaSkin);
}

// Puts the preset colours into the editors only; nothing is applied until Ok.
void TPrefForm::BtnVistaColorsClick() {
  const TColor blueGrey = RGB(0x73, 0xAC, 0xC3);
  VistaColorEdit1->SetColor(RGB(0x47, 0x47, 0x47));
  VistaColorEdit2->SetColor(blueGrey);
  VistaColorEdit3->SetColor(MixColors(ColorToRGB(clBtnFace), blueGrey, 12));
}

// Puts in the system colour constants unresolved; ApplyVistaColors resolves the one it needs for
// mixing.
void TPrefForm::BtnSystemColorsClick() {
  VistaColorEdit1->SetColor(clAppWorkSpace);
  VistaColorEdit2->SetColor(clBtnFace);
  VistaColorEdit3->SetColor(clBtnFace);
}

// Saves first, so the new units are in the settings before the dialogs built with the old ones are
// freed. Setting the modal result comes last and ends the dialog.
void TPrefForm::BOkClick() {
  SaveOptions();
  if (FImageUnitChanged && Targets) Targets->FreeImageUnitDialogs();
  if (FPrintUnitChanged && Targets) Targets->FreePrintDialog();
  SetModalResult(mrOk);
}

// Keeps one dialog for the whole run and shows it again, so FormCreate's work, including the
// plug-in list, is done only at the first call. The QPointer turns null by itself if the form is
// destroyed, for example along with Main, and the next call then builds a new one.
void ShowPreferences(TMainForm& Main) {
  static QPointer<TPrefForm> Form;
  if (!Form) {
    Form = new TPrefForm(Main, &Main);
    KeepDialog(Form);
  }
  Form->ShowModal();
}
