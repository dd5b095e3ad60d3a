// The fragment boxes' one read and one write: which field each flag bit
// names, where a fragment's data is counted from, which flags the first
// sample of a run takes, what the readers refuse, and a fragmented movie
// made with the writers read as ffprobe reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/FragmentBoxes.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/JsonValue.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

// The tables below spell flag bits as the numbers a file holds, so that a
// named constant with the wrong value fails them.
std::vector<std::uint8_t> Full(std::uint32_t flags, std::vector<std::uint8_t> rest) {
  return Cat({U32(flags & 0xFFFFFF), rest});
}

TEST(TrackFragmentHeaderBox, EachFlagNamesItsFieldInOrder) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    Result result;
    TrackFragmentHeader header;
  };
  const Case cases[] = {
      {"no optional fields", Full(0, U32(7)), err::kNone, {0, 7, 0, 0, 0, 0, 0}},
      {"base data offset", Full(0x1, Cat({U32(7), U64(0x123456789ull)})), err::kNone,
       {0x1, 7, 0x123456789ull, 0, 0, 0, 0}},
      {"description index", Full(0x2, Cat({U32(7), U32(2)})), err::kNone, {0x2, 7, 0, 2, 0, 0, 0}},
      {"default duration", Full(0x8, Cat({U32(7), U32(40)})), err::kNone, {0x8, 7, 0, 0, 40, 0, 0}},
      {"default size", Full(0x10, Cat({U32(7), U32(500)})), err::kNone, {0x10, 7, 0, 0, 0, 500, 0}},
      {"default flags", Full(0x20, Cat({U32(7), U32(0x10000)})), err::kNone, {0x20, 7, 0, 0, 0, 0, 0x10000}},
      {"every field", Full(0x3B | 0x20000, Cat({U32(7), U64(99), U32(3), U32(40), U32(500), U32(9)})),
       err::kNone, {0x3B | 0x20000, 7, 99, 3, 40, 500, 9}},
      {"the version byte is not a flag", Cat({U32(0x01000000), U32(7)}), err::kNone, {0, 7, 0, 0, 0, 0, 0}},
      {"cut inside the base offset", Full(0x1, Cat({U32(7), U32(99)})), err::kInvalidMovie, {}},
      {"cut before the last flagged field", Full(0x38, Cat({U32(7), U32(40), U32(500)})), err::kInvalidMovie, {}},
      {"no track id", Full(0, {}), err::kInvalidMovie, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackFragmentHeader header;
    ASSERT_EQ(ReadTrackFragmentHeaderBox(c.payload, header), c.result);
    if (c.result != err::kNone) continue;
    EXPECT_EQ(header.flags, c.header.flags);
    EXPECT_EQ(header.trackId, c.header.trackId);
    EXPECT_EQ(header.baseDataOffset, c.header.baseDataOffset);
    EXPECT_EQ(header.descriptionIndex, c.header.descriptionIndex);
    EXPECT_EQ(header.duration, c.header.duration);
    EXPECT_EQ(header.size, c.header.size);
    EXPECT_EQ(header.sampleFlags, c.header.sampleFlags);
    // Written back, the same bytes.
    BoxBuilder b;
    WriteTrackFragmentHeaderBox(b, header);
    EXPECT_EQ(b.Data(), Box("tfhd", Cat({U32(header.flags), std::vector<std::uint8_t>(c.payload.begin() + 4,
                                                                                        c.payload.end())})));
  }
}

