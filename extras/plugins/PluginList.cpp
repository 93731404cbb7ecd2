/*
 * Finds plug-in libraries, keeps a sorted list of what their headers say, and runs one of them on
 * demand. Scanning loads each library, copies its header and glyph into Items and Glyphs and
 * unloads it again, so a list entry holds no pointer into library code. A later run loads the
 * library afresh by its file name, fills the host record, calls the entry point inside a
 * TPluginRun and then cleans up, whether or not the plug-in threw. Loaded is the state these steps
 * share: while it is set, a second load is refused.
 */
#include "extras/plugins/PluginList.h"

#include <QCollator>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/UndoRoad.h"
#include "extras/plugin/HostInterface.h"
#include "platform/DynLib.h"
#include "platform/Exceptions.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"

namespace {

using TIntFn = int32_t (*)();
using TPtrFn = void* (*)();
using TStructFn = THostInterface* (*)(int32_t);
using TVoidFn = void (*)();
using TColorFn = void (*)(int32_t);
using TPointFn = void (*)(int32_t, int32_t, int32_t);

// The one loaded library and its entry points.
struct TLoaded {
  TDynLib Lib;
  // Valid only while Lib is open. After a successful LoadPluginLibrary, RegisterCompatibility,
  // RegisterPluginHeader, RegisterPluginStruct and Execute are never null; the other pointers may
  // be and need a test before a call.
  TIntFn RegisterCompatibility = nullptr;
  TPtrFn RegisterApplication = nullptr;
  TPtrFn RegisterPluginLanguage = nullptr;
  TPtrFn RegisterPluginHeader = nullptr;
  TStructFn RegisterPluginStruct = nullptr;
  TPtrFn RegisterPluginGlyph = nullptr;
  TIntFn Execute = nullptr;
  TVoidFn AboutPlugin = nullptr;
  TColorFn SetColorPicker = nullptr;
  TPointFn SetPointClick = nullptr;
};
std::unique_ptr<TLoaded> Loaded;

std::vector<TPluginItem> Items;
std::vector<std::string> ToolbarNames;
// Keyed by TPluginItem::ImageIndex; a plug-in without a usable glyph has no entry here.
std::map<int, QImage> Glyphs;

QImage GenericGlyph() {
  QImage G(PluginGlyphSize, PluginGlyphSize, QImage::Format_ARGB32);
  G.fill(Qt::transparent);
  QPainter P(&G);
  P.setPen(QColor(40, 60, 120));
  P.setBrush(QColor(120, 160, 230));
  P.drawRect(2, 5, 12, 12);
  P.drawRect(6, 1, 4, 4);
  P.drawRect(14, 9, 3, 4);
  return G;
}

void Unload() {
  if (!Loaded) return;
  // Loaded is emptied before the library closes, so code that runs during the unloading already
  // finds no library loaded.
  std::unique_ptr<TLoaded> Ending = std::move(Loaded);
  Ending->Lib.Close();
}

// Ends what a plug-in's Execute or AboutPlugin may have left: the dialog
// registrations, the busy state, its window (hidden before its code goes;
// FreePluginLibrary then forgets it).
void EndPluginCall(QPointer<QWidget> Window) {
  if (TDialogHost* D = CurrentDialogHost()) {
    D->SetAttachedDialog(nullptr);
    D->SetActiveToolDialog(nullptr);
    D->SetModalLikeDialog(nullptr);
  }
  if (TCommandHost* H = CurrentCommandHost()) H->EndBusy();
  // The QPointer is null if the window was destroyed in the meantime, so a dead window is not
  // touched.
  if (Window) Window->hide();
}

// Steps 2 and 3 of a call: the record filled at the plug-in's level; false
// when the plug-in hands back no record.
bool PrepareCall() {
  // The library states its level, and the same value goes to both calls below so that its record
  // and the host's filling agree.
  const int32_t Level = Loaded->RegisterCompatibility();
  THostInterface* Record = Loaded->RegisterPluginStruct(Level);
  if (!Record) return false;
  FillHostInterface(Record, Level);
  return true;
}

// Runs Call inside a run on Context; the plug-in's error becomes an
// Exception raised once its library is gone (its exception object may live
// in the library's code).
template <class F>
void CallPlugin(TEditContext* Context, const TPluginUndo& Undo, F&& Call) {
  std::string Error;
  bool Failed = false;
  QPointer<QWidget> Window;
  {
    // The inner block makes the run end before the clean-up below and before the library is
    // unloaded.
    TPluginRun Run(Context, Undo);
    try {
      Call();
    } catch (const std::exception& E) {
      Failed = true;
      // The text is copied because E and the characters it points to do not outlive the handler.
      Error = E.what();
    } catch (...) {
      // An object of another type gives no text: Error stays empty and the generic message is
      // thrown below.
      Failed = true;
    }
    Window = PluginWindow();
  }
  EndPluginCall(Window);
  FreePluginLibrary();
  if (Failed) throw Exception(Error.empty() ? std::string("Plug-in error") : Error);
}

}  // namespace

