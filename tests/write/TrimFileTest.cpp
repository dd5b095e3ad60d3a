#include <gtest/gtest.h>

#include <filesystem>

#include "media/movie/FileFailure.h"
#include "media/movie/Movie.h"
#include "media/write/WriteSteps.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/TrimRecord.h"
#include "plugin/movie/TrimFile.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

// A ten-second movie at 25 frames per second whose every frame differs
// (intra-coded pictures and PCM sound), made by the ffmpeg command.
std::string TenSecondMovie(const TempDir& dir) {
  const std::string path = dir.Path("ten.mov");
  writetest::Run("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=96x64:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000"
      " -t 10 -c:v mjpeg -q:v 10 -c:a pcm_s16le -y '" + path + "'");
  return path;
}

std::vector<std::string> Slice(const std::vector<std::string>& all, std::size_t first, std::size_t count) {
  if (first >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(first),
          all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), first + count))};
}

// The ten-second example: start 50 and end 100 at a rate scale and time
// base of 25 cut the first 50 units, then everything from unit 100 of the
// shortened movie: the copy holds units 50 to 150 of the source, frame for
// frame, with the sound of the same four seconds.
TEST(TrimFile, TenSecondExampleKeepsUnitsFiftyToOneHundredFifty) {
  TempDir dir;
  const std::string source = TenSecondMovie(dir);
  ASSERT_EQ(Probe(source, "stream=nb_frames", "v:0"), "250");
  const std::string destination = dir.Path("trimmed.mov");
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  ASSERT_EQ(Trim(importer, source, destination, 50, 100, 25), 0);
  EXPECT_EQ(writetest::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                destination + "'"),
            "100\n");
  const auto all = FrameHashes(source, "-map 0:v");
  ASSERT_EQ(all.size(), 250u);
  EXPECT_EQ(FrameHashes(destination, "-map 0:v"), Slice(all, 50, 100));
  EXPECT_NEAR(std::stod(Probe(destination, "stream=duration", "a:0")), 4.0, 0.03);
  // Self-contained, movie box first, and only the samples it shows.
  auto trimmed = OpenMovie(destination);
  ASSERT_TRUE(trimmed);
  EXPECT_TRUE(trimmed->fileInfo.movieBeforeData);
  EXPECT_EQ(trimmed->IndTrack(1)->media.SampleCount(), 100u);
  EXPECT_LT(std::filesystem::file_size(destination), std::filesystem::file_size(source) / 2);
  // The source is left as it was.
  EXPECT_EQ(FrameHashes(source, "-map 0:v"), all);
}

// Reordered pictures: the copy keeps the samples from the sync sample the
// first kept picture decodes from, and ffmpeg shows exactly the kept span.
TEST(TrimFile, ReorderedPicturesDecodeFromTheTrimStart) {
  TempDir dir;
  const std::string source = dir.Copy("h264_bframes.mp4");
  const std::string destination = dir.Path("cut.mp4");
  Importer importer(source);
  importer->rateScale = 25;
  importer->videoTrackIndex = 1;
  ASSERT_EQ(Trim(importer, source, destination, 8, 10, 25), 0);
  EXPECT_EQ(writetest::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                destination + "'"),
            "10\n");
  EXPECT_EQ(FrameHashes(destination, "-map 0:v"), Slice(FrameHashes(source, "-map 0:v"), 8, 10));
}

// Positions in a time base the movie's scale does not divide are rounded
// to the nearest unit, halves up, never cut off: a host that asks for 7/30 s
// at 25 frames a second (5.83 frames) gets the cut at frame 6. Each copy
// holds exactly the source frames that the rounded positions name.
TEST(TrimFile, PositionsThatDoNotDivideRoundToTheNearestUnit) {
  struct Case {
    std::int32_t start, end, timeBase;
    std::size_t first, count;  // in frames of 1/25 s
  };
  const Case cases[] = {
      {7, 8, 30, 6, 7},   // 5.83 -> 6, 6.67 -> 7
      {2, 9, 30, 2, 8},   // 1.67 -> 2, 7.5 -> 8
      {1, 3, 50, 1, 2},   // 0.5 -> 1, 1.5 -> 2: halves go up
      {4, 6, 25, 4, 6},   // exact
      {3, 40, 120, 1, 8}, // 0.625 -> 1, 8.33 -> 8
  };
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  const auto all = FrameHashes(source, "-map 0:v");
  ASSERT_EQ(all.size(), 13u);
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " of 1/" + std::to_string(c.timeBase) + " s");
    const std::string destination = dir.Path("rounded.mov");
    std::filesystem::remove(destination);
    ASSERT_EQ(Trim(importer, source, destination, c.start, c.end, c.timeBase), 0);
    EXPECT_EQ(FrameHashes(destination, "-map 0:v"), Slice(all, c.first, c.count));
  }

  // Sound alone, in host units of 1/44100 s at 48 kHz: 1.09 -> 1 and
  // 7.62 -> 8 samples.
  const std::string sound = dir.Copy("pcm_5_1.mov");
  Importer audio(sound);
  DescribeAsSoundAlone(audio);
  const std::string cut = dir.Path("sound.mov");
  ASSERT_EQ(Trim(audio, sound, cut, 1, 7, 44100), 0);
  EXPECT_EQ(Probe(cut, "stream=duration_ts", "a:0"), "8");
  // The copy's samples are the source's from the second one on: eight
  // samples of six 16-bit channels.
  const std::string kept = writetest::Run("ffmpeg -v error -i '" + sound +
                                          "' -map 0:a -af atrim=start_sample=1:end_sample=9 -f s16le -");
  ASSERT_EQ(kept.size(), 8u * 6 * 2);
  EXPECT_EQ(writetest::Run("ffmpeg -v error -i '" + cut + "' -map 0:a -f s16le -"), kept);
}

