/*
 * Checks how captions, tool hints and derived words are produced from the shared UiTextTable and
 * the LanguageLoaded flag. The fixture saves both before a test and puts them back after it,
 * because the calls under test read these globals and the tests overwrite them. A test fills two
 * bare widgets with named actions and buttons, sets the flag and some texts, runs a translate call
 * and then reads the results back by object name. Expected captions come partly from the
 * MenuCaptions rows, rebuilt by the test itself, and partly from fixed strings, so that an error
 * in the shared rows can still show.
 */
#include "shell/MenuTranslation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "shell/LangLoader.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MenuDrawing.h"

namespace {
using T = TUiTextTable;

// Every text a test changes is put back afterwards.
class MenuTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy of the whole table also holds the Derived fields, which TranslateDerivedLabels
    // overwrites.
    FTable = UiTextTable;
    // Words are stored by position and entries with a null Text are skipped, so TearDown has to
    // walk the list with the same skip.
    for (const TLangEntry& e : LangEntries())
      if (e.Text) FWords.push_back(*e.Text);
    FLoaded = LanguageLoaded;
  }
  void TearDown() override {
    // The index moves on just for entries that have a text. Counting the skipped ones too would
    // shift the later words onto the wrong entries.
    size_t i = 0;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) *e.Text = FWords[i++];
    UiTextTable = FTable;
    LanguageLoaded = FLoaded;
  }

  // A form holding one item per name, captioned with its own name.
  static bool IsExplorer(const TMenuCaption& row) { return std::string(row.Operation) == "TranslateExplorerMenus"; }
  // Captioning an item with its own name makes an untouched item easy to recognise: its text still
  // equals its object name.
  void BuildForms() {
    for (const TMenuCaption& row : MenuCaptions()) {
      QWidget& form = IsExplorer(row) ? Explorer : Main;
      const QString name = QString::fromUtf8(row.Item);
      // Several rows can name the same item. A second action with that name would be hidden behind
      // the first one found by findChild.
      if (form.findChild<QAction*>(name)) continue;
      auto* a = new QAction(name, &form);
      a->setObjectName(name);
    }
  }
  // Gives null when the form has no such item, while Caption below dereferences the result and so
  // needs an existing one.
  QAction* MainItem(const char* name) { return Main.findChild<QAction*>(name); }
  std::string Caption(QWidget& form, const std::string& name) {
    return form.findChild<QAction*>(QString::fromStdString(name))->text().toStdString();
  }
  // The form owns the new action through its parent link, so callers don't delete it. The object
  // name is what later lookups go by.
  QAction* AddItem(QWidget& form, const char* name, const char* caption, QKeySequence shortcut = {}) {
    auto* a = new QAction(QString::fromUtf8(caption), &form);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    return a;
  }
  QToolButton* AddButton(QWidget& form, const char* name, const char* hint = "") {
    auto* b = new QToolButton(&form);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
  }
  // Reads the hint as a Qt property, because QAction and QToolButton both have toolTip but share
  // no base class that declares it.
  static std::string Hint(QObject* o) { return o->property("toolTip").toString().toStdString(); }
  void TranslateAll() {
    TranslateMainMenu(&Main);
    TranslatePopupMenus(&Main);
    TranslateExplorerMenus(&Explorer);
  }

  // Built anew for each test, and they take their child actions and buttons with them when they
  // go.
  QWidget Main, Explorer;

 private:
  TUiTextTable FTable;
  std::vector<std::string> FWords;
  bool FLoaded = false;
};

TEST_F(MenuTranslationTest, EveryOperationSetsItsItems) {
  std::map<std::string, int> counts;
  // Counts rows, not distinct items, so an item named by two rows counts twice. The expected
  // numbers add up to 505.
  for (const TMenuCaption& row : MenuCaptions()) ++counts[row.Operation];
  const std::map<std::string, int> expected = {
      {"TranslateFileMenu", 24},   {"TranslateEditMenu", 28},   {"TranslateLayerMenu", 58},
      {"TranslateSelectionMenu", 49}, {"TranslateImageMenu", 41}, {"TranslateAdjustMenu", 19},
      {"TranslateFilterMenu", 117}, {"TranslateToolsMenu", 27}, {"TranslateViewMenu", 19},
      {"TranslateWindowMenu", 6},  {"TranslateHelpMenu", 6},    {"TranslatePopupMenus", 82},
      {"TranslateExplorerMenus", 29}};
  // Comparing whole maps also fails on an operation that is missing or one that is not listed
  // here.
  EXPECT_EQ(counts, expected);
}

