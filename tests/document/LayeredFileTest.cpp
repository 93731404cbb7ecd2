/*
 * Checks the layered file format from both ends. A small parser, written apart from the loader,
 * decodes the bytes of a save and notes the offset at which the thumbnail, the preview and each
 * layer begin. The tests compare the decoded values with the document, or use the offsets to
 * damage a chosen field and hand the bytes to the loaders. The compression mode is a global that
 * the save reads, so a guard has to set it before the bytes are made.
 */
#include "document/LayeredFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LayeredFixtures.h"
#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "platform/Exceptions.h"
#include "raster/pixels/LayerRecords.h"

using namespace layered_test;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- an independent reader of the file layout ----

class Parser {
 public:
  // Keeps a reference, not a copy: the bytes must outlive the parser and keep their size while it
  // reads.
  explicit Parser(const Bytes& b) : b_(b) {}
  // Public so that Parse can note where each record begins.
  size_t pos = 0;
  bool AtEnd() const { return pos == b_.size(); }
  uint8_t U8() {
    Need(1);
    return b_[pos++];
  }
  // Little-endian whatever the machine: A0 86 01 00 gives 100000. The bytes are joined as unsigned
  // because the top one may reach the sign bit; the cast at the end brings negative values back.
  int32_t I32() {
    Need(4);
    uint32_t v = uint32_t(b_[pos]) | uint32_t(b_[pos + 1]) << 8 | uint32_t(b_[pos + 2]) << 16 |
                 uint32_t(b_[pos + 3]) << 24;
    pos += 4;
    return int32_t(v);
  }
  std::string Text(size_t n) {
    Need(n);
    std::string s(reinterpret_cast<const char*>(&b_[pos]), n);
    pos += n;
    return s;
  }
  Bytes Raw(size_t n) {
    Need(n);
    Bytes r(b_.begin() + long(pos), b_.begin() + long(pos + n));
    pos += n;
    return r;
  }

 private:
  // Called before the bytes are touched, so a short file ends in an exception. Reading up to
  // exactly the last byte is allowed.
  void Need(size_t n) const {
    if (pos + n > b_.size()) throw std::runtime_error("parser: past the end");
  }
  const Bytes& b_;
};

// The buffer has one byte to spare so that a stream longer than expected is noticed: one byte too
// many gives a wrong size for the caller to compare, more than that makes uncompress fail.
Bytes Inflate(const Bytes& z, size_t expected) {
  Bytes out(expected + 1);
  uLongf n = uLongf(out.size());
  if (uncompress(out.data(), &n, z.data(), uLong(z.size())) != Z_OK) throw std::runtime_error("parser: bad zlib");
  out.resize(n);
  return out;
}

// Pixels as (B, G, R) top-down without padding.
struct Picture {
  int32_t w = 0, h = 0;
  // ColourBlock puts three bytes a pixel here, MaskBlock a single grey byte.
  Bytes bgr;
};

// The two modes store rows differently: mode 0 top-down without padding, the other one as a zlib
// stream of padded, bottom-up rows. Both come out in the first form, so the tests compare them
// with the same expected bytes.
Picture ColourBlock(Parser& p, int mode) {
  Picture pic;
  pic.w = p.I32();
  pic.h = p.I32();
  if (mode == 0) {
    pic.bgr = p.Raw(size_t(pic.w) * 3 * size_t(pic.h));
    return pic;
  }
  // The stored length counts its own four bytes, hence s - 4 for the stream.
  const int32_t s = p.I32();
  // Rows are rounded up to a multiple of four bytes: a width of 10 gives 30 bytes, stored as 32.
  const size_t pad = (size_t(pic.w) * 3 + 3) & ~size_t(3);
  const Bytes rows = Inflate(p.Raw(size_t(s) - 4), pad * size_t(pic.h));
  EXPECT_EQ(rows.size(), pad * size_t(pic.h));
  for (int y = pic.h - 1; y >= 0; --y)  // bottom-up
    pic.bgr.insert(pic.bgr.end(), rows.begin() + long(size_t(y) * pad), rows.begin() + long(size_t(y) * pad + size_t(pic.w) * 3));
  return pic;
}

// Unlike colour rows, mask rows have neither padding nor reversed order when compressed, so the
// bytes are taken as they come in both modes.
Picture MaskBlock(Parser& p, int mode) {
  Picture pic;
  pic.w = p.I32();
  pic.h = p.I32();
  const size_t n = size_t(pic.w) * size_t(pic.h);
  if (mode == 0) {
    pic.bgr = p.Raw(n);
  } else {
    const int32_t s = p.I32();
    pic.bgr = Inflate(p.Raw(size_t(s) - 4), n);
  }
  return pic;
}

