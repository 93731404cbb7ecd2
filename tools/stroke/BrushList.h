#pragma once
// The advanced brush's list of tips: the items, the rules that accept, clean
// and cut a picture into tips, brush files and the Brushes folder.
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "raster/pixels/Snapshots.h"

// One tip of the list: grey copies of the preview and of the tip, and the
// entry's text (the tip's larger side in pixels).
struct TBmpListItem {
  TBmp8 Preview, Tip;
  std::string Text;
};

constexpr int MaxBrushItems = 40;

class TBrushList {
 public:
  std::vector<std::unique_ptr<TBmpListItem>> Items;
  int ItemHeight = 31;

  int Count() const { return int(Items.size()); }
  bool Full() const { return Count() >= MaxBrushItems; }
  void Clear() { Items.clear(); }
};

// Preview size of a W x H tip in a list of that item height: fitted to a
// square of ItemHeight - 4, at least 2 x 2, never larger than the tip.
void BrushPreviewSize(int W, int H, int ItemHeight, int& PW, int& PH);
// One tip from a picture (made 24-bit); false when skipped.
bool AddBrushTip(TBrushList& List, const TBitmap& Picture);
// A picture as one square tip or a strip of square tips; answers the tips added.
int LoadBrushStrip(TBrushList& List, const TBitmap& Picture);
// A picture file opened through the hub without messages, then cut into tips.
int LoadBrushFile(TBrushList& List, const std::string& FileName);

// The brush sets of a folder: the names, without extension, of the "*.png"
// files directly in it (any case), sorted, without duplicates.
std::vector<std::string> ListBrushSets(const std::string& Folder);
// The file of set Name in Folder: Name + ".png" when it exists, else a file
// whose name matches it without regard to case; "" when none.
std::string FindBrushSetFile(const std::string& Folder, const std::string& Name);