std::vector<TPluginItem>& PluginList() { return Items; }
std::vector<std::string>& PluginToolbarList() { return ToolbarNames; }

void ClearPluginList() {
  // Both go together: items refer to glyphs by number, and new numbers are counted from the map's
  // size. The toolbar names stay.
  Items.clear();
  Glyphs.clear();
}

QImage PluginGlyph(int ImageIndex) {
  const auto It = Glyphs.find(ImageIndex);
  if (It != Glyphs.end()) return It->second;
  // Reached for an index without an entry, GenericPluginGlyph among them; the picture is drawn
  // once, on first use.
  static const QImage Generic = GenericGlyph();
  return Generic;
}

QImage ReadPluginGlyph(const void* Record) {
  const std::vector<uint32_t> Pixels = ReadPluginGlyphPixels(Record);
  if (Pixels.empty()) return {};
  QImage Out(PluginGlyphSize, PluginGlyphSize, QImage::Format_ARGB32);
  // Each pixel is a 0xAARRGGBB word, which is what Format_ARGB32 stores, so a row can be copied
  // whole.
  for (int y = 0; y < PluginGlyphSize; ++y)
    std::memcpy(Out.scanLine(y), &Pixels[size_t(y) * PluginGlyphSize], PluginGlyphSize * sizeof(uint32_t));
  return Out;
}

bool RegisterPluginRecords(const std::string& Path, const void* Header, const void* Glyph) {
  TPluginItem Item;
  // The header is checked before the glyph is stored, so a refused library leaves neither an item
  // nor a picture.
  if (!ReadPluginHeader(Header, Item)) return false;
  Item.FileName = Path;
  const QImage Picture = ReadPluginGlyph(Glyph);
  if (!Picture.isNull()) {
    // The first stored picture gets 1000, the next 1001. The numbers stay unique because pictures
    // are only removed all together.
    Item.ImageIndex = PluginGlyphBase + int(Glyphs.size());
    Glyphs[Item.ImageIndex] = Picture;
  }
  Items.push_back(std::move(Item));
  return true;
}

bool LoadPluginLibrary(const std::string& Path) {
  if (Loaded) return false;
  // Built in a local and moved into Loaded at the end, so a failed check on the way leaves Loaded
  // null.
  auto L = std::make_unique<TLoaded>();
  if (!L->Lib.Open(Path)) return false;
  L->RegisterCompatibility = L->Lib.Function<TIntFn>("RegisterCompatibility");
  L->RegisterApplication = L->Lib.Function<TPtrFn>("RegisterApplication");
  L->RegisterPluginLanguage = L->Lib.Function<TPtrFn>("RegisterPluginLanguage");
  L->RegisterPluginHeader = L->Lib.Function<TPtrFn>("RegisterPluginHeader");
  L->RegisterPluginStruct = L->Lib.Function<TStructFn>("RegisterPluginStruct");
  L->RegisterPluginGlyph = L->Lib.Function<TPtrFn>("RegisterPluginGlyph");
  L->Execute = L->Lib.Function<TIntFn>("Execute");
  L->AboutPlugin = L->Lib.Function<TVoidFn>("AboutPlugin");
  L->SetColorPicker = L->Lib.Function<TColorFn>("SetColorPicker");
  L->SetPointClick = L->Lib.Function<TPointFn>("SetPointClick");
  if (!L->RegisterCompatibility || !L->RegisterPluginHeader || !L->RegisterPluginStruct || !L->Execute) return false;
  // The language goes in before the header is requested, so a library that words its header by
  // language can already use it.
  if (L->RegisterPluginLanguage) WritePluginLanguage(L->RegisterPluginLanguage(), UiTextTable.GetTrCode, UiTextTable.GetTrLanguage);
  const void* Header = L->RegisterPluginHeader();
  if (!Header) return false;
  // Only the first character counts: "7.1" and an empty text pass, "6.5" does not.
  const char First = static_cast<const TPluginHeader*>(Header)->HostVersion[0];
  if (First != 0 && First != '7') return false;
  Loaded = std::move(L);
  return true;
}

