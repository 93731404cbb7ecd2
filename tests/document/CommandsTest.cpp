/*
 * Runs command rows the way a window would and checks what each run leaves behind: the pixels, the
 * undo list, the busy calls, the repeat entry and the names. A test adds its row arrays, builds a
 * window holding a gradient picture, then runs a row on that window's context. The window and its
 * context are fresh in each test, while the added rows and the remembered last command are reached
 * through free functions. The later tests run the same work by two roads and require identical
 * bytes from both.
 */
#include "document/Commands.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "UndoFixtures.h"
#include "document/LastFilter.h"
#include "document/SelectionControl.h"

using namespace undo_test;

namespace {

// A direct command as a library adds it: a pure routine and one row.
void Negate(TCommandWork& W) {
  // Reads from Source and writes to Picture, touching only the work rectangle, whose right and
  // bottom edges are excluded. Flipping all 24 colour bits is its own inverse: 0x102030 becomes
  // 0xEFDFCF, and a second run gives 0x102030 back. The repeat checks rely on this.
  for (int y = W.R.Top; y < W.R.Bottom; ++y)
    for (int x = W.R.Left; x < W.R.Right; ++x) W.Picture.SetPixel(x, y, W.Source().GetPixel(x, y) ^ 0xFFFFFF);
}
// The availability rule of the rows that name it; it depends on the context, so the same row can
// be allowed and later refused in one window.
bool TrueColour(const TEditContext& Ctx) { return ActiveLayerTakesPixelCommands(Ctx); }
const TCommand NegateRow[] = {
    {"MenuEssaiNegatif", "&Négatif...", nullptr, TCommandNaming::Item, "BtnEssai", true, ukImage, Negate, TrueColour},
};

// Blackens the picture before throwing, so a test can tell a real restore from a work that never
// touched the pixels.
void Failing(TCommandWork& W) {
  W.Picture.FillColor(clBlack);
  throw std::runtime_error("panne");
}
// Ends the work through Stop, without an exception; RunCommand then returns false.
void Nothing(TCommandWork& W) { W.Stop = true; }
const TCommand OtherRows[] = {
    {"MenuEssaiPanne", "Panne", nullptr, TCommandNaming::Item, nullptr, false, ukImage, Failing},
    {"MenuEssaiRien", "Rien", nullptr, TCommandNaming::Item, nullptr, false, ukImage, Nothing},
    {"MenuEssaiBrume", "Noire", "Brume", TCommandNaming::Parent, nullptr, false, ukImage, Negate},
    {"MenuEssaiTeinte", "Bleu", "Coloriser", TCommandNaming::ParentAndItem, nullptr, false, ukImage, Negate},
};

// A 40 x 30 picture without a mask. The colour count is 2 to the power 24, which lets the
// TrueColour rule accept it.
struct TWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  TWindow() {
    Navigator.NewFromBitmap(Gradient(40, 30, 1), nullptr, "#0");
    Doc.ColorCount = 16777216;
  }
  // Refers to the live image, so a test must copy it before a run to have something to compare
  // with.
  TBitmap& Picture() { return Doc.Layers.GetItem(0).Image; }
};

// Computes the expected result on a copy, without going through the command code.
TBitmap Negated(const TBitmap& B, TRect R) {
  TBitmap Out(B);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) Out.SetPixel(x, y, Out.GetPixel(x, y) ^ 0xFFFFFF);
  return Out;
}

}  // namespace

