#pragma once
// The quantised DCT coefficients of a picture exactly as libjpeg's compressor
// computes them at the settings the picture class codes with (its fixed-point
// colour conversion, 2 x 2 chroma averaging with alternating rounding, edges
// repeated, the accurate integer transform, rounded division): libjpeg then
// codes them into the very bytes its own row road gives. Each row of MCUs is
// independent, so bands of them may run on any number of threads.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// One component's blocks, 64 coefficients each in natural order, by block row.
struct TJpegBlocks {
  int WidthInBlocks = 0;
  int HeightInBlocks = 0;
  int16_t* const* Rows = nullptr;  // HeightInBlocks rows of WidthInBlocks blocks
  uint16_t Quant[64] = {};         // the component's quantisation table, natural order
};

// The transform's AVX2 road, where the processor has it (the portable one
// gives the same coefficients; tests switch between them).
extern bool JpegVectorTransform;

// Pixel rows per MCU row: 16 for colour (luma at twice the chroma's
// resolution both ways), 8 for grey.
int JpegMcuRowHeight(bool Colour);

// Working rows of JpegForwardRows, kept between the calls of one thread.
struct TJpegScratch {
  std::vector<uint8_t> Rows;
};

// Fills the blocks of MCU rows [First, Last) of Picture (24-bit BGR, 32-bit
// BGRX or 8-bit grey). Colour: Blocks[0] is luma, Blocks[1] Cb and Blocks[2]
// Cr at half resolution; grey (or a grey picture): Blocks[0] alone, the luma.
void JpegForwardRows(const TBitmap& Picture, bool Colour, const TJpegBlocks* Blocks, int First, int Last,
                     TJpegScratch& Scratch);
