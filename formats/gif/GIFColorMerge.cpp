// All colour tables of a picture merged into one global table of the colours
// in use, most used first, with one shared transparent entry.
#include <array>
#include <cstdlib>
#include <memory>

#include "formats/gif/GIFImage.h"
#include "formats/gif/internal/GIFSort.h"

namespace {

// One entry of a colour table while tables are merged. The sorts move pointers to these records,
// so OldIndex keeps the original position. NewIndex stays 256 until a merged place is found, and
// Master links a duplicate to the record that took over its count.
struct TColorRecord {
  int32_t UseCount = 0;
  int OldIndex = 0;
  int NewIndex = 256;
  TGIFColor Color;
  TColorRecord* Master = nullptr;
  // Red + green x 256 + blue x 65536.
  int32_t Value() const { return Color.Red | (Color.Green << 8) | (Color.Blue << 16); }
};

// One colour table and the frames counted against it.
class THistogram {
 public:
  explicit THistogram(TGIFColorMap& table) : Table(table), EntryCount(table.Count()) {
    // Sized once and never grown afterwards, because EntryOrder, the optimizer's list and the
    // Master links all point into this vector.
    Entries.resize(size_t(EntryCount));
    for (int i = 0; i < EntryCount; ++i) {
      Entries[size_t(i)].OldIndex = i;
      // A copy, so the colour outlives the clearing of the source table in WriteTables.
      Entries[size_t(i)].Color = table.Entries()[i];
      EntryOrder.push_back(&Entries[size_t(i)]);
    }
  }

  // Counts the frame's pixels; answers whether it used its transparent index.
  bool Count(TGIFSubImage* frame, TGIFImage& picture) {
    HistogramFrames.push_back(frame);
    const bool transparent = frame->Transparent && frame->ControlExtension;
    const uint8_t key = transparent ? frame->ControlExtension->TransparentIndex : 0;
    bool usedKey = false;
    uint8_t* p = frame->Data();
    const size_t n = size_t(frame->Width()) * size_t(frame->Height());
    for (size_t i = 0; i < n; ++i) {
      // Transparent pixels are left out of the counts, so a colour reached only through the key
      // ends with a count of 0 and is pruned.
      if (transparent && p[i] == key) {
        usedKey = true;
        continue;
      }
      if (p[i] >= EntryCount) {
        picture.ReportWarning(frame, 1, "Color not in color table");
        p[i] = 0;
      }
      // A table without entries has nothing to count the pixel against.
      if (EntryCount == 0) continue;
      TColorRecord& r = Entries[p[i]];
      if (r.UseCount == 2147483647) break;
      ++r.UseCount;
    }
    // A key no pixel used is given up here. The false answer means this frame alone does not make
    // the merged table reserve a transparent entry.
    if (transparent && !usedKey) {
      frame->ControlExtension->TransparentIndex = 0;
      frame->ControlExtension->MarkTransparent(false);
    }
    return usedKey;
  }

  // Drops unused colours from EntryOrder by sorting them to the end and cutting there. Entries
  // keeps them, since Renumber needs a mapping for every old index. Must run after all counting,
  // as EntryCount shrinks too.
  void Prune() {
    if (EntryOrder.empty()) return;
    SortDescending(EntryOrder, 0, int(EntryOrder.size()) - 1, [](const TColorRecord* r) { return r->UseCount; });
    size_t kept = 0;
    while (kept < EntryOrder.size() && EntryOrder[kept]->UseCount != 0) ++kept;
    EntryOrder.resize(kept);
    EntryCount = int(kept);
  }

