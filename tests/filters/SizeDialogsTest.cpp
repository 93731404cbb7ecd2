// The image size, canvas size, new image and fit within limits dialogs over
// a stand-in image window: the fields and their units, the roads they take
// and the undo items they leave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <utility>

#include "../formats/hub/HubTestSupport.h"
#include "../support/QtTestSupport.h"
#include "FilterFixtures.h"
#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/NewImageWindow.h"
#include "document/TextData.h"
#include "filters/size/SizeDialogs.h"
#include "filters/size/SizeWork.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "document/PatternFiles.h"
#include "raster/pixels/ColorCount.h"
#include "raster/resample/Resize24.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/FoncUtils.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

// Typed into the field as a person would, the point as the user's separator.
void Type(TCustomSpinEdit* Edit, std::string Text) {
  for (char& C : Text)
    if (C == '.') C = DecimalSeparator;
  // Focus and selection come first so that the keys replace the shown value instead of adding to
  // it. The text arrives key by key, so the linked fields react to each state on the way: typing
  // 90 passes through 9.
  Edit->setFocus();
  Edit->selectAll();
  QTest::keyClicks(Edit, QStr(Text));
}

// The reverse of Type: it turns the user's separator back into a point, so the expected texts hold
// under any regional setting.
std::string Shown(const TCustomSpinEdit* Edit) {
  std::string T = Edit->Text();
  for (char& C : T)
    if (C == DecimalSeparator) C = '.';
  return T;
}

// Meant for the boxes that show whole pixels; std::stoi throws when the text does not begin with a
// number, so an empty box fails the test.
int Int(const TEdit* Edit) { return std::stoi(Edit->Text()); }

void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(4, W->height() / 2)); }

// The warnings of the document checks, as the main window shows them.
struct TWarnings : TErrorMessageBox {
  // A reference to the list of another object, which must outlive this one.
  std::vector<std::string>& Texts;
  explicit TWarnings(std::vector<std::string>& T) : Texts(T) {}
  void ShowErrorMessage(const std::string& Text) override { Texts.push_back(Text); }
  TScopedErrorMessageBox Install{this};
};

// An image window whose dialogs are made afresh for each test.
struct TSizeWindow : TFilterWindow {
  // Declared before Warnings, which keeps a reference to its Texts; members are destroyed in
  // reverse order, so the list goes last.
  TBoxRecorder Boxes;
  TWarnings Warnings{Boxes.Texts};
  explicit TSizeWindow(int W = 60, int H = 40) : TFilterWindow(W, H) {}
  // The dialogs are kept between openings. Freeing them here keeps one test's units, sizes and
  // colours from showing up in the next, and it happens while the window's members still exist.
  ~TSizeWindow() override { FreeImageUnitDialogs(); }
  TLayerItem& Background() { return Doc.Layers.GetItem(0); }
  int AddUpper(TPoint At, int W = 20, int H = 10) {
    const int I = Navigator.AddBitmapLayer(Gradient(W, H, 7), nullptr, "#1", 100, At);
    // Makes the background the active layer again, so that the dialogs open as they would for a
    // user working on it.
    Doc.ActiveIndex = 0;
    return I;
  }
};

TBitmap Nearest(const TBitmap& Source, int W, int H) {
  TBitmap Out;
  ResizeBitmapTo(W, H, 0, Out, Source);
  return Out;
}
TBitmap Filtered(const TBitmap& Source, int W, int H, int Index) {
  // The resampler gets a copy, so the caller's picture stays usable for later comparisons.
  TBitmap In(Source), Out;
  ResampleBitmap(W, H, Index, Out, In);
  return Out;
}

}  // namespace

// ---- the converter --------------------------------------------------------------

TEST(SizeUnits, FieldsTurnIntoPixelsAndBackHalvesToEven) {
  // Worked values: 37.5 % of 60 is 22.5 and goes to the even 22, while 42.5 % is 25.5 and goes to
  // 26. 21 cm at 200 dpi is 21 / 2.54 x 200 = 1653.5, so 1654. Half an inch at 73 dpi is 36.5, so
  // 36. Old matters for percentages only, and the entries in cm and inches leave it at 0.
  const struct {
    double Value;
    TSizeUnit Unit;
    int Old;
    double Dpi;
    int Pixels;
  } Cases[] = {
      {800, suPixels, 0, 72, 800},    {100, suPercent, 640, 72, 640}, {37.5, suPercent, 60, 72, 22},
      {42.5, suPercent, 60, 72, 26},  {21.0, suCm, 0, 200, 1654},     {29.7, suCm, 0, 200, 2339},
      {2, suInches, 0, 300, 600},     {0.5, suInches, 0, 73, 36},     {1.5, suInches, 0, 73, 110},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    EXPECT_EQ(SizeToPixels(C.Value, C.Unit, C.Old, C.Dpi), C.Pixels);
  }
  EXPECT_DOUBLE_EQ(PixelsToSize(640, suPercent, 640, 72), 100);
  EXPECT_NEAR(PixelsToSize(1654, suCm, 0, 200), 21.0058, 1e-4);
  EXPECT_NEAR(PixelsToSize(2339, suInches, 0, 200), 11.695, 1e-9);
  // The flag means dots per cm: 100 of them are 254 per inch, and the next line goes back the same
  // way.
  EXPECT_DOUBLE_EQ(DotsPerInch(100, true), 254);
  EXPECT_DOUBLE_EQ(ResolutionField(254, true), 100);
  // Far beyond any side: the clamp decides, nothing overflows.
  EXPECT_EQ(ClampImageSide(SizeToPixels(1e300, suInches, 0, 20000)), 60000);
  // The clamp keeps a side within 1 to 60000, so a negative or zero size becomes one pixel and not
  // an empty picture.
  EXPECT_EQ(ClampImageSide(SizeToPixels(-1e300, suInches, 0, 20000)), 1);
  EXPECT_EQ(ClampImageSide(0), 1);
  EXPECT_EQ(ClampImageSide(70000), 60000);
  // The preference knows three units. Percent has no number there, so the values 1 and 2 skip it
  // and mean cm and inches.
  EXPECT_EQ(PreferenceUnit(0), suPixels);
  EXPECT_EQ(PreferenceUnit(1), suCm);
  EXPECT_EQ(PreferenceUnit(2), suInches);
}

