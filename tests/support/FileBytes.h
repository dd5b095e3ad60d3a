#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Reading and patching the bytes of test files, and finding boxes in a
// movie file's tree without the engine (so a test can change a file the
// engine will then read).
namespace reelwick::testfiles {

inline constexpr std::uint32_t FourCC(const char (&text)[5]) {
  return (std::uint32_t(static_cast<unsigned char>(text[0])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(text[1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(text[2])) << 8) | std::uint32_t(static_cast<unsigned char>(text[3]));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t GetU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

// A box of the file: where it starts, its size and its header length.
struct Box {
  std::size_t at = 0;
  std::size_t size = 0;
  std::size_t header = 8;
  std::size_t Payload() const { return at + header; }
  std::size_t End() const { return at + size; }
};

// Every box whose path of types (from the top) is `path`, descending only
// through the containers a movie's tree is made of.
inline std::vector<Box> FindBoxes(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path) {
  std::vector<Box> out;
  const std::function<void(std::size_t, std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end,
                                                                             std::size_t depth) {
    while (at + 8 <= end) {
      std::uint64_t size = GetU32(file, at);
      const std::uint32_t type = GetU32(file, at + 4);
      std::size_t header = 8;
      if (size == 1 && at + 16 <= end) {
        size = (std::uint64_t{GetU32(file, at + 8)} << 32) | GetU32(file, at + 12);
        header = 16;
      } else if (size == 0) {
        size = end - at;
      }
      if (size < header || size > end - at) return;
      if (type == path[depth]) {
        if (depth + 1 == path.size()) {
          out.push_back(Box{at, static_cast<std::size_t>(size), header});
        } else {
          // dref and stsd hold a version, flags and count before entries.
          const bool table = type == FourCC("dref") || type == FourCC("stsd");
          walk(at + header + (table ? 8 : 0), at + size, depth + 1);
        }
      }
      at += size;
    }
  };
  walk(0, file.size(), 0);
  return out;
}

}  // namespace reelwick::testfiles
