// Replays the saved inputs of one libFuzzer target (its corpus folder) so that
// every crash once found stays fixed.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int count = 0;
  if (DIR* d = opendir(argv[1])) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string path = std::string(argv[1]) + "/" + e->d_name;
      std::vector<uint8_t> bytes = LoadFileBytes(path);
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
    closedir(d);
  }
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("replayed %d saved inputs from %s\n", count, argv[1]);
  return 0;
}
