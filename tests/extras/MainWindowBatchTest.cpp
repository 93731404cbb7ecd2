// The batch in the real main window: the menu item shows the dialog, a run
// fills the batch's own window, a key asks to stop, failures leave no name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "../support/QtTestSupport.h"
#include "BoxAnswerer.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/batch/AutoForm.h"
#include "extras/batch/MainWindowBatch.h"
#include "filters/commands/FilterCommands.h"
#include "formats/hub/BmpOE2.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"

namespace fs = std::filesystem;

namespace {

// Runs the batch dialog from the main window's menu on small generated pictures and checks the
// report, the files written and the image windows left behind. The fixture makes the folders and
// the window, Source fills the input folder, ShowDialog opens the dialog and sets its folders, and
// Run starts the batch and comes back when it has ended. Whatever has to happen during a run is
// therefore put on a timer beforehand. Pixels are compared as strings of 3 bytes per pixel,
// without row padding.
std::string Bytes(const TBitmap& P) {
  std::string S;
  for (int y = 0; y < P.Height(); ++y) S.append(reinterpret_cast<const char*>(P.ScanLine(y)), size_t(3 * P.Width()));
  return S;
}

// Binary mode keeps the bytes as they are on disk, so two readings can be compared exactly; a file
// that can't be opened reads as an empty string.
std::string FileBytes(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(F)), {});
}

struct MainWindowBatchTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::string Src, Out;
  TBoxAnswerer Boxes;
  // The base set-up runs before root and Env() are used. InstallBatchCommands takes the finished
  // window, and both installs come before WireCommands.
  void SetUp() override {
    TMainFormFixture::SetUp();
    Src = root.path().toStdString() + "/src";
    Out = root.path().toStdString() + "/out";
    fs::create_directories(Src);
    fs::create_directories(Out);
    InstallFilterCommands();
    Main = std::make_unique<TMainForm>(Env());
    InstallBatchCommands(*Main);
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  // Hides a dialog that a test left open before the window is destroyed.
  void TearDown() override {
    if (TAutoForm* D = ExistingBatchDialog()) D->hide();
    Main.reset();
  }
  // The assertion ends this helper, not the test that called it.
  void Source(const std::string& Name, int Seed) {
    std::string N = Src + "/" + Name;
    TBitmap P = layered_test::Gradient(30, 20, Seed);
    TWriteRequest Request;
    Request.SkipErrorMessage = true;
    ASSERT_EQ(SaveImageFile(N, P, Request), 1);
  }
  // Gives null when the menu brought up no dialog, so callers assert on the result before going
  // on. With format index 4 the tests look for .png files in Out.
  TAutoForm* ShowDialog() {
    Main->MenuItem("MenuAutomatisation")->trigger();
    QApplication::processEvents();
    TAutoForm* D = ExistingBatchDialog();
    EXPECT_NE(D, nullptr);
    if (!D) return nullptr;
    EXPECT_TRUE(D->isVisible());
    D->ChooseSourceFolder(Src);
    D->ChooseExportFolder(Out);
    D->CmbFormatExport->setCurrentIndex(4);
    return D;
  }
  // The batch works inside the click and handles events as it goes; it is over when this returns.
  void Run(TAutoForm* D) {
    EXPECT_TRUE(D->ChangePage(TAutoForm::pgActions));
    D->BtnAction->click();
    QApplication::processEvents();
  }
  // The verdict has to be the very last line: a line break after it would make this return an
  // empty string.
  std::string LastLine(TAutoForm* D) {
    const QStringList L = D->MemRapport->toPlainText().split('\n');
    return L.isEmpty() ? "" : L.back().toStdString();
  }
};

}  // namespace

