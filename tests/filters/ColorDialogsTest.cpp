// The colour balance, colour range and hue variation dialogs on the preview
// cycle: their sections and keys, what OK, Cancel, Reset, the live box and
// Repeat leave in the picture and the history, and the hue variation's
// thumbnail.
#include "filters/dialogs/ColorDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "platform/IniFile.h"
#include "platform/qt/Forms.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/ColorEdit.h"
#include "widgets/HueStrip.h"

using namespace filter_test;

namespace {

constexpr int Width = 60, Height = 40;

// Member order matters here. Original is copied from Window's picture, so Window has to come
// first, and Dialog comes last so that it is destroyed while the window, the values file and the
// box recorder still exist.
template <class TForm>
struct TSitting {
  TFilterWindow Window{Width, Height};
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TForm> Dialog = std::make_unique<TForm>();
  // Forgetting the last command lets a test read an empty LastFilter().Handler as proof that its
  // own dialog registered nothing, whatever an earlier test had run.
  TSitting() : Original(Window.Picture()) { ForgetLastCommand(); }
  // A failed ASSERT can end a test with the dialog still open. Closing it in the destructor body
  // happens before any member goes, so the dialog still finds its window.
  ~TSitting() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  // The same Dialog object can be opened several times in one sitting. An ASSERT inside this
  // helper, as in Ok and Cancel, returns from the helper only, and the test goes on with the
  // failure recorded.
  void Open(int Kind = 7) {
    OpenDialogOnCycle(Dialog->Cycle, Dialog.get(), Kind, StdStr(Dialog->windowTitle()));
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() {
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  void Cancel() {
    QTest::mouseClick(Dialog->BAnnuler, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  void Repeat() {
    ASSERT_TRUE(LastFilter().Handler);
    MenuEditionRepeterClick(Window.Ctx);
  }
  // The expected picture is computed on a copy with the kernel directly, so From stays as it was
  // and the result does not depend on the dialog's own preview path.
  TBitmap Balanced(int R, int G, int B, const TBitmap& From) const {
    TBitmap P(From);
    BrightnessRGB24(P, R, G, B, TRect(0, 0, Width, Height));
    return P;
  }
};

// Sorting makes the comparison independent of the order in which the keys stand in the file. The
// expected lists must therefore be sorted too: '$' comes before the letters, hence $Left and $Top
// first.
std::vector<std::string> SortedKeys(const std::string& Path, const std::string& Section) {
  std::vector<std::string> Keys = TIniFile(Path).ReadSection(Section);
  std::sort(Keys.begin(), Keys.end());
  return Keys;
}

// A key on a track bar: the change, then the release that previews.
void Key(TTrackBar* T, Qt::Key K) {
  T->setFocus();
  QTest::keyClick(T, K);
}

}  // namespace

// Each dialog gets a block of its own, so its sitting is torn down before the next one is built.
// The keys are read after Ok, once the dialog has stored its values.
TEST(ColorDialogs, SectionsKeysAndGrabs) {
  {
    TSitting<TRVBForm> S;
    S.Open();
    S.Dialog->TBRouge->SetPosition(10);
    SaveScreen(S.Dialog.get(), "ColorDialog_RVBForm");
    S.Ok();
    EXPECT_EQ(SortedKeys(S.Values.Path, "RVBForm"),
              (std::vector<std::string>{"$Left", "$Top", "TBBleu", "TBRouge", "TBVert"}));
  }
  {
    TSitting<TChgCouleur2Form> S;
    S.Open();
    SaveScreen(S.Dialog.get(), "ColorDialog_ChgCouleur2Form");
    S.Ok();
    EXPECT_EQ(SortedKeys(S.Values.Path, "ChgCouleur2Form"),
              (std::vector<std::string>{"$Left", "$Top", "CBPreview", "ColorEdit1", "TBN", "TBN2"}));
  }
  {
    TSitting<TVarianteForm> S;
    S.Open(-1);
    EXPECT_EQ(S.Window.Modes.back(), "modal");
    SaveScreen(S.Dialog.get(), "ColorDialog_VarianteForm");
    S.Ok();
    EXPECT_EQ(SortedKeys(S.Values.Path, "VarianteForm"),
              (std::vector<std::string>{"$Left", "$Top", "RB1", "RB2", "TBN"}));
  }
}

TEST(ColorBalance, OkAtZeroLeavesNoUndoItemAndNoRepeat) {
  TSitting<TRVBForm> S;
  S.Open();
  EXPECT_EQ(S.Window.Modes.back(), "tool");
  // The undo item is already in the history while the dialog is open. With the three bars at 0, OK
  // has to take it out again, so the count goes from 1 back to 0.
  EXPECT_EQ(S.Window.Items(), 1);
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  // Nor after a preview taken back to zero.
  S.Open();
  // A page key moves the bar by 10: green goes to 10 here and the PageDown below brings it back to
  // 0. The picture has really changed in between, so OK must also put the pixels back.
  Key(S.Dialog->TBVert, Qt::Key_PageUp);
  ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied; }, 2000));
  Key(S.Dialog->TBVert, Qt::Key_PageDown);
  QApplication::processEvents();
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(ColorBalance, RememberedValuesPreviewAtOnceOkKeepsThemRepeatAppliesAgain) {
  TSitting<TRVBForm> S;
  S.Values.Write("RVBForm", "TBRouge", "10");
  S.Values.Write("RVBForm", "TBVert", "0");
  S.Values.Write("RVBForm", "TBBleu", "-20");
  // The count is read before Open because the preview for remembered values runs during Open. Only
  // the rise matters, not the number of repaints.
  const int Painted = S.Window.Calls["UpdateActiveImageNow"];
  S.Open();
  EXPECT_EQ(S.Dialog->LblR->Caption(), "10%");
  EXPECT_EQ(S.Dialog->LblB->Caption(), "-20%");
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  EXPECT_GT(S.Window.Calls["UpdateActiveImageNow"], Painted);
  const TBitmap Once = S.Balanced(10, 0, -20, S.Original);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Once));
  S.Ok();
  // The preview is already in the picture when OK is pressed. A second application on top of it
  // would give the balance twice and fail here.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Once));
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->Name, "Balance des couleurs");
  EXPECT_EQ(LastFilter().Name, "Balance des couleurs");
  S.Repeat();
  EXPECT_EQ(S.Window.Items(), 2);
  // Repeat works on the picture as it now stands, so the expected result starts from Once and not
  // from the original.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Balanced(10, 0, -20, Once)));
}

