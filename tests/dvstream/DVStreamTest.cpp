/*
 * Opens DV streams with DVStream and checks the detected format, frame table, frame reads and
 * audio description. Tests over kKinds compare each stream with both a fixed table and an ffprobe
 * view, taken live for generated streams and from saved JSON for fixtures. The audio tests instead
 * rewrite the source packs of the NTSC stream at offsets from AudioSourcePacks, save the result as
 * a scratch file and open that. Frame numbers run from 0, and a frame's audio packet from ffprobe
 * is found by the same number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "DVTestFiles.h"
#include "media/dv/DVStream.h"

namespace {

using media::FourCC;
using media::dv::DVAudioFormat;
using media::dv::DVStream;
using media::dv::DVStreamFormat;
using media::dv::DVSystem;
using media::dv::DVVideoKind;

// Expected format of one named stream. The name both picks the file through StreamPath and becomes
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct KindCase {
  const char* name;
  DVSystem system;
  DVVideoKind kind;
  std::uint32_t codec;
  std::uint32_t frameSize;
  std::uint16_t encodedWidth, encodedHeight, displayWidth, displayHeight;
  // The frame rate is timeScale / frameDuration: 2997 / 100 = 29.97 for ntsc and 2997 / 50 = 59.94
  // for hd720_60.
  std::int32_t timeScale, frameDuration;
  std::uint16_t audioChannels;  // 0: no audio
};

// What each kind of stream must open as. The frame counts, sizes, rates and
// audio are checked against ffprobe below; this table holds what ffprobe
// cannot say (the codec, the kind, our time base).
const KindCase kKinds[] = {
    {"ntsc", DVSystem::k525Line, DVVideoKind::kDV25, FourCC("dvc "), 120000, 720, 480, 720, 480, 2997,
     100, 2},
    {"ntsc_mute", DVSystem::k525Line, DVVideoKind::kDV25, FourCC("dvc "), 120000, 720, 480, 720, 480,
     2997, 100, 0},
    {"pal", DVSystem::k625Line, DVVideoKind::kDV25, FourCC("dvcp"), 144000, 720, 576, 720, 576, 25, 1, 2},
    {"dvcpro_pal", DVSystem::k625Line, DVVideoKind::kDVCPRO25, FourCC("dvpp"), 144000, 720, 576, 720, 576,
     25, 1, 2},
    {"dv50_ntsc", DVSystem::k525Line, DVVideoKind::kDVCPRO50, FourCC("dv5n"), 240000, 720, 480, 720, 480,
     2997, 100, 4},
    {"dv50_pal", DVSystem::k625Line, DVVideoKind::kDVCPRO50, FourCC("dv5p"), 288000, 720, 576, 720, 576,
     25, 1, 4},
    {"hd1080_60", DVSystem::k525Line, DVVideoKind::kDVCPROHD1080i, FourCC("dvh6"), 480000, 1280, 1080,
     1920, 1080, 2997, 100, 8},
    {"hd1080_50", DVSystem::k625Line, DVVideoKind::kDVCPROHD1080i, FourCC("dvh5"), 576000, 1440, 1080,
     1920, 1080, 25, 1, 8},
    {"hd720_60", DVSystem::k525Line, DVVideoKind::kDVCPROHD720p, FourCC("dvhp"), 240000, 960, 720, 1280,
     720, 2997, 50, 0},
    {"fixture_dv_ntsc", DVSystem::k525Line, DVVideoKind::kDV25, FourCC("dvc "), 120000, 720, 480,
     720, 480, 2997, 100, 2},
    {"fixture_dv_pal", DVSystem::k625Line, DVVideoKind::kDV25, FourCC("dvcp"), 144000, 720, 576,
     720, 576, 25, 1, 2},
    {"hd720_50", DVSystem::k625Line, DVVideoKind::kDVCPROHD720p, FourCC("dvhq"), 288000, 960, 720, 1280,
     720, 50, 1, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; without it a failure would print the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class DVStreamKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(DVStreamKinds, OpensAsItsKindAndAgreesWithFfprobe) {
  const KindCase& expected = GetParam();
  const std::string path = dvtest::StreamPath(expected.name);
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(path, stream), media::err::kNone) << path;
  const DVStreamFormat& format = stream->Format();

  EXPECT_EQ(format.system, expected.system);
  EXPECT_EQ(format.kind, expected.kind);
  EXPECT_EQ(format.codec, expected.codec);
  EXPECT_EQ(format.frameSize, expected.frameSize);
  EXPECT_EQ(format.sequencesPerChannel, expected.system == DVSystem::k625Line ? 12 : 10);
  // A sequence is 12000 bytes, 150 blocks of 80. One channel of 10 sequences makes 120000 bytes
  // for ntsc; two channels of 12 make 288000 for dv50_pal.
  EXPECT_EQ(format.frameSize, format.sequencesPerChannel * format.channelCount * 12000u);
  EXPECT_EQ(format.displayWidth, expected.displayWidth);
  EXPECT_EQ(format.displayHeight, expected.displayHeight);
  EXPECT_EQ(format.timeScale, expected.timeScale);
  EXPECT_EQ(format.frameDuration, expected.frameDuration);

  const bool fixture = std::string(expected.name).rfind("fixture_", 0) == 0;
  // Fixtures carry the view ffprobe gave when they were made; the streams
  // made here are probed now.
  const dvtest::Probe probe =
      fixture ? dvtest::ReadFfprobeJson(path + ".ffprobe.json") : dvtest::RunFfprobe(path);
  ASSERT_TRUE(probe.ok) << "no ffprobe view of " << path;
  EXPECT_EQ(format.encodedWidth, probe.width);
  EXPECT_EQ(format.encodedHeight, probe.height);
  EXPECT_EQ(format.encodedWidth, expected.encodedWidth);
  EXPECT_EQ(format.encodedHeight, expected.encodedHeight);
  // 2997/100 stands for 30000/1001: the same rate to within 0.01 %.
  const double ours = double(format.timeScale) / format.frameDuration;
  const double theirs = double(probe.rateNumerator) / probe.rateDenominator;
  EXPECT_NEAR(ours, theirs, theirs * 1e-4);

  // Every frame where ffprobe finds a packet, and no other.
  ASSERT_EQ(stream->FrameCount(), probe.videoPackets.size());
  ASSERT_GT(stream->FrameCount(), 1u);
  for (std::uint32_t i = 0; i < stream->FrameCount(); ++i) {
    EXPECT_EQ(stream->FrameOffset(i), probe.videoPackets[i].pos) << "frame " << i;
    EXPECT_EQ(format.frameSize, probe.videoPackets[i].size) << "frame " << i;
    EXPECT_NEAR(double(i) * format.frameDuration / format.timeScale, probe.videoPackets[i].time,
                1e-4)
        << "frame " << i;
  }

  // ffprobe can spread the channels over several audio streams, while DVStream gives one total, so
  // they are added up before comparing.
  int probedChannels = 0;
  for (const dvtest::ProbedAudio& audio : probe.audio) {
    probedChannels += audio.channels;
    if (format.audio) {
      EXPECT_EQ(int(format.audio->sampleRate), audio.sampleRate);
    }
  }
  EXPECT_EQ(probedChannels, expected.audioChannels);
  if (expected.audioChannels == 0) {
    EXPECT_FALSE(format.audio.has_value());
  } else {
    ASSERT_TRUE(format.audio.has_value());
    EXPECT_EQ(format.audio->channels, expected.audioChannels);
    EXPECT_EQ(format.audio->sampleSize, 16);
    EXPECT_EQ(format.audio->quantization, 16);
  }
}

// The samples each frame's audio holds, against the size of ffprobe's
// packet of the first pair of channels (16-bit stereo: four bytes a sample).
TEST_P(DVStreamKinds, CountsTheAudioSamplesOfEachFrame) {
  const KindCase& expected = GetParam();
  const std::string path = dvtest::StreamPath(expected.name);
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(path, stream), media::err::kNone);
  const bool fixture = std::string(expected.name).rfind("fixture_", 0) == 0;
  const dvtest::Probe probe =
      fixture ? dvtest::ReadFfprobeJson(path + ".ffprobe.json") : dvtest::RunFfprobe(path);
  ASSERT_TRUE(probe.ok);
  std::vector<std::uint8_t> frame;
  if (!stream->Format().audio) {
    ASSERT_EQ(stream->ReadFrame(0, frame), media::err::kNone);
    // A mute frame must give no value, which is different from a count of zero.
    EXPECT_FALSE(media::dv::ReadDVAudioSampleCount(frame, stream->Format()).has_value());
    return;
  }
  ASSERT_EQ(probe.firstAudioPackets.size(), stream->FrameCount());
  for (std::uint32_t i = 0; i < stream->FrameCount(); ++i) {
    ASSERT_EQ(stream->ReadFrame(i, frame), media::err::kNone);
    const auto samples = media::dv::ReadDVAudioSampleCount(frame, stream->Format());
    ASSERT_TRUE(samples.has_value()) << "frame " << i;
    // At 48 kHz and 25 frames a second a frame holds 1920 samples, so its stereo packet is 1920 *
    // 4 = 7680 bytes.
    EXPECT_EQ(*samples * 4, probe.firstAudioPackets[i].size) << "frame " << i;
  }
}

TEST_P(DVStreamKinds, ReadsEveryFrameAsStoredAndNothingPastTheLast) {
  const std::string path = dvtest::StreamPath(GetParam().name);
  const std::vector<std::uint8_t> file = dvtest::ReadBytes(path);
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(path, stream), media::err::kNone);
  const std::uint32_t size = stream->Format().frameSize;

  std::vector<std::uint8_t> frame;
  for (std::uint32_t i = 0; i < stream->FrameCount(); ++i) {
    ASSERT_EQ(stream->ReadFrame(i, frame), media::err::kNone);
    ASSERT_EQ(frame.size(), size);
    // Frames lie back to back from the start of the file, so frame i begins at i * size. The
    // product is taken in size_t to keep it from wrapping at 32 bits.
    EXPECT_EQ(std::memcmp(frame.data(), file.data() + std::size_t{i} * size, size), 0)
        << "frame " << i;
  }
  // FrameCount() is the first index past the end. The largest 32-bit index is tried as well, since
  // index + 1 wraps to 0 and would pass a bounds check written that way.
  EXPECT_EQ(stream->ReadFrame(stream->FrameCount(), frame), media::err::kParam);
  EXPECT_EQ(stream->ReadFrame(0xFFFFFFFFu, frame), media::err::kParam);
  // The vector overload sizes its buffer itself, but a span has a fixed length, so one byte too
  // few must be refused. The explicit span picks that overload.
  std::vector<std::uint8_t> small(size - 1);
  EXPECT_EQ(stream->ReadFrame(0, std::span<std::uint8_t>(small)), media::err::kParam);
}

INSTANTIATE_TEST_SUITE_P(, DVStreamKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& param) { return std::string(param.param.name); });

// Offsets of the AAUX source packs of every sequence of every frame: audio
// block 0 in odd sequences, audio block 3 in even ones.
std::vector<std::size_t> AudioSourcePacks(std::size_t fileSize, std::size_t frameSize,
                                          std::size_t sequences) {
  // A sequence starts with 6 blocks of header data, then each audio block is followed by 15 video
  // blocks, giving the step of 16. The 3 skips the block's ID bytes. Sequence 0 uses block 6 + 48
  // = 54, so its pack is at 54 * 80 + 3 = 4323; sequence 1 gives 12000 + 480 + 3 = 12483. Offsets
  // come out in file order, one per sequence, and a partial last frame adds none.
  std::vector<std::size_t> offsets;
  for (std::size_t frame = 0; frame + frameSize <= fileSize; frame += frameSize)
    for (std::size_t s = 0; s < sequences; ++s)
      offsets.push_back(frame + s * 12000 + (6 + 16 * ((s % 2) ? 0 : 3)) * 80 + 3);
  return offsets;
}

struct AudioCase {
  const char* name;
  std::uint8_t pc3;  // audio type in bits 0-4
  // 0x88 holds frequency 1 and quantization 0, expected as 44.1 kHz and 16-bit; 0x91 holds 2 and
  // 1, expected as 32 kHz and 12-bit.
  std::uint8_t pc4;  // frequency in bits 3-5, quantization in bits 0-2
  // No value means the stream still opens but reports no audio.
  std::optional<DVAudioFormat> expected;
  bool ffprobeAgrees;  // ffprobe reads the same stream
};

// ffmpeg writes only 48 kHz, 16-bit, so the other rates are the same real
// stream with its source packs rewritten; ffprobe reads those rewritten
// files too.
const AudioCase kAudioCases[] = {
    {"rate48k", 0xC0, 0x80, DVAudioFormat{48000, 2, 16, 16}, true},
    {"rate44k", 0xC0, 0x88, DVAudioFormat{44100, 2, 16, 16}, true},
    {"rate32k", 0xC0, 0x90, DVAudioFormat{32000, 2, 16, 16}, true},
    {"rate32k12bitFourChannels", 0xC0, 0x91, DVAudioFormat{32000, 4, 16, 12}, true},
    {"rate48k12bit", 0xC0, 0x81, DVAudioFormat{48000, 2, 16, 12}, true},
    {"fourChannelType", 0xC2, 0x80, DVAudioFormat{48000, 4, 16, 16}, false},
    {"reservedFrequency", 0xC0, 0xB8, std::nullopt, false},
    {"reservedAudioType", 0xC1, 0x80, std::nullopt, true},
    {"twentyBitQuantization", 0xC0, 0x82, std::nullopt, false},
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

class DVStreamAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(DVStreamAudio, ReadsTheSourcePack) {
  const AudioCase& c = GetParam();
  std::vector<std::uint8_t> bytes = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  ASSERT_FALSE(bytes.empty());
  for (std::size_t offset : AudioSourcePacks(bytes.size(), 120000, 10)) {
    // 0x50 is the identifier of the AAUX source pack. Checking it first proves the computed offset
    // hits a pack before its bytes are changed.
    ASSERT_EQ(bytes[offset], 0x50);
    // A pack is five bytes, the identifier and then PC1 to PC4, so PC3 and PC4 are at 3 and 4.
    bytes[offset + 3] = c.pc3;
    bytes[offset + 4] = c.pc4;
  }
  const std::string path = dvtest::WriteScratch("audio.dv", bytes);
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(path, stream), media::err::kNone);
  EXPECT_EQ(stream->Format().audio, c.expected);

  if (!c.ffprobeAgrees) return;
  const dvtest::Probe probe = dvtest::RunFfprobe(path);
  ASSERT_TRUE(probe.ok);
  int channels = 0;
  for (const dvtest::ProbedAudio& audio : probe.audio) {
    channels += audio.channels;
    EXPECT_EQ(audio.sampleRate, int(c.expected ? c.expected->sampleRate : 0));
  }
  EXPECT_EQ(channels, c.expected ? c.expected->channels : 0);
}

INSTANTIATE_TEST_SUITE_P(, DVStreamAudio, ::testing::ValuesIn(kAudioCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DVStreamAudioPacks, TheFirstSequenceWithASourcePackSpeaksForTheFrame) {
  // Blank the pack in the first three sequences of every frame: the fourth
  // still tells the rate.
  std::vector<std::uint8_t> bytes = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  const auto packs = AudioSourcePacks(bytes.size(), 120000, 10);
  for (std::size_t i = 0; i < packs.size(); ++i) {
    // The NTSC frame has ten packs listed in order, so i % 10 is the sequence number and values 0
    // to 2 are the blanked ones.
    if (i % 10 < 3) {
      std::memset(&bytes[packs[i]], 0xFF, 5);
    } else {
      // The remaining packs say 44.1 kHz in place of the file's own 48 kHz, so a result of 44100
      // can only come from a pack rewritten here.
      bytes[packs[i] + 4] = 0x88;
    }
  }
  std::unique_ptr<DVStream> stream;
  ASSERT_EQ(DVStream::Open(dvtest::WriteScratch("late.dv", bytes), stream), media::err::kNone);
  ASSERT_TRUE(stream->Format().audio.has_value());
  EXPECT_EQ(stream->Format().audio->sampleRate, 44100u);
}

}  // namespace
