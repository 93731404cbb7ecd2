#pragma once
// The batch run: every file of a source folder through one fixed pipeline of
// optional steps, each result written into an export folder. The run holds
// the document it works on and makes its own edit context for it, so no
// image window is touched; whoever shows the run (the batch dialog over the
// main window) follows it through the events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/hub/LoadSaveHook.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;
class TLayerNavigator;
class TMyImageLayered;
class TPattern32;
class TUndoList;

// The dialog's controls as the run reads them.
struct TBatchSettings {
  std::string SourceFolder;
  std::vector<std::string> Files;  // names inside SourceFolder, in run order
  std::string ExportFolder;
  int Format = 0;  // BatchExportExtension's index
  bool Sequence = false;
  std::string Prefix = "Image";
  int Quality = 90;     // JPEG, 10..100
  int ColorIndex = 0;   // 0 keep, 1 256, 2 16, 3 two by threshold, 4 two by dithering

  bool Resize = false;
  double Width = 800, Height = 600;
  int Unit = 0;  // 0 pixels, 1 percent
  bool Proportions = true, Optimise = true;

  int Gamma = 10, Saturation = 0, Brightness = 0, Contrast = 0;  // track bar positions
  int GammaChannel = 0, SaturationChannel = 0, BrightnessChannel = 0, ContrastChannel = 0;

  bool ColourFilter = false;
  TColor FilterColour = 0x000080;
  int FilterOpacity = 30;
  bool FilterInvert = false;

  bool Soften = false, Sharpen = false, Blur = false, Relief = false, Noise = false, Scanlines = false,
       InnerBlur = false, SharperEdges = false, Negative = false, AutoLevels = false, AutoContrast = false,
       Sepia = false;

  bool Frame = false;
  TColor FrameColour = clWhite;
  int FrameWidth = 15;
  bool FrameOutside = false;

  bool Canvas = false;
  int CanvasWidth = 0, CanvasHeight = 0;
  TColor Background = clWhite;
  std::string Pattern;
  int Anchor = 4;
  bool Shadow = false;
  int ShadowWidth = 7;

  bool Rotation = false;
  int RotationKind = 0;  // 0 quarter turn clockwise, 1 anticlockwise, 2 half turn
  bool Symmetry = false;
  int SymmetryKind = 0;  // 0 upside down, 1 left-right

  bool ForceDpi = false;
  double Dpi = 72;

  // The main window's settings.
  bool ExifRotation = true;
  bool KeepMetadata = true;
  bool KeepFileDate = false;
};

// After a step: nothing to redraw, a repaint, or a view reset after a size change.
enum class TBatchRedraw { None, Invalidate, Reset };

// What the run tells and asks; every member may be empty.
struct TBatchEvents {
  // The main window's caption: the progress, or empty for the plain caption.
  std::function<void(const std::string& Progress)> Caption;
  // One line appended to the report.
  std::function<void(const std::string& Line)> Report;
  // Pending window messages handled; answers whether a stop was requested since the last call.
  std::function<bool()> StopRequested;
  // "Voulez-vous annuler le traitement par lots ?": true for Yes.
  std::function<bool()> ConfirmStop;
  // The document changed (Redraw), or took a new file name (Named): the
  // shown window follows. Name is empty once the document no longer
  // matches any file (a failed or stopped file).
  std::function<void(TMyImageLayered& Doc, TBatchRedraw Redraw)> Show;
  std::function<void(TMyImageLayered& Doc, const std::string& Name, bool HasMetadata, int Orientation)> Named;
};

// ".jpg", ".bmp", ".gif", ".tga", ".png", ".tif" by the export list's index.
std::string BatchExportExtension(int Index);
// The output name of source Name, Number-th in the run ("/" in the prefix is written "_").
std::string BatchOutputName(const TBatchSettings& S, const std::string& Name, int Number);
// The resize step's new size of a W x H picture.
TSize BatchResizeTarget(const TBatchSettings& S, int W, int H);
// The automatic steps on the whole picture.
void BatchAutoLevels(TBitmap& Picture);
void BatchAutoContrast(TBitmap& Picture);
// The canvas step; true when the picture's size changed.
bool BatchCanvasStep(TBitmap& Picture, const TBatchSettings& S, const TPattern32* Pattern);

// The number of steps of the pipeline, and one of them (0-based) on the
// run's context: true when its setting is on and it ran.
constexpr int BatchStepCount = 23;

// Before every save: the JPEG quality of Quality, the strongest PNG compression.
class TBatchLoadSaveHook : public TLoadSaveHook {
 public:
  int Quality = 90;
  void LoadSaveEvent(TPersistent* Picture, const std::string& FileName, TLoadSaveEvent Event, bool& Ok) override;
};

class TBatchRun {
 public:
  TBatchRun(TBatchSettings Settings, TBatchEvents Events);
  ~TBatchRun();
  TBatchRun(const TBatchRun&) = delete;
  TBatchRun& operator=(const TBatchRun&) = delete;

  // Processes every file and writes the report; true when the loop walked
  // all files (failed files included).
  bool RunBatch();
  // One file, Number-th of the run from 1: 0 done, 1 failed, -1 stop.
  int ProcessBatchFile(const std::string& Name, int Number);
  // Pending messages handled; whether the run must stop (asks once per request).
  bool BatchCancelRequested();
  // Step I (0-based) when its setting is on; true when it ran.
  bool RunStep(int I);

  const std::vector<std::string>& ErrorList() const { return FErrors; }
  bool StopConfirmed() const { return FCancelConfirmed; }
  TMyImageLayered& Document() const { return *FDoc; }
  TEditContext& Context() const { return *FCtx; }
  // The picture being processed: the document's background; empty before the first file.
  TBitmap& WorkPicture() const;
  int Orientation() const { return FOrientation; }
  const TBatchSettings& Settings() const { return FS; }
  // The document's name and metadata as the shown window should carry them.
  const std::string& DocumentName() const { return FName; }

 private:
  bool LoadFile(const std::string& Path);
  int Fail(const std::string& Name);
  void Redraw(TBatchRedraw R);
  void SetName(const std::string& Name);
  bool SaveOutput(const std::string& OutPath, int Count, int Number);
  void PrepareBatchRun();
  void FinishBatchRun();

  TBatchSettings FS;
  TBatchEvents FE;
  std::unique_ptr<TMyImageLayered> FDoc;
  std::unique_ptr<TLayerNavigator> FNavigator;
  std::unique_ptr<TUndoList> FHistory;
  std::unique_ptr<TEditContext> FCtx;
  std::unique_ptr<TPattern32> FPattern;
  std::vector<std::string> FErrors;
  std::vector<std::string> FPending;  // canonical paths of the sources not processed yet
  std::string FName;
  bool FHasMetadata = false;
  int FOrientation = 0;
  bool FCancelConfirmed = false;
};
