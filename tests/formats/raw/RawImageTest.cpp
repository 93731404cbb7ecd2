// Camera RAW through LibRaw: the decodable corpus files against LibRaw's own
// dcraw_emu with the same options, thumbnails against simple_dcraw, the other
// files thumbnails or the reader's error, and the library's absence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ReferenceTools.h"
#include "formats/hub/FormatRegistrations.h"
#include "formats/raw/RawImage.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "raster/pixels/FilterEvent.h"

namespace fs = std::filesystem;

namespace {

// These strings are initialised in the order they stand, so kRaw must come before the two paths
// built from it.
const std::string kRaw = std::string(QD_SHARED_DIR) + "/corpora/raw";
const std::string kKodak = kRaw + "/RAW_KODAK_DC50.KDC";
const std::string kChart = kRaw + "/tinydngloader_colorchart.dng";

// Rows run top to bottom with no padding, three bytes a pixel in red, green, blue order. A Width
// of 0 stands for a reference that could not be read.
struct TPpm {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};

// An 8-bit binary PPM from a stream.
TPpm ReadPpm(FILE* f) {
  TPpm ppm;
  int maxval = 0;
  // The format stops right after the maximum value, so the one separator byte is still unread and
  // fgetc takes it. A trailing space in the format would also swallow leading pixel bytes that
  // happen to look like white space.
  if (std::fscanf(f, "P6 %d %d %d", &ppm.Width, &ppm.Height, &maxval) != 3 || maxval != 255) return {};
  std::fgetc(f);
  ppm.Rgb.resize(size_t(ppm.Width) * size_t(ppm.Height) * 3);
  if (std::fread(ppm.Rgb.data(), 1, ppm.Rgb.size(), f) != ppm.Rgb.size()) return {};
  return ppm;
}

// The tool writes its picture to standard output and the pipe is parsed directly. Its exit status
// is not looked at: a failed run gives no complete PPM, so Width stays 0 and ExpectSamePicture
// reports it.
TPpm DcrawEmu(const std::string& path, const std::string& options) {
  if (!qdtest::RequireReferenceTool("dcraw_emu")) return {};
  FILE* p = popen(("dcraw_emu " + options + " -Z - '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return {};
  TPpm ppm = ReadPpm(p);
  pclose(p);
  return ppm;
}

// simple_dcraw writes the thumbnail beside its input: a copy in our temporary folder.
TPpm SimpleDcrawThumbnail(const std::string& path) {
  const std::string copy = TempFilePath("rawtest-" + fs::path(path).filename().string());
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  TPpm ppm;
  if (!qdtest::RequireReferenceTool("simple_dcraw")) return ppm;
  // The tool appends its suffix to the full input name, and only the .ppm form is looked for, so a
  // thumbnail of another kind comes back as an empty TPpm.
  if (std::system(("cd '" + TempFolder() + "' && simple_dcraw -e '" + copy + "' >/dev/null 2>&1").c_str()) == 0)
    if (FILE* f = std::fopen((copy + ".thumb.ppm").c_str(), "rb")) {
      ppm = ReadPpm(f);
      std::fclose(f);
    }
  DeleteFile(copy);
  DeleteFile(copy + ".thumb.ppm");
  return ppm;
}

// Compares pixel for pixel with no tolerance and gives up after five differences, so a wholly
// wrong picture does not flood the log. A failed ASSERT here leaves only this function; the
// calling test goes on.
void ExpectSamePicture(const TBitmap& picture, const TPpm& ref) {
  ASSERT_GT(ref.Width, 0) << "reference decode failed";
  ASSERT_EQ(picture.PixelFormat(), pf24bit);
  ASSERT_EQ(picture.Width(), ref.Width);
  ASSERT_EQ(picture.Height(), ref.Height);
  int mismatches = 0;
  for (int y = 0; y < ref.Height && mismatches < 5; ++y) {
    const uint8_t* p = picture.ScanLine(y);
    // The reference is tightly packed, so row 2 of a 768 pixel wide picture starts at byte 4608.
    // Its channels run red first while the bitmap's run blue first, hence the swapped indexes 0
    // and 2 below.
    const uint8_t* r = &ref.Rgb[size_t(y) * size_t(ref.Width) * 3];
    for (int x = 0; x < ref.Width && mismatches < 5; ++x)
      if (p[3 * x] != r[3 * x + 2] || p[3 * x + 1] != r[3 * x + 1] || p[3 * x + 2] != r[3 * x]) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        ++mismatches;
      }
  }
}

// Puts a library name in place for one test.
struct TLibraryName {
  // The old name is saved in the initialiser, before the body overwrites the global. The
  // destructor puts it back however the scope is left, including an early return from an ASSERT.
  explicit TLibraryName(const std::string& name) : Saved(RawLibraryName) { RawLibraryName = name; }
  ~TLibraryName() { RawLibraryName = Saved; }
  std::string Saved;
};

// The same save and restore for the white balance switch, so that one case's setting does not leak
// into the next.
struct TCameraWB {
  explicit TCameraWB(bool on) : Saved(RawCameraWB) { RawCameraWB = on; }
  ~TCameraWB() { RawCameraWB = Saved; }
  bool Saved;
};

// Each case pairs the reader's switch with the tool's matching option: -w when CameraWB is on, -a
// when it is off. The other options are the same in all four cases, so they must match what the
// reader uses whatever the switch says.
TEST(RawImage, DecodesLikeDcrawEmuWithTheSameOptions) {
  if (!qdtest::RequireReferenceTool("dcraw_emu")) return;
  struct TCase {
    const std::string* File;
    bool CameraWB;
    const char* Options;
  } cases[] = {{&kKodak, false, "-a -o 1 -q 3 -H 0"},
               {&kKodak, true, "-w -o 1 -q 3 -H 0"},
               {&kChart, false, "-a -o 1 -q 3 -H 0"},
               {&kChart, true, "-w -o 1 -q 3 -H 0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(*c.File + " " + c.Options);
    TCameraWB wb(c.CameraWB);
    TRawImage raw;
    ASSERT_NO_THROW(raw.LoadFromFile(*c.File));
    ExpectSamePicture(raw.Bitmap(), DcrawEmu(*c.File, c.Options));
  }
}

// The same details are reached by two roads: as a by-product of loading the picture, and through
// ReadRawInfos without any TRawImage.
TEST(RawImage, InfosAndSourceSize) {
  TRawImage raw;
  raw.LoadFromFile(kKodak);
  EXPECT_EQ(raw.Infos.Make, "Kodak");
  EXPECT_EQ(raw.Infos.Model, "DC50");
  EXPECT_EQ(raw.Infos.Width, 768);
  EXPECT_EQ(raw.Infos.Height, 512);
  EXPECT_EQ(raw.SourceWidth(), 768);
  EXPECT_EQ(raw.SourceHeight(), 512);

  TRawInfos infos;
  ReadRawInfos(kChart, infos);
  EXPECT_EQ(infos.Make, "Canon");
  EXPECT_EQ(infos.Model, "EOS Kiss X4");
  EXPECT_EQ(infos.Width, 1734);
  EXPECT_EQ(infos.Height, 1156);
}

TEST(RawImage, InfoTextIsMakerModelAndDateLines) {
  TRawInfos infos;
  ReadRawInfos(kKodak, infos);
  // Without a date the text would have no third line, and the expected string below would wrongly
  // end in a carriage return.
  ASSERT_FALSE(infos.DateText.empty());
  std::string text;
  GetRawInfoText(kKodak, text);
  EXPECT_EQ(text, "Kodak\rDC50\r" + infos.DateText);
  // The chart states no shot time (exiftool shows none): no date line.
  ReadRawInfos(kChart, infos);
  // The date and the separator before it go together: no date leaves no trailing carriage return
  // after the model.
  EXPECT_EQ(infos.DateText, "");
  GetRawInfoText(kChart, text);
  EXPECT_EQ(text, "Canon\rEOS Kiss X4");
}

// The Kodak file's thumbnail is a bitmap; the chart has none, so the preview
// falls back to the processed picture.
TEST(RawImage, PreviewModeGivesTheThumbnailOrThePicture) {
  if (!qdtest::RequireReferenceTool("simple_dcraw") || !qdtest::RequireReferenceTool("dcraw_emu")) return;
  TRawImage kodak;
  kodak.PreviewMode = true;
  kodak.LoadFromFile(kKodak);
  ExpectSamePicture(kodak.Bitmap(), SimpleDcrawThumbnail(kKodak));
  // The bitmap holds the thumbnail, yet SourceWidth still states the width of the full picture,
  // and the infos are filled as in a full load.
  EXPECT_EQ(kodak.SourceWidth(), 768);
  EXPECT_EQ(kodak.Infos.Model, "DC50");

  TRawImage chart;
  chart.PreviewMode = true;
  chart.LoadFromFile(kChart);
  // The -a reference fits only while RawCameraWB is off; this test relies on that and does not set
  // it.
  ExpectSamePicture(chart.Bitmap(), DcrawEmu(kChart, "-a -o 1 -q 3 -H 0"));

  TBitmap thumb;
  TRawInfos infos;
  try {
    // Asked for directly, a missing thumbnail is an error. The fallback to the processed picture
    // therefore belongs to the load in preview mode, not to this function.
    DecodeRawThumbnail(kChart, thumb, infos);
    ADD_FAILURE() << "a thumbnail from a file without one";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(std::string(e.what()), "Error in decoding RAW image. Error code = -5");
  }
}

TEST(RawImage, StreamLoadsLikeTheFile) {
  TRawImage fromFile, fromStream;
  fromFile.LoadFromFile(kKodak);
  // The stream carries no file name, so the format has to be recognised from the bytes alone.
  TMemoryStream stream(LoadFileBytes(kKodak));
  fromStream.LoadFromStream(stream);
  ASSERT_EQ(fromStream.Bitmap().Width(), fromFile.Bitmap().Width());
  for (int y = 0; y < fromFile.Bitmap().Height(); ++y)
    ASSERT_EQ(0, std::memcmp(fromFile.Bitmap().ScanLine(y), fromStream.Bitmap().ScanLine(y), 768 * 3)) << y;
}

// The files that carry metadata only: a picture (thumbnail or decode) or the
// reader's error with the library's code.
TEST(RawImage, OtherFilesGiveAPictureOrTheError) {
  for (auto& e : fs::directory_iterator(kRaw + "/metadata-only-exiv2")) {
    // Both modes are tried on each file, since one may succeed where the other is refused. An
    // exception of another type is not caught here and fails the test.
    for (bool preview : {true, false}) {
      SCOPED_TRACE(e.path().string() + (preview ? " preview" : " full"));
      TRawImage raw;
      raw.PreviewMode = preview;
      try {
        raw.LoadFromFile(e.path().string());
        EXPECT_FALSE(raw.Bitmap().Empty());
      } catch (const EInvalidGraphic& err) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and leaves the code after it open.
        EXPECT_EQ(std::string(err.what()).rfind("Error in decoding RAW image. Error code = ", 0), 0u) << err.what();
      }
    }
  }
}

// The name has a raw extension but the content is plain text, so the refusal must come from the
// content.
TEST(RawImage, NotARawFileGivesTheError) {
  const std::string path = TempFilePath("rawtest-notraw.nef");
  const std::string text(4096, 'x');
  SaveFileBytes(path, text.data(), text.size());
  TRawImage raw;
  try {
    raw.LoadFromFile(path);
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(std::string(e.what()), "Error in decoding RAW image. Error code = -2");
  }
  DeleteFile(path);
}

TEST(RawImage, CutShortFilesGiveAPictureOrTheError) {
  const std::vector<uint8_t> whole = LoadFileBytes(kKodak);
  // The cuts go from an empty stream, through a few header bytes, to a file lacking just its last
  // byte. Each may decode or be refused, but a load that succeeds must leave a picture.
  for (size_t cut : {size_t(0), size_t(16), size_t(512), whole.size() / 2, whole.size() - 1}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(cut));
    TBytesReadStream stream(part.data(), part.size());
    TRawImage raw;
    try {
      raw.LoadFromStream(stream);
      EXPECT_FALSE(raw.Bitmap().Empty());
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Error in decoding RAW image", 0), 0u) << e.what();
    }
  }
}

TEST(RawLibrary, MissingOrUnfitLibraryIsNotLoaded) {
  // Two names that cannot be found, and a real library that lacks LibRaw's functions: opening a
  // library is not enough for it to be accepted.
  for (const char* name : {"libraw_r.so.0-absent", "/nonexistent/libraw_r.so.20", "libz.so.1"}) {
    SCOPED_TRACE(name);
    TLibraryName library(name);
    EXPECT_FALSE(LoadRawLibrary());
    for (bool preview : {false, true}) {
      TRawImage raw;
      raw.PreviewMode = preview;
      try {
        raw.LoadFromFile(kKodak);
        ADD_FAILURE() << "decoded without the library";
      } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(std::string(e.what()), "DLL not loaded");
      }
    }
    TRawInfos infos;
    EXPECT_THROW(ReadRawInfos(kKodak, infos), EInvalidGraphic);
  }
  // Each turn has put the real name back, so this load succeeds and shows that an earlier failure
  // is not remembered. The unload pairs with this load.
  EXPECT_TRUE(LoadRawLibrary());
  UnloadRawLibrary();
}

