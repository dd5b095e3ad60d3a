// Opens arbitrary bytes as a movie, reads the depth of each description's
// pictures (configuration boxes, the first sample's header), and decodes
// pictures of each video track through its track pictures: the first few
// in display order (a walk, so the worker decodes ahead), then a jump back
// and one to the middle. Then
// the movie is drawn at a few times into 32-bit and 64-bit worlds, as the
// frame path draws it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/ScratchFile.h"
#include "media/movie/MovieSource.h"
#include "media/graphics/GWorld.h"
#include "media/video/MoviePlayback.h"
#include "media/video/PictureDepth.h"
#include "media/video/TrackPictures.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchFile("pictures", data, size);
  if (path.empty()) return 0;
  std::unique_ptr<media::Movie> movie;
  if (media::OpenMovie(path, 0, movie) != media::err::kNone || !movie) return 0;
  media::video::PictureOptions options;
  // One thread for most inputs; two for some, so that a decoder which
  // reports damage is replaced by one on a single thread mid-walk.
  options.codecThreads = size % 4 == 3 ? 2 : 1;
  for (const auto& track : movie->tracks) {
    for (std::uint32_t index = 1; index <= track->media.descriptions.size(); ++index) {
      int bits = 0;
      if (media::video::MediaComponentBits(track->media, index, bits) == media::err::kNone &&
          (bits < 8 || bits > 16))
        __builtin_trap();
    }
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

  // Small worlds keep each input quick; the picture is scaled into them.
  const media::Rect bounds{0, 0, 48, 64};
  media::video::MoviePlayback playback;
  for (const std::uint32_t format : {media::k32ARGBPixelFormat, media::k64ARGBWorldFormat}) {
    std::unique_ptr<media::GWorld> world;
    if (media::GWorld::Make(format, bounds, world) != media::err::kNone) __builtin_trap();
    movie->SetBox(bounds);
    for (const std::int64_t time : {std::int64_t{0}, movie->Duration() / 2, movie->Duration()}) {
      movie->currentTime = time;
      playback.Draw(*movie, *world);
    }
  }
  return 0;
}
