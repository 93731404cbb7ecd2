#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document/InvalidData.h"
#include "document/ShapeManager.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

namespace {

using TPoints = std::vector<TPoint>;

struct TRecordingBox : TErrorMessageBox {
  std::vector<std::string> Messages;
  void ShowErrorMessage(const std::string& Text) override { Messages.push_back(Text); }
  void ShowWarning(TDocumentWarning) override {}
};

// Messages of one test, with the message switch back to its start value.
struct TMessages {
  TRecordingBox Box;
  TScopedErrorMessageBox Installed{&Box};
  bool SavedFlag = ShowShapeFileErrors;
  ~TMessages() { ShowShapeFileErrors = SavedFlag; }
  const std::vector<std::string>& operator()() const { return Box.Messages; }
};

const std::string Invalid = "Fichier de données invalide !";

std::string Bytes(TMemoryStream& s) { return std::string(s.Data().begin(), s.Data().end()); }

TMemoryStream StreamOf(const std::string& Text) { return TMemoryStream(std::vector<uint8_t>(Text.begin(), Text.end())); }

// A manager holding a known point list, to see that failed reads leave it alone.
void PutSentinel(TShapeManager& M) { M.LoadFromPointsData({{{1, 2}, {3, 4}}, {}, {0, 0, 3, 4}}); }

std::string BinaryFile(int32_t Count, const std::vector<int32_t>& Fields) {
  std::string s = "Quadrivelle Selection\r\nBinary\r\n";
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  };
  put(Count);
  for (int32_t v : Fields) put(v);
  return s;
}

class TTempDir {
 public:
  TTempDir() {
    char tmpl[] = "/tmp/qd-shapefile-XXXXXX";
    FPath = mkdtemp(tmpl);
  }
  ~TTempDir() { std::system(("rm -rf '" + FPath + "'").c_str()); }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

}  // namespace

TEST(ShapeFile, PredefinedShapeWritesFiveLinesAndLeavesThePointsOnReading) {
  TMessages messages;
  TShapeManager m;
  PutSentinel(m);
  TMemoryStream s;
  ASSERT_TRUE(m.SaveToStream(s, ssEllipse, TRect(10, 20, 110, 70)));
  EXPECT_EQ(Bytes(s), "Quadrivelle Selection\r\nVectorial\r\n-2\r\n100\r\n50\r\n");
  s.SetPosition(0);
  TShapeManager back;
  PutSentinel(back);
  TMyShape kind = ssRect;
  TRect r;
  ASSERT_TRUE(back.LoadFromStream(s, kind, r));
  EXPECT_EQ(kind, ssEllipse);
  EXPECT_EQ(r, TRect(0, 0, 100, 50));
  EXPECT_EQ(back.Points, (TPoints{{1, 2}, {3, 4}}));
  EXPECT_TRUE(messages().empty());
}

TEST(ShapeFile, EveryPredefinedKindRoundTrips) {
  for (int k = ssRect; k <= ssLosange; ++k) {
    TShapeManager m;
    TMemoryStream s;
    ASSERT_TRUE(m.SaveToStream(s, TMyShape(k), TRect(5, 5, 12, 9)));
    s.SetPosition(0);
    TMyShape kind = ssBitmap;
    TRect r;
    ASSERT_TRUE(m.LoadFromStream(s, kind, r)) << k;
    EXPECT_EQ(kind, TMyShape(k));
    EXPECT_EQ(r, TRect(0, 0, 7, 4));
  }
}

TEST(ShapeFile, HeaderlessPointListIsTheOlderLayout) {
  TMessages messages;
  TMemoryStream s = StreamOf("3\r\n5;5\r\n9;5\r\n5;8\r\n");
  TShapeManager m;
  TMyShape kind = ssRect;
  TRect r;
  ASSERT_TRUE(m.LoadFromStream(s, kind, r));
  EXPECT_EQ(kind, ssPolygon);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}, {4, 0}, {0, 3}}));
  EXPECT_TRUE(m.EdgeFlags.empty());
  EXPECT_EQ(m.Bounds, TRect(0, 0, 4, 3));
  EXPECT_EQ(r, TRect(0, 0, 5, 4));
}

TEST(ShapeFile, PolylineComesBackAsPolygon) {
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {4, 0}, {0, 3}}, {}, {0, 0, 4, 3}});
  TMemoryStream s;
  ASSERT_TRUE(m.SaveToStream(s, ssPolyline, TRect(0, 0, 1, 1)));
  EXPECT_EQ(Bytes(s), "Quadrivelle Selection\r\nVectorial\r\n3\r\n0;0\r\n4;0\r\n0;3\r\n");
  s.SetPosition(0);
  TShapeManager back;
  TMyShape kind = ssPolyline;
  TRect r;
  ASSERT_TRUE(back.LoadFromStream(s, kind, r));
  EXPECT_EQ(kind, ssPolygon);
  EXPECT_EQ(back.Points, m.Points);
}

