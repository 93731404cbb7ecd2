/*
 * Works the picture, open, save and printer dialogs with synthetic mouse and key input, and checks
 * preview, facts text, layout, opacity, cursor and remembered view mode. A test hands its steps to
 * WhileShown before it calls Execute; the steps copy what they see into locals, which are compared
 * once the dialog has closed. The tests of plain facts text skip the dialog and go straight from
 * LoadPicturePreview to PictureFactsText, with a rendering in between where transparency matters.
 * Several globals steer the dialogs, so the DialogsTest fixture saves them and puts them back.
 */
#include "ReferenceTools.h"
#include "formats/ui/MyDlgs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "DialogTestUtil.h"
#include "QtTestSupport.h"
#include "formats/hub/BmpOE2.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/qt/Controls.h"

using namespace dlgtest;

namespace {

// Qt's file dialog keeps its state in the user's settings (for the whole suite).
const bool kOwnSettings = (UseOwnUserSettings(), true);

const std::string kCorpora = QD_SHARED_DIR "/corpora/";
const std::string kExifJpg = kCorpora + "exif/jpg/";
const std::string kPngSuite = kCorpora + "pngsuite/";
const std::string kGifDocs = kCorpora + "gif/giflib/original/doc/whatsinagif/";

// The globals a test may change, put back afterwards.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The braces fill FSaved by position, so this order must match the order of its fields.
    // Swapping two entries could still compile, since bool and int convert into each other in some
    // directions.
    FSaved = {DialogAlpha, RememberViewMode, ViewModeCommand, HubDialogSettings.NewStyleDialogs, ExifDateFormat};
    // A fixed format makes the camera dates in the expected texts exact, whatever the default is.
    ExifDateFormat = "%Y-%m-%d %H:%M";
    HubDialogSettings.NewStyleDialogs = true;
  }
  void TearDown() override {
    DialogAlpha = FSaved.Alpha;
    RememberViewMode = FSaved.Remember;
    ViewModeCommand = FSaved.Command;
    HubDialogSettings.NewStyleDialogs = FSaved.NewStyle;
    ExifDateFormat = FSaved.DateFormat;
  }

 private:
  struct {
    int Alpha;
    bool Remember;
    int Command;
    bool NewStyle;
    std::string DateFormat;
  } FSaved;
};

// The expected date is read from the file at run time, because a corpus file's modification time
// depends on how it got onto the disk. Cut to the minute, as the facts text shows it.
std::string FileDate(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).lastModified().toString("yyyy-MM-dd HH:mm").toStdString();
}

// The label breaks its lines with '\n' and the facts text with '\r'; after this exchange both
// compare with the same expected string.
std::string LabelText(const TOpenPictureDialog& dialog) {
  return dialog.PictureLabel->text().replace('\n', '\r').toStdString();
}

// The colour of the preview box inside its frame, where no picture goes.
bool IsBlankPreview(const TBitmap& box) {
  // A missing picture doesn't count as blank, so a test can't pass just because nothing was drawn.
  if (box.Empty()) return false;
  // The frame and shadow are left out, with more room on the right and bottom. In a 194x145 box, x
  // runs from 4 to 185 and y from 4 to 136.
  for (int y = 4; y < box.Height() - 8; ++y)
    for (int x = 4; x < box.Width() - 8; ++x)
      if (box.GetPixel(x, y) != clWhite) return false;
  return true;
}

}  // namespace

TEST(ViewModes, CommandsAndBack) {
  // The commands don't follow the modes in sequence: mode 3 has the lowest number, 28713, so
  // adding the mode to a base wouldn't do.
  const struct {
    int Mode, Command;
  } rows[] = {{0, 28715}, {1, 28716}, {2, 28717}, {3, 28713}, {4, 28718}};
  for (const auto& r : rows) {
    EXPECT_EQ(ViewModeToShellCommand(r.Mode), r.Command);
    EXPECT_EQ(ShellCommandToViewMode(r.Command), r.Mode);
  }
  // Modes outside 0 to 4 fall back to the command of mode 0, and unknown commands to mode 0. 28714
  // lies between two valid commands, so a mere range check would let it through.
  EXPECT_EQ(ViewModeToShellCommand(5), 28715);
  EXPECT_EQ(ViewModeToShellCommand(-1), 28715);
  EXPECT_EQ(ShellCommandToViewMode(28714), 0);
  EXPECT_EQ(ShellCommandToViewMode(0), 0);
}

