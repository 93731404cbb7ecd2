#include "filters/dialogs/FilterNForm.h"
#include "shell/ActiveEditContext.h"
#include "shell/VisibleArea.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>
#include <stdexcept>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "raster/effects/ArtisticFilters24.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "platform/Numerics.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

// The order of the entries fixes the control names: the main bar is TBN and the others share one
// running number, so Spread is TrackBar1 and Black is CheckBox2. The values are saved under these
// names, so reordering the entries changes the keys.
const TFilterParams& FogParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {MainTrackBarParam("Opacity", 1, 100, 50, "Opacité : %d%%"),
                TrackBarParam("Spread", 0, 10, 0, 4, 1, 1, "Etendue : %d", 8),
                CheckBoxParam("Black", "Noire", false, 8)};
    R.ResetButton = true;
    return R;
  }();
  return P;
}

// Fog over the work rectangle; counts its applications and can fail half-way.
class TFogForm : public TFilterNForm {
 public:
  explicit TFogForm(QWidget* Parent = nullptr) : TFilterNForm(Parent) {
    // Also the section of the values file under which this dialog's values are saved.
    setObjectName("FogForm");
    setWindowTitle(QStr(GetMenuCaption("&Brume...")));
    Declare(FogParams());
  }
  int Applied = 0;
  // Switches for the hooks below: without Effect, OK acts as Cancel; without Preview, nothing is
  // applied and OK leaves the dialog open; with Fail, ApplyFilter() throws.
  bool Effect = true, Preview = true, Fail = false;
  bool HasEffect() override { return Effect; }
  bool CanPreview() override { return Preview; }
  void ApplyFilter() override {
    ++Applied;
    const TFilterValues V = Values();
    RandSeed = 1;  // the fog's clouds, the same at every application
    FiltreBrume(*ActiveLayerBitmap(), V.Flag("Black") ? clBlack : clWhite, V.Get("Opacity"), WorkRect());
    // Thrown after the fog is drawn, so the picture is already altered and the tests see whether
    // it is really restored.
    if (Fail) throw std::runtime_error("Le filtre a échoué");
  }
  void ResetParams() override { SetDefaultValues(); }
  TTrackBar* Spread() { return static_cast<TTrackBar*>(ParamControl("Spread")); }
  TCheckBox* Black() { return static_cast<TCheckBox*>(ParamControl("Black")); }
};

// Always live, with a spin edit and a colour edit.
const TFilterParams& TintParams() {
  // With no other numbered control before them, Size becomes SpinEdit1 and Colour becomes
  // ColorEdit2. The colour edit also makes the dialog an attached one.
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {MainTrackBarParam("Opacity", 1, 100, 40), SpinParam("Size", 1, 20, 3, 8), ColorParam("Colour", 0xFF0000, 8)};
    R.AlwaysLive = true;
    return R;
  }();
  return P;
}

// Fogs with the chosen colour and opacity. Size has no part in the result; it is there as a field
// that a test can empty.
class TTintForm : public TFilterNForm {
 public:
  explicit TTintForm(QWidget* Parent = nullptr) : TFilterNForm(Parent) {
    setObjectName("TintForm");
    setWindowTitle("Teinte");
    Declare(TintParams());
  }
  int Applied = 0;
  void ApplyFilter() override {
    ++Applied;
    const TFilterValues V = Values();
    RandSeed = 1;
    FiltreBrume(*ActiveLayerBitmap(), TColor(V.Color("Colour")), V.Get("Opacity"), WorkRect());
  }
  TSpinEdit2* Size() { return static_cast<TSpinEdit2*>(ParamControl("Size")); }
};

// Takes the bitmap by value, so the caller's picture stays as it was. The seed must equal the one
// in the ApplyFilter() methods, or the clouds would differ.
TBitmap Fog(TBitmap B, TColor C, int Opacity, TRect R) {
  RandSeed = 1;
  FiltreBrume(B, C, Opacity, R);
  return B;
}

