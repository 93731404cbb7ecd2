#pragma once
// Lower code calls upward through a small interface that the higher layer
// implements and installs at start-up: Install…(T*) puts it in place (not
// owned; nullptr removes it) and Current…() answers it. A test puts a recording
// fake in place for one scope with this installer, which gives the previous
// one back on every way out.
template <class T, void (*Install)(T*), T* (*Current)()>
class TScopedInstall {
 public:
  explicit TScopedInstall(T* Replacement) : FPrevious(Current()) { Install(Replacement); }
  ~TScopedInstall() { Install(FPrevious); }
  TScopedInstall(const TScopedInstall&) = delete;
  TScopedInstall& operator=(const TScopedInstall&) = delete;

 private:
  T* FPrevious;
};
