// Layer > "Dupliquer" from the main window's item: the copy, its name, the
// layer tool and the one undo step that takes it back.
#include "tools/LayerMenu.h"
#include "shell/ActiveEditContext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <functional>
#include <memory>
#include <set>

#include "../shell/MainFormFixture.h"
#include "ToolFixtures.h"
#include "document/Commands.h"
#include "document/LayerNavigator.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "shell/MainForm.h"

using namespace tools_test;

namespace {

// Runs the layer menu's commands in two ways: through the real menu item, with an image window and
// a tool palette, and through the command table alone, on documents built in memory. The fixture
// installs the layer commands before it builds the main window and wires them, so that the item
// already has its command when a test triggers it. The window tests compare layers, palette button
// and undo list after each trigger. The table test asks which rows are available for a given stack
// and active layer.
struct LayerMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallLayerCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
  }
  void TearDown() override { Main.reset(); }
  QAction* Dupliquer() const { return Main->MenuItem("MenuCalqueDupliquer"); }
};

}  // namespace

TEST_F(LayerMenuTest, DupliquerCopiesTheActiveLayerAboveItInOneUndoStep) {
  ASSERT_TRUE(TMainForm::HasCommand(Dupliquer()));
  // The image window's hosts come after the main window's, so they answer.
  TToolFixture F;
  auto Doc = Picture(40, 30, clRed);
  TNewImgForm& W = *F.Open(*Doc);
  TMyImageLayered& D = W.Image();
  // One blue pixel on the red picture marks the content, so a copy that was merely filled with red
  // would fail below.
  D.Layers.GetItem(0).Image.SetPixel(3, 4, clBlue);
  F.Palette->UpdateToolAvailability();
  // Starts from another tool, so that the layer button found down afterwards proves the command
  // switched it.
  F.Palette->SelectTool(ToolSelection);

  Dupliquer()->trigger();
  ASSERT_EQ(D.Layers.GetCount(), 2);
  EXPECT_EQ(D.ActiveIndex, 1);
  EXPECT_EQ(D.Layers.GetItem(1).Name, "#1");
  EXPECT_TRUE(SameBytes(D.Layers.GetItem(1).Image, D.Layers.GetItem(0).Image));
  EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(3, 4), clBlue);
  EXPECT_EQ(F.Palette->DownButton(), F.Palette->BtnLayer);
  // Adding the layer, naming it and changing the tool must leave a single undo item.
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetItem(0)->Name, "Dupliquer");
  EXPECT_EQ(W.UndoList().GetItem(0)->GetParam(uvKind), ukCreateLayer);

  // A second copy takes the next number, from the copy that is active now.
  Dupliquer()->trigger();
  ASSERT_EQ(D.Layers.GetCount(), 3);
  EXPECT_EQ(D.Layers.GetItem(2).Name, "#2");

  // Two copies made two steps, so two undos bring the count from 3 back to 1.
  UndoStep(*ActiveEditContext());
  UndoStep(*ActiveEditContext());
  ASSERT_EQ(D.Layers.GetCount(), 1);
  EXPECT_EQ(D.Layers.GetItem(0).Image.GetPixel(3, 4), clBlue);
  RedoStep(*ActiveEditContext());
  ASSERT_EQ(D.Layers.GetCount(), 2);
  EXPECT_EQ(D.Layers.GetItem(1).Name, "#1");
  EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(3, 4), clBlue);
}

TEST_F(LayerMenuTest, DupliquerWithoutAPictureDoesNothing) {
  // No picture is opened here, so the trigger must leave even the selected tool alone.
  TToolFixture F;
  F.Palette->SelectTool(ToolSelection);
  Dupliquer()->trigger();
  EXPECT_EQ(F.Palette->DownButton(), F.Palette->BtnSel);
}

