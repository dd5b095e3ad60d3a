#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DescribeSupport.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/MpegFrameRate.h"
#include "plugin/movie/UserDataReader.h"

namespace reelwick::describetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Describing any damaged copy of a real file answers a code, twice, and
// the user-data reader answers too: never a crash, hang or read outside
// what the file holds (the sanitizer build checks the last).
void DescribeDamaged(const Bytes& file, const std::string& name) {
  Describer d(TempCopy(file, name));
  const std::int32_t first = d.Call();
  const std::set<std::int32_t> described = {0, 2, 6, 9, 18, 19, 300};
  EXPECT_TRUE(described.count(first) || (first < 0 && first >= -32768)) << name << ": " << first;
  const std::int32_t second = d.Call(1);
  EXPECT_TRUE(described.count(second) || (second < 0 && second >= -32768)) << name << ": " << second;
  host::UserDataRecord record{};
  record.object = d.object.get();
  record.itemType = Code("FIEL");
  const std::int32_t read = SelGetUserData(d.object.get(), nullptr, &record);
  EXPECT_TRUE(read == 0 || read == 16) << name;
}

TEST(SelGetInfo, CutAndDamagedFilesAnswerACode) {
  std::mt19937 random(20261231);
  for (const char* fixture : {"dv_ntsc.mov", "pcm_5_1.mov", "h264_bframes.mp4", "two_sound_tracks.mov"}) {
    SCOPED_TRACE(fixture);
    const Bytes original = ReadBytes(Fixture(fixture));
    ASSERT_FALSE(original.empty());
    // Cut at 24 points, the movie box's end among them.
    for (int i = 1; i <= 24; ++i) {
      const std::size_t cut = original.size() * static_cast<std::size_t>(i) / 25;
      DescribeDamaged(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut)),
                      std::string("cut_") + std::to_string(i) + "_" + fixture);
    }
    // Random bytes changed inside the movie box, where the tables are.
    const std::vector<Box> moov = FindBoxes(original, {Code("moov")});
    ASSERT_EQ(moov.size(), 1u);
    std::uniform_int_distribution<std::size_t> where(moov[0].Payload(), moov[0].End() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int i = 0; i < 24; ++i) {
      Bytes damaged = original;
      for (int k = 0; k < 8; ++k) damaged[where(random)] = static_cast<std::uint8_t>(value(random));
      DescribeDamaged(damaged, std::string("damaged_") + std::to_string(i) + "_" + fixture);
    }
  }
}

// The sample description entries of a file whose format is `format`, in
// file order.
std::vector<std::size_t> EntriesOf(const Bytes& file, std::uint32_t format) {
  std::vector<std::size_t> out;
  for (const Box& stsd : FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl"),
                                          Code("stsd")})) {
    for (std::size_t at = stsd.Payload() + 8; at + 8 <= stsd.End(); at += GetU32(file, at)) {
      if (GetU32(file, at + 4) == format) out.push_back(at);
      if (GetU32(file, at) < 8) break;
    }
  }
  return out;
}

// A description that states what no file can hold fails the description
// with the damaged-movie code, instead of reaching the host as the file's
// properties; the movie is given up as after any failed description. The
// fields as stored are the control: each patch alone makes the difference.
TEST(SelGetInfo, ImpossibleDescribedValuesAreDamage) {
  struct Case {
    const char* fixture;
    const char* name;
    std::uint32_t format;
    std::size_t entry;      // which entry of that format, in file order
    std::size_t at;         // offset in the entry
    std::uint16_t value;    // a 16-bit field
    std::int32_t expected;  // what SelGetInfo answers
  };
  // Image description: width at 32, height at 34, depth at 82. Sound
  // description: channels at 24, the 16.16 rate's whole part at 32.
  const Case cases[] = {
      {"dv_pal.mov", "depth -24296", Code("dvcp"), 0, 82, static_cast<std::uint16_t>(-24296), -2010},
      {"dv_pal.mov", "depth 0", Code("dvcp"), 0, 82, 0, -2010},
      {"dv_pal.mov", "depth 65", Code("dvcp"), 0, 82, 65, -2010},
      {"dv_pal.mov", "depth 24 as stored", Code("dvcp"), 0, 82, 24, 0},
      {"dv_pal.mov", "width 0", Code("dvcp"), 0, 32, 0, -2010},
      {"dv_pal.mov", "height -1", Code("dvcp"), 0, 34, 0xFFFF, -2010},
      {"dv_pal.mov", "65535 channels", Code("sowt"), 0, 24, 65535, -2010},
      {"dv_pal.mov", "65 channels", Code("sowt"), 0, 24, 65, -2010},
      {"dv_pal.mov", "64 channels", Code("sowt"), 0, 24, 64, 0},
      {"aac_stereo.m4a", "rate 0", Code("mp4a"), 0, 32, 0, -2010},
      {"two_sound_tracks.mov", "the second track's 65535 channels", Code("sowt"), 1, 24, 65535, -2010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.name);
    Bytes file = ReadBytes(Fixture(c.fixture));
    if (std::string(c.fixture) == "two_sound_tracks.mov") {
      // Both sound tracks enabled, so the second one is described too.
      for (const Box& box : FindBoxes(file, {Code("moov"), Code("trak"), Code("tkhd")})) file[box.Payload() + 3] |= 1;
    }
    const std::vector<std::size_t> entries = EntriesOf(file, c.format);
    ASSERT_GT(entries.size(), c.entry);
    file[entries[c.entry] + c.at] = static_cast<std::uint8_t>(c.value >> 8);
    file[entries[c.entry] + c.at + 1] = static_cast<std::uint8_t>(c.value);
    Describer d(TempCopy(file, "impossible.mov"));
    EXPECT_EQ(d.Call(), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(d.object->movie, nullptr);
      EXPECT_TRUE(d.object->described);
      EXPECT_TRUE(d.Untouched(0, offsetof(host::FileInfoRecord, object)));
    } else {
      EXPECT_EQ(+d.info.hasPicture, 1);
      EXPECT_EQ(+d.info.hasSound, 1);
    }
  }
}

// The MPEG probe opens its file again by path: a pipe put there instead
// gets the default rate at once, not a read that waits for a writer.
TEST(ProbeMpegFrameRate, APipeAnswersTheDefaultWithoutWaiting) {
  const std::string pipe = TempCopy({}, "probe.fifo");
  ASSERT_EQ(std::remove(pipe.c_str()), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::int32_t rate = 0, duration = 0;
  ProbeMpegFrameRate(std::u16string(pipe.begin(), pipe.end()), &rate, &duration);
  EXPECT_EQ(rate, 30);
  EXPECT_EQ(duration, 1);
  std::remove(pipe.c_str());
}

}  // namespace
}  // namespace reelwick::describetest