// A trim never writes over the file it reads: its own path in any
// spelling, a hard link and a symbolic link to it all answer 2 and leave
// the source byte for byte as it was, with nothing beside it.
TEST(TrimFile, RefusesADestinationThatIsTheSource) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  const auto bytes = ReadBytes(source);
  std::filesystem::create_hard_link(source, dir.Path("hard.mov"));
  std::filesystem::create_symlink(source, dir.Path("soft.mov"));
  std::filesystem::create_directory(dir.Path("sub"));
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  for (const std::string& destination :
       {source, dir.Path("sub/../dv_pal.mov"), dir.Path("./dv_pal.mov"), dir.Path("hard.mov"), dir.Path("soft.mov")}) {
    media::ClearFileFailure();
    EXPECT_EQ(Trim(importer, source, destination, 5, 4, 25), 2) << destination;
    EXPECT_EQ(media::LastFileFailure().code, media::err::kDuplicateFileName) << destination;
    EXPECT_EQ(ReadBytes(source), bytes) << destination;
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) ++entries;
  EXPECT_EQ(entries, 4u);  // the source, its two links and the folder
  // The importer still reads the source.
  EXPECT_EQ(Trim(importer, source, dir.Path("copy.mov"), 5, 4, 25), 0);
  EXPECT_EQ(FrameHashes(dir.Path("copy.mov"), "-map 0:v"), Slice(FrameHashes(source, "-map 0:v"), 5, 4));
}

// A raw DV stream trims into a QuickTime movie of its frames.
TEST(TrimFile, RawDVStreamIntoAMovie) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.dv");
  Importer importer(source);
  ASSERT_NE(importer->movie, nullptr);
  DescribeAsPicturesAt25(importer);
  const std::string destination = dir.Path("dv.mov");
  ASSERT_EQ(Trim(importer, source, destination, 3, 5, 25), 0);
  EXPECT_EQ(FrameHashes(destination, "-map 0:v"), Slice(FrameHashes(source, "-map 0:v"), 3, 5));
}

// No cut at the head for a start of 0, none at the tail past the end; a
// movie of sound alone is cut in its sample rate's scale.
TEST(TrimFile, WholeMovieAndSoundAlone) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  const std::string whole = dir.Path("whole.mov");
  ASSERT_EQ(Trim(importer, source, whole, 0, 1000, 25), 0);
  EXPECT_EQ(FrameMd5(whole), FrameMd5(source));

  const std::string sound = dir.Copy("pcm_5_1.mov");
  Importer audio(sound);
  DescribeAsSoundAlone(audio);
  const std::string cut = dir.Path("sound.mov");
  // From 0.1 s for 0.2 s, in host units of 1/1000 s.
  ASSERT_EQ(Trim(audio, sound, cut, 100, 200, 1000), 0);
  EXPECT_NEAR(std::stod(Probe(cut, "stream=duration", "a:0")), 0.2, 0.001);
}

// Failures answer 2: a missing source, an unknown time base, a destination
// that cannot be named or written. A file at the destination stays whole.
TEST(TrimFile, FailuresAnswerTwo) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  Importer importer(source);
  importer->rateScale = 25;
  importer->videoTrackIndex = 1;
  EXPECT_EQ(Trim(importer, dir.Path("missing.mov"), dir.Path("a.mov"), 0, 5, 25), 2);
  EXPECT_EQ(Trim(importer, source, dir.Path("b.mov"), 0, 5, 0), 2);
  EXPECT_EQ(Trim(importer, source, "", 0, 5, 25), 2);
  EXPECT_EQ(Trim(importer, source, dir.Path("no/such/dir/c.mov"), 0, 5, 25), 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.mov")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("b.mov")));

  const std::string existing = dir.Copy("prores_hq.mov", "existing.mov");
  const auto bytes = ReadBytes(existing);
  bool succeeded = false;
  int failures = 0;
  for (std::int32_t step = 1; step <= 40 && !succeeded; ++step) {
    media::testing::FailWriteStep(step);
    const std::int32_t result = Trim(importer, source, existing, 2, 5, 25);
    media::testing::ResetWriteSteps();
    if (result == 0) {
      succeeded = true;
      EXPECT_EQ(Probe(existing, "stream=nb_frames", "v:0"), "5");
    } else {
      ++failures;
      EXPECT_EQ(result, 2);
      EXPECT_EQ(ReadBytes(existing), bytes) << "step " << step;
    }
    // No temporary file is left beside it.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path(""))) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "step " << step;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 3);
}

}  // namespace
}  // namespace reelwick::writetest
