#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DescribeSupport.h"
#include "tests/support/ReferenceMovies.h"
#include "plugin/dv/DVPixelAspect.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/video/DVPulldown.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick::describetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FrameRateFromMovie, VotesOverTheFirstSamples) {
  struct Case {
    std::string file;
    std::int32_t scale, duration;
  };
  const Case cases[] = {
      // Time scale 25, one unit a frame: the movie runs at 800, 32 a frame.
      {MovieFixture("video_ts25.mov"), 800, 32},
      {MovieFixture("video_ts2997.mov"), 2997, 100},
      {Fixture("dv_ntsc.mov"), 2997, 100},
      {Fixture("dv_pal.mov"), 12800, 512},
      // 100, 200, 100, 100: 200 after the second sample, kept at the third
      // (a rise of half), 100 at the fourth (no rise over the third).
      {OwnFixture("vfr_2997.mov"), 2997, 100},
      // Cut after the third sample the vote still says 200.
      {OwnFixture("vfr_2997_3.mov"), 2997, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Describer d(c.file);
    ASSERT_EQ(d.Call(), 0);
    std::int32_t scale = -1, duration = -1;
    FrameRateFromMovie(d.object->movie, &scale, &duration);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(duration, c.duration);
    EXPECT_EQ(+d.info.rateScale, c.scale);
    EXPECT_EQ(+d.info.frameDuration, c.duration);
    EXPECT_EQ(+d.info.frameRateKnown, 1);
  }
}

TEST(FrameRateFromMovie, TheVoteStepByStep) {
  // The same file cut after two, three and four samples by editing its
  // sample count shows each step of the vote.
  Describer d(OwnFixture("vfr_2997.mov"));
  ASSERT_EQ(d.Call(), 0);
  // The samples as the vote sees them.
  const qt::OSType visual = qt::VisualMediaCharacteristic;
  std::vector<std::pair<qt::TimeValue, qt::TimeValue>> samples;
  qt::TimeValue t = 0, dur = 0;
  qt::GetMovieNextInterestingTime(d.object->movie, qt::nextTimeMediaSample | qt::nextTimeEdgeOK, 1, &visual, 0,
                                  qt::fixed1, &t, &dur);
  while (t != -1 && samples.size() < 10) {
    samples.emplace_back(t, dur);
    qt::GetMovieNextInterestingTime(d.object->movie, qt::nextTimeMediaSample, 1, &visual, t, qt::fixed1, &t, &dur);
  }
  ASSERT_GE(samples.size(), 4u);
  EXPECT_EQ(samples[0], std::make_pair(0, 100));
  EXPECT_EQ(samples[1], std::make_pair(100, 200));
  EXPECT_EQ(samples[2], std::make_pair(300, 100));
  EXPECT_EQ(samples[3], std::make_pair(400, 100));
}

// The two-track fixture with both sound tracks enabled (the muxer enables
// only the first track of a kind).
std::string BothSoundTracksEnabled() {
  Bytes file = ReadBytes(Fixture("two_sound_tracks.mov"));
  const std::vector<Box> tkhd = FindBoxes(file, {Code("moov"), Code("trak"), Code("tkhd")});
  EXPECT_EQ(tkhd.size(), 3u);
  for (const Box& box : tkhd) file[box.Payload() + 3] |= 1;
  return TempCopy(file, "two_sound_tracks_enabled.mov");
}

TEST(SelGetInfo, SplitsTwoStereoTracksIntoFourSequences) {
  MultipleSequencesScope on(true);
  Describer d(BothSoundTracksEnabled());
  const std::int32_t want[] = {18, 18, 18, 19};
  for (std::int32_t sequence = 0; sequence < 4; ++sequence) {
    SCOPED_TRACE(sequence);
    EXPECT_EQ(d.Call(sequence), want[sequence]);
    EXPECT_EQ(+d.info.channels, 1);
    EXPECT_EQ(+d.info.hasSound, 1);
    EXPECT_EQ(+d.info.hasPicture, sequence == 0 ? 1 : 0);
    EXPECT_EQ(d.object->audioSingleChannelIndex, sequence);
    EXPECT_TRUE(d.object->audioMergedTracks);
    EXPECT_EQ(d.object->audioSplitChannelCount, 4);
    EXPECT_FLOAT_EQ(+d.info.sampleRate, 48000.0f);
  }
}

