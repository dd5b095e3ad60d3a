// How the track's pictures use their decoders: what a walk, a jump and a
// change of description cost, and that the worker's queue stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/audio/AudioPeer.h"
#include "tests/video/TrackBuilding.h"
#include "tests/video/VideoPeer.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace reelwick::videotest {
namespace {

using media::video::Picture;
using media::video::PictureOptions;
using media::video::TrackPictures;

// Long GOPs of 20 with B-frames that refer across each sync sample.
std::string OpenGop() {
  return MadeWithFfmpeg("h264_leading.mp4",
                        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 60 -c:v libx264 -preset veryfast -bf 3 "
                        "-x264-params open-gop=1:keyint=20:min-keyint=20:scenecut=0:b-adapt=0");
}

std::unique_ptr<TrackPictures> Open(const media::Track& track, const PictureOptions& options = {}) {
  std::unique_ptr<TrackPictures> pictures;
  EXPECT_EQ(TrackPictures::Open(track, options, pictures), media::err::kNone);
  return pictures;
}

std::string HashOf(TrackPictures& pictures, std::uint32_t sample) {
  Picture picture;
  const media::Result r = pictures.PictureOfSample(sample, picture);
  EXPECT_EQ(r, media::err::kNone) << "sample " << sample;
  return picture ? PictureMd5(*picture) : "";
}

TEST(AccessPatternTest, WalkFeedsEachPacketOnceAndJumpBackSeeksOnce) {
  const std::string path = OpenGop();
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;
  const media::SampleTable& table = track.media.samples;
  auto pictures = Open(track);
  for (std::uint32_t n : DisplayOrder(track)) {
    Picture picture;
    ASSERT_EQ(pictures->PictureAt(table.DisplayTimeOf(n), picture), media::err::kNone);
  }
  auto counters = pictures->Counters();
  EXPECT_EQ(counters.packetsFed, table.SampleCount());
  EXPECT_EQ(counters.seeks, 1u);
  EXPECT_EQ(counters.decodersOpened, 1u);
  EXPECT_GE(counters.aheadStarts, 1u);

  // Back to the second GOP's sync sample: one restart.
  const std::uint32_t sync = table.NextSync(2);
  ASSERT_GT(sync, 1u);
  Picture picture;
  ASSERT_EQ(pictures->PictureOfSample(sync, picture), media::err::kNone);
  counters = pictures->Counters();
  EXPECT_EQ(counters.seeks, 2u);
  EXPECT_EQ(counters.decodersOpened, 1u);
}

// Small frames stored back to back come through one read a window; jumps
// back and ahead decode exactly what the walk did; frames larger than
// the window (DV's 120,000 bytes) are each one read of their own.
TEST(AccessPatternTest, NeighbouringSamplesShareReadsAndJumpsStillDecodeTheSame) {
  const OpenedMovie opened = OpenVideo(OpenGop());
  ASSERT_NE(opened.video, nullptr);
  const media::SampleTable& table = opened.video->media.samples;
  auto pictures = Open(*opened.video, PictureOptions{.decodeAhead = false});
  std::vector<std::string> walked(table.SampleCount() + 1);
  for (std::uint32_t n : DisplayOrder(*opened.video)) {
    Picture picture;
    ASSERT_EQ(pictures->PictureAt(table.DisplayTimeOf(n), picture), media::err::kNone);
    walked[n] = PictureMd5(*picture);
  }
  auto counters = pictures->Counters();
  ASSERT_EQ(counters.packetsFed, table.SampleCount());
  EXPECT_GE(counters.fileReads, 1u);
  EXPECT_LE(counters.fileReads * 4, counters.packetsFed) << "reads: " << counters.fileReads;

  for (std::uint32_t n : {1u, 2u, 45u, 3u}) EXPECT_EQ(HashOf(*pictures, n), walked[n]) << "sample " << n;

  const OpenedMovie dv = OpenVideo(audiotest::Fixture("dv_ntsc.mov"));
  ASSERT_NE(dv.video, nullptr);
  auto dvPictures = Open(*dv.video, PictureOptions{.decodeAhead = false});
  const std::uint32_t frames = std::min<std::uint32_t>(dv.video->media.samples.SampleCount(), 5);
  for (std::uint32_t n = 1; n <= frames; ++n) HashOf(*dvPictures, n);
  EXPECT_EQ(dvPictures->Counters().fileReads, dvPictures->Counters().packetsFed);
}

TEST(AccessPatternTest, JumpAheadGoesOnWithinReachAndRestartsBeyondIt) {
  const OpenedMovie opened = OpenVideo(OpenGop());
  ASSERT_NE(opened.video, nullptr);
  const media::SampleTable& table = opened.video->media.samples;
  const std::uint32_t secondSync = table.NextSync(2);
  ASSERT_GT(secondSync, 10u);
  auto pictures = Open(*opened.video, PictureOptions{.decodeAhead = false});
  HashOf(*pictures, 1);
  // A few pictures ahead in the same GOP: decoding goes on.
  HashOf(*pictures, 6);
  EXPECT_EQ(pictures->Counters().seeks, 1u);
  // Two GOPs ahead (a picture shown after that GOP's sync sample):
  // starting at its own sync sample decodes less.
  const std::uint32_t thirdSync = table.NextSync(secondSync + 1);
  ASSERT_GT(thirdSync, secondSync);
  std::uint32_t target = thirdSync + 1;
  while (table.DisplayTimeOf(target) < table.DisplayTimeOf(thirdSync)) ++target;
  const std::uint64_t fedBefore = pictures->Counters().packetsFed;
  HashOf(*pictures, target);
  EXPECT_EQ(pictures->Counters().seeks, 2u);
  EXPECT_LT(pictures->Counters().packetsFed - fedBefore, target - 6);
}

// HEVC's open GOPs: RASL pictures after each CRA, which libavcodec drops
// when decoding starts at that CRA.
std::string HevcOpenGop() {
  return MadeWithFfmpeg("hevc_open_gop.mov",
                        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 48 -c:v libx265 -tag:v hvc1 "
                        "-x265-params log-level=error:open-gop=1:keyint=16:min-keyint=16:bframes=3:scenecut=0");
}

TEST(AccessPatternTest, LeadingPicturesOfAnOpenGopAreExactAfterAJump) {
  for (const std::string& path : {audiotest::Fixture("h264_open_gop.mp4"), OpenGop(), HevcOpenGop()}) {
    SCOPED_TRACE(path);
    const OpenedMovie opened = OpenVideo(path);
    ASSERT_NE(opened.video, nullptr);
    const media::Track& track = *opened.video;
    const media::SampleTable& table = track.media.samples;
    const auto peer = PeerHashes(path, track, "yuv420p");
    ASSERT_EQ(peer.size(), table.SampleCount());
    int leading = 0;
    for (std::uint32_t n = 2; n <= table.SampleCount(); ++n) {
      const std::uint32_t sync = table.PreviousSync(n);
      if (sync <= 1 || table.DisplayTimeOf(n) >= table.DisplayTimeOf(sync)) continue;
      ++leading;
      // Alone, in a fresh decoder: it must start a GOP further back.
      auto pictures = Open(track);
      EXPECT_EQ(HashOf(*pictures, n), peer.at(n)) << "leading picture, sample " << n;
      EXPECT_GT(pictures->Counters().packetsFed, n - sync);
    }
    EXPECT_GE(leading, 4) << "the file has no open GOP to show";
  }
}

TEST(AccessPatternTest, TheLastPictureAfterAnOpenGopsIPictureComesOutAlone) {
  // The last GOP of this file starts at an I-picture that is not an IDR
  // picture, and its last picture shown is decoded before that I-picture
  // is shown: started there, H.264 drops it at the end of the stream, so
  // it has to come from the GOP before.
  const std::string path = audiotest::Fixture("h264_open_gop.mp4");
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;
  const auto peer = PeerHashes(path, track, "yuv420p");
  const std::uint32_t last = DisplayOrder(track).back();
  ASSERT_GT(track.media.samples.PreviousSync(last), 1u);
  auto pictures = Open(track);
  EXPECT_EQ(HashOf(*pictures, last), peer.at(last));
  EXPECT_EQ(pictures->Counters().seeks, 2u);
}

TEST(AccessPatternTest, EachDescriptionDecodesItsOwnRunAndTheDecoderSwitchesAtTheBoundary) {
  const std::string a = MadeWithFfmpeg("runs_a.mp4",
                                       "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 10 -c:v libx264 -bf 0 -g 4");
  const std::string b = MadeWithFfmpeg(
      "runs_b.mp4", "-f lavfi -i smptebars=size=128x96:rate=25 -frames:v 10 -c:v libx264 -bf 0 -g 5 -profile:v baseline");
  OpenedMovie first = OpenVideo(a);
  const OpenedMovie second = OpenVideo(b);
  ASSERT_NE(first.video, nullptr);
  ASSERT_NE(second.video, nullptr);
  ASSERT_EQ(first.video->media.timeScale, second.video->media.timeScale);
  // The second run starts with a sample not marked sync: a restart inside
  // it must still not reach back into the first run.
  media::Track* track = AppendRuns(*first.movie, {{first.video, {}, false}, {second.video, {}, true}});
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->media.DescriptionCount(), 2);
  ASSERT_EQ(track->media.SampleCount(), 20u);

