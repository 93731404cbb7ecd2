// Opening and saving from the main window through the real hub, and the file
// operations on pictures: real windows, real message boxes answered by clicks.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include "BoxAnswers.h"
#include "MainFormFixture.h"
#include "QtTestSupport.h"
#include "ReferenceTools.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/LoadSaveUi.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "shell/DirForm.h"
#include "shell/FileOperations.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// The save and open dialogs of the hub: every save dialog records the name it
// proposes and answers Chosen (cancel when empty).
struct TFakeDialogs : TLoadSaveUi {
  std::vector<std::string> Proposed;
  std::string Chosen;
  std::vector<std::string> OpenChosen;
  std::vector<std::string> OpenFolders;  // the folder each open dialog started in
  // Forwards to the global function, so a box raised by the hub is a real one that TBoxAnswers can
  // click. The leading :: is needed: without it the method would call itself.
  int ShowMessageBox(const std::string& text, int kind, int buttons) override {
    return ::ShowMessageBox(text, kind, buttons);
  }
  // The starting folder is recorded before the cancel test, so a cancelled dialog still leaves its
  // entry. With several files chosen, FileName carries the first and Files the whole list.
  bool ExecuteOpenDialog(TFileDialogRequest& r) override {
    OpenFolders.push_back(r.InitialDir);
    if (OpenChosen.empty()) return false;
    r.Files = OpenChosen;
    r.FileName = OpenChosen.front();
    return true;
  }
  bool ExecuteSaveDialog(TFileDialogRequest& r) override {
    // Taken before FileName is overwritten by Chosen below; afterwards the program's own proposal
    // would be lost.
    Proposed.push_back(r.FileName);
    if (Chosen.empty()) return false;
    r.FileName = Chosen;
    return true;
  }
  void ProcessMessages() override {}
};

// Read in binary so that two files can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns what the command prints on its standard output, without the trailing line ends: "85\n"
// becomes "85" and compares directly with a literal. A command that cannot be launched gives an
// empty string.
std::string RunText(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Null when no sub-window is active or when the active one holds some other widget. The pointer is
// borrowed: the window still belongs to the MDI area.
TNewImgForm* Active(TMainForm& f) {
  QMdiSubWindow* w = f.MdiArea()->activeSubWindow();
  return w ? qobject_cast<TNewImgForm*>(w->widget()) : nullptr;
}

struct MainFilesTest : TMainFormFixture {
  // The test's temporary folder with a trailing slash, so a file name can be appended directly.
  std::string dir;
  void SetUp() override {
    TMainFormFixture::SetUp();
    dir = Std(root.path()) + "/";
  }
  // The fake dialogs live on the stack of the test body, so the hub must not carry their address
  // into the next test.
  void TearDown() override { InstallLoadSaveUi(nullptr); }
  // A started main window (first paint done) with its hub dialogs faked.
  std::unique_ptr<TMainForm> Start(TFakeDialogs& dialogs) {
    auto f = std::make_unique<TMainForm>(Env());
    WaitFirstPaint(*f);
    InstallLoadSaveUi(&dialogs);
    return f;
  }
  // A one-layer window on a W x H picture; transparent colour when key != clNone.
  TNewImgForm* NewPicture(TMainForm& f, int colors, TColor key = clNone, int w = 40, int h = 30) {
    // Pixel number i, counted row by row and modulo colors, is stored as a colour: low byte in
    // blue, high byte in green, red fixed at 7. Pixel 999 gives blue 231 and green 3. The default
    // 40 x 30 has 1200 pixels, enough for the 1000 different colours some tests ask for; a larger
    // count would not be reached.
    TBitmap b(w, h, pf24bit);
    for (int y = 0; y < h; ++y) {
      uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int i = (y * w + x) % colors;
        p[0] = uint8_t(i & 0xFF), p[1] = uint8_t(i >> 8), p[2] = 7;
      }
    }
    if (key != clNone) {
      b.SetTransparentColor(key);
      b.SetTransparent(true);
    }
    // Goes through the window host instead of building a form directly. The empty last argument
    // leaves the picture without a file name. The return value relies on the new window becoming
    // the active one.
    CurrentNewImageWindowHost()->NewImageWindow(b, colors, 1, "");
    return Active(f);
  }
};

}  // namespace

// Two names are the same file when they lead to the same path once "." and ".." are resolved, but
// letter case counts. The test therefore needs a file system where pic.png and PIC.png can exist
// side by side.
TEST_F(MainFilesTest, AnOpenFileIsActivatedNotOpenedTwiceWhileAnotherSpellingOfItsCaseOpens) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  const std::string other = MakePicture(root.path() + "/other.png");
  const std::string upper = MakePicture(root.path() + "/PIC.png");
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  ASSERT_TRUE(f->OpenImage(other, true, true));
  // Another picture has to be in front first, otherwise the first case could not show that pic is
  // brought forward.
  ASSERT_EQ(Active(*f)->FileName, other);
  struct Case {
    std::string name;
    bool opens;
  } cases[] = {
      {pic, false},                          // the same name
      {dir + "./sub/../pic.png", false},     // the same file spelt otherwise
      {upper, true},                         // another file by letter case
  };
  // The second case goes through "sub/..", which the file system resolves only if sub exists.
  QDir(root.path()).mkdir("sub");
  for (const Case& c : cases) {
    // Counted anew for each case, because the case that opens adds a window.
    const qsizetype before = f->MdiArea()->subWindowList().size();
    // Each letter answers one box, here O for OK. The case that opens a new window must leave the
    // answer unused.
    TBoxAnswers boxes("O");
    EXPECT_EQ(f->OpenImage(c.name, true, true), c.opens) << c.name;
    EXPECT_EQ(f->MdiArea()->subWindowList().size(), before + (c.opens ? 1 : 0)) << c.name;
    if (!c.opens) {
      // An ASSERT, because the lines below read the first box.
      ASSERT_EQ(boxes.Texts.size(), 1u) << c.name;
      EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgMain7)) << boxes.Text(0);
      EXPECT_EQ(Active(*f)->FileName, pic) << "the open window is brought forward";
    } else {
      EXPECT_TRUE(boxes.Texts.empty());
    }
  }
  SaveScreen(f.get(), "MainFiles_AlreadyOpen");
}

