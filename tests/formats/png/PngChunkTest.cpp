// Chunk rules and image-data coding on small hand-made files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "PngTestUtil.h"
#include "platform/Files.h"
#include "raster/pixels/ParallelRows.h"

using namespace pngtest;

namespace {

// An 8-bit grey picture, every row filtered with None.
Bytes GreyFile(uint32_t w, uint32_t h, const std::vector<std::pair<std::string, Bytes>>& before = {},
               uint8_t value = 0x40) {
  // Row y is one filter byte followed by w samples of value + x + y, cut to a byte. With the
  // default 0x40, pixel (1, 0) is 0x41, a value GammaTables relies on.
  Bytes raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; ++x) raw.push_back(uint8_t(value + x + y));
  }
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(w, h, 8, 0));
  // The extra chunks always land between IHDR and IDAT, in the order given, so a test can place
  // ancillary, critical or malformed chunks there without building the whole file.
  for (auto& [type, data] : before) AddChunk(f, type, data);
  AddChunk(f, "IDAT", Deflate(raw));
  AddChunk(f, "IEND", {});
  return f;
}

// EXPECT_THROW also accepts a class derived from E, so this shows the family of the error, not its
// exact type.
template <class E>
void ExpectLoadThrows(const Bytes& file) {
  TPNGObject png;
  EXPECT_THROW(Load(png, file), E);
}

// Reads the filter type that starts every stored row. Rows are rowBytes + 1 bytes apart, so for
// 16-byte rows the filters sit at 0, 17, 34 and so on. This holds for files without interlacing
// only, and at() throws if the data is shorter than the rows asked for.
std::vector<uint8_t> FilterBytes(const Bytes& file, size_t rowBytes, size_t rows) {
  const Bytes data = ImageDataOf(file);
  std::vector<uint8_t> filters;
  for (size_t r = 0; r < rows; ++r) filters.push_back(data.at(r * (rowBytes + 1)));
  return filters;
}

