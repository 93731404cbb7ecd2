// The command line, the place of the settings file and the keys of the main
// window, read and written as tables of cases.
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "FileText.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "widgets/FoncUtils.h"
#include "platform/Types.h"
#include "widgets/ThemeFlags.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }


// Right and Bottom are Left plus the width and Top plus the height, so this is a screen 1920 wide
// and 1080 high. The expected rectangles below count the same way: X=100 with W=1000 gives
// Right=1100.
const TRect Screen{0, 0, 1920, 1080};

}  // namespace

// ParseCommandLine looks at the disk for "-ini:", so the table is built around a real temporary
// folder rather than invented paths. An empty ini means that no settings path was accepted. When
// several paths are accepted the last one wins, and a refused path does not wipe out an earlier
// one.
TEST(CommandLine, OptionsAsATable) {
  QTemporaryDir dir;
  const std::string d = Std(dir.path());
  // Data has to exist before the parsing, since a path whose folder is missing is ignored. The ini
  // files themselves are not created: an accepted path may name a file that is not there yet.
  QDir(dir.path()).mkdir("Data");
  struct Case {
    std::vector<std::string> args;
    bool local;
    std::string ini;
    bool noPlugins;
  } cases[] = {
      {{}, false, "", false},
      {{"-localini"}, true, "", false},
      {{"-LocalIni", "picture.png"}, true, "", false},
      {{"-noplugins"}, false, "", true},
      {{"-NOPLUGINS"}, false, "", true},
      // The keyword is compared without case; the path keeps its own.
      {{"-INI:" + d + "/Data/My.INI"}, false, d + "/Data/My.INI", false},
      {{"-ini:settings.ini"}, false, "", false},              // no folder part: ignored
      {{"-ini:" + d + "/Missing/q.ini"}, false, "", false},  // folder missing: ignored
      {{"-ini:" + d + "/a.ini", "-ini:" + d + "/Data/b.ini"}, false, d + "/Data/b.ini", false},
      {{"-ini:" + d + "/a.ini", "-ini:nofolder.ini"}, false, d + "/a.ini", false},
      {{"-unknown", "-", "noplugins", "localini"}, false, "", false},
      {{"--noplugins"}, false, "", false},
  };
  for (const Case& c : cases) {
    const TCommandLineOptions o = ParseCommandLine(c.args);
    // An empty argument list has no first element to read, so that case gets a label of its own.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.LocalIni, c.local) << what;
    EXPECT_EQ(o.IniPath, c.ini) << what;
    EXPECT_EQ(o.NoPlugins, c.noPlugins) << what;
  }
}

// The limit counts the text after the hyphen, keyword included. The cut shortens the file name and
// leaves the folder whole, so the path still passes the test for an existing folder.
TEST(CommandLine, AnOptionIsCutAfter999Characters) {
  QTemporaryDir dir;
  const std::string folder = Std(dir.path()) + "/";
  // "ini:" + path: 999 characters after the hyphen keep the folder and cut the name.
  const std::string name(1200, 'n');
  // "ini:" plus the folder plus 1200 letters is well over 999 characters. The first 999 are kept,
  // and taking off the 4 of "ini:" leaves a path of 995.
  const TCommandLineOptions o = ParseCommandLine({"-ini:" + folder + name});
  ASSERT_FALSE(o.IniPath.empty());
  EXPECT_EQ(o.IniPath.size(), 999u - 4u);
  // The 999 x fill the whole kept length. The word behind them must not come back as an option of
  // its own.
  EXPECT_EQ(ParseCommandLine({"-" + std::string(999, 'x') + "noplugins"}).NoPlugins, false);
}

TEST(CommandLine, FilesAmongTheFirstTwentyArgumentsOptionsCounted) {
  std::vector<std::string> args;
  // The third argument is an option, so there are 24 file names among 25 arguments.
  for (int i = 1; i <= 25; ++i) args.push_back(i == 3 ? "-noplugins" : "f" + std::to_string(i) + ".png");
  const std::vector<std::string> files = CommandLineFiles(args);
  // The option uses up one of the twenty places: f1, f2 and f4 to f20 make 19 files, and f21 to
  // f25 are dropped.
  ASSERT_EQ(files.size(), 19u);
  EXPECT_EQ(files.front(), "f1.png");
  // The option leaves no gap in the result, so f4 follows f2 directly.
  EXPECT_EQ(files[2], "f4.png");
  EXPECT_EQ(files.back(), "f20.png");
}

