#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/analysis/ExpandTemplate.h"
#include "platform/quillon/Localizer.h"

namespace reelwick {
namespace {

constexpr RateRecord k600By20{0, 600, 20};

std::string Expand(const std::string& templateText, const std::vector<TemplateArgument>& args,
                   std::uint32_t flags = TimeFormatClock | 30, std::size_t capacity = 1024) {
  std::vector<char> text(capacity + 8, 'X');
  std::size_t length = 12345;
  ExpandTemplate(templateText.data(), templateText.size(), args.data(), args.size(), text.data(), capacity, &length,
                 &k600By20, flags);
  const std::string result(text.data());
  EXPECT_EQ(length, result.size()) << "textLength must equal the text's length";
  EXPECT_LT(result.size(), capacity);
  for (std::size_t i = capacity; i < text.size(); ++i) EXPECT_EQ(text[i], 'X') << "byte " << i;
  return result;
}

TEST(ExpandTemplate, FillsTheReportMessages) {
  EXPECT_EQ(Expand("Movie contains ^0 video track(s), ^1 audio track(s) and ^2 timecode track(s).", {1, 2, 0}),
            "Movie contains 1 video track(s), 2 audio track(s) and 0 timecode track(s).");

  // The frame-duration line: the doubled slash writes one slash.
  const std::string frameCount = "There are ^0 frames with a duration of /1///2/3/4.";
  EXPECT_EQ(Expand(frameCount, {5, TemplateText("1"), TemplateText("30"), TemplateText("th"), TemplateText("")}),
            "There are 5 frames with a duration of 1/30th.");
  EXPECT_EQ(Expand(frameCount, {120, TemplateText("2"), TemplateText("second"), TemplateText(""), TemplateText("s")}),
            "There are 120 frames with a duration of 2/seconds.");

  // Time placeholders: '%' adds the hours, '}' shows the flags as given.
  const std::string header = "Video track ^0:\nDuration is %1\nAverage frame rate is /2 fps\n";
  EXPECT_EQ(Expand(header, {1, 600 * 61, TemplateText("29.97")}),
            "Video track 1:\nDuration is 0:01:01:00\nAverage frame rate is 29.97 fps\n");
  EXPECT_EQ(Expand("}0 / %0", {600 * 61}), "01:01:00 / 0:01:01:00");
  EXPECT_EQ(Expand("%0", {600}, TimeFormatFrames | 30), "30");
  EXPECT_EQ(Expand("%0", {600}, TimeFormatClock | 30 | TrimLeading), "1:00");

  // Numbers are signed 32-bit.
  EXPECT_EQ(Expand("^0 ^1 ^2", {-5, 2147483647, static_cast<TemplateArgument>(0xFFFFFFFFu)}),
            "-5 2147483647 -1");
  // A null text inserts nothing.
  EXPECT_EQ(Expand("[/0]", {TemplateText(nullptr)}), "[]");
}

TEST(ExpandTemplate, DoubledEscapesWriteTheCharacterOnce) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"100%%", "100%"}, {"a//b", "a/b"},      {"^^", "^"},  {"}}", "}"},
      {"&&", "&"},       {"%%0", "%0"},        {"////", "//"},
      {"%%%0", "%0:00:01:00"},                 {"^0^^^0", "600^600"},
      {"%/", "%/"},      {"^%", "^%"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.in, {600}), c.out) << c.in;
}

TEST(ExpandTemplate, CopiesWhatIsNotAnEscapeOfAKnownArgument) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"100%", "100%"},           // an escape at the very end
      {"4:2:2 and 1/2", "4:2:2 and 1/2"},  // no argument 2: '/' then '2' are copied
      {"a/b", "a/b"},             // not a digit
      {"^9", "^9"},               // a digit beyond the arguments passed
      {"^0^1", "7^1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.in, {7}), c.out) << c.in;

  // Bytes of multi-byte characters are copied, also right after an escape.
  EXPECT_EQ(Expand("Dur\xC3\xA9" "e ^0 \xE2\x80\x94 ok", {3}), "Dur\xC3\xA9" "e 3 \xE2\x80\x94 ok");
  EXPECT_EQ(Expand("^\xC3\xA9", {3}), "^\xC3\xA9");

  // The given length counts, not a NUL: a template need not be terminated.
  const char unterminated[] = {'^', '0', '!', '^', '0'};
  const TemplateArgument args[] = {4};
  char text[16];
  std::size_t length = 0;
  ExpandTemplate(unterminated, 3, args, 1, text, sizeof text, &length, &k600By20, 0);
  EXPECT_STREQ(text, "4!");
  EXPECT_EQ(length, 2u);
}

TEST(ExpandTemplate, InsertsLocalizedTextsOfKeys) {
  auto& localizer = quillon::config::Localizer::Get();
  localizer.ClearTable();
  const char* stereo = "$$$/Stratavue/Importers/Reelwick/frStereo=Stereo";
  const char* normal = "$$$/Stratavue/Importers/Reelwick/frNormal=Normal";
  EXPECT_EQ(Expand("Format = ^0 bit - &1, Quality = &2 (/3)", {16, TemplateText(stereo), TemplateText(normal),
                                                                  TemplateText("2")}),
            "Format = 16 bit - Stereo, Quality = Normal (2)");
  // A translation wins over the default, and arrives as 8-bit text.
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/frStereo", u"St\u00E9r\u00E9o");
  EXPECT_EQ(Expand("&0", {TemplateText(stereo)}), "St\xC3\xA9r\xC3\xA9o");
  localizer.ClearTable();
  EXPECT_EQ(Expand("<&0>", {TemplateText(nullptr)}), "<>");
}

TEST(ExpandTemplate, StaysWithinItsBuffer) {
  const std::string longTemplate(2000, 'a');
  EXPECT_EQ(Expand(longTemplate, {}, 0, 1024), std::string(1023, 'a'));
  EXPECT_EQ(Expand("^0^0^0", {123456}, 0, 10), "123456123");
  EXPECT_EQ(Expand("%0", {600}, TimeFormatClock | 30, 4), "0:0");
  const std::string longText(3000, 'b');
  EXPECT_EQ(Expand("</0>", {TemplateText(longText.c_str())}, 0, 1024), "<" + std::string(1022, 'b'));
  // A cut never leaves half a character behind.
  EXPECT_EQ(Expand("abcdefgh\xC3\xA9", {}, 0, 10), "abcdefgh");
  EXPECT_EQ(Expand("abcdefg\xE2\x80\x94", {}, 0, 10), "abcdefg");
  EXPECT_EQ(Expand("abcdef\xE2\x80\x94", {}, 0, 10), "abcdef\xE2\x80\x94");

  // No room at all, or nothing to write into: nothing is written.
  char one[1] = {'X'};
  std::size_t length = 99;
  const TemplateArgument args[] = {1};
  ExpandTemplate("^0", 2, args, 1, one, 0, &length, &k600By20, 0);
  EXPECT_EQ(one[0], 'X');
  EXPECT_EQ(length, 0u);
  ExpandTemplate("^0", 2, args, 1, one, 1, &length, &k600By20, 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(length, 0u);
  ExpandTemplate("^0", 2, args, 1, nullptr, 10, &length, &k600By20, 0);
  ExpandTemplate(nullptr, 2, args, 1, one, 1, nullptr, &k600By20, 0);
  // A time placeholder without a rate shows nothing.
  char text[8];
  ExpandTemplate("[%0]", 4, args, 1, text, sizeof text, &length, nullptr, TimeFormatClock | 30);
  EXPECT_STREQ(text, "[]");
}

}  // namespace
}  // namespace reelwick
