// The Filter menu's direct commands and Edit > "Répéter" run from the real
// main window's items.
#include "shell/ActiveEditContext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "../shell/MainFormFixture.h"
#include "DirectWorks.h"
#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"

using namespace filter_test;

namespace {

// Runs the real main window's items on a TFilterWindow, which stands in as the active image. W is
// built after Main, so its scoped installers sit on top of whatever was installed before, and each
// test gets both anew.
struct FilterMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallFilterCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    W = std::make_unique<TFilterWindow>();
    // The last command is remembered outside the fixture; without this a test could find the one
    // left by the test before it.
    ForgetLastCommand();
  }
  void TearDown() override {
    // W goes first, in the reverse of the order in SetUp(), so its installers are undone while the
    // main window still exists.
    W.reset();
    Main.reset();
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  // A failed ASSERT here leaves Click() only; the calling test goes on.
  void Click(const std::string& Name) {
    QAction* A = Item(Name);
    ASSERT_NE(A, nullptr) << Name;
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
  }
};

}  // namespace

TEST_F(FilterMenuTest, EveryDirectCommandRunsFromTheMainWindowsItem) {
  auto Works = Expected();
  Works.merge(ExpectedAdjust());
  // Kept off all four edges of the 60 by 40 picture, so a command that ignored the rectangle would
  // change pixels the expected picture leaves alone.
  const TRect R(5, 4, 50, 33);
  std::vector<TCommand> All(FilterDirectCommands().begin(), FilterDirectCommands().end());
  All.insert(All.end(), AdjustDirectCommands().begin(), AdjustDirectCommands().end());
  for (const TCommand& C : All) {
    SCOPED_TRACE(C.Name);
    // A bare assignment would build the new window before destroying the old one, and the old
    // installers would then be undone over the new ones.
    W.reset();  // its installers put back what was before it
    W = std::make_unique<TFilterWindow>();
    W->Select(ssRect, R);
    ASSERT_TRUE(TMainForm::HasCommand(Item(C.Name)));
    const TBitmap Before(W->Picture());
    RandSeed = 11;
    Click(C.Name);
    ASSERT_EQ(W->Items(), 1);
    EXPECT_EQ(W->Current()->Name, CommandName(C, {}));
    TBitmap Want(Before);
    RandSeed = 11;
    Works.at(C.Name)(Want, Before, R);
    EXPECT_TRUE(SamePixels(W->Picture(), Want));
    EXPECT_FALSE(SamePixels(W->Picture(), Before));
    // The item itself is remembered as the sender, which tells apart two commands that share a
    // name.
    EXPECT_EQ(LastFilter().Sender, Item(C.Name));
  }
}

TEST_F(FilterMenuTest, NamesComeFromTheCaptionsShownAndRepeatRunsTheSameItem) {
  // A translated caption with its accelerator: the undo step carries it cleaned,
  // clipped to an elliptic selection.
  Item("MenuFiltreGris")->setText("Niveau de &gris");
  // The corner pixel (11, 6) lies in this rectangle but outside the ellipse, while the square from
  // (25, 15) to (35, 25) checked for grey lies well inside: its corners give 0.06 + 0.11, far
  // below 1.
  W->Select(ssEllipse, TRect(10, 5, 50, 35));
  const TBitmap Before(W->Picture());
  Click("MenuFiltreGris");
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Current()->Name, "Niveau de gris");
  EXPECT_EQ(W->Current()->GetParam(uvKind), ukImage);
  EXPECT_TRUE(IsGrey(W->Picture(), TRect(25, 15, 35, 25)));
  EXPECT_EQ(W->Picture().GetPixel(11, 6), Before.GetPixel(11, 6));

  // Variants take their sub-menu's caption as it is shown.
  struct {
    const char* Item;
    const char* Name;
  } Cases[] = {
      {"MenuFiltreBrume2", "Brume"},
      {"MenuFiltreVieillir2", "Vieillir Sépia"},
      {"MenuFiltreTeinteBleu", "Coloriser Bleu"},
      {"MenuFiltreBrume1", "Brume"},
  };
  // The row order matters: the last one, MenuFiltreBrume1, is the command Repeat runs again below.
  // Both fog items give the name "Brume", so the name alone does not show which of them ran.
  for (const auto& Case : Cases) {
    Click(Case.Item);
    EXPECT_EQ(W->Current()->Name, Case.Name);
    EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), std::string("Répéter ") + Case.Name);
  }

  // Edit > "Répéter" after "Brume" > "Noire": black fog again.
  const int Steps = W->Items();
  const TBitmap Once(W->Picture());
  RandSeed = 5;
  Click("MenuEditionRepeter");
  ASSERT_EQ(W->Items(), Steps + 1);
  EXPECT_EQ(W->Current()->Name, "Brume");
  TBitmap Want(Once);
  RandSeed = 5;
  // Still the ellipse's bounding rectangle, (10, 5, 50, 35). The expected fog covers all of it, so
  // it is compared at the centre only.
  const TRect Work = W->WorkRect;
  FiltreBrume(Want, clBlack, 50, Work);
  // Outside the ellipse the picture comes back.
  TBitmap Got(W->Picture());
  EXPECT_EQ(Got.GetPixel(30, 20), Want.GetPixel(30, 20));
  EXPECT_EQ(Got.GetPixel(11, 6), Once.GetPixel(11, 6));
  EXPECT_EQ(LastFilter().Sender, Item("MenuFiltreBrume1"));
}

