// The decoder setup read from each stored description, against what the
// mov demuxer (through ffprobe) sets up for the same stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "media/movie/Descriptions.h"
#include "media/movie/MovieErrors.h"
#include "media/video/VideoCodecSetup.h"
#include "tests/audio/AudioPeer.h"
#include "tests/video/VideoPeer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace reelwick::videotest {
namespace {

using media::video::ReadVideoCodecSetup;
using media::video::VideoCodecSetup;

// ffprobe's codec_tag, width, height and extradata_size of the first video
// stream (it leaves out an extradata size of 0).
std::map<std::string, long> FfprobeSetup(const std::string& path) {
  // With nw=1 ffprobe leaves out the section wrappers and prints bare key=value lines, which is
  // the form the loop below splits.
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries "
                              "stream=codec_tag,width,height,extradata_size -of default=nw=1 '" + path + "'";
  // The deleter closes the pipe when the function returns. If popen gives null, the deleter is not
  // run and the loop is skipped, so the map keeps just its preset entry.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // The preset covers the size ffprobe leaves out. The other three keys appear only if ffprobe
  // printed them, which lets the caller tell a failed run by the map's size.
  std::map<std::string, long> values{{"extradata_size", 0}};
  char line[256];
  while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    const std::string text = line;
    const auto equals = text.find('=');
    // Base 0 lets one call read both the hexadecimal codec_tag (0x...) and the decimal sizes;
    // strtol stops at the line's newline.
    if (equals != std::string::npos) values[text.substr(0, equals)] = std::strtol(text.c_str() + equals + 1, nullptr, 0);
  }
  return values;
}

std::string H264() { return audiotest::Fixture("h264_bframes.mp4"); }
std::string Mpeg4() { return audiotest::Fixture("timecode_df.mov"); }
std::string Hevc() {
  return MadeWithFfmpeg("setup_hevc.mov",
                        "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 2 -c:v libx265 -tag:v hvc1 "
                        "-x265-params log-level=error");
}
std::string Dv() { return audiotest::Fixture("dv_pal.mov"); }
std::string Prores() { return audiotest::Fixture("prores_hq.mov"); }
std::string Raw() {
  return MadeWithFfmpeg("setup_raw.mov", "-f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 1 -c:v rawvideo -pix_fmt rgb24");
}
std::string Palettized() {
  return MadeWithFfmpeg("setup_pal8.mov", "-f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 1 -c:v rawvideo -pix_fmt pal8");
}
std::string Graphics() {
  return MadeWithFfmpeg("setup_smc.mov", "-f lavfi -i testsrc2=size=64x48:rate=5 -frames:v 1 -c:v smc -pix_fmt pal8");
}
std::string Meridien() {
  // The -strict -2 option allows encoders that ffmpeg marks as experimental.
  return MadeWithFfmpeg("setup_avui.mov",
                        "-f lavfi -i testsrc2=size=720x486:rate=5 -frames:v 1 -c:v avui -strict -2 -pix_fmt uyvy422");
}
std::string Dnxhd() {
  // The DNxHD encoder accepts only fixed combinations of size, frame rate, bit rate and pixel
  // format, so none of these values can be changed alone.
  return MadeWithFfmpeg("setup_dnxhd.mov",
                        "-f lavfi -i testsrc2=size=1280x720:rate=50 -frames:v 1 -c:v dnxhd -b:v 90M -pix_fmt yuv422p");
}
std::string Dnxhr() {
  // A DNxHR profile frees the encoder from DNxHD's fixed sizes, so the picture can be small.
  return MadeWithFfmpeg("setup_dnxhr.mov",
                        "-f lavfi -i testsrc2=size=256x120:rate=5 -frames:v 1 -c:v dnxhd -profile:v dnxhr_lb "
                        "-pix_fmt yuv422p");
}
std::string Av1() {
  return MadeWithFfmpeg("setup_av1.mp4",
                        "-f lavfi -i testsrc2=size=64x64:rate=5 -frames:v 1 -c:v libaom-av1 -cpu-used 8 -usage realtime");
}

