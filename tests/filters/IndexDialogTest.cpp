// Image > Mode > "Couleurs indexées..." on the real main window: the dialog's
// two pages, its previews against the command's snapshot, OK and Cancel.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <set>

#include "ImageFixture.h"
#include "QtTestSupport.h"
#include "ReferenceTools.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "filters/image/IndexDialog.h"
#include "filters/image/ImageWork.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/IndexedColours24.h"
#include "raster/pixels/ColorCount.h"

using namespace image_test;
using filter_test::SamePixels;

namespace {

// Values lives as long as the test, so a value written by one OK can be read back, and used by a
// second show, within the same test.
struct IndexDialogTest : TImageMenuFixture {
  std::unique_ptr<filter_test::TValuesFile> Values;
  void SetUp() override {
    TImageMenuFixture::SetUp();
    Values = std::make_unique<filter_test::TValuesFile>();
  }
  // The command from the menu; the dialog shown on its snapshot.
  TIndexForm* Show() {
    // A disabled item only records a failure here and the click still follows. Show then returns
    // nullptr when no dialog was made or the one found is hidden, so callers assert on the result
    // before they use it.
    EXPECT_TRUE(Enabled("MenuModeIndex"));
    Click("MenuModeIndex");
    auto* D = Main->findChild<TIndexForm*>();
    if (!D || !D->isVisible()) return nullptr;
    return D;
  }
  // With the box off, the tests see the picture change only through BApercu or BOk. With it on, a
  // click on a choice is enough.
  void Live(TIndexForm& D, bool On) { D.CBPreview->SetChecked(On); }
  TBitmap& Picture() { return Layer(0).Image; }
};

// The mask keeps the three colour bytes, so the result compares directly with literals such as
// 0xFFFFFF. The set drops duplicates, and its size is therefore the number of distinct colours.
std::set<uint32_t> ColorsOf(const TBitmap& B) {
  std::set<uint32_t> Colors;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) Colors.insert(uint32_t(B.GetPixel(x, y)) & 0xFFFFFF);
  return Colors;
}

// Exactly Count colours in stripes.
TBitmap Stripes(int Count) {
  TBitmap B;
  B.SetSize(Count * 2, 12);
  // Each stripe k = x / 2 is two pixels wide and has the colour (2k, 255 - k, 40 + k). For Count =
  // 100, k ends at 99 with (198, 156, 139). Red would pass 255 from k = 128 on, so Count must stay
  // at 128 or below.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < Count * 2; ++x) B.SetPixel(x, y, RGB(x / 2 * 2, 255 - x / 2, 40 + x / 2));
  return B;
}

// Thousands of colours, and a few pixels of grey 2 and grey 252.
TBitmap Colourful() {
  TBitmap B = filter_test::Gradient(80, 60, 3);
  // The two greys sit in the first ten pixels of rows 0 and 1. EverySystemPaletteSetsItsCount
  // looks for exactly these values after the reduction, so they must go in after the gradient that
  // would otherwise cover them.
  for (int x = 0; x < 10; ++x) {
    B.SetPixel(x, 0, 0x020202);
    B.SetPixel(x, 1, 0xFCFCFC);
  }
  return B;
}

// Only the command's standard output is collected, in pieces of up to 255 characters until the
// end. If the command can't be started the result is empty, and a caller that passes it to
// std::stoi then gets an exception.
std::string RunText(const std::string& Command) {
  std::string Out;
  if (std::FILE* P = popen(Command.c_str(), "r")) {
    char Buffer[256];
    while (std::fgets(Buffer, sizeof Buffer, P)) Out += Buffer;
    pclose(P);
  }
  return Out;
}

}  // namespace

TEST_F(IndexDialogTest, AHundredColoursAreNotReducedTo128AndOkRecords128) {
  const TBitmap Source = Stripes(100);
  Open(Source);
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  Live(*D, false);
  // Button 4 asks for 128 colours. The picture has 100, so there is nothing to merge, and the
  // preview has to leave each pixel as it was.
  D->RGManuel->Button(4)->click();
  D->BApercu->click();
  EXPECT_TRUE(SamePixels(Picture(), Source));
  D->BOk->click();
  EXPECT_FALSE(D->isVisible());
  // The document records the number that was chosen, 128, and not the 100 colours that are really
  // in the picture.
  EXPECT_EQ(Doc().ColorCount, 128);
  EXPECT_TRUE(Checked("MenuModeIndex"));
  // This is an ASSERT because the next line dereferences the current undo item, which needs one to
  // be there.
  ASSERT_EQ(Window().UndoList().GetCount(), 1);
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Couleurs indexées");
  // Undo gives the colour count back.
  Undo();
  EXPECT_EQ(Doc().ColorCount, TrueColorCount);
}

