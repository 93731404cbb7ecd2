// GIF through the open/save hub: every GIF of the public corpora opens as its
// first frame on the logical screen, as ImageMagick composes it; what the hub
// writes is checked with ImageMagick's identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "tests/formats/bmp/MagickDecode.h"
#include "tests/formats/hub/HubTestSupport.h"

using namespace hubtest;
namespace fs = std::filesystem;

namespace {

const std::string kShared = QD_SHARED_DIR;

std::vector<std::string> CorpusGifs() {
  std::vector<std::string> files;
  for (const char* dir : {"/corpora/gif", "/corpora/pillow", "/corpora/image-rs"})
    for (const auto& e : fs::recursive_directory_iterator(kShared + dir))
      if (e.is_regular_file() && e.path().extension() == ".gif") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// ImageMagick's first frame drawn on its page: the logical screen, transparent
// where the frame is or where it does not reach. Width 0 when it refuses.
bmptest::TRgbaPicture MagickFirstFrame(const std::string& path) {
  bmptest::TRgbaPicture p;
  const std::string source = "'" + path + "[0]' -coalesce";
  const std::string size = bmptest::RunText("convert " + source + " -format '%w %h' info: 2>/dev/null");
  if (std::sscanf(size.c_str(), "%d %d", &p.Width, &p.Height) != 2) return {};
  const std::string data = bmptest::RunText("convert " + source + " -depth 8 RGBA:- 2>/dev/null");
  if (data.size() != size_t(p.Width) * size_t(p.Height) * 4) return {};
  p.Rgba.assign(data.begin(), data.end());
  return p;
}

bool MagickRefuses(const std::string& path) {
  return std::system(("convert '" + path + "' null: >/dev/null 2>&1").c_str()) != 0;
}

class HubGifCorpus : public testing::TestWithParam<std::string> {};

TEST_P(HubGifCorpus, FirstFrameAsImageMagickComposesIt) {
  ASSERT_TRUE(bmptest::HaveMagick());
  THubFixture hub;
  std::string name = GetParam();
  TBitmap ours;
  const int result = OpenImageFile(name, ours);
  const bmptest::TRgbaPicture ref = MagickFirstFrame(GetParam());
  if (ref.Width == 0 || MagickRefuses(GetParam())) {
    // Refused, or read as far as its data goes: never more.
    EXPECT_TRUE(result == 1 || result == -1);
    return;
  }
  ASSERT_EQ(result, 1);
  int frames = 0;
  std::sscanf(bmptest::RunText("identify -format '%n\\n' '" + GetParam() + "' 2>/dev/null").c_str(), "%d", &frames);
  EXPECT_EQ(OptionsOE.LastGifAnimated, frames > 1) << frames << " frames";
  ASSERT_EQ(ours.Width(), ref.Width);
  ASSERT_EQ(ours.Height(), ref.Height);
  const TColor key = ours.Transparent() ? ours.TransparentColor() & 0xFFFFFF : clNone;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      const uint8_t* r = ref.Rgba.data() + (size_t(y) * size_t(ref.Width) + size_t(x)) * 4;
      const TColor c = ours.GetPixel(x, y);
      const bool transparent = r[3] < 128;
      const bool ok = transparent ? c == key : (c == RGB(r[0], r[1], r[2]) && c != key);
      if (!ok && wrong++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + std::to_string(c) + " key " +
                std::to_string(key) + " ref " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                std::to_string(r[2]) + "," + std::to_string(r[3]);
    }
  EXPECT_EQ(wrong, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Files, HubGifCorpus, testing::ValuesIn(CorpusGifs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = fs::path(info.param).stem().string();
                           for (char& c : n)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return n + "_" + std::to_string(info.index);
                         });

}  // namespace
