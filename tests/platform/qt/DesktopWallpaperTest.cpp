// The desktop wallpaper settings: which desktop takes them, the program calls
// each one gets (fixed argument lists, names quoted where parsed), and a real
// gsettings writing into a private key file.
#include "platform/qt/DesktopWallpaper.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(DesktopWallpaper, TheDesktopComesFromTheFirstKnownEntry) {
  using D = TWallpaperDesktop;
  // Entries are separated by colons and unknown ones are passed over, so "sway:KDE" is Plasma and
  // "ubuntu:GNOME" is Gnome. Case does not count: "gnome" works too.
  const struct {
    const char* Env;
    D Expected;
  } Cases[] = {
      {"GNOME", D::Gnome},         {"ubuntu:GNOME", D::Gnome},  {"Budgie:GNOME", D::Gnome},
      {"X-Cinnamon", D::Cinnamon}, {"MATE", D::Mate},           {"XFCE", D::Xfce},
      {"KDE", D::Plasma},          {"sway", D::Unsupported},    {"", D::Unsupported},
      {"sway:KDE", D::Plasma},     {"gnome", D::Gnome},
  };
  for (const auto& C : Cases) EXPECT_EQ(WallpaperDesktop(C.Env), C.Expected) << C.Env;
}

TEST(DesktopWallpaper, GnomeGetsThePlacementAndAQuotedUri) {
  const std::string File = "/home/u/it's a \\ file.bmp";
  const struct {
    bool Tile, Stretch;
    const char* Options;
  } Cases[] = {{false, false, "centered"}, {true, false, "wallpaper"}, {false, true, "stretched"}};
  for (const auto& C : Cases) {
    const auto Calls = WallpaperCalls(TWallpaperDesktop::Gnome, File, C.Tile, C.Stretch);
    ASSERT_EQ(Calls.size(), 3u);
    const std::string Schema = "org.gnome.desktop.background";
    EXPECT_EQ(Calls[0], (TProgramCall{"gsettings", {"set", Schema, "picture-options", C.Options}}));
    // The space and backslash are percent-encoded; the quote is escaped for the GVariant parser.
    const std::string Uri = "'file:///home/u/it\\'s%20a%20%5C%20file.bmp'";
    EXPECT_EQ(Calls[1], (TProgramCall{"gsettings", {"set", Schema, "picture-uri", Uri}}));
    // The final true marks a call that may fail without failing the whole write, as the test with
    // the missing dark key below shows.
    EXPECT_EQ(Calls[2], (TProgramCall{"gsettings", {"set", Schema, "picture-uri-dark", Uri}, true}));
  }
  const auto Mate = WallpaperCalls(TWallpaperDesktop::Mate, File, false, false);
  ASSERT_EQ(Mate.size(), 2u);
  // Mate takes a plain path and not a URI, so the space stays, and the backslash is doubled for
  // the quoted value instead of becoming %5C.
  EXPECT_EQ(Mate[1].Arguments.back(), "'/home/u/it\\'s a \\\\ file.bmp'");
  EXPECT_TRUE(WallpaperCalls(TWallpaperDesktop::Unsupported, File, false, false).empty());
}

// Plasma takes one script through its shell's scripting interface: the fill
// mode, and the picture cleared before it is set so that the same name is read again.
TEST(DesktopWallpaper, PlasmaGetsOneScriptWithTheFillAndTheFileAsAStringLiteral) {
  const struct {
    bool Tile, Stretch;
    // The closing parenthesis is part of the text looked for, so the mode must be the whole
    // number: a search for 3 does not accept 30.
    const char* Fill;
  } Cases[] = {{false, false, "FillMode\", 6)"}, {true, false, "FillMode\", 3)"}, {false, true, "FillMode\", 0)"}};
  for (const auto& C : Cases) {
    const auto Calls = WallpaperCalls(TWallpaperDesktop::Plasma, "/home/u/w.bmp", C.Tile, C.Stretch);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Program, "dbus-send");
    ASSERT_EQ(Calls[0].Arguments.size(), 6u);
    EXPECT_EQ(Calls[0].Arguments[2], "--dest=org.kde.plasmashell");
    EXPECT_EQ(Calls[0].Arguments[4], "org.kde.PlasmaShell.evaluateScript");
    const std::string& Script = Calls[0].Arguments[5];
    // rfind with start 0 can only match at index 0, so this means the script begins with that
    // text.
    EXPECT_EQ(Script.rfind("string:var u = \"file:///home/u/w.bmp\";", 0), 0u) << Script;
    EXPECT_NE(Script.find(C.Fill), std::string::npos) << Script;
    EXPECT_LT(Script.find("writeConfig(\"Image\", \"\")"), Script.find("writeConfig(\"Image\", u)"));
  }
  // A name with quotes, backslashes and a line break stays inside the literal.
  const auto Odd = WallpaperCalls(TWallpaperDesktop::Plasma, "/h/a\"b\\c\nd.bmp", false, false);
  const std::string& Script = Odd[0].Arguments[5];
  // The cut is at the script's own first semicolon followed by a line break. The break inside the
  // name became %0A, the quote %22 and the backslash %5C, so none of them ends the literal early.
  const std::string First = Script.substr(0, Script.find(";\n"));
  EXPECT_EQ(First, "string:var u = \"file:///h/a%22b%5Cc%0Ad.bmp\"");
}