TEST(RawLibrary, RepeatedDecodesLoadAndFreeTheLibraryEachTime) {
  // A fresh object each turn: the second and third decodes show that the library can be loaded
  // again after it was freed.
  for (int i = 0; i < 3; ++i) {
    TRawImage raw;
    raw.LoadFromFile(kChart);
    EXPECT_EQ(raw.Bitmap().Width(), 1734);
  }
}

// Progress shows the library's pre-interpolation stage, and every run ends.
TEST(RawImage, ProgressRunsBeginAndEnd) {
  // Keeps only the order of the stages; the percentage and the pointer are ignored.
  struct TRecorder : TFilterProgressEvent {
    std::vector<TFilterProgressStage> Stages;
    void Progress(TFilterProgressStage stage, int, void*) override { Stages.push_back(stage); }
  } recorder;
  TFilterProgressEvent* savedCallback = CurrentProgressCallback();
  const int savedDelay = ProgressDelay, savedInterval = ProgressInterval;
  InstallProgressCallback(&recorder);
  ProgressDelay = 0;
  ProgressInterval = 0;
  TRawImage raw;
  raw.LoadFromFile(kKodak);
  // The recorder is a local object, so it must be uninstalled before the test ends. Doing this
  // ahead of the first ASSERT matters, because a failed ASSERT returns at once.
  InstallProgressCallback(savedCallback);
  ProgressDelay = savedDelay;
  ProgressInterval = savedInterval;
  ASSERT_FALSE(recorder.Stages.empty());
  // Only the outermost stages are fixed; what comes between may vary with the library.
  EXPECT_EQ(recorder.Stages.front(), fpsBegin);
  EXPECT_EQ(recorder.Stages.back(), fpsEnd);
  EXPECT_FALSE(IsProgressRunning());
}

