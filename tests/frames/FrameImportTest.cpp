// The frame selector on real files, in process: which frame a host time
// shows, when stored samples are handed over, the offscreen world's life,
// the gamma the plug-in asks for, deep pixels and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "plugin/entry/ImporterSelectors.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"
#include "plugin/video/FrameImport.h"
#include "plugin/video/PixelFormats.h"
#include "tests/describe/DescribeSupport.h"
#include "tests/frames/FrameTestSupport.h"

namespace reelwick {
namespace {

using describetest::Code;
using describetest::Describer;
using describetest::Fixture;
using describetest::TempCopy;
using frametest::FormatName;
using testfiles::Box;
using testfiles::FindBoxes;
using testfiles::GetU32;
using testfiles::PutU32;
using testfiles::ReadBytes;
using Bytes = std::vector<std::uint8_t>;

// The rule sets a started plug-in has, built from their default files.
class RuleSets : public ::testing::Environment {
 public:
  void SetUp() override {
    host::CapabilityRecord capabilities{};
    ASSERT_EQ(SelStartup(&capabilities), 0);
  }
  void TearDown() override { SelShutdown(); }
};
::testing::Environment* const kRuleSets = ::testing::AddGlobalTestEnvironment(new RuleSets);

// A file described as a host describes it, with the host's suites.
struct Host {
  Describer d;
  std::int64_t ticksPerFrame = 0;

  explicit Host(const std::string& file) : d(file) {
    d.object->AcquireSuites();
    EXPECT_EQ(d.Call(), 0) << file;
    if (!d.object->noFrameRate) refhost::TicksPerFrame(d.object->rateScale, d.object->frameDuration, &ticksPerFrame);
  }
  ~Host() { SelCloseFile(d.object.get()); }

  // One request; the code, and the frame (held by the caller) or null.
  std::int32_t Request(std::int64_t ticks, std::vector<std::uint32_t> formats, host::VPixHandle& frame) {
    std::vector<host::FrameFormatEntry> entries;
    for (std::uint32_t f : formats) entries.push_back(host::FrameFormatEntry{0xA5A5A5A5, 0xA5A5A5A5, f});
    host::FrameRequestRecord request{};
    request.object = d.object.get();
    request.time = ticks;
    request.formats = entries.data();
    request.formatCount = static_cast<std::int32_t>(entries.size());
    frame = nullptr;
    request.frame = &frame;
    return SelGetFrame(d.object.get(), &request);
  }

  // The frame's bytes (whole buffer), released.
  Bytes Take(std::int64_t ticks, std::vector<std::uint32_t> formats, std::uint32_t* format = nullptr,
             std::pair<std::uint32_t, std::uint32_t>* aspect = nullptr) {
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(Request(ticks, formats, frame), 0);
    Bytes bytes;
    if (auto buffer = refhost::FrameBuffers::Instance().Find(frame)) {
      bytes.assign(buffer->Data(), buffer->Data() + buffer->Size());
      if (format) *format = buffer->PixelFormat();
      if (aspect) *aspect = {buffer->AspectNum(), buffer->AspectDen()};
    }
    refhost::FrameBuffers::Instance().Release(frame);
    return bytes;
  }

