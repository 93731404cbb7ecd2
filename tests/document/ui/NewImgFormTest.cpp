// The image window in a multiple-document area: modified state, closing,
// placement and fitting, activation, mouse dispatch and the layer-move undo.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "ImageWindowFixtures.h"
#include "document/EditContext.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "widgets/LangEntries.h"

using namespace imgwin_test;

namespace {

// One undoable action on the active layer's pixels.
void Action(TNewImgForm& W) {
  // The step is opened before the pixel changes, because it has to keep the layer as it was for
  // the undo. The context lives only for this call.
  BeginUndoableAction(*CurrentImageWindowHost().EditContext(W), ukLayerWhole, "Action");
  W.Image().GetActiveLayer()->Image.SetPixel(0, 0, clRed);
}

}  // namespace

TEST(ImageWindow, ModifiedStateTable) {
  TImageWindowFixture F;
  const auto Doc = Picture(64, 48);
  // The steps run in order on one window, so each starts from the state the one before it left.
  // Moving or removing a row changes what the later rows test.
  struct TStep {
    const char* What;
    std::function<void(TNewImgForm&)> Do;
    bool Modified;
  };
  // A new untitled picture: modified from the start.
  TNewImgForm& W = *F.Open(*Doc, true, "");
  EXPECT_EQ(W.FileName, "Sans titre 1");
  // Serials of real states start at 0, so -1 matches none of them and an unsaved picture counts as
  // modified.
  EXPECT_EQ(W.SavedSerial, -1);
  // The state is modified when the current serial differs from the saved one. Saving after one
  // action, then undoing, leaves the saved state, and redoing comes back to it. FadeModified and
  // ChangedInPlace report changes that add no undo step, and saving settles both. A purge empties
  // the history but keeps the answer as it was, and an undo after it has nothing to go back to.
  const TStep Steps[] = {
      {"untitled", [](TNewImgForm&) {}, true},
      {"action", Action, true},
      {"saved", [](TNewImgForm& W) { W.SetSavedState(); }, false},
      {"undo", [](TNewImgForm& W) { UndoStep(*CurrentImageWindowHost().EditContext(W)); }, true},
      {"redo", [](TNewImgForm& W) { RedoStep(*CurrentImageWindowHost().EditContext(W)); }, false},
      {"fade", [](TNewImgForm& W) { W.FadeModified = true; }, true},
      {"saved again", [](TNewImgForm& W) { W.SetSavedState(); }, false},
      {"in place", [](TNewImgForm& W) { W.UndoList().ChangedInPlace = true; }, true},
      {"saved a third time", [](TNewImgForm& W) { W.SetSavedState(); }, false},
      {"purge keeps it unmodified", [](TNewImgForm&) { ClearAllUndoHistories(); }, false},
      {"action after the purge", Action, true},
      {"purge keeps it modified", [](TNewImgForm&) { ClearAllUndoHistories(); }, true},
      {"undo after the purge", [](TNewImgForm& W) { UndoStep(*CurrentImageWindowHost().EditContext(W)); }, true},
  };
  for (const TStep& S : Steps) {
    S.Do(W);
    EXPECT_EQ(W.IsImageModified(), S.Modified) << S.What;
  }
}

TEST(ImageWindow, TwentyFiveActionsWithHistoryTwelveStayModified) {
  TImageWindowFixture F;
  F.Main.S.History = 12;
  const auto Doc = Picture(32, 32);
  TNewImgForm& W = *F.Open(*Doc);
  // The list holds twice the History setting.
  EXPECT_EQ(W.UndoList().Capacity(), 24);
  EXPECT_FALSE(W.IsImageModified());
  // One action more than the list can hold, so the oldest step falls out and Dropped is set.
  for (int i = 0; i < 25; ++i) Action(W);
  EXPECT_TRUE(W.UndoList().Dropped);
  for (int i = 0; i < 24; ++i) UndoStep(*CurrentImageWindowHost().EditContext(W));
  // 24 undos use up the list and bring the serial back to 0, the value it had when the window was
  // opened. The first action's change is still in the picture, though, so the equal serials must
  // not count as unmodified; Dropped tells the two cases apart.
  EXPECT_EQ(W.GetCurrentSerial(), 0);
  EXPECT_TRUE(W.IsImageModified());
  // Saving here makes this state the saved one, in spite of the dropped step.
  W.SetSavedState();
  EXPECT_FALSE(W.IsImageModified());
}

