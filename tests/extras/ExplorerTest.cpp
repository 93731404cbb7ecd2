// The image explorer in the real main window: its scan over folders the
// tests make, its captions and badges, its file operations and its drag.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImageReader>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <filesystem>

#include "../support/QtTestSupport.h"
#include "ExplorerFixture.h"
#include "document/ShapeManager.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "shell/ExplorerLink.h"
#include "shell/FileOperations.h"
#include "shell/MainRules.h"
#include "document/ui/NewImgForm.h"

namespace {

// The limits count characters, not bytes. 11 characters stay whole; at 12 "picture.jpeg" loses its
// extension. "holidays_2010" is still too long without its own, so its first 10 characters are
// kept and "..." is added.
TEST(ExplorerShortName, KeepsShortNamesAndCutsLongOnes) {
  const struct {
    const char* File;
    const char* Caption;
  } Cases[] = {
      {"/a/holidays_2010.jpg", "holidays_2..."},  // 17 characters, 13 without extension
      {"/a/picture.jpeg", "picture"},             // 12 characters, 7 without extension
      {"/a/abcdefg.png", "abcdefg.png"},          // 11 characters stay whole
      {"/a/été_201.jpg", "été_201.jpg"},          // 11 characters in 13 bytes
      {"/a/averyveryverylongname", "averyveryv..."},
  };
  for (const auto& C : Cases) EXPECT_EQ(ShortName(C.File), C.Caption) << C.File;
}

// Sets the three bytes of each pixel, so the bitmap must be 24-bit; any padding at the end of a
// row is left alone.
void FillWhite(TBitmap& B) {
  for (int y = 0; y < B.Height(); ++y) std::memset(B.ScanLine(y), 0xFF, size_t(B.Width()) * 3);
}

// The colour of pixel (X, Y) of a 24-bit bitmap.
TColor Pixel(const TBitmap& B, int X, int Y) {
  // The bytes lie in the order blue, green, red, while a TColor has red in its low byte; the swap
  // makes the result comparable with clWhite.
  const uint8_t* P = B.ScanLine(Y) + X * 3;
  return TColor(P[0] << 16 | P[1] << 8 | P[2]);
}

// The flags stand for EXIF, IPTC and comment, in that order. Badges lie 10 pixels apart, from x =
// 3, 13 and 23, and a missing one gives its place to the next. On the white ground, a pixel of
// another colour belongs to a badge.
TEST(ExplorerBadges, PresentBadgesLeaveNoGap) {
  TBitmap Plain(64, 64, pf24bit);
  FillWhite(Plain);
  TBitmap ExifAndComment = Plain, All = Plain;
  DrawBadges(ExifAndComment, true, false, true);
  DrawBadges(All, true, true, true);
  // The frame at the badge's left column, the fill inside.
  EXPECT_EQ(Pixel(ExifAndComment, 2, 5), clWhite);
  EXPECT_NE(Pixel(ExifAndComment, 3, 5), clWhite);
  EXPECT_EQ(Pixel(ExifAndComment, 5, 5), Pixel(All, 5, 5));    // EXIF at x = 3
  // Both points lie 2 pixels into the comment badge: 13 + 2 when it comes second, 23 + 2 when it
  // comes third.
  EXPECT_EQ(Pixel(ExifAndComment, 15, 5), Pixel(All, 25, 5));  // the comment moves up to x = 13
  EXPECT_NE(Pixel(All, 15, 5), Pixel(All, 25, 5));             // IPTC between them when present
  // Column 23 is where a third badge would start.
  EXPECT_EQ(Pixel(ExifAndComment, 23, 5), clWhite);
  // Corners stay transparent, the badges start at y = 1.
  EXPECT_EQ(Pixel(All, 3, 1), clWhite);
  EXPECT_EQ(Pixel(All, 5, 0), clWhite);
  EXPECT_NE(Pixel(All, 5, 1), clWhite);
}

// The tests call Start themselves, so each can first make the files, folders and environment that
// the window is to find.
struct ExplorerTest : ExplorerFixture {};

TEST_F(ExplorerTest, TheMenuItemDocksTheExplorerUnderTheImageArea) {
  Start();
  QMdiArea* Area = Main->MdiArea();
  // Measured while the explorer is hidden; the same height must come back when it is hidden again.
  const int Before = Area->height();
  TExplorForm& E = Explorer();
  // Lets the layout settle before the heights are compared.
  QApplication::processEvents();
  ASSERT_TRUE(E.isVisible());
  EXPECT_EQ(CurrentExplorerLink(), &E);
  EXPECT_EQ(Area->height(), Before - E.height());
  // Both points are mapped into the main window, as the two widgets have different origins: the
  // explorer's top must not lie above the area's bottom edge.
  EXPECT_GE(E.mapTo(Main.get(), QPoint(0, 0)).y(), Area->mapTo(Main.get(), QPoint(0, Area->height())).y());
  EXPECT_TRUE(Main->MenuContext().ExplorerVisible);
  Main->MenuItem("MenuExplore")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(E.isVisible());
  EXPECT_EQ(Area->height(), Before);
}

// The scan ends by itself at 1001 items, well short of the 1500 files.
TEST_F(ExplorerTest, AFolderOf1500PicturesGives1001Thumbnails) {
  const std::string D = Dir("many");
  // One picture is encoded and then copied. The zero-padded numbers make the order of the names
  // the order of the numbers, so p0000.png comes first.
  const std::string First = Picture(D + "p0000.png", 40, 30);
  for (int i = 1; i < 1500; ++i)
    ASSERT_TRUE(QFile::copy(QString::fromStdString(First), QString::asprintf("%sp%04d.png", D.c_str(), i)));
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  EXPECT_EQ(E.ListView->count(), 1001);
  // ScanFolder returns only when the scan is over, so the results can be checked at once.
  EXPECT_FALSE(E.IsExplorerScanning());
  EXPECT_TRUE(E.Explored);
  const TImageData& Data = E.Item(0)->Data;
  EXPECT_EQ(Data.FileName, D + "p0000.png");
  EXPECT_EQ(Data.Width, 40);
  EXPECT_EQ(Data.Height, 30);
  EXPECT_EQ(E.Item(0)->text(), "p0000.png");
}

TEST_F(ExplorerTest, ThumbnailsKeepTheSizeInTheFile) {
  const std::string D = Dir("sizes");
  Picture(D + "wide.png", 640, 100);
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  ASSERT_EQ(E.ListView->count(), 1);
  EXPECT_EQ(E.Item(0)->Data.Width, 640);
  EXPECT_EQ(E.Item(0)->Data.Height, 100);
  // value(0) gives an invalid size when the icon has no picture, so the check fails instead of
  // reading past an empty list. The icon is a 64 x 64 square although the file is 640 x 100.
  EXPECT_EQ(E.Item(0)->icon().availableSizes().value(0), QSize(64, 64));
}

// Triggers Action from inside the scan, once it has made a few thumbnails.
void DuringScan(TExplorForm& E, std::function<void()> Action) {
  // Must be set up before the scan starts, since the scan call blocks and handles events as it
  // goes. A folder with fewer than 14 pictures never runs Action. The explorer owns the timer, so
  // one that never fires goes away with it.
  auto* Timer = new QTimer(&E);
  QObject::connect(Timer, &QTimer::timeout, &E, [&E, Timer, Action] {
    if (E.IsExplorerScanning() && E.ListView->count() >= 14) {
      // Stopped before Action, which may open a box with its own event loop; a running timer would
      // fire again in there. Deletion is put off because this is the timer's own slot.
      Timer->stop();
      Timer->deleteLater();
      Action();
    }
  });
  Timer->start(1);
}

TEST_F(ExplorerTest, ASecondFolderCommandOrTheMenuItemStopsTheScan) {
  const std::string D = Dir("stop");
  const std::string First = Picture(D + "p000.png");
  for (int i = 1; i < 300; ++i)
    ASSERT_TRUE(QFile::copy(QString::fromStdString(First), QString::asprintf("%sp%03d.png", D.c_str(), i)));
  Start();
  TExplorForm& E = Explorer();
  // The folder button scans this folder, so no folder has to be chosen.
  Main->MainSettings().OpenDir = D;
  // The folder button clicked again.
  DuringScan(E, [&E] { E.Action("BtnOuvrir")->trigger(); });
  // Returns once the scan has ended. The second trigger comes from inside this call and must end
  // the scan, not start another: at least 14 thumbnails are kept and fewer than 300.
  E.Action("BtnOuvrir")->trigger();
  const int Kept = E.ListView->count();
  EXPECT_GE(Kept, 14);
  EXPECT_LT(Kept, 300);
  EXPECT_FALSE(E.IsExplorerScanning());
  // "Explorateur d'images" stops the scan and leaves the explorer shown.
  DuringScan(E, [this] { Main->MenuItem("MenuExplore")->trigger(); });
  // Without a scan running, the same menu item would hide the explorer, hence the visibility check
  // after it.
  E.RescanFolder();
  EXPECT_LT(E.ListView->count(), 300);
  EXPECT_TRUE(E.isVisible());
  // Escape in the main window, through its shortcut hook.
  DuringScan(E, [this] { QTest::keyClick(Main.get(), Qt::Key_Escape); });
  // The key goes to the main window, not to the explorer, and must still stop the scan.
  E.RescanFolder();
  EXPECT_LT(E.ListView->count(), 300);
  EXPECT_TRUE(E.isVisible());
}

TEST_F(ExplorerTest, F5OpensTheExplorerAndScansItsFolderAgain) {
  const std::string D = Dir("f5");
  Picture(D + "first.png");
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  ASSERT_EQ(E.ListView->count(), 1);
  Main->MenuItem("MenuExplore")->trigger();
  ASSERT_FALSE(E.isVisible());
  // Added while the explorer is hidden, so a count of 2 proves that F5 read the folder again and
  // didn't just show the old list.
  Picture(D + "second.png");
  QTest::keyClick(Main.get(), Qt::Key_F5);
  EXPECT_TRUE(E.isVisible());
  EXPECT_EQ(E.ListView->count(), 2);
  // A scan refuses the folder navigation, which walks folders too.
  std::string Text;
  DuringScan(E, [&] {
    // Queued before the call that opens the box, since that call blocks until the box is closed;
    // the answer runs in the box's own event loop.
    Answer([&Text](TMsgDlgForm* Box) {
      Text = StdStr(Box->LblMsg->text());
      Box->BtnOk->click();
    });
    EXPECT_EQ(GetSiblingImageFile(D + "first.png", 2), "");
    // Ends the scan from inside its own event handling; what it has listed so far doesn't matter
    // here.
    E.StopScan();
  });
  // Two pictures would never reach the 14 thumbnails that DuringScan waits for.
  for (int i = 0; i < 30; ++i) Picture(D + "more" + std::to_string(i) + ".png");
  E.RescanFolder();
  EXPECT_EQ(Text, "Action refusée pendant l'exploration !");
  // With the scan over, the same call works: more0.png follows first.png in name order.
  EXPECT_EQ(GetSiblingImageFile(D + "first.png", 2), D + "more0.png");
}

// JPEG files are decoded by workers, so stopping also has to deal with pictures still in progress.
TEST_F(ExplorerTest, StoppingAScanOfJpegFilesKeepsTheThumbnailsMade) {
  const std::string D = Dir("jpegs");
  for (int i = 0; i < 120; ++i)
    ASSERT_TRUE(QFile::link(QD_SHARED_DIR "/corpora/exif/jpg/Canon_40D.jpg", QString::asprintf("%sc%03d.jpg", D.c_str(), i)));
  Start();
  TExplorForm& E = Explorer();
  DuringScan(E, [this] { QTest::keyClick(Main.get(), Qt::Key_Escape); });
  E.ScanFolder(D, "");
  EXPECT_FALSE(E.IsExplorerScanning());
  EXPECT_GE(E.ListView->count(), 14);
  EXPECT_LT(E.ListView->count(), 120);
  // The items kept must be an unbroken run from c000.jpg in name order, whichever picture was
  // decoded first.
  for (int r = 0; r < E.ListView->count(); ++r) EXPECT_EQ(E.Item(r)->Data.FileName, D + QString::asprintf("c%03d.jpg", r).toStdString());
  // The stop must not carry over: the next scan runs to the end and lists all 120.
  E.RescanFolder();
  EXPECT_EQ(E.ListView->count(), 120);
}

TEST_F(ExplorerTest, TheSelectionsFolderListsOnlySelectionFilesAndLoadsTheShape) {
  QDir().mkpath(QString::fromStdString(program + "Selections"));
  const std::string Sel = program + "Selections/";
  // Matches the filter set below, yet must not be listed: in the Selections folder only selection
  // files count.
  Picture(Sel + "photo.png");
  TShapeManager Shapes;
  ASSERT_TRUE(Shapes.SaveToFile(Sel + "oval.qds", ssEllipse, TRect{0, 0, 40, 20}));
  const std::string Pic = MakePicture(QString::fromStdString(Dir() + "target.png"));
  Start();
  ASSERT_TRUE(Main->OpenImage(Pic, true, false));
  // Makes sure that the selection seen at the end comes from the Enter key.
  ASSERT_FALSE(Main->SelectionShown());
  TExplorForm& E = Explorer();
  E.Filter = "*.png";
  E.ScanFolder(Sel, "");
  ASSERT_EQ(E.ListView->count(), 1);
  EXPECT_EQ(E.Item(0)->Data.FileName, Sel + "oval.qds");
  // The default action (Enter on the item) loads the shape on the open image.
  E.ListView->setCurrentRow(0);
  E.ListView->setFocus();
  QTest::keyClick(E.ListView, Qt::Key_Return);
  EXPECT_TRUE(Main->SelectionShown());
  // Still one window: the shape went to the open image and was not opened as a picture.
  EXPECT_EQ(ImageWindows().size(), 1u);
}

TEST_F(ExplorerTest, AJpegWithExifAndACommentShowsTwoBadges) {
  // A camera file with a comment added, written beside the test's pictures.
  const std::string D = Dir("badges");
  const std::string Target = D + "camera.jpg";
  QProcess P;
  // With -o exiftool writes a new file, so the shared picture stays as it is.
  P.start("exiftool", {"-q", "-Comment=seen", "-o", QString::fromStdString(Target),
                       QD_SHARED_DIR "/corpora/exif/jpg/Canon_40D.jpg"});
  // Also false when exiftool can't be started, so the test stops here instead of scanning an empty
  // folder.
  ASSERT_TRUE(P.waitForFinished(20000));
  ASSERT_TRUE(FileExists(Target));
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  ASSERT_EQ(E.ListView->count(), 1);
  EXPECT_TRUE(E.Item(0)->Data.HasMetadata);
  EXPECT_TRUE(E.Item(0)->Data.HasComment);
  // Brought to plain RGB, so its colours compare directly with those of the bitmap.
  const QImage Icon = E.Item(0)->icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGB888);
  TBitmap Expected(64, 64, pf24bit);
  FillWhite(Expected);
  DrawBadges(Expected, true, false, true);
  // Turns the bitmap's blue, green, red bytes into a QColor.
  const auto At = [](const TBitmap& B, int X, int Y) {
    const uint8_t* P = B.ScanLine(Y) + X * 3;
    return QColor(P[2], P[1], P[0]);
  };
  for (const int X : {5, 15})  // inside the badges at x = 3 and x = 13
    EXPECT_EQ(Icon.pixelColor(X, 5), At(Expected, X, 5)) << X;
  // With a gap left for IPTC, the comment badge would be here, in the colour that Expected has at
  // x = 15.
  EXPECT_NE(Icon.pixelColor(25, 5), At(Expected, 15, 5));  // no third badge
}

