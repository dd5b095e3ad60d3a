// The less common forms of the tables and descriptions, each read back and
// checked against what ffprobe reads from the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/movie/Track.h"
#include "media/write/MovieStorage.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

struct Packet {
  std::uint64_t pos = 0;
  std::uint32_t size = 0;
};

std::vector<Packet> FfprobePackets(const std::string& path) {
  std::istringstream lines(RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" +
                               path + "'"));
  std::vector<Packet> packets;
  std::string line;
  while (std::getline(lines, line)) {
    Packet packet;
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    // csv prints the fields in the order ffprobe keeps them: size, then pos.
    packet.size = static_cast<std::uint32_t>(std::stoul(line.substr(0, comma)));
    packet.pos = std::stoull(line.substr(comma + 1));
    packets.push_back(packet);
  }
  return packets;
}

// One form of the offset and size tables: each sample's size and place as
// the engine reads them equal ffprobe's packets, and its bytes are the
// sample's own (the maker fills sample n with n).
struct TableForm {
  const char* name;
  bool largeOffsets;
  bool compactSizes;
  std::uint8_t fieldSize;
  std::vector<std::uint32_t> sizes;
};

void ExpectPacketsAsFfprobeReadsThem(const TableForm& form) {
  SCOPED_TRACE(form.name);
  MovieSpec spec;
  spec.frameSizes = form.sizes;
  spec.largeOffsets = form.largeOffsets;
  spec.compactSizes = form.compactSizes;
  spec.compactFieldSize = form.fieldSize;
  const auto frames = static_cast<std::uint32_t>(form.sizes.size());
  const std::string path = WriteScratch(std::string("forms-") + form.name + ".mov", MakeMovie(spec));
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  ASSERT_EQ(movie->TrackCount(), 1);
  const Media& media = movie->IndTrack(1)->media;
  ASSERT_EQ(media.SampleCount(), frames);

  const std::vector<Packet> packets = FfprobePackets(path);
  ASSERT_EQ(packets.size(), frames) << "ffprobe reads the file differently";
  for (std::uint32_t n = 1; n <= frames; ++n) {
    SampleEntry sample;
    ASSERT_TRUE(media.samples.SampleAt(n, sample));
    EXPECT_EQ(sample.size, packets[n - 1].size) << n;
    EXPECT_EQ(sample.size, form.sizes[n - 1]) << n;
    EXPECT_EQ(sample.offset, packets[n - 1].pos) << n;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(media.ReadSample(sample, bytes), err::kNone);
    ASSERT_EQ(bytes.size(), form.sizes[n - 1]);
    EXPECT_EQ(bytes.front(), static_cast<std::uint8_t>(n));
    EXPECT_EQ(bytes.back(), static_cast<std::uint8_t>(n));
  }
}

// Sizes that differ from sample to sample, so that a size read from the
// wrong place or the wrong half of a byte shows; an odd count leaves the
// last 4-bit size alone in its byte.
const std::vector<std::uint32_t> kWideSizes = {333, 1000, 40000, 2, 65535, 17, 256};
const std::vector<std::uint32_t> kByteSizes = {200, 1, 255, 17, 90, 3, 128};
const std::vector<std::uint32_t> kNibbleSizes = {3, 15, 1, 9, 4, 12, 7};

TEST(TableForms, LargeOffsetsAndCompactSizesReadLikeTheirCommonForms) {
  const TableForm forms[] = {
      {"stco-stsz", false, false, 0, kWideSizes},  {"co64-stsz", true, false, 0, kWideSizes},
      {"stco-stz2-16", false, true, 16, kWideSizes}, {"co64-stz2-16", true, true, 16, kWideSizes},
      {"stco-stz2-8", false, true, 8, kByteSizes},   {"co64-stz2-8", true, true, 8, kByteSizes},
  };
  for (const auto& form : forms) ExpectPacketsAsFfprobeReadsThem(form);
}

// 4-bit sizes, two to a byte after the table's 12-byte head.
TEST(TableForms, FourBitCompactSizesReadLikeTheirCommonForms) {
  const TableForm forms[] = {
      {"stco-stz2-4", false, true, 4, kNibbleSizes},
      {"co64-stz2-4", true, true, 4, kNibbleSizes},
      {"stco-stz2-4-even", false, true, 4, {15, 1, 2, 14}},
  };
  for (const auto& form : forms) ExpectPacketsAsFfprobeReadsThem(form);
}

