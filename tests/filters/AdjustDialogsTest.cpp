// The adjustment dialogs over the filter dialog base: their sections and
// keys, what each one does to known pixels, the neutral values that leave
// nothing behind, the reset button, and where picked colours go.
#include "filters/dialogs/AdjustDialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "platform/IniFile.h"
#include "raster/kernels/Filtres24.h"
#include "widgets/ColorEdit.h"

using namespace filter_test;

namespace {

// TSitting puts a known row of pixels into a fake window, opens one dialog on it and drives its
// controls by name. After OK or close the tests compare the picture, the number of undo items and
// the remembered last filter with what the dialog should leave. Expected pixels are computed from
// Row with small integer formulas, so rounding toward zero is part of what is checked. The usual
// order is construct, write remembered values if needed, Open, Set, then Ok. TRgb holds plain ints
// so that results compare and print easily.
struct TRgb {
  int R, G, B;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};
// Lets a failed comparison print the channels as numbers.
std::ostream& operator<<(std::ostream& O, const TRgb& C) {
  return O << "(" << C.R << ", " << C.G << ", " << C.B << ")";
}

// Pixels take three bytes in the order blue, green, red: pixel 2 starts at byte 6 and has its red
// in byte 8.
TRgb At(const TBitmap& P, int X, int Y = 0) {
  const uint8_t* S = P.ScanLine(Y) + 3 * X;
  return {S[2], S[1], S[0]};
}
// The reverse of At. Values must already lie in 0 to 255, as the cast would wrap them.
void Put(TBitmap& P, int X, int Y, TRgb C) {
  uint8_t* S = P.ScanLine(Y) + 3 * X;
  S[0] = uint8_t(C.B), S[1] = uint8_t(C.G), S[2] = uint8_t(C.R);
}

// The first row of the picture; none of them black.
const TRgb Row[] = {{200, 100, 50}, {10, 20, 30}, {255, 0, 0}, {128, 128, 128},
                    {60, 200, 120}, {250, 250, 5}, {30, 30, 200}, {201, 100, 50}};
// Width must equal the number of entries in Row, which the loops index up to Width - 1.
constexpr int Width = 8, Height = 2;

// The picture in the active window, the values file, the dialog shown through the dialog road.
struct TSitting {
  // Members are destroyed in reverse order, so the dialog goes before the window and the values
  // file it works with.
  TFilterWindow Window{Width, Height};
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  std::unique_ptr<TFilterNForm> Dialog;
  // Takes ownership of D, which is built but not yet shown. Values written to the file between
  // here and Open still count, as the dialog reads them when it opens.
  explicit TSitting(TFilterNForm* D) : Dialog(D) {
    for (int X = 0; X < Width; ++X) Put(Window.Picture(), X, 0, Row[X]);
    // Copied after the row is laid down, so it is the picture that a cancelled or neutral run must
    // give back.
    Original = Window.Picture();
    // Clears the shared last filter, so a handler found later was set by this sitting.
    ForgetLastCommand();
  }
  // Closes a dialog that a test left open, or that a failed check left behind, while the window
  // still exists.
  ~TSitting() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  // The ASSERT checks here, and those in Ok and Set, leave just the helper; the test itself goes
  // on after a failure.
  void Open() {
    ASSERT_TRUE(OpenFilterDialog(Dialog.get(), 7, StdStr(Dialog->windowTitle()), false));
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() {
    QTest::mouseClick(Dialog->BOk, Qt::LeftButton);
    ASSERT_FALSE(Dialog->isVisible());
  }
  template <class T>
  T* Control(const char* Name) const {
    return Dialog->findChild<T*>(Name);
  }
  // Picks the setter by the control's type: a position, an item index, a colour or, for a check
  // box, any nonzero value as checked. Colours have red in the low byte, so 0x0000FF is red.
  void Set(const char* Name, int Value) const {
    QWidget* W = Dialog->findChild<QWidget*>(Name);
    ASSERT_NE(W, nullptr) << Name;
    if (auto* T = qobject_cast<TTrackBar*>(W)) T->SetPosition(Value);
    else if (auto* C = qobject_cast<TComboBox*>(W)) C->SetItemIndex(Value);
    else if (auto* G = qobject_cast<TRadioGroup*>(W)) G->SetItemIndex(Value);
    else if (auto* E = qobject_cast<TColorEdit*>(W)) E->SetColor(TColor(Value));
    else if (auto* B = qobject_cast<TCheckBox*>(W)) B->SetChecked(Value != 0);
  }
  TRgb Pixel(int X) { return At(Window.Picture(), X); }
};

template <class TForm>
std::function<TFilterNForm*()> Maker() {
  // Makes a new dialog on each call; the TSitting that receives it owns it.
  return [] { return new TForm; };
}

// Moves C toward 255 by P percent of the distance left: 50 at 80 % gives 50 + 164 = 214, and 255
// stays 255.
int Lighter(int C, int P) { return C + P * (255 - C) / 100; }

struct TEffect {
  const char* Title;
  std::function<TFilterNForm*()> Make;
  // Control names and values, applied in this order once the dialog is open.
  std::vector<std::pair<const char*, int>> Settings;
  std::function<TRgb(TRgb)> Want;  // each pixel of the first row
};

}  // namespace

TEST(AdjustDialogs, SectionsAndKeys) {
  struct TKeys {
    const char* Section;
    std::function<TFilterNForm*()> Make;
    std::vector<std::string> Keys;  // besides "$Left" and "$Top"
  };
  const TKeys Cases[] = {
      {"LCForm", Maker<TLumCtrForm>(), {"TBN", "TrackBar1", "ComboBox2"}},
      {"HSForm", Maker<THueSatForm>(), {"TBN", "TrackBar1", "ComboBox2"}},
      {"GammaForm", Maker<TGammaForm>(), {"TBN", "ComboBox1"}},
      {"SwapRGBForm", Maker<TSwapRGBForm>(), {"RadioGroup1"}},
      {"DuotoneForm", Maker<TDuotoneForm>(), {"TBN", "ColorEdit1", "ColorEdit2"}},
      {"PosterizeForm", Maker<TPosterizeForm>(), {"TBN"}},
      {"ReplaceColorForm", Maker<TReplaceColorForm>(), {"TBN", "CBRealTime", "ColorEdit1", "ColorEdit2"}},
      {"ColoredLayerForm", Maker<TColoredLayerForm>(), {"TBN", "CBRealTime", "ColorEdit1", "CheckBox2"}},
  };
  for (const TKeys& C : Cases) {
    SCOPED_TRACE(C.Section);
    TSitting S(C.Make());
    EXPECT_EQ(S.Dialog->objectName(), C.Section);
    S.Open();
    // Away from the neutral values, so OK keeps the result.
    if (S.Dialog->TBN) S.Dialog->TBN->SetPosition(S.Dialog->TBN->Position() == 100 ? 150 : 40);
    SaveScreen(S.Dialog.get(), QString("AdjustDialog_") + C.Section);
    S.Ok();
    std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection(C.Section);
    std::vector<std::string> Want = C.Keys;
    Want.insert(Want.end(), {"$Left", "$Top"});
    // Both lists are sorted because the order of keys in the file does not matter, but a missing
    // or extra key does.
    std::sort(Keys.begin(), Keys.end());
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Keys, Want);
    EXPECT_EQ(S.Window.Items(), 1);
    // The record names the same keys.
    std::vector<std::string> FromRecord;
    // The cast needs each dialog in Cases to derive from TDeclaredFilterForm. Parameters with an
    // empty key are not stored in the file and are left out.
    for (const std::string& K : static_cast<TDeclaredFilterForm*>(S.Dialog.get())->Filter().Params().Keys())
      if (!K.empty()) FromRecord.push_back(K);
    for (const std::string& K : FromRecord) EXPECT_NE(std::find(Keys.begin(), Keys.end(), K), Keys.end()) << K;
  }
}

