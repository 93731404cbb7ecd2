/*
 * Reads pictures into image windows, writes them back and updates the recent-file list on the way.
 * The open dialog, the recent entries, drops and forwarded arguments go through OpenFiles to
 * OpenImage, while the save commands end in SaveImage. Both put a load/save hook in place around
 * the hub's work, and the hub's events arrive in FileIoEvent, which can refuse the operation or
 * fit the pixels and options to the format. SaveImage shares its state with those events through
 * FSaving, FWorkBitmap, FSaveRequest and FCheckFormat, so these must be set before the hub is
 * called and are cleared when the save ends.
 */
#include "shell/MainForm.h"
#include "shell/SlideShow.h"
// The road from a file name to an image window and back: opening, dropping,
// the second start's hand-over.

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/jpeg/JpegUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/SingleInstance.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/LayerRecords.h"
#include "shell/FileOperations.h"
#include "shell/SaveOptions.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Files opened from one list (a drop, the open dialog, a second start), at most.
constexpr int MaxDroppedFiles = 20;
// Recent-file captions keep this many characters of the name.
constexpr int RecentCaptionLength = 30;
// Two to the power of 24, the number of values a 24-bit pixel can take.
constexpr int TrueColorCount = 16777216;

// Puts a flag back to false on every way out.
struct TFlagReset {
  // A reference, so the flag must outlive the guard. Setting it to true is the caller's job.
  bool& Flag;
  ~TFlagReset() { Flag = false; }
};

}  // namespace

// The result of each opening is ignored, so one file that fails does not keep the following ones
// from opening. No limit is applied here; callers shorten their lists first.
void TMainForm::OpenFiles(const std::vector<std::string>& files) {
  for (const std::string& f : files) OpenImage(f, true, true);
}

void TMainForm::OnSecondInstance(const QStringList& arguments) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // The window has already come to the front by now, so a second start is visible even when a
  // command in progress refuses its files.
  if (!CommandAllowed()) return;
  std::vector<std::string> files;
  // The limit counts the arguments looked at, not the files kept: options and empty strings are
  // skipped but still use up a place.
  for (qsizetype i = 0; i < arguments.size() && i < MaxForwardedArguments; ++i)
    if (!arguments[i].startsWith('-') && !arguments[i].isEmpty()) files.push_back(StdStr(arguments[i]));
  OpenFiles(files);
}

// ---- the command guard and the busy state

bool TMainForm::CommandAllowed() {
  // With no command host there is nothing that could object, so the command is allowed.
  TCommandHost* host = CurrentCommandHost();
  return !host || host->CheckCommandAllowed();
}