TEST(ShapeFile, PixelOutlineRoundTripsWithItsEdgeFlags) {
  TBitmap mask(6, 5, pf24bit);
  mask.FillColor(clWhite);
  for (TPoint p : {TPoint(1, 1), TPoint(2, 1), TPoint(3, 1), TPoint(1, 2), TPoint(3, 2), TPoint(1, 3), TPoint(2, 3),
                   TPoint(4, 3)})
    mask.SetPixel(p.X, p.Y, clBlack);
  TShapeManager m;
  TRect traced;
  m.OutlineFromMask(&mask, 128, traced);
  TMemoryStream s;
  ASSERT_TRUE(m.SaveToStream(s, ssBitmap, traced));
  s.SetPosition(0);
  TShapeManager back;
  TMyShape kind = ssRect;
  TRect r;
  ASSERT_TRUE(back.LoadFromStream(s, kind, r));
  EXPECT_EQ(kind, ssBitmap);
  EXPECT_EQ(back.Points, m.Points);
  EXPECT_EQ(back.EdgeFlags, m.EdgeFlags);
  EXPECT_EQ(back.Bounds, m.Bounds);
  EXPECT_EQ(r, TRect(0, 0, traced.Width(), traced.Height()));
}

TEST(ShapeFile, BinaryRecordsCarryTheirBiases) {
  TShapeManager m;
  m.AddEdgePoint(2, 5, 9);
  m.Bounds = TRect(0, 0, 2, 5);
  TMemoryStream s;
  ASSERT_TRUE(m.SaveToStream(s, ssBitmap, TRect()));
  EXPECT_EQ(Bytes(s), BinaryFile(1, {35, 86, 82}));
  // Reading re-bases and keeps the low byte of the flags.
  TMemoryStream in = StreamOf(BinaryFile(2, {33 + 10, 77 + 15 + 256, 77 + 20, 33 + 12, 77 + 4, 77 + 20}));
  TShapeManager back;
  TMyShape kind = ssRect;
  TRect r;
  ASSERT_TRUE(back.LoadFromStream(in, kind, r));
  EXPECT_EQ(back.Points, (TPoints{{0, 0}, {2, 0}}));
  EXPECT_EQ(back.EdgeFlags, (TShapeByteArray{15, 4}));
  EXPECT_EQ(r, TRect(0, 0, 3, 1));
}

TEST(ShapeFile, LineEndsOfEveryKindRead) {
  for (const char* end : {"\r\n", "\n", "\n\r", "\r", "\r\r", "\n\n"}) {
    const std::string e = end;
    TMemoryStream s = StreamOf("Quadrivelle Selection" + e + "Vectorial" + e + "2" + e + "1;1" + e + "6;3" + e);
    TShapeManager m;
    TMyShape kind = ssRect;
    TRect r;
    ASSERT_TRUE(m.LoadFromStream(s, kind, r)) << testing::PrintToString(e);
    EXPECT_EQ(m.Points, (TPoints{{0, 0}, {5, 2}}));
  }
  // The last line may run to the end of the data.
  TMemoryStream s = StreamOf("-3\n40\n30");
  TShapeManager m;
  TMyShape kind = ssRect;
  TRect r;
  ASSERT_TRUE(m.LoadFromStream(s, kind, r));
  EXPECT_EQ(kind, ssRoundRect);
  EXPECT_EQ(r, TRect(0, 0, 40, 30));
}

