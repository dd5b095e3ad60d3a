#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/quillon/Utf.h"
#include "plugin/quicktime/Environment.h"
#include "tests/support/FileBytes.h"

namespace reelwick::testsupport {

// The engine started as the host's start-up selector starts it, for the
// whole test program.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(StartQuickTime()); }
  void TearDown() override { StopQuickTime(); }
};
// One registration for the whole test program, whichever files include this.
inline ::testing::Environment* const kEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

inline std::string FixturePath(const std::string& name) { return std::string(REELWICK_FIXTURES) + "/" + name; }
inline std::string MovieFixturePath(const std::string& name) {
  return std::string(REELWICK_MOVIE_FIXTURES) + "/" + name;
}

using testfiles::GetU32;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

// The track headers of a QuickTime file, in track order: offset of each
// tkhd payload (version and flags first).
inline std::vector<std::size_t> TrackHeaderOffsets(const std::vector<std::uint8_t>& file) {
  std::vector<std::size_t> out;
  for (const auto& box : testfiles::FindBoxes(
           file, {testfiles::FourCC("moov"), testfiles::FourCC("trak"), testfiles::FourCC("tkhd")})) {
    out.push_back(box.Payload());
  }
  return out;
}

// A copy of a fixture under a new name whose track headers have their
// enabled flag and volume rewritten by edit(index from 0, enabled, volume).
inline std::string PatchedCopy(const std::string& source, const std::string& name,
                               const std::function<void(std::size_t, bool&, std::int16_t&)>& edit) {
  std::vector<std::uint8_t> file = ReadBytes(source);
  const std::vector<std::size_t> headers = TrackHeaderOffsets(file);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::size_t at = headers[i];
    const bool version1 = file[at] == 1;
    const std::size_t volumeAt = at + (version1 ? 48 : 36);
    bool enabled = (file[at + 3] & 1) != 0;
    auto volume = static_cast<std::int16_t>((file[volumeAt] << 8) | file[volumeAt + 1]);
    edit(i, enabled, volume);
    file[at + 3] = static_cast<std::uint8_t>(enabled ? (file[at + 3] | 1) : (file[at + 3] & ~1));
    file[volumeAt] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(volume) >> 8);
    file[volumeAt + 1] = static_cast<std::uint8_t>(volume);
  }
  const std::string path = ::testing::TempDir() + name;
  WriteBytes(path, file);
  return path;
}


inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

// A copy of a one-track movie whose track takes its samples from another
// file: the data reference becomes a 'url ' entry naming `dataName` beside
// the movie (flag 0, not self-contained), and the original is copied there
// as that file, so the samples are where the reference says. Works on
// movies whose movie box follows the media data (ffmpeg's default), so no
// chunk offset moves. Answers the movie's path, or "" when the layout is
// not the expected one.
inline std::string WithExternalReference(const std::string& source, const std::string& movieName,
                                         const std::string& dataName) {
  std::vector<std::uint8_t> file = ReadBytes(source);
  // Walk moov/trak/mdia/minf/dinf/dref, remembering each box's start.
  const std::uint32_t kPath[] = {0x6D6F6F76, 0x7472616B, 0x6D646961, 0x6D696E66, 0x64696E66, 0x64726566};
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  std::size_t end = file.size();
  bool sawData = false;
  for (const std::uint32_t wanted : kPath) {
    bool found = false;
    while (at + 8 <= end) {
      const std::uint32_t size = GetU32(file, at);
      const std::uint32_t type = GetU32(file, at + 4);
      if (size < 8 || size > end - at) return "";
      if (type == 0x6D646174) sawData = true;  // mdat
      if (type == wanted) {
        starts.push_back(at);
        end = at + size;
        at += 8;
        found = true;
        break;
      }
      at += size;
    }
    if (!found) return "";
  }
  if (!sawData) return "";
  const std::size_t dref = starts.back();
  const std::uint32_t oldSize = GetU32(file, dref);
  // dref: size, type, version and flags, one entry.
  std::vector<std::uint8_t> box = {0, 0, 0, 0, 'd', 'r', 'e', 'f', 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<std::uint8_t> entry = {0, 0, 0, 0, 'u', 'r', 'l', ' ', 0, 0, 0, 0};
  entry.insert(entry.end(), dataName.begin(), dataName.end());
  entry.push_back(0);
  PutU32(entry, 0, static_cast<std::uint32_t>(entry.size()));
  box.insert(box.end(), entry.begin(), entry.end());
  PutU32(box, 0, static_cast<std::uint32_t>(box.size()));
  const auto growth = static_cast<std::int64_t>(box.size()) - static_cast<std::int64_t>(oldSize);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    PutU32(file, starts[i], static_cast<std::uint32_t>(static_cast<std::int64_t>(GetU32(file, starts[i])) + growth));
  }
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(dref), file.begin() + static_cast<std::ptrdiff_t>(dref + oldSize));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(dref), box.begin(), box.end());
  const std::string directory = ::testing::TempDir();
  WriteBytes(directory + dataName, ReadBytes(source));
  WriteBytes(directory + movieName, file);
  return directory + movieName;
}

// Offsets of the media handler type of each track (moov/trak/mdia/hdlr,
// the four bytes after version, flags and component type).
inline std::vector<std::size_t> HandlerTypeOffsets(const std::vector<std::uint8_t>& file) {
  std::vector<std::size_t> out;
  const std::uint32_t kContainers[] = {0x6D6F6F76, 0x7472616B, 0x6D646961};  // moov trak mdia
  const std::function<void(std::size_t, std::size_t, int)> walk = [&](std::size_t at, std::size_t end, int depth) {
    while (at + 8 <= end) {
      const std::uint32_t size = GetU32(file, at);
      const std::uint32_t type = GetU32(file, at + 4);
      if (size < 8 || size > end - at) return;
      if (depth < 3 && type == kContainers[depth]) {
        walk(at + 8, at + size, depth + 1);
      } else if (depth == 3 && type == 0x68646C72 && size >= 20) {  // hdlr
        out.push_back(at + 16);
      }
      at += size;
    }
  };
  walk(0, file.size(), 0);
  return out;
}

// A copy of a movie whose tracks' media handler types are rewritten:
// types[i], when not 0, replaces track i's (from 0).
inline std::string WithHandlerTypes(const std::string& source, const std::string& name,
                                    const std::vector<std::uint32_t>& types) {
  std::vector<std::uint8_t> file = ReadBytes(source);
  const std::vector<std::size_t> offsets = HandlerTypeOffsets(file);
  for (std::size_t i = 0; i < types.size() && i < offsets.size(); ++i) {
    if (types[i] != 0) PutU32(file, offsets[i], types[i]);
  }
  const std::string path = ::testing::TempDir() + name;
  WriteBytes(path, file);
  return path;
}

inline std::u16string U16(const std::string& text) { return quillon::utility::UTF8to16(text); }

}  // namespace reelwick::testsupport
