// The shell-extension library: its two self-registration entries install and
// remove, for the user, the freedesktop thumbnailer of the native files (the
// thumbnailer entry and the files' MIME types). The thumbnailer program lies
// beside the library. It links none of the program's libraries, so loading it
// into the program duplicates nothing.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/DesktopEntries.h"
#include "platform/DesktopThumbnailer.h"
#include "platform/FileAssociations.h"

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

std::string ThumbnailerEntry(const std::string& program) {
  std::string e = "[Thumbnailer Entry]\n";
  e += "TryExec=" + program + "\n";
  e += "Exec=" + DesktopExecArgument(program) + " -s %s %i %o\n";
  e += "MimeType=";
  for (const char* t : NativeMimeTypes) e += std::string(t) + ";";
  e += "\n";
  return e;
}

// The user's MIME cache follows the packages when the desktop's tool is there;
// without it the entries still serve desktops that read the packages.
void UpdateMimeDatabase(const std::string& mimeFolder) { RunDesktopTool("update-mime-database", mimeFolder); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
  const std::string entry = ThumbnailerEntryPath();
  const std::string package = NativeMimePackagePath();
  const std::string folder = LibraryFolder();
  if (entry.empty() || folder.empty()) return Failed;
  const std::string program = folder + "/" + ThumbnailerProgramName;
  if (access(program.c_str(), X_OK) != 0) return Failed;
  if (!WriteFileAtomically(package, NativeMimePackage())) return Failed;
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
  // The program's file associations use the same types: they stay while its desktop entry does.
  if (!fs::exists(XdgDataHome() + "/applications/" + ProgramDesktopId, ec)) {
    fs::remove(package, ec);
    if (ec) return Failed;
  }
  UpdateMimeDatabase(fs::path(package).parent_path().parent_path().string());
  return Ok;
}
