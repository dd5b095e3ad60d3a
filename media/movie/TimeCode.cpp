/*
 * Converts between frame numbers and timecode labels, and finds the timecode that applies at a
 * time in a timecode media. TimeCodeAtTime reads a starting frame number from the sample holding
 * that time, adds the frames elapsed since, and passes the sum to FrameNumberToTimeCode. Both
 * directions of the conversion take the dropped labels from DroppedPerMinute, so they must change
 * together.
 */
#include "media/movie/TimeCode.h"

#include <cstdlib>

#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"
#include "media/movie/WideInt.h"

namespace media {

namespace {
// Frame labels dropped each minute by drop-frame counting at this rate.
std::int64_t DroppedPerMinute(std::int64_t framesPerSecond) { return (framesPerSecond + 15) / 30 * 2; }
}  // namespace

Result FrameNumberToTimeCode(std::int64_t frameNumber, const TimeCodeDefinition& definition, TimeCodeTime& out) {
  out = TimeCodeTime{};
  const std::int64_t fps = definition.framesPerSecond;
  // Tested ahead of the counter case, so a counter definition with no frame rate is refused too;
  // the divisions below rely on it.
  if (fps == 0) return err::kParam;
  if (definition.flags & kTimeCodeCounter) {
    out.counter = static_cast<std::int32_t>(frameNumber);
    return err::kNone;
  }
  bool negative = frameNumber < 0;
  if (negative && !(definition.flags & kTimeCodeNegTimesOK)) return err::kParam;
  std::int64_t frame = negative ? -frameNumber : frameNumber;
  if ((definition.flags & kTimeCodeDropFrame) && fps > 1) {
    const std::int64_t drop = DroppedPerMinute(fps);
    // At 30 frames, `drop` is 2, a dropping minute has 1798 frames and ten minutes have 18000 - 18
    // = 17982, as only nine of them drop.
    const std::int64_t perMinute = fps * 60 - drop;
    const std::int64_t perTenMinutes = fps * 600 - drop * 9;
    std::int64_t tens = frame / perTenMinutes;
    std::int64_t rest = frame % perTenMinutes;
    frame += drop * 9 * tens;
    // The first minute of each ten keeps all its labels, hence the shift by `drop`. At 30 frames,
    // frame 1799 adds nothing and reads 0:59 frame 29; frame 1800 gives 1798 / 1798 = 1, becomes
    // 1802 and reads 1:00 frame 2.
    if (rest >= drop) frame += drop * ((rest - drop) / perMinute);
  }
  std::int64_t hours = frame / (fps * 3600);
  if (definition.flags & kTimeCode24HourMax) hours %= 24;
  out.hours = static_cast<std::uint32_t>(hours);
  out.minutes = static_cast<std::uint8_t>(frame / (fps * 60) % 60);
  out.seconds = static_cast<std::uint8_t>(frame / fps % 60);
  out.frames = static_cast<std::uint8_t>(frame % fps);
  out.negative = negative;
  return err::kNone;
}

// Counts as if no label were dropped, then takes off the dropped ones for each minute not
// divisible by ten. At 30 frames, 1:00 frame 2 is 1802 - 2 = 1800. Hours wrapped by the 24-hour
// flag are not restored.
std::int64_t TimeCodeToFrameNumber(const TimeCodeTime& time, const TimeCodeDefinition& definition) {
  const std::int64_t fps = definition.framesPerSecond;
  if (definition.flags & kTimeCodeCounter) return time.counter;
  std::int64_t minutes = std::int64_t{time.hours} * 60 + time.minutes;
  std::int64_t frame = (minutes * 60 + time.seconds) * fps + time.frames;
  if ((definition.flags & kTimeCodeDropFrame) && fps > 1) {
    frame -= DroppedPerMinute(fps) * (minutes - minutes / 10);
  }
  return time.negative ? -frame : frame;
}

Result TimeCodeAtTime(const Media& media, std::int64_t mediaTime, std::int32_t* frameNumber,
                      TimeCodeDefinition* definition, TimeCodeTime* time, UserData* sourceReference) {
  if (media.handlerType != FourCC("tmcd")) return err::kInvalidMedia;
  SampleEntry sample;
  if (!media.samples.SampleAtTime(mediaTime, sample)) return err::kTimeNotInMedia;
  // Description indexes are 1-based, so 0 is refused before the subtraction below.
  if (sample.descriptionIndex < 1 || sample.descriptionIndex > media.descriptions.size()) {
    return err::kInvalidSampleDescIndex;
  }
  TimeCodeDefinition def;
  Result result = ReadTimeCodeDescription(media.descriptions[sample.descriptionIndex - 1], def, sourceReference);
  if (result != err::kNone) return result;
  if (sample.size < 4) return err::kInvalidMedia;
  std::uint8_t bytes[4];
  // The copy is cut to 4 bytes so that a longer sample cannot overrun `bytes`.
  SampleEntry first = sample;
  first.size = 4;
  result = media.ReadSample(first, std::span<std::uint8_t>(bytes, 4));
  if (result != err::kNone) return result;
  // Goes through a signed 32-bit value so that a start before zero stays negative.
  std::int64_t frame = static_cast<std::int32_t>(GetU32(bytes));
  // Whole frames past the sample's start, counted in the definition's scale.
  if (def.frameDuration > 0 && def.timeScale > 0 && media.timeScale > 0) {
    // Multiplies before dividing to keep precision, in Wide because the product may pass 64 bits.
    // With 600 units elapsed at scale 600, a definition of scale 30000 and frame duration 1001
    // gives 30000 / 1001 = 29 whole frames.
    std::int64_t elapsed = static_cast<std::int64_t>(static_cast<Wide>(mediaTime - sample.decodeTime) *
                                                     def.timeScale / media.timeScale);
    frame += elapsed / def.frameDuration;
  }
  // These outputs are already set if the conversion below then fails.
  if (frameNumber) *frameNumber = static_cast<std::int32_t>(frame);
  if (definition) *definition = def;
  if (time) {
    result = FrameNumberToTimeCode(frame, def, *time);
    if (result != err::kNone) return result;
  }
  return err::kNone;
}

}  // namespace media