TEST(SelGetInfo, OffersMergedTracksAsOneSequenceWithoutTheFeature) {
  MultipleSequencesScope off(false);
  Describer d(BothSoundTracksEnabled());
  EXPECT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.channels, 4);
  EXPECT_FALSE(d.object->audioSplitStreams);
}

TEST(SelGetInfo, NeverSplitsFivePointOne) {
  MultipleSequencesScope on(true);
  Describer d(Fixture("pcm_5_1.mov"));
  EXPECT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.channels, 6);
  EXPECT_TRUE(d.object->audioIs51);
  EXPECT_FALSE(d.object->audioSplitStreams);
  EXPECT_EQ(+d.info.sampleType, 4);  // 24-bit integers
  EXPECT_EQ(+d.info.compressed, 0);
  EXPECT_EQ(+d.info.audioFrames, 24000);
  // The host's L R Ls Rs C LFE from the file's L R C LFE Ls Rs.
  EXPECT_EQ(d.object->audioChannelMap, (std::vector<std::int32_t>{0, 1, 4, 5, 2, 3}));
}

// The 5.1 fixture with its channel layout box rewritten: tag, bitmap and,
// for tag 0, `descriptions` channel descriptions.
std::string LayoutCopy(std::uint32_t tag, std::uint32_t bitmap, std::uint32_t descriptions, const std::string& name) {
  Bytes file = ReadBytes(Fixture("pcm_5_1.mov"));
  std::vector<Box> path;
  for (const Box& box : FindBoxes(file, {Code("moov")})) path.push_back(box);
  for (const Box& box : FindBoxes(file, {Code("moov"), Code("trak")})) path.push_back(box);
  for (const Box& box : FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia")})) path.push_back(box);
  for (const Box& box : FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf")})) path.push_back(box);
  const std::vector<Box> stbl = FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl")});
  const std::vector<Box> stsd =
      FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"), Code("stbl"), Code("stsd")});
  EXPECT_EQ(stsd.size(), 1u);
  path.insert(path.end(), stbl.begin(), stbl.end());
  path.push_back(stsd[0]);
  const std::size_t entry = stsd[0].Payload() + 8;
  path.push_back(Box{entry, GetU32(file, entry), 8});
  const std::size_t chan = FindInMovie(file, Code("chan")) - 4;
  EXPECT_EQ(GetU32(file, chan), 24u);
  path.push_back(Box{chan, 24, 8});
  PutU32(file, chan + 12, tag);
  PutU32(file, chan + 16, bitmap);
  PutU32(file, chan + 20, descriptions);
  if (descriptions > 0) {
    // Labels 1 to n (left, right, centre, ...), no flags, no coordinates.
    Bytes more(20 * descriptions, 0);
    for (std::uint32_t i = 0; i < descriptions; ++i) PutU32(more, 20 * i, i + 1);
    InsertInto(file, path, chan + 24, more);
  }
  return TempCopy(file, name);
}

TEST(SelGetInfo, FivePointOneLayouts) {
  MultipleSequencesScope on(true);
  struct Case {
    std::uint32_t tag, bitmap, descriptions;
    bool is51;
  };
  const Case cases[] = {
      {0x10000, 63, 0, true},       {0x10000, 0x60F, 0, false}, {0x790006, 0, 0, true},
      {0x7A0006, 0, 0, true},       {0x7B0006, 0, 0, true},     {0x7C0006, 0, 0, true},
      {0x7D0006, 0, 0, false},      {0, 0, 6, true},            {0, 0, 5, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.tag << " " << c.bitmap << " " << c.descriptions);
    Describer d(LayoutCopy(c.tag, c.bitmap, c.descriptions, "layout_" + std::to_string(n++) + ".mov"));
    // Six channels not known as 5.1 go out as six mono sequences.
    EXPECT_EQ(d.Call(), c.is51 ? 0 : 18);
    EXPECT_EQ(d.object->audioIs51, c.is51);
    EXPECT_EQ(+d.info.channels, c.is51 ? 6 : 1);
    EXPECT_NE(d.object->audioChannelLayout, nullptr);
  }
}

TEST(SelGetInfo, DropsSoundBelow1000Hz) {
  {
    Describer d(OwnFixture("video_sound_800.mov"));
    EXPECT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.hasPicture, 1);
    EXPECT_EQ(+d.info.hasSound, 0);
    EXPECT_TRUE(d.Untouched(offsetof(host::FileInfoRecord, channels), offsetof(host::FileInfoRecord, object)));
  }
  Describer d(OwnFixture("sound_800.mov"));
  EXPECT_EQ(d.Call(), 6);
  EXPECT_EQ(d.object->movie, nullptr);
  EXPECT_TRUE(d.object->described);
  // Asked again, the object reopens the movie and answers from what it kept.
  EXPECT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.hasPicture, 0);
  EXPECT_EQ(+d.info.hasSound, 0);
  EXPECT_NE(d.object->movie, nullptr);
}

