/*
 * Loads small translation libraries made for these tests and checks which one is chosen, which
 * texts it changes and what stays when it is refused. The loader writes to state shared by the
 * whole process: UiTextTable, the words reached through LangEntries and the names composed from
 * them. The fixture therefore saves these before each test and puts them back afterwards. It also
 * receives the loader's events and notes what was announced and applied. The libraries leave marks
 * in an environment variable, which still tells what was loaded after a library has been closed.
 */
#include "shell/LangLoader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "document/InvalidData.h"
#include "document/LayerList.h"
#include "formats/hub/FileWords.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"

namespace {
const std::string TqxDir = QD_TQX_DIR;

// Every text a library may change, saved and put back around each test so
// that each one starts from the built-in texts.
class LangLoaderTest : public ::testing::Test, public TLanguageLoaderEvents {
 protected:
  // Notes the name together with the marks left so far. The two lists run in step, so a test can
  // prove that a name was announced before its library was opened.
  void ShowStartupStatus(const std::string& name) override {
    Shown.push_back(name);
    LoadedWhenShown.push_back(Loaded());
  }
  void LanguageApplied() override { ++Applied; }
  void SetUp() override {
    // This copy also covers the one integer entry, which has no Text and is therefore skipped by
    // the loop below.
    FTable = UiTextTable;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) FWords.push_back(*e.Text);
    FComposed = {FileKindSelection, FileKindImage,   FileKindPath,    WordImageProperties,
                 WordModeRGBA,      WordTransparent, WordAnimatedGif, InvalidDataMessage};
    // Libraries add to this variable, so marks from an earlier test would otherwise show up in
    // this one.
    unsetenv("QD_TEST_TQX_LOADED");
    InstallLanguageLoaderEvents(this);
  }
  void TearDown() override {
    // Done first, because the fixture object is destroyed after the test and the loader would keep
    // a pointer to it.
    InstallLanguageLoaderEvents(nullptr);
    // Words were saved by position, without names. Both loops must walk LangEntries in the same
    // order and skip the same entries, or texts would be put back under the wrong name.
    size_t i = 0;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) *e.Text = FWords[i++];
    UiTextTable = FTable;
    // Must list the same strings in the same order as FComposed in SetUp, since they are matched
    // by index.
    std::string* composed[] = {&FileKindSelection, &FileKindImage,   &FileKindPath,    &WordImageProperties,
                               &WordModeRGBA,      &WordTransparent, &WordAnimatedGif, &InvalidDataMessage};
    for (size_t k = 0; k < std::size(composed); ++k) *composed[k] = FComposed[k];
    unsetenv("QD_TEST_TQX_LOADED");
  }
  static std::string Loaded() {
    const char* v = getenv("QD_TEST_TQX_LOADED");
    return v ? v : "";
  }
  static bool StillLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts
    // as one more reference, so it is closed again, or the check itself would keep the library
    // loaded.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
  static const TLangEntry& Entry(const std::string& name) {
    for (const TLangEntry& e : LangEntries())
      if (name == e.Name) return e;
    // There is no entry to return a reference to, so a misspelt name ends the test with an
    // exception that names it.
    throw std::runtime_error("no entry " + name);
  }
  // Not for GetTrPrnUnit: that entry has a Value and no Text, and the null pointer would be
  // followed.
  static std::string Text(const std::string& name) { return *Entry(name).Text; }
  // Every text and word equals its built-in value.
  static void ExpectBuiltInTexts() {
    for (const TLangEntry& e : LangEntries()) {
      if (e.Text) {
        EXPECT_EQ(*e.Text, e.BuiltIn) << e.Name;
      }
    }
    // The integer entry is not reached by the loop, and its built-in value is 0.
    EXPECT_EQ(UiTextTable.GetTrPrnUnit, 0);
  }

  std::vector<std::string> Shown;
  std::vector<std::string> LoadedWhenShown;
  int Applied = 0;

 private:
  TUiTextTable FTable;
  std::vector<std::string> FWords;
  std::vector<std::string> FComposed;
};