TEST(ImageWindow, CloseRefusalsAndTheSavePrompt) {
  TImageWindowFixture F;
  const auto Doc = Picture(40, 30);
  TNewImgForm* W = F.Open(*Doc, false, "/tmp/dessin & co.png");
  // The guarded pointer turns null when the sub-window is deleted, which is how the test tells a
  // refused close from a real one.
  QPointer<QMdiSubWindow> Sub = W->SubWindow();

  struct TRefusal {
    int Mode;
    const std::string& Text;
  };
  // Modes 1 and 2 both block closing with a message of their own: 1 is an unfinished
  // transformation and 2 an open vector path.
  for (const TRefusal& R : {TRefusal{1, UiTextTable.GetTrDlgGlb6}, TRefusal{2, UiTextTable.GetTrDlgPath1}}) {
    F.Main.OverlayMode = R.Mode;
    std::string Shown;
    // Queued before close(), which does not return until the box is answered.
    AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnOk->click(); }, &Shown);
    Sub->close();
    QApplication::processEvents();
    ASSERT_FALSE(Sub.isNull());
    EXPECT_NE(Shown.find(R.Mode == 1 ? "terminer la transformation" : "Tracé vectoriel"), std::string::npos) << Shown;
  }
  // Back to no overlay, so that the next close gets as far as the save question.
  F.Main.OverlayMode = 0;

  // Modified: Cancel keeps the window, the question names the picture.
  Action(*W);
  std::string Question;
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnCancel->click(); }, &Question);
  Sub->close();
  QApplication::processEvents();
  ASSERT_FALSE(Sub.isNull());
  EXPECT_NE(Question.find("L'image \"dessin & co.png\" a été modifiée.\n"), std::string::npos) << Question;
  EXPECT_NE(Question.find("Enregistrer les modifications avant de continuer ?"), std::string::npos);
  EXPECT_TRUE(W->CloseConfirmed);

  // Yes with a failing save keeps it too; with a saving one it closes without asking again.
  F.Main.SaveResult = false;
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnYes->click(); });
  Sub->close();
  QApplication::processEvents();
  ASSERT_FALSE(Sub.isNull());
  // A picture with a file name is saved under it: no proposed name, flag 0.
  EXPECT_EQ(F.Main.Log.back(), "save /tmp/dessin & co.png||0");
  F.Main.SaveResult = true;
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnYes->click(); });
  Sub->close();
  QApplication::processEvents();
  // processEvents leaves deferred deletions waiting, so they are sent here by hand; before that
  // the sub-window could still exist.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Sub.isNull());
  // The question has been answered by then, so the close is passed on without a second prompt.
  EXPECT_EQ(F.Main.Log.back(), "close noprompt");
  EXPECT_TRUE(ImageWindows().empty());
  EXPECT_EQ(CurrentImageWindow(), nullptr);
}

TEST(ImageWindow, AnUntitledPictureIsSavedAs) {
  TImageWindowFixture F;
  const auto Doc = Picture(40, 30);
  TNewImgForm* W = F.Open(*Doc, true, "");
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnYes->click(); });
  // Called directly, without closing: true means that the caller may go on.
  EXPECT_TRUE(W->AskSaveChanges());
  // An untitled picture has no file name to save under, so that part is empty, the window's title
  // is proposed and the flag is 1.
  EXPECT_EQ(F.Main.Log.back(), "save |" + W->FileName + "|1");
  // No discards.
  Action(*W);
  // The save above left the picture unmodified and the new action changed it again, so there is a
  // question to answer with No.
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->BtnNo->click(); });
  EXPECT_TRUE(W->AskSaveChanges());
}

TEST(ImageWindow, TheFifthWindowCascadesTo51) {
  TImageWindowFixture F(900, 700);
  // Far wider than the area and low in comparison, so the width decides the fit.
  const auto Doc = Picture(4000, 500);
  std::vector<TNewImgForm*> W;
  for (int i = 0; i < 5; ++i) W.push_back(F.Open(*Doc, false, "/tmp/w" + std::to_string(i) + ".png"));
  QMdiSubWindow* Fifth = W[4]->SubWindow();
  // The first window sits at 3 and each further one 12 pixels on: 3 + 4 * 12 = 51.
  EXPECT_EQ(Fifth->pos(), QPoint(51, 51));
  EXPECT_EQ(W[0]->SubWindow()->pos(), QPoint(3, 3));
  // Sized to 3 pixels before the client's right edge (the wide picture fits the width).
  const QSize Client = F.Area.viewport()->size();
  EXPECT_EQ(Fifth->x() + Fifth->width(), Client.width() - 3);
  EXPECT_LE(Fifth->y() + Fifth->height(), Client.height() - 3);
  EXPECT_LT(W[4]->Image().GetZoom(), 1.0);
  EXPECT_EQ(CurrentImageWindow(), W[4]);
  SaveScreen(&F.Area, "image-window-cascade");

  // Cascading again puts them back in list order.
  W[1]->SubWindow()->move(300, 200);
  CascadeImageWindows();
  // The second window goes back to 3 + 12 = 15, wherever it had been moved.
  EXPECT_EQ(W[1]->SubWindow()->pos(), QPoint(15, 15));
  // Cascading moves the windows but leaves the current one current.
  EXPECT_EQ(CurrentImageWindow(), W[4]);
}

