// Every Targa file of the public suites against the reference decoder and the
// suites' own renderings; every Targa file we write read back by the
// reference decoder; the suites' hostile files refused without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "ForeignTestUtil.h"
#include "formats/foreign/TargaGraphic.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace foreigntest;
namespace fs = std::filesystem;

namespace {

const std::string kCorpora = std::string(QD_SHARED_DIR) + "/corpora";

// Gathers the paths that parameterise the corpus test. A missing directory is passed over instead
// of making the iterator throw, because this runs before the tests start, where no assertion can
// report it; SuitesArePresent catches the shortfall later.
std::vector<std::string> TargaFiles() {
  std::vector<std::string> files;
  for (const char* dir : {"image-rs/images/tga", "image-rs/regression/tga", "pillow"}) {
    if (!fs::exists(kCorpora + "/" + dir)) continue;
    for (auto& e : fs::recursive_directory_iterator(kCorpora + "/" + dir))
      if (e.is_regular_file() && e.path().extension() == ".tga") files.push_back(e.path().string());
  }
  // Directory iteration has no fixed order, and TestName puts the index into the name, so without
  // sorting the same file could get another test name on another machine.
  std::sort(files.begin(), files.end());
  return files;
}

// Googletest accepts only letters, digits and underscores in a parameter name, and names must be
// unique. Two files can become alike once their punctuation is replaced; the index at the end
// keeps them apart.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = fs::path(info.param).parent_path().filename().string() + "_" + fs::path(info.param).stem().string();
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n + "_" + std::to_string(info.index);
}

// 8-bit components of a 5-bit source compare at 5 bits.
uint8_t To5(uint8_t v) { return uint8_t(std::lround(v * 31.0 / 255.0)); }

enum TCompare { cmpRGB, cmpRGBA, cmpRGB5 };

// Both buffers hold four bytes per pixel, red, green, blue, alpha. The size assertion ends just
// this helper, not the calling test, and reporting stops after five differing bytes so that a
// wholly wrong picture does not flood the log.
void ExpectSamePixels(const Bytes& ours, const Bytes& ref, TCompare how, const std::string& what) {
  ASSERT_EQ(ours.size(), ref.size()) << what;
  int mismatches = 0;
  for (size_t i = 0; i < ours.size() && mismatches < 5; ++i) {
    const size_t c = i % 4;
    if (c == 3 && how != cmpRGBA) continue;
    // Two decoders may widen 5 bits differently: a stored 3 becomes 24 by repeating bits and 25 by
    // rounding 3 * 255 / 31. To5 brings both back to 3, so they count as equal.
    const bool same = how == cmpRGB5 && c < 3 ? To5(ours[i]) == To5(ref[i]) : ours[i] == ref[i];
    if (!same) {
      ADD_FAILURE() << what << ": pixel " << i / 4 << " channel " << c << " is " << int(ours[i]) << ", reference "
                    << int(ref[i]);
      ++mismatches;
    }
  }
}

class TargaCorpus : public testing::TestWithParam<std::string> {};