TEST(PngChunks, HeaderChecks) {
  struct Case {
    const char* What;
    Bytes Header;
    bool Accepted;
  } cases[] = {
      {"width 65535", Ihdr(65535, 1, 1, 0), true},
      {"width 65536", Ihdr(65536, 1, 8, 0), false},
      {"height 0", Ihdr(1, 0, 8, 0), false},
      {"grey 3 bits", Ihdr(4, 4, 3, 0), false},
      {"palette 16 bits", Ihdr(4, 4, 16, 3), false},
      {"colour type 1", Ihdr(4, 4, 8, 1), false},
      {"RGB 4 bits", Ihdr(4, 4, 4, 2), false},
      {"interlace 2", Ihdr(4, 4, 8, 0, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // IHDR begins with width and height as big-endian 32-bit numbers, so both are taken back from
    // the header under test.
    const uint32_t w = GetU32BE(c.Header.data()), h = GetU32BE(c.Header.data() + 4);
    Bytes raw;
    // At most one row is built, at one bit per pixel, which is what the accepted case needs: 65535
    // pixels give 1 + 8192 bytes. The other headers have to be refused, so their data need not
    // fit, and height 0 leaves it empty.
    for (uint32_t y = 0; y < std::min<uint32_t>(h, 1); ++y) raw.resize(raw.size() + 1 + (w + 7) / 8, 0);
    Bytes f = Signature();
    AddChunk(f, "IHDR", c.Header);
    AddChunk(f, "IDAT", Deflate(raw, 9));
    AddChunk(f, "IEND", {});
    TPNGObject png;
    if (c.Accepted) {
      EXPECT_NO_THROW(Load(png, f));
    } else {
      // The refused headers fail with different classes, so the catch takes any exception and
      // IsPngError decides whether it is one of the codec's own.
      try {
        Load(png, f);
        ADD_FAILURE() << "accepted";
      } catch (const std::exception& e) {
        EXPECT_TRUE(IsPngError(e)) << e.what();
      }
    }
  }
  // Three of the refusals have a class of their own, which the table above does not tell apart.
  Bytes wide = Signature();
  AddChunk(wide, "IHDR", Ihdr(65536, 1, 8, 0));
  ExpectLoadThrows<EPNGSizeExceeds>(wide);
  Bytes badCompression = Signature();
  Bytes h = Ihdr(4, 4, 8, 0);
  // Byte 10 of IHDR is the compression method, after width, height, depth and colour type. Zero is
  // the only value the format defines.
  h[10] = 1;
  AddChunk(badCompression, "IHDR", h);
  ExpectLoadThrows<EPNGUnknownCompression>(badCompression);
  Bytes shortHeader = Signature();
  // A full IHDR holds 13 bytes; this one has 12, so it is refused for its length whatever the
  // fields say.
  AddChunk(shortHeader, "IHDR", Bytes(12, 1));
  ExpectLoadThrows<EPngInvalidIHDR>(shortHeader);
}

TEST(PngChunks, FileStructureErrors) {
  Bytes badSig = GreyFile(4, 4);
  badSig[1] = 'Q';
  ExpectLoadThrows<EPNGInvalidFileHeader>(badSig);
  // The first two bytes are right, but the signature is eight bytes long, so a file that stops
  // inside it gets the same error as a wrong one.
  ExpectLoadThrows<EPNGInvalidFileHeader>(Bytes{137, 80});

  Bytes notFirst = Signature();
  AddChunk(notFirst, "gAMA", {0, 0, 0xB1, 0x8F});
  ExpectLoadThrows<EPNGIHDRNotFirst>(notFirst);

  // The capital first letter marks the chunk as critical: a reader that does not know it cannot
  // show the picture properly. Unknown chunks with a small first letter are kept instead, as prVt
  // is below.
  ExpectLoadThrows<EPNGUnknownCriticalChunk>(GreyFile(4, 4, {{"QUUX", {1, 2}}}));

  Bytes noData = Signature();
  AddChunk(noData, "IHDR", Ihdr(1, 1, 8, 0));
  AddChunk(noData, "IEND", {});
  ExpectLoadThrows<EPNGNoImageData>(noData);

  Bytes cut = GreyFile(16, 16);
  // From the end backwards: 12 bytes of IEND, 4 of the IDAT CRC, and then 4 bytes of the
  // compressed data.
  cut.resize(cut.size() - 20);  // inside the IDAT data
  ExpectLoadThrows<EPngUnexpectedEnd>(cut);
  Bytes noEnd = GreyFile(16, 16);
  // An empty chunk is 12 bytes (length, type and CRC), so this removes exactly IEND and leaves the
  // image data complete.
  noEnd.resize(noEnd.size() - 12);
  ExpectLoadThrows<EPngUnexpectedEnd>(noEnd);

  // A length beyond the data, or above 2^31 - 1, is refused before reading.
  Bytes huge = GreyFile(4, 4);
  // Offset 33 is the length field of IDAT: 8 bytes of signature plus 25 of IHDR, which are 4 for
  // the length, 4 for the type, 13 of data and 4 for the CRC.
  PutU32BE(huge.data() + 33, 0x7FFFFFF0);
  ExpectLoadThrows<EPngUnexpectedEnd>(huge);
  Bytes over = GreyFile(4, 4);
  PutU32BE(over.data() + 33, 0x80000000);
  ExpectLoadThrows<EPngUnexpectedEnd>(over);
}

TEST(PngChunks, BigHeaderWithLittleDataIsRefusedBeforeAllocating) {
  Bytes f = Signature();
  // Both sides are below the 65536 limit, but together they ask for 60000 * 60000 * 4 bytes, about
  // 14.4 billion, so the size as a whole has to be checked as well.
  AddChunk(f, "IHDR", Ihdr(60000, 60000, 8, 6));
  AddChunk(f, "IDAT", Deflate(Bytes(100, 0)));
  AddChunk(f, "IEND", {});
  ExpectLoadThrows<EPNGSizeExceeds>(f);
  Bytes g = Signature();
  // This picture is 192 million bytes, and the error is a different one: here the handful of
  // compressed bytes is what cannot fill it, not the size itself.
  AddChunk(g, "IHDR", Ihdr(8000, 8000, 8, 2));
  AddChunk(g, "IDAT", Deflate(Bytes(100, 0)));
  AddChunk(g, "IEND", {});
  ExpectLoadThrows<EPngUnexpectedEnd>(g);
}

TEST(PngChunks, CrcOfCriticalChunkChecked_AncillaryDropped) {
  Bytes bad = Signature();
  // The last argument makes AddChunk write a CRC that does not match. IHDR is critical, so the
  // load fails; the tEXt further down gets the same treatment and is merely left out.
  AddChunk(bad, "IHDR", Ihdr(1, 1, 8, 0), false);
  ExpectLoadThrows<EPNGInvalidCRC>(bad);

  Bytes badIdat = GreyFile(4, 4);
  badIdat[badIdat.size() - 13] ^= 1;  // last byte of the IDAT CRC
  ExpectLoadThrows<EPNGInvalidCRC>(badIdat);

  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(2, 1, 8, 0));
  AddChunk(f, "tEXt", {'a', 0, 'b'}, false);
  AddChunk(f, "IDAT", Deflate({0, 1, 2}));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  // The load succeeds, yet the damaged chunk must not be in the list, or a later save would write
  // it out again with a good CRC.
  EXPECT_EQ(png.ChunkList.FindChunk<TChunktEXt>(), nullptr);
}

TEST(PngChunks, UnknownAncillaryKept_cHRMDropped_LaterIdatSkipped) {
  const Bytes chrm(32, 7);
  Bytes f = GreyFile(3, 2, {{"cHRM", chrm}, {"prVt", {9, 8, 7}}});
  // One more IDAT after the first run is skipped, whatever it holds.
  f.resize(f.size() - 12);
  AddChunk(f, "IDAT", {1, 2, 3});
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  std::vector<std::string> names;
  for (int i = 0; i < png.ChunkList.Count(); ++i) names.push_back(png.ChunkList.Item(i)->Name());
  // The file holds two IDAT chunks but the list has one, and cHRM is gone. The unknown prVt keeps
  // its place, which the saved file then confirms at index 1.
  EXPECT_EQ(names, (std::vector<std::string>{"IHDR", "prVt", "IDAT", "IEND"}));
  const auto written = ParseChunks(Save(png));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[1].Type, "prVt");
  EXPECT_EQ(written[1].Data, (Bytes{9, 8, 7}));
}

TEST(PngChunks, SplitImageDataDecodesTheSame) {
  // The seed is fixed, so the picture is the same on every run and a failure can be repeated.
  std::mt19937 rnd(5);
  Bytes raw;
  for (int y = 0; y < 20; ++y) {
    // The rows go through the filter types 0 to 4 in turn, so the undoing of every filter also
    // runs on data that arrives in pieces.
    raw.push_back(uint8_t(y % 5));
    for (int x = 0; x < 30; ++x) raw.push_back(uint8_t(rnd()));
  }
  const Bytes packed = Deflate(raw);
  Bytes reference;
  // The first size keeps the stream in one chunk and gives the reference picture. The one-byte
  // size puts a chunk border at every place in the stream, the two-byte zlib header included.
  for (size_t piece : {packed.size(), size_t(1), size_t(7), size_t(100)}) {
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(10, 20, 8, 2));
    for (size_t at = 0; at < packed.size(); at += piece)
      AddChunk(f, "IDAT", Bytes(packed.begin() + ptrdiff_t(at), packed.begin() + ptrdiff_t(std::min(at + piece, packed.size()))));
    AddChunk(f, "IDAT", {});  // an empty chunk inside the run is no harm
    AddChunk(f, "IEND", {});
    TPNGObject png;
    ASSERT_NO_THROW(Load(png, f)) << piece;
    const Bytes pixels = PictureRGBA(png);
    if (reference.empty()) reference = pixels;
    EXPECT_EQ(pixels, reference) << piece;
  }
}

