// Pictures a damaged or misdescribed sample must not become: stored frames
// whose size is not their picture's, JPEG images woven into fields of the
// next sample's, and damaged H.264 samples whose verdict must not depend
// on the decoder's threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "media/movie/MovieErrors.h"
#include "media/video/JpegFields.h"
#include "media/video/StoredSamples.h"
#include "tests/audio/AudioPeer.h"
#include "tests/support/FileBytes.h"
#include "tests/video/VideoPeer.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}

namespace reelwick::videotest {
namespace {

using media::video::CheckStoredSample;
using media::video::Picture;
using media::video::TrackPictures;
using media::video::VideoCodecSetup;
namespace files = reelwick::testfiles;

// Builds a setup by hand, without a file. The four characters are packed with the first in the
// highest byte, so "avc1" becomes 0x61766331. The casts to unsigned char keep a character above
// 0x7F from being sign-extended over the others. Fields not set here keep their defaults.
VideoCodecSetup MakeSetup(const char* codec, int id, int width, int height) {
  VideoCodecSetup setup;
  setup.codecType = static_cast<std::uint32_t>(static_cast<unsigned char>(codec[0])) << 24 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(codec[1])) << 16 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(codec[2])) << 8 |
                    static_cast<unsigned char>(codec[3]);
  setup.codecId = id;
  setup.width = width;
  setup.height = height;
  return setup;
}

// Gives an empty vector when the file has no video track or no first sample, so callers check for
// that before using the bytes. Samples are numbered from 1.
std::vector<std::uint8_t> FirstSample(const std::string& path) {
  const OpenedMovie opened = OpenVideo(path);
  media::SampleEntry entry;
  std::vector<std::uint8_t> bytes;
  if (opened.video != nullptr && opened.video->media.samples.SampleAt(1, entry)) {
    opened.video->media.ReadSample(entry, bytes);
  }
  return bytes;
}

TEST(StoredSamples, RowsOfAnotherPictureAreRefused) {
  struct Case {
    const char* what;
    const char* codec;
    int id;
    int width, height;
    std::size_t size;
    // Whether the size is accepted for the described picture; the check compares only this, not
    // which error a refusal gives.
    bool fits;
  };
  // A 2vuy row takes 2 bytes a pixel, and stored rows may be longer by a quarter or by 128 bytes,
  // whichever is more. At width 320 the row is 640 bytes and 800 is the limit; at width 16 it is
  // 32 bytes and 160 is the limit. A v210 row is made of 128-byte blocks of 48 pixels, so 49
  // pixels need 256 bytes. Too few bytes for the described rows are refused.
  const Case cases[] = {
      {"2vuy exact", "2vuy", AV_CODEC_ID_RAWVIDEO, 160, 120, 160 * 2 * 120, true},
      {"2vuy odd width, rounded to pairs", "2vuy", AV_CODEC_ID_RAWVIDEO, 161, 120, 162 * 2 * 120, true},
      {"2vuy rows padded to 16 bytes", "2vuy", AV_CODEC_ID_RAWVIDEO, 100, 10, 208 * 10, true},
      {"2vuy stored wider by a quarter", "2vuy", AV_CODEC_ID_RAWVIDEO, 712, 486, 720 * 2 * 486, true},
      {"2vuy rows a quarter longer", "2vuy", AV_CODEC_ID_RAWVIDEO, 320, 240, 800 * 240, true},
      {"2vuy rows more than a quarter longer", "2vuy", AV_CODEC_ID_RAWVIDEO, 320, 240, 801 * 240, false},
      {"2vuy narrow rows 128 bytes longer", "2vuy", AV_CODEC_ID_RAWVIDEO, 16, 4, 160 * 4, true},
      {"2vuy narrow rows 129 bytes longer", "2vuy", AV_CODEC_ID_RAWVIDEO, 16, 4, 161 * 4, false},
      {"2vuy one row short", "2vuy", AV_CODEC_ID_RAWVIDEO, 160, 120, 160 * 2 * 119, false},
      {"2vuy a byte short", "2vuy", AV_CODEC_ID_RAWVIDEO, 160, 120, 160 * 2 * 120 - 1, false},
      {"2vuy described 1x1", "2vuy", AV_CODEC_ID_RAWVIDEO, 1, 1, 160 * 2 * 120, false},
      {"2vuy described 161x121", "2vuy", AV_CODEC_ID_RAWVIDEO, 161, 121, 160 * 2 * 120, false},
      {"2vuy described half the size", "2vuy", AV_CODEC_ID_RAWVIDEO, 80, 60, 160 * 2 * 120, false},
      {"2vuy one byte", "2vuy", AV_CODEC_ID_RAWVIDEO, 160, 120, 1, false},
      {"v210 exact", "v210", AV_CODEC_ID_V210, 720, 486, 1920 * 486, true},
      {"v210 rows of 128-byte blocks", "v210", AV_CODEC_ID_V210, 49, 2, 256 * 2, true},
      {"v210 one block short", "v210", AV_CODEC_ID_V210, 49, 2, 128 * 2, false},
      {"v210 stored wider", "v210", AV_CODEC_ID_V210, 672, 486, 1920 * 486, true},
      {"raw RGB is not checked", "raw ", AV_CODEC_ID_RAWVIDEO, 160, 120, 7, true},
      {"H.264 is not checked", "avc1", AV_CODEC_ID_H264, 160, 120, 7, true},
  };
  for (const Case& c : cases) {
    // The bytes are the same in every case, so only the size and the description can decide the
    // result.
    const std::vector<std::uint8_t> sample(c.size, 0x80);
    EXPECT_EQ(CheckStoredSample(MakeSetup(c.codec, c.id, c.width, c.height), sample) == media::err::kNone, c.fits)
        << c.what;
  }
}

