// The artistic, blur, sharpen and noise dialogs: their sections and keys, and
// OK at their defaults against the pixel routine called directly.
#include "filters/dialogs/FilterDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "platform/IniFile.h"
#include "platform/Numerics.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "widgets/DirectionEdit.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

using TDirect = std::function<void(TBitmap& P, const TBitmap& Before, TRect R)>;

// One dialog's expected behaviour: its values section, a factory, the keys OK writes and the
// equivalent direct call.
struct TCase {
  const char* Section;
  // Returns a new dialog with no owner. The caller must take it over, as TDialogSitting and the
  // unique_ptr in the record test do.
  std::function<TFilterNForm*()> Make;
  std::vector<std::string> Keys;  // besides "$Left" and "$Top"
  TDirect Direct;                 // the routine at the dialog's defaults, written from the menu's table
};

// Wraps construction in a function, so the table can be built without creating a widget. Each call
// gives a fresh dialog at its defaults.
template <class TForm>
std::function<TFilterNForm*()> Maker() {
  return [] { return new TForm; };
}

// Built on first use and shared by the tests that loop over the dialogs. A new filter dialog needs
// a row here, and the two counts of 25 in the first test must follow.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> C = {
      {"AeroForm", Maker<TAeroForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { Diffuse24(P, 7, 0, R); }},
      {"CrystalForm", Maker<TCrystalForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreCrystal(P, 2, R); }},
      {"AquaForm", Maker<TAquaForm>(), {"TBN", "CBRealTime", "CheckBox1", "CheckBox2"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreAqua(P, 1, true, false, R); }},
      {"OilForm", Maker<TOilForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreOil(P, 2, R); }},
      {"KnifForm", Maker<TKnifForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreKnife(P, 4, R); }},
      {"SmudgeForm", Maker<TSmudgeForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreSmudge(P, 4, R); }},
      {"IndiaInkForm", Maker<TIndiaInkForm>(), {"TBN", "CBRealTime", "TrackBar1"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreIndiaInk(P, 7, 70, R); }},
      {"PointForm", Maker<TPointForm>(), {"TBN", "CBRealTime", "CheckBox1"},
       [](TBitmap& P, const TBitmap&, TRect R) { DrawPointillism(P, 12, 8, clNone, R); }},
      {"CharcoalForm", Maker<TCharcoalForm>(),
       {"TBN", "CBRealTime", "TrackBar1", "RadioButton2", "RadioButton3", "CheckBox4"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreCharcoal(P, 30, 170, false, true, R); }},
      // 300 x 200: L = 17, stroke 16 at level 1.
      {"BlackPencilForm", Maker<TBlackPencilForm>(), {"TBN", "CBRealTime", "CheckBox1"},
       [](TBitmap& P, const TBitmap& B, TRect R) { FiltreBlackPencil(P, B, 16, 1, true, R); }},
      {"PastelsForm", Maker<TPastelsForm>(), {"TBN", "CBRealTime", "CheckBox1", "CheckBox2"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltrePastels(P, 8, true, false, R); }},
      {"ComicsForm", Maker<TComicsForm>(), {"TBN", "CBRealTime", "CheckBox1", "CheckBox2"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreComics(P, 33, 128, true, true, R); }},
      {"ColorPencilForm", Maker<TColorPencilForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap& B, TRect R) { FiltreColorPencil(P, B, 7, R); }},
      // Always live: no live box key.
      {"NoizeForm", Maker<TNoizeForm>(), {"TBN", "CheckBox1"},
       [](TBitmap& P, const TBitmap&, TRect R) { AddNoise24(P, 30, R); }},
      {"MinForm", Maker<TMinForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { MinimumFilter24(P, 1, R); }},
      {"MaxForm", Maker<TMaxForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { MaximumFilter24(P, 1, R); }},
      {"SharpMoreForm", Maker<TSharpMoreForm>(), {"TBN", "CBRealTime", "TrackBar1"},
       [](TBitmap& P, const TBitmap&, TRect R) { SharpenLevel24(P, 20, 100, R); }},
      {"TUnsharpMaskForm", Maker<TUnsharpMaskForm>(), {"TBN", "CBRealTime", "TrackBar1", "TrackBar2", "CheckBox3"},
       [](TBitmap& P, const TBitmap&, TRect R) { FiltreUnsharpMask(P, 1, 100, 0, true, R, true); }},
      {"TDeNoiseForm", Maker<TDeNoiseForm>(),
       {"TBN", "CBRealTime", "TrackBar1", "TrackBar2", "RadioButton4", "RadioButton5"},
       [](TBitmap& P, const TBitmap&, TRect R) { DenoiseMedian24(P, 1, 50, 0, R); }},
      {"BoxBlurForm", Maker<TBoxBlurForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { BoxBlur24(P, 3, 3, R); }},
      {"GaussBlurForm", Maker<TGaussBlurForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap&, TRect R) { GaussianBlur24(P, 3, R); }},
      // Direction 7 is code 5.
      {"EstampForm", Maker<TEstampForm>(), {"CBRealTime", "DirectionEdit1", "SpinEdit2"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // Emboss24 reads the untouched copy B and writes P. The grey conversion then works on P
         // in place, so it has to come second.
         Emboss24(B, P, 5, 3, 0x999999, R);
         Grayscale24(P, R);
       }},
      {"RadialBlurForm", Maker<TRadialBlurForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // The blur goes from B to P, and the softening is then applied to P in place. Swapping
         // the two would let the blur overwrite the softened pixels.
         RadialBlur24(B, P, 13, R);
         ApplyKernel3x3(P, KernelSoften, 77, R);
       }},
      {"CircularBlurForm", Maker<TCircularBlurForm>(), {"TBN", "CBRealTime"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // Same pattern as the radial blur: the result is built from B, then smoothed in P.
         CircularBlur24(B, P, 6, R);
         BoxBlur3x3(P, R);
       }},
      // Direction 3: 135 degrees.
      {"DirectionBlurForm", Maker<TDirectionBlurForm>(), {"TBN", "CBRealTime", "DirectionEdit1"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // Both numbers are derived from controls: 24 is the sample count at the default level,
         // and 135 is the angle of direction 3.
         DirectionBlur24(B, P, 24, 135, R);
         ApplyKernel3x3(P, KernelSoften, 33, R);
       }},
  };
  return C;
}

