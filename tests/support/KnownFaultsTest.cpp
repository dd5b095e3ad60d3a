// The known-faults table the peer comparisons share: how it is read and
// matched, and that a listed comparison must still fail.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/FixtureFiles.h"
#include "tests/support/KnownFaults.h"

namespace reelwick::testfiles {
namespace {

std::vector<KnownFault> Table(const std::string& text) {
  std::istringstream in(text);
  return ReadKnownFaults(in);
}

TEST(KnownFaults, LinesOfFileCheckAndFault) {
  const auto table = Table(
      "# a comment | with | bars\n"
      "\n"
      "  libquicktime/a.mov | info: size |  taller by 20 lines  \n"
      "not an entry\n"
      "x.mov|frames: drawn|no | decoder\n");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].file, "libquicktime/a.mov");
  EXPECT_EQ(table[0].check, "info: size");
  EXPECT_EQ(table[0].fault, "taller by 20 lines");
  // The fault's words may hold bars of their own.
  EXPECT_EQ(table[1].fault, "no | decoder");
}

TEST(KnownFaults, StarsMatchAnyRun) {
  struct Case {
    const char* pattern;
    const char* file;
    bool matches;
  } cases[] = {{"a.mov", "a.mov", true},          {"a.mov", "a.mo", false},
               {"a.mov", "xa.mov", false},        {"tc_*_lqt.mov", "tc_25_lqt.mov", true},
               {"tc_*_lqt.mov", "tc__lqt.mov", true}, {"tc_*_lqt.mov", "tc_25_lqt.mp4", false},
               {"*", "", true},                   {"*/x.mov", "libquicktime/x.mov", true},
               {"a*b*c", "aXbYc", true},          {"a*b*c", "aXcYb", false}};
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.file), c.matches) << c.pattern << " " << c.file;
}

TEST(KnownFaults, AListedComparisonThatFailsIsKnown) {
  const auto table = Table("a.mov | info: size | taller\n");
  // The listed comparison's failure is taken as the known fault...
  CompareAllowingKnownFault("a.mov", "info: size", [] { EXPECT_EQ(1, 2); }, table);
  // ...and fatal failures end only the comparison.
  CompareAllowingKnownFault("a.mov", "info: size", [] { ASSERT_TRUE(false); }, table);
}

TEST(KnownFaults, AListedComparisonThatPassesFails) {
  static std::vector<KnownFault> table;
  table = Table("a.mov | info: size | taller\n");
  EXPECT_NONFATAL_FAILURE(CompareAllowingKnownFault("a.mov", "info: size", [] {}, table),
                          "drop the entry from tests/support/known-faults.txt");
}

TEST(KnownFaults, OtherComparisonsFailAsEver) {
  static std::vector<KnownFault> table;
  table = Table("a.mov | info: size | taller\n");
  // Another check of the listed file, and the listed check of another file.
  EXPECT_NONFATAL_FAILURE(CompareAllowingKnownFault("a.mov", "info: rate", [] { EXPECT_EQ(1, 2); }, table), "");
  EXPECT_NONFATAL_FAILURE(CompareAllowingKnownFault("b.mov", "info: size", [] { EXPECT_EQ(1, 2); }, table), "");
  bool ran = false;
  CompareAllowingKnownFault("b.mov", "info: size", [&] { ran = true; }, table);
  EXPECT_TRUE(ran);
}

// Every line of the shared table parses and names a fixture that exists.
TEST(KnownFaults, TheSharedTableNamesFixtures) {
  // The table may be empty (nothing known to be wrong), but it is there.
  ASSERT_TRUE(std::ifstream(std::string(REELWICK_FIXTURES) + "/../support/known-faults.txt").good());
  for (const KnownFault& fault : KnownFaults()) {
    EXPECT_FALSE(fault.check.empty()) << fault.file;
    EXPECT_NE(fault.check.find(": "), std::string::npos) << "a check is named 'TEST: what': " << fault.check;
    EXPECT_FALSE(fault.fault.empty()) << fault.file << " " << fault.check;
    bool found = false;
    for (const std::string& name : FixtureMovieNames(REELWICK_FIXTURES)) found = found || WildcardMatch(fault.file, name);
    EXPECT_TRUE(found) << "no fixture matches " << fault.file;
  }
}

}  // namespace
}  // namespace reelwick::testfiles