TEST(SizeUnits, AutomaticFilterTakesBSplineOnlyBeyondTwiceOneWay) {
  const struct {
    // From 60 x 40, a width of 120 is exactly twice and keeps index 5, while 121 is beyond and
    // gives 4. One side is enough: 30 x 100 shrinks the width but makes the height 2.5 times as
    // large.
    int W, H, Index;
  } Cases[] = {{180, 40, 4}, {60, 120, 4}, {30, 20, 5}, {120, 80, 5}, {121, 40, 4}, {30, 100, 4}, {59, 40, 5}};
  for (const auto& C : Cases) EXPECT_EQ(AutoResampleFilter(60, 40, C.W, C.H), C.Index) << C.W << "x" << C.H;
  // The filter list and the resampler count differently: entry 2 is index 1 and entry 6 is index
  // 5, while entry 1 stands for the nearest pixel and gives -1.
  EXPECT_EQ(ResampleFilterIndex(1, 60, 40, 30, 20), -1);  // "Au plus proche"
  EXPECT_EQ(ResampleFilterIndex(6, 60, 40, 30, 20), 5);   // "Lanczos"
  EXPECT_EQ(ResampleFilterIndex(2, 60, 40, 30, 20), 1);   // "Bilinéaire"
}

// ---- image size -------------------------------------------------------------------

TEST(RedimForm, RoadsTableByFilterSizeAndKeyColour) {
  struct TCase {
    const char* Name;
    int OldW, OldH;
    bool Keyed;
    int Entry;  // the filter list
    int W, H;   // typed in pixels, proportions off
    // A side of one pixel, before or after, leads to the nearest-pixel copy even though the first
    // two cases choose entry 6. So does a key colour: blending it with its neighbours would give
    // shades that no longer equal the key and would turn opaque.
    int Index;  // resampler index expected; -1 nearest
  } Cases[] = {
      {"1-pixel-wide image", 1, 40, false, 6, 3, 40, -1},
      {"1-pixel target", 60, 40, false, 6, 1, 40, -1},
      {"key colour", 60, 40, true, 0, 30, 20, -1},
      {"300 % one way", 60, 40, false, 0, 180, 40, 4},
      {"shrinking both", 60, 40, false, 0, 30, 20, 5},
      {"twice both", 60, 40, false, 0, 120, 80, 5},
      {"Bell", 60, 40, false, 4, 90, 60, 3},
      {"Au plus proche", 60, 40, false, 1, 90, 60, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSizeWindow W(C.OldW, C.OldH);
    if (C.Keyed) {
      W.Picture().SetTransparentColor(W.Picture().GetPixel(0, 0));
      W.Picture().SetTransparent(true);
    }
    const TBitmap Original(W.Picture());
    TRedimForm* D = OpenImageSizeDialog();
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->CmbFiltres->isEnabled(), !C.Keyed);
    EXPECT_EQ(D->CmbFiltres->ItemIndex(), 0);
    if (!C.Keyed) D->CmbFiltres->SetItemIndex(C.Entry);
    // The link between the sides has to be off before typing, or the height typed second would
    // change the width typed first.
    Click(D->CBProportions);
    ASSERT_FALSE(D->CBProportions->Checked());
    Type(D->EdiL, std::to_string(C.W));
    Type(D->EdiH, std::to_string(C.H));
    EXPECT_EQ(Int(D->EdiLargeur), C.W);
    EXPECT_EQ(Int(D->EdiHauteur), C.H);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Current()->GetParam(uvKind), ukAllLayers);
    // The expected picture is computed straight from the original by the resampler the case names,
    // so the test checks which road the dialog chose and not the quality of the resampling.
    const TBitmap Want =
        C.Index < 0 ? Nearest(Original, C.W, C.H) : Filtered(Original, C.W, C.H, C.Index);
    EXPECT_TRUE(SamePixels(W.Background().Image, Want));
    // The new bitmap must carry the transparency setting over, otherwise the key colour would show
    // as an ordinary one.
    EXPECT_EQ(W.Background().Image.Transparent(), C.Keyed);
    // The document's flattened picture must follow the layer's new size.
    EXPECT_EQ(W.Doc.Picture.Width(), C.W);
    EXPECT_EQ(W.Calls["ResetAfterImageChange"], 1);
    UndoStep(W.Ctx);
    EXPECT_TRUE(SamePixels(W.Background().Image, Original));
  }
}

TEST(RedimForm, FewColoursComeBackToTheirCountAfterTheFilter) {
  TSizeWindow W;
  W.Doc.ColorCount = 16;
  const TBitmap Original(W.Picture());
  TRedimForm* D = OpenImageSizeDialog();
  // Only the width is typed; the proportions make the height 60. Both sides grow 1.5 times, which
  // the automatic choice resamples with index 5.
  Type(D->EdiL, "90");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  TBitmap Want = Filtered(Original, 90, 60, 5);
  // The reduction comes after the resampling, because the filter mixes new colours and would
  // otherwise leave more than 16.
  ReduceBitmapColors(Want, 16, 1, {});
  EXPECT_TRUE(SamePixels(W.Background().Image, Want));
  EXPECT_EQ(W.Calls["BeginBusy"], 3);  // the command, then the colours' status text and back
  EXPECT_EQ(W.Calls["EndBusy"], 1);
}

TEST(RedimForm, SamePixelsWithANewResolutionIsAPropertiesOnlyItem) {
  TSizeWindow W;
  TRedimForm* D = OpenImageSizeDialog();
  EXPECT_EQ(Shown(D->EdiRes), "72.00");
  Type(D->EdiRes, "150");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  // The size in pixels is unchanged, so nothing is resampled and the item has to carry only the
  // resolution.
  ASSERT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukResolution);
  EXPECT_EQ(W.Background().Image.Width(), 60);
  EXPECT_DOUBLE_EQ(W.Doc.ResolutionX, 150);
  UndoStep(W.Ctx);
  EXPECT_DOUBLE_EQ(W.Doc.ResolutionX, 72);
  // Undo and redo both have to set the resolution: a step that only went back would leave 72 here.
  RedoStep(W.Ctx);
  EXPECT_DOUBLE_EQ(W.Doc.ResolutionX, 150);
}

TEST(RedimForm, PercentShowsTheOldSizeAndUnitsKeepThePixels) {
  TSizeWindow W;
  TRedimForm* D = OpenImageSizeDialog();
  EXPECT_FALSE(D->CBResample->isEnabled());  // pixels
  // Percentages are taken of the size at opening, so an untouched image shows 100 in both fields.
  D->CmbUnit->SetItemIndex(1);
  EXPECT_EQ(Shown(D->EdiL), "100.00");
  EXPECT_EQ(Shown(D->EdiH), "100.00");
  EXPECT_FALSE(D->CBResample->isEnabled());
  // Halves go to the even pixel.
  Click(D->CBProportions);
  Type(D->EdiL, "37.5");
  EXPECT_EQ(Int(D->EdiLargeur), 22);
  Type(D->EdiL, "42.5");
  EXPECT_EQ(Int(D->EdiLargeur), 26);
  Type(D->EdiL, "50");
  D->CmbUnit->SetItemIndex(2);  // cm at 72 dpi
  // Half of 60 is 30 pixels, and 30 / 72 x 2.54 is 1.058 cm. Changing the unit only rewrites the
  // field.
  EXPECT_EQ(Shown(D->EdiL), "1.06");
  EXPECT_FALSE(D->CBResample->isEnabled());  // proportions off
  Click(D->CBProportions);
  // Turning resampling off makes sense only when a length can be traded against the resolution.
  // The box therefore needs both a unit of length and linked proportions.
  EXPECT_TRUE(D->CBResample->isEnabled());
  EXPECT_TRUE(D->CBResample->Checked());
  D->CmbUnit->SetItemIndex(0);
  // The pixels survived the way through percent and cm: 30 from the typed 50 %, and 40 for the
  // height that was never touched, although the proportions were linked again in between.
  EXPECT_EQ(Shown(D->EdiL), "30");
  EXPECT_EQ(Shown(D->EdiH), "40");
  EXPECT_EQ(Shown(D->EdiL).find('.'), std::string::npos);
}