void TMainForm::BeginFileBusy(const std::string& text) {
  if (TCommandHost* host = CurrentCommandHost()) {
    host->BeginBusy(text, true);
    return;
  }
  // Qt stacks override cursors, so only the outermost call pushes one. Two nested begins raise the
  // depth to 2, and the cursor is restored when the second end brings it back to 0.
  if (FBusyDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  FStatusPanels[0]->setText(QStr(text));
  // Painted at once, because the work that follows may not return to the event loop for a while.
  FStatusPanels[0]->repaint();
}

void TMainForm::EndFileBusy() {
  if (TCommandHost* host = CurrentCommandHost()) {
    host->EndBusy();
    return;
  }
  // The test for a positive depth keeps a surplus end from driving the counter below zero, which
  // would upset the pairing of later calls.
  if (FBusyDepth > 0 && --FBusyDepth == 0) QApplication::restoreOverrideCursor();
  // Also replaces the busy text in the first status panel with the ready text.
  RefreshCommandStates();
}

// ---- opening

bool TMainForm::OpenImage(const std::string& fileName, bool inNewWindow, bool remember) {
  // A null target means "make a new window". Reopening in place needs a current window and fails
  // before the busy state begins if there is none.
  TNewImgForm* target = inNewWindow ? nullptr : CurrentImageWindow();
  if (!inNewWindow && !target) return false;
  BeginFileBusy(UiTextTable.GetTrStaOpening);
  for (TNewImgForm* w : ImageWindows()) w->ViewWidget().repaint();
  // Whatever happens below, the hook goes and the busy state ends.
  struct TOpenScope {
    TMainForm& Form;
    TScopedLoadSaveHook Hook;
    explicit TOpenScope(TMainForm& f) : Form(f), Hook(&f) {}
    // The destructor body runs before the members are destroyed, so the busy state ends while the
    // hook is still installed.
    ~TOpenScope() { Form.EndFileBusy(); }
  } scope(*this);
  // A copy, because fileName may refer to the window's own FileName, as it does when reverting,
  // and RetitleWindow overwrites that string.
  std::string name = fileName;
  TBitmap picture;
  TPictureFacts facts;
  TReadRequest request;
  // The native file is read once, whole.
  request.WholeDocument = true;
  // Zero or less ends the opening here, before any window is created or any document replaced.
  if (ReadImageFile(name, picture, facts, request, FSettings.OpenDir) <= 0) return false;
  std::unique_ptr<TMyImageLayered> opened = std::move(facts.Document);
  const bool native = opened != nullptr;
  // A flat picture gets an empty layered document. It only carries the colour count into
  // ReplaceActiveDocument; the pixels travel separately in picture.
  if (!native) opened = std::make_unique<TMyImageLayered>();
  FDecodeColorCount = facts.ColorCount;
  // Force16M makes every opened picture true colour: nothing to count.
  const int colorCount = FSettings.Force16M ? TrueColorCount : DetermineOpenedColorCount(facts, picture);
  // Zero makes ApplyExifOrientation leave the pixels alone. The value is also stored in the window
  // further down, where a later save uses it to turn the pixels back.
  FExifOrientation = native || !FSettings.ExifRotation ? 0 : facts.ExifOrientation;
  ApplyExifOrientation(picture);

  TNewImgForm* window = target;
  if (!window) {
    window = native ? NewWindowOnDocument(*opened, colorCount, name) : nullptr;
    if (!native) {
      NewImageWindow(picture, colorCount, 0, name);
      // NewImageWindow returns the document, not its window, so the window is fetched as the
      // current one. This relies on the new window having become active.
      window = CurrentImageWindow();
    }
    if (!window) return false;
  } else {
    opened->ColorCount = colorCount;
    // A null background tells the callee to take over the whole layered document instead of a
    // single picture.
    ReplaceActiveDocument(*opened, native ? nullptr : &picture);
  }
  if (target && window->FileName != name) {
    // Reopened in place on another file (navigation, trash): the window follows it.
    RetitleWindow(*window, name);
    window->SetWindowMenuCaption(ExtractFileName(name));
  }
  window->ExifOrientation = FExifOrientation;
  TMyImageLayered& doc = window->Image();
  if (native && !facts.DocumentComplete) window->KeptModified = true;

  if (FSettings.Force16M) {
    doc.ColorCount = TrueColorCount;
    if (doc.Layers.GetCount() > 0) {
      TLayerItem& background = doc.Layers.GetItem(0);
      TBitmap& image = background.Image;
      if (image.Transparent() && image.PixelFormat() == pf24bit) {
        // The key colour is read and passed on with the background's mask before transparency is
        // switched off. Only a 24-bit background that still uses a key colour goes through this.
        MaskKeyColour(image, background.Mask, image.TransparentColor());
        image.SetTransparent(false);
        doc.PictureChanged();
      }
    }
    RefreshCommandStates();
  }

  // The native document keeps its own comment and resolution.
  window->HasMetadata = facts.HasExif || facts.HasIptc;
  if (!native) {
    doc.Comment = facts.Comment;
    doc.ResolutionX = doc.ResolutionY = facts.Resolution;
  }

  if (remember) {
    // A locked directory setting keeps both folders as they are, but the file still enters the
    // recent list.
    if (!FSettings.LockDir) {
      FSettings.OpenDir = ExtractFileDir(name);
      if (FSettings.UniqueDir || FSettings.SaveDir.empty()) FSettings.SaveDir = FSettings.OpenDir;
    }
    AddRecentFile(name);
  }
  return true;
}

// Returns true when loading may go on. Reverting and navigating skip the search, since a revert
// reads the very file its window already shows and would otherwise be refused.
bool TMainForm::CheckAlreadyOpen(const std::string& fileName) {
  if (FReverting || FNavigating) return true;
  // File identity is the canonical path, letter case kept.
  const std::string wanted = CanonicalFileName(fileName);
  for (TNewImgForm* w : ImageWindows()) {
    if (CanonicalFileName(w->FileName) != wanted) continue;
    QMdiSubWindow* sub = w->SubWindow();
    // A disabled window is not activated, and one that is already active is left alone. The
    // message appears in either case.
    if (sub && sub->isEnabled() && FMdiArea->activeSubWindow() != sub) FMdiArea->setActiveSubWindow(sub);
    w->repaint();
    ShowMessageBox(UiTextTable.GetTrDlgMain7, mtWarning, mbOK);
    return false;
  }
  return true;
}

int TMainForm::DetermineOpenedColorCount(const TPictureFacts& facts, TBitmap& picture) {
  // A count of -1 means the reader did not supply one, and only then are the pixels counted. The
  // counted number is converted to a pixel format and back, so the result is that format's
  // capacity and not the exact number of colours found.
  if (facts.ColorCount != -1) return facts.ColorCount;
  if (picture.PixelFormat() != pf24bit) {
    // Widened on a copy, so the caller's picture keeps its pixel format and palette.
    TBitmap wide(picture);
    wide.SetPixelFormat(pf24bit);
    return PixelFormatColorCount(PixelFormatForColorCount(CountBitmapColors(wide)));
  }
  return PixelFormatColorCount(PixelFormatForColorCount(CountBitmapColors(picture)));
}

// Turns the pixels upright for the EXIF values 3, 6 and 8; other values change nothing.
// FileIoEvent undoes this on saving, so the modes here and there must stay inverse: 6 uses mode 2
// here and 3 there, 8 the reverse, and 3 uses mode 4 both times.
void TMainForm::ApplyExifOrientation(TBitmap& bitmap) {
  switch (FExifOrientation) {
    case 3: FlipRotateBitmap(&bitmap, 4); break;
    case 6: FlipRotateBitmap(&bitmap, 2); break;
    case 8: FlipRotateBitmap(&bitmap, 3); break;
    default: break;
  }
}

TNewImgForm* TMainForm::NewWindowOnDocument(const TMyImageLayered& document, int colorCount,
                                            const std::string& name) {
  const bool maximized = FSettings.MaximizeImgWin || (FMdiArea->activeSubWindow() &&
                                                      FMdiArea->activeSubWindow()->isMaximized());
  auto* w = new TNewImgForm(FMdiArea, maximized, true, colorCount, false, name, &document, nullptr);
  // The subwindow carries the name as a property too. RetitleWindow updates both, so a rename
  // should go through it.
  w->SubWindow()->setProperty("FileName", QStr(w->FileName));
  w->ViewWidget().setFocus();
  RefreshCommandStates();
  return w;
}

// Swaps the content of the current window without creating a new one. With a background the window
// gets a single picture as its base layer; without one it gets the given layered document.
void TMainForm::ReplaceActiveDocument(TMyImageLayered& document, const TBitmap* background) {
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return;
  // Taken before the window's image is replaced and written back afterwards, so the count decided
  // by OpenImage holds in both branches.
  const int colorCount = document.ColorCount;
  if (background) {
    w->Image().Assign(nullptr);
    InitBackgroundLayer(w->Navigator(), *background);
  } else {
    w->Image().Assign(&document);
    // The last layer becomes the active one: with three layers, index 2.
    w->Image().SetActiveIndex(w->Image().Layers.GetCount() - 1);
  }
  w->Image().ColorCount = colorCount;
  w->Navigator().RefreshLayers(true);
  // The recorded steps belong to the document just replaced and could not be applied to the new
  // one.
  w->UndoList().Clear();
  w->SetSavedState();
  w->FitAndShrink(w->AutoFit, false);
  w->ViewWidget().viewport()->update();
  RefreshCommandStates();
}

// ---- the hub's events

void TMainForm::FileIoEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent kind, bool& result) {
  switch (kind) {
    case leBeforeLoad:
      result = CheckAlreadyOpen(fileName);
      return;
    case leAfterLoad:
      return;
    case leBeforeSave: {
      result = true;
      if (FCheckFormat && FSaving) result = ::CheckSaveFormat(FSaving->Image(), fileName);
      if (!result) return;
      // Runs before the early return below, so formats without an options page also get their
      // pixels prepared.
      PrepareSaveBitmap(fileName);
      const TFormatEntry* entry = FileFormatList().FindFormat(fileName);
      if (!entry || entry->SavePage < 0 || !picture) return;
      const auto page = TSaveOptionsPage(entry->SavePage);
      TSaveOptionsAsker* asker = CurrentSaveOptionsAsker();
      // Works on a copy, so a cancelled dialog leaves the remembered choices untouched. Only the
      // GIF and Targa choices are written back after an accepted one; the JPEG choices hold for
      // this save alone.
      TSaveChoices choices = FLastSaveChoices;
      bool asked = false;
      bool apply = true;
      if (page == spJpeg && FSettings.JpgCompression >= 0) {
        // A set quality replaces the dialog and is kept within 1 to 100: 0 becomes 1 and 150
        // becomes 100. A negative setting leads to the asker instead.
        choices.JpegQuality = std::clamp(FSettings.JpgCompression, 1, 100);
      } else if (asker) {
        result = asker->AskSaveOptions(page, choices);
        if (!result) return;
        asked = true;
        // The dialog put the status back; the save's busy state goes on.
        if (page == spJpeg) SetStatusText(UiTextTable.GetTrStaSaving);
      } else {
        // Neither a set quality nor anyone to ask: the JPEG writer's own.
        apply = page != spJpeg;
      }
      if (apply && entry->ApplyChoices) entry->ApplyChoices(*picture, choices, asked);
      // Without a dialog the request keeps the values SaveImage filled in from the settings and
      // the last choices.
      if (asked && FSaveRequest) {
        TWriteRequest& request = *FSaveRequest;
        if (page == spJpeg && choices.MetadataChoiceShown) request.KeepMetadata = choices.KeepMetadata;
        if (page == spGif) {
          request.GifInterlaced = FLastSaveChoices.GifInterlaced = choices.GifInterlaced;
          request.GifOptimizePalette = FLastSaveChoices.GifOptimizePalette = choices.GifOptimizePalette;
        }
        if (page == spTarga) request.TargaRle = FLastSaveChoices.TargaRle = choices.TargaRle;
      }
      // The stored orientation must still apply to the pixels written.
      if (page == spJpeg && FSaveRequest && FSaveRequest->KeepMetadata && FSaving && FSaving->HasMetadata &&
          FWorkBitmap) {
        switch (FSaving->ExifOrientation) {
          case 3: FlipRotateBitmap(FWorkBitmap.get(), 4); break;
          case 6: FlipRotateBitmap(FWorkBitmap.get(), 3); break;
          case 8: FlipRotateBitmap(FWorkBitmap.get(), 2); break;
          default: break;
        }
      }
      return;
    }
    case leAfterSave:
      return;
    case leFailure:
      StopRunningSlideShow();
      return;
  }
}

