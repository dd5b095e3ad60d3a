#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DescribeSupport.h"
#include "plugin/async/FrameTable.h"

namespace reelwick::describetest {
namespace {

// (pos, size) of the video packets in a fixture's ffprobe view, in order.
std::vector<FrameTableEntry> ProbedVideoPackets(const std::string& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file + ".ffprobe.json");
  const nlohmann::json probe = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  std::vector<FrameTableEntry> out;
  if (probe.is_discarded() || !probe.contains("packets")) return out;
  // ffprobe writes a packet's position and size as strings.
  for (const nlohmann::json& packet : probe["packets"]) {
    if (packet.value("codec_type", "") != "video") continue;
    out.push_back(FrameTableEntry{std::stoll(packet.value("pos", "-1")),
                                  static_cast<std::uint32_t>(std::stoul(packet.value("size", "0")))});
  }
  return out;
}

TEST(BuildFrameTable, EveryFrameAtTheBytesFfprobeFinds) {
  for (const char* name : {"dv_ntsc.mov", "dv_pal.mov", "uncompressed_2vuy_sd.mov", "v210_sd.mov"}) {
    SCOPED_TRACE(name);
    Describer d(Fixture(name));
    ASSERT_EQ(d.Call(), 0);
    const std::vector<FrameTableEntry> probed = ProbedVideoPackets(Fixture(name));
    ASSERT_FALSE(probed.empty());
    const std::int32_t frames = d.object->duration / d.object->frameDuration;
    ASSERT_EQ(frames, static_cast<std::int32_t>(probed.size()));
    FrameTable table;
    ASSERT_TRUE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, frames, &table,
                                true));
    ASSERT_EQ(table.size(), probed.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].offset, probed[i].offset) << "frame " << i;
      EXPECT_EQ(table[i].size, probed[i].size) << "frame " << i;
    }
    // Every frame is stored, so the description says a table can be made.
    EXPECT_EQ(+d.info.frameTable, 1);
  }
}

TEST(BuildFrameTable, FramesPastTheMediaRepeatTheLastSampleAndBadTracksFail) {
  Describer d(Fixture("dv_pal.mov"));
  ASSERT_EQ(d.Call(), 0);
  FrameTable table;
  // Twice the frames the movie has: the track ends, so the mapping stops
  // where no sample is shown.
  const std::int32_t frames = d.object->duration / d.object->frameDuration;
  ASSERT_TRUE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, frames * 2, &table,
                              true));
  EXPECT_GE(table.size(), static_cast<std::size_t>(frames));
  EXPECT_FALSE(BuildFrameTable(d.object->movie, 99, d.object->frameDuration, frames, &table, true));
  EXPECT_TRUE(table.empty());
  // No frames wanted: the scan alone decides.
  EXPECT_TRUE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, 0, nullptr, false));
  EXPECT_FALSE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, 0, &table, true));
}

TEST(BuildFrameTable, MediaOfTwoDescriptionsHasNoTableWhetherOrNotOneIsWanted) {
  std::vector<std::uint8_t> file = ReadBytes(Fixture("dv_pal.mov"));
  ASSERT_LT(FindBoxes(file, {Code("mdat")})[0].at, FindBoxes(file, {Code("moov")})[0].at);
  // The video track's description, stated twice.
  std::vector<Box> chain;
  std::vector<std::uint32_t> path;
  for (const std::uint32_t level : {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl"),
                                    Code("stsd")}) {
    path.push_back(level);
    chain.push_back(FindBoxes(file, path).at(0));
  }
  const Box& stsd = chain.back();
  ASSERT_EQ(GetU32(file, stsd.Payload() + 4), 1u);
  const std::size_t entry = stsd.Payload() + 8;
  const std::vector<std::uint8_t> copy(file.begin() + static_cast<std::ptrdiff_t>(entry),
                                       file.begin() + static_cast<std::ptrdiff_t>(entry + GetU32(file, entry)));
  PutU32(file, stsd.Payload() + 4, 2);
  InsertInto(file, chain, stsd.End(), copy);
  Describer d(TempCopy(file, "dv_two_descriptions.mov"));
  ASSERT_EQ(d.Call(), 0);
  // DV passes the native-decode check, so the host is told, with a 0, that
  // there is no table rather than left with what it put there.
  EXPECT_EQ(+d.info.frameTable, 0);
  FrameTable table;
  const std::int32_t frames = d.object->duration / d.object->frameDuration;
  EXPECT_FALSE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, frames, nullptr,
                               false));
  EXPECT_FALSE(BuildFrameTable(d.object->movie, d.object->videoTrackIndex, d.object->frameDuration, frames, &table,
                               true));
  EXPECT_FALSE(BuildFrameTable(d.object->movie, 99, d.object->frameDuration, frames, nullptr, false));
}

}  // namespace
}  // namespace reelwick::describetest
