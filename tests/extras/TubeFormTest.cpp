// Filter > "Sorbelin...": a PNG with alpha over the active layer on the
// preview cycle: the remembered quarter turns, the three modes over the work
// rectangle (tiling from its corner, the selection's shape), the ranges,
// the live box, pictures without alpha, the alpha-draw road, Repeat and the
// menu row; a grab of the dialog.
#include "extras/stamp/TubeForm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <filesystem>
#include <memory>

#include "../filters/MaskDialogFixtures.h"
#include "../formats/hub/HubTestSupport.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "extras/stamp/StampCommands.h"
#include "formats/hub/BmpOE2.h"
#include "platform/IniFile.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"
#include "widgets/AnchorBar.h"

using namespace filter_test;

namespace {

// A PNG written by Qt, removed with the test.
struct TPngFile {
  std::string Name;
  // The tag keeps apart the files one test holds at the same time, and the process id those of
  // test programs running side by side in the same temporary folder.
  TPngFile(const QImage& Picture, const char* Tag) {
    Name = std::filesystem::temp_directory_path() /
           (std::string("qd-tube-") + Tag + "-" + std::to_string(getpid()) + ".png");
    EXPECT_TRUE(Picture.save(QString::fromStdString(Name), "PNG"));
  }
  ~TPngFile() { std::filesystem::remove(Name); }
};

// Every pixel its own colour; with Alpha, the alpha falls from the left edge
// to the right and the top row is opaque.
QImage Decoration(int W, int H, bool Alpha) {
  // Format_RGB32 has no alpha channel, so Qt writes a PNG without one. Tests that want an opaque
  // picture the dialog still accepts convert the result to ARGB32 before saving it.
  QImage I(W, H, Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // With W = 20 the alpha below the top row runs from 255 at x = 0 to 255 - 200 = 55 at x = 19, so
  // no pixel is wholly transparent. The max() keeps a picture one column wide from dividing by
  // zero.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      I.setPixel(x, y, qRgba(20 + 11 * x % 230, 40 + 7 * y % 210, (x * y) % 256,
                             !Alpha || y == 0 ? 255 : 255 - 200 * x / std::max(W - 1, 1)));
  return I;
}

// The decoration as the hub reads it, split.
struct TSplit {
  TBitmap Colour, Mask;
  explicit TSplit(const std::string& File) {
    std::string Name = File;
    TBitmap Loaded;
    EXPECT_GT(OpenImageFile(Name, Loaded), 0);
    // Both halves come from the fourth byte being there: a picture loaded at another depth would
    // make the expected values of the calling test meaningless.
    EXPECT_EQ(Loaded.PixelFormat(), pf32bit);
    SplitAlpha32(Loaded, Colour, Mask);
  }
};

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

// Where the picture differs from the original; empty when nowhere.
TRect Changed(const TBitmap& A, const TBitmap& B) {
  // The box starts inside out, so the first differing pixel sets all four sides. Right and Bottom
  // are exclusive: a single difference at (5, 3) gives (5, 3, 6, 4). With no difference Right
  // stays 0 and the empty rectangle is returned. B must be at least as large as A.
  TRect R(A.Width(), A.Height(), 0, 0);
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) R = TRect(std::min(R.Left, x), std::min(R.Top, y),
                                                           std::max(R.Right, x + 1), std::max(R.Bottom, y + 1));
  return R.Right > R.Left ? R : TRect();
}

struct TTubeSitting : TDialogSitting {
  hubtest::THubFixture Hub;
  explicit TTubeSitting(int W = 60, int H = 40) : TDialogSitting(new TTubeForm, W, H) {}
  // The cast holds because the constructor hands the base a TTubeForm and nothing else.
  TTubeForm& Form() { return *static_cast<TTubeForm*>(Dialog.get()); }
  // The file is loaded after Open, since opening brings back remembered values that would
  // otherwise replace it. A failed ASSERT leaves only this helper; the calling test goes on.
  void OpenWith(const std::string& File) {
    Open(ukImageMask);
    ASSERT_TRUE(Form().LoadDecoration(File, false));
  }
  // The index is set from code, so the dialog is told of the change explicitly before a test asks
  // for the preview.
  void Mode(int M) {
    Form().CmbMode->SetItemIndex(M);
    Dialog->ParamsChanged(false);
  }
};

}  // namespace