TEST(ColorBalance, EveryPreviewStartsFromTheSnapshot) {
  TSitting<TRVBForm> S;
  S.Open();
  for (int i = 0; i < 3; ++i) {
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    // From the second turn on, PreviewApplied may still be true from the turn before. Waiting for
    // Dirty to clear as well makes sure that the latest position is the one in the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
  }
  EXPECT_EQ(S.Dialog->TBRouge->Position(), 30);
  // Three page steps give 30. If each preview were laid over the previous one, the picture would
  // have received 10, then 20, then 30, which is 60 in all.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Balanced(30, 0, 0, S.Original)));
  S.Cancel();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
}

TEST(ColorBalance, AWheelChangeThenOkGivesWhatAReleaseThenOkGives) {
  // Declared outside the blocks because the last one compares its result with this picture, after
  // the first sitting has been destroyed.
  TBitmap ByRelease;
  {
    TSitting<TRVBForm> S;
    S.Open();
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    Key(S.Dialog->TBVert, Qt::Key_PageDown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
    S.Ok();
    ByRelease = S.Window.Picture();
    EXPECT_TRUE(SamePixels(ByRelease, S.Balanced(10, -10, 0, S.Original)));
  }
  {
    // The wheel previews like a release.
    TSitting<TRVBForm> S;
    S.Open();
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    const QPoint At = S.Dialog->TBVert->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned down. The distance the bar
    // moves for it is not assumed: the test asks for a position other than 0 and reads it back
    // into Green.
    QWheelEvent Wheel(At, S.Dialog->TBVert->mapToGlobal(At), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(S.Dialog->TBVert, &Wheel);
    ASSERT_NE(S.Dialog->TBVert->Position(), 0);
    const int Green = S.Dialog->TBVert->Position();
    ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Balanced(10, Green, 0, S.Original)));
  }
  {
    // A change no release previewed: OK applies it before keeping the result.
    TSitting<TRVBForm> S;
    S.Open();
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied && !S.Dialog->Dirty; }, 2000));
    // SetPosition moves the bar without a key or mouse release, so Dirty stays true and the
    // picture still shows (10, 0, 0). If OK kept that preview as it is, the green change would be
    // lost.
    S.Dialog->TBVert->SetPosition(-10);
    EXPECT_TRUE(S.Dialog->Dirty);
    S.Ok();
    EXPECT_TRUE(SamePixels(S.Window.Picture(), ByRelease));
    EXPECT_EQ(S.Window.Items(), 1);
    S.Repeat();
    // Repeat must use the values OK applied, green at -10 included, and not those of the last
    // preview.
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Balanced(10, -10, 0, ByRelease)));
  }
}

