/*
 * Turns typed positions into frame or sample numbers, and numbers back into text, in integer
 * arithmetic throughout. ParseFramePosition settles which form the text has, then reads a frame
 * number itself or goes through ParseTimecodeText, or ParseSeconds and FrameAtSeconds;
 * ParseSamplePosition shares the seconds path. MulDivFloor does the scaling between time and rate
 * for FrameAtSeconds, SampleAtFrame and SecondsText. The parsers return false on failure, and the
 * frame and sample parsers build their messages around the option and its text. Nothing is kept
 * between calls.
 */
#include "host/tool/TimeAddress.h"

#include <cstdio>
#include <vector>

namespace reelwick::tool {
namespace {

// floor(a * b / c) for non-negative a, b and positive c, exactly, whatever
// the size of the product: the 32-bit Windows build has no 128-bit type,
// so the product is kept as two 64-bit halves and divided bit by bit.
std::uint64_t MulDivFloor(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t highHigh = aHigh * bHigh;
  // Each of the three terms is below 2^32, so the sum cannot overflow; what it holds above 32 bits
  // is the carry into the high half.
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
  std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  std::uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
  // When the product fits in 64 bits, one ordinary division is exact. The callers rule out a zero
  // c beforehand.
  if (high == 0) return low / c;
  std::uint64_t quotient = 0, remainder = 0;
  for (int bit = 127; bit >= 0; --bit) {
    // The shift can push the remainder's top bit out of 64 bits. The true value is then larger
    // than c, so the subtraction must happen, and its wraparound modulo 2^64 leaves the right
    // remainder.
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | (bit >= 64 ? (high >> (bit - 64)) & 1 : (low >> bit) & 1);
    quotient <<= 1;
    if (carry || remainder >= c) {
      remainder -= c;
      quotient |= 1;
    }
  }
  // The shifts keep the low 64 bits of the quotient, so the result is exact only when it fits in
  // them.
  return quotient;
}

bool AllDigits(const std::string& text) {
  // Empty text has to fail, since accepted text goes on to std::stoll, which throws when it finds
  // no digits.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Frames of a day on this counting.
std::int64_t DayLabels(const TimecodeCounting& counting) {
  const std::int64_t drop = counting.dropFrame ? counting.fps / 15 : 0;
  return 24 * (counting.fps * 36000 - 9 * 6 * drop);
}

const char* kForms = "a frame number (87), seconds (3.48s) or a timecode (00:00:03:12)";

}  // namespace

TimecodeCounting CountingForRate(std::int64_t rateScale, std::int64_t frameDuration) {
  TimecodeCounting counting;
  if (rateScale > 0 && frameDuration > 0) {
    // Adding half the divisor rounds to the nearest rate: 30000/1001 gives (30000 + 500) / 1001 =
    // 30. A scale or duration that is not positive leaves the struct's default.
    counting.fps = static_cast<int>((rateScale + frameDuration / 2) / frameDuration);
    // Rates below one half round to 0, which could not serve as a divisor later.
    if (counting.fps < 1) counting.fps = 1;
  }
  return counting;
}

std::string TimecodeText(std::int64_t count, const TimecodeCounting& counting) {
  const std::int64_t fps = counting.fps > 0 ? counting.fps : 1;
  // A count before midnight is the day before's; past it, the hours go on.
  std::int64_t n = count;
  if (n < 0) n = n % DayLabels(counting) + DayLabels(counting);
  if (counting.dropFrame) {
    // Each ten minutes hold 9 minutes that skip `drop` labels at their
    // start; the count is turned into the label it would have without
    // skipping, then read as plain counting.
    const std::int64_t drop = fps / 15;
    // At 30 labels a second drop is 2, so ten minutes hold 17982 frames and a shortened minute
    // holds 1798.
    const std::int64_t tenMinutes = fps * 600 - 9 * drop;
    const std::int64_t minute = fps * 60 - drop;
    const std::int64_t tens = n / tenMinutes;
    const std::int64_t rest = n % tenMinutes;
    n += 9 * drop * tens;
    // The first minute of each ten keeps all its labels, which is why drop comes off rest before
    // the division. At 30, frame 1799 adds nothing and reads 00:00:59;29, while frame 1800 gives
    // 1798 / 1798 = 1, becomes 1802 and reads 00:01:00;02.
    if (rest >= drop) n += drop * ((rest - drop) / minute);
  }
  const std::int64_t frames = n % fps;
  const std::int64_t seconds = n / fps % 60;
  const std::int64_t minutes = n / (fps * 60) % 60;
  const std::int64_t hours = n / (fps * 3600);
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds), counting.dropFrame ? ';' : ':',
                static_cast<long long>(frames));
  return text;
}

