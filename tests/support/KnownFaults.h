#pragma once
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

// The faults the fixtures show that are known and being mended elsewhere,
// from the one table every peer comparison shares (known-faults.txt beside
// this header; see there). A check listed there for a fixture must still
// fail: its failures are reported as known, and a listed check that passes
// fails the test, so that the entry is dropped once the fault is mended.
namespace reelwick::testfiles {

struct KnownFault {
  std::string file;   // relative to the fixtures folder; '*' matches any run of characters
  std::string check;  // the comparison's name, as the test gives it
  std::string fault;  // what is wrong, in words
};

inline bool WildcardMatch(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

inline std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A table's entries: lines of "file | check | fault"; '#' starts a comment.
inline std::vector<KnownFault> ReadKnownFaults(std::istream& in) {
  std::vector<KnownFault> out;
  std::string line;
  while (std::getline(in, line)) {
    if (Trimmed(line).empty() || Trimmed(line)[0] == '#') continue;
    const auto first = line.find('|');
    const auto second = first == std::string::npos ? first : line.find('|', first + 1);
    if (second == std::string::npos) continue;
    out.push_back({Trimmed(line.substr(0, first)), Trimmed(line.substr(first + 1, second - first - 1)),
                   Trimmed(line.substr(second + 1))});
  }
  return out;
}

// The shared table.
inline const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> faults = [] {
    std::ifstream in(std::string(REELWICK_FIXTURES) + "/../support/known-faults.txt");
    return ReadKnownFaults(in);
  }();
  return faults;
}

inline const KnownFault* FindKnownFault(const std::string& file, const std::string& check,
                                        const std::vector<KnownFault>& table = KnownFaults()) {
  for (const KnownFault& fault : table) {
    if (fault.check == check && WildcardMatch(fault.file, file)) return &fault;
  }
  return nullptr;
}

// Runs `body` (the comparison named `check` on `file`); when the table
// lists that pair, its failures are reported as the known fault and the
// comparison must fail.
template <class Body>
void CompareAllowingKnownFault(const std::string& file, const std::string& check, Body body,
                               const std::vector<KnownFault>& table = KnownFaults()) {
  const KnownFault* fault = FindKnownFault(file, check, table);
  if (fault == nullptr) {
    body();
    return;
  }
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  int failed = 0;
  for (int i = 0; i < results.size(); ++i) failed += results.GetTestPartResult(i).failed() ? 1 : 0;
  if (failed == 0) {
    ADD_FAILURE() << file << ": " << check << ": listed as a known fault (" << fault->fault
                  << ") but the comparison passes: drop the entry from tests/support/known-faults.txt";
  } else {
    std::cout << "known fault: " << file << ": " << check << ": " << fault->fault << " (" << failed
              << " failed comparisons)\n";
  }
}

}  // namespace reelwick::testfiles
