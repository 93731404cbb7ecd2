// The export dialogs shown headless: the save options page by page, the icon
// export, the layer export and the animated GIF builder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "../document/LayeredFixtures.h"
#include "../document/UndoFixtures.h"
#include "../support/QtTestSupport.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "extras/export/ExportLayerForm.h"
#include "extras/export/GifAnimForm.h"
#include "extras/export/IconForm.h"
#include "extras/export/SaveOpForm.h"
#include "formats/bmp/BitmapGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/icons/IconGraphic.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/LoadSaveUi.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/LayerRecords.h"
#include "shell/SaveOptions.h"
#include "widgets/SpinEdits.h"

using namespace layered_test;
using undo_test::TUndoWindow;

namespace {

// Runs Act once the dialog shows (inside its own wait loop).
void WhenShown(QWidget& Dialog, std::function<void()> Act) {
  // The caller must queue this before ExecuteForFormat or ShowAndWait, because those return only
  // once the dialog closes; the timer then fires inside their loop. Act has to end by closing the
  // dialog, or the test waits forever. It may capture the test's locals by reference, since they
  // outlive the blocking call.
  auto* Timer = new QTimer(&Dialog);
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, [Timer, &Dialog, Act] {
    if (!Dialog.isVisible()) return;
    // Stopped before Act runs, because Act may itself let events through and a second tick would
    // run it again. The deletion is deferred since this lambda belongs to the timer's own
    // connection and is still executing.
    Timer->stop();
    Timer->deleteLater();
    Act();
  });
  Timer->start();
}

// The save dialogs answer Chosen, or cancel when it is empty.
struct TFakeSaveDialogs : TLoadSaveUi {
  // Every name offered, in call order. It is recorded before the answer is given, so a cancelled
  // save leaves its proposal here too.
  std::vector<std::string> Proposed;
  // May be changed while a dialog is open: the next save request then gets the new answer.
  std::string Chosen;
  int ShowMessageBox(const std::string&, int, int) override { return 1; }
  bool ExecuteOpenDialog(TFileDialogRequest&) override { return false; }
  bool ExecuteSaveDialog(TFileDialogRequest& R) override {
    Proposed.push_back(R.FileName);
    if (Chosen.empty()) return false;
    R.FileName = Chosen;
    return true;
  }
  void ProcessMessages() override {}
  // Declared last, so it is built after the two members above and destroyed before them: whatever
  // reaches this object through it finds them alive.
  TScopedLoadSaveUi Install{this};
};

// DialogParamsOn is a global shared by the whole test run. The fixture copies it while being
// constructed, before SetUp turns it off, and TearDown puts the copy back so that later tests find
// the value they started with.
struct DialogTest : ::testing::Test {
  bool SavedParams = DialogParamsOn;
  void SetUp() override { DialogParamsOn = false; }
  void TearDown() override { DialogParamsOn = SavedParams; }
};

// ---- save options

using SaveOptions = DialogTest;

TEST_F(SaveOptions, TheGifPageShowsTheCurrentOptionsAndLeavesThePngPageAlone) {
  TSaveOpForm F;
  // Ticked once, ahead of both rounds, and looked at after each: a GIF run that wrote its own
  // interlace option here would clear it in the second round, where GifInterlaced is false.
  F.CBEntrelacer->SetChecked(true);
  for (bool On : {true, false}) {
    // The two options always get opposite values, so a page that swapped its boxes would fail in
    // either round.
    F.Shown.GifInterlaced = On;
    F.Shown.GifOptimizePalette = !On;
    // Catches a call that returns false without ever showing the dialog; the expectations inside
    // the lambda would then be passed over in silence.
    bool Seen = false;
    WhenShown(F, [&] {
      Seen = true;
      EXPECT_EQ(F.windowTitle(), "GIF");
      EXPECT_EQ(F.CBEntrelacer2->Checked(), On);
      EXPECT_EQ(F.CBPalette->Checked(), !On);
      EXPECT_FALSE(F.BApercu->isVisible());
      F.BAnnuler->Click();
    });
    EXPECT_FALSE(F.ExecuteForFormat(spGif)) << "cancelled";
    EXPECT_TRUE(Seen);
    EXPECT_TRUE(F.CBEntrelacer->Checked());
  }
}

