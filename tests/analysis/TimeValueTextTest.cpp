/*
 * Checks the text made from a time value and a rate, whether as a frame count, a clock, a
 * drop-frame clock or seconds plus frames. Most rows go through Show, which formats into an
 * oversized, pre-filled buffer and checks the length and the untouched bytes before the text
 * itself is compared. Separate tests call the clock layout and the trimming of leading zeros
 * directly, so a failure there can be told from one in the rate conversion.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "plugin/analysis/TimeValueText.h"

namespace reelwick {
namespace {

// The fill holds no NUL, so the terminator that strlen finds has to come from FormatTimeValue,
// even when the expected text is empty.
std::string Show(std::int32_t v, RateRecord rate, std::uint32_t flags) {
  char text[64];
  std::memset(text, 'X', sizeof text);
  FormatTimeValue(v, &rate, flags, text, sizeof text);
  // Whatever the caller's room, the text keeps to its 18 bytes.
  EXPECT_LT(std::strlen(text), kTimeValueTextSize);
  for (std::size_t i = kTimeValueTextSize; i < sizeof text; ++i) EXPECT_EQ(text[i], 'X') << "byte " << i;
  return text;
}

// Scale divided by unit gives the frames per second, so one frame lasts `unit` steps of the time
// value: at 600/20, a value of 600 is 30 frames.
constexpr RateRecord k600By20{0, 600, 20};       // 30 fps in a 600 time scale
constexpr RateRecord k2997By100{0, 2997, 100};   // 29.97 fps
constexpr RateRecord k30000By1001{0, 30000, 1001};
constexpr RateRecord k25By1{0, 25, 1};
constexpr RateRecord k48000By1{0, 48000, 1};     // an audio-like, fine time scale

struct Case {
  std::int32_t v;
  RateRecord rate;
  std::uint32_t flags;
  const char* text;
};

TEST(FormatTimeValue, ShowsEachKindAtTheCommonRates) {
  // The low bits of the flags carry the display rate, here 30, beside the kind and the hour
  // digits.
  const std::uint32_t clockH = TimeFormatClock | ShowHoursUnits | 30;
  const std::uint32_t dropH = TimeFormatDropFrame | ShowHoursUnits | 30;
  // At 600/20 a part frame is cut: 610 / 20 is 30.5 and shows 30. Drop-frame skips two labels each
  // minute except every tenth, so frame 1800 reads 0;01;00;02. Ten minutes therefore hold 18000 -
  // 18 = 17982 frames, and 360000 / 20 = 18000 lands 18 frames past 0;10;00;00. At 48000/1 an hour
  // is 107892 whole frames at 29.97, which a plain clock at 30 shows as 3596 seconds and 12
  // frames, or 0:59:56:12. Exactly one kind must be set: none or two give "----", while a zero
  // scale or unit gives an empty text.
  const Case cases[] = {
      // 30 fps in a 600 scale.
      {600, k600By20, clockH, "0:00:01:00"},
      {600, k600By20, TimeFormatFrames | 30, "30"},
      {600, k600By20, TimeFormatClock | 30, "00:01:00"},
      {600, k600By20, TimeFormatClock | ShowHoursTens | ShowHoursUnits | 30, "00:00:01:00"},
      {600 * 3600 + 20 * 7, k600By20, clockH, "1:00:00:07"},
      {610, k600By20, TimeFormatFrames | 30, "30"},
      {600, k600By20, TimeFormatRatePlus | 30, "1+00"},
      {600 + 20 * 12, k600By20, TimeFormatRatePlus | 30, "1+12"},
      {-700, k600By20, TimeFormatRatePlus | 30, "-1+05"},
      {36000, k600By20, dropH, "0;01;00;02"},
      {600 * 600, k600By20, dropH, "0;10;00;18"},
      {-600, k600By20, clockH, "-0:00:01:00"},
      // 29.97 as 2997/100: values are first turned into whole frames,
      // rounded half away from zero.
      {150, k2997By100, TimeFormatFrames | 30, "2"},
      {149, k2997By100, TimeFormatFrames | 30, "1"},
      {-150, k2997By100, TimeFormatFrames | 30, "-2"},
      {3000, k2997By100, clockH, "0:00:01:00"},
      {3000, k2997By100, TimeFormatClock | ShowHoursUnits | 2997, "0:00:01:00"},
      {180000, k2997By100, dropH, "0;01;00;02"},
      {1798200, k2997By100, dropH, "0;10;00;00"},
      {3000, k2997By100, TimeFormatRatePlus | 30, "1+00"},
      // 29.97 as 30000/1001: frames count whole units of 1001; a clock
      // converts time at the display rate.
      {1001 * 30, k30000By1001, TimeFormatFrames | 30, "30"},
      {30000, k30000By1001, TimeFormatClock | 30, "00:01:00"},
      {30000 * 60, k30000By1001, clockH, "0:01:00:00"},
      // 25 fps shown at its own rate: no conversion.
      {90000, k25By1, TimeFormatClock | ShowHoursUnits | 25, "1:00:00:00"},
      {37, k25By1, TimeFormatRatePlus | 25, "1+12"},
      // A fine scale counts 29.97 frames; an hour of 48 kHz is exactly one
      // drop-frame hour.
      {48000, k48000By1, TimeFormatFrames | 30, "48000"},
      {48000, k48000By1, TimeFormatRatePlus | 30, "0+29"},
      {48000, k48000By1, TimeFormatClock | 30, "00:00:29"},
      {48000 * 3600, k48000By1, dropH, "1;00;00;00"},
      {48000 * 3600, k48000By1, clockH, "0:59:56:12"},
      // Display rate 0 means 1; the frames field still has two digits.
      {1200, k600By20, TimeFormatClock | 0, "00:02:00"},
      // Trimmed.
      {600, k600By20, clockH | TrimLeading, "1:00"},
      {0, k600By20, clockH | TrimLeading, "0"},
      // No rate to count with, or no known kind.
      {600, {0, 0, 20}, clockH, ""},
      {600, {0, 600, 0}, TimeFormatFrames | 30, ""},
      {600, k600By20, 30, "----"},
      {600, k600By20, TimeFormatFrames | TimeFormatClock | 30, "----"},
      {600, k600By20, ShowHoursUnits | 30, "----"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.v, c.rate, c.flags), c.text)
        << c.v << " at " << c.rate.scale << "/" << c.rate.unit << " flags 0x" << std::hex << c.flags;
  }
}

TEST(FormatTimeValue, NeverExceedsEighteenBytes) {
  // INT_MIN has no positive counterpart in 32 bits, so negating it, or dividing it by -1, needs
  // wider arithmetic. The rates pair such limits with negative and very uneven scales and units.
  const std::int32_t values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 999999, INT_MAX};
  const RateRecord rates[] = {k600By20, k2997By100, k25By1, k48000By1, {0, 1, 1}, {0, -1, 1}, {0, 1, -1},
                              {0, INT_MAX, 1}, {0, INT_MIN, -1}, {0, 7, INT_MAX}};
  const std::uint32_t kinds[] = {TimeFormatFrames, TimeFormatClock, TimeFormatDropFrame, TimeFormatRatePlus};
  // These rates sit around the points where the frames field gains a digit, which is what makes
  // the text longest.
  const std::uint32_t displayRates[] = {0, 1, 9, 10, 30, 100, 101, 1001, 10001, 2997, 65535};
  for (std::int32_t v : values) {
    for (const RateRecord& rate : rates) {
      for (std::uint32_t kind : kinds) {
        for (std::uint32_t r : displayRates) {
          // The returned text is not compared; the checks inside Show do the work for each
          // combination.
          Show(v, rate, kind | r | ShowHoursTens | ShowHoursUnits);
        }
      }
    }
  }
}

TEST(FormatTimeValue, CutsTheTextToASmallerBuffer) {
  char text[8];
  std::memset(text, 'X', sizeof text);
  // Five bytes hold four characters of "0:00:01:00" and the NUL, and the bytes after them must
  // keep their fill.
  FormatTimeValue(600, &k600By20, TimeFormatClock | ShowHoursUnits | 30, text, 5);
  EXPECT_STREQ(text, "0:00");
  EXPECT_EQ(std::string(text + 5, 3), "XXX");
  // A size of 0 leaves no room even for a NUL, so the '0' from the call before must still be
  // there.
  FormatTimeValue(600, &k600By20, TimeFormatClock | 30, text, 0);
  EXPECT_EQ(text[0], '0');
  // Without a rate the text is emptied rather than left with its old contents.
  FormatTimeValue(600, nullptr, TimeFormatClock | 30, text, sizeof text);
  EXPECT_STREQ(text, "");
  // A null buffer has nothing to compare; the call only has to return.
  FormatTimeValue(600, &k600By20, TimeFormatClock | 30, nullptr, sizeof text);
}

TEST(FormatClock, LaysOutHoursMinutesSecondsAndFrames) {
  struct ClockCase {
    std::int32_t v;
    std::int32_t r;
    std::uint32_t flags;
    char separator;
    const char* text;
  };
  // The count is split by the rate: -31 at 30 is one second and one frame behind a minus sign.
  // NoHoursMinutes overrides the hour flags and still wraps seconds at 60, so 61 seconds show as
  // 01. The frames field is as wide as the highest frame number, with at least two digits: rate
  // 10000 ends at 9999 and takes four, rate 10001 ends at 10000 and takes five. A rate of 0 counts
  // as 1.
  const ClockCase cases[] = {
      {30, 30, ShowHoursUnits, ':', "0:00:01:00"},
      {30, 30, 0, ':', "00:01:00"},
      {30, 30, ShowHoursTens | ShowHoursUnits, ';', "00;00;01;00"},
      {30 * 3600 * 13 + 5, 30, ShowHoursTens | ShowHoursUnits, ':', "13:00:00:05"},
      // Hours wrap at a day.
      {30 * 3600 * 25, 30, ShowHoursTens | ShowHoursUnits, ':', "01:00:00:00"},
      {-31, 30, ShowHoursUnits, ':', "-0:00:01:01"},
      {95, 30, NoHoursMinutes | ShowHoursUnits, ':', "03:05"},
      {30 * 61, 30, NoHoursMinutes, ':', "01:00"},
      // The frames field widens with the rate.
      {1234, 1000, 0, ':', "00:01:234"},
      {1099, 100, 0, ':', "00:10:99"},
      {10001 + 7, 10001, 0, ':', "00:01:00007"},
      {10000 + 7, 10000, 0, ':', "00:01:0007"},
      {5, 0, 0, ':', "00:05:00"},
  };
  for (const ClockCase& c : cases) {
    char text[32];
    FormatClock(c.v, c.r, c.flags, c.separator, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.v << " at " << c.r;
  }
  // Four bytes leave room for three characters and the NUL.
  char tiny[4];
  FormatClock(30, 30, ShowHoursUnits, ':', tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "0:0");
}

TEST(TrimLeadingZeros, KeepsAtLeastTheLastCharacter) {
  struct TrimCase {
    const char* in;
    const char* out;
  };
  // Zeros, colons, semicolons and spaces are removed from the front until another character or the
  // last one is reached. So "0:" keeps its colon, and "-00:01" is unchanged because the minus sign
  // stops the trimming at once.
  const TrimCase cases[] = {
      {"00:00:05:10", "5:10"}, {"00:00:00:00", "0"},     {"0", "0"},         {"", ""},
      {" 0;00;12", "12"},      {"-00:01", "-00:01"},     {"000", "0"},       {"10:00", "10:00"},
      {"0:00:01:00", "1:00"},  {"00;00;00;00", "0"},     {"  ", " "},        {"0:", ":"},
  };
  for (const TrimCase& c : cases) {
    char text[32];
    // The trimming works in place, so each literal is first copied to a writable buffer.
    std::strcpy(text, c.in);
    TrimLeadingZeros(text, sizeof text);
    EXPECT_STREQ(text, c.out) << '"' << c.in << '"';
  }
  // A buffer without its NUL is left alone rather than read past.
  char full[4] = {'0', '0', '0', '1'};
  // The size bounds the search for the NUL; with none in these four bytes, even the leading zeros
  // stay.
  TrimLeadingZeros(full, sizeof full);
  EXPECT_EQ(std::string(full, 4), "0001");
  TrimLeadingZeros(nullptr, 4);
}

}  // namespace
}  // namespace reelwick
