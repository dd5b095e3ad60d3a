// The box tree and track listings the tool prints.
#include <gtest/gtest.h>

#include <sstream>

#include "media/inspect/Inspect.h"
#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

TEST(Inspect, AtomsListEveryTopLevelBoxAtItsOffsetWithItsSize) {
  for (const char* name : {"timecode_df.mov", "h264_bframes.mp4", "pcm_5_1.mov"}) {
    auto bytes = ReadFileBytes(FixturePath(name));
    std::ostringstream out;
    ASSERT_EQ(PrintAtoms(FixturePath(name), out), 0) << name;
    std::string text = out.str();
    // Walk the top level by hand and find each box's line.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
      std::uint64_t size = GetU32(bytes.data() + at);
      // A 32-bit size of 1 means the real size is the 64-bit number after the type, high word at
      // byte 8 and low word at byte 12.
      if (size == 1) size = (std::uint64_t{GetU32(bytes.data() + at + 8)} << 32) | GetU32(bytes.data() + at + 12);
      std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
      std::string line = "'" + type + "' offset " + std::to_string(at) + " size " + std::to_string(size);
      EXPECT_NE(text.find(line), std::string::npos) << name << ": " << line;
      at += size;
    }
    // Children are indented under their parents.
    EXPECT_NE(text.find("\n  'mvhd' offset "), std::string::npos) << name;
    // The match starts at the line break, so the depth is exact: two spaces a level, and 'stbl'
    // lies four levels below the top-level movie box, inside track, media and media information.
    EXPECT_NE(text.find("\n        'stbl' offset "), std::string::npos) << name;
  }
  // Sample description extensions, found after each kind's fixed fields.
  std::ostringstream out;
  ASSERT_EQ(PrintAtoms(FixturePath("pcm_5_1.mov"), out), 0);
  // There is no line break in front here, so the spaces set a least depth and not an exact one.
  for (const char* expected : {"'in24' offset", "  'wave' offset", "    'enda' offset", "  'chan' offset"}) {
    EXPECT_NE(out.str().find(expected), std::string::npos) << expected << "\n" << out.str();
  }
  // Printing adds to the stream, so the old listing is cleared; otherwise its text could satisfy
  // the next searches.
  out.str("");
  ASSERT_EQ(PrintAtoms(FixturePath("h264_bframes.mp4"), out), 0);
  for (const char* expected : {"'avc1' offset", "'avcC' offset", "'mp4a' offset", "'esds' offset"}) {
    EXPECT_NE(out.str().find(expected), std::string::npos) << expected;
  }
}

TEST(Inspect, TracksShowTypesScalesCountsCodecsAndEdits) {
  std::ostringstream out;
  ASSERT_EQ(PrintTracks(FixturePath("timecode_df.mov"), out), 0);
  std::string text = out.str();
  // The figures agree with each other: 30030 / 30000 is 1.001 seconds, which is 1001 in the
  // movie's scale of 1000. An edit reads as start + length -> media time at rate, so this one
  // plays the media from its beginning for the whole movie.
  for (const char* expected :
       {"movie: time scale 1000, duration 1001", "2 tracks", "track 1: id 1, 'vide', enabled",
        "media: time scale 30000, duration 30030, samples 30, sync samples 3", "descriptions 1: 'mp4v'",
        "dimensions 320 x 240", "reference 'tmcd': track id 2", "track 2: id 2, 'tmcd', disabled",
        "edits 1: [0+1001 -> 0 at 1]"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  out.str("");
  ASSERT_EQ(PrintTracks(FixturePath("h264_bframes.mp4"), out), 0);
  EXPECT_NE(out.str().find("edits 1: [0+1000 -> 1024 at 1]"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("display offsets"), std::string::npos) << out.str();
}

TEST(Inspect, ErrorsAreMovieToolboxCodes) {
  std::ostringstream out;
  EXPECT_EQ(PrintAtoms(FixturePath("no-such.mov"), out), err::kFileNotFound);
  EXPECT_EQ(PrintTracks(FixturePath("no-such.mov"), out), err::kFileNotFound);
  // A file that exists but holds no movie gets a different code from a missing one.
  EXPECT_EQ(PrintAtoms(FixturePath("README.md"), out), err::kNotAMovieFile);
  EXPECT_EQ(PrintTracks(FixturePath("README.md"), out), err::kNotAMovieFile);
  auto bytes = ReadFileBytes(FixturePath("aac_stereo.m4a"));
  bytes.resize(bytes.size() - 10);  // the movie box is last: cut it
  std::string cut = WriteScratch("inspect-cut.m4a", bytes);
  out.str("");
  // The listing is printed as far as it goes, with a note on the box that runs past the end,
  // although the call returns an error.
  EXPECT_EQ(PrintAtoms(cut, out), err::kInvalidMovie);
  EXPECT_NE(out.str().find("bytes past the end of the file"), std::string::npos);
  EXPECT_EQ(PrintTracks(cut, out), err::kInvalidMovie);
}

}  // namespace
}  // namespace media::test
