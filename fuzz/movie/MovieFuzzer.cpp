// Opens arbitrary bytes as a movie and reads everything a caller could:
// every sample (up to a bound), descriptions and their properties, timecode,
// user data and a walk of interesting times.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/inspect/Inspect.h"
#include "media/movie/Descriptions.h"
#include "fuzz/ScratchFile.h"
#include "media/movie/MovieSource.h"
#include "media/movie/TimeCode.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchFile("movie", data, size);
  // An empty path ends the run before any parsing, as there is no file to open.
  if (path.empty()) return 0;
  {
    // The inspector walks the same bytes its own way.
    std::ostringstream ignored;
    media::PrintAtoms(path, ignored);
    media::PrintTracks(path, ignored);
  }
  std::unique_ptr<media::Movie> movie;
  if (media::OpenMovie(path, 0, movie) != media::err::kNone || !movie) return 0;
  movie->Box();
  std::int64_t time = 0, duration = 0;
  // Each step starts from the time the last one wrote. Only the first allows an edge, so time 0
  // itself can count. A negative time ends the walk, and 200 steps bound it.
  for (int i = 0; i < 200 && time >= 0; ++i) {
    movie->NextInterestingTime(media::kNextTimeMediaSample | (i == 0 ? media::kNextTimeEdgeOK : 0), {}, time,
                               0x10000, &time, &duration);
  }
  // The negative rate searches backwards, here from the middle of the movie.
  movie->NextInterestingTime(media::kNextTimeSyncSample, {}, movie->Duration() / 2, -0x10000, &time, &duration);
  // A scale of 600 becomes 1201. From 1 << 29 up it is set to 600 instead, so doubling stays below
  // 1 << 30.
  movie->SetTimeScale(movie->TimeScale() < (1 << 29) ? movie->TimeScale() * 2 + 1 : 600);
  std::vector<std::uint8_t> bytes;
  for (const auto& track : movie->tracks) {
    const media::Media& media = track->media;
    track->TrackTimeToMediaTime(track->Duration() / 3);
    std::uint32_t count = media.SampleCount() < 2000 ? media.SampleCount() : 2000;
    // Samples are numbered from 1, so the last one is count itself.
    for (std::uint32_t n = 1; n <= count; ++n) {
      media::SampleEntry sample;
      if (!media.samples.SampleAt(n, sample)) __builtin_trap();  // every counted sample must be there
      // The lookup gets the same entry to fill, so the read below uses whatever sample it leaves
      // there.
      media.samples.SampleAtTime(sample.decodeTime, sample);
      media.ReadSample(sample, bytes);
    }
    media.samples.NextDisplayedSample(media.Duration() / 2, true);
    for (const auto& description : media.descriptions) {
      auto native = media::ToNativeDescription(media.handlerType, description);
      // Converting to the native form and back must give an equal description; the trap turns any
      // difference into a crash the fuzzer reports.
      if (media::ToStoredDescription(media.handlerType, native) != description) __builtin_trap();
      media::StreamDescription stream;
      media::ReadStreamDescription(description, stream);
      std::vector<std::uint8_t> layout;
      media::ReadChannelLayout(description, layout);
      std::uint32_t h = 0, v = 0;
      media::ReadPixelAspect(description, h, v);
    }
    std::int32_t frame = 0;
    media::TimeCodeDefinition definition;
    media::TimeCodeTime tc;
    media::UserData source;
    media::TimeCodeAtTime(media, 0, &frame, &definition, &tc, &source);
    std::string text;
    track->userData.GetText(0xA96E616D, 1, 0, text);
  }
  movie->userData.Serialize();
  return 0;
}