TEST_F(SaveOptions, TheMetadataBoxShowsOnlyForAJpegWithMetadata) {
  // The box needs all three conditions: the setting, metadata in the image and a JPEG file name.
  // Only the first row has them all, and each later row takes one away.
  struct {
    bool Setting, HasMetadata;
    const char* File;
    bool Visible;
  } Cases[] = {{true, true, "/p/photo.jpg", true},
               {true, false, "/p/photo.jpg", false},
               {true, true, "/p/photo.png", false},
               {false, true, "/p/photo.jpeg", false}};
  TSaveOpForm F;
  for (const auto& C : Cases) {
    // The form is reused, so the image facts are cleared before each row sets its own.
    F.Image = {};
    F.Image.KeepMetadataSetting = C.Setting;
    F.Image.HasMetadata = C.HasMetadata;
    F.Image.FileName = C.File;
    // Ticked in every row, hidden or not, so that MetadataChoiceShown is seen to follow the box's
    // visibility and not its tick.
    F.CBExif->SetChecked(true);
    WhenShown(F, [&] {
      EXPECT_EQ(F.CBExif->isVisible(), C.Visible) << C.File;
      EXPECT_TRUE(F.BApercu->isVisible());
      F.BOk->Click();
    });
    ASSERT_TRUE(F.ExecuteForFormat(spJpeg));
    TSaveChoices Choices;
    F.ReadChoices(Choices);
    EXPECT_EQ(Choices.MetadataChoiceShown, C.Visible) << C.File;
  }
}

TEST_F(SaveOptions, TheTiffListFollowsTheImageAndUntickingGivesNoCompression) {
  // Items and Codes run in parallel: Codes[i] is what GetTiffCompression returns with Items[i]
  // selected. Two colours bring the fax and RLE methods, opaque true colour adds JPEG to LZW, and
  // transparency or a 200-colour palette leaves LZW alone.
  struct {
    bool Transparent, TrueColor;
    int Colors;
    std::vector<std::string> Items;
    std::vector<int> Codes;
  } Cases[] = {{false, false, 2, {"RLE", "CCITT FAX 4"}, {2, 3}},
               {true, true, 16777216, {"LZW"}, {1}},
               {false, true, 16777216, {"LZW", "JPEG"}, {1, 4}},
               {false, false, 200, {"LZW"}, {1}}};
  TSaveOpForm F;
  for (const auto& C : Cases) {
    // Set before the dialog shows, since the list is expected to match these facts as soon as it
    // is visible.
    F.Image.Transparent = C.Transparent;
    F.Image.TrueColor = C.TrueColor;
    F.Image.ColorCount = C.Colors;
    WhenShown(F, [&] {
      ASSERT_EQ(F.CmbTiffList->count(), int(C.Items.size()));
      for (size_t i = 0; i < C.Items.size(); ++i) {
        F.CmbTiffList->setCurrentIndex(int(i));
        EXPECT_EQ(F.CmbTiffList->Text(), C.Items[i]);
        EXPECT_EQ(F.GetTiffCompression(), C.Codes[i]);
        EXPECT_EQ(F.TBN2->isVisible(), C.Codes[i] == 4) << "the quality only with JPEG";
        EXPECT_EQ(F.LblN2->isVisible(), C.Codes[i] == 4);
      }
      // Back to the first entry, whose code is never 0, so the 0 read below can come only from the
      // unticked box.
      F.CmbTiffList->setCurrentIndex(0);
      F.CBCompressTiff->click();
      EXPECT_FALSE(F.CBCompressTiff->Checked());
      EXPECT_EQ(F.GetTiffCompression(), 0);
      EXPECT_FALSE(F.CmbTiffList->isEnabled());
      EXPECT_FALSE(F.TBN2->isEnabled());
      // The second click ticks the box again. The form serves the next row too, which expects a
      // compression code for each entry from the start.
      F.CBCompressTiff->click();
      EXPECT_TRUE(F.CmbTiffList->isEnabled());
      F.BOk->Click();
    });
    ASSERT_TRUE(F.ExecuteForFormat(spTiff));
  }
}

