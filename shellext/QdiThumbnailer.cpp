// The thumbnailer of the native files for the desktop's file managers:
//   qdi-thumbnailer [-s size] input output
// writes the thumbnail of a layered image (.qdi), a selection (.qds) or a
// path (.qdv) as a PNG file no larger than size x size. Exit status 0 on
// success, 1 on any failure (and no output file).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "document/PathControl.h"
#include "document/ShapeManager.h"
#include "formats/hub/NativeThumbnail.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

// Larger requests are cut: the stored thumbnails are smaller anyway.
constexpr int MaxSize = 1024;
constexpr int DefaultSize = 256;

int Usage() {
  std::fprintf(stderr, "usage: qdi-thumbnailer [-s size] input output\n");
  return 1;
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
  // No one to show a message to: failures are the exit status.
  ShowShapeFileErrors = false;
  ShowPathFileErrors = false;
  TNativeFileKind kind;
  if (!NativeFileKind(input, kind)) {
    std::fprintf(stderr, "qdi-thumbnailer: %s: not a native file\n", input.c_str());
    return 1;
  }
  std::string temp;
  try {
    TBitmap picture;
    {
      TFileStream in(input, fmOpenRead);
      picture = ReadNativeThumbnail(in, kind, size);
    }
    // Written beside the target and renamed over it once complete.
    temp = SafeWriteTempName(output);
    {
      TFileStream out(temp, fmCreate);
      WriteThumbnailPng(picture, out);
    }
    if (!CommitSafeWrite(temp, output)) throw Exception("cannot write " + output);
  } catch (const std::exception& e) {
    if (!temp.empty()) DeleteFile(temp);
    std::fprintf(stderr, "qdi-thumbnailer: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  return 0;
}
