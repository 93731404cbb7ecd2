/*
 * Puts the real tool palette over an image window and replaces what surrounds it with recorders.
 * The palette talks to TFakeOutilsHost, whose public fields preset its answers and whose log keeps
 * the order of its calls. TSquareTool joins the stroke engine to the mouse handler interface, so a
 * test can call the engine directly or go through mouse events. Both routes share the global
 * StrokeState, whose activity flags the fixture clears at its end.
 */
#pragma once
// The image-window fixture with the real tool palette on top: a recording
// main window for the palette (TOutilsHost) and recording tool handlers.
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "shell/ActiveEditContext.h"
#include "../document/ui/ImageWindowFixtures.h"
#include "document/SelectionControl.h"
#include "document/ui/ImageViewWidget.h"
#include "widgets/MyBevel.h"
#include "raster/effects/BrushDabs24.h"
#include "tools/OutilsForm.h"
#include "shell/OutilsHost.h"
#include "tools/stroke/Stroke.h"
#include "tools/stroke/ToolHandler.h"

namespace tools_test {

using namespace imgwin_test;

class TFakeOutilsHost : public TOutilsHost {
 public:
  std::vector<std::string> Log;
  bool ToolDialog = false, Picking = false, Terminating = false;
  // clNone makes the colour dialog act as cancelled, leaving the caller's colour untouched;
  // another value is returned as the choice.
  TColor DialogColor = clNone;

  void FocusMainWindow() override {}
  bool IsTerminating() override { return Terminating; }
  bool ToolDialogActive() override { return ToolDialog; }
  bool ColorPickingDialogAttached() override { return Picking; }
  bool AcceptsShortcuts() override { return true; }
  bool ExecuteColorDialog(TColor& Color) override {
    if (DialogColor == clNone) return false;
    Color = DialogColor;
    return true;
  }
  void RefreshForTool() override { Log.push_back("refresh"); }
  bool LayerBoundsSetting() override { return true; }
  std::string LayerOptionsName() override { return "Calque > Options..."; }
  void PlaceToolPalette(QWidget*, int State, int BevelWidth) override {
    Log.push_back("place " + std::to_string(State) + " " + std::to_string(BevelWidth));
  }
  void RefitImageWindows() override { Log.push_back("refit"); }
};

// Logs what reaches it: "down L x,y", "move x,y", "up".
class TRecordingHandler : public TToolHandler {
 public:
  // Not owned; the list must outlive the handler.
  std::vector<std::string>* Log;
  explicit TRecordingHandler(std::vector<std::string>* L) : Log(L) {}
  void MouseDown(TMouseButton B, TShiftState, int X, int Y) override {
    Log->push_back(std::string("down ") + (B == mbLeft ? "L " : "R ") + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseMove(TShiftState, int X, int Y) override {
    Log->push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseUp(TShiftState) override { Log->push_back("up"); }
};

// A full square dab of red through the engine.
class TSquareTool : public TStrokeToolHandler, public TToolHandler {
 public:
  int Radius = 5;
  TColor Colour = 0x0000FF;
  // A negative value means the spacing comes from DabSpacing; 0 or more replaces it.
  int SpacingOverride = -1;
  // Besides returning the spec it writes the tip, size, pressure and spacing into StrokeState, so
  // it has to run before the first dab.
  TStrokeSpec ReadOptions(TMouseButton) override {
    MakeBrushTip(StrokeState.Tip, 0, Radius);
    StrokeState.HalfWidth = StrokeState.HalfHeight = Radius;
    StrokeState.Pressure = 100;
    StrokeState.Spacing = SpacingOverride >= 0 ? SpacingOverride : DabSpacing(Radius);
    TStrokeSpec S;
    S.Kind = ukImageMaskGrown;
    S.Name = "Outil Pinceau [P]";
    S.Margin = Radius + 2;
    return S;
  }
  int ContinuationTool() const override { return 6; }
  TRect Dab(TPoint P) override {
    TBitmap* Mask = StrokeState.TargetMask;
    PaintColorDab(StrokeState.Tip, Colour, *StrokeState.Target, Mask, P.X - Radius, P.Y - Radius, 100,
                  StrokeState.Clip, nullptr);
    // One is added because the far edges are exclusive: radius 5 at X 100 gives 95 to 106, which
    // is 11 pixels.
    return TRect(P.X - Radius, P.Y - Radius, P.X + Radius + 1, P.Y + Radius + 1);
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    StrokeMouseDown(*ActiveEditContext(), B, S, X, Y);
  }
  // Needs a current image window, since its view is used directly.
  void MouseMove(TShiftState S, int X, int Y) override { StrokeMouseMove(CurrentImageWindow()->Image(), S, X, Y); }
  void MouseUp(TShiftState) override { StrokeMouseUp(); }
};

struct TToolFixture : TImageWindowFixture {
  TFakeOutilsHost OutilsHost;
  // Declared after the host and before the palette, so the host is installed when the palette is
  // built.
  TScopedOutilsHost InstallOutils{&OutilsHost};
  TOutilsForm* Palette;

  TToolFixture() : Palette(new TOutilsForm()) {
    Palette->show();
    QApplication::processEvents();
  }
  ~TToolFixture() {
    // Deleted here, while the host is still installed; members go only after this body.
    delete Palette;
    StrokeState.Stroke = StrokeState.Preview = StrokeState.Scroll = false;
  }
  // Finds the button by its action and clicks it as a user would, instead of triggering the
  // action.
  void Click(QAction* Button) {
    QToolButton* W = nullptr;
    for (QToolButton* B : Palette->findChildren<QToolButton*>())
      if (B->defaultAction() == Button) W = B;
    ASSERT_NE(W, nullptr);
    QTest::mouseClick(W, Qt::LeftButton);
  }
};

// Compares three bytes a pixel, so both bitmaps must be 24-bit; bytes after a row's last pixel are
// not looked at.
inline bool SameBytes(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    if (memcmp(A.ScanLine(Y), B.ScanLine(Y), size_t(3 * A.Width())) != 0) return false;
  return true;
}

}  // namespace tools_test
