// Building the deep colour and gamma rule sets from chosen codec components
// and rule files, and the answers they give.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <memory>

#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"
#include "tests/rules/RuleTestSupport.h"

namespace {

using namespace reelwick;
using namespace rulestest;

// Neither suite adds anything to RulesFixture; the two names let gtest group the cases while both
// share its SetUp and TearDown.
class DepthRulesTest : public RulesFixture {};
class GammaRulesTest : public RulesFixture {};

// A chosen codec component.
struct Comp {
  // kImdc for a decompressor or kImco for a compressor. The rules made from them carry direction 0
  // and 1 respectively.
  std::uint32_t type;
  // Four bytes are taken from this and from vendor, so shorter names are padded in the literal, as
  // in "raw " or "dvc\0".
  const char* codec;
  const char* vendor;
  std::int32_t version;
  bool deep;  // 'cpix' lists 'b64a'
};

// Installs in list order, which matters where only the first rule of a codec answers or changes.
// It adds to what the registry already holds, so a loop over cases has to remove the previous
// components first.
void InstallAll(const std::vector<Comp>& components) {
  for (const auto& c : components) {
    // kBgra is listed either way, so a component that is not deep still has a 'cpix' with an
    // entry, only not the one that makes it deep.
    RulesFixture::Install(c.type, c.codec, c.vendor, c.version,
                          c.deep ? std::vector<std::uint32_t>{kBgra, kB64a}
                                 : std::vector<std::uint32_t>{kBgra});
  }
}

// The attributes go in as they are, so a case can leave one out, misspell a value or add an
// unknown one.
std::string DepthRow(const std::string& attributes) { return "\t<QTCodec " + attributes + " />\n"; }

// Ends in a space because the version attributes are appended directly after it.
const char* const kWindowsDecode = "platform='windows' direction='decode' ";

// Walks the installed version across the upper edge of the default's row: 0x20002 is the last
// version it covers, and 0x20003 the first that keeps the answer a deep codec has without a row.
TEST_F(DepthRulesTest, NoFileWritesTheDefaultAndAppliesItsRows) {
  // The default says BMAG's v210 up to 0x20002 is native; later ones stay big.
  struct Case {
    std::int32_t version;
    // The answers of a depth set: 0 is not allowed, 1 is big endian and 2 is native.
    std::int32_t expected;
  };
  for (const Case c : {Case{0x20002, 2}, Case{0x20003, 1}, Case{0x00000, 2}, Case{0x10000, 2}}) {
    SCOPED_TRACE(c.version);
    media::testing::RemoveCodecComponents();
    // The fixture cleans up once per test, not once per pass. Without this, the second pass would
    // find the file written by the first and never exercise the writing.
    std::filesystem::remove_all(Common());
    Install(kImdc, "v210", "BMAG", c.version, {kB64a});
    const QTDepthRules rules;
    EXPECT_EQ(ReadAll(DepthFile()), QTDepthRules::DefaultDocument());
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), c.expected);
    // A key without a vendor answers from the first rule of the codec.
    EXPECT_EQ(rules.Evaluate(Key("v210")), c.expected);
    ASSERT_EQ(rules.Rules().size(), 1u);
    const CodecRule& rule = rules.Rules()[0];
    // A matching row puts its own range into the rule: a component of version 0x10000 ends up with
    // 0 to 0x20002. Without a match the rule keeps the single version it was built with, so
    // 0x20003 stays 0x20003 to 0x20003.
    EXPECT_EQ(rule.versionLow, c.expected == 2 ? 0 : c.version);
    EXPECT_EQ(rule.versionHigh, c.expected == 2 ? 0x20002 : c.version);
  }
}

