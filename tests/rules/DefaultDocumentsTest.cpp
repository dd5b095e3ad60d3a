// The built-in rule files, byte for byte: built here independently from the
// row tables they were written from, and compared whole.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"
#include "tests/rules/RuleTestSupport.h"

namespace {

using reelwick::QTDepthRules;
using reelwick::QTGammaRules;

// Builds one row exactly as the file spells it: a leading tab, single quotes, a fixed versionlow,
// a space before the closing slash and one line feed. The last attribute is passed in whole,
// because the depth rows end in status='...' and the gamma rows in gammatag='...'.
std::string Row(const std::string& codec, const std::string& vendor, const std::string& platform,
                const std::string& direction, const std::string& high, const std::string& last) {
  return "\t<QTCodec codec='" + codec + "' vendor='" + vendor + "' platform='" + platform +
         "' direction='" + direction + "' versionlow='0x00000' versionhigh='" + high + "' " + last +
         " />\n";
}

// Platform and direction pairs: m = mactel, w = windows; d = decode, e = encode.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& list) {
  // Order is kept, since it becomes the order of the rows. "md me" gives mactel/decode, then
  // mactel/encode.
  std::vector<std::pair<std::string, std::string>> pairs;
  // A pair is two letters and a space, hence the step of 3. The test on i + 1 keeps the second
  // letter in range and lets the last pair go without a trailing space: "md me" has 5 characters,
  // so i takes 0 and 3 and stops at 6. An empty list gives no pairs.
  for (std::size_t i = 0; i + 1 < list.size(); i += 3) {
    // Any first letter but 'm' reads as windows and any second letter but 'd' as encode, so a
    // typing slip in a table shows up only when the documents are compared.
    pairs.emplace_back(list[i] == 'm' ? "mactel" : "windows", list[i + 1] == 'd' ? "decode" : "encode");
  }
  return pairs;
}

