#pragma once
// The command line, where the settings file lives, and the keys the main
// window reads at start-up and writes at exit ("Quadrivelle.ini").
#include <string>
#include <vector>

#include "platform/Types.h"

class TIniFile;

constexpr const char* SettingsFileName = "Quadrivelle.ini";
constexpr const char* SettingsFolderName = "Quadrivelle 7";
constexpr int MaxRecentFiles = 12;
constexpr int MaxPluginButtons = 20;
// Arguments 1 to 20 (options included) are looked at for files to open.
constexpr int MaxCommandLineFiles = 20;

struct TCommandLineOptions {
  bool LocalIni = false;
  std::string IniPath;  // accepted "-ini:" path, empty when none
  bool NoPlugins = false;
};

// arguments: without the program name.
TCommandLineOptions ParseCommandLine(const std::vector<std::string>& arguments);
// Beside the program for "-localini" when that folder is writable; the
// accepted "-ini:" path; else the user's settings folder.
std::string ResolveSettingsPath(const TCommandLineOptions& options, const std::string& programFolder);
// The settings path with "Dialogs.ini" in place of its ".ini" extension
// (case-blind), or appended when it has no such extension.
std::string DialogValuesPathFor(const std::string& settingsPath);
// The files named among the first 20 arguments, in order.
std::vector<std::string> CommandLineFiles(const std::vector<std::string>& arguments);

// The main window's rectangle from the stored "Position" keys (texts as
// stored, empty when absent) on a screen of that size.
TRect MainWindowBounds(const std::string& X, const std::string& Y, const std::string& W, const std::string& H,
                       const TRect& screen);

struct TMainSettings {
  // Position
  TRect Bounds{10, 10, 810, 610};
  bool Maximized = false;
  // Params
  bool RunMulti = false;
  bool SplashScreen = true;
  std::string DefaultFont;
  std::string OpenDir;  // start value: the user's pictures folder (else the program folder)
  std::string SaveDir;
  bool LockDir = false;
  bool UniqueDir = false;
  bool ExifRotation = true;
  bool Force16M = true;
  bool MaximizeImgWin = false;
  bool Preview = true;
  bool XPMenu = true;
  bool AdvancedDisplay = true;
  bool VistaSkin = true;
  bool BkgTexture = true;
  bool Antialias = false;
  bool BorderShadow = true;
  int History = 12;
  int JpgCompression = -1;
  int DefaultFormat = -1;
  bool PreserveFileDate = false;
  int ImageUnit = 0;
  int PrintUnit = 0;
  int GridCellSize = 20;
  TColor ColorGrid = 0xC0C0C0;
  int GridUnit = 0;
  bool PreserveExif = true;
  int ThumbSize = 1;
  bool AlphaBlendForm = true;
  bool TrackBallZoom = true;
  bool CursorEx = true;
  bool LayerBounds = true;
  bool RawCameraWB = false;
  bool AlphaDraw = true;
  bool AutoSelectLayer = true;
  bool LayerNumber = false;
  int ODListViewStyle = 0;
  bool AutoExpandLayer = true;
  bool DialogXP = true;
  TColor VistaColor1 = 0x474747;
  TColor VistaColor2 = clBtnFace;
  TColor VistaColor3 = clBtnFace;
  bool ExtensionShellStored = false;  // "ExtensionShell" read as "1"
  bool ShellExtensionRegistered = false;  // at exit: writes "ExtensionShell" "1"
  bool DialogParams = true;
  // Files
  bool ClearFileListe = false;
  std::vector<std::string> RecentFiles;  // most recent first
  // Tools
  bool FilterBar = true;
  bool ToolsPalette = true;
  int ToolsAlignment = 2;
  // Plugins
  bool PluginsBar = false;
  bool LoadPlugins = true;
  std::vector<std::string> PluginButtons;
  std::string Dir8bf;  // start value: the "8BF" data folder
  bool Mode8bf = true;
};

// Start values that depend on the system and the program folder.
TMainSettings StartSettings(const std::string& programFolder, const std::string& folder8bf);

bool ReadRunMultiSetting(const std::string& settingsPath);
// "SplashScreen" and "DefaultFont".
void ReadStartupSettings(const std::string& settingsPath, TMainSettings& s);
// Every key the main window reads at start-up, in the file's reading order;
// keys absent, not numbers or equal to "ERR" keep the start values.
void LoadSettings(const TIniFile& ini, const TRect& screen, TMainSettings& s);
// The plug-in toolbar's buttons: "Plugin1" to "Plugin20" of [Plugins], the empty ones left out.
std::vector<std::string> ReadPluginButtonNames(const TIniFile& ini);
// The exit keys, in order. Never raises: a file that cannot be written keeps its old content.
void SaveSettings(const std::string& settingsPath, const TMainSettings& s, const TRect& normalBounds);
