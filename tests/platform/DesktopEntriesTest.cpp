// The user's mimeapps.list changed line by line, and the desktop-entry
// writers shared with the shell extension.
#include "platform/DesktopEntries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(MimeAppsList, ReadingAndWritingBackKeepsEveryByte) {
  // The cases include an empty text, mixed line endings, a last line without an ending, and lines
  // that are neither group nor key, with bytes that are not valid UTF-8.
  const std::string Cases[] = {
      "",
      "[Default Applications]\ntext/plain=gedit.desktop;\n",
      "# mine\r\n[Added Associations]\r\nimage/png=a.desktop;b.desktop;\r\n\r\n[Default Applications]\r\nx=y",
      "garbage without groups\n=\n[unclosed\n\xff\xfe\n",
  };
  for (const std::string& Bytes : Cases) EXPECT_EQ(TMimeAppsList(Bytes).Bytes(), Bytes);
}

TEST(MimeAppsList, ValuesOfAKeyInItsGroupOnly) {
  const TMimeAppsList L(
      "[Added Associations]\napplication/x-a=other.desktop;\n"
      "[Default Applications]\n# application/x-a=commented.desktop;\n  application/x-a = first.desktop ; second.desktop;\n"
      "application/x-a=repeated.desktop\n");
  // The commented line is passed over, blanks around the key and the values are dropped, and the
  // first line with the key wins: repeated.desktop does not appear.
  EXPECT_EQ(L.Values(DefaultApplicationsGroup, "application/x-a"),
            (std::vector<std::string>{"first.desktop", "second.desktop"}));
  EXPECT_EQ(L.Values(AddedAssociationsGroup, "application/x-a"), std::vector<std::string>{"other.desktop"});
  // An unknown key and an unknown group both give an empty list rather than an error.
  EXPECT_TRUE(L.Values(DefaultApplicationsGroup, "application/x-b").empty());
  EXPECT_TRUE(L.Values("Removed Associations", "application/x-a").empty());
}

TEST(MimeAppsList, SettingAValueChangesOnlyItsLine) {
  const std::string G = DefaultApplicationsGroup;
  struct {
    const char* Why;
    std::string Before, After;
  } Cases[] = {
      {"an existing line, blanks and ending kept elsewhere",
       "# c\n[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-q = gimp.desktop\n[Added Associations]\n"
       "application/x-q=gimp.desktop;\n",
       "# c\n[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-q=q.desktop;\n[Added Associations]\n"
       "application/x-q=gimp.desktop;\n"},
      {"a new key after the group's last line, before its blank line",
       "[Default Applications]\r\ntext/plain=gedit.desktop;\r\n\r\n[Other]\r\nk=v\r\n",
       "[Default Applications]\r\ntext/plain=gedit.desktop;\r\napplication/x-q=q.desktop;\r\n\r\n[Other]\r\nk=v\r\n"},
      {"a missing group at the end, after a last line without its ending",
       "[Added Associations]\nimage/png=a.desktop;",
       "[Added Associations]\nimage/png=a.desktop;\n\n[Default Applications]\napplication/x-q=q.desktop;\n"},
      {"an empty file", "", "[Default Applications]\napplication/x-q=q.desktop;\n"},
      {"a repeated key: the first line changes, the others go",
       "[Default Applications]\napplication/x-q=a.desktop\nx=y\napplication/x-q=b.desktop\n",
       "[Default Applications]\napplication/x-q=q.desktop;\nx=y\n"},
  };
  // The changed line is written anew as key=value; without the blanks it had, while other lines
  // keep their bytes. An added line takes over the file's \r\n where it uses that, and an empty
  // file gets \n.
  for (const auto& C : Cases) {
    TMimeAppsList L(C.Before);
    L.SetValue(G, "application/x-q", "q.desktop");
    EXPECT_EQ(L.Bytes(), C.After) << C.Why;
    EXPECT_EQ(L.Values(G, "application/x-q"), std::vector<std::string>{"q.desktop"}) << C.Why;
  }
}

TEST(DesktopEntries, ExecArgumentsQuoteAndEscapeWhatTheRulesReserve) {
  EXPECT_EQ(DesktopExecArgument("/usr/bin/quadrivelle"), "/usr/bin/quadrivelle");
  // The blank is what calls for quotes; the accented letter passes unchanged.
  EXPECT_EQ(DesktopExecArgument("/opt/mes outils/Quadrivellé"), "\"/opt/mes outils/Quadrivellé\"");
  // A quoted backslash doubles once for the quoting and again for the string value.
  EXPECT_EQ(DesktopExecArgument("/a b/c\\d"), "\"/a b/c\\\\\\\\d\"");
  // A percent sign introduces a field code in an Exec line, so a literal one is doubled; it does
  // not need quotes.
  EXPECT_EQ(DesktopExecArgument("/x/100%"), "/x/100%%");
  // The dollar sign gets a backslash from the quoting, and the string value doubles that
  // backslash, so two stand before it in the file.
  EXPECT_EQ(DesktopExecArgument("/x/$HOME"), "\"/x/\\\\$HOME\"");
}

TEST(DesktopEntries, AFileThatHoldsTheContentAlreadyIsNotTouched) {
  // The process id keeps test runs that happen at the same time out of each other's folder.
  const fs::path Dir = fs::temp_directory_path() / ("qd-entries-" + std::to_string(getpid()));
  fs::remove_all(Dir);
  const std::string File = (Dir / "sub" / "f.txt").string();
  // The folder was just removed, so this call also has to create it along with sub.
  ASSERT_TRUE(WriteFileIfChanged(File, "one"));
  const auto Time = fs::last_write_time(File);
  // Setting the time back an hour makes a rewrite visible even where file times are coarse; two
  // writes in quick succession could otherwise carry the same time.
  fs::last_write_time(File, Time - std::chrono::hours(1));
  const auto Older = fs::last_write_time(File);
  ASSERT_TRUE(WriteFileIfChanged(File, "one"));
  EXPECT_EQ(fs::last_write_time(File), Older);
  ASSERT_TRUE(WriteFileIfChanged(File, "two"));
  EXPECT_NE(fs::last_write_time(File), Older);
  std::ifstream In(File);
  std::string Text;
  In >> Text;
  EXPECT_EQ(Text, "two");
  // Beneath a file no folder can be made: false, nothing left.
  EXPECT_FALSE(WriteFileAtomically(File + "/below", "x"));
  // The one entry is f.txt itself, so neither the successful writes nor the failed one left a
  // temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "sub"), fs::directory_iterator()), 1);
  fs::remove_all(Dir);
}