TEST(ColorBalance, ResetTakesThePreviewBackAndAppliesNothing) {
  TSitting<TRVBForm> S;
  S.Open();
  Key(S.Dialog->TBBleu, Qt::Key_PageUp);
  ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied; }, 2000));
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  QTest::mouseClick(S.Dialog->BReset, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_FALSE(S.Dialog->PreviewApplied);
  // Dirty has to be cleared along with the preview. OK applies a pending change, as the wheel test
  // shows, and here it must find nothing left to do and leave no undo item.
  EXPECT_FALSE(S.Dialog->Dirty);
  EXPECT_EQ(S.Dialog->TBBleu->Position(), 0);
  EXPECT_EQ(S.Dialog->LblB->Caption(), "0%");
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 0);
}

TEST(ReplaceRange, ToleranceZeroChangesOnlyColourOneAndGreysStayGrey) {
  struct TCase {
    const char* Title;
    TColor Colour1;
  };
  for (const TCase& C : {TCase{"coloured", RGB(200, 100, 50)}, TCase{"grey", RGB(128, 128, 128)}}) {
    SCOPED_TRACE(C.Title);
    TSitting<TChgCouleur2Form> S;
    // P refers to the live picture, not to a copy: the pixels set below go into the window, and
    // after OK the same name gives the result.
    TBitmap& P = S.Window.Picture();
    // Colour 1 and a neighbour one level away are planted for both cases: red 200 against 201, and
    // blue 128 against 129. A tolerance of 0 must tell them apart.
    P.SetPixel(1, 1, RGB(200, 100, 50));
    P.SetPixel(2, 1, RGB(201, 100, 50));
    P.SetPixel(3, 1, RGB(128, 128, 128));
    P.SetPixel(4, 1, RGB(128, 128, 129));
    // The sitting took its copy before these pixels were set, so it has to be taken again or the
    // loop below would compare with the wrong picture.
    S.Original = P;
    S.Open();
    EXPECT_EQ(S.Window.Modes.back(), "attached");
    S.Dialog->ColorEdit1->SetColor(C.Colour1);
    S.Dialog->TBN2->SetPosition(0);
    S.Dialog->TBN->SetPosition(240);
    EXPECT_EQ(S.Dialog->LblN->Caption(), "240°");
    EXPECT_EQ(S.Dialog->LblN2->Caption(), "Tolérance : 0");
    S.Ok();
    ASSERT_EQ(S.Window.Items(), 1);
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) {
        const TColor Was = S.Original.GetPixel(X, Y), Now = P.GetPixel(X, Y);
        if (Was != C.Colour1) {
          ASSERT_EQ(Now, Was) << X << "," << Y;
          continue;
        }
        // Rebuilt from colour 2's hue and its own saturation and value: a grey keeps its grey.
        int H, Sat, V;
        ColorToHSV(Was, H, Sat, V);
        // Hue 240 is blue, so (200, 100, 50) should come out near (50, 50, 200): the highest and
        // lowest channel values stay, and only the channels holding them change.
        EXPECT_EQ(Now, HSVToColor(240, Sat, V));
        if (Sat == 0) EXPECT_EQ(Now, Was);
      }
    // In the grey case the whole picture stays the same, yet the item count above is 1: OK records
    // the command even when no pixel differs.
    EXPECT_EQ(SamePixels(P, S.Original), C.Colour1 == RGB(128, 128, 128));
  }
}

