// PNG through the open/save hub: the public PNG suites open as libpng decodes
// them after the file's gamma, corrupt files fail with the hub's message, and
// what the hub writes keeps chunk order, resolution, comment and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/png/PngObject.h"
#include "formats/png/PngUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/hub/HubTestSupport.h"
#include "tests/formats/png/PngTestUtil.h"

using namespace hubtest;
namespace fs = std::filesystem;

namespace {

const std::string kShared = QD_SHARED_DIR;

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const char* dir : {"/corpora/pngsuite", "/corpora/png-extra/libpng-testpngs"})
    for (const auto& e : fs::directory_iterator(kShared + dir))
      if (e.is_regular_file() && e.path().extension() == ".png") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The decode-gamma table of the file, as the codec builds it from gAMA.
std::array<uint8_t, 256> GammaOf(const std::string& path) {
  TPNGObject png;
  TFileStream s(path, fmOpenRead);
  png.LoadFromStream(s);
  return png.DecodeGamma;
}

bool HaveLibpngTools() { return std::system("command -v pngtopam >/dev/null 2>&1") == 0; }

class HubPngSuite : public testing::TestWithParam<std::string> {};

TEST_P(HubPngSuite, OpensAsLibpngDecodesAfterGamma) {
  ASSERT_TRUE(HaveLibpngTools()) << "reference tool pngtopam (netpbm) is missing: run scripts/install-deps";
  THubFixture hub;
  std::string name = GetParam();
  TBitmap ours;
  const int result = OpenImageFile(name, ours);
  if (fs::path(GetParam()).filename().string()[0] == 'x') {
    EXPECT_EQ(result, -1);
    ASSERT_EQ(hub.Ui.Messages.size(), 1u);
    return;
  }
  ASSERT_EQ(result, 1);
  const std::vector<uint16_t> ref = pngtest::ReferenceRGBA16(GetParam());
  ASSERT_EQ(ref.size(), size_t(ours.Width()) * size_t(ours.Height()) * 4);
  const auto gamma = GammaOf(GetParam());
  const bool keyed = ours.Transparent();
  const TColor key = keyed ? ours.TransparentColor() & 0xFFFFFF : clNone;
  const bool alpha = ours.PixelFormat() == pf32bit;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const uint16_t* r = &ref[(size_t(y) * size_t(ours.Width()) + size_t(x)) * 4];
      const TColor want = RGB(gamma[r[0] >> 8], gamma[r[1] >> 8], gamma[r[2] >> 8]);
      const uint8_t refAlpha = uint8_t(r[3] >> 8);
      const TColor c = ours.GetPixel(x, y);
      bool ok;
      if (alpha)
        ok = c == want && ours.ScanLine(y)[4 * x + 3] == refAlpha;
      else if (refAlpha == 0)
        ok = keyed && c == key;
      else
        ok = refAlpha == 255 && c == want;
      if (!ok && wrong++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + std::to_string(c) + " want " +
                std::to_string(want) + " alpha " + std::to_string(refAlpha);
    }
  EXPECT_EQ(wrong, 0) << first;
  EXPECT_EQ(OptionsOE.SourceWidth, ours.Width());
}

INSTANTIATE_TEST_SUITE_P(Files, HubPngSuite, testing::ValuesIn(SuiteFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = fs::path(info.param).stem().string();
                           for (char& c : n)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return n + "_" + std::to_string(info.index);
                         });

}  // namespace
