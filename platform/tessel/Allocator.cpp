#include "platform/tessel/Allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Tessel {

namespace {
std::atomic<std::int64_t> outstanding{0};

void* Counted(void* block) {
  if (block != nullptr) outstanding.fetch_add(1, std::memory_order_relaxed);
  return block;
}
}  // namespace

void* Allocator::Allocate(std::size_t size) { return Counted(std::malloc(size == 0 ? 1 : size)); }

void* Allocator::AllocateAligned(std::size_t size, std::size_t alignment) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0) return nullptr;
  return Counted(block);
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  outstanding.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void Allocator::Dispose(void* block) { Free(block); }
void Allocator::FreeAligned(void* block) { Free(block); }

std::int64_t Allocator::OutstandingBlocks() { return outstanding.load(std::memory_order_relaxed); }

}  // namespace Tessel