// Each case builds one set from its components and a file holding only its rows, then asks one
// key. A deep component starts at 1, so 0 and 2 show that a row has matched, and 1 mostly that
// none has.
TEST_F(DepthRulesTest, RowsAndMatchesTable) {
  struct Case {
    const char* what;
    std::vector<Comp> components;
    std::string rows;
    // Most keys come from Key. The one written out in numbers asks for 0x64766300, which is 'dvc'
    // with a zero as its last byte, where 'dvc ' would be 0x64766320; its 0x2A2A2A2A is the vendor
    // '****'.
    CodecRule key;
    std::int32_t expected;
  };
  const CodecRule v210Bmag = RulesFixture::Key("v210", "BMAG");
  // Holds no versions and no status. Each case appends its own, so this also starts the rows that
  // say big or notallowed.
  const std::string nativeBmag = std::string("codec='v210' vendor='BMAG' ") + kWindowsDecode;
  // A row matches when its range contains the rule's current range, and the rule then takes over
  // the row's range. With '0x0' to '*' first, a rule for 0x20002 grows to 0 through 0x00FFFFFF, so
  // a later row for 0x20002 alone no longer contains it and changes nothing. With 0x30000 as the
  // first upper end, a later '*' still contains the rule and overrides it. A number is read up to
  // the first character that does not belong to it, so '0x20002zz' counts as 0x20002.
  const Case cases[] = {
      {"deep codec, no row: big endian", {{kImdc, "v210", "BMAG", 0x20002, true}}, "", v210Bmag, 1},
      {"no b64a in cpix: never deep", {{kImdc, "v210", "BMAG", 0x20002, false}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='native'"), v210Bmag, 0},
      {"'raw ' is never added", {{kImdc, "raw ", "appl", 0x10000, true}}, "", RulesFixture::Key("raw "), 0},
      {"native row", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x20002' status='native'"), v210Bmag, 2},
      {"notallowed row", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x20002' status='notallowed'"), v210Bmag, 0},
      {"big row", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x20002' status='big'"), v210Bmag, 1},
      {"mactel row never matches", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow("codec='v210' vendor='BMAG' platform='mactel' direction='decode' versionlow='0x0' "
                "versionhigh='*' status='native'"),
       v210Bmag, 1},
      {"ppc row is not read", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow("codec='v210' vendor='BMAG' platform='ppc' direction='decode' versionlow='0x0' "
                "versionhigh='*' status='native'"),
       v210Bmag, 1},
      {"versionhigh '*' covers 0x00FFFFFF", {{kImdc, "v210", "BMAG", 0x00FFFFFF, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='native'"), v210Bmag, 2},
      {"versionhigh '*' stops below 0x01000000", {{kImdc, "v210", "BMAG", 0x01000000, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='native'"), v210Bmag, 1},
      {"versionlow '*' is invalid", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='*' versionhigh='*' status='native'"), v210Bmag, 1},
      {"status 'Native' is invalid", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='Native'"), v210Bmag, 1},
      {"no status", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*'"), v210Bmag, 1},
      {"trailing junk after the number", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x20002zz' status='native'"), v210Bmag, 2},
      {"trailing junk does not reach 0x20003", {{kImdc, "v210", "BMAG", 0x20003, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x20002zz' status='native'"), v210Bmag, 1},
      {"three-character codec is not 'dvc '", {{kImdc, "dvc ", "appl", 0x10000, true}},
       DepthRow(std::string("codec='dvc' vendor='appl' ") + kWindowsDecode +
                "versionlow='0x0' versionhigh='*' status='native'"),
       RulesFixture::Key("dvc "), 1},
      {"three-character codec matches 'dvc' and a zero", {{kImdc, "dvc\0", "appl", 0x10000, true}},
       DepthRow(std::string("codec='dvc' vendor='appl' ") + kWindowsDecode +
                "versionlow='0x0' versionhigh='*' status='native'"),
       {0x64766300, 0x2A2A2A2A, 0, 0, -1, -1, 0}, 2},
      {"encode row leaves the decompressor",
       {{kImdc, "v210", "BMAG", 0x20002, true}, {kImco, "v210", "BMAG", 0x20002, true}},
       DepthRow("codec='v210' vendor='BMAG' platform='windows' direction='encode' versionlow='0x0' "
                "versionhigh='*' status='native'"),
       v210Bmag, 1},
      {"encode row reaches the compressor",
       {{kImdc, "v210", "BMAG", 0x20002, true}, {kImco, "v210", "BMAG", 0x20002, true}},
       DepthRow("codec='v210' vendor='BMAG' platform='windows' direction='encode' versionlow='0x0' "
                "versionhigh='*' status='native'"),
       RulesFixture::Key("v210", "BMAG", 0, 1), 2},
      {"vendor '****' changes the first rule only: first",
       {{kImdc, "v210", "BMAG", 0x20002, true}, {kImdc, "v210", "AJAv", 0x20002, true}},
       DepthRow(std::string("codec='v210' vendor='****' ") + kWindowsDecode +
                "versionlow='0x0' versionhigh='*' status='native'"),
       v210Bmag, 2},
      {"vendor '****' changes the first rule only: second",
       {{kImdc, "v210", "BMAG", 0x20002, true}, {kImdc, "v210", "AJAv", 0x20002, true}},
       DepthRow(std::string("codec='v210' vendor='****' ") + kWindowsDecode +
                "versionlow='0x0' versionhigh='*' status='native'"),
       RulesFixture::Key("v210", "AJAv"), 1},
      {"later row containing the earlier range overrides",
       {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='0x30000' status='native'") +
           DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='notallowed'"),
       v210Bmag, 0},
      {"later narrower row no longer matches", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='native'") +
           DepthRow(nativeBmag + "versionlow='0x20002' versionhigh='0x20002' status='notallowed'"),
       v210Bmag, 2},
      {"unknown attributes are ignored", {{kImdc, "v210", "BMAG", 0x20002, true}},
       DepthRow(nativeBmag + "versionlow='0x0' versionhigh='*' status='native' note='mine'"), v210Bmag, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    media::testing::RemoveCodecComponents();
    InstallAll(c.components);
    WriteDepthFile(DepthDocument(c.rows));
    // Building happens in the constructor, which reads both the components and the file, so both
    // have to be in place before this line.
    const QTDepthRules rules;
    EXPECT_EQ(rules.Evaluate(c.key), c.expected);
    // File rows never add rules: one per deep component, none for 'raw '.
    std::size_t deep = 0;
    // The conditional binds last, so a component counts only if both tests hold. Two vendors of
    // v210 give 2, as do a decompressor and a compressor of one codec. The sum relies on no case
    // listing the same component twice.
    for (const auto& comp : c.components) deep += comp.deep && std::string(comp.codec) != "raw " ? 1 : 0;
    EXPECT_EQ(rules.Rules().size(), deep);
  }
}

// Seven components are installed and three rules come out. The other four codecs drop out because
// the component cannot be opened, is marked missing, does not list kB64a or has no 'cpix' at all.
TEST_F(DepthRulesTest, CodecsComeFromTheCodecListInOrder) {
  // Decompressors first, then compressors; each 'cpix' read from the first
  // component QuickTime finds for the type, the vendor from each entry.
  Install(kImdc, "v210", "BMAG", 0x10000, {kB64a});
  Install(kImdc, "v210", "AJAv", 0x20000, {kBgra});  // its own cpix is not read
  Install(kImco, "r210", "BMAG", 0x30000, {kB64a, kB64a});  // listed twice, added once
  Install(kImdc, "apch", "appl", 0x40000, {kB64a}, /*opens=*/false);
  Install(kImdc, "apcn", "appl", 0x40000, {kB64a}, true, /*missing=*/true);
  Install(kImdc, "ap4h", "appl", 0x40000, {kBgra});
  // Filled in by hand because Install always supplies a 'cpix', even if an empty one. The fields
  // not set here keep the defaults of the struct.
  media::testing::CodecComponent noCpix;
  noCpix.codec = media::FourCC("R10k");
  noCpix.hasCpix = false;
  media::testing::InstallCodecComponent(noCpix);
  // A current file without rows keeps the default from being written. The default's row for BMAG
  // would otherwise widen the first rule and turn its status to 2.
  WriteDepthFile(DepthDocument(""));
  const QTDepthRules rules;
  // The fields are codec, vendor, platform, direction, low and high version, and status. The AJAv
  // rule carries 0x10000, the version of the BMAG component found first, although its own
  // component has 0x20000; only the vendor is its own.
  const std::vector<CodecRule> expected = {
      {Code("v210"), Code("BMAG"), 0, 0, 0x10000, 0x10000, 1},
      {Code("v210"), Code("AJAv"), 0, 0, 0x10000, 0x10000, 1},
      {Code("r210"), Code("BMAG"), 0, 1, 0x30000, 0x30000, 1},
  };
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(rules.Rules().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& r = rules.Rules()[i];
    EXPECT_EQ(r.codec, expected[i].codec);
    EXPECT_EQ(r.vendor, expected[i].vendor);
    EXPECT_EQ(r.platform, expected[i].platform);
    EXPECT_EQ(r.direction, expected[i].direction);
    EXPECT_EQ(r.versionLow, expected[i].versionLow);
    EXPECT_EQ(r.versionHigh, expected[i].versionHigh);
    EXPECT_EQ(r.status, expected[i].status);
  }
  // Components are opened while the set is built. None may stay open afterwards, whether or not it
  // led to a rule.
  EXPECT_EQ(media::ComponentRegistry::Instance().OpenInstanceCount(), 0u);
}

TEST_F(DepthRulesTest, NoCodecListLeavesTheSetEmpty) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  // The component stays installed, so the empty set below comes from the failing list and not from
  // an empty registry.
  media::testing::SetCodecListFailure(true);
  const QTDepthRules rules;
  EXPECT_TRUE(rules.Rules().empty());
  // A key that no rule matches gets 0, the same answer as a codec that is not allowed.
  EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 0);
  // The file is still written for the user to find.
  EXPECT_EQ(ReadAll(DepthFile()), QTDepthRules::DefaultDocument());
}

// Only the text "8" is current. " 8" and "08" would be equal as numbers, and an empty attribute
// still counts as a version, so all five files are replaced. A root without the attribute is
// treated differently: FilesThatAreKeptButNotApplied shows that it stays.
TEST_F(DepthRulesTest, AnotherVersionIsReplacedByTheDefault) {
  // Versions are compared as exact words.
  for (const char* version : {"7", "9", " 8", "08", ""}) {
    SCOPED_TRACE(version);
    media::testing::RemoveCodecComponents();
    Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
    // The user's file has no row for r210, so the 2 expected for it below can come only from the
    // default.
    Install(kImdc, "r210", "BMAG", 0x20002, {kB64a});
    // The user's row would make v210 not allowed; the whole file goes.
    WriteDepthFile(DepthDocument(DepthRow(std::string("codec='v210' vendor='BMAG' ") + kWindowsDecode +
                                          "versionlow='0x0' versionhigh='*' status='notallowed'"),
                                 version));
    const QTDepthRules rules;
    EXPECT_EQ(ReadAll(DepthFile()), QTDepthRules::DefaultDocument());
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 2);
    EXPECT_EQ(rules.Evaluate(Key("r210", "BMAG")), 2);
    // Rebuilt, not added to: one rule per codec.
    EXPECT_EQ(rules.Rules().size(), 2u);
  }
}

// The row would raise v210 from 1 to 2, so the answer tells whether it was applied. The last case
// is the counterpart to the others: the root is found below another element, and its row does
// count.
TEST_F(DepthRulesTest, FilesThatAreKeptButNotApplied) {
  const std::string row = DepthRow(std::string("codec='v210' vendor='BMAG' ") + kWindowsDecode +
                                   "versionlow='0x0' versionhigh='*' status='native'");
  struct Case {
    const char* what;
    std::string document;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"root without version", "<StratavueQTDepthRules>\n" + row + "</StratavueQTDepthRules>\n", 1},
      {"root of another name", "<StratavueQTGammaRules version='8'>\n" + row + "</StratavueQTGammaRules>\n", 1},
      {"rows outside a root", "<Other>\n" + row + "</Other>\n", 1},
      {"empty file", "", 1},
      {"root found deeper", "<Outer><StratavueQTDepthRules version='8'>\n" + row +
                                "</StratavueQTDepthRules></Outer>\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    media::testing::RemoveCodecComponents();
    Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
    WriteDepthFile(c.document);
    const QTDepthRules rules;
    EXPECT_EQ(ReadAll(DepthFile()), c.document);  // never rewritten
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), c.expected);
  }
}

// Rows take effect as the parser reaches them, not after the whole file has proved well formed.
// The v210 row stands before the broken tag and gives 2; the r210 row after it is never reached
// and leaves 1. A parse error does not lead to the default being written either.
TEST_F(DepthRulesTest, MalformedFileKeepsTheRowsBeforeTheFault) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  Install(kImdc, "r210", "BMAG", 0x20002, {kB64a});
  const std::string document =
      "<StratavueQTDepthRules version='8'>\n" +
      DepthRow(std::string("codec='v210' vendor='BMAG' ") + kWindowsDecode +
               "versionlow='0x0' versionhigh='*' status='native'") +
      "\t<QTCodec codec='x' <<broken\n" +
      DepthRow(std::string("codec='r210' vendor='BMAG' ") + kWindowsDecode +
               "versionlow='0x0' versionhigh='*' status='native'") +
      "</StratavueQTDepthRules>\n";
  WriteDepthFile(document);
  const QTDepthRules rules;
  EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 2);
  EXPECT_EQ(rules.Evaluate(Key("r210", "BMAG")), 1);
  EXPECT_EQ(ReadAll(DepthFile()), document);
}

TEST_F(DepthRulesTest, DefaultCutAnywhereIsReadWithoutHarm) {
  // BMAG's v210 is row 3 of the default; once the cut falls after that row,
  // the row applies, and before it nothing does. The file is never touched.
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  const std::string& document = QTDepthRules::DefaultDocument();
  const std::string row3 =
      "platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='native' />";
  // The first length that includes the closing of the row. The text above has to occur in the
  // default word for word, and first in the BMAG row: find would otherwise return npos, and the
  // sum would wrap round to a small number.
  const std::size_t row3End = document.find(row3) + row3.size();
  // Steps of 61 bytes sample the document without building a set for each length. The first cut,
  // at 0, leaves an empty file; the full text is not among them, because the cut stays below its
  // size.
  for (std::size_t cut = 0; cut < document.size(); cut += 61) {
    SCOPED_TRACE(cut);
    WriteDepthFile(document.substr(0, cut));
    const QTDepthRules rules;
    EXPECT_EQ(ReadAll(DepthFile()), document.substr(0, cut));
    ASSERT_EQ(rules.Rules().size(), 1u);
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), cut >= row3End ? 2 : 1);
  }
}

// The fixture's folder has no rule file at first, so the first set takes the path that writes the
// default and the second the path that reads it. Both have to end in the same rules in the same
// order.
TEST_F(DepthRulesTest, WrittenDefaultReadsBackToTheSameRules) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  Install(kImdc, "v210", "KeyG", 0x30107, {kB64a});
  Install(kImco, "v210", "KeyG", 0x10107, {kB64a});
  Install(kImdc, "DV10", "DVOO", 0x50200, {kB64a});
  Install(kImdc, "2vuy", "Ajav", 0x70000, {kB64a});
  const QTDepthRules first;  // writes the default
  const auto written = std::filesystem::last_write_time(DepthFile());
  const QTDepthRules second;  // reads it
  // An unchanged time shows that the second build left the current file alone instead of writing
  // it again.
  EXPECT_EQ(std::filesystem::last_write_time(DepthFile()), written);
  ASSERT_EQ(first.Rules().size(), second.Rules().size());
  for (std::size_t i = 0; i < first.Rules().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.Rules()[i].codec, second.Rules()[i].codec);
    EXPECT_EQ(first.Rules()[i].vendor, second.Rules()[i].vendor);
    EXPECT_EQ(first.Rules()[i].versionLow, second.Rules()[i].versionLow);
    EXPECT_EQ(first.Rules()[i].versionHigh, second.Rules()[i].versionHigh);
    EXPECT_EQ(first.Rules()[i].status, second.Rules()[i].status);
  }
  // The default's own verdicts on Windows.
  EXPECT_EQ(second.Evaluate(Key("v210", "KeyG")), 1);  // KeyG rows are for Mac on Intel
  // Both components list kB64a and would answer 1 without a row, so the 0 shows that a default row
  // has turned them off on Windows.
  EXPECT_EQ(second.Evaluate(Key("DV10", "DVOO")), 0);
  EXPECT_EQ(second.Evaluate(Key("2vuy", "Ajav")), 0);
}

TEST_F(DepthRulesTest, FileTroubleEndsTheBuildingQuietly) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  // A file where the folder should be: no folder, no file, QuickTime's rules.
  WriteAll(Common(), "not a folder");
  {
    const QTDepthRules rules;
    EXPECT_EQ(rules.Rules().size(), 1u);
    // With the default in force this version would answer 2. The 1 shows that the default's rows
    // are not applied when its file cannot be written.
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 1);
    EXPECT_EQ(ReadAll(Common()), "not a folder");
  }
  // A folder where the file should be: the default cannot be written, the
  // delete fails, and the set keeps QuickTime's rules.
  std::filesystem::remove(Common());
  // Creates Common again as a folder, with a folder in place of the rule file. The entry inside
  // matters: a plain delete would succeed on an empty folder.
  std::filesystem::create_directories(DepthFile() / "inside");
  {
    const QTDepthRules rules;
    EXPECT_EQ(rules.Rules().size(), 1u);
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 1);
    EXPECT_TRUE(std::filesystem::is_directory(DepthFile() / "inside"));
  }
  // The inner braces end the life of both sets before this check, so a set whose file work failed
  // has to leave the count as balanced as any other.
  EXPECT_EQ(QTDepthRules::instanceCount, 0);
}

TEST_F(DepthRulesTest, FailedDefaultWriteLeavesNoFileBehind) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  // A file size limit makes the write fail part way, as a full disk would.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // A write past the limit raises SIGXFSZ, which by default ends the process. Once the signal is
  // ignored, the write returns an error instead, and that is the path under test.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, because a process without privileges
  // could not raise it again.
  rlimit limited = old;
  // Smaller than the default document, so the write starts and then stops part way instead of
  // failing at once.
  limited.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  {
    const QTDepthRules rules;
    EXPECT_EQ(rules.Rules().size(), 1u);
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 1);
  }
  // Limit and signal handling belong to the whole process. Both are put back before the checks,
  // since the second build below has to write the full file and later tests write files too.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  // No empty or partial file stays to be taken for the user's own...
  EXPECT_FALSE(std::filesystem::exists(DepthFile()));
  // Counting every entry also catches a temporary file left under another name, which the check of
  // DepthFile alone would miss.
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Common())) ++left;
  EXPECT_EQ(left, 0u);
  // ...so the next build writes and applies the default.
  const QTDepthRules again;
  EXPECT_EQ(ReadAll(DepthFile()), QTDepthRules::DefaultDocument());
  EXPECT_EQ(again.Evaluate(Key("v210", "BMAG")), 2);
}

// Both documents have the current version and a row whose status is the entity e, which stands for
// the word native. If the entity were replaced, the row would be valid and the answer 2, so 1
// shows that it was not.
TEST_F(DepthRulesTest, HostileDocumentsNeitherExpandNorReachOtherFiles) {
  Install(kImdc, "v210", "BMAG", 0x20002, {kB64a});
  const std::string row = DepthRow(std::string("codec='v210' vendor='BMAG' ") + kWindowsDecode +
                                   "versionlow='0x0' versionhigh='*' status='&e;'");
  std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE StratavueQTDepthRules [\n<!ENTITY a0 \"native\">\n";
  // Each entity holds ten references to the one before it. Fully expanded, a9 would be a thousand
  // million copies of a six-letter word, about 6 GB of text.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  // e is declared separately from the chain, so the row checks plain replacement while the x
  // element refers to a9.
  laughs += "<!ENTITY e \"native\">\n]>\n<StratavueQTDepthRules version='8'>\n" + row +
            "<x v='&a9;'/></StratavueQTDepthRules>\n";
  WriteDepthFile(laughs);
  const auto start = std::chrono::steady_clock::now();
  {
    const QTDepthRules rules;
    EXPECT_EQ(rules.Evaluate(Key("v210", "BMAG")), 1);  // the entity's word never arrives
  }
  // Covers reading, building and the one question. Five seconds leaves ample room for a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(ReadAll(DepthFile()), laughs);

  // The second document declares e as external and points it at this file. An answer of 2 would
  // mean that reading the rules had opened another file and used its content.
  WriteAll(root / "word.txt", "native");
  WriteDepthFile("<?xml version='1.0'?>\n<!DOCTYPE StratavueQTDepthRules [<!ENTITY e SYSTEM \"file://" +
                 (root / "word.txt").string() + "\">]>\n<StratavueQTDepthRules version='8'>\n" + row +
                 "</StratavueQTDepthRules>\n");
  const QTDepthRules external;
  EXPECT_EQ(external.Evaluate(Key("v210", "BMAG")), 1);
}

TEST_F(DepthRulesTest, EngineCodecsWithTheDefaultFile) {
  // SetUp removed the engine's own codecs; this brings them back. The test's folder has no rule
  // file, so the set below also writes and applies the default.
  media::testing::ResetComponents();
  const QTDepthRules rules;
  struct Case {
    const char* codec;
    std::int32_t expected;
  };
  // The engine's codecs are the maker 'appl', which no default row names:
  // the deep ones stay big endian. The codec types whose streams can carry
  // more than 8 bits are deep-capable whatever one file holds (a describe
  // narrows that to the file's pictures); 'raw ' never is.
  for (const Case c : {Case{"v210", 1}, Case{"apch", 1}, Case{"r210", 1}, Case{"R10k", 1},
                       Case{"avc1", 1}, Case{"ai12", 1}, Case{"AVdh", 1}, Case{"v410", 1},
                       Case{"hvc1", 1}, Case{"b64a", 1}, Case{"dvc ", 0}, Case{"2vuy", 0},
                       Case{"xd5c", 0}, Case{"yuv2", 0}, Case{"mjp2", 0}, Case{"raw ", 0}}) {
    SCOPED_TRACE(c.codec);
    EXPECT_EQ(rules.Evaluate(Key(c.codec, "appl")), c.expected);
    EXPECT_EQ(rules.Evaluate(Key(c.codec)), c.expected);
  }
  for (const auto& rule : rules.Rules()) {
    EXPECT_EQ(rule.platform, 0);
    // Equal bounds mean that the rule still has the single version it was built with. A matching
    // row would have put its own range here.
    EXPECT_EQ(rule.versionLow, rule.versionHigh);
  }
}

// Names each attribute that a gamma row uses, with gammatag in the place of the depth row's
// status. A case that needs an attribute missing has to spell out its row by hand.
std::string GammaRow(const std::string& codec, const std::string& vendor, const std::string& platform,
                     const std::string& direction, const std::string& low, const std::string& high,
                     const std::string& tag) {
  return "\t<QTCodec codec='" + codec + "' vendor='" + vendor + "' platform='" + platform +
         "' direction='" + direction + "' versionlow='" + low + "' versionhigh='" + high +
         "' gammatag='" + tag + "' />\n";
}

TEST_F(GammaRulesTest, NoFileWritesTheDefaultAndTagsItsCodecsForAnyVendor) {
  // No 'cpix' is given, since a gamma set makes rules for codecs that are not deep too, while a
  // depth set would leave them out.
  Install(kImdc, "v210", "BMAG", 0x20002);
  Install(kImdc, "v210", "AJAv", 0x50000);
  Install(kImco, "dvc ", "appl", 0x10000);
  Install(kImdc, "apch", "appl", 0x10000);
  Install(kImdc, "avc1", "appl", 0x10000);
  Install(kImdc, "UYVY", "xxxx", 0x01000000);  // above what '*' covers
  const QTGammaRules rules;
  EXPECT_EQ(ReadAll(GammaFile()), QTGammaRules::DefaultDocument());
  struct Case {
    CodecRule key;
    // The answers of a gamma set: 0 tags the codec and 1 does not. Unlike in a depth set, a key
    // that no rule matches gets 1.
    std::int32_t expected;
  };
  const Case cases[] = {
      {Key("v210", "BMAG"), 0},
      {Key("v210", "AJAv"), 0},
      {Key("v210"), 0},
      {Key("dvc ", "appl", 0, 1), 0},
      {Key("dvc ", "appl", 0, 0), 1},  // no decompressor installed
      {Key("apch"), 1},                // the ProRes rows are for Mac on Intel
      {Key("avc1"), 1},
      {Key("UYVY"), 1},
      {Key("2vuy"), 1},  // listed in the file, but nothing is installed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.codec);
    EXPECT_EQ(rules.Evaluate(c.key), c.expected);
  }
}

TEST_F(GammaRulesTest, RowsAndMatchesTable) {
  struct Case {
    const char* what;
    std::vector<Comp> components;
    std::string rows;
    CodecRule key;
    std::int32_t expected;
  };
  // Ranges work as in the depth table. A rule for 0x20002 starts at 1; a true row from 0 to
  // 0x30000 sets it to 0 and widens it, and a false row up to '*' still contains that range and
  // sets it back to 1. In the other order of widths the second row is too narrow and the 0 stays.
  // The vendor '****' differs from the depth rules: here one row reaches the rules of all vendors.
  const Case cases[] = {
      {"no row: do not tag", {{kImdc, "v210", "BMAG", 0x20002, false}}, "", Key("v210"), 1},
      {"true tags", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true"), Key("v210"), 0},
      {"false keeps", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "false"), Key("v210"), 1},
      {"'True' is invalid", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "True"), Key("v210"), 1},
      {"ppc is read but never matches", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "ppc", "decode", "0x0", "*", "true"), Key("v210"), 1},
      {"vendor '****' reaches every vendor: first",
       {{kImdc, "v210", "BMAG", 0x20002, false}, {kImdc, "v210", "AJAv", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true"), Key("v210", "BMAG"), 0},
      {"vendor '****' reaches every vendor: second",
       {{kImdc, "v210", "BMAG", 0x20002, false}, {kImdc, "v210", "AJAv", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true"), Key("v210", "AJAv"), 0},
      {"a named vendor reaches only its own",
       {{kImdc, "v210", "BMAG", 0x20002, false}, {kImdc, "v210", "AJAv", 0x20002, false}},
       GammaRow("v210", "BMAG", "windows", "decode", "0x0", "*", "true"), Key("v210", "AJAv"), 1},
      {"later wider row decides", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "0x30000", "true") +
           GammaRow("v210", "****", "windows", "decode", "0x0", "*", "false"),
       Key("v210"), 1},
      {"later narrower row no longer matches", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true") +
           GammaRow("v210", "****", "windows", "decode", "0x20002", "0x20002", "false"),
       Key("v210"), 0},
      {"'*' does not cover 0x01000000", {{kImdc, "v210", "BMAG", 0x01000000, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true"), Key("v210"), 1},
      {"versionlow '*' is invalid", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "*", "*", "true"), Key("v210"), 1},
      {"three-character codec", {{kImdc, "dvc ", "appl", 0x10000, false}},
       GammaRow("dvc", "****", "windows", "decode", "0x0", "*", "true"), Key("dvc "), 1},
      {"trailing junk after the number", {{kImdc, "v210", "BMAG", 0x20002, false}},
       GammaRow("v210", "****", "windows", "decode", "0x0", "0x20002zz", "true"), Key("v210"), 0},
      {"no gammatag", {{kImdc, "v210", "BMAG", 0x20002, false}},
       "\t<QTCodec codec='v210' vendor='****' platform='windows' direction='decode' versionlow='0x0' "
       "versionhigh='*' status='true' />\n",
       Key("v210"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    media::testing::RemoveCodecComponents();
    InstallAll(c.components);
    WriteGammaFile(GammaDocument(c.rows));
    const QTGammaRules rules;
    EXPECT_EQ(rules.Evaluate(c.key), c.expected);
    // No component in this table is deep, and each still gets one rule. Rows change rules but
    // never add or remove them.
    EXPECT_EQ(rules.Rules().size(), c.components.size());
  }
}

TEST_F(GammaRulesTest, EveryComponentOfBothKindsOnce) {
  // The compressor goes in first, so the expected order cannot simply be the order of
  // installation.
  Install(kImco, "v210", "BMAG", 0x20002);
  Install(kImdc, "v210", "BMAG", 0x20002);
  Install(kImdc, "v210", "BMAG", 0x20002);  // the same codec, maker and version: once
  Install(kImdc, "v210", "BMAG", 0x20003);
  // Neither a component that fails to open nor one marked missing gets a rule, so six
  // installations leave three rules once the repeated one is folded.
  Install(kImdc, "2vuy", "BMAG", 0x20002, {}, /*opens=*/false);
  Install(kImdc, "UYVY", "BMAG", 0x20002, {}, true, /*missing=*/true);
  // Keeps the default away: its v210 rows would change the ranges and the status compared below.
  WriteGammaFile(GammaDocument(""));
  const QTGammaRules rules;
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {0, 0x20002}, {0, 0x20003}, {1, 0x20002}};  // direction, version: decompressors first
  ASSERT_EQ(rules.Rules().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& r = rules.Rules()[i];
    EXPECT_EQ(r.codec, Code("v210"));
    EXPECT_EQ(r.vendor, Code("BMAG"));
    EXPECT_EQ(r.platform, 0);
    EXPECT_EQ(r.direction, expected[i].first);
    EXPECT_EQ(r.versionLow, expected[i].second);
    EXPECT_EQ(r.versionHigh, expected[i].second);
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(media::ComponentRegistry::Instance().OpenInstanceCount(), 0u);
}

TEST_F(GammaRulesTest, AnotherVersionIsReplacedAndNoVersionIsKept) {
  Install(kImdc, "v210", "BMAG", 0x20002);
  const std::string userRow = GammaRow("v210", "****", "windows", "decode", "0x0", "*", "false");
  // "8" is current for the depth file but not here, where it is "7". The user's row says false, so
  // the 0 expected below can come only from the default that replaces the file.
  WriteGammaFile(GammaDocument(userRow, "8"));
  {
    const QTGammaRules rules;
    EXPECT_EQ(ReadAll(GammaFile()), QTGammaRules::DefaultDocument());
    EXPECT_EQ(rules.Evaluate(Key("v210")), 0);
    EXPECT_EQ(rules.Rules().size(), 1u);
  }
  // This row says true, so an answer of 1 shows that it was passed over although the file itself
  // is kept.
  const std::string noVersion = "<StratavueQTGammaRules>\n" +
                                GammaRow("v210", "****", "windows", "decode", "0x0", "*", "true") +
                                "</StratavueQTGammaRules>\n";
  WriteGammaFile(noVersion);
  const QTGammaRules kept;
  EXPECT_EQ(ReadAll(GammaFile()), noVersion);
  EXPECT_EQ(kept.Evaluate(Key("v210")), 1);
}

TEST_F(GammaRulesTest, EngineCodecsWithTheDefaultFile) {
  // The engine's codecs are back after SetUp removed them, and with no file in the folder the
  // default decides. The answer 0 needs both an installed codec and a default row that matches on
  // Windows.
  media::testing::ResetComponents();
  const QTGammaRules rules;
  EXPECT_EQ(rules.Evaluate(Key("dvc ", "appl")), 0);
  EXPECT_EQ(rules.Evaluate(Key("dvcp")), 0);
  EXPECT_EQ(rules.Evaluate(Key("v210")), 0);
  EXPECT_EQ(rules.Evaluate(Key("2vuy")), 0);
  EXPECT_EQ(rules.Evaluate(Key("avc1")), 1);
  EXPECT_EQ(rules.Evaluate(Key("apch")), 1);
  EXPECT_EQ(rules.Evaluate(Key("v210", "appl", 0, 1)), 0);  // libavcodec encodes v210
}

}  // namespace
