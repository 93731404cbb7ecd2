// The levels dialog on the preview cycle: its table, what OK at zero leaves,
// remembered values previewing at once, Reset, Cancel and Repeat.
#include "filters/dialogs/ToneDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "document/UndoRoad.h"
#include "raster/kernels/Filtres24.h"
#include "shell/ActiveEditContext.h"
#include "platform/IniFile.h"
#include "platform/qt/Forms.h"
#include "widgets/ColorEdit.h"
#include "widgets/DirectionEdit.h"

using namespace filter_test;

namespace {

// Drives four tone dialogs (levels, gradient, fade and transparent colour) through their real
// controls and compares the window's pixels, undo items and last command with what is expected.
// Each fixture forgets the last command, paints a known picture and keeps a copy of it before the
// dialog opens. A test then moves controls, lets the preview paint, and ends with OK or Cancel.
// The first item appears on opening, not on OK, so the item count tells whether confirming kept it
// or cancelling dropped it.
constexpr int Width = 256, Height = 8;

// Column x holds grey x: every value once.
TBitmap Ramp() {
  TBitmap P(Width, Height, pf24bit);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) P.SetPixel(x, y, RGB(x, x, x));
  return P;
}

// The order of the members matters: they are destroyed in reverse, so the dialog goes before the
// boxes, the values file and the window it paints into. Original is copied after the ramp is set,
// so it is the picture as the dialog finds it.
struct TLevels {
  TFilterWindow Window{Width, Height};
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TNiveauxForm> Dialog = std::make_unique<TNiveauxForm>();
  TLevels() {
    // LastFilter() is reached without the fixture, so a command left by an earlier test would
    // still be there and the check that no handler exists could fail.
    ForgetLastCommand();
    Window.Picture() = Ramp();
    Original = Window.Picture();
  }
  // A failed ASSERT leaves the test early with the dialog still open. It is closed here while the
  // window and values are still alive.
  ~TLevels() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  void Open() {
    OpenDialogOnCycle(Dialog->Cycle, Dialog.get(), 7, StdStr(Dialog->windowTitle()));
    // A fatal assertion returns from this helper alone, and the test that called it goes on. It
    // also needs a function returning void, which is why Open and Ok return nothing.
    ASSERT_TRUE(Dialog->isVisible());
  }
  // Has to be called before Open. The dialog object already exists by then, so the values are
  // taken up on opening and not in its constructor.
  void Remember(int Seuil1, int Int1, int Seuil2, int Int2) {
    Values.Write("NiveauxForm", "TBSeuil1", std::to_string(Seuil1));
    Values.Write("NiveauxForm", "TBInt1", std::to_string(Int1));
    Values.Write("NiveauxForm", "TBSeuil2", std::to_string(Seuil2));
    Values.Write("NiveauxForm", "TBInt2", std::to_string(Int2));
  }
  void Ok() {
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  // The low byte of a TColor is red, which stands for the whole grey. Row 0 is enough because all
  // rows of the ramp are alike.
  int Grey(int x) { return int(Window.Picture().GetPixel(x, 0) & 0xFF); }
};

// Runs the kernel directly on a copy, which gives the dialog tests an expected picture that owes
// nothing to the dialog, its preview or its undo item.
TBitmap Levelled(const TBitmap& From, int Seuil1, int Int1, int Seuil2, int Int2) {
  TBitmap P(From);
  Levels24(P, Seuil1, Int1, Seuil2, Int2, TRect(0, 0, P.Width(), P.Height()));
  return P;
}

}  // namespace

