#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/engine/Result.h"
#include "media/movie/ByteSource.h"

namespace media {

// A full box opens with its version and flags; an entry list follows them
// with its entry count before the entries.
constexpr std::size_t kFullBoxHeaderSize = 4;
constexpr std::size_t kEntryListHeaderSize = kFullBoxHeaderSize + 4;

// A box (atom) located inside its parent: where it starts in the file, its
// whole size, its header length and its payload once in memory.
struct Box {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;  // from the start of the file
  std::uint64_t size = 0;    // header included
  std::uint32_t headerSize = 0;
  bool toEnd = false;        // size 0: the box runs to the end of its parent
  std::span<const std::uint8_t> payload;
};

// Walks the child boxes of a payload already in memory. A child is handed
// out only when its header is whole and its size fits inside the parent;
// anything else stops the walk with err::kInvalidMovie (Error()). A 32-bit
// zero where a header should be (a terminator some writers put in 'udta')
// ends the walk cleanly.
class BoxIterator {
 public:
  BoxIterator(std::span<const std::uint8_t> payload, std::uint64_t payloadOffset)
      : bytes_(payload), base_(payloadOffset) {}
  bool Next(Box& out);
  Result Error() const { return error_; }
  std::size_t Position() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t base_ = 0;
  std::size_t position_ = 0;
  Result error_ = err::kNone;
};

// The header of a top-level box read at `offset`. err::kInvalidMovie when
// the header is cut (or `offset` is not below the size) or its size is
// below the header's; a box whose size runs past the end of the file
// is reported with its stated size (the caller decides).
Result ReadTopLevelBox(const ByteSource& file, std::uint64_t offset, Box& out);

// The header of the child box at `offset` of a parent whose payload ends at
// `end`, read from the file, by the rules BoxIterator walks a payload in
// memory with: err::kNone with the box (payload empty); err::kEndOfFile
// where the walk ends cleanly (zero padding shorter than a header, or a
// zero terminator); err::kInvalidMovie for a header that is cut or a size
// that overruns the parent. So a walk can pass over a child unread.
Result ReadChildBox(const ByteSource& file, std::uint64_t offset, std::uint64_t end, Box& out);

// True for a four-character code made of printable characters (or '©').
bool IsPrintableType(std::uint32_t type);

// The first child of `type` inside a payload; false when there is none or
// the walk fails before it.
bool FindChild(std::span<const std::uint8_t> payload, std::uint64_t payloadOffset, std::uint32_t type, Box& out);

}  // namespace media
