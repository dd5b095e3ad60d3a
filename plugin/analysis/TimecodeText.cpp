#include "plugin/analysis/TimecodeText.h"

#include <cstring>

namespace reelwick {
namespace {

// Frame counts of each unit of a timecode at one rate.
struct RateRow {
  std::int32_t perSecond;
  std::int32_t perMinute;
  std::int32_t perTenMinutes;
  std::int32_t perHour;
  std::int32_t perDay;
};

constexpr RateRow kRow25{25, 1500, 15000, 90000, 2160000};
constexpr RateRow kRow24{24, 1440, 14400, 86400, 2073600};
constexpr RateRow kRow30{30, 1800, 18000, 108000, 2592000};
// Drop-frame: labels 00 and 01 are skipped at the start of every minute but
// each tenth, so a minute holds 1798 frames and ten minutes 17982.
constexpr RateRow kRow30Drop{30, 1798, 17982, 107892, 2589408};

// Bits of a word that carry none of our fields.
constexpr TimecodeWord kUnusedBits = 0x01010103u;

struct Digits {
  std::uint32_t hours = 0;
  std::uint32_t minutes = 0;
  std::uint32_t seconds = 0;
  std::uint32_t frames = 0;
};

TimecodeWord Pack(const Digits& d) {
  return ((d.hours / 10) & 0x3u) << 2 | ((d.hours % 10) & 0xFu) << 4 |  //
         ((d.minutes / 10) & 0x7u) << 9 | ((d.minutes % 10) & 0xFu) << 12 |
         ((d.seconds / 10) & 0x7u) << 17 | ((d.seconds % 10) & 0xFu) << 20 |
         ((d.frames / 10) & 0x3u) << 26 | ((d.frames % 10) & 0xFu) << 28;
}

std::uint32_t HoursTens(TimecodeWord w) { return (w >> 2) & 0x3u; }
std::uint32_t HoursUnits(TimecodeWord w) { return (w >> 4) & 0xFu; }
std::uint32_t MinutesTens(TimecodeWord w) { return (w >> 9) & 0x7u; }
std::uint32_t MinutesUnits(TimecodeWord w) { return (w >> 12) & 0xFu; }
std::uint32_t SecondsTens(TimecodeWord w) { return (w >> 17) & 0x7u; }
std::uint32_t SecondsUnits(TimecodeWord w) { return (w >> 20) & 0xFu; }
std::uint32_t FramesTens(TimecodeWord w) { return (w >> 26) & 0x3u; }
std::uint32_t FramesUnits(TimecodeWord w) { return (w >> 28) & 0xFu; }

bool IsSeparator(char c) { return c == ',' || c == '.' || c == ':' || c == ';'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of a text, as atoi reads it, but clamped rather
// than overflowing on a long run of digits.
std::int32_t LeadingNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  std::int64_t n = 0;
  for (; IsDigit(*text); ++text) {
    n = n * 10 + (*text - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  }
  return static_cast<std::int32_t>(negative ? -n : n);
}

std::uint8_t RateCodeOf(std::int32_t framesPerSecond) {
  if (framesPerSecond == 25) return kTimecodeRate25;
  if (framesPerSecond == 24) return kTimecodeRate24;
  return kTimecodeRate30;
}

}  // namespace

void FramesToTimecodeWord(TimecodeValue* value, TimecodeWord* word) {
  if (!value || !word) return;
  const bool drop = value->dropFrame != 0;
  if (drop) value->rateCode = kTimecodeRate30;
  const RateRow& row = value->rateCode == kTimecodeRate25   ? kRow25
                       : value->rateCode == kTimecodeRate24 ? kRow24
                       : drop                               ? kRow30Drop
                                                            : kRow30;

  // Wrap into one day. A single add or subtract covers every count a host
  // sends us; the modulo keeps a wild count from producing digits the word's
  // fields cannot hold.
  std::int64_t n = value->frameCount % row.perDay;
  if (n < 0) n += row.perDay;

  const std::int64_t hours = n / row.perHour;
  n %= row.perHour;
  const std::int64_t tens = n / row.perTenMinutes;
  n %= row.perTenMinutes;
  std::int64_t minute = n / row.perMinute;
  n %= row.perMinute;
  // The first minute of every ten holds two frames more than the others, so
  // the division above lands frames 1800.. of it in "minute 1" and the last
  // two frames of a block in "minute 10"; both belong to the minute before.
  if (minute == 10 || (drop && minute > 0 && (n == 0 || n == 1))) {
    minute -= 1;
    n += row.perMinute;
  }

  Digits d;
  d.hours = static_cast<std::uint32_t>(hours);
  d.minutes = static_cast<std::uint32_t>(tens * 10 + minute);
  d.seconds = static_cast<std::uint32_t>(n / row.perSecond);
  d.frames = static_cast<std::uint32_t>(n % row.perSecond);
  TimecodeWord packed = Pack(d);
  if (drop) packed |= kTimecodeDropFrameBit;
  *word = (*word & kUnusedBits) | packed;
}

void TimecodeWordToFrames(TimecodeWord* word, TimecodeValue* value, std::uint8_t rateCode) {
  if (!word || !value) return;
  // Drop-frame numbering is a 30 frames-per-second scheme; at 24 or 25 the
  // flag would mix drop-frame minute lengths with another second length.
  const bool drop = rateCode == kTimecodeRate30 && (*word & kTimecodeDropFrameBit) != 0;
  if (drop && MinutesUnits(*word) != 0 && SecondsTens(*word) == 0 && SecondsUnits(*word) == 0 &&
      FramesTens(*word) == 0 && FramesUnits(*word) <= 1) {
    *word = (*word & ~(0xFu << 28)) | (2u << 28);
  }

  const RateRow& row = drop                                ? kRow30Drop
                       : rateCode == kTimecodeRate30       ? kRow30
                       : rateCode == kTimecodeRate24       ? kRow24
                                                           : kRow25;
  const std::int32_t perSecond = rateCode == kTimecodeRate30 ? 30 : rateCode == kTimecodeRate24 ? 24 : 25;
  const std::int64_t hours = HoursTens(*word) * 10 + HoursUnits(*word);
  const std::int64_t seconds = SecondsTens(*word) * 10 + SecondsUnits(*word);
  const std::int64_t frames = FramesTens(*word) * 10 + FramesUnits(*word);
  const std::int64_t count = hours * row.perHour + MinutesTens(*word) * std::int64_t{row.perTenMinutes} +
                             MinutesUnits(*word) * std::int64_t{row.perMinute} + seconds * perSecond + frames;

  value->frameCount = static_cast<std::int32_t>(count);
  value->dropFrame = drop ? 1 : 0;
  value->rateCode = rateCode;
}

bool TimecodeWordToText(TimecodeWord word, char* text, std::size_t capacity) {
  if (!text || capacity < kTimecodeTextSize) return false;
  const std::uint32_t fields[8] = {HoursTens(word),   HoursUnits(word),   MinutesTens(word), MinutesUnits(word),
                                   SecondsTens(word), SecondsUnits(word), FramesTens(word),  FramesUnits(word)};
  std::size_t at = 0;
  for (int i = 0; i < 8; ++i) {
    text[at++] = static_cast<char>('0' + fields[i]);
    if (i % 2 == 1 && i < 7) text[at++] = ':';
  }
  text[at] = '\0';
  return true;
}

void TextToTimecodeWord(char* text, std::size_t capacity, TimecodeWord* word, std::uint8_t rateCode) {
  if (!text || !word) return;
  const std::uint32_t lastFrame = rateCode == kTimecodeRate30 ? 29 : rateCode == kTimecodeRate25 ? 24 : 23;
  const std::uint32_t perSecond = lastFrame + 1;
  *word = 0;

  std::size_t length = strnlen(text, capacity);
  const std::size_t untrimmed = length;
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length < untrimmed) text[length] = '\0';

