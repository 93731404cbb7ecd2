/*
 * Gives the plug-in host its access to the main window: open images, folders, saved state and
 * repainting. The host speaks of documents while the main window works with image windows, so
 * calls about a document first look up its window. One services object is installed at a time and
 * is withdrawn when its main window is destroyed.
 */
#include "extras/plugins/MainWindowPluginHost.h"

#include <QObject>
#include <memory>

#include "document/EditContext.h"
#include "document/ui/NewImgForm.h"
#include "platform/Files.h"
#include "shell/MainForm.h"

namespace {

// Compares addresses, not contents or names. Null means no open window holds the document, and
// callers then do nothing.
TNewImgForm* WindowOf(const TMyImageLayered& Document) {
  for (TNewImgForm* W : ImageWindows())
    if (&W->Image() == &Document) return W;
  return nullptr;
}

class TMainWindowPluginServices final : public TPluginHostServices {
 public:
  explicit TMainWindowPluginServices(TMainForm& Main) : M(Main) {}

  std::vector<std::pair<std::string, TMyImageLayered*>> ImageWindows() override {
    std::vector<std::pair<std::string, TMyImageLayered*>> Out;
    // The :: reaches the free function; the plain name would be this method. The pointers are
    // borrowed from the windows and last no longer than they do.
    for (TNewImgForm* W : ::ImageWindows()) Out.emplace_back(W->FileName, &W->Image());
    return Out;
  }
  TMyImageLayered* ActiveImage() override { return M.GetActiveImage(); }
  void SetSaved(TMyImageLayered& Document) override {
    TNewImgForm* W = WindowOf(Document);
    if (!W) return;
    W->SetSavedState();
    M.SetButtonEnabled("BtnEnregistrer", false);
  }
  void SetFileName(TMyImageLayered& Document, const std::string& FileName) override {
    if (TNewImgForm* W = WindowOf(Document)) M.SetWindowFileName(*W, FileName);
  }
  void Repaint(TMyImageLayered& Document) override {
    Document.Invalidate();
    M.UpdateImageViews();
  }
  std::string OpenFolder() override { return Folder(M.MainSettings().OpenDir); }
  std::string SaveFolder() override { return Folder(M.MainSettings().SaveDir); }
  std::string PluginFolder() override { return Folder(M.DataFolders().Plugins); }
  std::string SettingsFile() override { return M.SettingsPath(); }
  void SetPluginWindow(QWidget* Window) override { M.SetPluginWindow(Window); }

 private:
  // An empty folder stays empty: adding the delimiter would turn "unknown" into the root folder.
  static std::string Folder(const std::string& F) { return F.empty() ? F : IncludeTrailingPathDelimiter(F); }
  TMainForm& M;
};

std::unique_ptr<TMainWindowPluginServices> Installed;

}  // namespace

void InstallMainWindowPluginServices(TMainForm& Main) {
  // Withdrawn first, because the assignment below destroys any earlier services object while the
  // host could still point to it.
  InstallPluginHostServices(nullptr);
  Installed = std::make_unique<TMainWindowPluginServices>(Main);
  InstallPluginHostServices(Installed.get());
  QObject::connect(&Main, &QObject::destroyed, [Services = Installed.get()] {
    // If a later call has installed other services, the end of this window must leave them in
    // place. The host's pointer is cleared before the object is freed.
    if (CurrentPluginHostServices() != Services) return;
    InstallPluginHostServices(nullptr);
    Installed.reset();
  });
}

std::unique_ptr<TEditContext> PluginRunContext(TMainForm& Main) { return Main.ActiveEditContext(); }