// The window, the values file and the dialog, opened through the dialog road.
template <class TForm>
struct TDialogCase {
  // The member order matters. The window, the values file and the box recorder are in place before
  // Dialog is built, and as members are destroyed in reverse, Dialog goes before all of them.
  TFilterWindow Window;
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  TForm Dialog;
  // Original is copied before a dialog can touch the picture; it is the base of the expected
  // pictures.
  TDialogCase() : Original(Window.Picture()) { ForgetLastCommand(); }
  ~TDialogCase() {
    // A dialog left open by a test is closed while the window, the values file and the recorder
    // still exist.
    if (Dialog.isVisible()) Dialog.close();
  }
  // The undo item is named from the caption passed here, so it reads "Brume" whichever dialog is
  // opened. A failed ASSERT leaves Open() only, not the test.
  void Open() {
    ASSERT_TRUE(OpenFilterDialog(&Dialog, 7, "&Brume...", false));
    ASSERT_TRUE(Dialog.isVisible());
  }
  // Check boxes and radio buttons are clicked on their box.
  void Click(QWidget* W) {
    // Qt ignores a click past the end of a check box's text, and the centre of a wide box can fall
    // there; 7 pixels from the left edge hits the box itself.
    if (qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W))
      QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(7, W->height() / 2));
    else
      QTest::mouseClick(W, Qt::LeftButton);
  }
  void Settle() { QApplication::processEvents(); }
};

using TFog = TDialogCase<TFogForm>;
using TTint = TDialogCase<TTintForm>;

}  // namespace

TEST(FilterNForm, BuildersNameOneSequenceAndKeysMatchTheRecord) {
  TFog C;
  EXPECT_EQ(C.Dialog.Spread()->objectName(), "TrackBar1");
  EXPECT_EQ(C.Dialog.Black()->objectName(), "CheckBox2");
  EXPECT_EQ(FogParams().Keys(), (std::vector<std::string>{"TBN", "TrackBar1", "CheckBox2"}));
  EXPECT_EQ(C.Dialog.LblN->Caption(), "Opacité : 50%");
  EXPECT_EQ(C.Dialog.windowTitle(), "Brume");

  C.Open();
  SaveScreen(&C.Dialog, "FilterNForm_Fog");
  // Layout at 96 dots per inch: the live box 24 under the lowest control, the
  // buttons 8 under it, 16 of margin below them.
  const int Lowest = C.Dialog.ControlsBottom(nullptr);
  // QRect::bottom() is the last row inside the rectangle, so ControlsBottom() gives the first row
  // below the lowest control.
  EXPECT_EQ(Lowest, C.Dialog.Black()->geometry().bottom() + 1);
  EXPECT_EQ(C.Dialog.CBRealTime->y(), Lowest + 24);
  EXPECT_EQ(C.Dialog.BOk->y(), C.Dialog.CBRealTime->y() + C.Dialog.CBRealTime->height() + 8);
  EXPECT_EQ(C.Dialog.height(), C.Dialog.BOk->y() + C.Dialog.BOk->height() + 16);
  // With no colour edit the dialog registers as a tool dialog, not as an attached one.
  EXPECT_EQ(C.Window.Modes, std::vector<std::string>{"tool"});

  // Only the main bar is silenced. Its 30 is still saved below, because OK reads the values from
  // the controls and does not depend on change signals.
  QSignalBlocker Quiet(C.Dialog.TBN);
  C.Dialog.TBN->SetPosition(30);
  C.Dialog.Spread()->SetPosition(4);
  C.Dialog.Black()->SetChecked(true);
  C.Click(C.Dialog.BOk);
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_EQ(C.Values.Read("FogForm", "TBN"), "30");
  EXPECT_EQ(C.Values.Read("FogForm", "CBRealTime"), "0");
  EXPECT_EQ(C.Values.Read("FogForm", "TrackBar1"), "4");
  EXPECT_EQ(C.Values.Read("FogForm", "CheckBox2"), "1");
}

TEST(FilterNForm, AlwaysLiveHasNoPreviewButtonNorLiveBoxKey) {
  TTint C;
  C.Open();
  SaveScreen(&C.Dialog, "FilterNForm_AlwaysLive");
  EXPECT_FALSE(C.Dialog.BApercu->isVisible());
  EXPECT_FALSE(C.Dialog.CBRealTime->isVisible());
  // With no live box in between, the OK button sits 24 under the lowest control.
  EXPECT_EQ(C.Dialog.BOk->y(), C.Dialog.ControlsBottom(nullptr) + 16 + 8);
  // A colour edit makes the dialog attached: picked colours come to it.
  EXPECT_EQ(C.Window.Modes, std::vector<std::string>{"attached"});
  EXPECT_EQ(C.Dialog.Applied, 1);  // always live: shown is applied
  C.Click(C.Dialog.BOk);
  // "ERR!" is what Read() returns for a key that is absent, so the live box state was not written.
  EXPECT_EQ(C.Values.Read("TintForm", "CBRealTime"), "ERR!");
  EXPECT_EQ(C.Values.Read("TintForm", "SpinEdit1"), "3");
  EXPECT_NE(C.Values.Read("TintForm", "ColorEdit2"), "ERR!");
}