TEST(Commands, ADirectCommandIsOneRow) {
  AddCommands(NegateRow);
  const TCommand* Row = FindCommand("MenuEssaiNegatif");
  // The lookup must give the address of the array element itself, so rows have to outlive their
  // registration; these arrays are static.
  ASSERT_EQ(Row, &NegateRow[0]);
  EXPECT_EQ(FindCommandByButton("BtnEssai"), Row);
  TWindow W;
  const TBitmap Before(W.Picture());
  ASSERT_TRUE(RunCommand(W.Ctx, *Row));
  // With no selection shown, the work rectangle is the whole layer.
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Negated(Before, TRect(0, 0, 40, 30))));
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  // The name comes from the caption "&Négatif..." with the ampersand and the trailing dots
  // removed.
  EXPECT_EQ(W.Current()->Name, "Négatif");
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukImage);
  EXPECT_EQ(W.Calls["CheckCommandAllowed"], 1);
  EXPECT_EQ(W.Calls["BeginBusy"], 1);
  EXPECT_EQ(W.Calls["EndBusy"], 1);
  EXPECT_EQ(RepeatMenuCaption("Répéter"), "Répéter Négatif");
  EXPECT_EQ(LastFilter().Sender, Row);
  // Repeat runs the row again on the context it is given.
  MenuEditionRepeterClick(W.Ctx);
  EXPECT_EQ(W.UndoList.GetCount(), 2);
  // The second negation cancels the first, so the picture is back at its start although two undo
  // items exist.
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Before));
  // Its rule: not on a picture of 256 colours.
  W.Doc.ColorCount = 256;
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
  EXPECT_FALSE(RunCommand(W.Ctx, *Row));
  EXPECT_EQ(W.UndoList.GetCount(), 2);
}

TEST(Commands, TheRoadClipsToTheSelectionAndStopsWithoutPixels) {
  AddCommands(NegateRow);
  TWindow W;
  // Taken before the run as the reference for single pixels inside and outside the ellipse.
  const TBitmap Before(W.Picture());
  W.Sel.SetShape(ssEllipse);
  W.Sel.SetSelectionRect(TRect(5, 5, 35, 25));
  W.Sel.SetVisible(true);
  ASSERT_TRUE(RunCommand(W.Ctx, NegateRow[0]));
  EXPECT_EQ(W.Current()->Rect, TRect(5, 5, 35, 25));
  // The ellipse has its centre at (20, 15) and half-axes 15 and 10. For (6, 6) the sum (14/15)² +
  // (9/10)² is about 1.68, above 1, so the pixel must keep its colour.
  EXPECT_EQ(W.Picture().GetPixel(6, 6), Before.GetPixel(6, 6));  // in the rectangle, outside the ellipse
  EXPECT_NE(W.Picture().GetPixel(20, 15), Before.GetPixel(20, 15));
  // A selection beside the layer: nothing to do, no undo item.
  W.Sel.SetSelectionRect(TRect(100, 100, 120, 120));
  // The layer ends at (40, 30), so a rectangle starting at (100, 100) shares no pixel with it.
  EXPECT_FALSE(RunCommand(W.Ctx, NegateRow[0]));
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  // The guard refuses: nothing either.
  W.Sel.SetVisible(false);
  // The selection is hidden first, so the whole layer is workable again and only the guard can
  // cause the refusal.
  W.Allowed = false;
  EXPECT_FALSE(RunCommand(W.Ctx, NegateRow[0]));
  EXPECT_EQ(W.UndoList.GetCount(), 1);
}

TEST(Commands, AFailingWorkRestoresEndsBusyAndPassesOn) {
  AddCommands(OtherRows);
  TWindow W;
  // Puts a repeatable command in place first, so that RepeatAvailable being false below shows the
  // failed run dropped it.
  RememberLastCommand(W.Ctx, "Flou", &W, 0, [](TEditContext&, const void*) {});
  const TBitmap Before(W.Picture());
  EXPECT_THROW(RunCommand(W.Ctx, *FindCommand("MenuEssaiPanne")), std::runtime_error);
  EXPECT_EQ(PixelsOf(W.Picture()), PixelsOf(Before));
  EXPECT_EQ(W.UndoList.GetCount(), 0);
  EXPECT_EQ(W.Calls["BeginBusy"], 1);
  // EndBusy must be reached even when the exception leaves RunCommand, or the window would stay
  // busy.
  EXPECT_EQ(W.Calls["EndBusy"], 1);
  EXPECT_FALSE(RepeatAvailable(W.Ctx));
  // A work that finds nothing keeps its item and is not remembered.
  EXPECT_FALSE(RunCommand(W.Ctx, *FindCommand("MenuEssaiRien")));
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_FALSE(RepeatAvailable(W.Ctx));
}

