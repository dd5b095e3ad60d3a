#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "platform/quillon/Utf.h"
#include "plugin/resources/ModuleResources.h"

namespace reelwick {
namespace {

// The bytes the resource compiler makes of a raw-data block: strings as
// written (escapes decoded, no terminator added), plain integers as 16-bit
// and L-suffixed integers as 32-bit little-endian words.
std::string RawData(const std::string& block) {
  std::string out;
  std::size_t i = 0;
  while (i < block.size()) {
    const char c = block[i];
    if (c == '"') {
      for (++i; i < block.size() && block[i] != '"'; ++i) {
        if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == '0') {
          out += '\0';
          ++i;
        } else {
          out += block[i];
        }
      }
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t used = 0;
      const unsigned long value = std::stoul(block.substr(i), &used, 0);
      i += used;
      const bool wide = i < block.size() && block[i] == 'L';
      if (wide) ++i;
      for (int b = 0; b < (wide ? 4 : 2); ++b) out += static_cast<char>((value >> (8 * b)) & 0xFF);
    } else {
      ++i;
    }
  }
  return out;
}

// The Windows resource script, run through the C preprocessor as the
// resource compiler runs it, gives the same resources, byte for byte, as the
// table compiled into the module.
TEST(ResourceScriptTest, TheScriptAndTheCompiledTableAgree) {
  const std::string stub = ::testing::TempDir() + "rc_stub";
  ASSERT_EQ(std::system(("mkdir -p '" + stub + "' && : > '" + stub + "/winres.h'").c_str()), 0);
  const std::string resources = std::string(REELWICK_SOURCE_DIR) + "/plugin/resources";
  const std::string command = "cpp -P -I '" + stub + "' -I '" + resources + "' '" + resources + "/Reelwick.rc'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << text;

  std::map<std::pair<std::string, int>, std::string> script;
  const std::regex line(R"(^(\d+)\s+(IMPT|TYPE|TEXT)\s*\{(.*)\}\s*$)");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    std::smatch match;
    if (std::regex_match(one, match, line)) script[{match[2], std::stoi(match[1])}] = RawData(match[3]);
  }
  ASSERT_TRUE(text.find("LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US") != std::string::npos);

  std::size_t count = 0;
  const Tessel::ResourceEntry* entries = ModuleResources(&count);
  ASSERT_EQ(script.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = script.find({quillon::utility::UTF16to8(entries[i].type), entries[i].id});
    ASSERT_NE(found, script.end()) << entries[i].id;
    EXPECT_EQ(found->second, std::string(static_cast<const char*>(entries[i].data), entries[i].size)) << entries[i].id;
  }
}

}  // namespace
}  // namespace reelwick