TEST(SelGetInfo, SoundOnlyWritesNoPictureFields) {
  Describer d(Fixture("aac_stereo.m4a"));
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.hasPicture, 0);
  EXPECT_EQ(+d.info.hasSound, 1);
  EXPECT_TRUE(d.Untouched(2, 174));
  EXPECT_EQ(+d.info.channels, 2);
  EXPECT_FLOAT_EQ(+d.info.sampleRate, 44100.0f);
  EXPECT_EQ(+d.info.sampleType, 3);
  EXPECT_EQ(+d.info.compressed, 1);
  // The duration is the movie's, not rounded to any frame.
  EXPECT_EQ(d.object->duration, qt::GetMovieDuration(d.object->movie));
}

TEST(SelGetInfo, DVFieldOrderWithoutAndWithFIEL) {
  {
    Describer d(Fixture("dv_ntsc.mov"));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.fieldOrder, 2);
    EXPECT_EQ(+d.info.codec, Code("dvc "));
    EXPECT_TRUE(d.object->dv525);
    // A second call does not repeat the field step and writes poster 0.
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.fieldOrder, kMarker);
    EXPECT_EQ(+d.info.posterFrame, 0);
  }
  Bytes file = ReadBytes(Fixture("dv_ntsc.mov"));
  AddMovieUserData(file, {{Code("FIEL"), Bytes(18, 1)}});
  Describer d(TempCopy(file, "dv_with_fiel.mov"));
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.fieldOrder, kMarker);

  Describer pal(Fixture("dv_pal.mov"));
  ASSERT_EQ(pal.Call(), 0);
  EXPECT_FALSE(pal.object->dv525);
  EXPECT_EQ(+pal.info.fieldOrder, 2);
}

// A copy of the 2vuy fixture whose 'pasp' spacings are h:v, with optional
// movie user data.
std::string PaspCopy(std::uint32_t h, std::uint32_t v, const std::string& name,
                     const std::vector<std::pair<std::uint32_t, Bytes>>& items = {}) {
  Bytes file = ReadBytes(Fixture("uncompressed_2vuy_sd.mov"));
  const std::size_t pasp = FindInMovie(file, Code("pasp"));
  EXPECT_NE(pasp, 0u);
  PutU32(file, pasp + 4, h);
  PutU32(file, pasp + 8, v);
  if (!items.empty()) AddMovieUserData(file, items);
  return TempCopy(file, name);
}

Bytes Marker(bool withZero) {
  const std::string text = "Created with Orlow Veltrane 6.0";
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(withZero ? 0 : 'X');
  bytes.push_back('!');
  return bytes;
}

TEST(SelGetInfo, PixelAspectFromTheExtension) {
  struct Case {
    std::uint32_t h, v;
    bool veltrane, zero;
    std::uint32_t num, den;
  };
  const Case cases[] = {
      {10, 11, false, false, 648, 720},
      {40, 33, false, false, 6, 5},
      {70000, 35000, false, false, 2, 1},
      {1, 1, false, false, 1, 1},
      {40, 33, true, true, 33, 40},     // the editor's files store them the other way round
      {40, 33, true, false, 6, 5},      // the marker without its zero byte is not the marker
      {11, 10, true, true, 648, 720},   // swapped first, then normalised
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.v) + (c.veltrane ? " @VLT" : ""));
    std::vector<std::pair<std::uint32_t, Bytes>> items;
    if (c.veltrane) items.push_back({Code("@VLT"), Marker(c.zero)});
    Describer d(PaspCopy(c.h, c.v, "pasp" + std::to_string(n++) + ".mov", items));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.pixelAspectNum, c.num);
    EXPECT_EQ(+d.info.pixelAspectDen, c.den);
  }
}