// Three clicks of 90 degrees make 270, and an odd number of quarter turns swaps the sides: 20 x 10
// becomes 10 wide. OK empties the decoration, so reopening has to read the file again and turn it
// by the stored angle.
TEST(TubeForm, ThreeTurnsConfirmedReopenTurnedBy270AndAnotherFileResetsThem) {
  TTubeSitting S;
  TPngFile A(Decoration(20, 10, true), "turns");
  TPngFile B(Decoration(8, 6, true), "other");
  S.OpenWith(A.Name);
  auto& D = S.Form();
  for (int i = 0; i < 3; ++i) QTest::mouseClick(D.BtnRotation, Qt::LeftButton);
  EXPECT_EQ(D.RotationAngle, 270);
  EXPECT_EQ(D.DecorationColor.Width(), 10);
  S.Ok();
  ASSERT_FALSE(D.isVisible());
  EXPECT_TRUE(D.DecorationColor.Empty());
  EXPECT_EQ(S.Values.Read("TubeForm", "$Var0"), "270");
  // 4 is the centre of the nine anchors, the value kept when no anchor was clicked.
  EXPECT_EQ(S.Values.Read("TubeForm", "$Var1"), "4");
  EXPECT_EQ(S.Values.Read("TubeForm", "EdiTube"), A.Name);

  // Cleared by hand, so that 270 after reopening can only come from the stored value and not from
  // the form object, which is the same one.
  D.RotationAngle = 0;
  S.Open(ukImageMask);
  TSplit Want(A.Name);
  TurnDecoration(Want.Colour, Want.Mask, 270);
  EXPECT_EQ(D.RotationAngle, 270);
  EXPECT_TRUE(SamePixels(D.DecorationColor, Want.Colour));
  EXPECT_TRUE(SamePixels(D.DecorationMask, Want.Mask));
  EXPECT_TRUE(D.BOk->isEnabled());

  // The angle belongs to the file: loading another one starts upright, and the pixels are compared
  // with the unturned split.
  ASSERT_TRUE(D.LoadDecoration(B.Name, false));
  EXPECT_EQ(D.RotationAngle, 0);
  EXPECT_TRUE(SamePixels(D.DecorationColor, TSplit(B.Name).Colour));
  EXPECT_EQ(D.EdiTube->Text(), B.Name);
}

TEST(TubeForm, PatternTilesFromTheWorkRectanglesCorner) {
  TTubeSitting S;
  TPngFile File(Decoration(4, 3, false).convertToFormat(QImage::Format_ARGB32), "tile");
  // The corner is no multiple of the 4 x 3 tile (7 % 4 = 3, 5 % 3 = 2), so tiling from the
  // picture's origin would fail. The 30 x 20 area is no multiple either, which cuts the last
  // column and row of tiles. Pixel (12, 9) must show tile pixel (1, 1).
  const TRect R(7, 5, 37, 25);
  S.Window.Select(ssRect, R);
  S.OpenWith(File.Name);
  S.Mode(dmPattern);
  S.Preview();
  const TSplit Tile(File.Name);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      ASSERT_EQ(S.At(x, y), Tile.Colour.GetPixel((x - R.Left) % 4, (y - R.Top) % 3)) << x << "," << y;
  // Equality in both directions: nothing outside the selection changed, and the tiles reach all
  // four of its edges.
  EXPECT_EQ(Changed(S.Window.Picture(), S.Original), R);
}