// The table's expected values depend on this size, for example the black pencil stroke of 16, so
// changing it means working them out again.
constexpr int Width = 300, Height = 200;

// A 300 x 200 picture in the active window, the values file, and the dialog
// opened through the dialog road.
struct TDialogSitting {
  // Member order matters. Window is declared before Original, which copies its picture, and Dialog
  // comes last, so it is destroyed before the window it worked on.
  TFilterWindow Window{Width, Height};
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TFilterNForm> Dialog;
  // The dialog passed in is constructed before any member here, so it exists before the window and
  // the values file do. The sitting takes ownership of it.
  explicit TDialogSitting(TFilterNForm* D) : Original(Window.Picture()), Dialog(D) { ForgetLastCommand(); }
  // An assertion may end a test with the dialog still open. Closing it here happens while the
  // window and the values file are still alive.
  ~TDialogSitting() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  // Seeds the generator because a dialog may already apply its filter when shown, as the noise
  // dialog does. The asserts return from this method only, so the calling test carries on after a
  // failure.
  void Open(uint32_t Seed = 5) {
    RandSeed = Seed;
    ASSERT_TRUE(OpenFilterDialog(Dialog.get(), 7, StdStr(Dialog->windowTitle()), false));
    ASSERT_TRUE(Dialog->isVisible());
  }
  // Seeded again, since opening or previewing may have used up random numbers. The default of 5
  // matches the one in Direct, so both sides draw the same sequence.
  void Ok(uint32_t Seed = 5) {
    RandSeed = Seed;
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  // A check box or radio button reacts only on its indicator and text, so a click in the centre of
  // a wide one with a short caption could miss. The click goes 7 pixels from the left edge, at
  // half height.
  void Click(QWidget* W) {
    if (qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W))
      QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(7, W->height() / 2));
    else
      QTest::mouseClick(W, Qt::LeftButton);
  }
  template <class T>
  T* Control(const char* Name) const {
    // Gives null when no child has both this name and this type, so tests also use it to show that
    // a control is absent.
    return Dialog->findChild<T*>(Name);
  }
  // Computes the expected picture without the dialog. Work gets a fresh copy of Original to change
  // and Original itself as the picture before, so calls do not build on each other. A test that
  // alters the picture after construction must update Original first.
  TBitmap Direct(const TDirect& Work, TRect R, uint32_t Seed = 5) const {
    TBitmap P(Original);
    RandSeed = Seed;
    Work(P, Original, R);
    return P;
  }
};

}  // namespace

