// The optimised cut-out dialog on a real main window: opened from the Edit
// menu over a selection, its starting mask, the preview over the
// checkerboard, and OK to a new image or to the clipboard; Cancel leaves
// everything as it was.
#include "tools/dialogs/DetourForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "../shell/MainFormFixture.h"
#include "../shell/TextTableGuard.h"
#include "QtTestSupport.h"
#include "document/ClipboardData.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/QtClipboard.h"
#include "shell/MainForm.h"
#include "tools/EditMenu.h"
#include "tools/dialogs/MaskCoulForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgMain.h"

namespace {

// The channel bytes of the two colours differ by 28, 108 and 72, so an exact pixel comparison
// always tells background from object.
constexpr TColor Back = 0x3C8CC8, Thing = 0x202080;

// Right and Bottom are exclusive: TRect(20, 15, 60, 45) fills x 20 to 59 and y 15 to 44. Nothing
// is clipped here, so callers keep the rectangle inside the bitmap.
void Paint(TBitmap& B, TRect R, TColor C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) B.SetPixel(x, y, C);
}

// An 80 x 60 background with an object at (20, 15)-(60, 45) and, inside it,
// a hole of the background's colour at (35, 25)-(45, 35).
TBitmap ObjectOnPlain() {
  TBitmap B(80, 60, pf24bit);
  B.FillColor(Back);
  Paint(B, TRect(20, 15, 60, 45), Thing);
  // The hole must be painted after the object, or the object would cover it.
  Paint(B, TRect(35, 25, 45, 35), Back);
  return B;
}

// Reads the first byte of a three-byte pixel, so M must be a 24-bit bitmap and x, y must lie
// inside it. One channel is enough for the grey masks used here, where 0 keeps a pixel and 255
// cuts it away.
int MaskAt(const TBitmap& M, int x, int y) { return M.ScanLine(y)[3 * x]; }

// The sizes are compared first so that the loop, bounded by A, never reads outside B. It stops at
// the first differing pixel.
bool SameBytes(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

struct DetourFormTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // This initialiser runs when the fixture is constructed, before SetUp installs the Qt clipboard,
  // so it holds the clipboard that TearDown has to put back.
  TClipboard* PreviousClipboard = CurrentClipboard();
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallQtClipboard();
    // Emptied before each test, since the Cancel test takes the absence of a picture as proof that
    // nothing was copied.
    QApplication::clipboard()->clear();
    ClipboardData().Reset();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallEditCommands();
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    // Dialog() searches through Main, so an open dialog has to be found and closed before Main is
    // reset.
    if (TDetourForm* D = Dialog(); D && D->isVisible()) D->close();
    Main.reset();
    QApplication::clipboard()->clear();
    InstallClipboard(PreviousClipboard);
  }
  // The new window becomes the active one, which is what Doc, Sel and UndoCount work on. A failed
  // ASSERT returns from this helper only, not from the calling test.
  void Open(const TBitmap& Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  }
  // Looks up the active window on each call, so after an OK that makes a new image it refers to
  // that new image and no longer to the source.
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TSelectionControl& Sel() { return Main->GetActiveImageWindow()->Selection(); }
  int UndoCount() { return Main->GetActiveImageWindow()->UndoList().GetCount(); }
  int Windows() { return int(Main->findChildren<TNewImgForm*>().size()); }
  void Select(TMyShape Shape, TRect R, bool Inverted = false) {
    Sel().SetShape(Shape);
    Sel().SetSelectionRect(R);
    Sel().SetInverted(Inverted);
    Main->ShowSelection();
  }
  // The dialog stays a child of the main window after it is closed, so a non-null result does not
  // mean that it is open.
  TDetourForm* Dialog() { return Main->findChild<TDetourForm*>("DetourForm"); }
  TDetourForm* Run() {
    QAction* A = Main->MenuItem("MenuEditionDetourage");
    // Qt ignores trigger() on a disabled action, so the entry is enabled by hand.
    A->setEnabled(true);
    A->trigger();
    QApplication::processEvents();
    TDetourForm* D = Dialog();
    // A dialog left hidden by an earlier run counts as not opened, hence null unless it is
    // visible.
    return D && D->isVisible() ? D : nullptr;
  }
  // The dialog over the fixture with the whole picture selected but a
  // 5-pixel frame, no edge treatment, and its preview computed.
  TDetourForm* Previewed() {
    Open(ObjectOnPlain());
    // The work rectangle becomes 70 x 50 and starts at (5, 5), so picture point (20, 15) is point
    // (15, 10) in the masks and the view.
    Select(ssRect, TRect(5, 5, 75, 55));
    TDetourForm* D = Run();
    // ASSERT macros need a void function, so failure is passed on as null and each caller asserts
    // on it.
    if (!D) return nullptr;
    // Chosen before the preview is computed, so the mask has hard edges and the tests can expect
    // exactly 0 or 255.
    D->RGEffet->Button(meNone)->click();
    QTest::mouseClick(D->BApercu, Qt::LeftButton);
    return D;
  }
};

