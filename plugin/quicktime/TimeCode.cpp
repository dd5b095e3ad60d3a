/*
 * Translates between the toolbox's flat timecode structs and the engine's own types, leaving the
 * frame arithmetic and the parsing of descriptions to the engine. Results are gathered in locals
 * and copied out only once the engine has succeeded, so an engine error leaves the caller's frame,
 * definition and time as they were. Each call returns through Answer, which also leaves the code
 * as the movie error. Source references go out as new lists that the caller owns.
 */
#include "plugin/quicktime/TimeCode.h"

#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/TimeCode.h"
#include "plugin/quicktime/UserData.h"

namespace reelwick::qt {

namespace {

// Reinterprets the pointer without checking what kind of media it is; the one caller rules out
// null before dereferencing the result.
const media::Media* MediaOf(MediaHandler handler) { return reinterpret_cast<const media::Media*>(handler); }

media::TimeCodeDefinition FromDef(const TimeCodeDef& def) {
  return {def.flags, def.fTimeScale, def.frameDuration, def.numFrames};
}

// The padding is written too, so what the caller reads there does not depend on what its struct
// held before.
void ToDef(const media::TimeCodeDefinition& definition, TimeCodeDef& def) {
  def.flags = definition.flags;
  def.fTimeScale = definition.timeScale;
  def.frameDuration = definition.frameDuration;
  def.numFrames = definition.framesPerSecond;
  def.padding = 0;
}

// Fills only the union member the definition selects: the counter under tcCounter, the four time
// bytes otherwise. A reader has to test the same flag to know which member is live.
void ToRecord(const media::TimeCodeTime& time, const media::TimeCodeDefinition& definition, TimeCodeRecord& record) {
  if (definition.flags & tcCounter) {
    record.c = time.counter;
    return;
  }
  // The toolbox's record has 8 bits for the hours; callers that need more
  // take them from the frame number.
  record.t.hours = static_cast<std::uint8_t>(time.hours);
  // The sign travels in the top bit of the minutes, which 0 to 59 never needs: 5 minutes of a
  // negative time are stored as 0x85.
  record.t.minutes = static_cast<std::uint8_t>(time.minutes | (time.negative ? tctNegFlag : 0));
  record.t.seconds = time.seconds;
  record.t.frames = time.frames;
}

HandlerError Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

}  // namespace

HandlerError TCGetTimeCodeAtTime(MediaHandler handler, TimeValue mediaTime, std::int32_t* frameNum,
                                 TimeCodeDef* timeCodeDef, TimeCodeRecord* timeCodeTime, UserData* srcRefH) {
  // Cleared before the other checks, so that after a failure the caller can still pass it to
  // DisposeUserData, which accepts null.
  if (srcRefH) *srcRefH = nullptr;
  if (!handler) return Answer(paramErr);
  std::int32_t frame = 0;
  media::TimeCodeDefinition definition;
  media::TimeCodeTime time;
  media::UserData source;
  OSErr result = media::TimeCodeAtTime(*MediaOf(handler), mediaTime, &frame, &definition, &time,
                                       srcRefH ? &source : nullptr);
  if (result != noErr) return Answer(result);
  if (frameNum) *frameNum = frame;
  if (timeCodeDef) ToDef(definition, *timeCodeDef);
  if (timeCodeTime) ToRecord(time, definition, *timeCodeTime);
  if (srcRefH) {
    *srcRefH = NewUserDataFrom(std::move(source));
    // The frame, definition and time are already written by now; this error means only that the
    // source reference could not be allocated.
    if (!*srcRefH) return Answer(memFullErr);
  }
  return Answer(noErr);
}

HandlerError TCGetSourceRef(MediaHandler, TimeCodeDescriptionHandle description, UserData* srcRefH) {
  if (srcRefH) *srcRefH = nullptr;
  if (!description || !*description || !srcRefH) return Answer(paramErr);
  auto* begin = reinterpret_cast<const std::uint8_t*>(*description);
  // The span covers the whole handle, so what follows the fixed fields is converted along with
  // them.
  auto stored = media::ToStoredDescription(FourCC("tmcd"),
                                           std::span<const std::uint8_t>(begin, GetHandleSize(description)));
  media::TimeCodeDefinition definition;
  media::UserData source;
  OSErr result = media::ReadTimeCodeDescription(stored, definition, &source);
  if (result != noErr) return Answer(result);
  *srcRefH = NewUserDataFrom(std::move(source));
  return Answer(*srcRefH ? noErr : memFullErr);
}

HandlerError TCFrameNumberToTimeCode(MediaHandler, std::int32_t frameNumber, TimeCodeDef* timeCodeDef,
                                     TimeCodeRecord* timeCodeRecord) {
  if (!timeCodeDef || !timeCodeRecord) return Answer(paramErr);
  media::TimeCodeDefinition definition = FromDef(*timeCodeDef);
  media::TimeCodeTime time;
  OSErr result = media::FrameNumberToTimeCode(frameNumber, definition, time);
  if (result != noErr) return Answer(result);
  ToRecord(time, definition, *timeCodeRecord);
  return Answer(noErr);
}

HandlerError TCTimeCodeToFrameNumber(MediaHandler, TimeCodeDef* timeCodeDef, TimeCodeRecord* timeCodeRecord,
                                     std::int32_t* frameNumber) {
  if (!timeCodeDef || !timeCodeRecord || !frameNumber) return Answer(paramErr);
  media::TimeCodeDefinition definition = FromDef(*timeCodeDef);
  media::TimeCodeTime time;
  // Reads the union by the same flag ToRecord writes it by.
  if (definition.flags & tcCounter) {
    time.counter = timeCodeRecord->c;
  } else {
    time.hours = timeCodeRecord->t.hours;
    // The sign bit is split off here: 0x85 gives 5 minutes, and sets negative below.
    time.minutes = static_cast<std::uint8_t>(timeCodeRecord->t.minutes & ~tctNegFlag);
    time.seconds = timeCodeRecord->t.seconds;
    time.frames = timeCodeRecord->t.frames;
    time.negative = (timeCodeRecord->t.minutes & tctNegFlag) != 0;
  }
  *frameNumber = static_cast<std::int32_t>(media::TimeCodeToFrameNumber(time, definition));
  return Answer(noErr);
}

}  // namespace reelwick::qt
