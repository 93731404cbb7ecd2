#include <algorithm>

#include "raster/pixels/ColorQuantizer.h"

namespace {
constexpr int kChunkNodes = 256;
}

TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits)
    : FMaxColors(MaxColors), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() = default;

TOctreeNode* TColorQuantizer::NewNode(int Level) {
  if (!FFreeNodes) {
    FChunks.push_back(std::make_unique<TOctreeNode[]>(kChunkNodes));
    TOctreeNode* chunk = FChunks.back().get();
    for (int i = 0; i < kChunkNodes; ++i) {
      chunk[i].Next = FFreeNodes;
      FFreeNodes = &chunk[i];
    }
  }
  TOctreeNode* node = FFreeNodes;
  FFreeNodes = node->Next;
  *node = TOctreeNode{};
  if (Level == FColorBits) {
    node->Leaf = true;
    ++FLeafCount;
  } else {
    node->Next = FReducible[Level];
    FReducible[Level] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* Node) {
  Node->Next = FFreeNodes;
  FFreeNodes = Node;
}

void TColorQuantizer::AddImage(const TDIBReader& Reader) {
  for (int y = 0; y < Reader.Height(); ++y) {
    const uint8_t* p = Reader.ScanLine(y);
    for (int x = 0; x < Reader.Width(); ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

void TColorQuantizer::AddColor(int Red, int Green, int Blue) {
  const int color = (Red << 16) | (Green << 8) | Blue;
  TOctreeNode* node = FLastLeaf;
  if (!node || color != FLastColor) {
    if (!FRoot) FRoot = NewNode(0);
    node = FRoot;
    for (int level = 0; !node->Leaf; ++level) {
      const int shift = 7 - level;
      const int index = (((Red >> shift) & 1) << 2) | (((Green >> shift) & 1) << 1) | ((Blue >> shift) & 1);
      TOctreeNode*& child = node->Child[index];
      if (!child) child = NewNode(level + 1);
      node = child;
    }
  }
  ++node->PixelCount;
  node->RedSum += Red;
  node->GreenSum += Green;
  node->BlueSum += Blue;
  FLastLeaf = node;
  FLastColor = color;
  while (FLeafCount > FMaxColors)
    if (!ReduceTree()) break;
}

bool TColorQuantizer::ReduceTree() {
  int level = FColorBits - 1;
  while (level > 0 && !FReducible[level]) --level;
  TOctreeNode* node = FReducible[level];
  if (!node) return false;
  FReducible[level] = node->Next;
  // Nothing deeper is reducible, so every child is a leaf.
  int64_t count = 0, red = 0, green = 0, blue = 0;
  int children = 0;
  for (TOctreeNode*& child : node->Child) {
    if (!child) continue;
    count += child->PixelCount;
    red += child->RedSum;
    green += child->GreenSum;
    blue += child->BlueSum;
    ++children;
    FreeNode(child);
    child = nullptr;
  }
  node->PixelCount = count;
  node->RedSum = red;
  node->GreenSum = green;
  node->BlueSum = blue;
  node->Leaf = true;
  node->Next = nullptr;
  FLeafCount -= children - 1;
  FLastLeaf = nullptr;
  return true;
}

TPaletteEntries TColorQuantizer::LeafColors() const {
  TPaletteEntries colors;
  colors.reserve(size_t(std::max(FLeafCount, 0)));
  auto walk = [&colors](auto& self, const TOctreeNode* node) -> void {
    if (node->Leaf) {
      const int64_t n = node->PixelCount;
      colors.push_back(n > 0 ? TRGBQuad{uint8_t(node->BlueSum / n), uint8_t(node->GreenSum / n),
                                        uint8_t(node->RedSum / n), 0}
                             : TRGBQuad{});
      return;
    }
    for (const TOctreeNode* child : node->Child)
      if (child) self(self, child);
  };
  if (FRoot) walk(walk, FRoot);
  return colors;
}
