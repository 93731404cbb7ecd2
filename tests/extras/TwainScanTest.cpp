// Scanning in the real main window, through a fake scanner: the File menu's
// "Importation Twain" items, the batch dialog, the pictures as new windows or
// saved files, the resolution, the source kept in the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <ctime>
#include <fstream>

#include "../shell/MainFormFixture.h"
#include "../shell/StartFolders.h"
#include "../support/QtTestSupport.h"
#include "FakeScanner.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/scan/ScanLotForm.h"
#include "extras/scan/TwainScan.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "widgets/LangEntries.h"

namespace {

// The first two bytes depend on Index alone and tell the pictures apart; the third changes with X
// and Y, so a shifted or flipped picture is noticed too. Values past a byte wrap: Index 40 gives
// 360, stored as 104.
TBitmap Solid(int Index, int W = 12, int H = 8) {
  TBitmap B(W, H, pf24bit);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uint8_t* P = B.ScanLine(Y) + X * 3;
      P[0] = uint8_t(Index * 9);
      P[1] = uint8_t(255 - Index * 7);
      P[2] = uint8_t(X * 20 + Y);
    }
  return B;
}

// Compares only the Width * 3 bytes of pixels in each row, not the padding after them. The depth
// is not checked, so both bitmaps must be 24-bit.
bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    if (std::memcmp(A.ScanLine(Y), B.ScanLine(Y), size_t(A.Width()) * 3) != 0) return false;
  return true;
}

// Runs Act once the batch dialog shows.
void OnBatchDialog(std::function<void(TScanLotForm&)> Act) {
  // The modal dialog blocks the code that opens it, so this has to be armed before the menu item
  // is triggered; the timer then fires inside the dialog's own event loop and looks every 5 ms.
  auto* Timer = new QTimer(qApp);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
    auto* F = qobject_cast<TScanLotForm*>(QApplication::activeModalWidget());
    if (!F || !F->isVisible()) return;
    // Stopped before Act runs, because Act may process events itself and a further tick would call
    // it a second time.
    Timer->stop();
    Timer->deleteLater();
    Act(*F);
  });
  Timer->start(5);
}

struct TwainScanTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  TFakeScanner Fake;
  std::unique_ptr<TScopedScanner> Scanner;
  std::unique_ptr<TBoxAnswer> Boxes;
  // The status bar's text, noted each time the scanner is enabled; its size therefore also counts
  // the enablings.
  std::vector<std::string> StatusWhileEnabled;

  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env());
    // Installed before WireCommands, which connects the window's items to the commands.
    InstallScanCommands(*Main);
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    Boxes = std::make_unique<TBoxAnswer>(mrNo);
    Scanner = std::make_unique<TScopedScanner>(&Fake);
    Fake.WhileEnabled = [this] {
      StatusWhileEnabled.push_back(StdStr(Main->StatusPanel(0)->text()));
      // No hourglass while the source's own interface is up.
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    };
  }
  void TearDown() override {
    // The component goes first, while the fake scanner it works with is still installed; the
    // window goes last, after everything that may still refer to it.
    InternalTwain().FreeComponent();
    Scanner.reset();
    Boxes.reset();
    Main.reset();
  }
  // Goes through the real action, so a disabled item would do nothing. The events are processed
  // afterwards to let queued work finish before the test looks.
  void Run(const char* Item) {
    QAction* A = Main->MenuItem(Item);
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
    QApplication::processEvents();
  }
  // The batch dialog answered: automatic saving into Folder as the JPEG row, or a new window each time.
  void Batch(bool Auto, const std::string& Folder = "", const std::string& Prefix = "SCAN") {
    // Armed before Run, which does not return until the dialog is closed. The strings are captured
    // by copy because the timer calls back later.
    OnBatchDialog([=](TScanLotForm& F) {
      (Auto ? F.RBAuto : F.RBNew)->setChecked(true);
      F.EdiDir->SetText(Folder);
      F.EdiSequence->SetText(Prefix);
      for (int I = 0; I < GetSaveFormatCount(); ++I)
        if (GetSaveFormatText(I, 2) == ".jpg") F.CBFormat->SetItemIndex(I);
      F.BOk->Click();
    });
    Run("MenuTwainLot");
  }
  size_t Windows() const { return ImageWindows().size(); }
  // The lowest layer, which holds the scanned picture in a new document.
  const TBitmap& Background(TNewImgForm* W) const { return W->Image().Layers.GetItem(0).Image; }
  // Bare names in alphabetical order, without the folder.
  std::vector<std::string> Files(const QString& Folder) const {
    std::vector<std::string> Out;
    for (const QString& F : QDir(Folder).entryList(QDir::Files, QDir::Name)) Out.push_back(F.toStdString());
    return Out;
  }
};

}  // namespace

