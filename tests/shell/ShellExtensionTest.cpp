// The shell extension: its library's registration entries in a temporary XDG
// data folder, the start-up registration and the Tools menu command on a real
// main window, and the thumbnailer program read back by ImageMagick.
#include "shell/ShellExtension.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "FileText.h"
#include "StartFolders.h"
#include "document/MyImageLayered.h"
#include "platform/DesktopThumbnailer.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/MyMsgDlg.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// The build passes this folder in as a macro. It holds the library and the thumbnailer program
// that the tests copy or run.
const QString BuiltFolder = QStringLiteral(QD_SHELLEXT_DIR);

bool CopyBuilt(const QString& name, const QString& folder) {
  const QString target = folder + "/" + name;
  // QFile::copy does not overwrite, so an older copy goes first. The result is not looked at,
  // because usually there is nothing to remove.
  QFile::remove(target);
  // The permissions of the built file are carried over, since the thumbnailer must stay executable
  // in its new place.
  return QFile::copy(BuiltFolder + "/" + name, target) &&
         QFile::setPermissions(target, QFile::permissions(BuiltFolder + "/" + name));
}

// Each test gets its own folders from TStartFolders, with an empty plug-in folder under Root. The
// registration entries are looked for under Data. Tests that need the library call Install
// themselves, so that the others can start without it.
struct ShellExtensionTest : ::testing::Test, TStartFolders {
  QString plugins;

  void SetUp() override {
    QDir(Root.path()).mkpath("prog/Plugins");
    plugins = Root.path() + "/prog/Plugins";
  }
  // Passing false copies the library alone, a state in which registering must fail. An ASSERT in
  // here ends this function but not the test that called it.
  void Install(bool thumbnailer = true) {
    ASSERT_TRUE(CopyBuilt(ShellExtensionLibraryName, plugins));
    if (thumbnailer) {
      ASSERT_TRUE(CopyBuilt(ThumbnailerProgramName, plugins));
    }
  }
  std::string Entry() const { return Std(Data) + "/thumbnailers/" + ThumbnailerEntryName; }
  std::string Package() const { return Std(Data) + "/mime/packages/" + NativeMimePackageName; }
};