// The picture is changed in memory, then the revert command is refused once and accepted once.
// Accepting must reload the file into the same form instead of closing it and opening another.
TEST_F(MainFilesTest, RevertReopensTheFileInPlaceAfterTheQuestion) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  TNewImgForm* w = Active(*f);
  TBitmap& image = w->Image().Layers.GetItem(0).Image;
  // The first byte of a pixel is blue, which is 0 in the red corner of the file. An 11 there can
  // come from this line alone, so it tells kept changes from reloaded ones.
  image.ScanLine(0)[0] = 11;
  // The pixel was written straight into the bitmap, so the modified state is set by hand.
  w->KeptModified = true;
  {
    TBoxAnswers boxes("N");  // No keeps the changes
    f->MenuItem("MenuFichierRetablir")->trigger();
    EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgMain5));
    EXPECT_EQ(w->Image().Layers.GetItem(0).Image.ScanLine(0)[0], 11);
  }
  {
    TBoxAnswers boxes("Y");
    f->MenuItem("MenuFichierRetablir")->trigger();
    // The file being reverted is already open in this very window, so the check for files already
    // open has to let it through.
    ASSERT_EQ(boxes.Texts.size(), 1u) << "no already-open message for its own window";
  }
  EXPECT_EQ(f->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(Active(*f), w);
  // Red as decoded (B, G, R order), unmodified afterwards.
  const uint8_t* row = w->Image().Layers.GetItem(0).Image.ScanLine(0);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[2], 255);
  EXPECT_FALSE(w->IsImageModified());
}

// The default format is proposed if it can hold what the picture uses; otherwise the extension
// moves to one that can. Layers lead to .qdi. A transparent colour leads to .gif with 200 colours,
// which fit a 256-entry palette, and to .png with 1000. A mask leads to .png. A plain picture
// keeps .jpg.
TEST_F(MainFilesTest, SaveAsProposesAnExtensionThatKeepsWhatThePictureUses) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  // FindSaveFormat gives the row of a format from a file name, negative when there is none. The
  // setting DefaultFormat holds such a row, so both must be valid before they go into the table.
  const int bmpRow = FindSaveFormat("x.bmp");
  const int jpgRow = FindSaveFormat("x.jpg");
  ASSERT_GE(bmpRow, 0);
  ASSERT_GE(jpgRow, 0);
  struct Case {
    const char* what;
    int colors;
    TColor key;
    int layers;
    bool masked;
    int defaultRow;
    const char* ext;
  } cases[] = {
      {"two layers, JPEG by default", 1000, clNone, 2, false, jpgRow, ".qdi"},
      {"transparent colour, 200 colours, BMP", 200, 0x070000, 1, false, bmpRow, ".gif"},
      {"transparent colour, 1000 colours, BMP", 1000, 0x070000, 1, false, bmpRow, ".png"},
      {"masked background, JPEG", 1000, clNone, 1, true, jpgRow, ".png"},
      {"plain picture, JPEG", 1000, clNone, 1, false, jpgRow, ".jpg"},
  };
  for (const Case& c : cases) {
    TNewImgForm* w = NewPicture(*f, c.colors, c.key);
    TMyImageLayered& doc = w->Image();
    if (c.layers == 2) {
      // The bitmap is copied first, so the argument does not refer into the layer list while that
      // list grows.
      const TBitmap copy(doc.Layers.GetItem(0).Image);
      doc.AddBitmapLayer(copy, nullptr, "#1", 100, TPoint(0, 0));
    }
    if (c.masked) {
      TBitmap& m = doc.Layers.GetItem(0).Mask;
      // The mask has the same 40 x 30 size as the layer it belongs to. It is black throughout and
      // hides nothing: having a mask is enough to rule out JPEG.
      m = TBitmap(40, 30, pf24bit);
      m.FillColor(clBlack);
    }
    f->MainSettings().DefaultFormat = c.defaultRow;
    // Chosen stays empty, so every dialog here is cancelled. Clearing the list makes the count
    // below belong to this case alone.
    dialogs.Proposed.clear();
    f->MenuItem("MenuFichierEnregistrerSous")->trigger();
    ASSERT_EQ(dialogs.Proposed.size(), 1u) << c.what;
    EXPECT_EQ(ExtractFileExt(dialogs.Proposed[0]), c.ext) << c.what;
    // Both sides end in a delimiter before they are compared, because the setting may be stored
    // without one.
    EXPECT_EQ(ExtractFilePath(dialogs.Proposed[0]), IncludeTrailingPathDelimiter(f->MainSettings().OpenDir))
        << c.what;
    EXPECT_TRUE(w->Unsaved) << "cancelled: nothing changes";
  }
}