TEST(RedimForm, ProportionsFollowTheWidth) {
  TSizeWindow W;
  TRedimForm* D = OpenImageSizeDialog();
  // The other side follows from the old proportions: 90 x 40 / 60 = 60. The link works both ways,
  // as a height of 20 gives 20 x 60 / 40 = 30 below.
  Type(D->EdiL, "90");
  EXPECT_EQ(Shown(D->EdiH), "60");
  EXPECT_EQ(Int(D->EdiHauteur), 60);
  EXPECT_EQ(StdStr(D->EdiMem->text()), ImageMemorySizeText(90, 60));
  Type(D->EdiH, "20");
  EXPECT_EQ(Shown(D->EdiL), "30");
}

TEST(RedimForm, ResamplingOffAndAWidthInCmChangesOnlyTheResolution) {
  TSizeWindow W;
  TRedimForm* D = OpenImageSizeDialog();
  D->CmbUnit->SetItemIndex(2);
  Click(D->LblResample);  // the label toggles its box
  ASSERT_FALSE(D->CBResample->Checked());
  EXPECT_FALSE(D->CmbFiltres->isEnabled());
  // With resampling off the pixels are fixed, so a length sets the resolution: 5.08 cm is 2
  // inches, and 60 pixels over 2 inches are 30 dpi.
  Type(D->EdiL, "5.08");  // two inches for 60 pixels
  EXPECT_EQ(Shown(D->EdiRes), "30.00");
  EXPECT_EQ(Shown(D->EdiH), "3.39");  // 40 pixels at 30 dpi
  EXPECT_EQ(Int(D->EdiLargeur), 60);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Items(), 1);
  // The item is of the same kind as when the resolution itself is typed, with no picture to
  // restore.
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukResolution);
  EXPECT_EQ(W.Background().Image.Width(), 60);
  EXPECT_EQ(W.Background().Image.Height(), 40);
  EXPECT_DOUBLE_EQ(W.Doc.ResolutionX, 30);
}

TEST(RedimForm, ResolutionPerCmAndItsChangeInInches) {
  {
    TSizeWindow W;
    // The document keeps dots per inch. The list changes only how the field shows them: 254 / 2.54
    // = 100 per cm.
    W.Doc.ResolutionX = 254;
    TRedimForm* D = OpenImageSizeDialog();
    D->CmbRes->SetItemIndex(1);
    EXPECT_EQ(Shown(D->EdiRes), "100.00");
    D->CmbRes->SetItemIndex(0);
    EXPECT_EQ(Shown(D->EdiRes), "254.00");
    D->close();
  }
  TSizeWindow W;
  W.Doc.ResolutionX = 20;
  TRedimForm* D = OpenImageSizeDialog();
  D->CmbUnit->SetItemIndex(3);
  // 60 pixels at 20 dpi are 3 inches, the length that the next steps hold on to.
  EXPECT_EQ(Shown(D->EdiL), "3.00");
  Type(D->EdiRes, "40");
  EXPECT_EQ(Int(D->EdiLargeur), 120);  // the same inches at twice the dots
  EXPECT_EQ(Int(D->EdiHauteur), 80);
  // At the limit of 10 dpi the 3 inches make 30 pixels; the typed 5 would have given 15.
  Type(D->EdiRes, "5");  // limited to 10
  EXPECT_EQ(Int(D->EdiLargeur), 30);
  // Without resampling the fields follow the resolution, the pixels stay.
  Click(D->CBResample);
  // The pixels are back at the original 60 x 40, so at 60 dpi the sides are 60 / 60 = 1 inch and
  // 40 / 60 = 0.67 inch.
  Type(D->EdiRes, "60");
  EXPECT_EQ(Shown(D->EdiL), "1.00");
  EXPECT_EQ(Shown(D->EdiH), "0.67");
  EXPECT_EQ(Int(D->EdiLargeur), 60);
}

TEST(RedimForm, AllLayersShowsWithSeveralAndRefusesTextLayers) {
  {
    TSizeWindow W;
    TRedimForm* D = OpenImageSizeDialog();
    // isVisibleTo asks whether the box would show within its dialog, whatever the state of the
    // windows above.
    EXPECT_FALSE(D->CBTous->isVisibleTo(D));
    EXPECT_GT(D->BOk->y(), D->GroupBox1->y() + D->GroupBox1->height());
  }
  {
    TSizeWindow W;
    W.AddUpper(TPoint(10, 8));
    TRedimForm* D = OpenImageSizeDialog();
    ASSERT_TRUE(D->CBTous->isVisibleTo(D));
    EXPECT_TRUE(D->CBTous->Checked());
    EXPECT_GT(D->BOk->y(), D->CBTous->y());
    // The width doubles, so the upper layer doubles in place and size: (10, 8) goes to (20, 16)
    // and 20 x 10 to 40 x 20.
    Type(D->EdiL, "120");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    const TLayerItem& Upper = W.Doc.Layers.GetItem(1);
    EXPECT_EQ(Upper.Position, TPoint(20, 16));
    EXPECT_EQ(Upper.Image.Width(), 40);
    EXPECT_EQ(Upper.Image.Height(), 20);
    UndoStep(W.Ctx);
    EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(10, 8));
    EXPECT_EQ(W.Doc.Layers.GetItem(1).Image.Width(), 20);
  }
  {
    TSizeWindow W;
    undo_test::TDataTextUpdater Texts;
    auto Data = std::make_unique<TTextData>();
    Data->Lines = {"abc"};
    W.Navigator.AddTextLayer(std::move(Data), "T");
    // The background is active and not the text, so the refusal comes from the text layer being
    // among all the layers.
    W.Doc.ActiveIndex = 0;
    TRedimForm* D = OpenImageSizeDialog();
    Type(D->EdiL, "120");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(W.Boxes.Texts.size(), 1u);
    EXPECT_EQ(W.Boxes.Texts[0], GetTrDlgLayer2);
    EXPECT_TRUE(D->isVisible());
    // The refusal has to come before any work begins, so that no undo item is left behind.
    EXPECT_EQ(W.Items(), 0);
    D->close();
  }
}

