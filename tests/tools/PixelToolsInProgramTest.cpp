// The pixel tools in the real main window: a line drag, a drawn shape
// stroked and filled, the wand with Ctrl, and a photograph retouched as a
// new user would (clone stamp from a second window, finger, artistic brush).
#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "ToolFixtures.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "shell/ActiveEditContext.h"
#include "tools/PixelTools.h"
#include "tools/ToolPalette.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

// Helpers over the main window fixture. Strokes go in as Qt mouse events on the view's viewport,
// so they pass through the same event handling as a user's, and results are read back from the
// layer's bitmap.
struct PixelToolsInProgram : TMainFormFixture {
  std::string Picture(int W, int H, const QString& Name = "picture.png") {
    const QString File = root.path() + "/" + Name;
    QImage Image(W, H, QImage::Format_RGB888);
    // Blue is 128 in every pixel, so neither 0x0000FF nor 0x00FF00, the two colours painted below,
    // can be there before a tool puts it there.
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) Image.setPixelColor(X, Y, QColor(X * 2 % 250, Y * 3 % 250, 128));
    Image.save(File);
    return File.toStdString();
  }
  // Null when no subwindow is active or when it holds something other than an image window, so
  // each caller asserts the result before using it.
  static TNewImgForm* Active(TMainForm& F) {
    QMdiSubWindow* S = F.MdiArea()->activeSubWindow();
    return S ? qobject_cast<TNewImgForm*>(S->widget()) : nullptr;
  }
  // Mouse events need viewport positions. The image does the conversion, so the tests can speak in
  // picture points whatever the zoom.
  static QPoint At(TNewImgForm* W, int X, int Y) {
    const TPoint S = W->Image().ImageToScreenPoint(TPoint(X, Y));
    return QPoint(S.X, S.Y);
  }
  // Points must hold at least one entry, since the first and last are read unconditionally. With a
  // single point this is a press and a release in place.
  static void Drag(TNewImgForm* W, std::vector<QPoint> Points, Qt::MouseButton B = Qt::LeftButton,
                   Qt::KeyboardModifiers K = {}) {
    QWidget* VP = W->ViewWidget().viewport();
    QTest::mousePress(VP, B, K, Points[0]);
    for (size_t I = 1; I < Points.size(); ++I) QTest::mouseMove(VP, Points[I]);
    QTest::mouseRelease(VP, B, K, Points.back());
  }
  static TColor Px(const TBitmap& B, int X, int Y) {
    // Pixels are three bytes, blue first, while TColor keeps red in the low byte: a pure red pixel
    // reads as 0x0000FF.
    const uint8_t* P = B.ScanLine(Y) + 3 * X;
    return TColor(P[2] | (P[1] << 8) | (P[0] << 16));
  }
};

}  // namespace

TEST_F(PixelToolsInProgram, ALineDragDrawsTheLineAndADrawnRectangleIsFilledAndOutlined) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.OpenImage(Picture(160, 120), true, true));
  TNewImgForm* W = Active(F);
  ASSERT_NE(W, nullptr);
  // The flag picks the palette colour: false is the foreground, which draws lines and outlines,
  // true the background, which fills shapes.
  P.SetPaletteColor(0x0000FF, false);
  P.SetPaletteColor(0x00FF00, true);
  P.SELineWidth->SetValue(3);
  // Without smoothing the line's pixels are the pure pen colour, so the equality checks below can
  // be exact.
  P.CBLisserLigne->SetChecked(false);
  P.SelectTool(ToolLigne);
  Drag(W, {At(W, 20, 100), At(W, 80, 100), At(W, 140, 100)});
  // A reference to the live layer bitmap, not a copy: the checks after the rectangle read the new
  // pixels through it as well.
  const TBitmap& L = W->Image().GetActiveLayer()->Image;
  for (int X = 20; X <= 140; X += 20) EXPECT_EQ(Px(L, X, 100), TColor(0x0000FF)) << X;
  // Ten rows above a line three pixels wide, so this fails if the stroke spreads or fills too far.
  EXPECT_NE(Px(L, 80, 90), TColor(0x0000FF));
  ASSERT_EQ(W->UndoList().GetCount(), 1);
  SaveScreen(&F, "PixelTools_LineDrag");

  P.SelectTool(ToolSelection);
  // With either box in force the selection tool's drag paints its shape. The assertion below makes
  // sure of that mode before the drag, as otherwise a plain selection would come out.
  P.CBContour->SetChecked(true);
  P.CBRemplir->SetChecked(true);
  ASSERT_TRUE(P.IsShapeStrokeActive());
  // The corners are (30, 20) and (90, 60), which puts (60, 40) at the centre, (30, 40) on the left
  // edge and (20, 40) ten pixels outside.
  Drag(W, {At(W, 30, 20), At(W, 60, 40), At(W, 90, 60)});
  EXPECT_EQ(Px(L, 60, 40), TColor(0x00FF00));
  EXPECT_EQ(Px(L, 30, 40), TColor(0x0000FF));
  EXPECT_NE(Px(L, 20, 40), TColor(0x0000FF));
  // The shape was drawn, not kept as a selection.
  EXPECT_FALSE(W->Selection().Visible());
  // Fill and outline together make one undo step, the second after the line.
  ASSERT_EQ(W->UndoList().GetCount(), 2);
  EXPECT_EQ(W->UndoList().Names().back(), "Contour/Remplir");
  SaveScreen(&F, "PixelTools_ShapeFilledAndOutlined");
  P.CBContour->SetChecked(false);
  P.CBRemplir->SetChecked(false);
}