TEST(FilterDialogs, EveryDialogWritesItsKeysAndGivesTheRoutinesBytes) {
  // Stops a filter from being added to the program's list without a row in the table, or the other
  // way round.
  ASSERT_EQ(Cases().size(), 25u);
  ASSERT_EQ(DialogFilters().size(), 25u);
  const TRect Whole(0, 0, Width, Height);
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Section);
    TDialogSitting S(C.Make());
    EXPECT_EQ(S.Dialog->objectName(), C.Section);
    S.Open();
    SaveScreen(S.Dialog.get(), QString("FilterDialog_") + C.Section);
    S.Ok();
    // Read back from the values file after OK. Both lists are sorted because only the set of keys
    // matters, not the order in which they were written. A surplus key fails just as a missing one
    // does.
    std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection(C.Section);
    std::vector<std::string> Want = C.Keys;
    Want.insert(Want.end(), {"$Left", "$Top"});
    std::sort(Keys.begin(), Keys.end());
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Keys, Want);
    ASSERT_EQ(S.Window.Items(), 1);
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);
    EXPECT_EQ(S.Window.Current()->Name, StdStr(S.Dialog->windowTitle()));
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct(C.Direct, Whole)));
    // Without this check a routine that did nothing would pass, since the dialog's picture and the
    // direct one would both equal the original.
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(FilterDialogs, RecordsKeyTheControlsTheDialogsName) {
  // The record's keys are the names the builders gave.
  for (const TDialogFilter* F : DialogFilters()) {
    SCOPED_TRACE(F->FormName);
    // Rows are matched by form name rather than by position, so the two lists may be in different
    // orders.
    const TCase* C = nullptr;
    for (const TCase& K : Cases())
      if (std::string(K.Section) == F->FormName) C = &K;
    ASSERT_NE(C, nullptr);
    std::set<std::string> FromRecord;
    // A parameter of a record may have an empty key. It names no control, so it is left out of the
    // comparison.
    for (const std::string& K : F->Params().Keys())
      if (!K.empty()) FromRecord.insert(K);
    std::set<std::string> Written(C->Keys.begin(), C->Keys.end());
    // The live preview box is written by the dialog but is not a parameter of the filter, so the
    // record does not have it.
    Written.erase("CBRealTime");
    EXPECT_EQ(FromRecord, Written);
    std::unique_ptr<TFilterNForm> D(C->Make());
    // Each key must also be the object name of a real widget in a new dialog. Renaming a control
    // would therefore change the key under which its value is kept.
    for (const std::string& K : FromRecord) EXPECT_NE(D->findChild<QWidget*>(QString::fromStdString(K)), nullptr) << K;
  }
}

TEST(FilterDialogs, AnEllipticSelectionKeepsEveryPixelOutsideIt) {
  const TRect R(40, 30, 260, 170);
  // The ellipse inscribed in R has its centre at (150, 100) and half axes of 110 and 70.
  const double Cx = (R.Left + R.Right) / 2.0, Cy = (R.Top + R.Bottom) / 2.0;
  const double A = (R.Right - R.Left) / 2.0, B = (R.Bottom - R.Top) / 2.0;
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Section);
    TDialogSitting S(C.Make());
    S.Window.Select(ssEllipse, R);
    S.Open();
    S.Ok();
    int Outside = 0, Changed = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        // Measured at the pixel's centre and scaled by the half axes, so D is 1 on the ellipse
        // itself. Pixel (40, 30), a corner of R, gives about 0.99 + 0.99 = 1.98 and counts as
        // outside although it lies within the rectangle.
        const double U = (x + 0.5 - Cx) / A, V = (y + 0.5 - Cy) / B;
        const double D = U * U + V * V;
        const bool Same = S.Window.Picture().GetPixel(x, y) == S.Original.GetPixel(x, y);
        // Pixels with D from 0.9 to 1.05 are not judged, because the exact edge depends on how the
        // selection is rasterised.
        if (D > 1.05) {
          ++Outside;
          if (!Same) ADD_FAILURE() << "moved outside the selection at " << x << "," << y;
        } else if (D < 0.9 && !Same) {
          ++Changed;
        }
        // Ends the whole test at the first bad pixel instead of reporting thousands.
        if (HasFailure()) return;
      }
    // Guards the loop itself: about 25,400 of the 60,000 pixels lie within D = 1.05, so well over
    // 20,000 must have been checked. The next line shows that the filter did work inside.
    EXPECT_GT(Outside, 20000);
    EXPECT_GT(Changed, 0);
  }
}