TEST(SelGetInfo, DVFramesDecideTheirOwnAspectBeforeAnyExtension) {
  // The wide movie's 'pasp' says 64:45; its frames say 16:9 full frame.
  struct Case {
    const char* file;
    const DVAspectRatio* want;
  };
  const Case cases[] = {
      {"dv_ntsc.mov", &kDVAspectNTSC},
      {"dv_pal.mov", &kDVAspectPAL},
      {"dv_pal_wide.mov", &kDVAspectPALWide},
      {"dv_pal.dv", &kDVAspectPAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Describer d(Fixture(c.file));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.pixelAspectNum, c.want->numerator);
    EXPECT_EQ(+d.info.pixelAspectDen, c.want->denominator);
  }
}

TEST(SelGetInfo, DVFamilySpacings) {
  // 'dvh5' in place of 'dvcp': differing spacings give the HD ratio, equal
  // ones fall through to the extension.
  struct Case {
    std::uint32_t h, v;
    std::uint32_t num, den;
  };
  const Case cases[] = {{64, 45, 1920, 1440}, {1, 1, 1, 1}};
  int n = 0;
  for (const Case& c : cases) {
    Bytes file = ReadBytes(Fixture("dv_pal_wide.mov"));
    const std::size_t format = FindInMovie(file, Code("dvcp"));
    ASSERT_NE(format, 0u);
    PutU32(file, format, Code("dvh5"));
    const std::size_t pasp = FindInMovie(file, Code("pasp"));
    ASSERT_NE(pasp, 0u);
    PutU32(file, pasp + 4, c.h);
    PutU32(file, pasp + 8, c.v);
    Describer d(TempCopy(file, "dvh5_" + std::to_string(n++) + ".mov"));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(+d.info.codec, Code("dvh5"));
    EXPECT_EQ(+d.info.pixelAspectNum, c.num);
    EXPECT_EQ(+d.info.pixelAspectDen, c.den);
  }
}