TEST_F(LangLoaderTest, EntryTableHoldsEveryEntryInRequestOrder) {
  const auto entries = LangEntries();
  // The three groups counted below add up to this: 852 texts in UiTextTable, 46 separate words and
  // 1 integer.
  ASSERT_EQ(entries.size(), 899u);
  std::set<std::string> names;
  int main = 0, words = 0, ints = 0, mainWithText = 0;
  // Entries carry no mark of their group, so it is told from the address: a Text that points into
  // the bytes of UiTextTable belongs to the table, any other to the separate words.
  const char* mainBegin = reinterpret_cast<const char*>(&UiTextTable);
  const char* mainEnd = mainBegin + sizeof UiTextTable;
  for (const TLangEntry& e : entries) {
    EXPECT_TRUE(names.insert(e.Name).second) << "twice: " << e.Name;
    if (e.Value) {
      ++ints;
      continue;
    }
    const char* p = reinterpret_cast<const char*>(e.Text);
    if (p >= mainBegin && p < mainEnd) {
      ++main;
      // Many texts of the table start out empty: only 223 of the 852 have a built-in value. The
      // separate words must all have one.
      if (*e.BuiltIn) ++mainWithText;
    } else {
      ++words;
      EXPECT_NE(*e.BuiltIn, '\0') << e.Name;
    }
  }
  // The five texts of the document checks live with them (document/DocumentChecks.h).
  EXPECT_EQ(main, 852);
  EXPECT_EQ(words, 46);
  EXPECT_EQ(ints, 1);
  EXPECT_EQ(mainWithText, 223);
  EXPECT_STREQ(entries.front().Name, "GetTrLanguage");
  EXPECT_STREQ(entries.back().Name, "GetTrDlgBoxParams");
  // A few neighbours across the groups.
  auto at = [&](const std::string& n) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (n == entries[i].Name) return i;
    // The largest size_t means "not found", which is the answer expected for GetCompatibility
    // below: it is not one of the texts.
    return size_t(-1);
  };
  EXPECT_EQ(at("GetTrPrnUnit") + 1, at("GetTrLblPosition"));
  EXPECT_EQ(at("GetTrPrnSpool") + 1, at("GetTrPrnUnit"));
  EXPECT_EQ(at("GetMnuAlt") + 1, at("GetDlgOtherColors"));
  EXPECT_EQ(at("GetDlgOtherColors") + 1, at("GetDlgByte"));
  EXPECT_EQ(at("GetTrDlgMain13") + 1, at("GetOeAll"));
  EXPECT_EQ(at("GetCompatibility"), size_t(-1));
  EXPECT_EQ(UiTextTable.GetDlgOtherColors, "Autre couleur");
  EXPECT_EQ(Entry("GetTrPrnUnit").Value, &UiTextTable.GetTrPrnUnit);
  EXPECT_EQ(Entry("GetDlgYes").Text, &GetDlgYes);
  EXPECT_EQ(Entry("GetTrLblCommonImages").Text, &GetTrLblCommonImages);
  // Near-identical names are separate texts in separate places, GetTrMnuUp in the table and
  // GetMnuUp outside it, so a mix-up in the entry table would show here.
  EXPECT_EQ(Entry("GetTrMnuUp").Text, &UiTextTable.GetTrMnuUp);
  EXPECT_EQ(Entry("GetMnuUp").Text, &GetMnuUp);
  EXPECT_EQ(Entry("GetTrDlgLayer1").Text, &GetTrDlgLayer1);
}

TEST_F(LangLoaderTest, BuiltInTextsAreTheStartingValues) {
  // The word table's own initial values and the entries' built-in texts agree.
  ExpectBuiltInTexts();
  EXPECT_EQ(UiTextTable.GetTrStaReady, "Prêt");
  EXPECT_EQ(UiTextTable.GetTrDlgMain1, "L'image \"%s\" a été modifiée.");
  EXPECT_EQ(UiTextTable.GetTrDlgImage7, "Renommer l'image \"%s\"\ren \"%s\" ?");
  EXPECT_EQ(UiTextTable.GetTrMnuFile, "");
  EXPECT_FALSE(LanguageLoaded);
}