TEST_F(DetourFormTest, OpensOverTheSelectionWithItsDefaultsAndMakesNoUndoItem) {
  Open(ObjectOnPlain());
  Select(ssRect, TRect(5, 5, 75, 55));
  TDetourForm* D = Run();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->TBN->Position(), 12);
  EXPECT_EQ(D->LblN->Caption(), "Tolérance : 12");
  EXPECT_TRUE(D->RBAll->Checked());
  EXPECT_FALSE(D->CBOptimised->Checked());
  EXPECT_EQ(D->RGEffet->ItemIndex(), meSmooth);
  // Index 1 makes a new image and index 0 sends the result to the clipboard, as the two OK tests
  // show.
  EXPECT_EQ(D->RGResultat->ItemIndex(), 1);
  // True from the start because no preview exists yet, so the first press of the preview button
  // does compute one.
  EXPECT_TRUE(D->Changed);
  ASSERT_NE(D->View(), nullptr);
  EXPECT_EQ(D->View()->View().Picture.Width(), 70);
  EXPECT_EQ(D->View()->View().Picture.Height(), 50);
  // The menu action returns while the dialog is still open, so the main window is held back by
  // disabling its menu bar.
  EXPECT_FALSE(Main->menuBar()->isEnabled()) << "modal-like: the main window waits";
  EXPECT_EQ(UndoCount(), 0);
  // Large enough for the picture beside the options, at least 617 x 421.
  EXPECT_GE(D->width(), 617);
  EXPECT_GE(D->PnlImage->width(), 72);
  D->close();
  EXPECT_EQ(D->View(), nullptr) << "the view goes with the dialog";
}

TEST_F(DetourFormTest, TheStartingMaskIsBlackWhereSelectedAndTakesTheLayerMask) {
  struct TCase {
    const char* What;
    TMyShape Shape;
    bool Inverted, LayerMask;
    int Corner, Centre, MaskedSpot;  // (0, 0), the middle, and (76, 56) of the work rectangle
  };
  // The plain ellipse fills the 80 x 60 picture: (0, 0) and (76, 56) fall outside it and are 255,
  // the centre is 0. Inverting the smaller ellipse swaps these values. In the last case all three
  // points are selected, but (76, 56) lies in the white part of the layer mask and so becomes 255.
  const TCase Cases[] = {{"ellipse", ssEllipse, false, false, 255, 0, 255},
                         {"inverted ellipse", ssEllipse, true, false, 0, 255, 0},
                         {"rectangle over a layer mask", ssRect, false, true, 0, 0, 255}};
  for (const TCase& C : Cases) {
    Open(ObjectOnPlain());
    if (C.LayerMask) {
      TLayerItem& L = *Doc().GetActiveLayer();
      // The mask bitmap has to exist before Paint can write into it.
      L.EnsureMask(false);
      Paint(L.Mask, TRect(60, 40, 80, 60), clWhite);
    }
    Select(C.Shape, C.Inverted ? TRect(10, 10, 70, 50) : TRect(0, 0, 80, 60), C.Inverted);
    TDetourForm* D = Run();
    ASSERT_NE(D, nullptr) << C.What;
    const TBitmap& M = D->InitialMask();
    // With the inverted ellipse the selection reaches the picture's borders, so the work rectangle
    // is the full 80 pixels wide and not the ellipse's 60.
    ASSERT_EQ(M.Width(), 80) << C.What;
    EXPECT_EQ(MaskAt(M, 0, 0), C.Corner) << C.What;
    EXPECT_EQ(MaskAt(M, 40, 30), C.Centre) << C.What;
    EXPECT_EQ(MaskAt(M, 76, 56), C.MaskedSpot) << C.What;
    // Closed in each round so that the next one opens the dialog afresh over its own picture and
    // selection.
    D->close();
  }
}

