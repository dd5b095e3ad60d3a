#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "plugin/quicktime/Types.h"

// Relocatable blocks and plain pointer blocks, as the movie toolbox passes
// memory around: a Handle points at a master pointer that points at the
// bytes, so the block can grow without the holder's pointer changing.
namespace reelwick::qt {

using Ptr = char*;
using Handle = char**;
using Size = std::int32_t;

// A new block of `size` bytes (zeroed by NewHandleClear); nullptr when
// memory runs out or size is negative, with MemError() saying why.
Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
// Null is a no-op.
void DisposeHandle(Handle handle);
// 0 for a null handle.
Size GetHandleSize(Handle handle);
// Grows or shrinks the block, keeping its leading bytes; MemError() tells.
void SetHandleSize(Handle handle, Size size);
// The handle's bytes as a copy in a new handle.
OSErr HandToHand(Handle* handle);
OSErr PtrToHand(const void* source, Handle* handle, Size size);
// Locks are counted for the caller's bookkeeping; blocks never move while
// anyone holds their master pointer's value anyway.
void HLock(Handle handle);
void HUnlock(Handle handle);
OSErr MemError();

Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr pointer);
Size GetPtrSize(Ptr pointer);

// Owns a handle to the end of a scope, so the block goes on every path out
// of the function that made it.
struct HandleHolder {
  Handle handle = nullptr;
  HandleHolder() = default;
  explicit HandleHolder(Handle made) : handle(made) {}
  HandleHolder(const HandleHolder&) = delete;
  HandleHolder& operator=(const HandleHolder&) = delete;
  ~HandleHolder() { DisposeHandle(handle); }
};

// Copies that allow the ranges to overlap.
void BlockMove(const void* source, void* destination, Size count);
void BlockMoveData(const void* source, void* destination, Size count);

// Sets the handle's bytes to a copy of `bytes`; false (handle unchanged) when
// memory runs out. For the adapters over the engine.
bool SetHandleBytes(Handle handle, const void* bytes, std::size_t count);

// Sets the handle's bytes to the `count` bytes `fill` writes into a new
// block, for an adapter that reads them from a file: they land in the
// handle without being staged, zeroed or copied. When memory runs out
// (memFullErr) or `fill` answers an error, that is the answer and the
// handle keeps its bytes.
OSErr FillHandle(Handle handle, std::size_t count, const std::function<OSErr(std::uint8_t* bytes)>& fill);

}  // namespace reelwick::qt
