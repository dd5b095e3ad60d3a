/*
 * Wraps the C runtime's heap functions and keeps one count of live blocks for all of them.
 * Successful allocations raise it and frees of non-null blocks lower it.
 */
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

// malloc(0) may return null, which a caller would take for lack of memory, so an empty request
// gets one byte.
void* Allocator::Allocate(std::size_t size) { return Counted(std::malloc(size == 0 ? 1 : size)); }

void* Allocator::AllocateAligned(std::size_t size, std::size_t alignment) {
  // Only powers of two no smaller than a pointer pass: 24 fails because 24 & 23 is 16.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return nullptr;
#ifdef _WIN32
  // The C runtime's aligned blocks have their own free (FreeAligned).
  return Counted(_aligned_malloc(size == 0 ? alignment : size, alignment));
#else
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0) return nullptr;
  return Counted(block);
#endif
}

void Allocator::Free(void* block) {
  if (block == nullptr) return;
  outstanding.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void Allocator::Dispose(void* block) { Free(block); }
#ifdef _WIN32
void Allocator::FreeAligned(void* block) {
  if (block == nullptr) return;
  outstanding.fetch_sub(1, std::memory_order_relaxed);
  _aligned_free(block);
}
#else
void Allocator::FreeAligned(void* block) { Free(block); }
#endif

std::int64_t Allocator::OutstandingBlocks() { return outstanding.load(std::memory_order_relaxed); }

}  // namespace Tessel