struct Case {
  const char* name;
  // A function and not a string, so that a file is made or looked up when its test runs, not while
  // the table is initialised before main.
  std::string (*path)();
  // The codec id and the depth are written out by hand because FfprobeSetup does not ask for them;
  // the other expected values come from ffprobe.
  int codecId;
  int depth;
};

const Case kCases[] = {
    {"h264", H264, AV_CODEC_ID_H264, 24},  {"mpeg4", Mpeg4, AV_CODEC_ID_MPEG4, 24},
    {"hevc", Hevc, AV_CODEC_ID_HEVC, 24},  {"dv", Dv, AV_CODEC_ID_DVVIDEO, 24},
    {"prores", Prores, AV_CODEC_ID_PRORES, 24}, {"raw", Raw, AV_CODEC_ID_RAWVIDEO, 24},
    // Palettized: the depth is the bits a pixel.
    {"raw_pal8", Palettized, AV_CODEC_ID_RAWVIDEO, 8}, {"smc", Graphics, AV_CODEC_ID_SMC, 8},
    // Avid's boxes: the Meridien decoder's fields, DNxHD's range and
    // program boxes, DNxHR's range box.
    {"avui", Meridien, AV_CODEC_ID_AVUI, 24}, {"dnxhd", Dnxhd, AV_CODEC_ID_DNXHD, 24},
    {"dnxhr", Dnxhr, AV_CODEC_ID_DNXHD, 24}, {"av1", Av1, AV_CODEC_ID_AV1, 24},
};

class CodecSetupTest : public ::testing::TestWithParam<Case> {};