// One record of the file, used for the preview as well as for the layers. Fields of absent parts
// keep their defaults.
struct Item {
  std::string name;
  uint8_t visible = 0, locked = 0, kind = 0, opacity = 0;
  int32_t blend = 0, fill = 0, invert = 0, x = 0, y = 0;
  bool hasImage = false, hasMask = false;
  // Stays -1 when the record has no picture, so it cannot be taken for mode 0.
  int imageMode = -1;
  Picture image, mask;
  uint8_t transparent = 0;
  int32_t transparentColour = 0;
  Bytes adjust, shadow;
};

// Records carry no total length, so each field has to be consumed, even an unused one, for the
// next to be found. Pictures and masks follow a presence byte and take no further room when it is
// 0.
Item ParseItem(Parser& p) {
  Item it;
  it.name = p.Text(size_t(p.I32()));
  it.visible = p.U8();
  it.locked = p.U8();
  it.blend = p.I32();
  // Twelve reserved bytes, passed over without a check.
  for (int i = 0; i < 3; ++i) p.I32();
  it.kind = p.U8();
  it.fill = p.I32();
  it.invert = p.I32();
  it.x = p.I32();
  it.y = p.I32();
  it.opacity = p.U8();
  // The assignment inside the condition is meant: the presence byte is kept and tested at once.
  if ((it.hasImage = p.U8() == 1)) {
    it.imageMode = p.U8();
    it.image = ColourBlock(p, it.imageMode);
    it.transparent = p.U8();
    it.transparentColour = p.I32();
  }
  if ((it.hasMask = p.U8() == 1)) {
    const int mode = p.U8();
    it.mask = MaskBlock(p, mode);
  }
  EXPECT_EQ(p.U8(), 0) << "spare bitmap";
  it.adjust = p.Raw(24);
  it.shadow = p.Raw(32);
  // The parser cannot step over text data, so a document with a text layer must not be given to
  // Parse.
  EXPECT_EQ(p.U8(), 0) << "these fixtures hold no text data";
  return it;
}

struct File {
  std::string signature;
  int version = 0;
  int32_t width = 0, height = 0, resX = 0, resY = 0, colours = 0;
  Bytes comment;
  int32_t thumbSize = 0;
  size_t thumbAt = 0;
  std::string thumbName;
  int32_t thumbMode = -1;
  Picture thumb;
  int32_t count = 0;
  // The two offsets are equal when the file has no preview item.
  size_t previewAt = 0, layersAt = 0;
  bool hasPreview = false;
  Item preview;
  std::vector<Item> layers;
  std::vector<size_t> layerAt;
};

// Reads the whole file in stored order and expects to end on its last byte, so an extra or missing
// field anywhere shows up even if no test looks at it.
File Parse(const Bytes& b) {
  Parser p(b);
  File f;
  // Seventeen characters without a length or a closing zero; the version is therefore byte 17,
  // which several tests overwrite.
  f.signature = p.Text(17);
  f.version = p.U8();
  f.width = p.I32();
  f.height = p.I32();
  f.resX = p.I32();
  f.resY = p.I32();
  f.comment = p.Raw(256);
  f.colours = p.I32();
  f.thumbAt = p.pos;
  f.thumbSize = p.I32();
  f.thumbName = p.Text(9);
  f.thumbMode = p.I32();
  f.thumb = ColourBlock(p, f.thumbMode);
  // The block's size includes the four bytes of the size field, so it is measured from thumbAt and
  // not from the name.
  EXPECT_EQ(p.pos - f.thumbAt, size_t(f.thumbSize));
  f.count = p.I32();
  f.previewAt = p.pos;
  // The count leaves the preview out: a file with four layers holds five records. A single layer
  // gets no preview, nor does a version 1 file.
  f.hasPreview = f.version > 1 && f.count >= 2;
  if (f.hasPreview) f.preview = ParseItem(p);
  f.layersAt = p.pos;
  for (int i = 0; i < f.count; ++i) {
    f.layerAt.push_back(p.pos);
    f.layers.push_back(ParseItem(p));
  }
  EXPECT_TRUE(p.AtEnd());
  return f;
}

// ---- helpers ----

Bytes Save(TMyImageLayered& doc) {
  TMemoryStream s;
  doc.SaveToStream(s);
  return s.Data();
}

// TColor keeps red in the low byte, so blue is taken from bit 16: RGB(10, 200, 30) gives 30, 200,
// 10, the order of Picture.
Bytes BgrOf(const TBitmap& b) {
  Bytes r;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.GetPixel(x, y);
      r.push_back(uint8_t(c >> 16));
      r.push_back(uint8_t(c >> 8));
      r.push_back(uint8_t(c));
    }
  return r;
}

Bytes GreyOf(const TBitmap& b) {
  Bytes r;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) r.push_back(uint8_t(b.GetPixel(x, y)));
  return r;
}

