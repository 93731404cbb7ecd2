// Scanning from SANE's "test" device, made available by a private
// SANE_CONFIG_DIR: each mode's picture is compared with what scanimage gives
// with the same options, and the feeder is scanned as an auto-saved batch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

#include "../shell/MainFormFixture.h"
#include "../shell/StartFolders.h"
#include "../support/QtTestSupport.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "extras/scan/ScanLotForm.h"
#include "extras/scan/TwainScan.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "platform/qt/scan/ScanSourceForm.h"
#include "platform/qt/scan/Scanner.h"

// The test device's library stays loaded after SANE lets it go, so that the
// memory it never frees is still its own when the leak checker looks, and is
// left out of the leaks (the device's, not the program's).
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// Options every case starts from (a small colour pattern, one device), each
// named: the device keeps the last value read for a name left out.
const std::string BaseOptions =
    "number_of_devices 1\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\nresolution 50\n"
    "read-delay false\nread-status-code \"Default\"\nread-limit false\nppl-loss 0\n"
    "test-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\nbr_x 20.0\nbr_y 15.0\n";


void KeepTestBackendLoaded() {
  static void* Handle = dlopen(QD_SANE_BACKENDS "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
  (void)Handle;
}

// The device's configuration in a folder of its own; the machine's is never
// read. SANE looks its folder up once per process, so every test shares one
// folder and rewrites the options in it.
struct TSaneConfig {
  static QTemporaryDir& Dir() {
    static QTemporaryDir D;
    return D;
  }
  static std::string File(const char* Name) { return Dir().path().toStdString() + "/" + Name; }
  explicit TSaneConfig(const std::string& Options) {
    KeepTestBackendLoaded();
    std::ofstream(File("dll.conf")) << "test\n";
    std::ofstream(File("test.conf")) << BaseOptions << Options;
    setenv("SANE_CONFIG_DIR", Dir().path().toLocal8Bit().constData(), 1);
  }
};

struct TPnm {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // 8 bits a sample, as the program keeps them
};

// A PNM picture as scanimage writes it (P4, P5 or P6; 16-bit samples big-endian).
bool ReadPnm(const QByteArray& Data, TPnm& Out) {
  size_t At = 0;
  auto Token = [&]() {
    std::string T;
    while (At < size_t(Data.size())) {
      const char C = Data[qsizetype(At)];
      if (C == '#') {
        while (At < size_t(Data.size()) && Data[qsizetype(At)] != '\n') ++At;
      } else if (std::isspace(static_cast<unsigned char>(C))) {
        if (!T.empty()) break;
        ++At;
      } else {
        T += C;
        ++At;
      }
    }
    return T;
  };
  const std::string Magic = Token();
  Out.Width = std::atoi(Token().c_str());
  Out.Height = std::atoi(Token().c_str());
  const int Max = Magic == "P4" ? 1 : std::atoi(Token().c_str());
  ++At;  // the single blank before the samples
  const uint8_t* P = reinterpret_cast<const uint8_t*>(Data.constData()) + At;
  const size_t Left = size_t(Data.size()) - At;
  const int Channels = Magic == "P6" ? 3 : 1;
  const int Bytes = Max > 255 ? 2 : 1;
  Out.Rgb.assign(size_t(Out.Width) * size_t(Out.Height) * 3, 0);
  if (Magic == "P4") {
    const size_t Row = size_t(Out.Width + 7) / 8;
    if (Left < Row * size_t(Out.Height)) return false;
    for (int Y = 0; Y < Out.Height; ++Y)
      for (int X = 0; X < Out.Width; ++X) {
        const bool Black = (P[size_t(Y) * Row + size_t(X / 8)] >> (7 - X % 8)) & 1;
        for (int C = 0; C < 3; ++C) Out.Rgb[(size_t(Y) * size_t(Out.Width) + size_t(X)) * 3 + size_t(C)] = Black ? 0 : 255;
      }
    return true;
  }
  if (Magic != "P5" && Magic != "P6") return false;
  if (Left < size_t(Out.Width) * size_t(Out.Height) * size_t(Channels * Bytes)) return false;
  for (size_t I = 0; I < size_t(Out.Width) * size_t(Out.Height); ++I)
    for (int C = 0; C < 3; ++C) Out.Rgb[I * 3 + size_t(C)] = P[(I * size_t(Channels) + size_t(Channels == 3 ? C : 0)) * size_t(Bytes)];
  return true;
}

// scanimage's picture from the configured device; empty with a failure when the tool is missing.
QByteArray ScanImage() {
  if (QStandardPaths::findExecutable("scanimage").isEmpty()) {
    ADD_FAILURE() << "scanimage is missing: install sane-utils (scripts/install-deps)";
    return {};
  }
  QProcess P;
  P.start("scanimage", {"-d", "test", "--format=pnm"});
  EXPECT_TRUE(P.waitForFinished(60000));
  EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
  return P.readAllStandardOutput();
}

// Runs Act on the scan form once it shows.
void OnScanForm(std::function<void(TScanSourceForm&)> Act) {
  auto* Timer = new QTimer(qApp);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
    auto* F = qobject_cast<TScanSourceForm*>(QApplication::activeModalWidget());
    if (!F || !F->isVisible()) return;
    Timer->stop();
    Timer->deleteLater();
    Act(*F);
  });
  Timer->start(5);
}

