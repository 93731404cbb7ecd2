#pragma once
// What the image size, canvas size, fit within limits and new image dialogs
// do once confirmed, each from its parameter record's values: the document
// changed in place under one undo item (the new image: a new window). The
// dialogs, and whoever repeats or scripts them, call these. A work that
// fails (no memory for the new picture) leaves the document and its history
// as they were and the error passes on. Pure C++: no Qt.
#include <string>

#include "document/FilterParams.h"

class TEditContext;
class TMyImageLayered;

// "Width", "Height" (pixels 1..60000), "Resolution" (hundredths of a dot per
// inch, 10..20000 dpi), "Resample", "Filter" (the dialog's list: 0
// "<Automatique>", 1 "Au plus proche", 2 "Bilinéaire" .. 7 "Mitchell"),
// "AllLayers".
const TFilterParams& ImageSizeParams();
// "Width", "Height", "Anchor" (0..8), "Color", "Pattern" (tile the pattern file).
const TFilterParams& CanvasSizeParams();
// "Width", "Height", "Resolution", "Color", "Pattern", "Transparent".
const TFilterParams& NewImageParams();
// "Width", "Height" (limits 10..10000), "Optimize", "Deform", "AllLayers".
const TFilterParams& FitImageParams();

// Hundredths of a dot per inch, as the records keep a resolution.
int ResolutionValue(double Dpi);
double ValueResolution(int Value);

// The filtered resampler's index "<Automatique>" stands for: Lanczos3 (5)
// when both sides shrink or neither grows beyond twice, else B-spline (4).
int AutoResampleFilter(int OldWidth, int OldHeight, int NewWidth, int NewHeight);
// The resampler's index of a list entry 2..7; the automatic choice for 0; -1
// for "Au plus proche".
int ResampleFilterIndex(int Entry, int OldWidth, int OldHeight, int NewWidth, int NewHeight);

// The background (and with "AllLayers" every picture layer) to the new
// pixel size, or with resampling off or the same size only the resolution
// (undo kind 0); the resolution is set either way. Name names the undo item.
void ResizeImage(TEditContext& Ctx, const TFilterValues& Values, const std::string& Name);
// The canvas to the new size, the old background placed at the anchor on the
// colour (or the pattern of PatternFile when "Pattern" is set and it loads),
// the upper layers moved with it. False, and nothing done, for the same size.
bool ResizeCanvas(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile,
                  const std::string& Name);
// The size the fit gives: the limits when deforming, else the old size
// fitted into them (up or down).
void FittedSize(int OldWidth, int OldHeight, const TFilterValues& Values, int& Width, int& Height);
// False, and nothing done, when the fitted size is the old one.
bool FitImage(TEditContext& Ctx, const TFilterValues& Values, const std::string& Name);
// A new window (through the installed new-window host) on a 24-bit picture;
// null when none opened.
TMyImageLayered* NewImage(const TFilterValues& Values, const std::string& PatternFile);
