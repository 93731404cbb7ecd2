// Layer > "Dupliquer" from the main window's item: the copy, its name, the
// layer tool and the one undo step that takes it back.
#include "tools/LayerMenu.h"
#include "shell/ActiveEditContext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "ToolFixtures.h"
#include "document/UndoRoad.h"
#include "shell/MainForm.h"

using namespace tools_test;

namespace {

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
  D.Layers.GetItem(0).Image.SetPixel(3, 4, clBlue);
  F.Palette->UpdateToolAvailability();
  F.Palette->SelectTool(ToolSelection);

  Dupliquer()->trigger();
  ASSERT_EQ(D.Layers.GetCount(), 2);
  EXPECT_EQ(D.ActiveIndex, 1);
  EXPECT_EQ(D.Layers.GetItem(1).Name, "#1");
  EXPECT_TRUE(SameBytes(D.Layers.GetItem(1).Image, D.Layers.GetItem(0).Image));
  EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(3, 4), clBlue);
  EXPECT_EQ(F.Palette->DownButton(), F.Palette->BtnLayer);
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetItem(0)->Name, "Dupliquer");
  EXPECT_EQ(W.UndoList().GetItem(0)->GetParam(uvKind), 17);

  // A second copy takes the next number, from the copy that is active now.
  Dupliquer()->trigger();
  ASSERT_EQ(D.Layers.GetCount(), 3);
  EXPECT_EQ(D.Layers.GetItem(2).Name, "#2");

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
  TToolFixture F;
  F.Palette->SelectTool(ToolSelection);
  Dupliquer()->trigger();
  EXPECT_EQ(F.Palette->DownButton(), F.Palette->BtnSel);
}
