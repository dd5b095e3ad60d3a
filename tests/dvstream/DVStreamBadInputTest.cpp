#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "DVTestFiles.h"
#include "media/dv/DVStream.h"

namespace {

using media::Result;
using media::dv::DVStream;
namespace err = media::err;

Result OpenBytes(const std::string& name, const std::vector<std::uint8_t>& bytes,
                 std::unique_ptr<DVStream>& stream) {
  return DVStream::Open(dvtest::WriteScratch(name, bytes), stream);
}

struct CutCase {
  const char* name;
  std::uint32_t frameSize;
};

const CutCase kCutStreams[] = {
    {"ntsc", 120000}, {"pal", 144000}, {"dv50_pal", 288000}, {"hd1080_50", 576000}};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class DVStreamCut : public ::testing::TestWithParam<CutCase> {};

// An interrupted capture: the stream cut anywhere. Whole frames before the
// cut stay readable, the partial one is dropped; with no whole frame left
// the file is a broken movie, and with less than a DV header it is not one.
TEST_P(DVStreamCut, KeepsTheWholeFramesBeforeTheCut) {
  const std::vector<std::uint8_t> file = dvtest::ReadBytes(dvtest::StreamPath(GetParam().name));
  const std::size_t frame = GetParam().frameSize;
  ASSERT_GE(file.size(), 3 * frame);
  const std::size_t cuts[] = {0,         1,         79,        80,        639,
                              640,       11999,     12000,     frame / 2, frame - 1,
                              frame,     frame + 1, frame + 639, frame + 640,
                              2 * frame - 1, 2 * frame, 2 * frame + 12000, file.size() - 1};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<std::uint8_t> bytes(file.begin(),
                                          file.begin() + static_cast<std::ptrdiff_t>(cut));
    std::unique_ptr<DVStream> stream;
    const Result result = OpenBytes("cut.dv", bytes, stream);
    if (cut < 640) {
      EXPECT_EQ(result, err::kNotAMovieFile);
    } else if (cut < frame) {
      EXPECT_EQ(result, err::kInvalidMovie);
    } else {
      ASSERT_EQ(result, err::kNone);
      EXPECT_EQ(stream->FrameCount(), cut / frame);
      std::vector<std::uint8_t> last;
      ASSERT_EQ(stream->ReadFrame(stream->FrameCount() - 1, last), err::kNone);
      EXPECT_EQ(std::memcmp(last.data(), file.data() + (stream->FrameCount() - 1) * frame, frame),
                0);
      EXPECT_EQ(stream->ReadFrame(stream->FrameCount(), last), err::kParam);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, DVStreamCut, ::testing::ValuesIn(kCutStreams),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DVStreamGarbage, FilesThatAreNotDVAreNotMovies) {
  std::mt19937 random(1234);
  std::vector<std::uint8_t> noise(300000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  const std::string text = "This is not a DV stream, but it is long enough to be read.\n";
  std::vector<std::uint8_t> words;
  while (words.size() < 150000) words.insert(words.end(), text.begin(), text.end());
  // The first frame of a real stream moved by one byte.
  std::vector<std::uint8_t> shifted = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  shifted.insert(shifted.begin(), 0x00);

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"noise", noise},
      {"zeros", std::vector<std::uint8_t>(300000, 0)},
      {"ones", std::vector<std::uint8_t>(300000, 0xFF)},
      {"text", words},
      {"shifted", shifted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DVStream> stream;
    EXPECT_EQ(OpenBytes(c.name, c.bytes, stream), err::kNotAMovieFile);
    EXPECT_EQ(stream, nullptr);
  }
}

TEST(DVStreamGarbage, MissingFilesAndDirectories) {
  std::unique_ptr<DVStream> stream;
  EXPECT_EQ(DVStream::Open(dvtest::StreamPath("no_such_stream"), stream), err::kFileNotFound);
  EXPECT_EQ(DVStream::Open(dvtest::StreamPath("no_such_dir/x"), stream), err::kFileNotFound);
  EXPECT_EQ(DVStream::Open(REELWICK_DVSTREAM_FILES, stream), err::kNotAMovieFile);
  EXPECT_EQ(stream, nullptr);
}

// Offsets of a pack in the VAUX area of sequence `s`.
std::size_t VAUXPackOffset(std::size_t frame, std::size_t s, std::size_t pack) {
  return frame + s * 12000 + 240 + (pack / 15) * 80 + 3 + 5 * (pack % 15);
}

// Rewrites the video signal type of every VAUX source pack in the file.
void SetSignalType(std::vector<std::uint8_t>& bytes, std::size_t frameSize,
                   std::size_t sequencesPerFrame, std::uint8_t type) {
  for (std::size_t frame = 0; frame + frameSize <= bytes.size(); frame += frameSize)
    for (std::size_t s = 0; s < sequencesPerFrame; ++s)
      for (std::size_t pack : {std::size_t{0}, std::size_t{39}}) {
        std::uint8_t* p = &bytes[VAUXPackOffset(frame, s, pack)];
        if (p[0] == 0x60) p[3] = static_cast<std::uint8_t>((p[3] & 0xE0) | type);
      }
}

// A DV header over damage: each case breaks one thing a real stream holds.
TEST(DVStreamGarbage, BrokenStructureIsAnInvalidMovie) {
  const std::vector<std::uint8_t> ntsc = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  const std::vector<std::uint8_t> dv50 = dvtest::ReadBytes(dvtest::StreamPath("dv50_pal"));
  ASSERT_FALSE(ntsc.empty());
  ASSERT_FALSE(dv50.empty());

  auto blockSection = [](std::vector<std::uint8_t> b, std::size_t offset, std::uint8_t section) {
    b[offset] = static_cast<std::uint8_t>((b[offset] & 0x1F) | (section << 5));
    return b;
  };
  auto unknownType = ntsc;
  SetSignalType(unknownType, 120000, 10, 0x01);
  // DVCPRO50 whose source packs claim 25 Mbit/s: the second channel would be
  // taken for the second frame.
  auto dv50AsSD = dv50;
  SetSignalType(dv50AsSD, 288000, 24, 0x00);
  auto sequenceOutOfOrder = ntsc;
  sequenceOutOfOrder[7 * 12000 + 1] = static_cast<std::uint8_t>((3 << 4) | 0x07);
  auto systemFlip = ntsc;
  systemFlip[5 * 12000 + 3] |= 0x80;
  auto secondChannelMissing = dv50;
  secondChannelMissing[12 * 12000 + 1] = 0x07;  // channel 1 numbered as channel 0

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"videoBlockAsAudio", blockSection(ntsc, 7 * 12000 + 100 * 80, 3)},
      {"subcodeBlockAsVAUX", blockSection(ntsc, 9 * 12000 + 2 * 80, 2)},
      {"lastBlockOfFrameAsHeader", blockSection(ntsc, 120000 - 80, 0)},
      {"secondFrameDoesNotStartAtFrameSize", blockSection(ntsc, 120000 + 80, 4)},
      {"unknownSignalType", unknownType},
      {"dv50ClaimingSD", dv50AsSD},
      {"sequenceOutOfOrder", sequenceOutOfOrder},
      {"systemFlagDiffersBetweenSequences", systemFlip},
      {"secondChannelNumberedAsFirst", secondChannelMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DVStream> stream;
    EXPECT_EQ(OpenBytes(c.name, c.bytes, stream), err::kInvalidMovie);
    EXPECT_EQ(stream, nullptr);
  }
}

TEST(DVStreamGarbage, AStreamWithoutSourcePacksIsPlainDV) {
  // With no VAUX source pack anywhere the structure decides: a 625-line
  // 25 Mbit/s stream still opens, a DVCPRO50 one no longer holds together.
  for (const auto& [name, frameSize, sequences, expected] :
       {std::tuple{"pal", 144000u, 12u, err::kNone},
        std::tuple{"dv50_pal", 288000u, 24u, err::kInvalidMovie}}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> bytes = dvtest::ReadBytes(dvtest::StreamPath(name));
    for (std::size_t frame = 0; frame + frameSize <= bytes.size(); frame += frameSize)
      for (std::size_t s = 0; s < sequences; ++s)
        for (std::size_t pack = 0; pack < 45; ++pack)
          if (bytes[VAUXPackOffset(frame, s, pack)] == 0x60)
            std::memset(&bytes[VAUXPackOffset(frame, s, pack)], 0xFF, 5);
    std::unique_ptr<DVStream> stream;
    ASSERT_EQ(OpenBytes("nopacks.dv", bytes, stream), expected);
    if (expected == err::kNone) {
      EXPECT_EQ(stream->Format().codec, media::FourCC("dvcp"));
      EXPECT_EQ(stream->FrameCount(), bytes.size() / frameSize);
    }
  }
}

}  // namespace