// Display offsets in either version of their table: the display time of
// every sample equals ffprobe's packet time. Offsets below zero
// are written in the signed version, and a frame shown before the one
// decoded ahead of it shows whether they were read as signed.
TEST(TableForms, DisplayOffsetsReadAsFfprobeReadsThem) {
  const struct {
    const char* name;
    std::vector<std::int32_t> offsets;
  } cases[] = {
      {"unsigned", {1, 3, 0, 0, 1}},    // shown at 1, 4, 2, 3, 5
      {"signed", {0, 2, -1, -1, 0}},    // shown at 0, 3, 1, 2, 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieSpec spec;
    spec.frames = static_cast<std::uint32_t>(c.offsets.size());
    spec.displayOffsets = c.offsets;
    const std::string path = WriteScratch(std::string("forms-offsets-") + c.name + ".mov", MakeMovie(spec));
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    const SampleTable& samples = movie->IndTrack(1)->media.samples;
    ASSERT_EQ(samples.SampleCount(), c.offsets.size());
    std::istringstream lines(RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts,dts -of csv=p=0 '" + path + "'"));
    std::string line;
    std::uint32_t number = 0;
    std::int64_t firstShift = 0;
    while (std::getline(lines, line)) {
      const auto comma = line.find(',');
      if (comma == std::string::npos) continue;
      ++number;
      ASSERT_LE(number, samples.SampleCount());
      EXPECT_EQ(samples.DisplayTimeOf(number), std::stoll(line.substr(0, comma))) << number;
      // ffmpeg decodes the whole track earlier by the most negative
      // offset, so that no frame is shown before it is decoded: a shift
      // the same for every sample.
      const std::int64_t shift = samples.DecodeTimeOf(number) - std::stoll(line.substr(comma + 1));
      if (number == 1) firstShift = shift;
      EXPECT_EQ(shift, firstShift) << number;
    }
    EXPECT_EQ(firstShift, -std::min<std::int64_t>(0, *std::min_element(c.offsets.begin(), c.offsets.end())));
    EXPECT_EQ(number, samples.SampleCount());
  }
}

std::vector<Packet> FfprobeSoundPackets(const std::string& path) {
  std::istringstream lines(RunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=pos,size -of csv=p=0 '" +
                                      path + "'"));
  std::vector<Packet> packets;
  std::string line;
  while (std::getline(lines, line)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    packets.push_back({std::stoull(line.substr(comma + 1)), static_cast<std::uint32_t>(std::stoul(line.substr(0, comma)))});
  }
  return packets;
}

// Real files whose 'stsz' is rewritten in the compact form of the given
// width: the sound of an AAC file (packets of 7 to 235 bytes) in 8-bit
// fields, and 16-bit stereo PCM from GStreamer (4 bytes a sample) in 4-bit
// ones. The engine's sizes are the original file's and ffprobe's.
TEST(TableForms, CompactSizesWrittenIntoRealFilesReadAsTheOriginals) {
  const struct {
    const char* fixture;
    std::uint8_t fieldSize;
  } cases[] = {{"aac_stereo.m4a", 8}, {"gstreamer/pcm_s16be_qtmux.mov", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::unique_ptr<Movie> original;
    ASSERT_EQ(OpenMovie(FixturePath(c.fixture), 0, original), err::kNone);
    const Media& originalMedia = original->IndTrack(1)->media;
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t n = 1; n <= originalMedia.SampleCount(); ++n) {
      SampleEntry sample;
      ASSERT_TRUE(originalMedia.samples.SampleAt(n, sample));
      ASSERT_LT(sample.size, 1u << c.fieldSize);
      sizes.push_back(sample.size);
    }
    const auto edited = ReplaceBox(ReadFileBytes(FixturePath(c.fixture)),
                                   {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"), FourCC("stbl"),
                                    FourCC("stsz")},
                                   CompactSizesBox(sizes, c.fieldSize));
    ASSERT_FALSE(edited.empty());
    std::string name = std::string("compact-") + std::to_string(c.fieldSize) + "-" +
                       std::filesystem::path(c.fixture).filename().string();
    const std::string path = WriteScratch(name, edited);

    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    const Media& media = movie->IndTrack(1)->media;
    ASSERT_EQ(media.SampleCount(), sizes.size());
    for (std::uint32_t n = 1; n <= media.SampleCount(); ++n) {
      SampleEntry sample, before;
      ASSERT_TRUE(media.samples.SampleAt(n, sample));
      ASSERT_TRUE(originalMedia.samples.SampleAt(n, before));
      EXPECT_EQ(sample.size, before.size) << n;
      EXPECT_EQ(sample.offset, before.offset) << n;
    }
    // ffprobe reads the rewritten file as it reads the original, and its
    // packets are the engine's samples (a run of them for PCM).
    const std::vector<Packet> packets = FfprobeSoundPackets(path);
    const std::vector<Packet> originalPackets = FfprobeSoundPackets(FixturePath(c.fixture));
    ASSERT_EQ(packets.size(), originalPackets.size());
    ASSERT_FALSE(packets.empty());
    std::uint32_t number = 1;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].size, originalPackets[i].size) << "packet " << i;
      SampleEntry sample;
      ASSERT_TRUE(media.samples.SampleAt(number, sample)) << "packet " << i;
      EXPECT_EQ(packets[i].pos, sample.offset) << "packet " << i;
      ASSERT_GT(sample.size, 0u) << "packet " << i;
      ASSERT_EQ(packets[i].size % sample.size, 0u) << "packet " << i;
      number += packets[i].size / sample.size;
    }
    EXPECT_EQ(number - 1, media.SampleCount());
  }
}

