// The native file types handed to the program in a private XDG home, and
// what the desktop's own tools then say of them.
#include "platform/FileAssociations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/DesktopEntries.h"
#include "platform/DesktopThumbnailer.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as empty text, so a comparison with "" cannot tell the two apart.
std::string Read(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because an output stream does not. The temporary stream is
// closed at the end of its statement, so the whole text is on disk when the next step looks at the
// file.
void Write(const std::string& Path, const std::string& Text) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

// Every place in P lies below the temporary Root, which keeps registration away from the real home
// of whoever runs the tests.
struct FileAssociationsTest : ::testing::Test {
  QTemporaryDir Root;
  TAssociationPlaces P;
  std::string Program;
  void SetUp() override {
    const std::string R = Root.path().toStdString();
    P.DataHome = R + "/data";
    P.ConfigHome = R + "/config";
    P.ConfigDirs = {R + "/etc-xdg"};
    P.DataDirs = {R + "/usr-share"};
    P.SettingsFile = R + "/q.ini";
    // The blank and the accented letter are deliberate: they put the quoting of the Exec line and
    // the UTF-8 of the path to the test.
    Program = R + "/mes programmes/Quadrivellé";
    Write(Program, "#!/bin/sh\n");
    fs::permissions(Program, fs::perms::owner_all);
    P.ProgramPath = Program;
  }
  std::string MimeApps() const { return P.ConfigHome + "/mimeapps.list"; }
  std::string Setting(const std::string& Key) const {
    return TIniFile(P.SettingsFile).ReadString(AssociationsSection, Key, "");
  }
  // Every file under the two homes with its last write time.
  std::map<std::string, fs::file_time_type> Times() const {
    // Two of these maps are equal only if no file was added, removed or rewritten between them,
    // which is how the tests show that a start wrote nothing.
    std::map<std::string, fs::file_time_type> T;
    for (const std::string& Home : {P.DataHome, P.ConfigHome}) {
      // A home that does not exist yet sets the error code and ends the loop at once, where the
      // overload without it would throw.
      std::error_code Ec;
      for (auto It = fs::recursive_directory_iterator(Home, Ec); !Ec && It != fs::recursive_directory_iterator();
           It.increment(Ec))
        if (It->is_regular_file()) T[It->path().string()] = It->last_write_time();
    }
    if (fs::exists(P.SettingsFile)) T[P.SettingsFile] = fs::last_write_time(P.SettingsFile);
    return T;
  }
  QProcessEnvironment Environment() const {
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.insert("XDG_DATA_HOME", QString::fromStdString(P.DataHome));
    E.insert("XDG_CONFIG_HOME", QString::fromStdString(P.ConfigHome));
    E.insert("XDG_CONFIG_DIRS", QString::fromStdString(P.ConfigDirs[0]));
    // The system's shared folder stays in the list behind the private one, since the desktop tools
    // find the standard MIME data there.
    E.insert("XDG_DATA_DIRS", QString::fromStdString(P.DataDirs[0]) + ":/usr/share");
    return E;
  }
  // The tool's output; the test fails when it is not installed.
  QString Run(const QString& Tool, const QStringList& Args, QProcessEnvironment E = {}) const {
    if (QStandardPaths::findExecutable(Tool).isEmpty()) {
      ADD_FAILURE() << Tool.toStdString() << " is missing: scripts/install-deps installs it";
      return {};
    }
    QProcess Proc;
    // An empty environment stands for the fixture's own, so callers pass one only to add variables
    // to it.
    Proc.setProcessEnvironment(E.isEmpty() ? Environment() : E);
    Proc.start(Tool, Args);
    EXPECT_TRUE(Proc.waitForFinished(30000)) << Tool.toStdString();
    // Both streams are joined, so expecting an empty result also demands that the tool printed no
    // warning.
    return QString::fromUtf8(Proc.readAllStandardOutput() + Proc.readAllStandardError());
  }
};

}  // namespace