namespace {

// Random damage to real frames of each kind, in memory: whatever the bytes,
// the parse answers one of its codes, and a format it accepts describes
// frames that fit in what it was shown.
TEST(DVStreamGarbage, RandomDamageGivesACodeNeverAWrongFrame) {
  std::mt19937 random(20261231);
  for (const char* name : {"ntsc", "pal", "dv50_ntsc", "hd1080_50", "hd720_60"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> file = dvtest::ReadBytes(dvtest::StreamPath(name));
    ASSERT_FALSE(file.empty());
    const std::size_t shown = std::min<std::size_t>(file.size(), media::dv::kProbeSize);
    int accepted = 0;
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> bytes(file.begin(), file.begin() + std::ptrdiff_t(shown));
      // Mostly where the parse looks (the first sequence's header, subcode
      // and VAUX blocks), sometimes anywhere, and sometimes a cut.
      const int hits = 1 + int(random() % 8);
      for (int h = 0; h < hits; ++h) {
        const std::size_t at = (random() % 2) ? random() % 640 : random() % bytes.size();
        bytes[at] = std::uint8_t(random());
      }
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      media::dv::DVStreamFormat format;
      const media::Result result = media::dv::ParseDVStreamFormat(bytes, format);
      ASSERT_TRUE(result == media::err::kNone || result == media::err::kNotAMovieFile ||
                  result == media::err::kInvalidMovie)
          << result;
      if (result != media::err::kNone) continue;
      ++accepted;
      EXPECT_LE(format.frameSize, bytes.size());
      EXPECT_LE(format.frameSize, media::dv::kMaxFrameSize);
      EXPECT_EQ(format.frameSize % 12000, 0u);
      EXPECT_GT(format.timeScale, 0);
      EXPECT_GT(format.frameDuration, 0);
    }
    // Damage to bytes the parse does not read leaves the stream readable.
    EXPECT_GT(accepted, 0);
  }
}

// A capture with damaged frames: garbage in place of frames at the start,
// in the middle and at the end, in streams of every frame size. The stream
// is recognised; leading garbage frames are passed over (it begins with the
// first frame, as ffmpeg reads it), a damaged frame after the first keeps
// its place so every later frame keeps its own, and each whole frame reads
// back as it was written.
TEST(DVStreamGarbage, DamagedFramesAreReadPast) {
  struct Case {
    const char* stream;
    std::uint32_t frameSize;
    std::vector<std::uint32_t> garbage;  // frames overwritten
    std::uint32_t first;                 // the frame the stream then begins with
  };
  const Case cases[] = {
      {"ntsc", 120000, {1}, 0},
      {"ntsc", 120000, {0}, 1},
      {"ntsc", 120000, {0, 1, 2}, 3},
      {"ntsc", 120000, {1, 2}, 0},
      {"pal", 144000, {1}, 0},
      {"pal", 144000, {0}, 1},
      {"dv50_pal", 288000, {1}, 0},
      {"dv50_pal", 288000, {0}, 1},
      {"hd1080_50", 576000, {1}, 0},
      {"hd1080_50", 576000, {0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stream) + ", first garbage frame " + std::to_string(c.garbage.front()));
    const std::vector<std::uint8_t> file = dvtest::ReadBytes(dvtest::StreamPath(c.stream));
    const std::uint32_t frames = static_cast<std::uint32_t>(file.size() / c.frameSize);
    // A whole frame after the garbage, and one more to read past.
    ASSERT_GT(frames, std::max(c.first, c.garbage.back()) + 1);
    std::vector<std::uint8_t> damaged = file;
    std::mt19937 noise(c.garbage.front() + c.frameSize);
    for (const std::uint32_t g : c.garbage) {
      for (std::size_t i = 0; i < c.frameSize; ++i) damaged[g * std::size_t{c.frameSize} + i] = static_cast<std::uint8_t>(noise());
    }
    std::unique_ptr<DVStream> stream;
    ASSERT_EQ(OpenBytes("garbage.dv", damaged, stream), err::kNone);
    EXPECT_EQ(stream->Format().frameSize, c.frameSize);
    EXPECT_EQ(stream->FrameCount(), frames - c.first);
    EXPECT_EQ(stream->FrameOffset(0), std::uint64_t{c.first} * c.frameSize);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t f = 0; f < stream->FrameCount(); ++f) {
      ASSERT_EQ(stream->ReadFrame(f, bytes), err::kNone);
      const std::size_t at = (c.first + f) * std::size_t{c.frameSize};
      EXPECT_EQ(std::memcmp(bytes.data(), damaged.data() + at, c.frameSize), 0) << "frame " << f;
    }
  }
  // Garbage longer than the largest frame before the first one: no stream
  // is found. A frame there that is not at a frame boundary of its own size
  // is no stream either.
  const std::vector<std::uint8_t> ntsc = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  std::vector<std::uint8_t> longGarbage(600000, 0x5A);
  longGarbage.insert(longGarbage.end(), ntsc.begin(), ntsc.end());
  std::unique_ptr<DVStream> stream;
  EXPECT_EQ(OpenBytes("long_garbage.dv", longGarbage, stream), err::kNotAMovieFile);
  std::vector<std::uint8_t> sequenceOff(12000, 0x5A);
  sequenceOff.insert(sequenceOff.end(), ntsc.begin(), ntsc.end());
  EXPECT_EQ(OpenBytes("sequence_off.dv", sequenceOff, stream), err::kNotAMovieFile);
}

// A wrong frame size still shows: where the next frame should begin, a
// block that heads some other sequence of the stream (a DVCPRO50 frame's
// second channel, taken for a 25 Mbit/s frame's end) refuses the stream.
TEST(DVStreamGarbage, ABlockHeadingAnotherSequenceAtTheNextFrameIsAWrongSize) {
  std::vector<std::uint8_t> file = dvtest::ReadBytes(dvtest::StreamPath("ntsc"));
  ASSERT_GE(file.size(), 240000u);
  // The second frame's first block made the header of sequence 3.
  file[120000 + 1] = static_cast<std::uint8_t>((file[120000 + 1] & 0x0F) | 0x30);
  std::unique_ptr<DVStream> stream;
  EXPECT_EQ(OpenBytes("wrong_size.dv", file, stream), err::kInvalidMovie);
}

}  // namespace
