/*
 * Runs the timecode conversions over tables of known answers, between three forms of one time: a
 * frame count with a drop flag and rate code, a packed word of decimal digits, and a text of
 * hours, minutes, seconds and frames. Small helpers chain the calls: a text becomes a word, the
 * word becomes a frame count, and the word is turned back into text to show what the call changed
 * in it. Several outputs are filled with odd values first, so that a field left unwritten, or
 * written on refusal, shows up. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/analysis/TimecodeText.h"

namespace reelwick {
namespace {

// The buffer has the smallest size FormatTimecode accepts, so each row of the table exercises that
// limit too.
std::string Format(std::int32_t frames, std::int8_t drop, std::uint8_t rate) {
  const TimecodeValue value{frames, drop, rate};
  char text[kTimecodeTextSize];
  EXPECT_TRUE(FormatTimecode(&value, text, sizeof text));
  return text;
}

struct FormatCase {
  std::int32_t frames;
  std::int8_t drop;
  std::uint8_t rate;
  const char* text;
};

// Counts wrap at one day, so -1 at 25 is frame 2160000 - 1 = 2159999, or 23:59:59:24. In
// drop-frame, ten minutes hold 17982 frames: 1800 in the first minute and 1798 in each of the
// other nine. Frame 1800 is therefore already 00;01;00;02, and 19782 = 17982 + 1800 is
// 00;11;00;02. A day is 144 such blocks, 2589408 frames. Drop-frame labels are written with ';'
// and the others with ':'.
TEST(FormatTimecode, GivesTheLabelOfAFrameCountAtEachRate) {
  const FormatCase cases[] = {
      // 25 frames per second, including the wrap of a day either way.
      {0, 0, kTimecodeRate25, "00:00:00:00"},
      {90000, 0, kTimecodeRate25, "01:00:00:00"},
      {900000, 0, kTimecodeRate25, "10:00:00:00"},
      {2160000, 0, kTimecodeRate25, "00:00:00:00"},
      {2160001, 0, kTimecodeRate25, "00:00:00:01"},
      {-1, 0, kTimecodeRate25, "23:59:59:24"},
      {-25, 0, kTimecodeRate25, "23:59:59:00"},
      // 24 and 30 non-drop.
      {86400, 0, kTimecodeRate24, "01:00:00:00"},
      {23, 0, kTimecodeRate24, "00:00:00:23"},
      {-1, 0, kTimecodeRate24, "23:59:59:23"},
      {1800, 0, kTimecodeRate30, "00:01:00:00"},
      {108000, 0, kTimecodeRate30, "01:00:00:00"},
      // 30 drop-frame: labels 00 and 01 are skipped at each minute but the tenth.
      {1799, 1, kTimecodeRate30, "00;00;59;29"},
      {1800, 1, kTimecodeRate30, "00;01;00;02"},
      {1801, 1, kTimecodeRate30, "00;01;00;03"},
      {3597, 1, kTimecodeRate30, "00;01;59;29"},
      {3598, 1, kTimecodeRate30, "00;02;00;02"},
      {17981, 1, kTimecodeRate30, "00;09;59;29"},
      {17982, 1, kTimecodeRate30, "00;10;00;00"},
      {17983, 1, kTimecodeRate30, "00;10;00;01"},
      {19782, 1, kTimecodeRate30, "00;11;00;02"},
      {107892, 1, kTimecodeRate30, "01;00;00;00"},
      {2589407, 1, kTimecodeRate30, "23;59;59;29"},
      {2589408, 1, kTimecodeRate30, "00;00;00;00"},
      {-1, 1, kTimecodeRate30, "23;59;59;29"},
      // A drop-frame value counts at 30 whatever its rate code says.
      {1800, 1, kTimecodeRate25, "00;01;00;02"},
      {1800, 1, kTimecodeRate24, "00;01;00;02"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(c.frames, c.drop, c.rate), c.text)
        << c.frames << " frames, drop " << int{c.drop} << ", rate code " << int{c.rate};
  }
}

TEST(FormatTimecode, WritesNothingWithoutRoomOrArguments) {
  const TimecodeValue value{90000, 0, kTimecodeRate25};
  // Four bytes more than a label needs, all set to X, make both a partial write on refusal and a
  // write past the label visible.
  char text[kTimecodeTextSize + 4];
  std::memset(text, 'X', sizeof text);
  EXPECT_FALSE(FormatTimecode(&value, text, kTimecodeTextSize - 1));
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'X'));
  EXPECT_FALSE(FormatTimecode(nullptr, text, sizeof text));
  EXPECT_FALSE(FormatTimecode(&value, nullptr, sizeof text));
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, 'X'));

  // Exactly twelve bytes are used: eleven characters and the NUL.
  ASSERT_TRUE(FormatTimecode(&value, text, sizeof text));
  EXPECT_STREQ(text, "01:00:00:00");
  EXPECT_EQ(std::string(text + kTimecodeTextSize, 4), "XXXX");
}

TEST(FramesToTimecodeWord, PacksDigitsAndKeepsTheUnusedBits) {
  // 12:34:56:21 at 25: 12 h 34 min 56 s 21 frames.
  TimecodeValue value{((12 * 60 + 34) * 60 + 56) * 25 + 21, 0, kTimecodeRate25};
  // Starting from all ones shows that digit bits are cleared before they are set and that bits
  // outside the digits survive. Each field is two decimal digits, tens in the lower bits and units
  // above them: the 12 hours are 1 at bit 2 and 2 at bit 4, the 21 frames are 2 at bit 26 and 1 at
  // bit 28.
  TimecodeWord word = 0xFFFFFFFFu;
  FramesToTimecodeWord(&value, &word);
  EXPECT_EQ((word >> 2) & 3u, 1u);
  EXPECT_EQ((word >> 4) & 15u, 2u);
  EXPECT_EQ((word >> 9) & 7u, 3u);
  EXPECT_EQ((word >> 12) & 15u, 4u);
  EXPECT_EQ((word >> 17) & 7u, 5u);
  EXPECT_EQ((word >> 20) & 15u, 6u);
  EXPECT_EQ((word >> 26) & 3u, 2u);
  EXPECT_EQ((word >> 28) & 15u, 1u);
  EXPECT_EQ(word & kTimecodeDropFrameBit, 0u);
  EXPECT_EQ(word & 0x01010103u, 0x01010103u) << "bits 0-1, 8, 16 and 24 are not ours";

  // The same value put into a zeroed word gives the same digits and flag. The two words differ
  // just in the five bits of the mask, which come from what each word held before the call.
  TimecodeWord cleared = 0;
  FramesToTimecodeWord(&value, &cleared);
  EXPECT_EQ(cleared & 0x01010103u, 0u);
  EXPECT_EQ(cleared | 0x01010103u, word);

  // A drop-frame value is moved to rate code 1 in place and flagged.
  TimecodeValue drop{1800, 1, kTimecodeRate25};
  TimecodeWord dropWord = 0;
  // The call writes to its input, so a caller that still needs the old rate code has to save it
  // first.
  FramesToTimecodeWord(&drop, &dropWord);
  EXPECT_EQ(drop.rateCode, kTimecodeRate30);
  EXPECT_NE(dropWord & kTimecodeDropFrameBit, 0u);

  // With a null argument there is no result to look at; the check is that the call comes back.
  FramesToTimecodeWord(nullptr, &dropWord);
  FramesToTimecodeWord(&drop, nullptr);
}

// The word of a text at a rate, through the text parser.
TimecodeWord WordOf(const char* text, std::uint8_t rate, bool drop) {
  // TextToTimecodeWord cuts trailing spaces in the text it is given, so a literal has to be copied
  // into writable memory first. strncpy adds no NUL when the text reaches its limit, hence the
  // last byte set by hand.
  char buffer[32];
  std::strncpy(buffer, text, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  TimecodeWord word = 0;
  TextToTimecodeWord(buffer, sizeof buffer, &word, rate);
  // The parser leaves the drop flag clear, so it is added here and one text can be tried both
  // ways.
  return drop ? word | kTimecodeDropFrameBit : word;
}

// A word's text has ':' between its fields even when the drop flag is set, unlike the output of
// FormatTimecode.
std::string TextOf(TimecodeWord word) {
  char text[kTimecodeTextSize];
  EXPECT_TRUE(TimecodeWordToText(word, text, sizeof text));
  return text;
}

TEST(TimecodeWordToFrames, MovesSkippedDropFrameLabelsToFrameTwo) {
  struct Case {
    const char* text;
    bool drop;
    std::uint8_t rate;
    std::int32_t frames;
    const char* wordAfter;  // the word's text after the call
  };
  // A drop-frame count is the plain count at 30 less two for each minute begun that is not a
  // tenth: 00:01:01:00 is 61 * 30 - 2 = 1828, and 01:00:00:00 is 108000 - 54 * 2 = 107892. The
  // labels 00:01:00:00 and 00:01:00:01 do not exist, so both count as 1800 and the caller's word
  // is rewritten to frame 02.
  const Case cases[] = {
      {"00:01:00:00", true, kTimecodeRate30, 1800, "00:01:00:02"},
      {"00:01:00:01", true, kTimecodeRate30, 1800, "00:01:00:02"},
      {"00:01:00:02", true, kTimecodeRate30, 1800, "00:01:00:02"},
      {"00:01:01:00", true, kTimecodeRate30, 1828, "00:01:01:00"},
      {"00:10:00:00", true, kTimecodeRate30, 17982, "00:10:00:00"},
      {"00:10:00:01", true, kTimecodeRate30, 17983, "00:10:00:01"},
      {"01:00:00:00", true, kTimecodeRate30, 107892, "01:00:00:00"},
      {"23:59:59:29", true, kTimecodeRate30, 2589407, "23:59:59:29"},
      {"00:01:00:00", false, kTimecodeRate30, 1800, "00:01:00:00"},
      {"01:00:00:00", false, kTimecodeRate30, 108000, "01:00:00:00"},
      // At 25 and 24 frames per second the drop flag means nothing.
      {"00:01:00:00", true, kTimecodeRate25, 1500, "00:01:00:00"},
      {"10:00:00:00", false, kTimecodeRate25, 900000, "10:00:00:00"},
      {"00:01:00:00", true, kTimecodeRate24, 1440, "00:01:00:00"},
      {"01:00:00:00", true, kTimecodeRate24, 86400, "01:00:00:00"},
  };
  for (const Case& c : cases) {
    TimecodeWord word = WordOf(c.text, c.rate, c.drop);
    // No row expects -7 frames or a drop flag of 9, so a field the call passed over would show.
    TimecodeValue value{-7, 9, 9};
    TimecodeWordToFrames(&word, &value, c.rate);
    EXPECT_EQ(value.frameCount, c.frames) << c.text;
    EXPECT_EQ(value.dropFrame, (c.drop && c.rate == kTimecodeRate30) ? 1 : 0) << c.text;
    EXPECT_EQ(value.rateCode, c.rate) << c.text;
    EXPECT_EQ(TextOf(word), c.wordAfter) << c.text;
  }
}

struct ParseCase {
  const char* text;
  std::int32_t defaultRate;
  std::int32_t frames;
  std::int8_t drop;
  std::uint8_t rate;
  const char* formatted;  // FormatTimecode of the result
};

// Digits are grouped from the end, two to a field: "100" is one second and no frames, and
// "12345678" ends in 78 frames, which is out of range and reads as 0. A lone group of two digits
// is instead a count that may exceed the rate, so "75" at 30 is 2 seconds and 15 frames. A rate in
// brackets wins over the default; 60 and 50 both end up as 30.
TEST(ParseTimecode, ReadsTextsAsTheHostWritesThem) {
  const ParseCase cases[] = {
      {"01;00;00;00", 30, 107892, 1, kTimecodeRate30, "01;00;00;00"},
      {"01:00:00:00", 30, 108000, 0, kTimecodeRate30, "01:00:00:00"},
      {"00:01:00:00 [25]", 30, 1500, 0, kTimecodeRate25, "00:01:00:00"},
      {"00:01:00:00 [25]", 24, 1500, 0, kTimecodeRate25, "00:01:00:00"},
      {"00:01:00:00 [24]", 25, 1440, 0, kTimecodeRate24, "00:01:00:00"},
      {"00:01:00:00 [60]", 25, 1800, 0, kTimecodeRate30, "00:01:00:00"},
      {"00:01:00:00", 25, 1500, 0, kTimecodeRate25, "00:01:00:00"},
      {"00:01:00:00", 24, 1440, 0, kTimecodeRate24, "00:01:00:00"},
      {"00:01:00:00", 50, 1800, 0, kTimecodeRate30, "00:01:00:00"},
      {"10:00:00:00", 25, 900000, 0, kTimecodeRate25, "10:00:00:00"},
      // Bare frame counts, a third digit and too many frames.
      {"75", 30, 75, 0, kTimecodeRate30, "00:00:02:15"},
      {"100", 30, 30, 0, kTimecodeRate30, "00:00:01:00"},
      {"1:00:75", 30, 1800, 0, kTimecodeRate30, "00:01:00:00"},
      {"99", 25, 99, 0, kTimecodeRate25, "00:00:03:24"},
      {"12345678", 30, ((12 * 60 + 34) * 60 + 56) * 30, 0, kTimecodeRate30, "12:34:56:00"},
      // Separators of every kind, empty groups, trailing spaces.
      {"1.2,3:4", 30, 108000 + 2 * 1800 + 3 * 30 + 4, 0, kTimecodeRate30, "01:02:03:04"},
      {"1::5", 30, 1805, 0, kTimecodeRate30, "00:01:00:05"},
      {"02:00   ", 30, 60, 0, kTimecodeRate30, "00:00:02:00"},
      {":", 30, 0, 0, kTimecodeRate30, "00:00:00:00"},
      // Out-of-range fields read as 0.
      {"24:60:60:30", 30, 0, 0, kTimecodeRate30, "00:00:00:00"},
      {"23:59:59:29", 30, 2591999, 0, kTimecodeRate30, "23:59:59:29"},
      {"23:59:59:25", 25, 0 + 23 * 90000 + 59 * 1500 + 59 * 25, 0, kTimecodeRate25, "23:59:59:00"},
      // Unreadable text parses as far as it goes from the end.
      {"", 30, 0, 0, kTimecodeRate30, "00:00:00:00"},
      {"abc", 30, 0, 0, kTimecodeRate30, "00:00:00:00"},
      {"TC=00:00:10:05", 25, 255, 0, kTimecodeRate25, "00:00:10:05"},
      {"-5", 30, 5, 0, kTimecodeRate30, "00:00:00:05"},
      // ';' marks drop-frame only before the first space.
      {"00:01:00:02 ;", 30, 1802, 0, kTimecodeRate30, "00:01:00:02"},
      {"00;01;00;00", 30, 1800, 1, kTimecodeRate30, "00;01;00;02"},
      {"00:00:00;02", 30, 2, 1, kTimecodeRate30, "00;00;00;02"},
      // A '[' at the very start is not a rate; neither is a lone bracket.
      {"[25] 00:01:00:00", 30, 0, 0, kTimecodeRate30, "00:00:00:00"},
      {"00:01:00:00 [25", 30, 1800, 0, kTimecodeRate30, "00:01:00:00"},
      // Drop-frame numbering needs 30 frames per second: at 24 the ';' is
      // only a separator.
      {"01;00;00;00 [24]", 30, 86400, 0, kTimecodeRate24, "01:00:00:00"},
      {"01;00;00;00", 25, 90000, 0, kTimecodeRate25, "01:00:00:00"},
  };
  for (const ParseCase& c : cases) {
    TimecodeValue value{-1, -1, 0xEE};
    ASSERT_TRUE(ParseTimecode(c.text, c.defaultRate, &value)) << c.text;
    EXPECT_EQ(value.frameCount, c.frames) << '"' << c.text << "\" at " << c.defaultRate;
    EXPECT_EQ(value.dropFrame, c.drop) << c.text;
    EXPECT_EQ(value.rateCode, c.rate) << c.text;
    char text[kTimecodeTextSize];
    // Formatting the result shows what the count alone hides: 00;01;00;00 parses to 1800 and comes
    // back as 00;01;00;02.
    ASSERT_TRUE(FormatTimecode(&value, text, sizeof text));
    EXPECT_STREQ(text, c.formatted) << c.text;
  }
}

TEST(ParseTimecode, RefusesTextsLongerThanItsBufferAndReadsNoFurtherThanTold) {
  TimecodeValue value{42, 0, kTimecodeRate25};
  // The longest accepted text leaves one byte of the parse buffer for the NUL.
  std::string longest(kTimecodeParseBufferSize - 1, ' ');
  longest.replace(0, 11, "00:00:01:00");
  ASSERT_TRUE(ParseTimecode(longest.c_str(), 30, &value));
  EXPECT_EQ(value.frameCount, 30);

  value = {42, 0, kTimecodeRate25};
  // One character more is refused, not cut short, and the value keeps its old contents.
  const std::string tooLong(kTimecodeParseBufferSize, '1');
  EXPECT_FALSE(ParseTimecode(tooLong.c_str(), 30, &value));
  EXPECT_EQ(value.frameCount, 42);
  EXPECT_EQ(value.rateCode, kTimecodeRate25);

  // A full record field without a terminator: only its bytes are read.
  const char field[4] = {'1', '0', '0', ' '};
  ASSERT_TRUE(ParseTimecode(field, 30, &value, sizeof field));
  EXPECT_EQ(value.frameCount, 30);
  // With a limit of 2 the text is 75, a bare count of frames. The third digit, if read, would
  // split it into 7 seconds and 55.
  const char digits[3] = {'7', '5', '5'};
  ASSERT_TRUE(ParseTimecode(digits, 30, &value, 2));
  EXPECT_EQ(value.frameCount, 75);

  EXPECT_FALSE(ParseTimecode(nullptr, 30, &value));
  EXPECT_FALSE(ParseTimecode("01:00:00:00", 30, nullptr));
}

TEST(TextToTimecodeWord, TrimsTrailingSpacesInPlaceAndLeavesOtherBitsClear) {
  char text[] = "01:02:03:04   ";
  // All ones beforehand show the contrast with FramesToTimecodeWord: this call clears the bits
  // outside the digits instead of keeping them.
  TimecodeWord word = 0xFFFFFFFFu;
  TextToTimecodeWord(text, sizeof text, &word, kTimecodeRate30);
  EXPECT_STREQ(text, "01:02:03:04");
  EXPECT_EQ(TextOf(word), "01:02:03:04");
  EXPECT_EQ(word & (0x01010103u | kTimecodeDropFrameBit), 0u);

  // Frame limits by rate: 29 at 30, 24 at 25, 23 at 24.
  EXPECT_EQ(TextOf(WordOf("00:00:01:29", kTimecodeRate30, false)), "00:00:01:29");
  // A frame number too high for the rate becomes 0; it is not carried into the next second.
  EXPECT_EQ(TextOf(WordOf("00:00:01:29", kTimecodeRate25, false)), "00:00:01:00");
  EXPECT_EQ(TextOf(WordOf("00:00:01:24", kTimecodeRate25, false)), "00:00:01:24");
  EXPECT_EQ(TextOf(WordOf("00:00:01:24", kTimecodeRate24, false)), "00:00:01:00");
  // A bare number is a count of frames, so 48 at 24 does carry, into two seconds.
  EXPECT_EQ(TextOf(WordOf("48", kTimecodeRate24, false)), "00:00:02:00");

  TextToTimecodeWord(nullptr, 4, &word, kTimecodeRate30);
  TextToTimecodeWord(text, sizeof text, nullptr, kTimecodeRate30);
  // The size alone bounds this read, since a field filled to its last byte has no NUL.
  char unterminated[2] = {'1', '2'};
  TextToTimecodeWord(unterminated, sizeof unterminated, &word, kTimecodeRate30);
  EXPECT_EQ(TextOf(word), "00:00:00:12");
}

TEST(TimecodeWordToText, NeedsTwelveBytes) {
  char text[kTimecodeTextSize];
  std::memset(text, 'X', sizeof text);
  EXPECT_FALSE(TimecodeWordToText(0, text, sizeof text - 1));
  EXPECT_EQ(text[0], 'X');
  EXPECT_FALSE(TimecodeWordToText(0, nullptr, sizeof text));
  // All ones put 15 in each units digit, a value that is no decimal digit, and the text must still
  // fit.
  ASSERT_TRUE(TimecodeWordToText(0xFFFFFFFFu, text, sizeof text));
  // Every field at its widest still gives eleven characters.
  EXPECT_EQ(std::strlen(text), 11u);
}

}  // namespace
}  // namespace reelwick
