// Drawing selection shapes in the view's window with real presses, moves and keys.
#include <gtest/gtest.h>

#include <QMenu>

#include "../ViewFixtures.h"
#include "QtTestSupport.h"
#include "ViewInput.h"

namespace {

// Draws shapes by mouse and keyboard and checks the steps the view reports through OnSelection.
// GreyView makes the picture, TDrawWindow shows it and appends each call to Steps, and the tests
// compare either the whole list or its last entry. Reported rectangles are in viewport
// coordinates. Window grabs taken before and after a drawing show whether the temporary outline is
// gone again. Holding the button draws rectangles, lines and lassos, while MultiLine makes a
// polygon from separate clicks.
std::unique_ptr<TMyImage> GreyView(int W, int H) {
  auto V = std::make_unique<TMyImage>();
  V->Picture = TBitmap(W, H, pf24bit);
  V->Picture.FillColor(0x808080);
  V->Picture.Canvas().Brush.Color = 0x40A040;
  V->Picture.Canvas().FillRect(TRect(W / 2, 0, W, H / 2));
  V->PictureChanged();
  V->SelectionMode = smShape;
  return V;
}

// A 300 x 200 picture in its window (image at viewport (8, 8)), every
// OnSelection call written down.
struct TDrawWindow {
  // W must stay ahead of V and In, which are initialised from it.
  TImageViewWidget W;
  TMyImage& V;
  TViewInput In{W};
  std::vector<TSelStep> Steps;

  explicit TDrawWindow(int PW = 300, int PH = 200, QSize Size = QSize(360, 260))
      : W(GreyView(PW, PH)), V(static_cast<TMyImage&>(W.View())) {
    // The handler keeps this, so the object has to stay at one address while the view can call it.
    V.OnSelection = [this](TMyImage&, const TRect& R, TSelOption O) { Steps.push_back({R, O}); };
    W.resize(Size);
    W.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&W));
    QApplication::processEvents();
  }
  QImage Grab() { return W.viewport()->grab().toImage(); }
  // With no steps yet, an empty rectangle with soChanged comes back, so a comparison fails
  // normally instead of calling back() on an empty vector.
  TSelStep Last() const { return Steps.empty() ? TSelStep{TRect(), TSelOption::soChanged} : Steps.back(); }
};

}  // namespace

// Since a click reports nothing, soStart has to wait for the first move; it then carries the press
// point as an empty rectangle, ahead of the first soChanging.
TEST(ShapeDrawingWindow, AClickSendsNothingAndADragDrawsABandThatGoes) {
  TDrawWindow D;
  const QImage Before = D.Grab();
  D.In.Click(50, 50);
  EXPECT_TRUE(D.Steps.empty());
  D.In.Press(20, 30);
  D.In.Move(60, 70);
  D.In.Move(110, 90);
  const QImage During = D.Grab();
  SaveScreen(&D.W, "shape-drawing-rubber-band");
  int Changed = 0;
  // Row 30 is the band's top edge, 90 pixels long. Asking for more than 30 changed ones leaves
  // room for gaps in the line.
  for (int x = 20; x < 110; ++x) Changed += During.pixel(x, 30) != Before.pixel(x, 30);
  EXPECT_GT(Changed, 30);
  D.In.Release(110, 90);
  const std::vector<TSelStep> Expected = {{TRect(20, 30, 20, 30), TSelOption::soStart},
                                          {TRect(20, 30, 60, 70), TSelOption::soChanging},
                                          {TRect(20, 30, 110, 90), TSelOption::soChanging},
                                          {TRect(20, 30, 110, 90), TSelOption::soEnd}};
  EXPECT_EQ(D.Steps, Expected);
  QApplication::processEvents();
  EXPECT_EQ(D.Grab(), Before);
}

// The shorter side sets the square: offsets of 60 and 20 give 20 x 20. Dragging up and left by 60
// and 30 gives 30 x 30 that still touches the press point, with the corners put in order.
TEST(ShapeDrawingWindow, ShiftGivesASquareAndConstrainsLines) {
  TDrawWindow D;
  D.In.Press(100, 100, Qt::ShiftModifier);
  D.In.Move(160, 120, Qt::ShiftModifier);
  D.In.Release(160, 120, Qt::ShiftModifier);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(100, 100, 120, 120), TSelOption::soEnd}));
  // Shift pressed during the drag redraws at once.
  D.In.Press(100, 100);
  D.In.Move(40, 70);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(40, 70, 100, 100), TSelOption::soChanging}));
  QTest::keyPress(D.W.viewport(), Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(70, 70, 100, 100), TSelOption::soChanging}));
  QTest::keyRelease(D.W.viewport(), Qt::Key_Shift);
  D.In.Release(40, 70);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(40, 70, 100, 100), TSelOption::soEnd}));

  D.V.SelectionMode = smLine;
  D.V.SetLineShape(ssLine);
  D.In.Press(50, 50, Qt::ShiftModifier);
  D.In.Move(150, 110, Qt::ShiftModifier);
  D.In.Release(150, 110, Qt::ShiftModifier);
  // Offsets of 100 and 60 flatten to a horizontal line. The rectangle has no height, as it holds
  // the two end points.
  EXPECT_EQ(D.Last(), (TSelStep{TRect(50, 50, 150, 50), TSelOption::soEnd}));
  D.In.Press(50, 50, Qt::ShiftModifier);
  D.In.Move(150, 140, Qt::ShiftModifier);
  SaveScreen(&D.W, "shape-drawing-diagonal-line");
  D.In.Release(150, 140, Qt::ShiftModifier);
  // Offsets of 100 and 90 are close enough to become a diagonal, cut to the shorter one: 50 + 90 =
  // 140.
  EXPECT_EQ(D.Last(), (TSelStep{TRect(50, 50, 140, 140), TSelOption::soEnd}));
}

