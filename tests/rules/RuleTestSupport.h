/*
 * Gives each rule test a world of its own: a temporary folder tree, the preference folder pointed
 * into it, and a registry without codecs. After SetUp a test installs components, may write a rule
 * file, and only then constructs a rule set, which finds both through state shared by the whole
 * process. TearDown resets that state, so tests in one process must not overlap. The free
 * functions turn short texts into the codes, rows and documents that the sets read.
 */
#pragma once
// Shared by the rule tests: a private preference folder per test, chosen
// codec components, rule files and keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/components/ComponentRegistry.h"
#include "platform/quillon/Dir.h"
#include "plugin/rules/CodecRule.h"

namespace rulestest {

// Packs the first four bytes with the first one highest: "v210" becomes 0x76323130. The text needs
// four readable bytes, counting the final zero, so "dvc" gives 0x64766300. Going through unsigned
// char keeps bytes above 0x7F from being sign-extended into the others.
inline std::int32_t Code(const char* text) {
  return static_cast<std::int32_t>((std::uint32_t{static_cast<unsigned char>(text[0])} << 24) |
                                   (std::uint32_t{static_cast<unsigned char>(text[1])} << 16) |
                                   (std::uint32_t{static_cast<unsigned char>(text[2])} << 8) |
                                   std::uint32_t{static_cast<unsigned char>(text[3])});
}

// A missing file reads as an empty string, so a test that must tell the two apart also asks
// whether the file exists.
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder has to exist already. The stream closes on return, so a rule set constructed next
// sees the whole text.
inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder for each test: the preference folder is <root>/Host/Prefs,
// so the rule files live in <root>/Common. The codec registry starts empty
// of codecs; each test installs what it needs.
class RulesFixture : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "reelwick-rules-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so root can be taken from pattern only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "Host" / "Prefs");
    quillon::filesupport::Dir::SetPrefDir((root / "Host" / "Prefs").u16string());
    media::testing::RemoveCodecComponents();
  }

  void TearDown() override {
    quillon::filesupport::Dir::SetPrefDir(u"");
    media::testing::ResetComponents();
    std::error_code ignored;
    // Gives the owner full rights on the folder again, which remove_all needs to empty it. Errors
    // go into ignored, so cleaning up cannot throw.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path Common() const { return root / "Common"; }
  std::filesystem::path DepthFile() const { return Common() / "StratavueQTDepthRulesMk4.xml"; }
  std::filesystem::path GammaFile() const { return Common() / "StratavueQTGammaRulesMk4.xml"; }

  // SetUp does not create Common, so it is made here; a test that writes no file leaves that to
  // the rule set.
  void WriteDepthFile(const std::string& text) {
    std::filesystem::create_directories(Common());
    WriteAll(DepthFile(), text);
  }
  void WriteGammaFile(const std::string& text) {
    std::filesystem::create_directories(Common());
    WriteAll(GammaFile(), text);
  }

  // Static, so that helpers outside a fixture can call it. To set opens or missing, a caller has
  // to pass a cpix as well.
  static media::ComponentId Install(std::uint32_t type, const char* codec, const char* vendor,
                                    std::int32_t version, std::vector<std::uint32_t> cpix = {},
                                    bool opens = true, bool missing = false) {
    media::testing::CodecComponent c;
    c.type = type;
    c.codec = static_cast<std::uint32_t>(Code(codec));
    c.vendor = static_cast<std::uint32_t>(Code(vendor));
    c.version = version;
    c.cpix = std::move(cpix);
    c.opens = opens;
    c.missing = missing;
    return media::testing::InstallCodecComponent(c);
  }

  // Platform 0 is Windows; direction 0 is decode and 1 encode. By default the key leaves the
  // vendor open with '****' and the version open with -1.
  static reelwick::CodecRule Key(const char* codec, const char* vendor = "****",
                                 std::int32_t platform = 0, std::int32_t direction = 0,
                                 std::int32_t low = -1, std::int32_t high = -1) {
    return {Code(codec), Code(vendor), platform, direction, low, high, 1};
  }

  std::filesystem::path root;
};

inline constexpr std::uint32_t kImdc = media::kDecompressorType;
inline constexpr std::uint32_t kImco = media::kCompressorType;
inline const std::uint32_t kB64a = media::FourCC("b64a");
inline const std::uint32_t kBgra = media::FourCC("BGRA");

// A deep colour file with the current version around the given rows.
inline std::string DepthDocument(const std::string& rows, const std::string& version = "8") {
  return "<?xml version='1.0' encoding=\"UTF-8\"?>\n<StratavueQTDepthRules version='" + version +
         "'>\n" + rows + "</StratavueQTDepthRules>\n";
}
// The counterpart for gamma rules, with its own root name and its own current version.
inline std::string GammaDocument(const std::string& rows, const std::string& version = "7") {
  return "<?xml version='1.0' encoding=\"UTF-8\"?>\n<StratavueQTGammaRules version='" + version +
         "'>\n" + rows + "</StratavueQTGammaRules>\n";
}

}  // namespace rulestest