// Saving layers to a flat format is allowed after a warning. No must leave both the disk and the
// window's state untouched; Yes writes the merged picture but keeps the layers in memory, which
// the later steps of the test depend on.
TEST_F(MainFilesTest, ALayeredPictureSavedAsPngWarnsAndNoWritesNothing) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  TNewImgForm* w = NewPicture(*f, 1000);
  // As large as the background and fully opaque, so after merging any pixel has to be red.
  TBitmap top(40, 30, pf24bit);
  top.FillColor(clRed);
  w->Image().AddBitmapLayer(top, nullptr, "#1", 100, TPoint(0, 0));
  const std::string target = dir + "layers.png";
  {
    TBoxAnswers boxes("N");
    EXPECT_FALSE(f->SaveImage(target, "", true, true));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgMain8)) << boxes.Text(0);
    EXPECT_FALSE(FileExists(target));
    EXPECT_TRUE(w->Unsaved);
  }
  {
    TBoxAnswers boxes("Y");
    EXPECT_TRUE(f->SaveImage(target, "", true, true));
    ASSERT_EQ(boxes.Texts.size(), 1u);
  }
  // The flattened picture: the red top layer covers all.
  QImage written(QString::fromStdString(target));
  // Read back with Qt's own decoder, so the check does not depend on the program's loader.
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(written.size(), QSize(40, 30));
  EXPECT_EQ(written.pixelColor(20, 15), QColor(Qt::red));
  EXPECT_EQ(w->FileName, target);
  EXPECT_FALSE(w->Unsaved);
  EXPECT_FALSE(w->IsImageModified());
  EXPECT_EQ(w->SubWindow()->windowTitle(), "layers.png");
  // A window saved in place asks the format question too (Save, CheckFormat on)...
  {
    // The document still has two layers although its file is now a PNG, so saving to that same
    // name raises the question again.
    TBoxAnswers boxes("N");
    f->MenuItem("MenuFichierEnregistrer")->trigger();
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  // ...and the native format keeps layers without a question.
  {
    // No answers are supplied: this save has to go through without a box.
    TBoxAnswers boxes("");
    EXPECT_TRUE(f->SaveImage(dir + "layers.qdi", "", true, true));
    EXPECT_TRUE(boxes.Texts.empty());
  }
  TMyImageLayered back;
  ASSERT_TRUE(back.LoadFromFile(dir + "layers.qdi"));
  // The background and the red layer, read back separately.
  EXPECT_EQ(back.Layers.GetCount(), 2);
}

TEST_F(MainFilesTest, SavingInTheMasksFolderKeepsTheFoldersAndRecentFiles) {
  // The folder has to exist before the save; the fake dialog just returns a path inside it.
  QDir(root.path()).mkpath("prog/Masks");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  // Copies of the list and the two folders, taken after opening, since opening a file changes the
  // recent list itself. An ordinary save would move the folders; this command must not.
  const auto recent = f->RecentFiles();
  const std::string openDir = f->MainSettings().OpenDir, saveDir = f->MainSettings().SaveDir;
  dialogs.Chosen = program + "Masks/pic.png";
  f->MenuItem("MenuEnregistrerDansMasques")->trigger();
  ASSERT_EQ(dialogs.Proposed.size(), 1u);
  EXPECT_EQ(dialogs.Proposed[0], program + "Masks/pic.png");
  EXPECT_TRUE(FileExists(program + "Masks/pic.png"));
  EXPECT_EQ(f->RecentFiles(), recent);
  EXPECT_EQ(f->MainSettings().OpenDir, openDir);
  EXPECT_EQ(f->MainSettings().SaveDir, saveDir);
  // The PNG-decorations item is hidden whenever the sub-menu opens.
  QMenu* saveIn = f->findChild<QMenu*>("MenuFichierEnregistrerDansMenu");
  ASSERT_NE(saveIn, nullptr);
  // The signal is emitted by hand because the item's visibility is settled when the menu is about
  // to open; no menu has to appear on screen.
  emit saveIn->aboutToShow();
  EXPECT_FALSE(f->MenuItem("MenuEnregistrerDansPNG")->isVisible());
}

// The picture is turned upright when opened and turned back when saved, because the copied
// metadata still carries orientation 6. If upright pixels were written with that tag, a viewer
// would turn them a second time.
TEST_F(MainFilesTest, JpegQualityFromTheSettingAndTheRotationTurnedBackWithTheMetadata) {
  REQUIRE_REFERENCE_TOOL("identify");
  REQUIRE_REFERENCE_TOOL("exiftool");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  f->MainSettings().JpgCompression = 85;
  const std::string source = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/orientation/landscape_6.jpg";
  const std::string copy = dir + "landscape_6.jpg";
  // Works on a copy in the temporary folder, so the shared sample stays as it is.
  ASSERT_TRUE(CopyFileNoOverwrite(source, copy));
  // The size of the pixels as stored, before any rotation is applied. Orientation 6 swaps the
  // sides for display: a file stored as 600 x 450 would be shown as 450 x 600.
  const int fileW = std::stoi(RunText("identify -format %w '" + copy + "'"));
  const int fileH = std::stoi(RunText("identify -format %h '" + copy + "'"));
  ASSERT_TRUE(f->OpenImage(copy, true, true));
  TNewImgForm* w = Active(*f);
  EXPECT_EQ(w->ExifOrientation, 6);
  EXPECT_TRUE(w->HasMetadata);
  // Turned a quarter clockwise on screen.
  EXPECT_EQ(w->Image().Layers.GetItem(0).Image.Width(), fileH);
  EXPECT_EQ(w->Image().Layers.GetItem(0).Image.Height(), fileW);
  const std::string saved = dir + "saved.jpg";
  ASSERT_TRUE(f->SaveImage(saved, "", true, true));
  // The %Q value is estimated by the tool from the file's quantisation tables, so it reflects what
  // the encoder really used.
  EXPECT_EQ(RunText("identify -format %Q '" + saved + "'"), "85");
  // The pixels go back to the file's own orientation, which still applies.
  EXPECT_EQ(std::stoi(RunText("identify -format %w '" + saved + "'")), fileW);
  EXPECT_EQ(RunText("exiftool -s3 -n -Orientation '" + saved + "'"), "6");
}

// Dots per centimetre times 2.54 gives dots per inch: 118.11 x 2.54 = 299.9994, which passes as
// 300 within the tolerance of 0.5. Inches are taken as they are.
TEST_F(MainFilesTest, ExifResolutionInCentimetresBecomesDotsPerInch) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  REQUIRE_REFERENCE_TOOL("convert");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  struct Case {
    const char* name;
    const char* tags;
    double dpi;
  } cases[] = {
      {"cm.jpg", "-XResolution=118.11 -YResolution=118.11 -ResolutionUnit=cm", 300.0},
      {"inch.jpg", "-XResolution=200 -YResolution=200 -ResolutionUnit=inches", 200.0},
      // Below 10 is ignored like a file's own resolution: the JFIF header's 72 holds.
      {"tiny.jpg", "-XResolution=5 -YResolution=5 -ResolutionUnit=inches", 72.0},
  };
  for (const Case& c : cases) {
    const std::string path = dir + c.name;
    // Gives every file a JFIF resolution of 72, the value the last case must fall back to.
    ASSERT_EQ(std::system(("convert -size 16x8 xc:red -density 72 -units PixelsPerInch '" + path + "'").c_str()), 0);
    // Writes the tags in place; without -overwrite_original the tool would leave a backup copy
    // beside each file.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original " + std::string(c.tags) + " '" + path + "'").c_str()), 0);
    ASSERT_TRUE(f->OpenImage(path, true, true)) << c.name;
    EXPECT_NEAR(Active(*f)->Image().ResolutionX, c.dpi, 0.5) << c.name;
  }
}