  std::map<std::uint32_t, std::string> peer;
  for (const auto& [n, hash] : PeerHashes(a, *first.video, "yuv420p")) peer[n] = hash;
  for (const auto& [n, hash] : PeerHashes(b, *second.video, "yuv420p")) peer[n + 10] = hash;
  ASSERT_EQ(peer.size(), 20u);

  auto pictures = Open(*track);
  for (std::uint32_t n = 1; n <= 20; ++n) {
    Picture picture;
    std::uint32_t description = 0;
    ASSERT_EQ(pictures->PictureAt(track->media.samples.DisplayTimeOf(n), picture, nullptr, &description),
              media::err::kNone);
    EXPECT_EQ(description, n <= 10 ? 1u : 2u);
    EXPECT_EQ(PictureMd5(*picture), peer.at(n)) << "sample " << n;
  }
  const auto counters = pictures->Counters();
  EXPECT_EQ(counters.decodersOpened, 2u);
  EXPECT_EQ(counters.decoderSwitches, 1u);
  EXPECT_EQ(counters.seeks, 1u);
  EXPECT_EQ(counters.packetsFed, 20u);

  // Jumps into each run, across the boundary both ways.
  auto jumping = Open(*track);
  for (std::uint32_t n : {13u, 2u, 11u, 10u, 20u, 12u}) EXPECT_EQ(HashOf(*jumping, n), peer.at(n)) << "sample " << n;
}