TEST(ImageWindow, FittingNeverEnlargesAndTheWindowShrinksToThePicture) {
  TImageWindowFixture F(900, 700);
  const auto Doc = Picture(300, 220, clBlue);
  TNewImgForm& W = *F.Open(*Doc);
  EXPECT_TRUE(W.AutoFit);
  // The picture has room to spare in the 900 x 700 area, and fitting could only enlarge it, so the
  // zoom stays at 1.
  EXPECT_EQ(W.Image().GetZoom(), 1.0);
  const TMyImageLayered& V = W.Image();
  // The window is just as large as it must be: the picture, a margin on both sides and, across,
  // the palette.
  EXPECT_EQ(W.width(), 300 + 2 * V.Marge() + W.PaletteWidth());
  EXPECT_EQ(W.height(), 220 + 2 * V.Marge());
  SaveScreen(W.SubWindow(), "image-window-small-picture");

  // Never below the palette's content height.
  for (int i = 0; i < 4; ++i) Doc->AddBitmapLayer(Solid(20, 20, clRed), nullptr, "c", 100, TPoint());
  // The document now has five layers, and their rows need more height than the picture with its
  // margins. The palette sets the height, while the width follows the picture as before.
  TNewImgForm& Tall = *F.Open(*Doc);
  EXPECT_EQ(Tall.Image().GetZoom(), 1.0);
  // Makes sure that the palette really is the taller one, else the next check would show nothing.
  EXPECT_GT(Tall.NavigatorWidget().GetContentHeight(), 220 + 2 * V.Marge());
  EXPECT_EQ(Tall.height(), Tall.NavigatorWidget().GetContentHeight());
  EXPECT_EQ(Tall.width(), 300 + 2 * V.Marge() + Tall.PaletteWidth());
}

TEST(ImageWindow, NamesOnlyPaletteWidth) {
  TImageWindowFixture F;
  // Tag is the thumbnail size setting. With -1 there are no thumbnails and the names take 88
  // pixels, so the plain palette is 88 + 4 + 4 = 96 wide and the advanced one 88 + 2 + 36 = 126.
  // The margin is 4 in the plain style and 2 in the advanced.
  struct TCase {
    int Tag;
    bool Advanced;
    int Width;
    bool Thumbs;
  };
  // Size + Margin + 36 with the film border (advanced style), + 4 without.
  for (TCase C : {TCase{-1, false, 88 + 4 + 4, false}, TCase{-1, true, 88 + 2 + 36, false},
                  TCase{80, false, 80 + 4 + 4, true}, TCase{120, true, 120 + 2 + 36, true}}) {
    // Set before Open, so each pass opens a window in its own style.
    F.Main.S.ThumbSize = C.Tag;
    F.Main.S.AdvancedStyle = C.Advanced;
    const auto Doc = Picture(100, 80);
    TNewImgForm& W = *F.Open(*Doc);
    EXPECT_EQ(W.PaletteWidth(), C.Width) << C.Tag << " " << C.Advanced;
    EXPECT_EQ(W.NavigatorWidget().ShowThumb(), C.Thumbs);
    EXPECT_EQ(W.FrameBevel() != nullptr, C.Advanced);
    // The advanced style frames palette and view by a pixel; the plain one puts them edge to edge.
    const int Inset = C.Advanced ? 1 : 0;
    EXPECT_EQ(W.NavigatorWidget().geometry(), QRect(Inset, Inset, C.Width, W.height() - 2 * Inset));
    EXPECT_EQ(W.ViewWidget().x(), C.Width + Inset);
    // A picture that fits shows without scroll bars.
    EXPECT_EQ(W.Image().HorzMax(), 0);
    EXPECT_EQ(W.Image().VertMax(), 0);
    // QRect::right() is the last column inside the rectangle, one less than x plus width, hence
    // the - 1.
    EXPECT_EQ(W.ViewWidget().geometry().right(), W.width() - 1 - Inset);
    delete W.SubWindow();
  }
  // A size of 0 does away with the palette, and the view starts at the window's left edge.
  F.Main.S.ThumbSize = 0;
  F.Main.S.AdvancedStyle = false;
  const auto Doc = Picture(100, 80);
  TNewImgForm& W = *F.Open(*Doc);
  EXPECT_EQ(W.PaletteWidth(), 0);
  EXPECT_EQ(W.ViewWidget().x(), 0);
}