TEST(PngChunks, BrokenImageDataRaises) {
  // Two rows of one filter byte and eight samples, matching the 8 x 2 grey header written by the
  // lambda.
  Bytes raw(2 * (1 + 8), 0);
  const Bytes packed = Deflate(raw);
  auto file = [&](const std::vector<Bytes>& idats, const Bytes& between = {}) {
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(8, 2, 8, 0));
    for (size_t i = 0; i < idats.size(); ++i) {
      AddChunk(f, "IDAT", idats[i]);
      // The text chunk goes after the first IDAT only, so it breaks up the run when there is a
      // second one.
      if (i == 0 && !between.empty()) AddChunk(f, "tEXt", between);
    }
    AddChunk(f, "IEND", {});
    return f;
  };
  // The stream is cut after four bytes, so neither part can be decoded alone and the reader needs
  // both.
  const Bytes first(packed.begin(), packed.begin() + 4), rest(packed.begin() + 4, packed.end());
  ExpectLoadThrows<EPNGMissingMultipleIDAT>(file({first, rest}, {'k', 0, 'v'}));
  // The compressed stream ends before the picture does.
  ExpectLoadThrows<EPNGZLIBError>(file({Deflate(Bytes(9, 0))}));
  Bytes corrupt = packed;
  // The two header bytes read as one big-endian number must divide by 31. 0x7800 is 30720, which
  // leaves 30.
  corrupt[0] = 0x78, corrupt[1] = 0x00;  // bad zlib header check
  ExpectLoadThrows<EPNGZLIBError>(file({corrupt}));
  Bytes badAdler = packed;
  // A zlib stream ends with the Adler-32 of its content. The pixels inflate correctly here and
  // only this final check can fail, so the decoder must read to the very end of the stream.
  badAdler.back() ^= 0xFF;
  ExpectLoadThrows<EPNGZLIBError>(file({badAdler}));
  // That this file raises was shown above; this block pins the exact text, with zlib's own code
  // for a data error at the end.
  try {
    TPNGObject png;
    Load(png, file({corrupt}));
  } catch (const EPNGZLIBError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Could not decompress the image because it contains invalid compressed data.\r\n Description: data "
              "error (-3)");
  }
}

TEST(PngChunks, PaletteSizes) {
  // 769 is not a multiple of 3 and 771 would be 257 entries, so both are refused. 768 gives the
  // full 256 entries, and 6 gives two, just enough for the indexes 0 and 1 in the row.
  for (size_t size : {size_t(769), size_t(771), size_t(768), size_t(6)}) {
    Bytes raw = {0, 0, 1};
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(2, 1, 8, 3));
    AddChunk(f, "PLTE", Bytes(size, 0x33));
    AddChunk(f, "IDAT", Deflate(raw));
    AddChunk(f, "IEND", {});
    TPNGObject png;
    if (size == 768 || size == 6) {
      ASSERT_NO_THROW(Load(png, f)) << size;
      auto* plte = png.ChunkList.FindChunk<TChunkPLTE>();
      EXPECT_EQ(plte->Count, int(size / 3));
      EXPECT_EQ(plte->PaletteEntry(1), 0x333333u);
      // Valid entries run from 0 to Count - 1; asking for entry Count raises an error instead of
      // returning a colour.
      EXPECT_THROW(plte->PaletteEntry(int(size / 3)), EPngError);
    } else {
      EXPECT_THROW(Load(png, f), EPNGInvalidPalette) << size;
    }
  }
}

TEST(PngChunks, PaletteTransparencyKinds) {
  // A palette tRNS holds one alpha per entry. Exactly one 0 among 255s can be shown as a key
  // colour (kind 1); two zeros or a value in between need real alpha (kind 2).
  struct Case {
    Bytes Trns;
    bool SingleKey;
    int Kind;
  } cases[] = {
      {{255, 0, 255}, true, 1},
      {{0, 0}, false, 2},
      {{128}, false, 2},  // one translucent entry is not a key colour
      {{255, 255, 0}, true, 1},
  };
  for (const Case& c : cases) {
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(3, 1, 8, 3));
    AddChunk(f, "PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
    AddChunk(f, "tRNS", c.Trns);
    AddChunk(f, "IDAT", Deflate({0, 0, 1, 2}));
    AddChunk(f, "IEND", {});
    TPNGObject png;
    ASSERT_NO_THROW(Load(png, f));
    EXPECT_EQ(png.ChunkList.FindChunk<TChunktRNS>()->SingleKey, c.SingleKey);
    EXPECT_EQ(png.TransparencyKind(), c.Kind);
    if (c.Kind == 1) {
      // In both key cases the transparent entry is 1 or 2, so testing entry 1 is enough. The
      // palette steps by 30, so entry 1 is (40, 50, 60) and entry 2 is (70, 80, 90).
      const size_t i = c.Trns[1] == 0 ? 1 : 2;
      EXPECT_EQ(png.TransparentKeyColor(), RGB(10 + 30 * int(i), 20 + 30 * int(i), 30 + 30 * int(i)));
    }
  }
  // A key sample outside the depth's range matches nothing and is dropped;
  // a short one is refused.
  Bytes outOfRange = GreyFile(2, 2, {{"tRNS", {1, 0}}});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, outOfRange));
  EXPECT_EQ(png.TransparencyKind(), 0);
  // One byte is half a key and so too short; 257 bytes are refused as well.
  ExpectLoadThrows<EPNGInvalidPalette>(GreyFile(2, 2, {{"tRNS", {1}}}));
  ExpectLoadThrows<EPNGInvalidPalette>(GreyFile(2, 2, {{"tRNS", Bytes(257, 0)}}));
}

