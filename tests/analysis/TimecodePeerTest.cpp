// Timecode labels checked against FFmpeg: libavutil's timecode code in
// process over a day's worth of labels, and the ffmpeg and ffprobe commands on
// real QuickTime files with a timecode track.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/timecode.h>
}

#include "plugin/analysis/TimecodeText.h"

namespace reelwick {
namespace {

struct PeerRate {
  const char* name;
  std::uint8_t rateCode;
  std::int8_t drop;
  AVRational rate;
  std::int32_t framesPerDay;
  std::int32_t defaultRate;  // ParseTimecode's default rate for this code
};

constexpr PeerRate kPeerRates[] = {
    {"25", kTimecodeRate25, 0, {25, 1}, 2160000, 25},
    {"24", kTimecodeRate24, 0, {24, 1}, 2073600, 24},
    {"30", kTimecodeRate30, 0, {30, 1}, 2592000, 30},
    {"29.97 drop-frame", kTimecodeRate30, 1, {30000, 1001}, 2589408, 30},
};

// The frames checked at each rate: every frame of the first twenty minutes
// (drop-frame numbering repeats every ten), a few frames either side of each
// minute and each hour of the day, and a prime stride over the rest.
std::vector<std::int32_t> FramesToCheck(const PeerRate& p) {
  std::vector<std::int32_t> frames;
  const std::int32_t perMinute = p.framesPerDay / (24 * 60);
  for (std::int32_t n = 0; n < 20 * perMinute + 60; ++n) frames.push_back(n);
  for (std::int32_t minute = 1; minute < 24 * 60; ++minute) {
    // Minute starts in real frames: drop-frame minutes are not all alike,
    // so take both neighbours of the nominal boundary.
    const std::int64_t nominal = std::int64_t{minute} * p.framesPerDay / (24 * 60);
    for (std::int64_t d = -4; d <= 4; ++d) frames.push_back(static_cast<std::int32_t>(nominal + d));
  }
  for (std::int32_t n = 0; n < p.framesPerDay; n += 97) frames.push_back(n);
  frames.push_back(p.framesPerDay - 1);
  return frames;
}

TEST(TimecodePeer, FrameLabelsMatchLibavutilBothWays) {
  for (const PeerRate& p : kPeerRates) {
    AVTimecode tc{};
    const int flags = AV_TIMECODE_FLAG_24HOURSMAX | (p.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0);
    ASSERT_EQ(av_timecode_init(&tc, p.rate, flags, 0, nullptr), 0) << p.name;
    int mismatches = 0;
    for (std::int32_t n : FramesToCheck(p)) {
      if (n < 0 || n >= p.framesPerDay) continue;
      char peer[AV_TIMECODE_STR_SIZE];
      av_timecode_make_string(&tc, peer, n);
      // FFmpeg marks drop-frame with ';' before the frames only; we use it
      // for every separator, as the host shows it.
      std::string expected = peer;
      if (p.drop) std::replace(expected.begin(), expected.end(), ':', ';');

      const TimecodeValue value{n, p.drop, p.rateCode};
      char ours[kTimecodeTextSize];
      ASSERT_TRUE(FormatTimecode(&value, ours, sizeof ours));
      TimecodeValue back{};
      ASSERT_TRUE(ParseTimecode(ours, p.defaultRate, &back));
      if (expected != ours || back.frameCount != n || back.dropFrame != p.drop) {
        ADD_FAILURE() << p.name << " frame " << n << ": ffmpeg " << expected << ", ours " << ours
                      << ", parsed back as " << back.frameCount;
        if (++mismatches == 5) break;
      }
    }
    // A day later the labels start again.
    const TimecodeValue wrapped{p.framesPerDay + 1, p.drop, p.rateCode};
    char text[kTimecodeTextSize];
    ASSERT_TRUE(FormatTimecode(&wrapped, text, sizeof text));
    EXPECT_STREQ(text, p.drop ? "00;00;00;01" : "00:00:00:01") << p.name;
  }
}

std::string Run(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe.get())) output += chunk.data();
  return output;
}

