// The Selection menu, the selection pop-up and their dialogs on real image
// windows of the main window: what each item does to the live selection, the
// layers and undo items the pop-up's transformations leave, the shape files,
// and the grow, shrink, fringe and manual parameters dialogs as a person
// uses them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/EditContext.h"
#include "document/SelMask.h"
#include "document/InvalidData.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelectionControl.h"
#include "document/ShapeManager.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "DialogAnswers.h"
#include "formats/hub/LoadSaveUi.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "tools/SelectionMenu.h"
#include "tools/ToolPalette.h"
#include "tools/dialogs/SelectionDialogs.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

using layered_test::Gradient;
using layered_test::Solid;

namespace {

using tools_test::TDialogAnswers;

// Every message box of the program: its text kept, then closed.
class TBoxCloser : public TMessageBoxObserver {
 public:
  // The close is queued, not called, so it runs from an event loop after this method has returned.
  // A box that waits for an answer would otherwise stop the test, since nobody is there to press
  // its button.
  void BeforeMessageBox(QWidget* Box) override {
    if (auto* L = Box->findChild<TLabel*>("LblMsg")) Texts.push_back(L->Caption());
    QMetaObject::invokeMethod(Box, "close", Qt::QueuedConnection);
  }
  void AfterMessageBox(QWidget*) override {}
  std::vector<std::string> Texts;
};

// Stands in for the program's error box: the text is recorded and no window opens, so nothing has
// to be closed.
class TErrorBoxes : public TErrorMessageBox {
 public:
  void ShowErrorMessage(const std::string& Text) override { Errors.push_back(Text); }
  std::vector<std::string> Errors;
};

// Gives each test a fresh main window with the selection commands and the tool palette. The
// helpers look up the active image window at every call, so after a second Open they act on the
// new image. The copied selection, the shape file counter and the memory check live outside the
// window, so SetUp and TearDown handle them separately.
struct SelectionMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  TOutilsForm* Palette = nullptr;
  // Taken when the fixture object is built, before a test body can replace the function, so
  // TearDown can put the real check back.
  std::function<bool(uint64_t)> MemoryCheck = PictureMemoryAvailable;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // The copied shape outlives a window. Left over from another test, it would enable the paste
    // item that CopyAndPasteTheShapeIntoAnotherImage expects to find disabled.
    MemSel() = TMemSel();
    // The save test expects the first proposed name to carry the number 01, whatever was saved
    // earlier in the same process.
    ResetShapeFileCounter();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallSelectionCommands(*Main);
    Main->WireCommands();
    Palette = &InstallToolPalette(*Main);
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    // The window goes first, so whatever its destruction may still do to the copied selection is
    // wiped by the next line.
    Main.reset();
    MemSel() = TMemSel();
    PictureMemoryAvailable = MemoryCheck;
  }

  // Goes through the current window host, then lets the pending events run before asking for the
  // active window. The new window must be the active one, because all the other helpers depend on
  // it.
  TNewImgForm& Open(TBitmap Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    return *W;
  }
  TNewImgForm& Open(int W = 400, int H = 300) { return Open(Gradient(W, H, 1)); }
  TSelectionControl& Sel() { return Main->GetActiveImageWindow()->Selection(); }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TUndoList& Undo() { return Main->GetActiveImageWindow()->UndoList(); }
  std::unique_ptr<TEditContext> Ctx() { return Main->ActiveEditContext(); }
  // Sets the state directly, without a menu command. The inverted flag is cleared because a
  // previous step of the same test may have left it set.
  void Select(TMyShape Shape, TRect R) {
    Sel().SetShape(Shape);
    Sel().SetSelectionRect(R);
    Sel().SetInverted(false);
    Main->ShowSelection();
  }
  // As a person: the item's menu opened first, which sets its states.
  void Click(const char* Name) {
    // An ASSERT here leaves only Click, not the calling test, which goes on after a missing item.
    QAction* A = Main->MenuItem(Name);
    ASSERT_NE(A, nullptr) << Name;
    QMenu* Top = qobject_cast<QMenu*>(A->parent());
    while (Top && qobject_cast<QMenu*>(Top->parent())) Top = qobject_cast<QMenu*>(Top->parent());
    // The loop above climbs from a submenu to its outermost menu. That menu is opened unless the
    // main window itself is its parent; in that case the action is triggered without opening
    // anything.
    if (Top && Top->parent() != Main.get()) OpenAndClose(Top);
    A->trigger();
    QApplication::processEvents();
  }
  // popup() returns at once, where exec() would wait for a choice. Showing the menu emits
  // aboutToShow, and the events are run after both steps so that the menu is really shown and then
  // really gone.
  void OpenAndClose(QMenu* Menu) {
    Menu->popup(Main->mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    Menu->hide();
    QApplication::processEvents();
  }
  // Opens only the Selection menu before reading the state, so it suits items whose state is set
  // by that menu.
  bool On(const char* Name) {
    OpenAndClose(Main->findChild<QMenu*>("MenuSelectionMenu"));
    return Main->MenuItem(Name)->isEnabled();
  }
  // The pop-up's copy of a transformation item, by its tag.
  QAction* PopupTransform(int TagValue) {
    // An action needs both the tag and a CommandOf property starting with "MenuTransform";
    // separators are skipped. The result is null when nothing matches, so a wrong tag must be
    // caught by the caller.
    for (QAction* A : Main->findChild<QMenu*>("PopSelTransformMenu")->actions())
      if (!A->isSeparator() && Tag(A) == TagValue && A->property("CommandOf").toString().startsWith("MenuTransform"))
        return A;
    return nullptr;
  }
};

}  // namespace