TEST(StoredSamples, ADVFrameMustBeOneInSizeAndStructure) {
  const std::vector<std::uint8_t> stream = files::ReadBytes(audiotest::Fixture("dv_ntsc.dv"));
  // Two frames of 120000 bytes each are needed: the first is the good frame, and both together
  // make the "two frames" case.
  ASSERT_GE(stream.size(), 240000u);
  const std::vector<std::uint8_t> frame(stream.begin(), stream.begin() + 120000);
  const VideoCodecSetup dv = MakeSetup("dvc ", AV_CODEC_ID_DVVIDEO, 720, 480);
  EXPECT_EQ(CheckStoredSample(dv, frame), media::err::kNone);

  // The fixed seed gives the same garbage on each run, so a failure can be repeated.
  std::mt19937 noise(7);
  std::vector<std::uint8_t> garbage(120000);
  for (auto& byte : garbage) byte = static_cast<std::uint8_t>(noise());
  std::vector<std::uint8_t> noHeader = frame;
  noHeader[2] = 0x55;  // the header block's block number
  std::vector<std::uint8_t> noSubcode = frame;
  // DV data is made of 80-byte blocks, so byte 80 is the first byte of the second block.
  noSubcode[80] = 0x00;  // the second block is no subcode block
  std::vector<std::uint8_t> secondOfPair = frame;
  // The mask clears bits 2 and 3 and leaves the others. This frame must still be accepted, unlike
  // the other altered ones.
  secondOfPair[1] &= 0xF3;  // the channel bits a 720-line pair's second frame carries
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool fits;
  } cases[] = {
      {"one byte short", std::vector<std::uint8_t>(frame.begin(), frame.end() - 1), false},
      {"one byte long", [&] { auto b = frame; b.push_back(0); return b; }(), false},
      {"one byte", std::vector<std::uint8_t>(1, frame[0]), false},
      {"two frames", std::vector<std::uint8_t>(stream.begin(), stream.begin() + 240000), false},
      {"garbage of a frame's size", garbage, false},
      {"no header block", noHeader, false},
      {"no subcode block after it", noSubcode, false},
      {"other channel bits", secondOfPair, true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckStoredSample(dv, c.bytes) == media::err::kNone, c.fits) << c.what;
}

TEST(JpegFields, OneImageASampleIsDecodedAtItsOwnSize) {
  const std::vector<std::uint8_t> image = FirstSample(audiotest::Fixture("gstreamer/jpeg_qtmux.mov"));
  ASSERT_FALSE(image.empty());
  int width = 0;
  int height = 0;
  int images = 0;
  ASSERT_TRUE(media::video::JpegImageSize(image, width, height, images));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(images, 1);
  // The same image twice in a row stands for a sample that holds two fields.
  std::vector<std::uint8_t> fields = image;
  fields.insert(fields.end(), image.begin(), image.end());
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* sample;
    int described;  // height; the width is twice it
    int opened;     // the height the decoder is opened with
  };
  // The setup takes the image's own size only if the sample holds a single image whose height is
  // below three quarters of the described one. For 324 the limit is 243, so 240 is below it and
  // the decoder is opened at 240. With two images the description stands, since each is only half
  // the picture.
  const Case cases[] = {
      {"as stored", &image, 240, 240},
      {"a little taller", &image, 320, 320},  // 240 is three quarters of 320: not a field
      {"exactly a field's limit", &image, 321, 321},  // 240 is not below 321 * 3 / 4
      {"taller than a field allows", &image, 324, 240},
      {"twice as tall", &image, 480, 240},
      {"far taller", &image, 3000, 240},
      {"smaller", &image, 121, 121},
      {"two fields in the sample", &fields, 480, 480},
  };
  for (const Case& c : cases) {
    VideoCodecSetup setup = MakeSetup("jpeg", AV_CODEC_ID_MJPEG, c.described * 2, c.described);
    // Changes the setup in place, so each case builds its own just before.
    media::video::FitJpegSetup(*c.sample, setup);
    EXPECT_EQ(setup.height, c.opened) << c.what;
    // Width and height must change together: either both stay as described or both become the
    // image's 320x240.
    EXPECT_EQ(setup.width, c.opened == c.described ? c.described * 2 : 320) << c.what;
  }
  VideoCodecSetup other = MakeSetup("avc1", AV_CODEC_ID_H264, 640, 480);
  media::video::FitJpegSetup(image, other);
  EXPECT_EQ(other.height, 480) << "only JPEG is fitted";
  // Four bytes reach no further than the start marker and the beginning of the next segment, so
  // there is no frame header to read a size from.
  std::vector<std::uint8_t> truncated(image.begin(), image.begin() + 4);
  EXPECT_FALSE(media::video::JpegImageSize(truncated, width, height, images));
}