TEST(SelGetInfo, DVPulldownFromVd42OrTheFirstFrame) {
  struct Case {
    std::size_t size;
    bool found;
    std::int32_t code;
  };
  // found 1, advanced 1, phase 2, in the order the plug-in stores them.
  const Case cases[] = {{12, true, 9}, {11, false, 0}, {13, false, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes item(c.size, 0);
    const std::uint32_t values[3] = {1, 1, 2};
    std::memcpy(item.data(), values, std::min(c.size, sizeof values));
    Bytes file = ReadBytes(Fixture("dv_ntsc.mov"));
    AddMovieUserData(file, {{Code("vd42"), item}});
    Describer d(TempCopy(file, "vd42_" + std::to_string(n++) + ".mov"));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(d.object->dvPulldownFound, c.found);
    if (c.found) {
      EXPECT_EQ(+d.info.pulldownValid, 1);
      EXPECT_EQ(+d.info.pulldown, c.code);
    } else {
      // The fixture's frames carry no pull-down pack.
      EXPECT_TRUE(d.Untouched(offsetof(host::FileInfoRecord, pulldownValid), offsetof(host::FileInfoRecord, posterFrame)));
    }
  }
}

TEST(SelGetInfo, DVPulldownPackOfTheFirstFrame) {
  // A pull-down pack (0x64: form nibble, 0x24, phase) written into a free
  // VAUX slot of the first frame's first sequence.
  struct Case {
    std::uint8_t form;  // 0xC0 advanced, 0x80 standard
    std::uint8_t phase;
    bool advanced;
    std::int32_t code;
  };
  const Case cases[] = {{0xC0, 2, true, 9}, {0x80, 0, false, 5}, {0x80, 4, false, 4},
                        {0xC0, 4, true, 6}, {0xC0, 7, true, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Bytes file = ReadBytes(Fixture("dv_ntsc.mov"));
    // The first frame starts at 36 (ffprobe's packet position); its VAUX
    // area at 240, slot 5 at 3 + 5 x 5.
    const std::size_t slot = 36 + 240 + 3 + 5 * 5;
    ASSERT_EQ(file[slot], 0xFF);
    file[slot] = 0x64;
    file[slot + 1] = c.form;
    file[slot + 2] = 0x24;
    file[slot + 3] = c.phase;
    file[slot + 4] = 0xFF;
    Describer d(TempCopy(file, "pulldown_" + std::to_string(n++) + ".mov"));
    ASSERT_EQ(d.Call(), 0);
    EXPECT_TRUE(d.object->dvPulldownFound);
    EXPECT_EQ(d.object->dvPulldownAdvanced, c.advanced);
    EXPECT_EQ(d.object->dvPulldownPhase, c.phase);
    EXPECT_EQ(+d.info.pulldownValid, 1);
    EXPECT_EQ(+d.info.pulldown, c.code);
  }
}

// The NTSC DV fixture with a standard pull-down pack of phase 3 in its
// first frame.
std::string PulldownCopy(const std::string& name) {
  Bytes file = ReadBytes(Fixture("dv_ntsc.mov"));
  const std::size_t slot = 36 + 240 + 3 + 5 * 5;
  const std::uint8_t pack[5] = {0x64, 0x80, 0x24, 3, 0xFF};
  std::copy(pack, pack + 5, file.begin() + static_cast<std::ptrdiff_t>(slot));
  return TempCopy(file, name);
}

Bytes ReadItem(Reelwick& object, std::uint32_t type) {
  Bytes item(64);
  host::UserDataRecord record{};
  record.object = &object;
  record.itemType = type;
  record.itemSize = static_cast<std::int32_t>(item.size());
  record.itemBuffer = item.data();
  if (SelGetUserData(&object, nullptr, &record) != 0) return {};
  item.resize(static_cast<std::size_t>(record.itemSize));
  return item;
}

TEST(ReadDVPulldown, KeepsWhatTheFirstFrameSaidInVd42) {
  const std::string path = PulldownCopy("pulldown_written.mov");
  {
    AppTypeScope encoder(VLT::ApplicationType::Encoder);
    Describer d(path);
    ASSERT_EQ(d.Call(), 0);
    ASSERT_TRUE(d.object->dvPulldownFound);
    EXPECT_TRUE(ReadItem(*d.object, Code("vd42")).empty());
    ReadDVPulldown(*d.object, true);
    const std::uint32_t values[3] = {1, 0, 3};
    Bytes want(12);
    std::memcpy(want.data(), values, 12);
    EXPECT_EQ(ReadItem(*d.object, Code("vd42")), want);
  }
  // A new object takes the values from the item: change the frame's pack
  // behind it and the item still wins.
  Bytes file = ReadBytes(path);
  file[36 + 240 + 3 + 5 * 5 + 3] = 1;
  const std::string changed = TempCopy(file, "pulldown_written_changed.mov");
  Describer d(changed);
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(d.object->dvPulldownPhase, 3);
  EXPECT_EQ(+d.info.pulldown, 3);
}

TEST(ReadDVPulldown, TheEditorKeepsItsOwnMetadata) {
  AppTypeScope editor(VLT::ApplicationType::Editor);
  const std::string path = PulldownCopy("pulldown_editor.mov");
  const Bytes before = ReadBytes(path);
  Describer d(path);
  ASSERT_EQ(d.Call(), 0);
  ReadDVPulldown(*d.object, true);
  EXPECT_TRUE(ReadItem(*d.object, Code("vd42")).empty());
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(SelGetInfo, PulldownCodes) {
  const std::int32_t standard[] = {5, 1, 2, 3, 4};
  const std::int32_t advanced[] = {7, 8, 9, 10, 6};
  for (std::int32_t phase = 0; phase < 5; ++phase) {
    EXPECT_EQ(PulldownCode(false, phase), standard[phase]);
    EXPECT_EQ(PulldownCode(true, phase), advanced[phase]);
  }
  EXPECT_EQ(PulldownCode(false, 5), 0);
  EXPECT_EQ(PulldownCode(true, -1), 0);
}

TEST(SelGetInfo, SampleTypeCodes) {
  struct Case {
    const char* format;
    std::uint32_t flags, bits;
    std::int32_t code;
  };
  const Case cases[] = {
      {"aac ", 0, 0, 3},   {"lpcm", 1, 32, 6}, {"lpcm", 1, 64, 7}, {"lpcm", 1, 16, 15}, {"lpcm", 4, 8, 2},
      {"lpcm", 4, 16, 3},  {"lpcm", 4, 24, 4}, {"lpcm", 4, 32, 5}, {"lpcm", 4, 12, 2}, {"lpcm", 4, 48, 15},
  };
  for (const Case& c : cases) {
    qt::AudioStreamBasicDescription format;
    format.mFormatID = Code(*reinterpret_cast<const char(*)[5]>(c.format));
    format.mFormatFlags = c.flags;
    format.mBitsPerChannel = c.bits;
    EXPECT_EQ(SampleTypeCode(format), c.code) << c.format << " " << c.flags << " " << c.bits;
  }
}

TEST(SelGetInfo, RefusesACodecWithoutDecoderUnlessTheEditorKnowsIt) {
  Bytes file = ReadBytes(Fixture("prores_hq.mov"));
  const std::size_t format = FindInMovie(file, Code("apch"));
  ASSERT_NE(format, 0u);
  PutU32(file, format, Code("WRAW"));
  const std::string path = TempCopy(file, "wraw.mov");
  {
    AppTypeScope other(VLT::ApplicationType::Encoder);
    Describer d(path);
    EXPECT_EQ(d.Call(), 9);
    EXPECT_TRUE(d.Untouched(0, sizeof(host::FileInfoRecord) - 4 - sizeof(void*) - 5));
    EXPECT_FALSE(d.object->described);
    EXPECT_NE(d.object->movie, nullptr);
    EXPECT_FALSE(d.object->codecUsable);
    // Asked again, the object describes from the start and refuses again.
    EXPECT_EQ(d.Call(), 9);
    EXPECT_FALSE(d.object->described);
  }
  AppTypeScope editor(VLT::ApplicationType::Editor);
  Describer d(path);
  EXPECT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.codec, Code("WRAW"));
  EXPECT_TRUE(d.object->codecUsable);
}

TEST(SelGetInfo, APictureWithoutAVideoTrackRunsAtTheHostsRate) {
  // The video handler renamed 'text': still a picture, no video track.
  Bytes file = ReadBytes(Fixture("uncompressed_2vuy_sd.mov"));
  const std::vector<Box> hdlr = FindBoxes(file, {Code("moov"), Code("trak"), Code("mdia"), Code("hdlr")});
  ASSERT_EQ(hdlr.size(), 1u);
  ASSERT_EQ(GetU32(file, hdlr[0].Payload() + 8), Code("vide"));
  PutU32(file, hdlr[0].Payload() + 8, Code("text"));
  Describer d(TempCopy(file, "no_video_track.mov"));
  d.Reset();
  d.info.rateScale = 30000;
  d.info.frameDuration = 1001;
  ASSERT_EQ(SelGetInfo(d.object.get(), refhost::ReferenceHost::Instance().Context(), &d.pathRecord, &d.info), 0);
  EXPECT_EQ(+d.info.hasPicture, 1);
  EXPECT_EQ(+d.info.codec, 0xFFFFFFFFu);
  EXPECT_EQ(+d.info.rateScale, 30000);
  EXPECT_EQ(+d.info.frameDuration, 1001);
  EXPECT_EQ(+d.info.frameRateKnown, 0);
  EXPECT_EQ(+d.info.width, 720);
  EXPECT_EQ(+d.info.height, 486);
}

// The 720 x 486 frames shown 648 wide with spacing 10:11 (648:720), the
// movie matrix moved by `movieShift` pixels.
std::string StretchedCopy(const std::string& name, std::int32_t movieShift) {
  Bytes file = ReadBytes(Fixture("uncompressed_2vuy_sd.mov"));
  const std::vector<Box> tkhd = FindBoxes(file, {Code("moov"), Code("trak"), Code("tkhd")});
  EXPECT_EQ(tkhd.size(), 1u);
  const std::size_t widthAt = tkhd[0].Payload() + (file[tkhd[0].Payload()] == 1 ? 88 : 76);
  EXPECT_EQ(GetU32(file, widthAt), 720u << 16);
  PutU32(file, widthAt, 648u << 16);
  const std::size_t pasp = FindInMovie(file, Code("pasp"));
  PutU32(file, pasp + 4, 10);
  PutU32(file, pasp + 8, 11);
  if (movieShift != 0) {
    const std::vector<Box> mvhd = FindBoxes(file, {Code("moov"), Code("mvhd")});
    EXPECT_EQ(file[mvhd[0].Payload()], 0);
    PutU32(file, mvhd[0].Payload() + 36 + 24, static_cast<std::uint32_t>(movieShift) << 16);
  }
  return TempCopy(file, name);
}

TEST(SelGetInfo, ReportsAStretchedCodedFrameAtItsCodedSize) {
  Describer d(StretchedCopy("stretched.mov", 0));
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.width, 720);
  EXPECT_EQ(+d.info.height, 486);
  EXPECT_EQ(+d.info.pixelAspectNum, 648u);
  EXPECT_EQ(+d.info.pixelAspectDen, 720u);
  EXPECT_FALSE(d.object->forceBGRA);
  qt::Rect box;
  qt::GetMovieBox(d.object->movie, &box);
  EXPECT_EQ(box.right - box.left, 720);
}

TEST(SelGetInfo, AStretchedFrameUnderAMovedMovieIsRendered) {
  // The display matrix moves the picture: the box is left alone and the
  // frames go through the rendered path.
  Describer d(StretchedCopy("stretched_moved.mov", 10));
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.width, 648);
  EXPECT_TRUE(d.object->forceBGRA);
}