TEST(PngChunks, GammaTables) {
  TPNGObject identity;
  // gAMA stores the gamma times 100000, so 45455 is 1 / 2.2, the usual display curve, and the
  // table must change nothing.
  ASSERT_NO_THROW(Load(identity, GreyFile(2, 2, {{"gAMA", {0, 0, 0xB1, 0x8F}}})));  // 45455
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity.DecodeGamma[size_t(i)], i);
  TPNGObject linear;
  ASSERT_NO_THROW(Load(linear, GreyFile(2, 2, {{"gAMA", {0, 1, 0x86, 0xA0}}})));  // 100000
  // A gamma of 1.0 has to be brightened for the display: 255 * (128 / 255) ^ (1 / 2.2) is about
  // 186. EncodeGamma leads back from 186 to 128.
  EXPECT_EQ(linear.DecodeGamma[128], 186);
  EXPECT_EQ(linear.EncodeGamma[186], 128);
  // The grey palette is built after the gamma chunk: sample 0x41 shows brighter.
  EXPECT_EQ(PictureRGBA(linear)[4], linear.DecodeGamma[0x41]);
  TPNGObject malformed;
  // An empty gAMA does not fail the load and leaves the table without a correction.
  ASSERT_NO_THROW(Load(malformed, GreyFile(2, 2, {{"gAMA", {}}})));
  EXPECT_EQ(malformed.DecodeGamma[128], 128);
}

TEST(PngChunks, TextTimeAndResolutionRoundTrip) {
  // A zTXt is the keyword, a zero to end it, a compression method byte (0) and then a zlib stream,
  // which is appended below.
  Bytes ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const std::string text = "Un texte compress\xe9";
  const Bytes packed = Deflate(Bytes(text.begin(), text.end()));
  ztxt.insert(ztxt.end(), packed.begin(), packed.end());
  // 0x0B12 is 2834 pixels in both directions, and the last byte, 1, says per metre, which is about
  // 72 per inch.
  Bytes phys = {0, 0, 0x0B, 0x12, 0, 0, 0x0B, 0x12, 1};
  // The year takes two bytes, 0x07E8 for 2024, followed by month, day, hour, minute and second.
  // February 29 exists in that year.
  Bytes time = {0x07, 0xE8, 2, 29, 23, 59, 58};
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, GreyFile(2, 2, {{"zTXt", ztxt}, {"pHYs", phys}, {"tIME", time}, {"tEXt", {'K', 0, 'v', 'a', 'l'}}})));
  auto* z = png.ChunkList.FindChunk<TChunkzTXt>();
  ASSERT_TRUE(z);
  EXPECT_EQ(z->Keyword, "Comment");
  EXPECT_EQ(z->Text, text);
  EXPECT_EQ(png.ChunkList.FindChunk<TChunktEXt>()->Text, "val");
  EXPECT_EQ(png.ChunkList.FindChunk<TChunkpHYs>()->XDensity, 2834u);
  EXPECT_EQ(png.ChunkList.FindChunk<TChunktIME>()->Year, 2024);

  // The second load reads what Save wrote, so the checks below cover the writers of these chunks
  // as well as the readers.
  TPNGObject back;
  ASSERT_NO_THROW(Load(back, Save(png)));
  EXPECT_EQ(back.ChunkList.FindChunk<TChunkzTXt>()->Text, text);
  EXPECT_EQ(back.ChunkList.FindChunk<TChunktEXt>()->Keyword, "K");
  EXPECT_EQ(back.ChunkList.FindChunk<TChunkpHYs>()->Unit, 1);
  EXPECT_EQ(back.ChunkList.FindChunk<TChunktIME>()->Second, 58);

  // A zTXt whose data does not inflate keeps an empty text.
  Bytes broken = {'k', 0, 0, 1, 2, 3};
  TPNGObject b;
  ASSERT_NO_THROW(Load(b, GreyFile(2, 2, {{"zTXt", broken}})));
  EXPECT_EQ(b.ChunkList.FindChunk<TChunkzTXt>()->Text, "");
}

TEST(PngChunks, AddChunkPlacement) {
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(2, 1, 8, 3));
  AddChunk(f, "PLTE", {1, 2, 3, 4, 5, 6});
  AddChunk(f, "gAMA", {0, 0, 0xB1, 0x8F});
  AddChunk(f, "IDAT", Deflate({0, 0, 1}));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  png.ChunkList.AddChunk<TChunktEXt>();
  png.ChunkList.AddChunk<TChunkpHYs>();
  png.ChunkList.AddChunk<TChunktRNS>();
  png.ChunkList.AddChunk<TChunktIME>();
  std::vector<std::string> names;
  for (int i = 0; i < png.ChunkList.Count(); ++i) names.push_back(png.ChunkList.Item(i)->Name());
  // The order of the calls does not decide the order in the list. tEXt goes right after IHDR, tRNS
  // right after PLTE because it refers to its entries, pHYs before IDAT, and tIME before IEND.
  EXPECT_EQ(names, (std::vector<std::string>{"IHDR", "tEXt", "PLTE", "tRNS", "gAMA", "pHYs", "IDAT", "tIME", "IEND"}));
  // These chunks may appear once. It makes no difference whether the first one was added by a
  // call, as pHYs was, or came from the file, as gAMA did.
  EXPECT_THROW(png.ChunkList.AddChunk<TChunkpHYs>(), EPngError);
  EXPECT_THROW(png.ChunkList.AddChunk<TChunkgAMA>(), EPngError);
  EXPECT_THROW(png.ChunkList.AddChunk<TChunkIHDR>(), EPngError);
  EXPECT_THROW(png.ChunkList.AddChunk<TChunkIDAT>(), EPngError);
  TPNGObject empty;
  // Without an IHDR there is no place to put a chunk and no header to return, so both calls raise.
  // GetWidth answers 0 instead, so it can be asked of an empty picture.
  EXPECT_THROW(empty.ChunkList.AddChunk<TChunktEXt>(), EPngError);
  EXPECT_THROW(empty.HeaderChunk(), EPNGHeaderNotPresent);
  EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(PngChunks, AssignChunkChecksTheClass) {
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, GreyFile(3, 2)));
  TChunkIHDR copy(&png);
  copy.AssignChunk(png.HeaderChunk());
  EXPECT_EQ(copy.Width, 3u);
  // The pixels come along with the fields: row 1, column 2 is 0x43 in both, from 0x40 + 2 + 1.
  EXPECT_EQ(copy.ImageData.ScanLine(1)[2], png.HeaderChunk().ImageData.ScanLine(1)[2]);
  TChunkgAMA gama(&png);
  // Assignment between different chunk classes is refused in both directions.
  EXPECT_THROW(gama.AssignChunk(png.HeaderChunk()), EPngError);
  EXPECT_THROW(copy.AssignChunk(gama), EPngError);
}

