// Hostile files through the hub's open road (what File > Open does): each is
// refused with the failure event and the usual message, and no reader hands
// the caller an empty picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/hub/HubTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> HostileFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(std::string(QD_SHARED_DIR) + "/corpora/hostile"))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class HubHostile : public testing::TestWithParam<std::string> {};

TEST_P(HubHostile, RefusedWithTheUsualFailure) {
  hubtest::THubFixture hub;
  std::string name = GetParam();
  TBitmap target(3, 2, pf24bit);
  EXPECT_EQ(OpenImageFile(name, target, ""), -1);
  ASSERT_EQ(hub.Ui.Messages.size(), 1u);
  EXPECT_EQ(hub.Ui.Messages[0], "Impossible d'ouvrir l'image dans le fichier \"" + name + "\" !");
  EXPECT_EQ(hub.Hook.Kinds().back(), int(leFailure));
}

INSTANTIATE_TEST_SUITE_P(Corpus, HubHostile, testing::ValuesIn(HostileFiles()), hubtest::CorpusTestName);

// Readers that end without a picture and without an error of their own: a PCX
// file whose header is not one, a GIF without a frame. Before the after-load
// event nothing stops them; the hub refuses what they deliver.
TEST(HubEmptyPicture, ReadersThatDeliverNothingFail) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
  };
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  std::vector<uint8_t> pcx(200, 0x55);
  const TCase cases[] = {{"empty.pcx", pcx}, {"noframe.gif", gif}};
  for (const TCase& c : cases) {
    hubtest::THubFixture hub;
    std::string name = TempFilePath(c.Name);
    SaveFileBytes(name, c.File.data(), c.File.size());
    TBitmap target(3, 2, pf24bit);
    EXPECT_EQ(OpenImageFile(name, target, ""), -1) << c.Name;
    EXPECT_EQ(hub.Ui.Messages.size(), 1u) << c.Name;
    DeleteFile(name);
  }
}

}  // namespace
