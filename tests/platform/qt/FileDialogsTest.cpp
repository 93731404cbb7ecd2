/*
 * Tests the open and save dialogs built over Qt's file dialog: turning classic "description|masks"
 * filter strings into Qt name filters, keeping the filter index in step with the type box, and
 * calling the show, accept and close steps. Execute blocks in an event loop, so a test queues its
 * key presses with a zero timer before calling it.
 */
#include "platform/qt/FileDialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"

namespace {
// Qt's file dialog keeps its state in the user's settings (for the whole suite).
const bool kOwnSettings = (UseOwnUserSettings(), true);
}  // namespace

// Masks split by semicolons end up in one bracketed list separated by spaces, with stray spaces
// trimmed and *.* turned into a plain *. The description stays as it is, even when it already
// holds brackets.
TEST(FileDialogs, ClassicFilterToNameFilters) {
  const struct {
    const char* Classic;
    QStringList Qt;
  } rows[] = {
      {"BMP (*.bmp)|*.bmp", {"BMP (*.bmp) (*.bmp)"}},
      {"JPEG|*.jpg;*.jpeg; *.jpe|Toutes|*.*",
       {"JPEG (*.jpg *.jpeg *.jpe)", "Toutes (*)"}},
      {"Vide||Images|*.png", {"Images (*.png)"}},  // a pair without masks is dropped
      {"Sans masque", {}},
      {"", {}},
      {"Icône|*.ico", {QString::fromUtf8("Icône (*.ico)")}},
  };
  for (const auto& r : rows) EXPECT_EQ(ClassicFilterToNameFilters(r.Classic), r.Qt) << r.Classic;
}

TEST(FileDialogs, FilterIndexFollowsTheTypeBox) {
  TSaveDialogEx dialog;
  dialog.SetFilter("BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg");
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  // The type box shows the classic descriptions only.
  EXPECT_EQ(types->itemText(2), "JPEG (*.jpg;*.jpeg)");
  // The classic index counts from 1 and the combo box from 0, so 3 is row 2.
  dialog.SetFilterIndex(3);
  EXPECT_EQ(dialog.FilterIndex(), 3);
  EXPECT_EQ(types->currentIndex(), 2);
  // Only three filters are set, so 9 is out of range and the index falls back to 1.
  dialog.SetFilterIndex(9);
  EXPECT_EQ(dialog.FilterIndex(), 1);
  dialog.SetFilterIndex(2);
  EXPECT_EQ(dialog.FilterIndex(), 2);
  dialog.SetDefaultExt(".bmp");
  EXPECT_EQ(dialog.defaultSuffix(), "bmp");
}

namespace {
class TCountingDialog : public TOpenDialogEx {
 public:
  int Shows = 0, Oks = 0, Closes = 0;

 protected:
  void DoShow() override { ++Shows; }
  void DoFileOk() override { ++Oks; }
  void DoClose() override { ++Closes; }
};
}  // namespace

TEST(FileDialogs, StepsRunOncePerExecute) {
  TCountingDialog dialog;
  dialog.SetInitialDir(QD_SOURCE_DIR);
  for (int run = 0; run < 2; ++run) {
    QTimer::singleShot(0, [&] {
      dialog.SetFileName(QD_SOURCE_DIR "/README.md");
      QTest::keyClick(dialog.FileNameEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), QD_SOURCE_DIR "/README.md");
  }
  QTimer::singleShot(0, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_FALSE(dialog.Execute());
  // A cancelled run reports no file, although the run before it had picked one.
  EXPECT_EQ(dialog.FileName(), "");
  // Two accepted runs and one cancelled run all show and close, which gives 3, while DoFileOk runs
  // for the accepted two.
  EXPECT_EQ(dialog.Shows, 3);
  EXPECT_EQ(dialog.Oks, 2);
  EXPECT_EQ(dialog.Closes, 3);
}
