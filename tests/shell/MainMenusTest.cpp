// The main menu's trees and the main window's pop-up menus: names, captions,
// shortcuts, tags, placement, the start-up copies and the command wiring.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <string_view>

#include "QtTestSupport.h"
#include "document/CurEx.h"
#include "document/ui/ImageWindowHost.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Forms.h"
#include "shell/MainForm.h"
#include "formats/hub/BmpOE2.h"
#include "shell/LangLoader.h"
#include "shell/MenuTranslation.h"
#include "widgets/LangEntries.h"
#include "widgets/MenuDrawing.h"

namespace {

// Builds the real main window and reads its menus as finished objects, finding items by component
// name and comparing them with tables. A menu opened by an item bears the item's name plus "Menu",
// while a pop-up bears its plain name; both ParentOf and the findChild calls rest on that.
// Commands are attached with SetCommand and passed on to pop-up twins and start-up copies, which
// the sender checks follow. MainMenusStartTest builds its window inside the test instead, because
// language and menu look are settled during the start. Global look and texts outlive a window, so
// tests that change them put them back.
struct MainMenusTest : ::testing::Test {
  QTemporaryDir root;
  std::unique_ptr<TMainForm> form;

  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    QDir(root.path()).mkdir("prog");
    TStartEnvironment e;
    e.Arguments = {"-ini:" + root.path().toStdString() + "/q.ini"};
    e.ProgramFolder = root.path().toStdString() + "/prog/";
    e.InstanceName = root.path() + "/qd.instance";
    e.InstanceTimeoutMs = 2000;
    form = std::make_unique<TMainForm>(e);
  }
  QAction* Item(const char* name) const { return form->MenuItem(name); }
  // The component name of the menu (or pop-up) the item sits in.
  static QString ParentOf(const QAction* a) {
    // An action can also be tied to the sub-menu it opens. That menu is skipped, so the answer is
    // the menu that holds the item and not the one below it.
    for (QObject* w : a->associatedObjects())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->menuAction() != a) {
        QString n = m->objectName();
        // Cuts the four letters of the suffix: "MenuFichierMenu" gives "MenuFichier", while
        // "PopImg" stays as it is.
        return n.endsWith("Menu") ? n.chopped(4) : n;
      }
    // A null string for an item that sits in no menu; it matches no parent in the table.
    return {};
  }
};

}  // namespace

