// The layers palette in its image window: rows and frames, thumbnails, drags,
// the layer menu and the stack edits through the palette.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "ImageWindowFixtures.h"
#include "document/TextData.h"
#include "document/EditContext.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "platform/Clock.h"
#include "widgets/PrevNextButton.h"

using namespace imgwin_test;

namespace {

// 39423 is 0x0099FF, and TColor keeps red in the low byte: red 255, green 153, blue 0.
constexpr TColor DragOrange = 39423;

// Grabs the widget anew at each call, so the colour is that of the moment of the call.
TColor GrabAt(QWidget& W, int X, int Y) {
  const QColor C = W.grab().toImage().pixelColor(X, Y);
  return RGB(C.red(), C.green(), C.blue());
}

// Background, then Count - 1 layers of 40 x 30 at steps of 20.
std::unique_ptr<TMyImageLayered> Stack(int Count, int W = 300, int H = 200) {
  auto D = Picture(W, H, 0xE0E0E0);
  const TColor Colours[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clMaroon, clNavy};
  // Layer i is named "L" plus i and sits at (20 * i, 10 * i), so L3 is at (60, 30). A Count of 1
  // leaves the background alone.
  for (int i = 1; i < Count; ++i)
    D->AddBitmapLayer(Solid(40, 30, Colours[i % 8]), nullptr, "L" + std::to_string(i), 100,
                      TPoint(20 * i, 10 * i));
  return D;
}

// Aims at the middle of the thumbnail area, below the margin and a one-pixel frame. With a margin
// of 4 and a list height of 55 that is Top + 4 + 1 + 27.
QPoint RowCentre(TLayerNavigatorWidget& P, int Index) {
  const TRect R = P.RowRect(Index);
  return QPoint((R.Left + R.Right) / 2, R.Top + P.Margin + 1 + P.ThumbListHeight() / 2);
}

// The drag takes two moves, a short one away from the press point and then one to the target. From
// and the row under To both have to be visible, since the points are plain widget coordinates.
void DragRow(TLayerNavigatorWidget& P, int From, QPoint To) {
  const QPoint A = RowCentre(P, From);
  QTest::mousePress(&P, Qt::LeftButton, {}, A);
  QTest::mouseMove(&P, A + QPoint(0, 5));
  QTest::mouseMove(&P, To);
  QTest::mouseRelease(&P, Qt::LeftButton, {}, To);
}

// Time stands still until a test changes Now, so waits can be checked to the millisecond.
class TManualClock : public TClock {
 public:
  uint64_t Now = 1000000;
  uint64_t Milliseconds() override { return Now; }
};

}  // namespace

TEST(LayersPalette, ActiveFrameOnlyWithTwoLayersOrMore) {
  TImageWindowFixture F;
  const auto One = Stack(1);
  TNewImgForm& W = *F.Open(*One);
  TLayerNavigatorWidget& P = W.NavigatorWidget();
  QApplication::processEvents();
  const TRect R = P.RowRect(0);
  // The thumbnail begins at Margin + 1, so this point is two pixels to its left, where the frame
  // of an active row is drawn.
  const int FX = R.Left + P.Margin + 1 - 2, FY = R.Top + P.Margin + 1 + 10;
  EXPECT_NE(GrabAt(P, FX, FY), DragOrange);
  P.Navigator.AddBitmapLayer(Solid(10, 10, clRed), nullptr, "deux", 100, TPoint());
  QApplication::processEvents();
  // Row positions are read again after the insertion: higher layers are shown higher up, so the
  // new row pushes the background row down.
  const TRect R1 = P.RowRect(1);
  EXPECT_EQ(GrabAt(P, R1.Left + P.Margin + 1 - 2, R1.Top + P.Margin + 1 + 10), DragOrange);
  EXPECT_NE(GrabAt(P, FX + 0, P.RowRect(0).Top + P.Margin + 1 + 10), DragOrange);
}