TEST(ImageWindow, ActivationHidesOtherSelectionsAndRestoresThem) {
  TImageWindowFixture F;
  const auto Doc = Picture(200, 150);
  TNewImgForm& A = *F.Open(*Doc, false, "/tmp/a.png");
  A.Selection().SetSelectionRect(TRect(10, 10, 60, 50));
  A.Selection().SetVisible(true);
  TNewImgForm& B = *F.Open(*Doc, false, "/tmp/b.png");
  EXPECT_EQ(CurrentImageWindow(), &B);
  EXPECT_FALSE(A.Selection().Visible());
  // The memo is 1 for a selection that was visible when the window lost its place, 0 for one that
  // was not, and -1 when nothing is remembered. Coming back to A uses its memo up and resets it to
  // -1, while B, which had no selection, gets 0.
  EXPECT_EQ(A.SelectionVisibleMemo, 1);
  EXPECT_EQ(FindImageWindow("/tmp/a.png"), &A);
  // The path is compared with case, so "A.png" is another file.
  EXPECT_EQ(FindImageWindow("/tmp/A.png"), nullptr);
  // Back to A with the layer tool: its selection shows and the selection tool is chosen.
  F.Tools.LayerTool = true;
  A.ActivateChild();
  EXPECT_EQ(CurrentImageWindow(), &A);
  EXPECT_TRUE(A.Selection().Visible());
  EXPECT_EQ(A.SelectionVisibleMemo, -1);
  EXPECT_EQ(F.Tools.Log.back(), "select 0");
  EXPECT_EQ(B.SelectionVisibleMemo, 0);
}

TEST(ImageWindow, MouseGoesToTheFirstActiveTool) {
  TImageWindowFixture F;
  const auto Doc = Picture(200, 150, 0x336699);
  TNewImgForm& W = *F.Open(*Doc);
  QWidget* VP = W.ViewWidget().viewport();
  // Picture point (20, 30) behind the margin of 8, which makes it (28, 38) in the viewport.
  const QPoint At(8 + 20, 8 + 30);

  F.Tools.Active = ToolPipette;
  QTest::mousePress(VP, Qt::RightButton, {}, At);
  QTest::mouseRelease(VP, Qt::RightButton, {}, At);
  ASSERT_FALSE(F.Tools.Colors.empty());
  // The right button sets the background colour, which is what the true stands for.
  EXPECT_EQ(F.Tools.Colors.back(), std::make_pair(TColor(0x336699), true));

  F.Tools.Active = ToolPinceau1;
  F.Tools.Log.clear();
  QTest::mousePress(VP, Qt::LeftButton, {}, At);
  QTest::mouseMove(VP, At + QPoint(5, 0));
  // Moves reach the tool only while a stroke is active. The move to 33 came before that and is
  // missing from the expected log; the one to 34 is there.
  F.Tools.Stroke = true;
  QTest::mouseMove(VP, At + QPoint(6, 0));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At + QPoint(6, 0));
  const std::string Brush = std::to_string(ToolPinceau1);
  const std::vector<std::string> Expected = {"down " + Brush + " 28,38", "move " + Brush + " 34,38", "up " + Brush};
  EXPECT_EQ(F.Tools.Log, Expected);

  // A tool dialog holds the picture: no tool gets the mouse.
  F.Main.ToolDialog = true;
  F.Tools.Log.clear();
  QTest::mouseClick(VP, Qt::LeftButton, {}, At);
  EXPECT_TRUE(F.Tools.Log.empty());
}