// Overwrites four bytes in place, low byte first, without changing the length; at + 3 must lie
// inside the data. For example -8 becomes F8 FF FF FF.
void PutI32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Collects error messages for as long as the object lives, so that a test can tell a reported
// error from a silent one.
struct Messages : TErrorMessageBox {
  std::vector<std::string> shown;
  void ShowErrorMessage(const std::string& text) override { shown.push_back(text); }
  // Declared after the list, so it is destroyed first and the list is still there when the box is
  // taken out.
  TScopedErrorMessageBox install{this};
};

// Sets the global compression mode for one scope. The destructor restores it even when an ASSERT
// leaves the test early, so the mode does not leak into the next test.
struct CompressionMode {
  explicit CompressionMode(TCompressionMode m) : saved(LayerCompressionMode) { LayerCompressionMode = m; }
  ~CompressionMode() { LayerCompressionMode = saved; }
  TCompressionMode saved;
};

// Background 40 x 30; a masked picture layer whose mask leaves a 10 x 6 block
// at (5, 3) of its picture; an adjustment layer; a colour-fill layer.
void FourLayers(TMyImageLayered& doc) {
  doc.NewFromBitmap(Gradient(40, 30, 1), nullptr, "fond");
  // White mask pixels count as empty. The grey block covers x 5 to 14 and y 3 to 8, and its value
  // is ten times x, so a crop shifted sideways gives wrong numbers.
  TBitmap mask = Solid(20, 12, clWhite);
  for (int y = 3; y < 9; ++y)
    for (int x = 5; x < 15; ++x) mask.SetPixel(x, y, RGB(x * 10, x * 10, x * 10));
  doc.AddBitmapLayer(Gradient(20, 12, 2), &mask, "calque", 70, TPoint(8, 4));
  TAdjustParams a;
  a.Brightness = 12;
  a.Gamma = 1.5;
  // The accented name takes one byte more in UTF-8 than in the file's encoding, which the layout
  // tests rely on.
  doc.AddAdjustLayer(a, 50, "réglage");
  doc.AddColorLayer(RGB(10, 200, 30), 40, "teinte", true);
  doc.Layers.GetItem(3).Visible = false;
  doc.ResolutionX = 300;
  // The fraction shows that resolutions are not stored as whole numbers.
  doc.ResolutionY = 150.5;
  doc.Comment = "Un commentaire";
  doc.ColorCount = 16777216;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("layered_" + name)).string();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

// ---- the layout ----

TEST(LayeredFile, AnIndependentReaderFindsTheLayoutInBothModes) {
  for (TCompressionMode mode : {cmRaw, cmZlib}) {
    SCOPED_TRACE(int(mode));
    CompressionMode m(mode);
    TMyImageLayered doc;
    FourLayers(doc);
    const File f = Parse(Save(doc));

    EXPECT_EQ(f.signature, "Quadrivelle Image");
    EXPECT_EQ(f.version, 3);
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 30);
    // Resolutions are stored in thousandths.
    EXPECT_EQ(f.resX, 300000);
    EXPECT_EQ(f.resY, 150500);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.comment.data())), "Un commentaire");
    EXPECT_EQ(f.comment[255], 0);
    EXPECT_EQ(f.colours, 16777216);

    EXPECT_EQ(f.thumbName, "Thumbnail");
    EXPECT_EQ(f.thumbMode, mode);
    EXPECT_EQ(f.thumb.w, 150);
    // 30 * 150 / 40 is 112.5, so rounding either way is accepted.
    EXPECT_NEAR(f.thumb.h, 112, 1);

    ASSERT_EQ(f.count, 4);
    ASSERT_TRUE(f.hasPreview);
    EXPECT_EQ(f.preview.name, "Preview");
    EXPECT_EQ(f.preview.kind, 0);
    EXPECT_EQ(f.preview.opacity, 100);
    EXPECT_FALSE(f.preview.hasMask);
    EXPECT_EQ(f.preview.image.w, 40);
    EXPECT_EQ(f.preview.image.bgr, BgrOf(doc.Picture)) << "the flattened picture at full size";

    const Item& bg = f.layers[0];
    EXPECT_EQ(bg.name, "fond");
    EXPECT_EQ(bg.imageMode, mode);
    EXPECT_EQ(bg.image.bgr, BgrOf(Gradient(40, 30, 1)));
    EXPECT_FALSE(bg.hasMask);

    // Stored cropped to its mask's content, the position moved by the cut.
    const Item& top = f.layers[1];
    EXPECT_EQ(top.name, "calque");
    EXPECT_EQ(top.opacity, 70);
    // The stored position is the layer's own plus the columns cut off on the left; otherwise the
    // visible part would shift when the file is opened.
    EXPECT_EQ(top.x, 8 + 5);
    EXPECT_EQ(top.y, 4 + 3);
    ASSERT_EQ(top.image.w, 10);
    ASSERT_EQ(top.image.h, 6);
    ASSERT_TRUE(top.hasMask);
    // First and last pixel of the cropped row: x = 5 gives 50 and x = 14 gives 140.
    EXPECT_EQ(top.mask.bgr[0], 50);
    EXPECT_EQ(top.mask.bgr[9], 140);
    TBitmap cropped = Gradient(20, 12, 2);
    EXPECT_EQ(top.image.bgr[0], uint8_t(cropped.GetPixel(5, 3) >> 16));

    EXPECT_EQ(f.layers[2].kind, 2);
    EXPECT_FALSE(f.layers[2].hasImage);
    EXPECT_EQ(f.layers[2].name, "r\xE9glage");  // Windows-1252: the text fits
    EXPECT_EQ(f.layers[3].kind, 3);
    EXPECT_EQ(f.layers[3].visible, 0);
    EXPECT_EQ(f.layers[3].fill, int32_t(RGB(10, 200, 30)));
    EXPECT_EQ(f.layers[3].invert, 1);
  }
}

