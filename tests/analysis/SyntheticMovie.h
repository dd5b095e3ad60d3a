#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"

// Movies made in memory over a real data file, for the cases no writer
// produces on demand: durations that alternate 19 and 21 units, one sample
// in a thousand twice as long, a sample shown for no time, a movie of only a
// timecode track, a million samples. The engine builds them the way it
// builds any movie it reads, from descriptions and sample tables.
namespace reelwick::analysistest {

struct SamplePlan {
  std::uint32_t duration = 0;
  std::uint32_t size = 1;
  bool sync = true;
  std::vector<std::uint8_t> bytes;  // when set, the sample's bytes (and size)
};

struct TrackPlan {
  std::uint32_t mediaType = media::FourCC("vide");
  std::int32_t timeScale = 600;
  std::vector<std::uint8_t> description;
  std::vector<SamplePlan> samples;
  // Used when `samples` is empty: this many one-byte samples of one duration.
  std::uint32_t uniformCount = 0;
  std::uint32_t uniformDuration = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

// A stored image description of `codec`, with a compressor name and the
// two quality fields.
inline std::vector<std::uint8_t> ImageDescription(std::uint32_t codec, std::uint16_t width, std::uint16_t height,
                                                  const std::string& name = "Synthetic",
                                                  std::uint32_t spatial = 512, std::uint32_t temporal = 0) {
  std::vector<std::uint8_t> d(86, 0);
  Put32(d, 0, 86);
  Put32(d, 4, codec);
  Put32(d, 24, temporal);
  Put32(d, 28, spatial);
  Put16(d, 32, width);
  Put16(d, 34, height);
  Put32(d, 36, 72u << 16);
  Put32(d, 40, 72u << 16);
  Put16(d, 48, 1);
  const std::size_t length = name.size() < 31 ? name.size() : 31;
  d[50] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) d[51 + i] = static_cast<std::uint8_t>(name[i]);
  Put16(d, 82, 24);
  Put16(d, 84, 0xFFFF);
  return d;
}

// A stored version 0 sound description.
inline std::vector<std::uint8_t> SoundDescription(std::uint32_t format, std::uint16_t channels,
                                                  std::uint16_t bits, std::uint32_t rate) {
  std::vector<std::uint8_t> d(36, 0);
  Put32(d, 0, 36);
  Put32(d, 4, format);
  Put16(d, 24, channels);
  Put16(d, 26, bits);
  Put32(d, 32, rate << 16);
  return d;
}

// A stored timecode description, with the reel as the 'name' item of its
// source reference when one is given.
inline std::vector<std::uint8_t> TimecodeDescription(std::uint32_t flags, std::uint32_t scale,
                                                     std::uint32_t frameDuration, std::uint8_t fps,
                                                     const std::string& reel = "") {
  std::vector<std::uint8_t> d(34, 0);
  Put32(d, 4, media::FourCC("tmcd"));
  Put32(d, 20, flags);
  Put32(d, 24, scale);
  Put32(d, 28, frameDuration);
  d[32] = fps;
  if (!reel.empty()) {
    // The source reference's items follow the definition as they are.
    const std::size_t at = d.size();
    d.resize(at + 12 + reel.size());
    Put32(d, at, static_cast<std::uint32_t>(12 + reel.size()));
    Put32(d, at + 4, media::FourCC("name"));
    Put16(d, at + 8, static_cast<std::uint32_t>(reel.size()));
    Put16(d, at + 10, 0);
    for (std::size_t i = 0; i < reel.size(); ++i) d[at + 12 + i] = static_cast<std::uint8_t>(reel[i]);
  }
  Put32(d, 0, static_cast<std::uint32_t>(d.size()));
  return d;
}

// The four bytes of a timecode sample: the frame number of its first frame.
inline std::vector<std::uint8_t> FrameNumber(std::uint32_t frame) {
  std::vector<std::uint8_t> b(4);
  Put32(b, 0, frame);
  return b;
}

// Builds the movie over a data file at `path` holding every sample's bytes
// back to back; aborts when the engine refuses the tables (a fault of the
// test itself).
inline std::unique_ptr<media::Movie> BuildSyntheticMovie(const std::string& path, std::int32_t movieTimeScale,
                                                         std::vector<TrackPlan> tracks) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::uint64_t offset = 0;
  std::vector<media::TrackSource> sources;
  for (TrackPlan& plan : tracks) {
    media::TrackSource source;
    source.mediaType = plan.mediaType;
    source.timeScale = plan.timeScale;
    source.description = plan.description;
    source.width = plan.width;
    source.height = plan.height;
    if (plan.samples.empty()) {
      source.uniformCount = plan.uniformCount;
      source.uniformOffset = offset;
      source.uniformSize = 1;
      source.uniformDuration = plan.uniformDuration;
      file << std::string(plan.uniformCount, '\0');
      offset += plan.uniformCount;
    }
    for (const SamplePlan& sample : plan.samples) {
      const std::uint32_t size = sample.bytes.empty() ? sample.size : static_cast<std::uint32_t>(sample.bytes.size());
      source.samples.push_back({offset, size, sample.duration, sample.sync});
      if (sample.bytes.empty()) {
        file << std::string(size, '\0');
      } else {
        file.write(reinterpret_cast<const char*>(sample.bytes.data()), static_cast<std::streamsize>(size));
      }
      offset += size;
    }
    sources.push_back(std::move(source));
  }
  file.close();
  std::unique_ptr<media::Movie> movie;
  if (media::BuildMovie(path, movieTimeScale, std::move(sources), movie) != media::err::kNone) std::abort();
  return movie;
}

// A folder of its own for one test program's data files, removed at exit.
inline std::string ScratchPath(const std::string& name) {
  static const struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("reelwick-analysis-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  return (folder.path / name).string();
}

// A video track of the given durations at `scale`, one-byte samples.
inline TrackPlan VideoTrack(std::int32_t scale, const std::vector<std::uint32_t>& durations) {
  TrackPlan track;
  track.timeScale = scale;
  track.description = ImageDescription(media::FourCC("mp4v"), 320, 240);
  track.width = 320;
  track.height = 240;
  for (std::uint32_t d : durations) track.samples.push_back({d});
  return track;
}

}  // namespace reelwick::analysistest