// The 'elst' version byte of the first edit list in a file.
int EditListVersion(const std::vector<std::uint8_t>& file) {
  const std::vector<std::uint8_t> type = Text("elst");
  auto at = std::search(file.begin(), file.end(), type.begin(), type.end());
  return at == file.end() || file.end() - at < 5 ? -1 : at[4];
}

// Edits with a time that 32 bits do not hold are stored only in the 64-bit
// form of the edit list: a media time (a media of one frame a second at a
// scale of 2^31 - 1 passes the signed range at its third frame; its fourth
// starts past 2^32), or a duration (an empty edit of more than 2^32 units
// of the 600 movie, some 83 days). Each reads from
// that form, and a save that changes nothing else keeps it in that form
// with the same times; ffprobe reads the same samples before and after.
TEST(TableForms, EditListsPastThirtyTwoBitsReadAndSaveInTheLongForm) {
  constexpr std::int32_t kScale = 0x7FFFFFFF;
  constexpr std::int64_t kFourthFrame = 3 * std::int64_t{kScale};
  constexpr std::int64_t kLongDelay = (std::int64_t{1} << 32) + 600;
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::vector<std::pair<std::int64_t, std::uint32_t>> shown;  // track time, sample shown
  };
  const Case cases[] = {
      // One second of the movie showing the fourth frame, then one of the first.
      {"media-time", {{600, kFourthFrame, 0x10000}, {600, 0, 0x10000}}, {{300, 4}, {900, 1}}},
      // The third frame starts at 2^32 - 2: past the signed 32-bit range the
      // short form stores a media time in, though within the unsigned one.
      {"signed-media-time", {{600, 2 * std::int64_t{kScale}, 0x10000}, {600, 0, 0x10000}}, {{300, 3}, {900, 1}}},
      // Media times that fit in 32 bits (the second frame starts at 2^31 - 1)
      // after the long delay.
      {"duration",
       {{kLongDelay, -1, 0x10000}, {600, kScale, 0x10000}, {600, 0, 0x10000}},
       {{kLongDelay + 300, 2}, {kLongDelay + 900, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieSpec spec;
    spec.frames = 4;
    spec.frameDuration = kScale;
    spec.mediaScale = kScale;
    spec.movieScale = 600;
    spec.editVersion = 1;
    spec.editEntries = U32(static_cast<std::uint32_t>(c.edits.size()));
    for (const Edit& edit : c.edits) {
      spec.editEntries = Cat({spec.editEntries, U64(static_cast<std::uint64_t>(edit.trackDuration)),
                              U64(static_cast<std::uint64_t>(edit.mediaTime)), U32(static_cast<std::uint32_t>(edit.rate))});
    }
    const std::string path = WriteScratch(std::string("long-edits-") + c.name + ".mov", MakeMovie(spec));
    ASSERT_EQ(EditListVersion(ReadFileBytes(path)), 1);

    auto expectEdits = [&](const std::string& file) {
      std::unique_ptr<Movie> movie;
      ASSERT_EQ(OpenMovie(file, 0, movie), err::kNone);
      ASSERT_EQ(movie->TrackCount(), 1);
      const Track& track = *movie->IndTrack(1);
      ASSERT_EQ(track.storedEdits.size(), c.edits.size());
      for (std::size_t i = 0; i < c.edits.size(); ++i) {
        EXPECT_EQ(track.storedEdits[i].trackDuration, c.edits[i].trackDuration) << i;
        EXPECT_EQ(track.storedEdits[i].mediaTime, c.edits[i].mediaTime) << i;
        EXPECT_EQ(track.storedEdits[i].rate, c.edits[i].rate) << i;
      }
      for (const auto& [time, number] : c.shown) {
        EXPECT_EQ(track.media.samples.SampleNumberAtTime(track.TrackTimeToMediaTime(time)), number) << time;
      }
      // ffprobe plays the same samples: those the edits show, in their order.
      const std::vector<Packet> packets = FfprobePackets(file);
      ASSERT_EQ(packets.size(), c.shown.size());
      for (std::size_t i = 0; i < c.shown.size(); ++i) {
        SampleEntry sample;
        ASSERT_TRUE(track.media.samples.SampleAt(c.shown[i].second, sample));
        EXPECT_EQ(packets[i].pos, sample.offset) << i;
      }
    };
    expectEdits(path);

    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    movie->userData.Add(FourCC("wrtr"), Text("saved"));
    std::unique_ptr<MovieStorage> storage;
    ASSERT_EQ(MovieStorage::Open(path, storage), err::kNone);
    ASSERT_EQ(storage->Update(*movie), err::kNone);
    storage.reset();
    movie.reset();
    const auto saved = ReadFileBytes(path);
    const std::vector<std::uint8_t> item = Text("saved");
    ASSERT_NE(std::search(saved.begin(), saved.end(), item.begin(), item.end()), saved.end()) << "the save wrote nothing";
    EXPECT_EQ(EditListVersion(saved), 1);
    expectEdits(path);
  }
}

TEST(TableForms, FieldGammaAndColourExtensionsComeAsStored) {
  const std::string path = std::string(REELWICK_MEDIA_SCRATCH) + "/forms-extensions.mov";
  std::filesystem::create_directories(REELWICK_MEDIA_SCRATCH);
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 0.12 -c:v prores_ks -profile:v 0 "
      "-flags +ildct -top 1 -field_order tt -color_primaries bt709 -color_trc bt709 -colorspace bt709 "
      "-movflags +write_colr+write_gama '" + path + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;

  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
  const Media& media = movie->IndTrack(1)->media;
  ASSERT_FALSE(media.descriptions.empty());
  const std::vector<std::uint8_t>& stored = media.descriptions.front();
  const std::uint32_t vide = FourCC("vide");

  std::span<const std::uint8_t> fiel, gama, colr;
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, fiel));
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("gama"), 1, gama));
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("colr"), 1, colr));
  EXPECT_FALSE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 2, fiel)) << "only one 'fiel' is there";

  // ffprobe reads the field order from the same 'fiel': two fields, the
  // top one first (ordering 1).
  const std::string probe = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=field_order "
                                       "-of default=nw=1 '" + path + "'");
  EXPECT_NE(probe.find("field_order=tt"), std::string::npos) << probe;
  ASSERT_TRUE(FindDescriptionExtension(vide, stored, FourCC("fiel"), 1, fiel));
  ASSERT_EQ(fiel.size(), 2u);
  EXPECT_EQ(fiel[0], 2);
  EXPECT_EQ(fiel[1], 1);
  // BT.709 primaries, transfer and matrix as ffmpeg was asked to record
  // them (code 1 each); ffprobe reports ProRes colours from the picture's
  // own header instead, so the stored box is the reference here.
  ASSERT_EQ(colr.size(), 10u);
  const std::vector<std::uint8_t> nclc = {'n', 'c', 'l', 'c', 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(colr.begin(), colr.end()), nclc);
  // The gamma stays big-endian 16.16, as stored: 1.961 here.
  ASSERT_EQ(gama.size(), 4u);
  const std::uint32_t gamma = (std::uint32_t{gama[0]} << 24) | (gama[1] << 16) | (gama[2] << 8) | gama[3];
  EXPECT_NEAR(gamma / 65536.0, 1.961, 0.001);
}

}  // namespace
}  // namespace media::test