TEST_F(LangLoaderTest, PlaceholderComparison) {
  // A library's text is formatted with the arguments meant for the built-in one, so it must use
  // the same arguments with the same kinds. "%1:s" names its argument by number: the swapped
  // "%1:s" and "%0:s" still use two strings and match, while "%1:s" against a single "%s" asks for
  // an argument that is not there. A built-in text without placeholders is never formatted, so a
  // stray '%' passes, but a real placeholder does not.
  struct Case {
    const char* BuiltIn;
    const char* Text;
    bool Match;
  } cases[] = {
      {"Opacité : %d%%", "Opacity: %d%%", true},
      {"Opacité : %d%%", "Opacity: %d %%", true},
      {"Opacité : %d%%", "Opacity: %5d%%", true},         // width and alignment are free
      {"Opacité : %d%%", "Opacity: %-3u%%", true},        // same kind of argument
      {"Opacité : %d%%", "Opacity: %s%%", false},
      {"Opacité : %d%%", "Opacity: %d%", false},          // a lone '%' breaks the formatter
      {"Opacité : %d%%", "Opacity", false},
      {"Niveau : %.2f", "Level: %.1f", true},
      {"Niveau : %.2f", "Level: %d", false},
      {"%d:%d => %d:%d (L=%d  H=%d  L/H=%s)", "%d:%d -> %d:%d (W=%d H=%d W/H=%s)", true},
      {"%d:%d => %d:%d (L=%d  H=%d  L/H=%s)", "%d:%d -> %d:%d (W=%d H=%d)", false},
      {"Renommer \"%s\" en \"%s\" ?", "Rename \"%s\" as \"%s\"?", true},
      {"Renommer \"%s\" en \"%s\" ?", "\"%1:s\" <= \"%0:s\"", true},  // indexed, same arguments
      {"Copie de %s", "%0:s %0:s", true},
      {"Copie de %s", "%s %s", false},
      {"Copie de %s", "%1:s", false},
      {"Sans titre %d", "Untitled %*d", false},  // '*' takes one more integer
      {"Sans titre %d", "Untitled %y", false},
      {"Sans titre %d", "Untitled %", false},
      {"Sans titre %d", "%0:d %0:s", false},     // one argument, two kinds
      {"Prêt", "Ready", true},
      {"Prêt", "100%", true},                    // not a format text: a stray '%' is shown as is
      {"Prêt", "Ready %s", false},
      {"Prêt", "Ready %%", true},
      {"", "%", true},
      {"", "Zoom %d", false},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceholdersMatch(c.BuiltIn, c.Text), c.Match) << c.BuiltIn << " / " << c.Text;
}

TEST_F(LangLoaderTest, NamesLibraryFillsEveryEntryWithItsName) {
  const std::string path = TqxDir + "/names/Names.tqx";
  // LoadTranslationDll takes one file, while LoadTranslation searches a folder and announces each
  // name it tries.
  ASSERT_TRUE(LoadTranslationDll(path));
  // The library is already closed when the texts are compared, so they must be copies and not
  // pointers into it.
  EXPECT_FALSE(StillLoaded(path));
  EXPECT_EQ(Applied, 1);
  for (const TLangEntry& e : LangEntries()) {
    if (e.Value) continue;
    // Format texts carry their placeholders behind the name.
    const std::string expected = std::string(e.BuiltIn).find('%') == std::string::npos
                                     ? std::string(e.Name)
                                     : std::string(e.Name) + " " + e.BuiltIn;
    // GetTrFmtDuplicate, for example, becomes "GetTrFmtDuplicate Copie de %s". The bare name would
    // have been turned down for its missing placeholder.
    EXPECT_EQ(*e.Text, expected) << e.Name;
  }
  EXPECT_EQ(UiTextTable.GetTrPrnUnit, 0);  // "GetTrPrnUnit" is no number
  // The file kinds are not entries themselves. They are composed again after a load, from a fixed
  // first word and the menu text.
  EXPECT_EQ(FileKindSelection, "Quadrivelle GetTrMnuSelection");
  EXPECT_EQ(FileKindImage, "Quadrivelle GetTrMnuImage");
  EXPECT_EQ(FileKindPath, "Quadrivelle GetTrMnuPath");
  EXPECT_EQ(WordImageProperties, "GetTrMnuImageProperties");
  EXPECT_EQ(WordTransparent, "GetTrLblModeTransparent");
  EXPECT_EQ(WordModeRGBA, "GetTrMnuModeRGBA");
  EXPECT_EQ(WordAnimatedGif, "GetTrMnuAnimatedGif");
  EXPECT_EQ(FormatNamePNG, "PNG");
}