TEST_F(SaveOptions, TheSizeTestInGreyShowsTheDecodedGreyJpeg) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Gradient(60, 40, 5), nullptr, "Fond");
  // A pure red layer gives the grey check something to catch: its channels differ, so an
  // unconverted preview would fail on the first red pixel.
  Doc.AddBitmapLayer(Solid(20, 20, RGB(255, 0, 0)), nullptr, "#1", 100, TPoint(5, 5));
  int Repaints = 0;
  TSaveOpForm F;
  F.Image.Document = &Doc;
  F.Image.Repaint = [&] { ++Repaints; };
  F.CBGrayscale->SetChecked(true);
  WhenShown(F, [&] {
    F.BApercuClick();
    // rfind with start position 0 can match only at the very beginning, so this tests the prefix
    // and leaves the size after it open.
    EXPECT_EQ(F.LblStatut->Caption().rfind("Taille du fichier : ", 0), 0u) << F.LblStatut->Caption();
    EXPECT_TRUE(Doc.PreviewMode);
    EXPECT_GE(Repaints, 1);
    // 60 is the width of the document, not the 20 of the red layer: the preview replaces the whole
    // picture.
    ASSERT_EQ(Doc.Picture.Width(), 60);
    // A colour is grey when its three low bytes are equal. The test holds for every pixel, so none
    // of the coloured gradient may remain either.
    for (TColor C : PixelsOf(Doc.Picture)) {
      ASSERT_EQ(C & 0xFF, (C >> 8) & 0xFF);
      ASSERT_EQ(C & 0xFF, (C >> 16) & 0xFF);
    }
    // The temporary file must already be gone while the dialog is still open, not merely after it
    // closes.
    EXPECT_FALSE(FileExists(TempFilePath("JPEGTestQuadrivelle.tmp")));
    SaveScreen(&F, "SaveOpForm-JPEG");
    F.BOk->Click();
  });
  ASSERT_TRUE(F.ExecuteForFormat(spJpeg));
  EXPECT_FALSE(Doc.PreviewMode) << "the layers show again once the dialog hides";
}

TEST_F(SaveOptions, EachPageHasItsCaptionAndGrab) {
  // Indexed by the number given to ExecuteForFormat, which is also the page index, so this order
  // has to match the sp constants.
  const char* Names[] = {"JPEG", "PNG", "GIF", "Targa", "TIFF", "QDI"};
  TSaveOpForm F;
  for (int Page = 0; Page < 6; ++Page) {
    WhenShown(F, [&] {
      EXPECT_EQ(F.windowTitle().toStdString(), Names[Page]);
      EXPECT_EQ(F.PageControl->ActivePageIndex(), Page);
      // The JPEG grab is left to the size test, which saves it under the same name with a result
      // showing.
      if (Page != spJpeg) SaveScreen(&F, QString("SaveOpForm-") + Names[Page]);
      F.BOk->Click();
    });
    EXPECT_TRUE(F.ExecuteForFormat(Page));
  }
  // The choices map to bit sets: 0 gives 1, 4 gives 16 (1 << 4), and 5 gives 31 = 1 + 2 + 4 + 8 +
  // 16, the five bits together.
  EXPECT_EQ(PngFilterSetOf(0), 1);
  EXPECT_EQ(PngFilterSetOf(4), 16);
  EXPECT_EQ(PngFilterSetOf(5), 31);
}

// Each format's page shows every caption whole, the buttons under it.
TEST_F(SaveOptions, EachPageShowsItsCaptionsWhole) {
  TSaveOpForm F;
  for (int Page = 0; Page < 6; ++Page) {
    WhenShown(F, [&] {
      // Measured while the page is on screen, so the widths are those the user gets, and only the
      // current format's page is showing.
      const QStringList Cut = ClippedCaptions(&F);
      EXPECT_TRUE(Cut.isEmpty()) << "page " << Page << ":\n" << Cut.join('\n').toStdString();
      F.BAnnuler->Click();
    });
    EXPECT_FALSE(F.ExecuteForFormat(Page));
  }
}

