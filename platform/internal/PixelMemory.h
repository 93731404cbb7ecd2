#pragma once
// How TBitmap holds its pixels; internal to platform/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Memory of picture buffers. Large blocks are mapped on huge-page boundaries
// and advised as huge pages: a fresh picture of tens of megabytes otherwise
// costs a page fault per 4 KB, which outweighed decoding or filling it.
void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* p, size_t bytes) noexcept;
// The mapped road of the two above, whatever the size (sanitised builds never
// take it on their own).
void* MapPixelMemory(size_t bytes);
void UnmapPixelMemory(void* p, size_t bytes) noexcept;

// Leaves new bytes uninitialised: a picture's memory is always filled right
// after it is allocated, and zeroing it first doubled the cost.
template <typename T>
struct TNoInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TPixelBytes = std::vector<uint8_t, TNoInitAllocator<uint8_t>>;