// The recorded calls fix the order: the manager is opened before the source, the memory transfer
// is set up before the source is enabled, and manager and library are released at the end. The
// busy text shows only in between.
TEST_F(TwainScanTest, AcquiringOnePictureOpensItBusyWithTheTwainText) {
  Fake.Pictures = {Solid(1)};
  Run("MenuTwainNumeriser");
  EXPECT_EQ(StatusWhileEnabled, (std::vector<std::string>{"Twain..."}));
  EXPECT_EQ(StdStr(Main->StatusPanel(0)->text()), UiTextTable.GetTrStaReady);
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"load", "open manager", "open fake:0", "memory", "enable",
                                                  "close manager", "unload"}));
  // A single acquisition asks the source to close after its picture; a batch does not.
  EXPECT_TRUE(Fake.CloseAfter);
  EXPECT_TRUE(Fake.TypesSet.empty());
  ASSERT_EQ(Windows(), 1u);
  TNewImgForm* W = Main->GetActiveImageWindow();
  EXPECT_TRUE(SamePixels(Background(W), Solid(1)));
  // Untitled, and counted as modified.
  EXPECT_EQ(W->FileName.rfind("Sans titre ", 0), 0u) << W->FileName;
  EXPECT_TRUE(W->IsImageModified());
  EXPECT_DOUBLE_EQ(W->Image().ResolutionX, 300);
  EXPECT_TRUE(Boxes->Texts.empty());
  // The button and the window area's pop-up item run the same command.
  for (const char* Other : {"BtnTwain", "PopFormTwain"}) {
    QAction* A = Main->findChild<QAction*>(Other);
    ASSERT_NE(A, nullptr) << Other;
    A->trigger();
    QApplication::processEvents();
  }
  EXPECT_EQ(Windows(), 3u);
}

TEST_F(TwainScanTest, TheItemsAndTheButtonAreOfferedWithTheirRows) {
  for (const char* N : {"MenuTwainSource", "MenuTwainNumeriser", "MenuTwainLot"}) {
    QAction* A = Main->MenuItem(N);
    ASSERT_NE(A, nullptr) << N;
    // Called by hand because the menu is not really opened here; the enabled state is checked as
    // it stands after that call.
    Main->MenuOpening(qobject_cast<QMenu*>(A->parent()));
    EXPECT_TRUE(A->isEnabled()) << N;
  }
  EXPECT_TRUE(Main->findChild<QAction*>("BtnTwain")->isEnabled());
}

// If the library does not load, nothing was opened and nothing is released. If it loads but offers
// no source, the manager is closed and the library unloaded again. Neither case shows a box or
// opens a window.
TEST_F(TwainScanTest, TheAcquisitionStopsWhereTheSourceManagerFails) {
  struct TCase {
    const char* Name;
    bool Loads;
    std::vector<std::string> Sources;
    std::vector<std::string> Calls;
  };
  const std::vector<TCase> Cases = {
      {"no source manager", false, {"fake:0"}, {"load"}},
      {"no source", true, {}, {"load", "open manager", "close manager", "unload"}},
  };
  for (const TCase& C : Cases) {
    // Drops the component left by the previous case so that loading is tried afresh. The calls are
    // cleared after it, as freeing may record some of its own.
    InternalTwain().FreeComponent();
    Fake.Calls.clear();
    Fake.Loads = C.Loads;
    Fake.Sources = C.Sources;
    Fake.Pictures = {Solid(1)};
    TwainAcquire();
    EXPECT_EQ(Fake.Calls, C.Calls) << C.Name;
    EXPECT_EQ(Windows(), 0u) << C.Name;
    EXPECT_TRUE(Boxes->Texts.empty()) << C.Name;
  }
}

