/*
 * Tests how a frame rate is read from byte 7 of an MPEG sequence header, with 30/1 expected when
 * no usable header is found. Two tests write synthetic files into the temporary directory, probe
 * them and compare the resulting pair; the others use unreadable paths and stored streams. Each
 * synthetic test reuses one file name, so a file has to be probed before the next one is written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/quillon/Utf.h"
#include "plugin/movie/MpegFrameRate.h"

namespace reelwick {
namespace {

// Frames per second as rate divided by duration: 2997/100 is 29.97. Equality compares both fields,
// so 60/2 would not equal 30/1.
struct Rate {
  std::int32_t rate;
  std::int32_t duration;
  bool operator==(const Rate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rate& r) { return out << r.rate << "/" << r.duration; }

Rate Probe(const std::string& path) {
  // No expected result is negative, so an output the probe left unwritten shows up as a mismatch.
  Rate r{-1, -1};
  ProbeMpegFrameRate(quillon::utility::UTF8to16(path), &r.rate, &r.duration);
  return r;
}

// A file of filler bytes (never a start code) with a sequence header whose
// byte 7 carries rateByte placed at position, when position is not negative.
std::string WriteFile(const std::string& name, std::size_t size, std::int64_t position, unsigned char rateByte) {
  std::vector<unsigned char> bytes(size, 0x5A);
  if (position >= 0) {
    const unsigned char header[] = {0x00, 0x00, 0x01, 0xB3, 0x04, 0x03, 0x00, rateByte, 0xFF, 0xFF};
    // A header that runs past the end is cut there and the file keeps its size.
    for (std::size_t i = 0; i < sizeof header && position + i < size; ++i) bytes[position + i] = header[i];
  }
  const std::string path = ::testing::TempDir() + name;
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // caller probes it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

TEST(ProbeMpegFrameRateTest, EveryRateCodeMapsThroughTheTable) {
  // Codes 0 and 9 to 15 expect the same 30/1 as code 5.
  const Rate kExpected[16] = {{30, 1},    {23976, 1000}, {24, 1}, {25, 1}, {2997, 100}, {30, 1}, {50, 1}, {5994, 100},
                              {60, 1},    {30, 1},       {30, 1}, {30, 1}, {30, 1},     {30, 1}, {30, 1}, {30, 1}};
  for (unsigned code = 0; code < 16; ++code) {
    // The upper four bits belong to the aspect ratio and must not matter.
    const std::string path = WriteFile("mpeg_code.bin", 4000, 100, static_cast<unsigned char>(0xA0 | code));
    EXPECT_EQ(Probe(path), kExpected[code]) << "code " << code;
    std::remove(path.c_str());
  }
}

TEST(ProbeMpegFrameRateTest, HeaderPositionsAcrossBlocksAndTheSearchLimit) {
  // The start code is four bytes long: at 1020 it ends exactly at 1024, and at 100020 exactly at
  // 100024. In a 600-byte file, position 592 puts byte 7 at 599, the last byte; from 594 it would
  // fall at 601.
  const struct {
    const char* what;
    std::size_t size;
    std::int64_t position;
    Rate rate;
  } kCases[] = {
      {"at the start", 3000, 0, {25, 1}},
      {"last place in the first block", 3000, 1020, {25, 1}},
      {"straddling the first block, found in the second", 3000, 1021, {25, 1}},
      {"straddling the second block's end", 5000, 2021, {25, 1}},
      {"in the last block searched", 120000, 99996, {25, 1}},
      {"ending at byte 100024", 120000, 100020, {25, 1}},
      {"running past byte 100024", 120000, 100021, {30, 1}},
      {"beyond the searched bytes", 200000, 150000, {30, 1}},
      {"no header", 5000, -1, {30, 1}},
      {"small file", 600, 300, {25, 1}},
      {"start code too near the end for byte 7", 600, 594, {30, 1}},
      {"byte 7 is the last byte", 600, 592, {25, 1}},
      {"empty file", 0, -1, {30, 1}},
  };
  for (const auto& c : kCases) {
    // The low four bits of 0x13 are code 3, hence 25/1 wherever the header is found.
    const std::string path = WriteFile("mpeg_position.bin", c.size, c.position, 0x13);
    EXPECT_EQ(Probe(path), c.rate) << c.what;
    std::remove(path.c_str());
  }
}

TEST(ProbeMpegFrameRateTest, UnreadablePathsGiveThirty) {
  EXPECT_EQ(Probe("/no/such/file.mpg"), (Rate{30, 1}));
  EXPECT_EQ(Probe(::testing::TempDir()), (Rate{30, 1}));
  std::int32_t rate = 0;
  // A null duration is accepted, and the rate is still written.
  ProbeMpegFrameRate(u"/no/such/file.mpg", &rate, nullptr);
  EXPECT_EQ(rate, 30);
}

// Streams made by ffmpeg: the probe agrees with the rate ffprobe reports.
TEST(ProbeMpegFrameRateTest, AgreesWithFfprobeOnRealStreams) {
  const struct {
    const char* file;
    Rate rate;  // ffprobe: r_frame_rate
  } kCases[] = {
      {"mpeg2_2997.m2v", {2997, 100}},    // 30000/1001
      {"mpeg1_23976.m1v", {23976, 1000}},  // 24000/1001
      {"mpeg2_25.mpg", {25, 1}},           // 25/1, inside a program stream
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Probe(std::string(REELWICK_MOVIE_FIXTURES) + "/" + c.file), c.rate) << c.file;
  }
}

}  // namespace
}  // namespace reelwick