TEST(Commands, Names) {
  AddCommands(OtherRows);
  AddCommands(NegateRow);
  // An empty origin leaves the row's own captions in use. A filled one replaces them: "Blue" and
  // "Colorize" give "Colorize Blue", parent first.
  struct {
    const char* Row;
    TCommandOrigin Origin;
    const char* Name;
  } Cases[] = {
      {"MenuEssaiNegatif", {}, "Négatif"},
      {"MenuEssaiNegatif", {nullptr, "Négatif &traduit...", ""}, "Négatif traduit"},
      {"MenuEssaiBrume", {}, "Brume"},
      {"MenuEssaiTeinte", {}, "Coloriser Bleu"},
      {"MenuEssaiTeinte", {nullptr, "Blue", "Colorize"}, "Colorize Blue"},
  };
  for (const auto& C : Cases) EXPECT_EQ(CommandName(*FindCommand(C.Row), C.Origin), C.Name) << C.Row;
  EXPECT_EQ(FindCommand("MenuInconnu"), nullptr);
}

namespace {

// The same work as NegateRow, declared per pixel: over the whole layer the
// road keeps the old picture for undo without copying it.
const TCommand PerPixelRows[] = {
    {"MenuEssaiNegatifPixels", "Négatif", nullptr, TCommandNaming::Item, nullptr, false, ukImage, Negate, TrueColour,
     TCommandRoad::Pixels, nullptr, rkAlways, nullptr, nullptr, true},
    {"MenuEssaiPannePixels", "Panne", nullptr, TCommandNaming::Item, nullptr, false, ukImage, Failing, nullptr,
     TCommandRoad::Pixels, nullptr, rkAlways, nullptr, nullptr, true},
};

// 41 pixels a row: rows padded to 124 bytes.
struct TPaddedWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  // 41 pixels of 3 bytes make 123, so each row carries one padding byte that code walking raw rows
  // has to skip.
  explicit TPaddedWindow(bool WithMask) {
    const TBitmap Mask = Gradient(41, 30, 9);
    Navigator.NewFromBitmap(Gradient(41, 30, 1), WithMask ? &Mask : nullptr, "#0");
    Doc.ColorCount = 16777216;
  }
  TLayerItem& Layer() { return Doc.Layers.GetItem(0); }
};

}  // namespace

