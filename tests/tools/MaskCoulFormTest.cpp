// The colour transparency mask on a real main window: opened from the Image
// menu over one layer, as a tool dialog on a keyed picture and as a colour
// picking one otherwise; preview, picks after a preview, OK and Cancel.
#include "tools/dialogs/MaskCoulForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "../shell/MainFormFixture.h"
#include "../shell/StartFolders.h"
#include "QtTestSupport.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "raster/effects/Detourage24.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgMain.h"

namespace {

// The low byte of a TColor is red, so Near (0x61) is the sky (0x60) with one more step of red and
// the same green and blue.
constexpr TColor Sky = 0xE0A060, Near = 0xE0A061, Ground = 0x204080;

// Right and Bottom are left out, so TRect(10, 5, 20, 10) covers 10 x 5 = 50 pixels. The expected
// counts in the tests rely on this.
void Paint(TBitmap& B, TRect R, TColor C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) B.SetPixel(x, y, C);
}

// Sky above, ground below, and a patch one step off the sky's colour.
TBitmap Landscape() {
  TBitmap B(60, 40, pf24bit);
  B.FillColor(Sky);
  // The order matters: the patch goes over the sky last. It starts at (10, 5), which leaves Sky in
  // the top left pixel, the one the dialog takes its colour from when the picture has no key.
  Paint(B, TRect(0, 20, 60, 40), Ground);
  Paint(B, TRect(10, 5, 20, 10), Near);
  return B;
}

// Compares sizes and pixel colours but not the transparency flag, which the Cancel test therefore
// checks on its own.
bool SameBytes(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

struct MaskCoulFormTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallMaskTranspCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  // A test may end with the dialog still open, as the preview one does. It is closed while the
  // main window that holds it still exists, and the window goes afterwards.
  void TearDown() override {
    if (TMaskCoulForm* D = Dialog(); D && D->isVisible()) D->close();
    Main.reset();
  }
  void Open(const TBitmap& Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  }
  // Looked up again at each call through the active window, so after a second Open these helpers
  // speak of the new picture. A reference kept from before does not follow.
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TBitmap& Picture() { return Doc().Layers.GetItem(0).Image; }
  TUndoList& Undo() { return Main->GetActiveImageWindow()->UndoList(); }
  // Finds the dialog by object name among the main window's children, shown or hidden, and gives
  // null if there is none.
  TMaskCoulForm* Dialog() { return Main->findChild<TMaskCoulForm*>("MaskCoulForm"); }
  // Gives the dialog when the command has put it on screen. One left hidden by an earlier run
  // counts as not opened, so a refusal reads as null.
  TMaskCoulForm* Run() {
    QAction* A = Main->MenuItem("MenuImageMaskTransp");
    // trigger() does nothing on a disabled action, so the entry is enabled first and the command
    // itself has to decide.
    A->setEnabled(true);
    A->trigger();
    QApplication::processEvents();
    TMaskCoulForm* D = Dialog();
    return D && D->isVisible() ? D : nullptr;
  }
  // A press and release on the image at a picture point, as a person clicks.
  void ClickImage(int X, int Y) {
    TNewImgForm* W = Main->GetActiveImageWindow();
    // The picture point goes through the view's own mapping, so the click lands on the right pixel
    // whatever the zoom or scroll.
    const TPoint P = W->Image().ImageToScreenPoint(TPoint(X, Y));
    QTest::mouseClick(W->ViewWidget().viewport(), Qt::LeftButton, {}, QPoint(P.X, P.Y));
    QApplication::processEvents();
  }
  static int White(const TBitmap& B, TRect R) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += B.GetPixel(x, y) == clWhite;
    return n;
  }
};

