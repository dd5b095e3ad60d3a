// Arbitrary texts and templates, as a host or a translation may hand them
// over: the parsers and the expander must stay within their buffers (the
// sanitizer build watches every access) and give well-formed results.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin/analysis/ExpandTemplate.h"
#include "plugin/analysis/TimeValueText.h"
#include "plugin/analysis/TimecodeText.h"

namespace reelwick {
namespace {

// Mostly timecode-like characters, with now and then any byte at all.
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
  static const char kAlphabet[] = "0123456789:;.,[] 0123456789:;";
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::uniform_int_distribution<int> anyByte(1, 255);
  std::uniform_int_distribution<int> odds(0, 9);
  std::string text(length(random), ' ');
  for (char& c : text) c = odds(random) == 0 ? static_cast<char>(anyByte(random)) : kAlphabet[pick(random)];
  return text;
}

TEST(RandomInput, ParsedTimecodesAreValidLabelsAndSurviveARoundTrip) {
  std::mt19937 random(20261231);
  const std::int32_t rates[] = {24, 25, 30, 0};
  for (int i = 0; i < 20000; ++i) {
    const std::string text = RandomText(random, 40);
    const std::int32_t defaultRate = rates[i % 4];
    // Exactly as many bytes as the text has: a read past it is caught.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    if (!text.empty()) std::memcpy(exact.get(), text.data(), text.size());
    TimecodeValue value{};
    ASSERT_TRUE(ParseTimecode(exact.get(), defaultRate, &value, text.size()));
    ASSERT_GE(value.frameCount, 0) << text;
    const std::int32_t perDay = value.rateCode == kTimecodeRate25   ? 2160000
                                : value.rateCode == kTimecodeRate24 ? 2073600
                                : value.dropFrame                   ? 2589408
                                                                    : 2592000;
    ASSERT_LT(value.frameCount, perDay) << text;

    char label[kTimecodeTextSize];
    ASSERT_TRUE(FormatTimecode(&value, label, sizeof label));
    ASSERT_EQ(std::strlen(label), 11u);
    TimecodeValue again{};
    const std::string withRate = std::string(label) + (value.rateCode == kTimecodeRate25   ? " [25]"
                                                       : value.rateCode == kTimecodeRate24 ? " [24]"
                                                                                           : " [30]");
    ASSERT_TRUE(ParseTimecode(withRate.c_str(), 30, &again));
    ASSERT_EQ(again.frameCount, value.frameCount) << '"' << text << "\" gave " << label;
    ASSERT_EQ(again.dropFrame, value.dropFrame) << text;
    ASSERT_EQ(again.rateCode, value.rateCode) << text;
  }
}

TEST(RandomInput, ExpandedTemplatesStayWithinTheirBuffer) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> anyByte(1, 255);
  std::uniform_int_distribution<int> odds(0, 3);
  std::uniform_int_distribution<std::size_t> room(0, 48);
  std::uniform_int_distribution<std::int32_t> number(-2000000, 2000000);
  static const char kPieces[] = "%}^/&0123456789 x";
  std::uniform_int_distribution<int> piece(0, static_cast<int>(sizeof kPieces) - 2);
  const char* texts[] = {"", "a fairly long text to insert", "\xC3\xA9\xC3\xA9\xC3\xA9"};
  const char* key = "$$$/Stratavue/Importers/Reelwick/frMono=Mono";
  const RateRecord rate{0, 600, 20};

  for (int i = 0; i < 20000; ++i) {
    std::string templateText(static_cast<std::size_t>(odds(random) * 10), ' ');
    for (char& c : templateText) c = odds(random) == 0 ? static_cast<char>(anyByte(random)) : kPieces[piece(random)];
    // Every argument slot holds something each escape can take: numbers in
    // even slots, texts (also good as keys) in odd ones; '^', '%' and '}'
    // read a pointer's low bits as a number, which is harmless.
    std::vector<TemplateArgument> args(10);
    for (std::size_t a = 0; a < args.size(); a += 2) args[a] = number(random);
    for (std::size_t a = 1; a < args.size(); a += 2) {
      args[a] = TemplateText(a == 9 ? key : texts[(a / 2) % 3]);
    }
    // '/' and '&' must not meet a number, so only odd digits follow them.
    for (std::size_t c = 0; c + 1 < templateText.size(); ++c) {
      if ((templateText[c] == '/' || templateText[c] == '&') && templateText[c + 1] >= '0' &&
          templateText[c + 1] <= '9' && (templateText[c + 1] - '0') % 2 == 0) {
        templateText[c + 1] = static_cast<char>(templateText[c + 1] + 1);
      }
    }
    const std::size_t capacity = room(random);
    std::vector<char> text(capacity + 4, 'Z');
    std::size_t length = 999;
    ExpandTemplate(templateText.data(), templateText.size(), args.data(), args.size(), text.data(), capacity,
                   &length, &rate, static_cast<std::uint32_t>(TimeFormatClock | 30));
    for (std::size_t b = capacity; b < text.size(); ++b) ASSERT_EQ(text[b], 'Z');
    if (capacity == 0) {
      ASSERT_EQ(length, 0u);
      continue;
    }
    ASSERT_EQ(length, std::strlen(text.data()));
    ASSERT_LT(length, capacity);
  }
}

TEST(RandomInput, TimeValuesOfAnyRateFitEighteenBytes) {
  std::mt19937 random(99);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<std::uint32_t> flags(0, 0x01FFFFFFu);
  for (int i = 0; i < 50000; ++i) {
    const RateRecord rate{0, any(random) % 100000, any(random) % 5000};
    char text[kTimeValueTextSize + 8];
    std::memset(text, 'Z', sizeof text);
    FormatTimeValue(any(random), &rate, flags(random), text, sizeof text);
    ASSERT_LT(std::strlen(text), kTimeValueTextSize);
    for (std::size_t b = kTimeValueTextSize; b < sizeof text; ++b) ASSERT_EQ(text[b], 'Z');
  }
}

}  // namespace
}  // namespace reelwick