TEST(LayersPalette, AnAddedLayerLandsAboveTheActiveOne) {
  TImageWindowFixture F;
  const auto Doc = Stack(5);
  TNewImgForm& W = *F.Open(*Doc);
  TLayerNavigator& N = W.Navigator();
  // The index was set on the image directly, so the navigator has to be told before it inserts
  // relative to the active layer.
  W.Image().SetActiveIndex(2);
  N.SyncActiveLayer();
  const std::string Above = W.Image().Layers.GetItem(3).Name;
  // With layer 2 active the new layer gets index 3, and the layer that was at 3 goes to 4.
  EXPECT_EQ(N.AddBitmapLayer(Solid(8, 8, clBlack), nullptr, "nouveau", 100, TPoint()), 3);
  EXPECT_EQ(W.Image().Layers.GetItem(3).Name, "nouveau");
  EXPECT_EQ(W.Image().Layers.GetItem(4).Name, Above);
  EXPECT_EQ(W.Image().ActiveIndex, 3);
  EXPECT_EQ(W.NavigatorWidget().Thumbnails().size(), 6u);
  // The thumbnails moved with the layers: the new one shows its black square at the canvas's top-left.
  const TBitmap& T = W.NavigatorWidget().Thumbnails()[3];
  const TBitmap& Old = W.NavigatorWidget().Thumbnails()[4];
  // The picture's thumbnail is centred in a larger bitmap, so half of the spare space on each axis
  // leads to the canvas's top-left corner.
  const int X = (T.Width() - W.NavigatorWidget().ThumbWidth()) / 2, Y = (T.Height() - W.NavigatorWidget().ThumbHeight()) / 2;
  EXPECT_EQ(T.GetPixel(X, Y), clBlack);
  EXPECT_NE(Old.GetPixel(X, Y), clBlack);
}

TEST(LayersPalette, DraggingMovesALayerAndRecordsTheOldIndex) {
  TImageWindowFixture F;
  const auto Doc = Stack(4);
  TNewImgForm& W = *F.Open(*Doc);
  TLayerNavigatorWidget& P = W.NavigatorWidget();
  QApplication::processEvents();
  // Later steps press and drop on row 3, which works only if it is on screen.
  ASSERT_GE(P.LastVisibleRow(), 3);
  // Halfway: the drop marker above the target's thumbnail, moving up.
  const QPoint A = RowCentre(P, 1);
  // Done step by step and not through DragRow, so that the state can be looked at before the
  // button is released.
  QTest::mousePress(&P, Qt::LeftButton, {}, A);
  QTest::mouseMove(&P, A + QPoint(0, -5));
  QTest::mouseMove(&P, RowCentre(P, 3));
  EXPECT_EQ(P.DragState(), 2);
  EXPECT_EQ(P.DragFrom(), 1);
  EXPECT_EQ(P.DragTo(), 3);
  const TRect Target = P.RowRect(3);
  EXPECT_EQ(GrabAt(P, (Target.Left + Target.Right) / 2, Target.Top + P.Margin - 2), DragOrange);
  SaveScreen(&P, "layers-palette-dragging");
  QTest::mouseRelease(&P, Qt::LeftButton, {}, RowCentre(P, 3));
  // Takes the first drag back so that the second starts from the original order.
  UndoStep(*CurrentImageWindowHost().EditContext(W));
  ASSERT_EQ(W.Image().Layers.GetItem(1).Name, "L1");
  // Cleared so that the count below covers the second drag alone.
  W.UndoList().Clear();
  DragRow(P, 1, RowCentre(P, 3));
  // L1 goes from 1 to 3, and L2 and L3 each move down one place to fill the gap. The moved layer
  // stays active at its new index.
  EXPECT_EQ(W.Image().Layers.GetItem(3).Name, "L1");
  EXPECT_EQ(W.Image().ActiveIndex, 3);
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetItem(0)->Name, "Déplacer calque");
  UndoStep(*CurrentImageWindowHost().EditContext(W));
  EXPECT_EQ(W.Image().Layers.GetItem(1).Name, "L1");

  // Dropping on the background row moves nothing and records nothing.
  W.UndoList().Clear();
  // The background has to stay at index 0, so row 0 is no place to drop on.
  DragRow(P, 2, RowCentre(P, 0));
  EXPECT_EQ(W.Image().Layers.GetItem(2).Name, "L2");
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  // The background itself is never dragged.
  QTest::mousePress(&P, Qt::LeftButton, {}, RowCentre(P, 0));
  QTest::mouseMove(&P, RowCentre(P, 0) + QPoint(0, -20));
  EXPECT_EQ(P.DragState(), 0);
  QTest::mouseRelease(&P, Qt::LeftButton, {}, RowCentre(P, 0) + QPoint(0, -20));
}

