// The movie, track and media headers' one read and one write: every field
// in its place in both versions, the version chosen by what must fit, and
// what the reads refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/movie/HeaderBoxes.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

// A matrix with nine different values, so a swapped pair shows.
Matrix Distinct() {
  Matrix m;
  // The nine entries run from 0x10001 * 3 = 0x30003 up to 0x10009 * 3 = 0x3001B. Both 16-bit
  // halves of each are nonzero, so an entry cut to half its width shows as well as a swapped one.
  std::int32_t value = 0x10001;
  for (auto& row : m.m) {
    for (auto& v : row) v = value++ * 3;
  }
  return m;
}

// The times suit the version. Version 1 gets values past 32 bits with something in both halves, so
// losing the high word turns 0x1'0000'0001 into 1 and fails the comparison. Version 0 gets four
// different bytes in each time, so a wrong byte order shows.
HeaderOpening Opening(std::uint8_t version, std::uint32_t flags) {
  HeaderOpening o;
  o.version = version;
  o.flags = flags;
  o.creation = version == 1 ? 0x1'0000'0001ull : 0x0A0B0C0Du;
  o.modification = version == 1 ? 0x2'0000'0002ull : 0x01020304u;
  return o;
}

// Checks the 8-byte box header, a 32-bit size that counts itself followed by the type, and returns
// a copy of what comes after it. The builder must hold exactly one finished box, since the size is
// compared with everything in it: a 100-byte payload needs a size of 108.
std::vector<std::uint8_t> PayloadOf(BoxBuilder& b, std::uint32_t type) {
  std::vector<std::uint8_t>& bytes = b.Data();
  EXPECT_EQ(GetU32(bytes.data()), bytes.size());
  EXPECT_EQ(GetU32(bytes.data() + 4), type);
  return std::vector<std::uint8_t>(bytes.begin() + 8, bytes.end());
}

void ExpectOpening(const HeaderOpening& got, const HeaderOpening& want) {
  EXPECT_EQ(got.version, want.version);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.creation, want.creation);
  EXPECT_EQ(got.modification, want.modification);
}

// Every shorter cut of a payload is refused and leaves the fields as
// they were; a version past 1 is refused whole.
template <typename Fields, typename Read>
void ExpectCutsRefused(std::vector<std::uint8_t> payload, Read read) {
  for (std::size_t size = 0; size < payload.size(); ++size) {
    Fields fields;
    // A marker that none of the payloads here carries as its duration. A read that filled the
    // fields before finding the data too short would replace it.
    fields.duration = 77;
    const std::vector<std::uint8_t> cut(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(read(cut, fields)) << "cut to " << size;
    EXPECT_EQ(fields.duration, 77) << "cut to " << size;
  }
  // Byte 0 is the version. The payload keeps its full length here, so nothing but the version can
  // be the reason for the refusal. It was taken by value, so the caller's bytes stay as they were.
  payload[0] = 2;
  Fields fields;
  EXPECT_FALSE(read(payload, fields));
}

TEST(HeaderBoxes, MovieHeaderRoundTripsInBothVersions) {
  for (std::uint8_t version : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(version));
    MovieHeaderFields f;
    f.opening = Opening(version, 0x000102);
    f.timeScale = 600;
    f.duration = version == 1 ? 0x1'2345'6789ll : 0x7654321;
    f.preferredRate = 0x00018000;
    f.preferredVolume = 0x00C0;
    f.matrix = Distinct();
    // Consecutive numbers for neighbouring fields of the same kind: a read that takes one field
    // for another returns the other's number and fails below.
    f.previewTime = 11;
    f.previewDuration = 12;
    f.posterTime = 13;
    f.selectionTime = 14;
    f.selectionDuration = 15;
    f.currentTime = 16;
    f.nextTrackId = 17;
    BoxBuilder b;
    WriteMovieHeaderBox(b, f);
    const std::vector<std::uint8_t> payload = PayloadOf(b, FourCC("mvhd"));
    // Version 1 widens creation, modification and duration from four bytes to eight, so the
    // payload grows by 3 * 4 = 12 bytes, from 100 to 112.
    ASSERT_EQ(payload.size(), version == 1 ? 112u : 100u);
    MovieHeaderFields got;
    ASSERT_TRUE(ReadMovieHeaderBox(payload, got));
    ExpectOpening(got.opening, f.opening);
    EXPECT_EQ(got.timeScale, f.timeScale);
    EXPECT_EQ(got.duration, f.duration);
    EXPECT_EQ(got.preferredRate, f.preferredRate);
    EXPECT_EQ(got.preferredVolume, f.preferredVolume);
    EXPECT_EQ(got.matrix, f.matrix);
    EXPECT_EQ(got.previewTime, 11u);
    EXPECT_EQ(got.previewDuration, 12u);
    EXPECT_EQ(got.posterTime, 13u);
    EXPECT_EQ(got.selectionTime, 14u);
    EXPECT_EQ(got.selectionDuration, 15u);
    EXPECT_EQ(got.currentTime, 16u);
    EXPECT_EQ(got.nextTrackId, 17u);
    // The next track id is the payload's last word, as every reader expects.
    EXPECT_EQ(GetU32(payload.data() + payload.size() - 4), 17u);
    ExpectCutsRefused<MovieHeaderFields>(payload, [](const auto& p, auto& out) { return ReadMovieHeaderBox(p, out); });
  }
}

