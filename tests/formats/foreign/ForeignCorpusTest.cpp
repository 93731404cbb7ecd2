// Every Photoshop, Paintshop Pro, PCX, SGI, portable map and Photo-CD file of
// the public suites against a reference decoder (ImageMagick; GIMP for
// Paintshop Pro, which ImageMagick does not read); the same files cut short
// refused with the program's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include <unistd.h>

#include "ForeignTestUtil.h"
#include "formats/foreign/PCDGraphic.h"
#include "formats/foreign/PCXGraphic.h"
#include "formats/foreign/PPMGraphic.h"
#include "formats/foreign/PSDGraphic.h"
#include "formats/foreign/PSPGraphic.h"
#include "formats/foreign/SGIGraphic.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace foreigntest;
namespace fs = std::filesystem;

namespace {

const std::string kCorpora = std::string(QD_SHARED_DIR) + "/corpora";

using TFactory = std::function<std::unique_ptr<TGraphicExGraphic>()>;

template <class T>
TFactory Make() {
  return [] { return std::make_unique<T>(); };
}

// The reader of each extension the suites use.
const std::map<std::string, TFactory>& Readers() {
  static const std::map<std::string, TFactory> readers = {
      {".psd", Make<TPSDGraphic>()},
      {".pspimage", Make<TPSPGraphic>()},
      {".pcx", Make<TPCXGraphic>()},
      {".sgi", Make<TSGIGraphic>()},
      {".bw", Make<TSGIGraphic>()},
      {".rgb", Make<TSGIGraphic>()},
      {".pbm", Make<TPPMGraphic>()},
      {".pgm", Make<TPPMGraphic>()},
      {".ppm", Make<TPPMGraphic>()},
      {".pnm", Make<TPPMGraphic>()},
      {".pcd", Make<TPCDGraphic>()},
  };
  return readers;
}

std::string Ext(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return e;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const char* dir : {"pillow", "image-rs", "psp"}) {
    if (!fs::exists(kCorpora + "/" + dir)) continue;
    for (auto& e : fs::recursive_directory_iterator(kCorpora + "/" + dir))
      if (e.is_regular_file() && Readers().count(Ext(e.path()))) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = fs::path(info.param).filename().string();
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n;
}

struct TLoaded {
  std::unique_ptr<TGraphicExGraphic> Reader;
  bool Ok = false;
  std::string Error;
};

TLoaded LoadWith(const std::string& path, const Bytes* bytes = nullptr) {
  TLoaded r;
  r.Reader = Readers().at(Ext(path))();
  try {
    if (bytes) {
      TBytesReadStream s(bytes->data(), bytes->size());
      r.Reader->LoadFromStream(s);
    } else {
      r.Reader->LoadFromFile(path);
    }
    r.Ok = true;
  } catch (const Exception& e) {
    r.Error = e.what();
  }
  return r;
}

// GIMP's rendering of one Paintshop Pro file, made when a test first needs it.
// Test shards run side by side, so each process writes into a folder of its own.
std::string GimpRendering(const std::string& path) {
  static std::map<std::string, std::string> renderings;
  const auto it = renderings.find(path);
  if (it != renderings.end()) return it->second;
  const std::string dir = testing::TempDir() + "gimp_psp_" + std::to_string(getpid());
  const std::string index = std::to_string(renderings.size());
  fs::create_directories(dir + "/" + index);
  std::string& out = renderings[path];
  if (GimpFirstLayers({path}, dir + "/" + index)) out = dir + "/" + index + "/0.png";
  return out;
}

// How closely a format's decode must agree with the reference, per sample.
int Tolerance(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  if (name.find("16") != std::string::npos) return 1;  // 16-bit samples are rounded differently
  if (Ext(path) == ".pcd") return 3;  // chroma is upsampled a little differently
  return 0;
}

class ForeignCorpus : public testing::TestWithParam<std::string> {};

TEST_P(ForeignCorpus, DecodesLikeTheReference) {
  const std::string path = GetParam();
  const std::string ext = Ext(path);
  const bool psp = ext == ".pspimage";
  bool refOk = false;
  int refW = -1, refH = -1;
  Bytes ref;
  if (psp) {
    const std::string rendering = GimpRendering(path);
    ASSERT_TRUE(!rendering.empty() && fs::exists(rendering)) << "GIMP did not render " << path;
    ref = ReferenceRGBA(rendering, refOk, &refW, &refH);
  } else {
    // The first picture of a Photoshop file is its merged image; a Photo-CD
    // file's default one is the base image.
    ref = ReferenceRGBA(ext == ".pcd" ? path : path + "[0]", refOk, &refW, &refH);
    // Photo-CD colours go through the program's own PhotoYCC conversion:
    // the reference's upsampled luma and chroma planes are converted the same way.
    if (ext == ".pcd" && refOk) {
      const Bytes ycc = ReferenceRGBA(path, refOk, nullptr, nullptr, "-set colorspace sRGB");
      TColorManager cm;
      cm.SetSourceScheme(schPhotoYCC);
      cm.SetTargetScheme(schRGB);
      const float luma[] = {0.2125f, 0.7154f, 0.0721f};
      cm.SetLumaCoefficients(luma, 2, 2);
      for (size_t i = 0; refOk && i + 4 <= ycc.size(); i += 4) {
        const uint8_t* px[] = {&ycc[i]};
        uint8_t rgb[3];
        cm.ConvertPixelRow(px, rgb, 1);
        std::copy(rgb, rgb + 3, ref.begin() + long(i));
      }
    }
  }
  if (!qdtest::HaveReferenceTool("convert")) return;  // ReferenceRGBA failed the test
  TLoaded ours = LoadWith(path);
  // A file of another format under this extension may be refused.
  if (!ours.Ok && !ours.Reader->CanLoadFile(path)) return;
  if (!refOk) {
    EXPECT_FALSE(ours.Ok) << "the reference refuses this file";
    return;
  }
  ASSERT_TRUE(ours.Ok) << "refused: " << ours.Error;
  const TBitmap& bmp = ours.Reader->Bitmap();
  ASSERT_EQ(bmp.Width(), refW);
  ASSERT_EQ(bmp.Height(), refH);
  const Bytes rgba = PictureRGBA(bmp);
  ASSERT_EQ(rgba.size(), ref.size());
  // Alpha counts where the picture keeps one from the file; a Paintshop Pro
  // layer is compared where GIMP shows it.
  const bool alpha = bmp.PixelFormat() == pf32bit && !psp;
  const int tolerance = Tolerance(path);
  // ImageMagick shows a set bit of a one-bit PCX file as black; its header
  // palette, and this reader, show it white.
  if (ext == ".pcx" && bmp.PixelFormat() == pf1bit)
    for (size_t i = 0; i < ref.size(); ++i)
      if (i % 4 != 3) ref[i] = uint8_t(255 - ref[i]);
  int mismatches = 0;
  for (size_t i = 0; i < rgba.size() && mismatches < 5; ++i) {
    const size_t c = i % 4;
    if (c == 3 && !alpha) continue;
    if (psp && ref[i - c + 3] == 0) continue;
    if (std::abs(int(rgba[i]) - int(ref[i])) > tolerance) {
      ADD_FAILURE() << "pixel " << i / 4 << " (" << (i / 4) % size_t(refW) << ", " << (i / 4) / size_t(refW)
                    << ") channel " << c << " is " << int(rgba[i]) << ", reference " << int(ref[i]);
      ++mismatches;
    }
  }
}

TEST_P(ForeignCorpus, CutShortIsRefused) {
  const std::string path = GetParam();
  const Bytes file = LoadFileBytes(path);
  if (!LoadWith(path).Ok) return;
  for (size_t keep : {size_t(0), size_t(10), file.size() / 3, file.size() / 2, file.size() - 1}) {
    // Short PCX data zero-fills; a PCX header cut short is refused.
    if (Ext(path) == ".pcx" && keep >= 128) continue;
    // Photo-CD files go on after the base image.
    if (Ext(path) == ".pcd" && keep >= 96 * 2048 + 768 * 512 * 3 / 2) continue;
    // Text maps end with a line break, which is not data.
    if (std::all_of(file.begin() + std::min(keep, file.size()), file.end(), [](uint8_t c) { return isspace(c); }))
      continue;
    const Bytes cut(file.begin(), file.begin() + std::min(keep, file.size()));
    const TLoaded r = LoadWith(path, &cut);
    EXPECT_FALSE(r.Ok) << "kept " << keep << " of " << file.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignCorpus, testing::ValuesIn(CorpusFiles()), TestName);

TEST(ForeignCorpusFiles, SuitesArePresent) {
  std::map<std::string, int> counts;
  for (const std::string& f : CorpusFiles()) ++counts[Ext(f)];
  EXPECT_GE(counts[".psd"], 5);
  EXPECT_GE(counts[".pspimage"], 7);
  EXPECT_GE(counts[".pcx"], 4);
  EXPECT_GE(counts[".sgi"] + counts[".bw"] + counts[".rgb"], 7);
  EXPECT_GE(counts[".pbm"] + counts[".pgm"] + counts[".ppm"] + counts[".pnm"], 15);
}

}  // namespace