TEST_F(FileAssociationsTest, TypesOfAnotherProgramAreTakenOverAndTheirOwnersKept) {
  // .qdi chosen by the user for another program, .qds by the system for a third.
  const std::string UserList =
      "# the user's own\n[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-quadrivelle-image=gimp.desktop;\n"
      "\n[Added Associations]\napplication/x-quadrivelle-image=gimp.desktop;\n";
  Write(MimeApps(), UserList);
  Write(P.ConfigDirs[0] + "/mimeapps.list", "[Default Applications]\napplication/x-quadrivelle-selection=eog.desktop\n");
  // The user's list answers for qdi and the system's for qds, which the user's list does not
  // mention. The extension may come with or without its dot and in either case, and one that is
  // not native has no owner here.
  EXPECT_EQ(GetExtensionOwner(P, "qdi"), "gimp.desktop");
  EXPECT_EQ(GetExtensionOwner(P, ".QDS"), "eog.desktop");
  EXPECT_EQ(GetExtensionOwner(P, "png"), "");
  EXPECT_FALSE(IsOwnExtension(P, "qdi"));

  // Not forced, yet everything is registered, because .qdi does not belong to the program at this
  // point.
  ASSERT_TRUE(RegisterFileTypes(P, false));
  for (const char* Ext : {"qdi", "qds", "qdv"}) {
    EXPECT_EQ(GetExtensionOwner(P, Ext), ProgramDesktopId) << Ext;
    EXPECT_TRUE(IsOwnExtension(P, Ext)) << Ext;
  }
  // The former owners go to the settings file under the dotted extension, whichever of the two
  // lists had named them.
  EXPECT_EQ(Setting(".qdi"), "gimp.desktop");
  EXPECT_EQ(Setting(".qds"), "eog.desktop");
  EXPECT_EQ(Setting(".qdv"), "");  // had no owner
  // Only the three lines changed; the others byte for byte.
  EXPECT_EQ(Read(MimeApps()),
            "# the user's own\n[Default Applications]\ntext/plain=gedit.desktop;\n"
            "application/x-quadrivelle-image=quadrivelle.desktop;\n"
            "application/x-quadrivelle-selection=quadrivelle.desktop;\n"
            "application/x-quadrivelle-path=quadrivelle.desktop;\n"
            "\n[Added Associations]\napplication/x-quadrivelle-image=gimp.desktop;\n");
  const std::string Desktop = Read(P.DataHome + "/applications/" + ProgramDesktopId);
  // The path is quoted because it holds a blank, which would otherwise split it into two
  // arguments; %F stands for the list of files to open.
  EXPECT_NE(Desktop.find("Exec=\"" + Program + "\" %F\n"), std::string::npos) << Desktop;
  EXPECT_NE(Desktop.find("MimeType=application/x-quadrivelle-image;application/x-quadrivelle-selection;"
                         "application/x-quadrivelle-path;\n"),
            std::string::npos);
  for (const char* Icon : {"mimetypes/application-x-quadrivelle-image.svg",
                           "mimetypes/application-x-quadrivelle-selection.svg",
                           "mimetypes/application-x-quadrivelle-path.svg", "apps/quadrivelle.svg"})
    EXPECT_TRUE(fs::exists(P.DataHome + "/icons/hicolor/scalable/" + Icon)) << Icon;
  EXPECT_EQ(Read(P.DataHome + "/mime/packages/" + NativeMimePackageName), NativeMimePackage());

  // From outside: the desktop's tools name the program for each type and
  // the desktop file passes the validator, blank and accent in the path.
  for (const char* Type : NativeMimeTypes) {
    const QString Gio = Run("gio", {"mime", Type});
    // gio words its sentence in the user's language, so a mention of the desktop file's name is
    // enough.
    EXPECT_TRUE(Gio.contains(QString("Default application for “%1”: quadrivelle.desktop").arg(Type)) ||
                Gio.contains("quadrivelle.desktop"))
        << Gio.toStdString();
  }
  EXPECT_EQ(
      Run("desktop-file-validate", {QString::fromStdString(P.DataHome + "/applications/quadrivelle.desktop")})
          .toStdString(),
      "");
  const std::string Sample = Root.path().toStdString() + "/photo.qdi";
  Write(Sample, "Quadrivelle Image\x1a");
  QProcessEnvironment Gnome = Environment();
  // xdg-mime chooses its way of asking by the desktop's name, so one is fixed here and the result
  // does not hang on the session the tests run in.
  Gnome.insert("XDG_CURRENT_DESKTOP", "GNOME");
  EXPECT_EQ(Run("xdg-mime", {"query", "filetype", QString::fromStdString(Sample)}, Gnome).trimmed().toStdString(),
            "application/x-quadrivelle-image");
  // Qt reads the MIME folders once per process: asked in a fresh one.
  QProcess Probe;
  QProcessEnvironment E = Environment();
  E.insert("QD_MIME_PROBE_FILE", QString::fromStdString(Sample));
  Probe.setProcessEnvironment(E);
  // The test program starts itself with a filter for the single probe. The DISABLED_ prefix keeps
  // the probe out of normal runs, so the extra flag is needed to let it run here.
  Probe.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=FileAssociationsProbe.DISABLED_QtsTypeOfAFile"});
  ASSERT_TRUE(Probe.waitForFinished(30000));
  EXPECT_TRUE(QString::fromUtf8(Probe.readAllStandardOutput()).contains("type: application/x-quadrivelle-image"));
}