TEST_F(FilterMenuTest, AFailureIsReportedAndThePictureRestored) {
  // Must exist before the click: it closes the message box, which would otherwise wait for an
  // answer.
  TBoxRecorder Boxes;
  const TBitmap Before(W->Picture());
  W->FailViewUpdate = true;
  Click("MenuFiltreLisser");
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0], "Out of memory");
  EXPECT_TRUE(SamePixels(W->Picture(), Before));
  // Each BeginBusy needs its EndBusy on the failing path too.
  EXPECT_EQ(W->Calls["BeginBusy"], W->Calls["EndBusy"]);
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
  // Repeat with nothing remembered does nothing.
  Item("MenuEditionRepeter")->trigger();
  EXPECT_EQ(W->Items(), 0);
  EXPECT_EQ(Boxes.Texts.size(), 1u);
}

// The before-copy fails before the undo step opens: nothing of the command
// ran, so the record still names the last command that completed.
TEST_F(FilterMenuTest, AFailingRepeatIsReportedNotThrown) {
  TBoxRecorder Boxes;
  Click("MenuFiltreDiffusion");
  ASSERT_EQ(W->Items(), 1);
  const TBitmap Once(W->Picture());
  // Set only after Diffusion has completed once, so there is a command to repeat and a step that
  // must survive the failure.
  W->FailViewUpdate = true;
  Click("MenuEditionRepeter");
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0], "Out of memory");
  EXPECT_EQ(W->Items(), 1);
  EXPECT_TRUE(SamePixels(W->Picture(), Once));
  EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter Diffusion");
}

TEST_F(FilterMenuTest, DialogItemsKeepNoCommandUntilTheirDialogExists) {
  const char* Dialogs[] = {"MenuFiltreSphere", "MenuReglageHistog"};
  for (const char* Name : Dialogs) {
    QAction* A = Item(Name);
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_FALSE(TMainForm::HasCommand(A)) << Name;
    EXPECT_FALSE(A->isEnabled()) << Name;
  }
  // Shows that the wiring did run, so the missing commands above are not just those of an unwired
  // window.
  EXPECT_TRUE(TMainForm::HasCommand(Item("MenuEditionRepeter")));
}

TEST_F(FilterMenuTest, AClickInTheOpenSubMenuRunsTheCommand) {
  // A popup and a real mouse click need the main window on screen, which SetUp() does not see to.
  WaitFirstPaint(*Main);
  QMenu* Blur = Main->findChild<QMenu*>("MenuAttenuationMenu");
  ASSERT_NE(Blur, nullptr);
  Blur->popup(Main->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Blur));
  SaveScreen(Blur, "FilterMenu_Attenuation");
  const TBitmap Before(W->Picture());
  QAction* Smooth = Item("MenuFiltreLisser");
  QTest::mouseClick(Blur, Qt::LeftButton, {}, Blur->actionGeometry(Smooth).center());
  // The click goes through the menu's own event handling, so the step is awaited for up to 2
  // seconds rather than expected at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return W->Items() == 1; }, 2000));
  EXPECT_EQ(W->Current()->Name, "Lisser");
  TBitmap Want(Before);
  // No selection was made, so WorkRect is the whole 60 by 40 picture.
  Smooth24(Want, 100, W->WorkRect);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
  EXPECT_FALSE(Blur->isVisible());
}