// The rows' rules on a context alone, no window: each item's answer for the
// active layer of a few stacks.
TEST(LayerRowRules, EachItemAnswersForTheActiveLayer) {
  // A plain TEST has no fixture, so it installs the rows that FindCommand looks up.
  InstallLayerCommands();
  // Make adds layers above the background "#0", Active is the index chosen afterwards, and On is
  // the exact set of items expected to be available.
  struct TStack {
    const char* Name;
    std::function<void(TMyImageLayered&)> Make;
    int Active;
    std::set<std::string> On;
  };
  auto Picture = [](TMyImageLayered& D, TColor C) {
    // The name uses the count before the addition: with only "#0" present the new layer is "#1".
    const int I = D.AddBitmapLayer(imgwin_test::Solid(10, 8, C), nullptr, "#" + std::to_string(D.Layers.GetCount()),
                                   100, TPoint(2, 2));
    D.Layers.GetItem(I).EnsureMask(false);
  };
  const char* const Items[] = {"MenuCalqueSupprimer", "MenuCalqueRenommer",   "MenuCalqueSymHoriz",
                               "MenuCalqueCentre1",   "MenuCalqueOrdre1",     "MenuCalqueOrdre4",
                               "MenuCalqueCropTrans", "MenuCalqueFusionPrev", "MenuCalqueFusionAllVisible",
                               "MenuCalqueFusionAll", "MenuCalqueDupliquer",  "PopCalqueVisible"};
  const TStack Stacks[] = {
      {"background", [](TMyImageLayered&) {}, 0, {"MenuCalqueDupliquer", "PopCalqueVisible"}},
      {"four layers, the second", [&](TMyImageLayered& D) { for (TColor C : {clRed, clLime, clBlue}) Picture(D, C); },
       1,
       {"MenuCalqueSupprimer", "MenuCalqueRenommer", "MenuCalqueSymHoriz", "MenuCalqueCentre1", "MenuCalqueOrdre1",
        "MenuCalqueCropTrans", "MenuCalqueFusionPrev", "MenuCalqueFusionAll", "MenuCalqueDupliquer",
        "PopCalqueVisible"}},
      {"four layers, the top one, the one below hidden",
       [&](TMyImageLayered& D) {
         for (TColor C : {clRed, clLime, clBlue}) Picture(D, C);
         // Index 2 lies directly below the active layer 3. Hiding it takes away
         // MenuCalqueFusionPrev and brings in MenuCalqueFusionAllVisible.
         D.Layers.GetItem(2).Visible = false;
       },
       3,
       {"MenuCalqueSupprimer", "MenuCalqueRenommer", "MenuCalqueSymHoriz", "MenuCalqueCentre1", "MenuCalqueOrdre4",
        "MenuCalqueCropTrans", "MenuCalqueFusionAllVisible", "MenuCalqueFusionAll", "MenuCalqueDupliquer",
        "PopCalqueVisible"}},
      {"a locked layer",
       [&](TMyImageLayered& D) {
         Picture(D, clRed);
         D.Layers.GetItem(1).Locked = true;
       },
       1, {"MenuCalqueRenommer", "MenuCalqueFusionAll", "MenuCalqueDupliquer", "PopCalqueVisible"}},
      {"a keyed background",
       [&](TMyImageLayered& D) {
         Picture(D, clRed);
         // Only layer 0 changes while layer 1 is active, yet MenuCalqueDupliquer drops out: a row
         // may depend on more than the active layer.
         D.Layers.GetItem(0).Image.SetTransparent(true);
       },
       1,
       {"MenuCalqueSupprimer", "MenuCalqueRenommer", "MenuCalqueSymHoriz", "MenuCalqueCentre1",
        "MenuCalqueCropTrans", "MenuCalqueFusionPrev", "MenuCalqueFusionAll", "PopCalqueVisible"}},
  };
  for (const TStack& S : Stacks) {
    SCOPED_TRACE(S.Name);
    TMyImageLayered Doc;
    Doc.NewFromBitmap(imgwin_test::Solid(30, 20, clWhite), nullptr, "#0");
    Doc.ColorCount = 1 << 24;
    S.Make(Doc);
    // Must follow Make, since index 3 exists only once the three layers are added.
    Doc.SetActiveIndex(S.Active);
    TLayerNavigator Navigator(Doc);
    TUndoList History(10);
    TEditContext Ctx(Navigator, History);
    std::set<std::string> On;
    for (const char* Name : Items) {
      const TCommand* Row = FindCommand(Name);
      ASSERT_NE(Row, nullptr) << Name;
      if (CommandAvailable(*Row, Ctx)) On.insert(Name);
    }
    // Comparing whole sets catches an item wrongly available as well as one missing.
    EXPECT_EQ(On, S.On);
  }
}