TEST(FilterNForm, OkWithoutPreviewAppliesOnceAndIsRemembered) {
  TFog C;
  C.Open();
  // The live box starts unchecked, so opening the dialog applies nothing.
  EXPECT_EQ(C.Dialog.Applied, 0);
  C.Click(C.Dialog.BOk);
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clWhite, 50, C.Window.WorkRect)));
  // This is the item OpenFilterDialog() opened; OK keeps it and adds no second one.
  ASSERT_EQ(C.Window.Items(), 1);
  EXPECT_EQ(C.Window.Current()->Name, "Brume");
  EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter Brume");
  // The dialog, not a menu item, is the sender: Repeat applies it again with the values left in
  // its controls.
  EXPECT_EQ(LastFilter().Sender, &C.Dialog);
  EXPECT_TRUE(RepeatAvailable(*ActiveEditContext()));
}

TEST(FilterNForm, PreviewThenOkKeepsThePreview) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.BApercu);
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_TRUE(C.Dialog.PreviewApplied);
  // Dirty means the controls have changed since the picture was last drawn from them. While it is
  // false and a preview is applied, neither the preview button nor OK applies again.
  EXPECT_FALSE(C.Dialog.Dirty);
  C.Click(C.Dialog.BApercu);  // nothing changed: nothing applied
  EXPECT_EQ(C.Dialog.Applied, 1);
  C.Click(C.Dialog.BOk);
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clWhite, 50, C.Window.WorkRect)));
}

TEST(FilterNForm, ChangeAfterPreviewThenOkRestoresAndAppliesOnce) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.BApercu);
  C.Click(C.Dialog.Black());  // live box unchecked: no preview
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_TRUE(C.Dialog.Dirty);
  C.Click(C.Dialog.BOk);
  // One application for the preview and one for OK, as the change left the preview out of date.
  EXPECT_EQ(C.Dialog.Applied, 2);
  // From the snapshot, not over the first preview.
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clBlack, 50, C.Window.WorkRect)));
  EXPECT_EQ(C.Window.Items(), 1);
}

TEST(FilterNForm, CancelAfterPreviewsLeavesNothing) {
  TFog C;
  // A command that does nothing is remembered first, so the bare "Répéter" at the end shows that
  // the cancelled dialog also dropped what was there before it.
  RememberLastCommand(*ActiveEditContext(), "Avant", &C, 0, [](TEditContext&, const void*) {});
  C.Open();
  C.Click(C.Dialog.BApercu);
  C.Click(C.Dialog.Black());
  C.Click(C.Dialog.BApercu);
  EXPECT_EQ(C.Dialog.Applied, 2);
  QTest::keyClick(&C.Dialog, Qt::Key_Escape);
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_TRUE(SamePixels(C.Window.Picture(), C.Original));
  EXPECT_EQ(C.Window.Items(), 0);
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
  EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter");
  EXPECT_EQ(C.Values.Read("FogForm", "TBN"), "ERR!");  // not confirmed: not saved
}

TEST(FilterNForm, LiveBoxAppliesAndUncheckingRemovesThePreview) {
  TFog C;
  C.Open();
  EXPECT_TRUE(C.Dialog.BApercu->isEnabled());
  C.Click(C.Dialog.CBRealTime);
  // While live the preview button has nothing to do, so it is disabled until the box is unchecked.
  EXPECT_FALSE(C.Dialog.BApercu->isEnabled());
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_FALSE(SamePixels(C.Window.Picture(), C.Original));
  C.Click(C.Dialog.CBRealTime);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), C.Original));
  EXPECT_FALSE(C.Dialog.PreviewApplied);
  // With the original picture back there is no preview for OK to keep, so the dialog counts as
  // changed.
  EXPECT_TRUE(C.Dialog.Dirty);
  C.Click(C.Dialog.CBRealTime);
  EXPECT_EQ(C.Dialog.Applied, 2);
  // A change while live previews once the events are taken; changes that
  // arrive together are applied once.
  C.Click(C.Dialog.Black());
  // Three clicks are an odd number, so Black ends up checked and the fog expected below is black,
  // with a single application for all three.
  C.Click(C.Dialog.Black());
  C.Click(C.Dialog.Black());
  EXPECT_TRUE(C.Dialog.LivePreviewPending());
  EXPECT_EQ(C.Dialog.Applied, 2);
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 3);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clBlack, 50, C.Window.WorkRect)));
}

