/*
 * Converts a list of picture files one after another: each is loaded, put through a fixed series
 * of optional steps, saved in the export format and reported. RunBatch drives the list and
 * ProcessBatchFile one file, both working on a single document whose layer 0 is replaced by each
 * loaded file. A file's result is 0 for saved, 1 for failed with the run going on, and -1 for
 * ending the run. The step numbers in RunStep are shared with ProcessBatchFile, which decides from
 * them when to redraw and when to ask for a stop. The document, the name, the metadata flag and
 * the orientation are state passed from loading to saving, so LoadFile must come first for each
 * file.
 */
#include "extras/batch/BatchRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/FilterParams.h"
#include "document/LayerList.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
#include "document/UndoList.h"
#include "filters/dialogs/DialogFilters.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/png/PngUtils.h"
#include "platform/Files.h"
#include "raster/effects/Shadows24.h"
#include "raster/kernels/AutoTones24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ChannelParams.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"

namespace {

TRect Whole(const TBitmap& P) { return TRect(0, 0, P.Width(), P.Height()); }

// Halves to even, as the machine's rounding mode does.
int RoundEven(double X) { return int(std::nearbyint(X)); }

// Gives two spellings of one file the same text, so that paths can be compared as strings. The
// weak form also accepts a path whose last parts do not exist yet, as with an output still to be
// written. On an error the path comes back unchanged.
std::string Canonical(const std::string& Path) {
  std::error_code E;
  const std::filesystem::path P = std::filesystem::weakly_canonical(std::filesystem::path(Path), E);
  return E ? Path : P.string();
}

// A direct command of the menus: its registry row's work on the batch's
// context, over the whole picture, with its record's default values. The
// menu's road around it (undo item, Repeat record, busy state) serves a
// person at a window and is left out; BeforeCopy gives the works that read
// the picture as it was (inner blur, sharper edges) their unchanged copy.
void RunRow(TEditContext& Ctx, const char* Name, bool BeforeCopy = false) {
  const TCommand* Row = FindCommand(Name);
  TLayerItem* Layer = Ctx.Layer();
  // The exception is caught in ProcessBatchFile, so an unknown command counts as a failure of the
  // file and does not end the program.
  if (!Row || !Row->Run || !Layer) throw std::runtime_error(std::string("No command ") + Name);
  const TBitmap Before = BeforeCopy ? TBitmap(Layer->Image) : TBitmap();
  const TFilterValues Values = Row->Params ? Row->Params().Defaults() : TFilterValues();
  TCommandWork Work{Ctx, *Layer, Layer->Image, Before, Whole(Layer->Image), Values, Row->Caption};
  Work.Row = Row;
  Row->Run(Work);
}

// A dialog filter's work with values of its parameter record.
void RunDialogWork(TBitmap& P, const TDialogFilter& Filter, const std::vector<std::pair<const char*, int>>& Set) {
  // Starting from the defaults means that Set needs to name only the values that differ.
  TFilterValues V = Filter.Params().Defaults();
  for (const auto& [Id, Value] : Set) V.Set(Id, Value);
  const TBitmap NoBefore;
  Filter.Work(P, NoBefore, V, Whole(P));
}

}  // namespace

// The index is the Format setting; 0 is JPEG, which the saving code tests for directly. An index
// outside 0 to 5 falls back to ".jpg".
std::string BatchExportExtension(int Index) {
  static const char* const Ext[] = {".jpg", ".bmp", ".gif", ".tga", ".png", ".tif"};
  return Index >= 0 && Index < 6 ? Ext[Index] : Ext[0];
}

// Without a sequence only the extension changes: "a.bmp" with format 4 becomes "a.png". With one,
// the source name is dropped: prefix "trip/", number 7 and format 0 give "trip_0007.jpg". The
// slash is replaced so that the prefix cannot lead into another folder. Four digits are a minimum,
// so 12345 keeps all five.
std::string BatchOutputName(const TBatchSettings& S, const std::string& Name, int Number) {
  const std::string Ext = BatchExportExtension(S.Format);
  if (!S.Sequence) return ChangeFileExt(Name, Ext);
  std::string Prefix = S.Prefix;
  std::replace(Prefix.begin(), Prefix.end(), '/', '_');
  char Digits[32];
  std::snprintf(Digits, sizeof Digits, "%.4d", Number);
  return Prefix + Digits + Ext;
}