TEST(HeaderBoxes, TrackHeaderRoundTripsInBothVersions) {
  for (std::uint8_t version : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(version));
    TrackHeaderFields f;
    f.opening = Opening(version, kTrackEnabled | kTrackInPreview);
    f.id = 9;
    // In version 1 the low word is zero, so a read that kept just the low half would return 0.
    f.duration = version == 1 ? 0x3'0000'0000ll : 0x00FEDCBA;
    f.layer = -1;
    f.alternateGroup = 2;
    f.volume = 0x0100;
    f.matrix = Distinct();
    f.width = 720 << 16;
    f.height = 486 << 16;
    BoxBuilder b;
    WriteTrackHeaderBox(b, f);
    const std::vector<std::uint8_t> payload = PayloadOf(b, FourCC("tkhd"));
    ASSERT_EQ(payload.size(), version == 1 ? 96u : 84u);
    TrackHeaderFields got;
    ASSERT_TRUE(ReadTrackHeaderBox(payload, got));
    ExpectOpening(got.opening, f.opening);
    EXPECT_EQ(got.id, 9u);
    EXPECT_EQ(got.duration, f.duration);
    EXPECT_EQ(got.layer, -1);
    EXPECT_EQ(got.alternateGroup, 2);
    EXPECT_EQ(got.volume, 0x0100);
    EXPECT_EQ(got.matrix, f.matrix);
    EXPECT_EQ(got.width, 720 << 16);
    EXPECT_EQ(got.height, 486 << 16);
    // Width and height are the payload's last two words.
    EXPECT_EQ(GetU32(payload.data() + payload.size() - 8), 720u << 16);
    ExpectCutsRefused<TrackHeaderFields>(payload, [](const auto& p, auto& out) { return ReadTrackHeaderBox(p, out); });
  }
}

TEST(HeaderBoxes, MediaHeaderRoundTripsInBothVersions) {
  for (std::uint8_t version : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(version));
    MediaHeaderFields f;
    f.opening = Opening(version, 0);
    f.timeScale = 48000;
    // The two sides of the 32-bit limit. 0xFFFFFFFF must come back as 4294967295 and not as -1, so
    // the narrow duration has to be read as unsigned before it goes into the signed 64-bit field.
    f.duration = version == 1 ? 0x1'0000'0000ll : 0xFFFFFFFFll;
    f.language = 0x55C4;  // 'und' packed
    f.quality = -2;
    BoxBuilder b;
    WriteMediaHeaderBox(b, f);
    const std::vector<std::uint8_t> payload = PayloadOf(b, FourCC("mdhd"));
    ASSERT_EQ(payload.size(), version == 1 ? 36u : 24u);
    MediaHeaderFields got;
    ASSERT_TRUE(ReadMediaHeaderBox(payload, got));
    ExpectOpening(got.opening, f.opening);
    EXPECT_EQ(got.timeScale, 48000);
    EXPECT_EQ(got.duration, f.duration);
    EXPECT_EQ(got.language, 0x55C4);
    EXPECT_EQ(got.quality, -2);
    ExpectCutsRefused<MediaHeaderFields>(payload, [](const auto& p, auto& out) { return ReadMediaHeaderBox(p, out); });
  }
}

// Version 1 exactly when a value passes 32 bits; a 64-bit duration with
// its top bit set reads as the signed model holds it.
TEST(HeaderBoxes, VersionFollowsWhatMustFit) {
  struct Case {
    std::int64_t duration;
    std::uint64_t creation, modification;
    std::uint8_t version;
  };
  // The largest 32-bit value stays in version 0 in all three places at once, and one more,
  // 0x100000000, in a single place asks for version 1. A negative duration asks for version 1 too,
  // even with both times at 0.
  const Case cases[] = {
      {0, 0, 0, 0},
      {0xFFFFFFFFll, 0xFFFFFFFFull, 0xFFFFFFFFull, 0},
      {0x100000000ll, 0, 0, 1},
      {0, 0x100000000ull, 0, 1},
      {0, 0, 0x100000000ull, 1},
      {-1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderVersionFor(c.duration, c.creation, c.modification), c.version)
        << c.duration << " " << c.creation << " " << c.modification;
  }
  MediaHeaderFields f;
  // Set by hand: a duration of 5 would fit version 0, but the wide layout is wanted here.
  f.opening.version = 1;
  f.timeScale = 1;
  f.duration = 5;
  BoxBuilder b;
  WriteMediaHeaderBox(b, f);
  std::vector<std::uint8_t> payload = PayloadOf(b, FourCC("mdhd"));
  // Offset 24 comes after 4 bytes of version and flags, 16 for the two 8-byte times and 4 for the
  // time scale. Numbers are stored high byte first, so the stored duration becomes
  // 0x8000000000000005, which must read as 5.
  payload[4 + 16 + 4] |= 0x80;  // the duration's top bit
  MediaHeaderFields got;
  ASSERT_TRUE(ReadMediaHeaderBox(payload, got));
  EXPECT_EQ(got.duration, 5);
}

