// The DV information record filled from real DV frames.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/dv/DVInfo.h"
#include "plugin/hostsdk/DVInfoRecord.h"
#include "tests/dv/DVFixtures.h"

namespace reelwick {
namespace {

using namespace dvtest;

// Copies the bytes with memcpy because a field may start at an address not aligned for T, where
// reading through a cast pointer would be undefined. The caller keeps offset plus sizeof(T) within
// the buffer.
template <typename T>
T At(const std::uint8_t* bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

TEST(DVInfo, RecordFromRawStreams) {
  struct Case {
    const char* file;
    std::size_t frameSize;
    std::int32_t day, month, year, hour, minute;
    double second;
  };
  const Case cases[] = {
      {"dv_ntsc.dv", kNtscFrameSize, 23, 8, 2015, 10, 20, 30.0},
      {"dv_pal.dv", kPalFrameSize, 31, 12, 2019, 23, 59, 58.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FrameBuffer frame = LoadFrame(c.file, 1, c.frameSize);
    // An odd address inside a larger block: the record has no alignment and
    // nothing outside its 188 bytes changes.
    std::vector<std::uint8_t> block(1 + 188 + 1, 0xAA);
    std::uint8_t* record = block.data() + 1;
    // A failed read ends the test here, since the field checks would only compare the 0xAA fill.
    ASSERT_EQ(ReadDVInfo(frame.data(), frame.size(), record), 0);
    EXPECT_EQ(block.front(), 0xAA);
    EXPECT_EQ(block.back(), 0xAA);
    EXPECT_EQ(At<std::int32_t>(record, 0), c.day);
    EXPECT_EQ(At<std::int32_t>(record, 4), c.month);
    EXPECT_EQ(At<std::int32_t>(record, 8), c.year);
    EXPECT_EQ(At<std::int32_t>(record, 12), c.hour);
    EXPECT_EQ(At<std::int32_t>(record, 16), c.minute);
    // Five 4-byte integers put the double at 5 * 4 = 20, with no padding up to a multiple of 8.
    // Whole seconds are exact in a double, so plain equality holds.
    EXPECT_EQ(At<double>(record, 20), c.second);
    // The block started as 0xAA, so zeros here prove the call cleared the tail.
    for (std::size_t i = 28; i < 188; ++i) ASSERT_EQ(record[i], 0) << "reserved byte " << i;
  }
}

TEST(DVInfo, UndecidedFramesLeaveTheRecordAlone) {
  const FrameBuffer ntsc = LoadFrame("dv_ntsc.dv", 0, kNtscFrameSize);
  FrameBuffer timeOnly(ntsc.data(), static_cast<std::size_t>(ntsc.size()));
  FrameBuffer dateOnly(ntsc.data(), static_cast<std::size_t>(ntsc.size()));
  // All 10 * 12 = 120 slots are visited, as a single pack left behind could still supply the
  // value. Only the leading identifier byte changes; the payload stays.
  for (int s = 0; s < 10; ++s) {
    for (int k = 0; k < 12; ++k) {
      std::uint8_t* timePack = SubcodePackAt(timeOnly, s, k);
      if (timePack[0] == 0x62) timePack[0] = 0xFF;
      std::uint8_t* datePack = SubcodePackAt(dateOnly, s, k);
      if (datePack[0] == 0x63) datePack[0] = 0xFF;
    }
  }
  const FrameBuffer movieFrame = LoadFrame("dv_ntsc.mov", 0);
  const FrameBuffer pal = LoadFrame("dv_pal.dv", 0, kPalFrameSize);
  struct Case {
    const char* name;
    const std::uint8_t* data;
    std::int32_t size;
  };
  // The cut-short case keeps the full PAL buffer and understates its size, so the size argument
  // alone must cause the refusal.
  const Case cases[] = {
      {"no subcode packs", movieFrame.data(), movieFrame.size()},
      {"time but no date", timeOnly.data(), timeOnly.size()},
      {"date but no time", dateOnly.data(), dateOnly.size()},
      {"625-line frame cut short", pal.data(), kNtscFrameSize},
      {"no frame", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A nonzero fill exposes even a stray write of zeros.
    std::vector<std::uint8_t> record(188, 0x5C);
    EXPECT_EQ(ReadDVInfo(c.data, c.size, record.data()), 3);
    EXPECT_EQ(record, std::vector<std::uint8_t>(188, 0x5C));
  }
  EXPECT_EQ(ReadDVInfo(ntsc.data(), ntsc.size(), nullptr), 3);
}

}  // namespace
}  // namespace reelwick