TEST_F(MainWindowBatchTest, TheMenuItemRunsABatchIntoItsOwnWindow) {
  Source("a.png", 1);
  Source("c.png", 3);
  // Text under a .png name can't be decoded: the run has to report this file and still write the
  // other two.
  std::ofstream(Src + "/b.png") << "broken";
  // The user's own picture, activated again while the run goes on.
  CurrentNewImageWindowHost()->NewImageWindow(layered_test::Gradient(16, 16, 9), 1 << 24, 0, "");
  TNewImgForm* Mine = Main->GetActiveImageWindow();
  ASSERT_NE(Mine, nullptr);
  const std::string MineBefore = Bytes(Mine->Image().Layers.GetItem(0).Image);
  TAutoForm* D = ShowDialog();
  ASSERT_NE(D, nullptr);
  // The picture's window stays disabled while the dialog is up and is enabled again once it
  // closes, as the end of the test checks.
  EXPECT_FALSE(Mine->SubWindow()->isEnabled());
  D->ChkDurcir->SetChecked(true);
  bool Activated = false;
  // Queued before Run and fired by the event handling inside the batch. It fires once, so a shot
  // that came before the batch was running would leave Activated false and fail the test.
  QTimer::singleShot(0, [&] {
    if (!D->IsBatchRunning()) return;
    Main->MdiArea()->setActiveSubWindow(Mine->SubWindow());
    Mine->MakeCurrent();
    Activated = true;
  });
  Run(D);
  EXPECT_TRUE(Activated);
  EXPECT_FALSE(D->IsBatchRunning());
  EXPECT_TRUE(D->isVisible());
  EXPECT_EQ(LastLine(D), "Traitement terminé avec des erreurs !");
  ASSERT_FALSE(Boxes.Texts.empty());
  EXPECT_NE(Boxes.Texts[0].find("b.png"), std::string::npos);
  EXPECT_TRUE(fs::exists(Out + "/a.png") && fs::exists(Out + "/c.png"));
  EXPECT_EQ(Main->windowTitle().toStdString(), "Quadrivelle 7");
  // Comparing inside EXPECT_TRUE keeps a failure from printing the 16 * 16 * 3 = 768 pixel bytes.
  EXPECT_TRUE(Bytes(Mine->Image().Layers.GetItem(0).Image) == MineBefore);
  // The batch's window shows the last output under its name.
  TNewImgForm* Batch = FindImageWindow(Out + "/c.png");
  ASSERT_NE(Batch, nullptr);
  EXPECT_NE(Batch, Mine);
  TBitmap Written;
  std::string Name = Out + "/c.png";
  ASSERT_EQ(OpenImageFile(Name, Written), 1);
  EXPECT_TRUE(Bytes(Batch->Image().Layers.GetItem(0).Image) == Bytes(Written));
  SaveScreen(Main.get(), "batch-main-window");
  D->BtnFermer->click();
  QApplication::processEvents();
  EXPECT_TRUE(Mine->SubWindow()->isEnabled());
}

TEST_F(MainWindowBatchTest, AFailureLeavesTheBatchWindowWithoutTheSourceName) {
  Source("a.png", 1);
  const std::string Original = FileBytes(Src + "/a.png");
  TAutoForm* D = ShowDialog();
  ASSERT_NE(D, nullptr);
  // The save fails: the window holds processed pixels loaded from a.png.
  D->ChooseExportFolder(Src + "/missing");
  D->ChkNegatif->SetChecked(true);
  Run(D);
  EXPECT_EQ(LastLine(D), "Traitement terminé avec des erreurs !");
  TNewImgForm* Batch = Main->GetActiveImageWindow();
  ASSERT_NE(Batch, nullptr);
  EXPECT_EQ(Batch->FileName.find(Src), std::string::npos) << Batch->FileName;
  EXPECT_EQ(FindImageWindow(Src + "/a.png"), nullptr);
  // Untitled and modified: Save asks for a name instead of writing over the source.
  EXPECT_TRUE(Batch->Unsaved);
  EXPECT_TRUE(Batch->IsImageModified());
  EXPECT_EQ(FileBytes(Src + "/a.png"), Original);
}

TEST_F(MainWindowBatchTest, AKeyAsksToStopAndTheQuestionTakesItsKeys) {
  for (int K = 0; K < 3; ++K) Source("f" + std::to_string(K) + ".png", K);
  TAutoForm* D = ShowDialog();
  ASSERT_NE(D, nullptr);
  D->ChkFlou->SetChecked(true);
  // One key during the run: the question is answered No with Escape pressed in
  // the box, which must not ask for a stop again.
  Boxes.Answers = {0};
  bool Pressed = false;
  QTimer Presser;
  QObject::connect(&Presser, &QTimer::timeout, [&] {
    if (!D->IsBatchRunning() || Pressed) return;
    // Set before the key is sent, so that a timer tick arriving while the question is handled
    // can't send a second one.
    Pressed = true;
    QTest::keyClick(Main->windowHandle(), Qt::Key_A);
  });
  Presser.start(0);
  Run(D);
  Presser.stop();
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"Voulez-vous annuler le traitement par lots ?"});
  EXPECT_EQ(LastLine(D), "Traitement terminé avec succès !");
  // Answered Yes, the run stops.
  Boxes.Texts.clear();
  Boxes.Answers = {6};
  Pressed = false;
  Presser.start(0);
  // The first run left the dialog on the actions page; going back lets Run switch to it again.
  D->ChangePage(TAutoForm::pgFichiers);
  Run(D);
  Presser.stop();
  EXPECT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(LastLine(D), "Traitement interrompu !");
}
