#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "media/write/BoxBuilder.h"

namespace media::test {

std::string FixturePath(const std::string& name);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// Writes bytes to a file in the test's scratch folder and answers its path.
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes);
// Runs a shell command (ffprobe, ffmpeg) and answers what it printed.
std::string RunCommand(const std::string& command);
// ffprobe's answers for the first video stream's `entries` (comma-separated
// stream fields), as key=value lines.
std::map<std::string, std::string> ProbeVideo(const std::string& path, const std::string& entries);

// Builds boxes for hand-made movies: Box("moov", {children...}).
std::vector<std::uint8_t> Box(const char* type, const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts);
std::vector<std::uint8_t> U32(std::uint32_t value);
std::vector<std::uint8_t> U16(std::uint16_t value);
std::vector<std::uint8_t> U64(std::uint64_t value);
std::vector<std::uint8_t> Zeros(std::size_t count);
std::vector<std::uint8_t> Text(const char* text);

// The bytes the engine's own box writers make:
// Built([](BoxBuilder& b) { WriteTrackExtendsBox(b, extends); }).
template <typename Write>
std::vector<std::uint8_t> Built(Write write) {
  BoxBuilder b;
  write(b);
  return std::move(b.Data());
}

// A compact sample size box ('stz2') listing `sizes` in fields of
// `fieldSize` bits (4, 8 or 16).
std::vector<std::uint8_t> CompactSizesBox(const std::vector<std::uint32_t>& sizes, std::uint8_t fieldSize);
// A copy of a file whose box at `path` (top level first, each inside the
// one before) is `replacement`, every box around it resized to match; empty
// when the path is not there. Chunk offsets are left as they are, so the
// box must lie after the media data.
std::vector<std::uint8_t> ReplaceBox(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path,
                                     const std::vector<std::uint8_t>& replacement);

// A copy of a file with `child` put after the children of the box at
// `path`, every box around it resized to match; empty when the path is not
// there. Offsets are left as they are, as with ReplaceBox.
std::vector<std::uint8_t> AppendToBox(const std::vector<std::uint8_t>& file, const std::vector<std::uint32_t>& path,
                                      const std::vector<std::uint8_t>& child);

// A small self-contained QuickTime movie: one video track of `frames`
// samples of `frameSize` bytes and duration `frameDuration` at media scale
// `mediaScale` in movie scale `movieScale`, with an optional edit list
// payload ('elst' contents without version/flags) and sync table.
struct MovieSpec {
  std::uint32_t frames = 10;
  std::uint32_t frameSize = 100;
  std::uint32_t frameDuration = 1;
  std::int32_t mediaScale = 25;
  std::int32_t movieScale = 600;
  std::vector<std::uint8_t> editEntries;  // count, then entries; empty: no edit list
  // 1: the entries above are in the 64-bit form (duration and media time of
  // 8 bytes each), and so is the media header's duration.
  std::uint8_t editVersion = 0;
  std::vector<std::uint32_t> syncSamples;  // empty: every sample is sync
  std::vector<std::int32_t> displayOffsets;  // per sample; empty: none
  bool movieFirst = true;
  // Non-empty: the media's data reference is this URL instead of the file itself.
  std::string dataReferenceUrl;
  // Non-empty: the data reference is an alias record with these bytes.
  std::vector<std::uint8_t> dataReferenceAlias;
  // 'co64' (64-bit chunk offsets) in place of 'stco'.
  bool largeOffsets = false;
  // 'stz2' with sizes of compactFieldSize bits (4, 8 or 16) listed per
  // sample in place of 'stsz'.
  bool compactSizes = false;
  std::uint8_t compactFieldSize = 16;
  // Non-empty: each frame's own size (frames and frameSize are then
  // taken from it), listed per sample in the size table.
  std::vector<std::uint32_t> frameSizes;
};
std::vector<std::uint8_t> MakeMovie(const MovieSpec& spec);

}  // namespace media::test
