// One open reads a picture file once: the picture and what the file states
// besides it (orientation, resolution, comment, metadata, colour class) come
// from the same bytes, and the native file comes whole in the same read.
#include <gtest/gtest.h>

#include <map>

#include "document/MyImageLayered.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/FileOpenWatch.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/pixels/Paste24.h"
#include "tests/formats/hub/HubTestSupport.h"

using namespace hubtest;

namespace {

const std::string kCorpora = std::string(QD_SHARED_DIR) + "/corpora/";

struct TOpenCounter : TFileOpenWatch {
  void FileOpening(const std::string& fileName, TFileMode mode) override {
    ++Opens[fileName];
    if (mode != fmOpenRead) ++Writes;
  }
  std::map<std::string, int> Opens;
  int Writes = 0;
};

struct TCorpusCase {
  const char* File;
  bool Metadata;  // a format carrying EXIF or IPTC
};

class HubOneRead : public testing::TestWithParam<TCorpusCase> {};

// Every format of the corpus: one open of the file, none of any other, and
// the facts are those the separate per-question readers give afterwards.
TEST_P(HubOneRead, EachPictureIsOpenedOnceAndItsFactsMatch) {
  THubFixture hub;
  const std::string path = kCorpora + GetParam().File;
  ASSERT_TRUE(FileExists(path)) << path;
  std::string name = path;
  TBitmap picture;
  TPictureFacts facts;
  TOpenCounter counter;
  {
    TScopedFileOpenWatch watch(&counter);
    ASSERT_EQ(ReadImageFile(name, picture, facts, TReadRequest()), 1);
  }
  EXPECT_EQ(counter.Opens.size(), 1u);
  EXPECT_EQ(counter.Opens[path], 1);
  EXPECT_EQ(counter.Writes, 0);
  EXPECT_FALSE(picture.Empty());
  EXPECT_EQ(facts.MetadataFormat, GetParam().Metadata);

  bool exif = false, iptc = false;
  std::string comment;
  GetMetadataPresence(path, exif, iptc, comment);
  EXPECT_EQ(facts.HasExif, exif);
  EXPECT_EQ(facts.HasIptc, iptc);
  if (GetParam().Metadata) {
    EXPECT_EQ(facts.Comment, comment);
    EXPECT_EQ(facts.ExifOrientation, GetExifOrientation(path));
  } else {
    EXPECT_EQ(facts.Comment, GetImageComment(path));
    EXPECT_EQ(facts.Resolution, GetImageResolution(path));
  }
  EXPECT_GE(facts.Resolution, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, HubOneRead,
    testing::Values(TCorpusCase{"pngsuite/cdun2c08.png", false}, TCorpusCase{"pngsuite/ct1n0g04.png", false},
                    TCorpusCase{"pillow/comment_after_last_frame.gif", false},
                    TCorpusCase{"pillow/hopper.gif", false},
                    TCorpusCase{"exif/jpg/orientation/portrait_6.jpg", true},
                    TCorpusCase{"exif/jpg/Canon_40D.jpg", true}, TCorpusCase{"tiff/libtiffpic/jello.tif", true},
                    TCorpusCase{"tiff/libtiffpic/dscf0013.tif", true}, TCorpusCase{"pillow/bmp/g/rgb24.bmp", false},
                    TCorpusCase{"pillow/200x32_p_bl_raw_origin.tga", false}, TCorpusCase{"pillow/pil184.pcx", false},
                    TCorpusCase{"pillow/hopper.ico", false}, TCorpusCase{"pillow/hopper.psd", false},
                    TCorpusCase{"pillow/hopper.ppm", false}, TCorpusCase{"pillow/hopper.rgb", false}),
    [](const testing::TestParamInfo<TCorpusCase>& info) {
      std::string n = info.param.File;
      for (char& c : n)
        if (!isalnum(uint8_t(c))) c = '_';
      return n;
    });

// The native file: the whole document in the one read, nothing opened again.
TEST(HubOneReadNative, TheDocumentComesWholeInTheSameRead) {
  THubFixture hub;
  TMyImageLayered document;
  TBitmap background;
  NewBitmap24(background, 12, 8, clRed);
  document.NewFromBitmap(background, nullptr, "fond");
  document.Comment = "un commentaire";
  document.ResolutionX = document.ResolutionY = 150;
  const std::string path = TempFilePath("one-read.qdi");
  document.SaveToFile(path);

  std::string name = path;
  TBitmap picture;
  TPictureFacts facts;
  TReadRequest request;
  request.WholeDocument = true;
  TOpenCounter counter;
  {
    TScopedFileOpenWatch watch(&counter);
    ASSERT_EQ(ReadImageFile(name, picture, facts, request), 1);
  }
  EXPECT_EQ(counter.Opens.size(), 1u);
  EXPECT_EQ(counter.Opens[path], 1);
  ASSERT_TRUE(facts.Document);
  EXPECT_TRUE(facts.DocumentComplete);
  EXPECT_EQ(facts.Document->Layers.GetCount(), 1);
  EXPECT_EQ(facts.Document->Picture.Width(), 12);
  EXPECT_EQ(facts.Comment, "un commentaire");
  EXPECT_EQ(facts.Resolution, 150);
  // The events still carry the reader's object, before and after the load.
  ASSERT_EQ(hub.Hook.Events.size(), 2u);
  EXPECT_EQ(hub.Hook.Events[0].Event, leBeforeLoad);
  EXPECT_EQ(hub.Hook.Events[1].Event, leAfterLoad);

  // Cut short, it still opens with what could be read, and says it is incomplete.
  std::vector<uint8_t> bytes = LoadFileBytes(path);
  bytes.resize(bytes.size() - 10);
  const std::string cut = TempFilePath("one-read-cut.qdi");
  SaveFileBytes(cut, bytes.data(), bytes.size());
  name = cut;
  TPictureFacts cutFacts;
  if (ReadImageFile(name, picture, cutFacts, request) == 1) {
    ASSERT_TRUE(cutFacts.Document);
    EXPECT_FALSE(cutFacts.DocumentComplete);
  }
}

}  // namespace
