// The movie audio extraction as the toolbox names its calls: the property
// calls answer what they hold and refuse a wrong class, id or size (or no
// extraction at all) with the toolbox's codes, leaving the value and the
// extraction as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "plugin/audio/AudioBufferList.h"
#include "plugin/quicktime/AudioExtraction.h"
#include "tests/audio/AudioPeer.h"

namespace reelwick::audiotest {
namespace {

using namespace reelwick::qt;

// The codes are written as numbers and checked against the toolbox header by the static_asserts
// below, so changing a constant there stops the build instead of silently changing what the tests
// expect.
constexpr OSStatus kNotSupported = -2195;
constexpr OSStatus kBadValueSize = -2184;
constexpr OSStatus kParamErr = -50;
// A buffer still full of this non-zero byte shows that a call wrote nothing into it.
constexpr std::uint8_t kMarker = 0xA5;

static_assert(kQTPropertyNotSupportedErr == kNotSupported);
static_assert(kQTPropertyBadValueSizeErr == kBadValueSize);
static_assert(paramErr == kParamErr);

// A property is addressed by class and id together: format and layout belong to the audio class,
// discrete and time to the movie class. The refusal tests cross these pairs on purpose.
constexpr QTPropertyClass kAudio = kQTPropertyClass_MovieAudioExtraction_Audio;
constexpr QTPropertyClass kMovie = kQTPropertyClass_MovieAudioExtraction_Movie;
constexpr QTPropertyID kFormat = kQTMovieAudioExtractionAudioPropertyID_AudioStreamBasicDescription;
constexpr QTPropertyID kLayout = kQTMovieAudioExtractionAudioPropertyID_AudioChannelLayout;
constexpr QTPropertyID kDiscrete = kQTMovieAudioExtractionMoviePropertyID_AllChannelsDiscrete;
constexpr QTPropertyID kTime = kQTMovieAudioExtractionMoviePropertyID_CurrentTime;

// A 5.1 layout by its descriptions (tag 0, six labels), native order.
std::vector<std::uint8_t> SixLabels() {
  // The header is three words: tag, bitmap and number of descriptions. Each description takes
  // five: label, flags and three coordinates. Six labels therefore make 3 + 6 * 5 = 33 words, or
  // 132 bytes, the size the tests below count on.
  std::vector<std::uint32_t> words = {0, 0, 6};
  for (std::uint32_t label = 1; label <= 6; ++label) words.insert(words.end(), {label, 0, 0, 0, 0});
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Gives each test its own open movie and running extraction. The extraction is begun on a bare
// pointer to the movie, so the movie has to stay alive until TearDown has ended the extraction;
// movie_ is released later, when the fixture object is destroyed.
class ExtractionProperties : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use the extraction
  // without checking it.
  void SetUp() override {
    ASSERT_EQ(media::OpenMovie(Fixture("pcm_5_1.mov"), 0, movie_), media::err::kNone);
    ASSERT_EQ(MovieAudioExtractionBegin(movie_.get(), 0, &extraction), noErr);
    ASSERT_NE(extraction, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no extraction to end.
    if (extraction != nullptr) {
      EXPECT_EQ(MovieAudioExtractionEnd(extraction), noErr);
    }
  }

  AudioStreamBasicDescription Format() {
    AudioStreamBasicDescription format;
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that answers one.
    EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kFormat, sizeof format, &format, nullptr), noErr);
    return format;
  }
  // The extraction's rate-independent state, to show a refusal changed
  // nothing.
  std::string State() {
    const AudioStreamBasicDescription format = Format();
    // Starts at a value that is neither 0 nor 1, so an answer that was not written stands out in
    // the text.
    std::uint8_t discrete = 9;
    EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kMovie, kDiscrete, 1, &discrete, nullptr), noErr);
    TimeRecord time;
    EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kMovie, kTime, sizeof time, &time, nullptr), noErr);
    // Joining the fields as text lets one comparison cover them and a failure print both states. A
    // position of 12000 at 48000 per second ends the text with 12000@48000. The channel layout is
    // not part of it.
    return std::to_string(format.mSampleRate) + "/" + std::to_string(format.mChannelsPerFrame) + "/" +
           std::to_string(format.mFormatFlags) + "/" + std::to_string(discrete) + "/" + std::to_string(time.value) +
           "@" + std::to_string(time.scale);
  }

  std::unique_ptr<media::Movie> movie_;
  MovieAudioExtractionRef extraction = nullptr;
};