bool ParseTimecodeText(const std::string& text, TimecodeCounting& counting, std::int64_t& count, std::string& why) {
  std::vector<std::string> fields(1);
  bool drop = false;
  for (char c : text) {
    if (c == ':' || c == ';') {
      drop = drop || c == ';';
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != 4) {
    why = "is not a timecode HH:MM:SS:FF";
    return false;
  }
  std::int64_t value[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    // Hours may pass 24: a movie's clock need not wrap at midnight.
    if (!AllDigits(fields[i]) || fields[i].size() > (i == 0 ? 3u : 2u)) {
      why = "is not a timecode HH:MM:SS:FF (minutes, seconds and frames of one or two digits)";
      return false;
    }
    // At most three digits get this far, so the conversion cannot overflow.
    value[i] = std::stoll(fields[i]);
  }
  const std::int64_t hours = value[0], minutes = value[1], seconds = value[2], frames = value[3];
  const int fps = counting.fps > 0 ? counting.fps : 1;
  if (minutes > 59) {
    why = "has minutes past 59";
    return false;
  }
  if (seconds > 59) {
    why = "has seconds past 59";
    return false;
  }
  if (frames >= fps) {
    why = "has frame " + std::to_string(frames) + ", but a second of this file's timecode counts frames 0 to " +
          std::to_string(fps - 1);
    return false;
  }
  // Counting that already drops labels goes on doing so even when the text has only ':' in it.
  drop = drop || counting.dropFrame;
  if (drop && fps % 30 != 0) {
    why = "counts drop-frame (';'), which only 29.97 and 59.94 frames a second have";
    return false;
  }
  const std::int64_t skipped = drop ? fps / 15 : 0;
  if (drop && seconds == 0 && frames < skipped && minutes % 10 != 0) {
    why = "names a label drop-frame counting skips (frames 0 to " + std::to_string(skipped - 1) +
          " of a minute not divisible by ten)";
    return false;
  }
  // Written only after every check has passed, so a failed parse leaves the caller's counting as
  // it was.
  counting.dropFrame = drop;
  const std::int64_t totalMinutes = hours * 60 + minutes;
  // Takes out the labels skipped since midnight, in each minute but every tenth. At 30,
  // 00:01:00;02 is 1802 - 2 * (1 - 0) = 1800, the frame TimecodeText turns into that label.
  count = ((hours * 3600 + minutes * 60 + seconds) * fps + frames) - skipped * (totalMinutes - totalMinutes / 10);
  return true;
}

bool ParseSeconds(const std::string& text, std::int64_t& numerator, std::int64_t& denominator) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // One side of the point may be empty: ".5" becomes 5/10 and "12." becomes 12/1, but a lone point
  // is refused.
  if (whole.empty() && fraction.empty()) return false;
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) return false;
  if (point != std::string::npos && fraction.empty() && whole.empty()) return false;
  // Up to 10^8 s (three years) with nine digits after the point keeps
  // every product FrameAtSeconds forms within 64 bits.
  if (whole.size() > 8 || fraction.size() > 9) return false;
  numerator = whole.empty() ? 0 : std::stoll(whole);
  denominator = 1;
  // Each digit scales both parts, so "3.48" goes from 3/1 to 34/10 to 348/100. The fraction is not
  // reduced.
  for (char c : fraction) {
    numerator = numerator * 10 + (c - '0');
    denominator *= 10;
  }
  return true;
}