  TGIFColorMap& Table;
  int EntryCount;
  std::vector<TColorRecord> Entries;
  std::vector<TColorRecord*> EntryOrder;
  std::vector<TGIFSubImage*> HistogramFrames;
};

// Runs the merge in a fixed order: count, prune, join equal colours, assign new indices, write the
// global table, then renumber pixels. Later steps use the records and not the old tables, which
// are gone by then.
class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage& picture) : FPicture(picture) {}

  void Optimize() {
    CountFrames();
    for (auto& h : FHistograms) h->Prune();
    for (auto& h : FHistograms) FList.insert(FList.end(), h->EntryOrder.begin(), h->EntryOrder.end());
    MergeDuplicates();
    AssignIndices();
    WriteTables();
    Renumber();
    for (int i = 0; i < FPicture.Images().Count(); ++i) FPicture.Images()[i]->ColorMapChanged();
  }

 private:
  void CountFrames() {
    TGIFImageList& frames = FPicture.Images();
    if (FPicture.GlobalColorMap().Count() > 0) {
      auto global = std::make_unique<THistogram>(FPicture.GlobalColorMap());
      for (int i = 0; i < frames.Count(); ++i)
        if (frames[i]->ColorMap().Count() == 0 && !frames[i]->IsEmpty())
          FUsesTransparency |= global->Count(frames[i], FPicture);
      if (!global->HistogramFrames.empty()) FHistograms.push_back(std::move(global));
    }
    for (int i = 0; i < frames.Count(); ++i)
      if (frames[i]->ColorMap().Count() > 0 && !frames[i]->IsEmpty()) {
        auto local = std::make_unique<THistogram>(frames[i]->ColorMap());
        // The non-short-circuit |= matters: Count must run for each frame even when transparency
        // was already found.
        FUsesTransparency |= local->Count(frames[i], FPicture);
        FHistograms.push_back(std::move(local));
      }
  }

  void MergeDuplicates() {
    if (FList.size() < 2) return;
    // Sorting by value puts equal colours side by side, so one pass comparing with the current
    // master finds all duplicates. Counts 5, 3 and 2 of one colour become 10, 0 and 0.
    SortDescending(FList, 0, int(FList.size()) - 1, [](const TColorRecord* r) { return r->Value(); });
    TColorRecord* master = FList[0];
    for (size_t i = 1; i < FList.size(); ++i) {
      TColorRecord* r = FList[i];
      if (r->Value() == master->Value()) {
        master->UseCount += r->UseCount;
        r->UseCount = 0;
        r->Master = master;
      } else {
        master = r;
      }
    }
  }

  void AssignIndices() {
    if (!FList.empty())
      SortDescending(FList, 0, int(FList.size()) - 1, [](const TColorRecord* r) { return r->UseCount; });
    // With transparency, colours take at most indices 0 to 254, and the shared transparent entry
    // then fits at 255.
    const int limit = FUsesTransparency ? 255 : 256;
    int merged = 0;
    while (merged < int(FList.size()) && merged < limit && FList[size_t(merged)]->UseCount != 0) ++merged;
    for (int i = 0; i < merged; ++i) {
      FList[size_t(i)]->NewIndex = i;
      FNewTable.push_back(FList[size_t(i)]->Color);
    }
    for (size_t i = size_t(merged); i < FList.size(); ++i) {
      TColorRecord* r = FList[i];
      if (r->UseCount == 0) {
        // Duplicates have count 0 and so sort behind their masters, whose NewIndex is already set
        // here.
        r->NewIndex = r->Master ? r->Master->NewIndex : 256;
        continue;
      }
      // The kept colour with the nearest sum of channels; the first of equals.
      const int sum = r->Color.Red + r->Color.Green + r->Color.Blue;
      // 765 is 3 x 255, the largest possible difference. For a sum of 60 and kept sums of 50 and
      // 70, both differ by 10 and the lower index, the more used colour, wins.
      int best = 765;
      for (int k = 0; k < merged; ++k) {
        const TGIFColor& c = FNewTable[size_t(k)];
        const int d = std::abs(sum - (c.Red + c.Green + c.Blue));
        if (d < best) {
          best = d;
          r->NewIndex = k;
        }
      }
    }
    FMergedCount = merged;
    if (FUsesTransparency) {
      FNewTransparentIndex = FMergedCount;
      FNewTable.push_back(TGIFColor{});
      ++FMergedCount;
    }
  }

  void WriteTables() {
    TGIFImageList& frames = FPicture.Images();
    for (int i = 0; i < frames.Count(); ++i) frames[i]->ColorMap().Clear();
    std::vector<uint8_t> triples;
    for (const TGIFColor& c : FNewTable) triples.insert(triples.end(), {c.Red, c.Green, c.Blue});
    FPicture.GlobalColorMap().TakeRgbTriples(triples.data(), FMergedCount);
    FPicture.GlobalColorMap().SetSorted(true);
  }

  void Renumber() {
    for (auto& h : FHistograms) {
      std::array<uint8_t, 256> map{};
      // Pruned entries still hold 256, which the mask turns into 0; no counted pixel refers to
      // them.
      for (const TColorRecord& r : h->Entries) map[size_t(r.OldIndex)] = uint8_t(r.NewIndex & 0xFF);
      for (TGIFSubImage* frame : h->HistogramFrames) {
        const bool transparent = frame->Transparent && frame->ControlExtension && FUsesTransparency;
        const uint8_t key = transparent ? frame->ControlExtension->TransparentIndex : 0;
        uint8_t* p = frame->Data();
        const size_t n = size_t(frame->Width()) * size_t(frame->Height());
        // The key is tested before the map, because its old index may also stand for an ordinary
        // colour in other frames sharing the table. Each frame belongs to one histogram, so its
        // pixels are renumbered once.
        for (size_t i = 0; i < n; ++i) p[i] = transparent && p[i] == key ? uint8_t(FNewTransparentIndex) : map[p[i]];
        if (transparent) frame->ControlExtension->TransparentIndex = uint8_t(FNewTransparentIndex);
      }
    }
  }

  TGIFImage& FPicture;
  std::vector<std::unique_ptr<THistogram>> FHistograms;
  std::vector<TColorRecord*> FList;
  bool FUsesTransparency = false;
  std::vector<TGIFColor> FNewTable;
  int FMergedCount = 0;
  int FNewTransparentIndex = 0;
};

}  // namespace

void TGIFImage::MergeColorTables() { TColorMapOptimizer(*this).Optimize(); }
