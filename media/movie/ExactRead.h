#pragma once
#include <cstdint>
#include <span>

#include "media/engine/Result.h"

namespace media {

// How a read of a whole range from a descriptor ended.
struct ExactRead {
  bool ended = false;   // the file ended before the range did
  int systemError = 0;  // the system's code (errno) of a read that failed
  bool Whole() const { return !ended && systemError == 0; }
  // err::kNone, err::kEndOfFile, or the file-system code of the error.
  Result Code() const;
};

// Reads exactly bytes.size() bytes of `descriptor` at `offset` with
// positioned reads, so readers on other threads do not disturb it: an
// interrupted read is retried, a short one continued, and a read that
// gets nothing means the file ends there.
ExactRead ReadExactlyAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes);

}  // namespace media
