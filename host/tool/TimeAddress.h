#pragma once
#include <cstdint>
#include <string>

// Positions in a movie as people write them: a frame number, a time in
// seconds, or a timecode on the file's own clock. Everything is worked out
// in whole numbers from the frame rate as a fraction, so 3.48 s at 25 fps
// is frame 87 exactly, and a timecode names the frame an editor means.
namespace reelwick::tool {

// A timecode's counting: frames a second on its face (30 for 29.97), and
// whether it drops labels (two a minute at 30, four at 60, except every
// tenth minute) to stay with the clock.
struct TimecodeCounting {
  int fps = 25;
  bool dropFrame = false;
};

// The counting a movie at rateScale/frameDuration frames a second uses by
// default: the nearest whole rate, without dropping labels.
TimecodeCounting CountingForRate(std::int64_t rateScale, std::int64_t frameDuration);

// The label `count` frames from midnight, as HH:MM:SS:FF, or HH:MM:SS;FF
// when dropping labels. Hours go on past 23 (a movie's timecode need not
// wrap); a negative count is a label of the day before.
std::string TimecodeText(std::int64_t count, const TimecodeCounting& counting);

// Reads HH:MM:SS:FF (';' before the frames, or anywhere, asks for drop-frame
// counting) into a count of frames from midnight. `counting.fps` is the
// rate; dropFrame is set from the text (or kept when already set). False
// with `why` for a text that is not four fields (hours of up to three
// digits, the others of one or two), minutes or seconds past 59, a frame
// past the rate, or a label drop-frame counting skips.
bool ParseTimecodeText(const std::string& text, TimecodeCounting& counting, std::int64_t& count, std::string& why);

// The clock of a movie's pictures: its rate as a fraction, its length in
// frames, and the timecode label of its first frame.
struct FrameClock {
  std::int64_t rateScale = 0;      // frame rate = rateScale / frameDuration
  std::int64_t frameDuration = 0;
  std::int64_t frames = 0;
  TimecodeCounting counting;
  std::int64_t startLabel = 0;     // frames from midnight of frame 0's label
  bool hasTimecode = false;        // the start label comes from the file
};

// How a position is written.
enum class PositionForm {
  kFrame,     // a whole number of frames
  kSeconds,   // a decimal number of seconds
  kTimecode,  // HH:MM:SS:FF on the file's clock
  kAny,       // any of them, told apart by shape: "87", "3.48s", "00:00:03:12"
};

// A time in seconds as a fraction, read exactly from its decimal text
// ("3.48" is 348/100). False for anything else, a negative time, or one
// beyond about three years.
bool ParseSeconds(const std::string& text, std::int64_t& numerator, std::int64_t& denominator);

// floor(seconds * rateScale / frameDuration) without overflow for any
// seconds ParseSeconds accepts and rates in 32 bits.
std::int64_t FrameAtSeconds(std::int64_t numerator, std::int64_t denominator, std::int64_t rateScale,
                            std::int64_t frameDuration);

// The frame `text` names, written in `form`: a frame number, the frame
// shown at a time, or the frame a timecode labels. `length` is true for a
// length (--duration): a timecode then counts from 00:00:00:00, not from
// the file's start. False with a message naming `option` when the text is
// not a position or lies before the start. Whether it lies within the
// movie is left to the caller, which knows whether its end counts.
bool ParseFramePosition(const std::string& option, const std::string& text, PositionForm form,
                        const FrameClock& clock, bool length, std::int64_t& frame, std::string& message);

// The same for sound without a picture clock: a time or a sample count
// ("48000" at 48 kHz is one second). `sampleRate` samples a second.
bool ParseSamplePosition(const std::string& option, const std::string& text, std::int64_t sampleRate,
                         std::int64_t& sample, std::string& message);

// The first sample of frame `frame` at `sampleRate`: the nearest sample to
// the frame's start.
std::int64_t SampleAtFrame(std::int64_t frame, const FrameClock& clock, std::int64_t sampleRate);

// "OPTION TEXT lies past the last frame of FILE, frame N (TC)": the message
// for a position beyond the movie.
std::string PastTheEnd(const std::string& option, const std::string& text, const FrameClock& clock,
                       const std::string& file);

// A frame's time in seconds, as a decimal text with enough digits to name
// it again (six after the point).
std::string SecondsText(std::int64_t frame, const FrameClock& clock);

}  // namespace reelwick::tool
