#pragma once
// The desktop wallpaper: the picture written to one file of the program's
// data folder, which the desktop in use then takes as its wallpaper.
#include <string>

#include "tools/Wallpaper.h"

class TBitmap;

constexpr const char* WallpaperFileName = "Papier-peint-Quadrivelle.bmp";

// $XDG_DATA_HOME (else ~/.local/share) + "/Quadrivelle 7/" + the file name;
// empty when no data folder is known.
std::string WallpaperFilePath();
// A desktop back end applies to XDG_CURRENT_DESKTOP.
bool DesktopWallpaperSupported();

// Nothing for an empty picture. With Fit, the picture goes to the file fitted
// into ScreenWidth x ScreenHeight (up or down, aspect kept, filtered), a
// picture of 256 colours or fewer reduced again to its count; else as it is.
// Only a save that succeeded reaches the desktop's settings. True when both
// were done.
bool SetDesktopWallpaper(const TBitmap& Picture, const std::string& FileName, bool Tile, bool Stretch, bool Fit,
                         int ScreenWidth, int ScreenHeight);

// The service the wallpaper commands hand their picture to: the file above,
// fitted to the primary screen.
class TDesktopWallpaperService final : public TWallpaperService {
 public:
  void SetDesktopWallpaper(const TBitmap& Picture, bool Tile, bool Stretch, bool Fit) override;
};