TEST_F(LangLoaderTest, IncompatibleLibraryChangesNothing) {
  const std::string path = TqxDir + "/incompatible/Old.tqx";
  EXPECT_FALSE(LoadTranslationDll(path));
  // The mark proves that the library was really opened and then refused, not just left unread.
  EXPECT_EQ(Loaded(), "old;");
  EXPECT_FALSE(StillLoaded(path));
  EXPECT_FALSE(LoadTranslation(TqxDir + "/incompatible"));
  // One name although the library was tried twice: loading a file directly announces nothing.
  EXPECT_EQ(Shown, std::vector<std::string>{"Old.tqx"});
  EXPECT_EQ(Applied, 0);
  ExpectBuiltInTexts();
  EXPECT_EQ(FileKindPath, "Quadrivelle Tracé vectoriel");
  EXPECT_EQ(FileKindSelection, "Quadrivelle Sélection");
}

TEST_F(LangLoaderTest, RefusedVersionsAndBrokenFiles) {
  for (const char* file : {"/versions/Blank.tqx", "/versions/Eighty.tqx", "/versions/NoEntry.tqx",
                           "/order1/broken.tqx", "/versions/Missing.tqx"}) {
    const std::string path = TqxDir + file;
    EXPECT_FALSE(LoadTranslationDll(path)) << file;
    // A refused library has to be closed as well, or it would stay in the process for good.
    EXPECT_FALSE(StillLoaded(path)) << file;
  }
  // Only three marks for five files: the broken and the missing one never got to run any code.
  EXPECT_EQ(Loaded(), "blank;eighty;none;");
  EXPECT_FALSE(LoadTranslation(TqxDir + "/versions"));
  // Each refusal lets the search go on, so all three files are tried, in the order of their names.
  EXPECT_EQ(Shown, (std::vector<std::string>{"Blank.tqx", "Eighty.tqx", "NoEntry.tqx"}));
  EXPECT_FALSE(LoadTranslation(TqxDir + "/no such folder"));
  EXPECT_EQ(Applied, 0);
  ExpectBuiltInTexts();
}

TEST_F(LangLoaderTest, FirstCompatibleLibraryInNameOrderWins) {
  // b answers 1.6, broken.tqx is no library, c answers 1.8; sub/ is never searched.
  EXPECT_TRUE(LoadTranslation(TqxDir + "/order1"));
  // The refused b does not end the search, and c does because it is accepted.
  EXPECT_EQ(Loaded(), "b1;c1;");
  EXPECT_EQ(Shown, (std::vector<std::string>{"b.tqx", "broken.tqx", "c.tqx"}));
  // Each name is shown before its library is loaded.
  EXPECT_EQ(LoadedWhenShown, (std::vector<std::string>{"", "b1;", "b1;"}));
  // Read after c.tqx was chosen, this shows that its texts arrived although b had been opened
  // before it.
  EXPECT_EQ(UiTextTable.GetTrStaReady, "GetTrStaReady");
  EXPECT_FALSE(StillLoaded(TqxDir + "/order1/c.tqx"));
  EXPECT_EQ(Applied, 1);
}

TEST_F(LangLoaderTest, CaseBlindOrderAndTheOthersAreNeverLoaded) {
  EXPECT_TRUE(LoadTranslation(TqxDir + "/order2"));
  EXPECT_EQ(Loaded(), "A2;");
  // A single name shows that the search stops at the first library it accepts, without even
  // announcing the rest.
  EXPECT_EQ(Shown, std::vector<std::string>{"A.tqx"});
}

TEST_F(LangLoaderTest, ExtensionComparedWithoutCaseAndExactly) {
  EXPECT_TRUE(LoadTranslation(TqxDir + "/ext"));
  EXPECT_EQ(Loaded(), "upper;");
  EXPECT_EQ(Shown, std::vector<std::string>{"Upper.TQX"});
}

TEST_F(LangLoaderTest, NeverSearchesTheCurrentFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // This folder holds a library that loads, so a search of the current folder would succeed and be
  // noticed.
  ASSERT_EQ(chdir((TqxDir + "/names").c_str()), 0);
  const bool empty = LoadTranslation("");
  const bool dot = LoadTranslation(".");
  const bool relative = LoadTranslation("../names");
  // The results are kept in variables and checked only after the return to the old folder, because
  // the current folder belongs to the whole process and later tests would inherit it.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_FALSE(empty);
  EXPECT_FALSE(dot);
  EXPECT_FALSE(relative);
  EXPECT_EQ(Loaded(), "");
  EXPECT_TRUE(Shown.empty());
  ExpectBuiltInTexts();
}