TSize BatchResizeTarget(const TBatchSettings& S, int W, int H) {
  // Unit 1 means percent of the picture's own size: a width of 333 at 50 gives 166.5, which rounds
  // to the even 166. The other units reach this point as pixels, and their fractions are cut off,
  // not rounded.
  if (S.Unit == 1) return TSize(RoundEven(W * S.Width / 100), RoundEven(H * S.Height / 100));
  if (S.Proportions) {
    int NW = W, NH = H;
    FitSizeInBox(NW, NH, int(S.Width), int(S.Height));
    return TSize(NW, NH);
  }
  return TSize(int(S.Width), int(S.Height));
}

void BatchAutoLevels(TBitmap& Picture) { AutoLevels24(Picture, Whole(Picture)); }
void BatchAutoContrast(TBitmap& Picture) { AutoContrast24(Picture, Whole(Picture)); }

// Puts the picture on a larger or smaller canvas and returns whether it was changed. The layers go
// down in the order background, pattern, picture, shadow; each later one would be covered if drawn
// earlier.
bool BatchCanvasStep(TBitmap& Picture, const TBatchSettings& S, const TPattern32* Pattern) {
  const int Shadow = S.Shadow ? S.ShadowWidth : 0;
  // A canvas side below 10 means "as large as needed": an 800 x 600 picture with a shadow of 8
  // gets 808 x 608. Each side is decided separately.
  const int TW = S.CanvasWidth < 10 ? Picture.Width() + Shadow : S.CanvasWidth;
  const int TH = S.CanvasHeight < 10 ? Picture.Height() + Shadow : S.CanvasHeight;
  // The test looks at the size alone, so an equal size returns before background, pattern and
  // shadow are drawn.
  if (TW == Picture.Width() && TH == Picture.Height()) return false;
  TBitmap Canvas(TW, TH);
  // Picture and shadow are aligned as one block, so the shadow's strip counts in the placement. R
  // is cut back to the picture's own rectangle before the shadow is drawn.
  TRect R(0, 0, Picture.Width() + Shadow, Picture.Height() + Shadow);
  AlignRect(R, Whole(Canvas), TAnchorCode(std::clamp(S.Anchor, 0, 8)));
  TintToColor24(Canvas, S.Background, 100, Whole(Canvas));
  if (Pattern) Pattern->Tile(Canvas, Whole(Canvas));
  PasteBitmap24(Picture, Canvas, R.Left, R.Top);
  if (Shadow > 0) {
    R.Right -= Shadow;
    R.Bottom -= Shadow;
    DrawBitmapShadow(Canvas, R, Shadow, 70, true);
  }
  Picture = std::move(Canvas);
  return true;
}

// Sets the compression just before a picture is written; other events and other picture classes
// pass through untouched. Quality is held within 10 to 100, so 5 is saved as 10. PNG gets zlib's
// highest level, which costs time but no picture quality.
void TBatchLoadSaveHook::LoadSaveEvent(TPersistent* Picture, const std::string&, TLoadSaveEvent Event, bool&) {
  if (Event != leBeforeSave) return;
  if (auto* Jpeg = dynamic_cast<TJPEGImage*>(Picture)) Jpeg->CompressionQuality = std::clamp(Quality, 10, 100);
  if (auto* Png = dynamic_cast<TPngImage*>(Picture)) Png->ZlibLevel = 9;
}

// The navigator refers to the document, and the context to the navigator and the history. Members
// are initialised in the order the class declares them, whatever the order of this list, so that
// declaration order must keep each object ahead of those that refer to it.
TBatchRun::TBatchRun(TBatchSettings Settings, TBatchEvents Events)
    : FS(std::move(Settings)),
      FE(std::move(Events)),
      FDoc(std::make_unique<TMyImageLayered>()),
      FNavigator(std::make_unique<TLayerNavigator>(*FDoc)),
      // The context's history stays empty: the steps open no undo item.
      FHistory(std::make_unique<TUndoList>(1)),
      FCtx(std::make_unique<TEditContext>(*FNavigator, *FHistory)) {
  FCtx->Interactive = false;
  FCtx->Smoothing = 0;
}