// A final ".ini" in any case is replaced by "Dialogs.ini". With any other ending the whole name is
// kept and "Dialogs.ini" is added to it. A folder called a.ini must come through unchanged.
TEST(SettingsPlace, DialogValuesFileAsATable) {
  struct Case {
    const char* settings;
    const char* dialogs;
  } cases[] = {
      {"/p/Quadrivelle.ini", "/p/QuadrivelleDialogs.ini"},
      {"/data/My.INI", "/data/MyDialogs.ini"},
      {"/a.ini/set.Ini", "/a.ini/setDialogs.ini"},      // only the extension
      {"/a.ini/settings", "/a.ini/settingsDialogs.ini"},  // none: appended
      {"/p/x.cfg", "/p/x.cfgDialogs.ini"},
      {"/p/x.ini.bak", "/p/x.ini.bakDialogs.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogValuesPathFor(c.settings), c.dialogs) << c.settings;
    // The dialog values need a file of their own, whatever the settings file is called.
    EXPECT_NE(DialogValuesPathFor(c.settings), c.settings);
  }
}

TEST(SettingsPlace, LocalBesideTheProgramOnlyWhenWritableElseTheUsersFolder) {
  QTemporaryDir home, program, readOnly;
  // This has to be set before the first call below, so that the user's folder is looked for in the
  // temporary one and not in the real home.
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  const std::string user = Std(home.path()) + "/Quadrivelle 7/Quadrivelle.ini";
  // With 0500 the owner may read and enter the folder but not write in it. Root is not held back
  // by these bits, which is why the read-only case expects another path when the tests run as
  // root.
  chmod(readOnly.path().toUtf8().constData(), 0500);
  TCommandLineOptions local;
  local.LocalIni = true;
  TCommandLineOptions ini;
  ini.IniPath = "/some/where/q.ini";
  struct Case {
    TCommandLineOptions options;
    std::string folder;
    std::string expected;
  } cases[] = {
      {{}, Std(program.path()) + "/", user},
      {local, Std(program.path()) + "/", Std(program.path()) + "/Quadrivelle.ini"},
      {local, Std(readOnly.path()) + "/", geteuid() == 0 ? Std(readOnly.path()) + "/Quadrivelle.ini" : user},
      {ini, Std(program.path()) + "/", "/some/where/q.ini"},
  };
  // A path given with "-ini:" comes back as it is, even though /some/where need not exist: the
  // folder was the parser's concern. Without LocalIni the program's folder is not used, even when
  // it is writable.
  for (const Case& c : cases) EXPECT_EQ(ResolveSettingsPath(c.options, c.folder), c.expected) << c.folder;
  // The temporary home started empty, so resolving the path must also have created the folder that
  // will hold the file.
  EXPECT_TRUE(DirectoryExists(Std(home.path()) + "/Quadrivelle 7"));
  // The write permission comes back before the destructor of the temporary folder removes it.
  chmod(readOnly.path().toUtf8().constData(), 0700);
}

// The four values arrive as the texts stored in the file, with "ERR" for a missing key. One
// unreadable value discards all four, and the window gets its start place, 800 x 600 at 10, 10.
// For X=5000 and W=800 the window would end at 5800, so its left edge moves to 1920 - 800 = 1120.
// A negative width counts leftwards: 900 - 800 = 100 becomes the left edge and 900 the right one.
TEST(SettingsPosition, WindowRectangleAsATable) {
  struct Case {
    const char *x, *y, *w, *h;
    TRect expected;
  } cases[] = {
      {"ERR", "10", "800", "600", {10, 10, 810, 610}},
      {"100", "50", "abc", "600", {10, 10, 810, 610}},
      {"100", "50", "1000", "700", {100, 50, 1100, 750}},
      {"100", "50", "100", "50", {100, 50, 740, 530}},           // grown to 640 x 480
      {"5000", "100", "800", "600", {1120, 100, 1920, 700}},     // moved back inside
      {"-32000", "-32000", "160", "24", {0, 0, 640, 480}},       // a window minimised at exit
      {"900", "700", "-800", "-600", {100, 100, 900, 700}},      // normalised
      {"0", "0", "4000", "3000", {0, 0, 1920, 1080}},            // cut to the screen
  };
  for (const Case& c : cases) {
    const TRect r = MainWindowBounds(c.x, c.y, c.w, c.h, Screen);
    EXPECT_EQ(r.Left, c.expected.Left) << c.x << " " << c.w;
    EXPECT_EQ(r.Top, c.expected.Top) << c.y << " " << c.h;
    EXPECT_EQ(r.Right, c.expected.Right) << c.x << " " << c.w;
    EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.y << " " << c.h;
  }
}

namespace {

// Reads one stored key into fresh start values.
TMainSettings ReadOne(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& programFolder = "/prog/") {
  // The folder and its file last only for this call. The settings are returned by value, so the
  // checks do not depend on the file.
  QTemporaryDir dir;
  const std::string path = Std(dir.path()) + "/q.ini";
  WriteAll(path, "[" + section + "]\n" + key + "=" + value + "\n");
  // LoadSettings works on top of these values, so a refused entry shows up as the start value. The
  // second argument is the plug-in folder expected back when the stored 8bfDir does not exist.
  TMainSettings s = StartSettings(programFolder, "/prog/8BF");
  LoadSettings(TIniFile(path), Screen, s);
  return s;
}

}  // namespace

// Numbers out of range are mostly brought to the nearest limit: History 0 becomes 1 and 99 becomes
// 24. JpgCompression has a case of its own, since a negative or unreadable value gives -1. Flags
// differ from key to key: ExifRotation stays on for "false" and goes off for "0", while
// LayerNumber goes on for "1" but not for "yes". Check which kind a key is before changing how it
// is read.
TEST(SettingsKeys, StoredValuesAsATable) {
  QTemporaryDir dir;
  // Folder keys are accepted only for folders that exist, so the accepting cases need a real one.
  const std::string existing = Std(dir.path());
  struct Case {
    const char* section;
    const char* key;
    std::string value;
    // A function rather than an expected value, because the keys fill fields of different types.
    // Two of the checks refer to the local variable existing, so the table must not outlive it.
    std::function<bool(const TMainSettings&)> check;
  } cases[] = {
      {"Params", "JpgCompression", "5", [](auto& s) { return s.JpgCompression == 10; }},
      {"Params", "JpgCompression", "0", [](auto& s) { return s.JpgCompression == 10; }},
      {"Params", "JpgCompression", "11", [](auto& s) { return s.JpgCompression == 11; }},
      {"Params", "JpgCompression", "150", [](auto& s) { return s.JpgCompression == 100; }},
      {"Params", "JpgCompression", "high", [](auto& s) { return s.JpgCompression == -1; }},
      {"Params", "JpgCompression", "-7", [](auto& s) { return s.JpgCompression == -1; }},
      {"Params", "History", "0", [](auto& s) { return s.History == 1; }},
      {"Params", "History", "99", [](auto& s) { return s.History == 24; }},
      {"Params", "History", "x", [](auto& s) { return s.History == 12; }},
      {"Params", "ExifRotation", "false", [](auto& s) { return s.ExifRotation; }},
      {"Params", "ExifRotation", "0", [](auto& s) { return !s.ExifRotation; }},
      {"Params", "LayerNumber", "yes", [](auto& s) { return !s.LayerNumber; }},
      {"Params", "LayerNumber", "1", [](auto& s) { return s.LayerNumber; }},
      {"Params", "Open", "ERR", [](auto& s) { return s.OpenDir == UserPicturesFolder(); }},
      {"Params", "Open", "/no/such/folder", [](auto& s) { return s.OpenDir == UserPicturesFolder(); }},
      {"Params", "Open", existing, [&](auto& s) { return s.OpenDir == existing; }},
      {"Params", "Save", "/no/such/folder", [](auto& s) { return s.SaveDir.empty(); }},
      {"Params", "GridCellSize", "300", [](auto& s) { return s.GridCellSize == 100; }},
      {"Params", "ColorGrid", "#73ACC3", [](auto& s) { return s.ColorGrid == RGB(0x73, 0xAC, 0xC3); }},
      {"Params", "ColorGrid", "73ACC3", [](auto& s) { return s.ColorGrid == RGB(0x73, 0xAC, 0xC3); }},
      {"Params", "ColorGrid", "$73ACC3", [](auto& s) { return s.ColorGrid == RGB(0x73, 0xAC, 0xC3); }},
      {"Params", "ColorGrid", "clRed", [](auto& s) { return s.ColorGrid == clRed; }},
      {"Params", "ColorGrid", "reddish", [](auto& s) { return s.ColorGrid == clSilver; }},
      {"Params", "ThumbSize", "7", [](auto& s) { return s.ThumbSize == 3; }},
      {"Params", "AlphaBlendForm", "true", [](auto& s) { return !s.AlphaBlendForm; }},
      {"Params", "AlphaBlendForm", "ERR", [](auto& s) { return s.AlphaBlendForm; }},
      {"Params", "DefaultFormat2", "-5", [](auto& s) { return s.DefaultFormat == -1; }},
      {"Params", "DialogParams", "no", [](auto& s) { return s.DialogParams; }},
      {"Params", "VistaColor2", "#102030", [](auto& s) { return s.VistaColor2 == RGB(0x10, 0x20, 0x30); }},
      {"Params", "ExtensionShell", "yes", [](auto& s) { return !s.ExtensionShellStored; }},
      {"Params", "ExtensionShell", "1", [](auto& s) { return s.ExtensionShellStored; }},
      {"Tools", "FilterBar", "yes", [](auto& s) { return !s.FilterBar; }},
      {"Tools", "FilterBar", "ERR", [](auto& s) { return s.FilterBar; }},
      {"Tools", "ToolsPalette", "0", [](auto& s) { return !s.ToolsPalette; }},
      {"Tools", "ToolsAlignment", "-1", [](auto& s) { return s.ToolsAlignment == 0; }},
      {"Plugins", "8bfDir", "/no/such/folder", [](auto& s) { return s.Dir8bf == "/prog/8BF"; }},
      {"Plugins", "8bfDir", existing, [&](auto& s) { return s.Dir8bf == existing; }},
      {"Plugins", "PluginsBar", "true", [](auto& s) { return !s.PluginsBar; }},
      {"Position", "Maximize", "1", [](auto& s) { return s.Maximized; }},
  };
  // The check yields a bare true or false, so the key and value are printed to tell which case
  // failed.
  for (const Case& c : cases)
    EXPECT_TRUE(c.check(ReadOne(c.section, c.key, c.value))) << c.key << "=" << c.value;
}

TEST(SettingsKeys, TheAdvancedDisplayAndTheVistaSkinDependOnEachOther) {
  // Advanced display off: the skin is off and its colours keep their start values.
  QTemporaryDir dir;
  const std::string path = Std(dir.path()) + "/q.ini";
  // The file stores a red VistaColor1 and DialogXP=0, both unlike the start values, so that it
  // shows when they are wrongly taken over.
  WriteAll(path, "[Params]\nAdvancedDisplay=0\nVistaColor1=#FF0000\nDialogXP=0\n");
  TMainSettings s = StartSettings("/prog/", "");
  LoadSettings(TIniFile(path), Screen, s);
  EXPECT_FALSE(s.AdvancedDisplay);
  EXPECT_FALSE(s.VistaSkin);
  // The start colour, not the stored red.
  EXPECT_EQ(s.VistaColor1, TColor(0x474747));
  EXPECT_EQ(s.VistaColor2, clBtnFace);
  // The stored 0 does not count while the advanced display is off.
  EXPECT_TRUE(s.DialogXP);
  // Without visual styles the advanced display is off whatever is stored.
  ThemesActive = false;
  // ThemesActive must be false before the start values are made and stay so during the loading.
  TMainSettings plain = StartSettings("/prog/", "");
  WriteAll(path, "[Params]\nAdvancedDisplay=1\n");
  LoadSettings(TIniFile(path), Screen, plain);
  // The flag is global, so it is set back before the checks and the tests that follow.
  ThemesActive = true;
  EXPECT_FALSE(plain.AdvancedDisplay);
  EXPECT_FALSE(plain.XPMenu);
}

// The list is closed up when read and numbered afresh when saved, so a file's number in the
// settings may change from one run to the next.
TEST(SettingsKeys, RecentFilesSkipTheMissingAndExitDeletesTheRest) {
  QTemporaryDir dir;
  const std::string d = Std(dir.path());
  std::string text = "[Files]\n";
  for (int i = 1; i <= 12; ++i) {
    const std::string f = d + "/f" + std::to_string(i) + ".png";
    // f3 gets its key but no file on the disk: it is the missing one.
    if (i != 3) WriteAll(f, "x");
    text += "File" + std::to_string(i) + "=" + f + "\n";
  }
  // A thirteenth entry that names f1 again. It must add nothing to the list.
  text += "File13=" + d + "/f1.png\n";
  const std::string path = d + "/q.ini";
  WriteAll(path, text);
  TMainSettings s = StartSettings("/prog/", "");
  LoadSettings(TIniFile(path), Screen, s);
  // Twelve names less the missing f3. The files after it move up one place, so f4 is at index 2.
  ASSERT_EQ(s.RecentFiles.size(), 11u);
  EXPECT_EQ(s.RecentFiles[1], d + "/f2.png");
  EXPECT_EQ(s.RecentFiles[2], d + "/f4.png");
  SaveSettings(path, s, {10, 10, 810, 610});
  const TIniFile after(path);
  // The numbers start again from the shortened list: f4 was File4 and is now File3.
  EXPECT_EQ(after.ReadString("Files", "File3", "ERR"), d + "/f4.png");
  EXPECT_EQ(after.ReadString("Files", "File11", "ERR"), d + "/f12.png");
  // Saving must also remove the old keys beyond the new end, or the next start would read f12
  // twice.
  EXPECT_FALSE(after.ValueExists("Files", "File12"));

  // The text ends inside [Files], so the added key belongs to that section. Writing the whole file
  // again undoes the save above, and the files still exist, so an empty list can come only from
  // the key.
  WriteAll(path, text + "ClearFileListe=1\n");
  TMainSettings cleared = StartSettings("/prog/", "");
  LoadSettings(TIniFile(path), Screen, cleared);
  EXPECT_TRUE(cleared.RecentFiles.empty());
}

TEST(SettingsExit, KeysInTheirOrderAndTheStoredPositionKeptWhenMaximised) {
  QTemporaryDir dir;
  const std::string path = Std(dir.path()) + "/q.ini";
  TMainSettings s = StartSettings("/prog/", "");
  // The final slash is there on purpose: the file must show "/prog" without it.
  s.OpenDir = "/prog/";
  s.RecentFiles = {"/a.png"};
  SaveSettings(path, s, {20, 30, 820, 630});
  // Comparing the whole text fixes the order of sections and keys as well as the values. Width and
  // height are differences: 820 - 20 = 800 and 630 - 30 = 600. ExtensionShell is absent because
  // the extension is not registered yet.
  EXPECT_EQ(ReadAll(path),
            "[Position]\nX=20\nY=30\nW=800\nH=600\nMaximize=0\n\n"
            "[Params]\nOpen=/prog\nSave=\nMaximizeImgWin=0\nBorderShadow=1\nPreview=1\nThumbSize=1\nAntialias=0\n\n"
            "[Files]\nFile1=/a.png\n\n"
            "[Tools]\nFilterBar=1\nToolsPalette=1\n\n"
            "[Plugins]\nPluginsBar=0\n");

  s.Maximized = true;
  s.LockDir = true;
  s.OpenDir = "/elsewhere";
  s.ShellExtensionRegistered = true;
  // This save goes over the file of the first one. The rectangle passed is the maximised window's,
  // and storing it would lose the place to restore to.
  SaveSettings(path, s, {0, 0, 1920, 1080});
  const TIniFile after(path);
  // X and W still hold the values of the first save, not 0 and 1920.
  EXPECT_EQ(after.ReadString("Position", "X", ""), "20");
  EXPECT_EQ(after.ReadString("Position", "W", ""), "800");
  EXPECT_EQ(after.ReadString("Position", "Maximize", ""), "1");
  EXPECT_EQ(after.ReadString("Params", "Open", ""), "/prog");  // locked folders are not written
  // The key appears once the extension is registered; the first save left it out.
  EXPECT_EQ(after.ReadString("Params", "ExtensionShell", ""), "1");
}

TEST(SettingsExit, AnUnwritablePlaceLosesTheChangesSilently) {
  TMainSettings s = StartSettings("/prog/", "");
  // No folder can be created under /proc, even by root, so the write fails whoever runs the tests.
  EXPECT_NO_THROW(SaveSettings("/proc/no-such-place/q.ini", s, {0, 0, 800, 600}));
  EXPECT_FALSE(FileExists("/proc/no-such-place/q.ini"));
}

// These values are read by functions of their own, without LoadSettings. Only "1" and "0" switch
// the flags here: "true" and "no" leave the same result as an empty file.
TEST(SettingsEarly, RunMultiSplashAndFont) {
  QTemporaryDir dir;
  const std::string path = Std(dir.path()) + "/q.ini";
  struct Case {
    std::string text;
    bool runMulti, splash;
    std::string font;
  } cases[] = {
      {"", false, true, ""},
      {"[Params]\nRunMulti=1\nSplashScreen=0\nDefaultFont=DejaVu Sans,9\n", true, false, "DejaVu Sans,9"},
      {"[params]\nrunmulti=true\nsplashscreen=no\n", false, true, ""},
  };
  for (const Case& c : cases) {
    WriteAll(path, c.text);
    EXPECT_EQ(ReadRunMultiSetting(path), c.runMulti) << c.text;
    // A fresh record for each case, without StartSettings, so the splash screen's default must
    // come from the record or the reader.
    TMainSettings s;
    ReadStartupSettings(path, s);
    EXPECT_EQ(s.SplashScreen, c.splash) << c.text;
    EXPECT_EQ(s.DefaultFont, c.font) << c.text;
  }
  // A missing file counts as an empty one: RunMulti is off.
  EXPECT_FALSE(ReadRunMultiSetting(Std(dir.path()) + "/missing.ini"));
}
