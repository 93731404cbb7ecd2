// The brush tools tried as a new user would: real clicks on the palette and
// real drags on the offscreen image window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "QtTestSupport.h"
#include "ToolFixtures.h"
#include "formats/png/PngUtils.h"
#include "tools/stroke/BrushList.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

// Gives the viewport point that shows an image point, so strokes can be written in image
// coordinates whatever place the window gives the picture.
QPoint PictureAt(TNewImgForm& W, int X, int Y) {
  const TPoint P = W.Image().ImageToScreenPoint(TPoint(X, Y));
  return QPoint(P.X, P.Y);
}

// Each move is computed from From rather than from the previous point, so rounding does not add up
// and the last move, I == Steps, lands exactly on To. From x 20 to 200 in 8 steps, move 4 is at 20
// + 180 * 4 / 8 = 110.
void Drag(QWidget* VP, QPoint From, QPoint To, int Steps = 8) {
  QTest::mousePress(VP, Qt::LeftButton, {}, From);
  for (int I = 1; I <= Steps; ++I) QTest::mouseMove(VP, From + (To - From) * I / Steps);
  QTest::mouseRelease(VP, Qt::LeftButton, {}, To);
}

// Finds the button through its default action, so a test can click the widget itself instead of
// triggering the action. Gives nullptr when no button carries the action.
QToolButton* ButtonOf(TOutilsForm& P, QAction* A) {
  for (QToolButton* B : P.findChildren<QToolButton*>())
    if (B->defaultAction() == A) return B;
  return nullptr;
}

// The darkest blue byte along row Y from X0 to X1.
int Darkest(const TBitmap& B, int Y, int X0, int X1) {
  // An empty range, X0 above X1, leaves the starting value and so reads as white.
  int D = 255;
  for (int X = X0; X <= X1; ++X) D = std::min<int>(D, B.ScanLine(Y)[3 * X]);
  return D;
}

}  // namespace

