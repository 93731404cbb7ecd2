/*
 * Checks how a path is written to and read from a stream or file, and how it is fitted into a
 * target rectangle. PathFile builds the expected bytes by hand, so writing is compared byte for
 * byte and reading can be given data that WritePath would not produce. A successful read replaces
 * the path; a damaged one returns false, shows a message if ShowPathFileErrors is on and leaves
 * the path alone. TMessages captures those messages and restores the switch.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "platform/Exceptions.h"

namespace {

// Stands in for the message box and keeps each error text in order. Warnings are dropped because
// no test here looks at them.
struct TRecordingBox : TErrorMessageBox {
  std::vector<std::string> Messages;
  void ShowErrorMessage(const std::string& Text) override { Messages.push_back(Text); }
  void ShowWarning(TDocumentWarning) override {}
};

// Messages of one test, with the message switch back to its start value.
struct TMessages {
  TRecordingBox Box;
  // Declared after Box, whose address it takes, so it is destroyed before Box is.
  TScopedErrorMessageBox Installed{&Box};
  bool SavedFlag = ShowPathFileErrors;
  ~TMessages() { ShowPathFileErrors = SavedFlag; }
  const std::vector<std::string>& operator()() const { return Box.Messages; }
};

// Compared as bytes with the text the reader shows, so the accented letter needs the same encoding
// in both places.
const std::string Invalid = "Fichier de données invalide !";

TPathVertexData Vx(int X, int Y) {
  TPathVertexData V;
  V.Point = TPoint(X, Y);
  return V;
}

// The handle positions are stored even when a flag is false, which lets a test give an inactive
// handle a position that must be ignored.
TPathVertexData Vx(int X, int Y, TPoint In, bool InActive, TPoint Out, bool OutActive) {
  TPathVertexData V = Vx(X, Y);
  V.HandleIn = In;
  V.HandleInActive = InActive;
  V.HandleOut = Out;
  V.HandleOutActive = OutActive;
  return V;
}

std::vector<TPoint> Points(const TPathControl& P) {
  std::vector<TPoint> R;
  for (const TPathVertexData& V : P.Vertices) R.push_back(V.Point);
  return R;
}

// The header followed by the given Int32 fields.
std::string PathFile(int32_t Bezier, int32_t Closed, int32_t Count, const std::vector<int32_t>& Fields,
                     const std::string& Reserved = std::string(32, '\0')) {
  // The signature is 16 bytes long and the reserved block 32. With the three Int32 fields after
  // them the header has 60 bytes.
  std::string s = "Quadrivelle Path" + Reserved;
  auto put = [&](int32_t v) {
    // Lowest byte first. The conversion to unsigned makes the shift well defined for negative
    // values too.
    for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  };
  put(Bezier);
  put(Closed);
  put(Count);
  for (int32_t v : Fields) put(v);
  return s;
}

TMemoryStream StreamOf(const std::string& Bytes) { return TMemoryStream(std::vector<uint8_t>(Bytes.begin(), Bytes.end())); }

std::string Bytes(TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

struct TPathFixture {
  // No host and no picture are set up: reading, writing and fitting are tested on the bare editor.
  TMyImageLayered Doc;
  TPathControl Path{Doc};
  std::vector<int> Kinds;
  TPathFixture() {
    Path.OnChange = [this](TPathControl&, int Kind) { Kinds.push_back(Kind); };
  }
};

class TTempDir {
 public:
  TTempDir() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char tmpl[] = "/tmp/qd-pathfile-XXXXXX";
    FPath = mkdtemp(tmpl);
  }
  ~TTempDir() { std::system(("rm -rf '" + FPath + "'").c_str()); }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

}  // namespace

TEST(PathFile, AStraightOpenPathIsWrittenRelativeToItsBounds) {
  TPathFixture F;
  F.Path.Vertices = {Vx(10, 10), Vx(50, 10), Vx(30, 40)};
  TMemoryStream Out;
  ASSERT_TRUE(F.Path.WritePath(Out));
  // The bounds start at (10, 10), which is subtracted from each point: (50, 10) is stored as (40,
  // 0) and (30, 40) as (20, 30).
  EXPECT_EQ(Bytes(Out), PathFile(0, 0, 3, {0, 0, 40, 0, 20, 30}));
  // 60 bytes of header and three vertices of two Int32 fields each, 60 + 24 = 84.
  EXPECT_EQ(Out.Data().size(), 84u);
}

TEST(PathFile, AnInactiveHandleIsStoredAtItsOneThirdPointAndReadBackInactive) {
  TPathFixture F;
  F.Path.BezierMode = true;
  F.Path.LoopClosed = true;
  // Vertex 0's HandleOut is inactive: one third toward (40, 10) is (20, 10).
  F.Path.Vertices = {Vx(10, 10, {5, 20}, true, {0, 0}, false), Vx(40, 10, {30, 0}, true, {45, 15}, true),
                     Vx(25, 40)};
  TMemoryStream Out;
  ASSERT_TRUE(F.Path.WritePath(Out));
  // Bounds with handles start at (5, 0); vertex 2's handles are its one-third points.
  EXPECT_EQ(Bytes(Out), PathFile(1, 1, 3,
                                 {5, 10, 0, 20, 1, 15, 10, 0,      //
                                  35, 10, 25, 0, 1, 40, 15, 1,     //
                                  20, 40, 25, 30, 0, 15, 30, 0}));

  TPathFixture G;
  // Writing left the position at the end of the stream.
  Out.SetPosition(0);
  // The target is far larger than the path, so nothing is scaled and rounding cannot disturb the
  // comparison.
  ASSERT_TRUE(G.Path.ReadPath(Out, TRect(5, 0, 5 + 1000, 1000)));
  ASSERT_EQ(G.Path.GetVertexCount(), 3);
  EXPECT_FALSE(G.Path.Vertices[0].HandleOutActive);
  EXPECT_FALSE(G.Path.Vertices[2].HandleInActive);
  // Centred in the target: moved by the same amount as every point.
  const TPoint D(G.Path.Vertices[0].Point.X - 10, G.Path.Vertices[0].Point.Y - 10);
  for (int i = 0; i < 3; ++i) {
    // The effective positions are compared because an inactive handle is worked out from its
    // neighbours; the stored fields need not match.
    EXPECT_EQ(G.Path.EffectiveHandleIn(i), TPoint(F.Path.EffectiveHandleIn(i).X + D.X, F.Path.EffectiveHandleIn(i).Y + D.Y));
    EXPECT_EQ(G.Path.EffectiveHandleOut(i), TPoint(F.Path.EffectiveHandleOut(i).X + D.X, F.Path.EffectiveHandleOut(i).Y + D.Y));
  }
  EXPECT_TRUE(G.Path.BezierMode);
  EXPECT_TRUE(G.Path.LoopClosed);
}

TEST(PathFile, ReadingFitsAndCentresThePathInTheTarget) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Fields;
    TRect Target;
    std::vector<TPoint> Expected;
  };
  // Sizes count pixels, so points from 0 to 40 are 41 wide. In a width of 101 that leaves (101 -
  // 41) / 2 = 30 on the left, and in a height of 61 (61 - 31) / 2 = 15 above. The larger path
  // shrinks by 100 / 200; its height then spans 50 of the 100 available, which puts it 25 down.
  const TCase Cases[] = {
      // 41 x 31 in 101 x 61: kept, centred.
      {"smaller", {0, 0, 40, 0, 20, 30}, TRect(0, 0, 101, 61), {{30, 15}, {70, 15}, {50, 45}}},
      {"smaller, offset target", {0, 0, 40, 0, 20, 30}, TRect(10, 20, 111, 81), {{40, 35}, {80, 35}, {60, 65}}},
      // 201 x 101 in 101 x 101: halved, then centred vertically.
      {"larger", {0, 0, 200, 0, 100, 100}, TRect(0, 0, 101, 101), {{0, 25}, {100, 25}, {50, 75}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPathFixture F;
    TMemoryStream In = StreamOf(PathFile(0, 0, 3, C.Fields));
    ASSERT_TRUE(F.Path.ReadPath(In, C.Target));
    EXPECT_EQ(Points(F.Path), C.Expected);
    EXPECT_FALSE(F.Path.Modified);
    // One notification for the whole path, not one for each vertex.
    EXPECT_EQ(F.Kinds, std::vector<int>{3});
  }
}

TEST(PathFile, HeaderFlagsAndReservedBytes) {
  TPathFixture F;
  // Reserved bytes are ignored; flags above 0 are on, others off.
  TMemoryStream In = StreamOf(PathFile(7, -1, 2, {0, 0, 0, 0, 0, 1, 1, 0, 4, 4, 3, 3, 0, 4, 4, 0}, std::string(32, 'x')));
  ASSERT_TRUE(F.Path.ReadPath(In, TRect(0, 0, 5, 5)));
  EXPECT_TRUE(F.Path.BezierMode);
  EXPECT_FALSE(F.Path.LoopClosed);
  // The largest coordinate a file may hold reads (and shrinks to fit).
  TMemoryStream Far = StreamOf(PathFile(0, 0, 2, {0, 0, MaxPathCoordinate, 0}));
  ASSERT_TRUE(F.Path.ReadPath(Far, TRect(0, 0, 101, 11)));
  // The long path shrinks to the 100 pixels between the first and last column. It has no height,
  // so it is centred at (11 - 1) / 2 = 5.
  EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{0, 5}, {100, 5}}));
  // A count of 0 or less reads an empty path.
  for (int32_t N : {0, -5}) {
    TMemoryStream Empty = StreamOf(PathFile(0, 1, N, {}));
    ASSERT_TRUE(F.Path.ReadPath(Empty, TRect(0, 0, 5, 5)));
    EXPECT_EQ(F.Path.GetVertexCount(), 0);
    // The flags are still taken from the header when there are no vertices, and the earlier path
    // is replaced.
    EXPECT_TRUE(F.Path.LoopClosed);
  }
}

TEST(PathFile, ADamagedFileFailsAndKeepsThePreviousPath) {
  // A valid file of four plain points, from which the cases for the signature and the short header
  // are cut.
  const std::string Good = PathFile(0, 0, 4, {0, 0, 1, 1, 2, 2, 3, 3});
  struct TCase {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"count 5 with 4 records", PathFile(0, 0, 5, {0, 0, 1, 1, 2, 2, 3, 3})},
      {"Bezier records cut short", PathFile(1, 0, 1, {0, 0, 1, 1, 1, 2, 2})},
      {"count far beyond the bytes", PathFile(1, 0, INT32_MAX, {0, 0})},
      {"wrong signature", "Quadrivelle Pat!" + Good.substr(16)},
      {"shorter than the header", Good.substr(0, 59)},
      {"empty", ""},
      {"coordinate out of range", PathFile(0, 0, 2, {0, 0, INT32_MAX, 5})},
      {"negative coordinate out of range", PathFile(0, 0, 2, {INT32_MIN, 0, 3, 5})},
      {"just past the largest coordinate", PathFile(0, 0, 2, {0, 0, MaxPathCoordinate + 1, 5})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Created anew for each case. Its destructor turns the switch back on after the second half of
    // the loop body has turned it off.
    TMessages Msgs;
    TPathFixture F;
    F.Path.BezierMode = true;
    F.Path.Vertices = {Vx(1, 2), Vx(30, 40)};
    // Path, mode and Modified all start from values the files would change, so a read that stored
    // anything before failing would be noticed.
    F.Path.Modified = true;
    TMemoryStream In = StreamOf(C.Bytes);
    EXPECT_FALSE(F.Path.ReadPath(In, TRect(0, 0, 100, 100)));
    EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{1, 2}, {30, 40}}));
    EXPECT_TRUE(F.Path.BezierMode);
    EXPECT_TRUE(F.Path.Modified);
    EXPECT_EQ(Msgs(), std::vector<std::string>{Invalid});

    ShowPathFileErrors = false;
    // A fresh stream, since the first attempt may have moved the position in the other one.
    TMemoryStream Again = StreamOf(C.Bytes);
    EXPECT_FALSE(F.Path.ReadPath(Again, TRect(0, 0, 100, 100)));
    // Still only the first message: the switch silences the text, but the read fails all the same.
    EXPECT_EQ(Msgs().size(), 1u);
  }
}

TEST(PathFile, SavingAndLoadingFiles) {
  TTempDir Dir;
  TPathFixture F;
  F.Path.Vertices = {Vx(10, 10), Vx(50, 10), Vx(30, 40)};
  F.Path.Modified = true;
  ASSERT_TRUE(F.Path.SaveToFile(Dir / "a.qdv"));
  EXPECT_FALSE(F.Path.Modified);

  TPathFixture G;
  // The target has exactly the size of the path, 41 x 31, so the path comes back unscaled at the
  // target's corner.
  ASSERT_TRUE(G.Path.LoadFromFile(Dir / "a.qdv", TRect(0, 0, 41, 31)));
  EXPECT_EQ(Points(G.Path), (std::vector<TPoint>{{0, 0}, {40, 0}, {20, 30}}));

  // Failures to create or open reach the caller and change nothing.
  F.Path.Modified = true;
  // Unlike damaged contents, which give false and a message, a file that cannot be created or
  // opened raises an exception. Modified stays set because nothing was saved.
  EXPECT_THROW(F.Path.SaveToFile(Dir / "missing/b.qdv"), Exception);
  EXPECT_TRUE(F.Path.Modified);
  EXPECT_THROW(G.Path.LoadFromFile(Dir / "missing.qdv", TRect(0, 0, 41, 31)), Exception);
  EXPECT_EQ(G.Path.GetVertexCount(), 3);
}

TEST(PathFile, FittingAPathOnePixelHighUsesTheWidthAlone) {
  TPathFixture F;
  F.Path.Vertices = {Vx(0, 0), Vx(200, 0)};
  // The path is 201 pixels wide and 1 high. Its height spans 0, which gives no usable ratio, so
  // the factor 100 / 200 comes from the width, and y is centred at 50 / 2 = 25.
  F.Path.FitIntoRect(TRect(0, 0, 101, 51), true);
  EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{0, 25}, {100, 25}}));
  // A single point: nothing to scale, only centred.
  TPathFixture G;
  // Two vertices at one place span 0 both ways, so no factor can be formed from either side; the
  // point goes to the middle, (11 - 1) / 2 = 5.
  G.Path.Vertices = {Vx(0, 0), Vx(0, 0)};
  G.Path.FitIntoRect(TRect(0, 0, 11, 11), false);
  EXPECT_EQ(Points(G.Path), (std::vector<TPoint>{{5, 5}, {5, 5}}));
}
