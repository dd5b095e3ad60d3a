// The one table of box layouts, and the `atoms` tree walked through it:
// the catalog's answers for the types the reader, the save and the
// inspector decide on, and the tree of every fixture as it was printed
// before they shared it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "media/inspect/Inspect.h"
#include "media/movie/BoxCatalog.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::uint32_t Type(const char (&text)[5]) { return FourCC(text); }

TEST(BoxCatalog, AnswersForTheTypesTheEngineDecidesOn) {
  struct Case {
    std::uint32_t type;
    BoxLayout layout;
    std::uint8_t roles;
  };
  const std::uint8_t modelled = kReadMovieChild | kWrittenMovieChild;
  const Case cases[] = {
      {Type("moov"), BoxLayout::kContainer, kNoRole},
      {Type("trak"), BoxLayout::kContainer, modelled},
      {Type("udta"), BoxLayout::kContainer, modelled},
      {Type("mvex"), BoxLayout::kContainer, modelled},
      {Type("mvhd"), BoxLayout::kData, modelled},
      // Read for its items, kept as it was by a save.
      {Type("meta"), BoxLayout::kMeta, kReadMovieChild},
      {Type("mdia"), BoxLayout::kContainer, kNoRole},
      {Type("minf"), BoxLayout::kContainer, kNoRole},
      {Type("dinf"), BoxLayout::kContainer, kNoRole},
      {Type("stbl"), BoxLayout::kContainer, kNoRole},
      {Type("edts"), BoxLayout::kContainer, kNoRole},
      {Type("tref"), BoxLayout::kContainer, kNoRole},
      {Type("ilst"), BoxLayout::kContainer, kNoRole},
      {Type("moof"), BoxLayout::kContainer, kNoRole},
      {Type("traf"), BoxLayout::kContainer, kNoRole},
      {Type("clip"), BoxLayout::kContainer, kNoRole},
      {Type("matt"), BoxLayout::kContainer, kNoRole},
      {Type("wave"), BoxLayout::kContainer, kNoRole},
      {Type("gmhd"), BoxLayout::kContainer, kMediaHeaderBox},
      {Type("vmhd"), BoxLayout::kData, kMediaHeaderBox},
      {Type("smhd"), BoxLayout::kData, kMediaHeaderBox},
      {Type("nmhd"), BoxLayout::kData, kMediaHeaderBox},
      {Type("hmhd"), BoxLayout::kData, kMediaHeaderBox},
      {Type("sthd"), BoxLayout::kData, kMediaHeaderBox},
      {Type("stsd"), BoxLayout::kEntryList, kSampleTableBox | kDescriptionList},
      {Type("dref"), BoxLayout::kEntryList, kNoRole},
      {Type("stts"), BoxLayout::kData, kSampleTableBox},
      {Type("ctts"), BoxLayout::kData, kSampleTableBox},
      {Type("stss"), BoxLayout::kData, kSampleTableBox},
      {Type("stsc"), BoxLayout::kData, kSampleTableBox},
      {Type("stsz"), BoxLayout::kData, kSampleTableBox},
      {Type("stz2"), BoxLayout::kData, kSampleTableBox},
      {Type("stco"), BoxLayout::kData, kSampleTableBox},
      {Type("co64"), BoxLayout::kData, kSampleTableBox},
      {Type("free"), BoxLayout::kPadding, kNoRole},
      {Type("skip"), BoxLayout::kPadding, kNoRole},
      {Type("wide"), BoxLayout::kPadding, kNoRole},
      // Tables of the sample table the model does not hold stay a save's
      // to keep; boxes of unknown kinds are data.
      {Type("sdtp"), BoxLayout::kData, kNoRole},
      {Type("sgpd"), BoxLayout::kData, kNoRole},
      {Type("mdat"), BoxLayout::kData, kNoRole},
      {Type("ftyp"), BoxLayout::kData, kNoRole},
      {Type("hdlr"), BoxLayout::kData, kNoRole},
      {Type("cmov"), BoxLayout::kData, kNoRole},
      {0, BoxLayout::kData, kNoRole},
  };
  for (const Case& c : cases) {
    const BoxKind kind = KindOf(c.type);
    SCOPED_TRACE(std::string(1, static_cast<char>(c.type >> 24)) + static_cast<char>(c.type >> 16) +
                 static_cast<char>(c.type >> 8) + static_cast<char>(c.type));
    EXPECT_EQ(kind.type, c.type);
    EXPECT_EQ(kind.layout, c.layout);
    EXPECT_EQ(kind.roles, c.roles);
    EXPECT_EQ(IsPaddingBox(c.type), c.layout == BoxLayout::kPadding);
  }
  // A type listed twice would answer with its first entry only.
  std::set<std::uint32_t> seen;
  for (const BoxKind& kind : BoxCatalog()) EXPECT_TRUE(seen.insert(kind.type).second) << kind.type;
}