// Types up to the palette one are taken as the source offers them, with nothing set. For those
// above it, 4 and CMYK here, the source is asked once for RGB.
TEST_F(TwainScanTest, PixelTypesAbovePaletteAreSwitchedToRgb) {
  const std::vector<std::pair<int, std::vector<int>>> Cases = {
      {ptBlackWhite, {}}, {ptGray, {}}, {ptRGB, {}}, {ptPalette, {}}, {4, {ptRGB}}, {ptCMYK, {ptRGB}}};
  for (const auto& [Type, Set] : Cases) {
    Fake.Type = Type;
    Fake.TypesSet.clear();
    TwainAcquire();
    EXPECT_EQ(Fake.TypesSet, Set) << Type;
  }
}

// Anything under 10 dots per inch is taken as unusable and becomes 72: 9.5 gives 72, while 10
// stays 10. Values per centimetre are multiplied by 2.54, so 100 gives 254 and 3, being 7.62,
// gives 72.
TEST_F(TwainScanTest, ResolutionInDotsPerInch) {
  struct TCase {
    double Value;
    int Unit;
    double Dpi;
  };
  for (const TCase& C : std::vector<TCase>{{0, unInches, 72},
                                           {9.5, unInches, 72},
                                           {10, unInches, 10},
                                           {150.5, unInches, 150.5},
                                           {100, unCentimetres, 254},
                                           {3, unCentimetres, 72}})
    EXPECT_DOUBLE_EQ(ScanResolutionDpi(ToScanFix32(C.Value), C.Unit), C.Dpi) << C.Value << " " << C.Unit;
  // Through an acquisition: the new document takes it.
  for (const TCase& C : std::vector<TCase>{{0, unInches, 72}, {100, unCentimetres, 254}}) {
    Fake.Dpi = ToScanFix32(C.Value);
    Fake.Unit = C.Unit;
    Fake.Pictures = {Solid(2)};
    TwainAcquire();
    // The new window is the active one after each acquisition, so this reads the document just
    // made.
    EXPECT_DOUBLE_EQ(Main->GetActiveImageWindow()->Image().ResolutionX, C.Dpi);
    EXPECT_DOUBLE_EQ(Main->GetActiveImageWindow()->Image().ResolutionY, C.Dpi);
  }
}

// The scanner hands over both pictures; the second is dropped, and one box tells the user that
// only the first was kept.
TEST_F(TwainScanTest, ASingleAcquisitionKeepsTheFirstOfTwoPictures) {
  Fake.Pictures = {Solid(1), Solid(2)};
  TwainAcquire();
  EXPECT_EQ(Fake.Sent, 2);
  ASSERT_EQ(Windows(), 1u);
  EXPECT_TRUE(SamePixels(Background(Main->GetActiveImageWindow()), Solid(1)));
  ASSERT_EQ(Boxes->Texts.size(), 1u);
  EXPECT_NE(Boxes->Texts[0].find("Seule la première image a été récupérée !"), std::string::npos);
}

TEST_F(TwainScanTest, ABatchOfNewWindowsOpensTwentyAndRefusesTheRest) {
  for (int I = 0; I < 25; ++I) Fake.Pictures.push_back(Solid(I));
  // The fake goes on sending after it is told to stop, so the pictures past the limit really
  // arrive: 25 sent less 20 opened leaves 5 refusals, each with its own box.
  Fake.IgnoreCancel = true;
  Batch(false);
  EXPECT_FALSE(Fake.CloseAfter);
  EXPECT_EQ(StatusWhileEnabled, (std::vector<std::string>{"Twain..."}));
  EXPECT_EQ(Windows(), size_t(TwainMaxNewImages));
  ASSERT_EQ(Boxes->Texts.size(), 5u);
  for (const std::string& T : Boxes->Texts)
    EXPECT_NE(T.find("Le nombre maximum d'images est atteint"), std::string::npos);
  // The twentieth window holds the twentieth picture, so the first ones were kept, in order.
  EXPECT_TRUE(SamePixels(Background(ImageWindows()[19]), Solid(19)));
}

