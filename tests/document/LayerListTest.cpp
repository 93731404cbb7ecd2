/*
 * Covers the layers of a document as single items and as a list: their stored form, their
 * geometry, and the way a list keeps the active index and the repaints in step. Items are written
 * to bytes and read back by two helpers, and many tests compare whole records so that reserved
 * fields count as well. Damaged records must be refused without touching the item being loaded. A
 * list is stricter about its first item than about later ones: a bad first item fails the load,
 * while a bad later one is reported and the items before it stay.
 */
#include "document/LayerList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "platform/Exceptions.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/LayerRecords.h"
#include "raster/pixels/Paste24.h"

namespace {

// Installs a recording message box for one test.
struct Hooks : TErrorMessageBox {
  std::vector<std::string> messages;
  void ShowErrorMessage(const std::string& text) override { messages.push_back(text); }
  // Puts this box in force for as long as it lives; it follows the list so that the list outlives
  // it.
  TScopedErrorMessageBox install{this};
};

// A document in a window that counts the repaints its lists ask for.
class FakeDocument : public TImageViewHost {
 public:
  FakeDocument() {
    document.SetHost(this);
    document.SetClientSize(4, 4);
    // Attaching the host and sizing the view may already have asked for repaints, so counting
    // starts afresh here.
    repaints = 0;
  }
  // The document is a member and is destroyed after this body, so it must let go of the host
  // first.
  ~FakeDocument() override { document.SetHost(nullptr); }
  void UpdateScreen(const TRect&) override { ++repaints; }
  void ScrollBarsChanged() override {}
  void ShowCursor(TCursor) override {}
  bool MousePosition(TPoint&) override { return false; }
  bool IsShowing() override { return true; }

  TMyImageLayered document;
  // Refers to the document's own index, so a test that sets it changes what the lists see. It must
  // stay below document, which has to exist first.
  int& active = document.ActiveIndex;
  int repaints = 0;
};

// Red grows by 9 per column and green by 5 per row, so in the small pictures used here every
// position has its own colour and a shifted or mirrored pixel is noticed.
TBitmap Picture(int w, int h, int seed) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x * 9 + seed, y * 5, seed));
  return b;
}

// Also used for masks, where 0 is opaque and 255 fully transparent.
TBitmap Grey(int w, int h, int v) {
  TBitmap b(w, h);
  b.FillColor(RGB(v, v, v));
  return b;
}

std::vector<uint8_t> Bytes(const TLayerItem& item) {
  TMemoryStream s;
  item.SaveToStream(s);
  return s.Data();
}

std::unique_ptr<TLayerItem> Load(const std::vector<uint8_t>& bytes) {
  TBytesReadStream s(bytes.data(), bytes.size());
  auto item = std::make_unique<TLayerItem>();
  item->LoadFromStream(s);
  // A record has to be read to its last byte, or the next one in a list would start at the wrong
  // place.
  EXPECT_EQ(s.Remaining(), 0);
  return item;
}

std::unique_ptr<TLayerItem> BitmapItem(int w, int h, int seed) {
  auto item = std::make_unique<TLayerItem>();
  item->Name = "Calque " + std::to_string(seed);
  item->Image = Picture(w, h, seed);
  // A new item has opacity 0, so it is set here.
  item->Opacity = 100;
  return item;
}

// The cast is unchecked: the item must already have layer data, and it must be a TTextData.
TTextData& TextOf(TLayerItem& item) { return static_cast<TTextData&>(*item.LayerData); }

// The fixed part of every record before the image presence byte, for a name of n bytes.
size_t PresenceOffset(size_t n) { return 4 + n + 1 + 1 + 4 + 12 + 1 + 4 + 4 + 8 + 1; }

}  // namespace