TBatchRun::~TBatchRun() = default;

// The picture that the steps change in place. With no layer the caller still gets a valid
// reference, but to one static bitmap shared by all runs, so nothing should be written to it.
TBitmap& TBatchRun::WorkPicture() const {
  static TBitmap Empty;
  return FDoc->Layers.GetCount() > 0 ? FDoc->Layers.GetItem(0).Image : Empty;
}

// The pattern is loaded once for the whole run. If FPattern stays null, the canvas step shows the
// plain background colour.
void TBatchRun::PrepareBatchRun() {
  FPattern.reset();
  if (!FS.Canvas || FS.Pattern.empty()) return;
  auto P = std::make_unique<TPattern32>();
  // A pattern that cannot be loaded is dropped without a message.
  try {
    if (LoadPatternFromFile(*P, FS.Pattern)) FPattern = std::move(P);
  } catch (...) {
  }
}

void TBatchRun::FinishBatchRun() { FPattern.reset(); }

// StopRequested is called on each check, even after a stop was confirmed. A refused confirmation
// lets the run go on, and without a ConfirmStop handler the request alone is enough. Once
// confirmed, the answer stays true until RunBatch resets it, so the user is not asked twice.
bool TBatchRun::BatchCancelRequested() {
  const bool Asked = FE.StopRequested && FE.StopRequested();
  if (FCancelConfirmed) return true;
  if (!Asked) return false;
  if (FE.ConfirmStop && !FE.ConfirmStop()) return false;
  FCancelConfirmed = true;
  return true;
}

void TBatchRun::Redraw(TBatchRedraw R) {
  if (FE.Show) FE.Show(*FDoc, R);
}

// The listener also receives the metadata flag and the orientation, so both must be up to date
// before this call.
void TBatchRun::SetName(const std::string& Name) {
  FName = Name;
  if (FE.Named) FE.Named(*FDoc, Name, FHasMetadata, FOrientation);
}

// Returns true when the loop got through the whole list, failed files included, and also for an
// empty list. A confirmed stop that breaks the loop, or the tenth failure, gives false.
bool TBatchRun::RunBatch() {
  TBatchLoadSaveHook Hook;
  Hook.Quality = FS.Quality;
  // Declared after Hook, so it is destroyed first and the hook is uninstalled while the object
  // still exists.
  TScopedLoadSaveHook Installed(&Hook);
  auto Line = [this](const std::string& L) {
    if (FE.Report) FE.Report(L);
  };
  PrepareBatchRun();
  FErrors.clear();
  FCancelConfirmed = false;
  Line("");
  Line(MenuTextToCaption(UiTextTable.GetTrLblFilesOk, 2));
  const int Total = int(FS.Files.size());
  FPending.clear();
  const std::string Folder = IncludeTrailingPathDelimiter(FS.SourceFolder);
  // FPending keeps the same indexes as FS.Files; SaveOutput relies on this to find the sources
  // still to be read.
  for (const std::string& F : FS.Files) FPending.push_back(Canonical(Folder + F));
  int N = 0;
  for (; N < Total; ++N) {
    if (FE.Caption) {
      char Text[128];
      // The count includes the file about to start: the third of 8 shows 3 * 100 / 8 = 37%, and
      // the last shows 100% while it is still being worked on.
      std::snprintf(Text, sizeof Text, "Quadrivelle 7 - %d/%d (%d%%)", N + 1, Total, (N + 1) * 100 / Total);
      FE.Caption(Text);
    }
    const std::string& Name = FS.Files[size_t(N)];
    const int R = ProcessBatchFile(Name, N + 1);
    // Leaving here keeps N below Total, which makes the final result false.
    if (R < 0) break;
    if (R == 0) Line("  - " + Name);
  }
  FinishBatchRun();
  if (!FErrors.empty()) {
    Line("");
    Line(MenuTextToCaption(UiTextTable.GetTrLblFilesError, 2));
    for (const std::string& E : FErrors) Line("  - " + E);
  }
  if (FE.Caption) FE.Caption("");
  return N == Total;
}