std::int64_t FrameAtSeconds(std::int64_t numerator, std::int64_t denominator, std::int64_t rateScale,
                            std::int64_t frameDuration) {
  // Zero is also the answer for an unusable rate, so a caller that must tell this from frame 0
  // checks the rate first, as ParseFramePosition does.
  if (numerator <= 0 || denominator <= 0 || rateScale <= 0 || frameDuration <= 0) return 0;
  // For 3.48 s at 25/1 this is 348 * 25 / (100 * 1) = 87. Rounding down picks the frame already
  // showing at that time.
  return static_cast<std::int64_t>(MulDivFloor(static_cast<std::uint64_t>(numerator),
                                               static_cast<std::uint64_t>(rateScale),
                                               static_cast<std::uint64_t>(denominator) *
                                                   static_cast<std::uint64_t>(frameDuration)));
}

bool ParseFramePosition(const std::string& option, const std::string& text, PositionForm form,
                        const FrameClock& clock, bool length, std::int64_t& frame, std::string& message) {
  const std::string quoted = option + " \"" + text + "\"";
  PositionForm shape = form;
  std::string value = text;
  if (form == PositionForm::kAny) {
    // A bare "3.48" matches none of these shapes and is refused: here seconds need their 's',
    // while with kSeconds as the form it is optional.
    if (text.find(':') != std::string::npos || text.find(';') != std::string::npos) {
      shape = PositionForm::kTimecode;
    } else if (!text.empty() && text.back() == 's') {
      shape = PositionForm::kSeconds;
    } else if (AllDigits(text)) {
      shape = PositionForm::kFrame;
    } else {
      message = quoted + " is not a position: write " + kForms;
      return false;
    }
  }
  if (shape == PositionForm::kSeconds && !value.empty() && value.back() == 's') value.pop_back();

  switch (shape) {
    case PositionForm::kFrame:
      // Twelve digits at most keep std::stoll within range.
      if (!AllDigits(value) || value.size() > 12) {
        message = quoted + " is not a frame number (a whole number from 0)";
        return false;
      }
      frame = std::stoll(value);
      return true;
    case PositionForm::kSeconds: {
      std::int64_t numerator = 0, denominator = 1;
      if (!ParseSeconds(value, numerator, denominator)) {
        message = quoted + " is not a time in seconds (such as 3.48" + std::string(form == PositionForm::kAny ? "s" : "") +
                  ")";
        return false;
      }
      if (clock.rateScale <= 0 || clock.frameDuration <= 0) {
        message = quoted + ": the file has no frame rate to find a frame by its time";
        return false;
      }
      frame = FrameAtSeconds(numerator, denominator, clock.rateScale, clock.frameDuration);
      return true;
    }
    case PositionForm::kTimecode: {
      // A copy, since ParseTimecodeText sets dropFrame in it; the steps below then use the
      // counting the text was read with.
      TimecodeCounting counting = clock.counting;
      const bool typedDrop = value.find(';') != std::string::npos;
      // A ';' is refused only against a file's own timecode that does not drop labels. A length,
      // or a clock whose start label is not from the file, may ask for drop-frame counting.
      if (!length && clock.hasTimecode && typedDrop && !clock.counting.dropFrame) {
        message = quoted + ": the file's timecode does not drop frames; write it with ':' (" +
                  TimecodeText(clock.startLabel, clock.counting) + " is its first frame)";
        return false;
      }
      std::int64_t label = 0;
      std::string why;
      if (!ParseTimecodeText(value, counting, label, why)) {
        message = quoted + " " + why;
        return false;
      }
      if (length) {
        frame = label;
        return true;
      }
      // With a first label of 01:00:00:00 at 25, which is 90000, the text 01:00:03:12 is 90087 and
      // names frame 87.
      std::int64_t offset = label - clock.startLabel;
      if (offset < 0) {
        // Past midnight on a clock that started before it.
        const std::int64_t wrapped = offset + DayLabels(counting);
        if (wrapped >= clock.frames) {
          message = quoted + " lies before the file's first frame, " + TimecodeText(clock.startLabel, counting);
          return false;
        }
        offset = wrapped;
      }
      frame = offset;
      return true;
    }
    // Cannot be reached: the block above has replaced kAny by a definite shape or returned.
    case PositionForm::kAny:
      break;
  }
  return false;
}

