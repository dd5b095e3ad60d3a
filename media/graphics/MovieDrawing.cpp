#include "media/graphics/MovieDrawing.h"

#include <map>
#include <mutex>

namespace media {

namespace {

struct DrawingState {
  std::mutex mutex;
  std::map<const Movie*, MovieDrawingTarget> targets;
};

DrawingState& State() {
  static DrawingState* state = new DrawingState;
  return *state;
}

}  // namespace

void SetMovieDrawingTarget(const Movie* movie, GraphicsPort* port, GraphicsDevice* device) {
  if (movie == nullptr) return;
  if (port == nullptr) CurrentPort(&port, nullptr);
  if (device == nullptr) device = MainDevice();
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.targets[movie] = MovieDrawingTarget{port, device};
}

MovieDrawingTarget GetMovieDrawingTarget(const Movie* movie) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.targets.find(movie);
  return found == state.targets.end() ? MovieDrawingTarget{} : found->second;
}

void ForgetMovieDrawingTarget(const Movie* movie) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.targets.erase(movie);
}

void DetachPort(const GraphicsPort* port) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (auto& [movie, target] : state.targets) {
    if (target.port == port) target = MovieDrawingTarget{};
  }
}

}  // namespace media