TEST(FilterNForm, RememberedLiveBoxAppliesAtShow) {
  TFog C;
  // The dialog object exists already at this point: the saved values are read when it is opened,
  // not when it is built.
  C.Values.Write("FogForm", "CBRealTime", "1");
  C.Values.Write("FogForm", "TBN", "30");
  C.Values.Write("FogForm", "CheckBox2", "1");
  C.Open();
  EXPECT_TRUE(C.Dialog.CBRealTime->Checked());
  EXPECT_EQ(C.Dialog.Applied, 1);
  EXPECT_EQ(C.Dialog.LblN->Caption(), "Opacité : 30%");
  EXPECT_EQ(C.Window.Calls["UpdateActiveImageNow"], 1);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clBlack, 30, C.Window.WorkRect)));
}

TEST(FilterNForm, TrackBarPreviewsOnReleaseOnly) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.CBRealTime);
  ASSERT_EQ(C.Dialog.Applied, 1);
  TTrackBar* T = C.Dialog.TBN;
  // A drag moves the thumb: the label follows, the image waits.
  T->setValue(70);
  C.Settle();
  EXPECT_EQ(C.Dialog.LblN->Caption(), "Opacité : 70%");
  EXPECT_EQ(C.Dialog.Applied, 1);
  QTest::mouseRelease(T, Qt::LeftButton, {}, QPoint(T->width() / 2, T->height() / 2));
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 2);
  // The keyboard: the key moves the thumb, its release previews.
  T->setFocus();
  QTest::keyPress(T, Qt::Key_Left);
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 2);
  QTest::keyRelease(T, Qt::Key_Left);
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 3);
  // The opacity is read back from the bar, because the key press has moved it from 70 by the bar's
  // own step.
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clWhite, T->Position(), C.Window.WorkRect)));
  // A further track bar rewrites its own label.
  QTest::keyClick(C.Dialog.Spread(), Qt::Key_Right);
  EXPECT_EQ(C.Dialog.Spread()->Position(), 1);
  bool LabelSeen = false;
  // The dialog gives no access to the label of a further track bar, so it is looked for by its
  // caption among the children.
  for (QObject* O : C.Dialog.children())
    if (auto* L = qobject_cast<TLabel*>(O); L && L->Caption() == "Etendue : 1") LabelSeen = true;
  EXPECT_TRUE(LabelSeen);
}

TEST(FilterNForm, EmptyFieldWarnsAndKeepsTheDialogOpen) {
  TTint C;
  C.Open();
  ASSERT_EQ(C.Dialog.Applied, 1);
  C.Dialog.Size()->setFocus();
  C.Dialog.Size()->selectAll();
  QTest::keyClick(C.Dialog.Size(), Qt::Key_Backspace);
  C.Settle();  // always live: the change asks for an application, which warns
  ASSERT_EQ(C.Boxes.Texts.size(), 1u);
  EXPECT_EQ(C.Boxes.Texts[0], "Renseignez tous les champs avant de continuer !");
  EXPECT_EQ(C.Dialog.Applied, 1);
  C.Click(C.Dialog.BOk);
  // One warning came from the live application and one from OK; neither reached ApplyFilter(), and
  // the undo item stays open with the dialog.
  EXPECT_EQ(C.Boxes.Texts.size(), 2u);
  EXPECT_TRUE(C.Dialog.isVisible());
  EXPECT_EQ(C.Window.Items(), 1);
}

TEST(FilterNForm, EmptyFieldWithLiveBoxSkipsQuietly) {
  struct TSpinFog : TFogForm {
    TSpinEdit2* Spin;
    // A control added by hand after Declare() takes the next number, here SpinEdit3.
    // LayoutButtons() must follow it, to place the live box and the buttons under the new control.
    TSpinFog() { Spin = AddSpinEdit(1, 50, 8, 5); LayoutButtons(); }
  };
  TDialogCase<TSpinFog> C;
  C.Open();
  EXPECT_EQ(C.Dialog.Spin->objectName(), "SpinEdit3");
  // Two characters are enough for the largest value, 50.
  EXPECT_EQ(C.Dialog.Spin->maxLength(), 2);
  C.Dialog.Spin->SetText("");
  C.Click(C.Dialog.CBRealTime);
  EXPECT_TRUE(C.Boxes.Texts.empty());
  EXPECT_EQ(C.Dialog.Applied, 0);
  // Unchecks the live box, since the preview button is disabled while it is on. Asked for by the
  // button, the same empty field does warn.
  C.Click(C.Dialog.CBRealTime);
  C.Click(C.Dialog.BApercu);
  EXPECT_EQ(C.Boxes.Texts.size(), 1u);
}

