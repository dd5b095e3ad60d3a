#pragma once
#include <cstdint>

// Result codes of the host's frame-buffer suites. Every call answers 0 on
// success and one of these otherwise; a failed call writes nothing through
// its out pointers, so a caller that ignores the code still holds what it
// had before.
namespace reelwick::refhost {

inline constexpr std::int32_t kVPixSuccess = 0;
// A null out pointer, an access mode the host does not know, a raw size that
// is not positive, an alignment that is not a power of two.
inline constexpr std::int32_t kVPixBadParameter = -1;
// The handle is null, was released, or never came from this host.
inline constexpr std::int32_t kVPixUnknownHandle = -2;
// A pixel format the host has no buffers for.
inline constexpr std::int32_t kVPixUnknownFormat = -3;
// A width or height that is not positive, or a buffer larger than the host
// makes.
inline constexpr std::int32_t kVPixBadDimensions = -4;
// The memory for the buffer could not be had, or a reference count would
// pass its limit.
inline constexpr std::int32_t kVPixOutOfMemory = -5;
// The frame cache holds no frame of that number in a wanted format.
inline constexpr std::int32_t kVPixNotCached = -6;

}  // namespace reelwick::refhost