// ---- icon export

using IconDialog = DialogTest;

TEST_F(IconDialog, FewColoursChooseTheDepthAndCancellingTheFileDialogKeepsItOpen) {
  TFakeSaveDialogs Dialogs;
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(30, 20, RGB(0, 0, 0)), nullptr, "Fond");
  TIconForm F;
  F.Document = &Doc;
  F.FileName = "/p/image.png";
  // Few colours decide the depth whatever was remembered: 2 colours give entry 0 and 200 give
  // entry 1, though entry 2 was set. With 16777216 colours the remembered entry stays, as the last
  // two rows show with 1 and 0.
  struct {
    int Colors, Remembered, Shown;
  } Cases[] = {{2, 2, 0}, {200, 2, 1}, {16777216, 1, 1}, {16777216, 0, 0}};
  for (const auto& C : Cases) {
    Doc.ColorCount = C.Colors;
    F.RGFormat->SetItemIndex(C.Remembered);
    WhenShown(F, [&] {
      EXPECT_EQ(F.RGFormat->ItemIndex(), C.Shown) << C.Colors;
      // The 30 x 20 picture keeps its proportions in the 64 box: 64 * 20 / 30 = 42.67, rounded to
      // 43.
      EXPECT_EQ(F.Previews[3].Width(), 64);
      EXPECT_EQ(F.Previews[3].Height(), 43);
      F.BSauver->Click();
      EXPECT_TRUE(F.isVisible()) << "cancelled: the dialog stays";
      // From "/p/image.png" the folder is dropped and the extension replaced.
      EXPECT_EQ(Dialogs.Proposed.back(), "image.ico");
      SaveScreen(&F, "IconForm");
      F.BAnnuler->Click();
    });
    F.ShowAndWait();
    EXPECT_FALSE(F.Confirmed);
  }
}

TEST_F(IconDialog, ExportWritesTheChosenSize) {
  TFakeSaveDialogs Dialogs;
  QTemporaryDir Dir;
  // With a name to answer, the save goes through and closes the dialog by itself, so the lambda
  // needs no further click.
  Dialogs.Chosen = Dir.path().toStdString() + "/out.ico";
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Gradient(30, 30, 2), nullptr, "Fond");
  TIconForm F;
  F.Document = &Doc;
  WhenShown(F, [&] {
    // The picture is 30 x 30, so a width of 48 in the file can come only from this choice.
    F.RB48->click();
    F.BSauver->Click();
  });
  F.ShowAndWait();
  EXPECT_TRUE(F.Confirmed);
  TIconGraphic Icon;
  Icon.LoadFromFile(Dialogs.Chosen);
  EXPECT_EQ(Icon.GetWidth(), 48);
}

// ---- layer export

using LayerDialog = DialogTest;

TEST_F(LayerDialog, CancellingKeepsItOpenAndALayerPartlyOutsideIsExportedWhole) {
  TFakeSaveDialogs Dialogs;
  QTemporaryDir Dir;
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(30, 20, RGB(0, 0, 0)), nullptr, "Fond");
  // At (-10, 12) in a 30 x 20 document only 15 x 8 of this 25 x 15 layer can be seen. The file
  // must nevertheless hold all 25 x 15.
  Doc.AddBitmapLayer(Gradient(25, 15, 1), nullptr, "Fond.2", 100, TPoint(-10, 12));
  TExportLayerForm F;
  F.Layer = Doc.GetActiveLayer();
  int Busy = 0;
  // A counter rather than a flag: ending at 0 means the begin and end calls balance, over the
  // refused save and the completed one together.
  F.BeginBusy = [&] { ++Busy; };
  F.EndBusy = [&] { --Busy; };
  WhenShown(F, [&] {
    // Chosen is still empty here, so the file dialog is cancelled.
    F.BOk->Click();
    EXPECT_TRUE(F.isVisible());
    // The part of "Fond.2" after its last dot counts as an extension and gives way to the format's
    // own.
    EXPECT_EQ(Dialogs.Proposed.back(), "Fond.png");
    SaveScreen(&F, "ExportLayerForm");
    // Set only now, so that one showing of the dialog goes through both a refusal and a success.
    Dialogs.Chosen = Dir.path().toStdString() + "/layer.bmp";
    F.RGFormat->SetItemIndex(lefBmp);
    F.BOk->Click();
  });
  F.ShowAndWait();
  EXPECT_TRUE(F.Confirmed);
  EXPECT_EQ(Dialogs.Proposed.back(), "Fond.bmp");
  EXPECT_EQ(Busy, 0);
  TBitmapGraphic Read;
  Read.LoadFromFile(Dialogs.Chosen);
  const TBitmap& Back = Read.Bitmap();
  EXPECT_EQ(Back.Width(), 25);
  EXPECT_EQ(Back.Height(), 15);
  // Pixel (3, 4) lies at column -7 of the document, in the hidden part, so it proves that the
  // clipped side was exported with its own content.
  EXPECT_EQ(Back.GetPixel(3, 4), Gradient(25, 15, 1).GetPixel(3, 4));
}