TEST(AdjustDialogs, EachDialogOnKnownPixels) {
  // Some values traced through the formulas: brightness -50 takes 40 %, so 200 becomes 120.
  // Contrast 100 turns blue 50 into 50 - 62 = -12, which is clamped to 0. Gamma 2 turns red 60
  // into 123, and the tiny addend keeps a result that should be whole from being cut to the number
  // below. 0x3264C8 is red 200, green 100, blue 50, the first pixel of Row; tolerance 1 also takes
  // the last pixel, whose red is 201. The coloured filter turns red 200 into 200 - 21 = 179.
  const TEffect Cases[] = {
      // 80 % of the track bar: +100 lightens by 80 %.
      {"brightness 100 on red", Maker<TLumCtrForm>(), {{"TBN", 100}, {"ComboBox2", 1}},
       [](TRgb C) { return TRgb{Lighter(C.R, 80), C.G, C.B}; }},
      {"brightness 100 on cyan", Maker<TLumCtrForm>(), {{"TBN", 100}, {"ComboBox2", 4}},
       [](TRgb C) { return TRgb{C.R, Lighter(C.G, 80), Lighter(C.B, 80)}; }},
      {"brightness -50 on all", Maker<TLumCtrForm>(), {{"TBN", -50}},
       [](TRgb C) { return TRgb{C.R - 40 * C.R / 100, C.G - 40 * C.G / 100, C.B - 40 * C.B / 100}; }},
      {"contrast 100 on blue", Maker<TLumCtrForm>(), {{"TrackBar1", 100}, {"ComboBox2", 3}},
       [](TRgb C) { return TRgb{C.R, C.G, std::clamp(C.B + (C.B - 128) * 80 / 100, 0, 255)}; }},
      {"gamma 2 on red", Maker<TGammaForm>(), {{"TBN", 200}, {"ComboBox1", 1}},
       [](TRgb C) { return TRgb{int(std::trunc(255 * std::sqrt(C.R / 255.0) + 1e-9)), C.G, C.B}; }},
      {"swap RVB ==> RBV", Maker<TSwapRGBForm>(), {{"RadioGroup1", 0}}, [](TRgb C) { return TRgb{C.R, C.B, C.G}; }},
      {"swap RVB ==> VRB", Maker<TSwapRGBForm>(), {{"RadioGroup1", 1}}, [](TRgb C) { return TRgb{C.G, C.R, C.B}; }},
      {"swap RVB ==> VBR", Maker<TSwapRGBForm>(), {{"RadioGroup1", 2}}, [](TRgb C) { return TRgb{C.G, C.B, C.R}; }},
      {"swap RVB ==> BRV", Maker<TSwapRGBForm>(), {{"RadioGroup1", 3}}, [](TRgb C) { return TRgb{C.B, C.R, C.G}; }},
      {"swap RVB ==> BVR", Maker<TSwapRGBForm>(), {{"RadioGroup1", 4}}, [](TRgb C) { return TRgb{C.B, C.G, C.R}; }},
      {"duotone at 128", Maker<TDuotoneForm>(), {{"TBN", 128}},
       [](TRgb C) {
         // The comparison is strict, so a grey level of exactly 128 turns black. In the next case
         // the threshold is 0, and since no pixel of Row is black they all take the second colour.
         return GreyLevel24(uint8_t(C.B), uint8_t(C.G), uint8_t(C.R)) > 128 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
       }},
      {"duotone at 0", Maker<TDuotoneForm>(), {{"TBN", 0}, {"ColorEdit1", 0x0000FF}, {"ColorEdit2", 0xFF0000}},
       [](TRgb) { return TRgb{0, 0, 255}; }},
      {"replace at tolerance 0", Maker<TReplaceColorForm>(),
       {{"TBN", 0}, {"ColorEdit1", 0x3264C8}, {"ColorEdit2", 0x00FF00}},
       [](TRgb C) { return C == TRgb{200, 100, 50} ? TRgb{0, 255, 0} : C; }},
      {"replace at tolerance 1", Maker<TReplaceColorForm>(),
       {{"TBN", 1}, {"ColorEdit1", 0x3264C8}, {"ColorEdit2", 0x00FF00}},
       [](TRgb C) { return C == TRgb{200, 100, 50} || C == TRgb{201, 100, 50} ? TRgb{0, 255, 0} : C; }},
      {"posterize 50", Maker<TPosterizeForm>(), {{"TBN", 50}},
       [](TRgb C) {
         // Values under 50 become 0, those over 205 become 255, and the rest drop to a multiple of
         // 50: 128 gives 100, 201 gives 200, 250 gives 255.
         auto Step = [](int V) { return V < 50 ? 0 : V > 205 ? 255 : 50 * (V / 50); };
         return TRgb{Step(C.R), Step(C.G), Step(C.B)};
       }},
      // 0x000080: red 128.
      {"coloured filter 30 % toward dark red", Maker<TColoredLayerForm>(), {{"TBN", 30}},
       [](TRgb C) { return TRgb{C.R + 30 * (128 - C.R) / 100, C.G - 30 * C.G / 100, C.B - 30 * C.B / 100}; }},
  };
  for (const TEffect& C : Cases) {
    SCOPED_TRACE(C.Title);
    TSitting S(C.Make());
    S.Open();
    // Set after Open, because opening loads stored values into the controls.
    for (const auto& [Name, Value] : C.Settings) S.Set(Name, Value);
    S.Ok();
    ASSERT_EQ(S.Window.Items(), 1);
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);
    for (int X = 0; X < Width; ++X) EXPECT_EQ(S.Pixel(X), C.Want(Row[X])) << "pixel " << X;
    // The second row went through the same work.
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
    // An effective run must leave a handler behind, so that the command can be repeated.
    EXPECT_TRUE(LastFilter().Handler);
  }
}

