// The movie's box is the room its drawing tracks take, whatever box the
// header of a track that draws nothing states.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "media/engine/Result.h"
#include "media/movie/Movie.h"

namespace {

using media::FourCC;

struct Extra {
  const char* what;
  std::uint32_t handler;
  bool enabled;
  std::int32_t width, height, left, top;
  media::Rect box;  // the movie's box with this track beside a 320 x 240 picture at the origin
};

std::unique_ptr<media::Track> TrackOf(std::uint32_t handler, bool enabled, std::int32_t width, std::int32_t height,
                                      std::int32_t left, std::int32_t top) {
  auto track = std::make_unique<media::Track>();
  track->media.handlerType = handler;
  track->enabled = enabled;
  track->width = width << 16;
  track->height = height << 16;
  track->matrix.m[2][0] = left << 16;
  track->matrix.m[2][1] = top << 16;
  return track;
}

TEST(MovieBox, OnlyTracksThatDrawTakeRoom) {
  const media::Rect picture{0, 0, 240, 320};
  const Extra cases[] = {
      // libquicktime's timecode strip, and the same larger and elsewhere.
      {"timecode strip below", FourCC("tmcd"), true, 320, 20, 0, 240, picture},
      {"timecode larger, above and left", FourCC("tmcd"), true, 400, 300, -40, -60, picture},
      {"sound with a box", FourCC("soun"), true, 640, 480, 0, 0, picture},
      {"sound to the right", FourCC("soun"), true, 320, 240, 320, 0, picture},
      {"timed metadata", FourCC("meta"), true, 320, 300, 0, 240, picture},
      {"hint track", FourCC("hint"), true, 320, 240, 0, 240, picture},
      {"disabled text", FourCC("text"), false, 500, 400, -20, -20, picture},
      {"disabled second picture", FourCC("vide"), false, 320, 240, 0, 240, picture},
      // What draws counts: the box grows to hold it.
      {"text below", FourCC("text"), true, 320, 20, 0, 240, {0, 0, 260, 320}},
      {"subtitles above and left", FourCC("sbtl"), true, 400, 300, -40, -60, {-60, -40, 240, 360}},
      {"second picture to the right", FourCC("vide"), true, 320, 240, 320, 0, {0, 0, 240, 640}},
      {"text with no size", FourCC("text"), true, 0, 0, 0, 240, picture},
  };
  for (const Extra& c : cases) {
    media::Movie movie;
    movie.tracks.push_back(TrackOf(FourCC("vide"), true, 320, 240, 0, 0));
    movie.tracks.push_back(TrackOf(c.handler, c.enabled, c.width, c.height, c.left, c.top));
    const media::Rect box = movie.Box();
    EXPECT_EQ(box, c.box) << c.what << ": " << box.left << "," << box.top << " - " << box.right << ","
                          << box.bottom;
    // The same whichever track comes first.
    std::swap(movie.tracks[0], movie.tracks[1]);
    EXPECT_EQ(movie.Box(), c.box) << c.what << ", listed first";
  }
}

TEST(MovieBox, AMovieOfTracksThatDrawNothingHasNoPicture) {
  media::Movie movie;
  movie.tracks.push_back(TrackOf(FourCC("tmcd"), true, 320, 20, 0, 240));
  movie.tracks.push_back(TrackOf(FourCC("soun"), true, 320, 240, 0, 0));
  EXPECT_EQ(movie.Box(), media::Rect{});
  // Nothing to move either: setting a box leaves the movie's matrix alone.
  const media::Rect wanted{0, 0, 480, 640};
  EXPECT_EQ(movie.SetBox(wanted), media::err::kNone);
  EXPECT_EQ(movie.matrix, media::Matrix{});
}

TEST(MovieBox, SettingTheBoxScalesThePictureOnly) {
  // The renderer sets the box to the frame it draws: with a timecode strip
  // beside the picture the scale must come from the picture alone.
  media::Movie movie;
  movie.tracks.push_back(TrackOf(FourCC("vide"), true, 320, 240, 0, 0));
  movie.tracks.push_back(TrackOf(FourCC("tmcd"), true, 320, 20, 0, 240));
  ASSERT_EQ(movie.SetBox(media::Rect{0, 0, 240, 320}), media::err::kNone);
  EXPECT_EQ(movie.matrix, media::Matrix{}) << "already the frame's box: nothing moves or scales";
  ASSERT_EQ(movie.SetBox(media::Rect{0, 0, 480, 640}), media::err::kNone);
  EXPECT_EQ(movie.Box(), (media::Rect{0, 0, 480, 640}));
}

}  // namespace