TEST_F(MainMenusTest, SampleItemsOfEveryMenuAndPopupWithCaptionShortcutTagAndPlace) {
  // One row per item, taken on a window just started. The enabled column is false for an item
  // still waiting for its command, and the hidden rows are false there too. Parent is the
  // component name without the "Menu" suffix, as ParentOf returns it.
  struct Case {
    const char* name;
    const char* parent;
    const char* caption;
    const char* shortcut;
    int tag;
    bool enabled;
    bool visible;
  } cases[] = {
      // File: twain and the plug-in entries (hidden until plug-ins are found).
      {"MenuFichierRetablir", "MenuFichier", "Rétablir", "Ctrl+R", 0, true, true},
      {"MenuTwainNumeriser", "MenuTwain", "Numériser une image...", "", 0, false, true},
      {"MenuPluginExport", "MenuFichier", "Exportation", "", 0, false, false},
      {"MenuFichierInfos", "MenuFichier", "Propriétés de l'image", "Ctrl+J", 0, false, true},
      // Edit: Repeat and Undo have their commands already; Undo waits for a step.
      {"MenuEditionRepeter", "MenuEdition", "Répéter", "Ctrl+K", 0, true, true},
      {"MenuEditionUndo", "MenuEdition", "Défaire", "Ctrl+Z", 0, false, true},
      {"MenuEditionCopierFusion", "MenuEdition", "Copier avec fusion", "Ctrl+Shift+C", 0, false, true},
      {"MenuEditionCollerIn2", "MenuEditionCollerIn", "Ajuster la taille", "", 1, false, true},
      {"MenuEditionEffacer", "MenuEdition", "Effacer", "Del", 0, false, true},
      {"MenuPurgerMotif", "MenuEditionPurger", "Motif", "", 0, false, true},
      // Layer, with the never visible sub-menus.
      {"MenuTexte", "MenuCalqueNouveau", "Texte...", "Ctrl+T", 0, false, true},
      {"MenuCalqueSupprimer", "MenuCalque", "Supprimer", "Ctrl+Del", 0, false, true},
      {"MenuCalque90a", "MenuCalqueTransform", "Rotation 90° antihoraire", "", 4, false, true},
      {"MenuCalqueCentre2", "MenuCalqueCentre", "Horizontalement", "", 9, false, true},
      {"MenuCalqueFusionPrev", "MenuCalque", "Fusionner avec le calque inférieur", "Ctrl+Return", 0, false, true},
      {"MenuCalqueFusionAll", "MenuCalque", "Fusionner tous les calques", "Shift+Return", 0, false, true},
      {"MenuCalqueEffetBord", "MenuCalque", "Effet de bord", "", 0, false, false},
      {"MenuCalqueDegrade", "MenuCalqueTransp", "Dégradé transparent", "", 0, false, false},
      {"MenuEditionCollageAlpha", "MenuCalque", "Coller en tant que couche Alpha", "", 0, false, true},
      // Selection.
      {"MenuSelCalque", "MenuSelection", "Sélectionner le calque", "Ctrl+Shift+A", 0, false, true},
      {"MenuSelTriangle3", "MenuSelForme", "Triangle base à gauche", "", 6, false, true},
      {"MenuSelPolygone", "MenuSelForme", "Polygone", "", 10, false, true},
      {"MenuSelAdapter4", "MenuSelAdapter", "Format 16:9", "", 3, false, true},
      {"MenuTransform180", "MenuSelTransform", "Rotation 180°", "", 4, false, true},
      {"MenuSelRoundRectDivisor3", "MenuSelRoundRectDivisor", "Elevé", "", 2, false, true},
      {"MenuSelParams", "MenuSelection", "Paramétrage manuel...", "Ctrl+G", 0, false, true},
      // Image.
      {"MenuDupliquer", "MenuImage", "Dupliquer", "Ctrl+U", 0, false, true},
      {"MenuImageZone", "MenuImage", "Taille de la zone de travail...", "Shift+H", 0, false, true},
      {"MenuImageRot270_2", "MenuImageRot270", "Tous les calques", "", 0, false, true},
      {"MenuImageRecadrer", "MenuImage", "Recadrer", "Ctrl+Shift+H", 0, false, true},
      {"MenuImagePerspective", "MenuImage", "Correction de perspective...", "", 0, false, false},
      {"MenuImageTransAutoIn", "MenuImageTransAuto", "Région intérieure à la sélection", "", 0, false, true},
      // Adjust and Filter.
      {"MenuReglageRemplacer2", "MenuReglage", "Remplacer une gamme...", "", 0, false, true},
      {"MenuReglageNivAuto", "MenuReglage", "Niveaux automatiques", "", 0, false, true},
      {"MenuFiltreBrume1", "MenuFiltreBrume", "Noire", "", 0, false, true},
      {"MenuFiltreFusain", "MenuDessin", "Fusain / Sanguine...", "", 0, false, true},
      {"MenuTexturePapier", "MenuTexture", "Papier à grain ", "", 0, false, true},
      {"MenuLignes2", "MenuFiltreLignes", "Lignes blanches", "", 0, false, true},
      {"MenuFiltreMasqueRadial", "MenuAutre", "Masque radial...", "", 0, false, true},
      {"MenuSorbelin", "MenuFiltre", "Sorbelin...", "", 0, false, false},
      {"Menu8bfFiltre", "MenuFiltre", "Filtre 8BF", "", 0, false, false},
      // Tools.
      {"MenuExplore", "MenuOutils", "Explorateur d'images", "Ctrl+E", 0, false, true},
      {"MenuGifAnim", "MenuOutils", "Gif animé...", "", 0, false, false},
      {"MenuRenommerImage", "MenuGestionImage", "Renommer l'image...", "F2", 3, false, true},
      {"MenuSupprimerImage", "MenuGestionImage", "Supprimer l'image", "Shift+Del", 4, false, true},
      {"MenuNaviguerSuivant", "MenuNaviguer", "Image suivante", "PgDown", 2, false, true},
      {"MenuOutilsPathOpen", "MenuOutilsPath", "Ouvrir...", "", 0, false, true},
      {"MenuPapierPeintAjuster", "MenuPapierPeint", "Ajuster à l'écran", "", 0, false, true},
      // View, Window, Help.
      {"MenuAfficherMagnGrille", "MenuAffichage", "Magnétisme de la grille", "", 0, true, true},
      {"MenuZoomPe", "MenuAffichage", "Plein écran / Diaporama", "Ctrl+F", 0, false, true},
      {"MenuFenetreRestaure", "MenuFenetre", "Restaurer tout", "", 0, true, true},
      {"MenuAideInfos", "MenuAide", "Informations", "F1", 0, true, true},
      {"MenuPluginAPropos", "MenuAide", "A propos du module", "", 0, false, false},
      // The pop-ups.
      {"PopImgRedo", "PopImg", "Refaire", "", 0, true, true},
      {"PopImgZone", "PopImg", "Taille de la zone de travail...", "", 0, false, true},
      {"PopSelCollerIn1", "PopSelCollerIn", "Centrer", "", 0, false, true},
      {"PopSelRatio", "PopSel", "Conserver les proportions", "", 0, false, true},
      {"PopFormTwain", "PopForm", "Numériser...", "", 0, false, true},
      {"PopFormOuvrir", "PopForm", "Ouvrir...", "", 0, true, true},
      {"PopZoom14", "PopZoom", "1200%   (12:1)", "", 14, true, true},
      {"PopZoomAuto", "PopZoom", "<Auto>", "", 0, true, true},
      {"PopCalqueDistort", "PopCalque", "Distorsion", "", 1, false, true},
      {"PopDistorsionAnnuler", "PopTortion", "Annuler", "", 0, false, true},
      {"PopPathDeplacer", "PopPath", "Déplacer tous les points", "", 5, false, true},
      {"PopPathFlipV", "PopPathTransform", "Symétrie verticale", "", 1, false, true},
      {"PopPathContourRemplir", "PopPath", "Contour et remplissage...", "", 2, false, true},
  };
  for (const Case& c : cases) {
    QAction* a = Item(c.name);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(ParentOf(a), QString(c.parent)) << c.name;
    // The captions hold accents and the degree sign, so they are read as UTF-8.
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(c.shortcut)) << c.name;
    EXPECT_EQ(Tag(a), c.tag) << c.name;
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
    EXPECT_EQ(a->isVisible(), c.visible) << c.name;
    // A hidden sub-menu is one to show, not an item waiting for a command.
    if (!c.visible && a->menu()) {
      // While hidden, the item reads as disabled, as its row says; its own state can be seen only
      // once it is shown. The change stays in this test's window, because SetUp builds a new one
      // for the next test.
      a->setVisible(true);
      EXPECT_TRUE(a->isEnabled()) << c.name;
    }
  }
}