TEST(FilterDialogs, DerivedValues) {
  // Pointillism: D = P + 5, step 3D/4 on white, 2D/3 over the picture.
  EXPECT_EQ(PointillismStyle(1, true).DotSize, 6);
  // For a dot of 6 the division drops the remainder: 18 / 4 = 4 on white, and 12 / 3 = 4 over the
  // picture. Level 7 below tells the two rules apart, with a dot of 12 giving 9 and 8.
  EXPECT_EQ(PointillismStyle(1, true).Step, 4);
  EXPECT_EQ(PointillismStyle(1, true).Background, clWhite);
  EXPECT_EQ(PointillismStyle(1, false).Step, 4);
  EXPECT_EQ(PointillismStyle(1, false).Background, clNone);
  EXPECT_EQ(PointillismStyle(7, true).Step, 9);
  EXPECT_EQ(PointillismStyle(7, false).Step, 8);
  // The black pencil's scale from the whole picture.
  EXPECT_EQ(BlackPencilLength(3000, 2000), 20);
  // The stroke is the length less the level: 20 - 1 = 19 and 20 - 9 = 11.
  EXPECT_EQ(BlackPencilStroke(20, 1), 19);
  EXPECT_EQ(BlackPencilStroke(20, 9), 11);
  // The shorter side decides, whichever way the picture is turned. The small 300 x 200 picture
  // also gets 17, so the length does not shrink in proportion to the size.
  EXPECT_EQ(BlackPencilLength(1699, 6000), 17);
  EXPECT_EQ(BlackPencilLength(6000, 1699), 17);
  EXPECT_EQ(BlackPencilLength(300, 200), 17);
  EXPECT_EQ(BlackPencilStroke(17, 9), 8);
  // 5 - 9 would be negative, so the expected 3 shows a lower limit on the stroke.
  EXPECT_EQ(BlackPencilStroke(5, 9), 3);
  // Levels above 33 are held at 33, and lower ones pass through unchanged.
  EXPECT_EQ(ComicsLevel(40), 33);
  EXPECT_EQ(ComicsLevel(20), 20);
  // Indexed by the direction control's value. The eight codes are all different, so no two
  // directions emboss alike. Entries 7 and 0 are the ones the emboss tests rely on.
  const int Codes[8] = {6, 3, 4, 7, 2, 1, 0, 5};
  for (int D = 0; D < 8; ++D) EXPECT_EQ(EmbossDirectionCode(D), Codes[D]) << D;
  EXPECT_EQ(RadialBlurSamples(1), 9);
  EXPECT_EQ(CircularBlurDegrees(1), 4);
  // These two values come back in the motion blur tests: level 12 takes 60 samples, and direction
  // 3 stands for 3 x 45 = 135 degrees.
  EXPECT_EQ(DirectionBlurSamples(12), 60);
  EXPECT_EQ(DirectionAngle(3), 135);
}

TEST(FilterDialogs, PointillismAtItsLowestLevel) {
  for (bool Background : {true, false}) {
    SCOPED_TRACE(Background);
    TDialogSitting S(new TPointForm);
    S.Open();
    {
      // With the track bar's signals held back, moving it does not reach the dialog's handlers.
      // The block ends before ParamsChanged, which then reports the new values in one direct call.
      QSignalBlocker Quiet(S.Dialog->TBN);
      S.Dialog->TBN->SetPosition(1);
      S.Control<TCheckBox>("CheckBox1")->SetChecked(Background);
    }
    S.Dialog->ParamsChanged(false);
    S.Ok();
    // Level 1 gives a dot of 6 and a step of 4 with or without the white background, so the two
    // rounds differ only in the background colour passed.
    const TBitmap Want = S.Direct([&](TBitmap& P, const TBitmap&, TRect R) {
      DrawPointillism(P, 6, 4, Background ? clWhite : clNone, R);
    }, TRect(0, 0, Width, Height));
    EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
  }
}

