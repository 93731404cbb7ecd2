// The Tools menu's own commands from the main window's items: the folder
// navigation (looping only when asked), the file operations and their save
// question, the wallpaper hand-over, and the two pop-ups' opening rules.
#include "tools/ToolsMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <memory>

#include "../shell/BoxAnswers.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "shell/ActiveEditContext.h"
#include "shell/FileOperations.h"
#include "shell/MainForm.h"
#include "tools/Wallpaper.h"
#include "widgets/LangEntries.h"

namespace {

std::string Std(const QString& S) { return S.toStdString(); }

// The boxes of these tests keep their grabs apart from the shell's.
struct TToolsBoxes : TBoxAnswers {
  explicit TToolsBoxes(std::string Answers, std::string Input = "") : TBoxAnswers(std::move(Answers), std::move(Input)) {
    Screen = "ToolsMenu_FirstMessage";
  }
};

struct ToolsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::string Pics;
  QByteArray OldDataHome;

  void SetUp() override {
    TMainFormFixture::SetUp();
    // The trash goes into the test's own data folder.
    OldDataHome = qgetenv("XDG_DATA_HOME");
    QDir(root.path()).mkdir("data");
    qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    QDir(root.path()).mkdir("pics");
    Pics = Std(root.path()) + "/pics/";
    for (const char* N : {"a.png", "b.png", "c.png"}) MakePicture(QString::fromStdString(Pics + N));
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallToolsMenuCommands(*Main);
    Main->WireCommands();
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    Main.reset();
    if (OldDataHome.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", OldDataHome);
  }
  TNewImgForm* Open(const std::string& Name) {
    EXPECT_TRUE(Main->OpenImage(Pics + Name, true, true));
    return Main->GetActiveImageWindow();
  }
  void Click(const char* Item) {
    QAction* A = Main->MenuItem(Item);
    ASSERT_NE(A, nullptr) << Item;
    ASSERT_TRUE(TMainForm::HasCommand(A)) << Item;
    A->trigger();
    QApplication::processEvents();
  }
  // Opens the pop-up (its opening rule runs), lets it show, closes it.
  QMenu* Pop(const char* Name) {
    QMenu* M = Main->PopupMenu(Name);
    EXPECT_NE(M, nullptr);
    M->popup(Main->mapToGlobal(QPoint(40, 80)));
    QTest::qWait(20);
    SaveScreen(M, QString("ToolsMenu_") + Name);
    M->hide();
    return M;
  }
  QAction* Item(const char* Name) const { return Main->findChild<QAction*>(Name); }
};

TEST_F(ToolsMenuTest, TheFolderNavigationStopsAtTheEndsUnlessItLoops) {
  TNewImgForm* W = Open("a.png");
  // Each step: an item clicked, or the navigation with the loop flag (-1 none).
  struct Step {
    const char* Item;
    int LoopWhich;
    const char* Expected;
  } Steps[] = {
      {"MenuNaviguerSuivant", -1, "b.png"},   {"MenuNaviguerDernier", -1, "c.png"},
      {"MenuNaviguerSuivant", -1, "c.png"},   // the last file: nothing
      {nullptr, 2, "a.png"},                  // looping: the first
      {"MenuNaviguerPrecedent", -1, "a.png"}, // the first file: nothing
      {nullptr, 1, "c.png"},                  // looping: the last
      {"MenuNaviguerPremier", -1, "a.png"},   {nullptr, 0, "a.png"},  // first and last never loop
      {"MenuNaviguerPrecedent", -1, "a.png"},
  };
  for (const Step& S : Steps) {
    if (S.Item)
      Click(S.Item);
    else
      NavigateFolder(*Main, S.LoopWhich, true);
    EXPECT_EQ(W->FileName, Pics + S.Expected) << (S.Item ? S.Item : "loop") << " " << S.LoopWhich;
    EXPECT_EQ(Main->GetActiveImageWindow(), W);
  }
  EXPECT_EQ(Main->MdiArea()->subWindowList().size(), 1);
  // The files walked through are not remembered.
  ASSERT_FALSE(Main->RecentFiles().empty());
  EXPECT_EQ(Main->RecentFiles().front(), Pics + "a.png");
  EXPECT_EQ(std::count(Main->RecentFiles().begin(), Main->RecentFiles().end(), Pics + "b.png"), 0);
}

TEST_F(ToolsMenuTest, TheNavigationAsksToSaveFirstAndCancelStaysOnThePicture) {
  TNewImgForm* W = Open("b.png");
  W->KeptModified = true;
  {
    TToolsBoxes Boxes("C");
    Boxes.Screen = "ToolsMenu_SaveQuestion";
    Click("MenuNaviguerSuivant");
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_TRUE(Boxes.Showed(0, UiTextTable.GetTrDlgMain2)) << Boxes.Text(0);
    EXPECT_EQ(W->FileName, Pics + "b.png");
  }
  {
    // No: the changes are dropped and the next file comes.
    TToolsBoxes Boxes("N");
    Click("MenuNaviguerSuivant");
    EXPECT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(W->FileName, Pics + "c.png");
  }
}

TEST_F(ToolsMenuTest, FileOperationsAskToSaveAModifiedPictureFirstAndCancelStopsThem) {
  TNewImgForm* W = Open("a.png");
  for (const char* Op : {"MenuCopierImage", "MenuDeplacerImage", "MenuRenommerImage"}) {
    W->KeptModified = true;
    TToolsBoxes Boxes("C");
    Click(Op);
    // Only the save question: no folder, name or confirmation after Cancel.
    ASSERT_EQ(Boxes.Texts.size(), 1u) << Op;
    EXPECT_TRUE(Boxes.Showed(0, UiTextTable.GetTrDlgMain2)) << Op << ": " << Boxes.Text(0);
    EXPECT_TRUE(FileExists(Pics + "a.png")) << Op;
    EXPECT_EQ(W->FileName, Pics + "a.png") << Op;
  }
}

TEST_F(ToolsMenuTest, RenameFromTheMenuRenamesTheActiveFileAndItsWindow) {
  TNewImgForm* W = Open("b.png");
  TToolsBoxes Boxes("OY", "renamed");
  Click("MenuRenommerImage");
  ASSERT_EQ(Boxes.Texts.size(), 2u);
  EXPECT_FALSE(FileExists(Pics + "b.png"));
  EXPECT_TRUE(FileExists(Pics + "renamed.png"));
  EXPECT_EQ(W->FileName, Pics + "renamed.png");
}

TEST_F(ToolsMenuTest, DeletingAsksNoSaveQuestionOfItsOwn) {
  // Unmodified: the trash question comes first; No keeps the file.
  TNewImgForm* W = Open("a.png");
  {
    TToolsBoxes Boxes("N");
    Click("MenuSupprimerImage");
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_TRUE(Boxes.Showed(0, UiTextTable.GetTrDlgImage4)) << Boxes.Text(0);
    EXPECT_TRUE(FileExists(Pics + "a.png"));
  }
  // Modified: the trash operation's one save question, then its confirmation.
  W->KeptModified = true;
  {
    TToolsBoxes Boxes("NY");
    Click("MenuSupprimerImage");
    ASSERT_EQ(Boxes.Texts.size(), 2u);
    EXPECT_TRUE(Boxes.Showed(0, UiTextTable.GetTrDlgMain2)) << Boxes.Text(0);
    EXPECT_TRUE(Boxes.Showed(1, UiTextTable.GetTrDlgImage4)) << Boxes.Text(1);
  }
  EXPECT_FALSE(FileExists(Pics + "a.png"));
  // The window goes on with the folder's next picture.
  EXPECT_EQ(W->FileName, Pics + "b.png");
}

TEST_F(ToolsMenuTest, ADrawingInProgressHoldsTheCommands) {
  TNewImgForm* W = Open("a.png");
  W->KeptModified = true;
  W->Image().DrawState = 2;
  // Neither a question nor a change while the mouse draws.
  for (const char* Name : {"MenuNaviguerSuivant", "MenuRenommerImage", "MenuSupprimerImage"}) {
    TToolsBoxes Boxes("C");
    Click(Name);
    EXPECT_TRUE(Boxes.Texts.empty()) << Name << ": " << Boxes.Text(0);
    EXPECT_EQ(W->FileName, Pics + "a.png") << Name;
  }
  W->Image().DrawState = 0;
  W->KeptModified = false;
}

struct TRecordingWallpaper : TWallpaperService {
  struct Call {
    TBitmap Picture;
    bool Tile, Stretch, Fit;
    const TBitmap* Given;
  };
  std::vector<Call> Calls;
  void SetDesktopWallpaper(const TBitmap& Picture, bool Tile, bool Stretch, bool Fit) override {
    TBitmap Copy;
    Copy.Assign(Picture);
    Calls.push_back({std::move(Copy), Tile, Stretch, Fit, &Picture});
  }
};

TEST_F(ToolsMenuTest, TheWallpaperTakesTheRenderedPictureInTheChosenMode) {
  TNewImgForm* W = Open("a.png");
  {
    // Nobody to take the picture: not even the question.
    TScopedWallpaperService None(nullptr);
    TToolsBoxes Boxes("Y");
    Click("MenuPapierPeintCentrer");
    EXPECT_TRUE(Boxes.Texts.empty());
  }
  TRecordingWallpaper Rec;
  TScopedWallpaperService Scope(&Rec);
  TMyImageLayered& Doc = W->Image();
  Doc.ColorCount = 16777216;
  struct Case {
    const char* Item;
    bool Tile, Fit;
  } Cases[] = {{"MenuPapierPeintCentrer", false, false},
               {"MenuPapierPeintMosaique", true, false},
               {"MenuPapierPeintAjuster", false, true}};
  for (const Case& C : Cases) {
    Rec.Calls.clear();
    TToolsBoxes Boxes("Y");
    Click(C.Item);
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_TRUE(Boxes.Showed(0, UiTextTable.GetTrDlgImage1)) << Boxes.Text(0);
    ASSERT_EQ(Rec.Calls.size(), 1u) << C.Item;
    const auto& Got = Rec.Calls[0];
    EXPECT_EQ(Got.Tile, C.Tile) << C.Item;
    EXPECT_FALSE(Got.Stretch) << C.Item;
    EXPECT_EQ(Got.Fit, C.Fit) << C.Item;
    // A true-colour picture goes over as the document's own rendered picture.
    EXPECT_EQ(Got.Given, &Doc.Picture);
    EXPECT_EQ(Got.Picture.Width(), 64);
    EXPECT_EQ(Got.Picture.GetPixel(0, 0), clRed);
    EXPECT_EQ(Got.Picture.GetPixel(63, 47), clBlue);
  }
  // Anything but Yes hands nothing over.
  Rec.Calls.clear();
  TToolsBoxes Boxes("N");
  Click("MenuPapierPeintCentrer");
  EXPECT_TRUE(Rec.Calls.empty());
}

TEST_F(ToolsMenuTest, APictureOf256ColoursOrFewerIsHandedOverReducedToItsCount) {
  TRecordingWallpaper Rec;
  TScopedWallpaperService Scope(&Rec);
  TNewImgForm* W = Open("a.png");
  TMyImageLayered& Doc = W->Image();
  // Red and blue are in the fixed palettes of 16 and 256 colours; two colours are black and white.
  const struct {
    int Colours;
    TPixelFormat Format;
    TColor Left, Right;
  } Cases[] = {{256, pf8bit, clRed, clBlue}, {16, pf4bit, clRed, clBlue}, {2, pf1bit, clBlack, clBlack},
               {257, pf24bit, clRed, clBlue}};
  for (const auto& C : Cases) {
    Doc.ColorCount = C.Colours;
    Rec.Calls.clear();
    TToolsBoxes Boxes("Y");
    Click("MenuPapierPeintMosaique");
    ASSERT_EQ(Rec.Calls.size(), 1u) << C.Colours;
    const TBitmap& P = Rec.Calls[0].Picture;
    EXPECT_EQ(P.PixelFormat(), C.Format) << C.Colours;
    EXPECT_EQ(P.GetPixel(0, 0), C.Left) << C.Colours;
    EXPECT_EQ(P.GetPixel(63, 0), C.Right) << C.Colours;
    // The document keeps its true-colour picture.
    EXPECT_EQ(Doc.Picture.PixelFormat(), pf24bit);
  }
}

TEST_F(ToolsMenuTest, A256ColourDocumentWhoseCompositeHoldsMoreColoursStillBecomesTheWallpaper) {
  TRecordingWallpaper Rec;
  TScopedWallpaperService Scope(&Rec);
  TNewImgForm* W = Open("a.png");
  TMyImageLayered& Doc = W->Image();
  Doc.ColorCount = 256;
  // 3072 different colours in the layer the composite is made of.
  TBitmap& Layer = Doc.Layers.GetItem(0).Image;
  for (int y = 0; y < Layer.Height(); ++y)
    for (int x = 0; x < Layer.Width(); ++x) Layer.SetPixel(x, y, RGB(x * 4, y * 5, (x + y) & 0xFF));
  TToolsBoxes Boxes("Y");
  Click("MenuPapierPeintCentrer");
  ASSERT_EQ(Rec.Calls.size(), 1u);
  EXPECT_EQ(Boxes.Texts.size(), 1u);  // the question only, no error
  EXPECT_EQ(Rec.Calls[0].Picture.PixelFormat(), pf8bit);
}

TEST_F(ToolsMenuTest, TheImagePopupFollowsTheButtonsAndTakesTheUndoHints) {
  // Items whose commands other libraries give: here a command that does nothing.
  for (const char* N : {"MenuEditionCopier", "MenuEditionCopierFusion", "MenuEditionCollerSel"})
    if (!TMainForm::HasCommand(Main->MenuItem(N))) Main->SetCommand(N, [] {});
  TNewImgForm* W = Open("a.png");
  Pop("PopImg");
  EXPECT_FALSE(Item("PopImgEnregistrer")->isEnabled());
  EXPECT_TRUE(Item("PopImgCopier")->isEnabled());
  EXPECT_FALSE(Item("PopImgCopierFusion")->isEnabled());
  EXPECT_FALSE(Item("PopImgUndo")->isEnabled());
  EXPECT_EQ(Std(Item("PopImgUndo")->text()), UiTextTable.GetTrMnuUndo);
  EXPECT_EQ(Std(Item("PopImgRedo")->text()), UiTextTable.GetTrMnuRedo);

  auto Ctx = ActiveEditContext();
  ASSERT_TRUE(Ctx);
  BeginUndoableAction(*Ctx, ukImage, "Flou");
  W->KeptModified = true;
  Pop("PopImg");
  EXPECT_TRUE(Item("PopImgEnregistrer")->isEnabled());
  EXPECT_TRUE(Item("PopImgUndo")->isEnabled());
  EXPECT_EQ(Std(Item("PopImgUndo")->text()), UiTextTable.GetTrMnuUndo + " Flou");
  EXPECT_FALSE(Item("PopImgRedo")->isEnabled());

  UndoStep(*Ctx);
  Pop("PopImg");
  EXPECT_FALSE(Item("PopImgUndo")->isEnabled());
  EXPECT_EQ(Std(Item("PopImgUndo")->text()), UiTextTable.GetTrMnuUndo);
  EXPECT_TRUE(Item("PopImgRedo")->isEnabled());
  EXPECT_EQ(Std(Item("PopImgRedo")->text()), UiTextTable.GetTrMnuRedo + " Flou");
}

TEST_F(ToolsMenuTest, TheWindowAreaPopupFollowsTheImageWindows) {
  for (const char* N : {"MenuFichierFermerTout", "MenuFenetreCascade", "MenuTwainNumeriser"})
    if (!TMainForm::HasCommand(Main->MenuItem(N))) Main->SetCommand(N, [] {});
  Pop("PopForm");
  EXPECT_FALSE(Item("PopFormFermer")->isEnabled());
  EXPECT_FALSE(Item("PopFormReorganiser")->isEnabled());
  EXPECT_EQ(Item("PopFormTwain")->isEnabled(), Main->ScanningPossible());
  Open("a.png");
  Pop("PopForm");
  EXPECT_TRUE(Item("PopFormFermer")->isEnabled());
  EXPECT_TRUE(Item("PopFormReorganiser")->isEnabled());
}

// The rules alone, over the states a window cannot easily reach (clipboard,
// transparent colour, palette pictures).
TEST(PopupRules, ThePastesAndCopiesFollowTheirConditions) {
  TMenuContext Base;
  Base.Image = true;
  Base.TrueColor = true;
  Base.PictureLayer = true;
  Base.ActiveLayerVisible = true;
  Base.NoTransparentColor = true;
  Base.ClipboardImage = true;
  Base.LayerCount = 1;
  struct Case {
    const char* What;
    void (*Change)(TMenuContext&);
    bool Copier, Fusion, Coller, FormColler;
  } Cases[] = {
      {"as it is", [](TMenuContext&) {}, true, false, true, true},
      {"two layers", [](TMenuContext& C) { C.LayerCount = 2; }, true, true, true, true},
      {"hidden layer", [](TMenuContext& C) { C.ActiveLayerVisible = false; }, false, false, true, true},
      {"text layer", [](TMenuContext& C) { C.PictureLayer = false; }, false, false, true, true},
      {"palette picture", [](TMenuContext& C) { C.TrueColor = false; }, true, false, false, true},
      {"transparent colour", [](TMenuContext& C) { C.NoTransparentColor = false; }, true, false, false, true},
      {"empty clipboard", [](TMenuContext& C) { C.ClipboardImage = false; }, true, false, false, false},
  };
  for (const Case& K : Cases) {
    TMenuContext C = Base;
    K.Change(C);
    const TMenuStates Img = ImagePopupStates(C), Form = FormPopupStates(C);
    EXPECT_EQ(*Img.Find("PopImgCopier")->Enabled, K.Copier) << K.What;
    EXPECT_EQ(*Img.Find("PopImgCopierFusion")->Enabled, K.Fusion) << K.What;
    EXPECT_EQ(*Img.Find("PopImgColler")->Enabled, K.Coller) << K.What;
    EXPECT_EQ(*Form.Find("PopFormColler")->Enabled, K.FormColler) << K.What;
  }
  // "Numériser..." follows the scanning flag alone.
  TMenuContext C;
  C.ScanningPossible = true;
  EXPECT_TRUE(*FormPopupStates(C).Find("PopFormTwain")->Enabled);
  C.ScanningPossible = false;
  EXPECT_FALSE(*FormPopupStates(C).Find("PopFormTwain")->Enabled);
}

}  // namespace