TEST_F(MaskCoulFormTest, AKeyedPictureGivesAHardMaskOfItsKeyWithTheToleranceLocked) {
  TBitmap B = Landscape();
  // The key is the ground's colour while the top left pixel is sky, so the colour check below can
  // tell the key from the corner pixel.
  B.SetTransparentColor(Ground);
  B.SetTransparent(true);
  Open(B);
  TMaskCoulForm* D = Run();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), D) << "a tool dialog: picks do not reach it";
  // The mask keeps the three colour bytes and leaves the top byte of the TColor out of the
  // comparison.
  EXPECT_EQ(D->ColorEdit->Color() & 0xFFFFFF, Ground);
  EXPECT_EQ(D->TBN->Position(), 0);
  EXPECT_FALSE(D->TBN->isEnabled());
  EXPECT_FALSE(D->LblN->isEnabled());
  EXPECT_EQ(D->RGEffet->ItemIndex(), meNone);
  // The undo item exists as soon as the dialog opens. OK keeps it and adds no second one, hence
  // the same count at the end.
  ASSERT_EQ(Undo().GetCount(), 1);
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Masque de transparence");
  EXPECT_EQ(Undo().GetCurrentItem()->GetParam(uvKind), ukAllLayers);

  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  const TBitmap& M = Picture();
  EXPECT_FALSE(M.Transparent());
  EXPECT_EQ(White(M, TRect(0, 20, 60, 40)), 60 * 20);
  EXPECT_EQ(White(M, TRect(0, 0, 60, 20)), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_TRUE(M.GetPixel(x, y) == clWhite || M.GetPixel(x, y) == clBlack);
  EXPECT_EQ(Doc().ColorCount, 256);
  EXPECT_EQ(Undo().GetCount(), 1);
}

TEST_F(MaskCoulFormTest, ThePictureTakesTheTopLeftColourAndTheToleranceDecidesTheShades) {
  struct TCase {
    int Tolerance;
    int NearWhite;
  };
  // Near is one step from the sky: tolerance 0 leaves its 50 pixels black, 1 already takes them
  // in. The ground is 32, 96 and 192 away in red, green and blue and stays black even at 30.
  for (const TCase C : {TCase{0, 0}, TCase{1, 50}, TCase{30, 50}}) {
    // OK turns the picture into a mask, so every case needs a fresh landscape.
    Open(Landscape());
    TMaskCoulForm* D = Run();
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(CurrentDialogHost()->AttachedDialog(), D);
    EXPECT_EQ(D->ColorEdit->Color() & 0xFFFFFF, Sky);
    EXPECT_TRUE(D->TBN->isEnabled());
    EXPECT_EQ(D->RGEffet->ItemIndex(), meSmooth);
    D->TBN->SetPosition(C.Tolerance);
    // The smooth effect is the default here; without a contour effect the edges stay hard and the
    // white pixels can be counted exactly.
    D->RGEffet->Button(meNone)->click();
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(White(Picture(), TRect(10, 5, 20, 10)), C.NearWhite) << C.Tolerance;
    // The sky half holds 60 * 20 = 1200 pixels, 50 of them Near: 1150 white at tolerance 0, 1200
    // from 1 on.
    EXPECT_EQ(White(Picture(), TRect(0, 0, 60, 20)), 60 * 20 - 50 + C.NearWhite) << C.Tolerance;
    EXPECT_EQ(White(Picture(), TRect(0, 20, 60, 40)), 0) << C.Tolerance;
  }
}

TEST_F(MaskCoulFormTest, ThePreviewIsNotRepeatedWithoutAChange) {
  Open(Landscape());
  TMaskCoulForm* D = Run();
  ASSERT_NE(D, nullptr);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  EXPECT_TRUE(D->Applied);
  EXPECT_FALSE(D->Changed);
  EXPECT_EQ(Picture().GetPixel(30, 30), clBlack);
  // A mark on the result survives a second press: nothing was computed.
  Picture().SetPixel(30, 30, clRed);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  EXPECT_EQ(Picture().GetPixel(30, 30), clRed);
  // One step above the starting value of 30, the smallest change that must make the preview
  // compute again.
  D->TBN->SetPosition(31);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  EXPECT_EQ(Picture().GetPixel(30, 30), clBlack) << "a change computes again, from the snapshot";
  SaveScreen(Main.get(), "mask-colour-preview");
}

TEST_F(MaskCoulFormTest, APickAfterAPreviewReadsThePictureAsItWasAndOkRecomputesWithIt) {
  Open(Landscape());
  TMaskCoulForm* D = Run();
  ASSERT_NE(D, nullptr);
  // No contour effect, so that the counts after OK are exact.
  D->RGEffet->Button(meNone)->click();
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  ASSERT_EQ(Picture().GetPixel(30, 30), clBlack);
  ClickImage(30, 30);
  EXPECT_EQ(D->ColorEdit->Color() & 0xFFFFFF, Ground) << "the ground's colour, not the mask's black";
  // Without this flag OK could keep the previewed mask, which was made for the sky's colour.
  EXPECT_TRUE(D->Changed);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(White(Picture(), TRect(0, 20, 60, 40)), 60 * 20);
  EXPECT_EQ(White(Picture(), TRect(0, 0, 60, 20)), 0);
  EXPECT_EQ(Undo().GetCount(), 1);
}