TEST(TubeForm, EllipseSelectionComputesOnItsRectangleAndKeepsItsShape) {
  TTubeSitting S;
  TPngFile File(Decoration(16, 12, true), "ellipse");
  const TRect R(10, 8, 50, 32);
  S.Window.Select(ssEllipse, R);
  S.OpenWith(File.Name);
  S.Preview();
  const TSplit Dec(File.Name);
  TBitmap Want(S.Original);
  // The reference is rendered over the bounding rectangle without the ellipse, with default
  // parameters, as the dialog has them when nothing is touched.
  RenderDecoration(Dec.Colour, Dec.Mask, Want, nullptr, R, TDecorationParams{});
  // Inside the ellipse the decoration as computed over the whole rectangle;
  // its corners keep the picture.
  for (TPoint P : {TPoint(30, 20), TPoint(20, 15), TPoint(40, 25), TPoint(30, 10)})
    EXPECT_EQ(S.At(P.X, P.Y), Want.GetPixel(P.X, P.Y)) << P.X << "," << P.Y;
  // Right and Bottom are exclusive, so 49 and 31 are the last column and row of the rectangle.
  for (TPoint P : {TPoint(10, 8), TPoint(49, 8), TPoint(10, 31), TPoint(49, 31)}) {
    EXPECT_EQ(S.At(P.X, P.Y), S.Original.GetPixel(P.X, P.Y)) << P.X << "," << P.Y;
    // Shows that the computed decoration does differ at these corners; without it the check above
    // could pass with the shape ignored.
    EXPECT_NE(Want.GetPixel(P.X, P.Y), S.Original.GetPixel(P.X, P.Y)) << P.X << "," << P.Y;
  }
  EXPECT_TRUE(Changed(S.Window.Picture(), S.Original).Left >= R.Left);
}

// The scale bar counts in tens of percent, so 3 to 30 stands for 30% to 300%. The anchor bar and
// the scale matter in position mode, and the bar is hidden until that mode is chosen.
TEST(TubeForm, OpacityFromTenAndScaleFromThirtyToThreeHundredPercent) {
  TTubeSitting S;
  TPngFile File(Decoration(20, 10, false).convertToFormat(QImage::Format_ARGB32), "scale");
  S.OpenWith(File.Name);
  auto& D = S.Form();
  EXPECT_EQ(D.TBOpacite->minimum(), 10);
  EXPECT_EQ(D.TBOpacite->maximum(), 100);
  EXPECT_EQ(D.TBEchelle->minimum(), 3);
  EXPECT_EQ(D.TBEchelle->maximum(), 30);
  EXPECT_FALSE(D.ToolBar->isVisible());
  S.Mode(dmPosition);
  SaveScreen(&D, "TubeForm_Position");
  EXPECT_TRUE(D.ToolBar->isVisible());
  EXPECT_TRUE(D.TBEchelle->isVisible());
  // Anchors count row by row from the top left: 0, 2, 4 and 8 are top left, top right, centre and
  // bottom right. The 20 x 10 decoration at 30% is 6 x 3; centred on 60 x 40 it starts at (60 - 6)
  // / 2 = 27 and (40 - 3) / 2 = 18, the half dropped. At 300% it is 60 x 30, so bottom right
  // starts at row 10.
  const struct {
    int Scale;
    int Anchor;
    const char* Label;
    TRect Covered;
  } Cases[] = {{3, 4, "Echelle : 30%", TRect(27, 18, 33, 21)},
               {3, 0, "Echelle : 30%", TRect(0, 0, 6, 3)},
               {30, 8, "Echelle : 300%", TRect(0, 10, 60, 40)},
               {15, 2, "Echelle : 150%", TRect(30, 0, 60, 15)}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    D.TBEchelle->SetPosition(C.Scale);
    QTest::mouseClick(D.ToolBar->Button(C.Anchor), Qt::LeftButton);
    EXPECT_EQ(D.AnchorCode, C.Anchor);
    EXPECT_EQ(D.LblEchelle->Caption(), C.Label);
    S.Preview();
    EXPECT_EQ(Changed(S.Window.Picture(), S.Original), C.Covered);
  }
  // At the lowest opacity a tenth of the decoration shows.
  D.TBOpacite->SetPosition(0);
  // Position 0 lies under the minimum and is raised to 10.
  EXPECT_EQ(D.TBOpacite->Position(), 10);
  EXPECT_EQ(D.LblOpacite->Caption(), "Opacité : 10%");
  S.Preview();
  // The pixel lies inside (30, 0, 60, 15), the area covered by the last case, whose scale and
  // anchor are still set.
  const TColor Was = S.Original.GetPixel(35, 5), Now = S.At(35, 5);
  EXPECT_NE(Now, Was);
  // A tenth of the largest possible difference, 255, is 25.5, hence at most 26 after rounding.
  EXPECT_LE(std::abs(int(Now & 255) - int(Was & 255)), 26);
  EXPECT_EQ(S.Values.Read("TubeForm", "$Var1"), "ERR!");  // nothing written before OK
  S.Ok();
  EXPECT_EQ(S.Values.Read("TubeForm", "$Var1"), "2");
}

