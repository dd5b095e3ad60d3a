#pragma once
#include <cstddef>

namespace Tessel {

// The host's allocator. Allocate returns null when the memory cannot be had;
// Free accepts null.
struct Allocator {
  static void* Allocate(std::size_t size);
  static void* AllocateAligned(std::size_t size, std::size_t alignment);
  static void Free(void* block);
  static void FreeAligned(void* block);
};

}  // namespace Tessel
