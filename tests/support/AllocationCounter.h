#pragma once
// Bytes asked of the heap while a counter lives: malloc and new alike, the C
// libraries' own blocks included, through the sanitizer's allocation hooks.
// Without a sanitizer there is nothing to count with: Available() is false.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_TEST_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QD_TEST_ALLOCATION_HOOKS 1
#endif

#ifdef QD_TEST_ALLOCATION_HOOKS
// The sanitizer runtime's hook installer (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace qdtest {

class TAllocationCounter {
 public:
  TAllocationCounter() {
#ifdef QD_TEST_ALLOCATION_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    FInstalled = installed;
#endif
    Counted().store(0);
    Counting().store(true);
  }
  ~TAllocationCounter() { Counting().store(false); }
  TAllocationCounter(const TAllocationCounter&) = delete;
  TAllocationCounter& operator=(const TAllocationCounter&) = delete;

  bool Available() const { return FInstalled; }
  // Every block asked for since the counter began, freed or not.
  uint64_t Bytes() const { return Counted().load(); }

 private:
  static std::atomic<uint64_t>& Counted() {
    static std::atomic<uint64_t> bytes{0};
    return bytes;
  }
  static std::atomic<bool>& Counting() {
    static std::atomic<bool> on{false};
    return on;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    if (Counting().load(std::memory_order_relaxed)) Counted().fetch_add(size, std::memory_order_relaxed);
  }
  static void OnFree(const volatile void*) {}

  bool FInstalled = false;
};

}  // namespace qdtest