// Checks only that a command is attached to each listed item. Nothing is triggered, so no image
// window is needed.
TEST_F(SelectionMenuTest, EveryItemRunsACommand) {
  for (const char* Name :
       {"MenuSelSelection", "MenuSelTout", "MenuSelCalque", "MenuSelRect", "MenuSelPolygone", "MenuSelInverser",
        "MenuSelParams", "MenuSelCentre1", "MenuSelAdapter0", "MenuSelAdapter4", "MenuSelDilater", "MenuSelContracter",
        "MenuSelFrange", "MenuTransformSymHoriz", "MenuTransform180", "MenuSelReperes", "MenuSelLisser",
        "MenuSelAnimer", "MenuSelRoundRectDivisor3", "MenuSelCopier", "MenuSelColler", "MenuSelCharger",
        "MenuSelEnregistrer", "PopSelDupliquer", "PopSelRatio", "MenuCalqueParams", "MenuCalqueVierge"})
    EXPECT_TRUE(TMainForm::HasCommand(Main->MenuItem(Name))) << Name;
}

TEST_F(SelectionMenuTest, SelectAllInvertTwiceAndCentre) {
  Open(400, 300);
  Click("MenuSelTout");
  EXPECT_TRUE(Sel().Visible());
  EXPECT_EQ(Sel().SelectionRect(), TRect(0, 0, 400, 300));
  EXPECT_EQ(Sel().Shape(), ssRect);

  Select(ssEllipse, TRect(10, 20, 110, 70));
  // For a geometric shape the inversion is just a flag: the rectangle and the shape stay as they
  // are, and a second click restores the start exactly.
  Click("MenuSelInverser");
  EXPECT_TRUE(Sel().Inverted());
  Click("MenuSelInverser");
  EXPECT_FALSE(Sel().Inverted());
  EXPECT_EQ(Sel().SelectionRect(), TRect(10, 20, 110, 70));
  EXPECT_EQ(Sel().Shape(), ssEllipse);

  Click("MenuSelCentre1");
  // Centring keeps the 100 x 50 size: left is (400 - 100) / 2 = 150 and top is (300 - 50) / 2 =
  // 125.
  EXPECT_EQ(Sel().SelectionRect(), TRect(150, 125, 250, 175));
  // No undo item for any of it.
  EXPECT_EQ(Undo().GetCount(), 0);
}

TEST_F(SelectionMenuTest, InvertingATracedSelectionBuildsTheComplement) {
  Open(100, 80);
  {
    // The inner block ends the edit context before the menu command runs on the same image.
    auto X = Ctx();
    TBitmap Mask = Solid(100, 80, clWhite);
    Mask.Canvas().Brush.Color = clBlack;
    Mask.Canvas().FillRect(TRect(20, 20, 40, 40));
    TRect R;
    SelectionFromMaskBitmap(*X, Mask, 0, R);
  }
  Main->ShowSelection();
  ASSERT_EQ(Sel().Shape(), ssBitmap);
  Click("MenuSelInverser");
  EXPECT_EQ(Sel().Shape(), ssBitmap);
  // Unlike the ellipse above, a traced shape gets a new bitmap for its complement, so the flag
  // stays false and the rectangle spans the whole 100 x 80 canvas.
  EXPECT_FALSE(Sel().Inverted());
  EXPECT_EQ(Sel().SelectionRect(), TRect(0, 0, 100, 80));
  EXPECT_TRUE(Sel().Visible());
}

