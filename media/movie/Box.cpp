/*
 * Header fields are decoded in one place, ReadTopLevelBox, and the other readers add their own
 * rules around it. ReadChildBox first looks for padding and terminators, then holds the decoded
 * size to the parent's end. BoxIterator::Next runs ReadChildBox over a payload in memory and turns
 * positions into file offsets, and FindChild drives that iterator until a type matches. A clean
 * end passes between them as err::kEndOfFile and leaves Next as false with Error() still
 * err::kNone.
 */
#include "media/movie/Box.h"

#include <algorithm>

#include "media/movie/ByteReader.h"
#include "media/movie/MemoryByteSource.h"

namespace media {

bool BoxIterator::Next(Box& out) {
  if (error_ != err::kNone || position_ >= bytes_.size()) return false;
  // The payload is read as a file is, so one reader knows the header.
  const MemoryByteSource source(bytes_);
  Box box;
  const Result result = ReadChildBox(source, position_, bytes_.size(), box);
  // Jumping to the end makes later calls return false at once instead of reading the same bytes
  // again.
  if (result == err::kEndOfFile) position_ = bytes_.size();  // padding or a terminator
  if (result != err::kNone) {
    if (result != err::kEndOfFile) error_ = result;
    return false;
  }
  // ReadChildBox has kept the size between the header's length and the bytes left, so this cast
  // loses nothing and the subtraction below cannot wrap.
  const auto size = static_cast<std::size_t>(box.size);
  box.offset = base_ + position_;
  box.payload = bytes_.subspan(position_ + box.headerSize, size - box.headerSize);
  position_ += size;
  out = box;
  return true;
}

Result ReadTopLevelBox(const ByteSource& file, std::uint64_t offset, Box& out) {
  const std::uint64_t fileSize = file.Size();
  if (offset >= fileSize) return err::kInvalidMovie;
  std::uint64_t remaining = fileSize - offset;
  if (remaining < 8) return err::kInvalidMovie;
  std::uint8_t head[16];
  // With 8 to 15 bytes left only the short header is read, so a small last box still parses; a
  // 64-bit size is then refused below.
  Result result = file.Read(offset, std::span<std::uint8_t>(head, remaining >= 16 ? 16 : 8));
  if (result != err::kNone) return result;
  ByteReader reader(std::span<const std::uint8_t>(head, remaining >= 16 ? 16 : 8));
  std::uint64_t size = reader.U32();
  out.type = reader.U32();
  out.headerSize = 8;
  out.toEnd = false;
  out.offset = offset;
  out.payload = {};
  if (size == 1) {
    if (remaining < 16) return err::kInvalidMovie;
    size = reader.U64();
    out.headerSize = 16;
  } else if (size == 0) {
    size = remaining;
    out.toEnd = true;
  }
  if (size < out.headerSize) return err::kInvalidMovie;
  out.size = size;
  return err::kNone;
}

Result ReadChildBox(const ByteSource& file, std::uint64_t offset, std::uint64_t end, Box& out) {
  if (offset >= end) return err::kEndOfFile;
  const std::uint64_t remaining = end - offset;
  std::uint8_t head[8] = {};
  const std::size_t headBytes = remaining >= 8 ? 8 : static_cast<std::size_t>(remaining);
  if (Result r = file.Read(offset, std::span(head, headBytes)); r != err::kNone) return r;
  // Fewer bytes than a header: tolerate zero padding, reject anything else.
  const bool zero = std::all_of(head, head + headBytes, [](std::uint8_t b) { return b == 0; });
  if (remaining < 8) return zero ? err::kEndOfFile : err::kInvalidMovie;
  if (zero) return err::kEndOfFile;  // a terminator some writers leave
  if (Result r = ReadTopLevelBox(file, offset, out); r != err::kNone) return r;
  // ReadTopLevelBox measured to the end of the source, not the parent: at offset 100 of 1000 bytes
  // with end 300, 900 becomes 200 here.
  if (out.toEnd) out.size = remaining;
  if (out.headerSize > remaining || out.size > remaining) return err::kInvalidMovie;
  return err::kNone;
}

bool IsPrintableType(std::uint32_t type) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    std::uint8_t c = static_cast<std::uint8_t>(type >> shift);
    if (!((c >= 0x20 && c <= 0x7E) || c == 0xA9)) return false;
  }
  return true;
}

bool FindChild(std::span<const std::uint8_t> payload, std::uint64_t payloadOffset, std::uint32_t type, Box& out) {
  BoxIterator children(payload, payloadOffset);
  Box child;
  while (children.Next(child)) {
    if (child.type == type) {
      out = child;
      return true;
    }
  }
  return false;
}

}  // namespace media