void FreePluginLibrary() {
  // With nothing loaded this does nothing, so a surplus call is harmless.
  if (!Loaded) return;
  if (QWidget* W = PluginWindow()) W->hide();
  if (TPluginHostServices* S = CurrentPluginHostServices()) S->SetPluginWindow(nullptr);
  Unload();
}

bool IsPluginLibraryLoaded() { return Loaded != nullptr; }

bool RegisterPluginFile(const std::string& Path) {
  if (!LoadPluginLibrary(Path)) return false;
  bool Done = false;
  // An error thrown while the records are read only skips this library; the unloading below
  // happens either way.
  try {
    const void* Glyph = Loaded->RegisterPluginGlyph ? Loaded->RegisterPluginGlyph() : nullptr;
    Done = RegisterPluginRecords(Path, Loaded->RegisterPluginHeader(), Glyph);
  } catch (...) {
    Done = false;
  }
  // Plain Unload is enough, since neither Execute nor AboutPlugin has been called here.
  Unload();
  return Done;
}

int ScanPlugins(const std::string& Folder, const std::function<void(const std::string& File)>& Status) {
  // An empty folder name leaves the list as it is, unsorted, and just returns its size.
  if (Folder.empty()) return int(Items.size());
  for (const std::string& Path : FindFiles(IncludeTrailingPathDelimiter(Folder), "*.qdl", true)) {
    if (Status) Status(ExtractFileName(Path));
    // The result is ignored so that one skipped library does not end the scan. Items are appended
    // without a check for duplicates, so a rescan needs ClearPluginList first.
    RegisterPluginFile(Path);
  }
  QCollator Order;
  Order.setCaseSensitivity(Qt::CaseInsensitive);
  // Sorting moves the items, so list indices taken earlier no longer hold. Glyphs still match
  // because each item carries its ImageIndex. Equal names keep the order in which they were found.
  std::stable_sort(Items.begin(), Items.end(), [&](const TPluginItem& A, const TPluginItem& B) {
    return Order.compare(QString::fromStdString(A.Name), QString::fromStdString(B.Name)) < 0;
  });
  return int(Items.size());
}

bool IsPluginOnToolbar(int Index) {
  if (Index < 0 || Index >= int(Items.size())) return false;
  if (ToolbarNames.empty()) return true;
  // Compared without folder and without case: a library "Blur.QDL" in some folder matches the
  // entry "blur.qdl".
  const std::string File = AnsiLowerCase(ExtractFileName(Items[size_t(Index)].FileName));
  return std::any_of(ToolbarNames.begin(), ToolbarNames.end(),
                     [&](const std::string& N) { return AnsiLowerCase(N) == File; });
}

bool PluginEnabled(int Kind, uint32_t Flags, const TPluginFacts& F) {
  // Two stages: first what the kind of plug-in needs, then what its own flags ask for. Import and
  // tool plug-ins have no needs of the first sort.
  bool Base = true;
  switch (Kind) {
    case pkFilter: Base = F.Image && F.TrueColour && F.LayerVisible && !F.LayerLocked && F.PictureLayer; break;
    case pkImage: Base = F.Image && F.LayerCount == 1 && F.BackgroundVisible && !F.BackgroundLocked; break;
    case pkExport: Base = F.Image; break;
    default: break;
  }
  if (!Base) return false;
  // Only kinds that can do without an image get here; 0x40 disables them when none is open. With
  // an image open, 0x40 is not looked at.
  if (!F.Image) return (Flags & 0x40) == 0;
  const std::string Ext = AnsiLowerCase(ExtractFileExt(F.FileName));
  const auto ExtIn = [&](std::initializer_list<const char*> List) {
    return std::any_of(List.begin(), List.end(), [&](const char* E) { return Ext == E; });
  };
  // A pair's second flag counts only without its first.
  const auto Pair = [&](uint32_t First, bool HoldsFirst, uint32_t Second, bool HoldsSecond) {
    // With 0x3 set, a true-colour image passes and any other fails, because 0x1 decides alone.
    // With 0x2 alone it is the reverse; with neither flag the pair always passes.
    if (Flags & First) return HoldsFirst;
    return !(Flags & Second) || HoldsSecond;
  };
  // Every condition must hold and a clear flag asks for nothing. Flags 0x101, for instance, need
  // true colour and more than one layer.
  return Pair(0x1, F.TrueColour, 0x2, !F.TrueColour) &&
         Pair(0x4, F.BackgroundTransparent, 0x8, !F.BackgroundTransparent) &&
         Pair(0x10, F.SelectionShown, 0x20, !F.SelectionShown) &&
         Pair(0x100, F.LayerCount > 1, 0x200, F.LayerCount == 1) &&
         Pair(0x400, F.BackgroundMask, 0x800, !F.BackgroundMask) &&
         (!(Flags & 0x80) || F.ImageWindows >= 2) && (!(Flags & 0x10000) || ExtIn({".jpg", ".jpeg", ".jpe", ".jfif"})) &&
         (!(Flags & 0x20000) || ExtIn({".gif"})) && (!(Flags & 0x40000) || ExtIn({".png"})) &&
         (!(Flags & 0x80000) || ExtIn({".bmp", ".dib", ".rle"})) &&
         (!(Flags & 0x100000) || ExtIn({".tif", ".tiff", ".fax"})) && (!(Flags & 0x200000) || ExtIn({".qds"})) &&
         (!(Flags & 0x400000) || F.Metadata);
}

