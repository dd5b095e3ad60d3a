#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "media/movie/EditList.h"
#include "media/movie/Matrix.h"
#include "media/movie/Media.h"
#include "media/movie/UserData.h"

namespace media {

class Movie;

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
  EditList edits;
  std::vector<Edit> storedEdits;
  bool hasEditList = false;
  // For a track whose media the file cut short (its edits end where the
  // media now ends): the media time its edits play, in the media's scale;
  // -1 otherwise.
  std::int64_t cutMediaPlayed = -1;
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
  // the track-time span of the edit that holds the time, and `rate` its
  // rate, when asked for. A binary search over the edits' starts.
  std::int64_t TrackTimeToMediaTime(std::int64_t time, std::int64_t* editStart = nullptr,
                                    std::int64_t* editEnd = nullptr, std::int32_t* rate = nullptr) const;
  // The edits as the movie uses them: the stored list, or one edit that
  // plays the whole media when there is none.
  std::vector<Edit> EffectiveEdits() const;
  // The same without copying: the stored list, or `whole` (filled here)
  // when there is none. The lookups below answer over this view in a
  // binary search, so walks over many edits never start from the first.
  std::span<const Edit> EffectiveEditsView(Edit& whole) const;
  // Index of the first effective edit that ends after `time` (their count
  // when none).
  std::size_t FirstEditEndingAfter(std::int64_t time) const;
  // Number of effective edits that start before `time` (at or before it
  // with `orAt`).
  std::size_t EditsStartingBefore(std::int64_t time, bool orAt) const;
  // Track time at which effective edit `index` starts (the end of the last
  // for their count).
  std::int64_t EditStart(std::size_t index) const;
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