TEST_F(LangLoaderTest, LibraryWithOnlyTheVersionEntry) {
  // The library is accepted although it answers none of the texts, so everything below shows what
  // the loader does by itself.
  ASSERT_TRUE(LoadTranslation(TqxDir + "/onlycompat"));
  // Texts without a built-in value stay empty, French ones stay French.
  EXPECT_EQ(UiTextTable.GetTrMnuFile, "");
  EXPECT_EQ(UiTextTable.GetTrBtnOk, "");
  EXPECT_EQ(UiTextTable.GetTrStaReady, "Prêt");
  EXPECT_EQ(GetDlgYes, "&Oui");
  // The English fallbacks.
  EXPECT_EQ(UiTextTable.GetTrFmtAverage, "Average : %.2f");
  EXPECT_EQ(UiTextTable.GetTrFmtMediane, "Median : %d");
  EXPECT_EQ(UiTextTable.GetTrLblDeltaX, "Offset X");
  EXPECT_EQ(UiTextTable.GetTrLblDeltaY, "Offset Y");
  for (const TLangFallback& f : LangEmptyFallbacks()) {
    // These fallbacks fill only texts that are still empty. This one has a French built-in text,
    // so it is left out here and checked separately below.
    if (f.Text != &UiTextTable.GetTrLblApplyToAlpha) {
      EXPECT_EQ(*f.Text, f.English);
    }
  }
  EXPECT_EQ(UiTextTable.GetTrLblVistaW7, "Vista & Windows 7");
  EXPECT_EQ(UiTextTable.GetTrLblApplyToAlpha, "Appliquer à la couche Alpha");  // not empty: stays French
  EXPECT_EQ(UiTextTable.GetTrMnuPath, "Vectorial path");
  // The file date follows the locale.
  const QLocale locale = QLocale::system();
  // Short date, one blank, long time, each in the form the system's locale gives.
  EXPECT_EQ(UiTextTable.GetTrFmtFileDate,
            (locale.dateFormat(QLocale::ShortFormat) + ' ' + locale.timeFormat(QLocale::LongFormat)).toStdString());
  // "Vectorial path" is itself a fallback, so the file kinds must be composed after the fallbacks
  // have been filled in. The selection kind keeps its built-in French name.
  EXPECT_EQ(FileKindPath, "Quadrivelle Vectorial path");
  EXPECT_EQ(FileKindSelection, "Quadrivelle Sélection");
  EXPECT_EQ(FileKindImage, "Quadrivelle Image");
  EXPECT_EQ(WordImageProperties, "Propriétés de l'image");
  EXPECT_EQ(UiTextTable.GetTrPrnUnit, 0);
  EXPECT_EQ(Applied, 1);
}