TEST(AdjustDialogs, HueTurnsEveryChannelWhateverTheChoiceSaturationOnlyTheChosen) {
  TSitting S(new THueSatForm);
  S.Open();
  S.Set("TBN", 60);
  S.Set("TrackBar1", 50);
  S.Set("ComboBox2", 1);
  S.Ok();
  // The reference has the hue turned but the saturation unchanged. Green and blue must match it
  // exactly, since choice 1 limits the saturation to red.
  TBitmap Turned(S.Original);
  ShiftHue24(Turned, 60, TRect(0, 0, Width, Height));
  bool RedMoved = false;
  for (int X = 0; X < Width; ++X) {
    SCOPED_TRACE(X);
    const TRgb Got = S.Pixel(X), Hue = At(Turned, X);
    EXPECT_EQ(Got.G, Hue.G);
    EXPECT_EQ(Got.B, Hue.B);
    // Collected over the row, because a single pixel may keep its red: a grey, for one, has no
    // saturation to raise.
    RedMoved |= Got.R != Hue.R;
  }
  EXPECT_TRUE(RedMoved);
  // Guards the comparison above: if the hue shift changed nothing, equal channels would prove
  // nothing.
  EXPECT_FALSE(SamePixels(Turned, S.Original));
}

TEST(AdjustDialogs, InvertedColourFilterMovesAwayFromTheColour) {
  TSitting S(new TColoredLayerForm);
  EXPECT_EQ(S.Control<TCheckBox>("CheckBox2")->text(), "Inverser");
  S.Open();
  S.Set("TBN", 50);
  S.Set("ColorEdit1", 0x808080);  // grey 128
  QTest::mouseClick(S.Control<TCheckBox>("CheckBox2"), Qt::LeftButton, {}, QPoint(7, 8));
  S.Ok();
  for (int X = 0; X < Width; ++X) {
    SCOPED_TRACE(X);
    const TRgb Was = Row[X], Got = S.Pixel(X);
    for (auto [W, G] : {std::pair{Was.R, Got.R}, {Was.G, Got.G}, {Was.B, Got.B}}) {
      // The filter formula with its sign turned: 200 becomes 200 + 36 = 236, 50 becomes 50 - 39 =
      // 11, and 250 would reach 311 and is clamped to 255.
      EXPECT_EQ(G, std::clamp(W - 50 * (128 - W) / 100, 0, 255));
      // Equality is allowed because a channel at 128 has no direction to move in and stays there.
      EXPECT_GE(std::abs(G - 128), std::abs(W - 128));
    }
  }
}