namespace {
// What the picture dialog shows once the file is clicked in its folder.
struct TShownPreview {
  std::string Facts, Label;
  TBitmap Picture;
  QSize PaintBox;
};

// Opens the dialog in the folder, clicks the file and copies out what is shown while the dialog is
// still up. The preview is ticked before the run, so the click alone has to fill it.
TShownPreview PreviewByClick(const std::string& folder, const std::string& file, const QString& grabName) {
  TOpenPictureDialog dialog;
  dialog.SetPreview(true);
  dialog.SetInitialDir(folder);
  TShownPreview shown;
  WhileShown(dialog, [&] {
    ClickFile(dialog, file);
    shown = {dialog.Facts(), LabelText(dialog), dialog.PreviewPicture(), dialog.PaintBox->size()};
    SaveScreen(&dialog, grabName);
  });
  // Nothing in the steps confirms the choice, so the run must end as a cancel.
  EXPECT_FALSE(dialog.Execute());
  return shown;
}

// The largest channel difference between the picture inside the framed box
// and ImageMagick's flattening of the file on white. The picture must fit
// unscaled: it then lies centred inside the shadow, the frame and the margin.
int WorstAgainstMagickFlattening(const TBitmap& box, const std::string& file) {
  // 256 is one more than two channels can differ, so a result without a real comparison never
  // falls within a tolerance.
  if (!qdtest::RequireReferenceTool("convert")) return 256;
  const std::string flat = TempFilePath("flattened.png");
  if (std::system(("convert " + file + " -background white -flatten " + flat).c_str()) != 0) return 256;
  const QImage reference(QString::fromStdString(flat));
  const int w = reference.width(), h = reference.height();
  // Three pixels lie before the picture area and seven after it, ten in all. For a 100x100 picture
  // in a 194x145 box, left is 3 + 84 / 2 = 45 and top is 3 + 35 / 2 = 20, the halves rounded down.
  const int left = 3 + (box.Width() - 10 - w) / 2, top = 3 + (box.Height() - 10 - h) / 2;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = box.GetPixel(left + x, top + y);
      const QColor r = reference.pixelColor(x, y);
      // Keeps the worst of the three channels over the whole picture, so a single wrong pixel is
      // enough to show.
      worst = std::max({worst, std::abs(GetRValue(c) - r.red()), std::abs(GetGValue(c) - r.green()),
                        std::abs(GetBValue(c) - r.blue())});
    }
  return worst;
}
}  // namespace

TEST_F(DialogsTest, JpegWithExifFactsAreExact) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  const TShownPreview shown = PreviewByClick(kExifJpg, "Canon_40D.jpg", "open_picture_jpeg_exif");
  // The date line ends with one '\r' and a second one makes the empty line before the camera
  // summary. Files without a summary end after the first.
  const std::string expected = "100x68 pixels\r24 bits\r7.77 Ko\r" + FileDate(kExifJpg + "Canon_40D.jpg") +
                               "\r\rCanon\rCanon EOS 40D\r2008-05-30 15:56";
  EXPECT_EQ(shown.Facts, expected);
  EXPECT_EQ(shown.Label, expected);
  // The box fills the paint box, the picture fitted and centred in its white area.
  EXPECT_EQ(QSize(shown.Picture.Width(), shown.Picture.Height()), shown.PaintBox);
  EXPECT_FALSE(IsBlankPreview(shown.Picture));
}

TEST_F(DialogsTest, PngWithAlphaFactsAreExact) {
  ASSERT_TRUE(CorpusFolder(kPngSuite));
  const std::string file = kPngSuite + "basn6a08.png";
  const TShownPreview shown = PreviewByClick(kPngSuite, "basn6a08.png", "open_picture_png_alpha");
  // The alpha line comes between depth and size. Small sizes are given in whole octets, larger
  // ones in Ko with two decimals.
  EXPECT_EQ(shown.Facts, "32x32 pixels\r32 bits\rRVBA (couche Alpha)\r184 octets\r" + FileDate(file) + "\r");
}