TEST(LayersPalette, DraggingIsRefusedWithFewerThanThreeLayers) {
  TImageWindowFixture F;
  // One layer above the background has no other place to go.
  const auto Doc = Stack(2);
  TNewImgForm& W = *F.Open(*Doc);
  TLayerNavigatorWidget& P = W.NavigatorWidget();
  QApplication::processEvents();
  const QPoint A = RowCentre(P, 1);
  QTest::mousePress(&P, Qt::LeftButton, {}, A);
  // 30 pixels is well past the 5 that begin a drag in the other tests, so the distance is not what
  // holds it back.
  QTest::mouseMove(&P, A + QPoint(0, 30));
  EXPECT_EQ(P.DragState(), 0);
  QTest::mouseRelease(&P, Qt::LeftButton, {}, A + QPoint(0, 30));
  EXPECT_EQ(W.Image().Layers.GetItem(1).Name, "L1");
  // A click still selects.
  QTest::mouseClick(&P, Qt::LeftButton, {}, RowCentre(P, 0));
  EXPECT_EQ(W.Image().ActiveIndex, 0);
}

TEST(LayersPalette, ThumbnailSizes) {
  TImageWindowFixture F;
  // The thumbnail may use 68 x 49 of the 74 x 55 list. Scale is picture pixels per thumbnail
  // pixel, taken from the tighter direction: for 1000 x 100, 999 / 68 is about 14.7 against 99 /
  // 49, about 2, and 100 / 14.7 rounds to a height of 7. A picture that fits keeps a scale of 1,
  // and a side does not drop below one pixel, as the 1 x 1000 case shows.
  struct TCase {
    int W, H;
    int ThumbW, ThumbH;
    double Scale;
  };
  // A palette of 88 pixels (80 + Margin 4 + 4): list 74 x 55.
  const TCase Cases[] = {
      {1, 1000, 1, 49, 999.0 / 49},
      {30, 20, 30, 20, 1.0},
      {1000, 100, 68, 7, 999.0 / 68},
      {1000, 1000, 49, 49, 999.0 / 49},
  };
  for (const TCase& C : Cases) {
    const auto Doc = Picture(C.W, C.H);
    TNewImgForm& W = *F.Open(*Doc);
    TLayerNavigatorWidget& P = W.NavigatorWidget();
    QApplication::processEvents();
    EXPECT_EQ(P.ThumbListWidth(), 74);
    EXPECT_EQ(P.ThumbListHeight(), 55);
    EXPECT_EQ(P.ThumbWidth(), C.ThumbW) << C.W << "x" << C.H;
    EXPECT_EQ(P.ThumbHeight(), C.ThumbH) << C.W << "x" << C.H;
    EXPECT_DOUBLE_EQ(P.Scale(), C.Scale) << C.W << "x" << C.H;
    // Deleting the sub-window also deletes W and its palette, so neither may be used after this.
    delete W.SubWindow();
  }
}