// Joins the fixed header, the rows spread out from the group table, and the closing tag. The
// header keeps its odd spellings, double spaces and mixed quotes, because the comparison is byte
// for byte and tidying the wording here would break it.
std::string ExpectedDepthDocument() {
  std::string text =
      "<?xml version='1.0' encoding=\"UTF-8\"?>\n"
      "<!-- Rules for allowing deep color codecs in Stratavue applications and to specify byte order -->\n"
      "<!-- every codec with a cpix that specifies k64ARGBCodecType will automatically be supported "
      "with a qt specified byte order of big endian -->\n"
      "<!-- if this is not correct you can modify with this file, we are very exact with reading this "
      "file, will ignore file if not formated correctly -->\n"
      "<!-- you can have multiple entries per codec fourcc and vendor to speicify that an older codec "
      "was native and now big for example -->\n"
      "<!-- xml entry of QTCodec  has following attributes -->\n"
      "<!-- codec='4cc '  four cc of codec -->\n"
      "<!-- vendor='4cc '  four cc of vendor -->\n"
      "<!-- platform='mactel' or platform='windows' ppc is always big endian -->\n"
      "<!-- direction='encode' or direction='decode' -->\n"
      "<!-- versionlow='0x0' the lowest version of this codec that has this status -->\n"
      "<!-- versionhigh='0x0' or versionhigh='*' the highest version of this codec that has this "
      "status, * means all versions above low -->\n"
      "<!-- status='native' status='big' or status='notallowed' -->\n"
      "<StratavueQTDepthRules version='8'>\n";
  // One group stands for a run of neighbouring rows that differ only in platform and direction;
  // its pairs are written out in the order given.
  struct Group {
    const char* codec;
    const char* vendor;
    const char* pairs;
    const char* high;
    const char* status;
  };
  // The order of the groups is the order of the rows in the document, so groups that look alike
  // cannot be merged. 2Vuy and 2vuy alternate, first for mactel and then for windows; one group
  // with "md me wd we" would move rows. The two KeyG groups differ in their highest version as
  // well as in direction. Codec case matters too: R10k and r10k are separate rows.
  const Group groups[] = {
      {"v210", "BMAG", "md me wd we", "0x20002", "native"},
      {"2Vuy", "BMAG", "md me", "0x20002", "notallowed"},
      {"2vuy", "BMAG", "md me", "0x20002", "notallowed"},
      {"2Vuy", "BMAG", "wd we", "0x20002", "notallowed"},
      {"2vuy", "BMAG", "wd we", "0x20002", "notallowed"},
      {"v210", "KeyG", "me", "0x10107", "native"},
      {"v210", "KeyG", "md", "0x30107", "native"},
      {"DV10", "DVOO", "md me wd we", "0x50200", "notallowed"},
      {"Mczm", "Thry", "wd we", "0x20001", "native"},
      {"r210", "BMAG", "wd we", "0x20002", "native"},
      {"NO16", "Thry", "wd we", "0x20001", "native"},
      {"2Vuy", "Ajav", "we", "*", "notallowed"},
      {"2vuy", "Ajav", "we", "*", "notallowed"},
      {"v210", "Ajav", "we", "*", "native"},
      {"2Vuy", "Ajav", "wd", "*", "notallowed"},
      {"2vuy", "Ajav", "wd", "*", "notallowed"},
      {"v210", "Ajav", "wd", "*", "native"},
      {"R10g", "Ajav", "we", "*", "native"},
      {"R10k", "Ajav", "we", "*", "native"},
      {"r10k", "Ajav", "we", "*", "native"},
      {"R10g", "Ajav", "wd", "*", "native"},
      {"R10k", "Ajav", "wd", "*", "native"},
      {"r10k", "Ajav", "wd", "*", "native"},
      {"2Vuy", "Ajav", "me", "*", "notallowed"},
      {"2vuy", "Ajav", "me", "*", "notallowed"},
      {"v210", "Ajav", "me", "*", "native"},
      {"2Vuy", "Ajav", "md", "*", "notallowed"},
      {"2vuy", "Ajav", "md", "*", "notallowed"},
      {"v210", "Ajav", "md", "*", "native"},
  };
  // Counted apart from the text, so that a lost or doubled table entry is reported as a number and
  // not just as a long text difference.
  int rows = 0;
  for (const auto& g : groups) {
    for (const auto& [platform, direction] : Pairs(g.pairs)) {
      text += Row(g.codec, g.vendor, platform, direction, g.high,
                  std::string("status='") + g.status + "'");
      ++rows;
    }
  }
  // Four BMAG v210 rows, eight for 2Vuy and 2vuy, two KeyG, four DV10, six for Mczm, r210 and
  // NO16, and eighteen Ajav make 42. A mismatch does not stop the function, so the text is still
  // returned and compared.
  EXPECT_EQ(rows, 42);
  return text + "</StratavueQTDepthRules>\n";
}

// Same build as the depth document, but with its own header and with gammatag in place of status.
// The ten codecs of the loop get four rows apiece and two more rows follow, 42 in all.
std::string ExpectedGammaDocument() {
  std::string text =
      "<?xml version='1.0' encoding=\"UTF-8\"?>\n"
      "<!-- Rules to determine if a Stratavue application tags gamma to QT movies or uses tagged "
      "gamma from QT movies -->\n"
      "<!-- you can have multiple entries per codec fourcc and vendor to speicify that an older codec "
      "was native and now big for example -->\n"
      "<!-- xml entry of QTCodec  has following attributes -->\n"
      "<!-- codec='4cc '  four cc of codec -->\n"
      "<!-- vendor='4cc '  four cc of vendor -->\n"
      "<!-- platform='mactel' or platform='windows' or platform='ppc'-->\n"
      "<!-- direction='encode' or direction='decode' -->\n"
      "<!-- versionlow='0x0' the lowest version of this codec that has this status -->\n"
      "<!-- versionhigh='0x0' or versionhigh='*' the highest version of this codec that has this "
      "status, * means all versions above low -->\n"
      "<!-- status='true' means to tag output or read gamma status='false' means don't (default) -->\n"
      "<StratavueQTGammaRules version='7'>\n";
  // The space in "dvc " is part of the code, which needs four characters; without it the row would
  // differ by a byte.
  for (const char* codec : {"dvc ", "dvcp", "dvpp", "dvh5", "dvh6", "dvhp", "dvhq", "v210", "UYVY", "2vuy"}) {
    for (const auto& [platform, direction] : Pairs("md me wd we")) {
      text += Row(codec, "****", platform, direction, "*", "gammatag='true'");
    }
  }
  // These two codecs have a row for encoding on mactel alone, so they stay outside the loop over
  // the four pairs.
  text += Row("apch", "****", "mactel", "encode", "*", "gammatag='true'");
  text += Row("apcn", "****", "mactel", "encode", "*", "gammatag='true'");
  return text + "</StratavueQTGammaRules>\n";
}