TEST(LayerItem, DefaultsOfANewItem) {
  const TLayerItem item;
  EXPECT_TRUE(item.Visible);
  EXPECT_FALSE(item.Locked);
  EXPECT_EQ(item.Opacity, 0);
  EXPECT_EQ(item.Kind, lkBitmap);
  EXPECT_EQ(item.FillColor, clWhite);
  EXPECT_TRUE(item.Image.Empty() && item.Mask.Empty() && item.SpareBitmap.Empty());
  EXPECT_EQ(item.LayerData, nullptr);
  EXPECT_EQ(item.Transformation, nullptr);
  const std::vector<uint8_t> b = Bytes(item);
  // With an empty name the presence bytes start at offset 40. Image, mask and spare bitmap are
  // absent and take one byte each, so the adjustment block starts at 43.
  const size_t adjust = PresenceOffset(0) + 3;
  const std::vector<uint8_t> gamma(b.begin() + long(adjust) + 16, b.begin() + long(adjust) + 24);
  // These are the eight bytes of the double 1.0, lowest byte first.
  EXPECT_EQ(gamma, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  const size_t shadow = adjust + 24;
  EXPECT_EQ(b[shadow], 0);
  EXPECT_EQ(GetU32LE(&b[shadow + 8]), 7u);
  EXPECT_EQ(GetU32LE(&b[shadow + 12]), 7u);
  EXPECT_EQ(GetU32LE(&b[shadow + 16]), 80u);
  EXPECT_EQ(GetU32LE(&b[shadow + 20]), 6u);
  // The shadow block starts at 43 + 24 = 67 and takes 32 bytes, and one byte for the layer data
  // follows: 100 bytes, the size of an empty record.
  EXPECT_EQ(b.size(), shadow + 32 + 1);
}

TEST(LayerItem, AdjustmentItemBytesEqualTheHandWrittenCopy) {
  TLayerItem item;
  item.Name = "Lum";
  item.BlendMode = 3;
  item.Reserved[0] = 1;
  item.Reserved[1] = 2;
  item.Reserved[2] = 3;
  item.Kind = lkAdjustment;
  item.Position = TPoint(-2, 5);
  item.Opacity = 50;
  item.Image = Picture(2, 2, 1);  // never stored for this kind
  item.AdjustParams.Brightness = 30;
  // Contrast is stored in two bytes, so -10 becomes F6 FF with two zero bytes after it, not four
  // bytes of sign.
  item.AdjustParams.Contrast = -10;
  item.AdjustParams.Gamma = 2.0;
  const std::vector<uint8_t> golden = {
      0x03, 0x00, 0x00, 0x00, 'L', 'u', 'm',                          // name
      0x01, 0x00,                                                     // visible, locked
      0x03, 0x00, 0x00, 0x00,                                         // blend mode
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // reserved
      0x02,                                                           // kind
      0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,                 // fill colour, invert
      0xFE, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00,                 // position
      0x32,                                                           // opacity
      0x00, 0x00, 0x00,                                               // image, mask, spare
      0x1E, 0x00, 0x00, 0x00, 0xF6, 0xFF, 0x00, 0x00,                 // brightness, contrast
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                 // saturation, hue
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,                 // gamma 2.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                 // shadow off, black
      0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,                 // DX, DY
      0x50, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,                 // opacity, blur
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                 // noise, reserved
      0x00,                                                           // no layer data
  };
  EXPECT_EQ(Bytes(item), golden);
  // Reading starts from the bytes written by hand, not from the saved item, so an error made the
  // same way in writing and reading would still show.
  const auto back = Load(golden);
  EXPECT_EQ(back->Name, "Lum");
  EXPECT_EQ(back->Kind, lkAdjustment);
  EXPECT_EQ(back->AdjustParams, item.AdjustParams);
  EXPECT_EQ(back->Position, TPoint(-2, 5));
  EXPECT_TRUE(back->Image.Empty());
}

TEST(LayerItem, AllFourKindsRoundTripWithMasksReservedFieldsAndTextData) {
  Hooks hooks;
  std::vector<std::unique_ptr<TLayerItem>> items;
  {
    auto b = BitmapItem(5, 4, 20);
    b->Mask = Grey(5, 4, 0);
    // One half-transparent pixel, to show that the mask keeps values between black and white.
    b->Mask.SetPixel(1, 2, RGB(200, 200, 200));
    b->Reserved[1] = -77;
    b->BlendMode = 11;
    b->Locked = true;
    b->ShadowParams.Enabled = 1;
    // Reserved fields have no use in the test beyond this: they must come back as they were read.
    b->ShadowParams.Reserved2[3] = 0x5A;
    b->AdjustParams.Reserved3[0] = 0x11;
    items.push_back(std::move(b));
  }
  {
    auto t = std::make_unique<TLayerItem>();
    t->Kind = lkText;
    t->Name = "Texte é";
    t->Image = Picture(3, 3, 1);  // a rendering, never stored
    t->LayerData = std::make_unique<TTextData>();
    TextOf(*t).FontName = "DejaVu Sans";
    TextOf(*t).FontSize = 24;
    TextOf(*t).ShadowOpacity = 80;
    TextOf(*t).Lines = {"un", "deux"};
    TextOf(*t).Reserved3 = 99;
    items.push_back(std::move(t));
  }
  {
    auto a = std::make_unique<TLayerItem>();
    a->Kind = lkAdjustment;
    a->AdjustParams.Hue = -40;
    a->AdjustParams.Saturation = 25;
    a->Opacity = 70;
    items.push_back(std::move(a));
  }
  {
    auto c = std::make_unique<TLayerItem>();
    c->Kind = lkColorFill;
    c->FillColor = 0x336699;
    c->FillInvert = 1;
    c->Visible = false;
    items.push_back(std::move(c));
  }
  for (const auto& item : items) {
    const std::vector<uint8_t> bytes = Bytes(*item);
    const auto back = Load(bytes);
    // Saving the loaded item again and comparing the bytes covers every stored field at once,
    // including those not compared below.
    EXPECT_EQ(Bytes(*back), bytes) << int(item->Kind);
    EXPECT_EQ(back->Kind, item->Kind);
    EXPECT_EQ(back->Name, item->Name);
    EXPECT_EQ(back->AdjustParams, item->AdjustParams);
    EXPECT_EQ(back->ShadowParams, item->ShadowParams);
  }
  const auto bitmap = Load(Bytes(*items[0]));
  EXPECT_EQ(bitmap->Mask.GetPixel(1, 2), RGB(200, 200, 200));
  EXPECT_EQ(bitmap->Image.GetPixel(4, 3), items[0]->Image.GetPixel(4, 3));
  EXPECT_EQ(bitmap->Reserved[1], -77);
  const auto text = Load(Bytes(*items[1]));
  // The picture given to the text layer was not written, so it comes back empty and has to be
  // rendered anew.
  EXPECT_TRUE(text->Image.Empty());
  ASSERT_NE(text->LayerData, nullptr);
  EXPECT_EQ(TextOf(*text).Lines, (std::vector<std::string>{"un", "deux"}));
  EXPECT_EQ(TextOf(*text).Reserved3, 99);
  EXPECT_FALSE(Load(Bytes(*items[3]))->Visible);
}

TEST(LayerItem, HostileRecordsAreRefused) {
  Hooks hooks;
  auto b = BitmapItem(4, 3, 2);
  b->Name = "ab";
  b->Mask = Grey(4, 3, 0);
  const std::vector<uint8_t> good = Bytes(*b);
  // With a two-letter name this is 42. Counting from the start, the blend mode is at 8, the kind
  // at 24, the position at 33 and the opacity at 41, just before it.
  const size_t p = PresenceOffset(2);
  std::vector<uint8_t> otherMask;
  {
    TMemoryStream s;
    // A valid mask record in itself; only its size disagrees with the 4 x 3 picture.
    WriteLayerMask(Grey(2, 3, 0), s);
    otherMask = s.Data();
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Both helpers return an edit to be run later, so the offset and value are captured by copy.
  const auto put32 = [](size_t at, uint32_t v) { return [=](std::vector<uint8_t>& d) { PutU32LE(&d[at], v); }; };
  const auto put8 = [](size_t at, uint8_t v) { return [=](std::vector<uint8_t>& d) { d[at] = v; }; };
  // Each case spoils one thing in a good record. Kind 2 is a legal value and is refused only
  // because the record still carries a picture; in the text data case the last byte, which
  // announces layer data, is switched on for a bitmap layer.
  const Case cases[] = {
      {"name length negative", put32(0, 0xFFFFFFFF)},
      {"name length past the end", put32(0, 0x7FFFFFF0)},
      {"blend mode 12", put32(8, 12)},
      {"blend mode negative", put32(8, 0x80000000)},
      {"kind 4", put8(24, 4)},
      {"kind 255", put8(24, 255)},
      {"position far away", put32(33, 0x40000000)},
      {"opacity 101", put8(p - 1, 101)},
      {"image presence 2", put8(p, 2)},
      {"pixels on an adjustment layer", put8(24, 2)},
      {"text data on a bitmap layer", [](std::vector<uint8_t>& d) { d.back() = 1; }},
      {"mask of another size",
       [&](std::vector<uint8_t>& d) {
         // Swap the stored mask record for one of 2 x 3.
         TBytesReadStream s(d.data(), d.size());
         // Steps over the image presence byte to the picture record.
         s.SetPosition(int64_t(p + 1));
         TBitmap image;
         ReadLayerBitmap(image, s);
         // The mask has a presence byte of its own after the picture; it stays, and only the
         // record behind it is replaced.
         const size_t maskAt = size_t(s.Position()) + 1;
         s.SetPosition(int64_t(maskAt));
         TBitmap mask;
         ReadLayerMask(mask, s);
         const size_t maskEnd = size_t(s.Position());
         d.erase(d.begin() + long(maskAt), d.begin() + long(maskEnd));
         d.insert(d.begin() + long(maskAt), otherMask.begin(), otherMask.end());
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The mask case reads from the stream and can throw by itself. That is reported as a failure
    // of the case, and the others still run.
    try {
      c.damage(bytes);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
      continue;
    }
    TBytesReadStream s(bytes.data(), bytes.size());
    TLayerItem item;
    // The name shows whether a failed load touched the item: it may take over new values only once
    // the whole record has proved good.
    item.Name = "kept";
    EXPECT_THROW(item.LoadFromStream(s), EReadError) << c.what;
    EXPECT_EQ(item.Name, "kept") << c.what;
  }
  // Every shorter length is tried, from nothing at all up to one byte less than the full record.
  for (size_t n = 0; n < good.size(); ++n) {
    TBytesReadStream s(good.data(), n);
    TLayerItem item;
    EXPECT_THROW(item.LoadFromStream(s), EReadError) << "cut at " << n;
  }
}

TEST(LayerItem, SettingsBlocksAreClampedOnReading) {
  TLayerItem item;
  item.Kind = lkAdjustment;
  item.AdjustParams.Brightness = 500;
  item.AdjustParams.Hue = -1000;
  // A NaN compares false with any bound, so a plain range test can let it through. It has to come
  // back as the default, 1.0.
  item.AdjustParams.Gamma = std::nan("");
  item.ShadowParams.Blur = 1 << 30;
  item.ShadowParams.Opacity = -5;
  const auto back = Load(Bytes(item));
  EXPECT_EQ(back->AdjustParams.Brightness, 100);
  EXPECT_EQ(back->AdjustParams.Hue, -180);
  EXPECT_EQ(back->AdjustParams.Gamma, 1.0);
  EXPECT_EQ(back->ShadowParams.Blur, 255);
  EXPECT_EQ(back->ShadowParams.Opacity, 0);
}

TEST(LayerItem, TextDataIsReadWithoutAnyHook) {
  TLayerItem t;
  t.Kind = lkText;
  t.LayerData = std::make_unique<TTextData>();
  TextOf(t).Lines = {"lu"};
  const std::vector<uint8_t> bytes = Bytes(t);
  TBytesReadStream s(bytes.data(), bytes.size());
  TLayerItem item;
  item.LoadFromStream(s);
  ASSERT_NE(dynamic_cast<TTextData*>(item.LayerData.get()), nullptr);
  EXPECT_EQ(TextOf(item).Lines, (std::vector<std::string>{"lu"}));
  EXPECT_EQ(s.Position(), int64_t(bytes.size()));
}

TEST(LayerItem, StoredNamesAreCutAndOldNamesConverted) {
  TLayerItem item;
  item.Name = std::string(300, 'n');
  std::vector<uint8_t> bytes = Bytes(item);
  // The length field already holds the cut length, so it agrees with the 255 bytes that follow it.
  EXPECT_EQ(GetU32LE(bytes.data()), 255u);
  EXPECT_EQ(Load(bytes)->Name, std::string(255, 'n'));
  item.Name = "Calque";
  bytes = Bytes(item);
  // Four length bytes and five letters come before the final e. A lone E9 is not valid UTF-8, so
  // the reader has to take it as Windows-1252.
  bytes[4 + 5] = 0xE9;  // "Calqu\xE9" from an older version
  EXPECT_EQ(Load(bytes)->Name, "Calqué");
}

// Names take the format's one-byte form whenever Windows-1252 holds them;
// UTF-8 only for other text.
TEST(LayerItem, NamesAreStoredInWindows1252WhenTheyFit) {
  // The last literal is split before the d because a hex escape takes in every hex digit that
  // follows it.
  const struct {
    const char* Name;
    std::string Stored;
  } cases[] = {
      {"Réglage", "R\xE9glage"},
      {"Œuvre – 5 €", "\x8Cuvre \x96 5 \x80"},
      {"Łódź", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},  // Ł has no byte there
  };
  for (const auto& c : cases) {
    TLayerItem item;
    item.Name = c.Name;
    const std::vector<uint8_t> bytes = Bytes(item);
    // An assertion rather than an expectation, since the next line cuts that many bytes out of the
    // record.
    ASSERT_EQ(GetU32LE(bytes.data()), c.Stored.size()) << c.Name;
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + long(c.Stored.size())), c.Stored) << c.Name;
    EXPECT_EQ(Load(bytes)->Name, c.Name);
  }
}

TEST(LayerItem, CopyingATextItemCopiesItsTextData) {
  TLayerItem source;
  source.Kind = lkText;
  source.LayerData = std::make_unique<TTextData>();
  TextOf(source).Lines = {"copie"};
  source.Image = Picture(2, 2, 3);
  TLayerItem copy;
  // Both the text data and the rendered picture are carried over, although the picture is left out
  // when a text layer is stored.
  copy.Assign(source);
  ASSERT_NE(copy.LayerData, nullptr);
  EXPECT_EQ(TextOf(copy).Lines, (std::vector<std::string>{"copie"}));
  EXPECT_EQ(copy.Image.GetPixel(1, 1), source.Image.GetPixel(1, 1));
  // A source without data leaves the copy's own data (Assign with nothing changes it not).
  TLayerItem bare;
  bare.Kind = lkText;
  copy.Assign(bare);
  ASSERT_NE(copy.LayerData, nullptr);
  EXPECT_EQ(TextOf(copy).Lines, (std::vector<std::string>{"copie"}));
}

TEST(LayerItem, RenderRebuildsOnlyAnEmptyImage) {
  struct TUpdater : TTextLayerUpdater {
    int calls = 0;
    void UpdateTextLayer(TLayerItem& item) override {
      ++calls;
      // Filling the picture is what makes the next Render do nothing.
      item.Image = Picture(3, 2, 0);
    }
  } updater;
  TScopedTextLayerUpdater install(&updater);
  int& calls = updater.calls;
  TLayerItem t;
  t.Kind = lkText;
  t.LayerData = std::make_unique<TTextData>();
  t.LayerData->Render(t);
  EXPECT_EQ(calls, 1);
  t.LayerData->Render(t);
  EXPECT_EQ(calls, 1);
  // Emptying the picture is how a text layer is marked for rendering again.
  t.Image.Clear();
  t.LayerData->Render(t);
  EXPECT_EQ(calls, 2);
}

TEST(LayerItem, TransparencyMaskAndDisplayName) {
  Hooks hooks;
  auto item = BitmapItem(4, 3, 1);
  EXPECT_FALSE(item->IsTransparentAt(TPoint(0, 0)));
  // Points off the picture count as transparent; x = 4 is one past the last column of a picture 4
  // wide.
  EXPECT_TRUE(item->IsTransparentAt(TPoint(4, 0)));
  EXPECT_TRUE(item->IsTransparentAt(TPoint(-1, 1)));
  // With true the new mask is white, so the whole layer becomes transparent.
  item->EnsureMask(true);
  EXPECT_EQ(item->Mask.Width(), 4);
  EXPECT_TRUE(item->IsTransparentAt(TPoint(3, 2)));
  // Only full white counts as transparent; 254 still lets a trace of the layer show.
  item->Mask.SetPixel(3, 2, RGB(254, 254, 254));
  EXPECT_FALSE(item->IsTransparentAt(TPoint(3, 2)));
  item->EnsureMask(false);  // already has one
  EXPECT_TRUE(item->IsTransparentAt(TPoint(0, 0)));
  TLayerItem adjust;
  adjust.Kind = lkAdjustment;
  adjust.EnsureMask(false);
  // An adjustment layer without a picture gets no mask.
  EXPECT_TRUE(adjust.Mask.Empty());

  item->Name = "#2";
  EXPECT_EQ(item->GetDisplayName(), "#2");
  struct TNumbered : TLayerNameHook {
    // The hook changes the name about to be displayed, and the stored one must stay "#2".
    void RewriteName(const TLayerItem&, std::string& name) override {
      if (name == "#2") name = "Calque 2";
    }
  } numbered;
  TScopedLayerNameHook install(&numbered);
  EXPECT_EQ(item->GetDisplayName(), "Calque 2");
  EXPECT_EQ(item->Name, "#2");
}

TEST(LayerItem, ResizeKeepsAtLeastOnePixel) {
  auto item = BitmapItem(6, 4, 1);
  item->Mask = Grey(6, 4, 0);
  item->Resize(0, 5);
  // A width of 0 is raised to 1, for the mask as well, so the two keep the same size.
  EXPECT_EQ(item->Image.Width(), 1);
  EXPECT_EQ(item->Image.Height(), 5);
  EXPECT_EQ(item->Mask.Width(), 1);
  EXPECT_EQ(item->Mask.Height(), 5);
  EXPECT_EQ(item->Mask.GetPixel(0, 4), clBlack);
}

TEST(LayerItem, TrimToAOnePixelMaskLeavesOnePixelAndMovesTheOrigin) {
  auto item = BitmapItem(12, 10, 4);
  item->Position = TPoint(100, 200);
  // All of the layer is transparent but for the pixel set next.
  item->Mask = Grey(12, 10, 255);
  item->Mask.SetPixel(5, 7, clBlack);
  const TColor kept = item->Image.GetPixel(5, 7);
  EXPECT_TRUE(item->Trim());
  EXPECT_EQ(item->Image.Width(), 1);
  EXPECT_EQ(item->Image.Height(), 1);
  EXPECT_EQ(item->Mask.Width(), 1);
  EXPECT_EQ(item->Image.GetPixel(0, 0), kept);
  // The layer moves by the columns and rows cut off at the left and top, (100 + 5, 200 + 7), so
  // the pixel stays where it was on the canvas.
  EXPECT_EQ(item->Position, TPoint(105, 207));
  auto clear = BitmapItem(4, 4, 1);
  clear->Mask = Grey(4, 4, 255);
  // With nothing visible there is no rectangle to keep, so Trim answers false and leaves the size
  // alone rather than making an empty picture.
  EXPECT_FALSE(clear->Trim());
  EXPECT_EQ(clear->Image.Width(), 4);
}

TEST(LayerItem, FlipsAndQuarterTurnsKeepThePosition) {
  auto item = BitmapItem(4, 3, 1);
  item->Mask = Grey(4, 3, 0);
  item->Mask.SetPixel(0, 0, clWhite);
  item->Position = TPoint(9, 9);
  const TColor corner = item->Image.GetPixel(0, 0);
  // The 4 x 3 picture becomes 3 x 4 and its top left corner goes to the top right, x = 2.
  item->Rotate90Clockwise();
  EXPECT_EQ(item->Image.Width(), 3);
  EXPECT_EQ(item->Mask.Width(), 3);
  EXPECT_EQ(item->Image.GetPixel(2, 0), corner);
  EXPECT_EQ(item->Mask.GetPixel(2, 0), clWhite);
  // Undoes the turn, so the corner goes on from (0, 0): the flip takes it to (0, 2), the mirror to
  // (3, 2) and the half turn back to (0, 0). The white mask pixel has to travel with it.
  item->Rotate90Anticlockwise();
  item->FlipTopBottom();
  EXPECT_EQ(item->Image.GetPixel(0, 2), corner);
  item->MirrorLeftRight();
  EXPECT_EQ(item->Image.GetPixel(3, 2), corner);
  item->Rotate180();
  EXPECT_EQ(item->Image.GetPixel(0, 0), corner);
  EXPECT_EQ(item->Mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(item->Position, TPoint(9, 9));
}

TEST(LayerItem, ApplyingATranslationOnlyMovesTheLayer) {
  auto item = BitmapItem(5, 5, 1);
  auto t = std::make_unique<TAffineTransformation>();
  t->SetSourceRect(TRect(0, 0, 5, 5));
  t->Translate(7, -3);
  item->Transformation = std::move(t);
  // While a transformation is pending the bounds already show its result, and they must be the
  // same once it has been applied.
  EXPECT_EQ(item->GetBounds(), TRect(7, -3, 12, 2));
  item->ApplyTransformation();
  EXPECT_EQ(item->Position, TPoint(7, -3));
  EXPECT_EQ(item->Transformation, nullptr);
  EXPECT_EQ(item->Image.GetPixel(2, 2), Picture(5, 5, 1).GetPixel(2, 2));
  // A plain shift needs no resampling, so the pixels are kept as they are and no mask is made.
  EXPECT_TRUE(item->Mask.Empty());
  EXPECT_EQ(item->GetBounds(), TRect(7, -3, 12, 2));
}

TEST(LayerItem, ApplyingAMirrorMirrorsThePixels) {
  auto item = BitmapItem(5, 4, 1);
  item->Position = TPoint(10, 20);
  auto t = std::make_unique<TAffineTransformation>();
  t->SetSourceRect(TRect(0, 0, 5, 4));
  // Mirroring comes first and takes x from 0..5 to -5..0; the shift by 15 then puts it at 10..15,
  // so the layer ends where it began.
  t->Scale(-1, 1);
  t->Translate(15, 20);
  item->Transformation = std::move(t);
  item->ApplyTransformation();
  EXPECT_EQ(item->Position, TPoint(10, 20));
  ASSERT_EQ(item->Image.Width(), 5);
  ASSERT_EQ(item->Image.Height(), 4);
  const TBitmap before = Picture(5, 4, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(item->Image.GetPixel(x, y), before.GetPixel(4 - x, y)) << x << "," << y;
}

TEST(LayerItem, RotationBakesThePixelsAndGivesAMask) {
  auto item = BitmapItem(20, 10, 1);
  item->Position = TPoint(50, 50);
  item->Rotate(30);
  EXPECT_EQ(item->Transformation, nullptr);
  // Turned by 30 degrees, a 20 x 10 box needs about 22.3 x 18.7, so it grows around its centre and
  // its origin moves up and left. The corners of the new picture lie outside the turned layer and
  // have to be transparent.
  EXPECT_GT(item->Image.Height(), 10);
  EXPECT_EQ(item->Mask.Width(), item->Image.Width());
  EXPECT_EQ(item->Mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(item->Mask.GetPixel(item->Image.Width() / 2, item->Image.Height() / 2), clBlack);
  EXPECT_LT(item->Position.X, 50);
  EXPECT_LT(item->Position.Y, 50);
}

TEST(LayerItem, AFailedTransformationLeavesTheLayerAsItWas) {
  auto item = BitmapItem(8, 8, 1);
  item->Position = TPoint(3, 4);
  auto t = std::make_unique<TAffineTransformation>();
  t->SetSourceRect(TRect(0, 0, 8, 8));
  t->Rotate(4, 4, 10);
  // Eight pixels times 40000 is 320000 a side, far more than a bitmap can be given.
  t->Scale(40000, 40000);
  item->Transformation = std::move(t);
  EXPECT_THROW(item->ApplyTransformation(), EOutOfResources);
  EXPECT_EQ(item->Position, TPoint(3, 4));
  EXPECT_EQ(item->Image.Width(), 8);
  EXPECT_TRUE(item->Mask.Empty());
  // Picture, mask and position survive the error, but the pending transformation is dropped even
  // when it could not be applied.
  EXPECT_EQ(item->Transformation, nullptr);
}

TEST(LayerList, IndexesStayValidAndChangesRepaint) {
  FakeDocument doc;
  TLayerList list(&doc.document);
  // Add takes over the item and returns its index; each call asks for one repaint.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Add(BitmapItem(2, 2, i)), i);
  EXPECT_EQ(doc.repaints, 3);
  TLayerItem* top = &list.GetItem(2);
  EXPECT_EQ(list.IndexOf(top), 2);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_THROW(list.GetItem(3), EListError);
  EXPECT_THROW(list.GetItem(-1), EListError);
  doc.active = 1;
  // The top item goes to the bottom and the others move up one. The pointer to it stays good, and
  // the active index stays 1 although another item is now found there.
  list.Move(2, 0);
  EXPECT_EQ(list.IndexOf(top), 0);
  EXPECT_EQ(doc.active, 1);
  EXPECT_EQ(doc.repaints, 4);
  doc.active = 2;
  // The active layer was the last one, so the index has to step down to 1 to stay within the list.
  list.Delete(2);
  EXPECT_EQ(doc.active, 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(doc.repaints, 5);
  TLayerList copy(&doc.document);
  copy.Assign(list);
  EXPECT_EQ(copy.GetCount(), 2);
  // Both lists work on the same document, so filling the copy selects its first layer there.
  EXPECT_EQ(doc.active, 0);
  EXPECT_EQ(copy.GetItem(0).Name, list.GetItem(0).Name);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  // -1 means no active layer, the only index that fits an empty list.
  EXPECT_EQ(doc.active, -1);
}

TEST(LayerList, BitmapLayersAboveTheBackgroundAreStoredCropped) {
  Hooks hooks;
  FakeDocument doc;
  TLayerList list(&doc.document);
  auto background = BitmapItem(10, 6, 1);
  background->Mask = Grey(10, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x) background->Mask.SetPixel(x, y, clWhite);
  list.Add(std::move(background));
  auto layer = BitmapItem(10, 6, 2);
  layer->Position = TPoint(3, 1);
  layer->Mask = Grey(10, 6, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) layer->Mask.SetPixel(x, y, clWhite);
  const TColor firstKept = layer->Image.GetPixel(4, 0);
  list.Add(std::move(layer));
  auto text = std::make_unique<TLayerItem>();
  text->Kind = lkText;
  text->LayerData = std::make_unique<TTextData>();
  TextOf(*text).Lines = {"bonjour"};
  list.Add(std::move(text));
  TBitmap preview = Picture(4, 4, 9);
  TMemoryStream s;
  list.SaveToStream(s, &preview);
  // After saving, the progress state is back to a single pass, which is first and last at once.
  EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass());
  EXPECT_EQ(list.GetItem(1).Image.Width(), 10);  // the list itself is untouched

  s.SetPosition(0);
  TLayerList back(&doc.document);
  // Cleared so that the 0 expected below can only come from the load.
  doc.active = -1;
  // The flag says that a stream of several layers starts with a preview item; it is passed over,
  // so three layers come back and not four.
  back.LoadFromStream(s, true);
  EXPECT_EQ(s.Remaining(), 0);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(doc.active, 0);
  EXPECT_EQ(back.GetItem(0).Image.Width(), 10);
  EXPECT_EQ(back.GetItem(1).Image.Width(), 6);
  EXPECT_EQ(back.GetItem(1).Position, TPoint(7, 1));
  EXPECT_EQ(back.GetItem(1).Image.GetPixel(0, 0), firstKept);
  EXPECT_EQ(TextOf(back.GetItem(2)).Lines, (std::vector<std::string>{"bonjour"}));
}

// The preview and the layers that need no trimming are stored as the copies the
// list used to make of them would be, transparency included.
TEST(LayerList, PreviewAndUntrimmedLayersAreStoredAsTheirCopies) {
  const struct {
    TPixelFormat Format;
    bool Transparent;
  } cases[] = {{pf24bit, false}, {pf24bit, true}, {pf8bit, false}, {pf32bit, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.Format) << ", transparent " << c.Transparent);
    TLayerList list;
    list.Add(BitmapItem(6, 5, 1));
    auto layer = BitmapItem(5, 4, 2);
    layer->Position = TPoint(1, 1);
    layer->Mask = Grey(5, 4, 0);
    layer->Mask.SetPixel(0, 0, clWhite);  // a transparent corner leaves nothing to trim
    layer->Image.SetTransparent(true);
    list.Add(std::move(layer));
    TBitmap preview = Picture(6, 5, 3);
    preview.SetPixelFormat(c.Format);
    preview.SetTransparent(c.Transparent);
    TMemoryStream s;
    list.SaveToStream(s, &preview);

    TLayerItem copy;
    copy.Name = "Preview";
    copy.Opacity = 100;
    // The expected preview is built as an ordinary item around a 24-bit copy, whatever format the
    // bitmap handed to the list has.
    CopyBitmap24(preview, copy.Image);
    TLayerItem layerCopy;
    layerCopy.Assign(list.GetItem(1));
    // The count is 2 although three records follow: it covers the layers and not the preview,
    // which comes first.
    std::vector<uint8_t> expected{2, 0, 0, 0};
    for (const TLayerItem* item : {&copy, &list.GetItem(0), &layerCopy}) {
      const std::vector<uint8_t> b = Bytes(*item);
      expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(s.Data(), expected);
  }
}

TEST(LayerList, OneLayerIsStoredWithoutAPreview) {
  TLayerList list;
  list.Add(BitmapItem(3, 3, 1));
  TBitmap preview = Picture(2, 2, 0);
  TMemoryStream with, without;
  list.SaveToStream(with, &preview);
  list.SaveToStream(without, nullptr);
  // With a single layer the preview is left out, and the stream is the same as if none had been
  // given.
  EXPECT_EQ(with.Data(), without.Data());
  with.SetPosition(0);
  TLayerList back;
  // The flag is set although no preview was stored, so the reader must not skip the only item.
  back.LoadFromStream(with, true);
  EXPECT_EQ(back.GetCount(), 1);
}

TEST(LayerList, ADamagedFirstItemFailsTheWholeList) {
  Hooks hooks;
  TLayerList list;
  list.Add(BitmapItem(3, 3, 1));
  list.Add(BitmapItem(3, 3, 2));
  TMemoryStream s;
  list.SaveToStream(s, nullptr);
  std::vector<uint8_t> bytes = s.Data();
  // Four bytes of count, four of name length, the eight letters of "Calque 1" and the two flags
  // come before it.
  bytes[4 + 4 + 8 + 2] = 0xFF;  // the first item's blend mode
  TBytesReadStream r(bytes.data(), bytes.size());
  TLayerList back;
  try {
    back.LoadFromStream(r, false);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Fichier de données invalide !");
  }
  EXPECT_EQ(back.GetCount(), 0);
  // This failure reaches the caller as an exception, so it is not shown in the box as well.
  EXPECT_TRUE(hooks.messages.empty());
}

TEST(LayerList, ADamagedLaterItemIsReportedOnceAndTheFirstStays) {
  Hooks hooks;
  FakeDocument doc;
  TLayerList list;
  list.Add(BitmapItem(3, 3, 1));
  list.Add(BitmapItem(3, 3, 2));
  list.Add(BitmapItem(3, 3, 3));
  TMemoryStream s;
  list.SaveToStream(s, nullptr);
  std::vector<uint8_t> bytes = s.Data();
  ASSERT_GT(bytes.size(), 40u);
  // A record ends with 24 + 32 + 1 bytes of settings and layer data flag, so a cut of 40 falls
  // within the settings of the third item.
  bytes.erase(bytes.end() - 40, bytes.end());  // the third item is cut short
  TBytesReadStream r(bytes.data(), bytes.size());
  TLayerList back(&doc.document);
  back.LoadFromStream(r, false);
  // The two complete items are kept and nothing is thrown; the message in the box is the only sign
  // of the loss.
  EXPECT_EQ(back.GetCount(), 2);
  EXPECT_EQ(doc.active, 0);
  EXPECT_EQ(hooks.messages, (std::vector<std::string>{"Fichier de données invalide !"}));
}

TEST(LayerList, HostileCountsAreRefused) {
  // The first count is -1 when read as signed and the second is the largest positive one. An empty
  // record takes 100 bytes, so even two cannot fit in the 150 after the count.
  for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 2u}) {
    std::vector<uint8_t> bytes(4 + 150, 0);
    PutU32LE(bytes.data(), count);
    TBytesReadStream r(bytes.data(), bytes.size());
    TLayerList back;
    EXPECT_THROW(back.LoadFromStream(r, false), EReadError) << count;
  }
  std::vector<uint8_t> empty(4, 0);
  TBytesReadStream r(empty.data(), empty.size());
  TLayerList back;
  // A count of zero is a valid empty list, and no preview is looked for even though the flag is
  // set.
  back.LoadFromStream(r, true);
  EXPECT_EQ(back.GetCount(), 0);
}