TEST_F(SelectionMenuTest, FormatsOfTheAdaptMenu) {
  Open(400, 300);
  Select(ssRect, TRect(0, 0, 100, 100));
  Click("MenuSelAdapter4");
  // The format is 16:9, and a square is treated as upright: the height stays and the width becomes
  // 100 * 9 / 16 = 56.25, rounded to 56.
  EXPECT_EQ(Sel().SelectionRect(), TRect(0, 0, 56, 100));
  EXPECT_TRUE(Sel().KeepAspect);
  Select(ssRect, TRect(0, 0, 300, 100));
  Click("MenuSelAdapter4");
  // A rectangle wider than high keeps its width instead: 300 * 9 / 16 = 168.75, rounded to 169.
  // The height may therefore grow as well as shrink.
  EXPECT_EQ(Sel().SelectionRect(), TRect(0, 0, 300, 169));
  Select(ssRect, TRect(0, 0, 390, 200));
  Click("MenuSelAdapter1");
  // This item is 2:1, so 390 wide gives 195 high.
  EXPECT_EQ(Sel().SelectionRect(), TRect(0, 0, 390, 195));
}

TEST_F(SelectionMenuTest, ChangeShapeMenusCheckTheirReference) {
  Open(200, 150);
  Select(ssEllipse, TRect(10, 10, 60, 60));
  QMenu* Shapes = Main->findChild<QMenu*>("MenuSelFormeMenu");
  // Emitting the signal by hand runs the code that sets the checks and states, without showing the
  // submenu.
  emit Shapes->aboutToShow();
  QAction* Ellipse = Main->MenuItem("MenuSelEllipse");
  EXPECT_TRUE(Ellipse->isChecked());
  // The current shape is checked and disabled, so it can't be chosen again. Polygon is disabled
  // for another reason: the selection has no outline points yet.
  EXPECT_FALSE(Ellipse->isEnabled());
  EXPECT_TRUE(Main->MenuItem("MenuSelLosange")->isEnabled());
  EXPECT_FALSE(Main->MenuItem("MenuSelPolygone")->isEnabled());

  Click("MenuSelLosange");
  EXPECT_EQ(Sel().Shape(), ssLosange);
  EXPECT_EQ(Sel().SelectionRect(), TRect(10, 10, 60, 60));

  // With outline points "Polygone" opens, and keeps them.
  TPointsDataEx Triangle;
  Triangle.Points = {TPoint(0, 0), TPoint(40, 5), TPoint(10, 30)};
  Triangle.Bounds = TRect(0, 0, 40, 30);
  Sel().Outline.LoadFromPointsData(Triangle);
  emit Shapes->aboutToShow();
  EXPECT_TRUE(Main->MenuItem("MenuSelPolygone")->isEnabled());
  Main->MenuItem("MenuSelPolygone")->trigger();
  EXPECT_EQ(Sel().Shape(), ssPolygon);
  EXPECT_EQ(Sel().Outline.Points.size(), 3u);
  emit Shapes->aboutToShow();
  Main->MenuItem("MenuSelLosange")->trigger();
  EXPECT_EQ(Sel().Shape(), ssLosange);
  // Leaving the polygon for a geometric shape drops its points, so going back would need a new
  // outline.
  EXPECT_TRUE(Sel().Outline.Points.empty());

  // The image pop-up's copy sets the drawing shape with several lines.
  QMenu* Drawing = Main->findChild<QMenu*>("PopImgFormeMenu");
  // The drawing shape belongs to the document and the selection shape to the selection control.
  // The last check of this test shows that changing the first leaves the second alone.
  emit Drawing->menuAction()->menu()->aboutToShow();
  for (QAction* A : Drawing->actions())
    if (Tag(A) == 1) A->trigger();
  EXPECT_EQ(Doc().SelShape(), ssEllipse);
  EXPECT_TRUE(Doc().MultiLine);
  EXPECT_EQ(Sel().Shape(), ssLosange);
}

