/*
 * Wraps dlopen, dlsym and dlclose around one handle that a single object owns. Both open calls
 * close the former library first and then share Load, which overwrites the handle without looking
 * at it and leaves the reason for a failure in FError.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>

TDynLib& TDynLib::operator=(TDynLib&& other) noexcept {
  if (this != &other) {
    Close();
    FHandle = other.FHandle;
    FError = std::move(other.FError);
    // The source must forget the handle, or its destructor would close it a second time.
    other.FHandle = nullptr;
  }
  return *this;
}

bool TDynLib::Load(const std::string& path, int flags) {
  FHandle = dlopen(path.c_str(), flags);
  if (!FHandle) {
    const char* e = dlerror();
    FError = e ? e : "cannot load library";
    return false;
  }
  FError.clear();
  return true;
}

bool TDynLib::Open(const std::string& fileName) {
  Close();
  // A bare name would search the system paths: only load what was named.
  return Load(fileName.find('/') == std::string::npos ? "./" + fileName : fileName, RTLD_NOW | RTLD_LOCAL);
}

bool TDynLib::OpenSystem(const std::string& fileName) {
  Close();
  if (fileName.empty() || fileName.find('/') != std::string::npos) {
    FError = "not a bare library name: " + fileName;
    return false;
  }
  return Load(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* TDynLib::Symbol(const std::string& name) {
  if (!FHandle) return nullptr;
  // Clears an earlier error: dlsym may return null for a symbol that exists, so only a fresh
  // dlerror tells a failure.
  dlerror();
  void* p = dlsym(FHandle, name.c_str());
  if (const char* e = dlerror()) {
    FError = e;
    return nullptr;
  }
  return p;
}

void TDynLib::Close() {
  if (FHandle) dlclose(FHandle);
  FHandle = nullptr;
}