TEST_F(IndexDialogTest, TwoHundredFiftySixColoursLeaveAtMost254OnAPhotograph) {
  REQUIRE_REFERENCE_TOOL("identify");
  ASSERT_TRUE(Main->OpenImage(std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg", true, false));
  QApplication::processEvents();
  // The picture must start with more than 254 colours, or the upper bound checked below would hold
  // without any reduction.
  ASSERT_GT(CountBitmapColors(Picture()), 254);
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  D->PageControl->SetActivePageIndex(0);
  D->RGManuel->Button(5)->click();
  D->CBDiffusion->SetChecked(true);
  D->BOk->click();
  EXPECT_EQ(Doc().ColorCount, 256);
  // The directory goes away with its contents at the end of the test, so the PNG needs no removal
  // by hand.
  QTemporaryDir Dir;
  const QString Png = Dir.path() + "/reduced.png";
  ASSERT_TRUE(BitmapToImage(Picture()).save(Png));
  // PNG keeps the pixels without loss, so the outside tool counts the same colours that are in the
  // layer.
  const int Counted = std::stoi(RunText("identify -format %k '" + Png.toStdString() + "'"));
  EXPECT_LE(Counted, 254);
  // The lower bound shows that the choice of 256 was really used: a reduction to 128 would also
  // pass the upper bound.
  EXPECT_GT(Counted, 128);
  // The outside count and the program's own count have to agree, so neither is taken on its word
  // alone.
  EXPECT_EQ(Counted, CountBitmapColors(Picture()));
}

TEST_F(IndexDialogTest, DiffusionPreviewsAgainWhenLiveAndOkAppliesItOtherwise) {
  const TBitmap Source = Colourful();
  TBitmap Plain16 = Source, Diffused16 = Source;
  // The expected pictures come from calling the reduction directly, once without and once with
  // diffusion. They must differ, or the checks below could not tell which of the two the dialog
  // has applied.
  ReduceOptimized24(Plain16, 16, false);
  ReduceOptimized24(Diffused16, 16, true);
  ASSERT_FALSE(SamePixels(Plain16, Diffused16));
  for (bool LiveBox : {true, false}) {
    SCOPED_TRACE(LiveBox);
    // Each pass opens the picture again, so the second one starts from unreduced pixels and an
    // undo list where a single OK gives a count of 1.
    Open(Source);
    TIndexForm* D = Show();
    ASSERT_NE(D, nullptr);
    D->PageControl->SetActivePageIndex(0);
    D->CBDiffusion->SetChecked(true);
    D->RGManuel->Button(1)->click();
    Live(*D, LiveBox);
    // The preview button is only of use when live previews are off, so its state is the opposite
    // of the box.
    EXPECT_EQ(D->BApercu->isEnabled(), !LiveBox);
    if (!LiveBox) D->BApercu->click();
    EXPECT_TRUE(SamePixels(Picture(), Diffused16));
    // This click takes diffusion off. The live dialog shows the plain result at once, while the
    // other one keeps the diffused preview on the layer until the next request.
    D->CBDiffusion->click();
    EXPECT_TRUE(SamePixels(Picture(), LiveBox ? Plain16 : Diffused16));
    D->BOk->click();
    // OK goes by the controls as they stand and not by the last preview: with live off, the layer
    // still held the diffused picture just before the click.
    EXPECT_TRUE(SamePixels(Picture(), Plain16));
    EXPECT_EQ(Doc().ColorCount, 16);
    EXPECT_EQ(Window().UndoList().GetCount(), 1);
  }
}

TEST_F(IndexDialogTest, EverySystemPaletteSetsItsCount) {
  const TBitmap Source = Colourful();
  // The index is the item's place in RGAuto, the value is the colour count the document must
  // record. Item 3 gives 16, for example, and item 5 gives 20. A new system palette needs an entry
  // here.
  const int Counts[SystemPaletteItems] = {2, 2, 4, 16, 256, 20, 256};
  for (int Item = 0; Item < SystemPaletteItems; ++Item) {
    SCOPED_TRACE(Item);
    Open(Source);
    TIndexForm* D = Show();
    ASSERT_NE(D, nullptr);
    Live(*D, false);
    D->PageControl->SetActivePageIndex(1);
    D->RGAuto->Button(Item)->click();
    D->BOk->click();
    EXPECT_EQ(Doc().ColorCount, Counts[Item]);
    // The expected picture is reduced from a fresh copy of Source, independently of what the
    // dialog did to the layer.
    TBitmap Want = Source;
    ReduceSystem24(Want, Item);
    EXPECT_TRUE(SamePixels(Picture(), Want));
    const std::set<uint32_t> Colors = ColorsOf(Picture());
    // Items 0 and 1 both record 2 colours, and both must end up with pure black and pure white.
    if (Item <= 1) EXPECT_EQ(Colors, (std::set<uint32_t>{0, 0xFFFFFF}));
    if (Item == 4) {
      // Both greys from Colourful have to be replaced by other palette colours. The size check
      // then shows that item 4 still leaves a rich picture, so the greys weren't lost to a far
      // coarser reduction.
      EXPECT_FALSE(Colors.count(0x020202));
      EXPECT_FALSE(Colors.count(0xFCFCFC));
      EXPECT_GT(Colors.size(), 100u);
    }
  }
}

TEST_F(IndexDialogTest, CancelAfterPreviewsRestoresThePictureAndTheCount) {
  const TBitmap Source = Colourful();
  // The colour count of 1000 matches none of the palette counts, so finding it again after Cancel
  // shows that it was kept or restored, not set by a preview.
  Open(Source, 1000);
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  Live(*D, true);
  D->PageControl->SetActivePageIndex(1);
  D->RGAuto->Button(0)->click();
  EXPECT_EQ(ColorsOf(Picture()).size(), 2u);
  // A second preview follows the first without a cancel in between, so BAnnuler must return to the
  // picture from before both.
  D->RGAuto->Button(3)->click();
  EXPECT_LE(ColorsOf(Picture()).size(), 16u);
  D->BAnnuler->click();
  EXPECT_FALSE(D->isVisible());
  EXPECT_TRUE(SamePixels(Picture(), Source));
  EXPECT_EQ(Doc().ColorCount, 1000);
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
}

TEST_F(IndexDialogTest, SeveralLayersAreRefusedAndTheTransparencyIsGivenUpOnlyWhenAgreed) {
  const TBitmap Source = Colourful();
  Open(Source);
  AddLayer(Plain(5, 5, clRed), TPoint(1, 1));
  Click("MenuModeIndex");
  // No dialog has been made yet in this test, so finding none at all proves the refusal.
  EXPECT_EQ(Main->findChild<TIndexForm*>(), nullptr);
  ASSERT_EQ(Boxes().Texts.size(), 1u);
  EXPECT_EQ(Boxes().Texts[0], "Vous devez fusionner tous les calques avant de continuer !");
  EXPECT_EQ(Window().UndoList().GetCount(), 0);

  // The refused picture is replaced by one with a single layer. Boxes isn't cleared, so the next
  // question is the second text, at index 1.
  Open(Source);
  Picture().SetTransparentColor(clWhite);
  Picture().SetTransparent(true);
  Boxes().Answer = mrNo;
  Click("MenuModeIndex");
  EXPECT_EQ(Main->findChild<TIndexForm*>(), nullptr);
  ASSERT_EQ(Boxes().Texts.size(), 2u);
  EXPECT_EQ(Boxes().Texts[1],
            "Le mode couleurs indexées va annuler la transparence en cours !\nVoulez-vous tout de même continuer ?");
  EXPECT_TRUE(Picture().Transparent());
  // The answer stays set, so it also serves the question asked by the second Show further down.
  Boxes().Answer = mrYes;
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  // The transparency is already gone while the dialog is open, before OK. That is why both Cancel
  // and Undo have to bring it back.
  EXPECT_FALSE(Picture().Transparent());
  // A cancel leaves the image as it was, its transparency included.
  D->BAnnuler->click();
  EXPECT_TRUE(Picture().Transparent());
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
  D = Show();
  ASSERT_NE(D, nullptr);
  D->BOk->click();
  EXPECT_FALSE(Picture().Transparent());
  Undo();
  EXPECT_TRUE(Picture().Transparent());
}

TEST_F(IndexDialogTest, BothPagesAndTheRememberedPage) {
  Open(Colourful());
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  Live(*D, false);
  D->PageControl->SetActivePageIndex(0);
  // The window must really be on the screen before its picture is saved.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
  SaveScreen(D, "IndexDialog_Optimised");
  D->PageControl->SetActivePageIndex(1);
  QApplication::processEvents();
  SaveScreen(D, "IndexDialog_System");
  D->BOk->click();
  // OK stores the page index as text, under the dialog's section and the control's name.
  EXPECT_EQ(Values->Read("IndexForm", "PageControl"), "1");
  Open(Colourful());
  D = Show();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->PageControl->ActivePageIndex(), 1);
  // No item was chosen in this test, so 6, the last of the seven, is the choice the dialog starts
  // with.
  EXPECT_EQ(D->RGAuto->ItemIndex(), 6);
  D->BAnnuler->click();
}

TEST_F(IndexDialogTest, TheWholeLayerIsReducedWhateverTheSelection) {
  Open(Colourful());
  TSelectionControl& S = Window().Selection();
  S.SetShape(ssEllipse);
  // The ellipse fits in a 20 by 20 square of an 80 by 60 picture. Had the reduction kept to it,
  // the pixels outside would still have their many colours and the final set would be larger than
  // two.
  S.SetSelectionRect(TRect(20, 20, 40, 40));
  Main->ShowSelection();
  TIndexForm* D = Show();
  ASSERT_NE(D, nullptr);
  Live(*D, false);
  D->PageControl->SetActivePageIndex(1);
  D->RGAuto->Button(0)->click();
  D->BOk->click();
  EXPECT_EQ(ColorsOf(Picture()), (std::set<uint32_t>{0, 0xFFFFFF}));
}
