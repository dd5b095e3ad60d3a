// The audio selectors through the loaded module: open, describe, then pull
// the sound, exactly as a host does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostSession.h"
#include "media/engine/Engine.h"
#include "platform/quillon/Dir.h"
#include "platform/vlt/Application.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "tests/audio/AudioPeer.h"

namespace reelwick::audiotest {
namespace {

class AudioModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string prefs = ::testing::TempDir() + "reelwick-audio-module/prefs/host/app";
    quillon::filesupport::Dir::SetPrefDir(std::u16string(prefs.begin(), prefs.end()));
    std::string message;
    ASSERT_TRUE(session.Load(REELWICK_MODULE_PATH, message)) << message;
    ASSERT_EQ(session.Startup(), 0);
  }
  void TearDown() override {
    if (object != nullptr) {
      session.Call(sel::SelCloseFile, nullptr, object);
      host::DisposeRecord dispose{0};
      session.Call(sel::SelDisposeFile, &dispose, object);
    }
    session.Shutdown();
    VLT::Feature::SetMultipleSequences(false);
    media::testing::ResetEngine();
  }

  // Opens and describes; answers the description's code.
  std::int32_t Describe(const std::string& file, std::int32_t sequence = 0) {
    path = std::u16string(file.begin(), file.end());
    if (object == nullptr) {
      host::OpenRecord open{};
      open.path = path.c_str();
      EXPECT_EQ(session.Call(sel::SelOpenFile, nullptr, &open), 0);
      object = open.object;
    }
    host::PathRecord pathRecord{};
    pathRecord.path = path.c_str();
    info = host::FileInfoRecord{};
    info.object = object;
    info.sequence = sequence;
    return session.Call(sel::SelGetInfo, &pathRecord, &info);
  }

  std::int32_t Read(std::int32_t selector, std::int64_t position, std::uint32_t size, std::uint32_t channels) {
    out.assign(channels, std::vector<float>(size + 1, -9.0f));
    pointers.resize(channels);
    for (std::uint32_t c = 0; c < channels; ++c) pointers[c] = out[c].data();
    request = host::AudioRequestRecord{};
    request.position = position;
    request.size = size;
    request.buffers = pointers.data();
    request.object = object;
    return session.Call(selector, nullptr, &request);
  }

  refhost::HostSession session;
  void* object = nullptr;
  std::u16string path;
  host::FileInfoRecord info{};
  host::AudioRequestRecord request{};
  std::vector<std::vector<float>> out;
  std::vector<float*> pointers;
};

// The 5.1 fixture (L R C LFE Ls Rs, with its layout) reaches the host as
// L R Ls Rs C LFE, each channel bit for bit ffmpeg's.
TEST_F(AudioModule, FiveOneInTheHostsOrder) {
  ASSERT_EQ(Describe(Fixture("pcm_5_1.mov")), 0);
  ASSERT_EQ(info.hasSound, 1);
  const std::int32_t channels = info.channels;
  const std::int64_t frames = info.audioFrames;
  ASSERT_EQ(channels, 6);
  ASSERT_EQ(frames, 24000);
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  ASSERT_EQ(Read(sel::SelGetAudio, 0, 24000, 6), 0);
  const int fromFile[6] = {0, 1, 4, 5, 2, 3};
  for (int output = 0; output < 6; ++output) {
    EXPECT_EQ(std::vector<float>(out[static_cast<std::size_t>(output)].begin(),
                                 out[static_cast<std::size_t>(output)].begin() + 24000),
              peer[static_cast<std::size_t>(fromFile[output])])
        << "output " << output;
  }
}

TEST_F(AudioModule, EdgesResetAndNext) {
  ASSERT_EQ(Describe(Fixture("aac_stereo.m4a")), 0);
  const std::int64_t frames = info.audioFrames;
  ASSERT_EQ(frames, 44100);
  EXPECT_EQ(Read(sel::SelGetAudio, frames + 1, 100, 2), 1);
  EXPECT_EQ(out[0][0], -9.0f);
  EXPECT_EQ(Read(sel::SelGetAudio, frames, 100, 2), 0);
  EXPECT_EQ(out[1][99], 0.0f);
  EXPECT_EQ(out[1][100], -9.0f);

  const auto peer = FfmpegDecode(Fixture("aac_stereo.m4a"), 0, 2);
  host::AudioRequestRecord reset{};
  reset.object = object;
  EXPECT_EQ(session.Call(sel::SelResetAudio, nullptr, &reset), 0);
  std::int64_t at = 0;
  for (int piece = 0; piece < 5; ++piece) {
    ASSERT_EQ(Read(sel::SelGetNextAudio, 999999, 7000, 2), 0);
    const std::int64_t position = request.position;
    EXPECT_EQ(position, at);
    for (std::size_t i = 0; i < 7000; i += 11)
      ASSERT_NEAR(out[0][i], peer[0][static_cast<std::size_t>(at) + i], 1e-6) << at + static_cast<std::int64_t>(i);
    at += 7000;
  }
}