TEST(HeaderBoxes, FileTypeReadsWhatItWrites) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    bool read;
    FileTypeFields fields;
  };
  const Case cases[] = {
      {"QuickTime", Cat({U32(kQuickTimeBrand), U32(kQuickTimeMinorVersion), U32(kQuickTimeBrand)}), true,
       {kQuickTimeBrand, kQuickTimeMinorVersion, {kQuickTimeBrand}}},
      {"MPEG-4 with three brands", Cat({U32(FourCC("isom")), U32(0x200), U32(FourCC("isom")), U32(FourCC("iso2")),
                                        U32(FourCC("mp41"))}),
       true, {FourCC("isom"), 0x200, {FourCC("isom"), FourCC("iso2"), FourCC("mp41")}}},
      {"no compatible brands", Cat({U32(FourCC("M4A ")), U32(0)}), true, {FourCC("M4A "), 0, {}}},
      {"a trailing part shorter than a brand", Cat({U32(FourCC("3gp4")), U32(1), U32(FourCC("3gp4")), U16(7)}), true,
       {FourCC("3gp4"), 1, {FourCC("3gp4")}}},
      {"cut in the minor version", Cat({U32(FourCC("mp42")), U16(0)}), true, {FourCC("mp42"), 0, {}}},
      {"cut in the major brand", U16(0x7174), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so both outcomes can be told apart: a refused read must leave the major
    // brand at 9, and a good one must replace all three fields, down to emptying the brand list
    // when the payload has none.
    FileTypeFields got{9, 9, {9}};
    ASSERT_EQ(ReadFileTypeBox(c.payload, got), c.read);
    if (!c.read) {
      EXPECT_EQ(got.majorBrand, 9u);
      continue;
    }
    EXPECT_EQ(got.majorBrand, c.fields.majorBrand);
    EXPECT_EQ(got.minorVersion, c.fields.minorVersion);
    EXPECT_EQ(got.compatibleBrands, c.fields.compatibleBrands);
    if (c.payload.size() % 4 != 0) continue;  // the writer makes whole brands only
    BoxBuilder b;
    WriteFileTypeBox(b, got);
    EXPECT_EQ(PayloadOf(b, FourCC("ftyp")), c.payload);
  }
}

TEST(HeaderBoxes, TrackReferencesKeepTheirKindsAndOrder) {
  // Listed with 'tmcd' first, yet expected with 'chap' first: the kinds are written in the order
  // of their codes and not in the order given here.
  const TrackReferences references = {{FourCC("tmcd"), {3}}, {FourCC("chap"), {5, 2}}, {FourCC("sync"), {}}};
  BoxBuilder b;
  WriteTrackReferenceBox(b, references);
  // Each kind is a box of its own, 8 bytes of header plus 4 for each id, so 16 for two ids and 12
  // for one.
  const std::vector<std::uint8_t> payload = PayloadOf(b, FourCC("tref"));
  // Kinds without a track are left out; ids stay in their order.
  EXPECT_EQ(payload, Cat({U32(16), U32(FourCC("chap")), U32(5), U32(2), U32(12), U32(FourCC("tmcd")), U32(3)}));
  TrackReferences got;
  ReadTrackReferenceBox(payload, got);
  EXPECT_EQ(got.at(FourCC("chap")), (std::vector<std::uint32_t>{5, 2}));
  EXPECT_EQ(got.at(FourCC("tmcd")), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(got.size(), 2u);

  // Nothing to reference writes no box at all.
  BoxBuilder none;
  WriteTrackReferenceBox(none, TrackReferences{{FourCC("tmcd"), {}}});
  EXPECT_TRUE(none.Data().empty());

  // A damaged list keeps what came before the damage; a part shorter than
  // an id is no id.
  const std::vector<std::uint8_t> damaged =
      Cat({U32(14), U32(FourCC("tmcd")), U32(4), U16(1), U32(40), U32(FourCC("chap")), U32(6)});
  // The 'tmcd' box of 14 bytes holds its header, the id 4 and 2 bytes that are too few for another
  // id. The 'chap' box claims 40 bytes where 12 are left, so nothing of it is taken, not even the
  // id 6 that is there.
  TrackReferences partial;
  ReadTrackReferenceBox(damaged, partial);
  EXPECT_EQ(partial.at(FourCC("tmcd")), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(partial.count(FourCC("chap")), 0u);
}

}  // namespace
}  // namespace media::test