// The stroke scale comes from the whole picture, not from the work rectangle.
TEST(FilterDialogs, BlackPencilStrokeFollowsThePictureSize) {
  struct {
    int W, H, Level, Stroke;
  } Cases[] = {{3000, 2000, 9, 11}, {1650, 4000, 1, 16}};
  const TRect R(10, 10, 130, 90);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.W);
    SCOPED_TRACE(C.Level);
    TFilterWindow Window(C.W, C.H);
    TValuesFile Values;
    Window.Select(ssRect, R);
    // Taken before the dialog opens, because the pencil needs the unfiltered picture both as its
    // starting point and as its source.
    const TBitmap Original(Window.Picture());
    TBlackPencilForm Dialog;
    ASSERT_TRUE(OpenFilterDialog(&Dialog, 7, "Crayon noir...", false));
    Dialog.TBN->SetPosition(C.Level);
    // The same seed is set again before the direct call, so both runs place their strokes from the
    // same random numbers.
    RandSeed = 3;
    QTest::mouseClick(Dialog.BOk, Qt::LeftButton);
    TBitmap Want(Original);
    RandSeed = 3;
    FiltreBlackPencil(Want, Original, C.Stroke, C.Level, true, R);
    EXPECT_TRUE(SamePixels(Window.Picture(), Want));
  }
}

TEST(FilterDialogs, CharcoalWithoutChalkGreysOutTheLightTonesAndRemembersThem) {
  TDialogSitting S(new TCharcoalForm);
  S.Open();
  auto* Light = S.Control<TTrackBar>("TrackBar1");
  auto* Chalk = S.Control<TCheckBox>("CheckBox4");
  ASSERT_TRUE(Light && Chalk);
  EXPECT_EQ(Chalk->text(), "Craie blanche");
  EXPECT_EQ(S.Dialog->LblN->Caption(), "Tons sombres : 30");
  EXPECT_TRUE(Light->isEnabled());
  // Moved away from its default of 170 first, so the test can tell a remembered value from a
  // default one.
  Light->SetPosition(150);
  S.Click(Chalk);
  EXPECT_FALSE(Light->isEnabled());
  EXPECT_FALSE(S.Dialog->ParamLabel("Light")->isEnabled());
  EXPECT_EQ(S.Dialog->ParamLabel("Light")->Caption(), "Tons clairs : 150");
  // The greyed-out track bar keeps its value: 150 is still saved and still passed to the routine,
  // with the chalk flag false.
  S.Ok();
  EXPECT_EQ(S.Values.Read("CharcoalForm", "CheckBox4"), "0");
  EXPECT_EQ(S.Values.Read("CharcoalForm", "TrackBar1"), "150");
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    FiltreCharcoal(P, 30, 150, false, false, R);
  }, TRect(0, 0, Width, Height))));
  // Shown again: the values come back without change events, the state follows.
  {
    // Puts values that differ from the saved ones into the controls, without the dialog noticing.
    // Opening again must then really restore them from the file.
    QSignalBlocker Quiet(Chalk);
    Chalk->SetChecked(true);
    Light->SetPosition(120);
  }
  // Deliberately contradicts the unchecked box that is about to be restored. Since restoring sends
  // no change events, the dialog has to bring the enabled state into line itself.
  Light->setEnabled(true);
  S.Open();
  EXPECT_FALSE(Chalk->Checked());
  EXPECT_EQ(Light->Position(), 150);
  EXPECT_FALSE(Light->isEnabled());
  S.Click(Chalk);
  EXPECT_TRUE(Light->isEnabled());
}

