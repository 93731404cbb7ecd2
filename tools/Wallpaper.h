#pragma once
// Tools > "Définir comme papier peint": the command's steps up to handing the
// picture over. Where the picture file lives and how the desktop takes it are
// the wallpaper service's, which the program installs at start-up.
#include "platform/ScopedInstall.h"

class TBitmap;
class TEditContext;

class TWallpaperService {
 public:
  virtual ~TWallpaperService() = default;
  // Picture becomes the desktop's wallpaper: tiled ("Mosaïque"), stretched,
  // or fitted to the screen ("Ajuster à l'écran"); centred otherwise.
  virtual void SetDesktopWallpaper(const TBitmap& Picture, bool Tile, bool Stretch, bool Fit) = 0;
};
void InstallWallpaperService(TWallpaperService* Service);
TWallpaperService* CurrentWallpaperService();
using TScopedWallpaperService = TScopedInstall<TWallpaperService, InstallWallpaperService, CurrentWallpaperService>;

enum class TWallpaperMode { Centre, Tile, Fit };

// After the question "Voulez-vous définir l'image actuelle comme papier
// peint ?" answered Yes: the pending repaints, every visible layer rendered
// into the document's picture, and the picture handed over (reduced without
// optimisation or dithering to the document's colour count when that is 256
// or less). False when the answer was not Yes, and without a service (then
// nothing is asked).
bool SetImageAsWallpaper(TEditContext& Ctx, TWallpaperMode Mode);