TEST_P(TargaCorpus, DecodesLikeTheReference) {
  const std::string path = GetParam();
  const fs::path p(path);
  const Bytes file = LoadFileBytes(path);
  bool refOk = false;
  int refW = 0, refH = 0;
  const Bytes ref = ReferenceRGBA(path, refOk, &refW, &refH);
  if (!qdtest::HaveReferenceTool("convert")) return;  // ReferenceRGBA failed the test
  const std::string rendering =
      kCorpora + "/image-rs/reference/tga/" + p.parent_path().filename().string() + "/" + p.filename().string() + ".png";
  // The rendering's path is built from the parent directory's name and the file name alone, so the
  // check on the full path keeps a file of another suite from being matched with it by chance.
  const bool haveRendering = path.find("/image-rs/images/tga/") != std::string::npos && fs::exists(rendering);

  TTargaGraphic tga;
  bool loaded = false;
  std::string error;
  try {
    // A refusal has to arrive as the program's own Exception. Another type is not caught here and
    // fails the test through the framework.
    TBytesReadStream s(file.data(), file.size());
    tga.LoadFromStream(s);
    loaded = true;
  } catch (const Exception& e) {
    error = e.what();
  }
  // The reference decoder refuses a colour map that comes with true-colour
  // pixels; where image-rs renders such a file, its rendering decides.
  if (!refOk && !haveRendering) {
    EXPECT_FALSE(loaded) << "the reference refuses this file";
    return;
  }
  ASSERT_TRUE(loaded) << "refused: " << error;
  const Bytes ours = PictureRGBA(tga.Bitmap());
  // These are raw header bytes: 16 is the pixel depth, 1 the colour-map type, 7 the map entry
  // size. Reading them needs no length check, since a file that loaded has its 18 header bytes.
  const uint8_t depth = file[16], mapType = file[1], entrySize = file[7];
  // Colour is 5 bits wide either in the pixels or in the map entries. The remainder by 8 catches
  // both colour-mapped types, 1 and its run-length form 9. Grey with alpha is also 16 bits deep
  // but has full 8-bit samples.
  const bool fiveBit = depth == 15 || (depth == 16 && tga.ImageProperties().ColorScheme != schGreyAlpha) ||
                       (mapType == 1 && file[2] % 8 == 1 && (entrySize == 15 || entrySize == 16));
  const TCompare how = fiveBit ? cmpRGB5 : tga.Bitmap().PixelFormat() == pf32bit ? cmpRGBA : cmpRGB;

  // The reference decoder reads 16-bit grey with alpha as something else;
  // those files are checked against the suite's renderings below.
  if (refOk && tga.ImageProperties().ColorScheme != schGreyAlpha) {
    ASSERT_EQ(tga.GetWidth(), refW);
    ASSERT_EQ(tga.GetHeight(), refH);
    ExpectSamePixels(ours, ref, how, "ImageMagick");
  }
  if (haveRendering) {
    bool ok = false;
    int w = 0, h = 0;
    const Bytes golden = ReferenceRGBA(rendering, ok, &w, &h);
    ASSERT_TRUE(ok) << rendering;
    ASSERT_EQ(tga.GetWidth(), w);
    ASSERT_EQ(tga.GetHeight(), h);
    ExpectSamePixels(ours, golden, how, "image-rs rendering");
  }
  // Pillow's renderings: <size>_<mode>.png beside <size>_<mode>_<origin>_<coding>.tga.
  const std::string stem = p.stem().string();
  // Finds the second underscore: "200x32_rgb_tl_rle" is cut to "200x32_rgb". Without an
  // underscore, npos + 1 wraps to 0 and the second search finds nothing either, so the name is
  // left alone.
  const size_t cut = stem.find('_', stem.find('_') + 1);
  if (p.parent_path().filename() == "common" && cut != std::string::npos) {
    const std::string png = (p.parent_path() / (stem.substr(0, cut) + ".png")).string();
    if (fs::exists(png)) {
      bool ok = false;
      const Bytes golden = ReferenceRGBA(png, ok);
      ASSERT_TRUE(ok) << png;
      ExpectSamePixels(ours, golden, how, "Pillow rendering");
    }
  }
  // The direct comparison with the reference was skipped for these files, so equal red, green and
  // blue is checked even where no rendering exists.
  if (tga.ImageProperties().ColorScheme == schGreyAlpha) {
    for (size_t i = 0; i < ours.size(); i += 4) ASSERT_TRUE(ours[i] == ours[i + 1] && ours[i] == ours[i + 2]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TargaCorpus, testing::ValuesIn(TargaFiles()), TestName);

TEST(TargaCorpusFiles, SuitesArePresent) {
  // A missing corpus would make the suite above pass with nothing in it.
  EXPECT_GE(TargaFiles().size(), 50u) << "corpora not found under " << kCorpora;
}

// Files of other formats are fed to the reader as well; for them it is enough that nothing but an
// Exception comes out. The count at the end keeps the test from passing on directories without
// Targa files.
TEST(TargaCorpusFiles, HostileFilesAreRefusedWithoutACrash) {
  int targa = 0;
  for (const char* dir : {"image-rs/bad", "image-rs/regression"}) {
    ASSERT_TRUE(fs::exists(kCorpora + "/" + dir)) << dir;
    for (auto& e : fs::recursive_directory_iterator(kCorpora + "/" + dir)) {
      if (!e.is_regular_file()) continue;
      const Bytes file = LoadFileBytes(e.path().string());
      TTargaGraphic tga;
      bool loaded = false;
      try {
        TBytesReadStream s(file.data(), file.size());
        tga.LoadFromStream(s);
        loaded = true;
      } catch (const Exception&) {
      }
      // Other formats read as Targa may make some picture; Targa files must not.
      if (e.path().extension() == ".tga") {
        ++targa;
        EXPECT_FALSE(loaded) << e.path();
      }
    }
  }
  EXPECT_GE(targa, 8);
}

// The reference's reading is compared with the source bitmap, not with our own reader's result, so
// a mistake shared by our reader and writer still shows.
TEST(TargaWritten, ReadBackIdenticallyByTheReference) {
  std::mt19937 rng(11);
  const std::string dir = testing::TempDir();
  for (TPixelFormat f : {pf24bit, pf32bit, pf8bit, pf15bit})
    for (bool compressed : {false, true}) {
      TBitmap bmp(53, 17, f);
      for (int y = 0; y < bmp.Height(); ++y) {
        uint8_t* row = bmp.ScanLine(y);
        const size_t bytes = size_t(bmp.Width()) * size_t(bmp.BitsPerPixel() / 8);
        // Every third group of seven bytes holds one repeated value and the others are random,
        // which gives the encoder runs as well as literals. In row 1, for instance, bytes 14 to 20
        // are all 9.
        for (size_t i = 0; i < bytes; ++i) row[i] = (i / 7 + size_t(y)) % 3 ? uint8_t(rng()) : uint8_t(y * 9);
        // The odd byte is the high half of a little-endian pixel; masking it clears the sixteenth
        // bit, which carries no colour.
        if (f == pf15bit)
          for (size_t i = 1; i < bytes; i += 2) row[i] &= 0x7F;
      }
      TTargaGraphic tga;
      tga.Assign(bmp);
      const std::string path = dir + "written_" + std::to_string(int(f)) + (compressed ? "_rle" : "_raw") + ".tga";
      TMemoryStream out;
      tga.WriteTarga(out, compressed);
      out.SaveToFile(path);
      bool ok = false;
      int w = 0, h = 0;
      const Bytes ref = ReferenceRGBA(path, ok, &w, &h);
      if (!qdtest::HaveReferenceTool("convert")) return;  // ReferenceRGBA failed the test
      ASSERT_TRUE(ok) << path;
      EXPECT_EQ(w, 53);
      EXPECT_EQ(h, 17);
      ExpectSamePixels(PictureRGBA(bmp), ref, f == pf15bit ? cmpRGB5 : f == pf32bit ? cmpRGBA : cmpRGB, path);
    }
}

}  // namespace