// The newest file comes first and the list stops at twelve. Thirteen files, r0 to r12, are opened,
// so r12 heads the list and r0 drops out.
TEST_F(MainFilesTest, RecentFilesKeepTwelveAndShowShortCaptions) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  std::vector<std::string> names;
  for (int i = 0; i < 13; ++i) names.push_back(MakePicture(root.path() + QString("/r%1.png").arg(i)));
  const std::string longName = MakePicture(root.path() + "/a&b very long picture name for the menu.png");
  for (const std::string& n : names) ASSERT_TRUE(f->OpenImage(n, true, true));
  ASSERT_EQ(f->RecentFiles().size(), 12u);
  EXPECT_EQ(f->RecentFiles().front(), names[12]);
  EXPECT_EQ(std::find(f->RecentFiles().begin(), f->RecentFiles().end(), names[0]), f->RecentFiles().end());
  ASSERT_TRUE(f->OpenImage(longName, true, true));
  // A caption is the position counted from 1, two spaces and the name. The & is doubled because a
  // menu would take a single one as a shortcut mark. Here the first 30 characters of the name are
  // kept, counted before the doubling, followed by three dots.
  EXPECT_EQ(f->RecentFileCaption(0), "1  a&&b very long picture name for...");
  EXPECT_EQ(f->RecentFileCaption(1), "2  r12.png");
  // One entry per file: another spelling of a listed file moves it to the top.
  QDir(root.path()).mkdir("sub");
  // Both spellings lead to the same file, so the old entry is replaced and the count stays at
  // twelve. The new spelling is the one kept.
  f->AddRecentFile(dir + "sub/../r12.png");
  EXPECT_EQ(f->RecentFiles().size(), 12u);
  EXPECT_EQ(f->RecentFiles()[0], dir + "sub/../r12.png");
  EXPECT_EQ(f->RecentFiles()[1], longName);
  // Puts the long name back on top, which makes r12 the second entry, the one used through
  // MenuFichierRecent2 below.
  f->AddRecentFile(longName);
  QMenu* menu = f->findChild<QMenu*>("MenuFichierRecentsMenu");
  ASSERT_NE(menu, nullptr);
  // The texts of the entries are brought up to date when the menu is about to open, so the signal
  // has to come before the text is read.
  emit menu->aboutToShow();
  EXPECT_EQ(f->MenuItem("MenuFichierRecent2")->text(), "2  r12.png");
  // A recent entry reopens its file (here: already open, so it is only brought forward).
  TBoxAnswers boxes("O");
  f->MenuItem("MenuFichierRecent2")->trigger();
  EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgMain7));
  ASSERT_NE(Active(*f), nullptr);
  // The window keeps the name it was opened with, although the recent entry spells the path
  // through "sub/..".
  EXPECT_EQ(Active(*f)->FileName, names[12]);
}

// Of 22 names the first 20 are opened in order and the other two are dropped. The last one opened,
// index 19, is therefore the newest recent file.
TEST_F(MainFilesTest, OpenDialogOpensTheFirstTwentyChosenFiles) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  for (int i = 0; i < 22; ++i) dialogs.OpenChosen.push_back(MakePicture(root.path() + QString("/o%1.png").arg(i)));
  f->MenuItem("MenuFichierOuvrir")->trigger();
  EXPECT_EQ(f->MdiArea()->subWindowList().size(), 20);
  EXPECT_EQ(f->RecentFiles().front(), dialogs.OpenChosen[19]);
}

