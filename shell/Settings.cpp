/*
 * Turns the command line into options and files to open, finds the settings file, and moves values
 * between that file and TMainSettings. StartSettings gives the values that hold when a key is
 * missing, so it comes before ReadStartupSettings and LoadSettings, which override what the file
 * decides. A missing key reads as "ERR", which TReader's setters take as "keep the present value".
 * SaveSettings writes a smaller set of keys at exit and does not touch the others.
 */
#include "shell/Settings.h"

#include <unistd.h>

#include <algorithm>

#include "formats/hub/BmpOE2.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/RectUtils.h"
#include "widgets/FoncUtils.h"
#include "widgets/FoncUtils.h"
#include "widgets/ThemeFlags.h"

namespace {

// The main window's missing-value sentinel.
constexpr const char* Absent = "ERR";
// An option is cut after this many characters following the hyphen.
constexpr size_t MaxOptionLength = 999;

bool TryInt(const std::string& text, int& value) {
  try {
    value = StrToInt(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Reads one section and leaves the target as it was unless the stored text decides. OffFor0 never
// turns a flag on, nor OnFor1 off: a stored "1" does not undo a false start value under OffFor0.
// The ini is only referred to and must outlive the reader.
class TReader {
 public:
  TReader(const TIniFile& ini, const char* section) : FIni(ini), FSection(section) {}
  std::string Text(const char* key) const { return FIni.ReadString(FSection, key, Absent); }
  bool Present(const char* key) const { return Text(key) != Absent; }
  // On unless stored "0".
  void OffFor0(const char* key, bool& flag) const {
    if (Text(key) == "0") flag = false;
  }
  // Off unless stored "1".
  void OnFor1(const char* key, bool& flag) const {
    if (Text(key) == "1") flag = true;
  }
  // Any stored text decides: on for "1", off for the rest.
  void OnlyOne(const char* key, bool& flag) const {
    const std::string t = Text(key);
    if (t != Absent) flag = t == "1";
  }
  void Int(const char* key, int& value, int min, int max) const {
    value = StrToIntClamped(Text(key), value, min, max);
  }
  void Color(const char* key, TColor& value) const { value = ColorFromText(Text(key), value, true); }
  // Taken only when the folder exists.
  void Folder(const char* key, std::string& value) const {
    const std::string t = Text(key);
    if (t != Absent && !t.empty() && DirectoryExists(t)) value = t;
  }

 private:
  const TIniFile& FIni;
  std::string FSection;
};

std::string StoredFolder(const std::string& folder) {
  // A root folder "/" is one character long and stays; stripping it would store an empty text.
  return folder.size() > 1 ? ExcludeTrailingPathDelimiter(folder) : folder;
}

}  // namespace

TCommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLineOptions o;
  for (const std::string& a : arguments) {
    if (a.empty() || a[0] != '-') continue;
    const std::string option = a.substr(1, MaxOptionLength);
    const std::string lower = AnsiLowerCase(option);
    if (lower == "localini") {
      o.LocalIni = true;
    } else if (lower == "noplugins") {
      o.NoPlugins = true;
    } else if (lower.rfind("ini:", 0) == 0) {
      // Only the keyword is compared without case; the path keeps its case.
      const std::string path = option.substr(4);
      const std::string folder = ExtractFileDir(path);
      // The folder must exist, but the file need not; a refused path leaves an earlier accepted
      // one in place. With /tmp present, "-INI:/tmp/My.ini" gives "/tmp/My.ini".
      if (!folder.empty() && DirectoryExists(folder)) o.IniPath = ExpandFileName(path);
    }
  }
  return o;
}

std::string ResolveSettingsPath(const TCommandLineOptions& options, const std::string& programFolder) {
  // A program folder that cannot be written falls through to the "-ini:" path, then to the user's
  // folder.
  if (options.LocalIni && !programFolder.empty() && access(programFolder.c_str(), W_OK) == 0)
    return IncludeTrailingPathDelimiter(programFolder) + SettingsFileName;
  if (!options.IniPath.empty()) return options.IniPath;
  return UserDataFolder(SettingsFolderName) + SettingsFileName;
}

std::string DialogValuesPathFor(const std::string& settingsPath) {
  const std::string ext = ExtractFileExt(settingsPath);
  // "/a/My.INI" gives "/a/MyDialogs.ini", and "/a/conf" gives "/a/confDialogs.ini".
  if (SameText(ext, ".ini")) return settingsPath.substr(0, settingsPath.size() - ext.size()) + "Dialogs.ini";
  return settingsPath + "Dialogs.ini";
}

std::vector<std::string> CommandLineFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  // Options use up places: with three options among the first 20 arguments, at most 17 files are
  // returned.
  const size_t n = std::min<size_t>(arguments.size(), MaxCommandLineFiles);
  for (size_t i = 0; i < n; ++i)
    if (!arguments[i].empty() && arguments[i][0] != '-') files.push_back(arguments[i]);
  return files;
}

TRect MainWindowBounds(const std::string& X, const std::string& Y, const std::string& W, const std::string& H,
                       const TRect& screen) {
  int x, y, w, h;
  TRect R{10, 10, 810, 610};
  // All four texts must be numbers, or the default rectangle stands. W and H are sizes: 100, 50,
  // 800, 600 gives the corners 100, 50, 900, 650.
  if (TryInt(X, x) && TryInt(Y, y) && TryInt(W, w) && TryInt(H, h)) {
    // Sums are made in 64 bits, then held to half the int range, so that even the widest
    // rectangle's width, 1073741823 + 1073741824 = 2147483647, still fits an int.
    const auto sat = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    R = NormalizeRect(TRect{sat(x), sat(y), sat(int64_t(x) + w), sat(int64_t(y) + h)});
  }
  // Growing comes before moving, since a rectangle enlarged afterwards could reach past the
  // screen.
  EnsureMinRectSize(R, 640, 480, true, true);
  KeepRectInside(R, screen, true);
  return R;
}

TMainSettings StartSettings(const std::string& programFolder, const std::string& folder8bf) {
  TMainSettings s;
  s.XPMenu = ThemesActive;
  s.AdvancedDisplay = ThemesActive;
  s.VistaSkin = IsVistaOrLater && ThemesActive;
  s.AlphaBlendForm = IsVistaOrLater;
  // The first open dialog shows the user's pictures, not the program's folder.
  const std::string pictures = UserPicturesFolder();
  s.OpenDir = pictures.empty() ? programFolder : pictures;
  s.Dir8bf = folder8bf;
  return s;
}

// Reads RunMulti apart from LoadSettings, which does not fill that field; anything but "1" is
// false.
bool ReadRunMultiSetting(const std::string& settingsPath) {
  const TIniFile ini(settingsPath);
  return ini.ReadString("Params", "RunMulti", Absent) == "1";
}

void ReadStartupSettings(const std::string& settingsPath, TMainSettings& s) {
  const TIniFile ini(settingsPath);
  const TReader p(ini, "Params");
  p.OffFor0("SplashScreen", s.SplashScreen);
  if (p.Present("DefaultFont")) s.DefaultFont = p.Text("DefaultFont");
}

std::vector<std::string> ReadPluginButtonNames(const TIniFile& ini) {
  const TReader pl(ini, "Plugins");
  std::vector<std::string> names;
  for (int i = 1; i <= MaxPluginButtons; ++i) {
    const std::string key = "Plugin" + IntToStr(i);
    const std::string name = pl.Text(key.c_str());
    // Gaps close up: with only Plugin1 and Plugin3 stored, the result has two names, so an index
    // here is not the key's number.
    if (name != Absent && !name.empty()) names.push_back(name);
  }
  return names;
}

// Expects s to hold its start values and an empty RecentFiles, as names are appended. Some keys
// depend on earlier ones, so the reading order matters.
void LoadSettings(const TIniFile& ini, const TRect& screen, TMainSettings& s) {
  const TReader pos(ini, "Position"), p(ini, "Params"), f(ini, "Files"), t(ini, "Tools"), pl(ini, "Plugins");
  s.Bounds = MainWindowBounds(pos.Text("X"), pos.Text("Y"), pos.Text("W"), pos.Text("H"), screen);
  pos.OnFor1("Maximize", s.Maximized);
  p.Folder("Open", s.OpenDir);
  p.Folder("Save", s.SaveDir);
  p.OnFor1("LockDir", s.LockDir);
  p.OnFor1("UniqueDir", s.UniqueDir);
  p.OffFor0("ExifRotation", s.ExifRotation);
  p.OffFor0("Force16M", s.Force16M);
  p.OnFor1("MaximizeImgWin", s.MaximizeImgWin);
  p.OffFor0("Preview", s.Preview);
  p.OffFor0("XPMenu", s.XPMenu);
  // AdvancedDisplay needs active themes and VistaSkin needs AdvancedDisplay; a stored "1" cannot
  // bring either back.
  if (ThemesActive) {
    p.OffFor0("AdvancedDisplay", s.AdvancedDisplay);
  } else {
    s.AdvancedDisplay = false;
  }
  if (s.AdvancedDisplay)
    p.OffFor0("VistaSkin", s.VistaSkin);
  else
    s.VistaSkin = false;
  p.OffFor0("BkgTexture", s.BkgTexture);
  p.OnFor1("Antialias", s.Antialias);
  p.OffFor0("BorderShadow", s.BorderShadow);
  p.Int("History", s.History, 1, 24);
  if (!f.Present("ClearFileListe") || f.Text("ClearFileListe") != "1") {
    for (int i = 1; i <= MaxRecentFiles; ++i) {
      const std::string key = "File" + IntToStr(i);
      const std::string name = f.Text(key.c_str());
      // Files that have gone are dropped and the rest move up, keeping their order.
      if (name == Absent || name.empty() || !FileExists(name)) continue;
      s.RecentFiles.push_back(name);
    }
  } else {
    s.ClearFileListe = true;
  }
  s.JpgCompression = StrToIntClamped(p.Text("JpgCompression"), -1, -1, 100);
  // A stored 0 to 10 becomes 10, so 7 gives 10 while -1 stays; the result is -1 or 10 to 100.
  if (s.JpgCompression >= 0 && s.JpgCompression <= 10) s.JpgCompression = 10;
  p.Int("DefaultFormat2", s.DefaultFormat, -1, GetSaveFormatCount() - 1);
  p.OnFor1("PreserveFileDate", s.PreserveFileDate);
  p.Int("ImageUnit", s.ImageUnit, 0, 2);
  p.Int("PrintUnit", s.PrintUnit, 0, 1);
  p.Int("GridCellSize", s.GridCellSize, 1, 100);
  p.Color("ColorGrid", s.ColorGrid);
  p.Int("GridUnit", s.GridUnit, 0, 2);
  p.OffFor0("PreserveExif", s.PreserveExif);
  p.Int("ThumbSize", s.ThumbSize, 0, 3);
  if (IsWin2000OrLater) p.OnlyOne("AlphaBlendForm", s.AlphaBlendForm);
  t.OnlyOne("FilterBar", s.FilterBar);
  t.OnlyOne("ToolsPalette", s.ToolsPalette);
  t.Int("ToolsAlignment", s.ToolsAlignment, 0, 2);
  pl.OnFor1("PluginsBar", s.PluginsBar);
  pl.OffFor0("LoadPlugins", s.LoadPlugins);
  // LoadPlugins must be read first: when it is off, the button names stay unread.
  if (s.LoadPlugins) s.PluginButtons = ReadPluginButtonNames(ini);
  pl.Folder("8bfDir", s.Dir8bf);
  pl.OffFor0("8bfMode", s.Mode8bf);
  p.OffFor0("TrackBallZoom", s.TrackBallZoom);
  p.OffFor0("CursorEx", s.CursorEx);
  p.OffFor0("LayerBounds", s.LayerBounds);
  p.OnFor1("RawCameraWB", s.RawCameraWB);
  p.OffFor0("AlphaDraw", s.AlphaDraw);
  p.OffFor0("AutoSelectLayer", s.AutoSelectLayer);
  p.OnFor1("LayerNumber", s.LayerNumber);
  // The list view mode of the older file dialogs exists only on system version 5.
  p.OffFor0("AutoExpandLayer", s.AutoExpandLayer);
  // Colours are read only for the skin, so VistaSkin must be settled by now. VistaColor3's
  // fallback is mixed from the VistaColor2 just read and must follow it.
  if (s.VistaSkin) {
    p.OffFor0("DialogXP", s.DialogXP);
    s.VistaColor1 = ColorFromText(p.Text("VistaColor1"), 0x474747, true);
    s.VistaColor2 = ColorFromText(p.Text("VistaColor2"), RGB(0x73, 0xAC, 0xC3), true);
    s.VistaColor3 = ColorFromText(p.Text("VistaColor3"), MixColors(ColorToRGB(clBtnFace), s.VistaColor2, 12), true);
  }
  s.ExtensionShellStored = p.Text("ExtensionShell") == "1";
  p.OffFor0("DialogParams", s.DialogParams);
}

void SaveSettings(const std::string& settingsPath, const TMainSettings& s, const TRect& normalBounds) {
  try {
    TIniFile ini(settingsPath);
    ini.BeginUpdate();
    // A maximized window leaves the stored rectangle alone, so the last normal place survives. W
    // and H are stored as sizes, as MainWindowBounds expects.
    if (!s.Maximized) {
      ini.WriteInteger("Position", "X", normalBounds.Left);
      ini.WriteInteger("Position", "Y", normalBounds.Top);
      ini.WriteInteger("Position", "W", normalBounds.Right - normalBounds.Left);
      ini.WriteInteger("Position", "H", normalBounds.Bottom - normalBounds.Top);
    }
    ini.WriteBool("Position", "Maximize", s.Maximized);
    // With LockDir on, the stored folders stay as they are, whatever was used in the session.
    if (!s.LockDir) {
      ini.WriteString("Params", "Open", StoredFolder(s.OpenDir));
      ini.WriteString("Params", "Save", StoredFolder(s.SaveDir));
    }
    ini.WriteBool("Params", "MaximizeImgWin", s.MaximizeImgWin);
    ini.WriteBool("Params", "BorderShadow", s.BorderShadow);
    ini.WriteBool("Params", "Preview", s.Preview);
    const int n = std::min<int>(int(s.RecentFiles.size()), MaxRecentFiles);
    for (int i = 0; i < n; ++i) ini.WriteString("Files", "File" + IntToStr(i + 1), s.RecentFiles[size_t(i)]);
    // Keys past the list are removed, or old names would return at the next start: five files
    // write File1 to File5 and delete File6 to File12.
    for (int i = n + 1; i <= MaxRecentFiles; ++i) ini.DeleteKey("Files", "File" + IntToStr(i));
    ini.WriteBool("Tools", "FilterBar", s.FilterBar);
    ini.WriteInteger("Params", "ThumbSize", s.ThumbSize);
    ini.WriteBool("Params", "Antialias", s.Antialias);
    ini.WriteBool("Tools", "ToolsPalette", s.ToolsPalette);
    ini.WriteBool("Plugins", "PluginsBar", s.PluginsBar);
    if (s.ShellExtensionRegistered) ini.WriteString("Params", "ExtensionShell", "1");
    ini.EndUpdate();
  } catch (...) {
    // Quitting goes on; the keys keep their old values.
  }
}