TEST(BrushToolsUi, AStrokeWithEachTipAndWithALoadedStrip) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  QTemporaryDir Brushes;
  // The folder is redirected before the brush menu is first opened, so the strip saved below is
  // the one offered. The temporary folder must outlive the clicks on that menu.
  P.BrushesFolder = Brushes.path().toStdString();
  const auto Doc = Picture(420, 500, clWhite);
  TNewImgForm& W = *F.Open(*Doc);
  P.UpdateToolAvailability();
  QWidget* VP = W.ViewWidget().viewport();
  // A reference, not a copy: the checks below read what the later strokes painted.
  const TBitmap& Layer = W.Image().GetActiveLayer()->Image;

  F.Click(P.BtnPinceau1);
  ASSERT_TRUE(P.BtnPinceau1->isChecked());
  P.SERBrush->SetValue(6);
  for (int I = 0; I < 12; ++I) {
    QToolButton* Tip = ButtonOf(P, P.TlbDessin->actions()[I]);
    ASSERT_NE(Tip, nullptr);
    QTest::mouseClick(Tip, Qt::LeftButton);
    ASSERT_TRUE(P.TlbDessin->actions()[I]->isChecked());
    // The strokes start at rows 20, 50, up to 350 and drop 10 rows each. The widest tip, 15
    // pixels, reaches 7 rows beyond its path, so one stroke ends at Y + 17 and the next begins no
    // higher than Y + 23.
    const int Y = 20 + 30 * I;
    Drag(VP, PictureAt(W, 20, Y), PictureAt(W, 200, Y + 10));
    // Painted all along, black (the softened diagonal nearly) where the tip is full.
    EXPECT_LE(Darkest(Layer, Y, 15, 25), 4) << I;
    // Column 110 is half way from 20 to 200, where the path has dropped 5 of its 10 rows.
    EXPECT_LT(Darkest(Layer, Y + 5, 105, 115), 128) << I;
    EXPECT_LE(Darkest(Layer, Y + 10, 195, 205), 4) << I;
  }
  EXPECT_EQ(W.UndoList().GetCount(), 12);

  // A strip of three tips in the Brushes folder, chosen from the menu.
  TBitmap Strip = Solid(150, 50, clWhite);
  // The strip holds three cells of 50 by 50: a square, a disc and an upright bar. The bar runs
  // from row 2 to 48, and its larger side, 46, becomes the text of the third list item.
  Strip.Canvas().Brush.Color = clBlack;
  Strip.Canvas().FillRect(TRect(5, 5, 45, 45));
  Strip.Canvas().Ellipse(55, 5, 95, 45);
  Strip.Canvas().FillRect(TRect(120, 2, 130, 48));
  SavePngFromBitmap(P.BrushesFolder + "/Formes.png", Strip, "", 0, 6, 0, 96);
  F.Click(P.BtnPinceau2);
  ASSERT_EQ(P.NbkOptions->currentWidget()->objectName().toStdString(), "pgDessin2");
  P.ResetBrushes();
  QTest::mouseClick(P.TBBrushOpen, Qt::LeftButton);
  ASSERT_TRUE(P.PopFileBrush->isVisible());
  {
    // The palette and its dropped menu as the screen shows them together.
    const QRect Pal(P.mapToGlobal(QPoint(0, 0)), P.size());
    const QRect Menu(P.PopFileBrush->mapToGlobal(QPoint(0, 0)), P.PopFileBrush->size());
    const QRect All = Pal.united(Menu);
    QPixmap Shot(All.size());
    Shot.fill(Qt::darkGray);
    QPainter Paint(&Shot);
    // Both grabs are shifted by the corner of the united rectangle, because a menu may open to the
    // left of or above the palette.
    Paint.drawPixmap(Pal.topLeft() - All.topLeft(), P.grab());
    Paint.drawPixmap(Menu.topLeft() - All.topLeft(), P.PopFileBrush->grab());
    Paint.end();
    QLabel Together;
    Together.setPixmap(Shot);
    Together.resize(Shot.size());
    SaveScreen(&Together, "brush_page_menu_open");
  }
  // The strip is expected as the last action, under its file name without the extension.
  QAction* Formes = P.PopFileBrush->actions().back();
  ASSERT_EQ(Formes->text().toStdString(), "Formes");
  // A click on the item, unlike a call to trigger, also has to close the menu, which the next
  // check relies on.
  QTest::mouseClick(P.PopFileBrush, Qt::LeftButton, {}, P.PopFileBrush->actionGeometry(Formes).center());
  EXPECT_FALSE(P.PopFileBrush->isVisible());
  ASSERT_EQ(P.CBBrush->count(), 3);
  EXPECT_EQ(P.LoadedBrushSet(), "Formes");
  EXPECT_EQ(P.CBBrush->itemText(2).toStdString(), "46");
  P.CBBrush->setCurrentIndex(2);
  Drag(VP, PictureAt(W, 300, 40), PictureAt(W, 300, 460));
  EXPECT_EQ(Darkest(Layer, 250, 290, 310), 0);
  EXPECT_EQ(Darkest(Layer, 250, 280, 290), 255);  // the bar is 10 wide
  P.CBBrush->setCurrentIndex(1);
  QTest::mouseClick(P.TBSymVert, Qt::LeftButton);
  Drag(VP, PictureAt(W, 360, 40), PictureAt(W, 390, 460));
  // The path from (360, 40) to (390, 460) crosses row 250 at column 375, inside the columns
  // searched.
  EXPECT_EQ(Darkest(Layer, 250, 360, 390), 0);
  P.CBBrush->showPopup();
  QApplication::processEvents();
  SaveScreen(P.CBBrush->view()->window(), "brush_list_dropped");
  P.CBBrush->hidePopup();
  SaveScreen(&P, "brush_page");
  SaveScreen(&W, "brush_tips_strokes");
}
