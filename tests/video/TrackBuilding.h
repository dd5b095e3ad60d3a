#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/movie/Movie.h"

// Tracks made in the engine for the tests: samples of opened files copied
// into a new track of a movie, each run with its own description.
namespace reelwick::videotest {

struct Run {
  const media::Track* from = nullptr;
  std::vector<std::uint8_t> description;  // stored form; empty: the source's first
  // Marks the run's first sample as not a sync sample, so the sync sample
  // before it lies in the run before.
  bool firstNotSync = false;
};

// A new video track at the end of `movie` holding every sample of each run
// in turn (decode order, no display offsets). Null when the engine refuses.
media::Track* AppendRuns(media::Movie& movie, const std::vector<Run>& runs);

}  // namespace reelwick::videotest
