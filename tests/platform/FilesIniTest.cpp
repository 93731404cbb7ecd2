/*
 * Runs the INI reader and writer and the file helpers against real files made under the temporary
 * folder. The INI tests write raw bytes and go through TIniFile; the round trip then compares the
 * bytes on disk, so line ends, comments and quotes count too. The file tests cover mask matching,
 * folder listing, canonical names, copying, path pieces and the macro that stands for the
 * program's folder. They need a file system that keeps pic.png and PIC.png apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

namespace {
std::string ReadAll(const std::string& p) {
  auto b = LoadFileBytes(p);
  return std::string(b.begin(), b.end());
}
}  // namespace

TEST(IniFile, RoundTripCaseBlindKeepsNeighbours) {
  const std::string path = TempFilePath("round.ini");
  const std::string text = "; comment\r\n[Params]\r\nZoom=3\r\nName=\"quoted\"\r\n\r\n[Files]\r\nLast=a.png\r\n";
  SaveFileBytes(path, text.data(), text.size());
  {
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("params", "ZOOM", 0), 3);
    EXPECT_EQ(ini.ReadString("PARAMS", "name", ""), "quoted");
    EXPECT_EQ(ini.ReadString("Missing", "x", "def"), "def");
    EXPECT_EQ(ini.ReadString("Params", "missing", "def"), "def");
    ini.WriteInteger("PARAMS", "zoom", 4);
    ini.WriteString("Params", "New", "v");
    ini.WriteBool("Tools", "On", true);
  }
  // A changed key takes the caller's spelling but keeps its place, so Zoom=3 becomes zoom=4. New
  // goes before the blank line that ends its section, and the unknown section Tools is added at
  // the end after a blank line. The line of Name keeps its quotes, though ReadString strips them.
  EXPECT_EQ(ReadAll(path),
            "; comment\r\n[Params]\r\nzoom=4\r\nName=\"quoted\"\r\nNew=v\r\n\r\n[Files]\r\nLast=a.png\r\n\r\n[Tools]\r\nOn=1\r\n");
  TIniFile again(path);
  EXPECT_TRUE(again.ReadBool("tools", "on", false));
  EXPECT_EQ(again.ReadSection("Params"), (std::vector<std::string>{"zoom", "Name", "New"}));
  again.EraseSection("Files");
  // The object named again is still alive here, so the erase must have reached the file already
  // for a second TIniFile to see it.
  EXPECT_FALSE(TIniFile(path).SectionExists("Files"));
}

TEST(IniFile, ReadsLfAndCp1252) {
  const std::string path = TempFilePath("lf.ini");
  SaveFileBytes(path, "[A]\nk=caf\xE9\n", 11);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("a", "K", ""), "caf\xC3\xA9");
}

TEST(Files, WildcardMasks) {
  // Unlike the masks of FindFiles, "*.*" here also matches a name without an extension. Case is
  // ignored beyond ASCII too: É and é match.
  const struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"a.qdl", "*.QDL", true},   {"A.QDL", "*.qdl", true},   {"a.qdlx", "*.qdl", false},
               {"abc", "a?c", true},        {"x.png", "*.jpg;*.png", true}, {"noext", "*.*", true},
               {"\xC3\x89t\xC3\xA9.tqx", "\xC3\xA9*.TQX", true}, {"b.tqx", "a*", false}};
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, ListFolderDoesNotFollowFolderLinks) {
  const std::string dir = TempFilePath("walk");
  ForceDirectories(dir + "/sub");
  SaveFileBytes(dir + "/B.QDL", "x", 1);
  SaveFileBytes(dir + "/a.qdl", "x", 1);
  SaveFileBytes(dir + "/c.txt", "x", 1);
  ASSERT_EQ(symlink((dir + "/sub").c_str(), (dir + "/link").c_str()), 0);
  const auto files = ListFolder(dir, "*.qdl");
  ASSERT_EQ(files.size(), 2u);
  // Order ignores case: by bytes, B (0x42) would come before a (0x61).
  EXPECT_EQ(files[0].Name, "a.qdl");
  EXPECT_EQ(files[1].Name, "B.QDL");
  // The link to sub would match "*" as well, but only the real folder is listed.
  const auto dirs = ListFolder(dir, "*", lfDirectories);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Name, "sub");
}

TEST(Files, CanonicalNamesAndCopiesThatNeverOverwrite) {
  const std::string dir = TempFilePath("canon");
  ForceDirectories(dir + "/sub");
  SaveFileBytes(dir + "/pic.png", "abc", 3);
  SaveFileBytes(dir + "/PIC.png", "xyz", 3);
  ASSERT_EQ(symlink((dir + "/pic.png").c_str(), (dir + "/alias.png").c_str()), 0);
  const std::string real = CanonicalFileName(dir + "/pic.png");
  struct Case {
    std::string path;
    bool same;
  } cases[] = {{dir + "/sub/../pic.png", true}, {dir + "/./pic.png", true}, {dir + "/alias.png", true},
               {dir + "/PIC.png", false}};
  for (const Case& c : cases) EXPECT_EQ(CanonicalFileName(c.path) == real, c.same) << c.path;
  // A missing file keeps its absolute, normalised spelling.
  EXPECT_EQ(CanonicalFileName(dir + "/sub/../gone.png"), dir + "/gone.png");

  EXPECT_TRUE(CopyFileNoOverwrite(dir + "/pic.png", dir + "/sub/pic.png"));
  std::ifstream copied(dir + "/sub/pic.png");
  std::string text;
  copied >> text;
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(CopyFileNoOverwrite(dir + "/PIC.png", dir + "/sub/pic.png"));  // there already
  EXPECT_FALSE(CopyFileNoOverwrite(dir + "/missing.png", dir + "/sub/m.png"));
  std::ifstream again(dir + "/sub/pic.png");
  // Had the refused copy of PIC.png replaced the file, this would read xyz.
  again >> text;
  EXPECT_EQ(text, "abc");
}

TEST(Files, PathPieces) {
  // The dot belongs to the folder a.b, so c has no extension.
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/c.PNG"), ".PNG");
  EXPECT_EQ(ChangeFileExt("/a/c.png", ".qdi"), "/a/c.qdi");
  EXPECT_EQ(ExtractFileName("/a/c.png"), "c.png");
  EXPECT_EQ(ExtractFilePath("/a/c.png"), "/a/");
  const std::string p = TempFilePath("age.txt");
  SaveFileBytes(p, "abc", 3);
  EXPECT_EQ(FileSize64(p), 3);
  EXPECT_TRUE(SetFileAge(p, 1000000000));
  EXPECT_EQ(FileAge(p), 1000000000);
  EXPECT_EQ(FileSize64(p + "x"), -1);
}

TEST(Files, FolderMacro) {
  const std::string Folder = ExcludeTrailingPathDelimiter(ProgramFolder());
  ASSERT_FALSE(Folder.empty());
  struct TCase {
    std::string Path, Stored;
  } Cases[] = {
      {Folder + "/Patterns/bois.bmp", "%qdsdir%/Patterns/bois.bmp"},
      // Only the first occurrence; case matters; other folders stay.
      {Folder + "/x" + Folder, "%qdsdir%/x" + Folder},
      {"/elsewhere/bois.bmp", "/elsewhere/bois.bmp"},
      {"", ""},
  };
  // Each row is checked both ways, so a path survives being stored and loaded again.
  for (const TCase& C : Cases) {
    EXPECT_EQ(PathToFolderMacro(C.Path), C.Stored) << C.Path;
    EXPECT_EQ(FolderMacroToPath(C.Stored), C.Path) << C.Stored;
  }
  std::string Upper = Folder;
  for (char& c : Upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // A folder without lower-case letters would come out of the loop unchanged and still match,
  // hence the condition.
  if (Upper != Folder) EXPECT_EQ(PathToFolderMacro(Upper + "/a"), Upper + "/a");
  EXPECT_EQ(FolderMacroToPath("%qdsdir%\\Patterns\\%qdsdir%"), Folder + "\\Patterns\\%qdsdir%");
  EXPECT_EQ(FolderMacroToPath("%QDSDIR%/a"), "%QDSDIR%/a");
}