TEST_F(DialogsTest, PngWithAlphaPreviewsFlattenedOnWhite) {
  // Soft edges over full transparency, and no gamma chunk to tell the readers apart.
  const std::string folder = kCorpora + "image-rs/reference/png/apng/";
  ASSERT_TRUE(CorpusFolder(folder));
  const TShownPreview shown = PreviewByClick(folder, "ball.png.anim_05.png", "open_picture_png_ball");
  // Only the start is compared; size and date are left to the tests of exact facts.
  EXPECT_EQ(shown.Facts.rfind("100x100 pixels\r32 bits\rRVBA (couche Alpha)\r", 0), 0u) << shown.Facts;
  // A difference of 1 is allowed because two blenders may round a half-transparent pixel
  // differently. At 100x100 the picture fits the 184x135 area unscaled, as the comparison
  // requires.
  EXPECT_LE(WorstAgainstMagickFlattening(shown.Picture, folder + "ball.png.anim_05.png"), 1);
}

TEST_F(DialogsTest, AnimatedGifFactsAreExact) {
  ASSERT_TRUE(CorpusFolder(kGifDocs));
  const TShownPreview shown = PreviewByClick(kGifDocs, "sample_2_animation.gif", "open_picture_animated_gif");
  // For an animation, "Gif animé" takes the place of the depth line.
  EXPECT_EQ(shown.Facts,
            "11x29 pixels\rGif animé\r218 octets\r" + FileDate(kGifDocs + "sample_2_animation.gif") + "\r");
}

TEST_F(DialogsTest, OldStyleDialogsLeaveOutTheCameraSummary) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  HubDialogSettings.NewStyleDialogs = false;
  TPicturePreview preview;
  const std::string file = kExifJpg + "Canon_40D.jpg";
  LoadPicturePreview(file, preview);
  ASSERT_TRUE(preview.Previewed);
  // The same file has three more lines, maker, model and date taken, when the new style is on.
  EXPECT_EQ(PictureFactsText(file, preview), "100x68 pixels\r24 bits\r7.77 Ko\r" + FileDate(file) + "\r");
}

// Facts of the formats read without a dialog: depth by source format or kind,
// the transparency the flattening found, the TIFF camera summary.
TEST_F(DialogsTest, FactsByFormat) {
  // Two files appear twice to show what the flag adds: without it rgba32.bmp loses its alpha line
  // and Crémieux11.tiff its camera summary, while size and depth stay.
  const struct {
    const char* File;
    bool NewStyle;
    const char* Expected;  // "%date%" stands for the file's date
  } rows[] = {
      {"pillow/bmp/g/pal1.bmp", true, "127x64 pixels\r1 bit\r1.06 Ko\r%date%\r"},
      {"pillow/bmp/g/pal4.bmp", true, "127x64 pixels\r4 bits\r4.10 Ko\r%date%\r"},
      {"pillow/bmp/g/pal8.bmp", true, "127x64 pixels\r8 bits\r9.04 Ko\r%date%\r"},
      {"pillow/bmp/g/rgb24.bmp", true, "127x64 pixels\r24 bits\r24.05 Ko\r%date%\r"},
      // Alpha bytes all 0 are no alpha.
      {"pillow/bmp/g/rgb32.bmp", true, "127x64 pixels\r32 bits\r31.80 Ko\r%date%\r"},
      {"pillow/bmp/q/rgba32.bmp", true, "127x64 pixels\r32 bits\rRVBA (couche Alpha)\r31.88 Ko\r%date%\r"},
      {"pillow/bmp/q/rgba32.bmp", false, "127x64 pixels\r32 bits\r31.88 Ko\r%date%\r"},
      {"pillow/hopper.ico", true, "16x16 pixels\rIcône\rTransparence\r1.37 Ko\r%date%\r"},
      {"pillow/tga/common/200x32_rgba_bl_raw.tga", true,
       "200x32 pixels\r32 bits\rRVBA (couche Alpha)\r25.04 Ko\r%date%\r"},
      {"exif/tiff/Crémieux11.tiff", true,
       "199x47 pixels\r24 bits\r10.69 Ko\r%date%\r\rMac OS X 10.5.8 (9L31a)\r2012-01-09 22:52"},
      {"exif/tiff/Crémieux11.tiff", false, "199x47 pixels\r24 bits\r10.69 Ko\r%date%\r"},
      {"exif/tiff/Arbitro.tiff", true, "174x38 pixels\r24 bits\r6.76 Ko\r%date%\r"},
      // A palette PNG reads as 24 bits; its depth is the file's.
      {"pngsuite/basn3p08.png", true, "32x32 pixels\r8 bits\r1.26 Ko\r%date%\r"},
      {"pngsuite/basn3p01.png", true, "32x32 pixels\r1 bit\r112 octets\r%date%\r"},
      {"gif/giflib/original/doc/whatsinagif/sample_1_trans.gif", true,
       "10x10 pixels\r8 bits\rTransparence\r69 octets\r%date%\r"},
  };
  for (const auto& r : rows) {
    // Set anew for each row, as the rows mix both styles; TearDown restores the original value.
    HubDialogSettings.NewStyleDialogs = r.NewStyle;
    const std::string file = kCorpora + r.File;
    ASSERT_TRUE(CorpusFolder(ExtractFilePath(file)));
    TPicturePreview preview;
    LoadPicturePreview(file, preview);
    // Has to come before the text is built, since the transparency lines rest on what the
    // flattening finds. The size is that of the dialog's paint box.
    RenderPicturePreview(preview, 194, 145, clWhite);
    std::string expected = r.Expected;
    // Each row needs the marker: without it find returns npos and replace throws. The 6 is the
    // marker's length.
    expected.replace(expected.find("%date%"), 6, FileDate(file));
    EXPECT_EQ(PictureFactsText(file, preview), expected) << r.File << " " << r.NewStyle;
  }
}