TEST(LayeredFile, OneLayerHasNoPreviewItemAndMaskedBackgroundsStoreNoColourCount) {
  TMyImageLayered doc;
  // One white pixel is enough to make the background partly transparent. The colour count of 256
  // set below is then replaced by -1 in the file, and -1 is also what comes back.
  TBitmap mask = Solid(8, 5, clBlack);
  mask.SetPixel(0, 0, clWhite);
  doc.NewFromBitmap(Gradient(8, 5, 3), &mask, "seul");
  doc.ColorCount = 256;
  const File f = Parse(Save(doc));
  EXPECT_EQ(f.count, 1);
  EXPECT_FALSE(f.hasPreview);
  EXPECT_EQ(f.layersAt, f.previewAt);
  EXPECT_EQ(f.colours, -1);
  TMyImageLayered back;
  TMemoryStream s(Save(doc));
  EXPECT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.ColorCount, -1);
}

TEST(LayeredFile, ResolutionsAndCommentsAsStored) {
  // Storing keeps thousandths, reading tidies them: 299.99 is stored as 299990 but read as 300,
  // and 96.04 becomes 96, while the 150.5 of EverythingComesBack keeps its half. Values as low as
  // 5 or 0 are read as 72.
  struct Case {
    double dpi;
    int32_t stored;
    double readBack;
  } cases[] = {
      {72, 72000, 72},         {72.0004, 72000, 72},   {299.99, 299990, 300},
      {96.04, 96040, 96},      {5, 5000, 72},          {0, 0, 72},
  };
  for (const Case& c : cases) {
    TMyImageLayered doc;
    doc.NewFromBitmap(Solid(3, 2, clRed), nullptr, "a");
    doc.ResolutionX = doc.ResolutionY = c.dpi;
    const Bytes b = Save(doc);
    const File f = Parse(b);
    EXPECT_EQ(f.resX, c.stored) << c.dpi;
    EXPECT_EQ(f.resY, c.stored) << c.dpi;
    TMemoryStream s(b);
    TMyImageLayered back;
    back.LoadFromStream(s);
    EXPECT_DOUBLE_EQ(back.ResolutionX, c.readBack) << c.dpi;
  }

  TMyImageLayered doc;
  doc.NewFromBitmap(Solid(3, 2, clRed), nullptr, "a");
  // The field has 256 bytes and the last one stays zero, so 255 of the 300 characters survive.
  doc.Comment = std::string(300, 'c');
  Bytes b = Save(doc);
  const File f = Parse(b);
  EXPECT_EQ(std::string(f.comment.begin(), f.comment.begin() + 255), std::string(255, 'c'));
  EXPECT_EQ(f.comment[255], 0);
  TMemoryStream s(b);
  TMyImageLayered back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.Comment, std::string(255, 'c'));

  // Accented text goes out as Windows-1252 and comes back as it was.
  doc.Comment = "Été";
  b = Save(doc);
  EXPECT_EQ(Parse(b).comment[0], 0xC9);
  TMemoryStream s2(b);
  back.LoadFromStream(s2);
  EXPECT_EQ(back.Comment, "Été");
}

