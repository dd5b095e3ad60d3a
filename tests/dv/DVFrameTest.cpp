// CDVFrame on real DV frames from the fixtures, and on copies of them with
// chosen packs written in. Frames are handed over in buffers of exactly their
// size, so an AddressSanitizer build catches any read past the end.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/dv/CDVFrame.h"
#include "tests/dv/DVFixtures.h"

namespace reelwick {
namespace {

using namespace dvtest;


// A recording-time pack (0x63) at subcode slot `slot` (0..119 for 525 lines).
void WriteTime(FrameBuffer& frame, int slot, int h, int m, int s) {
  WritePack(SubcodePackAt(frame, slot / 12, slot % 12), 0x63, 0xC0, Bcd(s), Bcd(m), Bcd(h));
}

// A blank 525-line frame: a real frame from the movie (no subcode packs).
FrameBuffer BlankNtsc() {
  FrameBuffer frame = LoadFrame("dv_ntsc.mov", 0);
  ClearSubcode(frame, 10);
  return frame;
}

// ---------------------------------------------------------------------------
// Geometry

struct FixtureFrame {
  const char* file;
  std::size_t rawFrameSize;  // 0 for movies
  std::int32_t sequences;
  std::size_t frames;
};
const FixtureFrame kFixtureFrames[] = {
    {"dv_ntsc.dv", kNtscFrameSize, 10, 15},
    {"dv_ntsc.mov", 0, 10, 15},
    {"dv_pal.dv", kPalFrameSize, 12, 13},
    {"dv_pal.mov", 0, 12, 13},
    {"dv_pal_wide.mov", 0, 12, 13},
};

TEST(DVFrameGeometry, SequencesAndBlocksSitWhereTheDIFIDsSay) {
  for (const FixtureFrame& f : kFixtureFrames) {
    SCOPED_TRACE(f.file);
    if (f.rawFrameSize == 0) {
      const auto places = VideoPackets(f.file);
      ASSERT_EQ(places.size(), f.frames);
      for (const auto& p : places) EXPECT_EQ(p.size, static_cast<std::size_t>(f.sequences * 12000));
    } else {
      EXPECT_EQ(ReadFile(f.file).size(), f.frames * f.rawFrameSize);
    }
    for (std::size_t i : {std::size_t{0}, f.frames - 1}) {
      const FrameBuffer buffer = LoadFrame(f.file, i, f.rawFrameSize);
      const CDVFrame frame(buffer.data(), buffer.size());
      EXPECT_TRUE(frame.IsComplete());
      ASSERT_EQ(frame.SequenceCount(), f.sequences);
      for (std::int32_t s = 0; s < f.sequences; ++s) {
        const std::uint8_t* sequence = frame.Sequence(s);
        ASSERT_EQ(sequence, buffer.data() + s * 12000);
        // Every DIF block starts with its section type (bits 7-5) and its
        // sequence number (high nibble of the second byte).
        EXPECT_EQ(sequence[0] >> 5, 0) << "header block of sequence " << s;
        EXPECT_EQ(sequence[1] >> 4, s);
        const auto subcode = frame.SubcodeBlocks(sequence);
        EXPECT_EQ(subcode.first[0] >> 5, 1);
        EXPECT_EQ(subcode.second[0] >> 5, 1);
        EXPECT_EQ(subcode.first[1] >> 4, s);
        EXPECT_EQ(subcode.second - subcode.first, 80);
        const std::uint8_t* vaux = frame.VAUXArea(sequence);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(vaux[80 * b] >> 5, 2) << "VAUX block " << b;
        // The block after the VAUX area is audio, not VAUX.
        EXPECT_EQ(vaux[240] >> 5, 3);
      }
    }
  }
}

TEST(DVFrameGeometry, VAUXPacksFollowTheFifteenPerBlockLayout) {
  // The encoder writes its source (0x60) and source control (0x61) packs at
  // packs 0 and 1, 9 and 10 of each block, and 39 and 40.
  const FrameBuffer buffer = LoadFrame("dv_pal.mov", 3);
  const CDVFrame frame(buffer.data(), buffer.size());
  for (std::int32_t s = 0; s < frame.SequenceCount(); ++s) {
    const std::uint8_t* vaux = frame.VAUXArea(frame.Sequence(s));
    for (std::int32_t a : {0, 9, 15, 24, 30, 39}) EXPECT_EQ(frame.VAUXPack(vaux, a).header, 0x60) << s << "/" << a;
    for (std::int32_t a : {1, 10, 16, 25, 31, 40}) EXPECT_EQ(frame.VAUXPack(vaux, a).header, 0x61) << s << "/" << a;
    for (std::int32_t a : {4, 14, 44}) EXPECT_EQ(frame.VAUXPack(vaux, a).header, 0xFF) << s << "/" << a;
  }
  // The data bytes read as one little-endian number.
  FrameBuffer copy = LoadFrame("dv_pal.mov", 3);
  WritePack(VAUXPackAt(copy, 5, 44), 0x64, 0x11, 0x22, 0x33, 0x44);
  const CDVFrame edited(copy.data(), copy.size());
  const DVPack pack = edited.VAUXPack(edited.VAUXArea(edited.Sequence(5)), 44);
  EXPECT_EQ(pack.header, 0x64);
  EXPECT_EQ(pack.data, 0x44332211u);
  // Out of range reads as empty rather than past the area.
  EXPECT_EQ(edited.VAUXPack(edited.VAUXArea(edited.Sequence(0)), 45).header, 0xFF);
  EXPECT_EQ(edited.VAUXPack(edited.VAUXArea(edited.Sequence(0)), -1).header, 0xFF);
}

// ---------------------------------------------------------------------------
// Recording date and time of real streams. The dv muxer writes them from the
// creation time the fixture script gave it.

TEST(DVRecording, RawStreamsGiveTheCreationTimeTheyWereMadeWith) {
  struct Case {
    const char* file;
    std::size_t frameSize;
    std::size_t frames;
    int day, month, year, hours, minutes, seconds;
  };
  const Case cases[] = {
      {"dv_ntsc.dv", kNtscFrameSize, 15, 23, 8, 2015, 10, 20, 30},
      {"dv_pal.dv", kPalFrameSize, 13, 31, 12, 2019, 23, 59, 58},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.frames; ++i) {
      SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(i));
      const FrameBuffer buffer = LoadFrame(c.file, i, c.frameSize);
      CDVFrame frame(buffer.data(), buffer.size());
      std::int32_t h = -1, m = -1, s = -1, d = -1, mo = -1, y = -1;
      ASSERT_EQ(frame.GetRecordingTime(&h, &m, &s) & 0xFFFF, 0);
      EXPECT_EQ(h, c.hours);
      EXPECT_EQ(m, c.minutes);
      EXPECT_EQ(s, c.seconds);
      ASSERT_EQ(frame.GetRecordingDate(&d, &mo, &y) & 0xFFFF, 0);
      EXPECT_EQ(d, c.day);
      EXPECT_EQ(mo, c.month);
      EXPECT_EQ(y, c.year);
      // The query runs again on the same object with the same answer: the
      // votes start afresh each time.
      std::int32_t h2 = -1, m2 = -1, s2 = -1;
      ASSERT_EQ(frame.GetRecordingTime(&h2, &m2, &s2), kDVStatusOk);
      EXPECT_EQ(h2 * 3600 + m2 * 60 + s2, c.hours * 3600 + c.minutes * 60 + c.seconds);
    }
  }
}