TEST_F(MainFilesTest, SiblingFilesOfAFolder) {
  // The pictures in order are A.png, b.png, c.jpg. Asking for the file after c.jpg gives an empty
  // name, which shows that notes.txt is not counted.
  for (const char* n : {"b.png", "A.png", "c.jpg", "notes.txt"}) MakePicture(root.path() + "/" + n);
  struct Case {
    std::string file;
    // For a file in the list, 1 gives the one before it and 2 the one after, or an empty string at
    // either end. From b.png, 0 agrees with 1 and 3 agrees with 2, since there is a single file on
    // each side.
    int which;
    std::string expected;
  } cases[] = {
      {dir + "b.png", 0, dir + "A.png"}, {dir + "b.png", 1, dir + "A.png"}, {dir + "b.png", 2, dir + "c.jpg"},
      {dir + "b.png", 3, dir + "c.jpg"}, {dir + "c.jpg", 2, ""},            {dir + "A.png", 1, ""},
      {dir + "x.png", 2, dir + "A.png"},  // not in the list: the first
      {dir + "x.png", 3, dir + "c.jpg"},  // and the last
      {dir + "x.png", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSiblingImageFile(c.file, c.which), c.expected) << c.file << " " << c.which;
  QTemporaryDir lone;
  MakePicture(lone.path() + "/only.png");
  // A file alone in its folder has no neighbour, and is not returned as its own.
  EXPECT_EQ(GetSiblingImageFile(Std(lone.path()) + "/only.png", 2), "");
}

// The name is typed without its extension, which is kept: "new" becomes new.png, and "pic" is the
// name the file already has. The successful case must stay last, because the cases before it
// expect pic.png to be there still.
TEST_F(MainFilesTest, RenameAsksAndRefusesWhatIsNoName) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  MakePicture(root.path() + "/taken.png");
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  struct Case {
    const char* input;
    const char* answers;
    std::string message;  // the last box shown
    bool renamed;
  } cases[] = {
      {"pic", "O", UiTextTable.GetTrDlgImage2, false},           // the same name
      {"", "O", UiTextTable.GetTrDlgImage6, false},              // no name
      {"../pic", "O", UiTextTable.GetTrDlgImage6, false},        // not a name
      {"taken", "OY", UiTextTable.GetTrDlgImage6, false},        // never over another file
      {"new", "ON", UiTextTable.GetTrDlgImage7, false},          // answered No
      {"new", "OY", UiTextTable.GetTrDlgImage7, true},
  };
  std::string current = pic;
  for (const Case& c : cases) {
    // The second argument is the name to type; the letters answer the boxes in turn.
    TBoxAnswers boxes(c.answers, c.input);
    std::string result;
    ImageFileOperation(*f, "Renommer", current, ifoRename, result);
    ASSERT_FALSE(boxes.Texts.empty()) << c.input;
    EXPECT_TRUE(boxes.Showed(boxes.Texts.size() - 1, c.message)) << c.input << ": " << boxes.Text(boxes.Texts.size() - 1);
    // An empty result means nothing was renamed. It is a new string for each case, so nothing is
    // left over from the one before.
    EXPECT_EQ(!result.empty(), c.renamed) << c.input;
    if (c.renamed) {
      EXPECT_EQ(result, dir + "new.png");
      EXPECT_FALSE(FileExists(pic));
      EXPECT_TRUE(FileExists(dir + "new.png"));
      // The rename has to reach the open window, its title and the recent list. Otherwise a later
      // save would create the old file again.
      EXPECT_EQ(Active(*f)->FileName, dir + "new.png");
      EXPECT_EQ(Active(*f)->SubWindow()->windowTitle(), "new.png");
      EXPECT_EQ(f->RecentFiles().front(), dir + "new.png");
    } else {
      EXPECT_TRUE(FileExists(pic)) << c.input;
    }
  }
  EXPECT_TRUE(FileExists(dir + "taken.png"));
}

TEST_F(MainFilesTest, CopyNeverOverwritesAndMoveRenamesTheWindow) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  QDir(root.path()).mkdir("to");
  const std::string to = dir + "to";
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  // The copy-folder dialog is a real one: type the folder, click OK.
  auto chooseFolder = [&](const std::string& folder) {
    // The folder is captured by value, since the lambda runs after chooseFolder has returned.
    QTimer::singleShot(50, [folder] {
      TDirForm* d = nullptr;
      // Looks for a visible folder dialog for up to two seconds. The ASSERT leaves the lambda on a
      // timeout, before the null pointer is used.
      ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* form = qobject_cast<TDirForm*>(w); form && form->isVisible()) d = form;
        return d != nullptr;
      }, 2000));
      EXPECT_EQ(d->LblCaption->Caption(), GetDlgConfirmation);
      // The caption ends in " :" exactly when the last occurrence starts two characters before the
      // end.
      EXPECT_EQ(d->LblMsg->Caption().rfind(" :"), d->LblMsg->Caption().size() - 2);
      SaveScreen(d, "MainFiles_CopyFolder");
      d->EdiDir->SetText(folder);
      d->BOk->Click();
    });
  };
  std::string result;
  {
    chooseFolder(to);
    TBoxAnswers boxes("Y");
    ImageFileOperation(*f, "Copier", pic, ifoCopy, result);
    EXPECT_EQ(result, to + "/pic.png");
    // Matches the first 15 bytes of the text; the rest is left open.
    EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgImage11.substr(0, 15)));
    EXPECT_EQ(ReadBytes(pic), ReadBytes(to + "/pic.png"));
  }
  {
    // Copying again onto the file now there: refused, the copy untouched.
    std::ofstream(to + "/pic.png", std::ios::trunc) << "older";
    // The target now holds "older". Those bytes differ from the picture's, so an overwrite could
    // not go unnoticed.
    chooseFolder(to);
    TBoxAnswers boxes("YO");
    ImageFileOperation(*f, "Copier", pic, ifoCopy, result);
    // The string still held the path of the first copy, so this also shows that a refused
    // operation clears it.
    EXPECT_EQ(result, "");
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_TRUE(boxes.Showed(1, UiTextTable.GetTrDlgImage10));
    EXPECT_EQ(ReadBytes(to + "/pic.png"), "older");
  }
  {
    // Moving a file into the folder where it already is gets refused with a single box, before any
    // question.
    chooseFolder(dir);  // its own folder
    TBoxAnswers boxes("O");
    ImageFileOperation(*f, "Déplacer", pic, ifoMove, result);
    EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgImage2));
    EXPECT_EQ(result, "");
  }
  // Frees the name in the target folder; the move below would otherwise meet the existing file.
  QFile::remove(QString::fromStdString(to + "/pic.png"));
  {
    chooseFolder(to);
    TBoxAnswers boxes("Y");
    ImageFileOperation(*f, "Déplacer", pic, ifoMove, result);
    EXPECT_EQ(result, to + "/pic.png");
    EXPECT_FALSE(FileExists(pic));
    EXPECT_EQ(Active(*f)->FileName, to + "/pic.png");
    EXPECT_EQ(f->RecentFiles().front(), to + "/pic.png");
  }
}