  // Groups from the end: frames, seconds, minutes, hours.
  std::uint32_t groups[4] = {0, 0, 0, 0};
  std::size_t group = 0;
  int digitsInGroup = 0;
  for (std::size_t i = length; i-- > 0;) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (digitsInGroup == 2) {  // a third digit in a row starts the next group
        if (++group == 4) break;
        digitsInGroup = 0;
      }
      groups[group] += static_cast<std::uint32_t>(c - '0') * (digitsInGroup == 0 ? 1u : 10u);
      ++digitsInGroup;
    } else if (IsSeparator(c)) {
      if (++group == 4) break;
      digitsInGroup = 0;
    } else {
      break;
    }
  }

  Digits d{groups[3], groups[2], groups[1], groups[0]};
  if (d.frames > lastFrame) {
    if (d.seconds == 0 && d.minutes == 0 && d.hours == 0) {
      // A bare frame count: carry whole seconds out of it.
      while (d.frames > lastFrame) {
        d.frames -= perSecond;
        d.seconds += 1;
      }
    } else {
      d.frames = 0;
    }
  }
  if (d.seconds > 59) d.seconds = 0;
  if (d.minutes > 59) d.minutes = 0;
  if (d.hours > 23) d.hours = 0;
  *word = Pack(d);
}

bool FormatTimecode(const TimecodeValue* value, char* text, std::size_t capacity) {
  if (!value || !text || capacity < kTimecodeTextSize) return false;
  TimecodeValue scratch = *value;
  TimecodeWord word = 0;
  FramesToTimecodeWord(&scratch, &word);
  TimecodeWordToText(word, text, capacity);
  if (value->dropFrame != 0) {
    for (char* c = text; *c; ++c) {
      if (*c == ':') *c = ';';
    }
  }
  return true;
}

bool ParseTimecode(const char* text, std::int32_t defaultRate, TimecodeValue* value, std::size_t textCapacity) {
  if (!text || !value) return false;
  char buffer[kTimecodeParseBufferSize];
  const std::size_t limit = textCapacity < sizeof buffer ? textCapacity : sizeof buffer;
  const std::size_t length = strnlen(text, limit);
  if (length >= sizeof buffer) return false;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';

  bool drop = false;
  std::size_t end = length;
  std::size_t open = length;
  std::size_t close = length;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = buffer[i];
    if (c == ';') {
      buffer[i] = ':';
      if (end == length) drop = true;
    } else if (c == ' ') {
      if (end == length) end = i;
    } else if (c == '[') {
      if (open == length) open = i;
    } else if (c == ']') {
      if (close == length) close = i;
    }
  }

  std::uint8_t rateCode;
  if (open != length && open > 0 && close != length) {
    rateCode = RateCodeOf(LeadingNumber(buffer + open + 1));
  } else {
    rateCode = RateCodeOf(defaultRate);
  }
  buffer[end] = '\0';

  TimecodeWord word = 0;
  TextToTimecodeWord(buffer, sizeof buffer, &word, rateCode);
  if (drop) word |= kTimecodeDropFrameBit;
  TimecodeWordToFrames(&word, value, rateCode);
  return true;
}

}  // namespace reelwick