TEST_F(MainMenusTest, TheBarHoldsElevenMenusInOrderAndEveryNameIsUnique) {
  QStringList bar;
  for (QAction* a : form->menuBar()->actions()) bar << a->objectName();
  // Compares names and order in one step; a menu added, lost or moved fails here.
  EXPECT_EQ(bar, QStringList({"MenuFichier", "MenuEdition", "MenuCalque", "MenuSelection", "MenuImage",
                              "MenuReglage", "MenuFiltre", "MenuOutils", "MenuAffichage", "MenuFenetre",
                              "MenuAide"}));
  QSet<QString> seen;
  // findChildren goes through the whole object tree, so items of sub-menus and pop-ups are
  // included.
  for (const QAction* a : form->findChildren<QAction*>()) {
    if (a->objectName().isEmpty()) continue;  // the start-up copies and the bar's own
    EXPECT_FALSE(seen.contains(a->objectName())) << a->objectName().toStdString();
    seen.insert(a->objectName());
  }
  // Every item the translation names exists in the main window (the
  // explorer's items live in their own form).
  int named = 0;
  for (const TMenuCaption& row : MenuCaptions()) {
    // The explorer's rows name items that this window does not have, so they are left out of both
    // the lookup and the count.
    if (std::string_view(row.Operation) == "TranslateExplorerMenus") continue;
    ++named;
    EXPECT_NE(Item(row.Item), nullptr) << row.Operation << " " << row.Item;
  }
  // Of 505 caption rows 29 belong to the explorer, which leaves 476. Rows are counted, not items,
  // since several rows may name the same item; a new caption row needs this number changed with
  // it.
  EXPECT_EQ(named, 505 - 29);
}

TEST_F(MainMenusTest, CheckItemsRadioGroupsAndStartTicks) {
  // The last two rows are plain commands and must not be checkable at all; the others are checked
  // for their tick at start.
  struct Case {
    const char* name;
    bool checkable;
    bool checked;
  } cases[] = {
      {"MenuSelLisser", true, true},        {"MenuSelAucunLissage", true, false},
      {"MenuSelRoundRectDivisor1", true, true}, {"MenuSelReperes", true, true},
      {"MenuSelAnimer", true, false},       {"PopSelLisser", true, true},
      {"PopDistorsionRatio", true, true},   {"PopPathAjouter", true, true},
      {"PopCalqueVisible", true, false},    {"MenuModeIndex", true, false},
      {"MenuSelCopier", false, false},      {"MenuFichierNouveau", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Item(c.name)->isCheckable(), c.checkable) << c.name;
    EXPECT_EQ(Item(c.name)->isChecked(), c.checked) << c.name;
  }
  // Radio siblings exclude each other, one group per sub-menu.
  struct Group {
    // The item to tick and the sibling that must lose its tick through it. Each unticked item
    // starts ticked, as the table above or the group's default has it.
    const char* pick;
    const char* unticked;
  } groups[] = {{"MenuSelContourProgressif", "MenuSelLisser"},
                {"MenuSelRoundRectDivisor2", "MenuSelRoundRectDivisor1"},
                {"PopPathModif", "PopPathAjouter"},
                {"PopSelAucunLissage", "PopSelLisser"}};
  for (const Group& g : groups) {
    // Ticking one member of an exclusive QActionGroup unticks the member that was ticked before.
    Item(g.pick)->setChecked(true);
    EXPECT_FALSE(Item(g.unticked)->isChecked()) << g.pick;
    // Needed before the comparison: two items without a group would both give null and count as
    // equal.
    ASSERT_NE(Item(g.pick)->actionGroup(), nullptr) << g.pick;
    EXPECT_EQ(Item(g.pick)->actionGroup(), Item(g.unticked)->actionGroup()) << g.pick;
  }
  // Two radio groups of different menus stay apart.
  EXPECT_NE(Item("MenuSelLisser")->actionGroup(), Item("PopSelLisser")->actionGroup());
}

