// Sample descriptions and what is read from them (stream descriptions,
// channel layouts, pixel aspect, byte order in memory), user data items,
// and timecode reads, on the fixtures and on descriptions made here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include <bit>
#include <cstring>
#include <memory>

#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieSource.h"
#include "media/movie/TimeCode.h"
#include "tests/media/JsonValue.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::unique_ptr<Movie> OpenFixture(const std::string& name) {
  std::unique_ptr<Movie> movie;
  EXPECT_EQ(OpenMovie(FixturePath(name), 0, movie), err::kNone) << name;
  return movie;
}

const std::vector<std::uint8_t>& FirstDescription(const Movie& movie, std::uint32_t type) {
  return movie.IndTrackType(1, type, kMovieTrackMediaType)->media.descriptions.at(0);
}

TEST(Descriptions, StreamDescriptionsOfTheSoundFixtures) {
  struct Case {
    const char* file;
    double rate;
    const char* format;
    std::uint32_t flags;
    std::uint32_t channels;
    std::uint32_t bits;
    std::uint32_t bytesPerFrame;
    std::uint32_t framesPerPacket;
  };
  const Case cases[] = {
      // 24-bit little-endian ('enda' 1 inside 'wave'), six channels.
      {"pcm_5_1.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 6, 24, 18, 1},
      {"dv_ntsc.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 16, 4, 1},
      {"two_sound_tracks.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 16, 4, 1},
      {"aac_stereo.m4a", 44100, "aac ", 2, 2, 0, 0, 1024},
      {"mobile.3gp", 16000, "aac ", 2, 1, 0, 0, 1024},
      // GStreamer: the sample size alone says how wide 'sowt' and 'twos'
      // samples are; MPEG-4 entries say 2 channels where the codec's
      // configuration says 6.
      {"gstreamer/pcm_s8_qtmux.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 8, 2, 1},
      {"gstreamer/pcm_s16be_qtmux.mov", 48000, "lpcm",
       kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 16, 4, 1},
      {"gstreamer/pcm_s24le_qtmux.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 24, 6, 1},
      {"gstreamer/pcm_s32be_qtmux.mov", 48000, "lpcm",
       kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 32, 8, 1},
      {"gstreamer/aac_5_1_mp4mux.m4a", 48000, "aac ", 2, 6, 0, 0, 1024},
      {"gstreamer/ac3_5_1_mp4mux.mp4", 48000, "ac-3", 0, 6, 0, 0, 0},
      {"gstreamer/aac_3gppmux.3gp", 16000, "aac ", 2, 1, 0, 0, 1024},
      // libquicktime: version 0 descriptions whose sample size says how
      // wide 'twos', 'sowt' and 'raw ' samples are ('raw ' unsigned);
      // version 1 ones for 'in24', 'in32', 'fl32' and 'fl64', little-endian
      // by an 'enda' box; version 2 for 'lpcm'; u-law and IMA ADPCM. The
      // byte orders and sizes are ffprobe's (pcm_s24le for the 'enda' file,
      // pcm_f64be for 'fl64', pcm_u8 for 'raw ').
      {"libquicktime/twos_8bit_lqt.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 8, 2, 1},
      {"libquicktime/sowt_24bit_lqt.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 24, 6, 1},
      {"libquicktime/raw8_mono_lqt.mov", 44100, "lpcm", kAudioFormatFlagIsPacked, 1, 8, 1, 1},
      {"libquicktime/in24_lqt.mov", 48000, "lpcm",
       kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 24, 6, 1},
      {"libquicktime/in24_le_6ch_lqt.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 6, 24, 18, 1},
      {"libquicktime/in32_le_lqt.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 32, 8, 1},
      {"libquicktime/fl32_lqt.mov", 48000, "lpcm",
       kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 32, 8, 1},
      {"libquicktime/fl64_lqt.mov", 48000, "lpcm",
       kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 64, 16, 1},
      {"libquicktime/lpcm_f32_96k_lqt.mov", 96000, "lpcm",
       kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsPacked, 2, 32, 8, 1},
      {"libquicktime/lpcm_s32_le_lqt.mov", 48000, "lpcm", kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 2, 32, 8, 1},
      {"libquicktime/ulaw_mono_lqt.mov", 44100, "ulaw", 0, 1, 8, 1, 1},
      {"libquicktime/ima4_lqt.mov", 48000, "ima4", 0, 2, 0, 0, 64},
  };
  for (const auto& c : cases) {
    auto movie = OpenFixture(c.file);
    ASSERT_TRUE(movie);
    StreamDescription stream;
    ASSERT_EQ(ReadStreamDescription(FirstDescription(*movie, FourCC("soun")), stream), err::kNone) << c.file;
    EXPECT_EQ(stream.sampleRate, c.rate) << c.file;
    EXPECT_EQ(stream.formatId, GetU32(reinterpret_cast<const std::uint8_t*>(c.format))) << c.file;
    EXPECT_EQ(stream.formatFlags, c.flags) << c.file;
    EXPECT_EQ(stream.channelsPerFrame, c.channels) << c.file;
    EXPECT_EQ(stream.bitsPerChannel, c.bits) << c.file;
    EXPECT_EQ(stream.bytesPerFrame, c.bytesPerFrame) << c.file;
    EXPECT_EQ(stream.framesPerPacket, c.framesPerPacket) << c.file;
  }
}

// A version 2 sound description as QuickTime 7 writes for multichannel float.
std::vector<std::uint8_t> SoundV2(std::uint32_t flags, std::uint32_t bits, std::uint32_t channels) {
  std::uint64_t rate = std::bit_cast<std::uint64_t>(96000.0);
  return Cat({U32(72), Text("lpcm"), Zeros(6), U16(1), U16(2), U16(0), U32(0), U16(3), U16(16), U16(0xFFFE),
              U16(0), U32(0x10000), U32(72), U64(rate), U32(channels), U32(0x7F000000), U32(bits), U32(flags),
              U32(channels * bits / 8), U32(1)});
}

TEST(Descriptions, VersionTwoAndBadSoundDescriptions) {
  StreamDescription stream;
  ASSERT_EQ(ReadStreamDescription(SoundV2(kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 32, 8), stream),
            err::kNone);
  EXPECT_EQ(stream.sampleRate, 96000.0);
  EXPECT_EQ(stream.formatId, FourCC("lpcm"));
  EXPECT_EQ(stream.formatFlags, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked);
  EXPECT_EQ(stream.channelsPerFrame, 8u);
  EXPECT_EQ(stream.bytesPerFrame, 32u);

  auto cut = SoundV2(0, 16, 2);
  cut.resize(50);
  EXPECT_EQ(ReadStreamDescription(cut, stream), err::kInvalidSampleDescription);
  EXPECT_EQ(ReadStreamDescription(SoundV2(0, 0, 0), stream), err::kInvalidSampleDescription);
  EXPECT_EQ(ReadStreamDescription(SoundV2(0, 12, 2), stream), err::kInvalidSampleDescription);
  auto badVersion = SoundV2(0, 16, 2);
  badVersion[17] = 7;
  EXPECT_EQ(ReadStreamDescription(badVersion, stream), err::kInvalidSampleDescription);
  // Counts and rates no recording has are damage, not facts to pass on.
  EXPECT_EQ(ReadStreamDescription(SoundV2(0, 16, 64), stream), err::kNone);
  EXPECT_EQ(ReadStreamDescription(SoundV2(0, 16, 65), stream), err::kInvalidSampleDescription);
  EXPECT_EQ(ReadStreamDescription(SoundV2(0, 16, 65535), stream), err::kInvalidSampleDescription);
  for (double rate : {1e7, 1e7 * 1.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
    auto odd = SoundV2(0, 16, 2);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(rate);
    for (int i = 0; i < 8; ++i) odd[40 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    EXPECT_EQ(ReadStreamDescription(odd, stream), rate == 1e7 ? err::kNone : err::kInvalidSampleDescription) << rate;
  }
}

TEST(Descriptions, ChannelLayoutsComeFromTheChanBoxOrTheChannelCount) {
  auto movie = OpenFixture("pcm_5_1.mov");
  std::vector<std::uint8_t> layout;
  ASSERT_EQ(ReadChannelLayout(FirstDescription(*movie, FourCC("soun")), layout), err::kNone);
  ASSERT_EQ(layout.size(), 12u);
  std::uint32_t fields[3];
  std::memcpy(fields, layout.data(), 12);
  EXPECT_EQ(fields[0], 0x10000u);  // use the bitmap
  EXPECT_EQ(fields[1], 63u);       // L R C LFE Ls Rs
  EXPECT_EQ(fields[2], 0u);

  movie = OpenFixture("dv_ntsc.mov");
  ASSERT_EQ(ReadChannelLayout(FirstDescription(*movie, FourCC("soun")), layout), err::kNone);
  std::memcpy(fields, layout.data(), 12);
  EXPECT_EQ(fields[0], (101u << 16) | 2);  // stereo

  // Eight channels and no layout: each is delivered as itself, in order.
  ASSERT_EQ(ReadChannelLayout(SoundV2(0, 16, 8), layout), err::kNone);
  std::memcpy(fields, layout.data(), 12);
  EXPECT_EQ(fields[0], (147u << 16) | 8);  // channels in stored order
  // A layout with descriptions, in native order.
  auto chan = Box("chan", Cat({U32(0), U32(0), U32(0), U32(2), U32(1), U32(0), U32(0x3F800000), U32(0), U32(0),
                               U32(2), U32(0), U32(0), U32(0), U32(0)}));
  auto withChan = Cat({SoundV2(0, 16, 2), chan});
  withChan[3] = static_cast<std::uint8_t>(withChan.size());
  ASSERT_EQ(ReadChannelLayout(withChan, layout), err::kNone);
  ASSERT_EQ(layout.size(), 12u + 40u);
  float x;
  std::memcpy(fields, layout.data() + 12, 4);
  std::memcpy(&x, layout.data() + 20, 4);
  EXPECT_EQ(fields[0], 1u);
  EXPECT_EQ(x, 1.0f);
  // A count the box cannot hold.
  auto lying = Cat({SoundV2(0, 16, 2), Box("chan", Cat({U32(0), U32(0), U32(0), U32(0x10000000)}))});
  EXPECT_EQ(ReadChannelLayout(lying, layout), err::kInvalidSampleDescription);
}

// Without a 'chan' box the layout is the one the codec configuration
// states, in the codec's channel order (which the decoder's output is put
// in); PCM of more than two channels is channels in stored order.
TEST(Descriptions, ChannelLayoutsWithoutAChanBoxComeFromTheCodecsConfiguration) {
  const struct {
    const char* file;
    std::uint32_t tag;
  } cases[] = {
      {"gstreamer/aac_5_1_mp4mux.m4a", (124u << 16) | 6},  // MPEG 5.1 D: C L R Ls Rs LFE
      {"gstreamer/ac3_5_1_mp4mux.mp4", (123u << 16) | 6},  // MPEG 5.1 C: L C R Ls Rs LFE
      {"gstreamer/aac_3gppmux.3gp", (100u << 16) | 1},
      {"gstreamer/pcm_s24le_qtmux.mov", (101u << 16) | 2},
      {"aac_stereo.m4a", (101u << 16) | 2},
      {"pcm_5_1.mov", 0x10000},  // its own 'chan' box
  };
  for (const auto& c : cases) {
    auto movie = OpenFixture(c.file);
    ASSERT_TRUE(movie);
    std::vector<std::uint8_t> layout;
    ASSERT_EQ(ReadChannelLayout(FirstDescription(*movie, FourCC("soun")), layout), err::kNone) << c.file;
    ASSERT_GE(layout.size(), 12u);
    std::uint32_t fields[3];
    std::memcpy(fields, layout.data(), 12);
    EXPECT_EQ(fields[0], c.tag) << c.file;
    EXPECT_EQ(layout.size(), 12u + 20u * fields[2]) << c.file;
  }
}

// A sound description of `format` with one extension box.
std::vector<std::uint8_t> SoundWith(const char* format, std::uint16_t channels, const char* extension,
                                    const std::vector<std::uint8_t>& payload) {
  auto stored = Cat({U32(0), Text(format), Zeros(6), U16(1), U16(0), U16(0), U32(0), U16(channels), U16(16), U16(0),
                     U16(0), U32(48000u << 16), Box(extension, payload)});
  stored[3] = static_cast<std::uint8_t>(stored.size());
  return stored;
}

// An 'esds' payload around an AudioSpecificConfig.
std::vector<std::uint8_t> Esds(const std::vector<std::uint8_t>& config) {
  const auto n = static_cast<std::uint8_t>(config.size());
  return Cat({U32(0), {3, static_cast<std::uint8_t>(3 + 2 + 13 + 2 + n), 0, 1, 0},
              {4, static_cast<std::uint8_t>(13 + 2 + n), 0x40, 0x15}, Zeros(11), {5, n}, config});
}

// Configurations as encoders write them, each read for its channels, rate
// and layout: the AAC object-type escape, HE-AAC's extension rate,
// parametric stereo's two channels from a mono core, every AC-3 coding
// mode that names a layout, and E-AC-3's first substream.
TEST(Descriptions, CodecConfigurationsStateChannelsRateAndLayout) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> stored;
    double rate;
    std::uint32_t channels;
    std::uint32_t tag;
    std::uint32_t formatFlags;
  } cases[] = {
      // AAC LC 44.1 kHz, configuration 2.
      {"aac lc stereo", SoundWith("mp4a", 2, "esds", Esds({0x12, 0x10})), 44100, 2, (101u << 16) | 2, 2},
      // AAC LC 48 kHz, configuration 6: 5.1 D.
      {"aac lc 5.1", SoundWith("mp4a", 2, "esds", Esds({0x11, 0xB0})), 48000, 6, (124u << 16) | 6, 2},
      // Configuration 7: eight channels, MPEG 7.1 B.
      {"aac lc 7.1", SoundWith("mp4a", 2, "esds", Esds({0x11, 0xB8})), 48000, 8, (127u << 16) | 8, 2},
      // HE-AAC: type 5, core 24 kHz, extension index 3 (48 kHz), core type 2.
      {"he-aac", SoundWith("mp4a", 2, "esds", Esds({0x2B, 0x11, 0x88, 0x00})), 48000, 2, (101u << 16) | 2, 5},
      // HE-AAC v2: type 29, mono core at 24 kHz, 48 kHz out, two channels.
      {"he-aac v2", SoundWith("mp4a", 2, "esds", Esds({0xEB, 0x09, 0x88, 0x00})), 48000, 2, (101u << 16) | 2, 29},
      // The escape: 31 then 6 bits (object type 32 + 10 = 42), 48 kHz, stereo.
      {"escaped type", SoundWith("mp4a", 2, "esds", Esds({0xF9, 0x46, 0x40})), 48000, 2, (101u << 16) | 2, 42},
      // AC-3 'dac3': fscod 0, bsid 8, bsmod 0, acmod 7, LFE on: 5.1 C.
      {"ac-3 3/2.1", SoundWith("ac-3", 2, "dac3", {0x10, 0x3C, 0x00}), 48000, 6, (123u << 16) | 6, 0},
      // acmod 7 without LFE: 5.0 C.
      {"ac-3 3/2", SoundWith("ac-3", 2, "dac3", {0x10, 0x38, 0x00}), 48000, 5, (119u << 16) | 5, 0},
      // acmod 2, stereo; acmod 1, mono.
      {"ac-3 2/0", SoundWith("ac-3", 2, "dac3", {0x10, 0x10, 0x00}), 48000, 2, (101u << 16) | 2, 0},
      {"ac-3 1/0", SoundWith("ac-3", 2, "dac3", {0x10, 0x08, 0x00}), 48000, 1, (100u << 16) | 1, 0},
      // acmod 6 (L R Ls Rs): no named tag, so four labelled descriptions.
      {"ac-3 2/2", SoundWith("ac-3", 2, "dac3", {0x10, 0x30, 0x00}), 48000, 4, 0, 0},
      // E-AC-3 'dec3': one substream, acmod 7, LFE: 5.1 C.
      {"e-ac-3 3/2.1", SoundWith("ec-3", 2, "dec3", {0x06, 0x00, 0x20, 0x0F, 0x00}), 48000, 6, (123u << 16) | 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StreamDescription stream;
    ASSERT_EQ(ReadStreamDescription(c.stored, stream), err::kNone);
    EXPECT_EQ(stream.sampleRate, c.rate);
    EXPECT_EQ(stream.channelsPerFrame, c.channels);
    EXPECT_EQ(stream.formatFlags, c.formatFlags);
    std::vector<std::uint8_t> layout;
    ASSERT_EQ(ReadChannelLayout(c.stored, layout), err::kNone);
    std::uint32_t fields[3];
    std::memcpy(fields, layout.data(), 12);
    EXPECT_EQ(fields[0], c.tag);
    // A layout without a named tag lists each channel's label.
    EXPECT_EQ(fields[2], c.tag == 0 ? c.channels : 0u);
  }
  // The labels of AC-3's 2/2 mode, in the stream's order.
  std::vector<std::uint8_t> layout;
  ASSERT_EQ(ReadChannelLayout(cases[10].stored, layout), err::kNone);
  ASSERT_EQ(layout.size(), 12u + 4 * 20u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::uint32_t label = 0;
    std::memcpy(&label, layout.data() + 12 + 20 * i, 4);
    EXPECT_EQ(label, (std::array<std::uint32_t, 4>{1, 2, 5, 6}[i])) << i;
  }
}

TEST(Descriptions, PixelAspectFromPaspOrTheDVFormat) {
  struct Case {
    const char* file;
    std::uint32_t horizontal, vertical;
  };
  for (const auto& c : {Case{"dv_pal_wide.mov", 64, 45}, Case{"prores_hq.mov", 1, 1}}) {
    auto movie = OpenFixture(c.file);
    std::uint32_t h = 0, v = 0;
    ReadPixelAspect(FirstDescription(*movie, FourCC("vide")), h, v);
    EXPECT_EQ(h, c.horizontal) << c.file;
    EXPECT_EQ(v, c.vertical) << c.file;
  }
  // Without a 'pasp' box the DV formats have their usual spacing.
  auto ntsc = Cat({U32(86), Text("dvc "), Zeros(6), U16(1), Zeros(16), U16(720), U16(480), Zeros(50)});
  auto pal = ntsc;
  pal[4 + 3] = 'p';
  pal[35] = static_cast<std::uint8_t>(576 & 0xFF);
  pal[34] = static_cast<std::uint8_t>(576 >> 8);
  std::uint32_t h = 0, v = 0;
  ReadPixelAspect(ntsc, h, v);
  EXPECT_EQ(h * 11, v * 10);
  ReadPixelAspect(pal, h, v);
  EXPECT_EQ(h * 54, v * 59);
}

TEST(Descriptions, InMemoryFormSwapsOnlyTheStandardFields) {
  auto movie = OpenFixture("dv_pal_wide.mov");
  const auto& stored = FirstDescription(*movie, FourCC("vide"));
  auto native = ToNativeDescription(FourCC("vide"), stored);
  ASSERT_EQ(native.size(), stored.size());
  std::int32_t size;
  std::uint32_t format;
  std::int16_t width, height, depth;
  std::memcpy(&size, native.data(), 4);
  std::memcpy(&format, native.data() + 4, 4);
  std::memcpy(&width, native.data() + 32, 2);
  std::memcpy(&height, native.data() + 34, 2);
  std::memcpy(&depth, native.data() + 82, 2);
  EXPECT_EQ(size, static_cast<std::int32_t>(stored.size()));
  EXPECT_EQ(format, FourCC("dvcp"));
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 576);
  EXPECT_EQ(depth, 24);
  // The name and the extensions stay as stored.
  EXPECT_TRUE(std::equal(native.begin() + 50, native.begin() + 82, stored.begin() + 50));
  EXPECT_TRUE(std::equal(native.begin() + 86, native.end(), stored.begin() + 86));
  EXPECT_EQ(ToStoredDescription(FourCC("vide"), native), stored);

  auto sound = OpenFixture("pcm_5_1.mov");
  const auto& soundStored = FirstDescription(*sound, FourCC("soun"));
  auto soundNative = ToNativeDescription(FourCC("soun"), soundStored);
  std::int16_t channels;
  std::uint32_t bytesPerFrame;
  std::memcpy(&channels, soundNative.data() + 24, 2);
  std::memcpy(&bytesPerFrame, soundNative.data() + 44, 4);  // a version 1 field
  EXPECT_EQ(channels, 6);
  EXPECT_EQ(bytesPerFrame, 18u);
  EXPECT_EQ(ToStoredDescription(FourCC("soun"), soundNative), soundStored);
}

TEST(Descriptions, ExtensionsAreFoundByTypeAndIndex) {
  auto movie = OpenFixture("dv_pal_wide.mov");
  const auto& stored = FirstDescription(*movie, FourCC("vide"));
  std::span<const std::uint8_t> payload;
  ASSERT_TRUE(FindDescriptionExtension(FourCC("vide"), stored, FourCC("pasp"), 1, payload));
  EXPECT_EQ(payload.size(), 8u);
  EXPECT_FALSE(FindDescriptionExtension(FourCC("vide"), stored, FourCC("pasp"), 2, payload));
  EXPECT_FALSE(FindDescriptionExtension(FourCC("vide"), stored, FourCC("gama"), 1, payload));
}

TEST(TimeCode, DropFrameCountingAgainstKnownLabels) {
  TimeCodeDefinition df{kTimeCodeDropFrame, 30000, 1001, 30};
  struct Case {
    std::int64_t frame;
    int h, m, s, f;
  };
  const Case cases[] = {{0, 0, 0, 0, 0},       {1799, 0, 0, 59, 29}, {1800, 0, 1, 0, 2},   {17981, 0, 9, 59, 29},
                        {17982, 0, 10, 0, 0},  {17983, 0, 10, 0, 1}, {107892, 1, 0, 0, 0}, {3600, 0, 2, 0, 4},
                        {2589407, 23, 59, 59, 29}};
  for (const auto& c : cases) {
    TimeCodeTime time;
    ASSERT_EQ(FrameNumberToTimeCode(c.frame, df, time), err::kNone);
    EXPECT_EQ(time.hours, c.h) << c.frame;
    EXPECT_EQ(time.minutes, c.m) << c.frame;
    EXPECT_EQ(time.seconds, c.s) << c.frame;
    EXPECT_EQ(time.frames, c.f) << c.frame;
    EXPECT_EQ(TimeCodeToFrameNumber(time, df), c.frame);
  }
  TimeCodeDefinition pal{kTimeCode24HourMax, 25, 1, 25};
  TimeCodeTime time;
  ASSERT_EQ(FrameNumberToTimeCode(25 * 3600 * 25 + 3, pal, time), err::kNone);
  EXPECT_EQ(time.hours, 1);  // 25:00:00:03 wraps to 01:00:00:03
  EXPECT_EQ(time.frames, 3);
  EXPECT_EQ(FrameNumberToTimeCode(-5, pal, time), err::kParam);
  pal.flags |= kTimeCodeNegTimesOK;
  ASSERT_EQ(FrameNumberToTimeCode(-5, pal, time), err::kNone);
  EXPECT_TRUE(time.negative);
  EXPECT_EQ(time.frames, 5);
  EXPECT_EQ(FrameNumberToTimeCode(5, TimeCodeDefinition{}, time), err::kParam);
}

TEST(TimeCode, TheDropFrameFixtureStartsAtOneHourWithItsReelName) {
  auto movie = OpenFixture("timecode_df.mov");
  const Track& track = *movie->IndTrackType(1, FourCC("tmcd"), kMovieTrackMediaType);
  std::int32_t frame = 0;
  TimeCodeDefinition definition;
  TimeCodeTime time;
  UserData source;
  ASSERT_EQ(TimeCodeAtTime(track.media, track.TrackTimeToMediaTime(0), &frame, &definition, &time, &source),
            err::kNone);
  EXPECT_EQ(frame, 107892);
  EXPECT_EQ(definition.flags & kTimeCodeDropFrame, kTimeCodeDropFrame);
  EXPECT_EQ(definition.timeScale, 30000);
  EXPECT_EQ(definition.frameDuration, 1001);
  EXPECT_EQ(definition.framesPerSecond, 30);
  EXPECT_EQ(time.hours, 1);
  EXPECT_EQ(time.minutes, 0);
  EXPECT_EQ(time.frames, 0);
  std::string reel;
  ASSERT_EQ(source.GetText(FourCC("name"), 1, 0, reel), err::kNone);
  EXPECT_EQ(reel, "REEL042");
  // ffprobe agrees on the start and the reel.
  JsonValue probe;
  ASSERT_TRUE(ReadJsonFile(FixturePath("timecode_df.mov.ffprobe.json"), probe));
  const auto& tags = probe["streams"].items[1]["tags"];
  EXPECT_EQ(tags["timecode"].Str(), "01:00:00;00");
  EXPECT_EQ(tags["reel_name"].Str(), "REEL042");
  // Half a second in: 15 frames later.
  ASSERT_EQ(TimeCodeAtTime(track.media, 15015, &frame, nullptr, &time, nullptr), err::kNone);
  EXPECT_EQ(frame, 107892 + 15);
  EXPECT_EQ(time.frames, 15);
  EXPECT_EQ(TimeCodeAtTime(track.media, 40000, &frame, nullptr, &time, nullptr), err::kTimeNotInMedia);
  EXPECT_EQ(TimeCodeAtTime(movie->IndTrack(1)->media, 0, &frame, nullptr, &time, nullptr), err::kInvalidMedia);
}

TEST(UserDataItems, TextItemsRegionsAndRawItems) {
  auto payload = Cat({Box("\xA9nam", Cat({U16(5), U16(0), Text("Hello"), U16(3), U16(2), Text("Hej")})),
                      Box("XYZW", Text("raw")), Box("\xA9nam", Cat({U16(2), U16(0), Text("Hi")})), U32(0)});
  UserData list = UserData::Parse(payload);
  ASSERT_EQ(list.Items().size(), 3u);
  EXPECT_EQ(list.Count(0xA96E616D), 2);
  EXPECT_EQ(list.CountTypes(), 2);
  EXPECT_EQ(list.IndType(2), FourCC("XYZW"));
  std::string text;
  ASSERT_EQ(list.GetText(0xA96E616D, 1, 2, text), err::kNone);
  EXPECT_EQ(text, "Hej");
  ASSERT_EQ(list.GetText(0xA96E616D, 2, 0, text), err::kNone);
  EXPECT_EQ(text, "Hi");
  EXPECT_EQ(list.GetText(0xA96E616D, 2, 2, text), err::kUserDataItemNotFound);
  EXPECT_EQ(list.GetText(0xA96E616D, 3, 0, text), err::kUserDataItemNotFound);
  EXPECT_EQ(list.GetText(FourCC("XYZW"), 1, 0, text), err::kUserDataItemNotFound);  // not a text list
  // English asked for, text marked with ISO codes: 'und' and 'eng' count, French does not.
  UserData iso = UserData::Parse(Cat({Box("\xA9" "cmt", Cat({U16(2), U16(0x55C4), Text("ok")})),
                                      Box("\xA9" "cmt", Cat({U16(3), U16(0x1A41), Text("oui")}))}));
  ASSERT_EQ(iso.GetText(0xA9636D74, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "ok");
  EXPECT_EQ(iso.GetText(0xA9636D74, 2, 0, text), err::kUserDataItemNotFound);
  EXPECT_EQ(iso.GetText(0xA9636D74, 1, 3, text), err::kUserDataItemNotFound);
  ASSERT_NE(list.Find(FourCC("XYZW"), 1), nullptr);
  EXPECT_EQ(list.Find(FourCC("XYZW"), 1)->data, Text("raw"));

  const std::uint8_t hello[] = {'Y', 'o'};
  ASSERT_EQ(list.AddText(0xA96E616D, 1, 0, hello), err::kNone);  // replaces region 0
  ASSERT_EQ(list.GetText(0xA96E616D, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "Yo");
  ASSERT_EQ(list.GetText(0xA96E616D, 1, 2, text), err::kNone);
  EXPECT_EQ(text, "Hej");
  EXPECT_EQ(list.AddText(0xA96E616D, 9, 0, hello), err::kParam);
  EXPECT_EQ(UserData::Parse(list.Serialize()).Items().size(), 3u);
  // An item whose size runs past the list ends it.
  auto cut = Cat({Box("abcd", Text("x")), U32(400), Text("efgh")});
  EXPECT_EQ(UserData::Parse(cut).Items().size(), 1u);
}

// A text item is a list of whole entries (size, region, text) and nothing
// else: bytes left over after the last entry, or an entry that runs past
// the item, mean the item holds something other than text, and reading it
// as text would hand the host part of an unknown structure.
TEST(UserDataItems, TextItemsAreWholeEntriesAndNothingMore) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> item;
    Result result;
    const char* text;
  };
  const auto entry = Cat({U16(5), U16(0), Text("Hello")});
  const Case cases[] = {
      {"one entry", entry, err::kNone, "Hello"},
      {"two entries", Cat({U16(2), U16(4), Text("Hi"), entry}), err::kNone, "Hello"},
      {"an empty text", Cat({U16(0), U16(0)}), err::kNone, ""},
      {"one byte after the entry", Cat({entry, {0}}), err::kUserDataItemNotFound, ""},
      {"two bytes after the entry", Cat({entry, U16(0)}), err::kUserDataItemNotFound, ""},
      {"three bytes after the entry", Cat({entry, Text("abc")}), err::kUserDataItemNotFound, ""},
      {"a text that runs past the item", Cat({U16(6), U16(0), Text("Hello")}), err::kUserDataItemNotFound, ""},
      {"an entry head cut short", Cat({entry, U16(1), U16(0)}), err::kUserDataItemNotFound, ""},
      {"no entry at all", {}, err::kUserDataItemNotFound, ""},
  };
  for (const auto& c : cases) {
    UserData list = UserData::Parse(Box("\xA9" "des", c.item));
    ASSERT_EQ(list.Count(0xA9646573), 1) << c.what;
    std::string text = "left over";
    EXPECT_EQ(list.GetText(0xA9646573, 1, 0, text), c.result) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(UserDataItems, MovieAndMetadataItemsOfTheFixtures) {
  auto movie = OpenFixture("chapters.mov");
  EXPECT_NE(movie->userData.Find(FourCC("chpl"), 1), nullptr);
  // MPEG-4 metadata in 'meta'/'ilst' reads as text items; an item the user
  // data already has keeps its own value.
  MovieSpec spec;
  spec.movieFirst = false;
  auto bytes = MakeMovie(spec);
  auto item = [](const char* type, const char* text) {
    return Box(type, Box("data", Cat({U32(1), U32(0), Text(text)})));
  };
  auto udta = Box("udta", Cat({Box("\xA9" "day", Cat({U16(4), U16(0), Text("1999")})),
                               Box("meta", Cat({U32(0), Box("hdlr", Cat({U32(0), U32(0), Text("mdirappl"), Zeros(9)})),
                                                Box("ilst", Cat({item("\xA9nam", "Title"), item("\xA9" "day", "2024"),
                                                                 Box("covr", Box("data", Cat({U32(13), U32(0),
                                                                                              Text("JPEG")})))}))}))}));
  // The movie box is last: grow it by the user data.
  std::size_t moovAt = bytes.size();
  for (std::size_t at = 0; at + 8 <= bytes.size();) {
    std::uint32_t size = GetU32(bytes.data() + at);
    if (GetU32(bytes.data() + at + 4) == FourCC("moov")) moovAt = at;
    at += size;
  }
  ASSERT_LT(moovAt, bytes.size());
  bytes.insert(bytes.end(), udta.begin(), udta.end());
  PutU32(bytes.data() + moovAt, static_cast<std::uint32_t>(bytes.size() - moovAt));
  ASSERT_EQ(OpenMovie(WriteScratch("ilst.mov", bytes), 0, movie), err::kNone);
  std::string text;
  ASSERT_EQ(movie->userData.GetText(0xA96E616D, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "Title");
  ASSERT_EQ(movie->userData.GetText(0xA9646179, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "1999");
  EXPECT_EQ(movie->userData.Count(0xA9646179), 1);
  ASSERT_NE(movie->userData.Find(FourCC("covr"), 1), nullptr);
  EXPECT_EQ(movie->userData.Find(FourCC("covr"), 1)->data, Text("JPEG"));
}

}  // namespace
}  // namespace media::test