TEST(DVRecording, EncoderFramesWithoutSubcodeFailAndLeaveOutputsAlone) {
  for (const char* file : {"dv_ntsc.mov", "dv_pal.mov"}) {
    SCOPED_TRACE(file);
    const FrameBuffer buffer = LoadFrame(file, 0);
    CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t a = 77, b = 77, c = 77;
    EXPECT_EQ(frame.GetRecordingTime(&a, &b, &c) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(frame.GetRecordingDate(&a, &b, &c) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(b, 77);
    EXPECT_EQ(c, 77);
  }
}

// ---------------------------------------------------------------------------
// The recording-time vote on chosen packs.

struct TimeVoteCase {
  const char* name;
  // Each group: how many packs of this value, in this order of slots.
  struct Group {
    int count, h, m, s;
  };
  std::vector<Group> groups;
  bool ok;
  int h, m, s;
};

TEST(DVRecording, TimeVote) {
  const std::vector<TimeVoteCase> cases = {
      {"every pack 10:20:30", {{120, 10, 20, 30}}, true, 10, 20, 30},
      {"a single pack is not enough", {{1, 10, 20, 30}}, false, 0, 0, 0},
      {"two packs are", {{2, 1, 2, 3}}, true, 1, 2, 3},
      {"each value once", {{1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}, {1, 4, 0, 0}}, false, 0, 0, 0},
      // 100 packs: the most frequent value has 19, under a fifth.
      {"19 of 100 loses to the fifth rule",
       {{19, 5, 5, 5}, {18, 1, 0, 0}, {18, 2, 0, 0}, {18, 3, 0, 0}, {18, 4, 0, 0}, {9, 6, 0, 0}},
       false, 0, 0, 0},
      {"20 of 100 is a fifth",
       {{20, 5, 5, 5}, {18, 1, 0, 0}, {18, 2, 0, 0}, {18, 3, 0, 0}, {18, 4, 0, 0}, {8, 6, 0, 0}},
       true, 5, 5, 5},
      {"equal counts: the first seen wins", {{3, 7, 7, 7}, {3, 8, 8, 8}}, true, 7, 7, 7},
      {"equal counts, other order", {{3, 8, 8, 8}, {3, 7, 7, 7}}, true, 8, 8, 8},
      {"the later majority wins", {{2, 7, 7, 7}, {3, 8, 8, 8}}, true, 8, 8, 8},
      // Ten different values fill the table; the eleventh value is dropped
      // however often it comes, but still counts toward the total.
      {"values past the tenth are dropped",
       {{3, 0, 0, 1}, {1, 0, 0, 2}, {1, 0, 0, 3}, {1, 0, 0, 4}, {1, 0, 0, 5}, {1, 0, 0, 6}, {1, 0, 0, 7},
        {1, 0, 0, 8}, {1, 0, 0, 9}, {1, 0, 0, 10}, {5, 23, 59, 59}},
       true, 0, 0, 1},
      {"dropped values still count toward the fifth",
       {{3, 0, 0, 1}, {1, 0, 0, 2}, {1, 0, 0, 3}, {1, 0, 0, 4}, {1, 0, 0, 5}, {1, 0, 0, 6}, {1, 0, 0, 7},
        {1, 0, 0, 8}, {1, 0, 0, 9}, {1, 0, 0, 10}, {8, 23, 59, 59}},
       false, 0, 0, 0},
  };
  for (const TimeVoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuffer buffer = BlankNtsc();
    int slot = 0;
    for (const auto& g : c.groups)
      for (int i = 0; i < g.count; ++i) WriteTime(buffer, slot++, g.h, g.m, g.s);
    ASSERT_LE(slot, 120);
    CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t h = -1, m = -1, s = -1;
    const DVStatus status = frame.GetRecordingTime(&h, &m, &s);
    if (c.ok) {
      ASSERT_EQ(status, kDVStatusOk);
      EXPECT_EQ(h, c.h);
      EXPECT_EQ(m, c.m);
      EXPECT_EQ(s, c.s);
    } else {
      EXPECT_EQ(status & 0xFFFF, 0xFFFF);
      EXPECT_EQ(h, -1);
      EXPECT_EQ(m, -1);
      EXPECT_EQ(s, -1);
    }
  }
}

TEST(DVRecording, TimeFieldsIgnoreFramesAndSpareBits) {
  struct Case {
    std::uint8_t pc1, pc2, pc3, pc4;
    int h, m, s;
  };
  const Case cases[] = {
      {0x00, 0x30, 0x20, 0x10, 10, 20, 30},
      {0xFF, 0xB0, 0xA0, 0xD0, 10, 20, 30},  // spare bits set, as the dv muxer writes
      {0x29, 0x59, 0x59, 0x23, 23, 59, 59},
      {0x00, 0x00, 0x00, 0x00, 0, 0, 0},
      {0x12, 0xF9, 0xF9, 0xF9, 39, 79, 79},  // not a valid time, but decoded as stored
  };
  for (const Case& c : cases) {
    FrameBuffer buffer = BlankNtsc();
    for (int slot : {0, 50, 119}) WritePack(SubcodePackAt(buffer, slot / 12, slot % 12), 0x63, c.pc1, c.pc2, c.pc3, c.pc4);
    CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t h = -1, m = -1, s = -1;
    ASSERT_EQ(frame.GetRecordingTime(&h, &m, &s), kDVStatusOk);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(s, c.s);
  }
}

TEST(DVRecording, OnlyTheSubcodeIsRead) {
  // The VAUX area carries 0x63 packs too in real streams; the vote reads the
  // subcode alone, so VAUX packs must not sway it.
  FrameBuffer buffer = BlankNtsc();
  ClearVAUX(buffer, 10);
  for (int s = 0; s < 10; ++s)
    for (int a = 0; a < 45; ++a) WritePack(VAUXPackAt(buffer, s, a), 0x63, 0, Bcd(1), Bcd(1), Bcd(1));
  WriteTime(buffer, 0, 2, 2, 2);
  WriteTime(buffer, 1, 2, 2, 2);
  CDVFrame frame(buffer.data(), buffer.size());
  std::int32_t h = -1, m = -1, s = -1;
  ASSERT_EQ(frame.GetRecordingTime(&h, &m, &s), kDVStatusOk);
  EXPECT_EQ(h * 10000 + m * 100 + s, 20202);
}

// ---------------------------------------------------------------------------
// The recording-date vote.

struct DatePack {
  std::uint8_t pc2, pc3, pc4;
};
// Two packs of one date, then twenty different dates seen once each.
std::vector<std::pair<int, DatePack>> ScatteredDates() {
  std::vector<std::pair<int, DatePack>> groups = {{2, {0x10, 0x10, 0x10}}};
  for (int day = 1; day <= 20; ++day) groups.push_back({1, {Bcd(day), 0x01, 0x01}});
  return groups;
}

TEST(DVRecording, DateFieldsAndUnknownDates) {
  using Pack = DatePack;
  struct Case {
    const char* name;
    std::vector<std::pair<int, Pack>> groups;  // count, pack
    bool ok;
    int day, month, year;
  };
  const std::vector<Case> cases = {
      {"plain BCD", {{2, {0x23, 0x08, 0x15}}}, true, 23, 8, 2015},
      {"spare bits set", {{2, {0xE3, 0xE8, 0x15}}}, true, 23, 8, 2015},
      {"latest year the field holds", {{2, {0x31, 0x12, 0x79}}}, true, 31, 12, 2079},
      // The year's tens keep three bits: 0x99 reads as 2019.
      {"year tens masked", {{2, {0x31, 0x12, 0x99}}}, true, 31, 12, 2019},
      {"first day", {{2, {0x01, 0x01, 0x00}}}, true, 1, 1, 2000},
      // Unknown fields are all ones; such packs do not count at all, so two
      // good packs among twenty unknown ones still win.
      {"unknown year is ignored", {{20, {0x23, 0x08, 0xFF}}, {2, {0x10, 0x10, 0x10}}}, true, 10, 10, 2010},
      {"unknown month is ignored", {{20, {0x23, 0x1F, 0x15}}, {2, {0x10, 0x10, 0x10}}}, true, 10, 10, 2010},
      {"unknown day is ignored", {{20, {0x3F, 0x08, 0x15}}, {2, {0x10, 0x10, 0x10}}}, true, 10, 10, 2010},
      {"unknown day with spare bits set", {{20, {0xFF, 0x08, 0x15}}, {2, {0x10, 0x10, 0x10}}}, true, 10, 10, 2010},
      {"only unknown dates", {{30, {0x23, 0x08, 0xFF}}}, false, 0, 0, 0},
      {"seen once", {{1, {0x23, 0x08, 0x15}}}, false, 0, 0, 0},
      // Known dates do count toward the fifth, even those dropped once the
      // table is full: 2 of 22 lose.
      {"known but scattered", ScatteredDates(), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuffer buffer = BlankNtsc();
    int slot = 0;
    for (const auto& [count, p] : c.groups)
      for (int i = 0; i < count; ++i, ++slot)
        WritePack(SubcodePackAt(buffer, slot / 12, slot % 12), 0x62, 0xFF, p.pc2, p.pc3, p.pc4);
    ASSERT_LE(slot, 120);
    CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t d = -1, m = -1, y = -1;
    const DVStatus status = frame.GetRecordingDate(&d, &m, &y);
    if (c.ok) {
      ASSERT_EQ(status, kDVStatusOk);
      EXPECT_EQ(d, c.day);
      EXPECT_EQ(m, c.month);
      EXPECT_EQ(y, c.year);
    } else {
      EXPECT_EQ(status & 0xFFFF, 0xFFFF);
      EXPECT_EQ(d, -1);
    }
  }
}

TEST(DVRecording, DateAndTimePacksDoNotMix) {
  FrameBuffer buffer = BlankNtsc();
  for (int slot = 0; slot < 6; ++slot) WriteTime(buffer, slot, 10, 20, 30);
  CDVFrame frame(buffer.data(), buffer.size());
  std::int32_t d = -1, m = -1, y = -1;
  EXPECT_EQ(frame.GetRecordingDate(&d, &m, &y) & 0xFFFF, 0xFFFF);
}

// ---------------------------------------------------------------------------
// Display format

TEST(DVDisplayFormat, RealFramesAreFourThreeOrWide) {
  struct Case {
    const char* file;
    std::size_t rawFrameSize;
    std::int32_t category;
  };
  const Case cases[] = {
      {"dv_ntsc.mov", 0, kDVDisplay4x3},      {"dv_ntsc.dv", kNtscFrameSize, kDVDisplay4x3},
      {"dv_pal.mov", 0, kDVDisplay4x3},       {"dv_pal.dv", kPalFrameSize, kDVDisplay4x3},
      {"dv_pal_wide.mov", 0, kDVDisplay16x9Wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FrameBuffer buffer = LoadFrame(c.file, 0, c.rawFrameSize);
    const CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t category = -1;
    ASSERT_EQ(frame.GetDisplayFormat(&category), kDVStatusOk);
    EXPECT_EQ(category, c.category);
  }
}

// Writes a source control pack with the given broadcast system and display
// select where the parser looks for it in sequence s.
void WriteSourceControl(FrameBuffer& frame, std::int32_t s, int system, int select) {
  const std::int32_t a = (s % 2) != 0 ? 1 : 40;
  WritePack(VAUXPackAt(frame, s, a), 0x61, 0x3F, static_cast<std::uint8_t>(0xC8 | select),
            static_cast<std::uint8_t>(0xFC | system), 0xFF);
}

TEST(DVDisplayFormat, CategoryTable) {
  // -1: not counted, so with every sequence alike the query fails.
  const int expected[4][8] = {
      {0, 1, 2, -1, -1, -1, -1, -1},
      {0, 3, 3, 1, 1, 1, 4, 2},
      {-1, -1, -1, -1, -1, -1, -1, -1},
      {-1, -1, -1, -1, -1, -1, -1, -1},
  };
  for (int system = 0; system < 4; ++system) {
    for (int select = 0; select < 8; ++select) {
      SCOPED_TRACE("system " + std::to_string(system) + " select " + std::to_string(select));
      FrameBuffer buffer = LoadFrame("dv_pal.mov", 0);
      ClearVAUX(buffer, 12);
      for (int s = 0; s < 12; ++s) WriteSourceControl(buffer, s, system, select);
      const CDVFrame frame(buffer.data(), buffer.size());
      std::int32_t category = 99;
      const DVStatus status = frame.GetDisplayFormat(&category);
      if (expected[system][select] < 0) {
        EXPECT_EQ(status & 0xFFFF, 0xFFFF);
        EXPECT_EQ(category, 99);
      } else {
        ASSERT_EQ(status, kDVStatusOk);
        EXPECT_EQ(category, expected[system][select]);
      }
    }
  }
}

TEST(DVDisplayFormat, SourceControlIsReadAtItsPlaceOnly) {
  // Even sequences keep the pack at 40, odd ones at 1. A wide pack in the
  // other slot is not seen.
  FrameBuffer buffer = LoadFrame("dv_ntsc.mov", 0);
  ClearVAUX(buffer, 10);
  for (int s = 0; s < 10; ++s) {
    WriteSourceControl(buffer, s, 0, 0);
    const std::int32_t other = (s % 2) != 0 ? 40 : 1;
    WritePack(VAUXPackAt(buffer, s, other), 0x61, 0x3F, 0xCA, 0xFC, 0xFF);
  }
  const CDVFrame frame(buffer.data(), buffer.size());
  std::int32_t category = -1;
  ASSERT_EQ(frame.GetDisplayFormat(&category), kDVStatusOk);
  EXPECT_EQ(category, kDVDisplay4x3);

  // Packs of another kind in the right slot do not count.
  FrameBuffer other = LoadFrame("dv_ntsc.mov", 0);
  ClearVAUX(other, 10);
  for (int s = 0; s < 10; ++s) WritePack(VAUXPackAt(other, s, (s % 2) != 0 ? 1 : 40), 0x60, 0x3F, 0xCA, 0xFC, 0xFF);
  const CDVFrame none(other.data(), other.size());
  EXPECT_EQ(none.GetDisplayFormat(&category) & 0xFFFF, 0xFFFF);
}

TEST(DVDisplayFormat, MajorityChoice) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> perSequence;  // (system, select) for sequences 0..11; (-1,-1) = none
    std::int32_t category;                         // -1 = fails
  };
  const std::pair<int, int> n43{0, 0}, lb{0, 1}, wide{0, 2}, lb149{1, 1}, full149{1, 6}, none{-1, -1};
  const std::vector<Case> cases = {
      {"mostly wide", {wide, wide, wide, wide, wide, wide, wide, n43, n43, n43, n43, n43}, kDVDisplay16x9Wide},
      {"mostly 4:3", {n43, n43, n43, n43, n43, n43, n43, wide, wide, wide, wide, wide}, kDVDisplay4x3},
      // On a tie the earlier category keeps the choice.
      {"tie 4:3 and wide", {n43, n43, n43, wide, wide, wide, none, none, none, none, none, none}, kDVDisplay4x3},
      {"tie letterbox and wide", {lb, lb, wide, wide, none, none, none, none, none, none, none, none},
       kDVDisplay16x9Letterbox},
      {"letterbox over 4:3 then wide over letterbox",
       {n43, lb, lb, wide, wide, wide, none, none, none, none, none, none}, kDVDisplay16x9Wide},
      // 14:9 letterbox (3) only replaces a choice it beats.
      {"14:9 letterbox beats all", {lb149, lb149, lb149, n43, n43, none, none, none, none, none, none, none},
       kDVDisplay14x9Letterbox},
      {"14:9 full frame wins when it beats the choice",
       {full149, full149, full149, wide, wide, none, none, none, none, none, none, none}, kDVDisplay14x9FullFrame},
      {"14:9 full frame loses a tie", {full149, full149, wide, wide, none, none, none, none, none, none, none, none},
       kDVDisplay16x9Wide},
      {"a single pack decides", {none, none, none, none, none, none, none, none, none, none, none, full149},
       kDVDisplay14x9FullFrame},
      {"no pack at all", std::vector<std::pair<int, int>>(12, none), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuffer buffer = LoadFrame("dv_pal.mov", 0);
    ClearVAUX(buffer, 12);
    for (int s = 0; s < 12; ++s)
      if (c.perSequence[s].first >= 0) WriteSourceControl(buffer, s, c.perSequence[s].first, c.perSequence[s].second);
    const CDVFrame frame(buffer.data(), buffer.size());
    std::int32_t category = 99;
    const DVStatus status = frame.GetDisplayFormat(&category);
    if (c.category < 0) {
      EXPECT_EQ(status & 0xFFFF, 0xFFFF);
      EXPECT_EQ(category, 99);
    } else {
      ASSERT_EQ(status, kDVStatusOk);
      EXPECT_EQ(category, c.category);
    }
  }
}

// ---------------------------------------------------------------------------
// Pull-down

TEST(DVPulldown, RealFramesHaveNone) {
  for (const char* file : {"dv_ntsc.mov", "dv_pal.mov"}) {
    const FrameBuffer buffer = LoadFrame(file, 0);
    const CDVFrame frame(buffer.data(), buffer.size());
    bool advanced = true;
    EXPECT_FALSE(frame.FindPulldownPack(&advanced)) << file;
    EXPECT_FALSE(advanced) << "cleared before the search";
    EXPECT_EQ(frame.GetPulldownPhase(), 0u);
  }
}

TEST(DVPulldown, PackMatching) {
  struct Case {
    std::uint8_t header, pc1, pc2, pc3;
    bool found, advanced;
  };
  const Case cases[] = {
      {0x64, 0xC5, 0x24, 0x03, true, true},   {0x64, 0x85, 0x24, 0x02, true, false},
      {0x64, 0x45, 0x24, 0x03, false, false}, {0x64, 0x05, 0x24, 0x03, false, false},
      {0x64, 0xE5, 0x24, 0x03, false, false}, {0x64, 0xC5, 0x25, 0x03, false, false},
      {0x64, 0xC5, 0x04, 0x03, false, false}, {0x65, 0xC5, 0x24, 0x03, false, false},
      {0x64, 0xC0, 0x24, 0xFE, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.header) << " " << int(c.pc1) << " " << int(c.pc2));
    FrameBuffer buffer = LoadFrame("dv_ntsc.mov", 2);
    WritePack(VAUXPackAt(buffer, 7, 22), c.header, c.pc1, c.pc2, c.pc3, 0xFF);
    const CDVFrame frame(buffer.data(), buffer.size());
    bool advanced = !c.advanced;
    EXPECT_EQ(frame.FindPulldownPack(&advanced), c.found);
    EXPECT_EQ(advanced, c.advanced);
    EXPECT_EQ(frame.GetPulldownPhase(), c.found ? std::uint32_t{c.pc3} : 0u);
  }
}

TEST(DVPulldown, FirstMatchInSequenceOrderDecides) {
  FrameBuffer buffer = LoadFrame("dv_pal.mov", 0);
  // A non-matching pack first, then a standard one late in sequence 0, then
  // an advanced one at the start of sequence 1.
  WritePack(VAUXPackAt(buffer, 0, 2), 0x64, 0x45, 0x24, 0x09, 0xFF);
  WritePack(VAUXPackAt(buffer, 0, 44), 0x64, 0x85, 0x24, 0x01, 0xFF);
  WritePack(VAUXPackAt(buffer, 1, 0), 0x64, 0xC5, 0x24, 0x04, 0xFF);
  const CDVFrame frame(buffer.data(), buffer.size());
  bool advanced = true;
  EXPECT_TRUE(frame.FindPulldownPack(&advanced));
  EXPECT_FALSE(advanced);
  EXPECT_EQ(frame.GetPulldownPhase(), 1u);
  // And the last pack of the last sequence is still searched.
  FrameBuffer last = LoadFrame("dv_pal.mov", 0);
  WritePack(VAUXPackAt(last, 11, 44), 0x64, 0xC5, 0x24, 0x04, 0xFF);
  const CDVFrame lastFrame(last.data(), last.size());
  EXPECT_TRUE(lastFrame.FindPulldownPack(&advanced));
  EXPECT_TRUE(advanced);
  EXPECT_EQ(lastFrame.GetPulldownPhase(), 4u);
}

// ---------------------------------------------------------------------------
// Short, empty and odd buffers: every query refuses before reading a pack.

TEST(DVFrameSize, ShortFramesFailEveryQuery) {
  const FrameBuffer pal = LoadFrame("dv_pal.dv", 0, kPalFrameSize);
  const FrameBuffer ntsc = LoadFrame("dv_ntsc.dv", 0, kNtscFrameSize);
  struct Case {
    const char* name;
    const FrameBuffer* source;
    std::int32_t size;
  };
  const Case cases[] = {
      {"625-line frame cut to a 525-line size", &pal, kNtscFrameSize},
      {"625-line frame one byte short", &pal, kPalFrameSize - 1},
      {"525-line frame one byte short", &ntsc, kNtscFrameSize - 1},
      {"one sequence", &ntsc, 12000},
      {"the system flag and nothing else", &pal, 4},
      {"too short for the system flag", &pal, 3},
      {"one byte", &ntsc, 1},
      {"empty", &ntsc, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameBuffer cut(c.source->data(), static_cast<std::size_t>(c.size));
    CDVFrame frame(cut.data(), cut.size());
    EXPECT_FALSE(frame.IsComplete());
    std::int32_t a = 55, b = 55, d = 55;
    EXPECT_EQ(frame.GetRecordingTime(&a, &b, &d) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(frame.GetRecordingDate(&a, &b, &d) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(frame.GetDisplayFormat(&a) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(a, 55);
    EXPECT_EQ(b, 55);
    EXPECT_EQ(d, 55);
    bool advanced = true;
    EXPECT_FALSE(frame.FindPulldownPack(&advanced));
    EXPECT_TRUE(advanced) << "a refused frame leaves it untouched";
    EXPECT_EQ(frame.GetPulldownPhase(), 0u);
  }
}

TEST(DVFrameSize, NullAndNegativeSizesFail) {
  const FrameBuffer ntsc = LoadFrame("dv_ntsc.dv", 0, kNtscFrameSize);
  const std::pair<const std::uint8_t*, std::int32_t> cases[] = {
      {nullptr, 0}, {nullptr, kNtscFrameSize}, {ntsc.data(), -1}, {ntsc.data(), INT32_MIN}};
  for (const auto& [data, size] : cases) {
    CDVFrame frame(data, size);
    std::int32_t a = 55, b = 55, d = 55;
    EXPECT_EQ(frame.SequenceCount(), 10);
    EXPECT_FALSE(frame.IsComplete());
    EXPECT_EQ(frame.GetRecordingTime(&a, &b, &d) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(frame.GetRecordingDate(&a, &b, &d) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(frame.GetDisplayFormat(&a) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(a, 55);
    bool advanced = true;
    EXPECT_FALSE(frame.FindPulldownPack(&advanced));
    EXPECT_TRUE(advanced);
    EXPECT_EQ(frame.GetPulldownPhase(), 0u);
  }
}

TEST(DVFrameSize, TheSystemFlagChoosesTheSequenceCount) {
  // A 525-line frame in a larger buffer reads 10 sequences only; a 525-line
  // frame with the flag set needs 144000 bytes.
  FrameBuffer ntsc = LoadFrame("dv_ntsc.dv", 0, kNtscFrameSize);
  std::vector<std::uint8_t> larger(ntsc.data(), ntsc.data() + ntsc.size());
  larger.resize(kPalFrameSize, 0x00);
  // Sequences 10 and 11 would vote 01:01:01 if they were read.
  FrameBuffer big(larger.data(), larger.size());
  for (int s = 10; s < 12; ++s)
    for (int k = 0; k < 12; ++k) WritePack(SubcodePackAt(big, s, k), 0x63, 0, Bcd(1), Bcd(1), Bcd(1));
  CDVFrame frame(big.data(), big.size());
  EXPECT_EQ(frame.SequenceCount(), 10);
  std::int32_t h = -1, m = -1, s = -1;
  ASSERT_EQ(frame.GetRecordingTime(&h, &m, &s), kDVStatusOk);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(m, 20);
  EXPECT_EQ(s, 30);

  big.data()[3] |= 0x80;
  CDVFrame flagged(big.data(), big.size());
  EXPECT_EQ(flagged.SequenceCount(), 12);
  EXPECT_TRUE(flagged.IsComplete());
  ASSERT_EQ(flagged.GetRecordingTime(&h, &m, &s), kDVStatusOk);
  // Now sequences 10 and 11 count: their 24 packs outvote the stream's 16.
  EXPECT_EQ(h * 10000 + m * 100 + s, 10101);

  ntsc.data()[3] |= 0x80;
  CDVFrame shortFlagged(ntsc.data(), ntsc.size());
  EXPECT_EQ(shortFlagged.SequenceCount(), 12);
  EXPECT_FALSE(shortFlagged.IsComplete());
  EXPECT_EQ(shortFlagged.GetRecordingTime(&h, &m, &s) & 0xFFFF, 0xFFFF);
}

}  // namespace
}  // namespace reelwick

namespace reelwick {
namespace {

TEST(DVFrameSize, ArbitraryBytesStayInsideTheBuffer) {
  // Seeded noise at sizes around each boundary, with either system flag; run
  // under AddressSanitizer this shows no query reads past the block, and the
  // answers stay inside what their fields can hold.
  std::uint32_t seed = 12345;
  const auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  const std::int32_t sizes[] = {0, 1, 3, 4, 80, 11999, 12000, 119999, 120000, 120001, 143999, 144000, 150000};
  for (const std::int32_t size : sizes) {
    for (const bool pal : {false, true}) {
      std::vector<std::uint8_t> noise(static_cast<std::size_t>(size));
      for (auto& byte : noise) byte = next();
      // Make every pack header one the parser looks for, so the noise is
      // read as packs rather than skipped.
      const std::uint8_t kinds[] = {0x61, 0x62, 0x63, 0x64};
      for (std::size_t i = 0; i < noise.size(); ++i)
        if (i % 5 == 3) noise[i] = kinds[next() % 4];
      if (size > 3) noise[3] = static_cast<std::uint8_t>(pal ? (noise[3] | 0x80) : (noise[3] & 0x7F));
      const dvtest::FrameBuffer buffer(noise.data(), noise.size());
      CDVFrame frame(buffer.data(), buffer.size());
      SCOPED_TRACE(::testing::Message() << "size " << size << (pal ? " 625" : " 525"));
      EXPECT_EQ(frame.IsComplete(), size >= (pal && size > 3 ? 144000 : 120000));
      std::int32_t a = -1, b = -1, c = -1;
      if (frame.GetRecordingTime(&a, &b, &c) == kDVStatusOk) {
        EXPECT_TRUE(a >= 0 && a <= 45 && b >= 0 && b <= 85 && c >= 0 && c <= 85);
      }
      if (frame.GetRecordingDate(&a, &b, &c) == kDVStatusOk) {
        EXPECT_TRUE(a >= 0 && a <= 45 && b >= 0 && b <= 25 && c >= 2000 && c <= 2085);
      }
      if (frame.GetDisplayFormat(&a) == kDVStatusOk) {
        EXPECT_TRUE(a >= 0 && a <= 4);
      }
      bool advanced = false;
      const bool found = frame.FindPulldownPack(&advanced);
      EXPECT_LE(frame.GetPulldownPhase(), 255u);
      if (!found) {
        EXPECT_EQ(frame.GetPulldownPhase(), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace reelwick
