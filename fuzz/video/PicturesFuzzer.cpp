// Opens arbitrary bytes as a movie and decodes pictures of each video track
// through its track pictures: the first few in display order (a walk, so
// the worker decodes ahead), then a jump back and one to the middle.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "media/movie/MovieSource.h"
#include "media/video/TrackPictures.h"

namespace {

std::string ScratchPath() {
  static const std::string path = "/tmp/reelwick-pictures-fuzz-" + std::to_string(::getpid()) + ".mov";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchPath();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  std::unique_ptr<media::Movie> movie;
  if (media::OpenMovie(path, 0, movie) != media::err::kNone || !movie) return 0;
  media::video::PictureOptions options;
  options.codecThreads = 1;
  for (const auto& track : movie->tracks) {
    std::unique_ptr<media::video::TrackPictures> pictures;
    if (media::video::TrackPictures::Open(*track, options, pictures) != media::err::kNone) continue;
    const media::SampleTable& table = track->media.samples;
    std::int64_t time = table.SampleCount() > 0 ? table.DisplayTimeOf(table.NextDisplayedSample(INT64_MIN, true)) : 0;
    for (int i = 0; i < 6; ++i) {
      media::video::Picture picture;
      std::uint32_t number = 0;
      if (pictures->PictureAt(time, picture, &number) == media::err::kNone && !picture) __builtin_trap();
      if (number == 0) break;
      const std::uint32_t next = table.NextDisplayedSample(table.DisplayTimeOf(number), false);
      if (next == 0) break;
      time = table.DisplayTimeOf(next);
    }
    media::video::Picture picture;
    pictures->PictureOfSample(1, picture);
    pictures->PictureOfSample(table.SampleCount() / 2 + 1, picture);
    pictures->PictureAt(INT64_MAX, picture);
  }
  return 0;
}