TEST(PngImageData, TwoBitPicturesAreHeldAndWrittenInFourBits) {
  // Grey: levels 0..3 show as 0, 85, 170, 255 and are written as 0, 5, 10, 15.
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(4, 1, 2, 0));
  AddChunk(f, "tRNS", {0, 2});
  // The byte holds the four levels 0, 1, 2 and 3, two bits each from the left, so every level
  // appears once.
  AddChunk(f, "IDAT", Deflate({0, 0b00011011}));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  const Bytes rgba = PictureRGBA(png);
  EXPECT_EQ((Bytes{rgba[0], rgba[4], rgba[8], rgba[12]}), (Bytes{0, 85, 170, 255}));
  EXPECT_EQ(png.TransparentKeyColor(), RGB(170, 170, 170));
  // With filter None the stored rows are the plain samples, and the bytes can be compared
  // directly.
  png.FilterSet = pfNone;
  const Bytes out = Save(png);
  const auto chunks = ParseChunks(out);
  // Byte 8 of IHDR is the bit depth.
  EXPECT_EQ(chunks[0].Data[8], 4);
  EXPECT_EQ(chunks[1].Data, (Bytes{0, 10}));  // the key follows the pixels
  // Levels are multiplied by 5 to fill four bits: 0, 5, 10 and 15 make the bytes 0x05 and 0xAF.
  // The key level 2 becomes 10 in the same way, or it would no longer match its pixels.
  EXPECT_EQ(ImageDataOf(out), (Bytes{0, 0x05, 0xAF}));

  // Palette: indexes kept in their own 4-bit fields, the palette unchanged.
  Bytes p = Signature();
  AddChunk(p, "IHDR", Ihdr(4, 1, 2, 3));
  AddChunk(p, "PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  AddChunk(p, "IDAT", Deflate({0, 0b00011011}));
  AddChunk(p, "IEND", {});
  TPNGObject pal;
  ASSERT_NO_THROW(Load(pal, p));
  pal.FilterSet = pfNone;
  const Bytes pout = Save(pal);
  const auto pchunks = ParseChunks(pout);
  EXPECT_EQ(pchunks[0].Data[8], 4);
  EXPECT_EQ(pchunks[1].Data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Indexes must not be scaled as grey levels are, or they would point at other entries: 0, 1, 2,
  // 3 stay as they are and make 0x01 and 0x23.
  EXPECT_EQ(ImageDataOf(pout), (Bytes{0, 0x01, 0x23}));
}

TEST(PngImageData, SixteenBitsKeepHighBytesAndWriteZeroLowBytes) {
  Bytes raw = {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(1, 1, 16, 2));
  AddChunk(f, "tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  AddChunk(f, "IDAT", Deflate(raw));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  // Rows in memory start with blue, so byte 0 is the high byte of the third sample, 0x9ABC. The
  // low byte is kept apart in LowByteRow.
  EXPECT_EQ(png.PixelRow(0)[0], 0x9A);
  EXPECT_EQ(png.LowByteRow(0)[0], 0xBC);
  EXPECT_EQ(png.TransparentKeyColor(), RGB(0x12, 0x56, 0x9A));
  png.FilterSet = pfNone;
  const Bytes out = Save(png);
  EXPECT_EQ(ImageDataOf(out), (Bytes{0, 0x12, 0, 0x56, 0, 0x9A, 0}));
  // The key loses its low bytes just as the pixels do. Writing the full 0x1234 beside pixels of
  // 0x1200 would leave nothing transparent.
  EXPECT_EQ(ParseChunks(out)[1].Data, (Bytes{0x12, 0, 0x56, 0, 0x9A, 0}));
}

TEST(PngImageData, InterlacedUpFilterStartsEachPassFromZero) {
  // 8 x 8 grey, interlaced; every row of every pass filtered with Up.
  std::vector<std::vector<uint8_t>> picture(8, std::vector<uint8_t>(8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) picture[size_t(y)][size_t(x)] = uint8_t(y * 16 + x);
  // First row, first column, row step and column step of the seven interlace passes.
  const int rs[7] = {0, 0, 4, 0, 2, 0, 1}, cs[7] = {0, 4, 0, 2, 0, 1, 0}, rst[7] = {8, 8, 8, 4, 4, 2, 2},
            cst[7] = {8, 8, 4, 4, 2, 2, 1};
  Bytes raw;
  std::vector<size_t> columns;
  for (int p = 0; p < 7; ++p) {
    // The row above is zero again at the start of a pass. Pass 3 starts with row 4, whose first
    // pixel is 64; a decoder that carried over the 4 from pass 2 would show 68.
    std::vector<uint8_t> prev(8, 0);
    // Rounds up the number of pixels a pass has in a row: pass 4 starts at column 2 with step 4,
    // and (8 - 2 + 3) / 4 is 2. The check after the loop guards these tables.
    columns.push_back(size_t((8 - cs[p] + cst[p] - 1) / cst[p]));
    for (int y = rs[p]; y < 8; y += rst[p]) {
      raw.push_back(2);
      size_t i = 0;
      for (int x = cs[p]; x < 8; x += cst[p], ++i) {
        // The difference wraps to a byte, as the filter requires; the decoder adds modulo 256 and
        // gets the sample back.
        raw.push_back(uint8_t(picture[size_t(y)][size_t(x)] - prev[i]));
        prev[i] = picture[size_t(y)][size_t(x)];
      }
    }
  }
  EXPECT_EQ(columns, (std::vector<size_t>{1, 1, 2, 2, 4, 4, 8}));
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(8, 8, 8, 0, 1));
  AddChunk(f, "IDAT", Deflate(raw));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, f));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(png.PixelRow(y)[x], picture[size_t(y)][size_t(x)]) << x << "," << y;
}

