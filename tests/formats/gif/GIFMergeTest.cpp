// All colour tables of a picture merged into one global table ordered by use.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "formats/gif/GIFImage.h"
#include "platform/Streams.h"

namespace {

// A frame of the given pixels (one row) with a local table of the colours.
TGIFSubImage* AddFrame(TGIFImage& gif, const std::vector<TColor>& table, const std::vector<uint8_t>& pixels,
                       int transparentIndex = -1) {
  auto frame = std::make_unique<TGIFSubImage>(&gif);
  frame->SetFrameBounds(0, 0, int(pixels.size()), 1);
  for (TColor c : table) frame->ColorMap().AppendColor(c);
  std::copy(pixels.begin(), pixels.end(), frame->RowAt(0));
  if (transparentIndex >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->MarkTransparent(true);
    control->TransparentIndex = uint8_t(transparentIndex);
    frame->Extensions().Add(std::move(control));
  }
  TGIFSubImage* raw = frame.get();
  gif.Add(std::move(frame));
  return raw;
}

// What a frame shows: the colour of every pixel, clNone where transparent.
std::vector<TColor> Shown(TGIFSubImage* frame) {
  std::vector<TColor> out;
  TGIFColorMap& table = frame->EffectiveColorTable();
  for (int x = 0; x < frame->Width(); ++x) {
    const uint8_t p = frame->PixelAt(x, 0);
    const bool hidden = frame->Transparent && frame->ControlExtension && frame->ControlExtension->TransparentIndex == p;
    out.push_back(hidden ? clNone : table.ColorAt(p));
  }
  return out;
}

TColor Grey(int i) { return RGB(i, i, i); }

TEST(GIFMerge, UnusedEntriesGoAndTheMostUsedComeFirst) {
  TGIFImage gif;
  std::vector<TColor> table;
  for (int i = 0; i < 256; ++i) table.push_back(Grey(i));
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 216; ++i) pixels.push_back(uint8_t(i));
  for (int i = 0; i < 5; ++i) pixels.push_back(100);  // 100 is the most used
  TGIFSubImage* f = AddFrame(gif, table, pixels);
  const std::vector<TColor> before = Shown(f);
  gif.MergeColorTables();
  EXPECT_EQ(gif.GlobalColorMap().Count(), 216);
  EXPECT_TRUE(gif.GlobalColorMap().Sorted());
  EXPECT_EQ(gif.GlobalColorMap().ColorAt(0), Grey(100));
  EXPECT_EQ(f->ColorMap().Count(), 0);
  EXPECT_EQ(Shown(f), before);
  EXPECT_EQ(gif.Version(), 2);
}

TEST(GIFMerge, SharedColoursAddTheirCounts) {
  TGIFImage gif;
  TGIFSubImage* a = AddFrame(gif, {Grey(1), Grey(2)}, {0, 0, 1, 1, 1});
  TGIFSubImage* b = AddFrame(gif, {Grey(3), Grey(1)}, {0, 0, 0, 1, 1});
  const auto shownA = Shown(a), shownB = Shown(b);
  gif.MergeColorTables();
  // Grey 1: 2 + 2 uses, more than grey 2 or grey 3 with 3 each.
  ASSERT_EQ(gif.GlobalColorMap().Count(), 3);
  EXPECT_EQ(gif.GlobalColorMap().ColorAt(0), Grey(1));
  std::map<TColor, int> seen;
  for (int i = 0; i < 3; ++i) ++seen[gif.GlobalColorMap().ColorAt(i)];
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(Shown(a), shownA);
  EXPECT_EQ(Shown(b), shownB);
}

