// Damaged, cut and unreadable samples and descriptions no decoder takes:
// each gives its code and no picture, and the next good picture is exact.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "media/movie/MovieErrors.h"
#include "tests/audio/AudioPeer.h"
#include "tests/support/FileBytes.h"
#include "tests/video/TrackBuilding.h"
#include "tests/video/VideoPeer.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace reelwick::videotest {
namespace {

using media::video::Picture;
using media::video::TrackPictures;
namespace files = reelwick::testfiles;

// A GOP of at most 20 pictures leaves many samples that can't be decoded alone. faststart puts the
// movie header before the media data, so a file cut short at its tail still has its whole sample
// table.
std::string LongGop() {
  return MadeWithFfmpeg("bad_long_gop.mp4",
                        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 60 -c:v libx264 -preset veryfast -bf 2 "
                        "-g 20 -movflags +faststart");
}

// One row of the damaged-sample test. path is a function, not a string, so the file is made or
// found when the test runs and not while kDamages is being initialised.
struct Damage {
  const char* name;
  std::string (*path)();
  // Handed to PeerHashes for the expected hashes; MD5s only compare if it is the format the
  // track's pictures come out in.
  const char* pixelFormat;
  std::uint32_t damaged;  // sample overwritten with noise
  // Leading bytes left as they were: with its headers whole, the decoder
  // conceals the rest and flags the picture rather than dropping it.
  std::uint32_t kept;
};

std::string Prores() { return audiotest::Fixture("prores_hq.mov"); }
std::string Png() {
  return MadeWithFfmpeg("bad_png.mov", "-f lavfi -i testsrc2=size=96x64:rate=10 -frames:v 8 -c:v png -pix_fmt rgb24");
}

std::string Mpeg4() { return audiotest::Fixture("timecode_df.mov"); }

// In the last row noise starts at byte 20 of sample 5, so the decoder may still hand out a
// picture; the test wants the codec error there too, as in the rows with nothing kept.
const Damage kDamages[] = {
    {"prores", Prores, "yuv422p10le", 5, 0},
    {"png", Png, "rgb24", 3, 0},
    {"h264", LongGop, "yuv420p", 25, 0},
    {"mpeg4_concealed", Mpeg4, "yuv420p", 5, 20},
};

class DamagedSampleTest : public ::testing::TestWithParam<Damage> {};

// Overwrites one sample in a copy of the file and asks for pictures twice: by a direct jump to the
// damaged sample, then in a full walk in display order. Expected hashes come from the undamaged
// original.
TEST_P(DamagedSampleTest, GivesTheCodecErrorAndTheNextGoodPictureIsExact) {
  const Damage& damage = GetParam();
  const std::string original = damage.path();
  const OpenedMovie pristine = OpenVideo(original);
  ASSERT_NE(pristine.video, nullptr);
  const auto peer = PeerHashes(original, *pristine.video, damage.pixelFormat);
  ASSERT_EQ(peer.size(), pristine.video->media.SampleCount());

  media::SampleEntry entry;
  ASSERT_TRUE(pristine.video->media.samples.SampleAt(damage.damaged, entry));
  std::vector<std::uint8_t> bytes = files::ReadBytes(original);
  // Seeded with the sample number, so a row is damaged with the same bytes on each run.
  std::mt19937 noise(damage.damaged);
  // entry.offset counts from the start of the file. Only bytes inside the sample change, never its
  // size, so the sample table still describes the file and the fault stays within this one sample.
  for (std::uint32_t i = damage.kept; i < entry.size; ++i) bytes[entry.offset + i] = static_cast<std::uint8_t>(noise());
  // The first picture after it that does not refer to it.
  const std::uint32_t good = pristine.video->media.samples.NextSync(damage.damaged + 1);
  // Where each sample is a sync sample, as in ProRes, damage at 5 gives 6. In the H.264 file, with
  // sync samples at 1, 21 and 41, damage at 25 gives 41. The check stops the test if no later sync
  // sample was found.
  ASSERT_GT(good, damage.damaged);
  // The row's name keeps the rows from writing over one another's file.
  const std::string path = audiotest::ScratchDir() + "/damaged_" + damage.name + ".mov";
  files::WriteBytes(path, bytes);
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;

  {
    // The block ends this object's life before the walk, which then starts with a fresh decoder
    // and nothing already decoded.
    std::unique_ptr<TrackPictures> pictures;
    ASSERT_EQ(TrackPictures::Open(track, pictures), media::err::kNone);
    Picture picture;
    EXPECT_EQ(pictures->PictureOfSample(damage.damaged, picture), media::video::err::kCodec);
    EXPECT_EQ(picture, nullptr);
    ASSERT_EQ(pictures->PictureOfSample(good, picture), media::err::kNone);
    EXPECT_EQ(PictureMd5(*picture), peer.at(good));
  }
  // The same in a walk, with the worker decoding ahead through the damage.
  std::unique_ptr<TrackPictures> pictures;
  ASSERT_EQ(TrackPictures::Open(track, pictures), media::err::kNone);
  // Turns true at the good sample and stays so. Pictures that are neither the damaged one nor past
  // this point may refer to the damaged one, so their results are left unchecked.
  bool pastGood = false;
  for (std::uint32_t n : DisplayOrder(track)) {
    pastGood = pastGood || n == good;
    Picture picture;
    const media::Result r = pictures->PictureOfSample(n, picture);
    if (n == damage.damaged) {
      EXPECT_EQ(r, media::video::err::kCodec);
      EXPECT_EQ(picture, nullptr);
    } else if (pastGood) {
      ASSERT_EQ(r, media::err::kNone) << "sample " << n;
      EXPECT_EQ(PictureMd5(*picture), peer.at(n)) << "sample " << n;
    }
  }
}

// gtest takes only letters, digits and underscores in these names, and they must be unique; a new
// row's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Codecs, DamagedSampleTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

// Cuts the file halfway through sample 33, works out from the whole file's display times which
// samples should remain, and compares that with the table read from the cut file.
TEST(BadInputTest, ACutFileShowsItsLastWholeSampleExactly) {
  const std::string original = LongGop();
  const OpenedMovie pristine = OpenVideo(original);
  ASSERT_NE(pristine.video, nullptr);
  const auto peer = PeerHashes(original, *pristine.video, "yuv420p");
  constexpr std::uint32_t kCutSample = 33;
  media::SampleEntry entry;
  ASSERT_TRUE(pristine.video->media.samples.SampleAt(kCutSample, entry));
  std::vector<std::uint8_t> bytes = files::ReadBytes(original);
  // Makes sure the resize shortens the file; past the end it would pad it with zeros instead.
  ASSERT_LT(entry.offset + entry.size / 2, bytes.size());
  bytes.resize(entry.offset + entry.size / 2);
  const std::string path = audiotest::ScratchDir() + "/cut.mp4";
  files::WriteBytes(path, bytes);

  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::SampleTable& table = opened.video->media.samples;
  // The table ends with the last whole sample, less any that would be
  // shown after a picture that was lost (a P-picture whose B-pictures came
  // after it), so that the pictures kept are the first ones shown.
  const media::SampleTable& whole = pristine.video->media.samples;
  // A sample count n qualifies when the latest display time among samples 1 to n is before that of
  // each later sample, lost ones included. With display times 0, 3, 1, 2 in decode order, n = 1
  // qualifies, 2 and 3 don't because time 2 is still to come, and 4 does. Cut in the fourth
  // sample, such a file would keep 1.
  std::uint32_t kept = 0;
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::uint32_t n = 1; n < kCutSample; ++n) {
    latest = std::max(latest, whole.DisplayTimeOf(n));
    bool before = true;
    for (std::uint32_t later = n + 1; later <= whole.SampleCount(); ++later) {
      before = before && latest < whole.DisplayTimeOf(later);
    }
    if (before) kept = n;
  }
  // Samples 1 to 32 are whole. With two B-pictures at most between references, a cut on the second
  // B-picture also costs its P-picture and the first one, leaving 30, so 30 to 32 pass.
  ASSERT_GT(kept, kCutSample - 4);
  ASSERT_EQ(table.SampleCount(), kept);
  EXPECT_TRUE(table.DataCut());
  // Every time the track shows is a kept sample's, each shown once.
  for (std::uint32_t n = 1; n <= kept; ++n) {
    EXPECT_LT(table.DisplayTimeOf(n), table.DisplayEnd()) << "sample " << n;
  }
  std::unique_ptr<TrackPictures> pictures;
  ASSERT_EQ(TrackPictures::Open(*opened.video, pictures), media::err::kNone);
  // Past the end: the last picture shown.
  const std::uint32_t last = DisplayOrder(*opened.video).back();
  Picture picture;
  std::uint32_t number = 0;
  // The shift is done in 64 bits because 1 << 40 doesn't fit an int. number receives the sample
  // actually shown.
  ASSERT_EQ(pictures->PictureAt(std::int64_t{1} << 40, picture, &number), media::err::kNone);
  EXPECT_EQ(number, last);
  EXPECT_EQ(PictureMd5(*picture), peer.at(last));
  // Before the start: the first.
  const std::uint32_t first = DisplayOrder(*opened.video).front();
  ASSERT_EQ(pictures->PictureAt(-(std::int64_t{1} << 40), picture, &number), media::err::kNone);
  EXPECT_EQ(number, first);
  EXPECT_EQ(PictureMd5(*picture), peer.at(first));
}

