// The save options reach the files: the main window's save road with the
// options dialog answered by clicks, the files read by independent decoders.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "../shell/BoxAnswers.h"
#include "../shell/MainFormFixture.h"
#include "../support/ReferenceTools.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/export/ExportCommands.h"
#include "extras/export/GifAnimForm.h"
#include "extras/export/IconForm.h"
#include "extras/export/SaveOpForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/LayerRecords.h"
#include "shell/SaveOptions.h"
#include "widgets/DlgMain.h"
#include "widgets/LangEntries.h"

namespace {

// Runs saves through the real main window and judges each result by what command-line tools print
// about the written file. The fixture builds one window holding one generated picture. Its save
// helper starts a polling timer and then blocks in the save call, so the timer answers the options
// dialog from inside the dialog's own event loop. The dialog forms are reached through shared
// accessors, so choices can carry over from one save to the next and the order of saves in a test
// matters. Tool output, errors included, comes back as one string to search.
std::string Shell(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen((Command + " 2>&1").c_str(), "r")) {
    char Buf[512];
    while (fgets(Buf, sizeof Buf, P)) Out += Buf;
    pclose(P);
  }
  return Out;
}

// The PNG's row filters as pngcheck lists them.
std::string RowFilters(const std::string& File) {
  // When the heading is missing, the tool's whole output is returned, so a failed comparison shows
  // what the tool said.
  const std::string Text = Shell("pngcheck -vv '" + File + "'");
  const size_t At = Text.find("row filters");
  if (At == std::string::npos) return Text;
  // The filter types stand on the line after the heading, up to the first parenthesis. Keeping
  // just the digits leaves one character per listed row.
  const size_t Start = Text.find('\n', At) + 1;
  std::string Line = Text.substr(Start, Text.find('(', Start) - Start);
  std::string Digits;
  for (char C : Line)
    if (C >= '0' && C <= '9') Digits += C;
  return Digits;
}

struct SaveRoad : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::string Dir;
  // Both globals are copied when the fixture is constructed, before SetUp changes the first, and
  // TearDown writes them back so that later tests start unaffected.
  bool SavedParams = DialogParamsOn;
  TCompressionMode SavedMode = LayerCompressionMode;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Dir = root.path().toStdString() + "/";
    Main = std::make_unique<TMainForm>(Env());
    InstallExportCommands(*Main);
    Main->WireCommands();
    WaitFirstPaint(*Main);
    DialogParamsOn = false;
    // A true-colour picture of 64 x 48 with flat areas (compression shows).
    TBitmap B(64, 48, pf24bit);
    // The left half varies without overflowing a channel: x reaches 31, giving 248, and y reaches
    // 47, giving 235. The right half is one colour.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) B.SetPixel(x, y, x < 32 ? RGB(x * 8, y * 5, 90) : RGB(20, 200, 30));
    CurrentNewImageWindowHost()->NewImageWindow(B, 16777216, 1, "");
  }
  void TearDown() override {
    InstallSaveOptionsAsker(nullptr);
    Main.reset();
    DialogParamsOn = SavedParams;
    LayerCompressionMode = SavedMode;
  }
  // Saves into Name; the options dialog gets Set, then OK (or Cancel).
  bool Save(const std::string& Name, std::function<void(TSaveOpForm&)> Set, bool Ok = true) {
    TSaveOpForm& F = SaveOpForm();
    bool Shown = false;
    // The timer has to run before SaveImage is called, because that call does not return until the
    // dialog is answered.
    auto* Timer = new QTimer(Main.get());
    Timer->setInterval(10);
    QObject::connect(Timer, &QTimer::timeout, [&, Timer] {
      if (!F.isVisible()) return;
      // Stopping first keeps a later tick from answering twice. The timer is inside its own signal
      // here, so it is deleted later, not at once.
      Timer->stop();
      Timer->deleteLater();
      Shown = true;
      if (Set) Set(F);
      (Ok ? F.BOk : F.BAnnuler)->Click();
    });
    Timer->start();
    const bool Saved = Main->SaveImage(Dir + Name, "", false, false);
    // A save that never asked for options fails here, even if it wrote the file.
    EXPECT_TRUE(Shown) << Name;
    return Saved;
  }
};