TEST(Levels, TheTwoRangesThroughOneTable) {
  const TBitmap R = Ramp();
  // At or below Seuil1 a value moves by Int1 * (value - Seuil1) / 100, at or above Seuil2 by Int2
  // * (value - Seuil2) / 100, and the sum is held to 0..255. So 10 with 100, 100 gives 10 - 90 =
  // -80, hence 0; 250 with 150, 100 gives 350, hence 255; and 250 with 150, -100 falls right back
  // to the threshold, 150.
  struct {
    int Seuil1, Int1, Seuil2, Int2, In, Want;
  } Cases[] = {
      {100, 50, 150, 0, 50, 25},    // 50 + 50 * (50 - 100) / 100
      {100, 50, 150, 0, 100, 100},  // the threshold stays
      {100, 50, 150, 0, 101, 101},  // outside the range
      {100, 100, 150, 0, 10, 0},    // clamped
      {100, 0, 150, 50, 200, 225},  // 200 + 50 * 50 / 100
      {100, 0, 150, 100, 250, 255},
      {100, 0, 150, -100, 250, 150},
      {100, 0, 150, 50, 149, 149},
      {100, 0, 150, 0, 77, 77},     // zero intensities change nothing
  };
  for (const auto& C : Cases) {
    const TBitmap P = Levelled(R, C.Seuil1, C.Int1, C.Seuil2, C.Int2);
    EXPECT_EQ(int(P.GetPixel(C.In, 3) & 0xFF), C.Want) << C.In;
    // The line before reads red alone; this one also fails if green or blue went through a
    // different table.
    EXPECT_EQ(P.GetPixel(C.In, 3), RGB(C.Want, C.Want, C.Want)) << C.In;
  }
}

TEST(Levels, SectionKeysCaptionAndGrab) {
  TLevels S;
  S.Open();
  EXPECT_EQ(StdStr(S.Dialog->windowTitle()), "Niveaux");
  EXPECT_EQ(S.Dialog->LblSeuil1->Caption(), "Seuil : 100");
  EXPECT_EQ(S.Dialog->LblInt2->Caption(), "Intensité : 0%");
  EXPECT_EQ(S.Window.Modes.back(), "tool");
  S.Dialog->TBInt1->SetPosition(20);
  EXPECT_EQ(S.Dialog->LblInt1->Caption(), "Intensité : 20%");
  SaveScreen(S.Dialog.get(), "ToneDialog_NiveauxForm");
  S.Ok();
  std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection("NiveauxForm");
  // Sorted so that the check does not hang on the order of the keys in the file. The list is
  // exact: one more remembered control in this dialog makes the test fail until its key is added
  // here.
  std::sort(Keys.begin(), Keys.end());
  EXPECT_EQ(Keys, (std::vector<std::string>{"$Left", "$Top", "TBInt1", "TBInt2", "TBSeuil1", "TBSeuil2"}));
}

TEST(Levels, OkWithBothIntensitiesZeroLeavesNoUndoItem) {
  TLevels S;
  S.Open();
  // Opening has already added an item, before any control moved. OK must take it away again when
  // the values would paint nothing.
  EXPECT_EQ(S.Window.Items(), 1);
  S.Dialog->TBSeuil1->SetPosition(50);  // a threshold alone changes nothing
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(Levels, RememberedValuesPreviewAtOnceOkKeepsRepeatPaintsAgain) {
  TLevels S;
  S.Remember(100, 50, 150, 0);
  S.Open();
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  EXPECT_EQ(S.Grey(50), 25);
  EXPECT_EQ(S.Grey(100), 100);
  EXPECT_EQ(S.Grey(101), 101);
  S.Ok();
  // One pass of the kernel over the untouched picture. If OK painted on top of the shown preview,
  // the levels would be applied twice and the comparison would fail.
  const TBitmap Once = Levelled(S.Original, 100, 50, 150, 0);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Once));
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->Name, "Niveaux");
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);
  EXPECT_EQ(LastFilter().Name, "Niveaux");

  // Repeat paints again under exactly one new undo step, though the last
  // preview is still marked as shown.
  ASSERT_TRUE(LastFilter().Handler);
  MenuEditionRepeterClick(S.Window.Ctx);
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Levelled(Once, 100, 50, 150, 0)));
  EXPECT_EQ(S.Grey(50), 0);   // 25 + 50 * (25 - 100) / 100, clamped
  // The second step is -7.5 and comes out as -7, hence 78 and not 77.
  EXPECT_EQ(S.Grey(90), 78);  // 90 to 85 once, 85 + 50 * (85 - 100) / 100 again
}

