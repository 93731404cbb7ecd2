#pragma once
// Shared-object loading for plug-ins and language libraries.
#include <string>

class TDynLib {
 public:
  TDynLib() = default;
  ~TDynLib() { Close(); }
  TDynLib(const TDynLib&) = delete;
  TDynLib& operator=(const TDynLib&) = delete;
  TDynLib(TDynLib&& other) noexcept : FHandle(other.FHandle), FError(std::move(other.FError)) { other.FHandle = nullptr; }
  TDynLib& operator=(TDynLib&& other) noexcept;

  // False with LastError set when the library cannot be loaded.
  bool Open(const std::string& fileName);
  // A library of the distribution by its bare file name ("libfoo.so.1"),
  // found in the system's library folders, never the working folder. It stays
  // mapped after Close: libraries that start worker threads (OpenMP) must not
  // be unmapped under them.
  bool OpenSystem(const std::string& fileName);
  bool IsOpen() const { return FHandle != nullptr; }
  // nullptr when the entry point is missing.
  void* Symbol(const std::string& name);
  template <typename F>
  F Function(const std::string& name) {
    return reinterpret_cast<F>(Symbol(name));
  }
  void Close();
  const std::string& LastError() const { return FError; }

 private:
  bool Load(const std::string& path, int flags);

  void* FHandle = nullptr;
  std::string FError;
};