TEST(FilterNForm, OkWithoutEffectActsAsCancel) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.BApercu);
  // Turned off after a preview, so OK has something to take back: the picture is restored, the
  // undo item goes, and neither the values nor the command are kept.
  C.Dialog.Effect = false;
  C.Click(C.Dialog.Black());
  C.Click(C.Dialog.BOk);
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_TRUE(SamePixels(C.Window.Picture(), C.Original));
  EXPECT_EQ(C.Window.Items(), 0);
  EXPECT_EQ(C.Values.Read("FogForm", "CheckBox2"), "ERR!");
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
}

TEST(FilterNForm, OkAsksCanPreviewBeforeConfirming) {
  TFog C;
  C.Open();
  C.Dialog.Preview = false;
  C.Click(C.Dialog.BOk);
  EXPECT_TRUE(C.Dialog.isVisible());
  EXPECT_EQ(C.Dialog.Applied, 0);
  // The refused OK confirms nothing and cancels nothing: the item opened with the dialog is still
  // there for the second try.
  EXPECT_EQ(C.Window.Items(), 1);
  C.Dialog.Preview = true;
  C.Click(C.Dialog.BOk);
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_EQ(C.Dialog.Applied, 1);
}

TEST(FilterNForm, FailingFilterCancelsAndRestores) {
  TFog C;
  C.Open();
  C.Dialog.Fail = true;
  C.Click(C.Dialog.BApercu);
  ASSERT_EQ(C.Boxes.Texts.size(), 1u);
  EXPECT_EQ(C.Boxes.Texts[0], "Le filtre a échoué");
  // A failure closes the dialog as Cancel does, even when it came from the preview button.
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_TRUE(SamePixels(C.Window.Picture(), C.Original));
  EXPECT_EQ(C.Window.Items(), 0);
  EXPECT_EQ(C.Window.Calls["BeginBusy"], C.Window.Calls["EndBusy"]);
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
}

TEST(FilterNForm, RepeatAppliesAgainWithTheControlsValues) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.Black());
  C.Click(C.Dialog.BOk);
  const TBitmap Once(C.Window.Picture());
  ASSERT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter Brume");
  // Runs with the dialog hidden, from the values its controls still hold, and opens an undo item
  // of its own.
  MenuEditionRepeterClick(*ActiveEditContext());
  EXPECT_FALSE(C.Dialog.isVisible());
  EXPECT_EQ(C.Dialog.Applied, 2);
  ASSERT_EQ(C.Window.Items(), 2);
  EXPECT_EQ(C.Window.Current()->Name, "Brume");
  // Starts from Once, not from Original: the repeat fogs the picture that OK left.
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(Once, clBlack, 50, C.Window.WorkRect)));
  // Nothing to apply: no undo item is opened.
  C.Dialog.Preview = false;
  MenuEditionRepeterClick(*ActiveEditContext());
  EXPECT_EQ(C.Window.Items(), 2);
  // A failing repeat takes its own item back, restores and is reported, not thrown.
  C.Dialog.Preview = true;
  C.Dialog.Fail = true;
  // Counted beforehand, so that exactly one new box is expected for the failing repeat.
  const size_t Boxes = C.Boxes.Texts.size();
  EXPECT_NO_THROW(MenuEditionRepeterClick(*ActiveEditContext()));
  ASSERT_EQ(C.Boxes.Texts.size(), Boxes + 1);
  EXPECT_EQ(C.Boxes.Texts.back(), "Le filtre a échoué");
  EXPECT_EQ(C.Window.Items(), 2);
  // Only the failing repeat is taken back; the successful one before it stays in the picture.
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(Once, clBlack, 50, C.Window.WorkRect)));
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
}