TEST_F(MenuTranslationTest, WithoutALibraryTheFormCaptionsStay) {
  BuildForms();
  LanguageLoaded = false;
  // A filled text shows that the flag holds the translation back, not an empty table.
  UiTextTable.GetTrMnuFile = "File";
  TranslateAll();
  for (const TMenuCaption& row : MenuCaptions())
    EXPECT_EQ(Caption(IsExplorer(row) ? Explorer : Main, row.Item), row.Item);
}

TEST_F(MenuTranslationTest, NamesLibraryGivesEveryItemItsRuleDefinedCaption) {
  // In this library the text of an entry is the entry's own name, so a caption tells which entries
  // it was made from. Without it the later checks mean nothing, hence the ASSERT.
  ASSERT_TRUE(LoadTranslationDll(std::string(QD_TQX_DIR) + "/names/Names.tqx"));
  LanguageLoaded = true;
  BuildForms();
  TranslateAll();
  // The last row that names an item decides its caption.
  std::map<std::pair<bool, std::string>, std::string> expected;
  // Turns a pointer to a table member back into its entry name by comparing addresses in
  // UiTextTable. A member without an entry gives "?", which then shows up in the failed caption.
  auto name = [](std::string T::* entry) {
    for (const TLangEntry& e : LangEntries())
      if (e.Text == &(UiTextTable.*entry)) return std::string(e.Name);
    return std::string("?");
  };
  for (const TMenuCaption& row : MenuCaptions()) {
    // The joint is added even when there is no second entry. That is how "GetTrMnuFilter" with the
    // joint " 8BF" becomes "GetTrMnuFilter 8BF", while " / " stands between two names.
    std::string text = name(row.Entry) + row.Joint + (row.Entry2 ? name(row.Entry2) : "");
    if (row.Ellipsis) text += "...";
    // The key includes the form, because MenuFiltre exists in both with different captions.
    // Assigning, rather than inserting, lets a later row replace an earlier one.
    expected[{IsExplorer(row), row.Item}] = text;
  }
  for (const auto& [key, text] : expected) EXPECT_EQ(Caption(key.first ? Explorer : Main, key.second), text);
  // These fixed strings don't depend on the loop above, which reads the same rows as the code
  // under test.
  EXPECT_EQ(Caption(Main, "MenuFiltreFusain"), "GetTrMnuCharcoal / GetTrMnuBlood...");
  EXPECT_EQ(Caption(Main, "MenuFiltreCtr3D"), "GetTrLblContour 3D...");
  EXPECT_EQ(Caption(Main, "MenuZoomPe"), "GetTrMnuFullScreen / GetTrLblDiaporama");
  EXPECT_EQ(Caption(Main, "Menu8bfFiltre"), "GetTrMnuFilter 8BF");
  EXPECT_EQ(Caption(Main, "MenuCalqueSymHoriz"), "GetTrMnuSymVert");
  EXPECT_EQ(Caption(Explorer, "MenuFiltre"), "GetTrMnuCustomFilter...");
  EXPECT_EQ(Caption(Main, "MenuFiltre"), "GetTrMnuFilter");

  // Shown through the owner-drawn menus, for review.
  InstallMenuStyle();
  QMenu menu;
  // The actions stay owned by Main; a QMenu just shows actions that are added to it this way.
  for (const char* n : {"MenuFichierNouveau", "MenuFichierOuvrir", "MenuFiltreFusain", "Menu8bfFiltre", "MenuZoomPe"})
    menu.addAction(MainItem(n));
  MainItem("MenuFichierNouveau")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  InstallPopupMenuDrawing(&menu);
  // popup returns at once, whereas exec would block before the picture is taken.
  menu.popup(QPoint(10, 10));
  (void)QTest::qWaitForWindowExposed(&menu);
  SaveScreen(&menu, "MenuTranslation_names_library");
  menu.close();
}

