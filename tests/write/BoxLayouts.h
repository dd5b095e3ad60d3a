#pragma once
#include <cstdint>
#include <vector>

#include "media/engine/Result.h"

// Box layouts made by hand, byte by byte, for the tests of the readers
// that walk them.
namespace reelwick::writetest {

// A header and `payload` bytes of filler (0x11, so no header can be read
// in them by mistake). `size` is the 32-bit size field as written; 1 puts
// `largeSize` after the type.
struct Piece {
  std::uint32_t size;
  std::uint32_t type;
  std::uint64_t largeSize;
  std::size_t payload;
};

inline void PutBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::vector<std::uint8_t> Layout(const std::vector<Piece>& pieces, std::size_t trailing = 0) {
  std::vector<std::uint8_t> out;
  for (const Piece& p : pieces) {
    PutBig(out, p.size, 4);
    PutBig(out, p.type, 4);
    if (p.size == 1) PutBig(out, p.largeSize, 8);
    out.insert(out.end(), p.payload, 0x11);
  }
  out.insert(out.end(), trailing, 0x22);
  return out;
}

// An 8-byte header and payload of a box whose size is what it holds.
inline Piece Whole(const char (&type)[5], std::size_t payload) {
  return {static_cast<std::uint32_t>(8 + payload), media::FourCC(type), 0, payload};
}

}  // namespace reelwick::writetest