// The save question comes before the trash question, and the window is reused for the next picture
// of the folder while there is one. The two-picture folder shows both outcomes: after a.png the
// window shows b.png, and after b.png it closes.
TEST_F(MainFilesTest, TrashAsksToSaveAModifiedPictureThenOpensTheNextFileInItsWindow) {
  // The desktop trash lives under this data folder, so pointing it at the temporary one keeps the
  // user's real trash out of the test. The old value is put back at the end.
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  QDir(root.path()).mkdir("data");
  // A folder of its own, so that b.png is the one possible successor of a.png.
  QDir(root.path()).mkdir("pics");
  const std::string a = MakePicture(root.path() + "/pics/a.png");
  const std::string b = MakePicture(root.path() + "/pics/b.png");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  ASSERT_TRUE(f->OpenImage(a, true, true));
  TNewImgForm* w = Active(*f);
  w->KeptModified = true;
  std::string result;
  {
    // Cancel at the save question: the file stays.
    TBoxAnswers boxes("C");
    ImageFileOperation(*f, "Corbeille", a, ifoTrash, result);
    EXPECT_TRUE(boxes.Showed(0, UiTextTable.GetTrDlgMain2)) << boxes.Text(0);
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(result, "");
  }
  {
    // No: the changes go, then the trash question; Yes.
    TBoxAnswers boxes("NY");
    // The first letter answers the save question, the second the trash question.
    ImageFileOperation(*f, "Corbeille", a, ifoTrash, result);
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_TRUE(boxes.Showed(1, UiTextTable.GetTrDlgImage4));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(result, a);
    EXPECT_EQ(f->MdiArea()->subWindowList().size(), 1);
    // The same form as before, now showing b.png.
    EXPECT_EQ(Active(*f), w);
    EXPECT_EQ(w->FileName, b);
  }
  {
    // The last file: its window closes.
    TBoxAnswers boxes("Y");
    ImageFileOperation(*f, "Corbeille", b, ifoTrash, result);
    EXPECT_FALSE(FileExists(b));
    // Lets the event loop run, so that the window can finish closing before the count is taken.
    QTest::qWait(50);
    EXPECT_EQ(f->MdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(std::find(f->RecentFiles().begin(), f->RecentFiles().end(), b), f->RecentFiles().end());
  }
  EXPECT_TRUE(QDir(root.path() + "/data/Trash/files").exists());
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}

// Run only as the child of the test below: saves a large picture over the
// file QD_SAVE_TARGET names, through the main window's save road.
TEST_F(MainFilesTest, DISABLED_SaveLargePictureChild) {
  const std::string target = qgetenv("QD_SAVE_TARGET").toStdString();
  ASSERT_FALSE(target.empty());
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  // 6000 x 4000 pixels of three bytes are 72 million bytes, which keeps the save going long enough
  // for the parent to catch it halfway.
  TBitmap big(6000, 4000, pf24bit);
  // A simple generator with a fixed seed, whose 32-bit overflow is intended. The top byte of each
  // value gives noise that PNG can hardly compress, and every run produces the same picture.
  uint32_t seed = 1;
  for (int y = 0; y < big.Height(); ++y) {
    uint8_t* p = big.ScanLine(y);
    for (int x = 0; x < 3 * big.Width(); ++x) p[x] = uint8_t((seed = seed * 134775813 + 1) >> 24);
  }
  CurrentNewImageWindowHost()->NewImageWindow(big, 16777216, 1, "");
  EXPECT_TRUE(f->SaveImage(target, "", false, false));
}

// A save goes to a temporary file beside the target, so a process killed halfway must leave the
// old bytes intact. A real child process is needed, because a kill signal gives a program no
// chance to tidy up.
TEST_F(MainFilesTest, KillingTheProgramWhileItSavesLeavesTheOldFileWhole) {
  const std::string target = MakePicture(root.path() + "/big.png");
  const std::string old = ReadBytes(target);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QD_SAVE_TARGET", QString::fromStdString(target));
  // The child opens its windows without needing a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  // The test program starts itself again, with a filter that selects just the child test.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=MainFilesTest.DISABLED_SaveLargePictureChild"});
  ASSERT_TRUE(child.waitForStarted(10000));
  // The new picture is being written beside the old file: kill it then.
  bool writing = false;
  // Polls up to 6000 times with 10 ms between looks, about a minute, and stops early if the child
  // ends by itself.
  for (int i = 0; i < 6000 && !writing && child.state() == QProcess::Running; ++i) {
    // The temporary name starts with a dot, so hidden files have to be listed. A size above zero
    // shows that data has arrived and the file has not merely been created.
    for (const TFileEntry& e : ListFolder(dir, ".big.png.tmp*", lfFiles | lfHidden)) writing = writing || e.Size > 0;
    // Waiting inside the event loop also lets the QProcess object notice that the child has ended.
    if (!writing) QTest::qWait(10);
  }
  ASSERT_TRUE(writing) << "the child never started writing: " << child.readAllStandardOutput().toStdString();
  ::kill(pid_t(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(10000));
  // Qt reports a process ended by a signal as a crash. A normal exit would mean the save had
  // finished before the kill, and the test would prove nothing.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_FALSE(QImage(QString::fromStdString(target)).isNull());
}

// At most one question is asked, about the first loss in the order of the title. The first case
// has layers, a mask and a transparent colour, yet just the layers are mentioned; with one layer
// going into JPEG, the mask comes before the colour.
TEST_F(MainFilesTest, TheFormatCheckAsksAboutLayersThenAlphaThenTheTransparentColour) {
  TMyImageLayered doc;
  TBitmap base(10, 8, pf24bit);
  base.FillColor(clWhite);
  struct Case {
    const char* what;
    int layers;
    bool masked;
    bool keyed;
    const char* target;
    std::string question;  // empty: no question
  } cases[] = {
      {"layers into PNG", 2, true, true, "x.png", UiTextTable.GetTrDlgMain8},
      {"layers into the native file", 2, true, true, "x.qdi", ""},
      {"alpha into JPEG", 1, true, true, "x.jpg", UiTextTable.GetTrDlgMain11},
      {"alpha into PNG", 1, true, false, "x.png", ""},
      {"transparent colour into JPEG", 1, false, true, "x.jpg", UiTextTable.GetTrDlgMain10},
      {"transparent colour into GIF", 1, false, true, "x.gif", ""},
      {"plain picture into BMP", 1, false, false, "x.bmp", ""},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so a transparent colour set for one does not reach the next
    // through base.
    TBitmap b(base);
    if (c.keyed) {
      b.SetTransparentColor(clWhite);
      b.SetTransparent(true);
    }
    // Empties the document, which is shared by all the cases.
    doc.Assign(nullptr);
    doc.AddBitmapLayer(b, nullptr, "#0", 100, TPoint(0, 0));
    if (c.masked) {
      TBitmap& m = doc.Layers.GetItem(0).Mask;
      m = TBitmap(10, 8, pf24bit);
      // A black mask hides nothing, but its presence is enough to count as alpha.
      m.FillColor(clBlack);
    }
    if (c.layers == 2) doc.AddBitmapLayer(base, nullptr, "#1", 100, TPoint(0, 0));
    // Both answers are tried: the return value must follow the answer when there is a question,
    // and be true when there is none.
    for (const char answer : {'Y', 'N'}) {
      TBoxAnswers boxes(std::string(1, answer));
      const bool goOn = CheckSaveFormat(doc, c.target);
      if (c.question.empty()) {
        EXPECT_TRUE(boxes.Texts.empty()) << c.what;
        EXPECT_TRUE(goOn) << c.what;
      } else {
        ASSERT_EQ(boxes.Texts.size(), 1u) << c.what;
        EXPECT_TRUE(boxes.Showed(0, c.question)) << c.what << ": " << boxes.Text(0);
        EXPECT_EQ(goOn, answer == 'Y') << c.what;
      }
    }
  }
}

// Saves a two-layer picture with a name, an opacity, a position and a comment, then reads all four
// back through a second window.
TEST_F(MainFilesTest, ANativeFileOpensWithAllItsLayersAndItsColourCount) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  TNewImgForm* w = NewPicture(*f, 100);
  TBitmap top(20, 10, pf24bit);
  top.FillColor(clRed);
  w->Image().AddBitmapLayer(top, nullptr, "haut", 60, TPoint(5, 5));
  w->Image().Comment = "un commentaire";
  const std::string saved = dir + "two.qdi";
  ASSERT_TRUE(f->SaveImage(saved, "", true, true));
  // The saved file is already open in the first window, so opening it again would just bring that
  // window forward. A copy under another name is really loaded.
  ASSERT_TRUE(CopyFileNoOverwrite(saved, dir + "copy.qdi"));
  ASSERT_TRUE(f->OpenImage(dir + "copy.qdi", true, true));
  TNewImgForm* opened = Active(*f);
  ASSERT_NE(opened, w);
  TMyImageLayered& doc = opened->Image();
  ASSERT_EQ(doc.Layers.GetCount(), 2);
  EXPECT_EQ(doc.Layers.GetItem(1).Name, "haut");
  EXPECT_EQ(doc.Layers.GetItem(1).Opacity, 60);
  EXPECT_EQ(doc.Layers.GetItem(1).Position.X, 5);
  EXPECT_EQ(doc.Comment, "un commentaire");
  EXPECT_FALSE(opened->IsImageModified());
  // Force16M (on by default) makes every opened picture true colour.
  EXPECT_EQ(doc.ColorCount, 16777216);
  SaveScreen(f.get(), "MainFiles_NativeOpened");
}

// With Force16M off, a picture keeps its decoded colour count and its transparent colour. With it
// on, the count becomes 16777216 and the transparent colour turns into a mask on the background.
TEST_F(MainFilesTest, OpeningKeepsTheDecodedColourCountOrMasksTheTransparentColour) {
  REQUIRE_REFERENCE_TOOL("convert");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string gif = dir + "key.gif";
  // Red throughout except for one green pixel at x 2, y 1, which is declared transparent.
  ASSERT_EQ(std::system(("convert -size 8x6 xc:red -fill '#00FF00' -draw 'point 2,1' -transparent '#00FF00' "
                         "-colors 4 '" + gif + "'").c_str()), 0);
  const std::string gray = dir + "gray.png";
  // The gradient runs over 256 rows, one for each grey level an 8-bit picture can hold.
  ASSERT_EQ(std::system(("convert -size 4x256 gradient:black-white -depth 8 -type Grayscale '" + gray + "'").c_str()), 0);
  // Has to be off before the first file is opened, since the setting acts during opening.
  f->MainSettings().Force16M = false;
  ASSERT_TRUE(f->OpenImage(gif, true, true));
  const int gifColors = f->LastDecodeColorCount();
  EXPECT_GE(gifColors, 2);
  EXPECT_LE(gifColors, 256);
  EXPECT_EQ(Active(*f)->Image().ColorCount, gifColors);
  EXPECT_TRUE(Active(*f)->Image().Layers.GetItem(0).Image.Transparent());
  ASSERT_TRUE(f->OpenImage(gray, true, true));
  EXPECT_EQ(Active(*f)->Image().ColorCount, 256);  // an 8-bit PNG
  // With Force16M the transparent colour becomes the background's mask.
  f->MainSettings().Force16M = true;
  // key.gif is already open, and opening it again would not decode it under the new setting.
  ASSERT_TRUE(CopyFileNoOverwrite(gif, dir + "key2.gif"));
  ASSERT_TRUE(f->OpenImage(dir + "key2.gif", true, true));
  const TLayerItem& background = Active(*f)->Image().Layers.GetItem(0);
  EXPECT_EQ(Active(*f)->Image().ColorCount, 16777216);
  EXPECT_FALSE(background.Image.Transparent());
  ASSERT_FALSE(background.Mask.Empty());
  // Row 1, pixel 2, three bytes per pixel: byte 6. In a mask 255 hides a pixel and 0 shows it.
  EXPECT_EQ(background.Mask.ScanLine(1)[3 * 2], 255);  // the keyed pixel
  EXPECT_EQ(background.Mask.ScanLine(0)[0], 0);
}

// Opening fails partway through decoding. The user gets one message, and neither the windows nor
// the recent list may show a trace of the attempt.
TEST_F(MainFilesTest, ABrokenFileShowsTheHubsMessageAndOpensNothing) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/whole.png");
  const std::string bytes = ReadBytes(pic);
  const std::string cut = dir + "cut.png";
  // Half of the bytes keeps the start of the PNG but cuts off its end. The unnamed stream closes
  // at the end of the statement, so the file is complete on disk before it is opened.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const auto recent = f->RecentFiles();
  TBoxAnswers boxes("O");
  EXPECT_FALSE(f->OpenImage(cut, true, true));
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_TRUE(boxes.Showed(0, GetOeMsgErrorOpening)) << boxes.Text(0);
  EXPECT_EQ(f->MdiArea()->subWindowList().size(), 0);
  EXPECT_EQ(f->RecentFiles(), recent);
}