TEST_F(MenuTranslationTest, CaptionRuleEdgeCases) {
  BuildForms();
  LanguageLoaded = true;
  T& t = UiTextTable;
  // The texts below try the caption rules: an accelerator mark, dots already present, a small
  // first letter and a colon at the end.
  t.GetTrMnuSelRatio1 = "Square";
  t.GetTrMnuSelParams = "&Manual settings...";
  t.GetTrMnuCharcoal = "Charcoal";
  t.GetTrMnuBlood = "sanguine";
  t.GetTrMnuFilter = "Filter";
  t.GetTrMnuOpen = "ouvrir";
  // The literal is split after \xa9 because the following "c" is a hex digit and would be read as
  // part of the escape.
  t.GetTrMnuSaveAs = "\xc3\xa9" "crire sous:";  // é: only a..z are raised
  // GetTrMnuNew keeps its built-in "Nouveau"; GetTrMnuFile has none.
  TranslateAll();
  EXPECT_EQ(Caption(Main, "MenuSelAdapter0"), "Square");
  // Four items share one entry. The mark is dropped and the dots, already in the text, are not
  // doubled.
  for (const char* item : {"MenuSelParams", "MenuCalqueParams", "PopSelParams", "PopCalqueParams"})
    EXPECT_EQ(Caption(Main, item), "Manual settings...") << item;
  // The second part keeps its small first letter.
  EXPECT_EQ(Caption(Main, "MenuFiltreFusain"), "Charcoal / sanguine...");
  EXPECT_EQ(Caption(Main, "Menu8bfFiltre"), "Filter 8BF");
  EXPECT_EQ(Caption(Main, "MenuFiltre"), "Filter");
  EXPECT_EQ(Caption(Main, "MenuFichierNouveau"), "Nouveau...");
  EXPECT_EQ(Caption(Main, "MenuFichier"), "");
  EXPECT_EQ(Caption(Main, "MenuFichierOuvrir"), "Ouvrir...");
  // The closing colon gives way to the dots, and the accented first letter stays small because it
  // lies outside a..z.
  EXPECT_EQ(Caption(Main, "MenuFichierEnregistrerSous"), "\xc3\xa9" "crire sous...");
  // The plain rule keeps an accelerator mark.
  t.GetTrMnuFile = "&File";
  TranslateFileMenu(&Main);
  EXPECT_EQ(Caption(Main, "MenuFichier"), "&File");
  // An empty text through the ellipsis rule empties the caption.
  t.GetTrMnuOpen = "";
  TranslateFileMenu(&Main);
  EXPECT_EQ(Caption(Main, "MenuFichierOuvrir"), "");
}