TEST(RawFiles, ExtensionTable) {
  struct TCase {
    const char* Name;
    bool Raw;
  } cases[] = {{"shot.NEF", true},  {"shot.nef", true}, {"a.tif", false},  {"a.CR2", true},
               {"a.dng", true},     {"a.kdc", true},    {"a.dc2", true},   {"noextension", false},
               {"a.", false},       {"a.jpg", false},   {"a.x3f", true},   {"a.png", false},
               // A piece of a table extension is not one of them.
               {"a.cr", false},     {"a.3f", false},    {"a.c", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsRawFile(c.Name), c.Raw) << c.Name;
  // An ASSERT, because the checks below index entries 1 and 11 and must not run on a shorter
  // table.
  ASSERT_EQ(RawFilters().size(), 12u);
  EXPECT_EQ(RawFilters()[1].Extensions, "kdc;dcr;dc2");
  EXPECT_EQ(RawFilters()[1].Description, "Kodak raw");
  EXPECT_EQ(RawFilters()[1].PictureClass->ClassName, "TRawImageKodak");
  EXPECT_EQ(RawFilters()[11].Description, "DNG");
  EXPECT_EQ(HubClass(hcRaw)->ClassName, "TRawImage");
  EXPECT_EQ(HubClass(hcTiff)->ClassName, "TTiffImage");
}

TEST(RawImage, IsOnlyRead) {
  // A picture is loaded first, so the exception comes from the format being read-only and not from
  // there being nothing to save.
  TRawImage raw;
  raw.LoadFromFile(kKodak);
  TMemoryStream out;
  EXPECT_THROW(raw.SaveToStream(out), EInvalidGraphicOperation);
}

}  // namespace
