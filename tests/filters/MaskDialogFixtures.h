/*
 * Sets up a filter dialog over a small white picture and drives it as a user would. A test builds
 * TDialogSitting with a new dialog, draws what it needs, calls Open, changes controls through the
 * helpers, then uses Preview or Ok. The helpers that set a control finish with ParamsChanged,
 * since they change values without counting on the control's own signal. Drawing must come before
 * Open, which copies the picture into Original for later comparison.
 */
#pragma once
// A filter dialog opened over the stand-in image window as its menu command
// would open it, for the shadow, contour and transparency suites.
#include <QSignalBlocker>
#include <QTest>
#include <memory>

#include "FilterFixtures.h"
#include "document/LastFilter.h"
#include "filters/dialogs/FilterNForm.h"
#include "platform/Canvas.h"
#include "platform/qt/Controls.h"
#include "widgets/SpinEdits.h"

namespace filter_test {

// The window's HideSelection hides the selection, as the main window's does.
struct THidingWindow : TFilterWindow {
  using TFilterWindow::TFilterWindow;
  // The call is counted by name for the tests, and the work rectangle becomes the whole picture
  // once no selection limits it.
  void HideSelection() override {
    Calls["HideSelection"]++;
    Sel.SetVisible(false);
    WorkRect = TRect(0, 0, Picture().Width(), Picture().Height());
  }
};

inline void Fill(TBitmap& B, TColor C) {
  B.Canvas().Brush.Color = C;
  B.Canvas().FillRect(TRect(0, 0, B.Width(), B.Height()));
}

// The low byte is red, which stands for the whole colour only when the three channels are equal.
inline int Grey(TColor C) { return C & 255; }

struct TDialogSitting {
  THidingWindow Window;
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  // The sitting owns the dialog. It is declared last and so destroyed first, while the window,
  // values and boxes still exist.
  std::unique_ptr<TFilterNForm> Dialog;
  TDialogSitting(TFilterNForm* D, int W = 300, int H = 200) : Window(W, H), Dialog(D) {
    Fill(Window.Picture(), clWhite);
    Original = Window.Picture();
    // The last command is shared between tests, so one left by an earlier test must not pass for
    // this one's.
    ForgetLastCommand();
  }
  ~TDialogSitting() {
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  // A mask on the layer, every pixel Value.
  TBitmap& AddMask(int Value) {
    TBitmap& M = Window.Layer().Mask;
    M = TBitmap(Window.Picture().Width(), Window.Picture().Height());
    Fill(M, RGB(Value, Value, Value));
    return M;
  }
  void Open(int UndoKind) {
    Original = Window.Picture();
    // A failed ASSERT leaves only this method. The calling test goes on.
    ASSERT_TRUE(OpenFilterDialog(Dialog.get(), UndoKind, StdStr(Dialog->windowTitle()), false));
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() { QTest::mouseClick(Dialog->BOk, Qt::LeftButton); }
  void Preview() {
    Dialog->ParamsChanged(false);
    QTest::mouseClick(Dialog->BApercu, Qt::LeftButton);
  }
  template <class T>
  T* Control(const char* Name) const {
    return Dialog->findChild<T*>(Name);
  }
  void Check(const char* Name, bool On) {
    auto* Box = Control<TCheckBox>(Name);
    ASSERT_NE(Box, nullptr) << Name;
    // The signal is held back so that the dialog hears of the change once, through ParamsChanged.
    QSignalBlocker Quiet(Box);
    Box->SetChecked(On);
    Dialog->ParamsChanged(false);
  }
  void Spin(const char* Name, int V) {
    auto* S = Control<TSpinEdit2>(Name);
    ASSERT_NE(S, nullptr) << Name;
    S->SetValueQuiet(V);
    Dialog->ParamsChanged(false);
  }
  void Choose(const char* Name, int Index) {
    auto* G = Control<TRadioGroup>(Name);
    ASSERT_NE(G, nullptr) << Name;
    SetRadioGroupIndexQuiet(G, Index);
    Dialog->ParamsChanged(false);
  }
  void Position(int P) {
    QSignalBlocker Quiet(Dialog->TBN);
    Dialog->TBN->SetPosition(P);
    Dialog->ParamsChanged(false);
  }
  TColor At(int X, int Y) { return Window.Picture().GetPixel(X, Y); }
  int MaskAt(int X, int Y) { return Grey(Window.Layer().Mask.GetPixel(X, Y)); }
};

}  // namespace filter_test
