#pragma once
#include <cstdint>

#include "media/engine/Result.h"
#include "media/movie/Descriptions.h"
#include "media/movie/Media.h"
#include "media/movie/UserData.h"

namespace media {

// Hours, minutes, seconds and frames of a timecode; `negative` for times
// before zero (only where the definition allows them). For counter
// timecodes `counter` holds the count instead. The hours are not cut to the
// toolbox record's 8 bits here: a start of 1864 hours (what some recorders
// write) is 1864 hours, not 72.
struct TimeCodeTime {
  std::uint32_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t frames = 0;
  bool negative = false;
  std::int32_t counter = 0;
};

// Frame number to timecode under the definition: drop-frame counting skips
// frame labels 0 and 1 (2 and 3 at 60 frames...) of every minute except each
// tenth; the 24-hour flag wraps the hours. err::kParam when the definition
// has no frames per second.
Result FrameNumberToTimeCode(std::int64_t frameNumber, const TimeCodeDefinition& definition, TimeCodeTime& out);
std::int64_t TimeCodeToFrameNumber(const TimeCodeTime& time, const TimeCodeDefinition& definition);

// The timecode of a timecode media at `mediaTime`: the sample that holds
// the time gives the frame number of its first frame, and the time past the
// sample's start adds whole frames. err::kInvalidMedia for a media that is
// not 'tmcd', err::kTimeNotInMedia outside its samples, a read error when
// the sample cannot be read.
Result TimeCodeAtTime(const Media& media, std::int64_t mediaTime, std::int32_t* frameNumber,
                      TimeCodeDefinition* definition, TimeCodeTime* time, UserData* sourceReference);

}  // namespace media