TEST_F(ExtractionProperties, GetRefusesAWrongClassIdOrSizeAndLeavesTheValue) {
  struct Case {
    const char* what;
    QTPropertyClass propertyClass;
    QTPropertyID id;
    ByteCount size;
    OSStatus code;
  };
  // The first four cases name a valid class and id, so the size alone is at fault. The other six
  // offer 256 bytes, so the size cannot be what is refused.
  const Case cases[] = {
      {"format one byte short", kAudio, kFormat, sizeof(AudioStreamBasicDescription) - 1, kBadValueSize},
      {"format of no size", kAudio, kFormat, 0, kBadValueSize},
      {"discrete of no size", kMovie, kDiscrete, 0, kBadValueSize},
      {"time one byte short", kMovie, kTime, sizeof(TimeRecord) - 1, kBadValueSize},
      {"no layout was set", kAudio, kLayout, 256, kNotSupported},
      {"format asked of the movie class", kMovie, kFormat, 256, kNotSupported},
      {"time asked of the audio class", kAudio, kTime, 256, kNotSupported},
      {"discrete asked of the audio class", kAudio, kDiscrete, 256, kNotSupported},
      {"an unknown class", FourCC("xvid"), kFormat, 256, kNotSupported},
      {"an unknown id", kAudio, FourCC("zzzz"), 256, kNotSupported},
  };
  const std::string before = State();
  for (const Case& c : cases) {
    // Made afresh for each case, so a write is blamed on the case that caused it, and as large as
    // the biggest size offered.
    std::vector<std::uint8_t> value(256, kMarker);
    // An arbitrary count that must survive, since a refusal may not report a used size either.
    ByteCount used = 12345;
    EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, c.propertyClass, c.id, c.size, value.data(), &used), c.code)
        << c.what;
    EXPECT_EQ(value, std::vector<std::uint8_t>(256, kMarker)) << c.what;
    EXPECT_EQ(used, 12345u) << c.what;
  }
  // Class, id and size are right here (the format takes 40 bytes); the missing destination alone
  // gives paramErr.
  EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kFormat, 40, nullptr, nullptr), kParamErr);
  EXPECT_EQ(State(), before);
}

TEST_F(ExtractionProperties, SetRefusesAWrongClassIdSizeOrValueAndKeepsTheState) {
  AudioStreamBasicDescription format = Format();
  // The bad formats are copies of the one the extraction itself answered with a single field
  // spoiled, so the refusal can be traced to that field.
  AudioStreamBasicDescription integer = format;
  integer.mFormatFlags &= ~kAudioFormatFlagIsFloat;
  AudioStreamBasicDescription noChannels = format;
  noChannels.mChannelsPerFrame = 0;
  TimeRecord negative{-1, 48000, nullptr};
  // A scale of 0 gives the value no unit, so it cannot be turned into a position.
  TimeRecord noScale{100, 0, nullptr};
  // A valid time, used where the size or the class is what must be refused.
  TimeRecord fine{100, 48000, nullptr};
  const std::uint8_t on = 1;
  std::vector<std::uint8_t> layout = SixLabels();
  struct Case {
    const char* what;
    QTPropertyClass propertyClass;
    QTPropertyID id;
    ByteCount size;
    const void* value;
    OSStatus code;
  };
  // Setting a format needs the exact size: one byte more is refused as well as one byte less. A
  // short layout answers paramErr, not the bad-size code: 11 bytes miss the 12-byte header by one,
  // and 131 miss the 132 that six descriptions need.
  const Case cases[] = {
      {"format one byte short", kAudio, kFormat, sizeof format - 1, &format, kBadValueSize},
      {"format one byte long", kAudio, kFormat, sizeof format + 1, &format, kBadValueSize},
      {"integer samples", kAudio, kFormat, sizeof integer, &integer, kParamErr},
      {"no channels", kAudio, kFormat, sizeof noChannels, &noChannels, kParamErr},
      {"layout shorter than its header", kAudio, kLayout, 11, layout.data(), kParamErr},
      {"layout shorter than its descriptions", kAudio, kLayout, layout.size() - 1, layout.data(), kParamErr},
      {"discrete of no size", kMovie, kDiscrete, 0, &on, kBadValueSize},
      {"time one byte short", kMovie, kTime, sizeof fine - 1, &fine, kBadValueSize},
      {"a negative time", kMovie, kTime, sizeof negative, &negative, kParamErr},
      {"a time of no scale", kMovie, kTime, sizeof noScale, &noScale, kParamErr},
      {"time set on the audio class", kAudio, kTime, sizeof fine, &fine, kNotSupported},
      {"format set on the movie class", kMovie, kFormat, sizeof format, &format, kNotSupported},
      {"an unknown class", FourCC("xvid"), kDiscrete, 1, &on, kNotSupported},
      {"an unknown id", kMovie, FourCC("zzzz"), 1, &on, kNotSupported},
      {"no value", kMovie, kDiscrete, 1, nullptr, kParamErr},
  };
  const std::string before = State();
  for (const Case& c : cases) {
    EXPECT_EQ(MovieAudioExtractionSetProperty(extraction, c.propertyClass, c.id, c.size, c.value), c.code) << c.what;
    // Compared after every case, so a refusal that still changed something is reported under its
    // own name.
    EXPECT_EQ(State(), before) << c.what;
  }
  // The refused layouts left none behind.
  std::vector<std::uint8_t> back(256, kMarker);
  // State does not cover the layout, so it is asked for directly. The 256 bytes offered exceed the
  // 132 a stored one would need, so the size cannot be the reason for the refusal.
  EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kLayout, back.size(), back.data(), nullptr),
            kNotSupported);
}

