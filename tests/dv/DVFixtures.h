// Real DV frames from the fixtures for the DV tests, and writers for packs
// at the places a DV frame keeps them.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace reelwick::dvtest {

constexpr std::int32_t kNtscFrameSize = 120000;
constexpr std::int32_t kPalFrameSize = 144000;

inline std::string FixturePath(const std::string& name) { return std::string(REELWICK_FIXTURES) + "/" + name; }

// Fixture files are read once per test program.
inline const std::vector<std::uint8_t>& ReadFile(const std::string& name) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    it = cache.emplace(name, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>()))
             .first;
  }
  return it->second;
}

// Where ffprobe saw the video packets of a file: (offset, size) in the order
// stored. Read from the committed <file>.ffprobe.json, one field a line.
struct PacketPlace {
  std::size_t pos;
  std::size_t size;
  long long pts;       // in the stream's time base (the media time scale)
  long long duration;
};
inline std::vector<PacketPlace> ReadVideoPackets(const std::string& name) {
  std::ifstream in(FixturePath(name) + ".ffprobe.json");
  std::vector<PacketPlace> places;
  bool inPackets = false, video = false;
  long long size = -1, pos = -1, pts = -1, duration = -1;
  const auto number = [](const std::string& line) {
    const auto colon = line.find(':');
    const auto first = line.find_first_of("0123456789", colon);
    return first == std::string::npos ? -1LL : std::stoll(line.substr(first));
  };
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"packets\"") != std::string::npos) inPackets = true;
    if (!inPackets) continue;
    if (line.find("\"streams\"") != std::string::npos || line.find("\"format\"") != std::string::npos) break;
    if (line.find("\"codec_type\": \"video\"") != std::string::npos) video = true;
    if (line.find("\"size\":") != std::string::npos) size = number(line);
    if (line.find("\"pos\":") != std::string::npos) pos = number(line);
    if (line.find("\"pts\":") != std::string::npos) pts = number(line);
    if (line.find("\"duration\":") != std::string::npos) duration = number(line);
    if (line.find('}') != std::string::npos) {
      if (video && size > 0 && pos >= 0)
        places.push_back({static_cast<std::size_t>(pos), static_cast<std::size_t>(size), pts, duration});
      video = false;
      size = pos = pts = duration = -1;
    }
  }
  return places;
}
inline const std::vector<PacketPlace>& VideoPackets(const std::string& name) {
  static std::map<std::string, std::vector<PacketPlace>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, ReadVideoPackets(name)).first;
  return it->second;
}

// One frame in a heap block of exactly its size.
class FrameBuffer {
 public:
  FrameBuffer(const std::uint8_t* bytes, std::size_t size) : size_(size), data_(new std::uint8_t[size]) {
    if (size != 0) std::memcpy(data_.get(), bytes, size);
  }
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::int32_t size() const { return static_cast<std::int32_t>(size_); }

 private:
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> data_;
};

// Frame `index` of a fixture: raw .dv streams are frames back to back;
// movies are located through ffprobe's packet list.
inline FrameBuffer LoadFrame(const std::string& name, std::size_t index, std::size_t rawFrameSize = 0) {
  const std::vector<std::uint8_t>& file = ReadFile(name);
  std::size_t pos = 0, size = 0;
  if (rawFrameSize != 0) {
    pos = index * rawFrameSize;
    size = rawFrameSize;
  } else {
    const auto places = VideoPackets(name);
    if (index >= places.size()) throw std::runtime_error("no such frame in " + name);
    pos = places[index].pos;
    size = places[index].size;
  }
  if (pos + size > file.size()) throw std::runtime_error("frame beyond the end of " + name);
  return FrameBuffer(file.data() + pos, size);
}

// Pack writers for the vote cases, at the places a DV frame keeps them.
inline std::uint8_t* SubcodePackAt(FrameBuffer& frame, std::int32_t sequence, std::int32_t k) {
  const std::int32_t block = k < 6 ? 80 : 160;
  return frame.data() + sequence * 12000 + block + 6 + 8 * (k % 6);
}
inline std::uint8_t* VAUXPackAt(FrameBuffer& frame, std::int32_t sequence, std::int32_t a) {
  return frame.data() + sequence * 12000 + 240 + 80 * (a / 15) + 3 + 5 * (a % 15);
}
inline void WritePack(std::uint8_t* at, std::uint8_t header, std::uint8_t pc1, std::uint8_t pc2, std::uint8_t pc3,
               std::uint8_t pc4) {
  at[0] = header;
  at[1] = pc1;
  at[2] = pc2;
  at[3] = pc3;
  at[4] = pc4;
}
inline void ClearSubcode(FrameBuffer& frame, std::int32_t sequences) {
  for (std::int32_t s = 0; s < sequences; ++s)
    for (std::int32_t k = 0; k < 12; ++k) WritePack(SubcodePackAt(frame, s, k), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
}
inline void ClearVAUX(FrameBuffer& frame, std::int32_t sequences) {
  for (std::int32_t s = 0; s < sequences; ++s)
    for (std::int32_t a = 0; a < 45; ++a) WritePack(VAUXPackAt(frame, s, a), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
}

// BCD as the subcode stores it.
// A QuickTime four-character code from text (first character most
// significant), for codes held in variables.
inline std::uint32_t Code(const char* text) {
  std::uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | static_cast<unsigned char>(text[i]);
  return code;
}

inline std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

}  // namespace reelwick::dvtest