  // The stored bytes of video sample `number` (1-based).
  Bytes Sample(std::int32_t number) {
    qt::Media media = qt::GetTrackMedia(qt::GetMovieIndTrack(d.object->movie, d.object->videoTrackIndex));
    qt::TimeValue time = 0;
    qt::SampleNumToMediaTime(media, number, &time, nullptr);
    qt::HandleHolder data(qt::NewHandle(0));
    std::int32_t size = 0;
    EXPECT_EQ(qt::GetMediaSample(media, data.handle, 0, &size, time, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                 nullptr),
              qt::noErr);
    return Bytes(*data.handle, *data.handle + size);
  }
};

TEST(SelGetFrame, HostTimesRoundToTheNearestFrameAndStopAtTheLast) {
  Host h(Fixture("dv_pal.mov"));  // 13 stored frames, offered as "dvp2"
  const std::int64_t t = h.ticksPerFrame;
  ASSERT_GT(t, 0);
  const std::uint32_t dvp2 = pixfmt::kDVPAL;
  struct Case {
    std::int64_t ticks;
    std::int32_t sample;
  };
  const Case cases[] = {
      {0, 1},          {t / 2 - 1, 1},   {t / 2, 2},        {5 * t, 6},  {5 * t + t / 2 - 1, 6}, {5 * t + t / 2, 7},
      {12 * t, 13},    {13 * t, 13},     {1000 * t, 13},    {-t, 1},     {-1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.Take(c.ticks, {dvp2}), h.Sample(c.sample)) << c.ticks << " ticks";
  }
  // Drawn, a time at or past the end shows the last frame too, not black.
  const Bytes last = h.Take(12 * t, {pixfmt::kBGRA});
  EXPECT_EQ(h.Take(13 * t, {pixfmt::kBGRA}), last);
  EXPECT_EQ(h.Take(40 * t, {pixfmt::kBGRA}), last);
  EXPECT_NE(h.Take(11 * t, {pixfmt::kBGRA}), last);
}

TEST(SelGetFrame, WithoutFrameRateEveryTimeShowsTheFirstPicture) {
  Host h(Fixture("dv_pal.mov"));
  h.d.object->noFrameRate = true;
  for (std::int64_t ticks : {std::int64_t{0}, h.ticksPerFrame * 7, std::int64_t{1} << 40}) {
    EXPECT_EQ(h.Take(ticks, {pixfmt::kDVPAL}), h.Sample(1)) << ticks;
  }
}

TEST(SelGetFrame, AOneSampleMediaShowsItsSampleAtEveryTime) {
  Host h(Fixture("uncompressed_2vuy_hd.mov"));
  const Bytes sample = h.Sample(1);
  for (std::int64_t ticks : {std::int64_t{0}, h.ticksPerFrame, h.ticksPerFrame * 50}) {
    const Bytes frame = h.Take(ticks, {pixfmt::kUYVY709});
    ASSERT_GE(frame.size(), sample.size());
    EXPECT_TRUE(std::equal(sample.begin(), sample.end(), frame.begin())) << ticks;
  }
}

// A copy of a DVCPRO HD movie whose description calls its frames 'dv1n',
// a DV codec without a stored host format of its own.
std::string DV100Movie() {
  Bytes file = ReadBytes(Fixture("dvcprohd_1080i60.mov"));
  const Box stsd = FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl"),
                                    Code("stsd")})[0];
  PutU32(file, stsd.Payload() + 12, Code("dv1n"));
  return TempCopy(file, "dv100.mov");
}