TEST(ShapeFile, BadFilesFailWithTheMessageAndChangeNothing) {
  const std::string head = "Quadrivelle Selection\r\nVectorial\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"code out of range", head + "-11\r\n10\r\n10\r\n"},
      {"empty width", head + "-1\r\n\r\n10\r\n"},
      {"no height", head + "-1\r\n10\r\n"},
      {"width below 1", head + "-1\r\n0\r\n10\r\n"},
      {"height below 1", head + "-1\r\n10\r\n-4\r\n"},
      {"width past the cap", head + "-1\r\n2000000\r\n10\r\n"},
      {"not a number", head + "abc\r\n"},
      {"empty file", ""},
      {"zero points", head + "0\r\n"},
      {"semicolon first", head + "1\r\n;5\r\n"},
      {"no semicolon", head + "1\r\n55\r\n"},
      {"empty point line", head + "2\r\n1;1\r\n\r\n"},
      {"bad coordinate", head + "1\r\n1;x\r\n"},
      {"two semicolons", head + "1\r\n1;2;3\r\n"},
      {"coordinate past the cap", head + "2\r\n0;0\r\n1048577;0\r\n"},
      {"fewer lines than counted", head + "3\r\n1;1\r\n2;2\r\n"},
      {"binary count 0", BinaryFile(0, {})},
      {"binary count -1", BinaryFile(-1, {})},
      {"binary cut inside a record", BinaryFile(2, {40, 80, 80, 41, 80})},
      {"binary coordinate past the cap", BinaryFile(1, {INT32_MAX, 80, 80})},
      {"binary count missing", "Quadrivelle Selection\r\nBinary\r\n\x01\x00"},
  };
  for (const auto& [what, text] : cases) {
    TMessages messages;
    TShapeManager m;
    PutSentinel(m);
    TMemoryStream s = StreamOf(text);
    TMyShape kind = ssLine;
    TRect r(7, 7, 8, 8);
    EXPECT_FALSE(m.LoadFromStream(s, kind, r)) << what;
    EXPECT_EQ(messages(), std::vector<std::string>{Invalid}) << what;
    EXPECT_EQ(kind, ssLine) << what;
    EXPECT_EQ(r, TRect(7, 7, 8, 8)) << what;
    EXPECT_EQ(m.Points, (TPoints{{1, 2}, {3, 4}})) << what;
    EXPECT_EQ(m.Bounds, TRect(0, 0, 3, 4)) << what;
  }
}

TEST(ShapeFile, HostileCountsFailWithoutAllocatingForThem) {
  // Under the address sanitizer a reservation of billions of points would abort.
  for (const std::string& text :
       {BinaryFile(INT32_MAX, {40, 80, 80}), BinaryFile(0x7FFFFFF0, {}),
        std::string("Quadrivelle Selection\r\nVectorial\r\n2147483647\r\n1;1\r\n2;2\r\n"),
        std::string("999999999\r\n1;1\r\n")}) {
    TMessages messages;
    TShapeManager m;
    TMemoryStream s = StreamOf(text);
    TMyShape kind;
    TRect r;
    EXPECT_FALSE(m.LoadFromStream(s, kind, r));
    EXPECT_EQ(messages().size(), 1u);
  }
}

TEST(ShapeFile, MessagesCanBeSilenced) {
  TMessages messages;
  ShowShapeFileErrors = false;
  TShapeManager m;
  TMemoryStream s = StreamOf("junk");
  TMyShape kind;
  TRect r;
  EXPECT_FALSE(m.LoadFromStream(s, kind, r));
  EXPECT_TRUE(messages().empty());
}

namespace {
// A stream that refuses every write.
class TFullStream : public TMemoryStream {
 public:
  int64_t Write(const void*, int64_t) override { return 0; }
};
}  // namespace

TEST(ShapeFile, AFailedWriteIsReportedNotRaised) {
  TMessages messages;
  TShapeManager m;
  TFullStream s;
  EXPECT_FALSE(m.SaveToStream(s, ssRect, TRect(0, 0, 5, 5)));
  EXPECT_EQ(messages(), std::vector<std::string>{Invalid});
}

TEST(ShapeFile, LinesAreCutAt254CharactersOnWriting) {
  TMemoryStream s;
  WriteTextLine(s, std::string(300, '7'));
  EXPECT_EQ(Bytes(s), std::string(254, '7') + "\r\n");
  s.SetPosition(0);
  std::string line;
  EXPECT_TRUE(ReadTextLine(s, line));
  EXPECT_EQ(line, std::string(254, '7'));
  EXPECT_FALSE(ReadTextLine(s, line));
  EXPECT_EQ(line, "");
}

TEST(ShapeFile, FilesAreReplacedWholeAndMissingOnesRaise) {
  TMessages messages;
  TTempDir dir;
  const std::string name = dir / "Selection01.qds";
  SaveFileBytes(name, "old", 3);
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {4, 0}, {0, 3}}, {}, {0, 0, 4, 3}});
  ASSERT_TRUE(m.SaveToFile(name, ssPolygon, TRect()));
  const std::vector<uint8_t> bytes = LoadFileBytes(name);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Quadrivelle Selection\r\nVectorial\r\n3\r\n0;0\r\n4;0\r\n0;3\r\n");
  TShapeManager back;
  TMyShape kind;
  TRect r;
  ASSERT_TRUE(back.LoadFromFile(name, kind, r));
  EXPECT_EQ(back.Points, m.Points);
  EXPECT_THROW(back.LoadFromFile(dir / "missing.qds", kind, r), EStreamError);
  EXPECT_THROW(m.SaveToFile(dir / "no/such/folder.qds", ssRect, TRect()), EStreamError);
  EXPECT_TRUE(messages().empty());
}