// Closes the scan form once its transfer is over.
void CloseWhenDone(TScanSourceForm& F) {
  auto* Timer = new QTimer(&F);
  QObject::connect(Timer, &QTimer::timeout, [Timer, &F] {
    if (F.Scanning() || !F.BtnScan->isEnabled()) return;
    Timer->stop();
    F.BtnClose->Click();
  });
  Timer->start(10);
}

bool SaneLibraryPresent() { return QFile::exists(QD_SANE_BACKENDS "/libsane-test.so.1"); }

}  // namespace

TEST(SaneScan, EveryModeGivesThePixelsScanimageGives) {
  ASSERT_TRUE(SaneLibraryPresent()) << "SANE's test device is missing: install libsane1 (scripts/install-deps)";
  struct TCase {
    const char* Name;
    const char* Options;
    // scanimage's options when they differ; its picture is then as wide as
    // the lines the device sends, the program's as their pixels.
    const char* ReferenceOptions = nullptr;
    int Lost = 0;
  };
  const std::vector<TCase> Cases = {
      {"gray 1", "mode Gray\ndepth 1\n"},
      {"gray 8", "mode Gray\ndepth 8\n"},
      {"gray 16", "mode Gray\ndepth 16\n"},
      {"color 8", "mode Color\ndepth 8\n"},
      {"color 16", "mode Color\ndepth 16\n"},
      {"three-pass", "mode Color\ndepth 8\nthree-pass true\n"},
      {"hand scanner", "mode Gray\ndepth 8\nhand-scanner true\n"},
      // Data arriving a few bytes at a time, and lines longer than their pixels.
      {"small reads", "mode Color\ndepth 8\nread-limit true\nread-limit-size 7\n"},
      // scanimage writes the padding as pixels: the unpadded scan is the reference.
      {"padded lines", "mode Color\ndepth 8\nppl-loss 5\n", "mode Color\ndepth 8\n", 5},
  };
  bool Grabbed = false;
  for (const TCase& C : Cases) {
    TPnm Expected;
    if (C.ReferenceOptions) {
      TSaneConfig Reference(C.ReferenceOptions);
      ASSERT_TRUE(ReadPnm(ScanImage(), Expected)) << C.Name;
    }
    TSaneConfig Config(C.Options);
    if (!C.ReferenceOptions) ASSERT_TRUE(ReadPnm(ScanImage(), Expected)) << C.Name;
    std::vector<TBitmap> Got;
    std::vector<std::pair<int, int>> Errors;
    std::unique_ptr<TScanner> S = NewSaneScanner();
    S->OnImageReceived = [&](TBitmap& B, bool&) { Got.push_back(B); };
    S->OnAcquireError = [&](int Code, int Detail) { Errors.emplace_back(Code, Detail); };
    ASSERT_TRUE(S->LoadSourceManager()) << C.Name;
    ASSERT_TRUE(S->OpenSourceManager()) << C.Name;
    ASSERT_EQ(S->SourceCount(), 1) << C.Name;
    ASSERT_TRUE(S->OpenSource()) << C.Name;
    OnScanForm([&](TScanSourceForm& F) {
      if (!Grabbed) {
        SaveScreen(&F, "ScanSourceForm");
        Grabbed = true;
      }
      F.BtnScan->Click();
    });
    // A single acquisition: the form closes by itself after the transfer.
    S->Enable(true, true, true);
    EXPECT_TRUE(Errors.empty()) << C.Name << ": " << (Errors.empty() ? 0 : Errors[0].first);
    ASSERT_EQ(Got.size(), 1u) << C.Name;
    const TBitmap& B = Got[0];
    ASSERT_EQ(B.Width(), Expected.Width - C.Lost) << C.Name;
    ASSERT_EQ(B.Height(), Expected.Height) << C.Name;
    int Differences = 0;
    for (int Y = 0; Y < B.Height(); ++Y)
      for (int X = 0; X < B.Width(); ++X) {
        const uint8_t* P = B.ScanLine(Y) + X * 3;
        const uint8_t* E = &Expected.Rgb[(size_t(Y) * size_t(Expected.Width) + size_t(X)) * 3];
        if (P[2] != E[0] || P[1] != E[1] || P[0] != E[2]) ++Differences;
      }
    EXPECT_EQ(Differences, 0) << C.Name;
    // The picture is not all one colour: the comparison means something.
    EXPECT_NE(std::count(Expected.Rgb.begin(), Expected.Rgb.end(), Expected.Rgb[0]), ptrdiff_t(Expected.Rgb.size()))
        << C.Name;
    S.reset();
  }
  EXPECT_TRUE(Grabbed);
}