TEST_F(SelectionMenuTest, CopyAndPasteTheShapeIntoAnotherImage) {
  Open(400, 300);
  EXPECT_FALSE(On("MenuSelColler"));
  Select(ssEllipse, TRect(0, 0, 300, 120));
  Click("MenuSelCopier");
  EXPECT_TRUE(On("MenuSelColler"));

  Open(150, 100);
  // Hidden first, so that the later check of Visible proves that pasting shows the selection.
  Main->HideSelection();
  Click("MenuSelColler");
  EXPECT_EQ(Sel().Shape(), ssEllipse);
  EXPECT_TRUE(Sel().Visible());
  // 300 x 120 into a 150 x 100 canvas keeps its aspect.
  EXPECT_EQ(Sel().SelectionRect().Width(), 150);
  // The smaller factor decides: 150 / 300 = 0.5 against 100 / 120 = 0.83, so the height becomes
  // 120 * 0.5 = 60.
  EXPECT_EQ(Sel().SelectionRect().Height(), 60);
}

TEST_F(SelectionMenuTest, SaveProposesNumberedNamesAndLoadsBack) {
  Open(200, 150);
  // The program's own text: a language library an earlier test loaded replaces it.
  const std::string KeptMessage = InvalidDataMessage;
  InvalidDataMessage = "Fichier de données invalide !";
  // A destructor restores the message even when an ASSERT leaves the test early. KeptMessage is
  // declared before PutBack and so outlives the reference held here.
  struct TPutBack {
    const std::string& Text;
    ~TPutBack() { InvalidDataMessage = Text; }
  } PutBack{KeptMessage};
  TDialogAnswers Answers;
  TScopedLoadSaveUi Ui(&Answers);
  TErrorBoxes Boxes;
  TScopedErrorMessageBox Box(&Boxes);
  Select(ssTriangle2, TRect(12, 14, 92, 74));

  // A cancelled dialog keeps the counter.
  Click("MenuSelEnregistrer");
  ASSERT_EQ(Answers.Saved.size(), 1u);
  EXPECT_EQ(Answers.Saved[0].FileName.substr(Answers.Saved[0].FileName.find_last_of('/') + 1), "Selection01.qds");
  EXPECT_EQ(Answers.Saved[0].Title, "Enregistrer la forme");

  const std::string File = root.path().toStdString() + "/shape.qds";
  Answers.Answer = File;
  Click("MenuSelEnregistrer");
  ASSERT_EQ(Answers.Saved.size(), 2u);
  // The proposal is still number 01, since the first dialog saved nothing. Only this successful
  // save moves the next proposal to 02.
  EXPECT_NE(Answers.Saved[1].FileName.find("Selection01.qds"), std::string::npos);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(File)));
  Answers.Answer = root.path().toStdString() + "/shape2.qds";
  Click("MenuSelEnregistrer");
  EXPECT_NE(Answers.Saved[2].FileName.find("Selection02.qds"), std::string::npos);

  // Read back by the document's reader: the same kind and rectangle.
  TShapeManager Reader;
  TMyShape Kind = ssRect;
  TRect R;
  // A separate reader proves that the file alone carries the shape. Only the size is compared: 92
  // - 12 = 80 and 74 - 14 = 60.
  ASSERT_TRUE(Reader.LoadFromFile(File, Kind, R));
  EXPECT_EQ(Kind, ssTriangle2);
  EXPECT_EQ(R.Width(), 80);
  EXPECT_EQ(R.Height(), 60);

  // A damaged file: the program's message, the selection hidden and plain.
  const std::string Damaged = root.path().toStdString() + "/damaged.qds";
  QFile F(QString::fromStdString(Damaged));
  ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  F.write("Quadrivelle\r\n-7\r\nnonsense");
  F.close();
  Main->HideSelection();
  Answers.Answer = Damaged;
  Click("MenuSelCharger");
  ASSERT_EQ(Boxes.Errors.size(), 1u);
  EXPECT_EQ(Boxes.Errors[0], "Fichier de données invalide !");
}