TEST(PngImageData, FilterChoice) {
  struct Case {
    uint32_t Width;
    uint8_t Value;  // 0: all black
    uint8_t Filters;
    int Expected;  // filter of every row, -1: any of the set
  } cases[] = {
      {2, 0x40, pfSub | pfUp, 0},            // rows of 2 bytes never score
      {2, 0x40, pfPaeth, 4},                 // a single filter is taken as is
      {16, 0, pfSub | pfUp, 1},              // ties keep the lower filter
      {16, 0x40, pfPaeth, 4},
      {16, 0x40, 0, 0},                      // empty set: None
      {16, 0x40, pfNone, 0},
      {16, 0x40, pfUp | pfAverage, 2},       // a ramp: Up rows repeat from the second row on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.Width << " filters " << int(c.Filters));
    TPNGObject png;
    ASSERT_NO_THROW(Load(png, GreyFile(c.Width, 4, {}, c.Value)));
    // GreyFile with value 0 still makes a ramp of x + y, so the loaded pixels are cleared here to
    // get rows on which all filters tie.
    if (c.Value == 0) std::memset(png.HeaderChunk().ImageData.Bits(), 0, png.HeaderChunk().ImageData.RowBytes() * 4);
    png.FilterSet = c.Filters;
    const auto filters = FilterBytes(Save(png), c.Width, 4);
    // The first row has no row above it, so Up leaves its values as large as they were and Average
    // may win. From the second row on, Up gives a row of ones in this ramp, so only those rows are
    // compared.
    for (size_t r = (c.Filters == (pfUp | pfAverage) ? 1 : 0); r < filters.size(); ++r) EXPECT_EQ(filters[r], c.Expected) << "row " << r;
  }
}

TEST(PngImageData, ImageDataSplitAtMaxDataChunkSize) {
  std::mt19937 rnd(1);
  const uint32_t w = 400, h = 300;  // 120300 bytes stored: level 0 keeps them
  TPNGObject png;
  ASSERT_NO_THROW(Load(png, GreyFile(w, h)));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) png.PixelRow(int(y))[x] = uint8_t(rnd());
  png.ZlibLevel = 0;
  png.FilterSet = pfNone;
  // 1000 is below the least size allowed and is raised to 65535. The 120300 bytes plus the small
  // zlib overhead then need two chunks, the first one full.
  png.SetMaxDataChunkSize(1000);
  EXPECT_EQ(png.MaxDataChunkSize(), 65535u);
  std::vector<size_t> sizes;
  for (auto& c : ParseChunks(Save(png)))
    if (c.Type == "IDAT") sizes.push_back(c.Data.size());
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], 65535u);
  EXPECT_GT(sizes[1], 0u);
  EXPECT_LT(sizes[1], 65535u);
}

}  // namespace

namespace {
// The tests of broken data further down count on rows that were never decoded being zero, so a
// newly prepared picture must start that way.
TEST(PngChunks, PreparedPictureIsZero) {
  for (uint8_t type : {uint8_t(0), uint8_t(2), uint8_t(3), uint8_t(4)}) {
    TPNGObject png;
    TChunkIHDR h(&png);
    h.Width = 5, h.Height = 3, h.BitDepth = 8, h.ColorType = type;
    h.PrepareImageData();
    // Goes by RowBytes and not by width, so all bytes of pixels with several samples are covered.
    for (int y = 0; y < 3; ++y)
      for (size_t x = 0; x < h.ImageData.RowBytes(); ++x) ASSERT_EQ(h.ImageData.ScanLine(y)[x], 0) << int(type);
  }
}
}  // namespace

// libpng (through pngtopam) reads the file without an error.
static void ExpectLibpngReads(const Bytes& file, const std::string& name) {
  REQUIRE_REFERENCE_TOOL("pngtopam");
  // The name becomes part of a file name and of a quoted shell command, so callers must pass plain
  // text without quotes or slashes.
  const std::string path = TempFilePath("qd_png_written_" + name + ".png");
  SaveFileBytes(path, file.data(), file.size());
  // A failed expectation does not leave the function, so the temporary file is removed in either
  // case.
  EXPECT_EQ(std::system(("pngtopam '" + path + "' >/dev/null 2>&1").c_str()), 0) << name;
  std::remove(path.c_str());
}