// The device opened through the back end, its scan form run with Act.
struct TOpenedDevice {
  std::unique_ptr<TScanner> S = NewSaneScanner();
  std::vector<TBitmap> Got;
  std::vector<std::pair<int, int>> Errors;
  TOpenedDevice() {
    S->OnImageReceived = [this](TBitmap& B, bool&) { Got.push_back(B); };
    S->OnAcquireError = [this](int Code, int Detail) { Errors.emplace_back(Code, Detail); };
    EXPECT_TRUE(S->LoadSourceManager() && S->OpenSourceManager() && S->OpenSource());
  }
  void Run(std::function<void(TScanSourceForm&)> Act) {
    OnScanForm(std::move(Act));
    S->Enable(true, true, false);
  }
};

TEST(SaneScan, CancellingStopsTheTransferAndKeepsTheFormOpen) {
  TSaneConfig Config("mode Color\nread-delay true\nread-delay-duration 200000\n");
  TOpenedDevice D;
  bool WasScanning = false, StillOpen = false;
  D.Run([&](TScanSourceForm& F) {
    F.BtnScan->Click();
    WasScanning = F.Scanning() && F.BtnCancel->isEnabled() && !F.BtnScan->isEnabled();
    F.BtnCancel->Click();
    // The interface keeps running while the transfer ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !F.Scanning() && F.BtnScan->isEnabled(); }, 20000));
    StillOpen = F.isVisible();
    F.BtnClose->Click();
  });
  EXPECT_TRUE(WasScanning);
  EXPECT_TRUE(StillOpen);
  EXPECT_TRUE(D.Got.empty());
  EXPECT_TRUE(D.Errors.empty());
}

TEST(SaneScan, AFailedReadIsATransferErrorWithTheDeviceStatus) {
  TSaneConfig Config("read-status-code \"SANE_STATUS_JAMMED\"\n");
  TOpenedDevice D;
  D.Run([](TScanSourceForm& F) {
    F.BtnScan->Click();
    CloseWhenDone(F);
  });
  EXPECT_TRUE(D.Got.empty());
  EXPECT_EQ(D.Errors, (std::vector<std::pair<int, int>>{{SANE_STATUS_JAMMED, ScanErrorDevice}}));
}