TEST(ImageWindow, TheBrushOutlineFollowsTheMouseAndSurvivesRepaints) {
  TImageWindowFixture F;
  const auto Doc = Picture(200, 150, 0x808080);
  TNewImgForm& W = *F.Open(*Doc);
  // The outline's shape and size are shared by the whole program, not kept per window, so the test
  // sets the size back to 0 at its end.
  BrushOutlineShape = 1;
  BrushOutlineWidth = BrushOutlineHeight = 11;
  W.BrushCursor().Hidden = false;
  QWidget* VP = W.ViewWidget().viewport();
  QTest::mouseMove(VP, QPoint(60, 60));
  // The second move has to take the outline off its old place before drawing it at 61.
  QTest::mouseMove(VP, QPoint(61, 60));
  QApplication::processEvents();
  ASSERT_TRUE(W.BrushCursor().Shown);
  EXPECT_EQ(W.BrushCursor().LastX, 61);
  // An outline 11 pixels wide reaches 5 to each side of the mouse, so its left edge is at column
  // 56. The mask keeps the three colour bytes.
  auto Outline = [&] { return W.Image().ScreenBuffer().GetPixel(61 - 5, 60) & 0xFFFFFF; };
  // The outline is drawn by exclusive or: 0x808080 with 0xFFD8CE gives 0x7F584E. Drawing it a
  // second time brings the grey back, so drawn and erased must alternate strictly.
  EXPECT_EQ(Outline(), TColor(0x808080 ^ 0xFFD8CE));
  W.Image().Invalidate();
  // The repaint overwrites the outline in the buffer, so it has to be put back on top once.
  W.Image().PaintPending();
  EXPECT_EQ(Outline(), TColor(0x808080 ^ 0xFFD8CE));
  W.BrushCursor().HideOutline(true);
  // The plain grey shows that the outline was drawn an odd number of times before and taken off
  // exactly once.
  EXPECT_EQ(Outline(), TColor(0x808080));
  BrushOutlineWidth = BrushOutlineHeight = 0;
}

TEST(ImageWindow, LayerDragsBecomeOneUndoStep) {
  TImageWindowFixture F;
  auto Doc = Picture(300, 200);
  Doc->AddBitmapLayer(Solid(60, 40, clBlue), nullptr, "calque", 100, TPoint(50, 40));
  TNewImgForm& W = *F.Open(*Doc);
  W.Image().SetActiveIndex(1);
  W.Image().SelectionMode = smMoveLayer;
  QWidget* VP = W.ViewWidget().viewport();
  const double Z = W.Image().GetZoom();
  // At any other zoom the mouse distances below would not equal the layer's movement.
  ASSERT_EQ(Z, 1.0);
  // The one-pixel move starts the drag and the second goes to the target, so the layer moves by To
  // minus From.
  auto Drag = [&](QPoint From, QPoint To) {
    QTest::mousePress(VP, Qt::LeftButton, {}, From);
    QTest::mouseMove(VP, From + QPoint(1, 0), 5);
    QTest::mouseMove(VP, To, 5);
    QTest::mouseRelease(VP, Qt::LeftButton, {}, To);
  };
  // A drag by (20, 10) takes the layer from (50, 40) to (70, 50).
  Drag(QPoint(8 + 60, 8 + 50), QPoint(8 + 80, 8 + 60));
  EXPECT_EQ(W.Image().GetActiveLayer()->Position, TPoint(70, 50));
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetItem(0)->Name, "Déplacer calque");
  EXPECT_TRUE(W.IsImageModified());
  Drag(QPoint(8 + 80, 8 + 60), QPoint(8 + 100, 8 + 60));
  // The second drag continues the first one's step and adds none. The undo list looks the same as
  // before, so ChangedInPlace has to record that the picture differs.
  EXPECT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_TRUE(W.UndoList().ChangedInPlace);
  // An arrow key folds in too.
  QTest::keyClick(VP, Qt::Key_Right);
  // 70 + 20 from the second drag, + 1 from the key.
  EXPECT_EQ(W.Image().GetActiveLayer()->Position, TPoint(91, 50));
  EXPECT_EQ(W.UndoList().GetCount(), 1);
  // One undo takes back both drags and the key press, since they share one step.
  UndoStep(*CurrentImageWindowHost().EditContext(W));
  EXPECT_EQ(W.Image().GetActiveLayer()->Position, TPoint(50, 40));
  const std::vector<std::string> Interface = {"disable", "enable"};
  // The main window's interface is switched off while a layer is being dragged.
  EXPECT_NE(std::find(F.Main.Log.begin(), F.Main.Log.end(), "disable"), F.Main.Log.end());
  // A double click on the movable layer opens its options.
  // Through the window system, as a real double click comes.
  QTest::mouseDClick(F.Area.windowHandle(), Qt::LeftButton, {}, VP->mapTo(&F.Area, QPoint(8 + 60, 8 + 50)));
  EXPECT_EQ(F.Main.Log.back(), "layer options");
}