TEST_F(PixelToolsInProgram, TheWandAddsWithCtrlHeldOverTheShownSelection) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  const QString File = root.path() + "/squares.png";
  QImage Image(120, 80, QImage::Format_RGB888);
  Image.fill(Qt::white);
  // Two separate squares of 20 pixels, covering (10..29, 10..29) and (80..99, 50..69).
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 20; ++X) {
      Image.setPixelColor(10 + X, 10 + Y, Qt::red);
      Image.setPixelColor(80 + X, 50 + Y, Qt::red);
    }
  Image.save(File);
  ASSERT_TRUE(F.OpenImage(File.toStdString(), true, true));
  TNewImgForm* W = Active(F);
  ASSERT_NE(W, nullptr);
  // Tolerance zero with the colour option off keeps the first click to the touching square.
  // Otherwise the far one could already be selected and Ctrl would prove nothing.
  P.EdiMagicTolerance->SetValue(0);
  P.CBMagicCouleur->SetChecked(false);
  P.SelectTool(ToolMagic);
  QWidget* VP = W->ViewWidget().viewport();
  QTest::mouseClick(VP, Qt::LeftButton, {}, At(W, 15, 15));
  ASSERT_TRUE(W->Selection().Visible());
  EXPECT_EQ(P.DownButton(), P.BtnMagic);
  // The right and bottom bounds are exclusive: pixels 10 to 29 give 10 and 30.
  EXPECT_EQ(W->Selection().SelectionRect(), TRect(10, 10, 30, 30));
  W->ViewWidget().setFocus();
  // The modifier counts with the pointer over the picture.
  QCursor::setPos(VP->mapToGlobal(At(W, 85, 55)));
  // The key is pressed as an event of its own, besides the modifier passed with the click, because
  // the status text has to show the adding mode before any click.
  QTest::keyPress(VP, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(F.StatusPanel(0)->text().endsWith(" (+)")) << F.StatusPanel(0)->text().toStdString();
  QTest::mouseClick(VP, Qt::LeftButton, Qt::ControlModifier, At(W, 85, 55));
  QTest::keyRelease(VP, Qt::Key_Control, {});
  // The bounds of both squares together: left and top from the first, right 100 and bottom 70 from
  // the second.
  EXPECT_EQ(W->Selection().SelectionRect(), TRect(10, 10, 100, 70));
  // The wand changes only the selection, so it leaves no undo step.
  EXPECT_EQ(W->UndoList().GetCount(), 0);
  SaveScreen(&F, "PixelTools_WandAdded");
}