TEST(Levels, ResetTakesThePreviewBackAndCancelLeavesNothing) {
  TLevels S;
  S.Open();
  S.Dialog->TBInt2->setFocus();
  // One page step takes the intensity from 0 to 10, the value the expected picture below is built
  // with.
  QTest::keyClick(S.Dialog->TBInt2, Qt::Key_PageUp);
  // The preview follows the key later, from the event loop. Both flags are needed: PreviewApplied
  // can still be true from an earlier preview, and Dirty tells that a newer change waits to be
  // painted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Levelled(S.Original, 100, 0, 150, 10)));
  // No wait follows this move, so Reset is pressed right after a change. It must bring back both
  // the picture and the sliders, and leave no repaint pending that would paint over the restored
  // picture.
  S.Dialog->TBSeuil1->SetPosition(40);
  QTest::mouseClick(S.Dialog->BReset, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Dialog->TBSeuil1->Position(), 100);
  EXPECT_EQ(S.Dialog->TBInt2->Position(), 0);
  EXPECT_FALSE(S.Dialog->Dirty);

  S.Dialog->TBInt1->setFocus();
  // Takes the first intensity below zero, so that Cancel has a visible preview to remove.
  QTest::keyClick(S.Dialog->TBInt1, Qt::Key_PageDown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  QTest::mouseClick(S.Dialog->BAnnuler, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
}

namespace {

// Odd sizes give an exact middle column, 50, and an exact middle row, 10.
constexpr int GW = 101, GH = 21;

struct TGradient {
  TFilterWindow Window{GW, GH};
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TGradientForm> Dialog = std::make_unique<TGradientForm>();
  explicit TGradient(TColor Fill = clWhite) {
    ForgetLastCommand();
    Window.Picture().FillColor(Fill);
    Original = Window.Picture();
  }
  ~TGradient() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  void Open() {
    // The kind handed over is the painting one in both cases. The item kept after OK is ukImage
    // when the window has no AlphaDraw and ukImageMaskPaint when it has.
    OpenDialogOnCycle(Dialog->Cycle, Dialog.get(), ukImageMaskPaint, StdStr(Dialog->windowTitle()));
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() {
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  TColor At(int x, int y) { return Window.Picture().GetPixel(x, y); }
};

int Red(TColor C) { return int(C & 0xFF); }

}  // namespace

TEST(Gradient, DirectionsPointAtColourOnesSideOrCorner) {
  // Indexed by direction, 0 to 7. The kinds are 2 to 9, each used once, so two directions can't
  // share a kind.
  const int Want[8] = {3, 9, 4, 8, 5, 7, 2, 6};
  for (int D = 0; D < 8; ++D) EXPECT_EQ(int(GradientKindOfDirection(D)), Want[D]) << D;
}

TEST(Gradient, DefaultsOnWhiteHalfBlackAtTheLeftToHalfWhiteAtTheRight) {
  TGradient S;
  S.Open();
  EXPECT_EQ(StdStr(S.Dialog->windowTitle()), "Dégradé");
  EXPECT_EQ(S.Window.Modes.back(), "attached");
  EXPECT_EQ(S.Dialog->LblAlpha1->Caption(), "Opacité : 50%");
  EXPECT_TRUE(S.Dialog->SB1->Down());
  EXPECT_TRUE(S.Dialog->BApercu->isEnabled());
  SaveScreen(S.Dialog.get(), "ToneDialog_GradientForm");
  S.Ok();
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);  // the painting kind without AlphaDraw
  EXPECT_EQ(S.Window.Current()->Name, "Dégradé");
  // At half opacity over white the left edge is (0 + 255) / 2 = 127.5, the middle (127.5 + 255) /
  // 2 = 191.25 and the right edge stays 255. The tolerances leave room for rounding and for the
  // ramp's steps.
  for (int y : {0, GH - 1}) {
    EXPECT_NEAR(Red(S.At(0, y)), 128, 1) << y;        // black at 50 % over white
    EXPECT_NEAR(Red(S.At(GW / 2, y)), 191, 2) << y;   // mid grey at 50 %
    EXPECT_NEAR(Red(S.At(GW - 1, y)), 255, 1) << y;   // white at 50 % over white
  }
  EXPECT_EQ(S.At(0, 3), S.At(0, 17));  // a horizontal ramp
  EXPECT_LT(Red(S.At(10, 5)), Red(S.At(60, 5)));
}

TEST(Gradient, MonochromeFadesToNoChangeAndZeroOpacityOnlyAddsNoise) {
  {
    TGradient S;
    S.Open();
    // Red, since the low byte of a TColor is the red one.
    S.Dialog->ColorEdit1->SetColor(0x0000FF);
    S.Dialog->TBAlpha1->SetPosition(100);
    QTest::mouseClick(S.Dialog->RBMonochrom, Qt::LeftButton);
    EXPECT_FALSE(S.Dialog->GroupBox2->isEnabled());
    S.Ok();
    EXPECT_EQ(S.At(0, 10), TColor(0x0000FF));
    const TColor Far = S.At(GW - 1, 10);
    // Red is 255 in both the colour and the white below it, so it shows nothing about the fade.
    // Green does: it is 0 under full red and back near 255 where the colour has faded out.
    EXPECT_EQ(Red(Far), 255);
    EXPECT_GE(int((Far >> 8) & 0xFF), 250);  // within the last step of no change
  }
  {
    // Mid grey leaves room for noise in both directions; on white, upward offsets would be cut off
    // at 255.
    TGradient S(0x808080);
    S.Open();
    S.Dialog->TBAlpha1->SetPosition(0);
    S.Dialog->TBAlpha2->SetPosition(0);
    QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    S.Dialog->TBNoise->SetPosition(20);
    EXPECT_EQ(S.Dialog->LblNoise->Caption(), "Bruit : 20");
    QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
    for (int x = 0; x < GW; x += 7) {
      const TColor C = S.At(x, 4);
      // A setting of 20 may move a channel by 10 at most either way, so the values stay within
      // 118..138.
      EXPECT_NEAR(Red(C), 128, 10);
      EXPECT_EQ(Red(C), int((C >> 16) & 0xFF));  // grey noise: one offset for the three channels
    }
  }
}

TEST(Gradient, DirectionOneStartsAtTheTopRightCorner) {
  TGradient S;
  S.Open();
  S.Dialog->DirectionEdit->SetDirection(1);
  S.Dialog->TBAlpha1->SetPosition(100);
  S.Dialog->TBAlpha2->SetPosition(0);
  S.Ok();
  // Black fades in two-pixel diagonal lines from the top-right corner.
  EXPECT_LT(Red(S.At(GW - 1, 0)), 20);
  EXPECT_GT(Red(S.At(0, GH - 1)), 235);
  // Counted in columns plus rows from the top-right corner, the bottom-right is 20 away, the
  // top-left 100 and the bottom-left 120. The checks follow that order, which a ramp running
  // purely across or purely down would break.
  EXPECT_LT(Red(S.At(GW - 1, 0)), Red(S.At(0, 0)));
  EXPECT_LT(Red(S.At(GW - 1, 0)), Red(S.At(GW - 1, GH - 1)));
  EXPECT_LT(Red(S.At(GW - 1, GH - 1)), Red(S.At(0, GH - 1)));
}

TEST(Gradient, CancelAfterALivePreviewLeavesNoUndoItem) {
  TGradient S;
  S.Open();
  // Switching live preview on paints at once, without a wait, and greys out the preview button,
  // which has no use while each change paints by itself.
  QTest::mouseClick(S.Dialog->CBRealTime, Qt::LeftButton);
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  EXPECT_FALSE(S.Dialog->BApercu->isEnabled());
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  QTest::mouseClick(S.Dialog->BAnnuler, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
}

TEST(Gradient, AnEllipticSelectionReceivesItInsideOnlyAndRepeatPaintsAgain) {
  TGradient S;
  S.Window.Select(ssEllipse, TRect(10, 2, 90, 20));
  S.Open();
  S.Dialog->TBAlpha1->SetPosition(100);
  S.Dialog->TBAlpha2->SetPosition(100);
  // Both ends are now opaque black, so a pixel's place on the ramp no longer matters and only the
  // selection decides between black and white.
  S.Dialog->ColorEdit2->SetColor(clBlack);
  S.Ok();
  EXPECT_EQ(S.At(50, 11), TColor(clBlack));   // the centre
  EXPECT_EQ(S.At(11, 3), TColor(clWhite));    // the rectangle's corner, outside the ellipse
  EXPECT_EQ(S.At(5, 11), TColor(clWhite));    // outside the rectangle
  ASSERT_EQ(S.Window.Items(), 1);

  // Wiped to white so that the repeat has something to show; the ellipse is already black and
  // painting it again would look the same.
  S.Window.Picture().FillColor(clWhite);
  ASSERT_TRUE(LastFilter().Handler);
  MenuEditionRepeterClick(S.Window.Ctx);
  ASSERT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->Name, "Dégradé");
  EXPECT_EQ(S.At(50, 11), TColor(clBlack));
  EXPECT_EQ(S.At(11, 3), TColor(clWhite));
}

TEST(Gradient, WithAlphaDrawTheRampGoesIntoTheMaskUnderAPaintingItem) {
  TGradient S;
  S.Window.Layer().Mask = TBitmap(GW, GH, pf24bit);
  S.Window.Layer().Mask.FillColor(clWhite);  // all transparent
  S.Window.AlphaDraw = true;
  S.Open();
  S.Dialog->TBAlpha1->SetPosition(100);
  S.Dialog->TBAlpha2->SetPosition(0);
  S.Ok();
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImageMaskPaint);
  const TBitmap& Mask = S.Window.Layer().Mask;
  // In the mask white is transparent, so a lower value is more opaque. The ramp must therefore
  // rise from left to right as opacity goes from 100 to 0.
  EXPECT_LT(int(Mask.GetPixel(0, 5) & 0xFF), int(Mask.GetPixel(GW - 1, 5) & 0xFF));  // opaque where colour 1 is full
  ASSERT_TRUE(LastFilter().Handler);
  MenuEditionRepeterClick(S.Window.Ctx);
  ASSERT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImageMaskPaint);
}

namespace {

// A picture, then a negative under its own undo item.
struct TFade {
  TFilterWindow Window{GW, GH};
  TBoxRecorder Boxes;
  TBitmap Before, Result;
  TFade() {
    ForgetLastCommand();
    Before = Window.Picture();
    // The item must be opened before the pixels change: a fade at 0% has to give back the picture
    // from before the negative, and at 100% the negative itself.
    BeginUndoableAction(*ActiveEditContext(), ukImage, "Négatif");
    Invert24(Window.Picture(), TRect(0, 0, GW, GH));
    Result = Window.Picture();
  }
  // The dialog comes from its own static function and the fixture does not hold it, so each test
  // has to end it with OK or Cancel. The check here does not stop a test, which is why callers
  // assert the pointer again before using it.
  TAttenuerForm* Open() {
    TAttenuerForm* D = TAttenuerForm::Open();
    EXPECT_NE(D, nullptr);
    return D;
  }
  // Returns once the preview for this key is painted, so the pixels can be compared straight away.
  // Calling it twice gives two separate previews.
  static void Key(TAttenuerForm* D, Qt::Key K) {
    D->TBN->setFocus();
    QTest::keyClick(D->TBN, K);
    EXPECT_TRUE(QTest::qWaitFor([&] { return D->PreviewApplied && !D->Dirty; }, 2000));
  }
};

}  // namespace

TEST(Fade, ZeroGivesThePictureBeforeAndAHundredTheResult) {
  TFade S;
  TAttenuerForm* D = S.Open();
  ASSERT_NE(D, nullptr);
  // The negative and the fade's own item on top of it, which is there as soon as the dialog opens.
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukFade);
  EXPECT_EQ(D->TBN->Position(), 100);
  EXPECT_FALSE(D->Reused());
  SaveScreen(D, "ToneDialog_AttenuerForm");
  TFade::Key(D, Qt::Key_Home);
  EXPECT_EQ(D->LblN->Caption(), "Opacité : 0%");
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Before));
  TFade::Key(D, Qt::Key_End);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Result));
  // The page step is 5 here, so two of them go from 100 to 90.
  TFade::Key(D, Qt::Key_PageDown);
  TFade::Key(D, Qt::Key_PageDown);
  EXPECT_EQ(D->TBN->Position(), 90);
  // A copy, not a reference: it is needed again after the second dialog has painted over the
  // picture.
  const TBitmap At90(S.Window.Picture());
  EXPECT_FALSE(SamePixels(At90, S.Result));
  EXPECT_FALSE(SamePixels(At90, S.Before));
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->GetParam(uvFadePercent), 90);

  // Again right after: the same item, from its stored opacity; Cancel after a
  // preview puts that opacity back.
  D = S.Open();
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->Reused());
  EXPECT_EQ(D->TBN->Position(), 90);
  EXPECT_EQ(S.Window.Items(), 2);
  TFade::Key(D, Qt::Key_Home);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Before));
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  // Cancelling a reused fade keeps its item, since an earlier OK confirmed it. Cancelling a new
  // one removes it, as the next test shows.
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), At90));
  EXPECT_EQ(S.Window.Current()->GetParam(uvFadePercent), 90);
}