TEST_F(SelectionMenuTest, PopupTransformMakesOneLayerAndOneItem) {
  Open(200, 150);
  Select(ssRect, TRect(10, 10, 60, 40));
  // Tag 2 is the clockwise quarter turn, as the undo name below confirms. The 50 x 30 selection
  // therefore gives a layer 30 wide and 50 high.
  QAction* Turn = PopupTransform(2);
  ASSERT_NE(Turn, nullptr);
  Turn->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Doc().Layers.GetItem(1).Image.Width(), 30);
  EXPECT_EQ(Doc().Layers.GetItem(1).Image.Height(), 50);
  ASSERT_EQ(Undo().GetCount(), 1);
  EXPECT_EQ(Undo().GetItem(0)->GetParam(uvKind), ukCreateLayer);
  EXPECT_EQ(Undo().GetItem(0)->Name, "Rotation 90° horaire");
  EXPECT_EQ(Palette->DownButton(), Palette->BtnLayer);
  // The selection follows the turned pixels, so its width is now 30; the next step starts from
  // that.
  EXPECT_EQ(Sel().SelectionRect().Width(), 30);

  // From the menu: only the selection turns.
  Main->ShowSelection();
  Click("MenuTransform90h");
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Undo().GetCount(), 1);
  // The menu's own item turns the 30 x 50 frame back to 50 wide and adds neither a layer nor an
  // undo item.
  EXPECT_EQ(Sel().SelectionRect().Width(), 50);

  // A selection outside a smaller layer: nothing.
  {
    auto X = Ctx();
    AddLayerFromBitmap(*X, NewLayerName(*X), Solid(20, 20, clRed), nullptr, 0, 0);
  }
  // Counted after the small layer is added, so only the effect of the transformation is compared.
  // That layer covers 20 x 20 pixels at the corner, while the selection starts at 100,100, so
  // there are no pixels to take.
  const int Layers = Doc().Layers.GetCount(), Items = Undo().GetCount();
  Select(ssRect, TRect(100, 100, 150, 140));
  PopupTransform(0)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Doc().Layers.GetCount(), Layers);
  EXPECT_EQ(Undo().GetCount(), Items);
}

TEST_F(SelectionMenuTest, GrowAndShrinkRememberTheirWidthsApart) {
  Open(200, 150);
  Select(ssRect, TRect(50, 50, 80, 80));
  Click("MenuSelContracter");
  // Click returns with the dialog still open, which lets the test work its controls. The same form
  // serves both commands, so F stays valid below while its title and remembered width change.
  TOptionSelForm* F = OptionSelForm();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->windowTitle(), "Contracter");
  F->TBN->SetPosition(14);
  // Shrinking by 14 moves 50 to 64 and 80 to 66. The caption names the last pixel inside, 65,
  // while the rectangle's right and bottom edges are exclusive, hence 66 in the check after OK.
  EXPECT_EQ(F->LblInfos->Caption(), "64:64 => 65:65 (L=2  H=2)");
  F->TBN->SetPosition(15);
  // At 15 both edges meet at 65 and nothing is left, so the caption has no rectangle to show.
  EXPECT_EQ(F->LblInfos->Caption(), "?");
  F->TBN->SetPosition(14);
  SaveScreen(F, "selection-shrink");
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  EXPECT_EQ(Sel().SelectionRect(), TRect(64, 64, 66, 66));

  Click("MenuSelDilater");
  EXPECT_EQ(F->windowTitle(), "Dilater");
  // Growing starts from its own width of 10, not from the 14 just used for shrinking.
  EXPECT_EQ(F->TBN->Position(), 10);
  F->TBN->SetPosition(20);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  // Growing by 20 from 64..66 gives 44..86 on both axes.
  EXPECT_EQ(Sel().SelectionRect(), TRect(44, 44, 86, 86));

  Click("MenuSelContracter");
  EXPECT_EQ(F->TBN->Position(), 14);
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);
  Click("MenuSelDilater");
  EXPECT_EQ(F->TBN->Position(), 20);
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);

  // Shrinking by 15 on 30 x 30 hides the selection.
  Select(ssRect, TRect(50, 50, 80, 80));
  Click("MenuSelContracter");
  F->TBN->SetPosition(15);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  EXPECT_FALSE(Sel().Visible());
}