TEST_F(LangLoaderTest, EdgeCasesOfOneLibrary) {
  // Each text is judged by itself: a rejected or missing one keeps its built-in value while the
  // others are taken, and the load as a whole still succeeds.
  ASSERT_TRUE(LoadTranslation(TqxDir + "/custom"));
  struct Case {
    const char* Name;
    std::string Expected;
  } cases[] = {
      {"GetTrStaReady", ""},                              // answered empty
      {"GetTrStaProcessing", ""},                         // a null answer
      {"GetTrStaExploring", "Exploration"},               // missing: keeps its text
      {"GetTrMnuFile", ""},                               // missing and without built-in text
      {"GetTrStaSaving", "Saving 100%"},
      {"GetTrStaOpening", "Ouverture"},                   // gained a placeholder
      {"GetTrFmtOpacity", "Opacité : %d%%"},              // other placeholder
      {"GetTrFmtCellSize", "Taille des cellules : %d pixels"},
      {"GetTrFmtDuplicate", "Copie de %s"},
      {"GetTrFmtCompress", "Compression : %d"},
      {"GetTrFmtUntitled", "Untitled %d"},
      {"GetTrFmtLevel", "Level: %.1f"},
      {"GetOeMsgErrorOpening", "Impossible d'ouvrir l'image dans le fichier \"%s\" !"},
      {"GetDlgPictureFmt", "%d x %d pixels"},
      {"GetDlgYes", "&Yes"},
      {"GetTrMnuNew", "Nouveauté"},                       // Windows-1252
      {"GetTrMnuOpen", "Öffnen"},                         // UTF-8
      {"GetTrMnuClose", std::string(1000, 'c')},         // the whole buffer
      {"GetTrMnuCloseAll", ""},                           // the buffer, untouched
      {"GetTrMnuSave", std::string(1000, 'x')},          // its own longer text, bounded
      {"GetTrMnuSaveAs", std::string(999, 'a')},         // a character cut by the bound is dropped
      {"GetTrFmtFileDate", "yyyy-MM-dd"},
      {"GetShpMsgStreamError", "Invalid data file!"},
      {"GetTrFmtAverage", "Average : %.2f"},              // answered the French text
      {"GetTrFmtMediane", "Mediane: %d"},
      {"GetTrLblDeltaX", "Offset X"},
      {"GetTrLblVistaW7", "Vista & Windows 7"},           // made empty
      {"GetTrLblApplyToAlpha", "Appliquer à la couche Alpha"},
      {"GetTrMnuPathAdd", "Add point"},
      {"GetTrMnuPathMove", "Move all points"},
      {"GetTrLblPct", "%"},
  };
  // The long cases show a limit of 1000 bytes. A text of more than 1000 'x' is cut to 1000, but
  // where the cut would fall inside a character after 999 'a', that character is dropped whole and
  // 999 bytes remain. Accented letters arrive as UTF-8 whether the library sent Windows-1252 or
  // UTF-8.
  for (const Case& c : cases) EXPECT_EQ(Text(c.Name), c.Expected) << c.Name;
  // Here the library answers with a number, which is converted and stored in the integer entry.
  EXPECT_EQ(UiTextTable.GetTrPrnUnit, 2);
  // The '&' of the menu text is carried over into the composed name unchanged.
  EXPECT_EQ(FileKindSelection, "Quadrivelle &Selection");
  EXPECT_EQ(FileKindImage, "Quadrivelle Image");
  EXPECT_EQ(FileKindPath, "Quadrivelle Path");
  EXPECT_EQ(WordImageProperties, "Image properties");
  EXPECT_EQ(WordTransparent, "Transparency");
  EXPECT_EQ(WordModeRGBA, "RGBA (Alpha channel)");
  EXPECT_EQ(WordAnimatedGif, "Animated GIF");
}

// The library's invalid-data word becomes the layered-file reader's error text,
// both the one it raises and the one its message box shows.
TEST_F(LangLoaderTest, InvalidDataWordReachesTheLayerFileErrors) {
  struct TRecorder : TErrorMessageBox {
    std::vector<std::string> Shown;
    void ShowErrorMessage(const std::string& text) override { Shown.push_back(text); }
  } box;
  // Puts the recorder in place of the real message box, which would otherwise wait for a click.
  TScopedErrorMessageBox install(&box);
  // Read as a little-endian 32-bit number, the first four bytes are 0x7FFFFFFF, or 2147483647, far
  // more than the eight bytes of the stream could hold.
  const uint8_t hostileCount[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
  auto readError = [&] {
    // The stream and the list are new in each call, so the second read starts at the first byte
    // again.
    TBytesReadStream r(hostileCount, sizeof hostileCount);
    TLayerList list;
    try {
      list.LoadFromStream(r, false);
    } catch (const EReadError& e) {
      return e.Message();
    }
    // Reached only when nothing was thrown; the comparison then fails with a readable text.
    return std::string("no error");
  };
  EXPECT_EQ(readError(), "Fichier de données invalide !");
  ASSERT_TRUE(LoadTranslation(TqxDir + "/custom"));
  // The same bytes now give the library's words, so the text is looked up when the error is
  // raised.
  EXPECT_EQ(readError(), "Invalid data file!");
  ShowInvalidDataFileError();
  EXPECT_EQ(box.Shown, (std::vector<std::string>{"Invalid data file!"}));
}

TEST_F(LangLoaderTest, PrintUnitThatIsNoNumber) {
  ASSERT_TRUE(LoadTranslation(TqxDir + "/letter"));
  // An answer that is no number leaves the unit at 0 and does not make the loader refuse the
  // library.
  EXPECT_EQ(UiTextTable.GetTrPrnUnit, 0);
}

TEST_F(LangLoaderTest, WorksWithoutHooks) {
  // Removes the receiver that SetUp installed, so the loader has to manage with a null pointer
  // while it searches and applies the texts.
  InstallLanguageLoaderEvents(nullptr);
  EXPECT_TRUE(LoadTranslation(TqxDir + "/names"));
  EXPECT_EQ(UiTextTable.GetTrMnuFile, "GetTrMnuFile");
}
}  // namespace