TEST(LayersPalette, TheLayerMenuDoesNotReopenWithinAThirdOfASecond) {
  // The area is too low for eight rows, which makes the list and scroll buttons appear.
  TImageWindowFixture F(600, 300);
  TManualClock Clock;
  // Installed before the window is opened. It is declared after Clock, so it is gone before the
  // clock is.
  TScopedClock Install(&Clock);
  const auto Doc = Stack(8);
  TNewImgForm& W = *F.Open(*Doc);
  TLayerNavigatorWidget& P = W.NavigatorWidget();
  // Layer 7 is the topmost, so scrolling to it puts the list at its start. Scroll positions count
  // rows from the top, while layer indexes count from the bottom.
  W.Image().SetActiveIndex(7);
  W.Navigator().SyncActiveLayer();
  P.ScrollToActive();
  QApplication::processEvents();
  ASSERT_TRUE(P.ListButton()->isVisible());
  // The scroll buttons: down is available at the top, up is not.
  EXPECT_EQ(P.FirstVisible(), 0);
  EXPECT_FALSE(P.ScrollUpButton()->isEnabled());
  ASSERT_TRUE(P.ScrollDownButton()->isEnabled());
  TMyUpDown* Down = P.ScrollDownButton()->UpDown();
  QTest::mouseClick(Down, Qt::LeftButton, {}, QPoint(Down->width() / 2, Down->height() / 2));
  // One click scrolls by one row.
  EXPECT_EQ(P.FirstVisible(), 1);
  EXPECT_TRUE(P.ScrollUpButton()->isEnabled());
  P.ScrollToActive();
  EXPECT_EQ(P.FirstVisible(), 0);
  auto Click = [&] {
    TMyUpDown* B = P.ListButton()->UpDown();
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(B->width() / 2, B->height() / 2));
  };
  Click();
  QMenu* Menu = P.LayerMenu();
  ASSERT_NE(Menu, nullptr);
  const QList<QAction*> Items = Menu->actions();
  // Seven layers from the top down, a separator and the background.
  ASSERT_EQ(Items.size(), 9);
  EXPECT_EQ(Items[0]->text().toStdString(), "7. L7");
  EXPECT_TRUE(Items[7]->isSeparator());
  EXPECT_EQ(Items[8]->text().toStdString(), "Fond");
  EXPECT_EQ(Menu->defaultAction(), Items[0]);
  SaveScreen(Menu, "layers-palette-menu");
  Menu->hide();
  // Lets the palette take note of the closed menu; LayerMenu() is null from then on.
  QApplication::processEvents();
  EXPECT_EQ(P.LayerMenu(), nullptr);
  // The clock has not moved since the menu closed, so this click comes 299 ms later and is
  // swallowed.
  Clock.Now += 299;
  Click();
  EXPECT_EQ(P.LayerMenu(), nullptr);
  // Exactly 300 ms is enough. The refused click did not restart the wait, else one more
  // millisecond would not do.
  Clock.Now += 1;
  Click();
  ASSERT_NE(P.LayerMenu(), nullptr);
  // Choosing an item makes its layer active and scrolls to it.
  P.LayerMenu()->actions()[8]->trigger();
  EXPECT_EQ(W.Image().ActiveIndex, 0);
  // The background is the last of eight rows, so its position from the top is 7.
  EXPECT_EQ(P.LastVisibleRow(), 7);
  P.LayerMenu()->hide();
}

TEST(LayersPalette, MergeDownThroughThePalette) {
  TImageWindowFixture F;
  const auto Doc = Stack(3);
  TNewImgForm& W = *F.Open(*Doc);
  // Layer 2 goes into layer 1, and the merged layer becomes the active one.
  W.Navigator().MergeDown(2);
  EXPECT_EQ(W.Image().Layers.GetCount(), 2);
  EXPECT_EQ(W.Image().ActiveIndex, 1);
  EXPECT_EQ(W.NavigatorWidget().Thumbnails().size(), 2u);
  // The background refuses.
  W.Navigator().MergeDown(0);
  // There is nothing below layer 0 to merge into, so the count stays as it was.
  EXPECT_EQ(W.Image().Layers.GetCount(), 2);
}

