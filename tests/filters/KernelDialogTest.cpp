// The custom convolution dialog over the stand-in image window: what OK keeps
// or cancels, the kernel it builds against the convolution called directly,
// the divisor of 0, the offset, empty fields and the remembered keys.
#include "filters/dialogs/KernelDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <set>

#include "MaskDialogFixtures.h"
#include "QtTestSupport.h"
#include "platform/IniFile.h"

using namespace filter_test;

namespace {

// The cast isn't checked, so this may only be used on a sitting that was built with a TPersoForm.
TPersoForm& Perso(TDialogSitting& S) { return *static_cast<TPersoForm*>(S.Dialog.get()); }

// Fields 0 to 24 are the 5 by 5 coefficients row by row, 25 is the divisor and 26 the offset. The
// value is set first and ParamsChanged then tells the dialog, so a live preview reads the new
// value.
void SetField(TDialogSitting& S, int Index, int Value) {
  Perso(S).SE[size_t(Index)]->SetValueQuiet(Value);
  S.Dialog->ParamsChanged(false);
}

// A picture with detail for the kernels to work on.
void Pattern(TBitmap& B) {
  // The remainder keeps each channel within 0 to 255 and makes sharp jumps: red is 222 at X = 6
  // and 3 at X = 7. Red follows the column, green the row and blue the diagonal.
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) B.SetPixel(X, Y, RGB((X * 37) % 256, (Y * 53) % 256, ((X + Y) * 11) % 256));
}

}  // namespace

TEST(KernelDialog, TheDefaultKernelWithOkLeavesNoUndoStep) {
  TDialogSitting S(new TPersoForm, 40, 30);
  // The pattern must be drawn before Open, which takes the copy that S.Original is compared with.
  Pattern(S.Window.Picture());
  S.Open(7);
  SaveScreen(S.Dialog.get(), "KernelDialog");
  S.Ok();
  EXPECT_FALSE(S.Dialog->isVisible());
  // The untouched kernel is the identity, so OK closes the dialog without an undo item and without
  // a command for Repeat.
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(KernelDialog, KernelsApplyAsTheConvolutionCalledDirectly) {
  struct {
    const char* Name;
    int Divisor;
    int AppliedDivisor;
  } Cases[] = {{"divisor 9", 9, 9}, {"divisor 0 becomes 1", 0, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDialogSitting S(new TPersoForm, 40, 30);
    Pattern(S.Window.Picture());
    S.Open(7);
    TFilterMatrix Want(5, 5);
    // The ones fill the inner 3 by 3 block of the 5 by 5 kernel, fields 6 to 8, 11 to 13 and 16 to
    // 18. The fields count row first, while SetValue takes the column first.
    for (int R = 1; R <= 3; ++R)
      for (int Col = 1; Col <= 3; ++Col) {
        SetField(S, 5 * R + Col, 1);
        Want.SetValue(Col, R, 1);
      }
    // With divisor 9 the nine ones give an average. A divisor of 0 can't be applied: it becomes 1,
    // and the field itself shows 1 after OK.
    SetField(S, 25, C.Divisor);
    Want.Divisor = C.AppliedDivisor;
    TBitmap Direct(S.Original);
    ApplyFilterMatrix(Direct, Want, 100, 0, TRect(0, 0, 40, 30));
    S.Ok();
    ASSERT_FALSE(S.Dialog->isVisible());
    EXPECT_EQ(Perso(S).SE[25]->Value(), C.AppliedDivisor);
    EXPECT_EQ(S.Window.Items(), 1);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), Direct));
    EXPECT_TRUE(LastFilter().Handler);
  }
}

TEST(KernelDialog, AnOffsetBrightensTheIdentityClamped) {
  TDialogSitting S(new TPersoForm, 8, 4);
  TBitmap& P = S.Window.Picture();
  P.SetPixel(0, 0, RGB(10, 100, 250));
  P.SetPixel(1, 0, RGB(205, 206, 0));
  S.Open(7);
  // The offset is added to each channel and clamped: 10 becomes 60, 250 + 50 = 300 stops at 255,
  // 205 reaches 255 exactly and 206 would be one too many. The white pixels stay white.
  SetField(S, 26, 50);
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 1);
  EXPECT_EQ(P.GetPixel(0, 0), RGB(60, 150, 255));
  EXPECT_EQ(P.GetPixel(1, 0), RGB(255, 255, 50));
  EXPECT_EQ(P.GetPixel(5, 3), clWhite);
}

TEST(KernelDialog, AnEmptyFieldSkipsLivePreviewsAndOkWarns) {
  TDialogSitting S(new TPersoForm, 20, 20);
  Pattern(S.Window.Picture());
  S.Open(7);
  auto& D = Perso(S);
  // One empty coefficient makes the kernel incomplete. The change of the offset and the direct
  // preview call below must then both pass in silence. Only OK speaks up, and it leaves the dialog
  // open.
  D.SE[3]->setText("");
  QTest::mouseClick(D.CBRealTime, Qt::LeftButton);
  ASSERT_TRUE(D.CBRealTime->Checked());
  SetField(S, 26, 20);
  D.BApercuClick();
  EXPECT_TRUE(S.Boxes.Texts.empty());
  EXPECT_FALSE(D.PreviewApplied);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  S.Ok();
  ASSERT_EQ(S.Boxes.Texts.size(), 1u);
  EXPECT_EQ(S.Boxes.Texts[0], "Renseignez tous les champs avant de continuer !");
  EXPECT_TRUE(D.isVisible());
}

TEST(KernelDialog, ResetPutsTheIdentityBackAndTakesThePreviewBack) {
  TDialogSitting S(new TPersoForm, 20, 20);
  Pattern(S.Window.Picture());
  S.Open(7);
  auto& D = Perso(S);
  SetField(S, 26, 40);
  // The preview must visibly change the picture first, or the comparison after the reset would
  // prove nothing.
  S.Preview();
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  QTest::mouseClick(D.BReset, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_TRUE(D.IsIdentity());
  EXPECT_FALSE(D.PreviewApplied);
}

TEST(KernelDialog, WritesItsKeysInTabOrder) {
  TDialogSitting S(new TPersoForm, 20, 20);
  auto& D = Perso(S);
  S.Open(7);
  D.activateWindow();
  // Keyboard focus only moves in an active window, so the Tab checks have to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&D));
  for (size_t i = 1; i < D.SE.size(); ++i) {
    // The focus is set afresh for each pair, so one wrong step in the chain doesn't make the later
    // ones fail too.
    D.SE[i - 1]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), D.SE[i]) << i;
  }
  // Field 12 = 5 * 2 + 2 is the centre. With 2 there the kernel is no longer the identity.
  SetField(S, 12, 2);
  S.Ok();
  std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection("PersoForm");
  // Sets are compared, so a missing or an extra key fails whatever the order in the file. The
  // names run from SE00 to SE26, two digits each.
  std::set<std::string> Got(Keys.begin(), Keys.end());
  std::set<std::string> Want{"$Left", "$Top", "CBPreview"};
  for (int i = 0; i < 27; ++i) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "SE%02d", i);
    Want.insert(Name);
  }
  EXPECT_EQ(Got, Want);
}
