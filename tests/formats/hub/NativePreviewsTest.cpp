/*
 * Builds the program's own document, selection and path files in the temp folder, loads them back
 * and checks sizes, single pixels and refusals. Documents and selections go through the program's
 * own writers, while path files are assembled byte by byte so that a header or tail can be damaged
 * at will. The readers are first tested directly, then through the hub, where a quiet
 * ReadImageFile request yields the thumbnail and OpenImageFile the full picture. Tests that go
 * through the hub need a THubFixture created first. File names are reused between cases, so a file
 * is loaded before its successor is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "document/LayeredFile.h"
#include "document/MyImageLayered.h"
#include "document/ShapeManager.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/hub/NativeThumbnail.h"
#include "formats/hub/QDImage.h"
#include "formats/hub/QdsImage.h"
#include "formats/hub/QdvImage.h"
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
  // 150.25 has an exact binary form, so the header must give it back unchanged, and it lies
  // halfway between two one-decimal values, which shows how GetImageResolution shortens it.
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
  // The header keeps 150.25, but this function returns one decimal, and the tie goes down to
  // 150.2, not up to 150.3.
  EXPECT_DOUBLE_EQ(GetImageResolution(path), 150.2);
  EXPECT_EQ(GetImageComment(path), "Note");

  std::vector<uint8_t> bytes = LoadFileBytes(path);
  for (uint8_t version : {uint8_t(0), uint8_t(4)}) {
    // Only byte 17 changes, to the value below the valid range and the one just above the saved
    // version 3, so the refusal comes from the version and not from other damage.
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
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string cannot do.
  EXPECT_TRUE(shape.SaveToStream(s, kind, TRect(0, 0, w, h)));
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, s.Memory(), size_t(s.Size()));
  return path;
}

TEST(QdsImage, ThumbnailsFitTheBoxAndFullSizeKeepsTheShape) {
  // The width of 200 decides the factor here, and small shapes are enlarged: 200 / 50 = 4 turns 50
  // x 20 into 200 x 80, and 200 / 1000 = 0.2 turns 1000 x 500 into 200 x 100. Without thumbnail
  // mode the bitmap has the shape's own size.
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
    // Width and Height report the stored shape in both modes; only the bitmap is scaled.
    EXPECT_EQ(picture.Width, c.w);
    EXPECT_EQ(picture.Height, c.h);
    // Black inside, white in the corners.
    EXPECT_EQ(picture.Bitmap.GetPixel(c.outW / 2, c.outH / 2), clBlack);
    // An ellipse leaves the corners of its bounds free, so a white corner also proves that the
    // shape was not loaded as a rectangle.
    EXPECT_EQ(picture.Bitmap.GetPixel(0, 0), clWhite);
    DeleteFile(path);
  }
  const std::string bad = TempFilePath("bad.qds");
  SaveFileBytes(bad, "no shape here", 13);
  // The flag is global, so its value is put back for later tests. EXPECT_THROW catches whatever
  // the load throws and goes on, so the restoring line is reached even when the expectation fails.
  const bool saved = ShowShapeFileErrors;
  ShowShapeFileErrors = false;
  TQdsImage picture;
  EXPECT_THROW(picture.LoadFromFile(bad), EReadError);
  ShowShapeFileErrors = saved;
  DeleteFile(bad);
}

TEST(NativeHub, FileKindIsTheRegistryEntryClaimingTheName) {
  // The extension is matched whatever its case, and only the last one counts: "f.qdi.jpg" is no
  // native file. A longer, shorter or dotless name such as "e.qd" or "qdi" is not claimed either.
  struct {
    const char* Name;
    bool Native;
    TNativeFileKind Kind;
  } cases[] = {{"a.qdi", true, TNativeFileKind::Image},     {"b.QDS", true, TNativeFileKind::Selection},
               {"dir/c.Qdv", true, TNativeFileKind::Path},  {"d.png", false, {}},
               {"e.qd", false, {}},                          {"qdi", false, {}},
               {"f.qdi.jpg", false, {}}};
  for (const auto& c : cases) {
    TNativeFileKind kind = TNativeFileKind::Image;
    EXPECT_EQ(NativeFileKind(c.Name, kind), c.Native) << c.Name;
    if (c.Native) EXPECT_EQ(kind, c.Kind) << c.Name;
  }
}

TEST(NativeHub, SavesTheDocumentAndOpensItsPreviewOrThumbnail) {
  THubFixture hub;
  TMyImageLayered doc;
  TBitmap bg;
  NewBitmap24(bg, 60, 40, clRed);
  doc.NewFromBitmap(bg, nullptr, "fond");
  std::string name = TempFilePath("hub_native.qdi");
  // The flat picture is 2 x 2 and the document 60 x 40, so a width of 60 after reading back proves
  // that the layers were written and not the flat picture.
  TBitmap flat(2, 2);
  ASSERT_EQ(SaveImageOrLayers(name, flat, &doc, hub.Write, ""), 1);
  TMyImageLayered back;
  EXPECT_TRUE(back.LoadFromFile(name));
  EXPECT_EQ(back.Picture.Width(), 60);

  const std::string two = SavedDocument("hub_two.qdi");
  // A copy goes to the hub, so that `two` still names the file to delete at the end.
  std::string open = two;
  TBitmap target;
  TPictureFacts facts;
  ASSERT_EQ(ReadImageFile(open, target, facts, TReadRequest(), ""), 1);
  EXPECT_EQ(target.Width(), 60);
  // (7, 7) lies inside the green layer, which covers 5 to 14 both ways; red here would mean that
  // only the background was read.
  EXPECT_EQ(target.GetPixel(7, 7), clLime) << "the flattened preview";
  EXPECT_EQ(facts.SourceWidth, 60);

  TReadRequest quiet;
  quiet.Quiet = true;
  ASSERT_EQ(ReadImageFile(open, target, facts, quiet, ""), 1);
  // The thumbnail is wider than the 60-pixel document, so the width alone tells which of the two
  // pictures was returned. The facts still describe the document, not the thumbnail.
  EXPECT_EQ(target.Width(), 150) << "the stored thumbnail";
  EXPECT_EQ(facts.SourceHeight, 40);

  TReadRequest headerOnly;
  headerOnly.LoadFirstLayer = false;
  // The target is filled beforehand, so finding it empty shows that the call cleared it and not
  // merely that it was never set.
  target.Assign(bg);
  ASSERT_EQ(ReadImageFile(open, target, facts, headerOnly, ""), 1);
  EXPECT_TRUE(target.Empty());

  const std::string sel = SelectionFile("hub.qds", ssRect, 30, 10);
  std::string selName = sel;
  ASSERT_EQ(ReadImageFile(selName, target, facts, quiet, ""), 1);
  EXPECT_EQ(target.Width(), 200);
  EXPECT_EQ(facts.SourceWidth, 30);
  DeleteFile(name);
  DeleteFile(two);
  DeleteFile(sel);
}

// A path file written byte by byte: signature, 32 reserved bytes, the flags,
// the count, then per vertex the anchor (and with Bézier the two handles).
struct TStoredVertex {
  // The handles are written only for Bézier files, so straight paths can give just x and y and
  // leave the rest at zero.
  int x, y, inX = 0, inY = 0, outX = 0, outY = 0;
};

std::string PathFile(const std::string& name, bool bezier, bool closed, const std::vector<TStoredVertex>& vertices) {
  // With the two flags and the count, 60 bytes come before the first vertex: 16 + 32 + 3 * 4. A
  // straight vertex then takes 8 bytes and a Bézier one 32.
  std::vector<uint8_t> b(16 + 32, 0);
  // Exactly 16 characters are copied, without the terminating zero.
  std::memcpy(b.data(), "Quadrivelle Path", 16);
  // Low byte first whatever the machine: 300 becomes 2C 01 00 00. The cast to unsigned keeps the
  // shift well defined for negative coordinates.
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
  };
  i32(bezier ? 1 : 0);
  i32(closed ? 1 : 0);
  i32(int32_t(vertices.size()));
  for (const TStoredVertex& v : vertices) {
    i32(v.x);
    i32(v.y);
    if (bezier) {
      i32(v.inX), i32(v.inY), i32(1), i32(v.outX), i32(v.outY), i32(1);
    }
  }
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, b.data(), b.size());
  return path;
}

int BlackishPixels(const TBitmap& b) {
  // The path is drawn in black on white, so the low byte alone tells dark from light; 128 also
  // counts edge pixels that are more than half dark.
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += (b.GetPixel(x, y) & 0xFF) < 128;
  return n;
}

TEST(QdvImage, ThumbnailsShrinkButNeverEnlarge) {
  // The factor never exceeds 1: 100 x 60 already fits and stays, while 400 x 300 is halved to 200
  // x 150.
  struct Case {
    int w, h;
    bool thumbnail;
    int outW, outH;
  } cases[] = {{100, 60, true, 100, 60}, {400, 300, true, 200, 150}, {400, 300, false, 400, 300}};
  for (const Case& c : cases) {
    // An open diagonal from corner to corner: the bounds are the path's size.
    const std::string path = PathFile("diag.qdv", false, false, {{0, 0}, {c.w - 1, c.h - 1}});
    TQdvImage picture;
    picture.ThumbnailMode = c.thumbnail;
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.Width, c.w);
    EXPECT_EQ(picture.Height, c.h);
    EXPECT_EQ(picture.Bitmap.Width(), c.outW) << c.w << " x " << c.h;
    EXPECT_EQ(picture.Bitmap.Height(), c.outH) << c.w << " x " << c.h;
    // The line crosses the middle column; the other corners stay white.
    int darkest = 255;
    // The whole column is searched for its darkest pixel, since the row where the line crosses it
    // depends on scaling and rounding.
    for (int y = 0; y < c.outH; ++y) darkest = std::min(darkest, int(picture.Bitmap.GetPixel(c.outW / 2, y) & 0xFF));
    EXPECT_LT(darkest, 128);
    EXPECT_EQ(picture.Bitmap.GetPixel(c.outW - 1, 0), clWhite);
    EXPECT_EQ(picture.Bitmap.GetPixel(0, c.outH - 1), clWhite);
    DeleteFile(path);
  }
}

TEST(QdvImage, ClosedPolygonReturnsToItsFirstVertexAndBezierUsesHandles) {
  const std::vector<TStoredVertex> triangle = {{0, 0}, {40, 0}, {0, 30}};
  const std::string open = PathFile("open.qdv", false, false, triangle);
  const std::string closed = PathFile("closed.qdv", false, true, triangle);
  TQdvImage a, b;
  a.LoadFromFile(open);
  b.LoadFromFile(closed);
  // The third segment, (0, 30) back to (0, 0), runs down the left edge.
  EXPECT_EQ(a.Bitmap.GetPixel(0, 15), clWhite);
  EXPECT_LT(b.Bitmap.GetPixel(0, 15) & 0xFF, 128);
  // The closing edge is 30 pixels long and shares its ends with the other two sides, so a margin
  // of 20 leaves room for them and still demands a whole drawn edge.
  EXPECT_GT(BlackishPixels(b.Bitmap), BlackishPixels(a.Bitmap) + 20);

  // A curve bowed by its handles: the bounds include the handles, the curve
  // leaves the straight line between the anchors.
  const std::string curve = PathFile("curve.qdv", true, false, {{0, 0, 0, 0, 20, 40}, {60, 0, 40, 40, 60, 0}});
  // Halfway along, the curve is at x = (0 + 3 * 20 + 3 * 40 + 60) / 8 = 30 and y = (0 + 3 * 40 + 3
  // * 40 + 0) / 8 = 30, hence the dark pixel at (30, 30). The height is still 41, because the
  // handles at y = 40 count in the bounds.
  TQdvImage c;
  c.LoadFromFile(curve);
  EXPECT_TRUE(c.Bezier);
  EXPECT_EQ(c.Width, 61);
  EXPECT_EQ(c.Height, 41);
  EXPECT_EQ(c.Bitmap.GetPixel(30, 0), clWhite);
  EXPECT_LT(c.Bitmap.GetPixel(30, 30) & 0xFF, 128);
  for (const std::string& f : {open, closed, curve}) DeleteFile(f);
}

TEST(QdvImage, RefusedFilesRaiseAReadErrorWithoutText) {
  const std::string one = PathFile("one.qdv", false, false, {{5, 5}});
  const std::string thin = PathFile("thin.qdv", false, false, {{0, 0}, {0, 50}});
  std::vector<uint8_t> bytes = LoadFileBytes(PathFile("sig.qdv", false, false, {{0, 0}, {9, 9}}));
  bytes[0] = 'X';
  const std::string sig = TempFilePath("sig.qdv");
  SaveFileBytes(sig, bytes.data(), bytes.size());
  const std::string cut = TempFilePath("cut.qdv");
  SaveFileBytes(cut, bytes.data() + 0, 60);
  // The signature is made valid again, so the missing tail is the only damage: 76 bytes become 73,
  // and the last coordinate keeps one of its four bytes.
  bytes[0] = 'Q';
  SaveFileBytes(cut, bytes.data(), bytes.size() - 3);
  // In turn: a single vertex, a path one pixel wide asked for as a thumbnail, a wrong signature
  // and a cut last vertex.
  struct Case {
    std::string file;
    bool thumbnail;
  } cases[] = {{one, false}, {thin, true}, {sig, false}, {cut, false}};
  for (const Case& c : cases) {
    TQdvImage picture;
    picture.ThumbnailMode = c.thumbnail;
    try {
      picture.LoadFromFile(c.file);
      ADD_FAILURE() << c.file << " accepted";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "") << c.file;
    }
    // A refused load must leave no half-drawn picture behind.
    EXPECT_TRUE(picture.Bitmap.Empty()) << c.file;
  }
  // One pixel wide is refused only as a thumbnail.
  TQdvImage full;
  full.LoadFromFile(thin);
  EXPECT_EQ(full.Bitmap.Width(), 1);
  // Bounds include both end pixels: from 0 to 50 makes 51 rows.
  EXPECT_EQ(full.Bitmap.Height(), 51);
  for (const std::string& f : {one, thin, sig, cut}) DeleteFile(f);
}

TEST(NativeHub, OpensAPathFileAsItsPicture) {
  THubFixture hub;
  const std::string file = PathFile("hub.qdv", false, true, {{0, 0}, {399, 0}, {399, 299}});
  std::string name = file;
  TBitmap target;
  TPictureFacts facts;
  TReadRequest quiet;
  quiet.Quiet = true;
  ASSERT_EQ(ReadImageFile(name, target, facts, quiet, ""), 1);
  EXPECT_EQ(target.Width(), 200);
  EXPECT_EQ(facts.SourceWidth, 400);
  // The name is set again, so the second call starts from the same path whatever the first did to
  // it.
  name = file;
  ASSERT_EQ(OpenImageFile(name, target, ""), 1);
  EXPECT_EQ(target.Width(), 400);
  EXPECT_EQ(target.Height(), 300);
  DeleteFile(file);
}

}  // namespace