TEST_F(TwainScanTest, AnAutoSavedJpegBatchWritesEveryPictureAndKeepsOneWindow) {
  const QString Out = root.path() + "/scans";
  QDir().mkpath(Out);
  // The widths go round 12, 13 and 14, so the single window must also take pictures of another
  // size than the one before. The count exceeds the limit on new windows, which does not apply
  // here.
  for (int I = 0; I < 25; ++I) Fake.Pictures.push_back(Solid(I, 12 + I % 3, 8));
  bool Grabbed = false;
  // Armed before the one in Batch and leaves the dialog open, so the grab is made first and the
  // second callback then answers. In the other order the dialog would be gone and Grabbed would
  // stay false.
  OnBatchDialog([&](TScanLotForm& F) {
    SaveScreen(&F, "ScanLotForm");
    Grabbed = true;
  });
  Batch(true, Out.toStdString(), "SCAN");
  EXPECT_TRUE(Grabbed);
  const std::vector<std::string> Written = Files(Out);
  ASSERT_EQ(Written.size(), 25u);
  // Prefix, date, time and milliseconds, then a number only where two pictures fell into the same
  // millisecond.
  const QRegularExpression Name("^SCAN_\\d{8}_\\d{6}_\\d{3}(_\\d+)?\\.jpg$");
  for (const std::string& F : Written) {
    EXPECT_TRUE(Name.match(QString::fromStdString(F)).hasMatch()) << F;
    EXPECT_FALSE(QImage(Out + "/" + QString::fromStdString(F)).isNull()) << F;
  }
  ASSERT_EQ(Windows(), 1u);
  TNewImgForm* W = ImageWindows()[0];
  // Exact equality, which JPEG would not give: the window keeps the scanned pixels and does not
  // read the saved file back. Picture 24 is 12 wide, since 24 % 3 is 0.
  EXPECT_TRUE(SamePixels(Background(W), Solid(24, 12 + 24 % 3, 8)));
  // The window is named after the file its last picture went to.
  EXPECT_EQ(ExtractFilePath(W->FileName), IncludeTrailingPathDelimiter(Out.toStdString()));
  EXPECT_TRUE(FileExists(W->FileName));
  EXPECT_EQ(StdStr(W->SubWindow()->windowTitle()), ExtractFileName(W->FileName));
  EXPECT_TRUE(Boxes->Texts.empty());
}

// The batch remembers its own window instead of asking for the active one. The other document is
// brought to the front before the second and third pictures, and must keep its pixels and its
// untitled name.
TEST_F(TwainScanTest, ActivatingAnotherWindowDuringABatchLeavesItUntouched) {
  const QString Out = root.path() + "/scans";
  QDir().mkpath(Out);
  CurrentNewImageWindowHost()->NewImageWindow(Solid(40, 20, 20), 1 << 24, 0, "");
  TNewImgForm* Other = Main->GetActiveImageWindow();
  Fake.Pictures = {Solid(1), Solid(2), Solid(3)};
  Fake.BeforePicture = [&](int I) {
    // The first picture is let through unchanged, because the batch has no window of its own
    // before it.
    if (I > 0) Other->ActivateChild();
  };
  Batch(true, Out.toStdString());
  ASSERT_EQ(Windows(), 2u);
  EXPECT_TRUE(SamePixels(Background(Other), Solid(40, 20, 20)));
  EXPECT_EQ(Other->FileName.rfind("Sans titre ", 0), 0u) << Other->FileName;
  EXPECT_TRUE(SamePixels(Background(ImageWindows()[1]), Solid(3)));
  EXPECT_EQ(Files(Out).size(), 3u);
}

TEST_F(TwainScanTest, ABatchWhoseWindowWasClosedOpensANewOne) {
  const QString Out = root.path() + "/scans";
  QDir().mkpath(Out);
  Fake.Pictures = {Solid(1), Solid(2)};
  Fake.BeforePicture = [&](int I) {
    // Closed between the two pictures, with the events processed so that the window is really gone
    // when the second arrives. Both files are still written, and the new window holds only the
    // second picture.
    if (I == 1) {
      ImageWindows()[0]->SubWindow()->close();
      QApplication::processEvents();
    }
  };
  Batch(true, Out.toStdString());
  ASSERT_EQ(Windows(), 1u);
  EXPECT_TRUE(SamePixels(Background(ImageWindows()[0]), Solid(2)));
  EXPECT_EQ(Files(Out).size(), 2u);
}

TEST_F(TwainScanTest, CancellingTheBatchDialogStartsNothing) {
  Fake.Pictures = {Solid(1)};
  OnBatchDialog([](TScanLotForm& F) { F.BAnnuler->Click(); });
  Run("MenuTwainLot");
  // Not even the library is loaded: the dialog is answered before the scanner is touched.
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_EQ(Windows(), 0u);
}