TEST_F(SelectionMenuTest, FringeDialog) {
  Open(200, 150);
  Select(ssEllipse, TRect(40, 30, 140, 110));
  Click("MenuSelFrange");
  TFrangeForm* F = FrangeForm();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->TBN->Position(), 5);
  F->TBN->SetPosition(8);
  EXPECT_EQ(F->LblEpaisseur->Caption(), "Largeur : 8");
  SaveScreen(F, "selection-fringe");
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  // The band along the edge of an ellipse is no longer an ellipse in a rectangle, so the result is
  // held as a bitmap shape.
  EXPECT_EQ(Sel().Shape(), ssBitmap);
  EXPECT_TRUE(Sel().Visible());
  EXPECT_EQ(Undo().GetCount(), 0);
}

TEST_F(SelectionMenuTest, ManualSelectionDefaultsUnitsAndProportions) {
  Open(640, 480);
  Main->HideSelection();
  Click("MenuSelParams");
  TSelParamsForm* F = SelParamsForm();
  ASSERT_NE(F, nullptr);
  // With no selection shown the form starts on RBPos2, with free proportions and the default
  // rectangle's size. With one shown, as further down, it starts on RBPos1 with proportions kept.
  EXPECT_TRUE(F->RBPos2->Checked());
  EXPECT_FALSE(F->CBProportions->Checked());
  // The same form serves three commands: GroupBox3 appears for the selection and GroupBox4 for a
  // blank layer, while placing an existing layer shows neither.
  EXPECT_TRUE(F->GroupBox3->isVisible());
  EXPECT_FALSE(F->GroupBox4->isVisible());
  const TRect Default = Main->GetDefaultSelectionRect();
  EXPECT_EQ(F->GetWidthPixels(), Default.Width());
  EXPECT_EQ(F->GetHeightPixels(), Default.Height());
  SaveScreen(F, "selection-params-selection");

  // 50 % of 640 is 320 pixels, 11.29 cm at 72 dots per inch.
  F->CmbUnit->setCurrentIndex(1);
  F->EdiL->SetText("50");
  EXPECT_EQ(F->GetWidthPixels(), 320);
  F->CmbUnit->setCurrentIndex(2);
  EXPECT_EQ(F->EdiL->Text(), "11.29");
  F->CmbUnit->setCurrentIndex(0);
  // Even from the rounded text the way back is exact: 11.29 / 2.54 * 72 = 320.03, which rounds to
  // 320.
  EXPECT_EQ(F->EdiL->Text(), "320");
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);

  // Proportions of a shown 200 x 100 rectangle.
  Select(ssRect, TRect(10, 10, 210, 110));
  Click("MenuSelParams");
  EXPECT_TRUE(F->RBPos1->Checked());
  EXPECT_TRUE(F->CBProportions->Checked());
  F->EdiL->SetText("300");
  // The height follows as soon as the width's text changes: 300 * 100 / 200 = 150.
  EXPECT_EQ(F->EdiH->Text(), "150");
  F->EdiForme->setCurrentIndex(1);
  F->CBInverser->SetChecked(true);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  // The position stays at 10,10, so the new size puts the right edge at 310 and the bottom at 160.
  EXPECT_EQ(Sel().SelectionRect(), TRect(10, 10, 310, 160));
  EXPECT_EQ(Sel().Shape(), ssEllipse);
  EXPECT_TRUE(Sel().Inverted());
  EXPECT_TRUE(Sel().Visible());

  // An empty field: the warning, and the dialog stays.
  Click("MenuSelParams");
  F->EdiX->SetText("");
  TBoxCloser Boxes;
  // Must be in place before OK is pressed, as the warning opens during that click and has to be
  // closed by the observer.
  TScopedMessageBoxObserver Observe(&Boxes);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"Renseignez tous les champs avant de continuer !"});
  EXPECT_TRUE(F->isVisible());
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);
}