TEST(ReplaceRange, LiveBoxPreviewsAndTakesBackHueStripAndPipette) {
  TSitting<TChgCouleur2Form> S;
  S.Open();
  EXPECT_TRUE(S.Dialog->BApercu->isEnabled());
  // Colour 1 is taken from the picture itself, so the replacement has at least one pixel to work
  // on. With the live box off, choosing it must not start a preview.
  S.Dialog->PipetteColor(S.Original.GetPixel(5, 5));
  EXPECT_EQ(S.Dialog->ColorEdit1->Color(), S.Original.GetPixel(5, 5));
  EXPECT_FALSE(S.Dialog->PreviewApplied);
  QTest::mouseClick(S.Dialog->CBPreview, Qt::LeftButton, {}, QPoint(7, 8));
  // The preview button and the live box exclude each other: the button is enabled only while the
  // box is not ticked.
  EXPECT_FALSE(S.Dialog->BApercu->isEnabled());
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  // A copy is needed, since the press on the strip changes the window's picture again and the two
  // previews are compared.
  const TBitmap First(S.Window.Picture());
  EXPECT_FALSE(SamePixels(First, S.Original));
  // A press on the strip sets the hue and previews again.
  THueStrip* Strip = S.Dialog->ImgDegrade;
  QTest::mouseClick(Strip, Qt::LeftButton, {}, QPoint(Strip->width() / 2, Strip->height() / 2));
  EXPECT_EQ(S.Dialog->TBN->Position(), THueStrip::HueAt(Strip->width() / 2, Strip->width()));
  EXPECT_FALSE(S.Dialog->Dirty);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), First));
  QTest::mouseClick(S.Dialog->CBPreview, Qt::LeftButton, {}, QPoint(7, 8));
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_FALSE(S.Dialog->PreviewApplied);
  // Unticking restores the pixels but keeps the chosen values, which are now not applied. Dirty is
  // true again for that reason, unlike after a Reset of the colour balance.
  EXPECT_TRUE(S.Dialog->Dirty);
  S.Cancel();
  EXPECT_EQ(S.Window.Items(), 0);
  // Remembered ticked, the box previews when the dialog shows.
  S.Values.Write("ChgCouleur2Form", "CBPreview", "1");
  S.Open();
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  EXPECT_FALSE(S.Dialog->BApercu->isEnabled());
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 1);
  S.Repeat();
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->Name, "Remplacer une gamme");
}

TEST(HueVariation, CancelLeavesEverythingOkAddsOneStepRepeatAnother) {
  TSitting<TVarianteForm> S;
  S.Open(-1);
  // Unlike the colour balance, this dialog puts no item in the history while it is open. Its
  // changes go to the thumbnail, and the picture is touched at OK.
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_EQ(S.Dialog->TBN->Position(), 50);
  EXPECT_EQ(S.Dialog->LblN->Caption(), "50°");
  Key(S.Dialog->TBN, Qt::Key_PageUp);
  QTest::mouseClick(S.Dialog->RB2, Qt::LeftButton, {}, QPoint(7, 8));
  QTest::mouseClick(S.Dialog->ImgDegrade, Qt::LeftButton, {}, QPoint(3, 3));
  QApplication::processEvents();
  S.Cancel();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_FALSE(LastFilter().Handler);

  S.Open(-1);
  S.Dialog->TBN->SetPosition(200);
  QTest::mouseClick(S.Dialog->RB1, Qt::LeftButton, {}, QPoint(7, 8));
  S.Ok();
  ASSERT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);
  EXPECT_EQ(S.Window.Current()->Name, "Variation de teinte");
  TBitmap Want(S.Original);
  // True stands for the method chosen with RB1. The expected picture uses the swatch for hue 200,
  // the position set on the bar.
  HueVariation24(Want, HueSwatch(200), true, TRect(0, 0, Width, Height));
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
  EXPECT_TRUE(S.Dialog->Preview().Empty());  // freed at hide
  S.Repeat();
  EXPECT_EQ(S.Window.Items(), 2);
  // Want already holds the first application, so this second pass gives what Repeat must produce
  // from the current picture.
  HueVariation24(Want, HueSwatch(200), true, TRect(0, 0, Width, Height));
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
}

TEST(HueVariation, TheMethodsOnTheThumbnailTransparentPartsWhite) {
  TSitting<TVarianteForm> S;
  // The right half of the layer transparent.
  TLayerItem& L = S.Window.Layer();
  // The mask is set before Open because the thumbnail is built when the dialog shows. Black keeps
  // the left half visible and white makes the right half transparent.
  L.Mask = TBitmap(Width, Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) L.Mask.SetPixel(X, Y, X < Width / 2 ? clBlack : clWhite);
  S.Open(-1);
  const TBitmap& P = S.Dialog->Preview();
  const TRect R = S.Dialog->PreviewRect();
  ASSERT_FALSE(P.Empty());
  ASSERT_GT(R.Width(), 10);
  // The samples lie at the quarter points, away from the middle where scaling may mix both halves.
  // For a rectangle from 0 to 100 they are columns 25 and 75.
  const int Mid = (R.Top + R.Bottom) / 2, Left = R.Left + R.Width() / 4, Right = R.Left + R.Width() * 3 / 4;
  EXPECT_EQ(P.GetPixel(Right, Mid), clWhite);
  int H, Sat, V;
  ColorToHSV(P.GetPixel(Left, Mid), H, Sat, V);
  EXPECT_GT(Sat, 0);  // coloured
  // P refers to the dialog's own thumbnail, which the click on RB2 redraws, so the first method's
  // result must be copied to be compared.
  const TBitmap Colorised(P);
  QTest::mouseClick(S.Dialog->RB2, Qt::LeftButton, {}, QPoint(7, 8));
  EXPECT_FALSE(SamePixels(S.Dialog->Preview(), Colorised));
  EXPECT_EQ(S.Dialog->Preview().GetPixel(Right, Mid), clWhite);
  // What the image shows is the thumbnail.
  const QImage Shown = S.Dialog->ImgApercu->pixmap().toImage();
  EXPECT_EQ(Shown.pixelColor(Right, Mid), QColor(Qt::white));
  S.Cancel();
  EXPECT_EQ(S.Window.Items(), 0);
}

