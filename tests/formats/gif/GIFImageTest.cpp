/*
 * Tests the GIF reader and writer through three kinds of evidence: stored index and RGB dumps,
 * outside decoders run on written files, and byte sequences assembled by hand. Small helpers move
 * pictures between byte vectors and TGIFImage, and FileOrderIndices flattens the frames so that a
 * single comparison covers a whole file. Tests that need exact bytes build a picture with
 * MakePicture and save it, while tests of odd input wrap hand-made blocks with SmallGif and load
 * them. The only mutable state shared beyond one test body is the pair of atomics behind
 * LargestAllocation, which count only while its callback runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ReferenceTools.h"
#include "formats/gif/GIFCoding.h"
#include "formats/gif/GIFImage.h"

namespace fs = std::filesystem;

namespace {

const std::string Data = std::string(QD_SOURCE_DIR) + "/tests/formats/gif/data";
const std::string Giflib = std::string(QD_SHARED_DIR) + "/corpora/gif/giflib/original";

std::vector<uint8_t> ReadFile(const std::string& name) { return LoadFileBytes(name); }

void Load(TGIFImage& image, const std::vector<uint8_t>& bytes) {
  TBytesReadStream s(bytes.data(), bytes.size());
  image.LoadFromStream(s);
}

// Returns the bytes by value, so they outlive the local stream.
std::vector<uint8_t> Save(TGIFImage& image) {
  TMemoryStream s;
  image.SaveToStream(s);
  return s.Data();
}

// Every frame's pixels with rows in file order, as giflib dumps them.
std::vector<uint8_t> FileOrderIndices(TGIFImage& image) {
  std::vector<uint8_t> out;
  for (int f = 0; f < image.Images().Count(); ++f) {
    TGIFSubImage* frame = image.Images()[f];
    // An empty frame has no rows to read: RowAt throws on it, as the FrameBounds test shows. It
    // therefore adds nothing to the dump.
    if (frame->IsEmpty()) continue;
    // The walker gives row numbers in the order the file stores them and turns negative when done.
    // An interlaced frame of 5 rows is visited as 0, 4, 2, 1, 3, a plain one as 0 to 4.
    for (TGIFRowWalker rows(frame->Height(), frame->IsInterlaced()); rows.Row() >= 0; rows.Next()) {
      const uint8_t* row = frame->RowAt(rows.Row());
      out.insert(out.end(), row, row + frame->Width());
    }
  }
  return out;
}

// Collects the raw stdout of giftext. The result is empty when the tool is missing or cannot be
// started, so a caller must also check the size: two failed runs would compare equal.
std::vector<uint8_t> RunGiftextRaster(const std::string& file) {
  std::vector<uint8_t> out;
  if (!qdtest::RequireReferenceTool("giftext")) return out;
  // The quotes carry spaces in the path through the shell, and dropping stderr keeps messages off
  // the test output.
  FILE* p = popen(("giftext -r '" + file + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// The process id keeps test runs going on at the same time from overwriting each other's files;
// within one run the stem alone must tell files apart.
std::string TempName(const std::string& stem) {
  return (fs::temp_directory_path() / ("qd-gif-" + std::to_string(getpid()) + "-" + stem)).string();
}

std::string Hex(const std::vector<uint8_t>& v) {
  std::string s;
  // Two hex digits, a space and the closing null fill the four bytes exactly. The bytes 0A FF come
  // out as "0A FF ".
  char b[4];
  for (uint8_t c : v) snprintf(b, sizeof b, "%02X ", c), s += b;
  return s;
}

// Matches the needle as one unbroken run at any offset, so tests can check a block without knowing
// where in the file it lands.
bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Each name stands for a pair in the data directory, name.gif and name.idx; a new entry needs
// both, since the tests compare the decoded picture with the index dump.
const char* const Fixtures[] = {"bpp1", "bpp2", "bpp3", "bpp4", "bpp5", "bpp6", "bpp7",
                                "bpp8", "interlaced", "transparent", "animated", "extras", "onebyte"};

// A small picture built in memory: one frame with a local table.
std::unique_ptr<TGIFImage> MakePicture(int w, int h, int colors) {
  auto image = std::make_unique<TGIFImage>();
  auto frame = std::make_unique<TGIFSubImage>(image.get());
  // The bounds must be set before any RowAt call, because a frame without a size has no rows.
  frame->SetFrameBounds(0, 0, w, h);
  // Entry 0 is (0, 255, 0) and entry 1 is (7, 254, 1); MinimalFrameBytes spells out these bytes,
  // so changing the formula breaks it. Red stays within a byte up to entry 36 (252).
  for (int i = 0; i < colors; ++i) frame->ColorMap().AppendColor(RGB(i * 7, 255 - i, i));
  // Diagonal stripes: with 3 colours the rows start 0, 1, 2, so rows stored or read in the wrong
  // order give a different dump.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame->RowAt(y)[x] = uint8_t((x + y) % colors);
  // The list takes ownership and the local pointer is null afterwards; callers reach the frame
  // through Images()[0].
  image->Images().Add(std::move(frame));
  return image;
}

}  // namespace

TEST(GIFImage, FixturesDecodeLikeGiflib) {
  for (const char* name : Fixtures) {
    SCOPED_TRACE(name);
    TGIFImage image;
    Load(image, ReadFile(Data + "/" + name + ".gif"));
    EXPECT_EQ(FileOrderIndices(image), ReadFile(Data + "/" + name + ".idx"));
  }
}

// Both encoders write files that giflib decodes to the same indices.
TEST(GIFImage, WrittenFilesDecodeInGiflib) {
  REQUIRE_REFERENCE_TOOL("giftext");
  REQUIRE_REFERENCE_TOOL("convert");
  for (const char* name : Fixtures)
    for (uint8_t kind : {0, 1}) {
      SCOPED_TRACE(testing::Message() << name << " encoder " << int(kind));
      TGIFImage image;
      Load(image, ReadFile(Data + "/" + name + ".gif"));
      // The two kinds run one after the other on a freshly loaded picture, and both write to the
      // same temporary name, which is removed at the end of each round.
      image.EncoderKind = kind;
      const std::string out = TempName(std::string(name) + ".gif");
      image.SaveToFile(out);
      // giftext -r also prints extension data, which survives the round trip.
      const std::vector<uint8_t> dump = RunGiftextRaster(out);
      // A lower bound rather than equality, because of the printed extension data. It also stops
      // two empty dumps from passing the next check.
      EXPECT_GE(dump.size(), ReadFile(Data + "/" + name + ".idx").size());
      EXPECT_EQ(dump, RunGiftextRaster(Data + "/" + name + ".gif"));
      // ImageMagick serves as a second independent reader; only its exit status counts.
      EXPECT_EQ(std::system(("convert '" + out + "' -format %w info: >/dev/null 2>&1").c_str()), 0);
      // Closes the loop with our own reader, which must get the original indices back from the
      // file just written.
      TGIFImage back;
      back.LoadFromFile(out);
      EXPECT_EQ(FileOrderIndices(back), ReadFile(Data + "/" + name + ".idx"));
      fs::remove(out);
    }
}

// giflib's golden decodes are screens: every frame drawn in order over the
// background, in the colours of the last frame's table.
TEST(GIFImage, GiflibPicturesMatchGoldenRgb) {
  for (const char* name : {"fire", "gifgrid", "porsche", "solid2", "treescap", "treescap-interlaced", "welcome2",
                           "x-trans"}) {
    SCOPED_TRACE(name);
    TGIFImage image;
    image.LoadFromFile(Giflib + "/pic/" + name + ".gif");
    ASSERT_GT(image.Images().Count(), 0);
    const int w = image.Width(), h = image.Height();
    // The screen holds colour indices, not colours, and starts out filled with the background
    // index, so areas that no frame covers still get a colour at the end.
    std::vector<uint8_t> screen(size_t(w) * h, image.Header().BackgroundColorIndex);
    // Starts at the global table in case no frame has pixels; every non-empty frame then moves the
    // pointer to its own effective table. Colours are looked up once, after the last frame is
    // drawn.
    TGIFColorMap* table = &image.GlobalColorMap();
    for (int f = 0; f < image.Images().Count(); ++f) {
      TGIFSubImage* frame = image.Images()[f];
      if (frame->IsEmpty()) continue;
      table = &frame->EffectiveColorTable();
      for (int y = 0; y < frame->Height(); ++y)
        std::memcpy(&screen[size_t(frame->Top() + y) * w + frame->Left()], frame->RowAt(y), size_t(frame->Width()));
    }
    // Three bytes per pixel in row order, so a w x h screen must give 3 * w * h bytes to match the
    // golden file.
    std::vector<uint8_t> rgb;
    for (uint8_t i : screen) {
      const TGIFColor& c = table->Entries()[i];
      rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
    }
    EXPECT_EQ(rgb, ReadFile(Giflib + "/tests/" + name + ".rgb"));
  }
}

// Everything in the public corpora loads or fails with the codec's error.
TEST(GIFImage, CorporaLoadOrFailCleanly) {
  const std::string shared = QD_SHARED_DIR;
  int loaded = 0, refused = 0;
  for (const char* dir : {"/corpora/gif", "/corpora/image-rs", "/corpora/pillow"}) {
    // A corpus that is not installed is passed over here; the count at the end catches the case
    // where too few files were found.
    if (!fs::exists(shared + dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(shared + dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".gif") continue;
      SCOPED_TRACE(e.path().string());
      TGIFImage image;
      // Only GIFException counts as a refusal, so any other exception escapes and fails the test.
      // Saving sits inside the same try: a picture that loads but cannot be written is counted as
      // refused, not as loaded.
      try {
        image.LoadFromFile(e.path().string());
        Save(image);
        ++loaded;
      } catch (const GIFException&) {
        ++refused;
      }
    }
  }
  // Without a floor the test would pass on missing directories, or with a reader that refuses
  // every file.
  EXPECT_GT(loaded, 50);
  printf("corpora: %d loaded, %d refused\n", loaded, refused);
}

TEST(GIFImage, MalformedGiflibFiles) {
  const std::string dir = std::string(QD_SHARED_DIR) + "/corpora/gif/giflib/safe/tests/malformed/";
  // Truncated mid-image: the read part stays, the rest keeps the fill.
  TGIFImage partial;
  partial.LoadFromFile(dir + "cve-2005-2974-partial-treescap.gif");
  ASSERT_EQ(partial.Images().Count(), 1);
  EXPECT_EQ(partial.Images()[0]->Width(), 40);
  // Zero height in the file: the frame takes the logical screen size.
  TGIFImage zero;
  zero.LoadFromFile(dir + "cve-2019-15133-zero-height-treescap.gif");
  ASSERT_EQ(zero.Images().Count(), 1);
  EXPECT_EQ(zero.Images()[0]->Height(), 40);
  EXPECT_EQ(zero.Images()[0]->Width(), 40);
}

// Up to four stray bytes ahead of the signature are tolerated and five are not. The same image
// object is loaded again and again, even after a failure, and still ends with one frame, so a load
// replaces the old contents instead of adding to them.
TEST(GIFImage, SignatureAndVersion) {
  const auto bytes = ReadFile(Giflib + "/pic/treescap.gif");
  auto prefixed = [&](int n) {
    std::vector<uint8_t> v(size_t(n), 'x');
    v.insert(v.end(), bytes.begin(), bytes.end());
    return v;
  };
  TGIFImage image;
  Load(image, prefixed(4));
  EXPECT_EQ(image.Images().Count(), 1);
  try {
    Load(image, prefixed(5));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF signature");
  }
  auto odd = bytes;
  // Bytes 3 to 5 hold the version. An unknown one still loads, so the reader does not insist on
  // 87a or 89a.
  std::memcpy(odd.data() + 3, "99z", 3);
  Load(image, odd);
  EXPECT_EQ(image.Images().Count(), 1);
}

TEST(GIFImage, FailedLoadRestoresStreamPosition) {
  // Two filler bytes, then a header that stops after 5 of the 7 bytes of the logical screen
  // descriptor, so the load must fail partway through reading.
  std::vector<uint8_t> bytes = {'.', '.', 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80};
  TBytesReadStream s(bytes.data(), bytes.size());
  // Starting at 2 tells a stream put back where the caller had it from one simply rewound to 0.
  s.SetPosition(2);
  TGIFImage image;
  EXPECT_THROW(image.LoadFromStream(s), GIFException);
  EXPECT_EQ(s.Position(), 2);
}

// The three extra bytes must stay unread, so that a caller can go on reading whatever follows a
// GIF in the same stream.
TEST(GIFImage, LoadStopsAfterTrailer) {
  auto bytes = ReadFile(Giflib + "/pic/treescap.gif");
  const size_t size = bytes.size();
  bytes.insert(bytes.end(), {1, 2, 3});
  TBytesReadStream s(bytes.data(), bytes.size());
  TGIFImage image;
  image.LoadFromStream(s);
  EXPECT_EQ(s.Position(), int64_t(size));
}

TEST(GIFImage, GlobalTableOfFiveWritesEight) {
  auto image = MakePicture(4, 4, 5);
  TGIFSubImage* frame = image->Images()[0];
  image->GlobalColorMap().Assign(frame->ColorMap());
  // With the local table emptied, the frame draws its colours from the global one and the file
  // carries just that table.
  frame->ColorMap().Clear();
  const auto bytes = Save(*image);
  // The mask keeps the global table flag (0x80) and the size code in the low three bits. Code 2
  // means 2^(2+1) = 8 entries, the next power of two above 5.
  EXPECT_EQ(bytes[10] & 0x87, 0x82);
  // The table starts at offset 13, after 6 bytes of signature and 7 of screen descriptor. Entries
  // 5 to 7 are padding at offsets 28 to 36 and must be zero.
  for (int i = 5; i < 8; ++i)
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13 + 3 * i, bytes.begin() + 16 + 3 * i), std::vector<uint8_t>(3, 0));
  // The image descriptor follows straight after the 8 * 3 = 24 table bytes, which proves that the
  // padded size was really written.
  EXPECT_EQ(bytes[13 + 24], 0x2C);
}

TEST(GIFImage, ByteLiterals) {
  auto image = MakePicture(3, 2, 4);
  TGIFSubImage* frame = image->Images()[0];
  auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
  frame->Extensions().Add(std::move(loop));
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
  gce->SetDelayTime(0x0102);
  gce->SetDisposalMethod(2);
  gce->MarkTransparent(true);
  // The local table has 4 entries, so 3 is the last index that is accepted.
  gce->SetTransparentEntry(3);
  frame->Extensions().Add(std::move(gce));
  const auto bytes = Save(*image);
  std::vector<uint8_t> netscape = {0x21, 0xFF, 0x0B};
  for (char c : std::string("NETSCAPE2.0")) netscape.push_back(uint8_t(c));
  // Sub-block of 3 bytes: id 1, then the loop count in two bytes, low byte first. The count was
  // never set, so the default of 0 is written.
  netscape.insert(netscape.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
  EXPECT_TRUE(Contains(bytes, netscape)) << Hex(bytes);
  // The flags byte 0x09 is disposal method 2 shifted left by two (8) plus the transparency bit
  // (1). The delay 0x0102 is stored low byte first as 02 01, followed by index 3 and the
  // terminator.
  EXPECT_TRUE(Contains(bytes, {0x21, 0xF9, 0x04, 0x09, 0x02, 0x01, 0x03, 0x00})) << Hex(bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  TGIFImage back;
  Load(back, bytes);
  TGIFSubImage* f = back.Images()[0];
  ASSERT_EQ(f->Extensions().Count(), 2);
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(f->Extensions()[0]), nullptr);
  // Loading must also link the control extension to its frame and set the Transparent flag, not
  // merely list the extension.
  ASSERT_NE(f->ControlExtension, nullptr);
  EXPECT_TRUE(f->Transparent);
  EXPECT_EQ(f->ControlExtension->DelayTime(), 0x0102);
  EXPECT_EQ(f->ControlExtension->DisposalMethod(), 2);
  EXPECT_EQ(f->ControlExtension->TransparentColorIndex(), 3);
}

// Pins down the smallest frame byte for byte. The data bytes 44 01 hold three 3-bit codes, lowest
// bits first: 4 (clear), 0 (the pixel) and 5 (end). The code size is 2 although two colours need
// one bit, since GIF allows nothing smaller.
TEST(GIFImage, MinimalFrameBytes) {
  auto image = MakePicture(1, 1, 2);
  const auto bytes = Save(*image);
  // Descriptor, 2-entry local table, then the image data 02 02 44 01 00 and the trailer.
  const std::vector<uint8_t> tail = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0, 255, 0, 7, 254, 1,
                                     0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(tail.size()), bytes.end()), tail) << Hex(bytes);
  // With no extensions present the writer picks the older version; ByteLiterals, which adds some,
  // expects GIF89a.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
}

TEST(GIFImage, ExtensionsSurviveRoundTrip) {
  TGIFImage image;
  Load(image, ReadFile(Data + "/extras.gif"));
  ASSERT_EQ(image.Images().Count(), 2);
  TGIFSubImage* last = image.Images()[1];
  EXPECT_TRUE(last->IsEmpty());  // extension-only frame after the image
  ASSERT_EQ(last->Extensions().Count(), 2);
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(last->Extensions()[0]);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->IdentifierText(), "QDTESTAP1.0");
  ASSERT_EQ(app->Blocks.size(), 1u);
  // The zero in the middle is data. A reader that took it for the terminator, instead of trusting
  // the sub-block length, would cut the block after 3.
  EXPECT_EQ(app->Blocks[0], (TGIFBlock{1, 2, 3, 0, 4}));
  auto* comment = dynamic_cast<TGIFCommentExtension*>(last->Extensions()[1]);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text, TGIFText{"trailing comment"});

  TGIFImage back;
  Load(back, Save(image));
  ASSERT_EQ(back.Images().Count(), 2);
  TGIFSubImage* l = back.Images()[1];
  ASSERT_EQ(l->Extensions().Count(), 2);
  EXPECT_EQ(dynamic_cast<TGIFUnknownAppExtension*>(l->Extensions()[0])->Blocks, app->Blocks);
  EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(l->Extensions()[1])->Text, comment->Text);
  EXPECT_EQ(FileOrderIndices(back), FileOrderIndices(image));
  EXPECT_EQ(back.Header().BackgroundColorIndex, image.Header().BackgroundColorIndex);
}

// A sub-block length is one byte, so a line of 300 characters is written as 255 + 45.
TEST(GIFImage, LongCommentLineSplits) {
  auto image = MakePicture(2, 2, 2);
  auto comment = std::make_unique<TGIFCommentExtension>(image->Images()[0]);
  // The empty second line must write nothing, because a sub-block of length 0 would end the
  // extension.
  comment->Text = {std::string(300, 'c'), ""};
  image->Images()[0]->Extensions().Add(std::move(comment));
  const auto bytes = Save(*image);
  std::vector<uint8_t> expected = {0x21, 0xFE, 255};
  expected.insert(expected.end(), 255, 'c');
  expected.push_back(45);
  expected.insert(expected.end(), 45, 'c');
  expected.push_back(0);
  EXPECT_TRUE(Contains(bytes, expected));
  TGIFImage back;
  Load(back, bytes);
  auto* c = dynamic_cast<TGIFCommentExtension*>(back.Images()[0]->Extensions()[0]);
  ASSERT_NE(c, nullptr);
  // Reading makes one line of each sub-block: the split line is not joined again and the empty
  // line is gone.
  EXPECT_EQ(c->Text, (TGIFText{std::string(255, 'c'), std::string(45, 'c')}));
}

TEST(GIFImage, InterlacedLocalTableFrame) {
  auto image = MakePicture(5, 3, 3);
  image->Images()[0]->SetInterlaced(true);
  const auto bytes = Save(*image);
  const size_t d = 13;  // no global table
  ASSERT_EQ(bytes[d], 0x2C);
  // Local table flag, interlace flag and size code 1, that is 0xC1. Three colours are rounded up
  // to 2^(1+1) = 4 entries.
  EXPECT_EQ(bytes[d + 9], 0x80 | 0x40 | 1);
  TGIFImage back;
  Load(back, bytes);
  EXPECT_TRUE(back.Images()[0]->IsInterlaced());
  // Both sides are walked in stored order, for three rows 0, 2, 1, so the interlacing must survive
  // as well as the pixels.
  EXPECT_EQ(FileOrderIndices(back), FileOrderIndices(*image));
}

TEST(GIFImage, FrameBounds) {
  TGIFImage image;
  auto owned = std::make_unique<TGIFSubImage>(&image);
  // The plain pointer is taken before the move and stays valid afterwards, since moving the
  // unique_ptr hands over ownership without moving the frame.
  TGIFSubImage* frame = owned.get();
  image.Images().Add(std::move(owned));
  frame->SetFrameBounds(2, 3, 4, 5);
  // The screen grows to the frame's far edges: 2 + 4 = 6 wide and 3 + 5 = 8 high.
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Height(), 8);
  // A marker pixel: resizing must drop the old contents, so the loop below expects 0 here too.
  frame->RowAt(0)[0] = 9;
  frame->SetBoundsByIndex(3, 7);  // wider, same height
  EXPECT_EQ(frame->Width(), 7);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(frame->PixelAt(x, y), 0);
  // Right and bottom are exclusive: 2 + 7 = 9 and 3 + 5 = 8. Column 7 is thus the first one out of
  // range.
  EXPECT_EQ(frame->BoundsRect(), Rect(2, 3, 9, 8));
  EXPECT_THROW(frame->PixelAt(7, 0), GIFException);
  EXPECT_THROW(image.SetWidth(8), GIFException);
  TGIFSubImage empty(&image);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_THROW(empty.RowAt(0), GIFException);
}

TEST(GIFImage, ColorTable) {
  TGIFImage image;
  TGIFColorMap& map = image.GlobalColorMap();
  // Reading from an empty table throws, whereas a bad index into a table with entries falls back
  // to entry 0 further down.
  EXPECT_THROW(map.ColorAt(0), GIFException);
  map.AppendColor(clRed);
  map.AppendColor(clLime);
  map.AppendColor(clRed);
  EXPECT_EQ(map.FindColor(clRed), 2);  // unsorted: the later one
  map.SetSorted(true);
  EXPECT_EQ(map.FindColor(clRed), 0);
  EXPECT_EQ(map.FindColor(clBlue), -1);
  EXPECT_EQ(map.Capacity(), 16);
  // Three entries need two bits, whatever the allocated capacity.
  EXPECT_EQ(map.BitsNeeded(), 2);
  EXPECT_EQ(map.ColorAt(7), clRed);  // warned, index 0
  // Index 3 equals the count: setting a colour replaces an existing entry and never extends the
  // table.
  EXPECT_THROW(map.SetColorAt(3, clRed), GIFException);
  map.RemoveColor(0);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.ColorAt(0), clLime);
  // Two entries are left after the removal, and 254 more fill the table to its limit of 256; the
  // next append must throw.
  for (int i = 2; i < 256; ++i) map.AppendColor(RGB(i, 0, 0));
  EXPECT_EQ(map.Capacity(), 256);
  EXPECT_THROW(map.AppendColor(clBlack), GIFException);
  EXPECT_EQ(map.BitsNeeded(), 8);
}

TEST(GIFImage, TransparentEntryOutsideTableStoresZero) {
  auto image = MakePicture(2, 2, 16);
  auto gce = std::make_unique<TGIFGraphicControlExtension>(image->Images()[0]);
  std::vector<std::string> warnings;
  image->WarningHandler = [&](void*, int, const std::string& m) { warnings.push_back(m); };
  // The frame's table has 16 entries, so 20 is replaced by 0 with a single warning instead of an
  // exception; 15, the last entry, is kept.
  gce->SetTransparentEntry(20);
  EXPECT_EQ(gce->TransparentColorIndex(), 0);
  EXPECT_EQ(warnings, std::vector<std::string>{"Invalid color index"});
  gce->SetTransparentEntry(15);
  EXPECT_EQ(gce->TransparentColorIndex(), 15);
}

TEST(GIFImage, SortByUse) {
  auto image = MakePicture(4, 1, 4);
  TGIFSubImage* frame = image->Images()[0];
  // Entry 2 is used three times, entry 0 once, and 1 and 3 not at all. Sorting therefore moves old
  // 2 to 0 and old 0 to 1 and drops the rest.
  const uint8_t pixels[4] = {2, 2, 2, 0};
  std::memcpy(frame->RowAt(0), pixels, 4);
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
  gce->MarkTransparent(true);
  gce->TransparentIndex = 0;
  frame->Extensions().Add(std::move(gce));
  // The colours are read before sorting, because the same indices mean other entries afterwards.
  const TColor c0 = frame->ColorMap().ColorAt(0), c2 = frame->ColorMap().ColorAt(2);
  EXPECT_TRUE(frame->ColorMap().SortByUse());
  EXPECT_TRUE(frame->ColorMap().Sorted());
  EXPECT_EQ(frame->ColorMap().Count(), 2);  // cut at the first unused entry
  EXPECT_EQ(frame->ColorMap().ColorAt(0), c2);
  EXPECT_EQ(frame->ColorMap().ColorAt(1), c0);
  // Pixels and the transparent index must follow their colours: 2 becomes 0 and 0 becomes 1, so
  // the picture looks the same.
  EXPECT_EQ(frame->PixelAt(0, 0), 0);
  EXPECT_EQ(frame->PixelAt(3, 0), 1);
  EXPECT_EQ(frame->ControlExtension->TransparentIndex, 1);
  TGIFImage none;
  none.GlobalColorMap().AppendColor(clRed);
  none.GlobalColorMap().AppendColor(clBlue);
  EXPECT_FALSE(none.GlobalColorMap().SortByUse());  // no frames
}

namespace {
// Header, global table of 2, then the given blocks, then the trailer.
std::vector<uint8_t> SmallGif(int screenW, int screenH, std::initializer_list<std::vector<uint8_t>> blocks) {
  // Only the low byte of each size is filled in, so both must lie in 0 to 255. Flag 0x80 announces
  // a two-entry table, here black and white. The first block starts at offset 19.
  std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a', uint8_t(screenW), 0, uint8_t(screenH), 0, 0x80, 0, 0,
                            0,   0,   0,   255, 255, 255};
  for (const auto& b : blocks) v.insert(v.end(), b.begin(), b.end());
  v.push_back(0x3B);
  return v;
}
// Builds a descriptor of 10 bytes followed by encoded data for w * h equal pixels. Positions and
// sizes must fit in one byte. The zero flags mean no local table, so the pixel value must be 0 or
// 1 to index SmallGif's table.
std::vector<uint8_t> Frame(int left, int top, int w, int h, uint8_t pixel) {
  std::vector<uint8_t> px(size_t(w) * h, pixel);
  TMemoryStream s;
  TLZWEncoder enc;
  enc.EncodeFrame(s, px.data(), w, h, false, 1, 2);
  std::vector<uint8_t> v = {0x2C, uint8_t(left), 0, uint8_t(top), 0, uint8_t(w), 0, uint8_t(h), 0, 0};
  v.insert(v.end(), s.Data().begin(), s.Data().end());
  return v;
}
}  // namespace

// The unknown label carries two sub-blocks, of 3 and 2 bytes. The reader has to step over them by
// their lengths up to the zero, or it would miss the frame that follows.
TEST(GIFImage, UnknownExtensionLabelIsSkipped) {
  TGIFImage image;
  Load(image, SmallGif(2, 2, {{0x21, 0x77, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}, Frame(0, 0, 2, 2, 1)}));
  ASSERT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Images()[0]->Extensions().Count(), 0);
  EXPECT_EQ(image.Images()[0]->PixelAt(1, 1), 1);
}

TEST(GIFImage, FrameOutsideScreenIsClipped) {
  TGIFImage image;
  Load(image, SmallGif(4, 3, {Frame(2, 1, 5, 5, 1)}));
  TGIFSubImage* frame = image.Images()[0];
  // A 5 x 5 frame at (2, 1) on a 4 x 3 screen keeps only 2 x 2 pixels, so (1, 1) is the last one
  // left.
  EXPECT_EQ(frame->BoundsRect(), Rect(2, 1, 4, 3));
  EXPECT_EQ(frame->PixelAt(1, 1), 1);
  // A screen of no size grows to hold the frame.
  TGIFImage unsized;
  Load(unsized, SmallGif(0, 0, {Frame(1, 1, 3, 2, 1)}));
  // The far edges of the frame decide: 1 + 3 = 4 wide and 1 + 2 = 3 high.
  EXPECT_EQ(unsized.Width(), 4);
  EXPECT_EQ(unsized.Height(), 3);
  EXPECT_EQ(unsized.Images()[0]->Width(), 3);
}

TEST(GIFImage, OversizedFrameRefusedBeforeAllocation) {
  // Claims 65535 x 65535 pixels, over four billion, with no image data at all. The expected error
  // speaks of dimensions, not of missing data, so the size check has to come first.
  std::vector<uint8_t> frame = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0};
  TGIFImage image;
  try {
    Load(image, SmallGif(255, 255, {frame}));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image dimensions too large");
  }
}

TEST(GIFImage, FrameOfWidthZeroTakesScreenSize) {
  auto frame = Frame(0, 0, 3, 2, 1);
  // Byte 5 is the low byte of the width and byte 6 is already 0. The data still codes 3 x 2
  // pixels, which matches the screen size that takes over.
  frame[5] = 0;  // width 0
  TGIFImage image;
  Load(image, SmallGif(3, 2, {frame}));
  EXPECT_EQ(image.Images()[0]->Width(), 3);
  EXPECT_EQ(image.Images()[0]->Height(), 2);
  EXPECT_EQ(image.Images()[0]->PixelAt(2, 1), 1);
}

TEST(GIFImage, BadExtensionsFail) {
  // Looping extension with a too short loop sub-block.
  std::vector<uint8_t> loop = {0x21, 0xFF, 11};
  for (char c : std::string("NETSCAPE2.0")) loop.push_back(uint8_t(c));
  // A sub-block of 2 bytes, where the looping extension needs 3: an id and a two-byte count.
  loop.insert(loop.end(), {2, 1, 0, 0});
  TGIFImage image;
  try {
    Load(image, SmallGif(2, 2, {loop, Frame(0, 0, 2, 2, 1)}));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF data");
  }
  try {
    // The identifier block of an application extension must be 11 bytes long; here it is 9.
    Load(image, SmallGif(2, 2, {{0x21, 0xFF, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, Frame(0, 0, 2, 2, 1)}));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported Application Extension block size");
  }
  // A short graphic control extension only warns.
  Load(image, {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x21, 0xF9, 4, 1});
  EXPECT_EQ(image.Images().Count(), 1);
}

TEST(GIFImage, EmptyPictureHasNoVersion) {
  TGIFImage image;
  TMemoryStream s;
  try {
    image.SaveToStream(s);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
}

namespace {

// A frame of any size: descriptor (no local table) and the LZW data of the
// given pixels, or only the given raw image data.
std::vector<uint8_t> BigFrame(int left, int top, int w, int h, const std::vector<uint8_t>* data = nullptr) {
  // Unlike Frame, this fills both bytes of each field, so sizes up to 65535 can be stated. When
  // raw data is passed in, the stated size and the data may disagree, which is what the tests of
  // truncated frames rely on.
  std::vector<uint8_t> v = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutU16LE(v.data() + 1, uint16_t(left));
  PutU16LE(v.data() + 3, uint16_t(top));
  PutU16LE(v.data() + 5, uint16_t(w));
  PutU16LE(v.data() + 7, uint16_t(h));
  if (data) {
    v.insert(v.end(), data->begin(), data->end());
  } else {
    std::vector<uint8_t> px(size_t(w) * h, 1);
    TMemoryStream s;
    TLZWEncoder enc;
    enc.EncodeFrame(s, px.data(), w, h, false, 1, 2);
    v.insert(v.end(), s.Data().begin(), s.Data().end());
  }
  return v;
}

// The largest single allocation made while fn runs; -1 where the build has
// no allocator hooks to watch it.
#if defined(__SANITIZE_ADDRESS__)
#define QD_WATCH_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through a macro. The test is nested
// because a compiler without __has_feature could not parse it in the outer condition.
#define QD_WATCH_ALLOCATIONS 1
#endif
#endif
#ifdef QD_WATCH_ALLOCATIONS
}  // namespace
// The sanitizer runtime's allocation hooks (not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
// Atomic because the hooks run on whichever thread allocates. The flag keeps allocations made
// outside the measured call out of the result.
std::atomic<bool> Watching{false};
std::atomic<size_t> LargestSeen{0};
void OnMalloc(const volatile void*, size_t size) {
  if (Watching && size > LargestSeen) LargestSeen = size;
}
void OnFree(const volatile void*) {}
#endif

template <class F>
int64_t LargestAllocation(F&& fn) {
#ifdef QD_WATCH_ALLOCATIONS
  // A static in a template exists once per F, so the hooks are installed on the first call for
  // each callback type and not again.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  if (!installed) return -1;
  LargestSeen = 0;
  Watching = true;
  // Watching has to be switched off on the way out of a throwing callback too, or later
  // allocations would still be counted.
  try {
    fn();
  } catch (...) {
    Watching = false;
    throw;
  }
  Watching = false;
  return int64_t(LargestSeen);
#else
  fn();
  return -1;
#endif
}

}  // namespace

// A frame lying wholly right of or below the screen is clipped to nothing;
// the picture still loads and saves.
TEST(GIFImage, FrameWhollyOutsideScreenBecomesEmpty) {
  const std::vector<uint8_t> right = Frame(5, 0, 2, 2, 1), below = Frame(0, 4, 2, 2, 1), corner = Frame(9, 9, 1, 1, 1);
  for (const auto* frameBytes : {&right, &below, &corner}) {
    const auto bytes = SmallGif(4, 3, {*frameBytes});
    TGIFImage image;
    std::vector<std::string> warnings;
    image.WarningHandler = [&](void*, int, const std::string& m) { warnings.push_back(m); };
    Load(image, bytes);
    ASSERT_EQ(image.Images().Count(), 1);
    TGIFSubImage* frame = image.Images()[0];
    EXPECT_TRUE(frame->IsEmpty());
    // The frame at (5, 0) misses the screen only sideways, yet both sizes must drop to 0.
    EXPECT_EQ(frame->Width(), 0);
    EXPECT_EQ(frame->Height(), 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
    EXPECT_EQ(image.Width(), 4);
    TGIFImage back;
    Load(back, Save(image));
    // The empty frame carries no extensions, so saving writes nothing for it and the reloaded
    // picture has no frames.
    EXPECT_EQ(back.Images().Count(), 0);
  }
}

// 35 bytes: a 1 x 1 screen with two colours and an 11585 x 11585 frame
// holding one pixel.
TEST(GIFImage, TinyFileClaimingHugeFrameIsRefusedWithoutAllocating) {
  // Read as 3-bit codes from the low end, 4C 01 gives 4 (clear), 1 (one pixel) and 5 (end).
  const std::vector<uint8_t> onePixel = {0x02, 0x02, 0x4C, 0x01, 0x00};
  const std::vector<uint8_t> badCodeSize = {12, 0x02, 0x4C, 0x01, 0x00};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const auto frame = BigFrame(0, 0, 11585, 11585, &onePixel);
  huge.insert(huge.end(), frame.begin(), frame.end());
  huge.push_back(0x3B);
  // 19 bytes of header and table, 10 of descriptor, 5 of data and the trailer. The image data thus
  // starts at offset 29, where the two variants below are changed or cut.
  ASSERT_EQ(huge.size(), 35u);
  std::vector<uint8_t> badCode = huge;
  std::copy(badCodeSize.begin(), badCodeSize.end(), badCode.begin() + 29);
  std::vector<uint8_t> noData(huge.begin(), huge.begin() + 29);
  // Many small frames each claiming more than their data can code.
  const auto empty1M = BigFrame(0, 0, 1000, 1000, &onePixel);
  const Case cases[] = {
      {"one pixel of data", huge, "Premature end of data"},
      {"LZW code size 12", badCode, "Unsupported LZW code size"},
      {"no image data", noData, "Premature end of data"},
      {"five frames", SmallGif(255, 255, {empty1M, empty1M, empty1M, empty1M, empty1M}), "Premature end of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    std::string error;
    const int64_t largest = LargestAllocation([&] {
      // Caught inside the callback so that the measurement still returns. If the load succeeds,
      // the error stays empty and the comparison fails.
      try {
        Load(image, c.bytes);
      } catch (const GIFException& e) {
        error = e.what();
      }
    });
    EXPECT_EQ(error, c.error);
    if (largest >= 0) {
      // The claimed frame has 134,212,225 pixels, so a buffer of one byte per pixel would go far
      // past this limit of 5 MiB.
      EXPECT_LT(largest, 5 << 20);
    }
  }
}

// Frames whose data is cut short still load, with the rest at the fill, as
// long as what they claim beyond their data stays small; frames whose data
// codes them load at any size.
TEST(GIFImage, TruncatedAndLargeFramesStillLoad) {
  const std::vector<uint8_t> onePixel = {0x02, 0x02, 0x4C, 0x01, 0x00};
  TGIFImage truncated;
  // Two frames that each claim a million pixels and code one are still accepted; five of them are
  // refused in the test above.
  Load(truncated, SmallGif(0, 0, {BigFrame(0, 0, 1000, 1000, &onePixel), BigFrame(0, 0, 1000, 1000, &onePixel)}));
  ASSERT_EQ(truncated.Images().Count(), 2);
  EXPECT_EQ(truncated.Images()[1]->PixelAt(0, 0), 1);
  EXPECT_EQ(truncated.Images()[1]->PixelAt(999, 999), 0);

  TGIFImage large;
  // Nine million pixels, all coded by the data, so the frame's size alone must not get it refused.
  Load(large, SmallGif(0, 0, {BigFrame(0, 0, 3000, 3000)}));
  ASSERT_EQ(large.Images().Count(), 1);
  EXPECT_EQ(large.Images()[0]->Width(), 3000);
  EXPECT_EQ(large.Images()[0]->PixelAt(2999, 2999), 1);
}

// Freeing a list frees its items from the front and leaves it empty.
TEST(GIFImage, ListClearFreesFromTheFront) {
  struct TItem {
    std::vector<int>* Freed;
    int Id;
    ~TItem() { Freed->push_back(Id); }
  };
  // Declared before the list so that it outlives it: every item's destructor writes here.
  std::vector<int> freed;
  TGIFList<TItem> list;
  for (int i = 0; i < 5; ++i) list.Add(std::make_unique<TItem>(&freed, i));
  list.Clear();
  EXPECT_EQ(freed, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.Count(), 0);
}
