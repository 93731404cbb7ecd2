#include "formats/hub/MetafileGraphic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/hub/BmpOE2.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/pixels/BitmapUtils.h"
#include "tests/formats/hub/HubTestSupport.h"

namespace {

// A placeable metafile of 100 x 50 units at 96 units per inch: a red
// rectangle without outline over (10, 10)-(90, 40).
std::vector<uint8_t> RedRectangleWmf() {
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
  record(0x041B, {40, 90, 10, 10});       // rectangle bottom, right, top, left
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
  EXPECT_EQ(OpenImageFile(name, target, ""), 1);
  EXPECT_EQ(target.GetPixel(50, 25), clRed);
  EXPECT_EQ(OptionsOE.SourceWidth, 100);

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

}  // namespace
