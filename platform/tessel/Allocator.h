#pragma once
#include <cstddef>
#include <cstdint>

namespace Tessel {

// The host's allocator. Allocate returns null when the memory cannot be had;
// Free and Dispose accept null. Dispose is the name the host's reference
// counters use for giving a block back; it is Free.
//
// Blocks handed out and not yet given back are counted, so that a caller
// that loses one (a reference counter whose last release never came) shows
// in OutstandingBlocks.
struct Allocator {
  static void* Allocate(std::size_t size);
  static void* AllocateAligned(std::size_t size, std::size_t alignment);
  static void Free(void* block);
  static void Dispose(void* block);
  static void FreeAligned(void* block);

  static std::int64_t OutstandingBlocks();
};

}  // namespace Tessel