TEST_F(MainMenusTest, StartUpCopiesFillFourPopupsWithTheItemsOfTheirMenus) {
  // The rows follow the order in the menu, not the tags: the lozenge with tag 9 stands between 2
  // and 5. Tags must come over from the source items, as commands read the shape or the turn from
  // them.
  struct Case {
    const char* popup;
    std::vector<std::pair<const char*, int>> items;  // caption ("-" a separator), tag
  } cases[] = {
      {"PopSelTransformMenu",
       {{"Symétrie verticale", 0}, {"Symétrie horizontale", 1}, {"Rotation 90° horaire", 2},
        {"Rotation 90° antihoraire", 3}, {"Rotation 180°", 4}, {"-", 0}, {"Distorsion", 1},
        {"Transformation paramétrée...", 0}}},
      {"PopSelFormeMenu",
       {{"Rectangle", 0}, {"Ellipse", 1}, {"Coins arrondis", 2}, {"Losange", 9}, {"Triangle base en bas", 5},
        {"Triangle base à gauche", 6}, {"Triangle base en haut", 7}, {"Triangle base à droite", 8},
        {"Polygone", 10}}},
      {"PopImgFormeMenu",
       {{"Rectangle", 0}, {"Ellipse", 1}, {"Coins arrondis", 2}, {"Losange", 9}, {"Triangle base en bas", 5},
        {"Triangle base à gauche", 6}, {"Triangle base en haut", 7}, {"Triangle base à droite", 8},
        {"Polygone", 10}}},
      // The order's copies carry no tag.
      {"PopCalqueOrdreMenu",
       {{"Mettre en premier plan", 0}, {"Monter", 0}, {"Descendre", 0}, {"Mettre en arrière plan", 0}}},
  };
  for (const Case& c : cases) {
    auto* menu = form->findChild<QMenu*>(c.popup);
    ASSERT_NE(menu, nullptr) << c.popup;
    const QList<QAction*> actions = menu->actions();
    // Ends the test on a wrong count, since the loop below indexes both lists together. The cast
    // is there because Qt's sizes are signed and the vector's are not.
    ASSERT_EQ(actions.size(), qsizetype(c.items.size())) << c.popup;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const QAction* a = actions[qsizetype(i)];
      // For a separator only its kind is compared; the tag in its row is not used.
      if (std::string_view(c.items[i].first) == "-") {
        EXPECT_TRUE(a->isSeparator()) << c.popup << " " << i;
        continue;
      }
      EXPECT_EQ(a->text(), QString::fromUtf8(c.items[i].first)) << c.popup << " " << i;
      EXPECT_EQ(Tag(a), c.items[i].second) << c.popup << " " << i;
      // No command yet behind them.
      EXPECT_FALSE(a->isEnabled()) << c.popup << " " << i;
    }
  }
}