// Takes the data file away from an open track and gives it back, using the same TrackPictures
// throughout, so an earlier failure must not stick.
TEST(BadInputTest, AnUnreadableSampleGivesTheFilesErrorAndReadsAgainOnceItCan) {
  const std::string path = LongGop();
  OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const auto peer = PeerHashes(path, *opened.video, "yuv420p");
  media::DataReference& reference = opened.video->media.dataReferences.at(0);
  std::unique_ptr<TrackPictures> pictures;
  ASSERT_EQ(TrackPictures::Open(*opened.video, pictures), media::err::kNone);

  // The reference as an open that could not resolve it leaves it.
  std::shared_ptr<media::DataFile> file = std::move(reference.file);
  // The moved-from pointer is now null, and this stored code is the one the request has to return.
  reference.resolveResult = media::err::kCouldNotResolveDataRef;
  Picture picture;
  EXPECT_EQ(pictures->PictureOfSample(5, picture), media::err::kCouldNotResolveDataRef);
  EXPECT_EQ(picture, nullptr);

  reference.file = std::move(file);
  reference.resolveResult = media::err::kNone;
  // Sample 6 is in the first GOP, so decoding it needs earlier samples that could not be read a
  // moment ago.
  ASSERT_EQ(pictures->PictureOfSample(6, picture), media::err::kNone);
  EXPECT_EQ(PictureMd5(*picture), peer.at(6));
}