TEST(RedimForm, EmptyFieldsWarnAndKeepTheDialog) {
  TSizeWindow W;
  TRedimForm* D = OpenImageSizeDialog();
  D->EdiL->setFocus();
  D->EdiL->selectAll();
  // The text is deleted by a key press, so the field reports its change as it does for a user.
  QTest::keyClick(D->EdiL, Qt::Key_Delete);
  ASSERT_TRUE(D->EdiL->IsTextEmpty());
  EXPECT_EQ(Shown(D->EdiH), "40");  // nothing follows an empty field
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Boxes.Texts.size(), 1u);
  EXPECT_EQ(W.Boxes.Texts[0], "Renseignez tous les champs avant de continuer !");
  EXPECT_TRUE(D->isVisible());
  EXPECT_EQ(W.Items(), 0);
  D->close();
}

// ---- canvas size ------------------------------------------------------------------

TEST(RecadrerForm, AnchorBottomRightPlacesThePictureAndMovesTheLayers) {
  TSizeWindow W;
  W.AddUpper(TPoint(10, 8));
  const TBitmap Original(W.Picture());
  TRecadrerForm* D = OpenCanvasSizeDialog();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->DialogMode, 3);  // the colour box picks on the image
  // The nine anchors are numbered by rows from 0 at the top left to 8 at the bottom right; 4, the
  // centre, is the starting one.
  EXPECT_EQ(D->Anchors->Anchor(), 4);
  Click(D->Anchors->Button(8));
  EXPECT_EQ(D->Anchors->Anchor(), 8);
  Type(D->EdiL, "160");
  Type(D->EdiH, "90");
  EXPECT_EQ(Int(D->EdiLargeur), 160);
  EXPECT_EQ(StdStr(D->EdiMem->text()), ImageMemorySizeText(160, 90));
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukAllLayers);
  // With the anchor at the bottom right all the new room lies left of and above the picture: 160 -
  // 60 = 100 and 90 - 40 = 50.
  EXPECT_EQ(W.Current()->GetParam(uvOffsetX), 100);
  EXPECT_EQ(W.Current()->GetParam(uvOffsetY), 50);
  const TBitmap& B = W.Background().Image;
  ASSERT_EQ(B.Width(), 160);
  ASSERT_EQ(B.Height(), 90);
  EXPECT_EQ(B.GetPixel(100, 50), Original.GetPixel(0, 0));
  EXPECT_EQ(B.GetPixel(159, 89), Original.GetPixel(59, 39));
  EXPECT_EQ(B.GetPixel(0, 0), clWhite);
  // Upper layers keep their place over the picture, so they move by the same offset: 10 + 100 and
  // 8 + 50.
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(110, 58));
  UndoStep(W.Ctx);
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(10, 8));
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
}

TEST(RecadrerForm, TheSameSizeClosesWithoutAnItem) {
  TSizeWindow W;
  TRecadrerForm* D = OpenCanvasSizeDialog();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  // Ok was clicked, yet the dialog counts as not confirmed, because there was nothing to do.
  EXPECT_FALSE(D->Confirmed);
  EXPECT_EQ(W.Items(), 0);
}

TEST(RecadrerForm, BackgroundColourByDocumentKind) {
  struct TCase {
    const char* Name;
    int Colors;
    bool Keyed, Masked;
    bool ReadOnly, Enabled, Pattern;
    int Mode;
  } Cases[] = {
      {"true colour", 16777216, false, false, false, true, true, 3},
      {"256 colours", 256, false, false, true, true, false, 3},
      {"key colour", 16777216, true, false, true, true, false, 3},
      {"masked", 16777216, false, true, false, false, false, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSizeWindow W;
    W.Doc.ColorCount = C.Colors;
    // The top left pixel and the key are read from two places, so that a wrong choice between them
    // can be noticed.
    const TColor TopLeft = W.Picture().GetPixel(0, 0);
    const TColor Key = W.Picture().GetPixel(5, 5);
    if (C.Keyed) {
      W.Picture().SetTransparentColor(Key);
      W.Picture().SetTransparent(true);
    }
    if (C.Masked) W.Background().EnsureMask(false);
    // The first opening only plants a colour. The second shows whether it is remembered, as in
    // true colour, or replaced by one that the document's kind dictates.
    TRecadrerForm* D = OpenCanvasSizeDialog();
    D->ColorEdit->SetColor(0x123456);
    D->close();
    D = OpenCanvasSizeDialog();
    // The order of the tests matters: a key colour comes first, then the white under a mask, then
    // the top left pixel for a document of at most 256 colours.
    const TColor Want = C.Keyed ? Key : C.Masked ? clWhite : C.Colors <= 256 ? TopLeft : 0x123456;
    EXPECT_EQ(D->ColorEdit->Color(), Want);
    EXPECT_EQ(D->ColorEdit->ReadOnly(), C.ReadOnly);
    EXPECT_EQ(D->ColorEdit->isEnabled(), C.Enabled);
    EXPECT_EQ(D->CBMotif()->isEnabled(), C.Pattern);
    EXPECT_EQ(D->DialogMode, C.Mode);
    // A colour picked on the image, unless the checkerboard shows.
    D->PipetteColor(0x00FF00);
    // With 256 colours the field refuses typing but still takes a colour from the image; with a
    // key colour or a mask it keeps its own.
    EXPECT_EQ(D->ColorEdit->Color(), C.Masked || C.Keyed ? Want : TColor(0x00FF00));
    D->PipetteColor(Want);
    // Ten more columns with the centre anchor are 5 on each side, so the pixel (0, 0) lies in the
    // new area.
    Type(D->EdiL, "70");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Background().Image.GetPixel(0, 0), Want);  // centred: the new columns at both sides
    if (C.Masked) {
      EXPECT_EQ(W.Background().Mask.Width(), 70);
      EXPECT_EQ(W.Background().Mask.GetPixel(0, 20) & 0xFF, 255u);   // transparent
      // Column 35 is the old picture's column 30, which keeps its opaque mask while the added
      // columns are transparent.
      EXPECT_EQ(W.Background().Mask.GetPixel(35, 20) & 0xFF, 0u);
    }
  }
}

namespace {

// The pattern store reading through the hub; a chooser that answers File.
struct TPatternSitting {
  hubtest::THubFixture Hub;
  struct THost : TPatternFileHost {
    int OpenImageFile(std::string& Name, TBitmap& Target, const std::string& Dir) override {
      TReadRequest Request;
      // Reads the flag and clears it in one go, so that a suppressed error covers this one read
      // and later failures are reported again.
      Request.SkipErrorMessage = std::exchange(Skip, false);
      TPictureFacts Facts;
      return ReadImageFile(Name, Target, Facts, Request, Dir);
    }
    // Called ahead of the read it concerns; the next OpenImageFile uses the flag up.
    void SuppressNextFileError() override { Skip = true; }
    bool Skip = false;
    std::string PatternsFolder() override { return "/tmp"; }
    TScopedPatternFileHost Install{this};
  } Host;
  std::string File;
  TPatternSitting() {
    // The process id in the name keeps test runs that happen at the same time from sharing the
    // file.
    File = std::filesystem::temp_directory_path() / ("qd-size-pattern-" + std::to_string(getpid()) + ".bmp");
    TBitmap P = Solid(4, 4, 0x0000FF);
    // One pixel differs from the other fifteen, so a test can tell where each tile begins.
    P.SetPixel(0, 0, 0x00FF00);
    std::string Name = File;
    SaveImageFile(Name, P, TWriteRequest());
    Hub.Ui.Answer = File;
  }
  // Removing a file that is already gone is not an error, so a test may delete the pattern itself.
  ~TPatternSitting() { std::filesystem::remove(File); }
};

}  // namespace