TEST_F(MainMenusTest, ACommandReachesItsPopupTwinsAndCopiesWhichItReportsAsSender) {
  std::vector<QAction*> senders;
  // The sender is known only while a command runs, so it has to be noted inside the command
  // itself.
  auto record = [&] { senders.push_back(form->CommandSender()); };
  // A twin and a copy are disabled until their main-menu item gets its command.
  EXPECT_FALSE(Item("PopSelCopier")->isEnabled());
  // The first entry of this pop-up is the copy of MenuSelRect. It is fetched before the command is
  // set, and the same action must become enabled later, so copies are updated and not made anew.
  QAction* rectCopy = form->findChild<QMenu*>("PopImgFormeMenu")->actions().first();
  ASSERT_TRUE(form->SetCommand("MenuEditionCopier", record));
  ASSERT_TRUE(form->SetCommand("MenuSelRect", record));
  // An unknown name is reported by false and sets nothing.
  EXPECT_FALSE(form->SetCommand("NoSuchItem", record));
  // Setting the command on the main item enables its twins in two different pop-ups without a call
  // for either.
  EXPECT_TRUE(Item("PopSelCopier")->isEnabled());
  EXPECT_TRUE(Item("PopImgCopier")->isEnabled());
  EXPECT_TRUE(rectCopy->isEnabled());
  EXPECT_TRUE(TMainForm::HasCommand(Item("PopImgCopier")));
  Item("MenuEditionCopier")->trigger();
  Item("PopSelCopier")->trigger();
  rectCopy->trigger();
  ASSERT_EQ(senders.size(), 3u);
  // The sender is the item that was used, not the main item the command was set on, so a command
  // can read the tag of the entry the user picked.
  EXPECT_EQ(senders[0], Item("MenuEditionCopier"));
  EXPECT_EQ(senders[1], Item("PopSelCopier"));
  EXPECT_EQ(senders[2], rectCopy);
  // Cleared again after the run, so code outside a command gets null.
  EXPECT_EQ(form->CommandSender(), nullptr);
  // A command of its own replaces the twin's: it runs once, alone.
  int own = 0;
  senders.clear();
  ASSERT_TRUE(form->SetCommand("PopSelCopier", [&] { ++own; }));
  Item("PopSelCopier")->trigger();
  EXPECT_EQ(own, 1);
  // The inherited command must not run beside the new one, or the list would hold one sender.
  EXPECT_TRUE(senders.empty());
  // Setting a command again replaces it too.
  ASSERT_TRUE(form->SetCommand("MenuEditionCopier", [&] { own += 10; }));
  Item("MenuEditionCopier")->trigger();
  Item("PopImgCopier")->trigger();
  // own was 1; the main item and PopImgCopier add 10 each, which makes 21. PopSelCopier keeps its
  // own command and is not touched by the new one.
  EXPECT_EQ(own, 21);
  // The disabled items run nothing.
  Item("MenuSelEllipse")->trigger();
  EXPECT_EQ(own, 21);
}

TEST_F(MainMenusTest, TheImageWindowsGetThePictureSelectionAndLayerPopups) {
  // The main window installs itself as the host for the image windows, which ask it for their
  // menus instead of building any.
  TImageWindowHost* host = InstalledImageWindowHost();
  ASSERT_NE(host, nullptr);
  // The same menu object is expected, not one with equal contents, so commands set on the pop-up's
  // items also work from an image window.
  EXPECT_EQ(host->ImagePopupMenu(), form->PopupMenu("PopImg"));
  EXPECT_EQ(host->SelectionPopupMenu(), form->PopupMenu("PopSel"));
  EXPECT_EQ(host->LayerPopupMenu(), form->PopupMenu("PopCalque"));
  for (const char* name : {"PopImg", "PopSel", "PopForm", "PopZoom", "PopCalque", "PopTortion", "PopPath"})
    EXPECT_NE(form->PopupMenu(name), nullptr) << name;
}

TEST_F(MainMenusTest, APopupMenuLoopHidesTheBrushOutlineOfTheCurrentWindow) {
  const QString png = root.path() + "/p.png";
  QImage image(40, 30, QImage::Format_RGB888);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(png));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_TRUE(form->OpenImage(png.toStdString(), true, false));
  TNewImgForm* w = CurrentImageWindow();
  ASSERT_NE(w, nullptr);
  struct Case {
    // The event to send and whether the outline may still be visible afterwards.
    QEvent::Type type;
    bool shownAfter;
  } cases[] = {
      // The end gives the outline back to the tool-cursor rule: shown only for
      // a painting tool with "CursorEx", and no tool is active here.
      {PopupLoopEndEvent, false},
      {PopupLoopBeginEvent, false}};
  for (const Case& c : cases) {
    // Both flags are set anew in each round, so a hidden outline afterwards is the work of this
    // event and not of the one before.
    w->BrushCursor().Hidden = false;
    w->BrushCursor().Shown = true;
    QEvent e(c.type);
    // sendEvent handles the event before it returns, so it may live on the stack and the result
    // can be checked at once.
    QApplication::sendEvent(form.get(), &e);
    EXPECT_EQ(w->BrushCursor().Shown, c.shownAfter) << int(c.type);
  }
  // A menu of the bar does the same.
  w->BrushCursor().Shown = true;
  auto* edit = form->findChild<QMenu*>("MenuEditionMenu");
  // popup() returns at once, unlike exec(), so the test can go on and look at the outline while
  // the menu is open.
  edit->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
  EXPECT_FALSE(w->BrushCursor().Shown);
  edit->hide();
}