TEST_F(DetourFormTest, ThePreviewCutsTheBackgroundOverTheCheckerboardAndRecomputesOnlyAfterAChange) {
  TDetourForm* D = Previewed();
  ASSERT_NE(D, nullptr);
  EXPECT_FALSE(D->Changed);
  const TBitmap& M = D->ResultMask();
  // Work-rectangle coordinates: the object lies at (15, 10)-(55, 40).
  EXPECT_EQ(MaskAt(M, 2, 2), 255);
  EXPECT_EQ(MaskAt(M, 15, 10), 0);
  // In work coordinates the hole is (30, 20)-(40, 30), so this is its middle. It has the
  // background's colour, but the object surrounds it and separates it from the outside.
  EXPECT_EQ(MaskAt(M, 35, 25), 0) << "the enclosed hole stays";
  const TBitmap& View = D->View()->View().Picture;
  const TColor Tile = View.GetPixel(0, 0);
  // Either tile colour is accepted, so the test does not depend on which one the checkerboard
  // starts with.
  EXPECT_TRUE(Tile == clWhite || Tile == 0xC3C3C3) << std::hex << Tile;
  EXPECT_EQ(View.GetPixel(20, 20), Thing);
  EXPECT_EQ(View.GetPixel(35, 25), Back);

  // Without a change the preview button does nothing; a change recomputes.
  Doc().GetActiveLayer()->Image.SetPixel(30, 20, clRed);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  EXPECT_EQ(D->View()->View().Picture.GetPixel(25, 15), Thing);
  D->CBOptimised->click();
  EXPECT_TRUE(D->Changed);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  EXPECT_EQ(D->View()->View().Picture.GetPixel(25, 15), clRed) << "read again from the layer";
  EXPECT_EQ(MaskAt(D->ResultMask(), 15, 10), 255) << "Optimiser took the object's outer ring";
  EXPECT_EQ(MaskAt(D->ResultMask(), 16, 11), 0);
  // The result choice is no change.
  D->RGResultat->Button(0)->click();
  EXPECT_FALSE(D->Changed);
}

TEST_F(DetourFormTest, OkMakesANewImageWithTheMaskAndTheResolution) {
  TDetourForm* D = Previewed();
  ASSERT_NE(D, nullptr);
  // Set before OK, while Doc() still refers to the source image; the new image must take this
  // value over.
  Doc().ResolutionX = Doc().ResolutionY = 300;
  const TBitmap Source = Doc().GetActiveLayer()->Image;
  // A copy and not a reference, because OK frees the dialog's own bitmaps.
  const TBitmap Expected = D->ResultMask();
  const int Before = Windows();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  ASSERT_EQ(Windows(), Before + 1);
  TNewImgForm* W = Main->GetActiveImageWindow();
  TLayerItem& L = *W->Image().GetActiveLayer();
  EXPECT_EQ(L.Image.Width(), 70);
  // Point (15, 10) is the object's first pixel, (20, 15) in the source, which shows that the new
  // image starts at the selection's corner.
  EXPECT_EQ(L.Image.GetPixel(15, 10), Thing);
  EXPECT_TRUE(SameBytes(L.Mask, Expected));
  EXPECT_EQ(W->Image().ResolutionX, 300);
  EXPECT_TRUE(W->IsImageModified());
  EXPECT_EQ(D->View(), nullptr);
  EXPECT_TRUE(D->ResultMask().Empty()) << "the working bitmaps are freed";
  // The source is untouched and has no undo item.
  const auto Forms = Main->findChildren<TNewImgForm*>();
  for (TNewImgForm* F : Forms)
    if (F != W) {
      EXPECT_TRUE(SameBytes(F->Image().GetActiveLayer()->Image, Source));
      EXPECT_EQ(F->UndoList().GetCount(), 0);
    }
}