TEST(Commands, APerPixelCommandGivesTheSameBytesAndUndoesWithoutACopy) {
  AddCommands(PerPixelRows);
  // Adopted is expected when the work spans the whole layer. An inverted ellipse does, since its
  // outside reaches the layer's edges; the selections inside do not.
  struct TCase {
    const char* Name;
    bool Mask;
    bool Selected;
    TMyShape Shape;
    bool Inverted;
    TRect Selection;
    bool Adopted;  // the undo item holds the old picture itself
  } Cases[] = {
      {"no selection", false, false, ssRect, false, {}, true},
      {"a layer with a mask", true, false, ssRect, false, {}, true},
      {"an inverted ellipse", false, true, ssEllipse, true, TRect(5, 4, 30, 22), true},
      {"an ellipse inside", false, true, ssEllipse, false, TRect(5, 4, 30, 22), false},
      {"a rectangle inside, with a mask", true, true, ssRect, false, TRect(2, 3, 20, 12), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Two equal windows: Plain takes the ordinary road and serves as the reference for Banded.
    TPaddedWindow Plain(C.Mask), Banded(C.Mask);
    for (TPaddedWindow* W : {&Plain, &Banded})
      if (C.Selected) {
        W->Sel.SetShape(C.Shape);
        W->Sel.SetSelectionRect(C.Selection);
        W->Sel.SetInverted(C.Inverted);
        W->Sel.SetVisible(true);
      }
    const TBitmap Before(Banded.Layer().Image), MaskBefore(Banded.Layer().Mask);
    ASSERT_TRUE(RunCommand(Plain.Ctx, NegateRow[0]));
    ASSERT_TRUE(RunCommand(Banded.Ctx, PerPixelRows[0]));
    const TBitmap After(Banded.Layer().Image);
    EXPECT_EQ(PixelsOf(After), PixelsOf(Plain.Layer().Image));
    // Without this, two roads that both did nothing would pass the comparison above.
    EXPECT_NE(PixelsOf(After), PixelsOf(Before));
    EXPECT_EQ(PixelsOf(Banded.Layer().Mask), PixelsOf(MaskBefore));
    ASSERT_EQ(Banded.UndoList.GetCount(), 1);
    EXPECT_EQ(Banded.Current()->Name, "Négatif");
    // The stride shows which picture was kept: an adopted one has the layer's own row size, while
    // the inner selections, 25 and 18 pixels wide, must give a different one.
    EXPECT_EQ(Banded.Current()->SavedImage.Stride() == Before.RowBytes(), C.Adopted);
    // Undo and redo, twice, give each state back byte for byte.
    for (int Round = 0; Round < 2; ++Round) {
      // The second round catches an exchange of pictures that works once but loses one of the two
      // states.
      UndoStep(Banded.Ctx);
      EXPECT_EQ(PixelsOf(Banded.Layer().Image), PixelsOf(Before));
      EXPECT_EQ(Banded.Layer().Image.Transparent(), Before.Transparent());
      RedoStep(Banded.Ctx);
      EXPECT_EQ(PixelsOf(Banded.Layer().Image), PixelsOf(After));
    }
    EXPECT_EQ(PixelsOf(Banded.Layer().Mask), PixelsOf(MaskBefore));
    // Repeat takes the same road again, to the same bytes as the other road.
    MenuEditionRepeterClick(Banded.Ctx);
    RunCommand(Plain.Ctx, NegateRow[0]);
    EXPECT_EQ(Banded.UndoList.GetCount(), 2);
    EXPECT_EQ(PixelsOf(Banded.Layer().Image), PixelsOf(Plain.Layer().Image));
    UndoStep(Banded.Ctx);
    EXPECT_EQ(PixelsOf(Banded.Layer().Image), PixelsOf(After));
  }
}

TEST(Commands, APerPixelWorkThatThrowsLeavesTheLayerAsItWas) {
  AddCommands(PerPixelRows);
  for (bool WithMask : {false, true}) {
    SCOPED_TRACE(WithMask ? "with a mask" : "without");
    TPaddedWindow W(WithMask);
    // A successful run comes first, so the failure meets an existing undo item and a remembered
    // command. Before therefore holds the negated picture, not the original gradient.
    ASSERT_TRUE(RunCommand(W.Ctx, PerPixelRows[0]));
    const TBitmap Before(W.Layer().Image), MaskBefore(W.Layer().Mask);
    EXPECT_THROW(RunCommand(W.Ctx, PerPixelRows[1]), std::runtime_error);
    EXPECT_EQ(PixelsOf(W.Layer().Image), PixelsOf(Before));
    EXPECT_EQ(PixelsOf(W.Layer().Mask), PixelsOf(MaskBefore));
    EXPECT_EQ(W.UndoList.GetCount(), 1);
    // Counts both runs, the good one and the one that threw.
    EXPECT_EQ(W.Calls["BeginBusy"], W.Calls["EndBusy"]);
    EXPECT_FALSE(RepeatAvailable(W.Ctx));
    // The history before it still undoes.
    UndoStep(W.Ctx);
    // Undo goes back past Before to the original gradient, and redo must then return the negated
    // picture.
    EXPECT_NE(PixelsOf(W.Layer().Image), PixelsOf(Before));
    RedoStep(W.Ctx);
    EXPECT_EQ(PixelsOf(W.Layer().Image), PixelsOf(Before));
  }
}
