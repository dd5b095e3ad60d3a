#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Tells the host what the file holds (selector 37): param1 is the path
// record, param2 the host's file-information record. The file is described
// once per object and the description kept; every call copies it into the
// record. Answers 0; 18 or 19 when the sound is offered as one mono
// sequence per channel (19 for the last); 2, 9 or 300 for a toolbox error
// after opening; 6 when the file has neither picture nor usable sound; 9
// without a decoder for the video; -2010 (the movie is damaged) when a
// picture or sound description states what no file can hold (a depth of
// -24296, 65535 channels); or the open's own error.
std::int32_t SelGetInfo(Reelwick* object, host::HostContext* context, void* param1, void* param2);

// The frame rate of the movie's visual samples as (time scale, frame
// duration): the second sample's duration, lowered to the shortest
// duration among the next ten samples whose rate is within 10 % of the
// previous one's, so one long or short sample does not set the rate. Both
// 0 when undecided.
void FrameRateFromMovie(qt::Movie movie, std::int32_t* rateScale, std::int32_t* frameDuration);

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

// The host's sample type code for a sound of this stream description.
std::int32_t SampleTypeCode(const qt::AudioStreamBasicDescription& format);

// The host's pull-down code for the DV pull-down phase (0 when unknown).
std::int32_t PulldownCode(bool advanced, std::int32_t phase);

}  // namespace reelwick