TEST(ImageWindow, PolygonSelection) {
  TImageWindowFixture F;
  const auto Doc = Picture(200, 150);
  TNewImgForm& W = *F.Open(*Doc);
  // The corners are given in picture coordinates; the selection keeps them relative to the
  // rectangle's corner. The second one, (80, 20), becomes (60, 10).
  const TPoint Corners[4] = {{20, 10}, {80, 20}, {70, 60}, {25, 50}};
  W.SetPolygonSelection(Corners, TRect(20, 10, 80, 60));
  EXPECT_TRUE(W.HasSelection);
  EXPECT_EQ(W.Selection().Shape(), ssPolygon);
  EXPECT_EQ(W.Selection().SelectionRect(), TRect(20, 10, 80, 60));
  // The bounds end at the size less one, so 60 x 50 gives 59 and 49.
  EXPECT_EQ(W.Selection().Outline.Bounds, TRect(0, 0, 59, 49));
  TPoint P;
  W.Selection().Outline.GetPoint(1, P);
  EXPECT_EQ(P, TPoint(60, 10));
}

TEST(ImageWindow, WindowMenuCaptionIsCut) {
  TImageWindowFixture F;
  QMenu WindowMenu;
  struct TMenuMain : TFakeMain {
    QMenu* Menu;
    QMenu* WindowMenu() override { return Menu; }
  };
  TMenuMain Main;
  // Set before Open, since the window adds its item to this menu when it is created.
  Main.Menu = &WindowMenu;
  // Replaces the image-window host alone; the other interfaces still go to the fixture's fakes.
  TScopedImageWindowHost Install(&Main);
  const auto Doc = Picture(20, 20);
  TNewImgForm& W = *F.Open(*Doc, false, "/tmp/un nom de fichier vraiment bien trop long.png");
  ASSERT_NE(W.WindowMenuItem(), nullptr);
  // The folder is left out and the name is cut after 30 characters, with three dots added.
  EXPECT_EQ(W.WindowMenuItem()->text().toStdString(), "un nom de fichier vraiment bie...");
  EXPECT_TRUE(W.WindowMenuItem()->isChecked());
  // Closed here and not by the fixture, so that the menu can be checked afterwards: the item goes
  // with its window.
  delete W.SubWindow();
  EXPECT_TRUE(WindowMenu.actions().isEmpty());
}

TEST(ImageWindow, ProgramWideSettings) {
  TImageWindowFixture F;
  auto Doc = Picture(120, 90);
  TNewImgForm& A = *F.Open(*Doc);
  TNewImgForm& B = *F.Open(*Doc);
  // The settings reach the windows already open, so the checks below look at one window or the
  // other.
  SetImageFrameStyleAll(true, true);
  EXPECT_EQ(B.Image().BorderColor(), TColor(0x474747));
  EXPECT_EQ(A.Image().ShadowSize(), 4);
  SetShowLayerNumbersAll(true);
  EXPECT_TRUE(A.NavigatorWidget().ShowNumbers());
  SetAutoSelectLayerAll(true);
  EXPECT_TRUE(B.Image().AutoSelectLayer);
  // Opening a window records no undo step. One action in one window is then enough for a yes.
  EXPECT_FALSE(AnyUndoHistory());
  Action(B);
  EXPECT_TRUE(AnyUndoHistory());
  // The bitmap is looked up by its address. Null and a bitmap that belongs to no layer both give
  // -1.
  EXPECT_EQ(FindLayerIndexOfBitmap(&B.Image().Layers.GetItem(0).Image), 0);
  EXPECT_EQ(FindLayerIndexOfBitmap(nullptr), -1);
  TBitmap Other;
  EXPECT_EQ(FindLayerIndexOfBitmap(&Other), -1);
}