// ---- saving

void TMainForm::ChooseSaveExtension(const std::string& fileName, std::string& proposedName) {
  if (!fileName.empty()) return;
  TNewImgForm* w = FSaving;
  // A proposal that already has a folder, such as those from the "save in" menu, keeps it.
  if (ExtractFilePath(proposedName).empty()) {
    const std::string& folder =
        FSettings.UniqueDir || FSettings.SaveDir.empty() ? FSettings.OpenDir : FSettings.SaveDir;
    if (!folder.empty()) proposedName = IncludeTrailingPathDelimiter(folder) + proposedName;
  }
  if (FSettings.DefaultFormat >= 0) {
    const std::string ext = GetSaveFormatText(FSettings.DefaultFormat, 2);
    if (!ext.empty()) proposedName = ChangeFileExt(proposedName, ext);
  }
  if (!w || w->Image().Layers.GetCount() == 0) return;
  const TMyImageLayered& doc = w->Image();
  // Judged on the name with the default extension already applied, so a default format that would
  // drop layers gives way to the native one.
  switch (SaveFormatLoss(doc, proposedName)) {
    case TSaveLoss::None: break;
    case TSaveLoss::Layers: proposedName = ChangeFileExt(proposedName, ".qdi"); break;
    case TSaveLoss::Alpha: proposedName = ChangeFileExt(proposedName, ".png"); break;
    case TSaveLoss::Transparency:
      // GIF holds at most 256 colours: a picture with 256 is offered as .gif, one with 16777216 as
      // .png.
      proposedName = ChangeFileExt(proposedName, doc.ColorCount > 256 ? ".png" : ".gif");
      break;
  }
}