TEST(BoxCatalog, MetaChildrenFollowAFullBoxHeaderOnlyWhereOneIsThere) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> start;
    std::size_t offset;
  };
  const Case cases[] = {
      {"MPEG-4: version 0, no flags", {0, 0, 0, 0, 0, 0, 0, 0x21}, 4},
      {"QuickTime: the first child's size", {0, 0, 0, 0x21, 'h', 'd', 'l', 'r'}, 0},
      {"a size past 16 million", {0x01, 0, 0, 0}, 0},
      {"flags set: not the header", {0, 0, 0, 1}, 0},
      {"fewer than four bytes", {0, 0, 0}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MetaChildrenOffset(c.start), c.offset) << c.name;
  }
}

// A hand-made file with a box of each kind the inspector opens, or must
// not, that no fixture holds.
TEST(BoxCatalog, InspectorOpensWhatTheCatalogSaysHoldsBoxes) {
  const auto entry = [](const char* type) { return Box(type, U32(0x00000001)); };
  const std::vector<std::uint8_t> file = Cat({
      Box("ftyp", Cat({Text("qt  "), U32(0)})),
      Box("moov",
          Cat({Box("trak", Cat({Box("clip", Box("crgn", Zeros(10))), Box("matt", Box("kmat", Zeros(4))),
                                Box("mdia", Box("minf", Cat({Box("gmhd", Box("gmin", Zeros(16))),
                                                             Box("dinf", Box("dref", Cat({U32(0), U32(2),
                                                                                          entry("url "),
                                                                                          entry("alis")})))})))})),
               Box("meta", Cat({U32(0), Box("hdlr", Zeros(25)), Box("ilst", Box("\xA9nam", Zeros(4)))})),
               // Bytes in padding that read as a box are not a box.
               Box("free", Box("trak", Zeros(4))),
               Box("udta", Box("meta", Cat({Box("hdlr", Zeros(25)), Box("ilst", Zeros(0))})))})),
  });
  const std::string path = WriteScratch("catalog-kinds.mov", file);
  std::ostringstream out;
  ASSERT_EQ(PrintAtoms(path, out), 0);
  std::string tree;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) tree += line.substr(0, line.find(" offset")) + "\n";
  EXPECT_EQ(tree,
            "'ftyp'\n"
            "'moov'\n"
            "  'trak'\n"
            "    'clip'\n"
            "      'crgn'\n"
            "    'matt'\n"
            "      'kmat'\n"
            "    'mdia'\n"
            "      'minf'\n"
            "        'gmhd'\n"
            "          'gmin'\n"
            "        'dinf'\n"
            "          'dref'\n"
            "            'url '\n"
            "            'alis'\n"
            "  'meta'\n"
            "    'hdlr'\n"
            "    'ilst'\n"
            "      '\xC2\xA9nam'\n"
            "  'free'\n"
            "  'udta'\n"
            "    'meta'\n"
            "      'hdlr'\n"
            "      'ilst'\n");
}

// Every fixture's tree, as `reelwick atoms` printed it before the reader,
// the save and the inspector shared one table of layouts.
TEST(BoxCatalog, FixtureTreesPrintAsTheyAlwaysHave) {
  std::ifstream in(std::string(REELWICK_SOURCE_DIR) + "/tests/media/fixture-atom-trees.txt");
  ASSERT_TRUE(in) << "the kept trees are missing";
  std::vector<std::pair<std::string, std::string>> trees;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("== ", 0) == 0) {
      trees.emplace_back(line.substr(3), "");
    } else if (!trees.empty()) {
      trees.back().second += line + "\n";
    }
  }
  ASSERT_GE(trees.size(), 40u);
  for (const auto& [name, kept] : trees) {
    SCOPED_TRACE(name);
    std::ostringstream out;
    EXPECT_EQ(PrintAtoms(FixturePath(name), out), 0);
    EXPECT_EQ(out.str(), kept);
  }
}

}  // namespace
}  // namespace media::test