TEST(LayersPalette, FiveLayerWindowGrabs) {
  struct TStyle {
    bool Advanced;
    int ThumbSize;
    const char* Name;
  };
  // The size -1 gives a palette of names without thumbnails.
  for (TStyle Style : {TStyle{false, 80, "plain"}, TStyle{true, 80, "advanced"}, TStyle{false, -1, "names"}}) {
    const bool Advanced = Style.Advanced;
    TImageWindowFixture F(760, 560);
    // The settings are in place before Open, because the new window takes its style from them.
    F.Main.S.AdvancedStyle = Advanced;
    F.Main.S.ThumbSize = Style.ThumbSize;
    F.Main.S.BorderShadow = true;
    F.Main.S.LayerNumber = true;
    TMyImageLayered Doc;
    TBitmap Back = Solid(320, 240, 0xF0E8D8);
    // Squares of 40 pixels: the one at (0, 0) keeps the base colour and its right-hand neighbour
    // gets the darker one.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if ((x / 40 + y / 40) % 2) Back.SetPixel(x, y, 0xD8C8A8);
    Doc.NewFromBitmap(Back, nullptr, "Fond");
    // A masked red disc.
    TBitmap Mask = Solid(120, 120, clWhite);
    // In a mask, black shows the layer and white hides it, so the black disc of radius 55 round
    // (60, 60) is what remains of the red square.
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x)
        if ((x - 60) * (x - 60) + (y - 60) * (y - 60) < 55 * 55) Mask.SetPixel(x, y, clBlack);
    Doc.AddBitmapLayer(Solid(120, 120, clRed), &Mask, "Disque", 100, TPoint(30, 40));
    // A hidden green band.
    Doc.AddBitmapLayer(Solid(300, 40, clGreen), nullptr, "Bande", 100, TPoint(10, 180));
    // An added layer becomes the active one, so GetActiveLayer() reaches the layer just made.
    Doc.GetActiveLayer()->Visible = false;
    // A half-transparent blue square with a gradient mask, locked.
    TBitmap Fade = Solid(100, 100, clBlack);
    // The grey runs from 0 at the left edge to 198 at the right, so the square fades out to the
    // right on top of its opacity of 70.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) Fade.SetPixel(x, y, RGB(x * 2, x * 2, x * 2));
    Doc.AddBitmapLayer(Solid(100, 100, clBlue), &Fade, "Carré", 70, TPoint(190, 60));
    Doc.GetActiveLayer()->Locked = true;
    // A text layer with its picture.
    Doc.AddTextLayer(std::make_unique<TTextData>(), "Texte");
    // The text data is left at its defaults, so the layer's picture and mask are filled in by
    // hand.
    TLayerItem& Text = *Doc.GetActiveLayer();
    Text.Image = Solid(140, 24, 0x202020);
    Text.Mask = Solid(140, 24, clWhite);
    // Stripes six pixels wide stand in for letters, in rows 4 to 19.
    for (int y = 4; y < 20; ++y)
      for (int x = 2; x < 138; ++x)
        if ((x / 6) % 2 == 0) Text.Mask.SetPixel(x, y, clBlack);
    Text.Position = TPoint(150, 10);
    Text.Opacity = 100;
    TNewImgForm& W = *F.Open(Doc, false, "/tmp/cinq calques.qdi");
    // Makes the disc's row the active one; without this the text layer, added last, would carry
    // the frame.
    W.Image().SetActiveIndex(1);
    W.Navigator().SyncActiveLayer();
    QApplication::processEvents();
    SaveScreen(W.SubWindow(), QString("image-window-five-layers-") + Style.Name);
    SaveScreen(&W.NavigatorWidget(), QString("layers-palette-five-layers-") + Style.Name);
    EXPECT_EQ(W.NavigatorWidget().Thumbnails().size(), 5u);
    // The window is as tall as the palette's five rows: no scroll buttons.
    EXPECT_FALSE(W.NavigatorWidget().ListButton()->isVisible());
    EXPECT_GE(W.NavigatorWidget().height(), W.NavigatorWidget().GetContentHeight());
    EXPECT_EQ(W.Image().ActiveIndex, 1);
  }
}
