#pragma once
// Helpers shared by the JPEG and metadata tests: the reference tools (djpeg,
// cjpeg, exiftool) run on files, portable maps read back, and small JPEG
// files built segment by segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReferenceTools.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

inline const std::string kExifCorpus = std::string(QD_SHARED_DIR) + "/corpora/exif";

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string RunText(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A decoded portable map: 1 (grey) or 3 (RGB) channels.
struct TPnm {
  int Width = 0, Height = 0, Channels = 0;
  Bytes Pixels;
};

inline bool ReadPnm(const std::string& file, TPnm& pnm) {
  Bytes b;
  try {
    b = LoadFileBytes(file);
  } catch (...) {
    return false;
  }
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < b.size()) {
      if (b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
      } else if (isspace(b[pos])) {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += char(b[pos++]);
      }
    }
    return t;
  };
  const std::string magic = token();
  if (magic != "P5" && magic != "P6") return false;
  pnm.Channels = magic == "P5" ? 1 : 3;
  pnm.Width = std::atoi(token().c_str());
  pnm.Height = std::atoi(token().c_str());
  if (std::atoi(token().c_str()) != 255) return false;
  ++pos;
  const size_t need = size_t(pnm.Width) * size_t(pnm.Height) * size_t(pnm.Channels);
  if (b.size() < pos + need) return false;
  pnm.Pixels.assign(b.begin() + long(pos), b.begin() + long(pos + need));
  return true;
}

// djpeg's decode of a file at 1/denom; false when djpeg refuses it.
inline bool Djpeg(const std::string& file, int denom, TPnm& pnm, bool grey = false) {
  if (!qdtest::RequireReferenceTool("djpeg")) return false;
  const std::string out = TempFilePath("djpeg_ref.pnm");
  std::remove(out.c_str());
  const int rc = std::system(("djpeg -scale 1/" + std::to_string(denom) + (grey ? " -grayscale" : "") +
                              " -outfile " + Quote(out) + " " + Quote(file) + " 2>/dev/null")
                                 .c_str());
  // Exit status 2 reports warnings (corrupt data, a premature end) with a picture.
  const int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (status != 0 && status != 2) return false;
  return ReadPnm(out, pnm);
}

// Our picture (8-bit grey or 24/32-bit B, G, R) as the map's channels; the
// first differing sample's position in where, -1 when equal.
inline long FirstDifference(const TBitmap& bmp, const TPnm& pnm) {
  if (bmp.Width() != pnm.Width || bmp.Height() != pnm.Height) return 0;
  const int bpp = bmp.BitsPerPixel() / 8;
  if ((pnm.Channels == 1) != (bmp.PixelFormat() == pf8bit)) return 0;
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* row = bmp.ScanLine(y);
    const uint8_t* ref = pnm.Pixels.data() + size_t(y) * size_t(pnm.Width) * size_t(pnm.Channels);
    for (int x = 0; x < bmp.Width(); ++x) {
      for (int c = 0; c < pnm.Channels; ++c) {
        const uint8_t ours = pnm.Channels == 1 ? row[x] : row[x * bpp + (2 - c)];
        if (ours != ref[x * pnm.Channels + c]) return long(y) * bmp.Width() + x;
      }
    }
  }
  return -1;
}

inline void PutSegment(Bytes& file, uint8_t marker, const std::string& payload) {
  file.push_back(0xFF);
  file.push_back(marker);
  const size_t n = payload.size() + 2;
  file.push_back(uint8_t(n >> 8));
  file.push_back(uint8_t(n));
  file.insert(file.end(), payload.begin(), payload.end());
}

inline std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, bytes.data(), bytes.size());
  return path;
}

// A 24-bit test picture with smooth gradients and some edges.
inline TBitmap TestPicture(int w, int h) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      row[x * 3] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
      row[x * 3 + 1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
      row[x * 3 + 2] = uint8_t(((x / 8 + y / 8) & 1) ? 200 : 40);
    }
  }
  return b;
}

}  // namespace jpegtest