// Checking the box computes the preview at once, without the button, which is disabled meanwhile.
// Unchecking puts the original pixels back and leaves the dialog dirty, so the result counts as
// not computed.
TEST(TubeForm, UncheckingTheLiveBoxRemovesThePreview) {
  TTubeSitting S;
  TPngFile File(Decoration(10, 10, true), "live");
  S.OpenWith(File.Name);
  auto& D = S.Form();
  EXPECT_TRUE(D.BApercu->isEnabled());
  QTest::mouseClick(D.CBRealTime, Qt::LeftButton);
  EXPECT_TRUE(D.PreviewApplied);
  EXPECT_FALSE(D.BApercu->isEnabled());
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  QTest::mouseClick(D.CBRealTime, Qt::LeftButton);
  EXPECT_FALSE(D.PreviewApplied);
  EXPECT_TRUE(D.Dirty);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  // The object name differs from the member's name; a lookup by name has to use this one.
  EXPECT_EQ(D.CBRealTime->objectName(), "CBPreview");
}

TEST(TubeForm, APictureWithoutAlphaIsRefusedAndTheDecorationStays) {
  TTubeSitting S;
  TPngFile Good(Decoration(10, 8, true), "good");
  TPngFile Flat(Decoration(10, 8, false), "flat");
  // Open alone, not OpenWith, to see the dialog before any decoration is there.
  S.Open(ukImageMask);
  auto& D = S.Form();
  // Nothing loaded: only Cancel.
  EXPECT_FALSE(D.BOk->isEnabled());
  EXPECT_FALSE(D.BApercu->isEnabled());
  EXPECT_FALSE(D.CBRealTime->isEnabled());
  EXPECT_FALSE(D.BtnRotation->isEnabled());
  ASSERT_TRUE(D.LoadDecoration(Good.Name, false));
  // A copy taken before the refused load, which must leave both the pixels and the file name shown
  // as they were.
  const TBitmap Kept(D.DecorationColor);
  EXPECT_FALSE(D.LoadDecoration(Flat.Name, false));
  ASSERT_EQ(S.Boxes.Texts.size(), 1u);
  EXPECT_EQ(S.Boxes.Texts[0], "Impossible d'ouvrir l'image dans le fichier \"" + Flat.Name + "\" !");
  EXPECT_TRUE(SamePixels(D.DecorationColor, Kept));
  EXPECT_EQ(D.EdiTube->Text(), Good.Name);
  SaveScreen(&D, "TubeForm");
}

// The default mode stretches the decoration over the whole work rectangle without keeping its
// proportions: 100 x 100 becomes 400 x 300. Colour and mask are resized apart and meet again in
// the paste, where the opacity of 70 is applied too.
TEST(TubeForm, FrameOf100Over400x300IsTheRasterRoutinesResult) {
  TTubeSitting S(400, 300);
  TPngFile File(Decoration(100, 100, true), "frame");
  S.OpenWith(File.Name);
  S.Form().TBOpacite->SetPosition(70);
  S.Preview();
  const TSplit Dec(File.Name);
  TBitmap C, M, Want(S.Original);
  ResizeBitmapTo(400, 300, 3, C, Dec.Colour);
  ResizeBitmapTo(400, 300, 1, M, Dec.Mask);
  PasteRegionMaskedOpacity24(C, Whole(C), Want, 0, 0, Whole(Want), 70, &M);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
}

// The decoration is opaque and stretched over the whole layer, so its full coverage takes the mask
// from 255 to 0 at both opposite corners.
TEST(TubeForm, AlphaDrawMergesTheCoverageIntoTheLayersMask) {
  TTubeSitting S;
  TPngFile File(Decoration(6, 6, false).convertToFormat(QImage::Format_ARGB32), "alpha");
  S.AddMask(255);
  S.Window.AlphaDraw = true;
  S.OpenWith(File.Name);
  S.Preview();
  EXPECT_EQ(S.MaskAt(0, 0), 0);
  EXPECT_EQ(S.MaskAt(59, 39), 0);
  S.Window.AlphaDraw = false;
}

