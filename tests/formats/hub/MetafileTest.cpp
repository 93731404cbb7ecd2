#include "formats/hub/MetafileGraphic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "AllocationCounter.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/pixels/BitmapUtils.h"
#include "tests/formats/hub/HubTestSupport.h"

namespace {

// A placeable metafile of 100 x 50 units at 96 units per inch: a red
// rectangle without outline over (10, 10)-(90, 40), or as many rectangles
// over the whole canvas.
std::vector<uint8_t> RedRectangleWmf(int fullCanvasRectangles = 0) {
  std::vector<uint16_t> w;
  const uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 96, 0, 0};
  uint16_t checksum = 0;
  for (uint16_t v : placeable) checksum ^= v;
  w.assign(placeable, placeable + 10);
  w.push_back(checksum);
  const size_t header = w.size();
  w.insert(w.end(), {1, 9, 0x0300, 0, 0, 2, 0, 0, 0});  // size and largest record filled below
  auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
    const uint32_t size = uint32_t(3 + params.size());
    w.push_back(uint16_t(size));
    w.push_back(uint16_t(size >> 16));
    w.push_back(function);
    w.insert(w.end(), params);
  };
  record(0x020B, {0, 0});                 // window origin y, x
  record(0x020C, {50, 100});              // window extent y, x
  record(0x02FC, {0, 0x00FF, 0x0000, 0}); // solid red brush
  record(0x012D, {0});
  record(0x02FA, {5, 0, 0, 0, 0});        // null pen
  record(0x012D, {1});
  if (fullCanvasRectangles == 0) record(0x041B, {40, 90, 10, 10});  // rectangle bottom, right, top, left
  for (int i = 0; i < fullCanvasRectangles; ++i) record(0x041B, {50, 100, 0, 0});
  record(0x0000, {});                     // end
  const uint32_t words = uint32_t(w.size() - header);
  w[header + 3] = uint16_t(words);
  w[header + 4] = uint16_t(words >> 16);
  w[header + 6] = 8;  // the largest record, in words
  std::vector<uint8_t> bytes;
  for (uint16_t v : w) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  return bytes;
}

TEST(Metafile, WindowsMetafileIsRasterised) {
  const auto bytes = RedRectangleWmf();
  TMetafileGraphic wmf;
  TBytesReadStream s(bytes.data(), bytes.size());
  ASSERT_NO_THROW(wmf.LoadFromStream(s));
  EXPECT_EQ(wmf.GetWidth(), 100);
  EXPECT_EQ(wmf.GetHeight(), 50);
  TBitmap flat;
  wmf.AssignTo(flat);
  EXPECT_EQ(flat.PixelFormat(), pf24bit);
  EXPECT_EQ(flat.GetPixel(50, 25), clRed);
  EXPECT_TRUE(flat.Transparent());
  EXPECT_EQ(flat.TransparentColor() & 0xFFFFFF, NeutralKeyColor);
}

TEST(Metafile, ThroughTheHubAndRefusals) {
  hubtest::THubFixture hub;
  const auto bytes = RedRectangleWmf();
  std::string name = TempFilePath("meta.WMF");
  SaveFileBytes(name, bytes.data(), bytes.size());
  TBitmap target;
  TPictureFacts facts;
  EXPECT_EQ(ReadImageFile(name, target, facts, TReadRequest(), ""), 1);
  EXPECT_EQ(target.GetPixel(50, 25), clRed);
  EXPECT_EQ(facts.SourceWidth, 100);

  // An enhanced metafile is not read, whatever its extension says.
  std::vector<uint8_t> emf(88, 0);
  PutU32LE(emf.data(), 1);
  PutU32LE(emf.data() + 4, 88);
  std::memcpy(emf.data() + 40, " EMF", 4);
  std::string emfName = TempFilePath("meta.emf");
  SaveFileBytes(emfName, emf.data(), emf.size());
  EXPECT_EQ(OpenImageFile(emfName, target, ""), -1);
  ASSERT_EQ(hub.Ui.Messages.size(), 1u);
  for (size_t cut : {size_t(0), size_t(10), size_t(21), size_t(40), bytes.size() - 8}) {
    TMetafileGraphic wmf;
    TBytesReadStream s(bytes.data(), cut);
    EXPECT_THROW(wmf.LoadFromStream(s), Exception) << cut;
  }
}