TEST(AccessPatternTest, DecodingAheadOverALongFileStaysWithinItsBounds) {
  const std::string path = MadeWithFfmpeg(
      "long.mp4", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10000 -c:v libx264 -preset ultrafast -g 250");
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;
  ASSERT_EQ(track.media.SampleCount(), 10000u);
  // Each bound in turn the one that stops the worker: a byte bound of about
  // three pictures under a loose count, then a count of three.
  const std::uint64_t pictureBytes = 64 * 48 * 3 / 2;
  for (const auto& [count, bytes] : {std::pair<std::uint32_t, std::uint64_t>{8, 3 * pictureBytes},
                                    std::pair<std::uint32_t, std::uint64_t>{3, std::uint64_t{1} << 30}}) {
    PictureOptions options;
    options.aheadPictures = count;
    options.aheadBytes = bytes;
    auto pictures = Open(track, options);
    std::size_t largest = 0;
    const auto order = DisplayOrder(track);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t n = order[i];
      Picture picture;
      ASSERT_EQ(pictures->PictureOfSample(n, picture), media::err::kNone) << "sample " << n;
      if (i == 100) {
        // Let the worker run into its bound once: the queue must then hold
        // what the bound allows and no more.
        for (int wait = 0; wait < 5000 && pictures->Counters().aheadQueueFull == 0; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(pictures->Counters().aheadQueueFull, 1u);
      }
      std::size_t size = 0;
      for (const AVBufferRef* buffer : picture->buf)
        if (buffer != nullptr) size += buffer->size;
      largest = std::max(largest, size);
    }
    const auto counters = pictures->Counters();
    EXPECT_EQ(counters.packetsFed, 10000u);
    EXPECT_EQ(counters.seeks, 1u);
    EXPECT_GE(counters.aheadStarts, 1u);
    EXPECT_GE(counters.queuedPicturesHighWater, 1u);
    EXPECT_LE(counters.queuedPicturesHighWater, options.aheadPictures);
    EXPECT_LE(counters.queuedBytesHighWater, options.aheadBytes + largest);
  }
}

TEST(AccessPatternTest, AJumpWhileDecodingAheadDropsTheQueueAndStaysExact) {
  const std::string path = OpenGop();
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;
  const auto peer = PeerHashes(path, track, "yuv420p");
  const auto order = DisplayOrder(track);
  auto pictures = Open(track);
  // Walk, jump back, walk again, jump forward past the queue.
  std::vector<std::uint32_t> requests;
  for (int i = 0; i < 12; ++i) requests.push_back(order[i]);
  for (int i = 3; i < 30; ++i) requests.push_back(order[i]);
  for (int i = 50; i < 60; ++i) requests.push_back(order[i]);
  for (std::uint32_t n : requests) EXPECT_EQ(HashOf(*pictures, n), peer.at(n)) << "sample " << n;
  EXPECT_GE(pictures->Counters().aheadStarts, 2u);
  EXPECT_GE(pictures->Counters().seeks, 2u);
}

}  // namespace
}  // namespace reelwick::videotest
