#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/Matrix.h"
#include "media/movie/MovieErrors.h"
#include "media/movie/Track.h"
#include "media/movie/UserData.h"

namespace media {

namespace video {
class MoviePlayback;
}  // namespace video

// Creation flags of an open, as the toolbox numbers them.
constexpr std::int32_t kNewMovieActive = 1;
constexpr std::int32_t kNewMovieDontResolveDataRefs = 4;

// Flags of NextInterestingTime.
constexpr std::int16_t kNextTimeMediaSample = 0x0001;
constexpr std::int16_t kNextTimeMediaEdit = 0x0002;
constexpr std::int16_t kNextTimeTrackEdit = 0x0004;
constexpr std::int16_t kNextTimeSyncSample = 0x0008;
constexpr std::int16_t kNextTimeStep = 0x0010;
constexpr std::int16_t kNextTimeEdgeOK = 0x4000;

// Flags of IndTrackType.
constexpr std::int32_t kMovieTrackMediaType = 1 << 0;
constexpr std::int32_t kMovieTrackCharacteristic = 1 << 1;
constexpr std::int32_t kMovieTrackEnabledOnly = 1 << 2;

// Characteristics a media can have.
constexpr std::uint32_t kVisualMediaCharacteristic = FourCC("eyes");
constexpr std::uint32_t kAudioMediaCharacteristic = FourCC("ears");

// Which movie box of its file a movie was read from: where it starts, its
// size, and a digest of its headers and of the bytes the reader parsed.
// Zero when the movie was not read from a movie box.
struct MovieBoxStamp {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
  bool operator==(const MovieBoxStamp&) const = default;
};

// What the movie's file said about itself, for the inspector and tests.
struct MovieFileInfo {
  std::uint32_t majorBrand = 0;  // 'qt  ' for QuickTime movies, 0 without 'ftyp'
  std::vector<std::uint32_t> compatibleBrands;
  bool boxStructured = false;  // read from boxes (not built by a movie source)
  bool movieBeforeData = false;
  bool fragmented = false;  // samples came from movie fragments too
  MovieBoxStamp movieBox;
};

// An open movie: the model every read goes through. Tracks and samples are
// numbered from 1; movie times are in TimeScale(), media times in each
// media's scale.
class Movie {
 public:
  Movie();
  // Also forgets where the movie drew, so a later movie at the same address
  // starts without a drawing target, and frees what drawing kept.
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  std::string path;  // the file the movie came from (UTF-8)
  std::shared_ptr<DataFile> file;
  MovieFileInfo fileInfo;
  std::int32_t fileTimeScale = 600;  // as stored in the movie header
  std::int64_t declaredDuration = 0;  // the movie header's, in the file's scale
  std::int32_t preferredRate = 0x10000;
  std::int16_t preferredVolume = 0x100;
  Matrix matrix;
  std::int64_t posterTime = 0;  // movie time scale
  std::int64_t previewTime = 0;
  std::int64_t previewDuration = 0;
  std::uint32_t nextTrackId = 1;
  std::vector<std::unique_ptr<Track>> tracks;
  UserData userData;
  // Every metadata item of the movie in its place, as read (the keyed
  // items of a 'meta' are only here); a save does not write from it.
  MetadataCatalog metadata;
  // Playback state the toolbox keeps per movie; a reader only records it.
  std::int64_t currentTime = 0;
  std::int32_t rate = 0;
  bool active = true;
  std::int32_t playHints = 0;
  // What drawing keeps between frames (the tracks' decoders); made by the
  // first draw. Declared after the tracks, so it is freed before them.
  std::unique_ptr<video::MoviePlayback> playback;

  std::int32_t TimeScale() const { return timeScale_; }
  // Changes the movie time scale; edit lists, the poster time, the preview
  // and the current time are converted (rounded to the nearest unit).
  Result SetTimeScale(std::int32_t scale);
  // The longest track (the movie header's duration when there are none).
  std::int64_t Duration() const;

  std::int32_t TrackCount() const { return static_cast<std::int32_t>(tracks.size()); }
  Track* IndTrack(std::int32_t index) const;  // 1-based; nullptr when out of range
  Track* TrackById(std::uint32_t id) const;
  std::int32_t IndexOf(const Track* track) const;  // 1-based; 0 when not ours
  // The `index`-th (1-based) track matching `type` under `flags`
  // (kMovieTrackMediaType: type is a media type; kMovieTrackCharacteristic:
  // a characteristic; kMovieTrackEnabledOnly: only enabled tracks).
  Track* IndTrackType(std::int32_t index, std::uint32_t type, std::int32_t flags) const;

  // The box the movie draws in: the union of its enabled visual tracks'
  // rectangles mapped through their matrices and the movie matrix; empty
  // for a movie without pictures. Tracks that draw nothing (timecode,
  // sound, data) take no room whatever box their headers state.
  Rect Box() const;
  // Moves and scales the movie (its matrix) so that Box() becomes `box`.
  Result SetBox(const Rect& box);
  // Track matrix then movie matrix.
  Matrix DisplayMatrix(const Track& track) const;

  // The next (rate >= 0) or previous (rate < 0) interesting time at or
  // after `time` in the movie, over the enabled tracks whose media type or
  // characteristic is one of `types` (all enabled tracks when empty).
  // Answers -1 and duration 0 when nothing follows.
  Result NextInterestingTime(std::int16_t flags, std::span<const std::uint32_t> types, std::int64_t time,
                             std::int32_t rate, std::int64_t* outTime, std::int64_t* outDuration) const;

  // Converts `value` between scales, rounding to the nearest unit.
  static std::int64_t ConvertTime(std::int64_t value, std::int64_t fromScale, std::int64_t toScale);

  // Sets the time scale as read, without converting anything (for readers
  // building a movie).
  void SetStoredTimeScale(std::int32_t scale) {
    timeScale_ = scale;
    fileTimeScale = scale;
  }

 private:
  std::int32_t timeScale_ = 600;
};

}  // namespace media