// A copy of a description with one change.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> description, std::size_t at, std::uint32_t value,
                                  int bytes) {
  // Writes the value big-endian, high byte first: 0xFFF0 in two bytes at 32 puts 0xFF at 32 and
  // 0xF0 at 33. The vector isn't grown, so at + bytes must lie within the description.
  for (int i = 0; i < bytes; ++i)
    description[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
  return description;
}

// One change to an image description: at is a byte offset from its start, size field included, and
// bytes is how many bytes of value are written there.
struct BadDescription {
  const char* name;
  std::size_t at;
  std::uint32_t value;
  int bytes;
  media::Result expected;
};

// Offset 4 holds the format code, 32 the width and 34 the height, both 16 bits. 0xFFF0 is -16 as a
// signed width; the four-byte value in the last row sets width and height to 32767 at once.
const BadDescription kBadDescriptions[] = {
    {"unknown_format", 4, files::FourCC("xyzw"), 4, media::err::kNoCodec},
    {"width_0", 32, 0, 2, media::video::err::kCodecBadData},
    {"height_0", 34, 0, 2, media::video::err::kCodecBadData},
    {"width_negative", 32, 0xFFF0, 2, media::video::err::kCodecBadData},
    {"too_large", 32, 0x7FFF7FFF, 4, media::video::err::kCodecBadData},
};

class BadDescriptionTest : public ::testing::TestWithParam<BadDescription> {};

TEST_P(BadDescriptionTest, ItsRunGivesTheCodeAndTheOtherRunStaysExact) {
  const BadDescription& bad = GetParam();
  const std::string path = Png();
  OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const auto peer = PeerHashes(path, *opened.video, "rgb24");
  const auto broken = Patched(opened.video->media.descriptions[0], bad.at, bad.value, bad.bytes);

  // Alone: the open says whether the codec exists at all.
  media::Track* alone = AppendRuns(*opened.movie, {{opened.video, broken, false}});
  ASSERT_NE(alone, nullptr);
  std::unique_ptr<TrackPictures> pictures;
  const media::Result open = TrackPictures::Open(*alone, pictures);
  // An unknown format already fails the open, as no description in this track has a codec. A bad
  // size passes the open and shows only when a picture is asked for.
  if (bad.expected == media::err::kNoCodec) {
    EXPECT_EQ(open, media::err::kNoCodec);
    EXPECT_EQ(pictures, nullptr);
  } else {
    ASSERT_EQ(open, media::err::kNone);
    Picture picture;
    EXPECT_EQ(pictures->PictureOfSample(1, picture), bad.expected);
    EXPECT_EQ(picture, nullptr);
  }

  // Second of two runs: requests on either side of it.
  media::Track* track = AppendRuns(*opened.movie, {{opened.video, {}, false}, {opened.video, broken, false}});
  ASSERT_NE(track, nullptr);
  // This open must succeed even with the unknown format, since the first run's description is
  // still usable.
  ASSERT_EQ(TrackPictures::Open(*track, pictures), media::err::kNone);
  const std::uint32_t count = opened.video->media.SampleCount();
  // With 8 samples a run the order is 2, 9, 3, 10, 1: each failure in the second run is followed
  // by a good request in the first, whose sample numbers match the peer's.
  for (std::uint32_t n : {2u, count + 1, 3u, count + 2, 1u}) {
    Picture picture;
    const media::Result r = pictures->PictureOfSample(n, picture);
    if (n > count) {
      EXPECT_EQ(r, bad.expected) << "sample " << n;
      EXPECT_EQ(picture, nullptr);
    } else {
      ASSERT_EQ(r, media::err::kNone) << "sample " << n;
      EXPECT_EQ(PictureMd5(*picture), peer.at(n)) << "sample " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, BadDescriptionTest, ::testing::ValuesIn(kBadDescriptions),
                         [](const ::testing::TestParamInfo<BadDescription>& param) {
                           return std::string(param.param.name);
                         });

TEST(BadInputTest, OutsideTheMediaIsRefused) {
  OpenedMovie opened = OpenVideo(Png());
  ASSERT_NE(opened.video, nullptr);
  std::unique_ptr<TrackPictures> pictures;
  ASSERT_EQ(TrackPictures::Open(*opened.video, pictures), media::err::kNone);
  // Samples are numbered from 1, so 0 and count + 1 are the nearest numbers outside on either
  // side.
  for (std::uint32_t n : {0u, opened.video->media.SampleCount() + 1}) {
    Picture picture;
    EXPECT_EQ(pictures->PictureOfSample(n, picture), media::err::kInvalidSampleNum);
    EXPECT_EQ(picture, nullptr);
  }
  // A sound track has no pictures.
  OpenedMovie sound = OpenVideo(audiotest::Fixture("aac_stereo.m4a"));
  ASSERT_NE(sound.movie, nullptr);
  ASSERT_FALSE(sound.movie->tracks.empty());
  EXPECT_EQ(TrackPictures::Open(*sound.movie->tracks[0], pictures), media::err::kNoCodec);
}

}  // namespace
}  // namespace reelwick::videotest
