#include "media/movie/Movie.h"

#include <algorithm>
#include <limits>

#include "media/graphics/MovieDrawing.h"
#include "media/video/MoviePlayback.h"
#include "media/movie/WideInt.h"

namespace media {

// Out of line, as what they make and free is only known here.
Movie::Movie() = default;
Movie::~Movie() { ForgetMovieDrawingTarget(this); }

std::int64_t Movie::ConvertTime(std::int64_t value, std::int64_t fromScale, std::int64_t toScale) {
  if (fromScale <= 0 || toScale <= 0 || fromScale == toScale) return value;
  Wide product = static_cast<Wide>(value) * toScale;
  Wide half = fromScale / 2;
  Wide result = product >= 0 ? (product + half) / fromScale : -((-product + half) / fromScale);
  if (result > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (result < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(result);
}

Result Movie::SetTimeScale(std::int32_t scale) {
  if (scale <= 0) return err::kParam;
  std::int32_t old = timeScale_;
  for (auto& track : tracks) {
    track->edits = track->storedEdits;
    for (auto& edit : track->edits.Change()) edit.trackDuration = ConvertTime(edit.trackDuration, fileTimeScale, scale);
    // A cut track's last edit ends where its media now does; rounded to
    // the nearest unit it could stop before the last sample's end (most of
    // a unit of sound lost), so it is rounded up: past the end is the last
    // sample, as after any track.
    if (track->cutMediaPlayed >= 0 && !track->edits.empty() && fileTimeScale > 0) {
      const Wide stored = track->storedEdits.back().trackDuration;
      track->edits.Change().back().trackDuration =
          static_cast<std::int64_t>((stored * scale + fileTimeScale - 1) / fileTimeScale);
    }
    track->declaredDuration = ConvertTime(track->declaredDuration, old, scale);
  }
  posterTime = ConvertTime(posterTime, old, scale);
  previewTime = ConvertTime(previewTime, old, scale);
  previewDuration = ConvertTime(previewDuration, old, scale);
  selectionTime = ConvertTime(selectionTime, old, scale);
  selectionDuration = ConvertTime(selectionDuration, old, scale);
  currentTime = ConvertTime(currentTime, old, scale);
  timeScale_ = scale;
  return err::kNone;
}

std::int64_t Movie::Duration() const {
  if (tracks.empty()) return ConvertTime(declaredDuration, fileTimeScale, timeScale_);
  std::int64_t longest = 0;
  for (const auto& track : tracks) longest = std::max(longest, track->Duration());
  return longest;
}

Track* Movie::IndTrack(std::int32_t index) const {
  if (index < 1 || index > TrackCount()) return nullptr;
  return tracks[index - 1].get();
}

Track* Movie::TrackById(std::uint32_t id) const {
  for (const auto& track : tracks) {
    if (track->id == id) return track.get();
  }
  return nullptr;
}

std::int32_t Movie::IndexOf(const Track* track) const {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].get() == track) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

Track* Movie::IndTrackType(std::int32_t index, std::uint32_t type, std::int32_t flags) const {
  if (index < 1) return nullptr;
  std::int32_t seen = 0;
  for (const auto& track : tracks) {
    if ((flags & kMovieTrackEnabledOnly) && !track->enabled) continue;
    bool matches = (flags & kMovieTrackCharacteristic) ? track->HasCharacteristic(type)
                                                        : track->media.handlerType == type;
    if (matches && ++seen == index) return track.get();
  }
  return nullptr;
}

Matrix Movie::DisplayMatrix(const Track& track) const { return Concatenate(track.matrix, matrix); }

Rect Movie::Box() const {
  Rect box;
  bool any = false;
  for (const auto& track : tracks) {
    // Only what draws takes room: a timecode, sound or data track may carry
    // a box of its own (libquicktime places its timecode track's strip below
    // the picture), but nothing is ever drawn there, and counting it would
    // make the picture taller with black rows and cost it its pass-through.
    if (!track->enabled || !track->IsVisual() || track->width <= 0 || track->height <= 0) continue;
    Rect rect = TransformRect(DisplayMatrix(*track), track->width, track->height);
    if (!any) {
      box = rect;
      any = true;
    } else {
      box.left = std::min(box.left, rect.left);
      box.top = std::min(box.top, rect.top);
      box.right = std::max(box.right, rect.right);
      box.bottom = std::max(box.bottom, rect.bottom);
    }
  }
  return box;
}

Result Movie::SetBox(const Rect& box) {
  if (box.right < box.left || box.bottom < box.top) return err::kInvalidRect;
  Rect current = Box();
  std::int32_t oldWidth = current.right - current.left;
  std::int32_t oldHeight = current.bottom - current.top;
  if (oldWidth <= 0 || oldHeight <= 0) return err::kNone;  // nothing drawn, nothing to move
  // Move the current box to the origin, scale it, then move it into place.
  Matrix toOrigin;
  // A box that starts at -32768 moves by more than a 16.16 translation
  // holds: the move stops at the largest one.
  auto moveBack = [](std::int16_t edge) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{edge} * 0x10000, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
  };
  toOrigin.m[2][0] = moveBack(current.left);
  toOrigin.m[2][1] = moveBack(current.top);
  Matrix scale;
  scale.m[0][0] = static_cast<std::int32_t>((static_cast<std::int64_t>(box.right - box.left) << 16) / oldWidth);
  scale.m[1][1] = static_cast<std::int32_t>((static_cast<std::int64_t>(box.bottom - box.top) << 16) / oldHeight);
  Matrix intoPlace;
  intoPlace.m[2][0] = static_cast<std::int32_t>(box.left) * 0x10000;
  intoPlace.m[2][1] = static_cast<std::int32_t>(box.top) * 0x10000;
  matrix = Concatenate(Concatenate(Concatenate(matrix, toOrigin), scale), intoPlace);
  return err::kNone;
}

namespace {

// Track time at which media time `mediaTime` appears in an edit starting at
// track time `start` that plays from `editMedia` at `rate`, rounded up.
std::int64_t TrackTimeOf(std::int64_t mediaTime, std::int64_t start, const Edit& edit, std::int32_t movieScale,
                         std::int32_t mediaScale) {
  Wide numerator = static_cast<Wide>(mediaTime - edit.mediaTime) * movieScale * 0x10000;
  Wide denominator = static_cast<Wide>(mediaScale) * edit.rate;
  if (denominator <= 0) return start;
  Wide quotient = numerator / denominator;
  if (numerator > 0 && numerator % denominator != 0) ++quotient;
  return start + static_cast<std::int64_t>(quotient);
}

struct Found {
  std::int64_t time = -1;
  std::int64_t duration = 0;
};

// The next sample of `track` shown at a track time after `time` (at it with
// edgeOK), restricted to sync samples when asked.
Found NextSampleTime(const Track& track, std::int64_t time, bool edgeOK, bool syncOnly, std::int32_t movieScale) {
  const Media& media = track.media;
  const SampleTable& table = media.samples;
  if (table.SampleCount() == 0 || media.timeScale <= 0) return {};
  // Edits that end at or before the time show nothing after it: start at
  // the first that ends later.
  Edit whole;
  const std::span<const Edit> edits = track.EffectiveEditsView(whole);
  for (std::size_t index = track.FirstEditEndingAfter(time); index < edits.size(); ++index) {
    const Edit& edit = edits[index];
    std::int64_t editStart = track.EditStart(index);
    std::int64_t end = editStart + edit.trackDuration;
    if (end <= time) continue;
    if (edit.mediaTime < 0 || edit.trackDuration <= 0) continue;
    // The sample on show when the edit begins counts as appearing there.
    bool startCounts = editStart > time || (editStart == time && edgeOK);
    if (edit.rate == 0) {
      if (!startCounts) continue;
      std::uint32_t shown = table.PreviousDisplayedSample(edit.mediaTime, true);
      if (shown == 0 || (syncOnly && !table.IsSync(shown))) continue;
      return {editStart, end - editStart};
    }
    if (startCounts) {
      std::uint32_t shown = table.PreviousDisplayedSample(edit.mediaTime, true);
      if (shown != 0 && table.DisplayTimeOf(shown) + table.DisplayDurationOf(shown) > edit.mediaTime &&
          (!syncOnly || table.IsSync(shown))) {
        std::int64_t next = TrackTimeOf(table.DisplayTimeOf(shown) + table.DisplayDurationOf(shown), editStart,
                                        edit, movieScale, media.timeScale);
        return {editStart, std::min(next, end) - editStart};
      }
    }
    // Samples that begin inside the edit.
    std::int64_t from = std::max(time, editStart);
    std::int64_t mediaFrom = edit.mediaTime + static_cast<std::int64_t>(
                                                  static_cast<Wide>(from - editStart) * media.timeScale * edit.rate /
                                                  (static_cast<Wide>(movieScale) * 0x10000));
    std::uint32_t candidate = table.NextDisplayedSample(mediaFrom, true);
    while (candidate != 0) {
      std::int64_t shownAt = table.DisplayTimeOf(candidate);
      std::int64_t trackAt = TrackTimeOf(shownAt, editStart, edit, movieScale, media.timeScale);
      if (trackAt >= end) break;
      bool after = trackAt > time || (trackAt == time && edgeOK);
      if (after && (!syncOnly || table.IsSync(candidate))) {
        std::int64_t next = TrackTimeOf(shownAt + table.DisplayDurationOf(candidate), editStart, edit, movieScale,
                                        media.timeScale);
        return {trackAt, std::max<std::int64_t>(std::min(next, end) - trackAt, 0)};
      }
      if (syncOnly && after && !table.HasDisplayOffsets()) {
        std::uint32_t sync = table.NextSync(candidate + 1);
        candidate = sync;
        continue;
      }
      candidate = table.NextDisplayedSample(shownAt, false);
    }
  }
  return {};
}

// The latest sample of `track` that appears at a track time before `time`
// (at it with edgeOK).
Found PreviousSampleTime(const Track& track, std::int64_t time, bool edgeOK, bool syncOnly, std::int32_t movieScale) {
  std::int64_t at = edgeOK ? time : time - 1;
  at = std::min(at, track.Duration() - 1);  // from past the end, the last sample counts
  while (at >= 0) {
    std::int64_t editStart = 0, editEnd = 0;
    std::int32_t rate = 0;
    std::int64_t mediaTime = track.TrackTimeToMediaTime(at, &editStart, &editEnd, &rate);
    if (mediaTime < 0) {
      if (editEnd == 0) return {};
      at = editStart - 1;
      continue;
    }
    const SampleTable& table = track.media.samples;
    std::uint32_t shown = table.PreviousDisplayedSample(mediaTime, true);
    if (shown == 0) {
      at = editStart - 1;
      continue;
    }
    if (syncOnly && !table.IsSync(shown)) {
      shown = table.HasDisplayOffsets() ? 0 : table.PreviousSync(shown);
      if (shown == 0) {
        at = editStart - 1;
        continue;
      }
    }
    std::int64_t begins = editStart;
    Edit edit;
    if (rate != 0) {
      std::int64_t mediaStart = track.TrackTimeToMediaTime(editStart);
      edit.mediaTime = mediaStart;
      edit.rate = rate;
      begins = std::max(editStart, TrackTimeOf(table.DisplayTimeOf(shown), editStart, edit, movieScale,
                                               track.media.timeScale));
    }
    if (begins > at) {
      at = std::min(begins, at) - 1;  // always moves back
      continue;
    }
    std::int64_t ends = editEnd;
    if (rate != 0) {
      ends = std::min(editEnd, TrackTimeOf(table.DisplayTimeOf(shown) + table.DisplayDurationOf(shown), editStart,
                                           edit, movieScale, track.media.timeScale));
    }
    return {begins, std::max<std::int64_t>(ends - begins, 0)};
  }
  return {};
}

// Edit boundaries after (or before, going back) `time`.
Found EditTime(const Track& track, std::int64_t time, bool edgeOK, bool backward) {
  Edit whole;
  const std::span<const Edit> edits = track.EffectiveEditsView(whole);
  // Going forward the first edit that starts after the time (at it with
  // edgeOK); going back the last that starts before it.
  const std::size_t before = track.EditsStartingBefore(time, backward ? edgeOK : !edgeOK);
  const std::size_t index = backward ? before - 1 : before;
  if ((backward && before == 0) || index >= edits.size()) return {};
  return {track.EditStart(index), edits[index].trackDuration};
}

}  // namespace

Result Movie::NextInterestingTime(std::int16_t flags, std::span<const std::uint32_t> types, std::int64_t time,
                                  std::int32_t searchRate, std::int64_t* outTime, std::int64_t* outDuration) const {
  if (outTime) *outTime = -1;
  if (outDuration) *outDuration = 0;
  const bool edgeOK = (flags & kNextTimeEdgeOK) != 0;
  const bool backward = searchRate < 0;
  const bool samples = (flags & (kNextTimeMediaSample | kNextTimeStep | kNextTimeSyncSample)) != 0;
  const bool syncOnly = (flags & kNextTimeSyncSample) != 0 && (flags & (kNextTimeMediaSample | kNextTimeStep)) == 0;
  const bool edits = (flags & (kNextTimeMediaEdit | kNextTimeTrackEdit)) != 0;
  if (!samples && !edits) return err::kParam;
  Found best;
  auto consider = [&](const Found& found) {
    if (found.time < 0) return;
    bool better = best.time < 0 || (backward ? found.time > best.time : found.time < best.time) ||
                  (found.time == best.time && found.duration < best.duration);
    if (better) best = found;
  };
  for (const auto& track : tracks) {
    if (!track->enabled) continue;
    if (!types.empty() && std::none_of(types.begin(), types.end(),
                                       [&](std::uint32_t type) { return track->HasCharacteristic(type); })) {
      continue;
    }
    if (samples) {
      consider(backward ? PreviousSampleTime(*track, time, edgeOK, syncOnly, timeScale_)
                        : NextSampleTime(*track, time, edgeOK, syncOnly, timeScale_));
    }
    if (edits) consider(EditTime(*track, time, edgeOK, backward));
  }
  if (outTime) *outTime = best.time;
  if (outDuration) *outDuration = best.time < 0 ? 0 : best.duration;
  return err::kNone;
}

}  // namespace media