bool ParseSamplePosition(const std::string& option, const std::string& text, std::int64_t sampleRate,
                         std::int64_t& sample, std::string& message) {
  const std::string quoted = option + " \"" + text + "\"";
  if (AllDigits(text) && text.size() <= 15) {
    sample = std::stoll(text);
    return true;
  }
  std::string value = text;
  if (!value.empty() && value.back() == 's') value.pop_back();
  std::int64_t numerator = 0, denominator = 1;
  // Equal sizes mean no 's' was taken off, so "1.5" is refused. "1.5s" at 48000 gives 15 * 48000 /
  // 10 = 72000. Digits too long for the sample count above also end here.
  if (value.size() == text.size() || !ParseSeconds(value, numerator, denominator)) {
    message = quoted + " is not a position in the sound: write seconds (1.5s) or a count of samples (72000)";
    return false;
  }
  sample = FrameAtSeconds(numerator, denominator, sampleRate, 1);
  return true;
}

std::int64_t SampleAtFrame(std::int64_t frame, const FrameClock& clock, std::int64_t sampleRate) {
  if (frame <= 0 || clock.rateScale <= 0 || clock.frameDuration <= 0 || sampleRate <= 0) return 0;
  // The nearest sample: floor((2 * frame * duration * rate + scale) / (2 * scale)).
  const std::uint64_t units = static_cast<std::uint64_t>(frame) * static_cast<std::uint64_t>(clock.frameDuration);
  // Doubling before the floor keeps the half that decides the rounding. Frame 1 at 30000/1001 and
  // 48000 gives 1001 * 96000 / 30000 = 3203, then 3204 / 2 = 1602, the nearest to 1601.6.
  const std::uint64_t twice = MulDivFloor(units, static_cast<std::uint64_t>(sampleRate) * 2,
                                          static_cast<std::uint64_t>(clock.rateScale));
  return static_cast<std::int64_t>((twice + 1) / 2);
}

std::string PastTheEnd(const std::string& option, const std::string& text, const FrameClock& clock,
                       const std::string& file) {
  // An empty movie has no last frame, and frames - 1 below would be negative.
  if (clock.frames <= 0) return option + " " + text + ": " + file + " has no frames";
  return option + " " + text + " lies past the last frame of " + file + ", frame " + std::to_string(clock.frames - 1) +
         " (" + TimecodeText(clock.startLabel + clock.frames - 1, clock.counting) + ", " +
         SecondsText(clock.frames - 1, clock) + " s)";
}

std::string SecondsText(std::int64_t frame, const FrameClock& clock) {
  if (clock.rateScale <= 0) return "0";
  // The microsecond at or after the frame's start, so the text read back
  // as a time names this frame and not the one before.
  std::uint64_t value = MulDivFloor(static_cast<std::uint64_t>(frame) * static_cast<std::uint64_t>(clock.frameDuration),
                                    1000000, static_cast<std::uint64_t>(clock.rateScale));
  // Frame 1 at 30000/1001 starts at 33366.67 microseconds. The floor, 33366, reads back as frame
  // 0, so the value goes up to 33367, which reads back as 1. Frame 87 at 25 is exactly 3480000 and
  // stays.
  if (FrameAtSeconds(static_cast<std::int64_t>(value), 1000000, clock.rateScale, clock.frameDuration) < frame) ++value;
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(value / 1000000),
                static_cast<unsigned long long>(value % 1000000));
  return text;
}

}  // namespace reelwick::tool