TEST(SelGetFrame, StoredSamplesGoOnlyToTheFormatsThatHoldThem) {
  struct Case {
    std::string file;
    std::uint32_t asked;
    bool stored;              // the stored sample, byte for byte
    std::uint32_t delivered;  // the frame's format
  };
  const Case cases[] = {
      {"dv_ntsc.mov", pixfmt::kDVNTSC, true, pixfmt::kDVNTSC},
      // Not offered, but asked: drawn.
      {"dv_ntsc.mov", pixfmt::kBGRA, false, pixfmt::kBGRA},
      // Another DV system's buffer cannot hold this movie's frames: drawn.
      {"dv_ntsc.mov", pixfmt::kDVPAL, false, pixfmt::kBGRA},
      // A stored-format request of a movie that is not of that codec: drawn as BGRA.
      {"h264_bframes.mp4", pixfmt::kUYVY, false, pixfmt::kBGRA},
      {"h264_bframes.mp4", pixfmt::kDVHD720p60, false, pixfmt::kBGRA},
      // The 720p DVCPRO HD formats are taken as stored whatever the flags.
      {"dvcprohd_720p60.mov", pixfmt::kDVHD720p60, true, pixfmt::kDVHD720p60},
      {"v210_sd.mov", pixfmt::kV210, true, pixfmt::kV210},
      {"uncompressed_2vuy_sd.mov", pixfmt::kUYVY, true, pixfmt::kUYVY},
      // DV100 is offered as "bgra": drawn, not its compressed bytes shown as pixels.
      {DV100Movie(), pixfmt::kBGRA, false, pixfmt::kBGRA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " as " + FormatName(c.asked));
    Host h(c.file.find('/') == std::string::npos ? Fixture(c.file) : c.file);
    std::uint32_t format = 0;
    std::pair<std::uint32_t, std::uint32_t> aspect;
    const Bytes frame = h.Take(h.ticksPerFrame, {c.asked}, &format, &aspect);
    EXPECT_EQ(FormatName(format), FormatName(c.delivered));
    // The frame carries the picture's pixel aspect.
    EXPECT_EQ(aspect.first, h.d.object->pixelAspectNum != 0 ? h.d.object->pixelAspectNum : 1);
    EXPECT_EQ(aspect.second, h.d.object->pixelAspectDen != 0 ? h.d.object->pixelAspectDen : 1);
    const Bytes sample = h.Sample(2);
    const bool same = frame.size() >= sample.size() && std::equal(sample.begin(), sample.end(), frame.begin());
    EXPECT_EQ(same, c.stored);
    if (format == pixfmt::kBGRA) {
      // A drawn picture of an opaque codec: every alpha byte full.
      bool opaque = !frame.empty();
      for (std::size_t i = 3; i < frame.size() && opaque; i += 4) opaque = frame[i] == 255;
      EXPECT_TRUE(opaque);
    }
  }
}

TEST(SelGetFrame, AnEightBitWorldServesFrameAfterFrameAndADeepOneIsMadeEachTime) {
  Host h(Fixture("prores_hq.mov"));
  ASSERT_NE(h.d.object->depthKey.status, 0) << "ProRes is deep-capable";
  const std::int64_t t = h.ticksPerFrame;
  struct Step {
    std::vector<std::uint32_t> asked;
    std::uint32_t frameFormat;
    qt::OSType worldFormat;
    bool newWorld;
  };
  const std::uint32_t kB64a = qt::FourCC("b64a");
  const Step steps[] = {
      {{pixfmt::kBGRA}, pixfmt::kBGRA, qt::k32ARGBPixelFormat, true},
      {{pixfmt::kBGRA}, pixfmt::kBGRA, qt::k32ARGBPixelFormat, false},
      // "Bgra" anywhere in the list asks for deep pixels.
      {{pixfmt::kBGRA, pixfmt::kBGRA16}, pixfmt::kBGRA16, kB64a, true},
      {{pixfmt::kBGRA16}, pixfmt::kBGRA16, kB64a, true},
      {{pixfmt::kBGRA}, pixfmt::kBGRA, qt::k32ARGBPixelFormat, true},
      {{pixfmt::kBGRA}, pixfmt::kBGRA, qt::k32ARGBPixelFormat, false},
  };
  qt::GWorldPtr previous = nullptr;
  int index = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(index));
    std::uint32_t format = 0;
    h.Take(t * index++, s.asked, &format);
    EXPECT_EQ(FormatName(format), FormatName(s.frameFormat));
    EXPECT_EQ(h.d.object->offscreenWorldFormat, s.worldFormat);
    ASSERT_NE(h.d.object->offscreenWorld, nullptr);
    EXPECT_EQ(h.d.object->offscreenWorld != previous, s.newWorld);
    previous = h.d.object->offscreenWorld;
  }
  // Closing gives the world back and puts the movie on the shared port.
  SelCloseFile(h.d.object.get());
  EXPECT_EQ(h.d.object->offscreenWorld, nullptr);
}

