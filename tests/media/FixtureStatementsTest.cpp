// What the frame path's fixtures state about their pictures, read through
// the engine: the colour, gamma, aspect and field boxes and the depth in the
// video description, and the open GOP's sync samples. Where ffprobe reads
// the same statement it is asked too, so that a box the engine finds in the
// wrong place, or a fixture made again without it, fails here rather than
// in a frame test far away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

std::vector<std::uint8_t> Nclc(std::uint8_t primaries, std::uint8_t transfer, std::uint8_t matrix) {
  return {'n', 'c', 'l', 'c', 0, primaries, 0, transfer, 0, matrix};
}

std::vector<std::uint8_t> Nclx(std::uint8_t primaries, std::uint8_t transfer, std::uint8_t matrix, bool full) {
  std::vector<std::uint8_t> out = {'n', 'c', 'l', 'x', 0, primaries, 0, transfer, 0, matrix};
  out.push_back(full ? 0x80 : 0x00);
  return out;
}

// ffprobe's names for the colour codes the fixtures use.
std::string ColourName(std::uint8_t code) {
  switch (code) {
    case 1: return "bt709";
    case 6: return "smpte170m";
    default: return "code " + std::to_string(code);
  }
}

struct Statement {
  const char* file;
  std::uint16_t depth;
  std::optional<std::vector<std::uint8_t>> colr;  // nullopt: no 'colr' box
  std::optional<std::uint32_t> gama;              // 16.16; nullopt: no 'gama' box
  std::pair<std::uint32_t, std::uint32_t> pasp;   // {0, 0}: no 'pasp' box
  std::vector<std::uint8_t> fiel;                 // empty: no 'fiel' box
  // ffprobe takes the colour from the box (not from the decoder's own
  // reading of the stream, as it does for JPEG).
  bool probeReadsColr;
};

const Statement kStatements[] = {
    {"h264_bt709_full.mp4", 24, Nclx(1, 1, 1, true), std::nullopt, {1, 1}, {}, true},
    {"mpeg4_bt709.mov", 24, Nclc(1, 1, 1), std::nullopt, {1, 1}, {}, true},
    {"mpeg4_gama28.mov", 24, std::nullopt, 0x0002CCCD, {1, 1}, {}, false},
    {"png_gama18.mov", 24, std::nullopt, 0x0001CCCD, {1, 1}, {1, 0}, false},
    {"png_rgba.mov", 32, std::nullopt, std::nullopt, {1, 1}, {1, 0}, false},
    {"raw_rgb24.mov", 24, std::nullopt, std::nullopt, {1, 1}, {1, 0}, false},
    {"raw_argb32.mov", 32, std::nullopt, std::nullopt, {1, 1}, {1, 0}, false},
    {"prores_4444_alpha.mov", 32, std::nullopt, std::nullopt, {1, 1}, {1, 0}, false},
    {"dv_ntsc_wide.mov", 24, std::nullopt, std::nullopt, {32, 27}, {1, 0}, false},
    {"gstreamer/h264_qtmux.mov", 24, Nclc(6, 6, 6), std::nullopt, {1, 1}, {1, 0}, true},
    {"gstreamer/h264_mp4mux.mp4", 24, Nclx(6, 6, 6, false), std::nullopt, {1, 1}, {}, true},
    {"gstreamer/jpeg_qtmux.mov", 24, Nclc(6, 6, 6), std::nullopt, {1, 1}, {1, 0}, false},
    {"gstreamer/uyvy_qtmux.mov", 24, std::nullopt, std::nullopt, {1, 1}, {1, 0}, false},
    {"gstreamer/dv_qtmux.mov", 24, Nclc(6, 6, 6), std::nullopt, {8, 9}, {1, 0}, true},
};

TEST(FixtureStatements, VideoDescriptionsCarryTheStatedExtensions) {
  const std::uint32_t vide = FourCC("vide");
  for (const Statement& c : kStatements) {
    SCOPED_TRACE(c.file);
    const std::string path = FixturePath(c.file);
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    const Track* track = movie->IndTrack(1);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->media.handlerType, vide);
    ASSERT_FALSE(track->media.descriptions.empty());
    const std::vector<std::uint8_t>& stored = track->media.descriptions.front();
    // The depth field follows the 32-byte compressor name, 82 bytes in.
    ASSERT_GE(stored.size(), 86u);
    EXPECT_EQ((stored[82] << 8) | stored[83], c.depth);

    std::span<const std::uint8_t> payload;
    const bool hasColr = FindDescriptionExtension(vide, stored, FourCC("colr"), 1, payload);
    ASSERT_EQ(hasColr, c.colr.has_value());
    if (hasColr) { EXPECT_EQ(Bytes(payload), *c.colr); }

    const bool hasGama = FindDescriptionExtension(vide, stored, FourCC("gama"), 1, payload);
    ASSERT_EQ(hasGama, c.gama.has_value());
    if (hasGama) {
      ASSERT_EQ(payload.size(), 4u);
      EXPECT_EQ((std::uint32_t{payload[0]} << 24) | (payload[1] << 16) | (payload[2] << 8) | payload[3], *c.gama);
    }

    const bool hasPasp = FindDescriptionExtension(vide, stored, FourCC("pasp"), 1, payload);
    ASSERT_EQ(hasPasp, c.pasp.first != 0);
    if (hasPasp) {
      ASSERT_EQ(payload.size(), 8u);
      const auto u32 = [&](std::size_t at) {
        return (std::uint32_t{payload[at]} << 24) | (payload[at + 1] << 16) | (payload[at + 2] << 8) | payload[at + 3];
      };
      EXPECT_EQ(u32(0), c.pasp.first);
      EXPECT_EQ(u32(4), c.pasp.second);
    }

    const bool hasFiel = FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, payload);
    ASSERT_EQ(hasFiel, !c.fiel.empty());
    if (hasFiel) { EXPECT_EQ(Bytes(payload), c.fiel); }

    // ffprobe on the same file: the pixel aspect always, the colour where
    // it reads the box.
    auto probe = ProbeVideo(path, "sample_aspect_ratio,color_primaries,color_transfer,color_space,color_range");
    EXPECT_EQ(probe["sample_aspect_ratio"], std::to_string(c.pasp.first) + ":" + std::to_string(c.pasp.second));
    if (c.probeReadsColr) {
      const std::vector<std::uint8_t>& colr = *c.colr;
      EXPECT_EQ(probe["color_primaries"], ColourName(colr[5]));
      EXPECT_EQ(probe["color_transfer"], ColourName(colr[7]));
      EXPECT_EQ(probe["color_space"], ColourName(colr[9]));
      if (colr.size() == 11) { EXPECT_EQ(probe["color_range"], (colr[10] & 0x80) ? "pc" : "tv"); }
    }
  }
}

