#include "plugin/analysis/TimeValueText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "plugin/analysis/BoundedText.h"
#include "platform/tessel/Interlocked.h"

namespace reelwick {
namespace {

// Frames and minutes of drop-frame numbering: ten minutes hold 17982 frames;
// the first minute of them 1800, each other 1798.
constexpr std::int64_t kDropTenMinutes = 17982;
constexpr std::int64_t kDropFirstMinute = 1800;
constexpr std::int64_t kDropMinute = 1798;

std::int64_t DisplayRate(std::uint32_t flags) {
  const std::int64_t r = flags & TimeFormatRateMask;
  if (r == 0) return 1;
  if (r == 2997) return 30;
  return r;
}

// Integer division rounded half away from zero.
std::int64_t DivideRounded(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  const std::int64_t rem = n % d;
  const std::int64_t twice = (rem < 0 ? -rem : rem) * 2;
  if (twice >= (d < 0 ? -d : d)) return q + (((n < 0) != (d < 0)) ? -1 : 1);
  return q;
}

std::int32_t MulDiv64(std::int64_t v, std::int64_t numerator, std::int64_t denominator) {
  // Every value reaching here came from a 32-bit time value or a 16-bit rate.
  return Tessel::MulDiv(static_cast<std::int32_t>(v), static_cast<std::int32_t>(numerator),
                        static_cast<std::int32_t>(denominator));
}

// The label a drop-frame clock shows for the n-th frame: the skipped labels
// (two per minute, but not in each tenth minute) are counted in.
std::int64_t DropFrameLabel(std::int64_t v) {
  const std::int64_t q = v / kDropTenMinutes;
  const std::int64_t rem = v % kDropTenMinutes;
  v += 18 * q;
  if (rem >= kDropFirstMinute) v += 2 + 2 * ((rem - kDropFirstMinute) / kDropMinute);
  return v;
}

}  // namespace

void FormatClock(std::int32_t v, std::int32_t r, std::uint32_t flags, char separator, char* text,
                 std::size_t capacity) {
  BoundedText out(text, capacity);
  if (!out.Valid()) return;
  const std::int64_t rate = r > 0 ? r : 1;
  std::int64_t n = v;
  if (n < 0) {
    out.Append('-');
    n = -n;
  }
  if (!(flags & NoHoursMinutes)) {
    const std::int64_t hours = (n / (rate * 3600)) % 60 % 24;
    if (flags & ShowHoursTens) out.Append(static_cast<char>('0' + hours / 10));
    if (flags & ShowHoursUnits) {
      out.Append(static_cast<char>('0' + hours % 10));
      out.Append(separator);
    }
    out.AppendFormat("%02" PRId64, (n / (rate * 60)) % 60);
    out.Append(separator);
  }
  out.AppendFormat("%02" PRId64, (n / rate) % 60);
  out.Append(separator);
  const int width = rate <= 100 ? 2 : rate <= 1000 ? 3 : rate <= 10000 ? 4 : 5;
  out.AppendFormat("%0*" PRId64, width, n % rate);
}

void TrimLeadingZeros(char* text, std::size_t capacity) {
  if (!text || capacity == 0) return;
  const std::size_t length = strnlen(text, capacity);
  if (length == capacity) return;  // not a terminated text: leave it alone
  std::size_t skip = 0;
  while (skip + 1 < length &&
         (text[skip] == ' ' || text[skip] == '0' || text[skip] == ':' || text[skip] == ';')) {
    ++skip;
  }
  if (skip > 0) std::memmove(text, text + skip, length - skip + 1);
}

void FormatTimeValue(std::int32_t v, const RateRecord* rate, std::uint32_t flags, char* text,
                     std::size_t capacity) {
  const std::size_t bounded = capacity < kTimeValueTextSize ? capacity : kTimeValueTextSize;
  BoundedText out(text, bounded);
  if (!out.Valid() || !rate) return;
  std::int64_t scale = rate->scale;
  std::int64_t unit = rate->unit;
  if (scale == 0 || unit == 0) return;
  const std::int64_t r = DisplayRate(flags);
  std::int64_t value = v;

  // 29.97 material in its common 2997/100 form is shown as 30-frame time.
  if (scale == 2997 && unit == 100) {
    value = DivideRounded(value, 100);
    scale = 30;
    unit = 1;
  }
  // A time scale much finer than one frame (audio-like scales): such values
  // are counted as 29.97 frames before display.
  const bool fine = static_cast<double>(scale) / static_cast<double>(unit) >= 1000.0;

  switch (flags & TimeFormatKindMask) {
    case TimeFormatFrames:
      out.AppendFormat("%" PRId64, value / unit);
      return;
    case TimeFormatRatePlus: {
      value = fine ? MulDiv64(value, 30000, scale) / 1001 : value / unit;
      if (value < 0) {
        out.Append('-');
        value = -value;
      }
      out.AppendFormat("%" PRId64, value / r);
      out.Append('+');
      if (value % r < 10) out.Append('0');
      out.AppendFormat("%" PRId64, value % r);
      return;
    }
    case TimeFormatClock:
    case TimeFormatDropFrame: {
      const bool drop = (flags & TimeFormatKindMask) == TimeFormatDropFrame;
      if (r != scale) {
        std::int64_t from = scale;
        if (fine) {
          // Now a count of 29.97 frames, which a 30-frame display shows as
          // they are.
          value = MulDiv64(value, 30000, scale) / 1001;
          from = 30;
        }
        if (r != from) value = MulDiv64(value, r, from);
      }
      if (drop) value = DropFrameLabel(value);
      // The clock prints from a 32-bit count; a label past that range is
      // shown wrapped rather than read past.
      FormatClock(static_cast<std::int32_t>(value), static_cast<std::int32_t>(r), flags, drop ? ';' : ':', text,
                  bounded);
      if (flags & TrimLeading) TrimLeadingZeros(text, bounded);
      return;
    }
    default:
      out.Append("----");
      return;
  }
}

}  // namespace reelwick