TEST(SelGetFrame, DeepPixelsArriveInTheHostRangeAndOrder) {
  Host h(Fixture("prores_hq.mov"));
  const Bytes frame = h.Take(0, {pixfmt::kBGRA16});
  ASSERT_FALSE(frame.empty());
  std::uint16_t most = 0, alpha = 0;
  for (std::size_t i = 0; i + 8 <= frame.size(); i += 8) {
    std::uint16_t bgra[4];
    std::memcpy(bgra, frame.data() + i, sizeof bgra);
    most = std::max({most, bgra[0], bgra[1], bgra[2]});
    alpha = std::max(alpha, bgra[3]);
  }
  EXPECT_LE(most, 32768);
  EXPECT_GT(most, 16384) << "a test pattern has bright colours";
  EXPECT_EQ(alpha, 32768) << "opaque";

  // Each 16-bit component is the 8-bit frame's, in the same order, at the
  // host's scale (255 becomes 32768), to within the 8-bit frame's rounding.
  const Bytes shallow = h.Take(0, {pixfmt::kBGRA});
  ASSERT_EQ(shallow.size() * 2, frame.size());
  int worst = 0;
  double total = 0;
  for (std::size_t i = 0; i < shallow.size(); ++i) {
    std::uint16_t deep = 0;
    std::memcpy(&deep, frame.data() + i * 2, 2);
    const int difference = std::abs(static_cast<int>(deep) - shallow[i] * 32768 / 255);
    worst = std::max(worst, difference);
    total += difference;
  }
  // The two paths round a 10-bit source differently, by a few 8-bit steps
  // at most and by less than one on average.
  EXPECT_LE(worst, 4 * 129);
  EXPECT_LT(total / static_cast<double>(shallow.size()), 129.0);

  // The same picture read as if its components were in native order: the
  // engine's big-endian pixels come out scrambled.
  h.d.object->depthKey.status = 2;
  const Bytes unswapped = h.Take(0, {pixfmt::kBGRA16});
  EXPECT_NE(unswapped, frame);
}

TEST(SelGetFrame, AsksTheEngineForTheMovieGamma) {
  struct Case {
    const char* file;
    bool legacy;
    qt::Fixed requested;
  };
  const Case cases[] = {
      // Gamma-managed codec, neither 'gama' nor 'colr': taken as 2.5.
      {"dv_pal.mov", false, 0x28000},
      // Gamma-managed, with 'colr' and no 'gama': left alone.
      {"gstreamer/dv_qtmux.mov", false, 0},
      // Not managed by the rules.
      {"mpeg4_gama28.mov", false, 0},
      {"h264_bt709_full.mp4", false, 0},
      // ProRes is decoded at its own gamma.
      {"prores_hq.mov", false, -1},
      // The legacy switch turns gamma handling off.
      {"dv_pal.mov", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Host h(Fixture(c.file));
    h.d.object->legacyCodecsAndGamma = c.legacy;
    h.Take(0, {pixfmt::kBGRA});
    ASSERT_NE(h.d.object->offscreenWorld, nullptr);
    EXPECT_EQ(qt::QTGetPixMapHandleRequestedGammaLevel(qt::GetGWorldPixMap(h.d.object->offscreenWorld)),
              c.requested);
  }
}

TEST(SelGetFrame, CorrectsGammaByHandWhereTheEngineCannot) {
  // PNG is decoded as RGB, so the engine keeps the source's 1.8 whatever is
  // asked. Once the rules manage PNG's gamma, the plug-in converts the
  // pixels from 1.8 to the movie's 1.8... which is the same: nothing to do.
  // A PNG without 'gama' is taken as 2.5 and corrected from the engine's
  // 2.2.
  Bytes plain;
  {
    Host h(Fixture("png_rgba.mov"));
    plain = h.Take(0, {pixfmt::kBGRA});
  }
  CodecRule row;
  row.codec = static_cast<std::int32_t>(qt::FourCC("png "));
  row.vendor = kAnyVendor;
  row.versionLow = 0;
  row.versionHigh = kAllVersions;
  row.status = QTGammaRules::kTagGamma;
  gammaRules->ApplyFileRule(row);
  Bytes corrected;
  {
    Host h(Fixture("png_rgba.mov"));
    corrected = h.Take(0, {pixfmt::kBGRA});
    EXPECT_EQ(qt::QTGetPixMapHandleRequestedGammaLevel(qt::GetGWorldPixMap(h.d.object->offscreenWorld)), 0x28000);
  }
  row.status = QTGammaRules::kDoNotTagGamma;
  gammaRules->ApplyFileRule(row);
  ASSERT_EQ(plain.size(), corrected.size());
  const double exponent = 2.2 / 2.5;
  std::size_t checked = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i % 4 == 3) {
      EXPECT_EQ(corrected[i], plain[i]) << "alpha stays";
      continue;
    }
    const auto want = static_cast<std::uint8_t>(std::pow(plain[i] / 255.0, exponent) * 255.0 + 0.5);
    if (corrected[i] != want) {
      ADD_FAILURE() << "byte " << i << ": " << int{corrected[i]} << " for " << int{plain[i]};
      break;
    }
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
}