TEST(TubeForm, RepeatReadsTheFileFirstAndForgetsItselfWhenItIsGone) {
  TTubeSitting S;
  // Held by pointer so that the file can be deleted halfway through the test.
  auto File = std::make_unique<TPngFile>(Decoration(12, 9, true), "repeat");
  S.OpenWith(File->Name);
  // Below full opacity a second application moves the pixels further, which is how the test sees
  // that Repeat did something.
  S.Form().TBOpacite->SetPosition(40);
  S.Ok();
  ASSERT_EQ(S.Window.Items(), 1);
  ASSERT_TRUE(LastFilter().Handler);
  EXPECT_EQ(LastFilter().Name, "Sorbelin");
  const TBitmap Once(S.Window.Picture());
  MenuEditionRepeterClick(S.Window.Ctx);
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), Once));
  // Repeat loads the decoration for itself and lets it go again.
  EXPECT_TRUE(S.Form().DecorationColor.Empty());
  File.reset();
  const TBitmap Twice(S.Window.Picture());
  MenuEditionRepeterClick(S.Window.Ctx);
  // The failed Repeat adds no undo item, reports once through the hub and clears the remembered
  // filter, so it cannot be tried again.
  EXPECT_EQ(S.Window.Items(), 2);
  ASSERT_EQ(S.Hub.Ui.Messages.size(), 1u);
  EXPECT_NE(S.Hub.Ui.Messages[0].find("Impossible d'ouvrir l'image"), std::string::npos);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Twice));
  EXPECT_FALSE(LastFilter().Handler);
}

TEST(TubeForm, MenuRowOpensTheDialogOverAnItemOfKind9UnlessTheGuardRefuses) {
  InstallStampCommands();
  TTubeSitting S;
  S.AddMask(0);  // kind 9 keeps the image alone on a layer without a mask
  const TCommand* Row = FindCommand("MenuSorbelin");
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->Params, &TubeFormParams);
  EXPECT_TRUE(Row->Guard);
  // A refusing guard stops the command before an item is made.
  S.Window.Allowed = false;
  EXPECT_FALSE(RunCommand(S.Window.Ctx, *Row));
  EXPECT_EQ(S.Window.Items(), 0);
  S.Window.Allowed = true;
  ASSERT_TRUE(RunCommand(S.Window.Ctx, *Row));
  // The command shows its own form. The sitting also holds a TTubeForm, not opened here, so only
  // the visible one counts.
  TTubeForm* D = nullptr;
  for (QWidget* Top : QApplication::topLevelWidgets())
    if (auto* F = qobject_cast<TTubeForm*>(Top); F && F->isVisible()) D = F;
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImageMask);
  EXPECT_EQ(S.Window.Modes.back(), "tool");
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  // The item was added when the dialog opened, and Cancel takes it back.
  EXPECT_EQ(S.Window.Items(), 0);
}

// Text that is no number falls back to angle 0 and anchor 4, and so do anchors outside 0 to 8,
// such as 9 and -1. Each value is judged alone: "90" is kept beside the bad "9".
TEST(TubeForm, RememberedValuesThatAreNotWholeNumbersGiveUprightAndCentred) {
  const struct {
    const char* Angle;
    const char* Anchor;
    int WantAngle;
    int WantAnchor;
  } Cases[] = {{"abc", "x", 0, 4}, {"90", "9", 90, 4}, {"180", "2", 180, 2}, {"", "-1", 0, 4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Angle);
    TTubeSitting S;
    // Written before Open, which is when the form reads them.
    S.Values.Write("TubeForm", "$Var0", C.Angle);
    S.Values.Write("TubeForm", "$Var1", C.Anchor);
    S.Open(ukImageMask);
    EXPECT_EQ(S.Form().RotationAngle, C.WantAngle);
    EXPECT_EQ(S.Form().AnchorCode, C.WantAnchor);
    EXPECT_EQ(S.Form().ToolBar->Anchor(), C.WantAnchor);
  }
}