TEST_F(DialogsTest, UntickedPreviewShowsNothing) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  TOpenPictureDialog dialog;
  dialog.SetPreview(false);
  dialog.SetInitialDir(kExifJpg);
  // Starts with text that can't be a result, so the empty strings expected below prove that the
  // steps ran and read an empty preview.
  std::string facts = "unset", label = "unset";
  bool blank = false, previewedAfterTick = false;
  std::string factsAfterTick;
  WhileShown(dialog, [&] {
    ClickFile(dialog, "Canon_40D.jpg");
    facts = dialog.Facts();
    label = LabelText(dialog);
    blank = IsBlankPreview(dialog.PreviewPicture());
    SaveScreen(&dialog, "open_picture_unticked");
    // Ticking the box refreshes the preview at once.
    QTest::mouseClick(dialog.PreviewCheck, Qt::LeftButton, {}, QPoint(6, dialog.PreviewCheck->height() / 2));
    // Read with no further click on the file: the tick alone must load the file that is already
    // selected.
    previewedAfterTick = dialog.PreviewState().Previewed;
    factsAfterTick = dialog.Facts();
  });
  dialog.Execute();
  EXPECT_EQ(facts, "");
  EXPECT_EQ(label, "");
  EXPECT_TRUE(blank);
  EXPECT_TRUE(previewedAfterTick);
  EXPECT_EQ(factsAfterTick.rfind("100x68 pixels\r", 0), 0u);
  // The ticked state can still be read after the dialog has closed.
  EXPECT_TRUE(dialog.Preview());
}

TEST_F(DialogsTest, SeveralSelectedFilesShowNoPreview) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  TOpenPictureDialog dialog;
  dialog.SetPreview(true);
  // Without this mode the dialog takes one file only and the Ctrl click couldn't add a second.
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.SetInitialDir(kExifJpg);
  // Each flag starts as the opposite of what is expected, so steps that never ran would fail the
  // test.
  bool firstPreviewed = false, bothPreviewed = true, blank = false;
  std::string facts = "unset";
  WhileShown(dialog, [&] {
    ClickFile(dialog, "Canon_40D.jpg");
    // Makes sure a preview was there first; the second selection then has to clear it rather than
    // find it empty.
    firstPreviewed = dialog.PreviewState().Previewed;
    ClickFile(dialog, "Nikon_D70.jpg", Qt::ControlModifier);
    bothPreviewed = dialog.PreviewState().Previewed;
    facts = dialog.Facts();
    blank = IsBlankPreview(dialog.PreviewPicture());
    SaveScreen(&dialog, "open_picture_multiselect");
  });
  dialog.Execute();
  EXPECT_TRUE(firstPreviewed);
  EXPECT_FALSE(bothPreviewed);
  EXPECT_EQ(facts, "");
  EXPECT_TRUE(blank);
}