TEST_F(SelectionMenuTest, ManualLayerPlacementMakesOneMoveItem) {
  Open(200, 150);
  // Not on the background.
  OpenAndClose(Main->findChild<QMenu*>("MenuCalqueMenu"));
  EXPECT_FALSE(Main->MenuItem("MenuCalqueParams")->isEnabled());
  EXPECT_TRUE(Main->MenuItem("MenuCalqueVierge")->isEnabled());
  {
    auto X = Ctx();
    AddLayerFromBitmap(*X, NewLayerName(*X), Solid(40, 30, clRed), nullptr, 5, 6);
  }
  Main->HideSelection();
  // Two separate visits to the dialog, to show that successive moves of the same layer are merged
  // into one undo item.
  for (int X : {20, 30}) {
    Click("MenuCalqueParams");
    TSelParamsForm* F = SelParamsForm();
    ASSERT_NE(F, nullptr);
    EXPECT_FALSE(F->GroupBox3->isVisible());
    EXPECT_FALSE(F->GroupBox4->isVisible());
    F->RBPos1->click();
    F->EdiX->SetText(std::to_string(X));
    if (X == 20) SaveScreen(F, "selection-params-layer");
    QTest::mouseClick(F->BOk, Qt::LeftButton);
  }
  // Only X was typed, so the layer keeps the Y of 6 it was added with.
  EXPECT_EQ(Doc().GetActiveLayer()->Position, TPoint(30, 6));
  ASSERT_EQ(Undo().GetCount(), 1);
  EXPECT_EQ(Undo().GetItem(0)->GetParam(uvKind), ukLayerMove);

  // A new size resamples the layer in an item of kind 2.
  Click("MenuCalqueParams");
  TSelParamsForm* F = SelParamsForm();
  // With proportions kept, a width of 80 would also double the height; unticked, the height stays
  // at 30.
  F->CBProportions->SetChecked(false);
  F->EdiL->SetText("80");
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  EXPECT_EQ(Doc().GetActiveLayer()->Image.Width(), 80);
  EXPECT_EQ(Doc().GetActiveLayer()->Image.Height(), 30);
  ASSERT_EQ(Undo().GetCount(), 2);
  EXPECT_EQ(Undo().GetItem(1)->GetParam(uvKind), ukLayerWhole);
  EXPECT_EQ(Undo().GetItem(1)->Name, "Paramétrage manuel");
}

TEST_F(SelectionMenuTest, BlankLayerTransparentAndAnchored) {
  Open(200, 150);
  Main->HideSelection();
  Click("MenuCalqueVierge");
  TSelParamsForm* F = SelParamsForm();
  ASSERT_NE(F, nullptr);
  EXPECT_FALSE(F->GroupBox3->isVisible());
  EXPECT_TRUE(F->GroupBox4->isVisible());
  EXPECT_FALSE(F->CBProportions->Checked());
  F->CBTransp->SetChecked(true);
  // The handler is run by hand after the tick is set from code, since the two state checks below
  // depend on it.
  F->CBTransp->OnClick();
  EXPECT_FALSE(F->CBOptions->isEnabled());
  EXPECT_FALSE(F->ColorEdit->isEnabled());
  F->EdiL->SetText("50");
  F->EdiH->SetText("40");
  F->ToolBar->SetAnchor(8);
  SaveScreen(F, "selection-params-blank-layer");
  const QStringList Cut = ClippedCaptions(F);
  EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  QTest::mouseClick(F->BOk, Qt::LeftButton);

  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  const TLayerItem& L = Doc().Layers.GetItem(1);
  // Anchor 8 is the bottom right corner: 200 - 50 = 150 and 150 - 40 = 110.
  EXPECT_EQ(L.GetBounds(), TRect(150, 110, 200, 150));
  ASSERT_FALSE(L.Mask.Empty());
  // The transparency comes from the mask, where 255 hides the pixel, and not from the opacity,
  // which stays at 100. The two pixels read are the first and the last of the 50 x 40 layer.
  EXPECT_EQ(L.Mask.GetPixel(0, 0) & 0xFF, 255u);
  EXPECT_EQ(L.Mask.GetPixel(49, 39) & 0xFF, 255u);
  EXPECT_EQ(L.Opacity, 100);
  EXPECT_EQ(Palette->DownButton(), Palette->BtnLayer);
  ASSERT_EQ(Undo().GetCount(), 1);
  EXPECT_EQ(Undo().GetItem(0)->GetParam(uvKind), ukCreateLayer);
  EXPECT_EQ(Undo().GetItem(0)->Name, "Nouveau > Vierge");
}

