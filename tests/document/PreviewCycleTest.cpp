/*
 * Follows a command's preview through its life: opening takes an undo snapshot, each round
 * restarts, paints and finishes, and the cycle ends with confirm or cancel. The tests paint whole
 * layers in flat colours and compare pixels or document dumps with the state before opening.
 * Applied tells whether a preview is in the picture, and a plain restart relies on it to decide
 * whether to write the snapshot back.
 */
#include "document/PreviewCycle.h"

#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "document/SelectionControl.h"

using namespace undo_test;

namespace {

struct TWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  TWindow() {
    // A gradient rather than a flat colour, so that pixels restored to the wrong place would show.
    Navigator.NewFromBitmap(Gradient(40, 30, 1), nullptr, "#0");
    Doc.ColorCount = 16777216;
  }
  TBitmap& Picture() { return Doc.Layers.GetItem(0).Image; }
  void Paint(TColor C) { Picture().FillColor(C); }
};

}  // namespace

TEST(PreviewCycle, PreviewsOkAndRepeat) {
  TWindow W;
  // A copy of the pixels, since Picture() returns the live layer image.
  const TBitmap Before(W.Picture());
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImage, "Brume");
  // The undo entry exists from opening on; confirming keeps this one instead of adding another.
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(W.Current()->Name, "Brume");
  // Two previews: the second starts from the snapshot, not from the first.
  Cycle.Restart();
  W.Paint(clRed);
  Cycle.Finish(true);
  EXPECT_TRUE(Cycle.Applied);
  EXPECT_FALSE(Cycle.Dirty);
  // Marks the preview as outdated, as a changed setting would, before the next round.
  Cycle.Dirty = true;
  Cycle.Restart();
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Before));
  W.Paint(clBlue);
  Cycle.Finish(true);
  int Repeats = 0;
  // The picture already shows a finished preview, so confirming leaves the blue in place. The
  // lambda is stored for repeating and has not run until the menu click below, hence the count of
  // 1.
  Cycle.Confirm("Brume", &Cycle, rkAlways, [&](TEditContext&, const void*) { ++Repeats; });
  EXPECT_EQ(W.Picture().GetPixel(3, 3), clBlue);
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(RepeatMenuCaption("Répéter"), "Répéter Brume");
  MenuEditionRepeterClick(W.Ctx);
  EXPECT_EQ(Repeats, 1);
  UndoStep(W.Ctx);
  // A single undo step goes back past both previews to the picture before opening.
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Before));
}

TEST(PreviewCycle, TakeBackAndCancelLeaveTheDocumentAsItWas) {
  TWindow W;
  // The dump covers the document rather than one layer's pixels, so other leftovers would be found
  // too.
  const TDocumentDump Before = DumpDocument(W.Doc);
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImage, "Brume");
  W.Paint(clRed);
  Cycle.Finish(false);
  Cycle.TakeBack();
  EXPECT_FALSE(Cycle.Applied);
  // Taking back the preview leaves the cycle open and asks for a new one.
  EXPECT_TRUE(Cycle.Dirty);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  W.Paint(clGreen);
  Cycle.Finish(false);
  // Registers a repeatable command while the preview is open, so the last check proves that
  // cancelling forgets it.
  RememberLastCommand(W.Ctx, "Flou", &W, 0, [](TEditContext&, const void*) {});
  Cycle.Cancel();
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.UndoList.GetCount(), 0);
  EXPECT_FALSE(RepeatAvailable(W.Ctx));
}

TEST(PreviewCycle, APreviewIsClippedToTheSelection) {
  TWindow W;
  const TBitmap Before(W.Picture());
  W.Sel.SetShape(ssEllipse);
  W.Sel.SetSelectionRect(TRect(5, 5, 35, 25));
  W.Sel.SetVisible(true);
  // The fixture does not derive the work rectangle from the selection, so the test sets it to the
  // same bounds.
  W.WorkRect = TRect(5, 5, 35, 25);
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImage, "Brume");
  W.Paint(clRed);
  Cycle.Finish(true);
  EXPECT_EQ(W.Picture().GetPixel(20, 15), clRed);
  EXPECT_EQ(W.Picture().GetPixel(6, 6), Before.GetPixel(6, 6));  // outside the ellipse
}

TEST(PreviewCycle, ARestartAlwaysWritesTheSnapshotBackEvenWithoutAPreview) {
  TWindow W;
  const TBitmap Before(W.Picture());
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImage, "Balance des couleurs");
  // Without a preview shown, the plain restart leaves the picture alone.
  W.Paint(clRed);
  // Red was painted without Finish, so Applied is still false and the snapshot stays unused;
  // passing true below forces it back.
  Cycle.Restart();
  EXPECT_EQ(W.Picture().GetPixel(3, 3), clRed);
  Cycle.Restart(true);
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Before));
  EXPECT_FALSE(Cycle.Applied);
  // Restarting consumes the snapshot's pixels but not its undo entry.
  EXPECT_EQ(W.UndoList.GetCount(), 1);
}

// A preview of a command on the active layer alone lets the view keep the
// layers below it composed until OK or cancel; one on every layer does not.
TEST(PreviewCycle, TheViewKeepsTheLayersBelowForActiveLayerCommandsOnly) {
  struct Case {
    int Kind;
    bool Kept;
    // Selects how the cycle ends, so that both confirm and cancel are seen to switch the keeping
    // off.
    bool Ok;
  };
  const Case Cases[] = {{ukImage, true, true},       {ukLayerWhole, true, false}, {ukImageMaskPaint, true, true},
                        {ukLayerOptions, true, false}, {ukAllLayers, false, true},
                        {-1, false, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TWindow W;
    TPreviewCycle Cycle;
    Cycle.Open(W.ActiveEditContext(), C.Kind, "Brume");
    EXPECT_EQ(W.Doc.KeepsLayersBelow(), C.Kept);
    Cycle.Restart();
    W.Paint(clRed);
    Cycle.Finish(true);
    // The setting made at opening must last through a restart and a finished preview.
    EXPECT_EQ(W.Doc.KeepsLayersBelow(), C.Kept);
    if (C.Ok) Cycle.Confirm("Brume", &Cycle, rkAlways, nullptr);
    else Cycle.Cancel();
    EXPECT_FALSE(W.Doc.KeepsLayersBelow());
  }
}