TEST(RecadrerForm, PatternTilesAndAFileGoneBeforeOkGivesTheColour) {
  for (bool Gone : {false, true}) {
    SCOPED_TRACE(Gone ? "file gone" : "file there");
    TSizeWindow W;
    W.AddUpper(TPoint(10, 8));
    TPatternSitting P;
    TRecadrerForm* D = OpenCanvasSizeDialog();
    EXPECT_FALSE(D->EdiMotif()->isEnabled());
    // Ticking the box asks for a file at once, and the prepared answer supplies the name.
    Click(D->CBMotif());
    ASSERT_TRUE(D->CBMotif()->Checked());
    EXPECT_EQ(D->PatternFile(), P.File);
    EXPECT_TRUE(D->EdiMotif()->isEnabled());
    EXPECT_TRUE(D->SBMotif()->isEnabled());
    // This colour shows only if the pattern cannot be used, which tells the two outcomes apart.
    D->ColorEdit->SetColor(0x808080);
    Click(D->Anchors->Button(0));
    Type(D->EdiL, "80");
    Type(D->EdiH, "50");
    // Deleted after it was chosen and before Ok, so the file has to be read when the canvas is
    // made, and its loss must not stop the work.
    if (Gone) std::filesystem::remove(P.File);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(W.Items(), 1);
    const TBitmap& B = W.Background().Image;
    ASSERT_EQ(B.Width(), 80);
    // The new area right of the old picture: the pattern's tile at (64, 0), or the colour.
    EXPECT_EQ(B.GetPixel(64, 0), Gone ? TColor(0x808080) : TColor(0x00FF00));
    // The tile is 4 wide and laid from the picture's corner. Column 64 = 16 x 4 begins a tile and
    // shows its odd pixel, and column 65 shows the ordinary one.
    EXPECT_EQ(B.GetPixel(65, 0), Gone ? TColor(0x808080) : TColor(0x0000FF));
    EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(10, 8));  // anchor 0: nothing moves
  }
}

TEST(RecadrerForm, TheNameBoxAndTheButtonChooseAgain) {
  TSizeWindow W;
  TPatternSitting P;
  TRecadrerForm* D = OpenCanvasSizeDialog();
  Click(D->CBMotif());
  const std::string Other = P.File + ".other.bmp";
  // A second real file with the same contents; only the name has to differ for the test to see
  // which one was chosen.
  std::filesystem::copy_file(P.File, Other);
  P.Hub.Ui.Answer = Other;
  Click(D->EdiMotif());
  EXPECT_EQ(D->PatternFile(), Other);
  P.Hub.Ui.Answer = P.File;
  Click(D->SBMotif());
  EXPECT_EQ(D->PatternFile(), P.File);
  P.Hub.Ui.Answer.clear();  // cancelled: the name stays
  Click(D->SBMotif());
  EXPECT_EQ(D->PatternFile(), P.File);
  // The sitting removes only its own file, so this one has to be deleted here.
  std::filesystem::remove(Other);
  D->close();
}

TEST(RecadrerForm, PatternBoxUncheckedWhenNothingIsChosen) {
  TSizeWindow W;
  hubtest::THubFixture Hub;  // the chooser is cancelled
  TRecadrerForm* D = OpenCanvasSizeDialog();
  Click(D->CBMotif());
  // A pattern box may not stay ticked without a file, so a cancelled choice unticks it again.
  EXPECT_FALSE(D->CBMotif()->Checked());
  EXPECT_FALSE(D->EdiMotif()->isEnabled());
  D->close();
}

TEST(RecadrerForm, ASmallerCanvasCropsByTheAnchor) {
  TSizeWindow W;
  W.AddUpper(TPoint(10, 8));
  const TBitmap Original(W.Picture());
  TRecadrerForm* D = OpenCanvasSizeDialog();
  Type(D->EdiL, "40");
  Type(D->EdiH, "20");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  const TBitmap& B = W.Background().Image;
  ASSERT_EQ(B.Width(), 40);
  // The centre anchor takes 10 pixels off each side, as (40 - 60) / 2 and (20 - 40) / 2 are both
  // -10. Old pixel (10, 10) becomes (0, 0).
  EXPECT_EQ(B.GetPixel(0, 0), Original.GetPixel(10, 10));
  // The same offset is applied to the upper layer, whose position may become negative: 8 - 10 =
  // -2. It is neither clamped nor cropped.
  EXPECT_EQ(W.Doc.Layers.GetItem(1).Position, TPoint(0, -2));
}

// ---- new image ----------------------------------------------------------------------

namespace {

// Opens each new picture in a document of its own, as the main window would.
struct TNewWindows : TNewImageWindowHost {
  struct TOpened {
    // The navigator below is built on this document, so it must be declared first. Both live on
    // the heap, so their addresses stay valid when the vector grows and moves its entries.
    std::unique_ptr<TMyImageLayered> Doc = std::make_unique<TMyImageLayered>();
    std::unique_ptr<TLayerNavigator> Nav = std::make_unique<TLayerNavigator>(*Doc);
    int Colors;
    uint8_t Unsaved;
    std::string Name;
  };
  std::vector<TOpened> Opened;
  TMyImageLayered* NewImageWindow(const TBitmap& B, int Colors, uint8_t Unsaved, const std::string& Name) override {
    TOpened O;
    O.Nav->NewFromBitmap(B, nullptr, "#0");
    O.Colors = Colors;
    O.Unsaved = Unsaved;
    O.Name = Name;
    Opened.push_back(std::move(O));
    // The caller gets a plain pointer to work with, while the entry in Opened remains the owner.
    return Opened.back().Doc.get();
  }
  // Needs at least one opened picture, which the tests check first or have already ensured.
  TMyImageLayered& Last() { return *Opened.back().Doc; }
  TScopedNewImageWindowHost Install{this};
};

struct TNewSitting {
  TSizeWindow Window;
  TNewWindows Windows;
  TValuesFile Values;
};

}  // namespace