TEST_F(MainMenusTest, OpenMenusAreGrabbed) {
  // Comes before the window is shown, so that the first picture already has this menu look.
  InstallMenuStyle();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  SaveScreen(form.get(), "MainMenus_Bar");
  for (const char* name : {"MenuFiltreMenu", "MenuCalqueMenu", "MenuSelectionMenu", "MenuImageMenu"}) {
    auto* menu = form->findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name;
    menu->popup(form->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << name;
    // A menu whose items were missing or not laid out would be lower than 100 pixels.
    EXPECT_GT(menu->height(), 100) << name;
    // The menu is saved while it is still open; hide() then clears the way for the next one.
    SaveScreen(menu, QString("MainMenus_") + name);
    menu->hide();
  }
  QMenu* popup = form->PopupMenu("PopSel");
  popup->popup(form->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  SaveScreen(popup, "MainMenus_PopSel");
  popup->hide();
}

namespace {

// A start whose program folder is given, with its own settings text; the UI
// texts, the language flag and the menu look are put back afterwards.
struct MainMenusStartTest : ::testing::Test {
  QTemporaryDir root;
  // These members copy the global state when the fixture is constructed, which is before SetUp and
  // any start. The entry texts need a loop, so SetUp collects them.
  TUiTextTable table = UiTextTable;
  std::vector<std::string> words;
  bool loaded = LanguageLoaded;
  TMenuDrawingState look = MenuDrawing;

  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    // Entries without a text pointer are passed over, and TearDown must do the same, because a
    // word finds its entry again only by its position.
    for (const TLangEntry& e : LangEntries())
      if (e.Text) words.push_back(*e.Text);
  }
  void TearDown() override {
    size_t i = 0;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) *e.Text = words[i++];
    UiTextTable = table;
    LanguageLoaded = loaded;
    MenuDrawing = look;
  }
  // Writes the settings and then starts a window on them; the caller owns the result. A second
  // call in one test reuses the same file and instance name, so the earlier window has to be gone
  // by then.
  std::unique_ptr<TMainForm> Start(const std::string& programFolder, const char* settings = "") {
    const std::string ini = root.path().toStdString() + "/q.ini";
    // Mode "w" empties the file, so nothing an earlier window stored there reaches the next start.
    FILE* f = fopen(ini.c_str(), "w");
    fputs(settings, f);
    fclose(f);
    TStartEnvironment e;
    e.Arguments = {"-ini:" + ini};
    e.ProgramFolder = programFolder;
    e.InstanceName = root.path() + "/qd.instance";
    e.InstanceTimeoutMs = 2000;
    return std::make_unique<TMainForm>(e);
  }
};

}  // namespace

TEST_F(MainMenusStartTest, ALanguageLibraryCaptionsTheRealMenusAndTheirStartUpCopies) {
  // The library answers every entry with its own name.
  auto form = Start(std::string(QD_TQX_DIR) + "/names/");
  ASSERT_TRUE(LanguageLoaded);
  // Each item takes the text of the last row that names it.
  std::map<std::string, std::string> expected;
  // Assigning through the map replaces the value of an earlier row, which gives the rule that the
  // last row wins.
  for (const TMenuCaption& row : MenuCaptions())
    if (std::string_view(row.Operation) != "TranslateExplorerMenus") expected[row.Item] = MenuCaptionText(row);
  // Two spot checks on the expected texts themselves: one caption is joined from two entries and
  // gets dots, the other adds fixed text after the entry. Without them a fault in MenuCaptionText
  // would be on both sides of the loop below.
  ASSERT_EQ(expected["MenuFiltreFusain"], "GetTrMnuCharcoal / GetTrMnuBlood...");
  ASSERT_EQ(expected["Menu8bfFiltre"], "GetTrMnuFilter 8BF");
  for (const auto& [name, caption] : expected) {
    const QAction* a = form->MenuItem(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text().toStdString(), caption) << name;
  }
  // The copies are made after the translation.
  const QList<QAction*> shapes = form->findChild<QMenu*>("PopImgFormeMenu")->actions();
  ASSERT_EQ(shapes.size(), 9);
  // Still French here would mean the copies were taken before the items were translated.
  EXPECT_EQ(shapes[0]->text(), "GetTrMnuSelRect");
  // Index 5 is the triangle with its base at the left. Its item is MenuSelTriangle3, while its
  // language entry ends in 2, so the two numberings must not be mixed up.
  EXPECT_EQ(shapes[5]->text(), "GetTrMnuSelTriangle2");
  EXPECT_EQ(form->findChild<QMenu*>("PopSelTransformMenu")->actions().last()->text(),
            "GetTrMnuTransformFree...");
  EXPECT_EQ(form->findChild<QMenu*>("PopCalqueOrdreMenu")->actions().first()->text(), "GetTrMnuBringToFront");
  // The derived texts came with it; the hub's titles follow the translated captions.
  EXPECT_EQ(UiTextTable.DerivedNoiseFormat, "GetTrMnuNoise : %d");
  EXPECT_EQ(HubDialogSettings.OpenTitle, "GetTrMnuOpen");
}

