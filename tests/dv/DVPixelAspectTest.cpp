// The DV pixel aspect decision over real DV movies, and over real frames
// whose source control packs were rewritten.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framewell/PixelAspectRatio.h"
#include "plugin/dv/CDVFrame.h"
#include "plugin/dv/DVPixelAspect.h"
#include "plugin/hostsdk/FourCC.h"
#include "tests/dv/DVFixtures.h"

namespace reelwick {
namespace {

using namespace dvtest;

// Reads a fixture movie's video samples the way a media-sample read does:
// the sample whose time span holds the media time. Records the times asked.
struct MovieReader {
  std::string file;
  std::vector<std::int32_t> asked;
  // Owns the frame whose bytes the last read handed out, so those pointers hold only until the
  // next read or until this object goes.
  std::unique_ptr<FrameBuffer> current;

  // The returned callable captures this object by address, so the MovieReader must outlive it and
  // must not be moved while it is in use.
  DVSampleReader Reader() {
    return [this](std::int32_t time, const std::uint8_t** bytes, std::int32_t* size) {
      asked.push_back(time);
      current.reset();
      for (std::size_t i = 0; i < VideoPackets(file).size(); ++i) {
        const PacketPlace& p = VideoPackets(file)[i];
        // The span is half-open: a time equal to the end of one packet belongs to the packet that
        // starts there.
        if (time >= p.pts && time < p.pts + p.duration) {
          current = std::make_unique<FrameBuffer>(LoadFrame(file, i));
          *bytes = current->data();
          *size = current->size();
          return true;
        }
      }
      return false;
    };
  }
};

TEST(DVPixelAspect, RealMoviesGiveTheirSystemsRatio) {
  struct Case {
    const char* file;
    const char* codec;
    std::int32_t timeScale;
    const FW::PixelAspectRatio* expected;
  };
  // The same file appears under different codecs: dv_pal_wide.mov gives the 625-line wide ratio as
  // dvcp and the 525-line wide one as dvc, so the width is taken from the frame while the system
  // follows the codec.
  const Case cases[] = {
      {"dv_ntsc.mov", "dvc ", 2997, &FW::kPixelAspectRatio_DVNTSC},
      {"dv_pal.mov", "dvcp", 12800, &FW::kPixelAspectRatio_DVPAL},
      {"dv_pal.mov", "dvpp", 12800, &FW::kPixelAspectRatio_DVPAL},
      {"dv_pal_wide.mov", "dvcp", 12800, &FW::kPixelAspectRatio_DVPALWide},
      // The codec, not the frame, chooses the system.
      {"dv_pal_wide.mov", "dvc ", 12800, &FW::kPixelAspectRatio_DVNTSCWide},
      {"dv_ntsc.mov", "dvcp", 2997, &FW::kPixelAspectRatio_DVPAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.codec);
    MovieReader movie{c.file, {}, nullptr};
    std::uint32_t den = 0, num = 0;
    // The denominator is passed before the numerator. Both are plain 32-bit integers, so swapping
    // them would still compile.
    ASSERT_TRUE(DecideDVPixelAspectRatio(Code(c.codec), c.timeScale, movie.Reader(), &den, &num));
    EXPECT_EQ(num, c.expected->GetNumerator());
    EXPECT_EQ(den, c.expected->GetDenominator());
  }
}

TEST(DVPixelAspect, TimesAreFramesAtTheNtscScaleAndUnitsOtherwise) {
  MovieReader ntsc{"dv_ntsc.mov", {}, nullptr};
  std::uint32_t den = 0, num = 0;
  ASSERT_TRUE(DecideDVPixelAspectRatio(QTFourCC("dvc "), 2997, ntsc.Reader(), &den, &num));
  // At 2997 units a second one frame lasts 100 units, so ten frames are asked for at 0 to 900.
  EXPECT_EQ(ntsc.asked, (std::vector<std::int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));

  MovieReader pal{"dv_pal.mov", {}, nullptr};
  ASSERT_TRUE(DecideDVPixelAspectRatio(QTFourCC("dvcp"), 12800, pal.Reader(), &den, &num));
  // At 12800 the times go up by single units. A frame at 25 a second lasts 512 units, so times 0
  // to 9 span far less than one frame.
  EXPECT_EQ(pal.asked, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(DVPixelAspect, OtherCodecsWriteNothing) {
  for (const char* codec : {"avc1", "2vuy", "dv5n", "dvh5"}) {
    MovieReader movie{"dv_pal_wide.mov", {}, nullptr};
    // Start values other than zero, so that a decision that cleared the outputs would be caught
    // too.
    std::uint32_t den = 7, num = 7;
    EXPECT_FALSE(DecideDVPixelAspectRatio(Code(codec), 12800, movie.Reader(), &den, &num)) << codec;
    EXPECT_EQ(den, 7u);
    EXPECT_EQ(num, 7u);
  }
}

// Frames of chosen display format made from a real 625-line frame.
enum Kind { kNormal, kWide, kLetterbox, kUnparsable, kShort };
FrameBuffer MakeFrame(Kind kind) {
  FrameBuffer frame = LoadFrame("dv_pal.mov", 0);
  // Cut to 1000 bytes before the packs are touched, so this kind fails by its size; kUnparsable
  // keeps its full length but has the VAUX of its 12 sequences cleared.
  if (kind == kShort) return FrameBuffer(frame.data(), 1000);
  ClearVAUX(frame, 12);
  if (kind == kUnparsable) return frame;
  // The value goes into the low bits of the pack's third byte: normal gives 0xC8, letterbox 0xC9
  // and wide 0xCA.
  const int select = kind == kNormal ? 0 : kind == kWide ? 2 : 1;
  // Each of the 12 sequences gets the pack, at place 40 in even sequences and at place 1 in odd
  // ones.
  for (int s = 0; s < 12; ++s)
    WritePack(VAUXPackAt(frame, s, (s % 2) != 0 ? 1 : 40), 0x61, 0x3F, static_cast<std::uint8_t>(0xC8 | select),
              0xFC, 0xFF);
  return frame;
}

// Reads frame t of a list at time t; past the list the read fails.
struct ListReader {
  std::vector<Kind> kinds;
  // Counts failed reads too, so three frames followed by the end of the list make four.
  int reads = 0;
  std::unique_ptr<FrameBuffer> current;
  DVSampleReader Reader() {
    return [this](std::int32_t time, const std::uint8_t** bytes, std::int32_t* size) {
      ++reads;
      current.reset();
      if (time < 0 || static_cast<std::size_t>(time) >= kinds.size()) return false;
      current = std::make_unique<FrameBuffer>(MakeFrame(kinds[static_cast<std::size_t>(time)]));
      *bytes = current->data();
      *size = current->size();
      return true;
    };
  }
};

TEST(DVPixelAspect, MajorityOfTheFirstTenFrames) {
  struct Case {
    const char* name;
    std::vector<Kind> kinds;
    int verdict;  // 0 none, 1 normal, 2 wide
    int reads;
  };
  const std::vector<Kind> tenWide(10, kWide);
  // In the rows that reach a verdict at most one counted frame disagrees: 9 of 10, 3 of 4, 1 of 2.
  // Two that disagree are enough for none, so 8 of 10 fails although it is a larger share than 3
  // of 4. The reads column pins where the pass stops.
  const std::vector<Case> cases = {
      {"ten wide", tenWide, 2, 10},
      {"nine wide, one normal", {kWide, kWide, kWide, kWide, kNormal, kWide, kWide, kWide, kWide, kWide}, 2, 10},
      {"eight wide, two normal", {kNormal, kWide, kWide, kWide, kNormal, kWide, kWide, kWide, kWide, kWide}, 0, 10},
      {"nine normal, one wide", {kWide, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal},
       1, 10},
      {"only the first ten count",
       {kWide, kWide, kWide, kWide, kWide, kWide, kWide, kWide, kWide, kWide, kNormal, kNormal, kNormal}, 2, 10},
      {"letterbox is neither",
       {kLetterbox, kLetterbox, kLetterbox, kLetterbox, kLetterbox, kLetterbox, kLetterbox, kLetterbox, kLetterbox,
        kLetterbox},
       0, 10},
      // A failed read stops the pass and still counts as a frame: three
      // wide frames then the end of the track is 3 of 4.
      {"three frames, all wide", {kWide, kWide, kWide}, 2, 4},
      {"one frame", {kNormal}, 1, 2},
      {"two frames, one of each", {kNormal, kWide}, 0, 3},
      {"no frame", {}, 0, 1},
      // A frame that reads but does not parse repeats the previous verdict
      // once, then the pass stops.
      {"unparsable after four wide", {kWide, kWide, kWide, kWide, kUnparsable, kNormal, kNormal}, 2, 5},
      {"unparsable repeats normal", {kWide, kNormal, kUnparsable}, 1, 3},
      {"unparsable repeats wide", {kWide, kNormal, kWide, kUnparsable, kNormal}, 2, 4},
      {"unparsable first", {kUnparsable, kWide, kWide}, 0, 1},
      {"short sample first", {kShort, kWide, kWide}, 0, 1},
      {"short sample repeats wide", {kWide, kShort}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListReader list{c.kinds, 0, nullptr};
    std::uint32_t den = 0, num = 0;
    // With the time scale 25 the times go 0, 1, 2, so each time is directly an index into the
    // list.
    const bool decided = DecideDVPixelAspectRatio(QTFourCC("dvcp"), 25, list.Reader(), &den, &num);
    EXPECT_EQ(list.reads, c.reads);
    if (c.verdict == 0) {
      EXPECT_FALSE(decided);
      EXPECT_EQ(den, 0u);
      EXPECT_EQ(num, 0u);
      continue;
    }
    ASSERT_TRUE(decided);
    const DVAspectRatio& expected = c.verdict == 2 ? kDVAspectPALWide : kDVAspectPAL;
    EXPECT_EQ(num, expected.numerator);
    EXPECT_EQ(den, expected.denominator);
  }
}

TEST(DVPixelAspect, ThePlugInsCopiesMatchTheLibrary) {
  const std::pair<const DVAspectRatio*, const FW::PixelAspectRatio*> pairs[] = {
      {&kDVAspectNTSC, &FW::kPixelAspectRatio_DVNTSC},
      {&kDVAspectNTSCWide, &FW::kPixelAspectRatio_DVNTSCWide},
      {&kDVAspectPAL, &FW::kPixelAspectRatio_DVPAL},
      {&kDVAspectPALWide, &FW::kPixelAspectRatio_DVPALWide},
  };
  // Numerator and denominator are compared separately, so an equal ratio written with other
  // numbers would fail.
  for (const auto& [mine, library] : pairs) {
    EXPECT_EQ(mine->numerator, library->GetNumerator());
    EXPECT_EQ(mine->denominator, library->GetDenominator());
    EXPECT_NE(mine->numerator, 0u);
  }
}

}  // namespace
}  // namespace reelwick