// Fills FWorkBitmap with the flat picture for formats without layers. It does nothing outside a
// save, for a layered format or for a document without layers.
void TMainForm::PrepareSaveBitmap(const std::string& fileName) {
  if (!FSaving || !FWorkBitmap || FormatKeepsLayers(fileName)) return;
  TMyImageLayered& doc = FSaving->Image();
  if (doc.Layers.GetCount() == 0) return;
  TBitmap& work = *FWorkBitmap;
  if (::IsBackgroundTransparent(doc) && (FormatKeepsAlpha(fileName) || FormatKeepsTransparency(fileName))) {
    doc.GetFlattened(work);
  } else if (doc.Layers.GetCount() < 2) {
    const TBitmap& background = doc.Layers.GetItem(0).Image;
    work.Assign(background);
    // The flag is cleared on the work copy only; the document's background stays transparent.
    if (background.Transparent() && !FormatKeepsTransparency(fileName)) work.SetTransparent(false);
    // Palette pictures are reduced to what the format can store. With 16 colours, a format for
    // indexed colours gets 16 and one limited to 8-bit palettes gets 256. Counts of 0 or above 256
    // leave the pixels unchanged.
    if (doc.ColorCount > 0 && doc.ColorCount <= 256) {
      if (FormatStoresIndexedColors(fileName))
        ReducePixelFormat(work, doc.ColorCount, false, false);
      else if (FormatStores8BitPalette(fileName))
        ReducePixelFormat(work, 256, false, false);
    }
  } else {
    // Several layers are merged into the document's Picture first, and the work bitmap is then
    // copied from it.
    doc.FlattenToPicture(false);
    work.Assign(doc.Picture);
  }
}

