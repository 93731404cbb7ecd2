#pragma once
// The main window's decisions that need no widget: the zoom steps, the status
// texts, the layer display names, the toolbar-enable and tool-cursor tables,
// the menu-opening rules, the layer expansion test, the key letters and the
// recent-files list. The main window gathers the state and applies the answers.
#include <optional>
#include <string>
#include <vector>

#include "document/EditContext.h"  // LayerExpansionNeeded
#include "document/ToolNumbers.h"
#include "platform/Types.h"

// --- zoom ---
constexpr int ZoomStepCount = 16;
constexpr int Zoom100Index = 7;
// Index 0 is the automatic fit (factor 0).
double ZoomFactor(int Index);
// The zoom box entries, "<Auto>" first.
const char* ZoomEntryText(int Index);
bool SameZoom(double A, double B);
// Direction 0 / 2 ask whether a larger / smaller step exists; 1 / 3 the same
// for going there. The answer is the step's index, -1 when none.
int ZoomStepTarget(double CurrentFactor, int Direction);
// The box entry the current factor selects: its step, the 100 % entry only
// outside automatic fit, else 0.
int ZoomBoxIndexFor(double Factor, bool AutoFit);
// What the box shows: a step's text up to its "%", for "<Auto>" with an image
// the rounded percentage.
std::string ZoomDisplayText(int Index, bool HasImage, double Factor);

// --- status texts ---
// "%.3f" with the decimal separator of the user's locale.
std::string LocaleRatioText(double Value);
// Panel 3 for a rectangle; Mode 0 a selection, 1 a transformation or a path
// with vertices, 2 a path without vertices.
std::string RectStatusText(const TRect& R, int Mode);
// Panel 1.
std::string SizeStatusText(int Width, int Height, bool Alpha, bool TrueColor, int ColorCount);
// The layer-name hook: "#0" "Fond", "#n" "Calque n" (n: every digit after "#").
std::string LayerDisplayName(const std::string& Name);

// --- toolbar ---
struct TToolbarContext {
  bool Image = false, TrueColor = false, LayerEditable = false, PictureLayer = false;
  bool NoTransparentColor = false, BackgroundUnlocked = false, BackgroundTransparent = false;
  bool PrinterInstalled = false, HasSelectionFlag = false, ActiveLayerHasMask = false;
  int LayerCount = 0;
  bool ZoomIn = false, ZoomOut = false;
  int ZoomBoxIndex = 0;
};
struct TNamedState {
  const char* Name;
  bool Enabled;
};
std::vector<TNamedState> ToolbarStates(const TToolbarContext& C);

// --- tool cursors ---
struct TCursorContext {
  bool ActiveWindow = true;
  bool AttachedDialog = false;
  bool Blocked = false;  // a tool dialog, a modal state or the program in the background
  bool LineMode = false;
  // The mouse tool that holds, or the layer tool; the selection tool when none.
  TToolNumber Tool = ToolSelection;
  bool CursorEx = false;
  bool PolygonShape = false, MultiLine = false;
};
struct TCursorChoice {
  int Image = 0, Default = 0;
  bool ShowOutline = false;
};
TCursorChoice ToolCursorFor(const TCursorContext& C);

// --- menus ---
struct TMenuContext {
  bool Image = false, ToolDialog = false, TrueColor = false, Editable = false, PictureLayer = false;
  bool NoTransparentColor = true, BackgroundAlpha = false;
  bool SelectionShown = false, Inverted = false, BitmapShape = false, RectShape = false;
  bool Untitled = false, Modified = false;
  bool PrinterInstalled = false, AnyLayerVisible = false, ScanningPossible = false;
  bool ClipboardImage = false, AnyWindowHasUndo = false, PatternNotEmpty = false;
  bool HasUndo = false, HasRedo = false;
  int LayerCount = 0;
  bool BackgroundActive = false, ActiveLayerHasMask = false, ActiveLayerVisible = false, BackgroundHasMask = false;
  bool RepeatStored = false;
  std::string RepeatName;
  int RepeatKind = 0;
  std::string UndoName;
  std::string RedoName;
  int UndoKind = -1;
  bool UndoNoFade = false;
  bool HasSelectionFlag = false, SelectLayerPossible = false, CopiedShape = false;
  bool SelFrame = false, SelAnimated = false;
  bool BackgroundLocked = false, BackgroundVisible = true, BackgroundNeedsNoChecker = false;
  bool ExplorerVisible = false, PluginsPresent = false;
  bool ToolPaletteSetting = false, BorderShadow = false, Grid = false, GridSnap = false;
  bool ZoomIn = false, ZoomOut = false;
  int ZoomBoxIndex = 0;
  bool AnyImageWindow = false;
  bool RectangularWorkArea() const { return TrueColor && (!SelectionShown || (!Inverted && RectShape)); }
};
struct TItemState {
  std::string Name;
  std::optional<bool> Enabled, Checked, Visible;
  std::optional<std::string> Caption;
};
// All: the state every direct sub-item takes first (none: left as it is);
// then Items in order.
struct TMenuStates {
  std::optional<bool> All;
  std::vector<TItemState> Items;
  // The last state of that item (nothing when the rules leave it to All).
  const TItemState* Find(const std::string& Name) const;
};
// Menu: "MenuFichier", "MenuEdition", "MenuSelection", "MenuImage",
// "MenuReglage", "MenuFiltre", "MenuAffichage", "MenuOutils", "MenuFenetre", "MenuAide".
TMenuStates MenuStates(const std::string& Menu, const TMenuContext& C);

// --- keys ---
// The tool a key letter chooses: Shape >= 0 a drawing shape (TMyShape) with
// MultiLine, else Tool the tool number (14, 15 and 17 the selection); Zoom
// 1 in, 3 out, 4 "<Auto>", 5 100 %. Nothing for other characters.
struct TKeyAction {
  int Shape = -1;
  bool MultiLine = false;
  int Tool = -1;
  int Zoom = 0;
};
std::optional<TKeyAction> KeyPressAction(char32_t Ch, bool Shift);