TEST_F(DialogsTest, CorruptFileShowsNoFacts) {
  const std::string folder = TempFilePath("corrupt-preview/");
  ForceDirectories(folder);
  // The bytes begin like a JPEG and go on as plain text, so a check of the first bytes alone would
  // accept them. The escape \xE0 ends at the g, which is no hex digit.
  const std::string bad = "\xFF\xD8\xFF\xE0garbage that is no JPEG at all";
  SaveFileBytes(folder + "broken.jpg", reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
  // A file of no bytes is the second case: the name promises a picture but there isn't even a
  // header to read.
  SaveFileBytes(folder + "empty.png", nullptr, 0);
  TOpenPictureDialog dialog;
  dialog.SetPreview(true);
  dialog.SetInitialDir(folder);
  std::string factsBroken = "unset", factsEmpty = "unset";
  bool blank = false;
  WhileShown(dialog, [&] {
    ClickFile(dialog, "broken.jpg");
    factsBroken = dialog.Facts();
    blank = IsBlankPreview(dialog.PreviewPicture());
    ClickFile(dialog, "empty.png");
    factsEmpty = dialog.Facts();
    SaveScreen(&dialog, "open_picture_corrupt");
  });
  dialog.Execute();
  EXPECT_EQ(factsBroken, "");
  EXPECT_EQ(factsEmpty, "");
  EXPECT_TRUE(blank);
}

TEST_F(DialogsTest, PanelLayout) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  TOpenPictureDialog dialog;
  dialog.SetInitialDir(kExifJpg);
  QRect paint, info, sep, label, check;
  int panelWidth = 0, listTop = 0, panelTop = 0;
  std::string caption, infoCaption;
  bool bold = false;
  WhileShown(dialog, [&] {
    // Geometry is taken while the dialog is up, when the layout has been applied.
    paint = dialog.PaintBox->geometry();
    info = dialog.InfoLabel->geometry();
    sep = dialog.SepPanel->geometry();
    label = dialog.PictureLabel->geometry();
    check = dialog.PreviewCheck->geometry();
    panelWidth = dialog.PicturePanel->width();
    // The list and the panel have different parents, so both tops are mapped to the dialog before
    // they are compared.
    listTop = dialog.FileList()->mapTo(&dialog, QPoint(0, 0)).y();
    panelTop = dialog.PicturePanel->mapTo(&dialog, QPoint(0, 0)).y();
    caption = StdStr(dialog.PreviewCheck->text());
    infoCaption = dialog.InfoLabel->Caption();
    bold = dialog.InfoLabel->font().bold();
  });
  dialog.Execute();
  // How far the file list starts below the panel's top. The paint box must start at that same
  // height, level with the list.
  const int t = listTop - panelTop;
  ASSERT_GE(t, 0);
  ASSERT_LE(t, 69);
  EXPECT_EQ(panelWidth, 200);
  EXPECT_EQ(paint, QRect(6, t, 194, 145));
  // The check box is centred in the strip above the paint box: with t = 40 and a height of 20 its
  // top is 10.
  EXPECT_EQ(check.top(), (t - check.height()) / 2);
  EXPECT_EQ(check.width(), 133);
  // QRect's bottom is the last row inside, hence the + 1 before the gap of 6. With t = 40 the
  // paint box covers rows 40 to 184 and the heading starts at 191.
  EXPECT_EQ(info.top(), paint.bottom() + 1 + 6);
  EXPECT_EQ(sep, QRect(6, info.bottom() + 1 + 6, 190, 2));
  EXPECT_EQ(label.top(), sep.bottom() + 1 + 6);
  EXPECT_EQ(caption, "Aperçu");
  EXPECT_EQ(infoCaption, "Propriétés de l'image");
  EXPECT_TRUE(bold);
}