TEST_F(DetourFormTest, OkToTheClipboardPastesBackWithItsMask) {
  TDetourForm* D = Previewed();
  ASSERT_NE(D, nullptr);
  Doc().ResolutionX = Doc().ResolutionY = 150;
  // Clicked after the preview, which stays valid, so the mask copied next is the one that OK
  // sends.
  D->RGResultat->Button(0)->click();
  const TBitmap Expected = D->ResultMask();
  const int Before = Windows();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  // The clipboard result opens no window; the one counted further down comes from the paste.
  EXPECT_EQ(Windows(), Before);
  EXPECT_TRUE(ClipboardHasPicture());
  QAction* Paste = Main->MenuItem("MenuEditionCollerImg");
  Paste->setEnabled(true);
  Paste->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Windows(), Before + 1);
  TMyImageLayered& Pasted = Main->GetActiveImageWindow()->Image();
  EXPECT_EQ(Pasted.GetActiveLayer()->Image.GetPixel(15, 10), Thing);
  EXPECT_TRUE(SameBytes(Pasted.GetActiveLayer()->Mask, Expected));
  // The resolution has to travel through the clipboard along with the pixels and the mask.
  EXPECT_EQ(Pasted.ResolutionX, 150);
}

TEST_F(DetourFormTest, CancelLeavesTheImageTheClipboardAndTheWindowsAsTheyWere) {
  TDetourForm* D = Previewed();
  ASSERT_NE(D, nullptr);
  const TBitmap Source = Doc().GetActiveLayer()->Image;
  const int Before = Windows();
  // Leaves a change pending without a new preview, so Cancel is tested with unapplied settings.
  D->CBOptimised->click();
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(Windows(), Before);
  EXPECT_FALSE(ClipboardHasPicture());
  EXPECT_TRUE(SameBytes(Doc().GetActiveLayer()->Image, Source));
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_TRUE(Main->menuBar()->isEnabled());
}

TEST_F(DetourFormTest, TheSettingsAreRememberedOnOkButNotThePlace) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time from sharing one values file.
  const fs::path File = fs::temp_directory_path() / ("detour-values-" + std::to_string(::getpid()) + ".ini");
  const bool Was = DialogParamsOn;
  SetDialogValuesFile(File.string());
  // Switched on before the dialog is first opened; the former value is put back at the end because
  // the flag is global to the other tests.
  DialogParamsOn = true;
  TDetourForm* D = Previewed();
  ASSERT_NE(D, nullptr);
  D->TBN->SetPosition(40);
  D->RBVert->click();
  D->CBOptimised->click();
  D->RGEffet->Button(meDiffuse)->click();
  D->RGResultat->Button(0)->click();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  std::ifstream In(File);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("[DetourForm]"), std::string::npos) << Text;
  EXPECT_NE(Text.find("TBN=40"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("$Left"), std::string::npos) << Text;
  // Shown again: the values come back.
  D->TBN->SetPosition(12);
  D->RBAll->click();
  D->CBOptimised->click();
  // Run shows the same dialog object again, so D stays valid for the checks below.
  ASSERT_NE(Run(), nullptr);
  EXPECT_EQ(D->TBN->Position(), 40);
  EXPECT_EQ(D->LblN->Caption(), "Tolérance : 40");
  EXPECT_TRUE(D->RBVert->Checked());
  EXPECT_TRUE(D->CBOptimised->Checked());
  EXPECT_EQ(D->RGEffet->ItemIndex(), meDiffuse);
  EXPECT_EQ(D->RGResultat->ItemIndex(), 0);
  D->close();
  DialogParamsOn = Was;
  SetDialogValuesFile("");
  fs::remove(File);
}