// Answering Yes to the close question must write the edited picture to its own file and return
// true, which lets the closing go on.
TEST_F(MainFilesTest, TheCloseQuestionSavesInPlaceThroughTheMainWindow) {
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pic = MakePicture(root.path() + "/pic.png");
  ASSERT_TRUE(f->OpenImage(pic, true, true));
  TNewImgForm* w = Active(*f);
  uint8_t* p = w->Image().Layers.GetItem(0).Image.ScanLine(0);
  p[0] = 0, p[1] = 255, p[2] = 0;  // green at (0, 0)
  w->KeptModified = true;
  TBoxAnswers boxes("Y");
  EXPECT_TRUE(w->AskSaveChanges());
  ASSERT_EQ(boxes.Texts.size(), 1u) << "a PNG keeps everything: no format question";
  const QImage written(QString::fromStdString(pic));
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::green));
  // A pixel the edit did not touch, which shows that the rest of the picture was written as well.
  EXPECT_EQ(written.pixelColor(40, 10), QColor(Qt::blue));
  EXPECT_FALSE(w->IsImageModified());
  EXPECT_EQ(w->FileName, pic);
}

// Follows one window through three saves: a format that cannot be written, which needs a new name;
// a plain save in place; and a save with the folders locked.
TEST_F(MainFilesTest, SaveActsAsSaveAsUnlessTheFileCanBeWrittenInPlace) {
  REQUIRE_REFERENCE_TOOL("convert");
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  const std::string pcx = dir + "old.pcx";
  ASSERT_EQ(std::system(("convert -size 12x9 xc:blue '" + pcx + "'").c_str()), 0);
  ASSERT_TRUE(f->OpenImage(pcx, true, true));
  QDir(root.path()).mkdir("out");
  // Differs from the open folder on purpose: the name proposed below must come from the open
  // folder and not from here.
  f->MainSettings().SaveDir = dir + "elsewhere";
  f->MainSettings().UniqueDir = true;
  // No writer for PCX: Save asks for a name, proposing the file's name part in
  // the open folder (the dialog drops an extension it cannot write).
  dialogs.Chosen = dir + "out/new.png";
  f->MenuItem("MenuFichierEnregistrer")->trigger();
  ASSERT_EQ(dialogs.Proposed.size(), 1u);
  EXPECT_EQ(dialogs.Proposed[0], dir + "old");
  TNewImgForm* w = Active(*f);
  EXPECT_EQ(w->FileName, dir + "out/new.png");
  EXPECT_EQ(w->SubWindow()->windowTitle(), "new.png");
  EXPECT_TRUE(FileExists(dir + "out/new.png"));
  // A dialog was shown: the save folder (and with UniqueDir the open folder) follow.
  EXPECT_EQ(f->MainSettings().SaveDir, dir + "out");
  EXPECT_EQ(f->MainSettings().OpenDir, dir + "out");
  EXPECT_EQ(f->RecentFiles().front(), dir + "out/new.png");
  // Now Save writes in place without a dialog and leaves the recent files alone.
  dialogs.Proposed.clear();
  const auto recent = f->RecentFiles();
  // Marked as modified so that the check after the save shows a change of state.
  w->KeptModified = true;
  f->MenuItem("MenuFichierEnregistrer")->trigger();
  EXPECT_TRUE(dialogs.Proposed.empty());
  EXPECT_FALSE(w->IsImageModified());
  EXPECT_EQ(f->RecentFiles(), recent);
  // With LockDir the folders stay where they are.
  f->MainSettings().LockDir = true;
  dialogs.Chosen = dir + "locked.png";
  f->MenuItem("MenuFichierEnregistrerSous")->trigger();
  EXPECT_EQ(w->FileName, dir + "locked.png");
  // The file went to dir, yet the folder saved earlier stays.
  EXPECT_EQ(f->MainSettings().SaveDir, dir + "out");
}

