#pragma once
// Opening a new image window on a picture, asked of the main window by the
// commands that make a new image (paste as new image, the mask opened as an
// image). The main window implements it and installs it at start-up.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"

class TMyImageLayered;

class TNewImageWindowHost {
 public:
  virtual ~TNewImageWindowHost() = default;
  // A window on a copy of Bitmap, active afterwards; Unsaved above 0 makes
  // it count as modified; an empty Name gives the next untitled caption.
  // Answers the new window's document, null when none was opened.
  virtual TMyImageLayered* NewImageWindow(const TBitmap& Bitmap, int ColorCount, uint8_t Unsaved,
                                          const std::string& Name) = 0;
};

void InstallNewImageWindowHost(TNewImageWindowHost* Host);
TNewImageWindowHost* CurrentNewImageWindowHost();
using TScopedNewImageWindowHost =
    TScopedInstall<TNewImageWindowHost, InstallNewImageWindowHost, CurrentNewImageWindowHost>;
