#pragma once
// The colour-laying tools over the stroke engine: the brush and the eraser
// (tips of the brush page), the advanced brush (tips of the brush list) and
// the airbrush; and the brush-outline cursor each tool describes.
#include <string>

#include "tools/stroke/Stroke.h"

struct TBmpListItem;

// Brush modes.
constexpr int BrushModeColour = 0, BrushModeRainbow = 1, BrushModePastel = 2, BrushModeCharcoal = 3,
              BrushMode3D = 4;
// The brush page's tips, in the order of its buttons: nine fixed tips, then
// the square, the round and the diagonal tip sized by the radius.
constexpr int TipButtonCount = 12, TipSquare = 9, TipRound = 10, TipDiagonal = 11;

// What the palette's controls say at a press.
struct TBrushToolOptions {
  int ToolNumber = -1;  // the tool whose strokes Shift continues
  std::string Name;     // the tool button's hint, the undo step's name
  bool Advanced = false;
  bool Eraser = false;
  int TipButton = 0;
  int Radius = 10;            // "Rayon"
  int PressurePosition = 10;  // "Pression", 1 to 10
  int Mode = BrushModeColour;
  // The advanced brush: the selected item (none: no stroke), "Echelle (%)",
  // "Pas" and "Atténuer".
  const TBmpListItem* Brush = nullptr;
  int Scale = 100;
  int Step = 1;
  bool Fade = false;
  TColor Fore = clBlack, Back = clWhite;
};

class TBrushTool : public TStrokeToolHandler {
 public:
  TBrushToolOptions Options;

  void BrushMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BrushMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y);
  void BrushMouseUp();
  // The stroke's tip, half sizes, pressure, spacing and fade; KeyedBackground
  // thresholds the tip into black and white.
  void SetupBrushTip(bool KeyedBackground);
  void SetupAdvancedBrushTip();
  void PrepareBrushTexture(TColor ButtonColour);
  TRect BrushDabAt(TPoint P);

  TStrokeSpec ReadOptions(TMouseButton Button) override;
  int ContinuationTool() const override { return Options.ToolNumber; }
  TRect Dab(TPoint P) override { return BrushDabAt(P); }

 private:
  TEditContext* FContext = nullptr;
  TColor FColour = clBlack;
  bool F3D = false;
};

struct TAirbrushOptions {
  std::string Name;
  int Radius = 20;              // "Rayon"
  int PressurePosition = 6;     // "Pression"
  int DispersionPosition = 4;   // "Dispersion"
  bool Rainbow = false;         // "Arc-en-ciel"
  TColor Fore = clBlack, Back = clWhite;
};

class TAirbrushTool : public TStrokeToolHandler {
 public:
  TAirbrushOptions Options;

  void AirbrushMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Also each tick of the auto-repeat timer: one spray at the point, even unmoved.
  void AirbrushMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y);
  void AirbrushMouseUp();

  TStrokeSpec ReadOptions(TMouseButton Button) override;
  TRect Dab(TPoint P) override;

 private:
  TColor FColour = clBlack;
  int FDensity = 0;
};

// The brush-outline cursor: kind 0 ellipse, 1 rectangle, 2 diagonal band.
struct TBrushOutline {
  int Kind = 0, Width = 0, Height = 0;
  bool operator==(const TBrushOutline&) const = default;
};
// A tip button of the brush page at that radius.
TBrushOutline TipOutline(int TipButton, int Radius);
// The advanced brush: a square of the item's text (3 when no number) at the scale.
TBrushOutline AdvancedBrushOutline(const std::string& ItemText, int Scale);
// The tools sized by a radius.
TBrushOutline RadiusOutline(int Radius);
// Publishes it to the image windows' outline cursor.
void PublishBrushOutline(const TBrushOutline& Outline);
