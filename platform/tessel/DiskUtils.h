#pragma once
#include <cstdint>
#include <string_view>

namespace Tessel::DiskUtils {

// Codes of GetEfficientDiskBufferSizeFromPath.
inline constexpr std::int32_t kSuccess = 0;
// The path is empty, holds a NUL, or neither it nor its folder exists.
inline constexpr std::int32_t kPathNotFound = -1;
// The file system does not say, or says something that is not a power of
// two between kSmallestBufferSize and kLargestBufferSize.
inline constexpr std::int32_t kSizeUnknown = -2;

inline constexpr std::uint32_t kSmallestBufferSize = 512;
inline constexpr std::uint32_t kLargestBufferSize = 1u << 20;

// The transfer size in which the file system holding `path` moves data
// best: reads that start and end on multiples of it, into memory aligned to
// it, can bypass the system's cache. It is the file system's preferred I/O
// size, raised to what unbuffered reads require where the system states
// that. A path that does not exist (a file about to be made) answers for
// its folder. Writes `size` only on success.
std::int32_t GetEfficientDiskBufferSizeFromPath(std::u16string_view path, std::uint32_t* size);

// What unbuffered reads of an open file must be aligned to: the memory
// address, and the file offset and length.
struct DirectReadAlignment {
  std::uint32_t memory = 0;
  std::uint32_t offset = 0;
};
enum class DirectReads { kUnsupported, kUnknown, kSupported };
// Asks the system about an open file descriptor. kSupported fills
// `alignment`; kUnknown means the system does not say (an older kernel),
// and unbuffered reads may still work when aligned to the efficient size.
DirectReads GetDirectReadAlignment(int descriptor, DirectReadAlignment& alignment);

}  // namespace Tessel::DiskUtils

namespace Tessel::testing {
// For tests of callers that align their reads: the disk a test runs on has
// one transfer size, and a case may need another, or none. A positive
// `answer` is reported as the size for every path, a negative one is
// returned as the failure code, 0 goes back to asking the file system.
void OverrideEfficientDiskBufferSize(std::int32_t answer);
}  // namespace Tessel::testing
