#pragma once
#include <cstdint>

#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Types.h"

// Timecode media reads.
namespace reelwick::qt {

constexpr std::int32_t tcDropFrame = 1 << 0;
constexpr std::int32_t tc24HourMax = 1 << 1;
constexpr std::int32_t tcNegTimesOK = 1 << 2;
constexpr std::int32_t tcCounter = 1 << 3;
constexpr std::uint8_t tctNegFlag = 0x80;  // in the minutes of a negative time

struct TimeCodeTime {
  std::uint8_t hours;
  std::uint8_t minutes;
  std::uint8_t seconds;
  std::uint8_t frames;
};
union TimeCodeRecord {
  TimeCodeTime t;
  std::int32_t c;
};

using HandlerError = std::int32_t;

// The timecode at `mediaTime` of a timecode media: the frame number, the
// definition, the time and (when srcRefH is non-null) a copy of the
// description's source reference, which the caller disposes of with
// DisposeUserData. Any out pointer may be null.
HandlerError TCGetTimeCodeAtTime(MediaHandler handler, TimeValue mediaTime, std::int32_t* frameNum,
                                 TimeCodeDef* timeCodeDef, TimeCodeRecord* timeCodeTime, UserData* srcRefH);
// The source reference of a timecode description, a copy the caller owns.
HandlerError TCGetSourceRef(MediaHandler handler, TimeCodeDescriptionHandle description, UserData* srcRefH);
HandlerError TCFrameNumberToTimeCode(MediaHandler handler, std::int32_t frameNumber, TimeCodeDef* timeCodeDef,
                                     TimeCodeRecord* timeCodeRecord);
HandlerError TCTimeCodeToFrameNumber(MediaHandler handler, TimeCodeDef* timeCodeDef, TimeCodeRecord* timeCodeRecord,
                                     std::int32_t* frameNumber);

}  // namespace reelwick::qt