TEST(ImageWindow, PopupMenusOfThePictureTheSelectionAndThePalette) {
  TImageWindowFixture F;
  QMenu PopImg, PopSel, PopCalque;
  PopImg.addAction("image");
  PopSel.addAction("selection");
  PopCalque.addAction("calque");
  struct TMenuMain : TFakeMain {
    QMenu *Img, *Sel, *Calque;
    QMenu* ImagePopupMenu() override { return Img; }
    QMenu* SelectionPopupMenu() override { return Sel; }
    QMenu* LayerPopupMenu() override { return Calque; }
    void BeginMenuLoop() override { Log.push_back("menu loop"); }
    void EndMenuLoop() override { Log.push_back("menu loop end"); }
  } Main;
  // The menus are handed over before the host is installed, so no window can ask for one that is
  // not set.
  Main.Img = &PopImg;
  Main.Sel = &PopSel;
  Main.Calque = &PopCalque;
  TScopedImageWindowHost Install(&Main);
  const auto Doc = Picture(200, 150);
  TNewImgForm& W = *F.Open(*Doc);
  W.Selection().SetSelectionRect(TRect(20, 20, 80, 60));
  W.Selection().SetVisible(true);
  QWidget* VP = W.ViewWidget().viewport();
  // Sends the context event straight to the widget, with the point in both its own and screen
  // coordinates.
  auto Context = [&](QWidget* Target, QPoint P) {
    QContextMenuEvent E(QContextMenuEvent::Mouse, P, Target->mapToGlobal(P));
    QApplication::sendEvent(Target, &E);
  };
  // The selection covers (20, 20) to (80, 60): picture point (50, 40) is inside it and (150, 100)
  // outside, and the third case is on the palette.
  struct TCase {
    QWidget* Target;
    QPoint At;
    QMenu* Menu;
  } Cases[] = {{VP, QPoint(8 + 50, 8 + 40), &PopSel},
               {VP, QPoint(8 + 150, 8 + 100), &PopImg},
               {&W.NavigatorWidget(), QPoint(20, 20), &PopCalque}};
  for (const TCase& C : Cases) {
    Context(C.Target, C.At);
    EXPECT_TRUE(C.Menu->isVisible());
    for (QMenu* M : {&PopImg, &PopSel, &PopCalque})
      if (M != C.Menu) EXPECT_FALSE(M->isVisible());
    // The menu is still open when sendEvent returns, so it is closed by hand. The events that
    // follow let the end of the menu loop be logged before the next case.
    C.Menu->hide();
    QApplication::processEvents();
  }
  EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "menu loop"), 3);
  EXPECT_EQ(std::count(Main.Log.begin(), Main.Log.end(), "menu loop end"), 3);
}

TEST(ImageWindow, SelectionAndPaletteNotifications) {
  TImageWindowFixture F;
  auto Doc = Picture(200, 150);
  Doc->AddBitmapLayer(Solid(40, 40, clRed), nullptr, "calque", 100, TPoint(10, 10));
  TNewImgForm& W = *F.Open(*Doc);
  // A double click on the selection toggles its frame, except for a mask-made one.
  W.Selection().SetSelectionRect(TRect(20, 20, 80, 60));
  W.Selection().SetVisible(true);
  W.Selection().DblClick(5, 5);
  EXPECT_EQ(F.Main.Log.back(), "selection frame");
  // Emptied so that the next check sees only what comes after it.
  F.Main.Log.clear();
  W.Selection().SetShape(ssBitmap);
  W.Selection().DblClick(5, 5);
  EXPECT_TRUE(F.Main.Log.empty());
  // A double click on a palette row: options above the background, not on an opaque background.
  TLayerNavigatorWidget& P = W.NavigatorWidget();
  // Row 1 is above row 0 on screen. The rectangles are in palette coordinates and are mapped to
  // the area before the double clicks.
  const TRect Top = P.RowRect(1), Bottom = P.RowRect(0);
  QTest::mouseDClick(F.Area.windowHandle(), Qt::LeftButton, {}, P.mapTo(&F.Area, QPoint(Bottom.Left + 20, Bottom.Top + 20)));
  // The double click still selects the row, though it opens nothing on the background.
  EXPECT_EQ(W.Image().ActiveIndex, 0);
  EXPECT_TRUE(F.Main.Log.empty());
  QTest::mouseDClick(F.Area.windowHandle(), Qt::LeftButton, {}, P.mapTo(&F.Area, QPoint(Top.Left + 20, Top.Top + 20)));
  EXPECT_EQ(W.Image().ActiveIndex, 1);
  EXPECT_EQ(F.Main.Log.back(), "layer options");
}

