#include "media/video/MoviePlayback.h"

#include <algorithm>
#include <new>

#include "media/graphics/GWorld.h"
#include "media/graphics/MovieDrawing.h"
#include "media/movie/Movie.h"
#include "media/video/PictureConverter.h"
#include "media/video/TrackPictures.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace media::video {

namespace {

std::int16_t ToShort(std::int32_t value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

// Where a track's picture lands in the world: its rectangle through the
// track's and the movie's matrices, in the world's own pixels.
Placement PlacementOf(const Movie& movie, const Track& track, const GWorld& world) {
  const Matrix display = movie.DisplayMatrix(track);
  const Rect box = TransformRect(display, track.width, track.height);
  const Rect& bounds = world.Bounds();
  Placement placement;
  placement.rect.left = ToShort(box.left - bounds.left);
  placement.rect.right = ToShort(box.right - bounds.left);
  placement.rect.top = ToShort(box.top - bounds.top);
  placement.rect.bottom = ToShort(box.bottom - bounds.top);
  placement.orientation = OrientationOf(display);
  return placement;
}

}  // namespace

struct MoviePlayback::TrackState {
  const Track* track = nullptr;
  std::uint32_t id = 0;  // tells a new track made at a disposed one's address apart
  std::unique_ptr<TrackPictures> pictures;
  PictureConverter converter;
  Picture picture;  // held only during a draw
  // The colour read from the description last drawn, kept with the bytes
  // it was read from: a description changed by an edit is read again.
  std::vector<std::uint8_t> description;
  DescribedColor described;

  const DescribedColor& ColorOf(const std::vector<std::uint8_t>& stored) {
    if (stored != description) {
      description = stored;
      described = ReadDescribedColor(stored);
    }
    return described;
  }
};

MoviePlayback::MoviePlayback() = default;
MoviePlayback::~MoviePlayback() = default;

MoviePlayback::TrackState& MoviePlayback::StateOf(const Track& track) {
  for (auto& state : tracks_) {
    if (state->track == &track) return *state;
  }
  tracks_.push_back(std::make_unique<TrackState>());
  tracks_.back()->track = &track;
  tracks_.back()->id = track.id;
  return *tracks_.back();
}

const TrackPictures* MoviePlayback::PicturesOf(const Track& track) const {
  for (const auto& state : tracks_) {
    if (state->track == &track) return state->pictures.get();
  }
  return nullptr;
}

Result MoviePlayback::Draw(const Movie& movie, GWorld& world) {
  // Tracks disposed of since the last draw take their decoders with them.
  std::erase_if(tracks_, [&](const std::unique_ptr<TrackState>& state) {
    return std::none_of(movie.tracks.begin(), movie.tracks.end(), [&](const std::unique_ptr<Track>& track) {
      return track.get() == state->track && track->id == state->id;
    });
  });

  std::vector<const Track*>& order = order_;
  order.clear();
  for (const auto& track : movie.tracks) {
    if (track->enabled && track->media.handlerType == FourCC("vide") && track->width > 0 && track->height > 0) {
      order.push_back(track.get());
    }
  }
  // Larger layers lie further back and are drawn first; tracks of one layer
  // in the movie's order, so a later one covers an earlier one.
  std::stable_sort(order.begin(), order.end(), [](const Track* a, const Track* b) { return a->layer > b->layer; });

  std::vector<TrackState*>& shown = shown_;
  shown.clear();
  struct Release {
    std::vector<TrackState*>& states;
    ~Release() {
      for (TrackState* state : states) state->picture.reset();
    states.clear();
    }
  } release{shown};
  bool covered = false;
  const Rect whole{0, 0, static_cast<std::int16_t>(world.Height()), static_cast<std::int16_t>(world.Width())};
  for (const Track* track : order) {
    const std::int64_t mediaTime = track->TrackTimeToMediaTime(movie.currentTime);
    if (mediaTime < 0) continue;
    TrackState& state = StateOf(*track);
    if (!state.pictures) {
      const Result opened = TrackPictures::Open(*track, state.pictures);
      if (opened != media::err::kNone) return opened;
    }
    std::uint32_t descriptionIndex = 0;
    const Result found = state.pictures->PictureAt(mediaTime, state.picture, nullptr, &descriptionIndex);
    if (found != media::err::kNone || !state.picture) return found != media::err::kNone ? found : err::kCodec;
    shown.push_back(&state);
    static const DescribedColor kNothingSaid;
    const auto& descriptions = track->media.descriptions;
    const DescribedColor& described = descriptionIndex >= 1 && descriptionIndex <= descriptions.size()
                                          ? state.ColorOf(descriptions[descriptionIndex - 1])
                                          : kNothingSaid;
    const Placement placement = PlacementOf(movie, *track, world);
    const Result prepared = state.converter.Prepare(*state.picture, described, placement, world);
    if (prepared != media::err::kNone) return prepared;
    covered = covered || VisiblePart(placement.rect, world) == whole;
  }

  if (!covered) FillOpaqueBlack(world);
  // With nothing but black drawn, the pixels are at whatever was asked for.
  std::int32_t drawnGamma = PlanGamma(false, kStandardVideoGamma, world.RequestedGamma()).delivered;
  for (TrackState* state : shown) {
    const Result drawn = state->converter.Draw(*state->picture, world, &drawnGamma);
    if (drawn != media::err::kNone) return drawn;
  }
  world.SetDrawnGamma(drawnGamma);
  return media::err::kNone;
}

Result DrawMovie(Movie& movie) {
  const MovieDrawingTarget target = GetMovieDrawingTarget(&movie);
  auto* world = dynamic_cast<GWorld*>(target.port);
  if (world == nullptr || !movie.active) return media::err::kNone;
  if (!movie.playback) {
    movie.playback.reset(new (std::nothrow) MoviePlayback);
    if (!movie.playback) return media::err::kMemFull;
  }
  return movie.playback->Draw(movie, *world);
}

}  // namespace media::video