TEST(FilterNForm, ResetRestoresDefaultsAndApplies) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.Black());
  C.Click(C.Dialog.BApercu);
  ASSERT_EQ(C.Dialog.Applied, 1);
  TButton* Reset = nullptr;
  // The dialog gives no access to the reset button, so it is found by its caption.
  for (QObject* O : C.Dialog.children())
    if (auto* B = qobject_cast<TButton*>(O); B && B->Caption() == "Réinitialiser") Reset = B;
  ASSERT_NE(Reset, nullptr);
  EXPECT_EQ(Reset->width(), 88);
  C.Click(Reset);
  EXPECT_FALSE(C.Dialog.Black()->Checked());
  // The live box is unchecked and a preview is showing; Reset draws the defaults by itself,
  // without a click on the preview button.
  EXPECT_EQ(C.Dialog.Applied, 2);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clWhite, 50, C.Window.WorkRect)));
}

TEST(FilterNForm, PreviewKeepsToAnEllipticSelection) {
  TFog C;
  C.Window.Select(ssEllipse, TRect(10, 5, 50, 35));
  C.Open();
  C.Click(C.Dialog.BOk);
  const TBitmap& P = C.Window.Picture();
  // Fog() fills the whole rectangle and knows no ellipse, so the two pictures are compared at the
  // centre of the ellipse only.
  EXPECT_EQ(P.GetPixel(30, 20), Fog(C.Original, clWhite, 50, C.Window.WorkRect).GetPixel(30, 20));
  EXPECT_EQ(P.GetPixel(11, 6), C.Original.GetPixel(11, 6));  // a corner of the rectangle, outside the ellipse
  EXPECT_EQ(P.GetPixel(5, 5), C.Original.GetPixel(5, 5));    // outside the rectangle
}

TEST(FilterNForm, PickedColourFollowsLive) {
  TTint C;
  C.Open();
  ASSERT_EQ(C.Dialog.Applied, 1);
  C.Dialog.PipetteColor(0x00FF00);
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 2);
  // The picked colour replaces the red default, while the opacity keeps its default of 40. The fog
  // is drawn from the original again, not over the first one.
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, 0x00FF00, 40, C.Window.WorkRect)));
  C.Dialog.PipetteColor(0x00FF00);  // the same colour: no change
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 2);
}

TEST(FilterNForm, DialogRoadOpensItsUndoItem) {
  TFilterWindow W;
  TValuesFile Values;
  TFogForm D;
  W.Allowed = false;
  // A refusal by the guard comes before anything is opened: no dialog and no undo item.
  EXPECT_FALSE(OpenFilterDialog(&D, 7, "Brume...", true));
  EXPECT_FALSE(D.isVisible());
  EXPECT_EQ(W.Items(), 0);
  W.Allowed = true;
  // An Image-menu dialog that opens its own action: no item here.
  EXPECT_TRUE(OpenFilterDialog(&D, -1, "Brume...", true));
  EXPECT_EQ(W.Items(), 0);
  D.close();
  EXPECT_TRUE(OpenFilterDialog(&D, 10, "&Dégradé...", false));
  ASSERT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->Name, "Dégradé");
  D.close();
  // Closing without OK counts as Cancel, so the item opened for the gradient is taken back.
  EXPECT_EQ(W.Items(), 0);
  // Created on the first use, kept for the next ones.
  TFogForm* Kept = nullptr;
  // This form takes the pointer by reference and fills it in when it is null. Later calls show the
  // same object, which keeps its control values.
  EXPECT_TRUE(OpenFilterDialog(Kept, 7, "Brume...", true));
  ASSERT_NE(Kept, nullptr);
  TFogForm* First = Kept;
  Kept->close();
  EXPECT_TRUE(OpenFilterDialog(Kept, 7, "Brume...", true));
  EXPECT_EQ(Kept, First);
  Kept->close();
  // Called while the window and the values file still exist; Kept must not be used after it.
  FreeKeptDialogs();
}

TEST(FilterNForm, ValuesRoundTripQuietly) {
  TFog C;
  C.Open();
  C.Click(C.Dialog.CBRealTime);
  ASSERT_EQ(C.Dialog.Applied, 1);
  TFilterValues V = FogParams().Defaults();
  V.Set("Opacity", 80);
  V.Set("Spread", 6);
  V.Set("Black", 1);
  // Setting values from code sends no change event, so nothing is previewed even though the box is
  // live. It still marks the dialog as changed, and that is why OK applies a second time.
  C.Dialog.SetValues(V);
  C.Settle();
  EXPECT_EQ(C.Dialog.Applied, 1);  // no change event: no preview
  EXPECT_TRUE(C.Dialog.Values() == V);
  EXPECT_EQ(C.Dialog.LblN->Caption(), "Opacité : 80%");
  EXPECT_TRUE(C.Dialog.Dirty);
  C.Click(C.Dialog.BOk);
  EXPECT_EQ(C.Dialog.Applied, 2);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clBlack, 80, C.Window.WorkRect)));
}