// The NAL unit types in one length-prefixed H.264 sample (4-byte lengths,
// as both fixtures' 'avcC' say).
std::vector<int> NalTypes(const std::vector<std::uint8_t>& sample) {
  std::vector<int> types;
  std::size_t at = 0;
  while (at + 4 < sample.size()) {
    const std::size_t length = (std::size_t{sample[at]} << 24) | (std::size_t{sample[at + 1]} << 16) |
                               (std::size_t{sample[at + 2]} << 8) | sample[at + 3];
    if (length == 0 || length > sample.size() - at - 4) break;
    types.push_back(sample[at + 4] & 0x1F);
    at += 4 + length;
  }
  return types;
}

bool Has(const std::vector<int>& types, int type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// h264_open_gop.mp4: the sync samples after the first are I-pictures that
// are not IDR, and the B-pictures that follow each in decode order are shown
// before it. ffprobe's decoded frames say which frames are key I-frames.
TEST(FixtureStatements, OpenGopSyncSamplesAreNonIdrIPicturesWithLeadingBPictures) {
  const std::string path = FixturePath("h264_open_gop.mp4");
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  const Media& media = movie->IndTrack(1)->media;
  ASSERT_EQ(media.SampleCount(), 100u);

  std::vector<std::uint32_t> sync;
  for (std::uint32_t n = 1; n <= media.SampleCount(); ++n) {
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    if (sample.sync) sync.push_back(n);
  }
  ASSERT_EQ(sync, (std::vector<std::uint32_t>{1, 46, 94}));

  for (std::uint32_t n : sync) {
    SCOPED_TRACE("sample " + std::to_string(n));
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(media.ReadSample(sample, bytes), err::kNone);
    const std::vector<int> types = NalTypes(bytes);
    // 5: a slice of an IDR picture; 1: of any other picture; 6: SEI (the
    // recovery point that makes a non-IDR picture a place to start).
    EXPECT_EQ(Has(types, 5), n == 1);
    EXPECT_EQ(Has(types, 1), n != 1);
    if (n != 1) { EXPECT_TRUE(Has(types, 6)); }
    // The next three in decode order are shown before the I-picture.
    const std::int64_t shown = sample.decodeTime + sample.displayOffset;
    for (std::uint32_t k = n + 1; k <= n + 3 && n != 1; ++k) {
      SampleEntry leading;
      ASSERT_TRUE(media.samples.SampleAt(k, leading));
      EXPECT_FALSE(leading.sync);
      EXPECT_LT(leading.decodeTime + leading.displayOffset, shown) << "sample " << k;
    }
  }

  // ffprobe decodes three key frames, all I-pictures, at the display times
  // of the sync samples.
  const std::string frames = RunCommand("ffprobe -v error -show_frames -show_entries frame=key_frame,pict_type,pts "
                                        "-of csv=p=0 '" + path + "'");
  std::vector<std::int64_t> keyTimes;
  std::size_t at = 0;
  int decoded = 0;
  while (at < frames.size()) {
    std::size_t end = frames.find('\n', at);
    if (end == std::string::npos) end = frames.size();
    const std::string line = frames.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    ++decoded;
    if (line.rfind("1,", 0) == 0) {
      EXPECT_NE(line.find(",I"), std::string::npos) << line;
      keyTimes.push_back(std::stoll(line.substr(2)));
    }
  }
  EXPECT_EQ(decoded, 100);
  ASSERT_EQ(keyTimes.size(), sync.size());
  SampleEntry first;
  ASSERT_TRUE(media.samples.SampleAt(1, first));
  for (std::size_t i = 0; i < sync.size(); ++i) {
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(sync[i], sample));
    // ffprobe's times have the edit list's shift taken out.
    EXPECT_EQ(keyTimes[i], (sample.decodeTime + sample.displayOffset) - (first.decodeTime + first.displayOffset));
  }
}

}  // namespace
}  // namespace media::test
