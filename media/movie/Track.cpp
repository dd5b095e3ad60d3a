/*
 * Answers timing questions about a track by way of its edits, and looks up its references and
 * media kind. The timing methods branch on hasEditList: a stored list answers through EditList,
 * while a track without one counts as a single edit that WholeMedia computes again on each call,
 * so it follows changes to the media or to the movie's time scale. TrackTimeToMediaTime joins the
 * edit search and EditStart to turn movie time into media time.
 */
#include "media/movie/Track.h"

#include <algorithm>

#include "media/movie/Movie.h"
#include "media/movie/WideInt.h"

namespace media {

namespace {

// The one edit that plays the whole media of a track without an edit list;
// of no length when the media has none.
Edit WholeMedia(const Track& track) {
  // A track outside a movie is measured in its media's own scale. The rate 0x10000 is 1.0 in
  // 16.16.
  std::int32_t scale = track.movie ? track.movie->TimeScale() : track.media.timeScale;
  return Edit{Movie::ConvertTime(track.media.Duration(), track.media.timeScale, scale), 0, 0x10000};
}

}  // namespace

std::vector<Edit> Track::EffectiveEdits() const {
  if (hasEditList) return edits;
  const Edit whole = WholeMedia(*this);
  if (whole.trackDuration <= 0) return {};
  return {whole};
}

// `whole` backs the returned span when there is no stored list, so it must outlive the span.
std::span<const Edit> Track::EffectiveEditsView(Edit& whole) const {
  if (hasEditList) return edits.List();
  whole = WholeMedia(*this);
  return whole.trackDuration > 0 ? std::span<const Edit>(&whole, 1) : std::span<const Edit>();
}

std::size_t Track::FirstEditEndingAfter(std::int64_t time) const {
  if (hasEditList) return edits.FirstEndingAfter(time);
  const std::int64_t length = WholeMedia(*this).trackDuration;
  // A length of 600 gives 0 for time 599 and 1, the count, for time 600; empty media gives 0,
  // which is its count.
  return length > 0 && time < length ? 0 : (length > 0 ? 1 : 0);
}

std::size_t Track::EditsStartingBefore(std::int64_t time, bool orAt) const {
  if (hasEditList) return edits.CountStartingBefore(time, orAt);
  if (WholeMedia(*this).trackDuration <= 0) return 0;
  return (0 < time || (orAt && time == 0)) ? 1 : 0;
}

std::int64_t Track::EditStart(std::size_t index) const {
  if (hasEditList) return edits.StartOf(index);
  return index == 0 ? 0 : std::max<std::int64_t>(WholeMedia(*this).trackDuration, 0);
}

std::int64_t Track::Duration() const {
  if (!hasEditList) return WholeMedia(*this).trackDuration;
  return edits.Total();
}

std::int64_t Track::TrackTimeToMediaTime(std::int64_t time, std::int64_t* editStart, std::int64_t* editEnd,
                                         std::int32_t* rate) const {
  if (time < 0 || media.timeScale <= 0) return -1;
  std::int32_t movieScale = movie ? movie->TimeScale() : media.timeScale;
  Edit whole;
  const std::span<const Edit> list = EffectiveEditsView(whole);
  std::size_t index = 0;
  if (hasEditList) {
    if (!edits.Find(time, index)) return -1;
  } else if (list.empty() || time >= whole.trackDuration) {
    return -1;
  }
  const Edit& edit = list[index];
  const std::int64_t start = EditStart(index);
  // Set before the empty-edit test below, so a caller told -1 for an empty edit still gets its
  // span; the earlier returns leave the outputs untouched.
  if (editStart) *editStart = start;
  if (editEnd) *editEnd = start + edit.trackDuration;
  if (rate) *rate = edit.rate;
  if (edit.mediaTime < 0) return -1;
  if (edit.rate == 0) return edit.mediaTime;
  // With a movie scale of 600 and a media scale of 30000, 600 units into an edit at rate 0x8000
  // give 600 * 30000 * 0x8000 / (600 * 0x10000) = 15000 media units. Dividing last keeps the
  // precision, and Wide gives the product room past 64 bits.
  Wide offset = static_cast<Wide>(time - start) * media.timeScale * edit.rate;
  Wide divisor = static_cast<Wide>(movieScale) * 0x10000;
  return edit.mediaTime + static_cast<std::int64_t>(offset / divisor);
}

Track* Track::Reference(std::uint32_t type, std::int32_t index) const {
  auto found = references.find(type);
  if (!movie || found == references.end() || index < 1 ||
      index > static_cast<std::int32_t>(found->second.size())) {
    return nullptr;
  }
  return movie->TrackById(found->second[index - 1]);
}

std::int32_t Track::ReferenceCount(std::uint32_t type) const {
  auto found = references.find(type);
  return found == references.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

bool Track::HasCharacteristic(std::uint32_t characteristic) const {
  std::uint32_t type = media.handlerType;
  if (characteristic == type) return true;
  if (characteristic == FourCC("eyes")) {
    static constexpr std::uint32_t kVisual[] = {FourCC("vide"), FourCC("MPEG"), FourCC("text"), FourCC("sbtl"),
                                                FourCC("clcp"), FourCC("sprt"), FourCC("qd3d"), FourCC("subp"),
                                                FourCC("skin"), FourCC("flsh")};
    // 'MPEG' stands here and in the 'ears' test, so such a track is both visual and audible.
    return std::find(std::begin(kVisual), std::end(kVisual), type) != std::end(kVisual);
  }
  if (characteristic == FourCC("ears")) {
    return type == FourCC("soun") || type == FourCC("MPEG") || type == FourCC("musi");
  }
  return false;
}

bool Track::IsVisual() const { return HasCharacteristic(FourCC("eyes")); }
bool Track::IsAudible() const { return HasCharacteristic(FourCC("ears")); }

}  // namespace media