TEST(DesktopWallpaper, XfceClearsEveryBackdropBeforeTheSameNameIsSetAgain) {
  const std::string List = "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/workspace1/last-image\n";
  const auto Refresh = WallpaperRefreshCalls(TWallpaperDesktop::Xfce, List);
  // One call for each listed last-image property, setting it to the empty string; as with Gnome's
  // dark key, a failure here is tolerated.
  ASSERT_EQ(Refresh.size(), 2u);
  EXPECT_EQ(Refresh[1], (TProgramCall{"xfconf-query",
                                      {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace1/last-image",
                                       "--create", "-t", "string", "-s", ""},
                                      true}));
  // The others watch the file or clear their own setting.
  for (TWallpaperDesktop D : {TWallpaperDesktop::Gnome, TWallpaperDesktop::Cinnamon, TWallpaperDesktop::Mate,
                              TWallpaperDesktop::Plasma, TWallpaperDesktop::Unsupported})
    EXPECT_TRUE(WallpaperRefreshCalls(D, List).empty());
}

TEST(DesktopWallpaper, XfceSetsEveryListedBackdropWithItsStyle) {
  // Only the two last-image lines name a backdrop to set; the color-style and desktop-icons lines
  // are ignored. One line ends in a carriage return, which must not end up in the property name.
  const std::string List =
      "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
      "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
      "/backdrop/screen0/monitoreDP-1/workspace1/last-image\r\n"
      "/desktop-icons/style\n";
  const auto Calls = WallpaperCalls(TWallpaperDesktop::Xfce, "/p/w.bmp", true, false, List);
  ASSERT_EQ(Calls.size(), 4u);
  const std::string P0 = "/backdrop/screen0/monitorHDMI-1/workspace0/";
  EXPECT_EQ(Calls[0], (TProgramCall{"xfconf-query", {"-c", "xfce4-desktop", "-p", P0 + "last-image", "--create", "-t",
                                                      "string", "-s", "/p/w.bmp"}}));
  // The style property is the listed name with last-image replaced by image-style. Tiled is 2;
  // further down, centred is 1 and stretched is 3.
  EXPECT_EQ(Calls[1], (TProgramCall{"xfconf-query", {"-c", "xfce4-desktop", "-p", P0 + "image-style", "--create",
                                                      "-t", "int", "-s", "2"}}));
  EXPECT_EQ(Calls[3].Arguments[3], "/backdrop/screen0/monitoreDP-1/workspace1/image-style");
  EXPECT_EQ(WallpaperCalls(TWallpaperDesktop::Xfce, "/p/w.bmp", false, false, List)[1].Arguments.back(), "1");
  EXPECT_EQ(WallpaperCalls(TWallpaperDesktop::Xfce, "/p/w.bmp", false, true, List)[1].Arguments.back(), "3");
  EXPECT_TRUE(WallpaperCalls(TWallpaperDesktop::Xfce, "/p/w.bmp", false, false, "/desktop-icons/style\n").empty());
}

// Answers from a table, recording every call.
struct TFakeRunner : TProgramRunner {
  std::vector<TProgramCall> Calls;
  std::string ListOutput;
  std::string FailingKey;
  bool Run(const TProgramCall& Call, std::string* Output) override {
    // Recorded before the failure check, so a call that fails is counted too.
    Calls.push_back(Call);
    if (Output) *Output = ListOutput;
    // Whole arguments are compared, so failing "picture-uri" leaves "picture-uri-dark" alone.
    for (const std::string& A : Call.Arguments)
      if (!FailingKey.empty() && A == FailingKey) return false;
    return true;
  }
};

