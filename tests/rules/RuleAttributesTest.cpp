// Reading the words of a rule file's rows, and the matching test of rules
// against keys.
#include <gtest/gtest.h>

#include <optional>

#include "plugin/rules/FindRule.h"
#include "plugin/rules/RuleAttributes.h"
#include "tests/rules/RuleTestSupport.h"

namespace {

using namespace reelwick;
using rulestest::Code;

// A code packs four bytes into one number, the first in the highest place: 'd', 'v', 'c' and
// nothing give 0x64766300. Three bytes are the least that is accepted.
TEST(RuleAttributesTest, FourCharacterCodes) {
  struct Case {
    std::u16string text;
    std::optional<std::int32_t> expected;
  };
  // A code whose first byte is 0x80 or more comes out as a negative number, hence the cast for the
  // C3 A9 case.
  const Case cases[] = {
      {u"v210", Code("v210")},
      {u"dvc ", Code("dvc ")},
      // Three characters get a zero low byte, which is not 'dvc '.
      {u"dvc", static_cast<std::int32_t>(0x64766300)},
      // Only the first four bytes count.
      {u"apchXYZ", Code("apch")},
      {u"****", 0x2A2A2A2A},
      // The first UTF-8 bytes, not the first characters: é is C3 A9.
      {u"\u00e9ab", static_cast<std::int32_t>(0xC3A96162)},
      {u"ab", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Narrowing the UTF-16 text may garble characters outside ASCII, but it only labels a failing
    // case.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(rulefile::ReadFourCC(c.text), c.expected);
  }
}

// The accepted form is that of strtol with base 16: white space, a sign, an optional 0x, then
// digits. Text without any digit and values beyond 32 bits are refused, not read as zero or cut
// short.
TEST(RuleAttributesTest, HexadecimalNumbers) {
  struct Case {
    std::u16string text;
    std::optional<std::int32_t> expected;
  };
  // Numbers without a prefix are hexadecimal as well, so "20002" is 0x20002, and "12g4" gives
  // 0x12, which is 18. "x10" is refused because the prefix needs its 0. Both ends of the signed
  // range are tested: 0x7fffffff and -0x80000000 are read, 0x80000000 is not.
  const Case cases[] = {
      {u"0x20002", 0x20002},
      {u"0x00000", 0},
      {u"20002", 0x20002},
      {u"0X1f", 0x1F},
      {u"  \t0x10107", 0x10107},
      {u"+0x7", 7},
      {u"-0x1", -1},
      {u"-1", -1},
      // Reading stops at the first character that is not a digit.
      {u"0x20002zz", 0x20002},
      {u"0x20002 junk", 0x20002},
      {u"12g4", 0x12},
      // "0x" without a digit after it: the 0 is the number.
      {u"0x", 0},
      {u"0xg", 0},
      {u"0x7fffffff", 0x7FFFFFFF},
      {u"-0x80000000", std::numeric_limits<std::int32_t>::min()},
      // Values that do not fit a signed 32-bit number are refused.
      {u"0x80000000", std::nullopt},
      {u"0xffffffff", std::nullopt},
      {u"0x1000000000000000000000000", std::nullopt},
      {u"*", std::nullopt},
      {u"", std::nullopt},
      {u" ", std::nullopt},
      {u"-", std::nullopt},
      {u"x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // An empty optional equals only another empty one, so a refused text cannot pass for one that
    // was read as 0.
    EXPECT_EQ(rulefile::ReadHexNumber(c.text), c.expected);
  }
}

TEST(RuleAttributesTest, RowFields) {
  // A complete, valid row, from which the cases below change one attribute at a time. The extra
  // "ignored" entry shows that an unknown attribute does not make a row invalid.
  const rulefile::Attributes full = {
      {u"codec", u"v210"},         {u"vendor", u"BMAG"},        {u"platform", u"windows"},
      {u"direction", u"decode"},   {u"versionlow", u"0x00000"}, {u"versionhigh", u"0x20002"},
      {u"status", u"native"},      {u"ignored", u"anything"}};
  CodecRule row;
  // Stops the test on failure, since the checks that follow read the row it fills.
  ASSERT_TRUE(rulefile::ReadRowFields(full, false, row));
  EXPECT_EQ(row.codec, Code("v210"));
  EXPECT_EQ(row.vendor, Code("BMAG"));
  // The words become small numbers: windows is 0, mactel 1 and ppc 2; decode is 0 and encode 1.
  EXPECT_EQ(row.platform, 0);
  EXPECT_EQ(row.direction, 0);
  EXPECT_EQ(row.versionLow, 0);
  EXPECT_EQ(row.versionHigh, 0x20002);

  struct Case {
    const char* what;
    std::u16string name;
    std::u16string value;  // empty: the attribute is removed
    bool acceptPowerPC;
    bool valid;
    // A pointer to member picks the field that a case is about. It is null for refused rows, whose
    // field contents are not checked.
    std::int32_t CodecRule::*field;
    std::int32_t expected;
  };
  // The star is accepted for versionhigh only, where it becomes 0x00FFFFFF. In "0x20002abcxyz" the
  // letters a, b and c are still hexadecimal digits, so reading stops at x and gives 0x20002abc,
  // not 0x20002. The platform words are case-sensitive, and ppc counts only when the caller
  // accepts it.
  const Case cases[] = {
      {"mactel", u"platform", u"mactel", false, true, &CodecRule::platform, 1},
      {"ppc in the deep colour file", u"platform", u"ppc", false, false, nullptr, 0},
      {"ppc in the gamma file", u"platform", u"ppc", true, true, &CodecRule::platform, 2},
      {"capital platform", u"platform", u"Windows", true, false, nullptr, 0},
      {"encode", u"direction", u"encode", false, true, &CodecRule::direction, 1},
      {"unknown direction", u"direction", u"both", false, false, nullptr, 0},
      {"versionhigh star", u"versionhigh", u"*", false, true, &CodecRule::versionHigh, 0x00FFFFFF},
      {"versionlow star", u"versionlow", u"*", false, false, nullptr, 0},
      {"versionhigh trailing junk", u"versionhigh", u"0x20002abcxyz", false, true,
       &CodecRule::versionHigh, 0x20002abc},
      {"three-character codec", u"codec", u"dvc", false, true, &CodecRule::codec, 0x64766300},
      {"two-character vendor", u"vendor", u"AB", false, false, nullptr, 0},
      {"no codec", u"codec", u"", false, false, nullptr, 0},
      {"no versionhigh", u"versionhigh", u"", false, false, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a fresh copy, so no case sees the change made by the one before.
    auto attributes = full;
    if (c.value.empty())
      attributes.erase(c.name);
    else
      attributes[c.name] = c.value;
    CodecRule read;
    EXPECT_EQ(rulefile::ReadRowFields(attributes, c.acceptPowerPC, read), c.valid);
    if (c.field != nullptr) {
      EXPECT_EQ(read.*c.field, c.expected);
    }
  }
}

TEST(FindRuleTest, MatchingTable) {
  // The fields are codec, vendor, platform, direction, lowest and highest version, and a last
  // number. That last number is 2 here and 0 in the keys, and the exact key still matches, so it
  // takes no part in the comparison.
  const CodecRule rule{Code("v210"), Code("BMAG"), 0, 0, 0x20002, 0x20002, 2};
  struct Case {
    const char* what;
    CodecRule key;
    bool matches;
  };
  // With a lowest version of -1 in the key the highest is not looked at either: the "any vendor"
  // key ends at 0 and still matches. Otherwise the key's range must contain the rule's: 0 to
  // 0x00FFFFFF contains 0x20002, while 0 to 0x20001 ends one short of it.
  const Case cases[] = {
      {"exact key", {Code("v210"), Code("BMAG"), 0, 0, 0x20002, 0x20002, 0}, true},
      {"versions not compared", {Code("v210"), Code("BMAG"), 0, 0, -1, -1, 0}, true},
      {"any vendor", {Code("v210"), 0x2A2A2A2A, 0, 0, -1, 0, 0}, true},
      {"other vendor", {Code("v210"), Code("AJAv"), 0, 0, -1, -1, 0}, false},
      {"other codec", {Code("2vuy"), Code("BMAG"), 0, 0, -1, -1, 0}, false},
      {"other platform", {Code("v210"), Code("BMAG"), 1, 0, -1, -1, 0}, false},
      {"other direction", {Code("v210"), Code("BMAG"), 0, 1, -1, -1, 0}, false},
      {"range containing the rule's", {Code("v210"), Code("BMAG"), 0, 0, 0, 0x00FFFFFF, 0}, true},
      {"range ending below", {Code("v210"), Code("BMAG"), 0, 0, 0, 0x20001, 0}, false},
      {"range starting above", {Code("v210"), Code("BMAG"), 0, 0, 0x20003, 0x00FFFFFF, 0}, false},
      // versionLow -1 means "any" only when it is exactly -1; -2 is a range.
      {"range from -2", {Code("v210"), Code("BMAG"), 0, 0, -2, 0x20002, 0}, true},
      {"range from -2 ending below", {Code("v210"), Code("BMAG"), 0, 0, -2, 0x20001, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RuleMatches(rule, c.key), c.matches);
  }
  // The wildcard acts on the key side only.
  const CodecRule anyVendorRule{Code("v210"), 0x2A2A2A2A, 0, 0, 1, 1, 1};
  EXPECT_FALSE(RuleMatches(anyVendorRule, {Code("v210"), Code("BMAG"), 0, 0, -1, -1, 0}));
  EXPECT_TRUE(RuleMatches(anyVendorRule, {Code("v210"), 0x2A2A2A2A, 0, 0, -1, -1, 0}));
  // Signed comparison: a negative rule version lies below any positive bound.
  const CodecRule negative{Code("v210"), Code("BMAG"), 0, 0, -5, -5, 1};
  EXPECT_TRUE(RuleMatches(negative, {Code("v210"), Code("BMAG"), 0, 0, -6, 0x00FFFFFF, 0}));
  EXPECT_FALSE(RuleMatches(negative, {Code("v210"), Code("BMAG"), 0, 0, 0, 0x00FFFFFF, 0}));
}

TEST(FindRuleTest, FirstMatchInListOrder) {
  // The three rules differ in vendor or version, so the address returned tells which of them was
  // picked.
  std::vector<CodecRule> rules = {
      {Code("v210"), Code("BMAG"), 0, 0, 1, 1, 0},
      {Code("v210"), Code("AJAv"), 0, 0, 2, 2, 1},
      {Code("v210"), Code("BMAG"), 0, 0, 3, 3, 2},
  };
  // The wildcard key fits all three rules, and the first in the list wins. The result points into
  // the vector and is no copy, so it holds only as long as the vector is left unchanged.
  EXPECT_EQ(FindRule(rules, {Code("v210"), 0x2A2A2A2A, 0, 0, -1, -1, 0}), &rules[0]);
  EXPECT_EQ(FindRule(rules, {Code("v210"), Code("AJAv"), 0, 0, -1, -1, 0}), &rules[1]);
  // For versions 2 to 5, the first rule lies below the range at 1 and the second has another
  // vendor, so the search goes on to the third, at 3. With 4 to 5 on the next line that one is too
  // low as well, and the result is null.
  EXPECT_EQ(FindRule(rules, {Code("v210"), Code("BMAG"), 0, 0, 2, 5, 0}), &rules[2]);
  EXPECT_EQ(FindRule(rules, {Code("v210"), Code("BMAG"), 0, 0, 4, 5, 0}), nullptr);
  // An empty list gives null even for a key that would accept any vendor and any version.
  EXPECT_EQ(FindRule(std::vector<CodecRule>{}, {Code("v210"), 0x2A2A2A2A, 0, 0, -1, -1, 0}), nullptr);
}

}  // namespace
