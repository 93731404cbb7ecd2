// The shell-extension library: its two self-registration entries install and
// remove, for the user, the freedesktop thumbnailer of the native files (the
// thumbnailer entry and the files' MIME types). The thumbnailer program lies
// beside the library. It links none of the program's libraries, so loading it
// into the program duplicates nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/DesktopThumbnailer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int Ok = 0;
constexpr int Failed = 1;

std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
  std::error_code ec;
  const fs::path self = fs::canonical(info.dli_fname, ec);
  return ec ? std::string() : self.parent_path().string();
}

// One argument of an Exec key: quoted when it holds a reserved character,
// then escaped for the key's string value.
std::string ExecArgument(const std::string& arg) {
  std::string quoted;
  if (arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) {
    quoted = arg;
  } else {
    quoted = "\"";
    for (const char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  std::string out;
  for (const char c : quoted) {
    if (c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// Written beside the target and renamed over it once complete.
bool WriteFileAtomically(const fs::path& target, const std::string& content) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return false;
  const fs::path temp = target.string() + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string MimePackage() {
  struct TKind {
    const char* Comment;
    const char* Magic;
  };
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

std::string ThumbnailerEntry(const std::string& program) {
  std::string e = "[Thumbnailer Entry]\n";
  e += "TryExec=" + program + "\n";
  e += "Exec=" + ExecArgument(program) + " -s %s %i %o\n";
  e += "MimeType=";
  for (const char* t : NativeMimeTypes) e += std::string(t) + ";";
  e += "\n";
  return e;
}

// The user's MIME cache follows the packages when the desktop's tool is there;
// without it the entries still serve desktops that read the packages.
void UpdateMimeDatabase(const std::string& mimeFolder) {
  std::error_code ec;
  if (!fs::is_directory(mimeFolder, ec)) return;
  std::string tool = "update-mime-database";
  std::string folder = mimeFolder;
  char* argv[] = {tool.data(), folder.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
  const std::string entry = ThumbnailerEntryPath();
  const std::string package = NativeMimePackagePath();
  const std::string folder = LibraryFolder();
  if (entry.empty() || folder.empty()) return Failed;
  const std::string program = folder + "/" + ThumbnailerProgramName;
  if (access(program.c_str(), X_OK) != 0) return Failed;
  if (!WriteFileAtomically(package, MimePackage())) return Failed;
  UpdateMimeDatabase(fs::path(package).parent_path().parent_path().string());
  // The entry last: it is what says "registered".
  if (!WriteFileAtomically(entry, ThumbnailerEntry(program))) return Failed;
  return Ok;
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {
  const std::string entry = ThumbnailerEntryPath();
  const std::string package = NativeMimePackagePath();
  if (entry.empty()) return Failed;
  std::error_code ec;
  fs::remove(entry, ec);
  if (ec || fs::exists(entry, ec)) return Failed;
  fs::remove(package, ec);
  if (ec) return Failed;
  UpdateMimeDatabase(fs::path(package).parent_path().parent_path().string());
  return Ok;
}