TEST(AdjustDialogs, NeutralValuesLeaveNoUndoItemAndNoRepeat) {
  // Gamma 100 with each channel choice; brightness, contrast, hue and saturation at 0.
  for (int Channel = 0; Channel <= 6; ++Channel) {
    SCOPED_TRACE(Channel);
    TSitting S(new TGammaForm);
    S.Open();
    S.Set("ComboBox1", Channel);
    // Gives work queued by the change of channel a chance to run before OK, so that a preview of
    // neutral values is covered too.
    QApplication::processEvents();
    S.Ok();
    EXPECT_EQ(S.Window.Items(), 0);
    EXPECT_FALSE(LastFilter().Handler);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  }
  for (auto Make : {Maker<TLumCtrForm>(), Maker<THueSatForm>()}) {
    TSitting S(Make());
    S.Open();
    // A channel choice alone has no effect while the track bars stand at 0, so OK must drop the
    // item just the same.
    S.Set("ComboBox2", 2);
    S.Ok();
    EXPECT_EQ(S.Window.Items(), 0);
    EXPECT_FALSE(LastFilter().Handler);
  }
}

TEST(AdjustDialogs, ResetTakesThePreviewBackAndAppliesNothing) {
  TSitting S(new TLumCtrForm);
  S.Open();
  // A key on the track bar previews at once.
  S.Dialog->TBN->setFocus();
  QTest::keyClick(S.Dialog->TBN, Qt::Key_PageUp);
  // The preview comes through the event loop, so the test waits up to two seconds for it instead
  // of checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return S.Dialog->PreviewApplied; }, 2000));
  EXPECT_EQ(S.Dialog->TBN->Position(), 10);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  S.Set("ComboBox2", 3);
  // Lets the preview started by the new channel finish first; otherwise it could run after the
  // reset and change the picture again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !S.Dialog->LivePreviewPending(); }, 2000));
  // Found by its caption, so a changed button text makes the check below fail.
  QPushButton* Reset = nullptr;
  for (QPushButton* B : S.Dialog->findChildren<QPushButton*>())
    if (B->text() == "Réinitialiser") Reset = B;
  ASSERT_NE(Reset, nullptr);
  QTest::mouseClick(Reset, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_FALSE(S.Dialog->PreviewApplied);
  EXPECT_EQ(S.Dialog->TBN->Position(), 0);
  // The reset covers the channel choice as well as the track bar, not just the picture.
  EXPECT_EQ(S.Control<TComboBox>("ComboBox2")->ItemIndex(), 0);
  EXPECT_EQ(S.Window.Items(), 1);  // the command's own item, still open
  // With the values neutral again, OK removes the open item and records no filter to repeat.
  S.Ok();
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_FALSE(LastFilter().Handler);
}

TEST(AdjustDialogs, RememberedValuesWithAnEffectPreviewAtOnce) {
  TSitting S(new TGammaForm);
  // Must come before Open, which is when the stored value reaches the track bar.
  S.Values.Write("GammaForm", "TBN", "150");
  S.Open();
  // Checked without waiting: with a remembered value other than the neutral 100, opening itself
  // applies the preview.
  EXPECT_TRUE(S.Dialog->PreviewApplied);
  EXPECT_EQ(S.Dialog->LblN->Caption(), "Niveau : 1.50");
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  S.Dialog->close();
  // Closing without OK gives the old pixels back and drops the undo item.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_EQ(S.Window.Items(), 0);
}

TEST(AdjustDialogs, PickedColoursGoToTheColourWhosePipetteIsDown) {
  TSitting S(new TReplaceColorForm);
  auto* D = static_cast<TReplaceColorForm*>(S.Dialog.get());
  S.Open();
  EXPECT_EQ(S.Window.Modes.back(), "attached");
  auto* Old = S.Control<TColorEdit>("ColorEdit1");
  auto* New = S.Control<TColorEdit>("ColorEdit2");
  // The two edits sit on the same line of the dialog.
  EXPECT_EQ(Old->y(), New->y());
  // The old colour's pipette is down from the start, so the first picked colour goes there without
  // a click.
  EXPECT_TRUE(D->OldPipette->Down());
  D->PipetteColor(0x123456);
  EXPECT_EQ(Old->Color(), TColor(0x123456));
  // Pressing one pipette releases the other, so a picked colour has a single target.
  QTest::mouseClick(D->NewPipette, Qt::LeftButton);
  EXPECT_TRUE(D->NewPipette->Down());
  EXPECT_FALSE(D->OldPipette->Down());
  D->PipetteColor(0x654321);
  EXPECT_EQ(New->Color(), TColor(0x654321));
  // The second pick must leave the first colour alone.
  EXPECT_EQ(Old->Color(), TColor(0x123456));
}

TEST(AdjustDialogs, DuotoneIsAToolDialogTheColouredFilterAttached) {
  {
    TSitting S(new TDuotoneForm);
    S.Open();
    EXPECT_EQ(S.Window.Modes.back(), "tool");
    EXPECT_EQ(S.Control<TColorEdit>("ColorEdit1")->y(), S.Control<TColorEdit>("ColorEdit2")->y());
  }
  TSitting S(new TColoredLayerForm);
  S.Open();
  EXPECT_EQ(S.Window.Modes.back(), "attached");
  // This dialog is given no pipette choice first: a picked colour goes straight to ColorEdit1.
  S.Dialog->PipetteColor(0x00FF00);
  EXPECT_EQ(S.Control<TColorEdit>("ColorEdit1")->Color(), TColor(0x00FF00));
}