TEST_F(ExplorerTest, RenameAndDeleteUpdateTheItemWithoutARescan) {
  const std::string D = Dir("ops");
  Picture(D + "alpha.png");
  Picture(D + "beta.png");
  // The trash of a data home of the test's own.
  QTemporaryDir Home;
  // Set before the window starts, so the deleted file goes to the test's own trash.
  qputenv("XDG_DATA_HOME", Home.path().toUtf8());
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  ASSERT_EQ(E.ListView->count(), 2);
  E.ListView->setCurrentRow(0);
  // The pointer is kept to show that renaming changes this very item; a rescan would have replaced
  // it.
  QListWidgetItem* Kept = E.ListView->item(0);
  // The input box answered with a new name, then the question with Yes.
  Answer([](TMsgDlgForm* Box) {
    // Typed without an extension; the file keeps its own and becomes gamma.png.
    Box->EdiInput->setText("gamma");
    Box->BtnOk->click();
    // Queued only after the input box is accepted. Two answers queued together would both run on
    // the first box.
    Answer([](TMsgDlgForm* Q) { Q->BtnYes->click(); });
  });
  E.Action("MenuRename")->trigger();
  ASSERT_EQ(E.ListView->count(), 2);
  // row gives -1 for an item that is no longer in the list.
  EXPECT_GE(E.ListView->row(Kept), 0);
  EXPECT_EQ(static_cast<TExplorItem*>(Kept)->Data.FileName, D + "gamma.png");
  EXPECT_EQ(Kept->text(), "gamma.png");
  EXPECT_TRUE(FileExists(D + "gamma.png"));
  // Delete to the trash.
  E.ListView->setCurrentItem(Kept);
  Answer([](TMsgDlgForm* Q) { Q->BtnYes->click(); });
  E.Action("MenuDelete")->trigger();
  EXPECT_FALSE(FileExists(D + "gamma.png"));
  ASSERT_EQ(E.ListView->count(), 1);
  EXPECT_EQ(E.Item(0)->Data.FileName, D + "beta.png");
  // Deleted files lie in Trash/files below the data home, so the file was moved and not erased.
  EXPECT_TRUE(QDir(Home.path() + "/Trash/files").exists("gamma.png"));
  // The folder goes away with the test, so later tests must not be pointed to it.
  qunsetenv("XDG_DATA_HOME");
}