// The first nine failures return 1 and the run continues; the tenth returns -1 and ends it.
int TBatchRun::Fail(const std::string& Name) {
  FErrors.push_back(Name);
  // The document no longer matches its source: a later save must not write over it.
  FHasMetadata = false;
  SetName("");
  return FErrors.size() >= 10 ? -1 : 1;
}

bool TBatchRun::LoadFile(const std::string& Path) {
  TBitmap Loaded;
  std::string P = Path;
  if (OpenImageFile(P, Loaded) < 1) return false;
  Loaded.SetTransparent(false);
  // The steps work on 24-bit pixels, so every source is brought to that format here.
  Loaded.SetPixelFormat(pf24bit);
  // Cleared for each file; otherwise the previous file's orientation would be used when this one
  // is saved.
  FOrientation = 0;
  if (SupportsMetadata(Path) && FS.ExifRotation) {
    FOrientation = GetExifOrientation(Path);
    // Turns the pixels upright so that the steps see the picture as a viewer shows it; 6 needs a
    // clockwise quarter turn. The value is kept for SaveOutput to undo the turn. Mirrored
    // orientations such as 2 or 5 leave the pixels alone in both places.
    switch (FOrientation) {
      case 3: RotateBitmap180(Loaded); break;
      case 6: RotateBitmap90(Loaded, true); break;
      case 8: RotateBitmap90(Loaded, false); break;
      default: break;
    }
  }
  // A document with one unmasked layer keeps it and only exchanges the image; any other state is
  // rebuilt from the bitmap.
  if (FDoc->Layers.GetCount() == 1 && FDoc->Layers.GetItem(0).Mask.Empty()) {
    // Nobody draws this document: its composite picture is left as it is.
    FDoc->Layers.GetItem(0).Image = std::move(Loaded);
  } else {
    FNavigator->NewFromBitmap(Loaded, nullptr, "#0");
  }
  FDoc->ColorCount = 16777216;
  FDoc->ResolutionX = FDoc->ResolutionY = GetImageResolution(Path);
  if (SupportsMetadata(Path)) {
    std::string Text;
    FHasMetadata = ReadMetadataComment(Path, Text);
    FDoc->Comment = Text;
  } else {
    FHasMetadata = false;
    FDoc->Comment = GetImageComment(Path);
  }
  return true;
}

