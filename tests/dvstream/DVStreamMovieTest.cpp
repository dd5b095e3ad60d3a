/*
 * Opens raw DV streams as movies and checks the tracks, descriptions and sample tables that come
 * out. The parameterized test holds each movie against three views of the same file: DVStream's
 * format and frame offsets, ffprobe's packets, and the raw bytes. The other tests build scratch
 * files by cutting, filling or stretching data, to pin down error codes, the rounding down of
 * partial frames and offsets beyond 32 bits. Every path comes from dvtest, whose scratch files
 * belong to the running test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DVTestFiles.h"
#include "media/dv/DVSampleDescriptions.h"
#include "media/dv/DVStream.h"
#include "media/dv/DVStreamMovie.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"

namespace {

using media::FourCC;
using media::Movie;
using media::dv::DVStream;

class DVStreamMovie : public ::testing::TestWithParam<const char*> {};

// Opening a stream by path gives the movie the stream describes: its frames
// as the video samples at the times ffprobe gives them, and the same frames
// as the samples of a sound track when they carry audio.
TEST_P(DVStreamMovie, OpensByPathWithTheFramesAsSamples) {
  const std::string path = dvtest::StreamPath(GetParam());
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(path, stream), media::err::kNone);
  const auto& format = stream->Format();
  const std::vector<std::uint8_t> file = dvtest::ReadBytes(path);
  const dvtest::Probe probe = dvtest::RunFfprobe(path);
  ASSERT_TRUE(probe.ok);

  std::unique_ptr<Movie> movie;
  ASSERT_EQ(media::OpenMovie(path, 0, movie), media::err::kNone);
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(movie->TrackCount(), format.audio ? 2 : 1);
  EXPECT_EQ(movie->TimeScale(), format.timeScale);
  const std::int64_t frames = stream->FrameCount();
  EXPECT_EQ(movie->Duration(), frames * format.frameDuration);

  media::Track* video = movie->IndTrackType(1, FourCC("vide"), media::kMovieTrackMediaType);
  ASSERT_NE(video, nullptr);
  // Track width and height are 16.16 fixed point, so 720 pixels is stored as 720 << 16 = 47185920.
  // The display size belongs here, not the encoded one, which is narrower for the HD kinds.
  EXPECT_EQ(video->width, std::int32_t(format.displayWidth) << 16);
  EXPECT_EQ(video->height, std::int32_t(format.displayHeight) << 16);
  EXPECT_FALSE(video->hasEditList);
  const media::Media& media = video->media;
  EXPECT_EQ(media.handlerType, FourCC("vide"));
  EXPECT_EQ(media.timeScale, format.timeScale);
  ASSERT_EQ(media.DescriptionCount(), 1);
  EXPECT_EQ(media.DescriptionFormat(1), format.codec);
  EXPECT_EQ(media.descriptions[0], media::dv::MakeDVImageDescription(format));
  ASSERT_EQ(media.SampleCount(), probe.videoPackets.size());

  std::vector<std::uint8_t> bytes;
  // Sample numbers start at 1 and the packet vector at 0, hence the n - 1. The counts were
  // asserted equal above, which keeps that index in range.
  for (std::uint32_t n = 1; n <= media.SampleCount(); ++n) {
    SCOPED_TRACE("sample " + std::to_string(n));
    const dvtest::ProbedPacket& packet = probe.videoPackets[n - 1];
    media::SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    EXPECT_EQ(sample.offset, packet.pos);
    EXPECT_EQ(sample.size, packet.size);
    EXPECT_EQ(sample.duration, std::uint32_t(format.frameDuration));
    EXPECT_TRUE(sample.sync);
    EXPECT_NEAR(double(sample.decodeTime) / format.timeScale, packet.time, 1e-4);
    media::SampleEntry byTime;
    // The last tick of a sample must still find that sample. With 100 ticks per frame, sample 2
    // covers 100 to 199, so time 199 gives 2 and not 3.
    ASSERT_TRUE(media.samples.SampleAtTime(sample.decodeTime + format.frameDuration - 1, byTime));
    EXPECT_EQ(byTime.number, n);
    ASSERT_EQ(media.ReadSample(sample, bytes), media::err::kNone);
    ASSERT_EQ(bytes.size(), format.frameSize);
    EXPECT_EQ(std::memcmp(bytes.data(), file.data() + sample.offset, bytes.size()), 0);
  }

  media::Track* sound = movie->IndTrackType(1, FourCC("soun"), media::kMovieTrackMediaType);
  if (!format.audio) {
    EXPECT_EQ(sound, nullptr);
    return;
  }
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->volume, 0x100);
  EXPECT_EQ(sound->media.handlerType, FourCC("soun"));
  EXPECT_EQ(sound->media.DescriptionFormat(1), media::dv::kDVAudioFormat);
  EXPECT_EQ(sound->media.descriptions[0], media::dv::MakeDVSoundDescription(*format.audio));
  EXPECT_EQ(sound->media.SampleCount(), media.SampleCount());
  EXPECT_EQ(sound->Duration(), video->Duration());
  // Sound media count sample frames: the span of every DV frame in samples,
  // which for these locked streams is what the frames' source packs say.
  EXPECT_EQ(sound->media.timeScale, static_cast<std::int32_t>(format.audio->sampleRate));
  std::int64_t packed = 0;
  // ReadDVAudioSampleCount may give no value for a frame. Then the sum would fall short of the
  // track's duration, so the comparison is made only when each frame gave a count.
  bool everyFrameCounted = true;
  for (std::uint32_t n = 0; n < stream->FrameCount(); ++n) {
    const auto count = media::dv::ReadDVAudioSampleCount(
        std::span<const std::uint8_t>(file.data() + stream->FrameOffset(n), format.frameSize), format);
    everyFrameCounted = everyFrameCounted && count.has_value();
    if (count) packed += *count;
  }
  if (everyFrameCounted) {
    EXPECT_EQ(sound->media.Duration(), packed);
  }
  media::SampleEntry last;
  ASSERT_TRUE(sound->media.samples.SampleAt(sound->media.SampleCount(), last));
  EXPECT_EQ(last.offset, stream->FrameOffset(stream->FrameCount() - 1));
  EXPECT_EQ(last.size, format.frameSize);
}

INSTANTIATE_TEST_SUITE_P(, DVStreamMovie,
                         ::testing::Values("ntsc", "ntsc_mute", "pal", "dvcpro_pal", "dv50_ntsc",
                                           "dv50_pal", "hd1080_60", "hd1080_50", "hd720_60",
                                           "hd720_50"),
                         [](const auto& param) { return std::string(param.param); });

TEST(DVStreamMovieOpen, BrokenStreamsKeepTheirCodeAndOtherFilesAreNotMovies) {
  const std::vector<std::uint8_t> ntsc = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  // Guards the iterator arithmetic below, which takes the first 60000 bytes: half of one
  // 120000-byte NTSC frame.
  ASSERT_GT(ntsc.size(), 120000u);
  // The start of a real frame is recognised as DV but holds no whole frame, hence kInvalidMovie.
  // The noise is longer than an NTSC frame, so its content and not its length makes it
  // kNotAMovieFile.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    media::Result expected;
  } cases[] = {
      {"half_frame.dv", {ntsc.begin(), ntsc.begin() + 60000}, media::err::kInvalidMovie},
      {"noise.dv", std::vector<std::uint8_t>(200000, 0x5A), media::err::kNotAMovieFile},
      {"empty.dv", {}, media::err::kNotAMovieFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Movie> movie;
    EXPECT_EQ(media::OpenMovie(dvtest::WriteScratch(c.name, c.bytes), 0, movie), c.expected);
    EXPECT_EQ(movie, nullptr);
    // Calling the DV opener directly must give the same code as the general OpenMovie.
    // WriteScratch replaces the file with the same bytes.
    EXPECT_EQ(media::dv::OpenDVStreamMovie(dvtest::WriteScratch(c.name, c.bytes), 0, movie),
              c.expected);
  }
}

TEST(DVStreamMovieOpen, ACutStreamDropsItsPartialFrame) {
  const std::vector<std::uint8_t> pal = dvtest::ReadBytes(dvtest::StreamPath("pal"));
  ASSERT_GE(pal.size(), 3 * 144000u);
  // Two PAL frames and 5000 bytes of a third: 293000 bytes, and 293000 / 144000 rounds down to 2
  // samples.
  const std::vector<std::uint8_t> cut(pal.begin(), pal.begin() + 2 * 144000 + 5000);
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(media::OpenMovie(dvtest::WriteScratch("cut.dv", cut), 0, movie), media::err::kNone);
  ASSERT_GE(movie->TrackCount(), 1);
  EXPECT_EQ(movie->IndTrack(1)->media.SampleCount(), 2u);
  EXPECT_EQ(movie->Duration(), 2);
}

}  // namespace

namespace {

// An hour of NTSC DV is 108000 frames, almost 13 GB: frame offsets pass 4 GB
// and the table must not grow with the frames. The file is sparse: two real
// frames, then a hole up to the hour's size (the hole reads as zeros).
TEST(DVStreamMovieOpen, AnHourLongStreamOpensWithOffsetsPastFourGigabytes) {
  const std::vector<std::uint8_t> ntsc = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  ASSERT_GE(ntsc.size(), 2 * 120000u);
  const std::string path = dvtest::WriteScratch(
      "hour.dv", std::vector<std::uint8_t>(ntsc.begin(), ntsc.begin() + 2 * 120000));
  constexpr std::uint32_t kFrames = 108000;
  // 108000 * 120000 is 12960000000, too large for 32 bits, so the product is taken in 64. The
  // extra 119999 bytes are one short of another frame and must not raise the count.
  constexpr std::uint64_t kSize = std::uint64_t{kFrames} * 120000 + 119999;
  std::error_code error;
  std::filesystem::resize_file(path, kSize, error);
  if (error) GTEST_SKIP() << "no room for a sparse file here: " << error.message();

  std::unique_ptr<Movie> movie;
  // The result is kept and asserted only after the file is shrunk, because a failed ASSERT leaves
  // the test at once. The checks that follow use the sample table and do not read frame data.
  const media::Result result = media::OpenMovie(path, 0, movie);
  std::filesystem::resize_file(path, 0, error);  // give the space back whatever happens
  ASSERT_EQ(result, media::err::kNone);
  const media::Media& media = movie->IndTrack(1)->media;
  ASSERT_EQ(media.SampleCount(), kFrames);
  EXPECT_EQ(movie->Duration(), std::int64_t{kFrames} * 100);
  media::SampleEntry last;
  // The final tick, 10799999, lies in frame 108000, which starts at 107999 * 120000 = 12959880000.
  ASSERT_TRUE(media.samples.SampleAtTime(std::int64_t{kFrames} * 100 - 1, last));
  EXPECT_EQ(last.number, kFrames);
  EXPECT_EQ(last.offset, std::uint64_t{kFrames - 1} * 120000);
  EXPECT_GT(last.offset, std::uint64_t{1} << 32);
  EXPECT_EQ(last.size, 120000u);
}

}  // namespace