TEST(Fade, CancelOfANewFadeDropsItsItemAndKeepsTheResult) {
  TFade S;
  TAttenuerForm* D = S.Open();
  ASSERT_NE(D, nullptr);
  TFade::Key(D, Qt::Key_PageDown);
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_EQ(S.Window.Items(), 1);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Result));
}

namespace {

struct TTransparent {
  TFilterWindow Window{GW, GH};
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TCouleurTransForm> Dialog = std::make_unique<TCouleurTransForm>();
  // Columns: white, near white (250), black, grey 128 in turn.
  explicit TTransparent(TColor Key = clNone) {
    ForgetLastCommand();
    TBitmap& P = Window.Picture();
    const TColor Columns[] = {clWhite, 0xFAFAFA, clBlack, 0x808080};
    for (int y = 0; y < GH; ++y)
      for (int x = 0; x < GW; ++x) P.SetPixel(x, y, Columns[x % 4]);
    // With clNone the picture has no transparency at all, the case in which the dialog hides its
    // combine, replace and switch-off controls.
    if (Key != clNone) {
      P.SetTransparentColor(Key);
      P.SetTransparent(true);
    }
    Original = P;
  }
  ~TTransparent() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  void Open() {
    OpenDialogOnCycle(Dialog->Cycle, Dialog.get(), ukAllLayers, "Couleur de transparence...");
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() {
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
};

}  // namespace

TEST(TransparentColour, WithoutAKeyWhiteAtToleranceZeroKeysPureWhiteOnly) {
  TTransparent S;
  S.Open();
  EXPECT_EQ(S.Dialog->CurrentKey(), clNone);
  EXPECT_FALSE(S.Dialog->RBCombiner->isVisible());
  EXPECT_FALSE(S.Dialog->RBRemplacer->isVisible());
  EXPECT_FALSE(S.Dialog->CBAnnulerTransp->isVisible());
  EXPECT_EQ(S.Dialog->ColorEdit->Color(), TColor(clWhite));  // the top-left pixel
  EXPECT_EQ(S.Dialog->LblN->Caption(), "Tolérance : 30");
  SaveScreen(S.Dialog.get(), "ToneDialog_CouleurTransForm");
  // At the default tolerance of 30 the near white column, 5 away from white, would be taken too.
  // Zero leaves pure white alone.
  S.Dialog->TBN->SetPosition(0);
  S.Dialog->PipetteColor(clWhite);
  S.Ok();
  const TBitmap& P = S.Window.Picture();
  EXPECT_TRUE(P.Transparent());
  // The top byte is masked off so that the comparison is about the colour and not about flags kept
  // beside it.
  EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, TColor(clWhite));
  // SamePixels looks at pixels and not at transparency: it holds here though the picture now has a
  // key and the original has none. The key needs its own checks.
  EXPECT_TRUE(SamePixels(P, S.Original));  // white stays white: only it is keyed
  EXPECT_EQ(S.Window.Items(), 1);

