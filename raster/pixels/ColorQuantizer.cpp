#include "raster/pixels/ColorQuantizer.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "raster/pixels/ParallelRows.h"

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
  const int bands = std::min(Reader.Height(), PixelThreadCount());
  if (bands > 1 && Reader.Width() > 0) return AddImageInBands(Reader, bands);
  for (int y = 0; y < Reader.Height(); ++y) {
    const uint8_t* p = Reader.ScanLine(y);
    for (int x = 0; x < Reader.Width(); ++x, p += 3) AddColor(p[2], p[1], p[0], 1);
  }
}

namespace {
uint32_t ColorAt(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// The child index of colour C (red, green, blue from the top) at bit Shift.
uint32_t ChildIndex(uint32_t C, int Shift) { return (C >> (Shift + 14) & 4) | (C >> (Shift + 7) & 2) | (C >> Shift & 1); }

// One bit per 24-bit colour.
struct TColorSet {
  std::vector<uint64_t> Bits = std::vector<uint64_t>(size_t(1) << 18);
  bool Insert(uint32_t c) {
    uint64_t& w = Bits[c >> 6];
    const uint64_t bit = uint64_t(1) << (c & 63);
    if (w & bit) return false;
    w |= bit;
    return true;
  }
};
}  // namespace

// Only a colour met for the first time can add nodes, and the sums never steer
// a reduction: the tree's shape follows the colours in order of first
// appearance alone. The bands list theirs, which merged in band order give
// that order; the shape is built from it, then every pixel's sums go to the
// leaf on its path, the one its sums would have been merged into.
void TColorQuantizer::AddImageInBands(const TDIBReader& Reader, int Bands) {
  const int W = Reader.Width(), H = Reader.Height();
  auto bandRows = [&](int b) { return std::pair(int(int64_t(H) * b / Bands), int(int64_t(H) * (b + 1) / Bands)); };
  std::vector<std::vector<uint32_t>> firsts(static_cast<size_t>(Bands));
  ParallelRows(0, Bands, 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      TColorSet seen;
      std::vector<uint32_t>& f = firsts[size_t(b)];
      uint32_t last = 0xFFFFFFFFu;
      const auto [y0, y1] = bandRows(b);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = Reader.ScanLine(y);
        for (int x = 0; x < W; ++x, p += 3) {
          const uint32_t c = ColorAt(p);
          if (c != last && seen.Insert(c)) f.push_back(c);
          last = c;
        }
      }
    }
  });
  {
    TColorSet seen;
    for (std::vector<uint32_t>& f : firsts) {
      for (uint32_t c : f)
        if (seen.Insert(c)) AddColor(int(c >> 16), int(c >> 8 & 255), int(c & 255), 0);
      std::vector<uint32_t>().swap(f);
    }
  }
  if (!FRoot) return;
  std::vector<TOctreeNode*> leaves;
  auto number = [&leaves](auto& self, TOctreeNode* node) -> void {
    if (node->Leaf) {
      node->LeafIndex = int(leaves.size());
      leaves.push_back(node);
      return;
    }
    for (TOctreeNode* child : node->Child)
      if (child) self(self, child);
  };
  number(number, FRoot);
  using TSums = std::array<int64_t, 4>;  // count, red, green, blue
  // The node at the end of each path's first four levels (or the leaf before),
  // by the top four bits of red, green and blue: most pixels find their leaf there.
  std::vector<const TOctreeNode*> top(4096);
  for (uint32_t i = 0; i < 4096; ++i) {
    const uint32_t c = (i >> 8) << 20 | (i >> 4 & 15) << 12 | (i & 15) << 4;
    const TOctreeNode* node = FRoot;
    for (int shift = 7; node && !node->Leaf && shift >= 4; --shift) node = node->Child[ChildIndex(c, shift)];
    top[i] = node;  // null where no colour goes
  }
  // Sums are integers: added in any order they are the same.
  std::mutex merging;
  ParallelRows(0, H, 0, [&](int y0, int y1) {
    std::vector<TSums> s(leaves.size());
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = Reader.ScanLine(y);
      uint32_t last = 0xFFFFFFFFu;
      TSums* leaf = nullptr;
      for (int x = 0; x < W; ++x, p += 3) {
        const uint32_t c = ColorAt(p);
        if (c != last) {
          const TOctreeNode* node = top[(c >> 12 & 0xF00) | (c >> 8 & 0xF0) | (c >> 4 & 0xF)];
          for (int shift = 3; !node->Leaf; --shift) node = node->Child[ChildIndex(c, shift)];
          leaf = &s[size_t(node->LeafIndex)];
          last = c;
        }
        (*leaf)[0] += 1;
        (*leaf)[1] += p[2];
        (*leaf)[2] += p[1];
        (*leaf)[3] += p[0];
      }
    }
    const std::lock_guard<std::mutex> lock(merging);
    for (size_t i = 0; i < leaves.size(); ++i) {
      leaves[i]->PixelCount += s[i][0];
      leaves[i]->RedSum += s[i][1];
      leaves[i]->GreenSum += s[i][2];
      leaves[i]->BlueSum += s[i][3];
    }
  });
  FLastLeaf = nullptr;
}

void TColorQuantizer::AddColor(int Red, int Green, int Blue, int64_t Count) {
  const int color = (Red << 16) | (Green << 8) | Blue;
  TOctreeNode* node = FLastLeaf;
  if (!node || color != FLastColor) {
    if (!FRoot) FRoot = NewNode(0);
    node = FRoot;
    for (int level = 0; !node->Leaf; ++level) {
      TOctreeNode*& child = node->Child[ChildIndex(uint32_t(color), 7 - level)];
      if (!child) child = NewNode(level + 1);
      node = child;
    }
  }
  node->PixelCount += Count;
  node->RedSum += Red * Count;
  node->GreenSum += Green * Count;
  node->BlueSum += Blue * Count;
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