TEST(ImageWindow, WindowsDisabledForAToolAndKeptInsideTheClient) {
  TImageWindowFixture F(800, 600);
  // Larger than the area, so both windows open with a reduced picture.
  const auto Doc = Picture(900, 700);
  TNewImgForm& A = *F.Open(*Doc, false, "/tmp/a.png");
  TNewImgForm& B = *F.Open(*Doc, false, "/tmp/b.png");
  B.DisableOtherWindows();
  EXPECT_FALSE(A.SubWindow()->isEnabled());
  EXPECT_TRUE(B.SubWindow()->isEnabled());
  EXPECT_FALSE(A.NavigatorWidget().isEnabled());
  // Both palettes are switched off, that of the calling window included, although its sub-window
  // stays enabled.
  EXPECT_FALSE(B.NavigatorWidget().isEnabled());
  // A disabled window is not activated by a press on its palette.
  A.ActivateChild();
  EXPECT_EQ(CurrentImageWindow(), &B);
  EnableAllImageWindows();
  EXPECT_TRUE(A.SubWindow()->isEnabled());
  EXPECT_TRUE(B.NavigatorWidget().isEnabled());

  // The client shrinks: the windows are pulled inside it, and auto-fitted ones fit again.
  const double Zoom = A.Image().GetZoom();
  F.Area.resize(500, 400);
  QApplication::processEvents();
  KeepWindowsInsideClient();
  const QSize Client = F.Area.viewport()->size();
  for (TNewImgForm* W : {&A, &B}) {
    // right() + 1 is the true outer edge. The gap of 3 pixels is the one used when windows are
    // opened.
    EXPECT_LE(W->SubWindow()->geometry().right() + 1, Client.width() - 3);
    EXPECT_LE(W->SubWindow()->geometry().bottom() + 1, Client.height() - 3);
  }
  // Less room means a smaller fit.
  EXPECT_LT(A.Image().GetZoom(), Zoom);
  // A press on the palette activates its window.
  QTest::mouseClick(&A.NavigatorWidget(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(CurrentImageWindow(), &A);
}

TEST(ImageWindow, AWindowOnABitmapHasOneBackgroundLayer) {
  TImageWindowFixture F;
  struct TCase {
    TPixelFormat Format;
    bool Mask;
  };
  // The 32-bit bitmap gives the layer a mask and the 24-bit one does not.
  for (TCase C : {TCase{pf24bit, false}, TCase{pf32bit, true}}) {
    TBitmap B(60, 40, C.Format);
    B.FillColor(clRed);
    // Built by hand because Open passes a document; here the document is null and the bitmap takes
    // its place. The 256 comes back as ColorCount.
    auto* W = new TNewImgForm(&F.Area, false, true, 256, true, "", nullptr, &B);
    ASSERT_EQ(W->Image().Layers.GetCount(), 1);
    const TLayerItem& L = W->Image().Layers.GetItem(0);
    EXPECT_EQ(L.Name, "#0");
    EXPECT_EQ(L.Image.Width(), 60);
    EXPECT_EQ(!L.Mask.Empty(), C.Mask);
    EXPECT_EQ(W->Image().ColorCount, 256);
    EXPECT_EQ(W->NavigatorWidget().Thumbnails().size(), 1u);
    EXPECT_TRUE(W->IsImageModified());
  }
}

// Ctrl+W belongs to the main menu's "Fermer": the child window's own menu
// closes with Ctrl+F4 only, else the key would have two owners and run neither.
TEST(ImageWindow, CtrlWReachesTheMainMenu) {
  TImageWindowFixture F;
  QAction Fermer(&F.Area);
  Fermer.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  // A shortcut works only for an action that is attached to a widget, so having the area as parent
  // is not enough.
  F.Area.addAction(&Fermer);
  int Runs = 0;
  QObject::connect(&Fermer, &QAction::triggered, [&] { ++Runs; });
  const auto Doc = Picture(64, 48);
  TNewImgForm* W = F.Open(*Doc);
  // Shortcuts are matched in the active window, so the area is activated and the view given the
  // focus before the key.
  F.Area.activateWindow();
  W->ViewWidget().viewport()->setFocus();
  QTest::keyClick(W->ViewWidget().viewport(), Qt::Key_W, Qt::ControlModifier);
  // Exactly one run: with two owners of the key Qt would report it as ambiguous and trigger
  // neither.
  EXPECT_EQ(Runs, 1);
  const QList<QAction*> System = W->SubWindow()->systemMenu()->actions();
  const bool ClosesWithCtrlF4 = std::any_of(System.begin(), System.end(), [](const QAction* A) {
    // Compares the whole list of keys, so an entry with Ctrl+W beside Ctrl+F4 would not match.
    return A->shortcuts() == QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4)};
  });
  EXPECT_TRUE(ClosesWithCtrlF4);
}