// What is set comes back, with the size used; a layout asked into a
// buffer one byte too small is refused.
TEST_F(ExtractionProperties, AnswersWhatWasSet) {
  AudioStreamBasicDescription format = Format();
  // Without interleaving, a buffer holds one channel, so the bytes per frame count a single 32-bit
  // sample, 4, and not 6 * 4 = 24.
  format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
  format.mChannelsPerFrame = 6;
  format.mBytesPerFrame = format.mBytesPerPacket = 4;
  format.mFramesPerPacket = 1;
  format.mBitsPerChannel = 32;
  ASSERT_EQ(MovieAudioExtractionSetProperty(extraction, kAudio, kFormat, sizeof format, &format), noErr);
  AudioStreamBasicDescription back;
  ByteCount used = 0;
  // Unlike a set, a get accepts a size larger than the property. Only sizeof back bytes lie behind
  // the pointer, so the call must write no more than that, and used must give the true size, not
  // the size offered.
  ASSERT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kFormat, sizeof back + 8, &back, &used), noErr);
  EXPECT_EQ(used, sizeof back);
  EXPECT_EQ(std::memcmp(&back, &format, sizeof back), 0);

  const std::vector<std::uint8_t> layout = SixLabels();
  ASSERT_EQ(MovieAudioExtractionSetProperty(extraction, kAudio, kLayout, layout.size(), layout.data()), noErr);
  // The four extra bytes show whether the copy stops at the layout's end.
  std::vector<std::uint8_t> layoutBack(layout.size() + 4, kMarker);
  EXPECT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kLayout, layout.size() - 1, layoutBack.data(), &used),
            kBadValueSize);
  // The refused get must not leave part of a layout behind.
  EXPECT_EQ(layoutBack, std::vector<std::uint8_t>(layout.size() + 4, kMarker));
  ASSERT_EQ(MovieAudioExtractionGetProperty(extraction, kAudio, kLayout, layoutBack.size(), layoutBack.data(), &used),
            noErr);
  EXPECT_EQ(used, layout.size());
  EXPECT_EQ(std::vector<std::uint8_t>(layoutBack.begin(), layoutBack.begin() + 132), layout);
  EXPECT_EQ(layoutBack[132], kMarker);

  const std::uint8_t on = 1;
  ASSERT_EQ(MovieAudioExtractionSetProperty(extraction, kMovie, kDiscrete, 1, &on), noErr);
  std::uint8_t discrete = 0;
  ASSERT_EQ(MovieAudioExtractionGetProperty(extraction, kMovie, kDiscrete, 1, &discrete, &used), noErr);
  EXPECT_EQ(discrete, 1);
  EXPECT_EQ(used, 1u);

  // A time set in one scale is answered in the scale the caller's record
  // names, or in the extraction's rate without one.
  const TimeRecord at{250, 1000, nullptr};  // 0.25 s
  ASSERT_EQ(MovieAudioExtractionSetProperty(extraction, kMovie, kTime, sizeof at, &at), noErr);
  // A scale of 0 names none, so the answer comes at the extraction's 48000 per second: 250 * 48000
  // / 1000 = 12000.
  TimeRecord time{0, 0, nullptr};
  ASSERT_EQ(MovieAudioExtractionGetProperty(extraction, kMovie, kTime, sizeof time, &time, &used), noErr);
  EXPECT_EQ(time.value, 12000);
  EXPECT_EQ(time.scale, 48000);
  EXPECT_EQ(used, sizeof time);
  // The same position in 600ths of a second is 12000 * 600 / 48000 = 150.
  time = TimeRecord{0, 600, nullptr};
  ASSERT_EQ(MovieAudioExtractionGetProperty(extraction, kMovie, kTime, sizeof time, &time, nullptr), noErr);
  EXPECT_EQ(time.value, 150);
  EXPECT_EQ(time.scale, 600);

  // The fill then starts there: ffmpeg's frames from 12000 on, the
  // channels in the file's order.
  const auto peer = FfmpegDecode(Fixture("pcm_5_1.mov"), 0, 6);
  ASSERT_EQ(peer.size(), 6u);
  // An AudioBufferList ends in an array of variable length, so its memory is a byte vector sized
  // for six buffers. The list owns no samples: storage and out must both outlive its use.
  std::vector<std::uint8_t> storage(AudioBufferListHeaderSize(6));
  auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
  // The fill value lies outside the -1 to 1 range of the samples, so a frame left unwritten cannot
  // pass for sound.
  std::vector<std::vector<float>> out(6, std::vector<float>(500, -7.0f));
  list->mNumberBuffers = 6;
  // One channel for each buffer, with room for 500 floats, or 2000 bytes.
  for (std::uint32_t c = 0; c < 6; ++c) list->mBuffers[c] = {1, 500 * sizeof(float), out[c].data()};
  // frames goes in as the number wanted and comes back as the number delivered. flags starts at 9,
  // so the 0 expected below has to be written by the call.
  std::uint32_t frames = 500, flags = 9;
  ASSERT_EQ(MovieAudioExtractionFillBuffer(extraction, &frames, list, &flags), noErr);
  EXPECT_EQ(frames, 500u);
  EXPECT_EQ(flags, 0u);
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_EQ(list->mBuffers[c].mDataByteSize, 500 * sizeof(float));
    // The range begins at the time set above; the gets made since then must not have moved it.
    EXPECT_EQ(out[c], std::vector<float>(peer[c].begin() + 12000, peer[c].begin() + 12500)) << "channel " << c;
  }

  // Fills without somewhere to count or put the frames.
  EXPECT_EQ(MovieAudioExtractionFillBuffer(extraction, nullptr, list, &flags), kParamErr);
  EXPECT_EQ(MovieAudioExtractionFillBuffer(extraction, &frames, nullptr, &flags), kParamErr);
  // A list without buffers is refused like a missing one. frames is set again so that the count
  // cannot be the cause.
  list->mNumberBuffers = 0;
  frames = 500;
  EXPECT_EQ(MovieAudioExtractionFillBuffer(extraction, &frames, list, &flags), kParamErr);
}