TEST(SaneScan, TheSelectedDeviceBecomesTheDefaultSource) {
  TSaneConfig Config("number_of_devices 2\n");
  std::unique_ptr<TScanner> S = NewSaneScanner();
  ASSERT_TRUE(S->LoadSourceManager() && S->OpenSourceManager());
  ASSERT_EQ(S->SourceCount(), 2);
  EXPECT_EQ(S->DefaultSource(), "test:0");
  auto* Timer = new QTimer(qApp);
  QObject::connect(Timer, &QTimer::timeout, [Timer] {
    QWidget* D = QApplication::activeModalWidget();
    if (!D || D->objectName() != "ScanSelectSource") return;
    Timer->stop();
    Timer->deleteLater();
    auto* List = D->findChild<QListWidget*>("LstSources");
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->count(), 2);
    EXPECT_EQ(List->currentRow(), 0);
    List->setCurrentRow(1);
    D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  Timer->start(5);
  ASSERT_TRUE(S->SelectSource());
  EXPECT_EQ(S->DefaultSourceName, "test:1");
  EXPECT_EQ(S->DefaultSource(), "test:1");
  // A kept name the machine no longer has gives the first device.
  S->DefaultSourceName = "gone:0";
  EXPECT_EQ(S->DefaultSource(), "test:0");
}

struct SaneScanMainTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TBoxAnswer> Boxes;
  void SetUp() override {
    ASSERT_TRUE(SaneLibraryPresent()) << "SANE's test device is missing: install libsane1 (scripts/install-deps)";
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env());
    InstallScanCommands(*Main);
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    Boxes = std::make_unique<TBoxAnswer>(mrOk);
  }
  void TearDown() override {
    InternalTwain().FreeComponent();
    Boxes.reset();
    Main.reset();
  }
};

TEST_F(SaneScanMainTest, TheResolutionOptionBecomesTheDocumentsResolution) {
  TSaneConfig Config("mode Color\ndepth 8\n");
  std::ofstream(TSaneConfig::File("test.conf"), std::ios::app) << "resolution 100\n";
  OnScanForm([](TScanSourceForm& F) { F.BtnScan->Click(); });
  Main->MenuItem("MenuTwainNumeriser")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(ImageWindows().size(), 1u);
  EXPECT_TRUE(Boxes->Texts.empty());
  EXPECT_DOUBLE_EQ(ImageWindows()[0]->Image().ResolutionX, 100);
  // 20 mm at 100 dots per inch.
  EXPECT_NEAR(ImageWindows()[0]->Image().Layers.GetItem(0).Image.Width(), 79, 1);
}

TEST_F(SaneScanMainTest, TheFeederScannedAsAnAutoSavedBatchWritesJpegFiles) {
  TSaneConfig Config("mode Color\ndepth 8\n");
  const QString Out = root.path() + "/scans";
  QDir().mkpath(Out);
  auto* Timer = new QTimer(qApp);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Out] {
    auto* F = qobject_cast<TScanLotForm*>(QApplication::activeModalWidget());
    if (!F || !F->isVisible()) return;
    Timer->stop();
    Timer->deleteLater();
    F->RBAuto->setChecked(true);
    F->EdiDir->SetText(Out.toStdString());
    F->EdiSequence->SetText("FEED");
    for (int I = 0; I < GetSaveFormatCount(); ++I)
      if (GetSaveFormatText(I, 2) == ".jpg") F->CBFormat->SetItemIndex(I);
    OnScanForm([](TScanSourceForm& S) {
      auto* Source = S.findChild<TComboBox*>("source");
      ASSERT_NE(Source, nullptr);
      Source->SetText("Automatic Document Feeder");
      S.BtnScan->Click();
      CloseWhenDone(S);
    });
    F->BOk->Click();
  });
  Timer->start(5);
  Main->MenuItem("MenuTwainLot")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(Boxes->Texts.empty()) << (Boxes->Texts.empty() ? "" : Boxes->Texts[0]);
  const QStringList Files = QDir(Out).entryList(QDir::Files, QDir::Name);
  // The test device's feeder holds ten sheets.
  ASSERT_EQ(Files.size(), 10);
  EXPECT_EQ(ImageWindows().size(), 1u);
  if (QStandardPaths::findExecutable("identify").isEmpty()) {
    ADD_FAILURE() << "ImageMagick's identify is missing: install imagemagick (scripts/install-deps)";
    return;
  }
  for (const QString& F : Files) {
    QProcess P;
    P.start("identify", {"-format", "%m %w", Out + "/" + F});
    ASSERT_TRUE(P.waitForFinished(30000));
    EXPECT_EQ(P.exitCode(), 0) << F.toStdString();
    EXPECT_EQ(P.readAllStandardOutput().toStdString(), "JPEG 39") << F.toStdString();
  }
}
