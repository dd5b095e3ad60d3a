#pragma once
#include <cstdint>
#include <vector>

namespace dvtest {

// A track of a minimal QuickTime movie: every sample the same size, lying
// back to back from the start of the media data.
struct MovieTrack {
  std::uint32_t handler = 0;  // 'vide' or 'soun'
  std::vector<std::uint8_t> description;  // one stsd entry as stored
  std::int32_t timeScale = 0;
  std::uint32_t sampleDuration = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Wraps `frames` (sampleCount samples of sampleSize bytes) into a QuickTime
// movie whose tracks all use them, so another reader (ffprobe) can say what
// our sample descriptions mean.
std::vector<std::uint8_t> WrapInMovie(const std::vector<std::uint8_t>& frames,
                                      std::uint32_t sampleCount, std::uint32_t sampleSize,
                                      const std::vector<MovieTrack>& tracks);

}  // namespace dvtest