TEST(LayeredFile, EverythingComesBack) {
  TBlockTextUpdater text;
  for (TCompressionMode mode : {cmRaw, cmZlib}) {
    CompressionMode m(mode);
    TMyImageLayered doc;
    FourLayers(doc);
    auto data = std::make_unique<TTextData>();
    data->FontName = "Sans";
    data->FontSize = 24;
    doc.AddTextLayer(std::move(data), "texte");
    TMemoryStream s(Save(doc));
    TMyImageLayered back;
    // The target already holds a document, so the load has to replace its layers and size rather
    // than add to them.
    back.NewFromBitmap(Solid(2, 2, clBlue), nullptr, "old");
    ASSERT_TRUE(back.LoadFromStream(s));
    ASSERT_EQ(back.Layers.GetCount(), 5);
    EXPECT_EQ(back.ActiveIndex, 0);
    EXPECT_EQ(back.Picture.Width(), 40);
    EXPECT_EQ(back.Picture.Height(), 30);
    EXPECT_DOUBLE_EQ(back.ResolutionX, 300);
    EXPECT_DOUBLE_EQ(back.ResolutionY, 150.5);
    EXPECT_EQ(back.Comment, "Un commentaire");
    EXPECT_EQ(back.ColorCount, 16777216);
    EXPECT_EQ(PixelsOf(back.Layers.GetItem(0).Image), PixelsOf(Gradient(40, 30, 1)));
    const TLayerItem& top = back.Layers.GetItem(1);
    // Not the (8, 4) it was added at: the save cropped the layer by 5 and 3, and the loaded layer
    // stays cropped.
    EXPECT_EQ(top.Position, TPoint(13, 7));
    EXPECT_EQ(top.Image.Width(), 10);
    EXPECT_EQ(top.Opacity, 70);
    EXPECT_EQ(back.Layers.GetItem(2).AdjustParams.Brightness, 12);
    EXPECT_FALSE(back.Layers.GetItem(3).Visible);
    const auto* t = dynamic_cast<const TTextData*>(back.Layers.GetItem(4).LayerData.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->FontName, "Sans");
    EXPECT_EQ(t->FontSize, 24);
  }
}

// ---- older files and the header picture class ----

TEST(LayeredFile, VersionOneFilesHaveNoPreviewItem) {
  TMyImageLayered doc;
  FourLayers(doc);
  Bytes b = Save(doc);
  const File f = Parse(b);
  // Makes a version 1 file out of a current one: the preview record is cut out and the version
  // byte changed. The layer count can stay, as it never included the preview.
  b.erase(b.begin() + long(f.previewAt), b.begin() + long(f.layersAt));
  b[17] = 1;
  const File old = Parse(b);
  EXPECT_EQ(old.layers.size(), 4u);

  TMemoryStream s(b);
  TMyImageLayered back;
  ASSERT_TRUE(back.LoadFromStream(s));
  EXPECT_EQ(back.Layers.GetCount(), 4);
  EXPECT_EQ(back.Layers.GetItem(1).Name, "calque");

  const std::string path = TempPath("v1.qdi");
  WriteFile(path, b);
  TMyImageLayeredReg reg;
  reg.LoadPreview = true;
  reg.LoadFromFile(path);
  EXPECT_EQ(reg.Version, 1);
  // With no preview to read, the header class gives the first layer's picture instead.
  EXPECT_EQ(PixelsOf(reg.Bitmap), PixelsOf(Gradient(40, 30, 1))) << "the background";
  std::filesystem::remove(path);
}

TEST(LayeredFile, TheHeaderClassReadsHeaderPreviewOrThumbnail) {
  TMyImageLayered doc;
  FourLayers(doc);
  const std::string path = TempPath("reg.qdi");
  doc.SaveToFile(path);
  const File f = Parse(ReadFile(path));

  TMyImageLayeredReg header;
  // A 2 x 2 picture put there beforehand shows whether the load touched the bitmap.
  header.Bitmap.Assign(Solid(2, 2, clRed));
  header.LoadFromFile(path);
  EXPECT_EQ(header.Version, 3);
  EXPECT_EQ(header.ImageWidth, 40);
  EXPECT_EQ(header.ImageHeight, 30);
  EXPECT_DOUBLE_EQ(header.Resolution, 300);
  EXPECT_EQ(header.Comment, "Un commentaire");
  EXPECT_EQ(header.ColorCount, 16777216);
  EXPECT_EQ(header.Bitmap.Width(), 2) << "only the header without a flag";

  TMyImageLayeredReg preview;
  preview.LoadPreview = true;
  preview.LoadFromFile(path);
  EXPECT_EQ(BgrOf(preview.Bitmap), f.preview.image.bgr);
  EXPECT_EQ(preview.SourceWidth(), 40);

  TMyImageLayeredReg thumb;
  // With both flags set, the thumbnail wins over the preview.
  thumb.ThumbnailOnly = true;
  thumb.LoadPreview = true;
  thumb.LoadFromFile(path);
  EXPECT_EQ(thumb.Bitmap.Width(), f.thumb.w);
  EXPECT_EQ(BgrOf(thumb.Bitmap), f.thumb.bgr);
  // The source size is that of the full picture, 30 rows, not of the thumbnail that was loaded.
  EXPECT_EQ(thumb.SourceHeight(), 30);

  // One layer: the background's picture, its mask left out.
  TMyImageLayered one;
  // Wholly white, so applying the mask would leave nothing of the picture to compare.
  TBitmap mask = Solid(6, 4, clWhite);
  one.NewFromBitmap(Gradient(6, 4, 9), &mask, "seul");
  one.SaveToFile(path);
  TMyImageLayeredReg single;
  single.LoadPreview = true;
  single.LoadFromFile(path);
  EXPECT_EQ(PixelsOf(single.Bitmap), PixelsOf(Gradient(6, 4, 9)));
  std::filesystem::remove(path);
}

