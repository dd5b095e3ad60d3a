#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DescribeSupport.h"
#include "plugin/hostsdk/UserDataRecord.h"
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

}  // namespace
}  // namespace reelwick::describetest
