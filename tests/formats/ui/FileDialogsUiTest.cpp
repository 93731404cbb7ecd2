/*
 * Drives the hub's open, select and save calls through real Qt dialogs and compares the answers
 * with the files and settings involved. Each of those calls blocks until its dialog or message box
 * closes, so a test queues its user steps first, through OnDialog or a polling timer, and makes
 * the hub call afterwards. The steps run inside that call and leave their findings in captured
 * locals. HubDialogSettings is global, so the fixture resets it on both sides of each test.
 */
#include "formats/ui/FileDialogsUi.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DialogTestUtil.h"
#include "QtTestSupport.h"
#include "formats/hub/BmpOE2.h"
#include "formats/ui/MyDlgs.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/qt/Controls.h"
#include "widgets/MyMsgDlg.h"

using namespace dlgtest;

namespace {

const std::string kExifJpg = QD_SHARED_DIR "/corpora/exif/jpg/";

class FileDialogsUiTest : public ::testing::Test {
 protected:
  void SetUp() override { HubDialogSettings = THubDialogSettings(); }
  void TearDown() override { HubDialogSettings = THubDialogSettings(); }
  // Declared before Installed, so it is destroyed after it and the pointer handed over stays
  // valid.
  TFileDialogsUi Ui;
  TScopedLoadSaveUi Installed{&Ui};
};

// Runs the steps on the file dialog the hub opens, from inside its modal loop.
template <class TDialog>
void OnDialog(std::function<void(TDialog&)> steps) {
  // The timer fires once the dialog's event loop runs. By then OnDialog has returned, hence the
  // copy of steps.
  QTimer::singleShot(0, [steps] {
    auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    steps(*dialog);
    // Steps that confirm have hidden the dialog already; otherwise Escape cancels it, so the hub
    // call can return.
    if (dialog->isVisible()) QTest::keyClick(dialog, Qt::Key_Escape);
  });
}

}  // namespace

TEST_F(FileDialogsUiTest, HubOpensThroughThePictureDialog) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  HubDialogSettings.PreviewChecked = true;
  HubDialogSettings.OpenTitle = "Ouvrir une image";
  bool ticked = false;
  std::string title, facts;
  OnDialog<TOpenPictureDialog>([&](TOpenPictureDialog& d) {
    ticked = d.Preview();
    title = StdStr(d.windowTitle());
    ClickFile(d, "Canon_40D.jpg");
    facts = d.Facts();
    // Clicks near the left edge, on the check mark, which turns the initial true into the false
    // expected at the end.
    QTest::mouseClick(d.PreviewCheck, Qt::LeftButton, {}, QPoint(6, d.PreviewCheck->height() / 2));
    SaveScreen(&d, "hub_open_dialog");
    // The typed path differs from the clicked file, so the returned name shows that the typed one
    // wins.
    TypeName(d, kExifJpg + "Nikon_D70.jpg");
    QTest::keyClick(d.FileNameEdit(), Qt::Key_Return);
  });
  std::string name;
  TBitmap picture;
  EXPECT_EQ(OpenImageFile(name, picture, kExifJpg), 1);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(title, "Ouvrir une image");
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(facts.rfind("100x68 pixels\r", 0), 0u);
  EXPECT_EQ(name, kExifJpg + "Nikon_D70.jpg");
  EXPECT_FALSE(picture.Empty());
  // The check box's state goes back to the options.
  EXPECT_FALSE(HubDialogSettings.PreviewChecked);
}

TEST_F(FileDialogsUiTest, CancelledOpenKeepsTheCheckBoxState) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  HubDialogSettings.PreviewChecked = false;
  OnDialog<TOpenPictureDialog>([&](TOpenPictureDialog& d) {
    QTest::mouseClick(d.PreviewCheck, Qt::LeftButton, {}, QPoint(6, d.PreviewCheck->height() / 2));
  });
  std::string name;
  TBitmap picture;
  // The steps leave the dialog open, so OnDialog's Escape cancels it: the answer is 0, yet the
  // ticked box is still stored.
  EXPECT_EQ(OpenImageFile(name, picture, kExifJpg), 0);
  EXPECT_TRUE(HubDialogSettings.PreviewChecked);
}

TEST_F(FileDialogsUiTest, SelectImageFilesAnswersEverySelectedFile) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  OnDialog<TOpenPictureDialog>([&](TOpenPictureDialog& d) {
    ClickFile(d, "Canon_40D.jpg");
    ClickFile(d, "Nikon_D70.jpg", Qt::ControlModifier);
    EXPECT_FALSE(d.PreviewState().Previewed);
    QTest::keyClick(d.FileList(), Qt::Key_Return);
  });
  const auto files = SelectImageFiles(kExifJpg);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 2u);
  EXPECT_NE(std::find(files->begin(), files->end(), kExifJpg + "Canon_40D.jpg"), files->end());
  EXPECT_NE(std::find(files->begin(), files->end(), kExifJpg + "Nikon_D70.jpg"), files->end());
}

TEST_F(FileDialogsUiTest, HubSavesWithTheChosenTypesExtension) {
  const std::string folder = TempFilePath("hub-save/");
  ForceDirectories(folder);
  // A file left by an earlier run could otherwise pass for this run's result.
  DeleteFile(folder + "vacances.jpg");
  int startIndex = 0;
  std::string startName;
  OnDialog<TMySaveDialog>([&](TMySaveDialog& d) {
    startIndex = d.FilterIndex();
    startName = StdStr(d.FileNameEdit()->text());
    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    types->setFocus();
    // Two steps up lead from type 5, PNG, to type 3, JPEG.
    QTest::keyClick(types, Qt::Key_Up);
    QTest::keyClick(types, Qt::Key_Up);
    SaveScreen(&d, "hub_save_dialog");
    d.FileNameEdit()->setFocus();
    QTest::keyClick(d.FileNameEdit(), Qt::Key_Return);
  });
  TBitmap picture(40, 30, pf24bit);
  picture.FillColor(clRed);
  std::string name;
  EXPECT_EQ(SaveImageFile(name, picture, TWriteRequest(), folder + "vacances.png"), 1);
  EXPECT_EQ(startIndex, 5);
  EXPECT_EQ(startName, "vacances.png");
  EXPECT_EQ(name, folder + "vacances.jpg");
  const std::vector<uint8_t> bytes = LoadFileBytes(folder + "vacances.jpg");
  ASSERT_GE(bytes.size(), 3u);
  // FF D8 opens every JPEG, so the content was encoded anew and not just renamed.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
}

TEST_F(FileDialogsUiTest, OpenFailureShowsTheProgramsMessageBox) {
  const std::string bad = TempFilePath("broken.jpg");
  const std::string bytes = "\xFF\xD8\xFF\xE0not a picture";
  SaveFileBytes(bad, bytes.data(), bytes.size());
  std::string shown;
  QTimer poll;
  // The box appears at some point during the blocking call, so the timer looks for it every 10 ms;
  // clicking OK lets the call go on.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (TMsgDlgForm* box = CurrentMessageBox(); box && box->isVisible()) {
      shown = box->LblMsg->Caption();
      box->BtnOk->Click();
    }
  });
  poll.start(10);
  std::string name = bad;
  TBitmap picture;
  // -1 means failure, as against 0 for a cancel and 1 for success.
  EXPECT_EQ(OpenImageFile(name, picture), -1);
  EXPECT_EQ(shown, "Impossible d'ouvrir l'image dans le fichier \"" + bad + "\" !");
}
