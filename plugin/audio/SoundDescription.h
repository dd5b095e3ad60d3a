#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// What one sound track says about its sound.
struct AudioTrackDescription {
  qt::TimeValue duration = 0;  // the track's, in movie time units
  qt::AudioStreamBasicDescription format;
  // The channel layout of a track of more than two channels, a block of
  // the toolbox's pointer allocation that the caller disposes of; null for
  // one or two channels.
  void* layout = nullptr;
  std::uint32_t layoutSize = 0;
  bool is51 = false;
  bool compressed = false;
};

// Describes the sound of the movie's track `trackIndex`. Answers 0, -1 for
// a track of no duration, or the toolbox's error; a track of more than two
// channels whose layout cannot be read fails (and holds no layout).
qt::OSErr DescribeAudio(Reelwick& object, std::int32_t trackIndex, AudioTrackDescription& out);

}  // namespace reelwick