TEST(FilterNForm, RemovedMainTrackBarAndTabOrder) {
  // A list with no main track bar leaves TBN and LblN null, so code that uses them has to check
  // first. The numbering starts at 1 with the first control, as it does when the main bar is
  // there.
  struct TNoBar : TFilterNForm {
    TNoBar() {
      setObjectName("NoBarForm");
      static const TFilterParams P = [] {
        TFilterParams R;
        R.Params = {DirectionParam("Direction", 7, 16), SpinParam("Width", 1, 20, 3, 8)};
        return R;
      }();
      Declare(P);
    }
  } D;
  EXPECT_EQ(D.TBN, nullptr);
  EXPECT_EQ(D.LblN, nullptr);
  QWidget* Direction = D.ParamControl("Direction");
  ASSERT_NE(Direction, nullptr);
  EXPECT_EQ(Direction->objectName(), "DirectionEdit1");
  EXPECT_EQ(D.ParamControl("Width")->objectName(), "SpinEdit2");
  EXPECT_EQ(Direction->y(), 16);
  EXPECT_EQ(Direction->x(), D.Margin());
  EXPECT_EQ(D.TabCount, 2);
  // Tab walks the built controls, then the live box and the buttons.
  D.show();
  D.activateWindow();
  // Keyboard focus moves only in an active window, so the Tab checks wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&D));
  D.ParamControl("Width")->setFocus();
  // Sent to the widget that really holds the focus, as that one handles the key.
  QTest::keyClick(D.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(D.focusWidget(), D.CBRealTime);
  QTest::keyClick(D.CBRealTime, Qt::Key_Backtab);
  EXPECT_EQ(D.focusWidget(), D.ParamControl("Width"));
  D.close();
}

TEST(FilterNForm, QuickPreviewCoversTheVisiblePartAndOkTheWhole) {
  struct TView : TVisibleArea {
    TRect R;
    TRect VisibleLayerRect() override { return R; }
  } View;
  // The 10 by 10 view with its margin of 16 gives a previewed square of 26 by 26, cut off at the
  // picture's left and top edges.
  View.R = TRect(0, 0, 10, 10);
  TScopedVisibleArea Install(&View);
  TFog C;
  C.Dialog.PreviewVisiblePart = true;
  C.Open();
  C.Click(C.Dialog.BApercu);
  EXPECT_TRUE(C.Dialog.PartialPreview());
  auto Region = [](const TBitmap& B, TRect R) {
    std::vector<TColor> P;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) P.push_back(B.GetPixel(x, y));
    return P;
  };
  // The view and a margin of 16 pixels change; the rest waits for OK.
  EXPECT_NE(Region(C.Window.Picture(), TRect(0, 0, 26, 26)), Region(C.Original, TRect(0, 0, 26, 26)));
  // This strip to the right and the one below it together cover all the pixels outside the 26 by
  // 26 square.
  EXPECT_EQ(Region(C.Window.Picture(), TRect(26, 0, 60, 40)), Region(C.Original, TRect(26, 0, 60, 40)));
  EXPECT_EQ(Region(C.Window.Picture(), TRect(0, 26, 60, 40)), Region(C.Original, TRect(0, 26, 60, 40)));
  C.Click(C.Dialog.BOk);
  // A partial preview cannot be kept, so OK applies once more, from the original and over the
  // whole work rectangle.
  EXPECT_EQ(C.Dialog.Applied, 2);
  EXPECT_TRUE(SamePixels(C.Window.Picture(), Fog(C.Original, clWhite, 50, C.Window.WorkRect)));
  // A view that shows the whole work rectangle previews it whole: OK keeps it.
  View.R = TRect(-5, -5, 100, 100);
  // Built while C still exists, so its installers lie over those of C and are undone first.
  TFog D;
  D.Dialog.PreviewVisiblePart = true;
  D.Open();
  D.Click(D.Dialog.BApercu);
  EXPECT_FALSE(D.Dialog.PartialPreview());
  D.Click(D.Dialog.BOk);
  EXPECT_EQ(D.Dialog.Applied, 1);
}