TEST_F(MaskCoulFormTest, CancelAfterAPreviewPutsThePictureBackAndDropsTheItem) {
  struct TCase {
    const char* What;
    bool Keyed;
    bool Escape;
  };
  // The two cases cover both ways the dialog is shown, with and without a key colour, and both
  // ways of leaving it.
  for (const TCase C : {TCase{"plain, Annuler", false, false}, TCase{"keyed, Escape", true, true}}) {
    TBitmap B = Landscape();
    if (C.Keyed) {
      B.SetTransparentColor(Sky);
      B.SetTransparent(true);
    }
    Open(B);
    TMaskCoulForm* D = Run();
    ASSERT_NE(D, nullptr) << C.What;
    QTest::mouseClick(D->BApercu, Qt::LeftButton);
    // The preview must have altered the picture, or the comparison after Cancel would prove
    // nothing.
    ASSERT_FALSE(SameBytes(Picture(), B)) << C.What;
    if (C.Escape) QTest::keyClick(D, Qt::Key_Escape);
    else QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(D->isVisible()) << C.What;
    EXPECT_TRUE(SameBytes(Picture(), B)) << C.What;
    EXPECT_EQ(Picture().Transparent(), C.Keyed) << C.What;
    // The item made at opening is taken out again, and the colour count returns from the mask's to
    // the one given to Open.
    EXPECT_EQ(Undo().GetCount(), 0) << C.What;
    EXPECT_EQ(Doc().ColorCount, 1 << 24) << C.What;
  }
}

TEST_F(MaskCoulFormTest, OnlyThePlaceIsRemembered) {
  namespace fs = std::filesystem;
  // The process number keeps test runs going on at the same time from sharing the file.
  const fs::path File = fs::temp_directory_path() / ("maskcoul-values-" + std::to_string(::getpid()) + ".ini");
  const bool Was = DialogParamsOn;
  SetDialogValuesFile(File.string());
  DialogParamsOn = true;
  Open(Landscape());
  TMaskCoulForm* D = Run();
  ASSERT_NE(D, nullptr);
  // 55 and blur both differ from the starting 30 and smooth, so a value wrongly remembered would
  // show in the second run.
  D->TBN->SetPosition(55);
  D->RGEffet->Button(meBlur)->click();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  std::ifstream In(File);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("$Left"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("TBN"), std::string::npos) << Text;
  // Shown again, the values start over from the picture.
  Open(Landscape());
  ASSERT_NE(Run(), nullptr);
  // D comes from the first run: the dialog was hidden, not destroyed, and is the one shown again.
  EXPECT_EQ(D->TBN->Position(), 30);
  EXPECT_EQ(D->RGEffet->ItemIndex(), meSmooth);
  // Closed while the temporary file is still set, so anything saved on closing goes there and is
  // removed with it.
  D->close();
  DialogParamsOn = Was;
  SetDialogValuesFile("");
  fs::remove(File);
}

TEST_F(MaskCoulFormTest, MoreThanOneLayerIsRefused) {
  Open(Landscape());
  TBitmap Small(10, 10, pf24bit);
  Main->GetActiveImageWindow()->Navigator().AddBitmapLayer(Small, nullptr, "Calque", 100, TPoint(0, 0));
  QApplication::processEvents();
  // Counted after the layer was added, so an item made by that step does not disturb the
  // comparison.
  const int Items = Undo().GetCount();
  // Declared before the command runs, so that the message box it raises is caught in Texts.
  TBoxAnswer Boxes;
  EXPECT_EQ(Run(), nullptr);
  EXPECT_EQ(Boxes.Texts.size(), 1u) << "merge the layers first";
  EXPECT_EQ(Undo().GetCount(), Items);
}

TEST_F(MaskCoulFormTest, APhotographTurnedIntoAProgressiveMask) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  TMaskCoulForm* D = Run();
  ASSERT_NE(D, nullptr);
  D->TBN->SetPosition(60);
  D->RGEffet->Button(meProgressive)->click();
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  QApplication::processEvents();
  int Grey = 0;
  const TBitmap& P = Picture();
  // Every third pixel both ways, about a ninth of the photograph, is enough to find some grey.
  for (int y = 0; y < P.Height(); y += 3)
    for (int x = 0; x < P.Width(); x += 3) {
      const TColor C = P.GetPixel(x, y);
      Grey += C != clWhite && C != clBlack;
    }
  EXPECT_GT(Grey, 0) << "the progressive contour leaves greys";
  SaveScreen(Main.get(), "mask-colour-photograph");
  SaveScreen(D, "mask-colour-dialog");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
}

}  // namespace