TEST_F(SelectionMenuTest, AllocationFailureLeavesNoLayerAndNoItem) {
  Open(200, 150);
  {
    auto X = Ctx();
    AddLayerFromBitmap(*X, NewLayerName(*X), Solid(40, 30, clRed), nullptr, 5, 6);
  }
  Main->HideSelection();
  // Refuses every request, so the outcome doesn't depend on the machine's memory. TearDown puts
  // the real check back.
  PictureMemoryAvailable = [](uint64_t) { return false; };
  TBoxCloser Boxes;
  TScopedMessageBoxObserver Observe(&Boxes);
  // Covers both ways of needing a new picture: creating a layer and resampling an existing one.
  for (const char* Item : {"MenuCalqueVierge", "MenuCalqueParams"}) {
    Click(Item);
    TSelParamsForm* F = SelParamsForm();
    F->CBProportions->SetChecked(false);
    F->EdiL->SetText("9000");
    F->EdiH->SetText("9000");
    QTest::mouseClick(F->BOk, Qt::LeftButton);
  }
  const std::vector<std::string>& Shown = Boxes.Texts;
  // These are the background and the red layer added above: the refused blank layer left nothing
  // behind, and the red layer keeps its width of 40.
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Doc().GetActiveLayer()->Image.Width(), 40);
  EXPECT_EQ(Undo().GetCount(), 0);
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0], "Out of memory");
}

TEST(SelectionDialogs, TheSystemMemoryCheckRefusesTheImpossible) {
  EXPECT_TRUE(PictureMemoryAvailable(uint64_t(1) << 20));
  // The cast is needed because shifting a plain int by 62 places is undefined. The value is over 4
  // * 10^18, more than any machine can offer.
  EXPECT_FALSE(PictureMemoryAvailable(uint64_t(1) << 62));
}

TEST(SelectionDialogs, UnitConversionsRoundHalvesToEven) {
  EXPECT_EQ(SelUnitToPixels(50, suPercentUnit, 640, 72), 320);
  EXPECT_NEAR(SelPixelsToUnit(320, suCmUnit, 640, 72), 11.2889, 1e-4);
  // 2.54 cm is one inch, so 72 pixels at 72 dots per inch. The extent of 0 does no harm here, as
  // it matters only for percentages.
  EXPECT_EQ(SelUnitToPixels(2.54, suCmUnit, 0, 72), 72);
  // The exact half goes to the even neighbour, 4; ordinary rounding would give 5. The next two
  // lines do the same with 2.5, which becomes 2 and not 3.
  EXPECT_EQ(SelUnitToPixels(1.5, suInchUnit, 0, 3), 4);   // 4.5
  EXPECT_EQ(SelUnitToPixels(2.5, suPixelsUnit, 0, 72), 2);
  EXPECT_EQ(SelUnitToPixels(25, suPercentUnit, 10, 72), 2);  // 2.5
  // The ten list positions and the shapes must map to each other both ways, or the form would show
  // one shape and apply another.
  for (int Item = 0; Item < 10; ++Item) EXPECT_EQ(ShapeItemOf(ShapeOfItem(Item)), Item);
  EXPECT_EQ(ShapeOfItem(3), ssLosange);
  EXPECT_EQ(ShapeOfItem(9), ssBitmap);
}

// As a new user would: a photograph, an ellipse around a detail, the pop-up
// opened on it, then a turned copy of the detail in its own layer.
TEST_F(SelectionMenuTest, ANewUserUsesTheSelectionPopupOnAPhotograph) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  // A reference into the layer list: read it only before the commands below add layers.
  const TBitmap& B = Doc().Layers.GetItem(0).Image;
  // The last two values are the right and bottom edges, not a size, so the ellipse covers the
  // second quarter of the width and of the height.
  Select(ssEllipse, TRect(B.Width() / 4, B.Height() / 4, B.Width() / 2, B.Height() / 2));
  QMenu* Popup = Main->PopupMenu("PopSel");
  Popup->popup(Main->mapToGlobal(QPoint(200, 200)));
  QApplication::processEvents();
  EXPECT_TRUE(Main->MenuItem("PopSelTransform")->isEnabled());
  EXPECT_TRUE(Main->MenuItem("PopSelDupliquer")->isEnabled());
  SaveScreen(Popup, "selection-popup-photo");
  Popup->hide();
  PopupTransform(4)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  SaveScreen(Main.get(), "selection-popup-photo-turned");
  Click("PopSelDupliquer");
  EXPECT_EQ(Doc().Layers.GetCount(), 3);
  // One undo item for the turned copy and one for the duplicate, matching the two added layers.
  EXPECT_EQ(Undo().GetCount(), 2);
}
