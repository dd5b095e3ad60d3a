#include "media/graphics/MovieDrawing.h"

#include <map>
#include <memory>
#include <mutex>

#include "media/movie/Movie.h"

namespace media {

namespace {

// A target remembers the file of the movie it was set for, so that a movie
// made later at the same address (after the first was disposed of without
// being forgotten) is recognised as another movie and starts undirected.
struct Entry {
  MovieDrawingTarget target;
  std::weak_ptr<DataFile> file;
  bool hadFile = false;
};

bool SameMovie(const Entry& entry, const Movie* movie) {
  if (!entry.hadFile) return movie->file == nullptr;
  const std::shared_ptr<DataFile> file = entry.file.lock();
  return file != nullptr && file == movie->file;
}

struct DrawingState {
  std::mutex mutex;
  std::map<const Movie*, Entry> targets;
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
  // Entries of movies whose file is gone are of movies disposed of without
  // being forgotten: dropped here, so the table stays as small as the
  // number of open movies.
  std::erase_if(state.targets, [](const auto& item) { return item.second.hadFile && item.second.file.expired(); });
  state.targets[movie] = Entry{MovieDrawingTarget{port, device}, movie->file, movie->file != nullptr};
}

MovieDrawingTarget GetMovieDrawingTarget(const Movie* movie) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.targets.find(movie);
  if (found == state.targets.end()) return MovieDrawingTarget{};
  if (!SameMovie(found->second, movie)) {
    state.targets.erase(found);
    return MovieDrawingTarget{};
  }
  return found->second.target;
}

void ForgetMovieDrawingTarget(const Movie* movie) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.targets.erase(movie);
}

std::size_t MovieDrawingTargetCount() {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.targets.size();
}

void DetachPort(const GraphicsPort* port) {
  DrawingState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (auto& [movie, entry] : state.targets) {
    if (entry.target.port == port) entry.target = MovieDrawingTarget{};
  }
}

}  // namespace media