TEST_F(MainMenusStartTest, WithoutALibraryTheFrenchCaptionsStayAndTheMenuLookFollowsItsSetting) {
  // The settings text for one start and whether the menus must then be drawn by the program.
  struct Case {
    const char* settings;
    bool ownerDrawn;
  } cases[] = {{"[Params]\nXPMenu=1\n", true}, {"[Params]\nXPMenu=0\n", false}};
  for (const Case& c : cases) {
    // An earlier round may have changed the look, so every round begins with the values the
    // fixture saved.
    MenuDrawing = look;
    // The window is local to the round and destroyed at its end, which frees the instance name for
    // the next start.
    auto form = Start(root.path().toStdString() + "/", c.settings);
    EXPECT_FALSE(LanguageLoaded);
    EXPECT_EQ(form->MenuItem("MenuFiltreFusain")->text(), "Fusain / Sanguine...");
    // The same position as in the table of start-up copies, so the copies too keep the French
    // text.
    EXPECT_EQ(form->findChild<QMenu*>("PopSelFormeMenu")->actions()[4]->text(), "Triangle base en bas");
    for (const char* name : {"PopImg", "PopSel", "PopForm", "PopZoom", "PopCalque", "PopTortion", "PopPath"})
      EXPECT_EQ(IsMenuOwnerDrawn(form->PopupMenu(name)), c.ownerDrawn) << c.settings << name;
    EXPECT_EQ(IsMenuOwnerDrawn(form->findChild<QMenu*>("MenuFiltreMenu")), c.ownerDrawn) << c.settings;
    // Sub-menus too; the bar itself stays the platform's from Vista on.
    EXPECT_EQ(IsMenuOwnerDrawn(form->findChild<QMenu*>("MenuColoriserMenu")), c.ownerDrawn) << c.settings;
    // A property that was never set gives an invalid QVariant, and toBool() turns that into false.
    EXPECT_FALSE(form->menuBar()->property("qdOwnerDraw").toBool());
    if (c.ownerDrawn) {
      // The owner-drawn look switches these three effects off; without it the value from before
      // the start must still stand, as the other branch checks.
      EXPECT_FALSE(MenuDrawing.FadeBand);
      EXPECT_FALSE(MenuDrawing.HorizontalGradient);
      EXPECT_FALSE(MenuDrawing.HighlightText);
    } else {
      EXPECT_EQ(MenuDrawing.HighlightText, look.HighlightText);
    }
  }
}

TEST_F(MainMenusTest, AMenuCommandRunsWhenItOpensAlsoForItsPopupCopies) {
  std::vector<QAction*> senders;
  auto record = [&] { senders.push_back(form->CommandSender()); };
  // These commands belong to entries that open a menu and to a whole pop-up. They run on opening,
  // so that a command can bring the items up to date before they are seen.
  ASSERT_TRUE(form->SetCommand("MenuFichier", record));
  ASSERT_TRUE(form->SetCommand("MenuSelForme", record));
  ASSERT_TRUE(form->SetCommand("PopImg", record));
  // The menu to open and the item the command must report. The two shape pop-ups report their own
  // entry although the command was set on MenuSelForme only.
  struct Case {
    const char* menu;
    const char* sender;
  } cases[] = {{"MenuFichierMenu", "MenuFichier"},
               {"MenuSelFormeMenu", "MenuSelForme"},
               {"PopSelFormeMenu", "PopSelForme"},
               {"PopImgFormeMenu", "PopImgForme"},
               {"PopImg", "PopImg"}};
  for (const Case& c : cases) {
    // Emptied before each opening, so the count below belongs to this menu alone.
    senders.clear();
    auto* menu = form->findChild<QMenu*>(c.menu);
    ASSERT_NE(menu, nullptr) << c.menu;
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << c.menu;
    // One opening, one run: a menu wired both as itself and as a twin would give two.
    ASSERT_EQ(senders.size(), 1u) << c.menu;
    EXPECT_EQ(senders[0], Item(c.sender)) << c.menu;
    menu->hide();
  }
  // Menus without a command open without one.
  senders.clear();
  // The Help menu got no command, and the commands set on other menus must not run for it.
  auto* help = form->findChild<QMenu*>("MenuAideMenu");
  help->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  help->hide();
  EXPECT_TRUE(senders.empty());
}

TEST_F(MainMenusTest, ShortcutsReadWithTheFrenchKeyNames) {
  // The text a shortcut shows in the menu. Shift is written before Ctrl, whatever the order in the
  // definition: "Ctrl+Shift+S" reads "Maj+Ctrl+S".
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"MenuCalqueFusionPrev", "Ctrl+Entrée"},   {"MenuCalqueFusionAll", "Maj+Entrée"},
      {"MenuCalqueSupprimer", "Ctrl+Suppr"},     {"MenuEditionEffacer", "Suppr"},
      {"MenuSupprimerImage", "Maj+Suppr"},       {"MenuNaviguerPremier", "Origine"},
      {"MenuNaviguerPrecedent", "PagePréc"},     {"MenuNaviguerSuivant", "PageSuiv"},
      {"MenuNaviguerDernier", "Fin"},            {"MenuRenommerImage", "F2"},
      {"MenuFichierEnregistrerSous", "Maj+Ctrl+S"}, {"MenuSelCalque", "Maj+Ctrl+A"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortCutToText(Item(c.name)->shortcut()), c.text) << c.name;
}

