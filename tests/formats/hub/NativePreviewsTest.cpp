#include <gtest/gtest.h>

#include <cstring>

#include "document/LayeredFile.h"
#include "document/MyImageLayered.h"
#include "document/ShapeManager.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/hub/QDImage.h"
#include "formats/hub/QdsImage.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/pixels/Paste24.h"
#include "tests/formats/hub/HubTestSupport.h"

using namespace hubtest;

namespace {

// Background 60 x 40 red, a green 10 x 10 layer at (5, 5).
std::string SavedDocument(const std::string& name) {
  TMyImageLayered doc;
  TBitmap bg, top;
  NewBitmap24(bg, 60, 40, clRed);
  NewBitmap24(top, 10, 10, clLime);
  doc.NewFromBitmap(bg, nullptr, "fond");
  doc.AddBitmapLayer(top, nullptr, "haut", 100, TPoint(5, 5));
  doc.ResolutionX = 150.25;
  doc.Comment = "Note";
  doc.ColorCount = 3;
  const std::string path = TempFilePath(name);
  doc.SaveToFile(path);
  return path;
}

TEST(QDImage, ReadsTheHeaderAndRefusesOtherVersions) {
  const std::string path = SavedDocument("qdimage.qdi");
  TQDImage header;
  header.ReadQdiHeader(path);
  EXPECT_EQ(header.Properties.Version, 3);
  EXPECT_EQ(header.Properties.Width, 60);
  EXPECT_EQ(header.Properties.Height, 40);
  EXPECT_DOUBLE_EQ(header.Properties.Resolution, 150.25);
  EXPECT_EQ(header.Properties.Comment, "Note");
  EXPECT_EQ(header.Properties.ColorCount, 3);
  EXPECT_DOUBLE_EQ(GetImageResolution(path), 150.2);
  EXPECT_EQ(GetImageComment(path), "Note");

  std::vector<uint8_t> bytes = LoadFileBytes(path);
  for (uint8_t version : {uint8_t(0), uint8_t(4)}) {
    bytes[17] = version;
    SaveFileBytes(path, bytes.data(), bytes.size());
    try {
      header.ReadQdiHeader(path);
      ADD_FAILURE() << "version " << int(version) << " accepted";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Invalid data !");
    }
  }
  SaveFileBytes(path, bytes.data(), 100);
  EXPECT_THROW(header.ReadQdiHeader(path), EReadError);
  DeleteFile(path);
}

std::string SelectionFile(const std::string& name, TMyShape kind, int w, int h) {
  TShapeManager shape;
  TMemoryStream s;
  EXPECT_TRUE(shape.SaveToStream(s, kind, TRect(0, 0, w, h)));
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, s.Memory(), size_t(s.Size()));
  return path;
}

TEST(QdsImage, ThumbnailsFitTheBoxAndFullSizeKeepsTheShape) {
  struct Case {
    int w, h;
    bool thumbnail;
    int outW, outH;
  } cases[] = {{50, 20, true, 200, 80}, {1000, 500, true, 200, 100}, {50, 20, false, 50, 20}};
  for (const Case& c : cases) {
    const std::string path = SelectionFile("sel.qds", ssEllipse, c.w, c.h);
    TQdsImage picture;
    picture.ThumbnailMode = c.thumbnail;
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.Bitmap.Width(), c.outW);
    EXPECT_EQ(picture.Bitmap.Height(), c.outH);
    EXPECT_EQ(picture.Width, c.w);
    EXPECT_EQ(picture.Height, c.h);
    // Black inside, white in the corners.
    EXPECT_EQ(picture.Bitmap.GetPixel(c.outW / 2, c.outH / 2), clBlack);
    EXPECT_EQ(picture.Bitmap.GetPixel(0, 0), clWhite);
    DeleteFile(path);
  }
  const std::string bad = TempFilePath("bad.qds");
  SaveFileBytes(bad, "no shape here", 13);
  const bool saved = ShowShapeFileErrors;
  ShowShapeFileErrors = false;
  TQdsImage picture;
  EXPECT_THROW(picture.LoadFromFile(bad), EReadError);
  ShowShapeFileErrors = saved;
  DeleteFile(bad);
}

TEST(NativeHub, SavesTheDocumentAndOpensItsPreviewOrThumbnail) {
  THubFixture hub;
  TMyImageLayered doc;
  TBitmap bg;
  NewBitmap24(bg, 60, 40, clRed);
  doc.NewFromBitmap(bg, nullptr, "fond");
  std::string name = TempFilePath("hub_native.qdi");
  TBitmap flat(2, 2);
  ASSERT_EQ(SaveImageOrLayers(name, flat, &doc, ""), 1);
  TMyImageLayered back;
  EXPECT_TRUE(back.LoadFromFile(name));
  EXPECT_EQ(back.Picture.Width(), 60);

  const std::string two = SavedDocument("hub_two.qdi");
  std::string open = two;
  TBitmap target;
  ASSERT_EQ(OpenImageFile(open, target, ""), 1);
  EXPECT_EQ(target.Width(), 60);
  EXPECT_EQ(target.GetPixel(7, 7), clLime) << "the flattened preview";
  EXPECT_EQ(OptionsOE.SourceWidth, 60);

  ASSERT_EQ(OpenImageFileQuiet(open, target), 1);
  EXPECT_EQ(target.Width(), 150) << "the stored thumbnail";
  EXPECT_EQ(OptionsOE.SourceHeight, 40);

  OptionsOE.LoadFirstLayer = false;
  target.Assign(bg);
  ASSERT_EQ(OpenImageFile(open, target, ""), 1);
  EXPECT_TRUE(target.Empty());

  const std::string sel = SelectionFile("hub.qds", ssRect, 30, 10);
  std::string selName = sel;
  ASSERT_EQ(OpenImageFileQuiet(selName, target), 1);
  EXPECT_EQ(target.Width(), 200);
  EXPECT_EQ(OptionsOE.SourceWidth, 30);
  DeleteFile(name);
  DeleteFile(two);
  DeleteFile(sel);
}

}  // namespace
