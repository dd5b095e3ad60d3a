#pragma once
#include <cstddef>
#include <cstdint>

// Host records are packed, pointer fields are pointer-sized and fields the
// host does not document to us are kept as opaque 32-bit words. On the 32-bit
// target every documented offset must be exactly the host's; the checks below
// pin them, and the build compiles them with -m32.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define REELWICK_HOST_32BIT 1
// A program that defines REELWICK_PIN_RECORDER(Record, field, offset) and
// REELWICK_PIN_SIZE_RECORDER(Record, size) before the first host header
// also gets each pin as a declaration of its own: the 32-bit host's test
// reads and writes every pinned field at run time.
#ifndef REELWICK_PIN_RECORDER
#define REELWICK_PIN_RECORDER(Record, field, offset) static_assert(true)
#define REELWICK_PIN_SIZE_RECORDER(Record, size) static_assert(true)
#endif
#define REELWICK_PIN_OFFSET(Record, field, offset)                                                       \
  static_assert(offsetof(Record, field) == (offset), #Record "." #field " must sit at " #offset); \
  REELWICK_PIN_RECORDER(Record, field, offset)
#define REELWICK_PIN_SIZE(Record, size)                                               \
  static_assert(sizeof(Record) == (size), #Record " must be " #size " bytes"); \
  REELWICK_PIN_SIZE_RECORDER(Record, size)
#else
#define REELWICK_HOST_32BIT 0
#define REELWICK_PIN_OFFSET(Record, field, offset) static_assert(true)
#define REELWICK_PIN_SIZE(Record, size) static_assert(true)
#endif

namespace reelwick::host {

// A function table slot: a 32-bit offset N in the host's documentation is
// slot N / 4 of pointer-sized entries.
using Slot = void*;

}  // namespace reelwick::host