TEST_F(MenuTranslationTest, DerivedLabels) {
  T& t = UiTextTable;
  // Without a library the words are the built-in French ones, and the Web palette name stays empty
  // although its source text is set.
  LanguageLoaded = false;
  t.GetTrLblWindows256 = "Palette Windows (256)";
  TranslateDerivedLabels();
  // The result is itself a format string, so the doubled percent sign prints as one.
  EXPECT_EQ(t.DerivedAmountPercentFormat, "Gain : %d%%");
  EXPECT_EQ(t.DerivedNoiseFormat, "Bruit : %d");
  EXPECT_EQ(t.DerivedWebPaletteName, "");
  EXPECT_EQ(t.DerivedHueWord, "Teinte");
  EXPECT_EQ(t.DerivedDateWord, "Date");

  LanguageLoaded = true;
  TranslateDerivedLabels();  // the built-in texts
  EXPECT_EQ(t.DerivedHueWord, "Teinte");
  EXPECT_EQ(t.DerivedSaturationWord, "Saturation");
  EXPECT_EQ(t.DerivedAmountPercentFormat, "Quantité : %d%%");
  // GetTrMnuNoise has no built-in text, which leaves the part before the colon empty.
  EXPECT_EQ(t.DerivedNoiseFormat, " : %d");
  // Made from the Windows palette text: "Windows" becomes "Web" and 256 becomes 216.
  EXPECT_EQ(t.DerivedWebPaletteName, "Palette Web (216)");
  EXPECT_EQ(t.DerivedDateWord, "Date");

  // Without a colon there is no word to cut off, so the hue word ends up empty. The saturation
  // text below has one, and the spaces around "Sat" are trimmed.
  t.GetTrFmtHue = "Hue %d";
  t.GetTrFmtSaturation = "  Sat  : %d%%";
  t.GetTrFmtAmount = "Amount: %d";
  t.GetTrMnuNoise = "Noise";
  // "WINDOWS" is matched whatever its case, and just the first 256 is replaced; the one at the end
  // stays.
  t.GetTrLblWindows256 = "WINDOWS palette: 256 colours, 256";
  // The date word is what follows the fifth \r, and it is kept whole, with its colon and %s.
  t.GetTrFmtExploreProperties = "a\rb\rc\r\rd\rModified:%s";
  t.GetTrLblPreserveExif = "Keep the Exif and exif data";
  TranslateDerivedLabels();
  EXPECT_EQ(t.DerivedHueWord, "");
  EXPECT_EQ(t.DerivedSaturationWord, "Sat");
  EXPECT_EQ(t.DerivedAmountPercentFormat, "Amount: %d%%");
  EXPECT_EQ(t.DerivedNoiseFormat, "Noise : %d");
  EXPECT_EQ(t.DerivedWebPaletteName, "Web palette: 216 colours, 256");
  EXPECT_EQ(t.DerivedDateWord, "Modified:%s");
  // This entry is rewritten in place instead of filling a Derived field. The small "exif" further
  // on is left alone.
  EXPECT_EQ(t.GetTrLblPreserveExif, "Keep the EXIF/IPTC and exif data");

  // Neither "Windows" nor 256 occurs, so the text passes through unchanged. The properties text
  // below has too few parts, and the date word is emptied rather than keeping its earlier value.
  t.GetTrLblWindows256 = "Palette";
  t.GetTrFmtExploreProperties = "a\rb\rc\rd";
  TranslateDerivedLabels();
  EXPECT_EQ(t.DerivedWebPaletteName, "Palette");
  EXPECT_EQ(t.DerivedDateWord, "");
}