// ---- refusals ----

TEST(LayeredFile, BadFilesAreRefusedAndTheDocumentStays) {
  // In raw mode a picture block has no length field, and the offsets below count on that.
  CompressionMode m(cmRaw);
  TMyImageLayered doc;
  FourLayers(doc);
  const Bytes good = Save(doc);
  const File f = Parse(good);
  const size_t bg = f.layerAt[0];
  // Offsets in the background's record: name length 4 + 4 bytes, then
  // visible, locked, blend (4), reserved (12), kind, fill, invert, x, y, opacity.
  const size_t kindAt = bg + 8 + 1 + 1 + 4 + 12;
  // Steps over kind, fill, invert, x with y, opacity and the presence byte. The picture's width is
  // then at + 1 and its height at + 5.
  const size_t imageModeAt = kindAt + 1 + 4 + 4 + 8 + 1 + 1;
  // Each damage works on a fresh copy of the good file. The four bytes before previewAt are the
  // layer count.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"signature", [](Bytes& b) { b[3] = 'X'; }},
      {"version 0", [](Bytes& b) { b[17] = 0; }},
      {"version 4", [](Bytes& b) { b[17] = 4; }},
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"cut in the header", [](Bytes& b) { b.resize(200); }},
      {"cut in the thumbnail", [&](Bytes& b) { b.resize(f.thumbAt + 40); }},
      {"thumbnail size past the end", [&](Bytes& b) { PutI32(b, f.thumbAt, 0x7FFFFFF0); }},
      {"negative thumbnail size", [&](Bytes& b) { PutI32(b, f.thumbAt, -8); }},
      {"no layers", [&](Bytes& b) { PutI32(b, f.previewAt - 4, 0); b.resize(f.previewAt); }},
      {"negative count", [&](Bytes& b) { PutI32(b, f.previewAt - 4, -1); }},
      {"huge count", [&](Bytes& b) { PutI32(b, f.previewAt - 4, 0x7FFFFFFF); }},
      {"bad preview", [&](Bytes& b) { b[f.previewAt + 4 + 7 + 2 + 4 + 12] = 7; }},
      {"bad kind", [&](Bytes& b) { b[kindAt] = 4; }},
      {"bad compression mode", [&](Bytes& b) { b[imageModeAt] = 2; }},
      {"huge picture", [&](Bytes& b) { PutI32(b, imageModeAt + 1, 1 << 30); }},
      {"picture larger than the data", [&](Bytes& b) { PutI32(b, imageModeAt + 5, 20000); }},
      {"cut in the background", [&](Bytes& b) { b.resize(bg + 60); }},
  };
  Messages messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.damage(b);
    TMyImageLayered target;
    // The target starts with a known layer and comment; finding both after the refusal shows that
    // the loader replaces nothing until the header, the preview and the background have been read.
    target.NewFromBitmap(Solid(3, 3, clBlue), nullptr, "keep");
    target.Comment = "old";
    TMemoryStream s(b);
    try {
      target.LoadFromStream(s);
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()), InvalidDataMessage);
    }
    ASSERT_EQ(target.Layers.GetCount(), 1);
    EXPECT_EQ(target.Layers.GetItem(0).Name, "keep");
    EXPECT_EQ(target.Comment, "old");

    TMyImageLayeredReg reg;
    reg.LoadPreview = true;
    TMemoryStream s2(b);
    // The header class is checked only for the signature and version cases; rfind with position 0
    // tests whether the name starts with "version".
    if (std::string(c.what).rfind("version", 0) == 0 || std::string(c.what) == "signature")
      EXPECT_THROW(reg.LoadFromStream(s2), EReadError);
  }
  // A refusal is reported by the exception alone; no message box appears as well.
  EXPECT_TRUE(messages.shown.empty());

  TMyImageLayeredReg reg;
  Bytes v4 = good;
  v4[17] = 4;
  TMemoryStream s(v4);
  EXPECT_THROW(reg.LoadFromStream(s), EReadError);
  // A caller can thus still learn which version was refused.
  EXPECT_EQ(reg.Version, 4) << "kept before its test";
}