// The play's budget, set for one scope.
struct TBudget {
  TBudget(int64_t canvas, int64_t records, int64_t drawn)
      : FCanvas(MetafileMaxCanvasPixels), FRecords(MetafileMaxRecords), FDrawn(MetafileMaxDrawnPixels) {
    MetafileMaxCanvasPixels = canvas;
    MetafileMaxRecords = records;
    MetafileMaxDrawnPixels = drawn;
  }
  ~TBudget() {
    MetafileMaxCanvasPixels = FCanvas;
    MetafileMaxRecords = FRecords;
    MetafileMaxDrawnPixels = FDrawn;
  }
  int64_t FCanvas, FRecords, FDrawn;
};

std::string Refusal(const std::vector<uint8_t>& bytes) {
  TMetafileGraphic wmf;
  TBytesReadStream s(bytes.data(), bytes.size());
  try {
    wmf.LoadFromStream(s);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

// 60 bytes declaring a canvas of 16000 x 16000 pixels: refused before the
// player draws anything, and the hub reports its usual failure.
TEST(MetafileBudget, HostileCanvasIsRefusedBeforePlaying) {
  const std::string hostile = std::string(QD_SHARED_DIR) + "/corpora/hostile/wmf-60B-bbox16000sq-hang.wmf";
  EXPECT_EQ(Refusal(LoadFileBytes(hostile)), "Invalid metafile: canvas too large");
  hubtest::THubFixture hub;
  std::string name = hostile;
  TBitmap target;
  EXPECT_EQ(OpenImageFile(name, target, ""), -1);
  EXPECT_EQ(hub.Ui.Messages.size(), 1u);
}

// The header's largest record is what the player allocates before reading:
// stated at 4 GB it costs no more than the file.
TEST(MetafileBudget, LargestRecordIsBoundByTheFile) {
  std::vector<uint8_t> bytes = RedRectangleWmf();
  PutU32LE(bytes.data() + 22 + 12, 0x7FFFFFFFu);
  TMetafileGraphic wmf;
  TBytesReadStream s(bytes.data(), bytes.size());
  qdtest::TAllocationCounter counter;
  ASSERT_NO_THROW(wmf.LoadFromStream(s));
  EXPECT_TRUE(counter.Available());
  EXPECT_LT(counter.Bytes(), uint64_t(16) << 20);
  TBitmap flat;
  wmf.AssignTo(flat);
  EXPECT_EQ(flat.GetPixel(50, 25), clRed);
}

// Each drawing call is charged the canvas pixels it may cover: rectangles
// over the whole 100 x 50 canvas cost 5001 each (the pixel count and one for
// the call), and the play ends at the budget.
TEST(MetafileBudget, DrawingIsCountedWhilePlaying) {
  const int64_t perRectangle = 100 * 50 + 1;
  {
    TBudget budget(int64_t(1) << 26, int64_t(1) << 21, 10 * perRectangle);
    EXPECT_EQ(Refusal(RedRectangleWmf(10)), "");
    EXPECT_EQ(Refusal(RedRectangleWmf(11)), "Invalid metafile: too much drawing");
    EXPECT_EQ(Refusal(RedRectangleWmf(300000)), "Invalid metafile: too much drawing");
  }
  // The records are counted before playing: the file's records, the end record included.
  const int64_t records = 6 + 20 + 1;
  {
    TBudget budget(int64_t(1) << 26, records, int64_t(1) << 30);
    EXPECT_EQ(Refusal(RedRectangleWmf(20)), "");
    EXPECT_EQ(Refusal(RedRectangleWmf(21)), "Invalid metafile: too many records");
  }
  {
    TBudget budget(100 * 50, 1000, int64_t(1) << 30);
    EXPECT_EQ(Refusal(RedRectangleWmf()), "");
    MetafileMaxCanvasPixels = 100 * 50 - 1;
    EXPECT_EQ(Refusal(RedRectangleWmf()), "Invalid metafile: canvas too large");
  }
}

}  // namespace
