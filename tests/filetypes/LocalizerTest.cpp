/*
 * Exercises text lookup by keys that carry their own default after the first equals sign, which a
 * loaded table overrides by the part before it. The table belongs to one shared Localizer, so
 * TearDown empties it to keep entries from leaking into the next test.
 */
#include <gtest/gtest.h>

#include "platform/quillon/Localizer.h"

namespace {

using quillon::config::Localizer;

class LocalizerTest : public ::testing::Test {
 protected:
  void TearDown() override { Localizer::Get().ClearTable(); }
};

TEST_F(LocalizerTest, KeysAnswerTheirDefaultWithoutATable) {
  // A key ending in "=" has an empty default, while one without the sign answers with itself.
  const struct {
    const char* key;
    std::u16string text;
  } kCases[] = {
      {"$$$/Stratavue/Importers/Reelwick/Name1=QuickTime Movie", u"QuickTime Movie"},
      {"$$$/A/B=x=y", u"x=y"},  // only the first "=" separates
      {"$$$/A/Empty=", u""},
      {"$$$/A/NoDefault", u"$$$/A/NoDefault"},
      {"$$$/A/Utf8=D\xc3\xa9j\xc3\xa0", u"D\u00e9j\u00e0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Localizer::Get().GetText(c.key), c.text) << c.key;
}

TEST_F(LocalizerTest, ALoadedTableAnswersForTheKeyBeforeTheEqualsSign) {
  // Mixes both line endings with a comment and a blank line. The literal is split before "faut"
  // because a hex escape would take the "fa" as further digits.
  ASSERT_TRUE(Localizer::Get().LoadTable(
      "# French\r\n"
      "$$$/Stratavue/Importers/Reelwick/Name1=Film QuickTime\r\n"
      "\n"
      "$$$/A/NoDefault=Sans d\xc3\xa9" "faut\n"));
  EXPECT_EQ(Localizer::Get().GetText("$$$/Stratavue/Importers/Reelwick/Name1=QuickTime Movie"), u"Film QuickTime");
  EXPECT_EQ(Localizer::Get().GetText("$$$/A/NoDefault"), u"Sans d\u00e9" u"faut");
  // Keys the table lacks keep their default.
  EXPECT_EQ(Localizer::Get().GetText("$$$/Stratavue/Importers/Reelwick/Name2=DV Stream"), u"DV Stream");
  // Loading again replaces the table.
  ASSERT_TRUE(Localizer::Get().LoadTable("$$$/Stratavue/Importers/Reelwick/Name2=Flux DV"));
  EXPECT_EQ(Localizer::Get().GetText("$$$/Stratavue/Importers/Reelwick/Name1=QuickTime Movie"), u"QuickTime Movie");
  EXPECT_EQ(Localizer::Get().GetText("$$$/Stratavue/Importers/Reelwick/Name2=DV Stream"), u"Flux DV");
  Localizer::Get().ClearTable();
  EXPECT_EQ(Localizer::Get().GetText("$$$/Stratavue/Importers/Reelwick/Name2=DV Stream"), u"DV Stream");
}

TEST_F(LocalizerTest, AMalformedTableIsRejectedWhole) {
  ASSERT_TRUE(Localizer::Get().LoadTable("$$$/A=one\n"));
  // Each table starts with a valid new value for $$$/A, so a loader that stored lines as it read
  // them would answer "two".
  for (const char* bad : {"$$$/A=two\nno equals sign here\n", "$$$/A=two\n=no key\n"}) {
    EXPECT_FALSE(Localizer::Get().LoadTable(bad)) << bad;
    EXPECT_EQ(Localizer::Get().GetText("$$$/A=default"), u"one") << bad;
  }
}

}  // namespace