TEST_P(CodecSetupTest, MatchesWhatTheDemuxerSetsUp) {
  const std::string path = GetParam().path();
  ASSERT_FALSE(path.empty());
  const OpenedMovie opened = OpenVideo(path);
  // This has to stop the test, since the next check reads through the pointer.
  ASSERT_NE(opened.video, nullptr);
  VideoCodecSetup setup;
  ASSERT_EQ(ReadVideoCodecSetup(opened.video->media.descriptions[0], setup), media::err::kNone);
  auto peer = FfprobeSetup(path);
  // Three printed values and the preset extradata size make 4. Without this check a missing key
  // would be inserted as 0 by the lookups below and compared as if ffprobe had said so.
  ASSERT_EQ(peer.size(), 4u);
  EXPECT_EQ(setup.codecId, GetParam().codecId);
  // ffprobe's tag has the first character in the lowest byte: 'avc1' is 0x31637661. The setup's
  // tag must use the same order.
  EXPECT_EQ(static_cast<long>(setup.codecTag), peer["codec_tag"]);
  EXPECT_EQ(setup.width, peer["width"]);
  EXPECT_EQ(setup.height, peer["height"]);
  // Only the length is compared here; the tests below look at the bytes themselves.
  EXPECT_EQ(static_cast<long>(setup.extradata.size()), peer["extradata_size"]);
  EXPECT_EQ(setup.depth, GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecSetupTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A description with extension boxes appended (sizes fixed up).
std::vector<std::uint8_t> WithBoxes(std::vector<std::uint8_t> description, const std::vector<std::uint8_t>& boxes) {
  // The description was taken by value, so the caller's copy stays without boxes and can be used
  // again for the next case.
  description.insert(description.end(), boxes.begin(), boxes.end());
  const auto size = static_cast<std::uint32_t>(description.size());
  // The first four bytes hold the size of the whole description, most significant byte first. An
  // 86-byte description with a 10-byte box gives 96, stored as 00 00 00 60.
  for (int i = 0; i < 4; ++i) description[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  return description;
}

TEST(CodecSetupBoxesTest, FieldOrderAndTheBoxesEachCodecTakes) {
  const OpenedMovie opened = OpenVideo(Raw());
  ASSERT_NE(opened.video, nullptr);
  std::vector<std::uint8_t> stored = opened.video->media.descriptions[0];
  // The size field still holds the old total after this cut; WithBoxes writes the right one when
  // it appends a box.
  stored.resize(media::kImageDescriptionSize);  // without the muxer's own boxes
  struct FieldCase {
    std::uint8_t count, order;
    int expected;
  };
  // One field means progressive whatever the order; with two fields, orders 1, 6, 9 and 14 each
  // have their own meaning. Order 3 is none of these and must come out as unknown, not as an
  // error.
  for (const FieldCase& c : {FieldCase{1, 0, AV_FIELD_PROGRESSIVE}, FieldCase{2, 1, AV_FIELD_TT},
                             FieldCase{2, 6, AV_FIELD_BB}, FieldCase{2, 9, AV_FIELD_TB}, FieldCase{2, 14, AV_FIELD_BT},
                             FieldCase{2, 3, AV_FIELD_UNKNOWN}}) {
    // A new setup for each case, so a field order left by the one before cannot make this one
    // pass.
    VideoCodecSetup setup;
    // The box size of 10 is 4 bytes of size, 4 of type and the 2 payload bytes.
    ASSERT_EQ(ReadVideoCodecSetup(WithBoxes(stored, {0, 0, 0, 10, 'f', 'i', 'e', 'l', c.count, c.order}), setup),
              media::err::kNone);
    EXPECT_EQ(setup.fieldOrder, c.expected) << int(c.count) << "," << int(c.order);
  }
  // 'glbl' becomes the configuration; an H.264 box on a raw description does not.
  VideoCodecSetup setup;
  // The 'avcC' box comes first, so the reader has to step over it to reach 'glbl'. Had it been
  // taken, the configuration would hold 1, 2.
  ASSERT_EQ(ReadVideoCodecSetup(WithBoxes(stored, {0, 0, 0, 10, 'a', 'v', 'c', 'C', 1, 2, 0, 0, 0, 11, 'g', 'l', 'b',
                                                   'l', 7, 8, 9}),
                                setup),
            media::err::kNone);
  EXPECT_EQ(setup.extradata, (std::vector<std::uint8_t>{7, 8, 9}));
  // Too short for an image description.
  stored.resize(media::kImageDescriptionSize - 1);
  EXPECT_EQ(ReadVideoCodecSetup(stored, setup), media::err::kInvalidSampleDescription);
}

TEST(CodecSetupBoxesTest, Mpeg4ConfigurationComesFromInsideEsds) {
  const OpenedMovie opened = OpenVideo(Mpeg4());
  ASSERT_NE(opened.video, nullptr);
  std::vector<std::uint8_t> stored = opened.video->media.descriptions[0];
  VideoCodecSetup setup;
  ASSERT_EQ(ReadVideoCodecSetup(stored, setup), media::err::kNone);
  // The configuration is a visual object sequence: it starts with its code.
  ASSERT_GE(setup.extradata.size(), 4u);
  EXPECT_EQ(setup.extradata[0], 0);
  EXPECT_EQ(setup.extradata[1], 0);
  EXPECT_EQ(setup.extradata[2], 1);
  EXPECT_EQ(setup.extradata[3], 0xB0);
  // An 'esds' whose descriptor overruns its box is refused.
  stored.resize(media::kImageDescriptionSize);
  // The box's 16 bytes are 8 of header, 4 of version and flags, then tag 3 with a length of 0x40.
  // That announces 64 bytes where 2 are left. The resize above dropped the file's own 'esds', so
  // this is the only one.
  EXPECT_EQ(ReadVideoCodecSetup(WithBoxes(stored, {0, 0, 0, 16, 'e', 's', 'd', 's', 0, 0, 0, 0, 3, 0x40, 0, 0}), setup),
            media::err::kInvalidSampleDescription);
}

}  // namespace
}  // namespace reelwick::videotest