  // Cancel puts the transparency back as it was.
  TTransparent T;
  T.Open();
  QTest::mouseClick(T.Dialog->BApercu, Qt::LeftButton);
  EXPECT_TRUE(T.Window.Picture().Transparent());
  QTest::mouseClick(T.Dialog->BAnnuler, Qt::LeftButton);
  EXPECT_FALSE(T.Window.Picture().Transparent());
  EXPECT_EQ(T.Window.Items(), 0);
}

TEST(TransparentColour, CombineKeepsTheKeyReplaceTakesTheChosenColour) {
  {
    TTransparent S(clBlack);
    S.Open();
    EXPECT_TRUE(S.Dialog->RBCombiner->isVisible());
    EXPECT_TRUE(S.Dialog->RBCombiner->Checked());
    // With a key present the colour starts from that key and not from the top-left pixel, which is
    // white here.
    EXPECT_EQ(S.Dialog->ColorEdit->Color(), TColor(clBlack));
    S.Dialog->PipetteColor(clWhite);
    S.Dialog->TBN->SetPosition(10);
    S.Ok();
    const TBitmap& P = S.Window.Picture();
    // A bitmap holds one key colour, so combining adds white by repainting the matching pixels
    // black. Grey 128 is 127 away from white, far beyond the tolerance of 10, and stays.
    EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, TColor(clBlack));
    EXPECT_EQ(P.GetPixel(0, 0), TColor(clBlack));  // white and 250 within 10 take the key
    EXPECT_EQ(P.GetPixel(1, 0), TColor(clBlack));
    EXPECT_EQ(P.GetPixel(3, 0), TColor(0x808080));
  }
  {
    TTransparent S(clBlack);
    S.Open();
    QTest::mouseClick(S.Dialog->RBRemplacer, Qt::LeftButton);
    S.Dialog->PipetteColor(clWhite);
    S.Dialog->TBN->SetPosition(10);
    S.Ok();
    const TBitmap& P = S.Window.Picture();
    // Replacing moves the key itself to white and paints 250 to match it. Black pixels keep their
    // colour but are no longer the key.
    EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, TColor(clWhite));
    EXPECT_EQ(P.GetPixel(1, 0), TColor(clWhite));
    EXPECT_EQ(P.GetPixel(2, 0), TColor(clBlack));
  }
}