// Two stereo tracks with the host offering sequences: four mono sequences,
// each ffmpeg's decode of its channel; only the first carries the picture
// (there is none here).
TEST_F(AudioModule, SplitSequences) {
  VLT::Feature::SetMultipleSequences(true);
  const std::string file = TwoEnabledTracks();
  for (std::int32_t sequence = 0; sequence < 4; ++sequence) {
    const std::int32_t code = Describe(file, sequence);
    EXPECT_EQ(code, sequence == 3 ? 19 : 18) << sequence;
    const std::int32_t channels = info.channels;
    EXPECT_EQ(channels, 1);
    const auto peer = FfmpegDecode(file, sequence / 2, 2);
    ASSERT_EQ(Read(sel::SelGetAudio, 0, 48000, 1), 0);
    EXPECT_EQ(std::vector<float>(out[0].begin(), out[0].begin() + 48000), peer[static_cast<std::size_t>(sequence % 2)])
        << "sequence " << sequence;
    // Each sequence is its own importer object, as the host opens them.
    session.Call(sel::SelCloseFile, nullptr, object);
    host::DisposeRecord dispose{0};
    session.Call(sel::SelDisposeFile, &dispose, object);
    object = nullptr;
  }
}

// Raw DV streams as a host describes and reads them: the sound frames the
// description counts are the ones ffmpeg decodes (an NTSC stream's
// 2997/100 rate rounds one frame more, which comes as silence), and the
// whole sound read in one request is ffmpeg's, bit for bit.
TEST_F(AudioModule, RawDVStreamsGiveAllTheirSound) {
  struct Case {
    const char* file;
    std::int64_t frames;
    std::int64_t decoded;
  };
  for (const Case& c : {Case{"dv_pal.dv", 24960, 24960}, Case{"dv_ntsc.dv", 24025, 24024}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Describe(Fixture(c.file)), 0);
    ASSERT_EQ(info.hasSound, 1);
    EXPECT_EQ(+info.sampleRate, 48000.0f);
    const std::int64_t frames = info.audioFrames;
    EXPECT_EQ(frames, c.frames);
    const auto peer = FfmpegDecode(Fixture(c.file), 0, 2);
    ASSERT_EQ(peer.size(), 2u);
    ASSERT_EQ(static_cast<std::int64_t>(peer[0].size()), c.decoded);
    const auto size = static_cast<std::uint32_t>(frames);
    ASSERT_EQ(Read(sel::SelGetAudio, 0, size, 2), 0);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(std::vector<float>(out[ch].begin(), out[ch].begin() + c.decoded), peer[ch]) << "channel " << ch;
      for (std::int64_t i = c.decoded; i < frames; ++i) EXPECT_EQ(out[ch][static_cast<std::size_t>(i)], 0.0f);
      EXPECT_EQ(out[ch][size], -9.0f);
    }
    EXPECT_EQ(Read(sel::SelGetAudio, frames + 1, 10, 2), 1);
    session.Call(sel::SelCloseFile, nullptr, object);
    host::DisposeRecord dispose{0};
    session.Call(sel::SelDisposeFile, &dispose, object);
    object = nullptr;
  }
}

// A close ends the extraction; describing again reopens the movie and the
// sound reads as before.
TEST_F(AudioModule, ReadsAgainAfterCloseAndReopen) {
  ASSERT_EQ(Describe(Fixture("dv_pal.mov")), 0);
  ASSERT_EQ(Read(sel::SelGetAudio, 5000, 1000, 2), 0);
  const std::vector<float> before = out[1];
  EXPECT_EQ(session.Call(sel::SelCloseFile, nullptr, object), 0);
  ASSERT_EQ(Describe(Fixture("dv_pal.mov")), 0);
  ASSERT_EQ(Read(sel::SelGetAudio, 5000, 1000, 2), 0);
  EXPECT_EQ(out[1], before);
}

}  // namespace
}  // namespace reelwick::audiotest