TEST(FilterDialogs, ComicsAboveThirtyThreePassesThirtyThreeFirst) {
  TDialogSitting S(new TComicsForm);
  S.Open();
  EXPECT_EQ(S.Dialog->LblN->Caption(), "Seuil : 128");
  // 40 is above the limit of 33, so the two numbers differ: the routine gets 33 first and the
  // level itself, 40, second. At the default of 128 it gets 33 and 128.
  S.Dialog->TBN->SetPosition(40);
  S.Ok();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    FiltreComics(P, 33, 40, true, true, R);
  }, TRect(0, 0, Width, Height))));
}

TEST(FilterDialogs, DustFilterKeepsTheGainFormatAndTheGapInItsNames) {
  TDialogSitting S(new TDeNoiseForm);
  EXPECT_EQ(S.Dialog->LblN->Caption(), "Gain : 50%");
  EXPECT_EQ(S.Dialog->TBN->minimum(), 0);
  EXPECT_EQ(S.Dialog->TBN->maximum(), 100);
  // The gap in the numbering is intended: the check box is gone, but the later controls keep their
  // names because these are the keys in the values file. The position check further down adds 1
  // because bottom() is the last row inside the track bar.
  EXPECT_EQ(S.Control<QCheckBox>("CheckBox3"), nullptr);
  auto* Luminosity = S.Control<TRadioButton>("RadioButton4");
  auto* Colour = S.Control<TRadioButton>("RadioButton5");
  ASSERT_TRUE(Luminosity && Colour);
  EXPECT_EQ(Luminosity->text(), "Luminosité");
  EXPECT_EQ(Colour->text(), "Couleur");
  EXPECT_TRUE(Luminosity->Checked());
  // Nothing of the destroyed check box is left in the layout.
  EXPECT_EQ(Luminosity->y(), S.Control<TTrackBar>("TrackBar2")->geometry().bottom() + 1 + 8);
  S.Open();
  // Choosing colour switches to another routine, DenoiseMedianRGB24, while the track bar's 2
  // becomes its first number. Gain and threshold stay at their defaults.
  S.Click(Colour);
  S.Control<TTrackBar>("TrackBar1")->SetPosition(2);
  S.Ok();
  EXPECT_EQ(S.Values.Read("TDeNoiseForm", "RadioButton5"), "1");
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    DenoiseMedianRGB24(P, 2, 50, 0, R);
  }, TRect(0, 0, Width, Height))));
}