// What no PNG reader takes is refused with the codec's error, so it is never
// written back.
TEST(PngChunks, InvalidFieldsAndChunksRefused) {
  const Bytes row = {0, 1, 0};  // filter None, palette indices 1 and 0
  const Bytes plte = {10, 20, 30, 40, 50, 60};
  // PLTE comes in through the list and is not written by default, so the same builder can make a
  // file with an empty palette or with none.
  auto paletteFile = [&](const std::vector<std::pair<std::string, Bytes>>& before, const Bytes& raw) {
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(2, 1, 8, 3));
    for (auto& [type, data] : before) AddChunk(f, type, data);
    AddChunk(f, "IDAT", Deflate(raw));
    AddChunk(f, "IEND", {});
    return f;
  };
  Bytes filterMethod = Signature();
  Bytes h = Ihdr(2, 1, 8, 3);
  // Byte 11 of IHDR is the filter method. Everything else in this file is valid, so only that byte
  // can cause the error.
  h[11] = 1;
  AddChunk(filterMethod, "IHDR", h);
  AddChunk(filterMethod, "PLTE", plte);
  AddChunk(filterMethod, "IDAT", Deflate(row));
  AddChunk(filterMethod, "IEND", {});

  ExpectLoadThrows<EPngInvalidIHDR>(filterMethod);
  // Row filters run from 0 to 4. The test takes the first two values above that and the largest a
  // byte can hold.
  for (uint8_t filter : {5, 6, 255}) {
    SCOPED_TRACE(int(filter));
    ExpectLoadThrows<EPNGZLIBError>(paletteFile({{"PLTE", plte}}, {filter, 1, 0}));
  }
  ExpectLoadThrows<EPNGInvalidPalette>(paletteFile({{"PLTE", {}}}, row));
  ExpectLoadThrows<EPNGInvalidPalette>(paletteFile({}, row));
  // Every filter type the format has still decodes.
  for (uint8_t filter = 0; filter <= 4; ++filter) {
    TPNGObject png;
    EXPECT_NO_THROW(Load(png, paletteFile({{"PLTE", plte}}, {filter, 1, 0}))) << int(filter);
  }
}

// A tRNS before the palette applies to nothing: it is dropped, as other
// readers drop it, and not written back.
TEST(PngChunks, TransparencyBeforePaletteIgnored) {
  Bytes f = Signature();
  AddChunk(f, "IHDR", Ihdr(2, 1, 8, 3));
  // After the palette, {0, 255} would make entry 0 a key colour of kind 1, so the kind 0 expected
  // below shows that it was not applied.
  AddChunk(f, "tRNS", {0, 255});
  AddChunk(f, "PLTE", {10, 20, 30, 40, 50, 60});
  AddChunk(f, "IDAT", Deflate({0, 0, 1}));
  AddChunk(f, "IEND", {});
  TPNGObject png;
  Load(png, f);
  EXPECT_EQ(png.ChunkList.FindChunk<TChunktRNS>(), nullptr);
  EXPECT_EQ(png.TransparencyKind(), 0);
  for (const TRawChunk& c : ParseChunks(Save(png))) EXPECT_NE(c.Type, "tRNS");
}

// The header is written with the only compression and filter methods there
// are, whatever its fields were set to.
TEST(PngChunks, HeaderWritesTheDefinedMethods) {
  TPNGObject png;
  Load(png, GreyFile(3, 2));
  // Both values would be refused on reading, so copying these fields into the file would produce
  // one that cannot be loaded again.
  png.HeaderChunk().FilterMethod = 1;
  png.HeaderChunk().CompressionMethod = 2;
  const Bytes saved = Save(png);
  const auto chunks = ParseChunks(saved);
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0].Data[10], 0);
  EXPECT_EQ(chunks[0].Data[11], 0);
  TPNGObject back;
  EXPECT_NO_THROW(Load(back, saved));
  ExpectLibpngReads(saved, "methods");
}

// A palette in a true-colour picture is a suggestion: written back as read,
// never emptied. In a grey picture it is dropped. Either way the written file
// reads again.
TEST(PngChunks, PaletteOutsidePalettePictures) {
  const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  struct Case {
    const char* What;
    uint8_t ColorType;
    Bytes Row;
    bool Kept;
  } cases[] = {
      {"RGB", 2, {0, 1, 2, 3}, true},
      {"RGBA", 6, {0, 1, 2, 3, 4}, true},
      {"grey", 0, {0, 7}, false},
      {"grey and alpha", 4, {0, 7, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(1, 1, 8, c.ColorType));
    AddChunk(f, "PLTE", plte);
    AddChunk(f, "IDAT", Deflate(c.Row));
    AddChunk(f, "IEND", {});
    TPNGObject png;
    Load(png, f);
    // Taken before saving, so the reloaded picture is compared with what was first read and a lost
    // palette cannot hide a change in the pixels.
    const Bytes picture = PictureRGBA(png);
    const Bytes saved = Save(png);
    bool found = false;
    for (const TRawChunk& chunk : ParseChunks(saved))
      if (chunk.Type == "PLTE") {
        found = true;
        EXPECT_EQ(chunk.Data, plte);
      }
    EXPECT_EQ(found, c.Kept);
    TPNGObject back;
    Load(back, saved);
    EXPECT_EQ(PictureRGBA(back), picture);
    ExpectLibpngReads(saved, std::to_string(c.ColorType));
  }
}

namespace {
// A tall picture of each layout, every filter in use: decoded in blocks of rows
// put into the picture while the next block is inflated.
Bytes TallPicture(uint8_t colorType, uint8_t depth, uint32_t w, uint32_t h, Bytes& pixels) {
  TPNGObject png;
  // The flag is on while the basic chunks are put together by hand. Without it AddChunk refuses an
  // empty picture, as AddChunkPlacement shows. It is turned off again before the picture is used.
  png.CreatingImage = 1;
  auto* ihdr = png.ChunkList.AddChunk<TChunkIHDR>();
  ihdr->Width = w, ihdr->Height = h, ihdr->BitDepth = depth, ihdr->ColorType = colorType;
  // Has to come after the fields are set, since the size and layout of the rows depend on them.
  ihdr->PrepareImageData();
  png.ChunkList.AddChunk<TChunkIDAT>();
  png.ChunkList.AddChunk<TChunkIEND>();
  png.CreatingImage = 0;
  std::mt19937 rnd(colorType * 100u + depth);
  const size_t bytes = png.HeaderChunk().ImageData.RowBytes();
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = png.PixelRow(int(y));
    // Smooth stretches and noisy ones, so that the adaptive choice takes every filter.
    for (size_t x = 0; x < bytes; ++x) row[x] = uint8_t(y % 3 == 0 ? rnd() : (x / 3 + 2 * y) / 5 + rnd() % 3);
    // AlphaRow gives null for a layout without separate alpha, and such a picture has nothing more
    // to fill.
    if (uint8_t* a = png.AlphaRow(int(y)))
      for (uint32_t x = 0; x < w; ++x) a[x] = uint8_t(x * 7 ^ y);
  }
  png.FilterSet = 31;
  // The reference is read from the pixels in memory, before any coding, so a fault in writing and
  // one in reading both show up.
  pixels = PictureRGBA(png);
  return Save(png);
}
}  // namespace

