/*
 * Builds the image description of each listed DV stream, and the sound description where the
 * stream has audio, and checks their fields at fixed big-endian offsets. The same bytes are then
 * wrapped with all the stream's frames into a scratch movie that ffprobe reads. Its answers are
 * compared with the format the opened stream reported, so a description must be right both byte by
 * byte and to an independent reader.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DVTestFiles.h"
#include "DVTestMovie.h"
#include "media/dv/DVSampleDescriptions.h"
#include "media/dv/DVStream.h"

namespace {

using media::FourCC;
using media::dv::DVStream;

// Each byte is widened before the shift, since a promoted int would run into its sign bit for a
// first byte of 0x80 or more.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] << 8 | b[at + 1]);
}

// Takes the most significant byte first, so 0x64766370 becomes "dvcp", the form in which ffprobe
// gives the tag.
std::string TagText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(char(code >> shift));
  return text;
}

class DVSampleDescriptions : public ::testing::TestWithParam<const char*> {};

// The descriptions laid out as a movie file stores them, and read back by
// ffprobe from a movie that wraps the stream's own frames.
TEST_P(DVSampleDescriptions, ReadBackByFfprobeFromAMovieAroundTheFrames) {
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(dvtest::StreamPath(GetParam()), stream), media::err::kNone);
  const auto& format = stream->Format();

  const std::vector<std::uint8_t> image = media::dv::MakeDVImageDescription(format);
  // Fatal on failure, because the reads below index up to byte 85 without a bounds check.
  ASSERT_EQ(image.size(), 86u);
  EXPECT_EQ(U32At(image, 0), 86u);
  EXPECT_EQ(U32At(image, 4), format.codec);
  EXPECT_EQ(U16At(image, 14), 1);  // data reference
  EXPECT_EQ(U16At(image, 32), format.displayWidth);
  EXPECT_EQ(U16At(image, 34), format.displayHeight);
  // The name is a length byte at 50 followed by its text, in a 32-byte field that ends where the
  // depth begins at 82.
  const std::string name(reinterpret_cast<const char*>(&image[51]), image[50]);
  EXPECT_EQ(name, media::dv::DVCompressorName(format));
  EXPECT_EQ(U16At(image, 82), 24);
  EXPECT_EQ(U16At(image, 84), 0xFFFF);

  std::vector<dvtest::MovieTrack> tracks = {{FourCC("vide"), image, format.timeScale,
                                             std::uint32_t(format.frameDuration),
                                             format.displayWidth, format.displayHeight}};
  if (format.audio) {
    const std::vector<std::uint8_t> sound = media::dv::MakeDVSoundDescription(*format.audio);
    ASSERT_EQ(sound.size(), 36u);
    EXPECT_EQ(U32At(sound, 0), 36u);
    EXPECT_EQ(U32At(sound, 4), FourCC("dvca"));
    EXPECT_EQ(U16At(sound, 24), format.audio->channels);
    EXPECT_EQ(U16At(sound, 26), 16);
    // The rate is stored as 16.16 fixed point: 48000 becomes 0xBB800000, which still fits in 32
    // unsigned bits.
    EXPECT_EQ(U32At(sound, 32), format.audio->sampleRate << 16);
    // DV audio lies inside the frames, so the sound track uses the video's time scale and frame
    // duration, and it has no picture size.
    tracks.push_back({FourCC("soun"), sound, format.timeScale,
                      std::uint32_t(format.frameDuration), 0, 0});
  }

  std::vector<std::uint8_t> frames;
  for (std::uint32_t i = 0; i < stream->FrameCount(); ++i) {
    std::vector<std::uint8_t> frame;
    ASSERT_EQ(stream->ReadFrame(i, frame), media::err::kNone);
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  const std::string path = dvtest::WriteScratch(
      "wrapped.mov", dvtest::WrapInMovie(frames, stream->FrameCount(), format.frameSize, tracks));
  const dvtest::Probe probe = dvtest::RunFfprobe(path);
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(probe.codecTag, TagText(format.codec));
  EXPECT_EQ(probe.codecName, "dvvideo");
  EXPECT_EQ(probe.videoPackets.size(), stream->FrameCount());
  if (format.audio) {
    ASSERT_EQ(probe.audio.size(), 1u);
    EXPECT_EQ(probe.audio[0].codecTag, "dvca");
    EXPECT_EQ(probe.audio[0].sampleRate, int(format.audio->sampleRate));
    EXPECT_EQ(probe.audio[0].channels, format.audio->channels);
  } else {
    EXPECT_TRUE(probe.audio.empty());
  }
}

// The stream name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, DVSampleDescriptions,
                         ::testing::Values("ntsc", "ntsc_mute", "pal", "dvcpro_pal", "dv50_ntsc",
                                           "dv50_pal", "hd1080_60", "hd1080_50", "hd720_60",
                                           "hd720_50"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