// Once the background has been read, damage no longer refuses the file: the layers before the
// damaged one are kept, the load returns false and a single message is shown.
TEST(LayeredFile, ADamagedLaterLayerGivesAPartialResult) {
  CompressionMode m(cmRaw);
  TMyImageLayered doc;
  FourLayers(doc);
  const Bytes good = Save(doc);
  const File f = Parse(good);
  // The kind's offset uses the name's length as stored, 7 bytes for the accented name and not its
  // 8 in UTF-8. Cutting 3 bytes off the end removes the text byte and the last two of the shadow
  // block, so only the fourth layer is lost.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    int kept;
  } cases[] = {
      {"third layer's kind", [&](Bytes& b) { b[f.layerAt[2] + 4 + f.layers[2].name.size() + 2 + 4 + 12] = 9; }, 2},
      {"cut in the second layer", [&](Bytes& b) { b.resize(f.layerAt[1] + 100); }, 1},
      {"cut in the last layer", [&](Bytes& b) { b.resize(b.size() - 3); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created anew for each case, so the list holds that case's messages only.
    Messages messages;
    Bytes b = good;
    c.damage(b);
    TMemoryStream s(b);
    TMyImageLayered back;
    EXPECT_FALSE(back.LoadFromStream(s));
    EXPECT_EQ(back.Layers.GetCount(), c.kept);
    EXPECT_EQ(back.Picture.Width(), 40);
    EXPECT_EQ(messages.shown, std::vector<std::string>{InvalidDataMessage});
  }
}

// The preview item is dropped on reading: its pixels are passed over by the
// stored length, so damage inside them alone no longer refuses a file whose
// layers are whole; its record's structure is still checked, and a length
// that does not end at the stream's end reads as before.
TEST(LayeredFile, TheDroppedPreviewsPixelsArePassedOverByTheirLength) {
  TMyImageLayered doc;
  FourLayers(doc);
  for (TCompressionMode mode : {cmZlib, cmRaw}) {
    SCOPED_TRACE(int(mode));
    CompressionMode m(mode);
    const Bytes good = Save(doc);
    const File f = Parse(good);
    ASSERT_TRUE(f.hasPreview);
    // Offsets in the preview's record: name (4 + 7), visible, locked, blend (4),
    // reserved (12), kind, fill, invert, x, y, opacity, then the presence byte.
    const size_t modeAt = f.previewAt + 4 + 7 + 1 + 1 + 4 + 12 + 1 + 4 + 4 + 4 + 4 + 1 + 1;
    // The mode byte is followed by width and height, 8 bytes, and then by the length if the block
    // is compressed.
    const size_t lengthAt = modeAt + 1 + 8;  // S, compressed only
    // In raw mode there is no length, so this lies four bytes inside the pixels, which is still a
    // fair place to damage.
    const size_t streamAt = lengthAt + 4;
    // The tail is 64 bytes: transparency 1 + 4, mask and spare bytes, 24, 32 and the text byte.
    // This holds because the preview has no mask.
    const size_t streamEnd = f.layersAt - (1 + 4) - 1 - 1 - 24 - 32 - 1;  // back over the record's tail
    const bool zlib = mode == cmZlib;
    // The correct length is streamEnd - lengthAt, as it counts itself; the cases add or take 9.
    // The flipped range leaves out the two header bytes and the four checksum bytes of a zlib
    // stream, so only the pixel data is damaged.
    struct Case {
      const char* what;
      bool compressedOnly;
      std::function<void(Bytes&)> damage;
      bool opens;
    } cases[] = {
        {"pixel data flipped", false, [&](Bytes& b) { for (size_t i = streamAt + 2; i < streamEnd - 4; ++i) b[i] ^= 0x5A; }, true},
        {"checksum wrong", true, [&](Bytes& b) { b[streamEnd - 1] ^= 1; }, true},
        {"length a little long", true, [&](Bytes& b) { PutI32(b, lengthAt, int32_t(streamEnd - lengthAt) + 9); }, true},
        {"length short", true, [&](Bytes& b) { PutI32(b, lengthAt, int32_t(streamEnd - lengthAt) - 9); }, false},
        {"length past the end", true, [&](Bytes& b) { PutI32(b, lengthAt, 0x7FFFFFF0); }, false},
        {"compression mode 2", false, [&](Bytes& b) { b[modeAt] = 2; }, false},
        {"picture larger than the data", false, [&](Bytes& b) { PutI32(b, modeAt + 5, 1 << 20); }, false},
        {"cut in the preview", false, [&](Bytes& b) { b.resize(streamAt + 20); }, false},
    };
    for (const Case& c : cases) {
      if (c.compressedOnly && !zlib) continue;
      SCOPED_TRACE(c.what);
      Messages messages;
      Bytes b = good;
      c.damage(b);
      TMemoryStream s(b);
      TMyImageLayered back;
      if (!c.opens) {
        try {
          back.LoadFromStream(s);
          ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
          EXPECT_EQ(std::string(e.what()), InvalidDataMessage);
        }
        continue;
      }
      EXPECT_TRUE(back.LoadFromStream(s));
      EXPECT_TRUE(messages.shown.empty());
      ASSERT_EQ(back.Layers.GetCount(), int(f.layers.size()));
      // Compared with the parsed file and not with the document, whose masked layer was cropped by
      // the save.
      for (size_t i = 0; i < f.layers.size(); ++i) {
        const TLayerItem& l = back.Layers.GetItem(int(i));
        EXPECT_EQ(BgrOf(l.Image), f.layers[i].image.bgr) << i;
        EXPECT_EQ(l.Mask.Width(), f.layers[i].mask.w) << i;
        EXPECT_EQ(l.Position.X, f.layers[i].x) << i;
      }
      // The preview is made afresh from the layers on saving, so the damage is not carried on. It
      // also shows that cropping an already cropped layer changes nothing.
      EXPECT_EQ(Save(back), good) << "the same file again";
    }
  }
}

// ---- saving ----

class FailingData : public TLayerData {
 public:
  void Assign(const TLayerData*) override {}
  // Writes a little before it throws, so the save fails in the middle of the file and not before
  // its first byte.
  void SaveToStream(TStream& s) const override {
    WriteI32LE(s, 1);
    throw EWriteError("disk full");
  }
  void LoadFromStream(TStream&) override {}
  void Render(TLayerItem&) override {}
};

TEST(LayeredFile, AFailedSaveLeavesTheOldFileWhole) {
  const std::string dir = TempPath("faults");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/doc.qdi";
  TMyImageLayered doc;
  FourLayers(doc);
  doc.SaveToFile(path);
  const Bytes before = ReadFile(path);

  // Makes the document differ from the file, so that a save that went through would be seen in the
  // bytes.
  doc.Layers.GetItem(1).Name = "changed";
  {
    // No such mode exists, so writing a picture fails. The scope ends before the next save, whose
    // failure must then come from the layer data.
    CompressionMode bad(7);
    EXPECT_THROW(doc.SaveToFile(path), EWriteError);
  }
  auto item = std::make_unique<TLayerItem>();
  item->Kind = lkText;
  item->Opacity = 100;
  item->LayerData = std::make_unique<FailingData>();
  doc.Layers.Add(std::move(item));
  EXPECT_THROW(doc.SaveToFile(path), EWriteError);

  EXPECT_EQ(ReadFile(path), before);
  // Counts the directory's entries; the one left is doc.qdi. This is why the test works in a
  // directory of its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
      << "no temporary file left";

  TMyImageLayered empty;
  EXPECT_THROW(empty.SaveToFile(path), EWriteError) << "a file without layers could not be read";
  EXPECT_EQ(ReadFile(path), before);
  std::filesystem::remove_all(dir);
}

}  // namespace