TEST_F(ShellExtensionTest, RegisteringWritesTheUserEntriesAndUnregisteringRemovesThem) {
  Install();
  // Present means that the library lies in the folder. It says nothing about registration, which
  // the next line expects to be off.
  EXPECT_TRUE(ShellExtensionPresent(Std(plugins)));
  EXPECT_FALSE(IsShellExtensionRegistered());
  // The second argument chooses between registering and unregistering, the third asks for a
  // message box on failure.
  ASSERT_TRUE(RegisterShellExtension(Std(plugins), true, false));
  EXPECT_TRUE(IsShellExtensionRegistered());
  // The text is kept to be compared with the one a second registration writes.
  const std::string entry = ReadAll(Entry());
  const std::string program = Std(plugins) + "/" + ThumbnailerProgramName;
  EXPECT_NE(entry.find("[Thumbnailer Entry]\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("TryExec=" + program + "\n"), std::string::npos) << entry;
  // The temporary folder's name may hold a blank (the test of quoting is below).
  const std::string exec = program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
  EXPECT_NE(entry.find("Exec=" + exec + " -s %s %i %o\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-quadrivelle-image;application/x-quadrivelle-selection;"
                       "application/x-quadrivelle-path;\n"),
            std::string::npos)
      << entry;
  const std::string package = ReadAll(Package());
  for (const char* glob : {"*.qdi", "*.qds", "*.qdv"}) EXPECT_NE(package.find(glob), std::string::npos) << glob;
  EXPECT_NE(package.find("value=\"Quadrivelle Image\""), std::string::npos);
  // The user's MIME cache knows the types.
  const QString tool = QStandardPaths::findExecutable("update-mime-database");
  // Checked before the cached XML file, so that a machine without the tool reports that rather
  // than a failed registration.
  ASSERT_FALSE(tool.isEmpty()) << "reference tool update-mime-database is missing: run scripts/install-deps";
  EXPECT_TRUE(FileExists(Std(Data) + "/mime/application/x-quadrivelle-image.xml"));
  // Registering again keeps one entry.
  ASSERT_TRUE(RegisterShellExtension(Std(plugins), true, false));
  // The same text again: nothing was appended or doubled.
  EXPECT_EQ(ReadAll(Entry()), entry);

  ASSERT_TRUE(RegisterShellExtension(Std(plugins), false, false));
  EXPECT_FALSE(IsShellExtensionRegistered());
  EXPECT_FALSE(FileExists(Entry()));
  EXPECT_FALSE(FileExists(Package()));
  // Removing the package is not enough. The MIME cache must be brought up to date as well, or the
  // type would still be known.
  EXPECT_FALSE(FileExists(Std(Data) + "/mime/application/x-quadrivelle-image.xml"));
  // Nothing left to remove is still a success.
  EXPECT_TRUE(RegisterShellExtension(Std(plugins), false, false));
}

TEST_F(ShellExtensionTest, AProgramPathWithBlanksIsQuotedInTheExecKey) {
  // The plug-in folder of the fixture may have no blank in its path, so this test makes a folder
  // that surely has one.
  const QString spaced = Root.path() + "/mes modules";
  QDir().mkpath(spaced);
  ASSERT_TRUE(CopyBuilt(ShellExtensionLibraryName, spaced));
  ASSERT_TRUE(CopyBuilt(ThumbnailerProgramName, spaced));
  ASSERT_TRUE(RegisterShellExtension(Std(spaced), true, false));
  const std::string entry = ReadAll(Entry());
  // The quotes go round the program path alone. The size, input and output fields stay outside
  // them as separate arguments.
  EXPECT_NE(entry.find("Exec=\"" + Std(spaced) + "/" + ThumbnailerProgramName + "\" -s %s %i %o\n"),
            std::string::npos)
      << entry;
}

TEST_F(ShellExtensionTest, FailuresLeaveNothingRegistered) {
  // Each case prepares the emptied plug-in folder in its own way. A folder of "-" stands for
  // calling with an empty path, since an empty string here already has another meaning.
  const struct {
    const char* name;
    std::function<void(ShellExtensionTest&)> prepare;
    std::string folder;  // empty: the plug-in folder
    bool showError;
    std::vector<std::string> messages;
  } cases[] = {
      {"no library, quiet", [](ShellExtensionTest&) {}, "", false, {}},
      {"no library, with message", [](ShellExtensionTest&) {}, "", true, {"Fichier de données invalide !"}},
      {"not a library", [](ShellExtensionTest& t) { WriteAll(Std(t.plugins) + "/QdiShellExt.so", "text"); }, "",
       true, {"Fichier de données invalide !"}},
      {"no plug-in folder", [](ShellExtensionTest&) {}, "-", true, {"Fichier de données invalide !"}},
      // The entry answers non-zero: no message.
      {"library without its thumbnailer", [](ShellExtensionTest& t) { t.Install(false); }, "", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the folder before each case keeps the library of one case from serving the next.
    QDir(plugins).removeRecursively();
    QDir().mkpath(plugins);
    c.prepare(*this);
    // Must exist before the call, as it collects the texts of the boxes that come up. A new one
    // for each case starts with an empty list.
    TBoxAnswer boxes;
    EXPECT_FALSE(RegisterShellExtension(c.folder == "-" ? "" : Std(plugins), true, c.showError));
    EXPECT_EQ(boxes.Texts, c.messages);
    EXPECT_FALSE(IsShellExtensionRegistered());
    // Neither of the two files may be left behind: the check above asks for the registration, this
    // one looks for the MIME package.
    EXPECT_FALSE(FileExists(Package()));
  }
}

// Each block is one run of the program: the main window is built at its start and destroyed at its
// end, which stores the settings. The blocks share the same folders and settings file, so their
// order matters. ExtensionShell tells a later start whether to register by itself: without the "1"
// it does, with it the user's last choice stands.
TEST_F(ShellExtensionTest, StartRegistersUntilExitStoredOneAndTheMenuTogglesIt) {
  Install();
  {
    // "ExtensionShell" absent: the start registers silently and ticks the item.
    TMainForm main(Env());
    QAction* item = main.MenuItem("MenuExtensionShell");
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(IsShellExtensionRegistered());
    // Removed through the menu before any exit wrote "1".
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(IsShellExtensionRegistered());
  }
  // The run ended unregistered, so its exit wrote no key at all.
  EXPECT_FALSE(TIniFile(Ini).ValueExists("Params", "ExtensionShell"));
  {
    // So the next start registers it again, and its exit stores "1".
    TMainForm main(Env());
    EXPECT_TRUE(main.MenuItem("MenuExtensionShell")->isChecked());
    EXPECT_TRUE(IsShellExtensionRegistered());
  }
  // The window must be gone before this is read, as the value is written when it closes.
  EXPECT_EQ(TIniFile(Ini).ReadString("Params", "ExtensionShell", ""), "1");
  {
    TMainForm main(Env());
    QAction* item = main.MenuItem("MenuExtensionShell");
    // The item was ticked by the earlier registration, so this click removes it.
    item->trigger();
    EXPECT_FALSE(item->isChecked());
  }
  // The key keeps its value, and now a removal lasts.
  EXPECT_EQ(TIniFile(Ini).ReadString("Params", "ExtensionShell", ""), "1");
  {
    // With "1" stored, the start leaves things alone and the tick shows the state it finds.
    TMainForm main(Env());
    EXPECT_FALSE(main.MenuItem("MenuExtensionShell")->isChecked());
    EXPECT_FALSE(IsShellExtensionRegistered());
    // The menu registers it again.
    main.MenuItem("MenuExtensionShell")->trigger();
    EXPECT_TRUE(main.MenuItem("MenuExtensionShell")->isChecked());
    EXPECT_TRUE(IsShellExtensionRegistered());
    // A library gone meanwhile: the message, and the tick stays.
    QFile::remove(plugins + "/" + ShellExtensionLibraryName);
    TBoxAnswer boxes;
    // The click asks for removal, which also goes through the library. As that fails, the
    // extension is still registered and the tick has to stay.
    main.MenuItem("MenuExtensionShell")->trigger();
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Fichier de données invalide !"});
    EXPECT_TRUE(main.MenuItem("MenuExtensionShell")->isChecked());
  }
}

// ---- The thumbnailer

// A picture red on its left half and blue on its right.
TBitmap RedBlue(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    // Three bytes a pixel in the order blue, green, red: offset 0 is blue and offset 2 is red.
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // For a width of 300, columns 0 to 149 are red and 150 to 299 blue.
      const bool red = x < w / 2;
      row[3 * x] = red ? 0 : 255;
      row[3 * x + 2] = red ? 255 : 0;
      row[3 * x + 1] = 0;
    }
  }
  return b;
}

void WriteI32(std::string& s, int32_t v) {
  // Lowest byte first: 99 gives the bytes 99, 0, 0, 0. The shift is done before the mask, and the
  // value is made unsigned so that a negative one is shifted bit by bit without its sign.
  for (int i = 0; i < 4; ++i) s += char(uint32_t(v) >> (8 * i) & 0xFF);
}

// A closed triangle of 100 x 60 pixels, without handles.
std::string TrianglePath() {
  std::string s = "Quadrivelle Path" + std::string(32, '\0');
  WriteI32(s, 0);
  WriteI32(s, 1);
  WriteI32(s, 3);
  // Three x, y pairs: (0, 0), (99, 0) and (50, 59). With both ends counted they span 100 x 60
  // pixels.
  for (int v : {0, 0, 99, 0, 50, 59}) WriteI32(s, v);
  return s;
}

struct TToolRun {
  // Stays -1 when the program did not start, did not finish in time or crashed, so it cannot pass
  // for an expected 0 or 1.
  int Exit = -1;
  QString Out;
};

TToolRun RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  TToolRun r;
  // False after 30 seconds and also when the program could not be started. In both cases the
  // caller gets the start values.
  if (!p.waitForFinished(30000)) return r;
  r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  // The line end printed by the tools is cut off, so callers can compare the text directly.
  r.Out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return r;
}

