/*
 * Ties the full-screen view and the desktop wallpaper into the main window at start-up. Installing
 * stores the window, then hands over the command row, the slide show hook and the wallpaper
 * service; the command later reaches the stored window.
 */
#include "extras/fullscreen/FullScreenCommands.h"

#include <QAction>
#include <QPointer>

#include "document/Commands.h"
#include "extras/fullscreen/PeForm.h"
#include "extras/fullscreen/WallpaperFile.h"
#include "platform/qt/DesktopWallpaper.h"
#include "shell/MainForm.h"
#include "shell/SlideShow.h"
#include "tools/Wallpaper.h"

namespace {

QPointer<TMainForm> Main;

void FullScreen(TCommandWork& Work) {
  // Nothing of the document changes: no undo item.
  Work.Stop = true;
  if (Main) ShowFullScreen(*Main);
}

constexpr TCommand Rows[] = {
    {"MenuZoomPe", "Plein écran / Diaporama", nullptr, TCommandNaming::Item, "BtnZoomPe", false, ukImage, FullScreen,
     nullptr, TCommandRoad::Dialog, nullptr, -1},
};

struct TSlideShow final : TSlideShowHook {
  // The :: picks the free function; without it the method would call itself.
  bool IsSlideShowRunning() override { return ::IsSlideShowRunning(); }
  void StopSlideShow() override { ::StopSlideShow(); }
} SlideShow;

TDesktopWallpaperService Wallpaper;

}  // namespace

void InstallFullScreenCommands(TMainForm& Form) {
  Main = &Form;
  AddCommands(Rows);
  InstallSlideShowHook(&SlideShow);
  const bool Supported = DesktopWallpaperSupported();
  // Null stands for no service, matching the hidden menu item below.
  InstallWallpaperService(Supported ? &Wallpaper : nullptr);
  if (QAction* Item = Form.MenuItem("MenuPapierPeint")) Item->setVisible(Supported);
}
