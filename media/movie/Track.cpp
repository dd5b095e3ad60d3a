#include "media/movie/Track.h"

#include <algorithm>

#include "media/movie/Movie.h"

namespace media {

__extension__ typedef __int128 Wide;

std::vector<Edit> Track::EffectiveEdits() const {
  if (hasEditList) return edits;
  std::int32_t scale = movie ? movie->TimeScale() : media.timeScale;
  std::int64_t length = Movie::ConvertTime(media.Duration(), media.timeScale, scale);
  if (length <= 0) return {};
  return {Edit{length, 0, 0x10000}};
}

std::int64_t Track::Duration() const {
  if (!hasEditList) {
    std::int32_t scale = movie ? movie->TimeScale() : media.timeScale;
    return Movie::ConvertTime(media.Duration(), media.timeScale, scale);
  }
  std::int64_t total = 0;
  for (const auto& edit : edits) total += edit.trackDuration;
  return total;
}

std::int64_t Track::TrackTimeToMediaTime(std::int64_t time, std::int64_t* editStart, std::int64_t* editEnd,
                                         std::int32_t* rate) const {
  if (time < 0 || media.timeScale <= 0) return -1;
  std::int32_t movieScale = movie ? movie->TimeScale() : media.timeScale;
  std::int64_t start = 0;
  for (const auto& edit : EffectiveEdits()) {
    std::int64_t end = start + edit.trackDuration;
    if (time >= start && time < end) {
      if (editStart) *editStart = start;
      if (editEnd) *editEnd = end;
      if (rate) *rate = edit.rate;
      if (edit.mediaTime < 0) return -1;
      if (edit.rate == 0) return edit.mediaTime;
      Wide offset = static_cast<Wide>(time - start) * media.timeScale * edit.rate;
      Wide divisor = static_cast<Wide>(movieScale) * 0x10000;
      return edit.mediaTime + static_cast<std::int64_t>(offset / divisor);
    }
    start = end;
  }
  return -1;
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
