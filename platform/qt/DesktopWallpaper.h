#pragma once
// The desktop's wallpaper on Linux. The desktop in use (XDG_CURRENT_DESKTOP)
// says which settings take the picture file: GNOME, Cinnamon and MATE through
// gsettings, Xfce through xfconf-query, Plasma through its shell's scripting
// interface (dbus-send). Every program runs with a fixed argument list, never
// through a shell; a file name is one argument, quoted where the program
// parses its value.
#include <string>
#include <vector>

#include "platform/ScopedInstall.h"

enum class TWallpaperDesktop { Unsupported, Gnome, Cinnamon, Mate, Xfce, Plasma };

// The first entry of a colon-separated XDG_CURRENT_DESKTOP list that has a
// back end (case ignored); Unsupported when none.
TWallpaperDesktop WallpaperDesktop(const std::string& CurrentDesktop);

struct TProgramCall {
  std::string Program;
  std::vector<std::string> Arguments;
  // A key only newer versions of the desktop have: its failure is no failure.
  bool Optional = false;
  bool operator==(const TProgramCall&) const = default;
};

// The calls that make FileName (absolute) the wallpaper: tiled, stretched,
// or else centred. Xfce sets every monitor's and workspace's "last-image"
// property that XfceProperties (the output of "xfconf-query -c xfce4-desktop
// -l") lists, with its "image-style" beside it. Plasma gets one script for
// every desktop: the picture tiled or centred unscaled (stretched when asked).
// Empty for Unsupported, or for Xfce without such a property.
std::vector<TProgramCall> WallpaperCalls(TWallpaperDesktop Desktop, const std::string& FileName, bool Tile,
                                         bool Stretch, const std::string& XfceProperties = {});

// The program keeps one file name for its wallpaper, and a desktop that
// caches the picture by its setting's value would keep showing the old one:
// the calls that clear those settings first (Xfce; Plasma's script clears its
// own, and GNOME, Cinnamon and MATE watch the file itself). Their failure is
// no failure.
std::vector<TProgramCall> WallpaperRefreshCalls(TWallpaperDesktop Desktop, const std::string& XfceProperties = {});

// Runs a program and waits for it; true when it exited with 0. Output, when
// given, receives its standard output. Tests put a recording fake in place;
// without one a QProcess runs the program.
class TProgramRunner {
 public:
  virtual ~TProgramRunner() = default;
  virtual bool Run(const TProgramCall& Call, std::string* Output) = 0;
};
void InstallProgramRunner(TProgramRunner* Runner);
TProgramRunner* CurrentProgramRunner();
using TScopedProgramRunner = TScopedInstall<TProgramRunner, InstallProgramRunner, CurrentProgramRunner>;

// Has the desktop in use show FileName as its wallpaper (tiled, stretched or
// centred) and keep it. False on an unsupported desktop or when a call failed.
bool WriteWallpaperSettings(const std::string& FileName, bool Tile, bool Stretch);