TEST(TransparentColour, SwitchingTransparencyOffLeavesThePixels) {
  TTransparent S(clBlack);
  S.Open();
  S.Dialog->PipetteColor(clWhite);
  QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  // The preview has just painted the light columns in the key colour. Switching transparency off
  // must also undo that, or OK would keep the altered pixels.
  QTest::mouseClick(S.Dialog->CBAnnulerTransp, Qt::LeftButton);
  EXPECT_FALSE(S.Dialog->BApercu->isEnabled());
  EXPECT_FALSE(S.Dialog->TBN->isEnabled());
  S.Ok();
  EXPECT_FALSE(S.Window.Picture().Transparent());
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(Fade, ANewFadeStartsAtAHundredWhateverTheDialogRemembers) {
  TFade S;
  TValuesFile Values;
  // Written before the dialog opens, under the key its slider would be looked up by, so a fade
  // that restored remembered values would start at 40.
  Values.Write("AttenuerForm", "TBN", "40");
  TAttenuerForm* D = S.Open();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->TBN->Position(), 100);
  EXPECT_EQ(D->LblN->Caption(), "Opacité : 100%");
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_EQ(S.Window.Items(), 1);
}

// Fade and transparent colour take their values from the image each time:
// confirming them keeps the dialog's place and no control value.
TEST(FadeAndTransparentColour, ConfirmingRemembersThePlaceOnly) {
  {
    TFade S;
    TValuesFile Values;
    TAttenuerForm* D = S.Open();
    ASSERT_NE(D, nullptr);
    // Moves the slider off its starting 100, so that there is a changed value which OK could have
    // stored.
    TFade::Key(D, Qt::Key_PageDown);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    // "ERR!" is what Read answers for a key that is not in the file: the place must be there, the
    // slider value must not.
    EXPECT_NE(Values.Read("AttenuerForm", "$Left"), "ERR!");
    EXPECT_EQ(Values.Read("AttenuerForm", "TBN"), "ERR!");
  }
  {
    TTransparent S;
    TValuesFile Values;
    S.Open();
    // Differs from the default of 30, so a stored tolerance would not be mistaken for an untouched
    // one.
    S.Dialog->TBN->SetPosition(12);
    S.Ok();
    EXPECT_NE(Values.Read("CouleurTransForm", "$Left"), "ERR!");
    EXPECT_EQ(Values.Read("CouleurTransForm", "TBN"), "ERR!");
  }
}
