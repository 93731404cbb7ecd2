/*
 * Wraps POSIX calls and std::filesystem behind plain path strings with '/' as separator, and
 * reports failures through return values such as false, -1 or an empty result. The Extract
 * functions only cut text, while others ask the disk. A safe write needs its calls in order:
 * SafeWriteTempName names a temporary beside the target, the caller fills it, and CommitSafeWrite
 * renames it over the target and clears what ended processes left behind. ProgramFolder also
 * supplies the folder that the two macro functions exchange for a placeholder.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/Text.h"

namespace fs = std::filesystem;

// Follows links, so a link to a regular file counts, while one whose target is gone does not.
bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives -1 for folders and devices too, so that 0 can only mean an empty regular file.
int64_t FileSize64(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

int64_t FileAge(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtime);
}

bool SetFileAge(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(seconds);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  // Like the classic call, never replaces an existing file.
  if (access(to.c_str(), F_OK) == 0) return false;
  // Across file systems rename fails instead of copying, and the result is then false.
  return rename(from.c_str(), to.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The folder's presence decides, since create_directories also returns false when there was
  // nothing left to create.
  return DirectoryExists(path);
}

// Keeps the slash, so the result and ExtractFileName joined give the path again: "/a/b.txt" splits
// into "/a/" and "b.txt".
std::string ExtractFilePath(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Drops the slash that ExtractFilePath keeps, except for the root: "/a/b" gives "/a", but "/b"
// gives "/".
std::string ExtractFileDir(const std::string& path) {
  const size_t p = path.find_last_of('/');
  if (p == std::string::npos) return std::string();
  return p == 0 ? std::string("/") : path.substr(0, p);
}

std::string ExtractFileName(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
  // Looking for the slash as well keeps a dot in a folder name from counting: "/a.d/b" has no
  // extension, "x.tar.gz" has ".gz".
  const size_t p = path.find_last_of("./");
  if (p == std::string::npos || path[p] != '.') return std::string();
  return path.substr(p);
}

// The new extension brings its own dot: "a.png" with ".qdi" gives "a.qdi", and an empty one strips
// the old.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t p = path.find_last_of("./");
  if (p == std::string::npos || path[p] != '.') return path + ext;
  return path.substr(0, p) + ext;
}

// An empty path becomes "/", the root, so callers that mean the current folder must test for empty
// first, as ListFolder does.
std::string IncludeTrailingPathDelimiter(const std::string& path) {
  return (!path.empty() && path.back() == '/') ? path : path + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  return (path.size() > 1 && path.back() == '/') ? path.substr(0, path.size() - 1) : path;
}

// Resolves ".." in the text alone, without following links, so the file need not exist.
std::string ExpandFileName(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

// Follows links and needs an existing path; for any other it falls back to the textual form of
// ExpandFileName.
std::string CanonicalFileName(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  return ec ? ExpandFileName(path) : p.string();
}

bool CopyFileNoOverwrite(const std::string& from, const std::string& to) {
  // The status of the link itself is asked, so even a dangling link at the target counts as taken.
  if (!FileExists(from) || fs::exists(fs::symlink_status(to))) return false;
  std::error_code ec;
  // skip_existing still refuses when the target appears meanwhile.
  const bool copied = fs::copy_file(from, to, fs::copy_options::skip_existing, ec);
  return copied && !ec;
}

namespace {
std::string gTempFolder;
std::once_flag gTempOnce;

void RemoveTempFolder() {
  if (!gTempFolder.empty()) {
    std::error_code ec;
    fs::remove_all(gTempFolder, ec);
  }
}
}  // namespace

// The folder is made once per process, on first use, and removed with its contents at normal exit.
// If it cannot be made the result is empty and stays so, as call_once does not try again.
std::string TempFolder() {
  std::call_once(gTempOnce, [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quadrivelle-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) {
      gTempFolder = std::string(buf.data()) + "/";
      std::atexit(RemoveTempFolder);
    }
  });
  return gTempFolder;
}

std::string TempFilePath(const std::string& name) { return TempFolder() + name; }

namespace {
// Matches one mask on Unicode-lowered text; '*' and '?' step whole characters.
bool WildMatch(const std::u32string& s, const std::u32string& m) {
  size_t si = 0, mi = 0, star = std::u32string::npos, mark = 0;
  while (si < s.size()) {
    if (mi < m.size() && (m[mi] == U'?' || m[mi] == s[si])) {
      ++si;
      ++mi;
    } else if (mi < m.size() && m[mi] == U'*') {
      // Let the star stand for nothing at first and remember where to resume.
      star = mi++;
      mark = si;
    } else if (star != std::u32string::npos) {
      // On a mismatch the latest star takes one more character and matching starts again behind
      // it. With "*b" on "abb" the star first grows to "a", then, as a 'b' is left over, to "ab",
      // and the mask fits. Earlier stars need no second try, since the latest can take up whatever
      // they would have.
      mi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == U'*') ++mi;
  return mi == m.size();
}
}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  const std::u32string s = Utf8ToUtf32(AnsiLowerCase(name));
  size_t start = 0;
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    std::string one = mask.substr(start, end - start);
    // Trims blanks at both ends only. A piece of blanks alone becomes empty: the first search
    // gives npos and erases it all, and in the second npos + 1 wraps to 0.
    one.erase(0, one.find_first_not_of(' '));
    one.erase(one.find_last_not_of(' ') + 1);
    if (!one.empty()) {
      // "*.*" matches names without a dot too, as the classic shells do.
      if (one == "*.*" || WildMatch(s, Utf8ToUtf32(AnsiLowerCase(one)))) return true;
    }
    start = end + 1;
  }
  return false;
}

std::vector<TFileEntry> ListFolder(const std::string& folder, const std::string& mask, int flags) {
  std::vector<TFileEntry> out;
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return out;
  const std::string base = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!(flags & lfHidden) && name[0] == '.') continue;
    struct stat lst;
    // Looks at the entry itself first, so that a link can be told from a real folder.
    if (lstat((base + name).c_str(), &lst) != 0) continue;
    bool isDir = S_ISDIR(lst.st_mode);
    bool isFile = S_ISREG(lst.st_mode);
    if (S_ISLNK(lst.st_mode)) {
      struct stat st;
      if (stat((base + name).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) continue;  // never walk into linked folders
      isFile = S_ISREG(st.st_mode);
      // A linked file is listed with the size and time of the file it points to.
      lst = st;
    }
    // Pipes, sockets and devices are neither file nor folder and are dropped whatever the flags.
    if ((isDir && !(flags & lfDirectories)) || (isFile && !(flags & lfFiles)) || (!isDir && !isFile)) continue;
    // The mask applies to folders too, so a caller that needs every sub-folder has to pass "*".
    if (!MatchesMask(name, mask)) continue;
    out.push_back({name, isDir, int64_t(lst.st_size), int64_t(lst.st_mtime)});
  }
  closedir(d);
  // readdir gives no useful order; the byte comparison settles names that differ only in case.
  std::sort(out.begin(), out.end(), [](const TFileEntry& a, const TFileEntry& b) {
    const int c = CompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  return out;
}

// The temporary lies in the target's folder, so the later rename stays within one directory. For
// "/d/a.qdi" in process 41 the first name is "/d/.a.qdi.tmp41-0"; the process id and the counter
// keep processes and threads apart. TempOwner reads this form back, so both must change together.
std::string SafeWriteTempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return ExtractFilePath(target) + "." + ExtractFileName(target) + ".tmp" + std::to_string(getpid()) + "-" +
         std::to_string(counter++);
}

namespace {

// The process id of a temporary SafeWriteTempName made for the target, 0 for
// any other name.
pid_t TempOwner(const std::string& name, const std::string& target) {
  const std::string prefix = "." + ExtractFileName(target) + ".tmp";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const size_t dash = name.find('-', prefix.size());
  auto digits = [&](size_t from, size_t to) {
    // At most 18 digits, which a long long can hold, so the stoll below cannot overflow.
    return to > from && to - from <= 18 &&
           std::all_of(name.begin() + ptrdiff_t(from), name.begin() + ptrdiff_t(to), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dash == std::string::npos || !digits(prefix.size(), dash) || !digits(dash + 1, name.size())) return 0;
  const long long pid = std::stoll(name.substr(prefix.size(), dash - prefix.size()));
  // Only positive ids may reach kill, where 0 and negative numbers address process groups.
  return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

}  // namespace

void RemoveStaleSafeWrites(const std::string& target) {
  const std::string folder = ExtractFilePath(target);
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Signal 0 delivers nothing and only asks whether the process exists; ESRCH alone says that it
    // is gone. Temporaries of this very process are therefore kept as well.
    const pid_t owner = TempOwner(name, target);
    // A process that still runs (or that we may not signal) keeps its file.
    if (owner == 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    const std::string path = folder + name;
    // Only a regular file is removed; a link or folder that bears such a name stays.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(d);
}

bool CommitSafeWrite(const std::string& temp, const std::string& target) {
  // Keep the old file's permissions when replacing it.
  struct stat st;
  // Set before the rename, so the new file already has these permissions when it appears under the
  // target's name.
  if (stat(target.c_str(), &st) == 0) chmod(temp.c_str(), st.st_mode & 07777);
  // Replaces the target in one step, so a reader finds either the old file or the new one. On
  // failure the temporary remains for the caller to deal with.
  if (rename(temp.c_str(), target.c_str()) != 0) return false;
  RemoveStaleSafeWrites(target);
  return true;
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, hence the byte held back for it.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  // Never guess with the current folder: libraries are loaded from here.
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return ExtractFilePath(buf);
}

namespace {
const std::string kFolderMacro = "%qdsdir%";

// First occurrence of what replaced by with; the text as it was without one.
std::string ReplaceFirst(const std::string& text, const std::string& what, const std::string& with) {
  const size_t at = what.empty() ? std::string::npos : text.find(what);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + with + text.substr(at + what.size());
}
}  // namespace

// With the program in "/opt/q/", "/opt/q/x" becomes "%qdsdir%/x". If the folder is unknown the
// search text is empty and the path comes back unchanged.
std::string PathToFolderMacro(const std::string& path) {
  return ReplaceFirst(path, ExcludeTrailingPathDelimiter(ProgramFolder()), kFolderMacro);
}

std::string FolderMacroToPath(const std::string& text) {
  const std::string folder = ExcludeTrailingPathDelimiter(ProgramFolder());
  // Without a known folder the macro stays in the text; replacing it with nothing would turn
  // "%qdsdir%/x" into "/x".
  return folder.empty() ? text : ReplaceFirst(text, kFolderMacro, folder);
}
