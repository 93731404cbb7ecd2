#pragma once
// Helpers of the TIFF tests: reference decodes by libtiff's tiff2rgba and by
// ImageMagick, our pictures as straight RGBA, and small files made with
// libtiff itself.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ReferenceTools.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"

namespace tifftest {

using Bytes = std::vector<uint8_t>;

struct TRgbaPicture {
  int Width = 0;
  int Height = 0;
  Bytes Pixels;  // R, G, B, A per pixel, rows top-down
  bool Valid() const { return Width > 0 && Height > 0; }
};

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

inline std::string ScratchFile(const std::string& name) { return TempFilePath("tifftest-" + name); }

// The first page of a plain 8-bit RGBA or RGB file, read with libtiff's scanline interface.
inline TRgbaPicture ReadPlainRgba(const std::string& path) {
  TRgbaPicture out;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return out;
  uint32_t w = 0, h = 0;
  uint16_t spp = 0, bps = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  if (bps == 8 && (spp == 3 || spp == 4)) {
    Bytes line(size_t(TIFFScanlineSize(tif)));
    out.Pixels.resize(size_t(w) * h * 4);
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
      ok = TIFFReadScanline(tif, line.data(), y, 0) == 1;
      for (uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          out.Pixels[(size_t(y) * w + x) * 4 + size_t(c)] = c < spp ? line[x * spp + size_t(c)] : 255;
    }
    if (ok) out.Width = int(w), out.Height = int(h);
  }
  TIFFClose(tif);
  return out;
}

// tiff2rgba's decode (libtiff's RGBA reader, top-left orientation, colour
// multiplied by alpha); invalid when tiff2rgba refuses the file.
inline TRgbaPicture Tiff2RgbaReference(const std::string& path) {
  const std::string out = ScratchFile("reference.tif");
  DeleteFile(out);
  TRgbaPicture ref;
  if (!qdtest::RequireReferenceTool("tiff2rgba")) return ref;
  if (std::system(("tiff2rgba -c none " + Quoted(path) + " " + Quoted(out) + " >/dev/null 2>&1").c_str()) == 0)
    ref = ReadPlainRgba(out);
  DeleteFile(out);
  return ref;
}

// ImageMagick's decode of the first page, straight RGBA at 8 bits.
inline TRgbaPicture MagickReference(const std::string& path) {
  TRgbaPicture ref;
  if (!qdtest::RequireReferenceTool("convert")) return ref;
  const std::string size =
      "convert " + Quoted("tiff:" + path + "[0]") + " -format '%w %h' info: 2>/dev/null";
  FILE* p = popen(size.c_str(), "r");
  if (!p) return ref;
  int w = 0, h = 0;
  const bool sized = std::fscanf(p, "%d %d", &w, &h) == 2;
  pclose(p);
  if (!sized) return ref;
  const std::string pixels = "convert " + Quoted("tiff:" + path + "[0]") + " -depth 8 rgba:- 2>/dev/null";
  p = popen(pixels.c_str(), "r");
  if (!p) return ref;
  ref.Pixels.resize(size_t(w) * size_t(h) * 4);
  const size_t n = std::fread(ref.Pixels.data(), 1, ref.Pixels.size(), p);
  pclose(p);
  if (n == ref.Pixels.size()) ref.Width = w, ref.Height = h;
  return ref;
}

// Our 24-bit or 32-bit picture as straight RGBA.
inline TRgbaPicture PictureRgba(const TBitmap& picture) {
  TRgbaPicture out;
  out.Width = picture.Width();
  out.Height = picture.Height();
  const int bpp = picture.PixelFormat() == pf32bit ? 4 : 3;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += bpp)
      out.Pixels.insert(out.Pixels.end(), {p[2], p[1], p[0], bpp == 4 ? p[3] : uint8_t(255)});
  }
  return out;
}

// libtiff's product of straight colour and alpha.
inline uint8_t Premultiplied(uint8_t v, uint8_t a) { return uint8_t((v * a + 127) / 255); }