TEST_F(MenuTranslationTest, ToolbarHintsFollowTheMenusWithTheirShortcuts) {
  // Hints are made from the menu captions, so they are filled in without a library too.
  LanguageLoaded = false;
  AddItem(Main, "MenuFichierNouveau", "&Nouveau...", QKeySequence(Qt::CTRL | Qt::Key_N));
  AddItem(Main, "MenuImageZone", "Taille de la zone de travail...", QKeySequence(Qt::SHIFT | Qt::Key_H));
  AddItem(Main, "MenuFichierEnregistrer", "&Enregistrer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  AddItem(Main, "MenuZoomAvant", "Zoom avant");
  AddItem(Main, "MenuZoom100", "Taille réelle");
  // A caption with "/" serves two pairs of buttons: the part before it goes to BtnLum, the part
  // after it to BtnCtr. From the next caption the BtnCol pair takes the second part, "Saturation".
  AddItem(Main, "MenuReglageLC", "Luminosité / Contraste...");
  AddItem(Main, "MenuReglageTS", "Teinte / Saturation...");
  AddItem(Main, "MenuReglageGamma", "Gamma...");
  AddItem(Main, "MenuFiltreFlou", "Flou");
  QToolButton* btnNew = AddButton(Main, "BtnNew", "old");
  QToolButton* btnZone = AddButton(Main, "BtnZone");
  auto* btnSave = new QAction(&Main);  // a tool bar's own action takes hints as well
  btnSave->setObjectName("BtnEnregistrer");
  QToolButton* zoomPlus = AddButton(Main, "BtnZoomPlus");
  QToolButton* zoom100 = AddButton(Main, "BtnZoom100");
  QToolButton* flou = AddButton(Main, "BtnFlou");
  std::map<std::string, QToolButton*> b;
  for (const char* n : {"BtnLumMoins", "BtnLumPlus", "BtnCtrMoins", "BtnCtrPlus", "BtnColMoins", "BtnColPlus",
                        "BtnGamMoins", "BtnGamPlus"})
    b[n] = AddButton(Main, n);
  TranslateToolbarHints(&Main);
  EXPECT_EQ(Hint(btnNew), "Nouveau [Ctrl+N]");
  // Shift is written "Maj", and in the next hint it comes before Ctrl.
  EXPECT_EQ(Hint(btnZone), "Taille de la zone de travail [Maj+H]");
  EXPECT_EQ(Hint(btnSave), "Enregistrer [Maj+Ctrl+S]");
  // The zoom items have no shortcut here; the [+] and [=] tags belong to the buttons.
  EXPECT_EQ(Hint(zoomPlus), "Zoom avant [+]");
  EXPECT_EQ(Hint(zoom100), "Taille réelle [=]");
  EXPECT_EQ(Hint(flou), "Flou");
  EXPECT_EQ(Hint(b["BtnLumMoins"]), "Luminosité (-)");
  EXPECT_EQ(Hint(b["BtnLumPlus"]), "Luminosité (+)");
  EXPECT_EQ(Hint(b["BtnCtrMoins"]), "Contraste (-)");
  EXPECT_EQ(Hint(b["BtnCtrPlus"]), "Contraste (+)");
  EXPECT_EQ(Hint(b["BtnColMoins"]), "Saturation (-)");
  EXPECT_EQ(Hint(b["BtnColPlus"]), "Saturation (+)");
  EXPECT_EQ(Hint(b["BtnGamMoins"]), "Gamma (-)");
  EXPECT_EQ(Hint(b["BtnGamPlus"]), "Gamma (+)");

  // A caption without "/": nothing before it, the whole caption after it.
  MainItem("MenuReglageLC")->setText("Lumière...");
  TranslateToolbarHints(&Main);
  EXPECT_EQ(Hint(b["BtnLumMoins"]), " (-)");
  EXPECT_EQ(Hint(b["BtnCtrPlus"]), "Lumière (+)");
}

TEST_F(MenuTranslationTest, ToolPaletteHintsAndKeyTags) {
  QWidget palette;
  AddItem(Main, "MenuSelRect", "Rectangle");
  AddItem(Main, "MenuFichierOuvrir", "&Ouvrir...", QKeySequence(Qt::CTRL | Qt::Key_O));
  QToolButton* sel = AddButton(palette, "BtnSel", "Sélection");
  QToolButton* tb0 = AddButton(palette, "TB0");
  QToolButton* tb5 = AddButton(palette, "TB5");
  QToolButton* open = AddButton(palette, "TBBrushOpen");
  QToolButton* nozzle = AddButton(palette, "BtnNozzle", "Buses");
  LanguageLoaded = false;
  // Filled while the flag is off, to show that the button's own hint is then kept and just gets
  // its key tag.
  UiTextTable.GetTrHntSelTool = "Selection tool";
  TranslateToolPalette(&palette, &Main);
  EXPECT_EQ(Hint(sel), "Sélection [A..J]");
  EXPECT_EQ(Hint(tb0), "Rectangle [A]");
  // No menu item was added for this tool, so its name doesn't come from the main form.
  EXPECT_EQ(Hint(tb5), "Lasso [I]");
  EXPECT_EQ(Hint(open), "Ouvrir");  // no key tag for the brush opener
  EXPECT_EQ(Hint(nozzle), "Buses [0]");

  LanguageLoaded = true;
  // Puts the bare hint back, as the first run has already added a tag to it.
  sel->setToolTip("Sélection");
  TranslateToolPalette(&palette, &Main);
  EXPECT_EQ(Hint(sel), "Selection tool [A..J]");
  EXPECT_EQ(Hint(nozzle), " [0]");  // the library left the entry empty
}

TEST_F(MenuTranslationTest, ExplorerButtonHints) {
  AddItem(Explorer, "MenuExplorer", "&Explorer");
  AddItem(Explorer, "MenuExploreDir", "Choisir un dossier...");
  QToolButton* dir = AddButton(Explorer, "BtnDir");
  QToolButton* menu = AddButton(Explorer, "BtnMenu");
  BuildExplorerButtonHints(&Explorer);
  // Two captions are joined, both without mark and dots. The other button gets its hint though no
  // item was added for it.
  EXPECT_EQ(Hint(dir), "Explorer / Choisir un dossier");
  EXPECT_EQ(Hint(menu), "Options");
}

}  // namespace
