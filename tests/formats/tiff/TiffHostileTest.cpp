// Hostile TIFF files: refused before the picture's memory is taken, and every
// refusal says in the program's words which layout or size is not read.
#include <gtest/gtest.h>

#include <string>

#include "AllocationCounter.h"
#include "TiffTestUtil.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Streams.h"
#include "platform/Text.h"

using namespace tifftest;

namespace {

const std::string kHostile = std::string(QD_SHARED_DIR) + "/corpora/hostile/";

// The reader's message for the bytes; empty when they load.
std::string Refusal(const Bytes& bytes) {
  TBytesReadStream s(bytes.data(), bytes.size());
  TTiffImage tiff;
  try {
    tiff.LoadFromStream(s);
  } catch (const ETiffError& e) {
    EXPECT_FALSE(e.Message().empty());
    return e.Message();
  }
  return "";
}

TEST(TiffHostile, StatedSizesTheDataCannotFillAreRefusedBeforeAllocating) {
  struct TCase {
    const char* File;
    int Width, Height;
  };
  const TCase cases[] = {{"tiff-138B-allocates-1GiB.tif", 16384, 16384},
                         {"tiff-262B-spp65535-allocates-236MB.tif", 65535, 900}};
  for (const TCase& c : cases) {
    const Bytes bytes = LoadFileBytes(kHostile + c.File);
    ASSERT_FALSE(bytes.empty()) << c.File;
    qdtest::TAllocationCounter counter;
    const std::string message = Refusal(bytes);
    const uint64_t allocated = counter.Bytes();
    EXPECT_EQ(message, Format(TiffMsgDataShort, {c.Width, c.Height})) << c.File;
    if (counter.Available()) {
      EXPECT_LT(allocated, uint64_t(1) << 20) << c.File;
    } else {
      ADD_FAILURE() << "no allocation counter in this build (the sanitizers provide it)";
    }
  }
}

// Strips, as far as they lie in the file, must be able to give the picture at
// their coding's best ratio: the whole file reads; with half of its strips
// pointing past the end it is refused.
TEST(TiffHostile, StripsOutsideTheFileAreRefused) {
  const std::string path = ScratchFile("strips.tif");
  Bytes rows(64 * 64);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7);
  WriteTiffWithLibtiff(path, 64, 64, 1, 8, PHOTOMETRIC_MINISBLACK, rows,
                       [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8); });
  Bytes bytes = LoadFileBytes(path);
  EXPECT_EQ(Refusal(bytes), "");
  bool patched = false;
  for (size_t i = 8; i + 12 <= bytes.size() && !patched; i += 2)  // StripOffsets: 8 LONGs elsewhere
    if (GetU16LE(&bytes[i]) == 273 && GetU16LE(&bytes[i + 2]) == 4 && GetU32LE(&bytes[i + 4]) == 8) {
      const size_t at = GetU32LE(&bytes[i + 8]);
      ASSERT_LE(at + 32, bytes.size());
      for (size_t k = 4; k < 8; ++k) PutU32LE(&bytes[at + 4 * k], uint32_t(bytes.size() + 100));
      patched = true;
    }
  ASSERT_TRUE(patched);
  EXPECT_EQ(Refusal(bytes), Format(TiffMsgDataShort, {64, 64}));
}

// A small tiled picture whose tiles are stated enormous: refused or read,
// without taking memory for the stated tile size.
TEST(TiffHostile, EnormousStatedTilesTakeNoMemoryForThem) {
  const std::string path = ScratchFile("enormous-tiles.tif");
  WriteTiledRgbWithLibtiff(path, 32, 32, 16, 16, Bytes(32 * 32 * 3, 90));
  Bytes bytes = LoadFileBytes(path);
  int patched = 0;
  for (size_t i = 8; i + 12 <= bytes.size(); i += 2) {
    const uint16_t tag = GetU16LE(&bytes[i]), type = GetU16LE(&bytes[i + 2]);
    if ((tag != 322 && tag != 323) || GetU32LE(&bytes[i + 4]) != 1 || GetU32LE(&bytes[i + 8]) != 16) continue;
    PutU32LE(&bytes[i + 8], type == 3 ? 65520u : 0x00FFFF00u);
    ++patched;
  }
  ASSERT_EQ(patched, 2);
  qdtest::TAllocationCounter counter;
  Refusal(bytes);
  if (counter.Available()) EXPECT_LT(counter.Bytes(), uint64_t(64) << 20);
}

TEST(TiffHostile, LayoutsNotReadAreNamed) {
  struct TCase {
    const char* Name;
    uint16_t Samples, Bits, Photometric, SampleFormat;
    const char* Named;
  };
  const TCase cases[] = {
      {"float32", 1, 32, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP, "échantillons à virgule flottante de 32 bits"},
      {"rgbfloat32", 3, 32, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, "échantillons à virgule flottante de 32 bits"},
      {"float16", 1, 16, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP, "échantillons à virgule flottante de 16 bits"},
      {"uint32", 1, 32, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, "échantillons de 32 bits"},
      {"complex", 1, 32, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_COMPLEXINT, "échantillons complexes de 32 bits"},
      {"rgb2", 2, 8, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, "photométrie RGB, 2 échantillon(s) par pixel de 8 bits"},
  };
  for (const TCase& c : cases) {
    const std::string path = ScratchFile(std::string(c.Name) + ".tif");
    const Bytes samples(size_t(4) * 3 * c.Samples * c.Bits / 8, 0x40);
    WriteTiffWithLibtiff(path, 4, 3, c.Samples, c.Bits, c.Photometric, samples,
                         [&](TIFF* tif) { TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.SampleFormat); });
    const std::string message = Refusal(LoadFileBytes(path));
    EXPECT_EQ(message, Format(TiffMsgLayoutNotRead, {c.Named})) << c.Name;
  }
}

TEST(TiffHostile, EmptyAndUnreadableFilesSaySo) {
  const std::string path = ScratchFile("one.tif");
  WriteTiffWithLibtiff(path, 1, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {7});
  Bytes bytes = LoadFileBytes(path);
  for (size_t i = 8; i + 12 <= bytes.size(); ++i)  // the width entry, stated 0
    if (GetU16LE(&bytes[i]) == 256 && GetU32LE(&bytes[i + 4]) == 1) PutU32LE(&bytes[i + 8], 0);
  const std::string empty = Refusal(bytes);
  EXPECT_TRUE(empty == Format(TiffMsgEmpty, {0, 1}) || empty == TiffMsgUnreadable) << empty;
  EXPECT_EQ(Refusal(Bytes(100, 0xFF)), TiffMsgUnreadable);
}

}  // namespace
