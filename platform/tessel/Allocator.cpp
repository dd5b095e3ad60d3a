#include "platform/tessel/Allocator.h"

#include <cstdlib>
#include <new>

namespace Tessel {

void* Allocator::Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* Allocator::AllocateAligned(std::size_t size, std::size_t alignment) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0) return nullptr;
  return block;
}

void Allocator::Free(void* block) { std::free(block); }
void Allocator::FreeAligned(void* block) { std::free(block); }

}  // namespace Tessel