TEST(PngImageData, TallPicturesDecodeTheSameOnOneThreadAndEveryCore) {
  const struct {
    uint8_t ColorType, Depth;
  } cases[] = {{2, 8}, {6, 8}, {0, 8}, {4, 8}, {2, 16}, {6, 16}, {4, 16}, {0, 1}, {0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.ColorType) << " depth " << int(c.Depth));
    Bytes before;
    // Neither side is a round number: 61 pixels at 1 bit end inside a byte, and 203 rows do not
    // divide into equal blocks of a power of two.
    const Bytes file = TallPicture(c.ColorType, c.Depth, 61, 203, before);
    for (int threads : {1, 0}) {
      // The setting lasts for one turn of the loop, so it covers both the load and the comparison.
      TScopedPixelThreads scope(threads);
      TPNGObject back;
      ASSERT_NO_THROW(Load(back, file));
      EXPECT_EQ(PictureRGBA(back), before) << threads << " threads";
    }
  }
}

// Image data that ends part way: the rows before the end are in the picture when
// the error is raised, the rest are still zero, whatever the thread count.
TEST(PngImageData, RowsBeforeTheEndOfTheDataAreKept) {
  Bytes full;
  const uint32_t w = 45, h = 150;
  const Bytes file = TallPicture(2, 8, w, h, full);
  const Bytes raw = ImageDataOf(file);
  // A stored row is 3 * 45 samples and a filter byte, 136 bytes, while a row from PictureRGBA is 4
  // * 45 = 180. The two must not be mixed when a row is looked up.
  const size_t stride = 3 * w + 1, pictureRow = size_t(4) * w;
  for (size_t rows : {10, 70, 149}) {
    SCOPED_TRACE(testing::Message() << rows << " rows");
    // Ends in the middle of a row: for 10 rows that is 1360 + 68 bytes. The half row must not
    // appear in the picture, so the zero check below starts with it. Deflate closes the stream
    // properly, so the only fault is that it is short.
    const Bytes cut(raw.begin(), raw.begin() + ptrdiff_t(rows * stride + stride / 2));
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(w, h, 8, 2));
    AddChunk(f, "IDAT", Deflate(cut));
    AddChunk(f, "IEND", {});
    for (int threads : {1, 0}) {
      TScopedPixelThreads scope(threads);
      TPNGObject png;
      EXPECT_THROW(Load(png, f), EPNGZLIBError);
      // The object is still usable after the exception and keeps its full size, with the rows
      // decoded so far.
      const Bytes got = PictureRGBA(png);
      ASSERT_EQ(got.size(), full.size());
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + ptrdiff_t(rows * pictureRow), full.begin())) << threads;
      size_t nonZero = 0;
      for (size_t y = rows; y < h; ++y)
        for (size_t x = 0; x < w; ++x) nonZero += got[y * pictureRow + 4 * x] | got[y * pictureRow + 4 * x + 1] | got[y * pictureRow + 4 * x + 2];
      EXPECT_EQ(nonZero, 0u) << threads;
    }
  }
}

// A row with an unknown filter stops the reading there: the rows above it are in
// the picture, the rest still zero, and its error is the one raised even when
// the data is also cut short a little further on, whatever the thread count.
TEST(PngImageData, UnknownFilterStopsAtItsRow) {
  Bytes full;
  const uint32_t w = 45, h = 150;
  const Bytes file = TallPicture(2, 8, w, h, full);
  const Bytes raw = ImageDataOf(file);
  const size_t stride = 3 * w + 1, pictureRow = size_t(4) * w;
  const struct {
    size_t BadRow, CutRow;  // CutRow h: not cut
  } cases[] = {{0, h}, {31, h}, {32, h}, {100, h}, {149, h}, {40, 41}, {63, 64}, {64, 90}};
  // The bad row always lies before the cut, so its filter byte is in the data. With {40, 41} the
  // data ends half a row after row 40, and the reader meets both faults close together.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bad row " << c.BadRow << ", cut at " << c.CutRow);
    Bytes data(raw.begin(), raw.begin() + ptrdiff_t(std::min(raw.size(), c.CutRow * stride + stride / 2)));
    // 5 is the first value above the known filter types; the samples of the row stay as they were.
    data[c.BadRow * stride] = 5;
    Bytes f = Signature();
    AddChunk(f, "IHDR", Ihdr(w, h, 8, 2));
    AddChunk(f, "IDAT", Deflate(data));
    AddChunk(f, "IEND", {});
    for (int threads : {1, 0}) {
      TScopedPixelThreads scope(threads);
      TPNGObject png;
      try {
        Load(png, f);
        ADD_FAILURE() << "no error";
      } catch (const EPNGZLIBError& e) {
        // Data that is cut short raises the same class, so only the text tells which of the two
        // faults was reported.
        EXPECT_NE(std::string(e.what()).find("invalid filter type"), std::string::npos) << e.what();
      }
      const Bytes got = PictureRGBA(png);
      ASSERT_EQ(got.size(), full.size());
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + ptrdiff_t(c.BadRow * pictureRow), full.begin())) << threads;
      size_t nonZero = 0;
      // Starts at the bad row itself, which must stay zero too. With bad row 0 nothing was
      // decoded, and the comparison above has no bytes to look at.
      for (size_t y = c.BadRow; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
          nonZero += got[y * pictureRow + 4 * x] | got[y * pictureRow + 4 * x + 1] | got[y * pictureRow + 4 * x + 2];
      EXPECT_EQ(nonZero, 0u) << threads;
    }
  }
}