// ---- animated GIF

using GifDialog = DialogTest;

TEST_F(GifDialog, AnAdjustmentLayerDisablesAndUnticksTransparency) {
  TUndoWindow W;
  W.Doc.NewFromBitmap(Solid(30, 20, RGB(255, 255, 255)), nullptr, "Fond");
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(255, 0, 0)), nullptr, "#1", 100, TPoint());
  TGifAnimForm F;
  F.Ctx = &W.Ctx;
  // Ticked before the first showing and not touched again by the test: the first run must keep the
  // tick, and the second must clear it on its own.
  F.CBTransp->SetChecked(true);
  WhenShown(F, [&] {
    EXPECT_TRUE(F.CBTransp->isEnabled());
    EXPECT_TRUE(F.CBTransp->Checked());
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
  // Added between two showings of the same form, so the check of the layers has to happen at each
  // showing, not once at construction.
  W.Doc.AddAdjustLayer({}, 100, "#2");
  WhenShown(F, [&] {
    EXPECT_FALSE(F.CBTransp->isEnabled());
    EXPECT_FALSE(F.CBTransp->Checked());
    SaveScreen(&F, "GifAnimForm");
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
}

// Every option's caption shows whole ("Rogner les bords transparents" was cut).
TEST_F(GifDialog, EveryOptionShowsItsWholeCaption) {
  TGifAnimForm F;
  // The search goes through all nested widgets and also returns push buttons, which the loop
  // skips.
  const QList<QAbstractButton*> Options = F.findChildren<QAbstractButton*>();
  int Boxes = 0;
  for (const QAbstractButton* B : Options) {
    if (!qobject_cast<const QCheckBox*>(B) && !qobject_cast<const QRadioButton*>(B)) continue;
    ++Boxes;
    EXPECT_GE(B->width(), B->sizeHint().width()) << B->text().toStdString();
    EXPECT_LE(B->x() + B->sizeHint().width(), F.width()) << B->text().toStdString();
  }
  // Guards against a loop that checked nothing. Adding or removing an option means changing this
  // number.
  EXPECT_EQ(Boxes, 7);
}

// The delay's caption stands whole before its field, the list after it,
// and the hint under the field shows whole when it appears.
TEST_F(GifDialog, TheDelayCaptionShowsWholeBeforeItsField) {
  TUndoWindow W;
  W.Doc.NewFromBitmap(Solid(30, 20, RGB(255, 255, 255)), nullptr, "Fond");
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(255, 0, 0)), nullptr, "#1", 100, TPoint());
  TGifAnimForm F;
  F.Ctx = &W.Ctx;
  WhenShown(F, [&] {
    // Entry 1 stands for a single layer; the hint is visible only for such an entry, so it must be
    // selected before the captions are measured.
    F.CmbImages->setCurrentIndex(1);
    EXPECT_TRUE(F.LblDelai->isVisible());
    const QStringList Cut = ClippedCaptions(&F);
    EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
    // right() is the last column inside a widget, x + width - 1. These comparisons set the
    // left-to-right order: caption, field, list.
    EXPECT_LE(F.Label1->geometry().right(), F.SEDelai->x());
    EXPECT_LE(F.SEDelai->geometry().right(), F.CmbImages->x());
    EXPECT_EQ(F.LblDelai->x(), F.SEDelai->x());
    EXPECT_LE(F.CmbImages->geometry().right(), F.BAnnuler->geometry().right());
    SaveScreen(&F, "GifAnimForm_Delay");
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
}

TEST_F(GifDialog, DisplayTimesAreKeptByPosition) {
  TUndoWindow W;
  W.Doc.NewFromBitmap(Solid(30, 20, RGB(255, 255, 255)), nullptr, "Fond");
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(255, 0, 0)), nullptr, "#1", 100, TPoint());
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(0, 0, 255)), nullptr, "#2", 100, TPoint());
  TGifAnimForm F;
  F.Ctx = &W.Ctx;
  WhenShown(F, [&] {
    ASSERT_EQ(F.CmbImages->count(), 3);
    EXPECT_EQ(F.CmbImages->itemText(1).toStdString(), "1 : #1");
    // Entry 0 is selected at first, so 40 spreads to give {40, 40, 40}. The 7 set later at entry 2
    // changes that one alone, hence {40, 40, 7}.
    F.SEDelai->SetValue(40);  // "Toutes les images": every entry
    F.CmbImages->setCurrentIndex(2);
    EXPECT_TRUE(F.LblDelai->isVisible());
    EXPECT_EQ(W.Doc.ActiveIndex, 2) << "the entry's layer becomes active";
    F.SEDelai->SetValue(7);
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
  // The times survive although the dialog was cancelled.
  EXPECT_EQ(F.RememberedDelays, (std::vector<int>{40, 40, 7}));
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(0, 255, 0)), nullptr, "#3", 100, TPoint());
  WhenShown(F, [&] {
    EXPECT_EQ(F.CmbImages->count(), 4);
    // The three remembered times go back to their positions, and the new fourth entry starts at
    // 100. The dialog also returns to entry 0, so the field shows 40 and the hint is hidden.
    EXPECT_EQ(F.Delays, (std::vector<int>{40, 40, 7, 100}));
    EXPECT_EQ(F.SEDelai->Value(), 40);
    EXPECT_FALSE(F.LblDelai->isVisible());
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
}

TEST_F(GifDialog, ThePreviewWritesThreeFilesThatGoWhenTheDialogHides) {
  TUndoWindow W;
  W.Doc.NewFromBitmap(Solid(30, 20, RGB(255, 255, 255)), nullptr, "Fond");
  TBitmap M = Solid(10, 10, RGB(255, 255, 255));
  // Mask white hides and black shows, so only this one pixel of the red layer is visible, at (7,
  // 7) in the document.
  M.SetPixel(5, 5, RGB(0, 0, 0));
  W.Doc.AddBitmapLayer(Solid(10, 10, RGB(255, 0, 0)), &M, "#1", 100, TPoint(2, 2));
  TGifAnimForm F;
  F.Ctx = &W.Ctx;
  std::string Opened;
  // Takes the place of opening the page and reports success, so the test needs no browser and
  // learns the path.
  F.OpenPage = [&](const std::string& P) {
    Opened = P;
    return true;
  };
  WhenShown(F, [&] {
    F.CBTransp->SetChecked(true);
    F.BApercu->Click();
    EXPECT_EQ(Opened, TGifAnimForm::PreviewPath(PreviewPageName));
    // The files have to last as long as the dialog, because an opened page still reads the two
    // images.
    for (const char* N : {PreviewGifName, PreviewBrushName, PreviewPageName})
      EXPECT_TRUE(FileExists(TGifAnimForm::PreviewPath(N))) << N;
    F.BAnnuler->Click();
  });
  F.ShowAndWait();
  for (const char* N : {PreviewGifName, PreviewBrushName, PreviewPageName})
    EXPECT_FALSE(FileExists(TGifAnimForm::PreviewPath(N))) << N;
  // The animation mode is global state and must be off again, or later GIF work would run in it.
  EXPECT_FALSE(GIFAnimationMode());
}

}  // namespace