// An empty fileName asks for the save dialog, with proposedName as its suggestion; otherwise the
// file is written under the given name. Returns false, with the window's name and saved state
// untouched, when nothing was written.
bool TMainForm::SaveImage(const std::string& fileName, const std::string& proposedName, bool remember,
                          bool checkFormat) {
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return false;
  FWorkBitmap = std::make_unique<TBitmap>();
  // Must precede ChooseSaveExtension, which examines the document through this pointer.
  FSaving = w;
  BeginFileBusy(UiTextTable.GetTrStaSaving);
  struct TSaveScope {
    TMainForm& Form;
    TScopedLoadSaveHook Hook;
    explicit TSaveScope(TMainForm& f) : Form(f), Hook(&f) {}
    ~TSaveScope() {
      Form.FWorkBitmap.reset();
      Form.FSaving = nullptr;
      // The pointer refers to a local of SaveImage and must not survive the call.
      Form.FSaveRequest = nullptr;
      Form.FCheckFormat = false;
      Form.EndFileBusy();
    }
  } scope(*this);
  std::string proposed = proposedName;
  ChooseSaveExtension(fileName, proposed);
  TMyImageLayered& doc = w->Image();
  TWriteRequest request;
  request.KeepMetadata = FSettings.PreserveExif;
  request.BuildExifForForeign = true;
  request.Comment = doc.Comment;
  request.SourceFileName = w->FileName;
  request.Resolution = doc.ResolutionX;
  request.KeepFileDate = FSettings.PreserveFileDate;
  request.GifInterlaced = FLastSaveChoices.GifInterlaced;
  request.GifOptimizePalette = FLastSaveChoices.GifOptimizePalette;
  request.TargaRle = FLastSaveChoices.TargaRle;
  // From here FileIoEvent can alter the request while the hub runs, so its fields may differ from
  // the values above once the save returns.
  FSaveRequest = &request;
  FCheckFormat = checkFormat;
  // A copy for two reasons: the code below needs the final name after a dialog, and fileName may
  // refer to the window's FileName, which RetitleWindow overwrites.
  std::string name = fileName;
  const bool dialog = fileName.empty();
  if (SaveImageOrLayers(name, *FWorkBitmap, &doc, request, proposed) <= 0) return false;

  w->SetSavedState();
  RetitleWindow(*w, name);
  if (dialog && remember && !FSettings.LockDir) {
    FSettings.SaveDir = ExtractFileDir(name);
    if (FSettings.UniqueDir) FSettings.OpenDir = FSettings.SaveDir;
  }
  w->Unsaved = false;
  // Uses KeepMetadata as it stands after the save, since the JPEG dialog may have changed it, and
  // then looks into the written file itself.
  w->HasMetadata = request.KeepMetadata && FormatKeepsMetadata(name) && HasExifOrIptc(name);
  // Saving under the existing name leaves the menu caption and the recent list as they were.
  if (dialog && remember) {
    w->SetWindowMenuCaption(ExtractFileName(name));
    AddRecentFile(name);
  }
  return true;
}