// Counts line feeds, so a last line without one would not be counted.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(DefaultDocumentsTest, DeepColourDocumentByteForByte) {
  const std::string& document = QTDepthRules::DefaultDocument();
  // Size and line count come before the full comparison because they give a short first clue when
  // the long texts differ. The 57 lines are 14 of header, 42 rows and the closing tag.
  EXPECT_EQ(document.size(), 6868u);
  EXPECT_EQ(Lines(document), 57u);
  EXPECT_EQ(document, ExpectedDepthDocument());
  EXPECT_EQ(document.back(), '\n');
  // The comparison above already rules out carriage returns and a leading UTF-8 byte order mark;
  // checking them by themselves names the cause if an editor or a checkout has changed the line
  // ends or the encoding.
  EXPECT_EQ(document.find('\r'), std::string::npos);
  EXPECT_NE(document.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(DefaultDocumentsTest, GammaDocumentByteForByte) {
  const std::string& document = QTGammaRules::DefaultDocument();
  EXPECT_EQ(document.size(), 6390u);
  // 12 header lines, 42 rows and the closing tag make 55.
  EXPECT_EQ(Lines(document), 55u);
  EXPECT_EQ(document, ExpectedGammaDocument());
  EXPECT_EQ(document.find('\r'), std::string::npos);
}

// Hashes the bytes with libavutil and returns 64 lower-case hexadecimal digits, the form in which
// the expected checksums are written.
std::string Sha256(const std::string& bytes) {
  // The context comes from libavutil's allocator, so it has to go back through av_free; the
  // default deleter of unique_ptr would call delete on it.
  struct Free {
    void operator()(AVSHA* sha) const { av_free(sha); }
  };
  std::unique_ptr<AVSHA, Free> sha(av_sha_alloc());
  EXPECT_NE(sha, nullptr);
  // The 256 selects the digest length in bits, which is why the buffer below holds 32 bytes.
  av_sha_init(sha.get(), 256);
  av_sha_update(sha.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::uint8_t digest[32];
  av_sha_final(sha.get(), digest);
  static const char* const kHex = "0123456789abcdef";
  std::string text;
  // The high half of a byte comes first, so 0x6a becomes "6a". The bytes are unsigned, which keeps
  // both indexes within 0 to 15.
  for (const std::uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// A suite of its own, because these checks need the fixture's folders, and GoogleTest does not let
// TEST and TEST_F share a suite name.
class WrittenDocumentsTest : public rulestest::RulesFixture {};

// The files on disk, checked by their SHA-256 against the checksums of the
// documents as they were first written down.
TEST_F(WrittenDocumentsTest, FilesOnDiskCarryTheDocumentsChecksums) {
  { const QTDepthRules depth; }
  { const QTGammaRules gamma; }
  // Both rule objects have been destroyed by now, so this reads what they left on disk and not
  // something still held in memory.
  const std::string depth = rulestest::ReadAll(DepthFile());
  const std::string gamma = rulestest::ReadAll(GammaFile());
  EXPECT_EQ(depth.size(), 6868u);
  EXPECT_EQ(gamma.size(), 6390u);
  // These checksums do not depend on the row tables above, so a mistake made both in the tables
  // and in the built-in text would still be caught here.
  EXPECT_EQ(Sha256(depth), "6a7e9266363f1715fc1d0a2302e891e2c59dda43c7fbc29bf46b165e520532e3");
  EXPECT_EQ(Sha256(gamma), "6f6a910161231368dfb1bd0f335cd48ac4128d7622eedc545a7b0c93a6bb5dd7");
}

}  // namespace
