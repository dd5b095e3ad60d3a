/*
 * Hands out two kinds of heap memory: handles, whose bytes can be resized or replaced behind a
 * stable address, and plain pointers with their size stored in front. A handle is the address of a
 * bookkeeping block's data field, so the calls here cast it back to reach the size and lock count,
 * and growing or refilling changes the block while the handle stays the same. Allocating calls
 * leave their outcome in a per-thread result, which MemError() returns and SetHandleBytes reads
 * back after resizing.
 */
#include "plugin/quicktime/Handles.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace reelwick::qt {

namespace {

// The master pointer comes first, so a Handle is the block's address.
struct HandleBlock {
  char* data = nullptr;
  Size size = 0;
  std::int32_t locks = 0;
};
static_assert(offsetof(HandleBlock, data) == 0);

// Only valid for a handle that MakeHandle returned: the cast relies on the data field sitting at
// offset 0, which the assertion above enforces.
HandleBlock* BlockOf(Handle handle) { return reinterpret_cast<HandleBlock*>(handle); }

thread_local OSErr memoryResult = noErr;

// Pointer blocks keep their size just before the bytes.
constexpr std::size_t kPtrHeader = 16;

}  // namespace

OSErr MemError() { return memoryResult; }

static Handle MakeHandle(Size size, bool clear) {
  // Negative sizes must be refused before the casts below, where -2, say, would become a huge
  // unsigned count.
  if (size < 0) {
    memoryResult = paramErr;
    return nullptr;
  }
  auto* block = new (std::nothrow) HandleBlock;
  if (!block) {
    memoryResult = memFullErr;
    return nullptr;
  }
  // Always a real allocation, so an empty handle still has a master pointer.
  block->data = static_cast<char*>(clear ? std::calloc(static_cast<std::size_t>(size) + 1, 1)
                                         : std::malloc(static_cast<std::size_t>(size) + 1));
  if (!block->data) {
    delete block;
    memoryResult = memFullErr;
    return nullptr;
  }
  block->size = size;
  memoryResult = noErr;
  return &block->data;
}

Handle NewHandle(Size size) { return MakeHandle(size, false); }
Handle NewHandleClear(Size size) { return MakeHandle(size, true); }

void DisposeHandle(Handle handle) {
  if (!handle) return;
  HandleBlock* block = BlockOf(handle);
  std::free(block->data);
  delete block;
  memoryResult = noErr;
}

Size GetHandleSize(Handle handle) { return handle ? BlockOf(handle)->size : 0; }

void SetHandleSize(Handle handle, Size size) {
  if (!handle || size < 0) {
    memoryResult = paramErr;
    return;
  }
  HandleBlock* block = BlockOf(handle);
  char* grown = static_cast<char*>(std::realloc(block->data, static_cast<std::size_t>(size) + 1));
  // On failure realloc leaves the old block alone, so the handle keeps its bytes and size.
  if (!grown) {
    memoryResult = memFullErr;
    return;
  }
  // Growing from 10 to 16 zeroes bytes 10 to 15, which realloc leaves undefined. block->size must
  // still hold the old length here.
  if (size > block->size) std::memset(grown + block->size, 0, static_cast<std::size_t>(size - block->size));
  block->data = grown;
  block->size = size;
  memoryResult = noErr;
}

bool SetHandleBytes(Handle handle, const void* bytes, std::size_t count) {
  if (!handle || count > 0x7FFFFFFF) return false;
  SetHandleSize(handle, static_cast<Size>(count));
  // SetHandleSize sets memoryResult on every path for a non-null handle, so this reads its outcome
  // and not an older one.
  if (memoryResult != noErr) return false;
  if (count > 0) std::memcpy(*handle, bytes, count);
  return true;
}

OSErr FillHandle(Handle handle, std::size_t count, const std::function<OSErr(std::uint8_t* bytes)>& fill) {
  if (!handle) return memoryResult = paramErr;
  if (count > 0x7FFFFFFF) return memoryResult = memFullErr;
  // One byte more, as every block has, so that an empty handle is a real
  // allocation too.
  char* made = static_cast<char*>(std::malloc(count + 1));
  if (!made) return memoryResult = memFullErr;
  memoryResult = noErr;
  if (const OSErr filled = fill(reinterpret_cast<std::uint8_t*>(made)); filled != noErr) {
    std::free(made);
    return filled;
  }
  // The old bytes are freed only after `fill` has succeeded. The new block was not zeroed, so
  // `fill` has to write all `count` bytes.
  HandleBlock* block = BlockOf(handle);
  std::free(block->data);
  block->data = made;
  block->size = static_cast<Size>(count);
  return noErr;
}

// Overwrites the caller's handle with the copy and does not dispose the original, so a caller that
// must still free the original keeps its own pointer to it first.
OSErr HandToHand(Handle* handle) {
  if (!handle || !*handle) return paramErr;
  Handle copy = NewHandle(GetHandleSize(*handle));
  if (!copy) return memFullErr;
  std::memcpy(*copy, **handle, static_cast<std::size_t>(GetHandleSize(*handle)));
  *handle = copy;
  return noErr;
}

OSErr PtrToHand(const void* source, Handle* handle, Size size) {
  if (!handle || size < 0 || (!source && size > 0)) return paramErr;
  Handle made = NewHandle(size);
  if (!made) return memFullErr;
  if (size > 0) std::memcpy(*made, source, static_cast<std::size_t>(size));
  *handle = made;
  return noErr;
}

void HLock(Handle handle) {
  if (handle) ++BlockOf(handle)->locks;
}
void HUnlock(Handle handle) {
  if (handle && BlockOf(handle)->locks > 0) --BlockOf(handle)->locks;
}

static Ptr MakePtr(Size size, bool clear) {
  if (size < 0) {
    memoryResult = paramErr;
    return nullptr;
  }
  std::size_t total = kPtrHeader + static_cast<std::size_t>(size);
  char* raw = static_cast<char*>(clear ? std::calloc(total, 1) : std::malloc(total));
  if (!raw) {
    memoryResult = memFullErr;
    return nullptr;
  }
  // GetPtrSize reads the size back from here, and DisposePtr steps back over the same header to
  // free the real start of the allocation.
  std::memcpy(raw, &size, sizeof size);
  memoryResult = noErr;
  return raw + kPtrHeader;
}

Ptr NewPtr(Size size) { return MakePtr(size, false); }
Ptr NewPtrClear(Size size) { return MakePtr(size, true); }

void DisposePtr(Ptr pointer) {
  if (pointer) std::free(pointer - kPtrHeader);
}

Size GetPtrSize(Ptr pointer) {
  if (!pointer) return 0;
  Size size;
  std::memcpy(&size, pointer - kPtrHeader, sizeof size);
  return size;
}

void BlockMove(const void* source, void* destination, Size count) {
  if (source && destination && count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
}
void BlockMoveData(const void* source, void* destination, Size count) { BlockMove(source, destination, count); }

}  // namespace reelwick::qt