TEST_F(ExplorerTest, AFileShownInAnImageWindowIsRefused) {
  const std::string D = Dir("open");
  Picture(D + "shown.png");
  Start();
  // Opened before the delete is tried; the open window is what makes the explorer refuse.
  ASSERT_TRUE(Main->OpenImage(D + "shown.png", true, false));
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  E.ListView->setCurrentRow(0);
  std::string Text;
  Answer([&Text](TMsgDlgForm* Box) {
    Text = StdStr(Box->LblMsg->text());
    Box->BtnOk->click();
  });
  E.Action("MenuDelete")->trigger();
  EXPECT_EQ(Text, "Action refusée car l'image est en cours d'édition !");
  // Neither the file nor its item may go after the refusal.
  EXPECT_TRUE(FileExists(D + "shown.png"));
  EXPECT_EQ(E.ListView->count(), 1);
}

// State 1 means pressed, 2 dragging and 0 idle. A move of 3 pixels stays at 1, one of 4 turns to
// 2.
TEST_F(ExplorerTest, ADragStartsAfterMoreThanThreePixels) {
  const std::string D = Dir("drag");
  Picture(D + "drag.png");
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  QWidget* V = E.ListView->viewport();
  const QPoint At = E.ListView->visualItemRect(E.ListView->item(0)).center();
  for (const auto& [Distance, State] : {std::pair{3, 1}, std::pair{4, 2}}) {
    QTest::mousePress(V, Qt::LeftButton, Qt::NoModifier, At);
    EXPECT_EQ(E.DragState(), 1);
    // Built by hand so that it carries the held left button and the exact distance from the press.
    QMouseEvent Move(QEvent::MouseMove, QPointF(At + QPoint(Distance, 0)),
                     QPointF(V->mapToGlobal(At + QPoint(Distance, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V, &Move);
    EXPECT_EQ(E.DragState(), State) << Distance;
    // Released over the explorer itself: nothing is opened.
    QTest::mouseRelease(V, Qt::LeftButton, Qt::NoModifier, At + QPoint(Distance, 0));
    EXPECT_EQ(E.DragState(), 0);
  }
  // A release over the explorer ends the drag without a drop, even after the 4-pixel move.
  EXPECT_TRUE(ImageWindows().empty());
}

TEST_F(ExplorerTest, ADropOnTheImageAreaOpensTheFile) {
  const std::string D = Dir("drop");
  Picture(D + "dropped.png");
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  E.ListView->setCurrentRow(0);
  QMdiArea* Area = Main->MdiArea();
  // The targets are 0 for none, 1 for the image area and 2 for the active image window. The
  // positions are screen coordinates.
  EXPECT_EQ(E.DropTargetAt(Area->mapToGlobal(QPoint(5, 5))), 1);
  EXPECT_EQ(E.DropTargetAt(E.mapToGlobal(QPoint(5, 5))), 0);
  // Runs the drop directly on the current row, without moving a mouse.
  E.DropAction(1);
  ASSERT_EQ(ImageWindows().size(), 1u);
  EXPECT_EQ(Main->GetActiveFileName(), D + "dropped.png");
  // Over the active image window: the file becomes a layer of its picture.
  TNewImgForm* W = Main->GetActiveImageWindow();
  // The window exists only after the first drop, so this target can't be tested earlier.
  const QPoint Inside = W->SubWindow()->mapToGlobal(W->SubWindow()->rect().center());
  EXPECT_EQ(E.DropTargetAt(Inside), 2);
  const int Layers = W->Image().Layers.GetCount();
  E.DropAction(2);
  EXPECT_EQ(ImageWindows().size(), 1u);
  // One layer more and no new window: the file went into the open picture.
  EXPECT_EQ(W->Image().Layers.GetCount(), Layers + 1);
}

TEST_F(ExplorerTest, AnEmptyCustomFilterGivesEveryImageExtensionAgain) {
  Start();
  TExplorForm& E = Explorer();
  // The starting filter is the full mask, the same one that an empty answer must bring back.
  EXPECT_EQ(E.Filter, GetAllImagesMask());
  Answer([](TMsgDlgForm* Box) {
    Box->EdiInput->setText("*.png");
    Box->BtnOk->click();
  });
  E.Action("MenuFiltre")->trigger();
  EXPECT_EQ(E.Filter, "*.png");
  std::string Shown;
  Answer([&Shown](TMsgDlgForm* Box) {
    // Read before the field is cleared, to show that the box opens with the filter in use.
    Shown = StdStr(Box->EdiInput->text());
    Box->EdiInput->clear();
    Box->BtnOk->click();
  });
  E.Action("MenuFiltre")->trigger();
  EXPECT_EQ(Shown, "*.png");
  EXPECT_EQ(E.Filter, GetAllImagesMask());
}

TEST_F(ExplorerTest, SettingsComeBackWithTheNextExplorer) {
  const std::string D = Dir("settings");
  Picture(D + "one.png");
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  E.Action("MenuRecurssif")->setChecked(true);
  E.Action("MenuTrier")->setChecked(false);
  // trigger switches the option over, from off to on, while the two lines above set theirs
  // outright.
  E.Action("MenuMultiline")->trigger();
  Main->MenuItem("MenuExplore")->trigger();  // hidden: written
  // Opened after the explorer is hidden, as hiding it is what writes the settings.
  TIniFile Ini(ini);
  EXPECT_EQ(Ini.ReadString("Explorer", "Dir", ""), D);
  EXPECT_EQ(Ini.ReadString("Explorer", "SubDirs", ""), "1");
  EXPECT_EQ(Ini.ReadString("Explorer", "Sort", ""), "0");
  EXPECT_EQ(Ini.ReadString("Explorer", "Multiline", ""), "1");
  // Destroys the first explorer with its window, so what the second one knows can only come from
  // the file. E must not be used from here on.
  Main.reset();
  Start();
  TExplorForm& Again = Explorer();
  EXPECT_EQ(Again.Folder, D);
  // Showing the new explorer scans the remembered folder by itself; no ScanFolder call is needed.
  EXPECT_TRUE(Again.Explored);
  EXPECT_TRUE(Again.Action("MenuRecurssif")->isChecked());
  EXPECT_FALSE(Again.Action("MenuTrier")->isChecked());
  EXPECT_TRUE(Again.Action("MenuMultiline")->isChecked());
}

TEST_F(ExplorerTest, DamagedFilesAreSkippedWithoutAMessage) {
  // Links to the damaged files of the public corpora, read in place.
  const std::string D = Dir("damaged");
  const std::string Corpora = QD_SHARED_DIR "/corpora/";
  int Links = 0;
  for (const char* Sub : {"pngsuite", "image-rs/bad", "image-rs/regression", "gif/giflib/safe/tests/malformed",
                          "exif/jpg/invalid", "pillow/bmp/b", "hostile", "tiff/image-tiff-images"}) {
    std::error_code Ec;
    // The error code makes a folder that can't be opened an empty walk instead of an exception;
    // the count of links below catches too many of those.
    for (const auto& F : std::filesystem::recursive_directory_iterator(Corpora + Sub, Ec)) {
      if (!F.is_regular_file()) continue;
      const std::string N = F.path().filename().string();
      // In pngsuite only the files starting with x are taken, as the others there are sound; from
      // the other folders every regular file is taken.
      const bool Bad = N[0] == 'x' || Sub != std::string("pngsuite");
      if (!Bad) continue;
      // The running number keeps files of the same name from different folders apart.
      std::filesystem::create_symlink(F.path(), D + std::to_string(Links++) + "_" + N, Ec);
    }
  }
  ASSERT_GT(Links, 50);
  Start();
  TExplorForm& E = Explorer();
  int Boxes = 0;
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&Boxes] {
    // Counts a box and hides it at once, so an unwanted message fails the check below instead of
    // blocking the scan.
    if (TMsgDlgForm* Box = CurrentMessageBox()) {
      ++Boxes;
      Box->hide();
    }
  });
  Watch.start(5);
  E.Action("MenuTrier")->setChecked(false);
  E.ScanFolder(D, "");
  EXPECT_EQ(Boxes, 0);
  EXPECT_FALSE(E.IsExplorerScanning());
  // Some of these files can still be read and may be listed; what must hold is that not all are.
  EXPECT_LT(E.ListView->count(), Links);
}

TEST_F(ExplorerTest, GrabOfTheDockedExplorerOverPhotographs) {
  const std::string D = Dir("photos");
  const std::string Exif = QD_SHARED_DIR "/corpora/exif/jpg/";
  int n = 0;
  for (const char* F : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg", "Kodak_CX7530.jpg",
                        "Konica_Minolta_DiMAGE_Z3.jpg", "Canon_PowerShot_S40.jpg"})
    if (QFile::link(QString::fromStdString(Exif + F), QString::fromStdString(D + F))) ++n;
  Picture(D + "plain_picture_without_metadata.png", 120, 80, Qt::darkCyan);
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  // The linked photographs and the one plain picture, with nothing skipped.
  ASSERT_EQ(E.ListView->count(), n + 1);
  bool AnyMetadata = false;
  for (int r = 0; r < E.ListView->count(); ++r) {
    const TImageData& Data = E.Item(r)->Data;
    // Collected over the whole list, since the plain picture has no metadata of its own.
    AnyMetadata |= Data.HasMetadata;
    // Decoded reduced (by the workers for the JPEG files), the sizes stay those in the file.
    EXPECT_EQ(QSize(Data.Width, Data.Height), QImageReader(QString::fromStdString(Data.FileName)).size())
        << Data.FileName;
  }
  EXPECT_TRUE(AnyMetadata);
  // The selected item drawn with the advanced display's frame.
  E.ListView->setCurrentRow(1);
  QApplication::processEvents();
  SaveScreen(Main.get(), "explorer_docked");
}

}  // namespace