namespace {

// A dialog whose work fails once asked to: its values throw.
template <class TForm>
struct TFailing : TForm {
  bool Fail = false;
  // This overrides a virtual method, so the dialog's own calls to Values end up here. Until Fail
  // is set they pass through, which lets the dialog open and preview normally first.
  TFilterValues Values() const override {
    if (Fail) throw std::runtime_error("Mémoire insuffisante");
    return TForm::Values();
  }
};

}  // namespace

TEST(ColorDialogs, AFailedApplicationCancelsTheCommandAndRestoresThePicture) {
  {
    TSitting<TFailing<TRVBForm>> S;
    S.Open();
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied; }, 2000));
    S.Dialog->Fail = true;
    // The failure comes during a preview, with an earlier preview already in the picture. The
    // dialog must close without a button being pressed and take that preview back too.
    Key(S.Dialog->TBRouge, Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !S.Dialog->isVisible(); }, 2000));
    EXPECT_EQ(S.Boxes.Texts, std::vector<std::string>{"Mémoire insuffisante"});
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    EXPECT_EQ(S.Window.Items(), 0);
  }
  {
    TSitting<TFailing<TVarianteForm>> S;
    S.Open(-1);
    S.Dialog->Fail = true;
    // Here the failure comes from OK itself. The dialog still has to close, which Ok checks, but
    // no item and no command to repeat may remain.
    S.Ok();
    EXPECT_EQ(S.Boxes.Texts, std::vector<std::string>{"Mémoire insuffisante"});
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    EXPECT_EQ(S.Window.Items(), 0);
    EXPECT_FALSE(LastFilter().Handler);
  }
}

// Run again with the fonts of a 144-dots-per-inch screen (test_filters_strips_144dpi).
TEST(ColorDialogs, ThePressAtTheStripsRightEndGivesAtMost359) {
  TSitting<TChgCouleur2Form> Range;
  TSitting<TVarianteForm> Variation;
  Range.Open();
  Variation.Open(-1);
  struct TCase {
    THueStrip* Strip;
    TTrackBar* Hue;
    int Designed;  // the strip's panel at 96 dots per inch
  };
  for (const TCase& C : {TCase{Range.Dialog->ImgDegrade, Range.Dialog->TBN, 284},
                         TCase{Variation.Dialog->ImgDegrade, Variation.Dialog->TBN, 398}}) {
    SCOPED_TRACE(C.Designed);
    EXPECT_EQ(C.Strip->width(), Scaled(C.Strip, C.Designed) - 2);
    // The last column's hue: 359 at most, and 358 or more (Trunc(i / D) on a strip narrower than 360).
    QTest::mouseClick(C.Strip, Qt::LeftButton, {}, QPoint(C.Strip->width() - 1, 4));
    EXPECT_LE(C.Hue->Position(), 359);
    EXPECT_GE(C.Hue->Position(), 358);
    EXPECT_EQ(C.Hue->Position(), THueStrip::HueAt(C.Strip->width() - 1, C.Strip->width()));
    QTest::mouseClick(C.Strip, Qt::LeftButton, {}, QPoint(0, 4));
    EXPECT_EQ(C.Hue->Position(), 0);
  }
  // The resolution is part of the file name, so the run at 144 dots per inch does not overwrite
  // the grab of the ordinary run.
  SaveScreen(Variation.Dialog.get(), QString("ColorDialog_VarianteForm_%1dpi").arg(Variation.Dialog->logicalDpiX()));
}
