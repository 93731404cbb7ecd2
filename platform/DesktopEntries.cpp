/*
 * Builds and edits the freedesktop files that tie file types to programs, and runs the tools that
 * refresh caches. The MIME package and Exec arguments are returned as text, and a mimeapps.list is
 * edited in memory as bytes. Nothing reaches the disk until a caller hands the text to a write
 * function, which replaces the target by a rename. To change a list, load its bytes, call SetValue
 * and write Bytes() back. The write and run functions report failure by returning false.
 */
#include "platform/DesktopEntries.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/DesktopThumbnailer.h"

// POSIX leaves this declaration to the program; it hands our environment to the spawned tool.
extern char** environ;

namespace fs = std::filesystem;

std::string NativeMimePackage() {
  struct TKind {
    const char* Comment;
    const char* Magic;
  };
  // The order must match NativeMimeTypes and NativeExtensions, which are read with the same index.
  // The texts go into the XML unescaped, so they must not hold markup characters or quotes.
  static constexpr TKind Kinds[3] = {{"Image Quadrivelle", "Quadrivelle Image"},
                                     {"Sélection Quadrivelle", "Quadrivelle Selection"},
                                     {"Tracé Quadrivelle", "Quadrivelle Path"}};
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (int i = 0; i < 3; ++i) {
    x += std::string("  <mime-type type=\"") + NativeMimeTypes[i] + "\">\n";
    x += std::string("    <comment>") + Kinds[i].Comment + "</comment>\n";
    x += std::string("    <magic priority=\"50\"><match type=\"string\" offset=\"0\" value=\"") + Kinds[i].Magic +
         "\"/></magic>\n";
    x += std::string("    <glob pattern=\"*.") + NativeExtensions[i] + "\"/>\n";
    x += "  </mime-type>\n";
  }
  x += "</mime-info>\n";
  return x;
}

std::string DesktopExecArgument(const std::string& Argument) {
  std::string Quoted;
  // Only an argument with one of these characters needs quotes; others go on to the second pass as
  // they are.
  if (Argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) {
    Quoted = Argument;
  } else {
    Quoted = "\"";
    for (const char c : Argument) {
      // These four stay special inside double quotes.
      if (c == '"' || c == '`' || c == '$' || c == '\\') Quoted += '\\';
      Quoted += c;
    }
    Quoted += '"';
  }
  std::string Out;
  // The reader undoes the string escaping before the quoting, so this pass comes second and
  // doubles the backslashes just added: a$b becomes "a\$b", then "a\\$b". A percent sign would
  // start a field code, so 50% becomes 50%%.
  for (const char c : Quoted) {
    if (c == '\\') Out += '\\';
    if (c == '%') Out += '%';
    Out += c;
  }
  return Out;
}

bool WriteFileAtomically(const std::string& Target, const std::string& Content) {
  std::error_code Ec;
  const fs::path Path(Target);
  // Folders that already exist are no error, so Ec is tested and not the return value.
  fs::create_directories(Path.parent_path(), Ec);
  if (Ec) return false;
  // The same folder keeps the rename within one file system, and the process id keeps two
  // processes off each other's file.
  const fs::path Temp = Target + ".tmp" + std::to_string(getpid());
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    Out << Content;
    // Buffered output may fail only when flushed, so the flush comes before the test. The block's
    // end closes the file ahead of the rename.
    Out.flush();
    if (!Out) {
      fs::remove(Temp, Ec);
      return false;
    }
  }
  // Replaces an existing target in one step, so a reader sees the old or the new content, not half
  // of it.
  fs::rename(Temp, Path, Ec);
  if (Ec) {
    fs::remove(Temp, Ec);
    return false;
  }
  return true;
}