TEST(NewForm, PresetsSetUnitResolutionAndSize) {
  struct TCase {
    const char* Caption;
    bool Inches;
    const char* W;
    const char* H;
    const char* Res;
    int PixelsW, PixelsH;
  } Cases[] = {
      {"A4 - Portrait", false, "21.00", "29.70", "200.00", 1654, 2339},
      // The field's two decimals decide: 11.69 inches at 200 dpi.
      {"A4 - Portrait", true, "8.27", "11.69", "200.00", 1654, 2338},
      {"Photo", false, "15.00", "10.00", "300.00", 1772, 1181},
      {"Pochette CD - Face", false, "12.00", "12.00", "200.00", 945, 945},
      {"640 x 480 pixels", false, "640", "480", "72.00", 640, 480},
      {"DVD - PAL/SECAM (720x576)", true, "720", "576", "72.00", 720, 576},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Caption);
    TNewSitting S;
    TNewForm* D = OpenNewImageDialog();
    // Set before the preset is chosen, because the preset picks its unit and its figures at that
    // moment.
    D->PrintInInches = C.Inches;
    const int Index = D->LstTaille->findText(QStr(C.Caption));
    // Entry 0 is the custom size and a caption that is not found gives -1, so a preset has to lie
    // above both.
    ASSERT_GT(Index, 0);
    D->LstTaille->SetItemIndex(Index);
    EXPECT_EQ(Shown(D->EdiL), C.W);
    EXPECT_EQ(Shown(D->EdiH), C.H);
    EXPECT_EQ(Shown(D->EdiRes), C.Res);
    EXPECT_EQ(D->CmbRes->ItemIndex(), 0);
    // The pixels follow from the shown length: 15 cm at 300 dpi is 15 / 2.54 x 300 = 1771.7, so
    // 1772, and 12 cm at 200 dpi is 944.9, so 945.
    EXPECT_EQ(Int(D->EdiLargeur), C.PixelsW);
    EXPECT_EQ(Int(D->EdiHauteur), C.PixelsH);
    EXPECT_EQ(D->LstTaille->ItemIndex(), Index);  // setting its values keeps the preset
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(S.Windows.Opened.size(), 1u);
    const TMyImageLayered& Doc = S.Windows.Last();
    EXPECT_EQ(Doc.Layers.GetItem(0).Image.Width(), C.PixelsW);
    EXPECT_EQ(Doc.Layers.GetItem(0).Image.Height(), C.PixelsH);
    EXPECT_DOUBLE_EQ(Doc.ResolutionX, std::stod(C.Res));
    EXPECT_EQ(S.Windows.Opened[0].Colors, 16777216);
    EXPECT_EQ(S.Windows.Opened[0].Unsaved, 1);
    EXPECT_EQ(S.Windows.Opened[0].Name, "");
  }
}

TEST(NewForm, TypingAfterAPresetReturnsToCustom) {
  TNewSitting S;
  TNewForm* D = OpenNewImageDialog();
  D->LstTaille->SetItemIndex(3);
  Type(D->EdiL, "1000");
  EXPECT_EQ(D->LstTaille->ItemIndex(), 0);
  EXPECT_EQ(Int(D->EdiLargeur), 1000);
  // The height stays at the preset's 768: a new image has no old proportions to keep, so the sides
  // are independent.
  EXPECT_EQ(Int(D->EdiHauteur), 768);
  EXPECT_EQ(StdStr(D->EdiMem->text()), ImageMemorySizeText(1000, 768));
  D->close();
}

// Keys alone: the width has the keyboard when the dialog opens, Tab goes down
// the rows and reaches Ok and Annuler last, Enter makes the image.
TEST(NewForm, KeysAloneTypeTheSizeTabFollowsTheRowsAndEnterMakesTheImage) {
  TNewSitting S;
  TNewForm* D = OpenNewImageDialog();
  // The keyboard focus is known only once the window is active, and that may happen some time
  // after it is shown.
  ASSERT_TRUE(QTest::qWaitForWindowActive(D));
  ASSERT_EQ(QApplication::focusWidget(), D->EdiL);
  QTest::keyClicks(D->EdiL, "321");  // replaces the shown 800
  QTest::keyClick(D->EdiL, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), D->EdiH);
  // Coming by Tab, the test selects the old height itself, so that the digits replace it.
  QTest::keyClick(D->EdiH, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(D->EdiH, "123");
  // Jumps to the last row, as only the step from there to the buttons matters here.
  D->CBTransp->setFocus();
  QTest::keyClick(D->CBTransp, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), D->BOk);
  QTest::keyClick(D->BOk, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), D->BAnnuler);
  D->EdiH->setFocus();
  QTest::keyClick(D->EdiH, Qt::Key_Return);  // the field takes its value
  // The second Enter goes to whatever has the focus by then, and it must reach the dialog and not
  // be kept by the field.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(S.Windows.Opened.size(), 1u);
  EXPECT_EQ(S.Windows.Last().Layers.GetItem(0).Image.Width(), 321);
  EXPECT_EQ(S.Windows.Last().Layers.GetItem(0).Image.Height(), 123);
}

TEST(NewForm, AutomaticTransparencyGivesWhiteUnderATransparentMask) {
  TNewSitting S;
  TNewForm* D = OpenNewImageDialog();
  // A colour other than white, so that the white found below can come only from the transparency
  // option.
  D->ColorEdit->SetColor(0x0000FF);
  Type(D->EdiL, "30");
  Type(D->EdiH, "20");
  Click(D->CBTransp);
  EXPECT_FALSE(D->ColorEdit->isEnabled());
  EXPECT_FALSE(D->CBMotif()->isEnabled());
  EXPECT_FALSE(D->EdiMotif()->isEnabled());
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(S.Windows.Opened.size(), 1u);
  const TLayerItem& B = S.Windows.Last().Layers.GetItem(0);
  EXPECT_EQ(B.Image.GetPixel(7, 7), clWhite);
  ASSERT_EQ(B.Mask.Width(), 30);
  EXPECT_EQ(B.Mask.GetPixel(7, 7) & 0xFF, 255u);
  EXPECT_EQ(S.Window.Calls["UpdateCommandStates"], 1);
  // Without it: the colour, no mask.
  D = OpenNewImageDialog();
  // The option was remembered from the first image, so this click turns it off. The colour chosen
  // before comes back into use, though its field was disabled in between.
  Click(D->CBTransp);
  EXPECT_TRUE(D->ColorEdit->isEnabled());
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(S.Windows.Last().Layers.GetItem(0).Image.GetPixel(7, 7), TColor(0x0000FF));
  EXPECT_TRUE(S.Windows.Last().Layers.GetItem(0).Mask.Empty());
}

