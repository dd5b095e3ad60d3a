#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "media/movie/Matrix.h"
#include "media/movie/Media.h"
#include "media/movie/UserData.h"

namespace media {

class Movie;

// One edit of a track: a span of track time (movie time scale) that plays
// media from mediaTime (media time scale) at rate. mediaTime -1 is an empty
// edit; rate 0 is a dwell edit that holds the picture at mediaTime.
struct Edit {
  std::int64_t trackDuration = 0;
  std::int64_t mediaTime = 0;
  std::int32_t rate = 0x10000;  // 16.16
};

class Track {
 public:
  std::uint32_t id = 0;
  bool enabled = true;
  std::int16_t layer = 0;
  std::int16_t alternateGroup = 0;
  std::int16_t volume = 0;  // 8.8
  Matrix matrix;
  std::int32_t width = 0;   // 16.16
  std::int32_t height = 0;  // 16.16
  std::int64_t declaredDuration = 0;  // the track header's, movie time scale
  // The edit list in the current movie time scale, and as read (in the
  // file's movie time scale) so rescaling never accumulates rounding.
  std::vector<Edit> edits;
  std::vector<Edit> storedEdits;
  bool hasEditList = false;
  // Track references: type -> track IDs, in stored order.
  std::map<std::uint32_t, std::vector<std::uint32_t>> references;
  UserData userData;
  Media media;
  Movie* movie = nullptr;

  // Sum of the edits (movie time scale); with no edit list the media's
  // duration in the movie's time scale.
  std::int64_t Duration() const;
  // The media time shown at track time `time` (movie time scale): -1 in an
  // empty edit, before 0 or past the end. `editStart` and `editEnd` receive
  // the track-time span of the edit that holds the time, and `editIndex` its
  // 0-based index, when asked for.
  std::int64_t TrackTimeToMediaTime(std::int64_t time, std::int64_t* editStart = nullptr,
                                    std::int64_t* editEnd = nullptr, std::int32_t* rate = nullptr) const;
  // The edits as the movie uses them: the stored list, or one edit that
  // plays the whole media when there is none.
  std::vector<Edit> EffectiveEdits() const;
  // Track at `index` (1-based) among the references of `type`.
  Track* Reference(std::uint32_t type, std::int32_t index) const;
  std::int32_t ReferenceCount(std::uint32_t type) const;
  // True for media whose handler draws pictures (video, text, MPEG, ...).
  bool IsVisual() const;
  bool IsAudible() const;
  // Does the media carry `characteristic` ('eyes', 'ears', ...) or is of
  // media type `type`?
  bool HasCharacteristic(std::uint32_t characteristic) const;
};

}  // namespace media