// A copy of dv_pal.mov whose last sample comes from a second description
// that no decoder knows.
std::string MovieWithAnUnknownCodecAtTheEnd() {
  Bytes file = ReadBytes(Fixture("dv_pal.mov"));
  const std::vector<std::uint32_t> stbl = {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl")};
  std::vector<std::uint32_t> path = stbl;
  path.push_back(Code("stsd"));
  const Box stsd = FindBoxes(file, path)[0];
  const std::size_t entry = stsd.Payload() + 8;
  const std::uint32_t entrySize = GetU32(file, entry);
  Bytes second(file.begin() + static_cast<std::ptrdiff_t>(entry),
               file.begin() + static_cast<std::ptrdiff_t>(entry + entrySize));
  PutU32(second, 4, Code("zzzz"));
  const std::vector<Box> parents = {FindBoxes(file, {Code("moov")})[0], FindBoxes(file, {Code("moov"), Code("trak")})[0],
                                    FindBoxes(file, {stbl[0], stbl[1], stbl[2]})[0],
                                    FindBoxes(file, {stbl[0], stbl[1], stbl[2], stbl[3]})[0],
                                    FindBoxes(file, stbl)[0], stsd};
  PutU32(file, stsd.Payload() + 4, 2);
  describetest::InsertInto(file, parents, stsd.End(), second);
  // Chunk 13 (the last sample) uses description 2.
  path = stbl;
  path.push_back(Code("stsc"));
  const Box stsc = FindBoxes(file, path)[0];
  const std::uint32_t count = GetU32(file, stsc.Payload() + 4);
  PutU32(file, stsc.Payload() + 4, count + 1);
  Bytes run(12);
  PutU32(run, 0, 13);
  PutU32(run, 4, 1);
  PutU32(run, 8, 2);
  std::vector<Box> stscParents(parents.begin(), parents.end() - 1);
  stscParents.push_back(stsc);
  describetest::InsertInto(file, stscParents, stsc.End(), run);
  return TempCopy(file, "dv_pal_unknown_codec.mov");
}

TEST(SelGetFrame, FailuresStoreNothingAndLeakNothing) {
  refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
  const std::size_t live = buffers.LiveCount();
  struct Case {
    const char* name;
    std::string file;
    std::uint32_t format;
    std::int64_t frame;
    void (*prepare)(Reelwick&);
    std::int32_t want;
  };
  const Case cases[] = {
      {"host cannot make a stored frame", Fixture("dv_pal.mov"), pixfmt::kDVPAL, 0,
       [](Reelwick&) { refhost::testing::FailNextFrameCreation(); }, 3},
      {"host makes a null stored frame", Fixture("dv_pal.mov"), pixfmt::kDVPAL, 0,
       [](Reelwick&) { refhost::testing::NullNextFrameCreation(); }, 3},
      {"host cannot make a drawn frame", Fixture("dv_pal.mov"), pixfmt::kBGRA, 0,
       [](Reelwick&) { refhost::testing::FailNextFrameCreation(); }, 4},
      {"host makes a null drawn frame", Fixture("h264_bframes.mp4"), pixfmt::kBGRA, 0,
       [](Reelwick&) { refhost::testing::NullNextFrameCreation(); }, 4},
      {"a picture too large for a world", Fixture("h264_bframes.mp4"), pixfmt::kBGRA, 0,
       [](Reelwick& o) { o.width = 40000; }, 4},
      {"no decoder for the last sample", MovieWithAnUnknownCodecAtTheEnd(), pixfmt::kBGRA, 12, nullptr, 4},
      {"closed movie", Fixture("dv_pal.mov"), pixfmt::kDVPAL, 0, [](Reelwick& o) { SelCloseFile(&o); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h(c.file);
    if (c.prepare) c.prepare(*h.d.object);
    host::VPixHandle frame = reinterpret_cast<host::VPixHandle>(0x1);
    std::vector<host::FrameFormatEntry> entries = {{0, 0, c.format}};
    host::FrameRequestRecord request{};
    request.object = h.d.object.get();
    request.time = c.frame * h.ticksPerFrame;
    request.formats = entries.data();
    request.formatCount = 1;
    request.frame = &frame;
    EXPECT_EQ(SelGetFrame(h.d.object.get(), &request), c.want);
    EXPECT_EQ(frame, reinterpret_cast<host::VPixHandle>(0x1)) << "the slot is untouched";
    EXPECT_EQ(buffers.LiveCount(), live);
    refhost::testing::ClearCreationFaults();
  }
}

TEST(SelGetFrame, ARequestWithoutFormatsOrSlotIsRefused) {
  Host h(Fixture("dv_pal.mov"));
  host::FrameFormatEntry entry{0, 0, pixfmt::kDVPAL};
  host::VPixHandle frame = nullptr;
  host::FrameRequestRecord request{};
  request.object = h.d.object.get();
  request.formats = &entry;
  request.formatCount = 0;
  request.frame = &frame;
  EXPECT_EQ(SelGetFrame(h.d.object.get(), &request), 3);
  request.formatCount = 1;
  request.formats = nullptr;
  EXPECT_EQ(SelGetFrame(h.d.object.get(), &request), 3);
  request.formats = &entry;
  request.frame = nullptr;
  EXPECT_EQ(SelGetFrame(h.d.object.get(), &request), 3);
  EXPECT_EQ(frame, nullptr);
}

TEST(SelGetFrame, StoredFramesOfTheWrongSizeAreNotHandedOver) {
  // Every sample declared 100000 bytes: a DV frame cut short.
  Bytes file = ReadBytes(Fixture("dv_pal.mov"));
  const Box stsz = FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl"),
                                    Code("stsz")})[0];
  ASSERT_EQ(GetU32(file, stsz.Payload() + 4), 144000u);
  PutU32(file, stsz.Payload() + 4, 100000);
  Host h(TempCopy(file, "dv_pal_short_samples.mov"));
  host::VPixHandle frame = nullptr;
  EXPECT_EQ(h.Request(0, {pixfmt::kDVPAL}, frame), 3);
  EXPECT_EQ(frame, nullptr);
  // Drawn, the cut frame does not decode: no picture rather than the last.
  EXPECT_EQ(h.Request(0, {pixfmt::kBGRA}, frame), 4);
  EXPECT_EQ(frame, nullptr);
}

}  // namespace
}  // namespace reelwick