// At most a few differences reported; true when the two are the same.
inline bool ExpectSameRgba(const TRgbaPicture& ours, const TRgbaPicture& ref, bool premultiplyOurs) {
  EXPECT_EQ(ours.Width, ref.Width);
  EXPECT_EQ(ours.Height, ref.Height);
  if (ours.Width != ref.Width || ours.Height != ref.Height || ours.Pixels.size() != ref.Pixels.size()) return false;
  int mismatches = 0;
  for (size_t i = 0; i < ours.Pixels.size() && mismatches < 5; i += 4) {
    const uint8_t a = ours.Pixels[i + 3];
    for (size_t c = 0; c < 4; ++c) {
      uint8_t o = premultiplyOurs && c < 3 ? Premultiplied(ours.Pixels[i + c], a) : ours.Pixels[i + c];
      // A premultiplied colour above its alpha (as some files store) has no
      // straight colour: it comes back full, or as stored where alpha is 0.
      if (premultiplyOurs && c < 3 && ref.Pixels[i + c] > ref.Pixels[i + 3] &&
          (ours.Pixels[i + c] == 255 || (a == 0 && ours.Pixels[i + c] == ref.Pixels[i + c])))
        o = ref.Pixels[i + c];
      if (o != ref.Pixels[i + c]) {
        ADD_FAILURE() << "pixel " << i / 4 << " (" << (i / 4) % size_t(ours.Width) << ", "
                      << (i / 4) / size_t(ours.Width) << ") channel " << c << ": " << int(o) << " vs reference "
                      << int(ref.Pixels[i + c]);
        ++mismatches;
      }
    }
  }
  return mismatches == 0;
}

// A small file written with libtiff: the callback sets the tags, rows come
// from the sample bytes given (contiguous, top row first).
inline void WriteTiffWithLibtiff(const std::string& path, uint32_t w, uint32_t h, uint16_t spp, uint16_t bps,
                                 uint16_t photometric, const Bytes& samples,
                                 const std::function<void(TIFF*)>& moreTags = nullptr) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  if (moreTags) moreTags(tif);
  const size_t rowBytes = (size_t(w) * spp * bps + 7) / 8;
  for (uint32_t y = 0; y < h; ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t*>(samples.data() + y * rowBytes), y, 0);
  TIFFClose(tif);
}

// An 8-bit RGB file in LZW-coded tiles of tw x th, written with libtiff from
// RGB samples (top row first); tiles overhanging the picture are padded with 0.
inline void WriteTiledRgbWithLibtiff(const std::string& path, uint32_t w, uint32_t h, uint32_t tw, uint32_t th,
                                     const Bytes& samples) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
  Bytes tile(size_t(tw) * th * 3);
  for (uint32_t ty = 0; ty < h; ty += th)
    for (uint32_t tx = 0; tx < w; tx += tw) {
      std::fill(tile.begin(), tile.end(), 0);
      for (uint32_t y = ty; y < std::min(h, ty + th); ++y)
        for (uint32_t x = tx; x < std::min(w, tx + tw); ++x)
          for (int c = 0; c < 3; ++c)
            tile[(size_t(y - ty) * tw + (x - tx)) * 3 + c] = samples[(size_t(y) * w + x) * 3 + c];
      EXPECT_GT(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
    }
  TIFFClose(tif);
}

// The picture's colours as straight RGBA (palette looked up).
inline TRgbaPicture ExpectedRgba(const TBitmap& picture) {
  if (picture.PixelFormat() == pf32bit) return PictureRgba(picture);
  TBitmap rgb(picture);
  rgb.SetPixelFormat(pf24bit);
  return PictureRgba(rgb);
}

// tiffinfo's report of a file.
inline std::string TiffInfo(const std::string& path) {
  std::string text;
  if (!qdtest::RequireReferenceTool("tiffinfo")) return text;
  FILE* p = popen(("tiffinfo " + Quoted(path) + " 2>&1").c_str(), "r");
  if (!p) return text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  pclose(p);
  return text;
}

}  // namespace tifftest