bool TMainForm::CheckSaveFormat(TNewImgForm& window) { return ::CheckSaveFormat(window.Image(), window.FileName); }

void TMainForm::SetActiveFileName(const std::string& fileName) {
  if (TNewImgForm* w = CurrentImageWindow()) SetWindowFileName(*w, fileName);
}

void TMainForm::SetWindowFileName(TNewImgForm& window, const std::string& fileName) {
  // Has to come first: it looks up the window's old name, which RetitleWindow replaces.
  RenameRecentFile(window.FileName, fileName);
  RetitleWindow(window, fileName);
  window.SetWindowMenuCaption(ExtractFileName(fileName));
  RefreshCommandStates();
}

void TMainForm::RetitleWindow(TNewImgForm& window, const std::string& fileName) {
  window.FileName = fileName;
  window.SubWindow()->setWindowTitle(QStr(ExtractFileName(fileName)));
  window.SubWindow()->setProperty("FileName", QStr(fileName));
}

// ---- recent files

void TMainForm::RenameRecentFile(const std::string& oldName, const std::string& newName) {
  for (std::string& entry : FSettings.RecentFiles)
    if (entry == oldName) entry = newName;
}

void TMainForm::RemoveRecentFile(const std::string& fileName) { std::erase(FSettings.RecentFiles, fileName); }

std::string TMainForm::RecentFileCaption(int index) const {
  const auto& list = FSettings.RecentFiles;
  // The index counts from 0 while the caption counts from 1, so index 0 gives a text starting with
  // "1". An index outside the list gives an empty caption.
  if (index < 0 || size_t(index) >= list.size()) return "";
  // Shortened before the ampersands are escaped, so the doubled ones do not count towards the
  // limit and no pair can be cut in half.
  return IntToStr(index + 1) + "  " + EscapeAmpersands(TruncateWithEllipsis(ExtractFileName(list[size_t(index)]),
                                                                            RecentCaptionLength));
}

// ---- the File menu

void TMainForm::BuildFileCommands() {
  SetCommand("MenuFichierOuvrir", [this] { MenuFichierOuvrirClick(); });
  SetCommand("MenuFichierRetablir", [this] { MenuFichierRetablirClick(); });
  // Menu names are numbered from 1 and list positions from 0: MenuFichierRecent1 opens entry 0.
  for (int i = 1; i <= MaxRecentFiles; ++i)
    SetCommand("MenuFichierRecent" + IntToStr(i), [this, tag = i - 1] { MenuFichierNClick(tag); });
  if (auto* recent = findChild<QMenu*>("MenuFichierRecentsMenu"))
    connect(recent, &QMenu::aboutToShow, this, [this] { MenuFichierRecentsClick(); });
  SetCommand("MenuFichierEnregistrer", [this] { MenuFichierEnregistrerClick(); });
  SetCommand("MenuFichierEnregistrerSous", [this] { MenuFichierEnregistrerSousClick(); });
  if (auto* saveIn = findChild<QMenu*>("MenuFichierEnregistrerDansMenu"))
    connect(saveIn, &QMenu::aboutToShow, this, [this] { MenuFichierEnregistrerDansClick(); });
  const char* saveInItems[] = {"MenuEnregistrerDansImage", "MenuEnregistrerDansMasques", "MenuEnregistrerDansMotifs",
                               "MenuEnregistrerDansTextures", "MenuEnregistrerDansPNG"};
  // The position in the array is the tag that MenuEnregistrerDansClick switches on, so the two
  // orders must match: position 2 leads to the patterns folder.
  for (int tag = 0; tag < 5; ++tag) SetCommand(saveInItems[tag], [this, tag] { MenuEnregistrerDansClick(tag); });
}

