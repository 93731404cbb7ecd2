#pragma once
// The octree quantizer that builds an optimised palette from a picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "raster/pixels/ColorReduction.h"

struct TOctreeNode {
  bool Leaf = false;
  int64_t PixelCount = 0;
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;  // next node of the level's reducible list
  TOctreeNode* Child[8] = {};
  int LeafIndex = 0;  // while the sums of a split picture are gathered
};

class TColorQuantizer {
 public:
  TColorQuantizer(int MaxColors, int ColorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of a 24-bit reader, rows from the top; the tree is reduced
  // after each pixel so it never holds more than MaxColors leaves for long.
  // On every core with the same tree as one walk in order.
  void AddImage(const TDIBReader& Reader);
  int LeafCount() const { return FLeafCount; }
  // One colour per leaf, depth first, children in order 0 to 7.
  TPaletteEntries LeafColors() const;

 private:
  TOctreeNode* NewNode(int Level);
  void FreeNode(TOctreeNode* Node);
  void AddColor(int Red, int Green, int Blue, int64_t Count);
  void AddImageInBands(const TDIBReader& Reader, int Bands);
  bool ReduceTree();

  int FMaxColors;
  int FColorBits;
  int FLeafCount = 0;
  TOctreeNode* FRoot = nullptr;
  TOctreeNode* FReducible[8] = {};
  TOctreeNode* FFreeNodes = nullptr;
  std::vector<std::unique_ptr<TOctreeNode[]>> FChunks;
  TOctreeNode* FLastLeaf = nullptr;  // leaf of the previous pixel until the next reduction
  int FLastColor = -1;
};
