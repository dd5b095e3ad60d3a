#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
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

// The sample rate of a sound media whose description states `stated` Hz.
// Version 0 and 1 descriptions keep the rate in a 16.16 field that cannot
// say more than 65535 Hz; writers that put 96000 there keep its low 16 bits
// (30464) while the media's time scale counts the real rate. Where the field
// is exactly the time scale's low 16 bits and the time scale is above 65535,
// the time scale is the rate; everywhere else (a rate from a codec
// configuration among them) `stated` is.
double SoundRateOfMedia(qt::Media media, qt::Handle description, double stated);

// Describes the sound of the movie's track `trackIndex`. Answers 0, -1 for
// a track of no duration, or the toolbox's error; a track of more than two
// channels whose layout cannot be read fails (and holds no layout).
qt::OSErr DescribeAudio(Reelwick& object, std::int32_t trackIndex, AudioTrackDescription& out);

}  // namespace reelwick
