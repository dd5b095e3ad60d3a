// The edit list's one read and one write: what each form holds, where the
// writer moves to the long form, and what the reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/EditListBox.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::vector<std::uint8_t> Payload(std::uint8_t version, std::uint32_t count, std::vector<std::uint8_t> entries) {
  return Cat({U32(std::uint32_t{version} << 24), U32(count), entries});
}

std::vector<std::uint8_t> Short(std::uint32_t duration, std::int32_t mediaTime, std::int32_t rate) {
  return Cat({U32(duration), U32(static_cast<std::uint32_t>(mediaTime)), U32(static_cast<std::uint32_t>(rate))});
}

std::vector<std::uint8_t> Long(std::uint64_t duration, std::int64_t mediaTime, std::int32_t rate) {
  return Cat({U64(duration), U64(static_cast<std::uint64_t>(mediaTime)), U32(static_cast<std::uint32_t>(rate))});
}

void ExpectEdits(const std::vector<Edit>& got, const std::vector<Edit>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].trackDuration, want[i].trackDuration) << "edit " << i;
    EXPECT_EQ(got[i].mediaTime, want[i].mediaTime) << "edit " << i;
    EXPECT_EQ(got[i].rate, want[i].rate) << "edit " << i;
  }
}

constexpr std::int64_t kLongest = std::int64_t{1} << 47;

TEST(EditListBox, ReadsBothFormsAndRefusesWhatNoMovieHolds) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    Result result;
    std::vector<Edit> edits;
  };
  const Case cases[] = {
      {"short: empty, dwell and normal edits",
       Payload(0, 3, Cat({Short(600, -1, 0x10000), Short(300, 48, 0), Short(0xFFFFFFFFu, 0x7FFFFFFF, 0x8000)})),
       err::kNone,
       {{600, -1, 0x10000}, {300, 48, 0}, {0xFFFFFFFFll, 0x7FFFFFFF, 0x8000}}},
      {"long: times past 32 bits",
       Payload(1, 2, Cat({Long(0x100000000ull, -1, 0x10000), Long(24, 0x1FFFFFFFEll, 0x10000)})),
       err::kNone,
       {{0x100000000ll, -1, 0x10000}, {24, 0x1FFFFFFFEll, 0x10000}}},
      // Durations are signed in the model, and none lasts longer than the
      // longest time a movie holds.
      {"long: duration's top bit dropped, the rest held at the longest",
       Payload(1, 2, Cat({Long(0x8000000000000018ull, 0, 0x10000), Long(kLongest + 1, 0, 0x10000)})),
       err::kNone,
       {{24, 0, 0x10000}, {kLongest, 0, 0x10000}}},
      {"long: media time at the longest", Payload(1, 1, Long(24, kLongest, 0x10000)), err::kNone,
       {{24, kLongest, 0x10000}}},
      {"no edits", Payload(0, 0, {}), err::kNone, {}},
      {"long: media time past the longest", Payload(1, 1, Long(24, kLongest + 1, 0x10000)), err::kBadEditList, {}},
      {"short: media time below the empty edit", Payload(0, 1, Short(24, -2, 0x10000)), err::kBadEditList, {}},
      {"short: rate below zero", Payload(0, 1, Short(24, 0, -1)), err::kBadEditList, {}},
      {"version 2", Payload(2, 1, Long(24, 0, 0x10000)), err::kBadEditList, {}},
      {"short: one entry more than the box holds", Payload(0, 2, Short(24, 0, 0x10000)), err::kBadEditList, {}},
      // Two long entries are forty bytes, which would hold three short ones.
      {"long: count read as short entries", Payload(1, 3, Cat({Long(24, 0, 0x10000), Long(24, 0, 0x10000)})),
       err::kBadEditList, {}},
      {"no count", std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0}, err::kBadEditList, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Edit> edits;
    EXPECT_EQ(ReadEditListBox(c.payload, edits), c.result);
    if (c.result == err::kNone) ExpectEdits(edits, c.edits);
  }
}

// The writer keeps the short form while every edit fits it, byte for byte
// the layout the reader takes, and turns the whole list long for one edit
// that does not; either way the list reads back as written.
TEST(EditListBox, WritesTheShortFormWhileEveryEditFitsIt) {
  constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int64_t kS32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kS32Min = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::uint8_t version;
    bool readable = true;  // within what a file may state
  };
  const Case cases[] = {
      {"every edit fits", {{600, -1, 0x10000}, {kU32Max, kS32Max, 0}}, 0},
      {"no edits", {}, 0},
      {"a duration past 32 bits", {{600, 0, 0x10000}, {kU32Max + 1, 0, 0x10000}}, 1},
      {"a media time past the signed range", {{600, kS32Max + 1, 0x10000}}, 1},
      {"a media time below the signed range", {{600, kS32Min - 1, 0x10000}}, 1, false},
      {"a duration below zero", {{-1, 0, 0x10000}}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxBuilder b;
    WriteEditListBox(b, c.edits);
    const std::vector<std::uint8_t>& box = b.Data();
    const std::size_t entrySize = c.version == 1 ? kEditEntrySizeLong : kEditEntrySizeShort;
    ASSERT_EQ(box.size(), 16 + entrySize * c.edits.size());
    EXPECT_EQ(GetU32(box.data()), box.size());
    EXPECT_EQ(GetU32(box.data() + 4), FourCC("elst"));
    EXPECT_EQ(box[8], c.version);
    EXPECT_EQ(GetU32(box.data() + 8) & 0xFFFFFFu, 0u);
    EXPECT_EQ(GetU32(box.data() + 12), c.edits.size());
    // Times no file may state only show that the writer does not squeeze
    // them into the short form.
    if (c.readable) {
      std::vector<Edit> back;
      ASSERT_EQ(ReadEditListBox(std::span(box).subspan(8), back), err::kNone);
      ExpectEdits(back, c.edits);
    }
  }
}

}  // namespace
}  // namespace media::test