// Run only by the test above, in its own process.
TEST(FileAssociationsProbe, DISABLED_QtsTypeOfAFile) {
  const QByteArray File = qgetenv("QD_MIME_PROBE_FILE");
  // Stops the probe when it is run by hand with all disabled tests and no file has been named.
  ASSERT_FALSE(File.isEmpty());
  std::printf("type: %s\n", QMimeDatabase().mimeTypeForFile(QString::fromUtf8(File)).name().toUtf8().constData());
}

TEST_F(FileAssociationsTest, ASecondStartWritesNothing) {
  ASSERT_TRUE(RegisterFileTypes(P, false));
  // Older times, so that a rewrite would show.
  for (auto& [File, Time] : Times()) fs::last_write_time(File, Time - std::chrono::hours(2));
  // Taken after the times were moved back two hours, so even a rewrite within the same clock tick
  // differs from it.
  const auto Before = Times();
  ASSERT_TRUE(RegisterFileTypes(P, false));
  EXPECT_EQ(Times(), Before);
  // .qds given back to another program: still nothing while .qdi is ours.
  TMimeAppsList L(Read(MimeApps()));
  L.SetValue(DefaultApplicationsGroup, "application/x-quadrivelle-selection", "eog.desktop");
  Write(MimeApps(), L.Bytes());
  // The edit just above was the test's own. Putting the old time back leaves only writes by
  // RegisterFileTypes to show up in the comparison.
  fs::last_write_time(MimeApps(), Before.at(MimeApps()));
  ASSERT_TRUE(RegisterFileTypes(P, false));
  EXPECT_EQ(Times(), Before);
  EXPECT_EQ(GetExtensionOwner(P, "qds"), "eog.desktop");
  // Forced, it is taken back and its owner kept.
  ASSERT_TRUE(RegisterFileTypes(P, true));
  EXPECT_EQ(GetExtensionOwner(P, "qds"), ProgramDesktopId);
  // The first registration found no owner for .qds; the forced one records the program it takes
  // the type from.
  EXPECT_EQ(Setting(".qds"), "eog.desktop");
}

TEST_F(FileAssociationsTest, AnUnwritableDataHomeChangesNothing) {
  // Root writes through any permission: a data home beneath a file is one
  // nobody can write.
  Write(Root.path().toStdString() + "/blocked", "");
  // Creating any folder below a regular file fails, for root as well.
  P.DataHome = Root.path().toStdString() + "/blocked/share";
  const std::string UserList = "[Default Applications]\napplication/x-quadrivelle-image=gimp.desktop;\n";
  Write(MimeApps(), UserList);
  // The failure has to come before the list of defaults and the settings are touched. Otherwise
  // .qdi would be assigned to a desktop file that was never written, and its former owner would be
  // lost to the user.
  EXPECT_FALSE(RegisterFileTypes(P, false));
  EXPECT_EQ(Read(MimeApps()), UserList);
  EXPECT_FALSE(fs::exists(P.SettingsFile));
}

TEST(FileAssociationRows, TheTableAndTheOwnNames) {
  EXPECT_STREQ(AssociationTable[0].ProgId, "Quadrivelle.Qdi");
  EXPECT_STREQ(AssociationTable[2].Extensions, "qdv");
  EXPECT_STREQ(AssociationTable[1].IconIndex, "2");
  // Names are compared without case, and the desktop file's name counts as the program's own too,
  // but the bare word without its suffix does not.
  EXPECT_TRUE(IsOwnProgId("QUADRIVELLE.Qds"));
  EXPECT_TRUE(IsOwnProgId(ProgramDesktopId));
  EXPECT_FALSE(IsOwnProgId("quadrivelle"));
  EXPECT_EQ(NativeMimeTypeOf(".QDV"), "application/x-quadrivelle-path");
  EXPECT_EQ(NativeMimeTypeOf("jpg"), "");
  // With places left at their defaults registration reports failure, and forcing it does not
  // change that.
  TAssociationPlaces None;
  EXPECT_FALSE(RegisterFileType(None, 3));
  EXPECT_FALSE(RegisterFileTypes(None, true));
}