bool TBatchRun::RunStep(int I) {
  TBitmap& P = WorkPicture();
  TEditContext& C = *FCtx;
  const TBatchSettings& S = FS;
  // Splits one value and its channel choice into the three amounts the RGB kernels take.
  auto Channels = [](int Value, int Channel, auto&& Apply) {
    int R, G, B;
    ChannelParams(R, G, B, Value, Channel);
    Apply(R, G, B);
  };
  switch (I) {
    case 0: {
      if (!S.Resize) return false;
      const TSize N = BatchResizeTarget(S, P.Width(), P.Height());
      ResizeBitmap(N.cx, N.cy, S.Optimise ? 3 : 0, P);
      break;
    }
    case 1: {
      // Gamma is held in tenths: 10 is the neutral 1.0, and 22 is passed on as 2.2.
      if (S.Gamma == 10) return false;
      double R, G, B;
      ChannelParamsFloat(R, G, B, S.Gamma / 10.0, S.GammaChannel);
      GammaRGB24(P, R, G, B, Whole(P));
      break;
    }
    case 2:
      if (S.Saturation == 0) return false;
      Channels(S.Saturation, S.SaturationChannel, [&](int R, int G, int B) { SaturationRGB24(P, R, G, B, Whole(P)); });
      break;
    case 3:
      if (S.Brightness == 0) return false;
      Channels(S.Brightness, S.BrightnessChannel, [&](int R, int G, int B) { BrightnessRGB24(P, R, G, B, Whole(P)); });
      break;
    case 4:
      if (S.Contrast == 0) return false;
      Channels(S.Contrast, S.ContrastChannel, [&](int R, int G, int B) { ContrastRGB24(P, R, G, B, Whole(P)); });
      break;
    case 5:
      if (!S.ColourFilter) return false;
      // The sign carries the invert option: an opacity of 40 is passed as -40 when inverted.
      TintToColor24(P, S.FilterColour, S.FilterInvert ? -S.FilterOpacity : S.FilterOpacity, Whole(P));
      break;
    case 6: if (!S.Soften) return false; RunRow(C, "MenuFiltreAdoucir"); break;
    case 7: if (!S.Sharpen) return false; RunRow(C, "MenuFiltreDurcir"); break;
    case 8: if (!S.Blur) return false; RunRow(C, "MenuFiltreFlou"); break;
    case 9: if (!S.Relief) return false; RunRow(C, "MenuFiltreRelief"); break;
    case 10:
      if (!S.Noise) return false;
      RunDialogWork(P, NoizeFilter, {{"Amount", 15}, {"Uniform", 1}});
      break;
    case 11:
      if (!S.Scanlines) return false;
      TintHorizontalLines24(P, 1, 1, clBlack, 40, Whole(P));
      break;
    case 12: if (!S.InnerBlur) return false; RunRow(C, "MenuFiltreFlouInt", true); break;
    case 13: if (!S.SharperEdges) return false; RunRow(C, "MenuFiltreContoursNet", true); break;
    case 14: if (!S.Negative) return false; RunRow(C, "MenuReglageNegatif"); break;
    case 15: if (!S.AutoLevels) return false; RunRow(C, "MenuReglageNivAuto"); break;
    case 16: if (!S.AutoContrast) return false; RunRow(C, "MenuReglageCtrAuto"); break;
    case 17: if (!S.Sepia) return false; RunRow(C, "MenuFiltreTeinteSepia"); break;
    case 18:
      if (!S.Frame) return false;
      AddBitmapBorder(P, S.FrameWidth, S.FrameColour, S.FrameOutside);
      break;
    case 19:
      if (!S.Canvas) return false;
      // An unchanged size ends the step: no redraw, no stop check.
      if (!BatchCanvasStep(P, S, FPattern.get())) return false;
      break;
    case 20:
      if (!S.Rotation) return false;
      // Kind 2 is the half turn; kind 0 turns the same way as orientation 6 in LoadFile, and other
      // kinds the opposite way.
      if (S.RotationKind == 2) RotateBitmap180(P);
      else RotateBitmap90(P, S.RotationKind == 0);
      break;
    case 21:
      if (!S.Symmetry) return false;
      if (S.SymmetryKind == 0) FlipBitmapVertical(P);
      else FlipBitmapHorizontal(P);
      break;
    case 22:
      if (!S.ForceDpi) return false;
      // Only the stored resolution changes, not the pixels; SaveOutput hands it to the writer.
      FDoc->ResolutionX = FDoc->ResolutionY = S.Dpi;
      break;
    default: return false;
  }
  return true;
}