TEST(FilterDialogs, UnsharpMaskThresholdLeavesSmallChangesAlone) {
  const int T = 20;
  const TRect Whole(0, 0, Width, Height);
  {
    // Without the softening first: each pixel keeps its value or takes its
    // sharpened one (the result at threshold 0), by how far the unclamped
    // R + G + B would move (the routine's own tests cover that sum).
    TDialogSitting S(new TUnsharpMaskForm);
    EXPECT_EQ(S.Dialog->windowTitle(), "Renforcement");
    S.Open();
    S.Control<TTrackBar>("TrackBar2")->SetPosition(T);
    // The box is checked by default, so this click turns the softening off.
    S.Click(S.Control<TCheckBox>("CheckBox3"));
    S.Ok();
    const TBitmap& P = S.Window.Picture();
    EXPECT_TRUE(SamePixels(P, S.Direct([](TBitmap& Q, const TBitmap&, TRect R) {
      FiltreUnsharpMask(Q, 1, 100, T, false, R, true);
    }, Whole)));
    // The fully sharpened picture, used below as the only other value a pixel may take.
    const TBitmap Sharp = S.Direct([](TBitmap& Q, const TBitmap&, TRect R) {
      FiltreUnsharpMask(Q, 1, 100, 0, false, R, true);
    }, Whole);
    int Kept = 0, Moved = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        // A is the pixel before, B after the dialog, and Z with no threshold.
        const TColor A = S.Original.GetPixel(x, y), B = P.GetPixel(x, y), Z = Sharp.GetPixel(x, y);
        // Where sharpening changes nothing, kept and sharpened look the same, so the pixel says
        // nothing about the threshold.
        if (A == Z) continue;
        if (B == A) ++Kept;
        else if (B == Z) ++Moved;
        else ADD_FAILURE() << "neither kept nor sharpened at " << x << "," << y;
        if (HasFailure()) return;
      }
    // Both outcomes must occur. Otherwise a threshold that blocked everything, or nothing, would
    // pass the loop above.
    EXPECT_GT(Kept, 0);
    EXPECT_GT(Moved, 0);
  }
  {
    // At the defaults (softened first) a flat area stays as it was.
    TDialogSitting S(new TUnsharpMaskForm);
    const TRect Flat(100, 60, 160, 120);
    for (int y = Flat.Top; y < Flat.Bottom; ++y)
      for (int x = Flat.Left; x < Flat.Right; ++x) S.Window.Picture().SetPixel(x, y, 0x406080);
    // The flat patch was painted after the sitting took its copy, so Original is renewed. Direct
    // starts from it and would otherwise work on a picture without the patch.
    S.Original = S.Window.Picture();
    EXPECT_EQ(S.Control<QCheckBox>("CheckBox3")->text(), "Adoucir");
    S.Open();
    S.Control<TTrackBar>("TrackBar2")->SetPosition(T);
    S.Ok();
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& Q, const TBitmap&, TRect R) {
      FiltreUnsharpMask(Q, 1, 100, T, true, R, true);
    }, Whole)));
    // The outer two pixels on each side are left out, because there the filter reads neighbours
    // from beyond the flat area.
    for (int y = Flat.Top + 2; y < Flat.Bottom - 2; ++y)
      for (int x = Flat.Left + 2; x < Flat.Right - 2; ++x)
        ASSERT_EQ(S.Window.Picture().GetPixel(x, y), TColor(0x406080)) << x << "," << y;
    // The rest of the picture must still change, so the flat area was not kept merely because
    // nothing ran.
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(FilterDialogs, EmbossTowardDirectionZeroIsGrey) {
  TDialogSitting S(new TEstampForm);
  // This dialog has no main track bar, which is why its row in the table lacks the TBN key. Code
  // shared by all dialogs must allow for a null TBN.
  EXPECT_EQ(S.Dialog->TBN, nullptr);
  auto* Direction = S.Control<TDirectionEdit>("DirectionEdit1");
  ASSERT_NE(Direction, nullptr);
  EXPECT_EQ(Direction->Direction(), 7);
  S.Open();
  Direction->SetDirection(0);
  S.Ok();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap& B, TRect R) {
    // Direction 0 is code 6. The other arguments are those of the defaults.
    Emboss24(B, P, 6, 3, 0x999999, R);
    Grayscale24(P, R);
  }, TRect(0, 0, Width, Height))));
  // Every seventh pixel both ways, 43 x 29 points, is enough here, since the comparison above
  // already covers the whole picture.
  for (int y = 0; y < Height; y += 7)
    for (int x = 0; x < Width; x += 7) {
      // A pixel is grey when its three colour bytes are equal, so the lowest byte is compared with
      // each of the other two.
      const TColor C = S.Window.Picture().GetPixel(x, y);
      ASSERT_EQ(C & 0xFF, (C >> 8) & 0xFF);
      ASSERT_EQ(C & 0xFF, (C >> 16) & 0xFF);
    }
}

TEST(FilterDialogs, BlursTakeTheirSampleCountsFromTheLevel) {
  {
    TDialogSitting S(new TRadialBlurForm);
    S.Open();
    // Level 1 gives 9 samples, against 13 at the default. The softening after the blur does not
    // depend on the level.
    S.Dialog->TBN->SetPosition(1);
    S.Ok();
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap& B, TRect R) {
      RadialBlur24(B, P, 9, R);
      ApplyKernel3x3(P, KernelSoften, 77, R);
    }, TRect(0, 0, Width, Height))));
  }
  {
    TDialogSitting S(new TDirectionBlurForm);
    S.Open();
    S.Dialog->TBN->SetPosition(12);
    // Direction 2 is 2 x 45 = 90 degrees, and level 12 gives 60 samples.
    S.Control<TDirectionEdit>("DirectionEdit1")->SetDirection(2);
    S.Ok();
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap& B, TRect R) {
      DirectionBlur24(B, P, 60, 90, R);
      ApplyKernel3x3(P, KernelSoften, 33, R);
    }, TRect(0, 0, Width, Height))));
  }
}