// A header overrides only the defaults it states, and its data is counted
// from its stated base, else from the 'moof' when it says so, else from
// where the track fragment before it ended.
TEST(TrackFragmentHeaderBox, DefaultsAndTheDataBase) {
  const SampleDefaults extends{1, 10, 20, 30};
  struct Case {
    const char* name;
    TrackFragmentHeader header;
    SampleDefaults defaults;
    std::uint64_t base;
  };
  const Case cases[] = {
      {"nothing stated", {0, 1, 5000, 2, 40, 50, 60}, {1, 10, 20, 30}, 900},
      {"description index", {0x2, 1, 0, 2, 40, 50, 60}, {2, 10, 20, 30}, 900},
      {"duration", {0x8, 1, 0, 2, 40, 50, 60}, {1, 40, 20, 30}, 900},
      {"size", {0x10, 1, 0, 2, 40, 50, 60}, {1, 10, 50, 30}, 900},
      {"flags", {0x20, 1, 0, 2, 40, 50, 60}, {1, 10, 20, 60}, 900},
      {"base is the moof", {0x20000, 1, 5000, 0, 0, 0, 0}, {1, 10, 20, 30}, 100},
      {"stated base", {0x1, 1, 5000, 0, 0, 0, 0}, {1, 10, 20, 30}, 5000},
      {"stated base over the moof", {0x1 | 0x20000, 1, 5000, 0, 0, 0, 0},
       {1, 10, 20, 30}, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleDefaults got = c.header.Over(extends);
    EXPECT_EQ(got.descriptionIndex, c.defaults.descriptionIndex);
    EXPECT_EQ(got.duration, c.defaults.duration);
    EXPECT_EQ(got.size, c.defaults.size);
    EXPECT_EQ(got.flags, c.defaults.flags);
    EXPECT_EQ(c.header.DataBase(100, 900), c.base);
  }
}

struct Sample {
  std::uint32_t duration, size, flags;
  std::int32_t displayOffset;
};

TEST(TrackRunBox, FieldsDefaultsAndTheFirstSampleFlags) {
  const SampleDefaults defaults{1, 10, 20, 0x10000};
  constexpr std::uint32_t kAll = 0xF00;  // every per-sample field
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    std::uint64_t most;
    Result result;
    std::int32_t dataOffset;
    std::vector<Sample> samples;
  };
  const Case cases[] = {
      {"every field from the defaults", Full(0, U32(2)), 100, err::kNone, 0,
       {{10, 20, 0x10000, 0}, {10, 20, 0x10000, 0}}},
      {"sizes only", Full(0x200, Cat({U32(2), U32(7), U32(8)})), 100, err::kNone, 0,
       {{10, 7, 0x10000, 0}, {10, 8, 0x10000, 0}}},
      {"durations only", Full(0x100, Cat({U32(2), U32(3), U32(4)})), 100, err::kNone, 0,
       {{3, 20, 0x10000, 0}, {4, 20, 0x10000, 0}}},
      {"flags only", Full(0x400, Cat({U32(2), U32(0), U32(5)})), 100, err::kNone, 0,
       {{10, 20, 0, 0}, {10, 20, 5, 0}}},
      {"display offsets only", Full(0x800, Cat({U32(2), U32(6), U32(0xFFFFFFFEu)})), 100,
       err::kNone, 0, {{10, 20, 0x10000, 6}, {10, 20, 0x10000, -2}}},
      {"every field, in order",
       Full(kAll, Cat({U32(2), U32(1), U32(2), U32(3), U32(4), U32(5), U32(6), U32(7), U32(8)})), 100, err::kNone,
       0, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      // The first sample is a sync sample among the defaults' non-sync ones.
      {"first-sample flags over the defaults", Full(0x4, Cat({U32(3), U32(0)})), 100, err::kNone, 0,
       {{10, 20, 0, 0}, {10, 20, 0x10000, 0}, {10, 20, 0x10000, 0}}},
      {"first-sample flags over the first sample's own",
       Full(0x4 | 0x400, Cat({U32(2), U32(0x2000000), U32(0x10000), U32(9)})),
       100, err::kNone, 0, {{10, 20, 0x2000000, 0}, {10, 20, 9, 0}}},
      {"a data offset, then the first-sample flags",
       Full(0x1 | 0x4 | 0x200,
            Cat({U32(2), U32(0xFFFFFF00u), U32(0), U32(7), U32(8)})),
       100, err::kNone, -256, {{10, 7, 0, 0}, {10, 8, 0x10000, 0}}},
      {"no samples", Full(kAll, U32(0)), 0, err::kNone, 0, {}},
      {"a count past its fields", Full(0x200, Cat({U32(3), U32(7), U32(8)})), 100, err::kInvalidMovie, 0, {}},
      {"a count past two fields a sample", Full(0x200 | 0x400, Cat({U32(2), U32(7), U32(8), U32(9)})),
       100, err::kInvalidMovie, 0, {}},
      {"a count past what may be added", Full(0, U32(101)), 100, err::kInvalidMovie, 0, {}},
      {"cut before the data offset", Full(0x1, U32(0)), 100, err::kInvalidMovie, 0, {}},
      {"cut before the first-sample flags", Full(0x1 | 0x4, Cat({U32(0), U32(8)})), 100,
       err::kInvalidMovie, 0, {}},
      {"no count", Full(0, {}), 100, err::kInvalidMovie, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackRun run;
    ASSERT_EQ(ReadTrackRunBox(c.payload, defaults, c.most, run), c.result);
    if (c.result != err::kNone) continue;
    EXPECT_EQ(run.dataOffset, c.dataOffset);
    ASSERT_EQ(run.samples.size(), c.samples.size());
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      EXPECT_EQ(run.samples[i].duration, c.samples[i].duration) << "sample " << i;
      EXPECT_EQ(run.samples[i].size, c.samples[i].size) << "sample " << i;
      EXPECT_EQ(run.samples[i].flags, c.samples[i].flags) << "sample " << i;
      EXPECT_EQ(run.samples[i].displayOffset, c.samples[i].displayOffset) << "sample " << i;
    }
  }
}

// What the writers make reads back as written, and is the layout a file
// holds: the run's fields, then each sample's, only those its flags name.
TEST(FragmentBoxes, WritesReadBackAsWritten) {
  TrackRun run;
  run.flags = kRunDataOffset | kRunFirstSampleFlags | kRunSampleSize | kRunSampleDisplayOffset;
  run.dataOffset = -8;
  run.firstSampleFlags = 0x2000000;
  run.samples = {{0, 7, 0, 3}, {0, 8, 0, -1}};
  BoxBuilder trun;
  WriteTrackRunBox(trun, run);
  EXPECT_EQ(trun.Data(), Box("trun", Full(run.flags, Cat({U32(2), U32(0xFFFFFFF8u), U32(0x2000000), U32(7), U32(3),
                                                           U32(8), U32(0xFFFFFFFFu)}))));
  TrackRun back;
  ASSERT_EQ(ReadTrackRunBox(std::span(trun.Data()).subspan(8), SampleDefaults{1, 40, 0, kSampleIsNonSync}, 2, back),
            err::kNone);
  ASSERT_EQ(back.samples.size(), 2u);
  EXPECT_EQ(back.dataOffset, -8);
  EXPECT_EQ(back.samples[0].flags, 0x2000000u);
  EXPECT_EQ(back.samples[1].flags, kSampleIsNonSync);
  EXPECT_EQ(back.samples[1].duration, 40u);
  EXPECT_EQ(back.samples[1].displayOffset, -1);

  const TrackExtends extends{3, {2, 40, 500, kSampleIsNonSync}};
  BoxBuilder trex;
  WriteTrackExtendsBox(trex, extends);
  EXPECT_EQ(trex.Data(), Box("trex", Cat({U32(0), U32(3), U32(2), U32(40), U32(500), U32(kSampleIsNonSync)})));
  TrackExtends extendsBack;
  ASSERT_EQ(ReadTrackExtendsBox(std::span(trex.Data()).subspan(8), extendsBack), err::kNone);
  EXPECT_EQ(extendsBack.trackId, 3u);
  EXPECT_EQ(extendsBack.defaults.descriptionIndex, 2u);
  EXPECT_EQ(extendsBack.defaults.duration, 40u);
  EXPECT_EQ(extendsBack.defaults.size, 500u);
  EXPECT_EQ(extendsBack.defaults.flags, kSampleIsNonSync);
  EXPECT_EQ(ReadTrackExtendsBox(std::span(trex.Data()).subspan(8, 20), extendsBack), err::kInvalidMovie);

  // The decode time is 32 bits while it fits them.
  struct Time {
    std::uint64_t value;
    std::vector<std::uint8_t> box;
  };
  for (const Time& t : {Time{0, Box("tfdt", Cat({U32(0), U32(0)}))},
                        Time{0xFFFFFFFFull, Box("tfdt", Cat({U32(0), U32(0xFFFFFFFFu)}))},
                        Time{0x100000000ull, Box("tfdt", Cat({U32(0x01000000), U64(0x100000000ull)}))}}) {
    SCOPED_TRACE(t.value);
    BoxBuilder tfdt;
    WriteTrackFragmentDecodeTimeBox(tfdt, t.value);
    EXPECT_EQ(tfdt.Data(), t.box);
    std::uint64_t value = 1;
    ASSERT_EQ(ReadTrackFragmentDecodeTimeBox(std::span(tfdt.Data()).subspan(8), value), err::kNone);
    EXPECT_EQ(value, t.value);
  }
  std::uint64_t value = 0;
  EXPECT_EQ(ReadTrackFragmentDecodeTimeBox(Cat({U32(0x01000000), U32(5)}), value), err::kInvalidMovie);
  EXPECT_EQ(ReadTrackFragmentDecodeTimeBox(U32(0), value), err::kInvalidMovie);
}

// A fragmented movie made with the shared writers: a movie box whose one
// video track has no samples of its own, then two fragments, each followed
// by its data. The first counts its data from itself and marks only its
// first sample as sync by the first-sample flags; the second states its
// base, holds two runs (the second following the first), and its own
// decode time. ffprobe, reading the same file, must see the same packets.
TEST(FragmentBoxes, AFragmentedMovieMadeWithTheWritersReadsAsFfprobeReadsIt) {
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
  MovieSpec spec;
  spec.frames = 0;
  // No chunks in the movie box, so no chunk runs either.
  std::vector<std::uint8_t> file = ReplaceBox(
      MakeMovie(spec), {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"), FourCC("stbl"), FourCC("stsc")},
      Box("stsc", Cat({U32(0), U32(0)})));
  ASSERT_FALSE(file.empty());
  // A codec whose every frame is a key frame would have ffmpeg call every
  // packet a key frame: say MPEG-4 video, so the sample flags count.
  const auto raw = std::search(file.begin(), file.end(), std::begin("raw "), std::end("raw ") - 1);
  ASSERT_NE(raw, file.end());
  PutU32(&*raw, FourCC("mp4v"));
  // Declare the fragments in the movie box.
  const auto mvex = Box("mvex", Built([](BoxBuilder& b) {
                          WriteTrackExtendsBox(b, TrackExtends{1, {1, 5, 64, kSampleIsNonSync}});
                        }));
  file = AppendToBox(file, {FourCC("moov")}, mvex);
  ASSERT_FALSE(file.empty());

  auto fragment = [](const TrackFragmentHeader& header, std::uint64_t decodeTime, const std::vector<TrackRun>& runs) {
    return Built([&](BoxBuilder& b) {
      const std::size_t moof = b.Open(FourCC("moof"));
      const std::size_t mfhd = b.OpenFull(FourCC("mfhd"), 0, 0);
      b.U32(1);
      b.Close(mfhd);
      const std::size_t traf = b.Open(FourCC("traf"));
      WriteTrackFragmentHeaderBox(b, header);
      WriteTrackFragmentDecodeTimeBox(b, decodeTime);
      for (const auto& run : runs) WriteTrackRunBox(b, run);
      b.Close(traf);
      b.Close(moof);
    });
  };
  auto data = [](std::size_t bytes, std::uint8_t fill) {
    return Box("mdat", std::vector<std::uint8_t>(bytes, fill));
  };

  // First fragment: three samples of the trex duration, sizes of their own.
  TrackRun first;
  first.flags = kRunDataOffset | kRunFirstSampleFlags | kRunSampleSize;
  first.firstSampleFlags = 0;
  first.samples = {{0, 100, 0, 0}, {0, 101, 0, 0}, {0, 102, 0, 0}};
  const TrackFragmentHeader firstHeader{kFragmentDefaultBaseIsMoof, 1, 0, 0, 0, 0, 0};
  first.dataOffset = static_cast<std::int32_t>(fragment(firstHeader, 0, {first}).size() + 8);
  const auto moof1 = fragment(firstHeader, 0, {first});
  const auto mdat1 = data(303, 0x11);

  // Second fragment: its base stated, a default size, durations and flags
  // per sample; the second run follows on from the first.
  const std::uint64_t moof2At = file.size() + moof1.size() + mdat1.size();
  TrackRun second;
  second.flags = kRunSampleDuration | kRunSampleFlags;
  second.samples = {{4, 0, 0, 0}, {6, 0, kSampleIsNonSync, 0}};
  TrackRun third;
  third.flags = kRunSampleSize;
  third.samples = {{0, 30, 0, 0}, {0, 31, 0, 0}};
  TrackFragmentHeader secondHeader{kFragmentBaseDataOffset | kFragmentDefaultSize, 1, 0, 0, 0, 90, 0};
  secondHeader.baseDataOffset = moof2At + fragment(secondHeader, 15, {second, third}).size() + 8;
  const auto moof2 = fragment(secondHeader, 15, {second, third});
  const auto mdat2 =
      Box("mdat", Cat({std::vector<std::uint8_t>(90 * 2, 0x22), std::vector<std::uint8_t>(30 + 31, 0x33)}));
  file = Cat({file, moof1, mdat1, moof2, mdat2});
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  const std::string path = WriteScratch("written-fragments.mov", file);

  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  ASSERT_EQ(movie->TrackCount(), 1);
  const Media& media = movie->IndTrack(1)->media;
  const std::string probePath = path + ".json";
  const std::string probe = "ffprobe -v error -show_packets -of json '" + path + "' 2>/dev/null > '" + probePath + "'";
  ASSERT_EQ(std::system(probe.c_str()), 0);
  JsonValue json;
  ASSERT_TRUE(ReadJsonFile(probePath, json));
  const auto& packets = json["packets"].items;
  ASSERT_EQ(packets.size(), 7u);
  ASSERT_EQ(media.SampleCount(), packets.size());
  for (std::size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(static_cast<std::uint32_t>(i + 1), sample));
    EXPECT_EQ(packets[i]["size"].Int(), sample.size);
    // ffmpeg 5.1 starts a run without a data offset at the fragment's base,
    // where the format has it follow the run before it (the bytes read
    // below show which); every other run agrees.
    if (i < 5) {
      EXPECT_EQ(packets[i]["pos"].Int(), static_cast<long long>(sample.offset));
    }
    EXPECT_EQ(packets[i]["dts"].Int(), sample.decodeTime);
    EXPECT_EQ(packets[i]["flags"].Str().find('K') != std::string::npos, sample.sync);
  }
  // And the samples are where the writers put them, each run's bytes
  // after the run before it.
  for (std::uint32_t n = 1; n <= 7; ++n) {
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(media.ReadSample(sample, bytes), err::kNone);
    const std::uint8_t fill = n <= 3 ? 0x11 : n <= 5 ? 0x22 : 0x33;
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(sample.size, fill)) << "sample " << n;
  }
}

}  // namespace
}  // namespace media::test