TEST_F(SaveRoad, JpegProgressiveAndPngInterlaceAndFilters) {
  REQUIRE_REFERENCE_TOOL("identify");
  REQUIRE_REFERENCE_TOOL("pngcheck");
  // Each option is saved in two states, so a writer that ignores the dialog cannot satisfy both
  // checks.
  ASSERT_TRUE(Save("p.jpg", [](TSaveOpForm& F) { F.RBProgressif->SetChecked(true); }));
  EXPECT_NE(Shell("identify -verbose '" + Dir + "p.jpg'").find("Interlace: JPEG"), std::string::npos);
  ASSERT_TRUE(Save("s.jpg", [](TSaveOpForm& F) { F.RBStandard->SetChecked(true); }));
  EXPECT_NE(Shell("identify -verbose '" + Dir + "s.jpg'").find("Interlace: None"), std::string::npos);

  ASSERT_TRUE(Save("i.png", [](TSaveOpForm& F) {
    F.CBEntrelacer->SetChecked(true);
    F.RBFiltres->SetItemIndex(4);
  }));
  EXPECT_NE(Shell("pngcheck -v '" + Dir + "i.png'").find("interlaced"), std::string::npos);
  // Interlacing splits the 48 rows into seven passes with 90 rows in all, so this asks that
  // nothing but filter 4 appears and does not compare a count.
  const std::string Paeth = RowFilters(Dir + "i.png");
  EXPECT_EQ(Paeth.find_first_not_of('4'), std::string::npos) << Paeth;
  ASSERT_TRUE(Save("n.png", [](TSaveOpForm& F) {
    F.CBEntrelacer->SetChecked(false);
    F.RBFiltres->SetItemIndex(0);
  }));
  EXPECT_NE(Shell("pngcheck -v '" + Dir + "n.png'").find("non-interlaced"), std::string::npos);
  // Without interlacing there is one filter digit for each of the 48 rows, so the exact string can
  // be compared.
  EXPECT_EQ(RowFilters(Dir + "n.png"), std::string(48, '0'));
}

TEST_F(SaveRoad, GifInterlaceTargaRleAndTiffCompression) {
  REQUIRE_REFERENCE_TOOL("giftext");
  REQUIRE_REFERENCE_TOOL("identify");
  REQUIRE_REFERENCE_TOOL("tiffinfo");
  for (bool On : {true, false}) {
    ASSERT_TRUE(Save("g.gif", [On](TSaveOpForm& F) { F.CBEntrelacer2->SetChecked(On); }));
    // Neither expected phrase is contained in the other, so a match identifies the state.
    EXPECT_NE(Shell("giftext '" + Dir + "g.gif'").find(On ? "Image is Interlaced" : "Image is Non Interlaced"),
              std::string::npos);
    // The choice is offered again at the next GIF save.
    ASSERT_TRUE(Save("g2.gif", [On](TSaveOpForm& F) { EXPECT_EQ(F.CBEntrelacer2->Checked(), On); }));
    ASSERT_TRUE(Save("t.tga", [On](TSaveOpForm& F) { F.CBTargaRLE->SetChecked(On); }));
    EXPECT_NE(Shell("identify -verbose '" + Dir + "t.tga'").find(On ? "Compression: RLE" : "Compression: None"),
              std::string::npos);
  }
  struct {
    bool Compress;
    int Entry;
    const char* Scheme;
  } Cases[] = {{true, 0, "Compression Scheme: LZW"}, {true, 1, "Compression Scheme: JPEG"},
               {false, 0, "Compression Scheme: None"}};
  // The last case leaves entry 0 selected, the one that gives LZW in the first case, and still
  // expects no compression: the check box overrides the list.
  for (const auto& C : Cases) {
    ASSERT_TRUE(Save("c.tif", [&C](TSaveOpForm& F) {
      F.CBCompressTiff->SetChecked(C.Compress);
      F.CmbTiffList->setCurrentIndex(C.Entry);
    }));
    EXPECT_NE(Shell("tiffinfo '" + Dir + "c.tif'").find(C.Scheme), std::string::npos) << C.Scheme;
  }
}

