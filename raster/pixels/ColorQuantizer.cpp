#include "raster/pixels/ColorQuantizer.h"

#include <algorithm>
#include <array>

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
// The colour's octree path, red, green and blue bits interleaved from the top:
// colours close in every channel lie close in a set indexed by it.
struct TPathBits {
  uint32_t R[256], G[256], B[256];
  constexpr TPathBits() : R(), G(), B() {
    for (int v = 0; v < 256; ++v) {
      uint32_t spread = 0;
      for (int bit = 0; bit < 8; ++bit) spread |= uint32_t((v >> bit) & 1) << (3 * bit);
      R[v] = spread << 2;
      G[v] = spread << 1;
      B[v] = spread;
    }
  }
  uint32_t Of(const uint8_t* p) const { return R[p[2]] | G[p[1]] | B[p[0]]; }
};
constexpr TPathBits Path;

// One bit per 24-bit colour, by its path.
struct TColorSet {
  std::vector<uint64_t> Bits = std::vector<uint64_t>(size_t(1) << 18);
  bool Insert(uint32_t path) {
    uint64_t& w = Bits[path >> 6];
    const uint64_t bit = uint64_t(1) << (path & 63);
    const bool fresh = !(w & bit);
    w |= bit;
    return fresh;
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
          const uint32_t c = Path.Of(p);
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
        if (seen.Insert(c)) {
          int r = 0, g = 0, b = 0;
          for (int bit = 0; bit < 8; ++bit) {
            r |= int(c >> (3 * bit + 2) & 1) << bit;
            g |= int(c >> (3 * bit + 1) & 1) << bit;
            b |= int(c >> (3 * bit) & 1) << bit;
          }
          AddColor(r, g, b, 0);
        }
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
  std::vector<std::vector<TSums>> sums(size_t(Bands), std::vector<TSums>(leaves.size()));
  // The node at the end of each path's first four levels (or the leaf before):
  // most pixels find their leaf there.
  constexpr int kTopLevels = 4, kTopShift = 24 - 3 * kTopLevels;
  std::vector<const TOctreeNode*> top(size_t(1) << (3 * kTopLevels));
  for (size_t i = 0; i < top.size(); ++i) {
    const TOctreeNode* node = FRoot;
    for (int shift = 3 * kTopLevels - 3; node && !node->Leaf && shift >= 0; shift -= 3) node = node->Child[i >> shift & 7];
    top[i] = node;  // null where no colour goes
  }
  ParallelRows(0, Bands, 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      std::vector<TSums>& s = sums[size_t(b)];
      const auto [y0, y1] = bandRows(b);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = Reader.ScanLine(y);
        uint32_t last = 0xFFFFFFFFu;
        TSums* leaf = nullptr;
        for (int x = 0; x < W; ++x, p += 3) {
          const uint32_t c = Path.Of(p);
          if (c != last) {
            const TOctreeNode* node = top[c >> kTopShift];
            for (int shift = kTopShift - 3; !node->Leaf; shift -= 3) node = node->Child[c >> shift & 7];
            leaf = &s[size_t(node->LeafIndex)];
            last = c;
          }
          (*leaf)[0] += 1;
          (*leaf)[1] += p[2];
          (*leaf)[2] += p[1];
          (*leaf)[3] += p[0];
        }
      }
    }
  });
  for (const std::vector<TSums>& s : sums)
    for (size_t i = 0; i < leaves.size(); ++i) {
      leaves[i]->PixelCount += s[i][0];
      leaves[i]->RedSum += s[i][1];
      leaves[i]->GreenSum += s[i][2];
      leaves[i]->BlueSum += s[i][3];
    }
  FLastLeaf = nullptr;
}

void TColorQuantizer::AddColor(int Red, int Green, int Blue, int64_t Count) {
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