// The same damaged sample, decoded with frame threads again and again:
// the same verdict every time, for it and for every picture after it, and
// the pictures given are the undamaged file's.
TEST(DamagedPictures, TheVerdictDoesNotDependOnTheDecodersThreads) {
  // B frames make the display order differ from the stored order, and key frames up to 20 frames
  // apart leave many pictures that depend on earlier ones, so damage to one sample can reach
  // others.
  const std::string original = MadeWithFfmpeg(
      "threads_long_gop.mp4",
      "-f lavfi -i testsrc2=size=192x128:rate=25 -frames:v 40 -c:v libx264 -preset veryfast -bf 3 -g 20 "
      "-movflags +faststart");
  const OpenedMovie pristine = OpenVideo(original);
  ASSERT_NE(pristine.video, nullptr);
  // The hashes come from the undamaged file and are looked up by sample number below.
  const auto peer = PeerHashes(original, *pristine.video, "yuv420p");
  constexpr std::uint32_t kDamaged = 6;
  media::SampleEntry entry;
  ASSERT_TRUE(pristine.video->media.samples.SampleAt(kDamaged, entry));
  std::vector<std::uint8_t> bytes = files::ReadBytes(original);
  std::mt19937 noise(kDamaged);
  // The first quarter of the sample is kept, and the rest is overwritten in place with seeded
  // noise. No size or offset changes, so the file's index still points at every sample.
  for (std::uint32_t i = entry.size / 4; i < entry.size; ++i) bytes[entry.offset + i] = static_cast<std::uint8_t>(noise());
  const std::string path = audiotest::ScratchDir() + "/threads_damaged.mp4";
  files::WriteBytes(path, bytes);
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const std::vector<std::uint32_t> order = DisplayOrder(*opened.video);

  std::vector<media::Result> first;
  // Thread timing differs from run to run, so one pass could agree by chance; twenty passes give a
  // dependence on timing more chances to show.
  for (int run = 0; run < 20; ++run) {
    media::video::PictureOptions options;
    options.codecThreads = 8;
    // Opened anew in each run, so no decoder state or picture from the run before can hide a
    // difference.
    std::unique_ptr<TrackPictures> pictures;
    ASSERT_EQ(TrackPictures::Open(*opened.video, options, pictures), media::err::kNone);
    std::vector<media::Result> verdicts;
    for (const std::uint32_t n : order) {
      Picture picture;
      const media::Result r = pictures->PictureOfSample(n, picture);
      verdicts.push_back(r);
      if (r == media::err::kNone) {
        // A picture that is given must equal the undamaged one; a decoder's patched-up picture
        // with no error would fail here.
        EXPECT_EQ(PictureMd5(*picture), peer.at(n)) << "run " << run << ", sample " << n;
      } else {
        EXPECT_EQ(picture, nullptr);
      }
    }
    if (run == 0) {
      first = verdicts;
      // Verdicts are listed in display order, so the damaged sample's place in that order is
      // looked up first. If it were not found, at() would throw and not read past the end.
      const auto damagedAt = std::find(order.begin(), order.end(), kDamaged) - order.begin();
      EXPECT_EQ(first.at(static_cast<std::size_t>(damagedAt)), media::video::err::kCodec);
    } else {
      // The whole list is compared, so a later picture that fails in one run and decodes in
      // another is caught too.
      EXPECT_EQ(verdicts, first) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace reelwick::videotest
