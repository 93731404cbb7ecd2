#pragma once
// The optimised cut-out's engine and the edge treatments that the cut-out
// and the colour transparency mask share. Masks follow the layer-mask
// convention (0 kept, 255 cut away); only the first byte is read.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// How the fill spreads from the borders.
struct TDetourageParams {
  int Tolerance = 12;          // per channel; its absolute value is used
  bool ScanRows = true;        // seeds on the left and right edges
  bool ScanColumns = true;     // seeds on the top and bottom edges
  bool NeighbourTest = false;  // a pixel next to a matching one is taken too ("Optimiser")
};

// Nested runs one seed explores before the rest is left to later seeds.
constexpr int DetourageDepthLimit = 3000;

// Floods, from the borders of Rect (clipped to Source), every region whose
// colour is close to the colour first met on the border, and paints what it
// took white in Output, which first takes a copy of InitialMask. Pixels whose
// initial mask is 255 are neither filled nor seeds. Serial: the visited map and
// the order of the runs carry state. 2: done, or an empty rectangle; 1: done,
// but some fill stopped at the depth limit; -1: the three pictures are not
// 24-bit of one size, or the visited map could not be had.
int DetourageFromBorders(const TBitmap& Source, const TBitmap& InitialMask, const TDetourageParams& Params,
                         TRect Rect, TBitmap& Output);

// The items of the " Effet " group.
enum TMaskEdgeEffect { meNone, meSmooth, meBlur, meProgressive, meDiffuse };

// On the whole mask: the kept area (below 255) shrinks first, then its edge is
// softened. Smooth: by 1, staircases antialiased for runs up to 33; Blur: by 1,
// Gaussian sigma 1; Progressive: by 6, sigma 3; Diffuse: by 4, random diffusion
// of radius 4 in every direction. Other values do nothing.
void MaskEdgeEffect24(TBitmap& Mask, int Effect);

// The colour transparency mask, in place on a 24-bit picture: white where each
// channel lies within Tolerance of Key, black elsewhere (over every core),
// then the edge treatment Effect, the black area shrinking first.
void ColourKeyMask24(TBitmap& Picture, TColor Key, int Tolerance, int Effect);