// Without an extraction every call answers paramErr; without a movie the
// begin answers the engine's invalid-movie code and hands back nothing.
TEST(ExtractionPropertiesWithout, AnExtractionOrAMovie) {
  std::uint8_t value[64];
  std::memset(value, kMarker, sizeof value);
  ByteCount used = 7;
  // The 64 bytes are enough for the 40-byte format, so the null extraction is the one thing wrong
  // with this call.
  EXPECT_EQ(MovieAudioExtractionGetProperty(nullptr, kAudio, kFormat, sizeof value, value, &used), kParamErr);
  EXPECT_EQ(used, 7u);
  EXPECT_EQ(value[0], kMarker);
  EXPECT_EQ(MovieAudioExtractionSetProperty(nullptr, kMovie, kDiscrete, 1, value), kParamErr);
  std::uint32_t frames = 10, flags = 9;
  std::vector<std::uint8_t> storage(AudioBufferListHeaderSize(1));
  auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
  list->mNumberBuffers = 1;
  // The list is valid and has room, which again leaves the null extraction as the reason. The
  // count and flags must come back untouched.
  list->mBuffers[0] = {1, sizeof value, value};
  EXPECT_EQ(MovieAudioExtractionFillBuffer(nullptr, &frames, list, &flags), kParamErr);
  EXPECT_EQ(frames, 10u);
  EXPECT_EQ(flags, 9u);
  EXPECT_EQ(MovieAudioExtractionEnd(nullptr), kParamErr);

  // Movie and destination are both null here, and paramErr shows that the missing destination is
  // answered ahead of the missing movie.
  EXPECT_EQ(MovieAudioExtractionBegin(nullptr, 0, nullptr), kParamErr);
  // Starts as a non-null handle that is not a real extraction, so the test can see the failing
  // begin write null over it.
  MovieAudioExtractionRef out = reinterpret_cast<MovieAudioExtractionRef>(value);
  EXPECT_EQ(MovieAudioExtractionBegin(nullptr, 0, &out), -2010);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace reelwick::audiotest
