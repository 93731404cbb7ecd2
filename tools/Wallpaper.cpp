#include "tools/Wallpaper.h"

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "formats/gif/GIFReader.h"
#include "formats/hub/BmpConvert.h"
#include "platform/Bitmap.h"
#include "platform/qt/Forms.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {
TWallpaperService* Installed = nullptr;
}  // namespace

void InstallWallpaperService(TWallpaperService* Service) { Installed = Service; }
TWallpaperService* CurrentWallpaperService() { return Installed; }

bool SetImageAsWallpaper(TEditContext& Ctx, TWallpaperMode Mode) {
  // Without a service to take the picture the question would lead nowhere.
  if (!Installed) return false;
  if (ShowMessageBox(UiTextTable.GetTrDlgImage1, mtConfirmation, mbYes | mbNo) != mrYes) return false;
  if (Ctx.Window) Ctx.Window->UpdateImageViews();
  TMyImageLayered& Doc = Ctx.Document;
  Doc.FlattenToPicture(false);
  const bool Tile = Mode == TWallpaperMode::Tile, Fit = Mode == TWallpaperMode::Fit;
  if (Doc.ColorCount > 256) {
    Installed->SetDesktopWallpaper(Doc.Picture, Tile, false, Fit);
    return true;
  }
  TBitmap Reduced;
  Reduced.Assign(Doc.Picture);
  try {
    ReducePixelFormat(Reduced, Doc.ColorCount, false, false);
  } catch (const GIFException&) {
    // The composite holds more colours than the document's count (a
    // half-transparent layer over the picture): an optimised palette takes them.
    Reduced.Assign(Doc.Picture);
    ReducePixelFormat(Reduced, Doc.ColorCount, true, false);
  }
  Installed->SetDesktopWallpaper(Reduced, Tile, false, Fit);
  return true;
}