// The first File > "Ouvrir..." starts in the user's pictures folder, the next
// ones in the folder last used.
TEST_F(MainFilesTest, TheFirstOpenDialogShowsThePicturesFolderThenTheLastOneUsed) {
  const QString pictures = root.path() + "/Images", other = root.path() + "/ailleurs";
  QDir().mkpath(pictures);
  QDir().mkpath(other);
  const char* old = std::getenv("XDG_PICTURES_DIR");
  // Copied into a string, because the pointer from getenv may no longer be valid once the variable
  // is set again.
  const std::string saved = old ? old : "";
  // Set before the window starts, so the program meets the test's folder from the beginning.
  setenv("XDG_PICTURES_DIR", Std(pictures).c_str(), 1);
  TFakeDialogs dialogs;
  auto f = Start(dialogs);
  // OpenChosen is empty, so the dialog is cancelled, but the folder it started in is recorded.
  f->MenuItem("MenuFichierOuvrir")->trigger();
  ASSERT_EQ(dialogs.OpenFolders.size(), 1u);
  EXPECT_EQ(IncludeTrailingPathDelimiter(dialogs.OpenFolders[0]), Std(pictures) + "/");
  dialogs.OpenChosen = {MakePicture(other + "/pic.png")};
  f->MenuItem("MenuFichierOuvrir")->trigger();
  // Emptied so that the third dialog is cancelled too; its starting folder is all that is wanted.
  dialogs.OpenChosen.clear();
  f->MenuItem("MenuFichierOuvrir")->trigger();
  ASSERT_EQ(dialogs.OpenFolders.size(), 3u);
  EXPECT_EQ(ExcludeTrailingPathDelimiter(dialogs.OpenFolders[2]), Std(other));
  // A variable that was not set before is removed again instead of being left empty.
  if (old)
    setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_PICTURES_DIR");
}