TEST_F(SaveRoad, NativeFileRawOrCompressedAndCancelWritesNothing) {
  // The uncompressed save comes first because the next dialog is expected to open with the box
  // unchecked.
  ASSERT_TRUE(Save("raw.qdi", [](TSaveOpForm& F) { F.CBCompressQDI->SetChecked(false); }));
  ASSERT_TRUE(Save("zip.qdi", [](TSaveOpForm& F) {
    EXPECT_FALSE(F.CBCompressQDI->Checked()) << "the native file's current compression";
    F.CBCompressQDI->SetChecked(true);
  }));
  // The pixels alone take 64 * 48 * 3 = 9216 bytes, so an uncompressed file must be larger than
  // that.
  EXPECT_GT(FileSize64(Dir + "raw.qdi"), 64 * 48 * 3);
  EXPECT_LT(FileSize64(Dir + "zip.qdi"), FileSize64(Dir + "raw.qdi") / 2);
  TMyImageLayered Back;
  ASSERT_TRUE(Back.LoadFromFile(Dir + "raw.qdi"));
  EXPECT_EQ(Back.Layers.GetItem(0).Image.Width(), 64);
  EXPECT_FALSE(Save("no.png", nullptr, false));
  EXPECT_FALSE(FileExists(Dir + "no.png"));
}

TEST_F(SaveRoad, TheMenuItemsRunTheirDialogs) {
  ASSERT_NE(FindCommand("MenuExportIcone"), nullptr);
  ASSERT_NE(FindCommand("MenuGifAnim"), nullptr);
  ASSERT_NE(FindCommand("MenuCalqueExporter"), nullptr);
  QAction* Item = Main->MenuItem("MenuExportIcone");
  ASSERT_NE(Item, nullptr);
  bool Shown = false;
  // Queued before the trigger, which blocks while the dialog is open. The polling timer is then
  // created from within the event loop.
  QTimer::singleShot(0, [&] {
    QTimer* T = new QTimer(Main.get());
    T->setInterval(10);
    QObject::connect(T, &QTimer::timeout, [&, T] {
      if (!IconForm().isVisible()) return;
      T->stop();
      T->deleteLater();
      Shown = true;
      EXPECT_EQ(IconForm().Previews[1].Width(), 32);
      IconForm().BAnnuler->Click();
    });
    T->start();
  });
  Item->trigger();
  EXPECT_TRUE(Shown);
}

// Runs Act once the dialog shows.
void WhenShown(QWidget& Dialog, QObject* Owner, std::function<void()> Act) {
  // The action is copied into the handler, so it outlives this call; the dialog is held by
  // reference and must exist until the timer has fired.
  auto* T = new QTimer(Owner);
  T->setInterval(10);
  QObject::connect(T, &QTimer::timeout, [T, &Dialog, Act] {
    if (!Dialog.isVisible()) return;
    T->stop();
    T->deleteLater();
    Act();
  });
  T->start();
}

TEST_F(SaveRoad, TheAnimationNeedsSeveralLayersAndItsPreviewOpensThePage) {
  const TCommand* Row = FindCommand("MenuGifAnim");
  ASSERT_NE(Row, nullptr);
  TNewImgForm* W = qobject_cast<TNewImgForm*>(Main->MdiArea()->activeSubWindow()->widget());
  ASSERT_NE(W, nullptr);
  {
    // With a single layer the command must answer with one message box and leave the dialog
    // closed. The block ends the scripted answers before the dialog is used.
    TBoxAnswers Boxes("O");
    Main->MenuItem("MenuGifAnim")->trigger();
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_TRUE(Boxes.Showed(0, GetTrDlgLayer4)) << Boxes.Texts[0];
    EXPECT_FALSE(GifAnimForm().isVisible());
  }
  TBitmap Top(20, 10, pf24bit);
  Top.FillColor(clRed);
  // A second layer is what lets the same menu item open the dialog below.
  W->Image().AddBitmapLayer(Top, nullptr, "#1", 100, TPoint(3, 4));
  QString Opened;
  // Recording the address here keeps the test from starting a desktop browser; returning true
  // reports success to the caller.
  Main->OpenWithDesktop = [&](const QString& Url) {
    Opened = Url;
    return true;
  };
  bool Shown = false;
  WhenShown(GifAnimForm(), Main.get(), [&] {
    Shown = true;
    GifAnimForm().BApercu->Click();
    GifAnimForm().BAnnuler->Click();
  });
  Main->MenuItem("MenuGifAnim")->trigger();
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Opened, QUrl::fromLocalFile(QString::fromStdString(TempFilePath(PreviewPageName))).toString());
  // The page exists only while the dialog is up, so its absence is checked after the trigger has
  // returned.
  EXPECT_FALSE(FileExists(TempFilePath(PreviewPageName))) << "gone once the dialog hid";
}

}  // namespace