TEST_F(DialogsTest, ArrowCursorWhileTheDialogRuns) {
  // Stands for a caller that is busy when it opens the dialog; the arrow must cover this cursor
  // for the run and then give it back.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TOpenPictureDialog dialog;
  Qt::CursorShape during = Qt::BlankCursor;
  WhileShown(dialog, [&] { during = QApplication::overrideCursor()->shape(); });
  dialog.Execute();
  EXPECT_EQ(during, Qt::ArrowCursor);
  // Guards the next line: Qt answers null when no override cursor is left, which would mean the
  // dialog took off one too many.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Removes the cursor this test set, which would otherwise stay on for the tests that follow.
  QApplication::restoreOverrideCursor();
}

TEST_F(DialogsTest, TranslucencyFollowsDialogAlpha) {
  // Opacity is alpha over 255, so 233 gives about 0.914. With the new style off the alpha is
  // ignored, and 0 is honoured as fully transparent rather than taken for unset.
  const struct {
    int Alpha;
    bool NewStyle;
    double Opacity;
  } rows[] = {{233, true, 233 / 255.0}, {255, true, 1.0}, {233, false, 1.0}, {0, true, 0.0}};
  for (const auto& r : rows) {
    DialogAlpha = r.Alpha;
    HubDialogSettings.NewStyleDialogs = r.NewStyle;
    // -1 is no possible opacity, so a dialog that never showed can't match a row.
    double open = -1, save = -1, picture = -1;
    TOpenDialogBlend openDialog;
    WhileShown(openDialog, [&] { open = openDialog.windowOpacity(); });
    openDialog.Execute();
    TMySaveDialog saveDialog;
    WhileShown(saveDialog, [&] {
      save = saveDialog.windowOpacity();
      if (r.Alpha == 233 && r.NewStyle) SaveScreen(&saveDialog, "save_translucent");
    });
    saveDialog.Execute();
    TOpenPictureDialog pictureDialog;
    WhileShown(pictureDialog, [&] { picture = pictureDialog.windowOpacity(); });
    pictureDialog.Execute();
    EXPECT_DOUBLE_EQ(open, r.Opacity) << r.Alpha << " " << r.NewStyle;
    EXPECT_DOUBLE_EQ(save, r.Opacity) << r.Alpha << " " << r.NewStyle;
    EXPECT_DOUBLE_EQ(picture, r.Opacity) << r.Alpha << " " << r.NewStyle;
  }
}