TEST(FilterDialogs, MotionBlurLayout) {
  TDialogSitting S(new TDirectionBlurForm);
  auto* Direction = S.Control<TDirectionEdit>("DirectionEdit1");
  ASSERT_NE(Direction, nullptr);
  EXPECT_TRUE(Direction->Symmetry());
  EXPECT_EQ(Direction->pos(), QPoint(16, 16));
  EXPECT_EQ(S.Dialog->LblN->pos(), QPoint(77, 17));
  EXPECT_EQ(S.Dialog->TBN->pos(), QPoint(71, 33));
  // The track bar reaches 6 pixels past the 16-pixel right margin, just as it starts 6 pixels left
  // of its label, at 71 against 77.
  EXPECT_EQ(S.Dialog->TBN->x() + S.Dialog->TBN->width(), S.Dialog->width() - 16 + 6);
}

TEST(FilterDialogs, NoiseReappliesFromTheSnapshotAtEveryChange) {
  TDialogSitting S(new TNoizeForm);
  const TRect Whole(0, 0, Width, Height);
  S.Open();
  // The noise dialog is always live, so it has no use for a preview button.
  EXPECT_FALSE(S.Dialog->BApercu->isVisible());
  // Shown: applied at once.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    AddNoise24(P, 30, R);
  }, Whole)));
  S.Click(S.Control<TCheckBox>("CheckBox1"));
  // Lets a queued application run before the picture is compared.
  QApplication::processEvents();
  // From the snapshot, not over the first noise.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    AddMonoNoise24(P, 30, R);
  }, Whole)));
  S.Dialog->TBN->setFocus();
  QTest::keyClick(S.Dialog->TBN, Qt::Key_Right);
  QApplication::processEvents();
  EXPECT_EQ(S.Dialog->TBN->Position(), 31);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct([](TBitmap& P, const TBitmap&, TRect R) {
    AddMonoNoise24(P, 31, R);
  }, Whole)));
  // With a running clock every application draws new values.
  struct TRunningClock : TClock {
    uint64_t T = 1000;
    // Each reading moves on by 977, so two applications never see the same time.
    uint64_t Milliseconds() override { return T += 977; }
    // Installs this clock for as long as the object lives. Clock is declared after S, so it is
    // removed before the dialog is destroyed.
    TScopedClock Install{this};
  } Clock;
  QTest::keyClick(S.Dialog->TBN, Qt::Key_Left);
  QApplication::processEvents();
  // The level is 30 here, one step back from 31. The two keys below go to 31 and back, so the
  // parameters are the same and only the random values can differ.
  const TBitmap First(S.Window.Picture());
  QTest::keyClick(S.Dialog->TBN, Qt::Key_Right);
  QApplication::processEvents();
  QTest::keyClick(S.Dialog->TBN, Qt::Key_Left);
  QApplication::processEvents();
  EXPECT_EQ(S.Dialog->TBN->Position(), 30);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), First));
}

TEST(FilterDialogs, PencilsReadTheBeforeCopyAtEveryPreview) {
  for (bool Black : {true, false}) {
    SCOPED_TRACE(Black);
    // The cast gives both branches of the conditional one common type, as pointers to two
    // different dialog classes would not convert to each other.
    TDialogSitting S(Black ? static_cast<TFilterNForm*>(new TBlackPencilForm) : new TColorPencilForm);
    S.Open();
    RandSeed = 9;
    S.Click(S.Dialog->BApercu);
    const TBitmap First(S.Window.Picture());
    EXPECT_FALSE(SamePixels(First, S.Original));
    // Reports a change although no value moved, so the second preview runs with the same
    // parameters.
    S.Dialog->ParamsChanged(false);
    RandSeed = 9;
    S.Click(S.Dialog->BApercu);
    // With equal seeds and parameters the pictures match only if the second preview starts from
    // the original. Drawing over the first preview would add strokes to strokes.
    EXPECT_TRUE(SamePixels(S.Window.Picture(), First));
  }
}

TEST(FilterDialogs, CancelLeavesThePictureAndNoUndoItem) {
  TDialogSitting S(new TGaussBlurForm);
  S.Open();
  S.Click(S.Dialog->BApercu);
  // Shows that the preview did change the picture, so the comparison after cancelling proves a
  // real restoration.
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  S.Click(S.Dialog->BAnnuler);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
}