TEST_F(ShellExtensionTest, TheThumbnailerWritesAPngThatImageMagickReads) {
  const QString identify = QStandardPaths::findExecutable("identify");
  const QString convert = QStandardPaths::findExecutable("convert");
  ASSERT_FALSE(identify.isEmpty()) << "reference tool identify is missing: run scripts/install-deps";
  ASSERT_FALSE(convert.isEmpty()) << "reference tool convert is missing: run scripts/install-deps";
  const std::string dir = Std(Root.path()) + "/";
  {
    // The document lives only in this block. The tests below work from the saved file alone.
    TMyImageLayered doc;
    doc.NewFromBitmap(RedBlue(300, 200), nullptr, "fond");
    doc.SaveToFile(dir + "picture.qdi");
  }
  WriteAll(dir + "triangle.qdv", TrianglePath());
  // An ellipse of 100 x 50: its thumbnail fills the 200-pixel box.
  WriteAll(dir + "ellipse.QDS", "Quadrivelle Selection\r\nVectorial\r\n-2\r\n100\r\n50\r\n");
  const std::string whole = ReadAll(dir + "picture.qdi");
  // The first 300 bytes: the file begins correctly and then breaks off, unlike the noise, which is
  // wrong from its first byte.
  WriteAll(dir + "cut.qdi", whole.substr(0, 300));
  WriteAll(dir + "noise.qdi", std::string(400, 'x'));
  // The same valid bytes under a foreign extension, so a refusal can come only from the name.
  WriteAll(dir + "picture.png", whole);

  // The program is run straight from the build folder; nothing has to be registered for this test.
  const QString tool = BuiltFolder + "/" + ThumbnailerProgramName;
  // The size is the side of a square box that the thumbnail must fit in with its proportions kept.
  // For 150 x 100 in 128 the height is 128 * 100 / 150 = 85.3, so 85; for 100 x 60 in 64 it is
  // 38.4, so 38. A null geometry marks the inputs that must fail.
  const struct {
    const char* input;
    int size;
    int exit;
    const char* geometry;  // identify's "w h"
  } cases[] = {
      {"picture.qdi", 128, 0, "128 85"},  // the stored 150 x 100 thumbnail, shrunk
      {"picture.qdi", 256, 0, "150 100"},  // never enlarged
      {"triangle.qdv", 64, 0, "64 38"},
      {"ellipse.QDS", 256, 0, "200 100"},
      {"ellipse.QDS", 64, 0, "64 32"},
      {"triangle.qdv", 256, 0, "100 60"},
      {"cut.qdi", 128, 1, nullptr},
      {"noise.qdi", 128, 1, nullptr},
      {"picture.png", 128, 1, nullptr},  // not a native file
      {"missing.qdi", 128, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.size));
    const QString out = Root.path() + "/out.png";
    // The output of the case before is removed, so a file found afterwards was written by this
    // run.
    QFile::remove(out);
    const TToolRun r = RunTool(tool, {"-s", QString::number(c.size), Root.path() + "/" + c.input, out});
    EXPECT_EQ(r.Exit, c.exit);
    if (!c.geometry) {
      // A failed run must not leave a partial or empty picture behind.
      EXPECT_FALSE(QFile::exists(out));
      continue;
    }
    const TToolRun id = RunTool(identify, {"-format", "%m %w %h", out});
    ASSERT_EQ(id.Exit, 0);
    EXPECT_EQ(Std(id.Out), std::string("PNG ") + c.geometry);
  }
  // The colours survive: red at the left, blue at the right.
  const QString out = Root.path() + "/out.png";
  ASSERT_EQ(RunTool(tool, {"-s", "128", Root.path() + "/picture.qdi", out}).Exit, 0);
  // The thumbnail is 128 x 85 with the colours meeting near x = 64. Columns 10 and 117 lie far
  // from that edge, where shrinking does not mix red and blue.
  const struct {
    int x, y;
    int r, g, b;
  } probes[] = {{10, 40, 255, 0, 0}, {117, 40, 0, 0, 255}};
  for (const auto& p : probes) {
    // ImageMagick gives each channel as a fraction from 0 to 1, scaled here to 0 to 255. Each arg
    // call fills every place of its marker, so x and y go into all three expressions.
    const TToolRun px = RunTool(convert, {out, "-format", QString("%[fx:int(255*p{%1,%2}.r)] %[fx:int(255*p{%1,%2}.g)] "
                                                            "%[fx:int(255*p{%1,%2}.b)]")
                                                        .arg(p.x)
                                                        .arg(p.y),
                                      "info:"});
    ASSERT_EQ(px.Exit, 0);
    const QStringList v = px.Out.split(' ');
    // Checked before the indexing below, which needs three values. The raw output is shown if it
    // has another form.
    ASSERT_EQ(v.size(), 3) << Std(px.Out);
    // A difference of 2 is allowed for rounding on the way through the thumbnail.
    EXPECT_NEAR(v[0].toInt(), p.r, 2) << p.x;
    EXPECT_NEAR(v[1].toInt(), p.g, 2) << p.x;
    EXPECT_NEAR(v[2].toInt(), p.b, 2) << p.x;
  }
  // Without its arguments it says how to call it.
  EXPECT_EQ(RunTool(tool, {}).Exit, 1);
}

}  // namespace
