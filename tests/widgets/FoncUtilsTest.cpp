/*
 * Checks helpers for texts, numbers, colours, sizes, paths, geometry and widgets, largely through
 * tables of inputs and expected results walked by a loop that prints the input when a row fails.
 * Several helpers depend on process-wide state: the decimal separator, the table of interface
 * words, environment variables and files on disk. Tests that change such state put it back, either
 * through guard objects whose destructors run at the end of their scope or by hand at the end of
 * the body. The checks are of the EXPECT kind, which carry on after a failure, so the restores
 * written by hand are still reached.
 */
#include "widgets/FoncUtils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/Text.h"
#include "widgets/LangEntries.h"

namespace fs = std::filesystem;

namespace {
// The destructor writes a point instead of a saved value, so the guard relies on a point being in
// force before it.
struct TDecimalComma {
  TDecimalComma() { DecimalSeparator = ','; }
  ~TDecimalComma() { DecimalSeparator = '.'; }
};

// A fresh folder under the build's temporary area, removed afterwards.
struct TScratch {
  fs::path Dir;
  TScratch() {
    // The running test's name keeps tests with different names out of each other's folder.
    // current_test_info() is null outside a running test, so build this object inside a test body.
    Dir = fs::path(TempFolder()) / ("fonc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run can leave a folder of the same name, so it is emptied before use.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  ~TScratch() { fs::remove_all(Dir); }
  std::string Touch(const std::string& name) const {
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream((Dir / name).string()) << "x";
    return (Dir / name).string();
  }
};
}  // namespace

TEST(FoncUtils, TextCleaning) {
  struct Case {
    std::string In, Out;
  };
  // A single & is an accelerator mark and goes, while && stands for one real ampersand. In "Taille
  // &&image :" the colon and the blank before it go too, leaving "Taille &image".
  const Case captions[] = {
      {"&Enregistrer sous...", "Enregistrer sous"},
      {"Taille &&image :", "Taille &image"},
      {"Ouvrir", "Ouvrir"},
      {"", ""},
      {"  &Couleur...:", "Couleur..."},  // dots go only when they end the text
      {"Rotation\t", "Rotation"},
  };
  for (const auto& c : captions) EXPECT_EQ(CleanMenuCaption(c.In), c.Out) << c.In;

  EXPECT_EQ(HexToString("4142"), "AB");
  EXPECT_EQ(HexToString("41424"), "AB");  // the odd digit is ignored
  // One bad pair voids the whole result: the valid 41 in front of it does not come back as "A".
  EXPECT_EQ(HexToString("41zz42"), "");
  EXPECT_EQ(HexToString(""), "");

  // Quotes go as a pair, so an opening quote without a closing one leaves the text alone; a text
  // that is just one quote becomes empty.
  EXPECT_EQ(RemoveQuotes("\"abc\""), "abc");
  EXPECT_EQ(RemoveQuotes("\""), "");
  EXPECT_EQ(RemoveQuotes("\"abc"), "\"abc");
  EXPECT_EQ(ControlCharsToSpaces("a\tb\nc\x01"), "a b c ");
  // Ampersands that are already doubled are doubled again: two become four.
  EXPECT_EQ(EscapeAmpersands("Noir & blanc &&"), "Noir && blanc &&&&");
  // The limit counts the characters kept and the dots come on top, so a limit of 3 gives six
  // characters here. A text exactly as long as the limit is left alone.
  EXPECT_EQ(TruncateWithEllipsis("abcdef", 3), "abc...");
  EXPECT_EQ(TruncateWithEllipsis("abc", 3), "abc");
  EXPECT_EQ(TruncateWithEllipsis("éèàù", 2), "éè...");  // characters, not bytes
  // The part to remove comes first and the text second. Only the first occurrence goes.
  EXPECT_EQ(RemoveSubstring("Copie", "Copie de Copie", false), " de Copie");
  EXPECT_EQ(RemoveSubstring("COPIE", "Une copie", true), "Une ");
  EXPECT_EQ(RemoveSubstring("COPIE", "Une copie", false), "Une copie");
  EXPECT_EQ(RemoveSubstring("ÉTÉ", "un été", true), "un ");
}

TEST(FoncUtils, MenuTextToCaption) {
  // The caption is cleaned and its first letter raised, then Mode dresses it: 0 puts a space on
  // both sides, 1 appends dots, 2 appends " :", 3 puts "- " in front. "&..." is empty once
  // cleaned, so it gets no dots back.
  struct {
    const char* In;
    int Mode;
    const char* Out;
  } cases[] = {
      {"&Options...", 0, " Options "},
      {"mode de &fusion :", 1, "Mode de fusion..."},
      {"écrêtage", 2, "écrêtage :"},  // only a..z are raised
      {"&Rotation...", 2, "Rotation :"},
      {"  couleur  ", 3, "- Couleur"},
      {"", 0, ""},  // an empty caption stays empty
      {"&...", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuTextToCaption(c.In, c.Mode), c.Out) << c.In;
}

TEST(FoncUtils, SplitPluginName) {
  const std::string forty(40, 'g');
  // The first bar splits the name and later bars stay in the item. Without a separator both
  // outputs get the same name. Each part is cut to 32 characters: 31 e and two é make 33, so one
  // whole é is dropped.
  struct {
    std::string In, Group, Item;
  } cases[] = {
      {"Effets|Flou magique", "Effets", "Flou magique"},
      {"|Flou", "Flou", "Flou"},  // a bar in first place is no separator
      {"Sans barre", "Sans barre", "Sans barre"},
      {"&Outils...|&Rendu...", "Outils", "&Rendu..."},  // only the group is cleaned
      {forty + "|x", std::string(32, 'g'), "x"},
      {"a|" + forty, "a", std::string(32, 'g')},
      {"Réglages|" + std::string(31, 'e') + "éé", "Réglages", std::string(31, 'e') + "é"},  // characters, not bytes
      {"a|b|c", "a", "b|c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // The question marks show that both outputs are written even for an empty name; an untouched
    // one would still hold "?".
    std::string group = "?", item = "?";
    SplitPluginName(c.In, group, item);
    EXPECT_EQ(group, c.Group) << c.In;
    EXPECT_EQ(item, c.Item) << c.In;
  }
}

TEST(FoncUtils, ClampedNumbers) {
  // The arguments are the text, the default, the minimum and the maximum. Text that is no number
  // gives the default, whereas a number out of range gives the nearer bound.
  EXPECT_EQ(StrToIntClamped("abc", 8, 7, 12), 8);
  EXPECT_EQ(StrToIntClamped("3", 8, 7, 12), 7);
  EXPECT_EQ(StrToIntClamped("99", 8, 7, 12), 12);
  EXPECT_EQ(StrToIntClamped("10", 8, 7, 12), 10);
  EXPECT_EQ(StrToIntClamped("abc", 20, 7, 12), 12);  // the default is clamped too
  // A number too big for an int counts as unreadable, so the result is the default 8 and not the
  // upper bound 12.
  EXPECT_EQ(StrToIntClamped("99999999999", 8, 7, 12), 8);
  EXPECT_DOUBLE_EQ(StrToFloatClamped("1.5", 0, 0, 10), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatClamped("1,5", 0, 0, 10), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatClamped("x", 2, 0, 10), 2);
  EXPECT_DOUBLE_EQ(StrToFloatClamped("-4", 2, 0, 10), 0);
  // Comparisons with NaN are false, so a plain clamp could let it through; the default is expected
  // instead.
  EXPECT_DOUBLE_EQ(StrToFloatClamped("nan", 2, 0, 10), 2);
}

TEST(FoncUtils, ColourTexts) {
  struct Case {
    const char* Text;
    bool Html;
    TColor Expected;
  };
  // A TColor holds red in its lowest byte, so HTML red #FF0000 is 0x0000FF, while the $ form is
  // already in TColor order. The default clGreen marks the rejected texts: wrong length, letters
  // that are not hexadecimal, or a doubled sign. A missing sign is accepted.
  const Case cases[] = {
      {"#FF0000", true, 0x0000FF},  {"$0000FF", false, 0x0000FF}, {"FF0000", true, 0x0000FF},
      {"#FF000", true, clGreen},    {"", true, clGreen},          {"#GG0000", true, clGreen},
      {"#00FF0000", true, clGreen}, {"clRed", false, clRed},      {"clbtnface", true, clBtnFace},
      {"#123456", true, RGB(0x12, 0x34, 0x56)}, {"$123456", false, RGB(0x56, 0x34, 0x12)},
      {"##123456", true, clGreen},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorFromText(c.Text, clGreen, c.Html), c.Expected) << c.Text;

  EXPECT_EQ(ColorToHexText(clRed, true), "#FF0000");
  EXPECT_EQ(ColorToHexText(clRed, false), "$0000FF");
  EXPECT_EQ(ColorToHexText(RGB(0x0A, 0xB0, 0x01), true), "#0AB001");
  EXPECT_EQ(ColorToHexText(clWindow, true), "#FFFFFF");  // system colours resolved
  // Both ways round.
  for (TColor c : {TColor(0), TColor(0x123456), TColor(0xFFFFFF), TColor(0x00A0B0)}) {
    // A text that could not be read back would come out as clNone and fail the comparison.
    EXPECT_EQ(ColorFromText(ColorToHexText(c, true), clNone, true), c);
    EXPECT_EQ(ColorFromText(ColorToHexText(c, false), clNone, false), c);
  }
}

TEST(FoncUtils, ByteSizes) {
  TDecimalComma comma;
  struct Case {
    int64_t Bytes;
    bool Rounded;
    const char* Text;
  };
  // The unit is chosen from the exact byte count before rounding: 1048575 is one byte short of a
  // Mo, so it stays in Ko and rounds up to 1024. Zero and one take the singular.
  const Case cases[] = {
      {0, false, "0 octet"},
      {1, false, "1 octet"},
      {2, false, "2 octets"},
      {1023, false, "1023 octets"},
      {1024, false, "1,00 Ko"},
      {1024, true, "1 Ko"},
      {1048575, true, "1024 Ko"},
      {1048576, false, "1,00 Mo"},
      {1536, false, "1,50 Ko"},
      {1073741824, false, "1,00 Go"},
      {int64_t(5) * 1073741824 + 536870912, false, "5,50 Go"},  // beyond 32 bits
      {int64_t(3) * 1073741824, true, "3 Go"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.Bytes, c.Rounded), c.Text) << c.Bytes;
}

TEST(FoncUtils, ImageMemorySizeTextCountsThreeBytesAPixelIn64Bits) {
  // 100 x 100 pixels take 30000 bytes, and 30000 / 1024 = 29.297, shown as 29.30. No separator
  // guard is set up here, hence the point.
  const struct {
    int W, H;
    const char* Text;
  } cases[] = {
      {0, 0, "0 octet"},
      {1, 1, "3 octets"},
      {100, 100, "29.30 Ko"},
      {6000, 4000, "68.66 Mo"},
      {60000, 40000, "6.71 Go"},  // 7.2e9 bytes: beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(ImageMemorySizeText(c.W, c.H), c.Text) << c.W << "x" << c.H;
}

TEST(FoncUtils, CountWordsArePluralAboveOneAndInLowerCase) {
  // The table is shared by the whole program, so the words are copied before the test replaces
  // them; otherwise later tests would see the German and accented ones.
  const std::string pictures = UiTextTable.GetTrLblPictures, picture = UiTextTable.GetTrLblPicture;
  const std::string pixels = UiTextTable.GetTrLblPixels, pixel = UiTextTable.GetTrLblPixel;
  const struct {
    int64_t Count;
    const char *Images, *Pixels;
  } builtIn[] = {{-1, "image", "pixel"}, {0, "image", "pixel"}, {1, "image", "pixel"},
                 {2, "images", "pixels"}, {int64_t(1) << 40, "images", "pixels"}};
  // Zero and negative counts take the singular. 2^40 has only zeros in its low 32 bits, so a count
  // cut to 32 bits would wrongly read as 0 and give the singular.
  for (const auto& c : builtIn) {
    EXPECT_EQ(ImageCountWord(c.Count), c.Images) << c.Count;
    EXPECT_EQ(PixelCountWord(c.Count), c.Pixels) << c.Count;
  }
  // A language library's words, accented capitals included.
  UiTextTable.GetTrLblPictures = "ÉCRANS";
  UiTextTable.GetTrLblPicture = "Écran";
  UiTextTable.GetTrLblPixels = "Punkte";
  UiTextTable.GetTrLblPixel = "Punkt";
  EXPECT_EQ(ImageCountWord(3), "écrans");
  EXPECT_EQ(ImageCountWord(1), "écran");
  EXPECT_EQ(PixelCountWord(3), "punkte");
  EXPECT_EQ(PixelCountWord(1), "punkt");
  UiTextTable.GetTrLblPictures = pictures;
  UiTextTable.GetTrLblPicture = picture;
  UiTextTable.GetTrLblPixels = pixels;
  UiTextTable.GetTrLblPixel = pixel;
}

TEST(FoncUtils, FilterFieldsAndMasks) {
  // A filter is a row of description and mask pairs, numbered from 1: pair 2 is "Tout" with "*.*".
  const std::string filter = "Images|*.bmp|Tout|*.*";
  EXPECT_EQ(GetFilterField(filter, 2, true), "*.*");
  EXPECT_EQ(GetFilterField(filter, 2, false), "Tout");
  EXPECT_EQ(GetFilterField(filter, 1, true), "*.bmp");
  // An index past the last pair falls back to the last one.
  EXPECT_EQ(GetFilterField(filter, 5, true), "*.*");
  EXPECT_EQ(GetFilterField("", 1, false), "");
  EXPECT_EQ(FirstMaskExtension("*.bmp;*.dib"), ".bmp");
  EXPECT_EQ(FirstMaskExtension("bmp"), ".bmp");
  // Everything after the star is kept, so a double extension stays whole.
  EXPECT_EQ(FirstMaskExtension("*.tar.gz"), ".tar.gz");
  EXPECT_EQ(FirstMaskExtension(""), "");
}

TEST(FoncUtils, PathsWithLinuxSeparators) {
  EXPECT_EQ(ChangeFileFolder("/home/a/photo.jpg", "/tmp/out"), "/tmp/out/photo.jpg");
  EXPECT_EQ(ChangeFileFolder("/home/a/photo.jpg", "/tmp/out/"), "/tmp/out/photo.jpg");
  EXPECT_EQ(ChangeFileFolder("/home/a/photo.jpg", ""), "photo.jpg");
  // An empty file name stays empty; the folder alone is not returned.
  EXPECT_EQ(ChangeFileFolder("", "/tmp"), "");

  TScratch scratch;
  // The capitals differ from those asked for below, so the result has to take its spelling from
  // the disk. It is the only file there, which leaves the mask a single match.
  scratch.Touch("Photo.JPG");
  const std::string dir = IncludeTrailingPathDelimiter(scratch.Dir.string());
  EXPECT_EQ(GetExactFileName(dir + "photo.jpg"), dir + "Photo.JPG");
  EXPECT_EQ(GetExactFileName(dir + "*.jpg"), dir + "Photo.JPG");
  EXPECT_EQ(GetExactFileName(dir + "absent.png"), dir + "absent.png");
}

TEST(FoncUtils, UserDataFolderUnderXdgConfig) {
  TScratch scratch;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards old only
  // tells whether the variable existed.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", scratch.Dir.string().c_str(), 1);
  const std::string folder = UserDataFolder("Quadrivelle 7");
  EXPECT_EQ(folder, scratch.Dir.string() + "/Quadrivelle 7/");
  EXPECT_TRUE(DirectoryExists(folder));
  // A folder that cannot be created falls back to the program's folder.
  scratch.Touch("file");
  // The parent is now a regular file, under which no folder can be created.
  setenv("XDG_CONFIG_HOME", (scratch.Dir / "file").string().c_str(), 1);
  EXPECT_EQ(UserDataFolder("Quadrivelle 7"), ProgramFolder());
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

namespace {
// Sets an environment variable for a test's life (unset: nullptr).
struct TEnvKeeper {
  std::string Name, Saved;
  // Tells an absent variable from an empty one, as Saved is empty in both cases.
  bool Had;
  TEnvKeeper(const char* name, const char* value) : Name(name), Had(std::getenv(name) != nullptr) {
    if (Had) Saved = std::getenv(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnvKeeper() {
    if (Had)
      setenv(Name.c_str(), Saved.c_str(), 1);
    else
      unsetenv(Name.c_str());
  }
};
}  // namespace

// The first open dialog's folder: the pictures folder the session names, the
// one user-dirs.dirs names, else home; a folder that does not exist is passed over.
TEST(FoncUtils, UserPicturesFolderFromTheEnvironmentUserDirsOrHome) {
  // Declared before the guards and so destroyed after them: the environment is back before the
  // folder goes.
  TScratch scratch;
  const std::string home = scratch.Dir.string();
  std::filesystem::create_directories(scratch.Dir / "config");
  std::filesystem::create_directories(scratch.Dir / "Images");
  std::filesystem::create_directories(scratch.Dir / "Photos");
  // $HOME is written literally, so the reader has to expand it. The desktop entry comes first to
  // show that the right key is picked.
  std::ofstream(scratch.Dir / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n";
  TEnvKeeper h("HOME", home.c_str());
  TEnvKeeper c("XDG_CONFIG_HOME", (home + "/config").c_str());
  {
    TEnvKeeper p("XDG_PICTURES_DIR", (home + "/Photos").c_str());
    EXPECT_EQ(UserPicturesFolder(), home + "/Photos/");
  }
  {
    // A missing folder in the variable does not end the search: user-dirs.dirs is asked next and
    // gives Images.
    TEnvKeeper p("XDG_PICTURES_DIR", (home + "/absent").c_str());
    EXPECT_EQ(UserPicturesFolder(), home + "/Images/");
  }
  TEnvKeeper p("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(UserPicturesFolder(), home + "/Images/");
  // Images is empty, so remove can delete it. The entry in user-dirs.dirs now names a missing
  // folder, which leaves home.
  std::filesystem::remove(scratch.Dir / "Images");
  EXPECT_EQ(UserPicturesFolder(), home + "/");
  // These guards are destroyed before h and c, so each variable steps back through its values in
  // reverse order to the one it had before the test.
  TEnvKeeper noHome("HOME", nullptr);
  TEnvKeeper noConfig("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(UserPicturesFolder(), "");
}

TEST(FoncUtils, Geometry) {
  EXPECT_DOUBLE_EQ(FloatDistance(0, 0, 3, 4), 5);
  double x = 0, y = 0;
  // The two results come first, then two points for each line. The diagonals y = x and y = 10 - x
  // meet at (5, 5).
  LineIntersection(x, y, 0, 0, 10, 10, 0, 10, 10, 0);
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_DOUBLE_EQ(y, 5);
  // The first line rises 2 over 4, so at x = 3 it stands at 2 + 3 x 0.5 = 3.5. The vertical line
  // has no slope to compute with.
  LineIntersection(x, y, 0, 2, 4, 4, 3, -10, 3, 10);  // the second line vertical
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 3.5);
  EXPECT_TRUE(PointsEqual(TPoint(1, 2), TPoint(1, 2)));
  EXPECT_FALSE(PointsEqual(TPoint(1, 2), TPoint(2, 1)));
}

TEST(FoncUtils, ControlsAndMenus) {
  QWidget panel;
  auto* a = new QPushButton(&panel);
  auto* b = new QPushButton(&panel);
  EnableControlAndChildren(&panel, false);
  EXPECT_FALSE(panel.isEnabled());
  // Each child is disabled itself, not only through its parent.
  EXPECT_TRUE(a->testAttribute(Qt::WA_Disabled) && b->testAttribute(Qt::WA_Disabled));
  EnableControlAndChildren(&panel, true);
  EXPECT_TRUE(a->isEnabled() && b->isEnabled() && panel.isEnabled());

  QMenu top;
  QMenu* sub = top.addMenu("Sous-menu");
  QAction* s1 = sub->addAction("Un");
  QAction* s2 = sub->addAction("Deux");
  QAction* s3 = sub->addAction("Trois");
  SetMenuItemsEnabled(sub->menuAction(), false);
  EXPECT_FALSE(s1->isEnabled() || s2->isEnabled() || s3->isEnabled());
  EXPECT_TRUE(sub->menuAction()->isEnabled());  // not the item itself
  SetPopupMenuItemsEnabled(&top, false);
  // The submenu's own action is a direct item of top, so this call does disable it.
  EXPECT_FALSE(sub->menuAction()->isEnabled());

  EXPECT_EQ(GetCheckedSubItem(sub->menuAction()), nullptr);
  // The actions share no exclusive group, so s2 and s3 can both be checked. s3 is checked first,
  // yet s2 is expected: menu order decides.
  for (QAction* s : {s1, s2, s3}) s->setCheckable(true);
  s3->setChecked(true);
  s2->setChecked(true);
  EXPECT_EQ(GetCheckedSubItem(sub->menuAction()), s2);
}