bool TBatchRun::SaveOutput(const std::string& OutPath, int Count, int Number) {
  const std::string Source = IncludeTrailingPathDelimiter(FS.SourceFolder) + FS.Files[size_t(Number - 1)];
  // Writing over a source that the run has still to read would lose it.
  const std::string Target = Canonical(OutPath);
  // Number counts from 1, so as an index it already points to the next file. For file 2 of 5 the
  // indexes 2 to 4 are checked; the current source and earlier ones may be overwritten. A match
  // returns false, and the file is reported as failed.
  for (size_t J = size_t(Number); J < FPending.size(); ++J)
    if (FPending[J] == Target) return false;
  TWriteRequest Request;
  Request.SkipErrorMessage = true;
  Request.KeepMetadata = FS.KeepMetadata;
  Request.BuildExifForForeign = true;
  Request.SourceFileName = Source;
  Request.Comment = FDoc->Comment;
  Request.GifInterlaced = false;
  Request.GifOptimizePalette = true;
  Request.TargaRle = true;
  Request.Resolution = FDoc->ResolutionX;
  Request.KeepFileDate = FS.KeepFileDate;
  // Only a JPEG source's EXIF, orientation included, reaches the written JPEG.
  const bool RotateBack = FOrientation >= 1 && FS.Format == 0 && FS.KeepMetadata && IsJpegFile(Source);
  std::string Out = OutPath;
  // The copy leaves the document's picture upright and in 24 bits. At most one of the two changes
  // applies, since RotateBack needs format 0 and ProcessBatchFile sets Count only for other
  // formats.
  if (Count > 0 || RotateBack) {
    TBitmap Copy;
    Copy.Assign(WorkPicture());
    if (RotateBack) {
      // These are the reverse of the turns in LoadFile. The written EXIF still asks viewers to
      // rotate, so upright pixels would be turned a second time.
      switch (FOrientation) {
        case 3: RotateBitmap180(Copy); break;
        case 6: RotateBitmap90(Copy, false); break;
        case 8: RotateBitmap90(Copy, true); break;
        default: break;
      }
    }
    if (Count > 0) ReducePixelFormat(Copy, Count, false, false);
    return SaveImageFile(Out, Copy, Request) > 0;
  }
  return SaveImageFile(Out, WorkPicture(), Request) > 0;
}

// Any exception from loading, a step or saving ends in the catch below and counts as one failed
// file, so the next file can still run.
int TBatchRun::ProcessBatchFile(const std::string& Name, int Number) {
  try {
    const std::string Path = IncludeTrailingPathDelimiter(FS.SourceFolder) + Name;
    if (!LoadFile(Path)) return Fail(Name);
    SetName(Path);
    Redraw(TBatchRedraw::Reset);
    // A stopped file keeps the source's pixels only partly processed: it loses the name.
    auto Stop = [this] {
      FHasMetadata = false;
      SetName("");
      return -1;
    };
    if (BatchCancelRequested()) return Stop();
    for (int I = 0; I < BatchStepCount; ++I) {
      const bool Ran = RunStep(I);
      // Steps 5, 18 and 22 repaint also when no step of their group ran.
      if (I == 0 && Ran) Redraw(TBatchRedraw::Reset);
      if (I == 4 || I == 17 || I == 21) Redraw(TBatchRedraw::Invalidate);
      if ((I == 18 || I == 19 || I == 20) && Ran) Redraw(TBatchRedraw::Reset);
      // A step that did nothing is not followed by a stop check, nor is step 22, which only sets
      // the resolution.
      if (Ran && I != 22 && BatchCancelRequested()) return Stop();
    }
    const std::string OutPath = IncludeTrailingPathDelimiter(FS.ExportFolder) + BatchOutputName(FS, Name, Number);
    int Count = 0;
    // JPEG output skips the colour reduction. Count tells SaveOutput how many colours are left; 0
    // means the picture is written as it is.
    if (FS.Format != 0 && FS.ColorIndex > 0) {
      TBitmap& P = WorkPicture();
      switch (FS.ColorIndex) {
        case 1: ReduceBitmapColors(P, 256, 1, {}); Count = 256; break;
        case 2: ReduceBitmapColors(P, 16, 1, {}); Count = 16; break;
        case 3: Threshold24(P, 128, clBlack, clWhite, Whole(P)); Count = 2; break;
        case 4:
          // Dithering first spreads the greys into dots; the threshold then forces each pixel to
          // pure black or white.
          DitherMonochrome24(P, Whole(P));
          Threshold24(P, 128, clBlack, clWhite, Whole(P));
          Count = 2;
          break;
        default: break;
      }
      if (BatchCancelRequested()) return Stop();
    }
    if (!SaveOutput(OutPath, Count, Number)) return Fail(Name);
    SetName(OutPath);
    // The result is ignored because this file is already saved and counts as done. A stop
    // confirmed here is remembered in FCancelConfirmed and takes effect at the next file's first
    // check, after it has loaded.
    BatchCancelRequested();
    return 0;
  } catch (...) {
    return Fail(Name);
  }
}
