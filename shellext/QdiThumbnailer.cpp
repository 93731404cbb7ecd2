// The thumbnailer of the native files for the desktop's file managers:
//   qdi-thumbnailer [-s size] input output
// writes the stored thumbnail of a layered image (.qdi), or the rendered
// thumbnail of a selection (.qds) or path (.qdv), as a PNG file no larger
// than size x size. Exit status 0 on success, 1 on any failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "document/LayeredFile.h"
#include "formats/hub/QdsImage.h"
#include "formats/hub/QdvImage.h"
#include "formats/png/PngObject.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "raster/resample/Resize24.h"

namespace {

// Larger requests are cut: the stored thumbnails are smaller anyway.
constexpr int MaxSize = 1024;
constexpr int DefaultSize = 256;

int Usage() {
  std::fprintf(stderr, "usage: qdi-thumbnailer [-s size] input output\n");
  return 1;
}

TBitmap ReadThumbnail(const std::string& fileName) {
  TBitmap picture;
  const std::string ext = AnsiLowerCase(ExtractFileExt(fileName));
  if (ext == ".qdi") {
    TMyImageLayeredReg image;
    image.ThumbnailOnly = true;
    image.LoadFromFile(fileName);
    image.AssignTo(picture);
  } else if (ext == ".qds") {
    TQdsImage selection;
    selection.ThumbnailMode = true;
    selection.LoadFromFile(fileName);
    selection.AssignTo(picture);
  } else if (ext == ".qdv") {
    TQdvImage path;
    path.ThumbnailMode = true;
    path.LoadFromFile(fileName);
    path.AssignTo(picture);
  } else {
    throw Exception("not a native file");
  }
  if (picture.Width() < 1 || picture.Height() < 1) throw Exception("no thumbnail");
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  int size = DefaultSize;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-s" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (input.empty()) {
      input = a;
    } else if (output.empty()) {
      output = a;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty() || size < 1) return Usage();
  size = std::min(size, MaxSize);
  try {
    TBitmap picture = ReadThumbnail(input);
    picture.SetPixelFormat(pf24bit);
    const int w = picture.Width(), h = picture.Height();
    if (w > size || h > size) {
      const double s = std::min(double(size) / w, double(size) / h);
      ResizeBitmap(std::max(1, int(w * s + 0.5)), std::max(1, int(h * s + 0.5)), 2, picture);
    }
    TPNGObject png;
    png.Assign(picture);
    const std::string temp = SafeWriteTempName(output);
    png.SaveToFile(temp);
    if (!CommitSafeWrite(temp, output)) {
      DeleteFile(temp);
      throw Exception("cannot write " + output);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qdi-thumbnailer: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  return 0;
}