// A person opens a photograph twice, picks a clone origin with Ctrl in the
// first window, paints with the clone stamp in the second, then smudges with
// the finger and dabs with the artistic brush.
TEST_F(PixelToolsInProgram, APhotographRetouchedWithCloneFingerAndArtisticBrush) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/orientation/landscape_1.jpg";
  ASSERT_TRUE(F.OpenImage(Photo, true, false));
  TNewImgForm* Source = Active(F);
  ASSERT_NE(Source, nullptr);
  // Held by value from before any stroke. It serves as the source of the expected clone pixels
  // and, at the end, as proof that the first window was left alone.
  const TBitmap Original = Source->Image().GetActiveLayer()->Image;
  P.SelectTool(ToolTampon);
  P.SERTampon->SetValue(12);
  P.CBTamponPrecis->SetChecked(true);
  // With the fixed option off, the distance between source and target is set at the first press
  // and kept, which the offset checks below rely on.
  P.CBTamponFixe->SetChecked(false);
  P.TBTampon->setValue(10);
  // Ctrl with the left button only picks the origin. The source is remembered by the image's
  // serial, so it holds when another window becomes active.
  QTest::mouseClick(Source->ViewWidget().viewport(), Qt::LeftButton, Qt::ControlModifier, At(Source, 100, 100));
  EXPECT_EQ(CloneState().SourceDocument, Source->Image().Serial);
  const TPoint Origin = CloneState().Origin;
  EXPECT_LE(std::abs(Origin.X - 100) + std::abs(Origin.Y - 100), 2);  // the view may be zoomed

  // The same photograph under another name (the same file twice would ask first).
  const QString Copy = root.path() + "/retouched.jpg";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Photo), Copy));
  ASSERT_TRUE(F.OpenImage(Copy.toStdString(), true, false));
  TNewImgForm* Target = Active(F);
  ASSERT_NE(Target, nullptr);
  ASSERT_NE(Target, Source);
  std::vector<QPoint> Path;
  // Points four pixels apart, from 300 to 380. The first one settles the offset, the rest only
  // follow it.
  for (int X = 300; X <= 380; X += 4) Path.push_back(At(Target, X, 200));
  Drag(Target, Path);
  const TBitmap& T = Target->Image().GetActiveLayer()->Image;
  // Aligned: the press point took the origin, the last point the source as far on.
  const TPoint First = Target->Image().ScreenToLayerPoint(TPoint(Path[0].x(), Path[0].y()));
  // Both ends are converted back from the screen points that were really sent, since with a zoomed
  // view they need not land exactly on the picture points asked for.
  const TPoint Last = Target->Image().ScreenToLayerPoint(TPoint(Path.back().x(), Path.back().y()));
  const TPoint Off = CloneState().Offset;
  // With the origin at (100, 100) and the press at (300, 200) the offset is (-200, -100), so the
  // last point (380, 200) copies from (180, 100).
  EXPECT_EQ(Off, TPoint(Origin.X - First.X, Origin.Y - First.Y));
  EXPECT_EQ(Px(T, Last.X, Last.Y), Px(Original, Last.X + Off.X, Last.Y + Off.Y));
  // A second pixel off the centre but well within the radius of 12 shows that the whole dab is
  // shifted alike, not just its middle.
  EXPECT_EQ(Px(T, Last.X + 3, Last.Y - 5), Px(Original, Last.X + 3 + Off.X, Last.Y - 5 + Off.Y));
  SaveScreen(&F, "PixelTools_PhotoCloned");

  P.SelectTool(ToolDoigt);
  P.SERDoigt->SetValue(15);
  // T follows the live layer, so the state before the finger has to be copied here to compare
  // with.
  const TBitmap BeforeFinger = T;
  Path.clear();
  for (int Y = 250; Y <= 330; Y += 2) Path.push_back(At(Target, 200, Y));
  Drag(Target, Path);
  EXPECT_FALSE(SameBytes(T, BeforeFinger));
  SaveScreen(&F, "PixelTools_PhotoSmudged");

  P.SelectTool(ToolArt);
  P.EdiArtMode->SetItemIndex(3);  // "Peinture"
  P.SERArt->SetValue(25);
  const TBitmap BeforeArt = T;
  Path.clear();
  for (int X = 420; X <= 560; X += 10) Path.push_back(At(Target, X, 380));
  Drag(Target, Path);
  EXPECT_FALSE(SameBytes(T, BeforeArt));
  // One step for each of the three strokes: clone, finger and brush. Picking the origin added
  // none.
  EXPECT_EQ(Target->UndoList().GetCount(), 3);
  EXPECT_TRUE(SameBytes(Source->Image().GetActiveLayer()->Image, Original));
  SaveScreen(&F, "PixelTools_PhotoRetouched");
  // Each step undoes to the one before.
  UndoStep(*ActiveEditContext());
  // Only the brush stroke is taken back. The picture must equal the copy made after the finger,
  // not the original photograph.
  EXPECT_TRUE(SameBytes(T, BeforeArt));
}
