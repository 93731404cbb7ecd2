#pragma once
// The system clipboard as the picture exchange needs it: one picture out, a
// picture or a vector picture in. The windowing layer installs the real one;
// without one, nothing is offered and what is put there is dropped.
#include <memory>

#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

// A vector picture found on the clipboard (the stand-in for a metafile).
class TMyMetaFile {
 public:
  virtual ~TMyMetaFile() = default;
  // Its size in hundredths of a millimetre.
  virtual int MMWidth() const = 0;
  virtual int MMHeight() const = 0;
  // It leaves part of its area uncovered.
  virtual bool Transparent() const = 0;
  // Drawn stretched over R of a 24-bit Target, over what is there.
  virtual void Draw(TBitmap& Target, const TRect& R) const = 0;
};

class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // A raster picture is offered (a vector one does not count).
  virtual bool HasBitmap() = 0;
  virtual bool HasMetafile() = 0;
  // The offered raster picture as 24-bit; false, and Target untouched, when
  // there is none or it cannot be read.
  virtual bool GetBitmap(TBitmap& Target) = 0;
  // Null when no readable vector picture is offered.
  virtual std::unique_ptr<TMyMetaFile> GetMetafile() = 0;
  // Replaces the clipboard's contents by the picture.
  virtual void SetBitmap(const TBitmap& Picture) = 0;
  virtual void Clear() = 0;
};

void InstallClipboard(TClipboard* Clipboard);
TClipboard* CurrentClipboard();
using TScopedClipboard = TScopedInstall<TClipboard, InstallClipboard, CurrentClipboard>;

// A raster or a vector picture is offered; false without a clipboard.
bool ClipboardHasPicture();