TEST_F(DialogsTest, PrinterSetupTurnsTranslucent) {
  DialogAlpha = 233;
  QPrinter printer(QPrinter::HighResolution);
  // PDF output lets the dialog run on a machine without a printer.
  printer.setOutputFormat(QPrinter::PdfFormat);
  TPrinterSetupDialogBlend dialog(&printer);
  double opacity = -1;
  WhileShown(dialog, [&] {
    opacity = dialog.windowOpacity();
    SaveScreen(&dialog, "printer_setup_translucent");
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_DOUBLE_EQ(opacity, 233 / 255.0);
}

TEST(Translucency, MakeWindowTranslucent) {
  QWidget w;
  MakeWindowTranslucent(&w, 255);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
  // Values above 255 count as opaque.
  MakeWindowTranslucent(&w, 300);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
  MakeWindowTranslucent(&w, 233);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 233 / 255.0);
  // A null window must be accepted; the test passes by getting past this call.
  MakeWindowTranslucent(nullptr, 100);
}

TEST_F(DialogsTest, SaveDialogRewritesTheExtension) {
  const std::string filter = BuildSaveFilter();
  // From and Steps together name the chosen type: 5 - 2 = 3 is JPEG, 1 + 1 = 2 is GIF, 7 + 1 = 8
  // is TIFF and 3 + 4 = 7 is TGA.
  const struct {
    const char* Typed;
    int From;  // 1-based filter index before
    int Steps;
    const char* After;
  } rows[] = {
      {"vacances.png", 5, -2, "vacances.jpg"},   // PNG to JPEG
      {"", 5, -2, ""},                           // an empty name stays empty
      {"vacances", 1, 1, "vacances.gif"},        // a name without extension gets one
      {"a.b.tga", 7, 1, "a.b.tif"},              // only the last extension changes
      {"photo.jpg", 3, 4, "photo.tga"},
  };
  for (const auto& r : rows) {
    TMySaveDialog dialog;
    dialog.SetFilter(filter);
    dialog.SetFilterIndex(r.From);
    dialog.SetInitialDir(TempFolder());
    std::string after = "unset";
    int index = 0;
    WhileShown(dialog, [&] {
      // The name goes in before the type changes, because it is the change of type that rewrites
      // it.
      TypeName(dialog, r.Typed);
      QLineEdit* edit = dialog.FileNameEdit();
      auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
      combo->setFocus();
      // The sign of Steps picks the key and its size the number of presses. The selection passes
      // through the types in between, and the name is read only after the last press.
      for (int i = 0; i < std::abs(r.Steps); ++i) QTest::keyClick(combo, r.Steps < 0 ? Qt::Key_Up : Qt::Key_Down);
      after = StdStr(edit->text());
      index = dialog.FilterIndex();
      // Wrapping one side in std::string compares the text; two plain char pointers would compare
      // addresses.
      if (r.Typed == std::string("vacances.png")) SaveScreen(&dialog, "save_rewritten_extension");
    });
    dialog.Execute();
    EXPECT_EQ(after, r.After) << r.Typed;
    EXPECT_EQ(index, r.From + r.Steps) << r.Typed;
  }
}

TEST_F(DialogsTest, ViewModeRememberedWhenOn) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  RememberViewMode = true;
  ViewModeCommand = ViewCommandDetails;
  QFileDialog::ViewMode opened = QFileDialog::List;
  {
    TOpenPictureDialog dialog;
    // Starts in the mode opposite to the remembered one, so Detail inside the run can only come
    // from ViewModeCommand.
    dialog.setViewMode(QFileDialog::List);
    dialog.SetInitialDir(kExifJpg);
    WhileShown(dialog, [&] {
      opened = dialog.viewMode();
      // Back to the list by its button, then confirmed on a file.
      QTest::mouseClick(dialog.findChild<QToolButton*>("listModeButton"), Qt::LeftButton);
      ClickFile(dialog, "Canon_40D.jpg");
      QTest::keyClick(dialog.FileList(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), kExifJpg + "Canon_40D.jpg");
  }
  EXPECT_EQ(opened, QFileDialog::Detail);
  // The confirmed run stores the mode the user left the dialog in, list, over the remembered
  // details.
  EXPECT_EQ(ViewModeCommand, ViewCommandList);

  // A cancelled dialog keeps the remembered mode.
  ViewModeCommand = ViewCommandDetails;
  // The same change to the list is made here, but the run ends as a cancel, so the command must
  // still be details.
  TSaveDialogBlend save;
  save.setViewMode(QFileDialog::List);
  WhileShown(save, [&] {
    opened = save.viewMode();
    QTest::mouseClick(save.findChild<QToolButton*>("listModeButton"), Qt::LeftButton);
  });
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(opened, QFileDialog::Detail);
  EXPECT_EQ(ViewModeCommand, ViewCommandDetails);
}

TEST_F(DialogsTest, ViewModeLeftAloneWhenOff) {
  ASSERT_TRUE(CorpusFolder(kExifJpg));
  RememberViewMode = false;
  // Remembered and current mode differ on purpose: the dialog must open in its own list mode, and
  // confirming it must not write that mode back.
  ViewModeCommand = ViewCommandDetails;
  TOpenPictureDialog dialog;
  dialog.setViewMode(QFileDialog::List);
  dialog.SetInitialDir(kExifJpg);
  QFileDialog::ViewMode opened = QFileDialog::Detail;
  WhileShown(dialog, [&] {
    opened = dialog.viewMode();
    ClickFile(dialog, "Canon_40D.jpg");
    QTest::keyClick(dialog.FileList(), Qt::Key_Return);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(opened, QFileDialog::List);
  EXPECT_EQ(ViewModeCommand, ViewCommandDetails);
}