TEST(FilterNForm, EveryBuilderStacksNamesAndReports) {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {MainTrackBarParam("Level", 1, 10, 5),    RadioGroupParam("Shape", "forme :", {"Carré", "Rond"}, 0, 8),
                BevelItem(8),                            ComboParam("Mode", {"Normal", "Fort"}, 0, 8),
                ColorParam("Colour", 0x0000FF, 8),       RadioButtonParam("Light", "Luminosité", true, 8),
                RadioButtonParam("Colours", "Couleur", false, 2)};
    return R;
  }();
  // Has no ApplyFilter() of its own to count with, so the test counts the window's InvalidateImage
  // calls instead.
  struct TAll : TFilterNForm {
    TSpeedButton* Pick;
    TAll() {
      setObjectName("AllForm");
      Declare(P);
      Pick = AddColorSpeedButton(static_cast<TColorEdit*>(ParamControl("Colour")), true);
    }
  };
  TDialogCase<TAll> C;
  TAll& D = C.Dialog;
  // The bevel takes no number: ComboBox2 follows RadioGroup1 directly.
  const char* Names[] = {"RadioGroup1", "ComboBox2", "ColorEdit3", "RadioButton4", "RadioButton5"};
  const char* Ids[] = {"Shape", "Mode", "Colour", "Light", "Colours"};
  // Moves down to the lower edge of each control in turn, so the next one has to start at or below
  // it.
  int Above = D.TBN->y() + D.TBN->height();
  for (int i = 0; i < 5; ++i) {
    QWidget* W = D.ParamControl(Ids[i]);
    EXPECT_EQ(W->objectName(), Names[i]);
    EXPECT_EQ(W->x(), D.Margin()) << Ids[i];
    EXPECT_GE(W->y(), Above) << Ids[i];
    Above = W->y() + W->height();
  }
  auto* Group = static_cast<TRadioGroup*>(D.ParamControl("Shape"));
  EXPECT_EQ(Group->title(), " Forme ");  // decorated as a group heading, trailing colon gone
  EXPECT_EQ(Group->width(), D.width() - 2 * D.Margin());
  // The last argument of a parameter is the gap above its control: Colours was declared with 2,
  // Light with 8.
  EXPECT_EQ(D.ParamControl("Colours")->y(), D.ParamControl("Light")->y() + D.ParamControl("Light")->height() + 2);
  EXPECT_TRUE(D.HasColorEdit);
  EXPECT_EQ(D.Pick->x(), D.ParamControl("Colour")->x() + D.ParamControl("Colour")->width() + 1);
  EXPECT_TRUE(D.Pick->Down());
  // A second button tied to the same colour edit; pressing it must release the first.
  TSpeedButton* Second = D.AddColorSpeedButton(static_cast<TColorEdit*>(D.ParamControl("Colour")), false);
  C.Click(Second);
  EXPECT_TRUE(Second->Down());  // one colour button of the group is down
  EXPECT_FALSE(D.Pick->Down());
  C.Open();
  SaveScreen(&D, "FilterNForm_Builders");
  EXPECT_EQ(C.Window.Modes, std::vector<std::string>{"attached"});
  C.Click(D.CBRealTime);
  // Taken after the live box has made its own application, so only what follows is counted.
  const int Applications = int(C.Window.Calls["InvalidateImage"]);
  auto* Combo = static_cast<TComboBox*>(D.ParamControl("Mode"));
  Combo->SetItemIndex(1);
  Group->SetItemIndex(1);
  C.Click(D.ParamControl("Colours"));
  C.Settle();
  EXPECT_EQ(int(C.Window.Calls["InvalidateImage"]), Applications + 1);  // three changes, one preview
  const TFilterValues V = D.Values();
  EXPECT_EQ(V.Get("Mode"), 1);
  EXPECT_EQ(V.Get("Shape"), 1);
  // Nothing set this directly: clicking Colours cleared the other radio button.
  EXPECT_FALSE(V.Flag("Light"));
  EXPECT_TRUE(V.Flag("Colours"));
  C.Click(D.BOk);
  EXPECT_EQ(C.Values.Read("AllForm", "ComboBox2"), "1");
  EXPECT_EQ(C.Values.Read("AllForm", "RadioGroup1"), "1");
  EXPECT_EQ(C.Values.Read("AllForm", "RadioButton5"), "1");
}
