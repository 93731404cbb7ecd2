#pragma once
// Sees every file a TFileStream opens, before it is opened (tests count the
// reads of one open through it).
#include <string>

#include "platform/ScopedInstall.h"
#include "platform/Streams.h"

class TFileOpenWatch {
 public:
  virtual ~TFileOpenWatch() = default;
  virtual void FileOpening(const std::string& fileName, TFileMode mode) = 0;
};
// Not owned; nullptr removes it.
void InstallFileOpenWatch(TFileOpenWatch* watch);
TFileOpenWatch* CurrentFileOpenWatch();
using TScopedFileOpenWatch = TScopedInstall<TFileOpenWatch, InstallFileOpenWatch, CurrentFileOpenWatch>;