// Sets the desktop variable for one scope and puts the earlier value back at its end. Old is
// initialised before the constructor body runs, so it holds the value from before the change.
struct TDesktopEnv {
  QByteArray Old = qgetenv("XDG_CURRENT_DESKTOP");
  explicit TDesktopEnv(const char* Desktop) { qputenv("XDG_CURRENT_DESKTOP", Desktop); }
  ~TDesktopEnv() {
    // A null array means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (Old.isNull())
      qunsetenv("XDG_CURRENT_DESKTOP");
    else
      qputenv("XDG_CURRENT_DESKTOP", Old);
  }
};

TEST(DesktopWallpaper, WritingRunsTheCallsAndReportsTheirFailure) {
  TFakeRunner Fake;
  // WriteWallpaperSettings takes no runner, so the fake is installed for this scope. Fake is
  // declared first and so outlives Scope, which was given its address.
  TScopedProgramRunner Scope(&Fake);
  {
    TDesktopEnv Env("sway");
    EXPECT_FALSE(WriteWallpaperSettings("/p/w.bmp", false, false));
    EXPECT_TRUE(Fake.Calls.empty());
  }
  {
    TDesktopEnv Env("XFCE");
    Fake.ListOutput = "/backdrop/screen0/monitor0/workspace0/last-image\n";
    EXPECT_TRUE(WriteWallpaperSettings("/p/w.bmp", false, false));
    // The list, the property cleared, then the picture and its style.
    ASSERT_EQ(Fake.Calls.size(), 4u);
    EXPECT_EQ(Fake.Calls[0], (TProgramCall{"xfconf-query", {"-c", "xfce4-desktop", "-l"}}));
    EXPECT_EQ(Fake.Calls[1].Arguments.back(), "");
    EXPECT_EQ(Fake.Calls[2].Arguments.back(), "/p/w.bmp");
    Fake.Calls.clear();
    // With no backdrop listed only the listing call runs, and the write reports failure because
    // nothing was set.
    Fake.ListOutput = "";
    EXPECT_FALSE(WriteWallpaperSettings("/p/w.bmp", false, false));
    EXPECT_EQ(Fake.Calls.size(), 1u);
  }
  TDesktopEnv Env("GNOME");
  // An older GNOME without the dark key still takes the picture.
  Fake.FailingKey = "picture-uri-dark";
  EXPECT_TRUE(WriteWallpaperSettings("/p/w.bmp", false, false));
  Fake.FailingKey = "picture-uri";
  EXPECT_FALSE(WriteWallpaperSettings("/p/w.bmp", false, false));
}

// The real gsettings with its key-file back end in a private folder.
TEST(DesktopWallpaper, GsettingsKeepsTheFileAndPlacement) {
  if (QStandardPaths::findExecutable("gsettings").isEmpty()) GTEST_SKIP() << "gsettings is not installed";
  QProcess Check;
  Check.start("gsettings", {"list-keys", "org.gnome.desktop.background"});
  if (!Check.waitForFinished(10000) || Check.exitCode() != 0) GTEST_SKIP() << "the GNOME background schema is missing";
  QTemporaryDir Config;
  // Both values are kept before being overwritten, as the settings must go to the private folder
  // and the rest of the process must get its environment back.
  const QByteArray OldBackend = qgetenv("GSETTINGS_BACKEND"), OldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("GSETTINGS_BACKEND", "keyfile");
  qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
  TDesktopEnv Env("GNOME");
  const std::string File = Config.path().toStdString() + "/it's here.bmp";
  EXPECT_TRUE(WriteWallpaperSettings(File, true, false));
  // Reads back through a separate process, which inherits the two variables and so looks at the
  // private key file. Trimming drops the line end of the printed value.
  auto Get = [](const char* Key) {
    QProcess P;
    P.start("gsettings", {"get", "org.gnome.desktop.background", Key});
    P.waitForFinished(10000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed().toStdString();
  };
  const std::string Uri = "file://" + Config.path().toStdString() + "/it's%20here.bmp";
  // gsettings prints a string in single quotes, but in double quotes when it holds an apostrophe,
  // as this one does.
  EXPECT_EQ(Get("picture-uri"), "\"" + Uri + "\"");
  EXPECT_EQ(Get("picture-options"), "'wallpaper'");
  qputenv("GSETTINGS_BACKEND", OldBackend);
  // qputenv with a null array leaves the variable set but empty, so one that was unset before has
  // to be removed.
  if (OldBackend.isNull()) qunsetenv("GSETTINGS_BACKEND");
  if (OldConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", OldConfig);
}

}  // namespace
