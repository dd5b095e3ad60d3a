// The engine's decompressors checked against ffprobe on the fixtures: every
// fixture's video codec type has a decompressor, and the pixel formats it
// delivers that file's pictures in include 'b64a' exactly when ffprobe
// reports a picture of more than 8 bits per component.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/components/ComponentRegistry.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/movie/Track.h"
#include "plugin/quicktime/Components.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/KnownFaults.h"

namespace {

using namespace reelwick;

struct PipeCloser {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

std::string Shell(const std::string& command) {
  std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) return {};
  std::string out;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) out += buffer.data();
  return out;
}

std::vector<std::uint32_t> Cpix(qt::Component component) {
  std::vector<std::uint8_t> bytes;
  if (qt::GetComponentPublicResource(component, media::FourCC("cpix"), 1, &bytes) != qt::noErr)
    return {};
  std::vector<std::uint32_t> formats;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    formats.push_back((std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                      (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3]);
  }
  return formats;
}

TEST(CodecComponentsPeerTest, FixtureCodecsHaveDecompressorsWithTheRightDepth) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  int checked = 0;
  int deep = 0;
  for (const std::string& name :
       reelwick::testfiles::FixtureNames(REELWICK_FIXTURES, {".mov", ".mp4", ".3gp"})) {
    const std::string path = std::string(REELWICK_FIXTURES) + "/" + name;
    const std::string answer =
        Shell("ffprobe -v error -select_streams v:0 -show_entries stream=codec_tag_string,pix_fmt "
            "-of csv=p=0 '" + path + "'");
    const auto comma = answer.find(',');
    if (comma == std::string::npos) continue;  // no video track
    SCOPED_TRACE(name + ": " + answer);
    const std::string tag = answer.substr(0, comma);
    std::string pixelFormat = answer.substr(comma + 1);
    pixelFormat.erase(pixelFormat.find_last_not_of("\r\n ") + 1);
    ASSERT_EQ(tag.size(), 4u);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(av_get_pix_fmt(pixelFormat.c_str()));
    ASSERT_NE(descriptor, nullptr);
    const bool moreThan8Bits = descriptor->comp[0].depth > 8;
    const std::uint32_t type = (std::uint32_t{static_cast<unsigned char>(tag[0])} << 24) |
                               (std::uint32_t{static_cast<unsigned char>(tag[1])} << 16) |
                               (std::uint32_t{static_cast<unsigned char>(tag[2])} << 8) |
                               std::uint32_t{static_cast<unsigned char>(tag[3])};

    qt::ComponentDescription looking;
    looking.componentType = qt::decompressorComponentType;
    looking.componentSubType = type;
    looking.componentFlagsMask = qt::cmpIsMissing;
    const qt::Component component = qt::FindNextComponent(0, &looking);
    bool found = false;
    reelwick::testfiles::CompareAllowingKnownFault(name, "components: a decompressor for the codec", [&] {
      ASSERT_NE(component, 0u) << "no decompressor for '" << tag << "'";
      found = true;
    });
    if (!found) continue;
    // A codec type whose streams come in 8 and 10 bits alike ('avc1',
    // HEVC, AV1) has a decompressor that can deliver 64-bit ARGB, so a
    // 10-bit file of it is never kept from it; which pictures it delivers
    // that way is the file's own answer below.
    const auto formats = Cpix(component);
    const bool codecOffersDeep = std::count(formats.begin(), formats.end(), media::FourCC("b64a")) == 1;
    if (moreThan8Bits) {
      EXPECT_TRUE(codecOffersDeep);
    }

    // The file's pictures: 64-bit ARGB exactly when ffprobe reports more
    // than 8 bits a component.
    std::unique_ptr<media::Movie> movie;
    ASSERT_EQ(media::OpenMovie(path, 0, movie), media::err::kNone);
    media::Media* video = nullptr;
    for (const auto& track : movie->tracks) {
      if (track->media.handlerType == media::FourCC("vide") && video == nullptr) video = &track->media;
    }
    ASSERT_NE(video, nullptr);
    std::vector<qt::OSType> delivered;
    ASSERT_EQ(qt::GetMediaDecompressorPixelFormats(video, 1, &delivered), qt::noErr);
    const bool deliversDeep = std::count(delivered.begin(), delivered.end(), media::FourCC("b64a")) == 1;
    EXPECT_EQ(deliversDeep, moreThan8Bits);
    // Everything else the codec lists stays, in its order.
    std::vector<qt::OSType> rest = formats;
    std::erase(rest, media::FourCC("b64a"));
    std::erase(delivered, media::FourCC("b64a"));
    EXPECT_EQ(delivered, rest);
    ++checked;
    deep += moreThan8Bits ? 1 : 0;
  }
  // The fixtures hold 8-bit and 10-bit pictures; a run that saw none of one
  // kind would prove nothing about it.
  EXPECT_GE(checked, 5);
  EXPECT_GE(deep, 1);
  EXPECT_LT(deep, checked);
}

// What libavcodec itself says it can decode and encode, asked through the
// ffmpeg command: the engine offers a decompressor for a codec type exactly
// when the decoder exists, and a compressor exactly when an encoder does.
TEST(CodecComponentsPeerTest, DecompressorsAndCompressorsFollowFfmpegsCodecs) {
  if (Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string decoders = Shell("ffmpeg -hide_banner -decoders 2>/dev/null");
  const std::string encoders = Shell("ffmpeg -hide_banner -encoders 2>/dev/null");
  ASSERT_FALSE(decoders.empty());
  const auto lists = [](const std::string& table, const std::string& name) {
    return table.find(" " + name + " ") != std::string::npos;
  };
  struct Case {
    const char* codec;
    const char* ffmpegName;
  };
  const Case cases[] = {{"dvc ", "dvvideo"}, {"v210", "v210"},  {"apch", "prores"},
                        {"mp4v", "mpeg4"},   {"jpeg", "mjpeg"}, {"mjpb", "mjpegb"},
                        {"png ", "png"},     {"r210", "r210"},  {"R10k", "r10k"},
                        {"avc1", "h264"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    for (const qt::OSType type : {qt::decompressorComponentType, qt::compressorComponentType}) {
      qt::ComponentDescription looking;
      looking.componentType = type;
      looking.componentSubType = (std::uint32_t{static_cast<unsigned char>(c.codec[0])} << 24) |
                                 (std::uint32_t{static_cast<unsigned char>(c.codec[1])} << 16) |
                                 (std::uint32_t{static_cast<unsigned char>(c.codec[2])} << 8) |
                                 std::uint32_t{static_cast<unsigned char>(c.codec[3])};
      const bool present = qt::FindNextComponent(0, &looking) != 0;
      if (type == qt::decompressorComponentType) {
        EXPECT_EQ(present, lists(decoders, c.ffmpegName));
      } else if (std::string(c.ffmpegName) != "h264" && std::string(c.ffmpegName) != "prores") {
        // H.264 and ProRes encoders go by other names (libx264, prores_ks);
        // the rest share the decoder's name.
        EXPECT_EQ(present, lists(encoders, c.ffmpegName));
      }
    }
  }
}

}  // namespace