TEST(GIFMerge, BeyondTheLimitNearestSumOfChannels) {
  TGIFImage gif;
  // Two frames of 200 colours each, 400 in all: the most used 256 stay (255
  // with a transparent frame), the others map to the nearest sum.
  std::vector<TColor> t1, t2;
  std::vector<uint8_t> p1, p2;
  for (int i = 0; i < 200; ++i) {
    t1.push_back(RGB(i, 0, 0));
    t2.push_back(RGB(0, 0, i + 1) | 0x000100);  // green 1, blue 1..200
    for (int n = 0; n < (i < 150 ? 3 : 1); ++n) p1.push_back(uint8_t(i));
    p2.push_back(uint8_t(i));
  }
  p2.push_back(0);  // transparent pixel
  AddFrame(gif, t1, p1);
  TGIFSubImage* second = AddFrame(gif, t2, p2, 0);
  gif.MergeColorTables();
  EXPECT_EQ(gif.GlobalColorMap().Count(), 256);  // 255 colours and the transparent entry
  const int key = second->ControlExtension->TransparentIndex;
  EXPECT_EQ(key, 255);
  EXPECT_EQ(gif.GlobalColorMap().ColorAt(255), clBlack);
  // The 150 colours used 3 times are all kept.
  const std::vector<TColor> first = Shown(gif.Images()[0]);
  for (size_t i = 0; i < 450; i += 3) EXPECT_EQ(first[i], RGB(i / 3, 0, 0));
  // A colour kept shows as itself; any other as a kept colour of the nearest
  // sum of channels.
  auto sum = [](TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
  std::vector<TColor> kept;
  for (int i = 0; i < 255; ++i) kept.push_back(gif.GlobalColorMap().ColorAt(i));
  const std::vector<TColor> shown = Shown(second);
  int mapped = 0;
  for (size_t i = 1; i + 1 < shown.size(); ++i) {
    const TColor original = t2[i];
    ASSERT_NE(shown[i], clNone);
    if (std::find(kept.begin(), kept.end(), original) != kept.end()) {
      EXPECT_EQ(shown[i], original);
      continue;
    }
    ++mapped;
    int best = 765;
    for (TColor k : kept) best = std::min(best, std::abs(sum(k) - sum(original)));
    EXPECT_EQ(std::abs(sum(shown[i]) - sum(original)), best) << i;
  }
  EXPECT_EQ(mapped, 399 - 255);  // index 0 of the second frame is its transparent one
  EXPECT_EQ(shown.front(), clNone);
  EXPECT_EQ(shown.back(), clNone);
}

TEST(GIFMerge, TransparencyOfUnusedIndexDropsAndSharedIndexIsLast) {
  // Transparent index never used: the frame comes out opaque.
  TGIFImage unused;
  TGIFSubImage* f = AddFrame(unused, {Grey(1), Grey(2), Grey(3)}, {0, 1, 1}, 2);
  unused.MergeColorTables();
  EXPECT_FALSE(f->Transparent);
  EXPECT_EQ(f->ControlExtension->TransparentIndex, 0);
  EXPECT_EQ(unused.GlobalColorMap().Count(), 2);

  // Two transparent frames with different indices share the last entry, black.
  TGIFImage two;
  TGIFSubImage* a = AddFrame(two, {Grey(10), Grey(20)}, {0, 1, 1}, 0);
  TGIFSubImage* b = AddFrame(two, {Grey(30), Grey(40), Grey(50)}, {2, 0, 1}, 1);
  two.MergeColorTables();
  const int last = two.GlobalColorMap().Count() - 1;
  EXPECT_EQ(a->ControlExtension->TransparentIndex, last);
  EXPECT_EQ(b->ControlExtension->TransparentIndex, last);
  EXPECT_EQ(two.GlobalColorMap().ColorAt(last), clBlack);
  EXPECT_EQ(Shown(a), (std::vector<TColor>{clNone, Grey(20), Grey(20)}));
  EXPECT_EQ(Shown(b), (std::vector<TColor>{Grey(50), Grey(30), clNone}));
}

TEST(GIFMerge, PixelsBeyondTheTableAreRepairedWithAWarning) {
  TGIFImage gif;
  std::vector<std::string> warnings;
  gif.WarningHandler = [&](void*, int, const std::string& m) { warnings.push_back(m); };
  // Frames on the global table; the empty frame holding a comment is left alone.
  gif.GlobalColorMap().AppendColor(Grey(5));
  gif.GlobalColorMap().AppendColor(Grey(6));
  auto frame = std::make_unique<TGIFSubImage>(&gif);
  frame->SetFrameBounds(0, 0, 3, 1);
  frame->RowAt(0)[0] = 1, frame->RowAt(0)[1] = 9, frame->RowAt(0)[2] = 1;
  TGIFSubImage* f = frame.get();
  gif.Add(std::move(frame));
  gif.Add(std::make_unique<TGIFSubImage>(&gif));
  gif.MergeColorTables();
  EXPECT_EQ(warnings, std::vector<std::string>{"Color not in color table"});
  EXPECT_EQ(Shown(f), (std::vector<TColor>{Grey(6), Grey(5), Grey(6)}));
  // The merged picture writes and reads back.
  TMemoryStream s;
  gif.SaveToStream(s);
  TGIFImage back;
  TBytesReadStream r(s.Data().data(), s.Data().size());
  back.LoadFromStream(r);
  EXPECT_EQ(Shown(back.Images()[0]), Shown(f));
}

}  // namespace
