// The one table of box layouts, and the `atoms` tree walked through it:
// the catalog's answers for the types the reader, the save and the
// inspector decide on, and the tree of every fixture as it was printed
// before they shared it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "media/inspect/Inspect.h"
#include "media/movie/BoxCatalog.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/write/SourceBoxes.h"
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
      // Read with its 'meta', as fields: its keys are no boxes.
      {Type("keys"), BoxLayout::kData, kNoRole},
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

// What a save keeps of a movie box, by the catalog's roles: the boxes the
// writer makes again and padding are left behind, everything else is kept
// whole. Read from the payload in memory and from the file alike.
TEST(BoxCatalog, SaveKeepsTheBoxesTheWriterDoesNotMake) {
  const auto full = [](const char* type) { return Box(type, U32(0)); };
  const std::vector<std::uint8_t> stbl =
      Box("stbl", Cat({Box("stsd", Cat({U32(0), U32(0)})), full("stts"), full("ctts"), full("stss"), full("stsc"),
                       full("stsz"), full("stz2"), full("stco"), full("co64"), full("sgpd"), full("sdtp")}));
  const std::vector<std::uint8_t> vmhd = Box("vmhd", Cat({U32(1), Zeros(8)}));
  const std::vector<std::uint8_t> minf =
      Box("minf", Cat({vmhd, Box("hdlr", Zeros(24)), Box("dinf", Zeros(4)), stbl, full("extr")}));
  const std::vector<std::uint8_t> trak =
      Box("trak", Cat({Box("tkhd", Cat({U32(0), U32(1), U32(2), U32(7)})), Box("edts", Zeros(4)),
                       Box("mdia", Cat({Box("mdhd", Cat({U32(0), U32(3), U32(4)})),
                                        Box("hdlr", Cat({U32(0), Text("mhlr"), Text("vide")})), minf})),
                       Box("load", Zeros(16))}));
  const std::vector<std::uint8_t> meta = Box("meta", Cat({U32(0), Box("hdlr", Zeros(25))}));
  const std::vector<std::uint8_t> iods = Box("iods", Zeros(12));
  const std::vector<std::uint8_t> moovPayload =
      Cat({Box("mvhd", Cat({U32(0), U32(5), U32(6)})), trak, Box("udta", Zeros(8)), Box("mvex", Zeros(8)), meta,
           Box("free", Zeros(4)), Box("skip", Zeros(4)), Box("wide", Zeros(0)), iods});
  const std::string path = WriteScratch("catalog-kept.mov", Cat({Box("ftyp", Text("qt  ")), Box("moov", moovPayload)}));
  std::shared_ptr<DataFile> file;
  ASSERT_EQ(DataFile::Open(path, file), err::kNone);
  SourceBoxes fromFile;
  ASSERT_EQ(ReadSourceBoxes(*file, fromFile), err::kNone);
  for (const SourceBoxes& kept : {ReadSourceBoxes(moovPayload), fromFile}) {
    EXPECT_EQ(kept.moov, (std::vector<SourceBoxes::Raw>{meta, iods}));
    EXPECT_EQ(kept.movieTimes.creation, 5u);
    ASSERT_EQ(kept.tracks.count(7), 1u);
    const SourceBoxes::TrackBoxes& track = kept.tracks.at(7);
    EXPECT_EQ(track.trak, (std::vector<SourceBoxes::Raw>{Box("load", Zeros(16))}));
    EXPECT_EQ(track.mediaHeader, vmhd);
    EXPECT_EQ(track.minf, (std::vector<SourceBoxes::Raw>{full("extr")}));
    EXPECT_EQ(track.stbl, (std::vector<SourceBoxes::Raw>{full("sgpd"), full("sdtp")}));
  }
}

// The item list of a movie's own 'meta' (not only the one in 'udta') is
// read into its user data.
TEST(BoxCatalog, ReaderTakesTheItemsOfTheMoviesMeta) {
  MovieSpec spec;
  spec.movieFirst = false;
  std::vector<std::uint8_t> bytes = MakeMovie(spec);
  const std::vector<std::uint8_t> item =
      Box("\xA9nam", Box("data", Cat({U32(1), U32(0), Text("Harbour")})));
  const std::vector<std::uint8_t> meta =
      Box("meta", Cat({U32(0), Box("hdlr", Cat({U32(0), U32(0), Text("mdir"), Zeros(13)})), Box("ilst", item)}));
  // The movie box is last: grow it by the new child.
  std::size_t at = 0;
  while (at + 8 <= bytes.size() && GetU32(bytes.data() + at + 4) != FourCC("moov")) at += GetU32(bytes.data() + at);
  ASSERT_LT(at + 8, bytes.size());
  PutU32(bytes.data() + at, static_cast<std::uint32_t>(GetU32(bytes.data() + at) + meta.size()));
  bytes.insert(bytes.end(), meta.begin(), meta.end());
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(WriteScratch("catalog-meta.mov", bytes), 0, movie), err::kNone);
  const auto* name = movie->userData.Find(FourCC("\xA9nam"), 1);
  ASSERT_NE(name, nullptr);
  // Text items hold a length and a language before the text.
  EXPECT_EQ(std::vector<std::uint8_t>(name->data.begin() + 4, name->data.end()), Text("Harbour"));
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