TEST(NewForm, ReopeningAppliesTheRememberedPresetWithoutTheReadOnlyBoxes) {
  TNewSitting S;
  TNewForm* D = OpenNewImageDialog();
  D->LstTaille->SetItemIndex(D->LstTaille->findText("Photo"));
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  // Reading a key that is absent gives "ERR!". The pixel boxes are derived from the other fields,
  // so they are not stored, while the preset is.
  EXPECT_EQ(S.Values.Read("NewForm", "EdiLargeur"), "ERR!");
  EXPECT_NE(S.Values.Read("NewForm", "LstTaille"), "ERR!");
  FreeImageUnitDialogs();  // made again, as after a change of unit
  D = OpenNewImageDialog();
  EXPECT_EQ(StdStr(D->LstTaille->currentText()), "Photo");
  EXPECT_EQ(Shown(D->EdiRes), "300.00");
  // A value that was never stored can only come from the preset being applied again in the new
  // dialog.
  EXPECT_EQ(Int(D->EdiLargeur), 1772);
  EXPECT_EQ(Int(D->EdiHauteur), 1181);
  D->close();
}

TEST(NewForm, ARememberedPatternComesBackOnlyWhileItsFileExists) {
  for (bool Gone : {false, true}) {
    SCOPED_TRACE(Gone ? "file gone" : "file there");
    TNewSitting S;
    TPatternSitting P;
    TNewForm* D = OpenNewImageDialog();
    Click(D->CBMotif());
    ASSERT_EQ(D->PatternFile(), P.File);
    // Twice the tile's side each way, so that the second tile can be checked at column 4.
    Type(D->EdiL, "8");
    Type(D->EdiH, "8");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(S.Windows.Opened.size(), 1u);
    EXPECT_EQ(S.Windows.Last().Layers.GetItem(0).Image.GetPixel(4, 0), TColor(0x00FF00));  // tiled from (0, 0)
    EXPECT_EQ(S.Windows.Last().Layers.GetItem(0).Image.GetPixel(5, 0), TColor(0x0000FF));
    if (Gone) std::filesystem::remove(P.File);
    // Forces a new dialog, which has to restore the pattern from the stored values and not from
    // its own memory.
    FreeImageUnitDialogs();
    D = OpenNewImageDialog();
    // When the file is gone both the name and the tick are dropped, so that the dialog does not
    // offer a pattern it cannot read.
    EXPECT_EQ(D->PatternFile(), Gone ? "" : P.File);
    EXPECT_EQ(D->CBMotif()->Checked(), !Gone);
    D->close();
  }
}

TEST(NewForm, EmptyFieldWarns) {
  TNewSitting S;
  TNewForm* D = OpenNewImageDialog();
  D->EdiRes->setFocus();
  D->EdiRes->selectAll();
  QTest::keyClick(D->EdiRes, Qt::Key_Delete);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(S.Window.Boxes.Texts.size(), 1u);
  EXPECT_TRUE(D->isVisible());
  // The refused Ok must not have opened a window for an image of unknown resolution.
  EXPECT_TRUE(S.Windows.Opened.empty());
  D->close();
}

// ---- fit within limits ------------------------------------------------------------------

TEST(AdapterForm, FitsUpAndDownOrDeforms) {
  struct TCase {
    int OldW, OldH;
    bool Deform;
    // The smaller of the two factors decides: 1600 x 1200 into 800 x 800 is halved by its width to
    // 800 x 600, and 400 x 300 is doubled to the same size. With deformation each side takes its
    // own limit, giving 800 x 800.
    int W, H;
  } Cases[] = {{1600, 1200, false, 800, 600}, {400, 300, false, 800, 600}, {400, 300, true, 800, 800}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.OldW) + (C.Deform ? " deformed" : ""));
    TSizeWindow W(C.OldW, C.OldH);
    TValuesFile Values;
    W.AddUpper(TPoint(100, 50));
    const TBitmap Original(W.Picture());
    TAdapterForm* D = OpenFitImageDialog();
    ASSERT_TRUE(D->CBTous->isVisibleTo(D));
    Type(D->EdiL, "800");
    Type(D->EdiH, "800");
    if (C.Deform) Click(D->CBDeformer);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Current()->GetParam(uvKind), ukAllLayers);
    TBitmap Want;
    ResizeBitmapTo(C.W, C.H, 3, Want, Original);
    EXPECT_TRUE(SamePixels(W.Background().Image, Want));
    const double F = double(C.W) / C.OldW;
    // The upper layer moves by the factor of the width: from 100 to 50 when the image is halved
    // and to 200 when it is doubled.
    EXPECT_EQ(W.Doc.Layers.GetItem(1).Position.X, int(Round(100 * F)));
  }
}

TEST(AdapterForm, TheFittedSizeAlreadyLeavesNoItemAndAKeyResizesNearest) {
  {
    TSizeWindow W(800, 600);
    TValuesFile Values;
    TAdapterForm* D = OpenFitImageDialog();
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    // The image already has the size the limits lead to, so the dialog closes without any work or
    // undo item.
    EXPECT_EQ(W.Items(), 0);
  }
  {
    TSizeWindow W(60, 40);
    TValuesFile Values;
    W.Picture().SetTransparentColor(W.Picture().GetPixel(0, 0));
    W.Picture().SetTransparent(true);
    const TBitmap Original(W.Picture());
    TAdapterForm* D = OpenFitImageDialog();
    // Smoothing would blend the key colour away, so the choice is withdrawn and the nearest pixel
    // is taken.
    EXPECT_FALSE(D->CBOptimiser->isEnabled());
    EXPECT_FALSE(D->CBTous->isVisibleTo(D));
    Type(D->EdiL, "90");
    Type(D->EdiH, "90");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    // Limits of 90 x 90 enlarge 60 x 40 by 90 / 60 = 1.5, so the height ends at 60 and not at 90.
    EXPECT_TRUE(SamePixels(W.Background().Image, Nearest(Original, 90, 60)));
  }
}

TEST(AdapterForm, AllLayersRefusesTextLayers) {
  TSizeWindow W;
  TValuesFile Values;
  undo_test::TDataTextUpdater Texts;
  auto Data = std::make_unique<TTextData>();
  Data->Lines = {"abc"};
  W.Navigator.AddTextLayer(std::move(Data), "T");
  W.Doc.ActiveIndex = 0;
  TAdapterForm* D = OpenFitImageDialog();
  ASSERT_TRUE(D->CBTous->Checked());
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Boxes.Texts.size(), 1u);
  EXPECT_EQ(W.Boxes.Texts[0], GetTrDlgLayer2);
  EXPECT_TRUE(D->isVisible());
  // Without "Tous les calques" the background alone is fitted.
  Click(D->CBTous);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Background().Image.Width(), 800);
  // The width sets the factor of 800 / 60, and 40 times that is 533.3, so 533.
  EXPECT_EQ(W.Background().Image.Height(), 533);
}