bool WriteFileIfChanged(const std::string& Target, const std::string& Content) {
  // A target that cannot be opened counts as changed and is written.
  std::ifstream In(Target, std::ios::binary);
  if (In) {
    const std::string Old((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.good() || In.eof())
      if (Old == Content) return true;
  }
  return WriteFileAtomically(Target, Content);
}

bool RunDesktopTool(const std::string& Tool, const std::string& Folder) {
  std::error_code Ec;
  if (!fs::is_directory(Folder, Ec)) return false;
  // Copies, because argv takes pointers to writable characters.
  std::string Program = Tool;
  std::string Argument = Folder;
  char* Argv[] = {Program.data(), Argument.data(), nullptr};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  bool Ok = false;
  // Looks the tool up in PATH. It returns an error number, and any but 0 leaves Ok false.
  if (posix_spawnp(&Pid, Program.c_str(), &Actions, nullptr, Argv, environ) == 0) {
    int Status = 0;
    // A signal can interrupt the wait before the tool ends, so it is taken up again.
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    // A tool killed by a signal counts as failed, like a non-zero exit code.
    Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  }
  posix_spawn_file_actions_destroy(&Actions);
  return Ok;
}

// ---- mimeapps.list -----------------------------------------------------------------

namespace {

// The file's lines, each with its own ending ("\n", "\r\n" or none for the last).
std::vector<std::string> SplitLines(const std::string& Bytes) {
  // Joining the lines gives back the same bytes, which is what lets SetValue leave the others
  // untouched.
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < Bytes.size()) {
    const size_t End = Bytes.find('\n', Start);
    if (End == std::string::npos) {
      Lines.push_back(Bytes.substr(Start));
      break;
    }
    Lines.push_back(Bytes.substr(Start, End + 1 - Start));
    Start = End + 1;
  }
  return Lines;
}

std::string Trimmed(std::string_view S) {
  // Line endings count as blanks, so the parsers below can take raw lines.
  const char* Blanks = " \t\r\n";
  const size_t First = S.find_first_not_of(Blanks);
  if (First == std::string_view::npos) return {};
  const size_t Last = S.find_last_not_of(Blanks);
  return std::string(S.substr(First, Last + 1 - First));
}

// "[Name]" gives Name; anything else is no group header.
bool GroupHeader(const std::string& Line, std::string& Name) {
  const std::string T = Trimmed(Line);
  if (T.size() < 2 || T.front() != '[' || T.back() != ']') return false;
  Name = T.substr(1, T.size() - 2);
  return true;
}

// "Key = Value" gives Key and Value; comments and other lines give false.
bool KeyLine(const std::string& Line, std::string& Key, std::string& Value) {
  const std::string T = Trimmed(Line);
  if (T.empty() || T[0] == '#' || T[0] == '[') return false;
  // Splits at the first equals sign; later ones belong to the value.
  const size_t Eq = T.find('=');
  if (Eq == std::string::npos) return false;
  Key = Trimmed(std::string_view(T).substr(0, Eq));
  Value = Trimmed(std::string_view(T).substr(Eq + 1));
  return !Key.empty();
}

std::string Join(const std::vector<std::string>& Lines) {
  std::string Out;
  for (const std::string& L : Lines) Out += L;
  return Out;
}

}  // namespace

TMimeAppsList::TMimeAppsList(std::string Bytes) : FBytes(std::move(Bytes)) {}

// The first line with the key decides, even if its list is empty. Groups are matched header by
// header, so a second group of the same name is searched too.
std::vector<std::string> TMimeAppsList::Values(const std::string& Group, const std::string& Key) const {
  std::string Current, Name, K, V;
  bool In = false;
  for (const std::string& Line : SplitLines(FBytes)) {
    if (GroupHeader(Line, Name)) {
      In = Name == Group;
      continue;
    }
    if (!In || !KeyLine(Line, K, V) || K != Key) continue;
    std::vector<std::string> Ids;
    std::stringstream Parts(V);
    std::string Id;
    // Empty parts are skipped, so "a;;b;" gives two ids.
    while (std::getline(Parts, Id, ';'))
      if (std::string T = Trimmed(Id); !T.empty()) Ids.push_back(T);
    return Ids;
  }
  return {};
}

void TMimeAppsList::SetValue(const std::string& Group, const std::string& Key, const std::string& Value) {
  std::vector<std::string> Lines = SplitLines(FBytes);
  // One CRLF anywhere makes added lines end that way.
  const std::string Eol = FBytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // The closing semicolon is added here, so Value comes without one.
  const std::string NewLine = Key + "=" + Value + ";";
  std::string Name, K, V;
  // Line indexes, -1 until found. They decide between replacing the key, adding it to the group
  // and adding the group.
  int Header = -1, LastInGroup = -1, Found = -1;
  for (int i = 0; i < int(Lines.size()); ++i) {
    if (GroupHeader(Lines[size_t(i)], Name)) {
      if (Header >= 0) break;  // past our group
      if (Name == Group) Header = LastInGroup = i;
      continue;
    }
    if (Header < 0) continue;
    // Remembers the last non-blank line, so a new key goes above the blank lines before the next
    // group.
    if (!Trimmed(Lines[size_t(i)]).empty()) LastInGroup = i;
    if (KeyLine(Lines[size_t(i)], K, V) && K == Key) {
      if (Found < 0) {
        Found = i;
      } else {
        // Emptied rather than erased, so the indexes stay valid; Join then adds nothing for it.
        Lines[size_t(i)].clear();  // a repeated key goes
      }
    }
  }
  const auto Ending = [&](const std::string& Line) {
    if (Line.size() >= 2 && Line.compare(Line.size() - 2, 2, "\r\n") == 0) return std::string("\r\n");
    if (!Line.empty() && Line.back() == '\n') return std::string("\n");
    return std::string();
  };
  if (Found >= 0) {
    std::string End = Ending(Lines[size_t(Found)]);
    Lines[size_t(Found)] = NewLine + End;
  } else if (Header >= 0) {
    std::string& After = Lines[size_t(LastInGroup)];
    // The file's last line may lack an ending, and the new key would run on from it.
    if (Ending(After).empty()) After += Eol;
    // The insertion can move the lines in memory, so After must not be used past this point.
    Lines.insert(Lines.begin() + LastInGroup + 1, NewLine + Eol);
  } else {
    if (!Lines.empty() && Ending(Lines.back()).empty()) Lines.back() += Eol;
    // Sets the new group off with a blank line, unless the file is empty or already ends in one.
    if (!Lines.empty() && !Trimmed(Lines.back()).empty()) Lines.push_back(Eol);
    Lines.push_back("[" + Group + "]" + Eol);
    Lines.push_back(NewLine + Eol);
  }
  FBytes = Join(Lines);
}