namespace {

// The columns of an item's row that hold caption ink (dark pixels), the
// sub-menu arrow's strip excluded; {0, -1} when there are none.
std::pair<int, int> CaptionInk(const QImage& image, const QRect& r, bool subMenu) {
  // An empty range to begin with: left lies one column past the row and right before any column,
  // so the first dark pixel sets both.
  int left = r.right() + 1, right = -1;
  // The end column itself is not read. In a row from 0 to 199 the scan covers 0 to 198, or 0 to
  // 183 when a sub-menu arrow has to be kept out.
  const int end = subMenu ? r.right() - 15 : r.right();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x < end; ++x) {
      const QColor c = image.pixelColor(x, y);
      // All three channels must be below 150, so a strong colour such as 255, 153, 0 does not
      // count as ink.
      if (c.red() < 150 && c.green() < 150 && c.blue() < 150) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  // For {0, -1} the caller's right - left + 1 is 0, so a caption that was not drawn at all fails
  // the width check.
  return right < 0 ? std::pair{0, -1} : std::pair{left, right};
}

}  // namespace

// Every menu and pop-up of the tree, owner-drawn, shows each caption whole:
// the ink of its widest item is as wide as the caption's text. The test runs
// again at 144 dots per inch (a second ctest entry).
TEST_F(MainMenusTest, EveryMenuShowsItsCaptionsWhole) {
  InstallMenuStyle();
  // This fixture does not restore the menu look, so the test keeps a copy and puts it back on its
  // last line.
  const TMenuDrawingState look = MenuDrawing;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Qt reads this variable when the application starts; here it only tells which of the two runs
  // this is, so the saved pictures of one do not overwrite those of the other.
  const QByteArray dpi = qgetenv("QT_FONT_DPI");
  if (!dpi.isEmpty()) EXPECT_EQ(int(form->logicalDpiX()), dpi.toInt());
  const QString suffix = dpi.isEmpty() ? QString("96") : QString(dpi);
  int checked = 0;
  for (QMenu* menu : form->findChildren<QMenu*>()) {
    if (menu->actions().isEmpty()) continue;
    // Installed on each menu in turn, so that even a menu the start left to the platform is
    // measured in the owner-drawn form.
    InstallPopupMenuDrawing(menu);
    // Dark ink is the captions' only: no icons, no ticks, no greyed text.
    for (QAction* a : menu->actions()) {
      // Changes the items for good, which is harmless only because the window belongs to this test
      // alone.
      a->setIcon(QIcon());
      if (a->isCheckable()) a->setChecked(false);
      a->setEnabled(true);
    }
    menu->popup(form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << menu->objectName().toStdString();
    // Opening applied the menu's rules: every item enabled again.
    for (QAction* a : menu->actions()) a->setEnabled(true);
    const QImage image = menu->grab().toImage();
    const QFontMetrics fm(menu->font());
    int widest = -1;
    QAction* widestItem = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      // Whatever follows a tab is the shortcut column and not part of the caption.
      QString caption = a->text().section(u'\t', 0, 0);
      // Removes an "&" that is not followed by another. "&Fichier" becomes "Fichier", and "A && B"
      // becomes "A & B": of the pair the first is kept and the second goes, just as the menu draws
      // it.
      caption.remove(QRegularExpression("&(?!&)"));
      // The tight rectangle covers the ink, not the advance width with its side bearings, so it
      // can be compared with the columns that CaptionInk finds.
      const QRect box = fm.tightBoundingRect(caption);
      // An item with a sub-menu is scanned without its arrow, which would otherwise pass as ink at
      // the far right and hide a caption cut short.
      const auto [left, right] = CaptionInk(image, menu->actionGeometry(a), a->menu() != nullptr);
      // Antialiased letter edges may stay lighter than the ink threshold: two pixels of slack.
      EXPECT_GE(right - left + 1, box.width() - 3) << menu->objectName().toStdString() << ": " << caption.toStdString()
          << " ink " << left << ".." << right << " item " << menu->actionGeometry(a).x() << "+" << menu->actionGeometry(a).width()
          << " adv " << fm.horizontalAdvance(caption) << " font " << menu->font().toString().toStdString();
      // Keeps the widest caption of the menu; starting from -1, the first visible item is always
      // taken.
      if (box.width() > widest) widest = box.width(), widestItem = a;
      ++checked;
    }
    // Only menus with a caption wider than 150 pixels are saved, as those are the likeliest to be
    // cut.
    if (widestItem && widest > 150) SaveScreen(menu, "MainMenus_Whole" + suffix + "_" + menu->objectName());
    menu->hide();
  }
  // Guards the loop itself: if menus were not found or their items were skipped, the checks above
  // would pass without having measured anything.
  EXPECT_GT(checked, 300);
  MenuDrawing = look;
}