TEST(AdapterForm, PresetFillsTheLimitsAndTypingReturnsToCustom) {
  TSizeWindow W;
  TValuesFile Values;
  TAdapterForm* D = OpenFitImageDialog();
  D->LstTaille->SetItemIndex(2);
  EXPECT_EQ(D->EdiL->Value(), 640);
  EXPECT_EQ(D->EdiH->Value(), 480);
  EXPECT_EQ(D->LstTaille->ItemIndex(), 2);
  Type(D->EdiL, "641");
  EXPECT_EQ(D->LstTaille->ItemIndex(), 0);
  // A remembered preset is applied again.
  D->LstTaille->SetItemIndex(4);
  Type(D->EdiH, "700");
  // Choosing the preset again after typing puts its own figures back, so what gets stored on Ok is
  // the preset with matching limits.
  D->LstTaille->SetItemIndex(4);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  // Spoils the stored width on purpose. The 1024 found below shows that the preset overrules the
  // separate field when both are read back.
  Values.Write("AdapterForm", "EdiL", "123");
  D = OpenFitImageDialog();
  EXPECT_EQ(D->LstTaille->ItemIndex(), 4);
  EXPECT_EQ(D->EdiL->Value(), 1024);
  D->close();
}

// With "Tous les calques" the undo item keeps the background's old picture
// itself (its rows as they were, padding and all); undo and redo give every
// layer's state back byte for byte, twice.
TEST(SizeDialogs, EveryLayerResizedKeepsTheOldBackgroundAndUndoesWhole) {
  for (bool Fit : {false, true}) {
    SCOPED_TRACE(Fit ? "fit within limits" : "image size");
    // Three bytes for each of 61 pixels make 183, and rows end on a multiple of four, so one byte
    // is padding. A width that needed none could not show whether it is kept.
    TSizeWindow W(61, 40);  // rows of 184 bytes for 183
    TValuesFile Values;
    W.Background().EnsureMask(false);
    // A single differing mask pixel at an uneven place, so that a lost, shifted or mirrored mask
    // shows in the comparison.
    W.Background().Mask.SetPixel(3, 5, clBlack);
    W.AddUpper(TPoint(10, 8));
    W.AddUpper(TPoint(30, 20), 16, 12);
    // Noted before the resize, because afterwards the background has a new picture with rows of
    // another length.
    const size_t OldRowBytes = W.Background().Image.RowBytes();
    const undo_test::TDocumentDump Before = undo_test::DumpDocument(W.Doc);
    if (Fit) {
      TAdapterForm* D = OpenFitImageDialog();
      ASSERT_TRUE(D->CBTous->Checked());
      QTest::mouseClick(D->BOk, Qt::LeftButton);
    } else {
      TRedimForm* D = OpenImageSizeDialog();
      ASSERT_TRUE(D->CBTous->Checked());
      D->CmbFiltres->SetItemIndex(6);
      Type(D->EdiL, "122");
      QTest::mouseClick(D->BOk, Qt::LeftButton);
    }
    ASSERT_EQ(W.Items(), 1);
    const undo_test::TDocumentDump After = undo_test::DumpDocument(W.Doc);
    // These checks make sure that background, mask and upper layer all changed, as otherwise the
    // undo comparison would prove little.
    EXPECT_NE(W.Background().Image.Width(), 61);
    EXPECT_NE(W.Doc.Layers.GetItem(2).Image.Width(), 16);
    EXPECT_NE(W.Background().Mask.Width(), 61);
    EXPECT_EQ(W.Current()->SavedImage.Stride(), OldRowBytes);
    // The second round starts from what the first redo left, so it notices an item that can be
    // used only once.
    for (int Round = 0; Round < 2; ++Round) {
      UndoStep(W.Ctx);
      EXPECT_EQ(undo_test::FirstDifference(undo_test::DumpDocument(W.Doc), Before), "");
      RedoStep(W.Ctx);
      EXPECT_EQ(undo_test::FirstDifference(undo_test::DumpDocument(W.Doc), After), "");
    }
  }
}

// ---- failures ---------------------------------------------------------------------------

TEST(SizeDialogs, APictureTooLargeForTheMemoryIsReportedAndChangesNothing) {
  const std::vector<std::string> Dialogs = {"RedimForm", "RecadrerForm", "NewForm"};
  for (const std::string& Name : Dialogs) {
    SCOPED_TRACE(Name);
    TSizeWindow W;
    // Takes the place of the main window, so that an image opened in spite of the failure would be
    // noticed.
    TNewWindows Windows;
    TValuesFile Values;
    W.AddUpper(TPoint(10, 8));
    const undo_test::TDocumentDump Before = undo_test::DumpDocument(W.Doc);
    TSizeForm* D = Name == "RedimForm"      ? static_cast<TSizeForm*>(OpenImageSizeDialog())
                   : Name == "RecadrerForm" ? static_cast<TSizeForm*>(OpenCanvasSizeDialog())
                                            : static_cast<TSizeForm*>(OpenNewImageDialog());
    // Only this dialog links its sides. Linked, the 60000 typed as height would change the width
    // as well.
    if (auto* R = dynamic_cast<TRedimForm*>(D)) Click(R->CBProportions);
    // The largest side the dialogs allow. At three bytes a pixel, 60000 x 60000 needs over ten
    // thousand million bytes.
    Type(D->EdiL, "60000");
    Type(D->EdiH, "60000");
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    // Unlike a missing value, this failure closes the dialog: the report comes after the work has
    // begun, and the document must then equal its earlier state.
    EXPECT_FALSE(D->isVisible());
    ASSERT_EQ(W.Boxes.Texts.size(), 1u);
    EXPECT_EQ(W.Boxes.Texts[0], "Out of system resources");
    EXPECT_EQ(W.Items(), 0);
    EXPECT_TRUE(undo_test::DumpDocument(W.Doc) == Before);
    EXPECT_TRUE(Windows.Opened.empty());
  }
}

// ---- grabs ------------------------------------------------------------------------------

TEST(SizeDialogs, GrabsInEachUnit) {
  TSizeWindow W;
  W.AddUpper(TPoint(4, 4));
  TNewWindows Windows;
  const char* Units[] = {"pixels", "pourcent", "cm", "pouces"};
  for (int U = 0; U < 4; ++U) {
    TRedimForm* R = OpenImageSizeDialog();
    // The unit names are in the order of the list, so U serves both as the entry and as the index
    // of the file name.
    R->CmbUnit->SetItemIndex(U);
    SaveScreen(R, QString("SizeDialog_RedimForm_") + Units[U]);
    R->close();
    TRecadrerForm* C = OpenCanvasSizeDialog();
    C->CmbUnit->SetItemIndex(U);
    SaveScreen(C, QString("SizeDialog_RecadrerForm_") + Units[U]);
    C->close();
    if (U == 1) continue;  // no % for a new image
    TNewForm* N = OpenNewImageDialog();
    // The list for a new image lacks the percent entry, so cm and inches stand one place earlier:
    // U = 2 is entry 1 and U = 3 is entry 2.
    N->CmbUnit->SetItemIndex(U == 0 ? 0 : U - 1);
    SaveScreen(N, QString("SizeDialog_NewForm_") + Units[U]);
    N->close();
  }
  TAdapterForm* A = OpenFitImageDialog();
  SaveScreen(A, "SizeDialog_AdapterForm");
  A->close();
}