bool RunPlugin(const TPluginItem& Item, TEditContext* Context, const TPluginUndo& Undo) {
  if (!LoadPluginLibrary(Item.FileName)) return false;
  bool Result = false;
  CallPlugin(Context, Undo, [&] {
    // Without a record Execute is not called and Result stays false, which the caller cannot tell
    // from Execute returning 0.
    if (PrepareCall()) Result = Loaded->Execute() != 0;
  });
  return Result;
}

void ShowPluginAbout(const TPluginItem& Item, TEditContext* Context,
                     const std::function<void(const TPluginItem&)>& HostAbout) {
  if (!LoadPluginLibrary(Item.FileName)) return;
  if (!Loaded->AboutPlugin) {
    // The host's own box runs no plug-in code, so it bypasses CallPlugin; its exception passes on
    // unchanged, but only after the library is freed.
    try {
      if (HostAbout) HostAbout(Item);
    } catch (...) {
      FreePluginLibrary();
      throw;
    }
    FreePluginLibrary();
    return;
  }
  CallPlugin(Context, {}, [&] {
    if (PrepareCall()) Loaded->AboutPlugin();
  });
}

void SendColorToPlugin(TColor Color) {
  if (Loaded && Loaded->SetColorPicker) Loaded->SetColorPicker(int32_t(Color));
}

void SendPointToPlugin(TPoint Point, int Button) {
  if (Loaded && Loaded->SetPointClick) Loaded->SetPointClick(Point.X, Point.Y, Button);
}

bool RunPluginWithUndo(const TPluginItem& Item, TEditContext& Ctx, const std::string& Name) {
  if (Item.Kind != pkFilter && Item.Kind != pkImage) return false;
  if (Item.Kind == pkFilter && Ctx.WarnIfNoPixels()) return false;
  const TLayerItem* Layer = Ctx.Layer();
  if (!Layer) return false;
  // Size and colour count are noted before the run, since the plug-in may change both.
  const int W = Layer->Image.Width(), H = Layer->Image.Height();
  const int Colours = Ctx.Document.ColorCount;
  // Opened only after the refusals above, so a plug-in that cannot run leaves no undo item to
  // cancel.
  const TPluginUndo Undo = BeginPluginUndo(Ctx, Item.Kind == pkFilter ? ukImageMask : ukAllLayers, Name);
  bool Done = false;
  try {
    Done = RunPlugin(Item, &Ctx, Undo);
  } catch (...) {
    CancelCommand(Ctx, true);
    Ctx.Document.ColorCount = Colours;
    throw;
  }
  TCommandHost* Window = Ctx.Window;
  if (!Done) {
    CancelCommand(Ctx, true);
    Ctx.Document.ColorCount = Colours;
    if (Window) Window->InvalidateImage();
    return false;
  }
  if (Window) {
    Window->UpdateCommandStates();
    // The layer is fetched again because the run may have replaced it. If 800 x 600 became 400 x
    // 300, or no layer is left, the view is reset.
    const TLayerItem* After = Ctx.Layer();
    if (After && After->Image.Width() == W && After->Image.Height() == H)
      Window->UpdateStatusInfo();
    else
      Window->ResetAfterImageChange();
    Window->InvalidateImage();
    Window->AfterCommandRefresh();
  }
  return true;
}