// With new windows chosen, the folder, prefix and extension all answer empty, although the fields
// keep their contents. An empty folder thus tells the two ways of the batch apart.
TEST_F(TwainScanTest, TheBatchDialogAnswersOnlyForAutomaticSaving) {
  TScanLotForm& F = ScanLotForm();
  EXPECT_EQ(StdStr(F.windowTitle()), "Acquisition par lot");
  EXPECT_TRUE(F.RBAuto->Checked());
  EXPECT_TRUE(F.EdiDir->isReadOnly());
  EXPECT_EQ(F.EdiDir->Text(), Main->MainSettings().SaveDir);
  EXPECT_EQ(F.GetSequence(), "TWAIN");
  const int Row = Main->MainSettings().DefaultFormat;
  // A negative default format means that none is set, and the first row is taken.
  EXPECT_EQ(F.CBFormat->ItemIndex(), Row >= 0 ? Row : 0);
  EXPECT_EQ(F.GetExtension(), GetSaveFormatText(F.CBFormat->ItemIndex(), 2));
  EXPECT_EQ(F.GetFolder(), F.EdiDir->Text());
  F.RBNew->setChecked(true);
  EXPECT_EQ(F.GetFolder(), "");
  EXPECT_EQ(F.GetSequence(), "");
  EXPECT_EQ(F.GetExtension(), "");
  // Kept for the rest of the run.
  EXPECT_EQ(&ScanLotForm(), &F);
}

TEST_F(TwainScanTest, TheChosenSourceIsKeptInTheSettingsFile) {
  Fake.Choice = "fake:1";
  Run("MenuTwainSource");
  // Choosing a source does not enable it, so the callback that notes the status did not run.
  EXPECT_EQ(StatusWhileEnabled.size(), 0u);
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"load", "open manager", "select", "close manager", "unload"}));
  // The selection leaves no component behind; the choice survives only in the settings file.
  EXPECT_EQ(InternalTwain().Component(), nullptr);
  EXPECT_EQ(TIniFile(ini).ReadString("Twain", "Source", ""), "fake:1");
  // The next acquisition, with a fresh scanner, opens it.
  TFakeScanner Next;
  TScopedScanner Use(&Next);
  Next.Pictures = {Solid(1)};
  TwainAcquire();
  // Next was given no choice of its own, so this name can only have come from the settings file.
  EXPECT_EQ(Next.Opened, "fake:1");
  InternalTwain().FreeComponent();
  // Cancelling the selection keeps the stored one.
  Fake.Choice.clear();
  TwainSelectSource();
  EXPECT_EQ(TIniFile(ini).ReadString("Twain", "Source", ""), "fake:1");
}

TEST_F(TwainScanTest, ATransferErrorShowsTheStatus) {
  TwainAcquireError(9, 1);
  ASSERT_EQ(Boxes->Texts.size(), 1u);
  EXPECT_EQ(Boxes->Texts[0], "Erreur: 9/1");
}

TEST(TwainBatchFileName, StampsAndNeverReplacesAFile) {
  QTemporaryDir Dir;
  const std::string Folder = Dir.path().toStdString();
  // tm counts years from 1900 and months from 0, so month 2 appears as 03 in the name. With
  // tm_isdst at -1 mktime itself finds out about summer time, and as the name is in local time too
  // the test holds in any time zone.
  tm Local{};
  Local.tm_year = 2012 - 1900;
  Local.tm_mon = 2;
  Local.tm_mday = 5;
  Local.tm_hour = 14;
  Local.tm_min = 7;
  Local.tm_sec = 9;
  Local.tm_isdst = -1;
  const auto When = std::chrono::system_clock::from_time_t(mktime(&Local)) + std::chrono::milliseconds(42);
  const std::string First = TwainBatchFileName(Folder, "TWAIN", ".jpg", When);
  EXPECT_EQ(First, Folder + "/TWAIN_20120305_140709_042.jpg");
  // Two pictures in the same millisecond: the second name is another file.
  std::ofstream(First).put('x');
  const std::string Second = TwainBatchFileName(Folder, "TWAIN", ".jpg", When);
  EXPECT_EQ(Second, Folder + "/TWAIN_20120305_140709_042_2.jpg");
  std::ofstream(Second).put('x');
  EXPECT_EQ(TwainBatchFileName(Folder, "TWAIN", ".jpg", When), Folder + "/TWAIN_20120305_140709_042_3.jpg");
  // A prefix cannot reach another folder.
  EXPECT_EQ(TwainBatchFileName(Folder + "/", "../up/x", ".png", When),
            Folder + "/.._up_x_20120305_140709_042.png");
}