// Under a language library that answers every entry with its name; the
// texts without an entry stay French.
TEST_F(DetourFormTest, BothDialogsTakeTheirTextsFromTheLanguage) {
  // The fixture's window was built with the ordinary texts, so it is dropped and a new one is
  // built under the test library.
  Main.reset();
  TTextTableGuard Texts;
  TStartEnvironment E = Env({"-noplugins"});
  // Set before the window is constructed, since the language must already be loaded when the
  // constructor returns.
  E.ProgramFolder = std::string(QD_TQX_DIR) + "/names/";
  Main = std::make_unique<TMainForm>(E);
  ASSERT_TRUE(LanguageLoaded);
  InstallMaskTranspCommands();
  Main->WireCommands();
  WaitFirstPaint(*Main);
  Open(ObjectOnPlain());
  Select(ssRect, TRect(5, 5, 75, 55));
  TDetourForm* D = Run();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->windowTitle().toStdString(), "GetTrMnuClipping");
  EXPECT_EQ(D->RBAll->text().toStdString(), "GetTrLblBoth");
  EXPECT_EQ(D->CBOptimised->text().toStdString(), "GetTrLblOptimize");
  // The spaces around the title are not part of the library's answer, which is the bare entry
  // name.
  EXPECT_EQ(D->GBAuto->title().toStdString(), " GetTrLblFindEdges ");
  EXPECT_EQ(D->RGEffet->Button(meProgressive)->text().toStdString(), "GetTrLblProgressive");
  // This effect has no entry in the library, so its French text remains.
  EXPECT_EQ(D->RGEffet->Button(meBlur)->text().toStdString(), "Flou");
  EXPECT_EQ(D->RGEffet->ItemIndex(), meSmooth);
  EXPECT_EQ(D->RGResultat->Button(0)->text().toStdString(), "GetTrLblSendToClipboard");
  EXPECT_EQ(D->BApercu->Caption(), "GetTrBtnPreview");
  D->close();
  Main->HideSelection();
  QAction* Mask = Main->MenuItem("MenuImageMaskTransp");
  Mask->setEnabled(true);
  Mask->trigger();
  QApplication::processEvents();
  auto* M = Main->findChild<TMaskCoulForm*>("MaskCoulForm");
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->windowTitle().toStdString(), "GetTrMnuTransparentMask");
  EXPECT_EQ(M->Label2->Caption(), "GetTrLblColor");
  EXPECT_EQ(M->RGEffet->title().toStdString(), " GetTrLblEffect ");
  EXPECT_EQ(M->BOk->Caption(), "GetTrBtnOk");
  M->close();
}

TEST_F(DetourFormTest, APhotographCutOutFromAnEllipse) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  Select(ssEllipse, TRect(40, 30, 400, 300));
  TDetourForm* D = Run();
  ASSERT_NE(D, nullptr);
  D->TBN->SetPosition(30);
  D->RGEffet->Button(meProgressive)->click();
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  QApplication::processEvents();
  int Cut = 0;
  const TBitmap& M = D->ResultMask();
  // Only fully cut pixels are counted, as the progressive effect may leave values in between. The
  // exact number depends on the photograph, so the test asks only that some pixels, but not all,
  // are cut.
  for (int y = 0; y < M.Height(); ++y)
    for (int x = 0; x < M.Width(); ++x) Cut += MaskAt(M, x, y) == 255;
  EXPECT_GT(Cut, 0);
  EXPECT_LT(Cut, M.Width() * M.Height());
  SaveScreen(D, "detour-form-photograph");
  D->close();
}

}  // namespace