// The thumbnail block announces its own size: one larger than any thumbnail
// the program writes would make a small file inflate into a large picture.
TEST(LayeredFile, AThumbnailLargerThanTheThumbnailBoxIsRefusedBeforeInflating) {
  // Compression is what makes the size matter: 3000 x 3000 pixels of one colour inflate to
  // 27,000,000 bytes from a far smaller stream.
  CompressionMode m(cmZlib);
  // The limit is 150 on each side separately: 151 x 40 is refused although it has fewer pixels
  // than 150 x 150.
  const struct {
    int W, H;
    bool Read;
  } cases[] = {{150, 150, true}, {150, 40, true}, {1, 1, true}, {151, 40, false}, {40, 151, false},
               {3000, 3000, false}};
  for (const auto& c : cases) {
    TMemoryStream s;
    // The header stays at 20 x 20 in all cases, so only the thumbnail block decides the outcome.
    TQdiHeader h;
    h.Version = QdiVersion;
    h.Width = 20;
    h.Height = 20;
    WriteQdiHeader(s, h);
    WriteThumbnailBlock(Solid(c.W, c.H, clRed), s);
    // A count of zero layers refuses a full load, but a load of the thumbnail alone succeeds with
    // it.
    WriteI32LE(s, 0);
    SCOPED_TRACE(::testing::Message() << c.W << " x " << c.H << ", " << s.Size() << " bytes");
    s.SetPosition(0);
    TMyImageLayeredReg thumb;
    thumb.ThumbnailOnly = true;
    if (c.Read) {
      thumb.LoadFromStream(s);
      EXPECT_EQ(thumb.Bitmap.Width(), c.W);
      EXPECT_EQ(thumb.Bitmap.Height(), c.H);
      continue;
    }
    try {
      thumb.LoadFromStream(s);
      ADD_FAILURE() << "read";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), InvalidDataMessage);
    }
    // The refusal leaves no picture behind, while the header fields read before it keep their
    // values.
    EXPECT_TRUE(thumb.Bitmap.Empty());
    EXPECT_EQ(thumb.ImageWidth, 20);
  }
}
