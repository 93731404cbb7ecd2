// Pictures of no width or no height: every foreign reader refuses them with
// its own format error before any row is touched, the hostile files included.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ForeignTestUtil.h"
#include "formats/foreign/AutodeskGraphic.h"
#include "formats/foreign/CUTGraphic.h"
#include "formats/foreign/PPMGraphic.h"
#include "formats/foreign/PSDGraphic.h"
#include "formats/foreign/SGIGraphic.h"
#include "formats/foreign/TargaGraphic.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

using namespace foreigntest;

namespace {

const std::string kHostile = std::string(QD_SHARED_DIR) + "/corpora/hostile/";

// Loads the bytes and returns the message of the exception, or an empty string when the reader
// accepts them, so a case can ask for an exact text or for success. Only Exception and its
// descendants are caught; anything else escapes and fails the test.
std::string Error(TGraphicExGraphic& reader, const Bytes& file) {
  TBytesReadStream s(file.data(), file.size());
  try {
    reader.LoadFromStream(s);
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// Messages are compared whole, so the name must repeat the reader's own wording.
std::string FormatError(const std::string& name) {
  return "Cannot load image. Invalid or unexpected " + name + " image format.";
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An uncompressed file: a 512-byte header, then 64 zero bytes. Its fields are big-endian, so width
// 4 is stored as 00 04 at offset 6.
Bytes Sgi(uint16_t w, uint16_t h) {
  Bytes b(512 + 64, 0);
  PutU16BE(&b[0], 0x01DA);
  b[3] = 1;
  PutU16BE(&b[4], 2);
  PutU16BE(&b[6], w);
  PutU16BE(&b[8], h);
  PutU16BE(&b[10], 1);
  return b;
}

// Little-endian, unlike Sgi: width 4 is stored as 04 00 at offset 2. Zero bytes follow the header,
// so the file does not end with it.
Bytes Autodesk(uint16_t w, uint16_t h) {
  Bytes b(32 + 768 + 64, 0);
  PutU16LE(&b[0], 0x9119);
  PutU16LE(&b[2], w);
  PutU16LE(&b[4], h);
  b[10] = 8;
  return b;
}

TEST(EmptyPictures, RefusedWithTheFormatsError) {
  struct TCase {
    const char* Name;
    std::unique_ptr<TGraphicExGraphic> Reader;
    Bytes File;
    std::string Expected;
  };
  TCase cases[] = {
      {"psd width 0", std::make_unique<TPSDGraphic>(), LoadFileBytes(kHostile + "psd-width0-scanline-out-of-range.psd"),
       FormatError("PSD or PDD")},
      {"psd 0 x 0", std::make_unique<TPSDGraphic>(), LoadFileBytes(kHostile + "psd-0x0-accepted-as-empty-picture.psd"),
       FormatError("PSD or PDD")},
      {"pgm width 0", std::make_unique<TPPMGraphic>(), LoadFileBytes(kHostile + "pnm-width0-min.pgm"),
       FormatError("PBM, PGM or PPM")},
      {"ppm height 0", std::make_unique<TPPMGraphic>(), Text("P6 4 0 255\n"), FormatError("PBM, PGM or PPM")},
      {"pbm text width 0", std::make_unique<TPPMGraphic>(), Text("P1 0 4\n0 0 0 0 0 0 0 0 0 0\n"),
       FormatError("PBM, PGM or PPM")},
      {"cut 0 x 0", std::make_unique<TCUTGraphic>(), LoadFileBytes(kHostile + "cut-0x0-accepted-as-empty-picture.cut"),
       FormatError("CUT")},
      {"cut width 0", std::make_unique<TCUTGraphic>(), Hex("00 00 03 00 00 00 01 00 00 01 00 00 01 00 00 00"),
       FormatError("CUT")},
      {"sgi height 0", std::make_unique<TSGIGraphic>(), Sgi(4, 0), FormatError("sgi, bw or rgb(a)")},
      {"sgi width 0", std::make_unique<TSGIGraphic>(), Sgi(0, 4), FormatError("sgi, bw or rgb(a)")},
      {"autodesk width 0", std::make_unique<TAutodeskGraphic>(), Autodesk(0, 4), FormatError("Autodesk")},
      {"autodesk height 0", std::make_unique<TAutodeskGraphic>(), Autodesk(4, 0), FormatError("Autodesk")},
  };
  for (TCase& c : cases) {
    // A case without bytes would prove nothing about zero sizes.
    ASSERT_FALSE(c.File.empty()) << c.Name;
    EXPECT_EQ(Error(*c.Reader, c.File), c.Expected) << c.Name;
    // A refused load must also leave no picture behind in the reader.
    EXPECT_TRUE(c.Reader->GetEmpty()) << c.Name;
  }
}

// A Photoshop file of a mode no reader transfers keeps its stated size as a
// blank picture; it is allocated only when the file holds a channel's worth
// of data, so 42 bytes stating 3 x 83 million pixels are refused.
TEST(EmptyPictures, PhotoshopOtherModesNeedTheirData) {
  auto file = [](uint32_t rows, uint32_t columns, size_t data) {
    Bytes b(26, 0);
    std::memcpy(b.data(), "8BPS", 4);
    PutU16BE(&b[4], 1);
    PutU16BE(&b[12], 3);
    PutU32BE(&b[14], rows);
    PutU32BE(&b[18], columns);
    PutU16BE(&b[22], 8);
    PutU16BE(&b[24], 0x3000);  // no such mode
    // Three empty sections, each just a 4-byte length of 0, and a 2-byte compression code of 0
    // (raw) precede the data, which thus starts at byte 26 + 14 = 40.
    b.resize(b.size() + 4 * 3 + 2 + data, 0);
    return b;
  };
  // The same reader serves every load here, so the size is checked right after the one that
  // succeeds.
  TPSDGraphic psd;
  // One channel of 4 rows by 3 columns at 8 bits takes 12 bytes, and that is enough although the
  // header states three channels.
  EXPECT_EQ(Error(psd, file(4, 3, 12)), "");
  EXPECT_EQ(psd.Bitmap().Width(), 3);
  EXPECT_EQ(psd.Bitmap().Height(), 4);
  // One byte less than a channel: the refusal now comes from reading the data, so the message is
  // the stream's and not the format's.
  EXPECT_EQ(Error(psd, file(4, 3, 11)), "Stream read error");
  EXPECT_EQ(Error(psd, LoadFileBytes(std::string(QD_SOURCE_DIR) + "/fuzz/corpus/Psd/other_mode_tall_blank_picture")),
            "Stream read error");
}

}  // namespace