TEST(SelGetInfo, NativeDecodeCheckAndExternalData) {
  struct Case {
    const char* fixture;
    const char* name;
    bool external;
    std::uint32_t longerBy;  // added to the video track's edit, in the file's movie time scale
    bool prefer, force;
    std::int32_t frameTable;  // what the description writes there; kNotWritten when it writes nothing
  };
  constexpr std::int32_t kNotWritten = -1;
  const Case cases[] = {
      {"dv_pal.mov", "dv_self.mov", false, 0, false, false, 1},
      {"dv_pal.mov", "dv_external.mov", true, 0, true, true, kNotWritten},
      // Not a .mov: a native codec passes at once, whatever its data; but
      // the frames are in another file, where the asynchronous importer
      // does not read, so the host is told there is no frame table.
      {"dv_pal.mov", "dv_external.avi", true, 0, false, false, 0},
      // The muxer rounded the track's 0.5005 s up to 501 ms, one unit of
      // the movie's time scale more than the media (1501 of 1500 at 2997
      // once rescaled): rounding, not a missing frame.
      {"dv_ntsc.mov", "dv_rounded_track.mov", false, 0, false, false, 1},
      // A track that plays a whole frame (34 ms) past its samples: the
      // last frame is not in the file.
      {"dv_ntsc.mov", "dv_long_track.mov", false, 34, true, true, kNotWritten},
      // Two units of the movie's scale are more than rounding.
      {"dv_pal.mov", "dv_two_units_longer.mov", false, 2, true, true, kNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = ReadBytes(Fixture(c.fixture));
    if (c.longerBy != 0) {
      // The first track's edit (the video's), its header and the movie's
      // header all grow, as a writer that made the track longer would.
      const std::vector<Box> elst =
          FindBoxes(file, {Code("moov"), Code("trak"), Code("edts"), Code("elst")});
      const std::vector<Box> tkhd = FindBoxes(file, {Code("moov"), Code("trak"), Code("tkhd")});
      const std::vector<Box> mvhd = FindBoxes(file, {Code("moov"), Code("mvhd")});
      ASSERT_FALSE(elst.empty());
      ASSERT_FALSE(tkhd.empty());
      ASSERT_EQ(file[elst[0].Payload()], 0);
      ASSERT_EQ(file[tkhd[0].Payload()], 0);
      PutU32(file, elst[0].Payload() + 8, GetU32(file, elst[0].Payload() + 8) + c.longerBy);
      PutU32(file, tkhd[0].Payload() + 20, GetU32(file, tkhd[0].Payload() + 20) + c.longerBy);
      PutU32(file, mvhd[0].Payload() + 16, GetU32(file, mvhd[0].Payload() + 16) + c.longerBy);
    }
    std::string path = TempCopy(file, c.name);
    if (c.external) {
      // A reference movie: its tracks' samples stay in a copy of the
      // fixture beside it, which an alias names.
      TempCopy(file, std::string("media-of-") + c.name);
      ASSERT_TRUE(testfiles::WriteReferenceMovie(
          Fixture(c.fixture), testfiles::AliasReference(std::string("media-of-") + c.name, ""), path));
    }
    Describer d(path);
    ASSERT_EQ(d.Call(), 0);
    EXPECT_EQ(d.object->preferBGRA, c.prefer);
    EXPECT_EQ(d.object->forceBGRA, c.force);
    if (c.frameTable != kNotWritten) {
      EXPECT_EQ(+d.info.frameTable, c.frameTable);
    } else {
      EXPECT_TRUE(d.Untouched(offsetof(host::FileInfoRecord, frameTable), offsetof(host::FileInfoRecord, at54)));
    }
  }
}

// A reference movie whose media cannot be had is refused by the description
// (2, the movie given up), whatever the reason; one whose media is there is
// described as the self-contained movie is.
TEST(SelGetInfo, AReferenceMovieIsDescribedOnlyWhenItsMediaCanServe) {
  const Bytes file = ReadBytes(Fixture("dv_pal.mov"));
  TempCopy(file, "media-of-reference.mov");
  Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
  TempCopy(cut, "cut-media-of-reference.mov");
  struct Case {
    const char* what;
    media::DataReference reference;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"an alias to the media", testfiles::AliasReference("media-of-reference.mov", ""), 0},
      {"a URL to the media", testfiles::UrlReference("media-of-reference.mov"), 0},
      {"an alias that names nothing here", testfiles::AliasReference("", ""), 2},
      {"a URL to a missing file", testfiles::UrlReference("no-such-media.mov"), 2},
      {"a URL to a device", testfiles::UrlReference("/dev/zero"), 2},
      {"a URL to media cut short", testfiles::UrlReference("cut-media-of-reference.mov"), 2},
  };
  Describer self(Fixture("dv_pal.mov"));
  ASSERT_EQ(self.Call(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TempCopy({}, "reference.mov");
    ASSERT_TRUE(testfiles::WriteReferenceMovie(Fixture("dv_pal.mov"), c.reference, path));
    Describer d(path);
    EXPECT_EQ(d.Call(), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(d.object->movie, nullptr);
      continue;
    }
    EXPECT_EQ(+d.info.width, +self.info.width);
    EXPECT_EQ(+d.info.duration, +self.info.duration);
    EXPECT_EQ(+d.info.audioFrames, +self.info.audioFrames);
  }
}

TEST(SelGetInfo, AnswersAgainFromTheKeptDescription) {
  Describer d(Fixture("dv_pal.mov"));
  ASSERT_EQ(d.Call(), 0);
  const host::FileInfoRecord first = d.info;
  const std::int32_t scanned = d.object->audioTrackCount;
  ASSERT_EQ(d.Call(1), 0);
  EXPECT_EQ(d.object->audioTrackCount, scanned);  // no second scan
  EXPECT_EQ(+d.info.width, +first.width);
  EXPECT_EQ(+d.info.rateScale, +first.rateScale);
  EXPECT_EQ(+d.info.duration, +first.duration);
  EXPECT_EQ(+d.info.channels, +first.channels);
  EXPECT_EQ(d.object->streamIndex, 1);
  // The compressed flag comes with the first description only; the poster
  // frame is a per-call value, 0 from the second call on.
  EXPECT_EQ(+first.compressed, 0);
  EXPECT_TRUE(d.Untouched(offsetof(host::FileInfoRecord, compressed), offsetof(host::FileInfoRecord, object)));
  EXPECT_EQ(+d.info.posterFrame, 0);
}

TEST(SelGetInfo, PosterFrameIsThePosterTimeInFrames) {
  // The 4 fps movie's poster a quarter of a second in, in the file's own
  // movie time scale: frame 1.
  Bytes file = ReadBytes(Fixture("uncompressed_2vuy_sd.mov"));
  const std::vector<Box> mvhd = FindBoxes(file, {Code("moov"), Code("mvhd")});
  ASSERT_EQ(file[mvhd[0].Payload()], 0);
  const std::uint32_t scale = GetU32(file, mvhd[0].Payload() + 12);
  PutU32(file, mvhd[0].Payload() + 80, scale / 4);
  Describer d(TempCopy(file, "poster.mov"));
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.posterFrame, 1);
  ASSERT_EQ(d.Call(), 0);
  EXPECT_EQ(+d.info.posterFrame, 0);
}

TEST(SelGetInfo, AMissingFileAnswersTheOpenError) {
  Describer d("/nonexistent/folder/missing.mov");
  EXPECT_EQ(d.Call(), -43);
  EXPECT_FALSE(d.object->described);
  EXPECT_TRUE(d.Untouched(0, offsetof(host::FileInfoRecord, object)));

  // No path record, or no object: a code, and nothing written.
  d.Reset();
  EXPECT_EQ(SelGetInfo(d.object.get(), refhost::ReferenceHost::Instance().Context(), nullptr, &d.info), -50);
  EXPECT_TRUE(d.Untouched(0, offsetof(host::FileInfoRecord, object)));
  EXPECT_EQ(SelGetInfo(nullptr, refhost::ReferenceHost::Instance().Context(), &d.pathRecord, &d.info), 5);
  EXPECT_EQ(SelGetInfo(d.object.get(), refhost::ReferenceHost::Instance().Context(), &d.pathRecord, nullptr), 5);
}

}  // namespace
}  // namespace reelwick::describetest