bool HaveFfmpeg() {
  return std::system("ffmpeg -version >/dev/null 2>&1") == 0 && std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

// The frame number a file's first timecode sample holds, as ffprobe dumps it
// ("data=\n00000000: 0001 a574 ..."); -1 when there is none.
long TimecodeSample(const std::string& path) {
  const std::string dump =
      Run("ffprobe -v error -select_streams d:0 -show_packets -show_data -of compact '" + path + "'");
  const std::size_t at = dump.find("00000000: ");
  if (at == std::string::npos || dump.size() < at + 19) return -1;
  std::string hex = dump.substr(at + 10, 9);
  hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
  return std::strtol(hex.c_str(), nullptr, 16);
}

// The start timecode ffprobe shows for a file's timecode track.
std::string TimecodeTag(const std::string& path) {
  std::string text = Run("ffprobe -v error -select_streams d:0 -show_entries stream_tags=timecode -of "
                         "default=noprint_wrappers=1:nokey=1 '" + path + "'");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(TimecodePeer, FfmpegStoresTheFrameNumbersOurDropFrameLabelsName) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg and ffprobe commands are not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("reelwick-analysis-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  struct Case {
    std::int32_t frames;
    const char* label;  // ours, at 29.97 drop-frame
  };
  const Case cases[] = {{1799, "00;00;59;29"}, {1800, "00;01;00;02"}, {17982, "00;10;00;00"},
                        {107892, "01;00;00;00"}};
  for (const Case& c : cases) {
    const TimecodeValue value{c.frames, 1, kTimecodeRate30};
    char label[kTimecodeTextSize];
    ASSERT_TRUE(FormatTimecode(&value, label, sizeof label));
    ASSERT_STREQ(label, c.label);

    // ffmpeg takes "HH:MM:SS;FF" for drop-frame.
    std::string ffLabel = label;
    std::replace(ffLabel.begin(), ffLabel.end(), ';', ':');
    ffLabel[8] = ';';
    const std::string file = (dir / ("tc" + std::to_string(c.frames) + ".mov")).string();
    const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=gray:s=32x32:r=30000/1001:d=0.1 "
                             "-c:v mpeg4 -timecode '" + ffLabel + "' '" + file + "' </dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;

    EXPECT_EQ(TimecodeSample(file), c.frames) << "ffmpeg's frame number for " << ffLabel;
    EXPECT_EQ(TimecodeTag(file), ffLabel);
    TimecodeValue parsed{};
    ASSERT_TRUE(ParseTimecode(label, 30, &parsed));
    EXPECT_EQ(parsed.frameCount, c.frames);
    EXPECT_EQ(parsed.dropFrame, 1);
  }
  std::filesystem::remove_all(dir);
}

TEST(TimecodePeer, TheDropFrameFixtureReadsAsOneHour) {
  const std::string path = std::string(REELWICK_FIXTURES) + "/timecode_df.mov";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " has not been made";
  if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg and ffprobe commands are not installed";
  const std::string tag = TimecodeTag(path);
  ASSERT_EQ(tag, "01:00:00;00");
  const long sample = TimecodeSample(path);
  EXPECT_EQ(sample, 107892);

  std::string hostText = tag;
  std::replace(hostText.begin(), hostText.end(), ':', ';');
  TimecodeValue parsed{};
  ASSERT_TRUE(ParseTimecode(hostText.c_str(), 30, &parsed));
  EXPECT_EQ(parsed.frameCount, sample);
  char text[kTimecodeTextSize];
  const TimecodeValue stored{static_cast<std::int32_t>(sample), 1, kTimecodeRate30};
  ASSERT_TRUE(FormatTimecode(&stored, text, sizeof text));
  EXPECT_STREQ(text, "01;00;00;00");
}

}  // namespace
}  // namespace reelwick
