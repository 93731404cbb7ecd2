/*
 * Turns a picture into the desktop's wallpaper in two steps: it saves the picture to a file, then
 * points the desktop's settings at that file. The service supplies the fixed path and the primary
 * screen's size; the free function does the work and can be given any file and size.
 */
#include "extras/fullscreen/WallpaperFile.h"

#include <QGuiApplication>
#include <QScreen>

#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Bitmap.h"
#include "platform/DesktopThumbnailer.h"
#include "platform/Files.h"
#include "platform/qt/DesktopWallpaper.h"
#include "raster/pixels/Geometry.h"
#include "raster/resample/Resize24.h"
#include "shell/Settings.h"

namespace {

constexpr TResizeQuality FilteredQuality = 3;

// Formats above 8 bits all give 2^24, which the caller takes as a sign that no colour reduction is
// needed.
int FormatColorCount(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    default: return 16777216;
  }
}

}  // namespace

std::string WallpaperFilePath() {
  const std::string Home = XdgDataHome();
  if (Home.empty()) return {};
  return Home + "/" + SettingsFolderName + "/" + WallpaperFileName;
}

bool DesktopWallpaperSupported() {
  return WallpaperDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString()) != TWallpaperDesktop::Unsupported;
}

bool SetDesktopWallpaper(const TBitmap& Picture, const std::string& FileName, bool Tile, bool Stretch, bool Fit,
                         int ScreenWidth, int ScreenHeight) {
  if (Picture.Empty() || FileName.empty()) return false;
  TBitmap Written;
  // Without a known screen size the picture is written as it is, even when Fit is asked for.
  if (Fit && ScreenWidth > 0 && ScreenHeight > 0) {
    // Taken from the source, since filtering mixes colours and the resized bitmap need not keep
    // its format. A 4000x3000 picture on a 1920x1080 screen becomes 1440x1080.
    const int Colors = FormatColorCount(Picture.PixelFormat());
      int W = Picture.Width(), H = Picture.Height();
    FitSizeInBox(W, H, ScreenWidth, ScreenHeight);
    ResizeBitmapTo(W, H, FilteredQuality, Written, Picture);
    if (Colors <= 256) ReducePixelFormat(Written, Colors, true, true);
  } else {
    Written.Assign(Picture);
  }
  // The save works on a copy of the name, and the settings get that same copy, so both steps agree
  // on the file.
  std::string Name = FileName;
  if (SaveImageFile(Name, Written, TWriteRequest()) <= 0) return false;
  return WriteWallpaperSettings(Name, Tile, Stretch);
}

void TDesktopWallpaperService::SetDesktopWallpaper(const TBitmap& Picture, bool Tile, bool Stretch, bool Fit) {
  const std::string File = WallpaperFilePath();
  if (File.empty()) return;
  // The folder may not exist yet; the save reports its own failure.
  ForceDirectories(ExtractFileDir(File));
  const QScreen* Screen = QGuiApplication::primaryScreen();
  // A default QSize is -1 x -1, which turns the fitting off when there is no screen.
  const QSize Size = Screen ? Screen->size() : QSize();
  ::SetDesktopWallpaper(Picture, File, Tile, Stretch, Fit, Size.width(), Size.height());
}