// One image pixel covers 16 screen pixels here. A drag of 15 stays below that and ends with
// soNoValid; a drag of 18 is cut to one whole pixel, 40 + 16 = 56.
TEST(ShapeDrawingWindow, AtZoom16ASmallShapeIsNotValid) {
  TDrawWindow D(20, 15, QSize(400, 320));
  D.V.SetZoom(16);
  QApplication::processEvents();
  D.In.Press(40, 40);
  D.In.Move(48, 48);
  D.In.Move(55, 55);
  D.In.Release(55, 55);
  EXPECT_EQ(D.Last().Option, TSelOption::soNoValid);
  D.In.Press(40, 40);
  D.In.Move(58, 58);
  D.In.Release(58, 58);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(40, 40, 56, 56), TSelOption::soEnd}));
}

TEST(ShapeDrawingWindow, APolygonClosesAndAnswersEnterDeleteAndEscape) {
  TDrawWindow D;
  D.V.SetSelShape(ssPolygon);
  D.V.MultiLine = true;
  const QImage Before = D.Grab();
  // Leaves three placed vertices and a fourth floating at (60, 150). It can be run again because
  // each ending below finishes the polygon; clearing Steps keeps the results apart.
  auto TwoSides = [&] {
    D.Steps.clear();
    D.In.Click(20, 20);
    D.In.Move(120, 20);
    D.In.Click(120, 20);
    D.In.Move(120, 120);
    D.In.Click(120, 120);
    D.In.Move(60, 150);
  };
  TwoSides();
  SaveScreen(&D.W, "shape-drawing-polygon");
  D.In.Move(23, 24);  // the polygon snaps shut near its first vertex
  D.In.Click(23, 24);
  // The click at (23, 24), 5 pixels from the first vertex, adds no point of its own. The largest
  // coordinate is 120, and the exclusive edge makes it 121.
  EXPECT_EQ(D.Last(), (TSelStep{TRect(20, 20, 121, 121), TSelOption::soEnd}));
  QApplication::processEvents();
  EXPECT_EQ(D.Grab(), Before);

  TwoSides();
  D.In.Key(Qt::Key_Return);  // the floating vertex becomes the last one
  EXPECT_EQ(D.Last(), (TSelStep{TRect(20, 20, 121, 151), TSelOption::soEnd}));

  TwoSides();
  D.In.Key(Qt::Key_Delete);
  // Delete takes back the last placed vertex, (120, 120), and the drawing goes on; Escape then
  // drops it altogether.
  EXPECT_EQ(D.V.Outline.Placed, (TShapePointArray{{20, 20}, {120, 20}}));
  EXPECT_TRUE(D.V.IsDrawing());
  D.In.Key(Qt::Key_Escape);
  EXPECT_EQ(D.Last().Option, TSelOption::soNoValid);
  EXPECT_FALSE(D.V.IsDrawing());
  QApplication::processEvents();
  EXPECT_EQ(D.Grab(), Before);
}

// The right click that ends the polygon would also ask for the popup menu. That one request is
// swallowed, and the next right click at the same point opens the menu as usual.
TEST(ShapeDrawingWindow, ARightClickEndingAPolygonKeepsTheNextContextMenuClosed) {
  TDrawWindow D;
  QMenu Menu;
  Menu.addAction(QStringLiteral("Copier"));
  D.W.SetPopupMenu(&Menu);
  D.V.SetSelShape(ssPolygon);
  D.V.MultiLine = true;
  D.In.Click(20, 20);
  D.In.Move(120, 20);
  D.In.Click(120, 20);
  D.In.Move(120, 120);
  D.In.Click(120, 120, Qt::RightButton);
  EXPECT_EQ(D.Last().Option, TSelOption::soEnd);
  EXPECT_FALSE(Menu.isVisible());
  D.In.Click(120, 120, Qt::RightButton);
  EXPECT_TRUE(Menu.isVisible());
  Menu.hide();
}

// Distance is measured from the last kept point, not the last move: (22, 20) is 2 away and
// dropped, yet (23, 20) is kept at 3. The final (41, 89) is dropped as well, so the bounds end at
// 80 + 1 and 90 + 1.
TEST(ShapeDrawingWindow, TheLassoDropsPointsCloserThanThreePixels) {
  TDrawWindow D;
  D.V.SetSelShape(ssPolygon);
  D.In.Press(20, 20);
  for (QPoint P : {QPoint(21, 21), QPoint(22, 20), QPoint(23, 20), QPoint(24, 22), QPoint(60, 20), QPoint(80, 60),
                   QPoint(40, 90), QPoint(41, 89)})
    D.In.Move(P.x(), P.y());
  EXPECT_EQ(D.V.Outline.Placed, (TShapePointArray{{20, 20}, {23, 20}, {60, 20}, {80, 60}, {40, 90}}));
  SaveScreen(&D.W, "shape-drawing-lasso");
  D.In.Release(41, 89);
  EXPECT_EQ(D.Last(), (TSelStep{TRect(20, 20, 81, 91), TSelOption::soEnd}));
}