void TMainForm::MenuFichierOuvrirClick() {
  if (!CommandAllowed()) return;
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaOpening));
  const std::optional<std::vector<std::string>> chosen = SelectImageFiles(FSettings.OpenDir);
  // Runs before the test for a cancelled dialog, so the "opening" text is removed in that case
  // too.
  RefreshCommandStates();
  if (!chosen) return;
  std::vector<std::string> files = *chosen;
  if (files.size() > size_t(MaxDroppedFiles)) files.resize(size_t(MaxDroppedFiles));
  OpenFiles(files);
}

void TMainForm::MenuFichierRetablirClick() {
  TNewImgForm* w = CurrentImageWindow();
  if (!w || w->Unsaved) return;
  if (ShowMessageBox(UiTextTable.GetTrDlgMain5, mtConfirmation, mbYes | mbNo) == 7) return;
  FReverting = true;
  // Clears the flag even if the opening fails or throws. Left set, it would switch off the check
  // for files already open.
  TFlagReset reset{FReverting};
  OpenImage(w->FileName, false, false);
}

void TMainForm::MenuFichierRecentsClick() {
  const int count = int(FSettings.RecentFiles.size());
  // Goes through every menu slot, not just the filled ones, so that entries left over from a
  // longer list are hidden.
  for (int i = 1; i <= MaxRecentFiles; ++i) {
    QAction* item = MenuItem("MenuFichierRecent" + IntToStr(i));
    if (!item) continue;
    item->setVisible(i <= count);
    if (i <= count) item->setText(QStr(RecentFileCaption(i - 1)));
  }
}

void TMainForm::MenuFichierNClick(int tag) {
  if (tag < 0 || size_t(tag) >= FSettings.RecentFiles.size()) return;
  // A copy is needed because a successful opening rearranges the recent list through
  // AddRecentFile.
  const std::string name = FSettings.RecentFiles[size_t(tag)];
  OpenFiles({name});
}

void TMainForm::MenuFichierEnregistrerClick() {
  if (!CommandAllowed()) return;
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return;
  // Writing straight back requires a window that has a saved file in a format that can be written;
  // otherwise the user chooses a name.
  if (!w->Unsaved && IsSaveFormatFile(w->FileName))
    SaveImage(w->FileName, "", true, true);
  else
    MenuFichierEnregistrerSousClick();
}

void TMainForm::MenuFichierEnregistrerSousClick() {
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return;
  // Only the bare name is proposed, which leaves the choice of folder to ChooseSaveExtension.
  SaveImage("", ExtractFileName(w->FileName), true, true);
}

void TMainForm::MenuFichierEnregistrerDansClick() {
  if (QAction* png = MenuItem("MenuEnregistrerDansPNG")) png->setVisible(false);
}

void TMainForm::MenuEnregistrerDansClick(int tag) {
  TNewImgForm* w = CurrentImageWindow();
  if (!w) return;
  std::string proposed;
  switch (tag) {
    case 0: proposed = w->FileName; break;
    // The proposal carries its target folder, so the usual save folder is not put in front of it.
    // Since SaveImage is called below with remember off, these saves change neither the remembered
    // folders nor the recent list.
    case 1: proposed = ChangeFileFolder(w->FileName, FFolders.Masks); break;
    case 2: proposed = ChangeFileFolder(w->FileName, FFolders.Patterns); break;
    case 3: proposed = ChangeFileFolder(w->FileName, FFolders.Textures); break;
    case 4: proposed = ChangeFileExt(ChangeFileFolder(w->FileName, FFolders.PngData), ".png"); break;
    default: return;
  }
  // The format check stays: a layered picture saved into a flat format warns.
  SaveImage("", proposed, false, true);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers a drop only if the drag was accepted on entry, so drags without URLs do not reach
  // dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Counts only the local files kept: web addresses in the same drop are skipped without using
    // up a place.
    if (files.size() >= size_t(MaxDroppedFiles)) break;
    if (url.isLocalFile()) files.push_back(StdStr(url.toLocalFile()));
  }
  // The drop is accepted before the files are opened, and also when the command guard then turns
  // them away.
  event->acceptProposedAction();
  if (CommandAllowed()) OpenFiles(files);
}