TEST_F(FilterMenuTest, AFilterBarButtonRunsItsItemAndIsRememberedAsTheItem) {
  struct {
    const char* Button;
    const char* Item;
    const char* Name;
  } Cases[] = {
      {"BtnFlou", "MenuFiltreFlou", "Flou"},
      {"BtnSepia", "MenuFiltreTeinteSepia", "Sépia"},
      {"BtnPhotoAncienne", "MenuFiltreVieillir3", "Photo ancienne"},
      {"BtnAutoCtr", "MenuReglageCtrAuto", "Contraste automatique"},
  };
  for (const auto& C : Cases) {
    W.reset();
    W = std::make_unique<TFilterWindow>();
    auto* Button = Main->findChild<QAction*>(C.Button);
    ASSERT_NE(Button, nullptr) << C.Button;
    ASSERT_TRUE(TMainForm::HasCommand(Button)) << C.Button;
    const TBitmap Before(W->Picture());
    // Its rule reads the main window's own images (none here): enabled as over one.
    Button->setEnabled(true);
    Button->trigger();
    ASSERT_EQ(W->Items(), 1) << C.Button;
    EXPECT_EQ(W->Current()->Name, C.Name);
    EXPECT_FALSE(SamePixels(W->Picture(), Before));
    // Exactly one guard call: the button does not ask once for itself and again for its item.
    EXPECT_EQ(W->Calls["CheckCommandAllowed"], 1) << C.Button;
    // Repeat is tied to the menu item, not to the button that was pressed.
    EXPECT_EQ(LastFilter().Sender, Item(C.Item));
    EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), std::string("Répéter ") + C.Name);
  }
  // Refused by the guard: nothing happens.
  W->Allowed = false;
  Main->findChild<QAction*>("BtnGris")->trigger();
  EXPECT_EQ(W->Items(), 1);
}

TEST_F(FilterMenuTest, TheAdjustMenuInOrderEachItemWithItsCommand) {
  QMenu* Adjust = Main->findChild<QMenu*>("MenuReglageMenu");
  ASSERT_NE(Adjust, nullptr);
  // The menu row by row, "-" standing for a separator: 23 rows, of which 5 are separators, leave
  // the 18 items counted at the end.
  const std::vector<std::pair<const char*, const char*>> Want = {
      {"MenuReglageLC", "Luminosité / Contraste..."},
      {"MenuReglageTS", "Teinte / Saturation..."},
      {"MenuReglageRVB", "Balance des couleurs..."},
      {"MenuReglageGamma", "Correction gamma..."},
      {"MenuReglageHistog", "Histogramme..."},
      {"-", ""},
      {"MenuReglageNivAuto", "Niveaux automatiques"},
      {"MenuReglageCtrAuto", "Contraste automatique"},
      {"-", ""},
      {"MenuReglageTonsSombres", "Renforcer les tons sombres"},
      {"MenuReglageTonsClairs", "Renforcer les tons clairs"},
      {"MenuReglageNiveaux", "Niveaux..."},
      {"-", ""},
      {"MenuReglageInversionRVB", "Inversion RVB..."},
      {"MenuReglageRemplacer", "Remplacer une couleur..."},
      {"MenuReglageRemplacer2", "Remplacer une gamme..."},
      {"-", ""},
      {"MenuReglageBichromie", "Bichromie..."},
      {"MenuReglageTramage", "Tramage"},
      {"MenuReglageNegatif", "Négatif"},
      {"MenuReglagePosteriser", "Postériser..."},
      {"-", ""},
      {"MenuReglageVariante", "Variation de teinte..."},
  };
  const QList<QAction*> Got = Adjust->actions();
  // Fatal, since the loop indexes Got by the positions of Want.
  ASSERT_EQ(Got.size(), qsizetype(Want.size()));
  int Items = 0;
  for (size_t i = 0; i < Want.size(); ++i) {
    QAction* A = Got[qsizetype(i)];
    const std::string Name = Want[i].first;
    SCOPED_TRACE(Name);
    if (Name == "-") {
      EXPECT_TRUE(A->isSeparator());
      continue;
    }
    ++Items;
    EXPECT_EQ(StdStr(A->objectName()), Name);
    EXPECT_EQ(StdStr(A->text()), Want[i].second);
    EXPECT_TRUE(A->shortcut().isEmpty());
    // The histogram's row comes from the tools library, not installed here.
    EXPECT_EQ(TMainForm::HasCommand(A), Name != "MenuReglageHistog");
  }
  EXPECT_EQ(Items, 18);
  // Every direct command of the menu is repeated as kind 0.
  for (const TCommand& C : AdjustDirectCommands()) EXPECT_EQ(C.RepeatKind, 0) << C.Name;
}
